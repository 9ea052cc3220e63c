// The console's texts and rectangles in the current screen's sprite list: entries and their
// copies, the group linked at the head of depth layer 414, the room the list has left.
#include <gtest/gtest.h>

#include "board/video_draw.h"
#include "console/menu_drawing.h"
#include "text_fixture.h"
#include "runtime/world.h"

namespace {

using menu_drawing = text_fixture;

// The list position names the last slot used, so writing starts one 16-byte slot past it: A goes
// to +16, B to +32 and the link entry to +48, where the position then rests.
TEST_F(menu_drawing, a_text_is_one_entry_a_letter_linked_as_the_layer_s_newest_group)
{
    console_text(10, 20, 2, 240, "AB");
    // letters of 16 pixels, 16 apart; word 2 the size's low bits, word 3 the screen's and the
    // size's high bits
    expect_entry(list + 16, {0x010A, 0x0802, 0x0C10, size_bits_3 | 16, 20, 10, font + 8 * 'A', palette | 240});
    expect_entry(list + 32, {0x010A, 0x0802, 0x0C10, size_bits_3 | 16, 20, 26, font + 8 * 'B', palette | 240});
    // the link entry: the chain was empty, so it ends the chain and is its tail
    EXPECT_EQ(word(list + 48, 0), 0);
    EXPECT_EQ(word(list + 48, 1), 0);
    // The link's copy, 0x3000 bytes on, holds the link plus 0x300, which is 0x3000 in 16-byte
    // units. The addition is made even for an empty chain, so a link of 0 is copied as 0x300.
    EXPECT_EQ(word(list + 48 + 0x3000, 0), 0x300);
    EXPECT_EQ(tail(), 0x4030);
    // The head is 0x8000 with the low 16 bits of the first entry's address divided by 16; the tail
    // is the low 16 bits of the link entry's address.
    EXPECT_EQ(head(), 0x8401);
    EXPECT_EQ(position(), list + 48);
    EXPECT_EQ(groups(), 1);
}

TEST_F(menu_drawing, a_second_group_links_to_the_first)
{
    console_text(0, 0, 1, 144, "A");
    console_text(0, 8, 1, 144, "B");
    // the first group: entry at +16, link at +32; the second: entry at +48, link at +64
    EXPECT_EQ(word(list + 64, 0), 0x8401);
    // The copied link is 0x8401 + 0x300 = 0x8701, so it leads to the copy of the first group's
    // entry and the copies form a chain of their own.
    EXPECT_EQ(word(list + 64 + 0x3000, 0), 0x8701);
    // New groups go in at the head: it moves to the entry at +48, while the tail stays on the
    // first group's link entry at +32, which still ends the chain.
    EXPECT_EQ(head(), 0x8403);
    EXPECT_EQ(tail(), 0x4020);
    EXPECT_EQ(groups(), 2);
    EXPECT_EQ(word(list + 48, 3), size_bits_3 | 8);
}

TEST_F(menu_drawing, the_chain_head_keeps_16_bits_of_the_first_entry_s_index)
{
    // The first entry lies at 0x414010, which over 16 is 0x41401. Its low 16 bits are 0x1401, and
    // with 0x8000 they give 0x9401.
    set_list(0x414000, 0x416F00);
    console_text(0, 0, 1, 144, "A");
    EXPECT_EQ(head(), 0x9401);
}

TEST_F(menu_drawing, a_text_past_the_list_s_room_loses_its_last_letters)
{
    // A slot is usable when it starts below the limit. With 65 the slot at +64 is the last one,
    // and it is kept for the link entry, so only A, B and C fit.
    set_list(list, list + 65);
    console_text(0, 0, 1, 144, "ABCDE");
    EXPECT_EQ(word(list + 48, 6), font + 8 * 'C');
    EXPECT_EQ(position(), list + 64);
    EXPECT_EQ(groups(), 1);
    EXPECT_EQ(word(list + 64, 6), 0);  // no D: the link entry went there
}

TEST_F(menu_drawing, no_room_empty_text_or_no_scale_draws_nothing)
{
    // One letter needs a slot at +16 and a link at +32, and +32 is not below this limit. The
    // letter must not be written without its link, so +16 stays zero too.
    set_list(list, list + 32);
    console_text(0, 0, 1, 144, "A");
    set_list(list, limit);
    console_text(0, 0, 1, 144, "");
    console_text(0, 0, 0, 144, "A");
    console_text(0, 0, -1, 144, "A");
    EXPECT_EQ(position(), list);
    EXPECT_EQ(groups(), 0);
    EXPECT_EQ(head(), 0);
    EXPECT_EQ(word(list + 16, 6), 0);
}

TEST_F(menu_drawing, text_width_and_centred_text)
{
    EXPECT_EQ(console_text_width("PRESS START", 1), 88);
    EXPECT_EQ(console_text_width("AB", 3), 48);
    EXPECT_EQ(console_text_width("", 2), 0);
    // Eleven letters of 8 pixels are 88 wide, so the text starts at (320 - 88) / 2 = 116. Word 5
    // is the x position and word 4 the y position.
    centred(100, 1, 224, "PRESS START");
    EXPECT_EQ(word(list + 16, 5), 116);
    EXPECT_EQ(word(list + 32, 5), 124);
    EXPECT_EQ(word(list + 16, 4), 100);
    // wider than the picture: (320 - 336) / 2 rounds toward zero
    set_list(list, limit);
    centred(0, 2, 224, "ABCDEFGHIJKLMNOPQRSTU");
    // Words are unsigned, so a start left of the picture has to be read back as signed.
    EXPECT_EQ(static_cast<int16_t>(word(list + 16, 5)), -8);
    set_list(list, limit);
    centred(0, 1, 224, "ABC");  // (320 - 24) / 2
    EXPECT_EQ(word(list + 16, 5), 148);
}

TEST_F(menu_drawing, a_shade_over_the_whole_drawn_picture_at_21_9)
{
    console_window_settings.wide = 5;
    const int32_t side = console_wide_side();
    console_shade(-side, 0, 320 + 2 * side, 224);
    // The width 536 is 320 + 2 x 108, and 0xFF94 is -108 as a 16-bit word, the left edge beyond
    // the 320-pixel picture.
    expect_entry(list + 16, {0x3B0A, 0x0102, 224, static_cast<uint16_t>(536 | size_bits_3), 0, 0xFF94, 0, 0});
    expect_entry(list + 32, {0, 0, 0, 0, 0, 0, 0, 0});
    expect_entry(list + 48, {0, 0, 0, 0, 0, 0, 0, 0});
    // A rectangle takes four slots: its entry, two zeroed ones and the link entry, which is where
    // the position ends.
    EXPECT_EQ(position(), list + 64);
    EXPECT_EQ(head(), 0x8401);
    EXPECT_EQ(tail(), 0x4040);
    EXPECT_EQ(groups(), 1);
}

TEST_F(menu_drawing, a_black_rectangle_sets_the_extra_palette_s_colour_0_of_its_screen)
{
    use_screen(1);
    write16(screen + screen_layout::entry_bits, 0);
    set_list(0x40C000, 0x40EF00);
    // A colour other than 0 and cleared flags on both screens go in first, so the checks below can
    // only pass if the call wrote screen 1's colour and flag and left screen 0's flag alone.
    zeb_video_draw::video.extra_colours[1][0] = 0x1234;
    zeb_video_draw::video.extra_colour_set[1][0] = 0;
    zeb_video_draw::video.extra_colour_set[0][0] = 0;
    // 0x412 is 1042; its low ten bits are 0x012, so the rectangle is 18 wide.
    console_black(30, 40, 0x412, 50);  // widths keep their low ten bits
    expect_entry(0x40C010, {0x330A, 0x0182, 50, 0x0012 | 0x2400, 40, 30, 0, 0});
    EXPECT_EQ(zeb_video_draw::video.extra_colours[1][0], 0);
    EXPECT_EQ(zeb_video_draw::video.extra_colour_set[1][0], 1);
    EXPECT_EQ(zeb_video_draw::video.extra_colour_set[0][0], 0);
}

TEST_F(menu_drawing, a_rectangle_needs_room_for_four_entries_and_a_size)
{
    // The link entry would start at +64, exactly the limit, so the whole rectangle is dropped. The
    // limit of +65 further down lets it through.
    set_list(list, list + 64);
    console_shade(0, 0, 10, 10);
    EXPECT_EQ(position(), list);
    EXPECT_EQ(groups(), 0);
    set_list(list, limit);
    console_shade(0, 0, 0, 10);
    console_shade(0, 0, 10, 0);
    console_black(0, 0, -5, 10);
    EXPECT_EQ(position(), list);
    EXPECT_EQ(head(), 0);
    set_list(list, list + 65);
    console_shade(0, 0, 10, 10);
    EXPECT_EQ(position(), list + 64);
    EXPECT_EQ(groups(), 1);
}

TEST_F(menu_drawing, put_entry_writes_the_entry_and_its_copy)
{
    put_entry(0x405000, {1, 2, 3, 4, 5, 6, 7, 8});
    expect_entry(0x405000, {1, 2, 3, 4, 5, 6, 7, 8});
}

TEST_F(menu_drawing, an_entry_and_a_group_in_work_ram_go_there_and_not_into_sprite_ram)
{
    auto work_word = [](uint32_t address, uint32_t k) { return read16(work_ram(address + 2 * k)); };
    put_entry(0x212000, {1, 2, 3, 4, 5, 6, 7, 8});
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(work_word(0x212000, k), k + 1) << k;
        EXPECT_EQ(work_word(0x215000, k), k + 1) << k;
        EXPECT_EQ(word(0x412000, k), 0) << k;  // where masking into sprite RAM put it
        EXPECT_EQ(word(0x415000, k), 0) << k;
    }
    // a first group in sprite RAM, then a text whose list lies in work RAM links to it
    console_text(0, 0, 1, 144, "A");
    set_list(0x212000, 0x214F00);
    console_text(0, 8, 1, 144, "B");
    EXPECT_EQ(work_word(0x212010, 6), font + 8 * 'B');
    EXPECT_EQ(work_word(0x215010, 6), font + 8 * 'B');
    // A 32-bit read covers words 0 and 1 of the link entry, so this also shows that word 1 is
    // zero. The link itself still names the first group's entry in sprite RAM.
    EXPECT_EQ(read32(work_ram(0x212020)), 0x8401u);
    EXPECT_EQ(read32(work_ram(0x215020)), 0x8701u);
    EXPECT_EQ(word(0x412010, 6), 0);
    EXPECT_EQ(word(0x412020, 0), 0);
    EXPECT_EQ(word(0x415020, 0), 0);
    EXPECT_EQ(head(), 0x9201);  // 0x8000 | the low 16 bits of 0x212010 >> 4
    // The tail is still the first group's link entry at 0x404020, since the group in work RAM was
    // put in ahead of it.
    EXPECT_EQ(tail(), 0x4020);
    EXPECT_EQ(position(), 0x212020u);
    EXPECT_EQ(groups(), 2);
}

TEST_F(menu_drawing, an_entry_or_a_link_where_no_board_memory_lies_is_the_fatal_board_fault)
{
    struct nowhere_case {
        const char *what;
        void (*draw)();
        const char *line;
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers. In the
    // third case the entry itself is at 0x4FF000, and the address reported is its copy's, 0x4FF000
    // + 0x3000 = 0x502000.
    const nowhere_case cases[] = {
        {"an entry in region 9", [] { put_entry(0x900000, {1, 2, 3, 4, 5, 6, 7, 8}); }, "^Board memory access at 900000 "},
        {"an entry in the program ROM", [] { put_entry(0x001000, {1, 2, 3, 4, 5, 6, 7, 8}); },
         "^Board memory access at 001000 "},
        {"a copy past sprite RAM", [] { put_entry(0x4FF000, {1, 2, 3, 4, 5, 6, 7, 8}); },
         "^Board memory access at 502000 "},
        {"a link entry in region 9", [] { link_group(list + 16, 0x900020); }, "^Board memory access at 900020 "},
        {"a text on a list in region 10", [] {
             // The first letter goes 16 bytes past the list's start, hence the fault at A04010.
             set_list(0xA04000, 0xA06F00);
             console_text(0, 0, 1, 144, "A");
         }, "^Board memory access at A04010 "},
    };
    for (const nowhere_case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each drawing runs in a child process that must exit with code 3, so a list set by one
        // case does not carry over to the next.
        EXPECT_EXIT(c.draw(), testing::ExitedWithCode(3), c.line);
    }
}

TEST_F(menu_drawing, page_select_stores_the_low_half_first)
{
    console_page_select(0x20C100, 0x12345678);
    EXPECT_EQ(read16(work_ram(0x20C100)), 0x5678);
    EXPECT_EQ(read16(work_ram(0x20C102)), 0x1234);
    // world variables take it in their record outside a world span
    console_page_select(0x20E038, 0xA1B2C3D4);
    EXPECT_EQ(read16(world_variable(0x20E038)), 0xC3D4);
    EXPECT_EQ(read16(world_variable(0x20E03A)), 0xA1B2);
    // The work RAM bytes at the same address stay zero: such a variable must be read through
    // world_variable, not work_ram.
    EXPECT_EQ(read16(work_ram(0x20E038)), 0);
}

}  // namespace
