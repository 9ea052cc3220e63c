// Taking the game's graphics, sounds and data out of the ROM set into the assets folder,
// which the loaders read from then on: 16 tileset pictures, the sprite sheets, a WAV file
// for each sample, the 512 sample headers, both regions' pieces as hexadecimal sections,
// and version.txt, written last.
#pragma once

#include "asset_system/assets_files.h"

#include <cstdint>

struct extract_piece {
    uint32_t address;
    uint32_t size;
    const char *name;
};

// The game's piece lists, in ascending address order without overlap. Only the pieces
// known so far are listed (the complete lists hold 850 and 396): an extraction with these
// lists writes those pieces alone.
extern const extract_piece extract_program_pieces[];
extern const uint32_t extract_program_piece_count;
extern const extract_piece extract_sound_pieces[];
extern const uint32_t extract_sound_piece_count;

// The piece lists an extraction writes by.
struct extract_lists {
    const extract_piece *program;
    uint32_t program_count;
    const extract_piece *sound;
    uint32_t sound_count;
};
extern const extract_lists extract_game_lists;

// Null on success, else a problem text (the ROM set reader's, or extract_problem).
const char *game_assets_extract(const char *rom_set, const char *assets_folder);
// The same with other piece lists.
const char *assets_extract(const char *rom_set, const char *assets_folder, const extract_lists &lists);
// Everything after the ROM set's loading, from the ROM images as they are.
const char *assets_extract_images(const char *assets_folder, const extract_lists &lists);

// 32-bit FNV-1a over the program list and then the sound list: each piece's address and
// size (least significant byte first) and its name with the terminating NUL.
uint32_t assets_version_of(const extract_lists &lists);
uint32_t game_assets_version();

// One region's pieces.txt, names.txt and layout.json. 1, or 0 with the problem set.
int write_region(const char *assets_folder, const char *region_folder, const uint8_t *image, uint32_t image_size,
                 const extract_piece *pieces, uint32_t count);
