// The tile chips' pens from the assets folder's tilesets.
//
// tilesets/tilesets.txt names each tileset and its tile ranges (hexadecimal, "FIRST-LAST"
// inclusive); tilesets/NAME.png holds the tiles in the order of the ranges, 32 tiles of 16x16
// pixels a row, each pixel's pen its palette index & 0x0F. Every one of the board's 32,768
// tiles must come from exactly one tileset.
#pragma once

#include <cstdint>

// 1 on success, 0 with the problem in assets_problem.
int assets_read_tilesets(const char *assets_folder);
