// The program's one path limit, and a folder, a file name and an ending put one after another
// into a path buffer: what the asset system, the hosts, the first run and the console's files
// share, without SDL.
#pragma once

#include <climits>
#include <cstddef>

// Every path buffer of the program holds this many bytes, its terminating zero among them: the
// platform's own limit, and never less than 4,096. One size throughout, so that a path that one
// part of the program takes, every other part takes too.
#ifdef PATH_MAX
constexpr size_t path_buffer_size = PATH_MAX > 4096 ? PATH_MAX : 4096;
#else
constexpr size_t path_buffer_size = 4096;
#endif

// folder + name + ending (a null folder or ending is nothing) into path, which holds size
// bytes, with no separator put between them: the program's folders end in theirs, "" is the
// current folder, and a name after a folder without one starts with its own. False, with path
// empty, when the whole would not fit: a cut path names some other file.
bool path_concat(char *path, size_t size, const char *folder, const char *name, const char *ending = nullptr);

template <size_t size>
bool path_concat(char (&path)[size], const char *folder, const char *name, const char *ending = nullptr)
{
    return path_concat(path, size, folder, name, ending);
}
