/*
 * Feeds literal register words to the decoding helpers and compares the results, with no board
 * state, so the tests can run in any order. The blend and offset tests walk case tables, where
 * SCOPED_TRACE names the row that failed. The rest check one word at a time, often with
 * neighbouring bits set to show that they are masked off.
 */
#include "board/video_registers.h"

#include <gtest/gtest.h>

TEST(video_registers, blend_masks_name_groups_by_mode)
{
    struct mask_case { uint16_t reg, mask; };
    // Bits 4-5 hold the mode and bits 0-3 hold n: 0x0015 is mode 1 with n = 5, so bits 0 to 5 give
    // 0x003F.
    constexpr mask_case cases[] = {
        {0x0000, 0x0001}, {0x0005, 0x0020},  // mode 0: bit n
        {0x0010, 0x0001}, {0x0015, 0x003F}, {0x001F, 0xFFFF},  // mode 1: bits 0 to n
        {0x0020, 0xFFFF}, {0x002F, 0x8000}, {0x0024, 0xFFF0},  // mode 2: bits n to 15
        {0x0037, 0xFFFF},  // mode 3: all
        {0x7FC5, 0x0020},  // the blend-over and choice bits do not take part
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reg);
        EXPECT_EQ(mix_blend_mask(c.reg), c.mask);
    }
    EXPECT_EQ(mix_blend_over(0x3FC0), 0xFF);
    // Bit 14 is dropped and bit 6 becomes bit 0.
    EXPECT_EQ(mix_blend_over(0x4040), 0x01);
}

TEST(video_registers, colour_offset_set_follows_selection_global_and_choice)
{
    struct set_case { bool select, global, choice; uint8_t set; };
    // When select equals global, choice picks set 0 or 1; when they differ, only global with
    // choice gives a set.
    constexpr set_case cases[] = {
        {false, false, true, 0}, {false, false, false, 1},
        {true, false, true, colour_offset_none}, {true, false, false, colour_offset_none},
        {false, true, true, 0}, {false, true, false, colour_offset_none},
        {true, true, true, 0}, {true, true, false, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.select << c.global << c.choice);
        EXPECT_EQ(colour_offset_set(c.select, c.global, c.choice), c.set);
    }
    EXPECT_EQ(colour_offset(0x1F), 31);
    // Six-bit two's complement: 0x20 is 32 - 64.
    EXPECT_EQ(colour_offset(0x20), -32);
    EXPECT_EQ(colour_offset(0xFFFF), -1);
}

TEST(video_registers, sprite_words_decode)
{
    // The bank joins bits 15 and 13, which are not adjacent.
    EXPECT_EQ(sprite_bank(0x8000), 2u);
    EXPECT_EQ(sprite_bank(0x2000), 1u);
    EXPECT_EQ(sprite_bank(0xA800), 3u);
    EXPECT_EQ(sprite_screen(0x0800), 1u);
    EXPECT_EQ(sprite_row_words(0x047F, false), 0x3Fu);  // bits 1-6 at 4 bits a pixel
    EXPECT_EQ(sprite_row_words(0x047F, true), 0x3Fu);   // bits 0-5 at 8 bits
    EXPECT_EQ(sprite_row_words(0x0402, false), 1u);
    EXPECT_EQ(sprite_row_words(0x0402, true), 2u);
    EXPECT_EQ(sprite_source_height(0x2A00), 0x2Au);
    EXPECT_EQ(sext12(0x0800), -2048);
    EXPECT_EQ(sext12(0xF7FF), 2047);
    EXPECT_EQ(sprite_command(0xC000), sprite_command_end);
    EXPECT_EQ(sprite_command(0x8000), sprite_command_jump);
    EXPECT_EQ(transparent_bits[3][3], 0x03FF);
    EXPECT_EQ(transparent_bits[0][1], 0x3FFF);
    EXPECT_EQ(groupings[15].shift, 10);
    EXPECT_EQ(groupings[3].group_or, 8);
}

TEST(video_registers, tile_cells_and_banks)
{
    EXPECT_EQ(tile_index(0xDFFF, 3), 0x7FFFu);  // flip bits are not part of the number
    EXPECT_EQ(tile_index(0x0123, 1), 0x2123u);
    // Two bits a layer, lowest first: 0xE4 is 11 10 01 00.
    EXPECT_EQ(tile_layer_bank(0xE4, 0), 0u);
    EXPECT_EQ(tile_layer_bank(0xE4, 1), 1u);
    EXPECT_EQ(tile_layer_bank(0xE4, 2), 2u);
    EXPECT_EQ(tile_layer_bank(0xE4, 3), 3u);
    EXPECT_EQ(text_cell_colour(0xFE00), 0x07F0);
    EXPECT_EQ(line_table_base(0xFC00), 0x1F800u);
}
