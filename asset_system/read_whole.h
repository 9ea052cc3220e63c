// Reading a whole file into memory.
#pragma once

#include <cstdint>

// A new buffer (free it with std::free) holding the whole file, and its size; null when the
// file cannot be opened, is empty, cannot be sized or read, or there is no memory for it.
uint8_t *read_whole(const char *path, uint64_t *size);
