// Joining a folder and a file name into a path buffer: what the hosts, the first run and the
// console's files share, without SDL.
#pragma once

#include <cstddef>

// folder + name + ending (a null folder or ending is nothing) into path, which holds size
// bytes. False, with path empty, when the whole would not fit: a cut path names some other
// file.
bool path_join(char *path, size_t size, const char *folder, const char *name, const char *ending = nullptr);

template <size_t size>
bool path_join(char (&path)[size], const char *folder, const char *name, const char *ending = nullptr)
{
    return path_join(path, size, folder, name, ending);
}
