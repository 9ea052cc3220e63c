// Reading a whole file into memory, and opening a file to read only when it is a plain one.
#pragma once

#include <cstdint>
#include <cstdio>

// The file at path opened for binary reading when it is a regular file; null when it is not
// (a folder, a named pipe, a device) or cannot be opened. Opening it never waits: a named pipe
// with no writer does not hold the program.
FILE *open_regular(const char *path);

// Whether path names anything at all (a file, a folder, a pipe), so that a reader can tell a
// name the user mistyped or a file not made yet from one that is there but refused. A link to
// nothing names nothing.
bool path_names_something(const char *path);

// A new buffer (free it with std::free) holding the whole file, and its size; null when the
// file cannot be opened, is not a regular file, is empty or over limit bytes, cannot be sized
// or read, or there is no memory for it.
uint8_t *read_whole(const char *path, uint64_t *size, uint64_t limit = UINT64_MAX);
