// The bookkeeping pages (totals and times, the progress chart and the course records) and the
// backup data clear.
#include "game/operator/test_mode.h"

#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "test_mode_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {
namespace tp = test_mode_page;
namespace tl = test_mode_layout;
namespace d = test_mode_data;

// Checks what the bookkeeping pages draw and where they lead, and what the backup data clear
// writes. Test data goes straight into a block in sound RAM, a page is started by writing its
// number to world->v20E704, and a frame is run. The expectations then read characters and
// attributes back from the text screen's cells, or the next page number from the same world field.
// The fixture must put its lists and tables into the program image before a page is opened,
// because the expected titles, colour names and defaults come from there.
constexpr uint32_t yes_cell = 0x31F510;
constexpr uint32_t no_cell = 0x31F590;

struct bookkeeping_fixture : test_mode_fixture {
    bookkeeping_fixture()
    {
        // The offset 0xF084 comes out at cell 0x31F084, which is where the tests look for the
        // title. The attribute byte in front of the text is stored complemented, so 0x9F stands
        // for 0x60.
        put_list(0x1EA5C, {{0xF084, std::string(attr_60) + "BOOKKEEPING"}});
        put_list(0x1EBB9, {{0xF084, std::string(attr_60) + "PROGRESS"}});
        // M'SS"hh: minutes, a cell for ', tens and units of seconds, a cell for ", hundredths
        image.put_words(0x1E970, {6000, 4, 1000, 2, 100, 4, 10, 2, 1, 2, -1, 0});
        // Eight names of six characters, padded with blanks, so colour n starts at 6 * n: colour 2
        // is at 12, "BLUE  ". The copy stops at 48 and leaves out the terminator.
        const char names[] = "WHITE RED   BLUE  BLACK GREEN YELLOWSILVERPINK  ";
        for (uint32_t i = 0; i < 48; i++)
            image.put8(d::car_colour_names + i, static_cast<uint8_t>(names[i]));
        put_list(0x1EE79, {{0xF404, std::string(attr_60) + "BACKUP DATA CLEAR"}});
        put_list(0x1EEB2, {{0xF604, std::string(attr_6a) + "COMPLETED"}});
        // The order matters: entry 0 is the yes cell and entry 1 the no cell, matching the values
        // 0 and 1 that world->v20E703 takes in the tests below.
        image.put_halfwords(0x153000, {yes_cell - text_layer_address, no_cell - text_layer_address});
        image.bind("backup_data_clear_cursor_cells", 0x153000);
        image.put16(0x153010, no_cell - text_layer_address);
        image.bind("backup_data_clear_no_cell", 0x153010);
        // The defaults run from 0x40 to 0xBB, each byte different from its neighbours, so a copy
        // shifted by one byte would show.
        for (uint32_t i = 0; i < 124; i++)
            image.put8(0x11458 + i, 0x40 + i);
        // 250 bytes are a 2-byte checksum and two copies of 124 bytes, at 0x02 and 0x7E.
        for (uint32_t i = 0; i < 250; i++)
            block()[i] = 0;
        // A slot is 6 bytes and 0x80 in its first byte marks it empty. Left at zero it would not
        // carry that mark, so this has to follow the clearing loop.
        for (uint32_t r = 0; r < 10; r++)
            block()[0x32 + 6 * r] = 0x80;  // every course record slot empty
    }
    static uint8_t *block() { return zeb_board.sound_ram + 0x1F00; }
    static void put16(uint32_t offset, uint32_t v) { write16(block() + offset, v); }
    static void put32(uint32_t offset, uint32_t v) { write32(block() + offset, v); }
    // The frame runs with no control held, so a page that waits for the test switch is drawn and
    // then stays.
    void open(uint32_t page_number)
    {
        world->v20E704 = page_number;
        frame();
    }
};

TEST(test_mode_bookkeeping, the_first_page_shows_totals_times_and_the_game_lengths)
{
    bookkeeping_fixture f;
    f.put16(0x06, 12);
    f.put16(0x0A, 30);
    f.put16(0x02, 1);
    f.put16(0x04, 3);
    f.put16(0x14, 2);
    f.put16(0x16, 1);
    f.put32(0x10, 86400 + 3600 + 60 + 1);
    f.put32(0x18, 300);
    f.put32(0x1C, 150);
    f.put16(0x20, 200);
    f.put16(0x22, 61);
    f.open(tp::bookkeeping);
    EXPECT_EQ(f.text(0x31F084, 11), "BOOKKEEPING");
    EXPECT_EQ(f.text(0x31F2B4, 5), "...12");
    EXPECT_EQ(f.attribute(0x31F2BC), 0x64);
    EXPECT_EQ(f.text(0x31F334, 5), "...30");
    // The total is the sum of the two counters above, 12 + 30. The label's plural 'S' depends on
    // the number: 42, 3 and 4 get it, 1 does not.
    EXPECT_EQ(f.text(0x31F3B2, 6), "....42");
    EXPECT_EQ(f.cell(0x31F3AE), 0x6A53);  // 'S', two cells before
    EXPECT_EQ(f.text(0x31F4B4, 5), "....1");
    EXPECT_EQ(f.cell(0x31F4AE), 0x6A00);  // one credit: no 'S'
    EXPECT_EQ(f.text(0x31F534, 5), "....3");
    EXPECT_EQ(f.cell(0x31F52E), 0x6A53);
    EXPECT_EQ(f.text(0x31F5B2, 6), ".....4");
    EXPECT_EQ(f.cell(0x31F5AE), 0x6A53);
    EXPECT_EQ(f.text(0x31F6B4, 5), "....2");
    EXPECT_EQ(f.text(0x31F734, 5), "....1");
    EXPECT_EQ(f.text(0x31F828, 5), "....1");  // 1 day, 1:01:01
    EXPECT_EQ(f.text(0x31F834, 2), ".1");
    EXPECT_EQ(f.text(0x31F83A, 2), ".1");
    EXPECT_EQ(f.text(0x31F840, 2), ".1");
    EXPECT_EQ(f.text(0x31F8A8 + 18, 2), ".5");   // 300 s
    EXPECT_EQ(f.text(0x31F928 + 18, 5), ".2.30");  // 150 s
    EXPECT_EQ(f.text(0x31FA34, 2), ".2");  // 450 s over 3 games
    EXPECT_EQ(f.text(0x31FA3A, 2), "30");
    // The remaining two lengths are 200 s, shown as 3 minutes 20, and 61 s, shown as 1 minute 1.
    EXPECT_EQ(f.text(0x31FAB4, 2), ".3");
    EXPECT_EQ(f.text(0x31FABA, 2), "20");
    EXPECT_EQ(f.text(0x31FB34, 2), ".1");
    EXPECT_EQ(f.text(0x31FB3A, 2), ".1");
}

TEST(test_mode_bookkeeping, no_games_played_leaves_the_game_lengths_blank)
{
    bookkeeping_fixture f;
    // Both game counts at 0x14 and 0x16 stay 0, so there is no divisor for the mean. The longer
    // and shorter lengths are set all the same, to show that they are blanked too.
    f.put32(0x10, 59);
    f.put32(0x18, 300);
    f.put16(0x20, 200);
    f.put16(0x22, 61);
    f.open(tp::bookkeeping);
    EXPECT_EQ(f.text(0x31F840, 2), "59");
    EXPECT_EQ(f.text(0x31F8BA, 2), ".5");
    EXPECT_EQ(f.text(0x31F6B4, 5), "....0");
    for (uint32_t cell : {0x31FA34u, 0x31FA3Au, 0x31FAB4u, 0x31FABAu, 0x31FB34u, 0x31FB3Au})
        EXPECT_EQ(f.text(cell, 2), "..") << std::hex << cell;
}

TEST(test_mode_bookkeeping, the_chart_scales_the_largest_counter_to_20_cells)
{
    struct chart_case {
        const char *name;
        std::array<uint16_t, 7> counts;
        std::array<uint32_t, 7> bars;
    };
    // A bar is count * 20 / largest, rounded to the nearest cell with halves going up: 1 of 40
    // gives 0.5 and so 1, 1 of 3 gives 6.67 and so 7, 2 of 3 gives 13.33 and so 13. With all
    // counts 0 there is no largest to divide by and no bar.
    const chart_case cases[] = {
        {"10 and 5", {10, 5, 0, 0, 0, 0, 0}, {20, 10, 0, 0, 0, 0, 0}},
        {"1 against 40: half a cell rounds up", {40, 1, 0, 0, 0, 0, 0}, {20, 1, 0, 0, 0, 0, 0}},
        {"thirds", {3, 1, 2, 0, 0, 0, 0}, {20, 7, 13, 0, 0, 0, 0}},
        {"the goal counter largest", {1, 0, 0, 0, 0, 0, 7}, {3, 0, 0, 0, 0, 0, 20}},
        {"all 0", {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bookkeeping_fixture f;
        for (uint32_t k = 0; k < 7; k++)
            f.put16(0x24 + 2 * k, c.counts[k]);
        f.open(tp::bookkeeping_second_page);
        for (uint32_t k = 0; k < 7; k++) {
            SCOPED_TRACE(k);
            const uint32_t row = 0x80 * k;
            // The padding handles one and two digits, so a new case needs counts below 100.
            EXPECT_EQ(f.text(0x31F292 + row, 5), std::string(c.counts[k] < 10 ? 4 : 3, '.') + std::to_string(c.counts[k]));
            uint32_t length = 0;
            // The limit is twice the longest correct bar, so one that is too long is measured and
            // reported instead of being cut off at 20.
            while (length < 40 && f.cell(0x31F2A4 + row + 2 * length) == 0x6403)
                length++;
            EXPECT_EQ(length, c.bars[k]);
            EXPECT_EQ(f.cell(0x31F2A4 + row + 2 * length), 0);
        }
    }
}

TEST(test_mode_bookkeeping, the_course_records_show_car_colour_name_and_time_and_an_empty_slot_nothing)
{
    bookkeeping_fixture f;
    // Colour, three letters, then the time in hundredths with the low byte first. 12345 is 123.45
    // s, shown as 2'03"45; 59999 is 9'59"99.
    const uint8_t record_1[6] = {2, 'A', 'B', 'C', 12345 & 0xFF, 12345 >> 8};
    const uint8_t record_9[6] = {7, 'X', 'Y', 'Z', 59999 & 0xFF, 59999 >> 8};
    std::memcpy(f.block() + 0x32 + 6, record_1, 6);
    std::memcpy(f.block() + 0x32 + 54, record_9, 6);
    f.open(tp::bookkeeping_second_page);
    EXPECT_EQ(f.text(0x31F726, 18), "..................");
    EXPECT_EQ(f.text(0x31F7A6, 18), "BLUE  .ABC.2.03.45");
    // Byte offset 22 is the twelfth cell of the row, the minutes digit.
    EXPECT_EQ(f.attribute(0x31F7A6 + 22), 0x64);
    EXPECT_EQ(f.text(0x31F726 + 9 * 0x80, 18), "PINK  .XYZ.9.59.99");
    for (uint32_t r = 2; r < 9; r++)
        EXPECT_EQ(f.text(0x31F726 + 0x80 * r, 18), "..................") << r;
}

TEST(test_mode_bookkeeping, the_test_switch_leads_through_both_pages_back_to_the_menu)
{
    bookkeeping_fixture f;
    f.open(tp::bookkeeping);
    EXPECT_EQ(f.page(), tp::bookkeeping_wait);
    EXPECT_EQ(f.prompt(), continue_prompt_text_address);
    EXPECT_EQ(f.text(d::continue_prompt_cell, 4), "NEXT");
    // Without a press the wait page must keep its number.
    f.frame();
    EXPECT_EQ(f.page(), tp::bookkeeping_wait);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::bookkeeping_second_page);
    f.frame();
    EXPECT_EQ(f.page(), tp::bookkeeping_second_page_wait);
    EXPECT_EQ(f.text(0x31F084, 8), "PROGRESS");
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    EXPECT_EQ(f.text(d::exit_prompt_cell, 10), "PRESS TEST");
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
}

TEST(test_mode_bookkeeping, a_press_in_a_pages_first_frame_goes_straight_on)
{
    bookkeeping_fixture f;
    world->v20E704 = tp::bookkeeping;
    // Drawing the page and testing the switch happen within the same frame, so the wait page is
    // passed through without being seen here.
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::bookkeeping_second_page);
    f.frame();
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    f.frame();  // released (on the menu)
    world->v20E704 = tp::bookkeeping_second_page;
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
}

struct backup_clear : bookkeeping_fixture {
    std::array<uint8_t, 250> before{};
    backup_clear()
    {
        // The pattern differs from the default at each position of both copies, for example 0xA2
        // against 0x40 at offset 2, so a byte the clear fails to write cannot pass. It is set
        // before the page opens, so a write on opening would also be noticed.
        for (uint32_t i = 0; i < 250; i++)
            block()[i] = before[i] = static_cast<uint8_t>(0xA0 ^ i);
        open(tp::backup_data_clear);
    }
    bool block_untouched() const { return std::memcmp(block(), before.data(), 250) == 0; }
};

TEST(test_mode_backup_data_clear, opens_on_no_and_no_changes_nothing)
{
    backup_clear f;
    EXPECT_EQ(f.page(), tp::backup_data_clear_run);
    EXPECT_EQ(world->v20E703, 1);
    EXPECT_EQ(f.text(0x31F404, 17), "BACKUP DATA CLEAR");
    EXPECT_EQ(f.text(d::instructions_cell, 7), "SERVICE");
    f.frame();
    EXPECT_EQ(f.cell(no_cell), test_mode_cursor);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_TRUE(f.block_untouched());
}

TEST(test_mode_backup_data_clear, yes_writes_the_defaults_into_the_block_and_its_mirror)
{
    backup_clear f;
    // Service moves the cursor from no to yes, and the cell it leaves must be emptied.
    f.press(tl::service);
    EXPECT_EQ(world->v20E703, 0);
    EXPECT_EQ(f.cell(no_cell), 0);
    for (int i = 0; i < 11; i++)  // to where the blink has just hidden the cursor
        f.frame();
    // Confirms the hidden phase of the blink. If the cursor were still visible, finding it after
    // the press would not prove that the page draws it again; a changed blink period means
    // changing the frame count above.
    ASSERT_EQ(f.cell(yes_cell), 0);
    f.frame(tl::test);
    EXPECT_EQ(f.cell(yes_cell), test_mode_cursor);  // shown again and left so
    for (uint32_t i = 0; i < 124; i++) {
        EXPECT_EQ(f.block()[0x02 + i], 0x40 + i) << i;
        EXPECT_EQ(f.block()[0x7E + i], 0x40 + i) << i;
    }
    // The checksum word at the start of the block has to match the data as it stands after the
    // clear, counted from offset 2.
    EXPECT_EQ(read16(f.block()), bookkeeping_checksum(0x701F02));
    EXPECT_EQ(f.text(0x31F604, 9), "COMPLETED");
    EXPECT_EQ(f.attribute(d::instructions_cell), 0x6E);
    EXPECT_EQ(f.attribute(d::instructions_cell + 48), 0x6E);
    EXPECT_EQ(f.page(), tp::backup_data_clear_wait);
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    // One more frame on the wait page shows that the cursor stays where the choice left it.
    f.frame();
    EXPECT_EQ(f.text(d::exit_prompt_cell, 10), "PRESS TEST");
    EXPECT_EQ(f.cell(yes_cell), test_mode_cursor);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
}

}  // namespace
