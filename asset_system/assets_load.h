// Loading an assets folder: the two regions' pieces (names.txt, layout.json and the section
// files), then the tilesets, sprite sheets and samples, then the binding of the named tables.
// The readers' shared helpers (paths, files, problems) are in assets_files.h.
#pragma once

#include "asset_system/game_tables.h"

#include <cstdint>

struct asset_region;

// The address spaces the regions' pieces must lie in: the main program's 2 MB ROM image and
// the sound program's 512 KB.
constexpr uint32_t program_space_size = 0x200000;
constexpr uint32_t sound_space_size = 0x80000;

// The named tables that a load binds and the pack's tables hash covers: the game's list,
// unless a test installs a small one of its own.
struct game_table_list {
    const game_table_entry *tables;
    uint32_t count;
};
extern game_table_list assets_tables;

// Every loader here answers null on success, else assets_problem holding the first problem.

// Loads everything.
const char *assets_load(const char *assets_folder);
// One region: names.txt, layout.json and its pieces.
const char *read_region(const char *assets_folder, asset_region *region);

// Empties every collection a load filled (pieces, names, tiles, sprite blocks, samples and
// their headers, the bound tables) and frees what the loads allocated, so that a new load
// starts clean.
void assets_reset();
