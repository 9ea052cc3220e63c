// The arcade ROM set that the user supplies: 17 ROM files, loose in a folder or inside a
// zip archive, each recognised by its CRC-32 and size, and the five ROM images of the board
// built from them for the extraction. Nothing else reads the images.
#pragma once

#include "asset_system/zip.h"

#include <cstdint>

inline constexpr rom_file files[] = {
#define ROM_FILE(name, crc, size, role) {name, crc, size},
#include "asset_system/rom_files.def"
#undef ROM_FILE
};
constexpr uint32_t rom_file_count = sizeof files / sizeof files[0];
static_assert(rom_file_count == 17);

constexpr uint32_t game_program_size = 0x200000;
constexpr uint32_t game_sound_size = 0x80000;
constexpr uint32_t game_tiles_size = 0x400000;
constexpr uint32_t game_sprites_size = 0x1000000;
constexpr uint32_t game_pcm_size = 0x400000;

extern uint8_t game_program[game_program_size];  // program ROM at 0, its mirrors, data ROM at 0x100000
extern uint8_t game_sound[game_sound_size];
extern uint8_t game_tiles[game_tiles_size];
extern uint8_t game_sprites[game_sprites_size];
extern uint8_t game_pcm[game_pcm_size];

// Null on success with the images built; else "not a .zip" or "no %s (or not this version
// of it)" naming the first file not found, with the images left as they were.
const char *game_rom_set_load(const char *path);
// Copies the first 256 KB of game_program to 0x040000, 0x080000 and 0x0C0000.
void game_data_mirror();
// The table's files into its empty slots from a zip archive (see zip_read_files).
int read_zip(const uint8_t *archive, uint64_t size, uint8_t *slots[rom_file_count]);

// The finding of a file table's files from a path (a zip archive, or a folder of loose files
// with tamzel.zip as a second source), into slots of new buffers, without building images.
// Null when every slot is filled; else the problem, and every slot freed and emptied.
const char *rom_set_find(const char *path, const rom_file *table, uint32_t count, uint8_t **slots);
