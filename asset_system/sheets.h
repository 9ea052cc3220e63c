// The sprite chips' words from the assets folder's sprite sheets.
//
// sprites/sheets.txt names the sheets; each sheet is sprites/NAME.json ("bits" 4 or 8 and
// "frames", each with "x", "y", "width", "height" and the hexadecimal sprite "word") and
// sprites/NAME.png. A frame's rows, top to bottom, each cut into words of 32 / bits pixels
// (the leftmost in the most significant bits), fill consecutive word indexes from "word" on.
// The frames are sorted and merged into blocks that neither overlap nor touch.
#pragma once

#include "asset_system/assets.h"
#include "asset_system/json.h"

#include <cstdint>

// The sprite space: 4 banks of 2^20 words.
constexpr uint32_t sprite_space_words = 0x400000;

// One frame while the sheets are read.
struct sprite_piece {
    uint32_t sheet;       // index in sheets.txt
    uint32_t bits;        // 4 or 8 pen bits a pixel
    uint32_t x, y, width, height;
    uint32_t word;        // first word index
    uint32_t word_count;  // (width / (32 / bits)) x height
    uint32_t block;       // the merged block that holds it
};

// 1 on success, 0 with the problem in assets_problem.
int assets_read_sprites(const char *assets_folder);

// A frame's members from its JSON object: 1, or 0 when one is missing, negative, not whole,
// or the frame reaches past the sprite space.
int sprite_frame_place(const json_value *frame, uint32_t bits, sprite_piece *piece);

// Sorts the pieces by word and merges them into blocks (words not yet allocated: null);
// returns the block count, setting each piece's block.
uint64_t sprite_merge(sprite_piece *pieces, uint64_t count, sprite_block *blocks);
