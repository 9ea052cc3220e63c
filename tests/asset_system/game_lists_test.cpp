// The game's own piece lists: how rows of unknown size are sized, and an extraction of a
// synthetic ROM set by them whose every listed piece reads back from the folder and the pack.
#include "asset_system/assets.h"
#include "asset_system/extract.h"
#include "asset_system/game_tables.h"
#include "asset_system/pack.h"
#include "support/game_assets.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Rows of unknown size take the stretch to the next row, or to the end of their ROM.
constexpr extract_piece rows[] = {
    {0x000100, unknown_size, "to_the_next"},
    {0x000180, 0x10, "known"},
    {0x03FFF0, unknown_size, "to_the_program_rom_end"},
    {0x100000, unknown_size, "to_the_next_in_the_data_rom"},
    {0x100400, 0x100, "known_too"},
    {0x1FF000, unknown_size, "to_the_data_rom_end"},
};
constexpr auto sized = extract_list_rules::resolve(rows, extract_list_rules::program_rom_end);
static_assert(sized.pieces[0].size == 0x80);
static_assert(sized.pieces[1].size == 0x10);
static_assert(sized.pieces[2].size == 0x10);
static_assert(sized.pieces[3].size == 0x400);
static_assert(sized.pieces[4].size == 0x100);
static_assert(sized.pieces[5].size == 0x1000);
static_assert(extract_list_rules::unknown_sizes(rows) == 4);

constexpr extract_piece sound_rows[] = {{0x44DB, unknown_size, "the_rest"}};
static_assert(extract_list_rules::resolve(sound_rows, extract_list_rules::sound_rom_end).pieces[0].size ==
              0x80000 - 0x44DB);

// Every piece of both lists, at its first and last byte through the board's readers and
// whole through its piece, against the images the extraction read.
void expect_every_piece(const extracted_game_assets &a)
{
    for (uint32_t i = 0; i < extract_program_piece_count; i++) {
        const extract_piece &p = extract_program_pieces[i];
        SCOPED_TRACE(p.name);
        const uint32_t last = p.address + p.size - 1;
        EXPECT_EQ(*data_byte_at(p.address, 0xFFFF), a.program[p.address]);
        EXPECT_EQ(*data_byte_at(last, 0xFFFF), a.program[last]);
        const uint8_t *whole = data_if_any(p.address);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(std::memcmp(whole, &a.program[p.address], p.size), 0);
    }
    for (uint32_t i = 0; i < extract_sound_piece_count; i++) {
        const extract_piece &p = extract_sound_pieces[i];
        SCOPED_TRACE(p.name);
        const uint32_t last = p.address + p.size - 1;
        const uint8_t *first = assets_sound_byte(p.address), *end = assets_sound_byte(last);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(end, nullptr);
        EXPECT_EQ(*first, a.sound[p.address]);
        EXPECT_EQ(*end, a.sound[last]);
        EXPECT_EQ(std::memcmp(first, &a.sound[p.address], p.size), 0);
    }
}

struct known_tables_bound {
    game_table_list saved = assets_tables;
    known_tables_bound() { assets_tables = known_game_tables(); }
    ~known_tables_bound()
    {
        assets_reset();
        assets_tables = saved;
    }
};

}  // namespace

TEST(game_lists, every_listed_piece_reads_back_from_the_folder_and_from_the_pack)
{
    const extracted_game_assets &a = game_assets();
    known_tables_bound tables;
    // the load binds every table of a known address: each lies inside an extracted piece
    ASSERT_EQ(assets_load(a.folder.c_str()), nullptr) << assets_problem;
    EXPECT_EQ(program.piece_count, extract_program_piece_count);
    EXPECT_EQ(sound.piece_count, extract_sound_piece_count);
    expect_every_piece(a);
    for (uint32_t i = 0; i < assets_tables.count; i++)
        EXPECT_EQ(*assets_tables.tables[i].target, data_if_any(assets_tables.tables[i].address))
            << assets_tables.tables[i].name;

    temp_dir dir;
    const std::string pack = dir.file("velmora.assets");
    ASSERT_EQ(assets_pack_write(pack.c_str()), nullptr);
    ASSERT_EQ(assets_load_pack(pack.c_str()), nullptr) << assets_problem;
    expect_every_piece(a);
}

TEST(game_lists, the_game_tables_lie_in_the_pieces_that_bear_their_names)
{
    // a known table with a piece of its own name begins that piece (or, for the cosine
    // table, lies in the sine table's, as the two are one run)
    for (const game_table_entry &t : game_tables) {
        if (t.address == unknown_address)
            continue;
        SCOPED_TRACE(t.name);
        const extract_piece *holder = nullptr;
        for (uint32_t i = 0; i < extract_program_piece_count; i++) {
            const extract_piece &p = extract_program_pieces[i];
            if (t.address - p.address < p.size)
                holder = &p;
        }
        ASSERT_NE(holder, nullptr);
        if (std::strcmp(t.name, "cosine_table") == 0)
            EXPECT_STREQ(holder->name, "sine_table");
        else
            EXPECT_EQ(holder->address, t.address) << holder->name;
    }
}
