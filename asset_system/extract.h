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

// A piece whose address is known but whose size nothing fixes: the extraction writes the
// stretch from its address up to the next listed piece, or to the end of the ROM it lies in
// (the 256 KB program ROM, the data ROM, the sound ROM), so that the bytes there are served.
constexpr uint32_t unknown_size = 0xFFFFFFFF;

// The ROM images' sizes the lists lie in: the program ROM (0x000000-0x03FFFF, which the rest
// of the first megabyte only repeats), the data ROM (0x100000-0x1FFFFF) and the sound ROM.
constexpr uint32_t extract_program_rom_end = 0x40000;
constexpr uint32_t extract_data_rom_start = 0x100000;
constexpr uint32_t extract_data_rom_end = 0x200000;
constexpr uint32_t extract_sound_rom_end = 0x80000;

// The rows of extract_pieces.def, sizes as written (unknown_size where not known).
inline constexpr extract_piece extract_program_rows[] = {
#define EXTRACT_PROGRAM_PIECE(address, size, name) {address, size, name},
#define EXTRACT_SOUND_PIECE(address, size, name)
#include "asset_system/extract_pieces.def"
#undef EXTRACT_PROGRAM_PIECE
#undef EXTRACT_SOUND_PIECE
};
inline constexpr extract_piece extract_sound_rows[] = {
#define EXTRACT_PROGRAM_PIECE(address, size, name)
#define EXTRACT_SOUND_PIECE(address, size, name) {address, size, name},
#include "asset_system/extract_pieces.def"
#undef EXTRACT_PROGRAM_PIECE
#undef EXTRACT_SOUND_PIECE
};

namespace extract_list_rules {

constexpr uint64_t program_rom_end(uint32_t address)
{
    return address < extract_program_rom_end ? extract_program_rom_end : extract_data_rom_end;
}
constexpr uint64_t sound_rom_end(uint32_t) { return extract_sound_rom_end; }

struct resolved_list {
    extract_piece pieces[sizeof extract_program_rows / sizeof extract_program_rows[0] >
                                 sizeof extract_sound_rows / sizeof extract_sound_rows[0]
                             ? sizeof extract_program_rows / sizeof extract_program_rows[0]
                             : sizeof extract_sound_rows / sizeof extract_sound_rows[0]];
};

// Each row of unknown size takes the stretch up to the next row or the end of its ROM (0
// bytes when the next row begins at the same address, which the order check refuses).
template <size_t n>
constexpr resolved_list resolve(const extract_piece (&rows)[n], uint64_t (*rom_end)(uint32_t))
{
    resolved_list list{};
    for (size_t i = 0; i < n; i++) {
        uint32_t size = rows[i].size;
        if (size == unknown_size) {
            uint64_t end = rom_end(rows[i].address);
            if (i + 1 < n && rows[i + 1].address < end)
                end = rows[i + 1].address;
            size = end > rows[i].address ? static_cast<uint32_t>(end - rows[i].address) : 0;
        }
        list.pieces[i] = {rows[i].address, size, rows[i].name};
    }
    return list;
}

template <size_t n>
constexpr uint32_t unknown_sizes(const extract_piece (&rows)[n])
{
    uint32_t count = 0;
    for (const auto &r : rows)
        count += r.size == unknown_size;
    return count;
}

inline constexpr resolved_list program = resolve(extract_program_rows, program_rom_end);
inline constexpr resolved_list sound = resolve(extract_sound_rows, sound_rom_end);

}  // namespace extract_list_rules

// The game's piece lists, in ascending address order without overlap, every size resolved.
// Only the pieces known so far are listed (the complete lists hold 850 and 396): an
// extraction with these lists writes those pieces alone.
inline constexpr const extract_piece *extract_program_pieces = extract_list_rules::program.pieces;
inline constexpr uint32_t extract_program_piece_count = sizeof extract_program_rows / sizeof extract_program_rows[0];
inline constexpr const extract_piece *extract_sound_pieces = extract_list_rules::sound.pieces;
inline constexpr uint32_t extract_sound_piece_count = sizeof extract_sound_rows / sizeof extract_sound_rows[0];
// How many rows of each list have no size of their own.
inline constexpr uint32_t extract_program_unknown_sizes = extract_list_rules::unknown_sizes(extract_program_rows);
inline constexpr uint32_t extract_sound_unknown_sizes = extract_list_rules::unknown_sizes(extract_sound_rows);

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
