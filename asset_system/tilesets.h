// The tile chips' pens from the assets folder's tilesets, and the list files' fields.
//
// tilesets/tilesets.txt names each tileset and its tile ranges (hexadecimal, "FIRST-LAST"
// inclusive); tilesets/NAME.png holds the tiles in the order of the ranges, 32 tiles of 16x16
// pixels a row, each pixel's pen its palette index & 0x0F. Every one of the board's 32,768
// tiles must come from exactly one tileset.
#pragma once

#include <cstdint>

// The fields of one line of a list file (tilesets.txt, sheets.txt, samples.txt,
// headers.txt): "#" anywhere starts a comment, fields are separated by blanks, tabs and
// carriage returns. The line is cut in place; at most max fields are kept. Returns the count.
int list_fields(char *line, char **fields, int max);

// A list file of the assets folder (relative to it) read whole, NUL-terminated (free with
// std::free); null with "%s cannot be read" (its full path) set when it cannot be read.
char *assets_read_list(const char *assets_folder, const char *relative);

// The next line of a list file's text, cut in place at its line feed; null at the end.
char *list_next_line(char **text);

// 1 on success, 0 with the problem in assets_problem.
int assets_read_tilesets(const char *assets_folder);
