// Assets extracted with the game's own piece lists from a synthetic ROM set (the 17 files of
// the ROM file table, filled with their pattern): made once a test program, in a folder of
// its own that goes at exit, with the program and sound images the extraction read kept
// beside it, since other tests reuse the extraction's image arrays.
#pragma once

#include "asset_system/assets_load.h"

#include <cstdint>
#include <string>
#include <vector>

struct extracted_game_assets {
    std::string folder;
    std::vector<uint8_t> program;   // the 2 MB program image
    std::vector<uint8_t> sound;     // the 512 KB sound image
};

// The extraction (made on first use; a failed one fails the calling test).
const extracted_game_assets &game_assets();

// The game's named tables whose addresses are known: the list a load of such assets can bind.
game_table_list known_game_tables();
