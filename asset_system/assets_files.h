// What every reader of the assets folder shares: the problem buffers' first-problem rule,
// paths inside the folder, reading a file, a JSON file or a list file whole, the fields of a list file's
// lines, and the allocations a load hands over to be
// freed by the next reset. The loader, the readers it calls and the extraction all use these;
// this file uses none of them.
#pragma once

#include "asset_system/paths.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct json_value;

// Writes the loading problem (assets_problem), unless one was written already: the first
// problem met stays.
void assets_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The extraction's problem buffer, and its writer, by the same rule: room for a whole path
// and the words around it.
constexpr unsigned extract_problem_size = path_buffer_size + 240;
extern char extract_problem[extract_problem_size];
void extract_report(const char *format, ...) __attribute__((format(printf, 1, 2)));
// The same rule for any problem buffer.
void keep_first_problem(char *buffer, size_t size, const char *format, va_list args);

// "%s/%s" in a buffer of the caller's, of the program's one path size. False, leaving an empty
// text, when the path would have been cut.
constexpr size_t assets_path_size = path_buffer_size;
bool assets_path(char (&out)[assets_path_size], const char *folder, const char *name);

// A name taken from a file that becomes part of a path: no "/", no "\\", no "..", not empty.
bool assets_name_is_plain(const char *name);

// The paths of KIND/NAME.EXTENSION for a name a list file gives: relative to the assets
// folder and in full. False when the name is not plain or a path would be cut.
bool assets_named_file(const char *assets_folder, const char *kind, const char *name, const char *extension,
                       char (&relative)[assets_path_size], char (&path)[assets_path_size]);

// A whole file plus a terminating NUL in a new buffer (free with std::free); null when it
// cannot be opened, sized or read in full. size, when given, receives the file's size.
uint8_t *assets_read_file(const char *path, size_t *size = nullptr);

// A JSON file of the assets folder parsed (free with json_free); null with "%s cannot be read"
// (the full path) or "%s cannot be read: %s" (the name relative to the assets folder, the
// JSON reader's text) set.
json_value *assets_read_json(const char *path, const char *relative);

// A list file of the assets folder (relative to it) read whole, NUL-terminated (free with
// std::free); null with "%s cannot be read" (its full path) set when it cannot be read.
char *assets_read_list(const char *assets_folder, const char *relative);

// The next line of a list file's text, cut in place at its line feed; null at the end.
char *list_next_line(char **text);

// The fields of one line of a list file (tilesets.txt, sheets.txt, samples.txt,
// headers.txt): "#" anywhere starts a comment, fields are separated by blanks, tabs and
// carriage returns. The line is cut in place; at most max fields are kept. Returns the count.
int list_fields(char *line, char **fields, int max);

// Hands an allocation of a load to the collections: it is freed by the next assets_reset.
// False (and the buffer freed) when there is no memory to keep it.
bool assets_own(void *buffer);
// Frees every allocation handed over so far (assets_reset calls it).
void assets_free_owned();
