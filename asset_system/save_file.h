// Writing a save file whole: what the host, the console's ghosts and the settings files share,
// without SDL.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes the bytes to a temporary file of this process's own beside path, flushes them to the
// disk, renames the file over path and flushes the folder, so that a save cut short, a power
// cut or another program saving the same file at once leaves one whole file. False (the old
// file untouched, no temporary file left) on any failure.
bool host_save_file(const char *path, const uint8_t *data, size_t size);
