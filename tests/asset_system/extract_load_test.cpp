// What the extraction writes, the loaders read back as the ROM images held it.
#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/extract.h"
#include "asset_system/game_tables.h"
#include "asset_system/rom_set.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

const uint8_t *bound_table;
const game_table_entry one_table[] = {{"a_table", 0x000020, &bound_table}};

uint32_t next(uint32_t &x)
{
    x = x * 1664525u + 1013904223u;
    return x >> 8;
}

// Patterned images: every tile; sprite banks 0 and 3 with drawn and blank rows, banks 1
// and 2 blank; samples of all byte values with short blank runs inside them and long ones
// between them; 512 headers of any bytes.
void synthetic_images()
{
    uint32_t x = 99;
    for (uint32_t i = 0; i < game_tiles_size; i++)
        game_tiles[i] = static_cast<uint8_t>(next(x));
    std::memset(game_sprites, 0xFF, game_sprites_size);
    for (uint32_t bank : {0u, 3u})
        for (uint32_t row = 0; row < 32768; row++)
            if (row % 97 < 40 || row == 32767)
                for (uint32_t i = 0; i < 128; i++)
                    game_sprites[bank * 0x400000 + row * 128 + i] = static_cast<uint8_t>(next(x) | (i == 5));
    for (uint32_t i = 0; i < 512 * 12; i++)
        game_pcm[i] = static_cast<uint8_t>(next(x));
    std::memset(game_pcm + 512 * 12, 0xFF, game_pcm_size - 512 * 12);
    for (uint32_t at = 0x1800; at + 5000 < game_pcm_size; at += 300000) {
        for (uint32_t i = 0; i < 4000; i++)
            game_pcm[at + i] = static_cast<uint8_t>(next(x) % 255); // never 0xFF
        std::memset(game_pcm + at + 1000, 0xFF, 1023);          // a short blank run inside
    }
    for (uint32_t i = 0; i < game_program_size; i++)
        game_program[i] = static_cast<uint8_t>(next(x));
    std::memset(game_program + 0x100, 0x42, 0x40);
    for (uint32_t i = 0; i < game_sound_size; i++)
        game_sound[i] = static_cast<uint8_t>(next(x));
}

constexpr extract_piece program_pieces[] = {{0x000010, 0x30, "data_000010"}, {0x000100, 0x40, "data_000100"},
                                            {0x1CF000, 0x31000, "kanji_font"}};
constexpr extract_piece sound_pieces[] = {{0x0004, 0x34, "unused_restart_entries"}, {0x0234, 0x16, "fm_global_init"}};
constexpr extract_lists lists = {program_pieces, 3, sound_pieces, 2};

} // namespace

TEST(extract_then_load, the_loaders_read_back_the_images)
{
    synthetic_images();
    temp_dir dir;
    ASSERT_EQ(assets_extract_images(dir.path.c_str(), lists), nullptr);

    const game_table_list saved = assets_tables;
    assets_tables = {one_table, 1};
    const char *problem = assets_load(dir.path.c_str());
    assets_tables = saved;
    ASSERT_EQ(problem, nullptr) << problem;

    // the pieces, filled or written as bytes, and the table bound into them
    for (const auto &p : program_pieces)
        for (uint32_t i = 0; i < p.size; i++)
            ASSERT_EQ(*data_at(p.address + i), game_program[p.address + i]) << p.name << " " << i;
    EXPECT_EQ(data_if_any(0x000040), nullptr); // between the pieces
    for (const auto &p : sound_pieces)
        for (uint32_t i = 0; i < p.size; i++)
            ASSERT_EQ(*assets_sound_data(p.address + i), game_sound[p.address + i]) << p.name << " " << i;
    ASSERT_NE(bound_table, nullptr);
    EXPECT_EQ(bound_table, data_at(0x20));

    // every tile's pens: row r of a tile from its 8 bytes in the order 0 2 1 3 4 6 5 7
    static constexpr uint32_t order[8] = {0, 2, 1, 3, 4, 6, 5, 7};
    for (uint32_t t = 0; t < tile_count; t++) {
        ASSERT_NE(tile_pens[t], nullptr) << t;
        for (uint32_t r = 0; r < 16; r++)
            for (uint32_t x = 0; x < 16; x++) {
                const uint8_t b = game_tiles[t * 128 + r * 8 + order[x / 2]];
                ASSERT_EQ(tile_pens[t][r * 16 + x], x % 2 ? b & 0xF : b >> 4) << t << " " << r << " " << x;
            }
    }

    // every sprite word, read high byte first; blank rows read as all ones
    for (uint32_t bank = 0; bank < 4; bank++)
        for (uint32_t w = 0; w < 0x100000; w++) {
            const uint8_t *b = game_sprites + bank * 0x400000 + w * 4;
            const uint32_t expected = static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
            ASSERT_EQ(sprite_word(bank << 20 | w), expected) << bank << " " << w;
        }

    // the headers and every sample byte (0xFF where no sample is)
    EXPECT_EQ(std::memcmp(pcm_headers, game_pcm, 512 * 12), 0);
    for (uint32_t o = 512 * 12; o < game_pcm_size; o++)
        ASSERT_EQ(assets_pcm_byte(o), game_pcm[o]) << o;
    assets_reset();
}
