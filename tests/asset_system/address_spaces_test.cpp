#include "asset_system/assets.h"
#include "asset_system/assets_load.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "board/video.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/asset_globals.h"
#include "support/asset_regions.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using lookups = asset_globals_test;

using lookups_death = lookups;

uint8_t elsewhere_bytes[16];
const uint8_t *elsewhere_from_0x900000(uint32_t address)
{
    return address >= 0x900000 && address < 0x900010 ? elsewhere_bytes + (address - 0x900000) : nullptr;
}

TEST_F(lookups, program_addresses_fold_onto_the_program_rom)
{
    synthetic_region r(program, {{0x000000, 0x100}, {0x100000, 0x100}});
    const uint8_t *p = data_at(0x000010);
    EXPECT_EQ(p, program.pieces[0].bytes + 0x10);
    EXPECT_EQ(data_at(0x040010), p);      // the 256 KB program ROM repeats through the first megabyte
    EXPECT_EQ(data_at(0xF00010), p);      // and again from 0xF00000
    EXPECT_EQ(data_at(0xFC0010), p);
    EXPECT_EQ(data_at(0x100010), program.pieces[1].bytes + 0x10);   // the data ROM is not folded
    EXPECT_EQ(data_at(0x80000010), p);    // only the low 24 bits count
    EXPECT_EQ(*data_at(0x000010), asset_pattern(0x10));
}

TEST_F(lookups, fold_by_hand)
{
    struct { uint32_t address, folded; } cases[] = {
        {0x000000, 0x000000}, {0x03FFFF, 0x03FFFF}, {0x040000, 0x000000}, {0x0FFFFF, 0x03FFFF},
        {0x100000, 0x100000}, {0x1FFFFF, 0x1FFFFF}, {0xF00000, 0x000000}, {0xF4ABCD, 0x00ABCD},
        {0xFFFFFF, 0x03FFFF}, {0x01100000, 0x100000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(program_fold(c.address), c.folded);
    }
}

TEST_F(lookups, work_ram_through_data_at_repeats_over_its_megabyte)
{
    EXPECT_EQ(data_at(0x200123), game + 0x123);
    EXPECT_EQ(data_at(0x220123), game + 0x123);
    EXPECT_EQ(data_at(0x2FFFFF), game + 0x1FFFF);
}

TEST_F(lookups, data_if_any_stays_in_the_program_rom)
{
    synthetic_region r(program, {{0x000000, 0x10}});
    EXPECT_EQ(data_if_any(0x200000), nullptr);
    EXPECT_EQ(data_if_any(0x300000), nullptr);
    EXPECT_EQ(data_if_any(0xE00000), nullptr);
    EXPECT_EQ(data_if_any(0xF00000), data_if_any(0x000000));
    EXPECT_NE(data_if_any(0x000000), nullptr);
    data_elsewhere = elsewhere_from_0x900000;
    EXPECT_EQ(data_if_any(0x900000), nullptr);   // never the hook
}

TEST_F(lookups, a_gap_between_pieces_has_no_data)
{
    synthetic_region r(program, {{0x1000, 0x10}, {0x1020, 0x10}});
    EXPECT_EQ(data_if_any(0x1010), nullptr);
    EXPECT_EQ(data_if_any(0x101F), nullptr);
    EXPECT_EQ(data_if_any(0x0FFF), nullptr);
    EXPECT_EQ(data_if_any(0x1030), nullptr);
    EXPECT_EQ(*data_if_any(0x100F), asset_pattern(0x100F));
    EXPECT_EQ(*data_if_any(0x1020), asset_pattern(0x1020));
}

TEST_F(lookups_death, data_at_where_no_asset_has_data_is_fatal)
{
    EXPECT_EXIT(
        {
            synthetic_region r(program, {{0x1000, 0x10}, {0x1020, 0x10}});
            frames = 7;
            data_at(0x1010);
        },
        ::testing::ExitedWithCode(3), "Game data read at 001010, where no asset has data \\(frame 7\\)");
    EXPECT_EXIT(data_at(0x000000), ::testing::ExitedWithCode(3), "Game data read at 000000");
    // Outside the ROM and work RAM, with no hook, and with a hook that does not know it.
    EXPECT_EXIT(data_at(0x900004), ::testing::ExitedWithCode(3), "Game data read at 900004");
    EXPECT_EXIT(
        {
            data_elsewhere = elsewhere_from_0x900000;
            data_at(0x900010);
        },
        ::testing::ExitedWithCode(3), "Game data read at 900010");
}

TEST_F(lookups, data_at_or_null_gives_what_data_at_gives_and_null_where_data_at_is_fatal)
{
    synthetic_region r(program, {{0x1000, 0x10}, {0x1020, 0x10}});
    // where data_at ends the program: a gap, before the first piece, outside ROM and work RAM
    // with no hook, and with a hook that does not know the address
    for (const uint32_t address : {0x1010u, 0x0FFFu, 0x1030u, 0xF01010u, 0x900004u})
        EXPECT_EQ(data_at_or_null(address), nullptr) << std::hex << address;
    data_elsewhere = elsewhere_from_0x900000;
    EXPECT_EQ(data_at_or_null(0x900010), nullptr);
    // where it does not: a piece (and its repeat from 0xF00000), work RAM, the console's data
    for (const uint32_t address : {0x1000u, 0x100Fu, 0x1020u, 0xF01020u, 0x200123u, 0x2FFFFFu, 0x900004u})
        EXPECT_EQ(data_at_or_null(address), data_at(address)) << std::hex << address;
    EXPECT_EQ(*data_at_or_null(0x100F), asset_pattern(0x100F));
    EXPECT_EQ(data_at_or_null(0x220123), game + 0x123);
    EXPECT_EQ(data_at_or_null(0x900004), elsewhere_bytes + 4);
}

// Spans: a pointer valid for a stated length inside the piece that holds its first byte, or
// the data fault at the first address outside it.
TEST_F(lookups, a_span_inside_its_piece_is_the_lookups_pointer)
{
    synthetic_region r(program, {{0x1000, 0x10}, {0x1020, 0x10}});
    EXPECT_EQ(data_span(0x1000, 0x10), program.pieces[0].bytes);
    EXPECT_EQ(data_span(0x100C, 4), program.pieces[0].bytes + 0xC);
    EXPECT_EQ(data_span(0x102F, 1), program.pieces[1].bytes + 0xF);
    EXPECT_EQ(data_span(0xF01008, 8), program.pieces[0].bytes + 8);   // folded as data_at folds
    EXPECT_EQ(data_span(0x21FFF0, 0x10), game + 0x1FFF0);
    data_elsewhere = elsewhere_from_0x900000;
    EXPECT_EQ(data_span(0x900004, 12), elsewhere_bytes + 4);
}

TEST_F(lookups_death, the_first_address_past_the_piece_is_the_fault)
{
    struct fault_case {
        uint32_t address, length;
        const char *fault;
    };
    const fault_case cases[] = {
        {0x100D, 4, "Game data read at 001010, where no asset has data"},   // 3 of 4 bytes inside
        {0x1010, 1, "Game data read at 001010, where no asset has data"},   // starts in the gap
        {0x1000, 0xFFFFFFFF, "Game data read at 001010, where no asset has data"},
        {0x21FFF0, 0x11, "Game data read at 220000, where no asset has data"},  // past work RAM's end
        {0x900004, 13, "Game data read at 900010, where no asset has data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EXIT(
            {
                synthetic_region r(program, {{0x1000, 0x10}, {0x1020, 0x10}});
                data_elsewhere = elsewhere_from_0x900000;
                data_span(c.address, c.length);
            },
            ::testing::ExitedWithCode(3), c.fault);
    }
}

TEST_F(lookups_death, a_span_never_runs_on_into_the_next_piece)
{
    // the next piece starts where the first ends, but in a buffer of its own
    EXPECT_EXIT(
        {
            synthetic_region r(program, {{0x1000, 0x10}, {0x1010, 0x10}});
            data_span(0x100E, 4);
        },
        ::testing::ExitedWithCode(3), "Game data read at 001010, where no asset has data");
}

TEST_F(lookups, a_table_span_inside_the_tables_piece)
{
    synthetic_region r(program, {{0x1000, 0x10}});
    const uint8_t *table = data_at(0x1004);
    EXPECT_EQ(table_span(table, 0, 12), table);
    EXPECT_EQ(table_span(table, 8, 4), table + 8);
    EXPECT_EQ(table_span(table, 12, 0), table + 12);
}

TEST_F(lookups_death, a_table_span_past_the_piece_is_the_fault_at_its_end)
{
    struct fault_case {
        uint64_t offset;
        uint32_t length;
    };
    // one byte too many, an offset past the end, and one so large that 32 bits would wrap it
    const fault_case cases[] = {{9, 4}, {12, 1}, {0x100000000ull - 4, 8}, {uint64_t{1} << 40, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EXIT(
            {
                synthetic_region r(program, {{0x1000, 0x10}});
                table_span(data_at(0x1004), c.offset, c.length);
            },
            ::testing::ExitedWithCode(3), "Game data read at 001010, where no asset has data");
    }
}

TEST_F(lookups_death, a_table_pointer_into_no_piece_is_fatal)
{
    EXPECT_EXIT(
        {
            synthetic_region r(program, {{0x1000, 0x10}});
            table_span(game, 0, 1);
        },
        ::testing::ExitedWithCode(3), "A pointer into the game's state points outside it");
}

TEST_F(lookups, data_at_asks_the_console_for_other_regions)
{
    data_elsewhere = elsewhere_from_0x900000;
    EXPECT_EQ(data_at(0x900004), elsewhere_bytes + 4);
    EXPECT_EQ(data_at(0x5A900004), elsewhere_bytes + 4);   // the hook sees 24 bits
}

TEST_F(lookups, the_boards_rom_reader_is_the_same_lookup)
{
    synthetic_region r(program, {{0x0100, 0x10}});
    EXPECT_EQ(data_byte_at(0x0104, 0x00FF), data_at(0x0104));
    EXPECT_EQ(data_byte_at(0xF00105, 0xFF00), data_at(0x0105));
}

TEST_F(lookups, the_board_reads_the_program_rom_through_the_installed_reader)
{
    synthetic_region r(program, {{0x001000, 0x10}, {0x100000, 0x10}});
    const auto kept_rom = zeb_board.rom;
    const auto kept_reader = zeb_board.rom_byte;
    zeb_board.rom = nullptr;
    zeb_board.rom_byte = data_byte_at;
    EXPECT_EQ(zeb_read16(0x001004), asset_pattern(0x1004) | asset_pattern(0x1005) << 8);
    EXPECT_EQ(zeb_read8(0xF01005), asset_pattern(0x1005));
    EXPECT_EQ(zeb_read32(0x10000C), asset_pattern(0x10000C) | asset_pattern(0x10000D) << 8 |
                                        asset_pattern(0x10000E) << 16 | static_cast<uint32_t>(asset_pattern(0x10000F)) << 24);
    zeb_board.rom = kept_rom;
    zeb_board.rom_byte = kept_reader;
}

TEST_F(lookups, the_cache_is_checked_before_use)
{
    synthetic_region r(program, {{0x1000, 0x10}, {0x2000, 0x10}, {0x3000, 0x10}});
    EXPECT_EQ(*data_at(0x2004), asset_pattern(0x2004));
    EXPECT_EQ(program.last_piece.load(), 1u);
    program.last_piece.store(99);   // past the count, as a stale value from another load
    EXPECT_EQ(*data_at(0x3004), asset_pattern(0x3004));
    EXPECT_EQ(program.last_piece.load(), 2u);
    EXPECT_EQ(*data_at(0x1000), asset_pattern(0x1000));   // a cached piece that misses costs a search
    EXPECT_EQ(program.last_piece.load(), 0u);
    EXPECT_EQ(data_if_any(0x2010), nullptr);               // a miss leaves the cache
    EXPECT_EQ(program.last_piece.load(), 0u);
}

TEST_F(lookups, an_empty_region_answers_nothing)
{
    EXPECT_EQ(program.piece_count, 0u);
    EXPECT_EQ(data_if_any(0x000000), nullptr);
    EXPECT_EQ(assets_sound_data(0x0000), nullptr);
    uint32_t a = 0x55;
    EXPECT_EQ(program_data_address(game, &a), 0);
    EXPECT_EQ(a, 0x55u);
}

TEST_F(lookups, program_data_address_turns_pointers_back)
{
    // Piece bytes where one piece's end is where the next one's bytes begin.
    static uint8_t shared[0x30];   // the pieces take the first 0x20 bytes
    asset_piece pieces[] = {
        {0x1000, 0x10, shared, nullptr},
        {0x5000, 0x10, shared + 0x10, nullptr},
        {0x9000, 0x08, nullptr, nullptr},   // a piece without bytes
    };
    program.pieces = pieces;
    program.piece_count = 3;
    program.last_piece.store(0);
    uint32_t a = 0;
    EXPECT_EQ(program_data_address(shared + 4, &a), 1);
    EXPECT_EQ(a, 0x1004u);
    EXPECT_EQ(program_data_address(shared + 0x10, &a), 1);   // the next piece begins there
    EXPECT_EQ(a, 0x5000u);
    EXPECT_EQ(program_data_address(shared + 0x20, &a), 1);   // one past the last piece's end
    EXPECT_EQ(a, 0x5010u);
    a = 0x77;
    EXPECT_EQ(program_data_address(shared + 0x21, &a), 0);
    EXPECT_EQ(program_data_address(game + 0x10, &a), 0);
    EXPECT_EQ(a, 0x77u);   // untouched on a miss

    // A new load with the same piece count is seen.
    synthetic_region r(program, {{0x2000, 4}, {0x3000, 4}, {0x4000, 4}});
    EXPECT_EQ(program_data_address(data_at(0x3002), &a), 1);
    EXPECT_EQ(a, 0x3002u);
    EXPECT_EQ(program_data_address(data_at(0x4003) + 1, &a), 1);
    EXPECT_EQ(a, 0x4004u);
}

TEST_F(lookups, sound_addresses_are_taken_as_they_are)
{
    synthetic_region r(sound, {{0x0234, 0x16}, {0x44DB, 0x10}});
    EXPECT_EQ(*assets_sound_data(0x0234), asset_pattern(0x0234));
    EXPECT_EQ(assets_sound_byte(0x44E0), assets_sound_data(0x44E0));
    EXPECT_EQ(*assets_sound_byte(0x44EA), asset_pattern(0x44EA));
    EXPECT_EQ(assets_sound_data(0x80234), nullptr);   // no folding
    EXPECT_EQ(assets_sound_data(0x0233), nullptr);
    EXPECT_EQ(assets_sound_data(0x024A), nullptr);
    EXPECT_EQ(data_if_any(0x0234), nullptr);            // the program region is another space
}

TEST_F(lookups, pcm_bytes_headers_blocks_and_gaps)
{
    for (uint32_t i = 0; i < pcm_header_bytes; ++i)
        pcm_headers[i] = static_cast<uint8_t>(i ^ 0x5A);
    static uint8_t a[0x2000], b[0x40]; // a holds all of the first block it stands for
    for (int i = 0; i < 0x100; ++i)
        a[i] = static_cast<uint8_t>(i);
    for (int i = 0; i < 0x40; ++i)
        b[i] = static_cast<uint8_t>(0x80 | i);
    pcm_block blocks[] = {
        {0x0000, 0x2000, a, nullptr},     // under the headers: they answer there
        {0x2000, 0x100, a, nullptr},
        {0x3000, 0x40, b, nullptr},
        {0x3FFFC0, 0x40, b, nullptr},     // the last bytes of the 4 MB
    };
    pcm_blocks = blocks;
    pcm_block_count = 4;

    EXPECT_EQ(assets_pcm_byte(0x000005), 0x05 ^ 0x5A);
    EXPECT_EQ(assets_pcm_byte(0x400005), assets_pcm_byte(0x000005));
    EXPECT_EQ(assets_pcm_byte(0x0017FF), (0x17FF ^ 0x5A) & 0xFF);
    EXPECT_EQ(assets_pcm_byte(0x002010), 0x10);
    EXPECT_EQ(assets_pcm_byte(0x402010), 0x10);
    EXPECT_EQ(assets_pcm_byte(0x002100), 0xFF);   // between two blocks
    EXPECT_EQ(assets_pcm_byte(0x002FFF), 0xFF);
    EXPECT_EQ(assets_pcm_byte(0x003001), 0x81);
    EXPECT_EQ(assets_pcm_byte(0x3FFFFF), 0xBF);
    EXPECT_EQ(assets_pcm_byte(0xFFFFFFFF), 0xBF);  // folds onto 0x3FFFFF
    EXPECT_EQ(assets_pcm_byte(0x001800), 0x00);    // the first block, past the headers
}

TEST_F(lookups, pcm_runs_in_place_up_to_the_end_of_their_block)
{
    static uint8_t a[0x100], b[0x40];
    static pcm_block blocks[] = {{0x2000, 0x100, a, nullptr}, {0x3000, 0x40, b, nullptr}};
    pcm_blocks = blocks;
    pcm_block_count = 2;
    struct run_case { uint32_t offset, asked; const uint8_t *run; uint32_t count; };
    const run_case cases[] = {
        {0x000010, 0x10000, pcm_headers + 0x10, pcm_header_bytes - 0x10},  // the headers hold their own
        {0x002000, 0x10, a, 0x10},
        {0x002010, 0x10000, a + 0x10, 0xF0},  // cut at the block's end
        {0x4030FF, 0x10000, nullptr, 0x10000},  // past the second block, folded: no block, no run
        {0x40303F, 0x10000, b + 0x3F, 1},
        {0x002100, 0x10, nullptr, 0x10},  // between the blocks
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset);
        uint32_t count = c.asked;
        EXPECT_EQ(assets_pcm_run(c.offset, &count), c.run);
        if (c.run != nullptr) {
            EXPECT_EQ(count, c.count);
        }
    }
}

TEST_F(lookups, pcm_without_blocks)
{
    EXPECT_EQ(assets_pcm_byte(0x0010), 0x00);   // header bytes, zero before a load
    EXPECT_EQ(assets_pcm_byte(0x1800), 0xFF);
}

TEST_F(lookups, sprite_words_in_blocks_and_gaps)
{
    EXPECT_EQ(sprite_word(0), 0xFFFFFFFFu);   // no blocks
    static uint32_t w1[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
    static uint32_t w2[2] = {0xABCDEF01, 0x12345678};
    sprite_block blocks[] = {{0x000010, 4, w1}, {0x300000, 2, w2}};
    sprite_blocks = blocks;
    sprite_block_count = 2;
    EXPECT_EQ(sprite_word(0x000010), 0x11111111u);
    EXPECT_EQ(sprite_word(0x000013), 0x44444444u);
    EXPECT_EQ(sprite_word(0x000014), 0xFFFFFFFFu);   // between two blocks
    EXPECT_EQ(sprite_word(0x00000F), 0xFFFFFFFFu);
    EXPECT_EQ(sprite_word(0x300001), 0x12345678u);   // bank 3
    EXPECT_EQ(sprite_word(0x300002), 0xFFFFFFFFu);

    // Runs in place only where every word lies in one block.
    EXPECT_EQ(sprite_word_run(0x000010, 4), w1);
    EXPECT_EQ(sprite_word_run(0x000012, 2), w1 + 2);
    EXPECT_EQ(sprite_word_run(0x300000, 2), w2);
    EXPECT_EQ(sprite_word_run(0x000012, 3), nullptr);  // runs past the block's end
    EXPECT_EQ(sprite_word_run(0x00000F, 2), nullptr);  // starts in the gap before it
    EXPECT_EQ(sprite_word_run(0x300001, 0xFFFFFFFFu), nullptr);  // a count that would wrap
    sprite_block no_words[] = {{0x000010, 4, nullptr}};
    sprite_blocks = no_words;
    sprite_block_count = 1;
    EXPECT_EQ(sprite_word_run(0x000010, 1), nullptr);
}

TEST_F(lookups, the_graphics_source_for_the_video)
{
    const graphics_source *g = assets_graphics();
    EXPECT_EQ(g->tile_pens, tile_pens);
    EXPECT_EQ(g->tile_count, 32768u);
    EXPECT_EQ(g->sprite_word, &sprite_word);
    EXPECT_EQ(g->sprite_bank_count, 4u);
    EXPECT_EQ(g->sprite_run, &sprite_word_run);
}

TEST_F(lookups, counts_of_both_regions)
{
    synthetic_region p(program, {{0x0000, 6}, {0x00A4, 0x10}});
    synthetic_region s(sound, {{0x0004, 0x34}});
    EXPECT_EQ(assets_piece_count(), 3u);
    EXPECT_EQ(assets_data_bytes(), 6u + 0x10 + 0x34);
}

// Tables of a small list with synthetic addresses.
const uint8_t *first_data, *second_data, *third_data;
const game_table_entry small_tables[] = {
    {"first", 0x000100, &first_data},
    {"second", 0xF00204, &second_data},   // shown again at 0xF00000 and up
    {"third", 0x100010, &third_data},
};

struct binding : asset_globals_test {
    void SetUp() override
    {
        asset_globals_test::SetUp();
        first_data = second_data = third_data = nullptr;
        assets_problem[0] = 0;
    }
};

TEST_F(binding, binds_every_table_to_its_piece)
{
    synthetic_region r(program, {{0x000100, 0x10}, {0x000200, 0x10}, {0x100000, 0x20}});
    EXPECT_EQ(assets_bind_tables(small_tables, 3, false), nullptr);
    EXPECT_EQ(first_data, program.pieces[0].bytes);
    EXPECT_EQ(second_data, program.pieces[1].bytes + 4);
    EXPECT_EQ(third_data, program.pieces[2].bytes + 0x10);
}

TEST_F(binding, a_table_no_piece_holds_stops_the_binding)
{
    synthetic_region r(program, {{0x000100, 0x10}, {0x100000, 0x20}});
    EXPECT_STREQ(assets_bind_tables(small_tables, 3, false), "the assets have no table second");
    EXPECT_STREQ(assets_problem, "the assets have no table second");
    EXPECT_NE(first_data, nullptr);   // bound before the failure: kept
    EXPECT_EQ(third_data, nullptr);   // after it: not reached
}

TEST_F(binding, names_must_give_the_tables_address)
{
    synthetic_region r(program, {{0x000100, 0x10}, {0x000200, 0x10}, {0x100000, 0x20}});
    r.set_names({{"first", 0x040100}, {"second", 0x000208}, {"zeta", 0x123456}});
    EXPECT_STREQ(assets_bind_tables(small_tables, 3, true), "the assets have no table second");
    EXPECT_NE(first_data, nullptr);   // 0x040100 folds onto the table's 0x000100
    // A pack load has no names check.
    EXPECT_EQ(assets_bind_tables(small_tables, 3, false), nullptr);
    r.set_names({{"first", 0x000100}, {"second", 0x000204}});
    EXPECT_EQ(assets_bind_tables(small_tables, 3, true), nullptr);
}

TEST_F(binding, a_table_without_a_known_address_is_not_bound)
{
    // The unknown-address marker must never fold onto a real piece (it would read 0x03FFFF).
    synthetic_region r(program, {{0x000000, 0x40000}});
    const uint8_t *unknown_data = nullptr;
    const game_table_entry tables[] = {{"first", 0x000100, &first_data}, {"unknown", unknown_address, &unknown_data}};
    EXPECT_STREQ(assets_bind_tables(tables, 2, false), "the assets have no table unknown");
    EXPECT_EQ(unknown_data, nullptr);
    EXPECT_NE(first_data, nullptr);
}

TEST(game_tables, the_list_in_table_order)
{
    ASSERT_EQ(game_table_count, 547u);
    struct { unsigned index; const char *name; uint32_t address; const uint8_t **target; } cases[] = {
        {0, "boot_e80000_bytes", 0x0000B4, &boot_e80000_bytes_data},
        {3, "game_mode_jumps", 0x0008CC, &game_mode_jumps_data},
        {543, "perspective_scales", 0x19A340, &perspective_scales_data},
        {546, "kanji_font", 0x1CF000, &kanji_font_data},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(game_tables[c.index].name, c.name);
        EXPECT_EQ(game_tables[c.index].address, c.address);
        EXPECT_EQ(game_tables[c.index].target, c.target);
    }
    for (unsigned i = 0; i < game_table_count; ++i) {
        SCOPED_TRACE(game_tables[i].name);
        for (unsigned k = 0; k < i; ++k)
            ASSERT_STRNE(game_tables[k].name, game_tables[i].name);
        for (unsigned k = 0; k < i; ++k)
            ASSERT_NE(game_tables[k].target, game_tables[i].target);
    }
}

TEST_F(binding, the_games_list_stops_at_its_first_unknown_table)
{
    synthetic_region r(program, {{0x000000, 0x40000}, {0x100000, 0xD0000}});
    boot_e80000_bytes_data = nullptr;
    EXPECT_STREQ(assets_bind_game_tables(false), "the assets have no table boot_interrupt_control_bytes");
    EXPECT_EQ(boot_e80000_bytes_data, program.pieces[0].bytes + 0xB4);
    boot_e80000_bytes_data = nullptr;
}

TEST_F(lookups, dump_of_both_regions)
{
    synthetic_region p(program, {{0x000010, 3}});
    synthetic_region s(sound, {{0x0234, 2}});
    temp_dir d;
    ASSERT_EQ(assets_dump(d.file("dump.bin").c_str()), 1);
    const std::string got = read_file(d.file("dump.bin"));
    const std::vector<uint8_t> expected = {
        0x10, 0x00, 0x00, 0x00, 3, 0, 0, 0, asset_pattern(0x10), asset_pattern(0x11), asset_pattern(0x12),
        0x34, 0x02, 0x00, 0x80, 2, 0, 0, 0, asset_pattern(0x234), asset_pattern(0x235),
    };
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(std::memcmp(got.data(), expected.data(), expected.size()), 0);
    EXPECT_EQ(assets_dump((d.path + "/no/such/folder/dump.bin").c_str()), 0);
}

TEST_F(lookups, dump_of_the_multi_byte_values)
{
    synthetic_region p(program, {{0x001000, 8}, {0x002000, 2}});
    // Marks: width in the high nibble, byte index in the low nibble.
    uint8_t units[9] = {0x20, 0x21, 0x40, 0x41, 0x42, 0x43, 0x10, 0x00, 0x00};
    p.pieces[0].units = units;
    temp_dir d;
    ASSERT_EQ(assets_dump_units(d.file("units.txt").c_str()), 1);
    EXPECT_EQ(read_file(d.file("units.txt")),
              "# ADDRESS WIDTH: the values of the program's data wider than a byte, as the loader lays them\n"
              "# out (TAMZEL_DUMP_UNITS); every other byte is a byte of its own\n"
              "001000 2\n"
              "001002 4\n");
}

}  // namespace

TEST_F(lookups, a_reset_forgets_the_pointer_index_even_when_the_array_is_reused)
{
    // The next load can get the same array back from the allocator, with the same count.
    static uint8_t first[0x10], second[0x10];
    asset_piece pieces[] = {
        {0x1000, 0x10, first, nullptr},
        {0x2000, 0x10, nullptr, nullptr},
    };
    program.pieces = pieces;
    program.piece_count = 2;
    uint32_t a = 0;
    EXPECT_EQ(program_data_address(first + 1, &a), 1);
    assets_reset();

    pieces[1].bytes = second;  // a piece that had no bytes before now has some
    program.pieces = pieces;
    program.piece_count = 2;
    EXPECT_EQ(program_data_address(second + 3, &a), 1);
    EXPECT_EQ(a, 0x2003u);
    program.pieces = nullptr;
    program.piece_count = 0;
}
