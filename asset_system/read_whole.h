// Reading a whole file into memory, and opening a file to read only when it is a plain one; each
// says why it gave nothing.
#pragma once

#include <cstdint>
#include <cstdio>

// What a read of a path came to: the bytes, or why there are none. A file that is there but
// cannot be opened (no permission) is told by its kind and size first, as one that opens is.
enum read_whole_result : int32_t {
    read_whole_read,        // the bytes are there (open_regular: the file is open)
    read_whole_missing,     // nothing at all is there: no such name, a name under a file, a link to nothing
    read_whole_empty,       // a regular file of no bytes
    read_whole_not_a_file,  // a folder, a named pipe, a device, a socket
    read_whole_too_large,   // a regular file over the limit
    read_whole_unreadable,  // there, but it cannot be opened, sized or read, or there is no memory for it
};

// The file at path opened for binary reading when it is a regular file; null when it is not
// (a folder, a named pipe, a device) or cannot be opened, with why (read_whole_missing,
// read_whole_not_a_file or read_whole_unreadable) in *why when why is given. Opening it never
// waits: a named pipe with no writer does not hold the program.
FILE *open_regular(const char *path, read_whole_result *why = nullptr);

// Whether path names anything at all (a file, a folder, a pipe), so that a reader can tell a
// name the user mistyped or a file not made yet from one that is there but refused. A link to
// nothing names nothing.
bool path_names_something(const char *path);

// A new buffer (free it with std::free) holding the whole file, and its size; null when the
// file cannot be opened, is not a regular file, is empty or over limit bytes, cannot be sized
// or read, or there is no memory for it, with why in *why when why is given.
uint8_t *read_whole(const char *path, uint64_t *size, uint64_t limit = UINT64_MAX, read_whole_result *why = nullptr);
