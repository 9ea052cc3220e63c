// Writing a save file whole: what the host, the console's ghosts and the settings files share,
// without SDL.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to a temporary file beside path and renames it over path, so that a save
// cut short leaves the old file whole. False (and the old file untouched) on any failure.
bool host_save_file(const char *path, const uint8_t *data, size_t size);
