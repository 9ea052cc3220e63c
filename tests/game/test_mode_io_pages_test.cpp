// The volume adjustment and input test, and the output, sound and CRT tests.
#include "game/operator/test_mode.h"

#include "board/board.h"
#include "test_mode_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
namespace tp = test_mode_page;
namespace tl = test_mode_layout;
namespace opt = settings_layout;

// Two bytes for each control: control i has its lowest reading at 0x38 + 2 * i and its highest at
// the byte after, so the six controls take 0x38 to 0x43. Control 3, for example, has 0x3E and
// 0x3F.
constexpr uint32_t calibration = 0x38;  // settings: {lowest, highest} of each control

// The six controls' readings through the analog converter: channels 0-3 and the second bank's 2-3.
void set_readings(const uint8_t (&r)[6])
{
    // The first four readings keep their index, but the last two go to entries 6 and 7. Entries 4
    // and 5 are left as they were.
    for (unsigned i = 0; i < 4; i++)
        zeb_board.analog[i] = r[i];
    zeb_board.analog[6] = r[4];
    zeb_board.analog[7] = r[5];
}

// Shared steps for the page tests below. The derived fixtures first put a page's texts and tables
// into the game image; a test then opens the page, runs frames with buttons held or released, and
// reads back text cells, settings or the sound queue.
struct io_fixture : test_mode_fixture {
    // Selects a page and runs its first frame with no button held, so the page has drawn itself
    // and usually moved on to its follow-up page number by the time this returns. A test that
    // needs a button held in that first frame sets v20E704 itself instead.
    void open(uint32_t page_number)
    {
        world->v20E704 = page_number;
        frame();
    }
    // Collects the halfwords queued since the caller noted v20E732, oldest first, without taking
    // them off the queue. Equal indexes mean nothing was queued, so a full round of 16 new entries
    // would also come back empty.
    static std::vector<uint16_t> queued_since(uint32_t index)
    {
        std::vector<uint16_t> entries;
        // The queue is a ring of 16: from index 14 with v20E732 at 2, this reads entries 14, 15, 0
        // and 1.
        for (uint32_t i = index; i != world->v20E732; i = (i + 1) % 16)
            entries.push_back(read16(world_variable(0x20E734 + 2 * i)));
        return entries;
    }
};

// --- volume adjustment ---

constexpr uint32_t bar_row(uint32_t control) { return 0x31F300 + 0x80 * control; }
constexpr uint32_t volume_start_cell = 0x31FA04;
constexpr uint32_t volume_cancel_cell = 0x31FA84;

// Supplies the volume page's data and a known starting state. The tables hold 16-bit offsets from
// the start of the text layer, so each full cell address has text_layer_address taken off before
// it is stored.
struct volume_fixture : io_fixture {
    volume_fixture()
    {
        put_list(0x1CF71, {{0xF084, std::string(attr_60) + "VOLUME ADJUSTMENT"}});
        put_list(0x1CFA0, {{0xF104, "CONTROLS"}});
        put_list(0x1D021, {{0xF084, "ADJUSTING"}});  // 14 bytes to the bar rows
        // Six halfwords fill 0x1D030 to 0x1D03B, and the next list follows directly at 0x1D03C. A
        // seventh row would overwrite it.
        for (uint32_t i = 0; i < 6; i++)
            image.put16(0x1D030 + 2 * i, bar_row(i) - text_layer_address);
        put_list(0x1D03C, {{0xF284, "BARS"}});
        // The order gives the cursor values in v20E703: 0 is the start item, 1 the cancel item.
        image.put_halfwords(0x154000, {volume_start_cell - text_layer_address, volume_cancel_cell - text_layer_address});
        image.bind("volume_adjustment_cursor_cells", 0x154000);
        image.put16(0x154010, volume_cancel_cell - text_layer_address);
        image.bind("volume_adjustment_cancel_cell", 0x154010);
        // Twelve different values, so that a byte which is changed, or swapped with its neighbour,
        // shows up in the comparisons.
        for (uint32_t i = 0; i < 12; i++)
            saved_setting(calibration + i, static_cast<uint8_t>(0x30 + i));
        // An even and an odd reading, both ends of the range, and a neighbouring pair: together
        // they show how a start range is rounded.
        const uint8_t readings[6] = {0x40, 0x81, 0x00, 0xFF, 0x10, 0x11};
        set_readings(readings);
        test_mode_read_controls();  // both groups of readings in
        test_mode_read_controls();
    }
};

TEST(test_mode_volume_adjustment, opens_on_the_cancel_item_and_draws_the_bars_at_once)
{
    volume_fixture f;
    // Every range is cleared first, so that control 0 is the only one with a bar wider than its
    // first column.
    for (uint32_t i = 0; i < 12; i++)
        f.set_setting(calibration + i, 0);
    f.set_setting(calibration, 0x10);
    f.set_setting(calibration + 1, 0x2F);
    f.open(tp::volume_adjustment);
    EXPECT_EQ(f.page(), tp::volume_adjustment_select);
    EXPECT_EQ(world->v20E703, 1);
    EXPECT_EQ(f.cell(volume_cancel_cell), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F084, 17), "VOLUME ADJUSTMENT");
    EXPECT_EQ(f.text(0x31F104, 8), "CONTROLS");
    EXPECT_EQ(f.text(test_mode_data::instructions_cell, 7), "SERVICE");
    EXPECT_EQ(f.text(0x31F284, 4), "BARS");
    // control 0: range 0x10-0x2F is columns 2-5, its reading 0x40 column 8
    for (uint32_t c = 0; c < 10; c++) {
        // A column covers eight steps of the reading: 0x10 / 8 = 2, 0x2F / 8 = 5 and 0x40 / 8 = 8.
        // The reading's mark and the range have different attributes, 0x62 and 0x64, over the same
        // character.
        const uint16_t expected = c == 8 ? 0x6203 : (c >= 2 && c <= 5) ? 0x6403 : 0;
        EXPECT_EQ(f.cell(bar_row(0) + 2 * c), expected) << c;
    }
    EXPECT_EQ(f.cell(bar_row(3) + 2 * 31), 0x6203);  // reading 0xFF: the last of 32 columns
}

// Starting the adjustment drops the old ranges and sets each one from the present reading alone.
// Leaving before any control has moved must still store a lowest value below the highest, because
// the input test has no span to scale by when the two are equal.
TEST(test_mode_volume_adjustment, starting_and_leaving_at_once_gives_two_values_round_each_reading)
{
    volume_fixture f;
    f.open(tp::volume_adjustment);
    // The cursor opens on the last item, so one press of service wraps it round to the start item.
    f.press(tl::service);
    EXPECT_EQ(world->v20E703, 0);
    EXPECT_EQ(f.cell(volume_start_cell), test_mode_cursor);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::volume_adjustment_adjust);
    EXPECT_EQ(f.text(0x31F084, 9), "ADJUSTING");
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    // The low bit is cleared for the lowest value and set for the highest: 0x81 gives 0x80 and
    // 0x81, 0x40 gives 0x40 and 0x41. Readings 0x10 and 0x11 therefore end up with the same range.
    const uint8_t expected[12] = {0x40, 0x41, 0x80, 0x81, 0x00, 0x01, 0xFE, 0xFF, 0x10, 0x11, 0x10, 0x11};
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(f.setting(calibration + i), expected[i]) << i;
    // A frame with the button up comes between, so that the next frame counts as a new press and
    // not as the one that started the adjustment.
    f.frame();
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_NE(world->v20E701 & tl::settings_changed, 0);
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(f.setting(calibration + i), expected[i]) << i;
}

// A reading outside the range moves only the bound it passes, and takes its exact value with no
// rounding: control 1 goes from 0x80-0x81 to 0x80-0xA0.
TEST(test_mode_volume_adjustment, the_range_follows_the_readings_while_adjusting)
{
    volume_fixture f;
    f.open(tp::volume_adjustment);
    f.press(tl::service);
    f.press(tl::test);
    const uint8_t moved[6] = {0x20, 0xA0, 0x00, 0x80, 0x12, 0x11};
    set_readings(moved);
    // The readings come in as two groups, so two frames are run before all six controls are
    // compared.
    f.frame();
    f.frame();
    EXPECT_EQ(f.setting(calibration), 0x20);      // lower
    EXPECT_EQ(f.setting(calibration + 1), 0x41);
    EXPECT_EQ(f.setting(calibration + 2), 0x80);
    EXPECT_EQ(f.setting(calibration + 3), 0xA0);  // higher
    EXPECT_EQ(f.setting(calibration + 6), 0x80);  // the wheel turned back: lower
    EXPECT_EQ(f.setting(calibration + 7), 0xFF);
    EXPECT_EQ(f.setting(calibration + 8), 0x10);
    EXPECT_EQ(f.setting(calibration + 9), 0x12);
    EXPECT_EQ(f.text(test_mode_data::exit_prompt_cell, 10), "PRESS TEST");
}

// The page opens with the cursor on the cancel item, so a test press in the next frame leaves it.
// The settings must keep the fixture's values and the changed flag must stay clear.
TEST(test_mode_volume_adjustment, leaving_by_the_cancel_item_changes_nothing)
{
    volume_fixture f;
    f.open(tp::volume_adjustment);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_EQ(world->v20E701 & tl::settings_changed, 0);
    for (uint32_t i = 0; i < 12; i++)
        EXPECT_EQ(f.setting(calibration + i), 0x30 + i) << i;
}

// --- input test ---

constexpr uint32_t marker_row(uint32_t control) { return 0x31F300 + 0x80 * control; }
constexpr uint32_t hex_cell(uint32_t control) { return 0x31F340 + 0x80 * control; }
// First index the switch, second the seat.
constexpr uint32_t switch_cells[2][2] = {{0x31F900, 0x31F920}, {0x31F980, 0x31F9A0}};
constexpr uint32_t combined_cells[3] = {0x31FA00, 0x31FA20, 0x31FA40};

// Supplies the input page's lines, cell tables and switch records, with two switches described
// instead of a full set.
struct input_fixture : io_fixture {
    input_fixture()
    {
        put_list(0x1D26C, {{0xF084, "INPUT TEST"}});
        // the page's lines, drawn every frame, put each marker row back
        const std::string line(16, '-');
        put_list(0x1D30A, {{marker_row(0) - text_layer_address, line}, {marker_row(1) - text_layer_address, line},
                           {marker_row(2) - text_layer_address, line}, {marker_row(3) - text_layer_address, line},
                           {marker_row(4) - text_layer_address, line}, {marker_row(5) - text_layer_address, line}});
        // Two separate tables, one for the marker rows and one for the hex numbers. The second
        // ends at 0x1D38B, just before the switch records.
        for (uint32_t i = 0; i < 6; i++) {
            image.put16(0x1D3D8 + 2 * i, marker_row(i) - text_layer_address);
            image.put16(0x1D380 + 2 * i, hex_cell(i) - text_layer_address);
        }
        // seat service (port 4 bit 0), then port 5 bit 4 (bit 20 of the word read at port 4)
        image.put_bytes(0x1D38C, {0x08, 0});
        // A switch record is six bytes: two single bytes, the second being the bit number, then
        // one cell offset for each seat. Port 5 lies 16 bits above port 4 in the word, so its bit
        // 4 is bit 20.
        image.put_halfwords(0x1D38E, {switch_cells[0][0] - text_layer_address, switch_cells[0][1] - text_layer_address});
        image.put_bytes(0x1D392, {0x08, 20});
        image.put_halfwords(0x1D394, {switch_cells[1][0] - text_layer_address, switch_cells[1][1] - text_layer_address});
        image.put_bytes(0x1D398, {0, 0x80});
        image.put_halfwords(0x1D39A, {combined_cells[0] - text_layer_address, combined_cells[1] - text_layer_address,
                                      combined_cells[2] - text_layer_address});
        // The low halfword of each word is the left cell, so the digit stands in the lower half
        // and the space in the upper. The first word is for a bit that reads 0, the second for one
        // that reads 1.
        image.put_words(0x154020, {0x6420 << 16 | 0x6430, 0x6420 << 16 | 0x6431});  // "0 " and "1 "
        image.bind("input_test_on_off_cells", 0x154020);
    }
    // Calibration {lowest, highest} and readings of the six controls.
    void controls(const uint8_t (&low)[6], const uint8_t (&high)[6], const uint8_t (&readings)[6])
    {
        for (uint32_t i = 0; i < 6; i++) {
            set_setting(calibration + 2 * i, low[i]);
            set_setting(calibration + 2 * i + 1, high[i]);
        }
        set_readings(readings);
    }
};

// A reading is scaled from its calibrated range to 0-0xFF and limited at both ends. For control 0,
// (0x40 - 0x20) * 0xFF / (0x60 - 0x20) is 127.5, cut to 0x7F. Equal bounds must give 0 and not a
// division by zero.
TEST(test_mode_input_test, positions_are_calibrated_limited_and_shown_in_hex)
{
    input_fixture f;
    // 0 in range; 1 equal bounds; 2 below; 3 above; 4 bounds reversed (an edited image);
    // 5 at the top
    f.controls({0x20, 0x50, 0x40, 0x40, 0x80, 0x00}, {0x60, 0x50, 0x80, 0x80, 0x40, 0xFF},
               {0x40, 0x90, 0x10, 0xF0, 0x60, 0xFF});
    f.open(tp::input_test);
    // A second frame, so that both groups of readings have come in before the positions are
    // compared.
    f.frame();
    EXPECT_EQ(f.page(), tp::input_test_run);
    const char *hex[6] = {"7F", ".0", ".0", "FF", "FF", "FF"};
    // The marker's column is the position's upper hex digit: 0x7F stands in column 7, 0xFF in
    // column 15.
    const uint32_t columns[6] = {7, 0, 0, 15, 15, 15};
    for (uint32_t i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.text(hex_cell(i), 2), hex[i]);
        EXPECT_EQ(f.attribute(hex_cell(i) + 2), 0x64);
        // All 16 cells are compared, so a marker left over from an earlier frame's position would
        // fail here too.
        for (uint32_t c = 0; c < 16; c++)
            EXPECT_EQ(f.cell(marker_row(i) + 2 * c), c == columns[i] ? 0x6403 : '-') << c;
    }
    EXPECT_EQ(f.text(test_mode_data::exit_prompt_cell, 10), "PRESS TEST");
}

TEST(test_mode_input_test, each_switch_of_both_chips_and_the_combined_indicators)
{
    input_fixture f;
    f.open(tp::input_test);
    EXPECT_EQ(f.text(switch_cells[0][0], 2), "1 ");  // released switches read 1
    EXPECT_EQ(f.text(switch_cells[0][1], 2), "1 ");
    EXPECT_EQ(f.text(switch_cells[1][0], 2), "1 ");
    for (uint32_t c : combined_cells)
        EXPECT_EQ(f.text(c, 2), "1 ");
    // Different switches are held on the two seats, so a mix-up of seats or of ports would put a 0
    // in the wrong cell.
    f.hold(1, 5, 0x10);  // seat 2's port 5 bit 4
    f.frame(0x01);       // seat 1's port 4 bit 0
    EXPECT_EQ(f.text(switch_cells[0][0], 2), "0 ");
    EXPECT_EQ(f.text(switch_cells[0][1], 2), "1 ");
    EXPECT_EQ(f.text(switch_cells[1][0], 2), "1 ");
    EXPECT_EQ(f.text(switch_cells[1][1], 2), "0 ");
    EXPECT_EQ(f.text(combined_cells[0], 2), "0 ");
    EXPECT_EQ(f.text(combined_cells[1], 2), "0 ");
    EXPECT_EQ(f.text(combined_cells[2], 2), "1 ");  // bit 1 of the four: test switches and port 5 bit 5
    // Port 5 is released before the test switch is held, which leaves bit 1 as the only one
    // pressed: the first two indicators return to 1 and the third drops to 0.
    f.hold(1, 5, 0);
    f.hold(1, 4, 0x02);  // seat 2's test switch
    f.frame(0);
    EXPECT_EQ(f.text(combined_cells[0], 2), "1 ");
    EXPECT_EQ(f.text(combined_cells[1], 2), "1 ");
    EXPECT_EQ(f.text(combined_cells[2], 2), "0 ");
}

// Leaving takes two steps: the press selects a waiting page, and the release brings the menu.
// Holding the button for more frames must not go further.
TEST(test_mode_input_test, the_menu_comes_back_only_on_the_test_buttons_release)
{
    for (bool first_frame : {true, false}) {
        SCOPED_TRACE(first_frame);
        input_fixture f;
        // The page number is set directly because open() would use up the first frame, the one in
        // which the first round holds the button.
        world->v20E704 = tp::input_test;
        if (!first_frame) {
            f.frame();
            EXPECT_EQ(f.page(), tp::input_test_run);
        }
        f.frame(tl::test);
        EXPECT_EQ(f.page(), tp::input_test_release);
        f.frame(tl::test);
        f.frame(tl::test);
        EXPECT_EQ(f.page(), tp::input_test_release);
        f.frame(0);
        EXPECT_EQ(f.page(), tp::menu);
    }
}

// The arguments are value, attribute, number of digits and first cell. Leading positions are left
// blank, but the last digit is always drawn, so 0 appears as a single 0 in the rightmost cell.
TEST(test_mode_input_test, hex_numbers_leave_leading_zeros_blank)
{
    input_fixture f;
    test_mode_draw_hex_number(0x1A, 0x64, 4, 0x31F800);
    EXPECT_EQ(f.text(0x31F800, 4), "..1A");
    EXPECT_EQ(f.cell(0x31F806), 0x6441);
    test_mode_draw_hex_number(0, 0x6A, 3, 0x31F800);
    EXPECT_EQ(f.text(0x31F800, 3), "..0");
    EXPECT_EQ(f.cell(0x31F804), 0x6A30);
}

// --- output test ---

constexpr uint32_t output_cell(uint32_t item) { return 0x31F220 + 0x80 * item; }
// On the same row as the item's state, 14 cells to its left.
constexpr uint32_t output_cursor_cell(uint32_t item) { return 0x31F204 + 0x80 * item; }

// Supplies the output page's list of ten outputs, and the cursor cells with the exit item as
// number 10. The word offsets count from 0x20E000, and bits 8-15 fall in the byte after: {0x90, 9}
// is bit 1 of 0x20E091.
struct output_fixture : io_fixture {
    output_fixture()
    {
        put_list(0x1D4F8, {{0xF084, std::string(attr_60) + "OUTPUT TEST"}});
        // {cell offset, output word offset, bit}: 0x20E091 bit 1 (a world variable), 0x20E092
        // bit 2, 0x20E093 bit 0, 0x20E094 bit 0, 0x20E095 bit 2, 0x20E0D0 bit 0, 0x20E0D1 bit 0,
        // 0x20E092 bits 3 and 4, 0x20E093 bit 1 (bit 41 taken as 9)
        constexpr uint8_t records[10][2] = {{0x90, 9},  {0x92, 2}, {0x92, 8}, {0x94, 0}, {0x94, 10},
                                            {0xD0, 0},  {0xD0, 8}, {0x92, 3}, {0x92, 4}, {0x92, 41}};
        for (uint32_t i = 0; i < 10; i++) {
            image.put16(0x1D5C0 + 4 * i, output_cell(i) - text_layer_address);
            image.put_bytes(0x1D5C2 + 4 * i, {records[i][0], records[i][1]});
        }
        // A record whose cell offset is 0 ends the list; without it the page reads on past the
        // tenth record.
        image.put_words(0x1D5C0 + 40, {0});
        image.bind("output_test_outputs");
        // As in the input test, the low halfword is the left cell: 0x604F is the O and 0x6046 the
        // F. Off comes first, on second.
        image.put_words(0x154030, {0x6046 << 16 | 0x604F, 0x644E << 16 | 0x644F});  // "OF", "ON"
        image.bind("output_test_on_off_cells", 0x154030);
        for (uint32_t i = 0; i < 10; i++)
            image.put16(0x154040 + 2 * i, output_cursor_cell(i) - text_layer_address);
        image.bind("output_test_cursor_cells", 0x154040);
        image.put16(0x154060, output_cursor_cell(10) - text_layer_address);
        image.bind("output_test_exit_cell", 0x154060);
    }
};

TEST(test_mode_output_test, an_output_is_on_only_while_the_test_button_is_held)
{
    struct output_case {
        uint8_t item;
        // A function and not a pointer, because the table of cases is built before any fixture
        // exists; the byte is looked up again at each use.
        uint8_t *(*byte)();
        uint8_t bit;
    };
    const output_case cases[] = {
        {0, [] { return &world->v20E091; }, 0x02},
        {1, [] { return work_ram(0x20E092); }, 0x04},
        {2, [] { return work_ram(0x20E093); }, 0x01},
        {6, [] { return &world->v20E0D1; }, 0x01},
        {9, [] { return work_ram(0x20E093); }, 0x02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.item));
        output_fixture f;
        *c.byte() = 0x40;
        f.open(tp::output_test);
        EXPECT_EQ(f.text(output_cell(c.item), 2), "OF");
        // The cursor is placed directly; stepping there with service would take up to ten presses.
        world->v20E703 = c.item;
        f.frame(tl::test);
        EXPECT_EQ(*c.byte(), 0x40 | c.bit);
        EXPECT_EQ(f.text(output_cell(c.item), 2), "ON");
        // A second frame with the button held must leave the output on, not toggle it back.
        f.frame(tl::test);
        EXPECT_EQ(*c.byte(), 0x40 | c.bit);
        f.frame(0);
        EXPECT_EQ(*c.byte(), 0x40);
        EXPECT_EQ(f.text(output_cell(c.item), 2), "OF");
    }
}

// Leaving clears more than the bits in this fixture's list: 0x20E092 is listed with bits 2, 3 and
// 4, but bit 1 goes off as well, so 0xFF becomes 0xE1. The bits outside these masks must survive.
TEST(test_mode_output_test, the_exit_item_turns_the_tested_outputs_off)
{
    output_fixture f;
    f.open(tp::output_test);
    EXPECT_EQ(world->v20E703, 10);
    EXPECT_EQ(f.cell(output_cursor_cell(10)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F084, 11), "OUTPUT TEST");
    for (uint32_t a = 0x20E092; a <= 0x20E095; a++)
        write8(work_ram(a), 0xFF);
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_EQ(read8(work_ram(0x20E092)), 0xE1);
    EXPECT_EQ(read8(work_ram(0x20E093)), 0xE0);
    EXPECT_EQ(read8(work_ram(0x20E094)), 0xFC);
    EXPECT_EQ(read8(work_ram(0x20E095)), 0xFB);
}

TEST(test_mode_output_test, service_moves_the_cursor_only_while_the_test_button_is_up)
{
    output_fixture f;
    f.open(tp::output_test);
    f.press(tl::service);
    EXPECT_EQ(world->v20E703, 0);
    EXPECT_EQ(f.cell(output_cursor_cell(0)), test_mode_cursor);
    EXPECT_EQ(f.cell(output_cursor_cell(10)), 0);
    f.frame(tl::test);
    // Service goes down while test is still held, and the cursor must stay. The next frame
    // releases both, so the service press after it is a new one.
    f.frame(tl::test | tl::service);
    EXPECT_EQ(world->v20E703, 0);
    f.frame(0);
    f.press(tl::service);
    EXPECT_EQ(world->v20E703, 1);
}

// --- sound test ---
TEST(test_mode_output_test, a_list_of_outputs_without_its_end_is_the_data_fault)
{
    output_fixture f;
    // two records at the end of the game data and no record with cell offset 0 after them
    constexpr uint32_t last_records = 0x1FFFF8;
    // The records lie at 0x1FFFF8 and 0x1FFFFC, so the search for the end goes on to 0x200000, the
    // address the message must name.
    for (uint32_t i = 0; i < 2; i++) {
        f.image.put16(last_records + 4 * i, output_cell(i) - text_layer_address);
        f.image.put_bytes(last_records + 4 * i + 2, {0x92, i});
    }
    f.image.bind("output_test_outputs", last_records);
    // The page is opened in a child process that exits with code 3, so the fault does not end the
    // test program.
    EXPECT_EXIT(f.open(tp::output_test), ::testing::ExitedWithCode(3), "Game data read at 200000, where no asset has data");
}

constexpr uint32_t sound_cursor_cell(uint32_t item) { return 0x31F304 + 0x80 * item; }

// Supplies 120 sound codes and the cursor cells, then opens the page, so the data has to be in
// place before the last line. The zeros at 10 and 110 lie on either side of selection 64, where
// the preparatory codes begin.
struct sound_fixture : io_fixture {
    sound_fixture()
    {
        put_list(0x1D788, {{0xF084, std::string(attr_60) + "SOUND TEST"}});
        for (uint32_t i = 0; i < 120; i++)  // codes 0x20 + i, with a 0 at 10 and at 110
            image.put8(0x154100 + i, i == 10 || i == 110 ? 0 : 0x20 + i);
        image.bind("sound_test_codes", 0x154100);
        image.put_halfwords(0x154080, {sound_cursor_cell(0) - text_layer_address, sound_cursor_cell(1) - text_layer_address});
        image.bind("sound_test_cursor_cells", 0x154080);
        image.put16(0x154090, sound_cursor_cell(2) - text_layer_address);
        image.bind("sound_test_exit_cell", 0x154090);
        open(tp::sound_test);
    }
    // A test press on item with the screen's selection s: the entries it queued.
    std::vector<uint16_t> play(uint8_t item, uint8_t s)
    {
        // A frame with no button comes first, so that the test button below counts as a new press.
        frame();
        world->v20E703 = item;
        (item ? world->v20E731 : world->v20E730) = s;
        // Noted just before the press, so entries queued while opening the page or by an earlier
        // call are left out.
        const uint32_t from = world->v20E732;
        frame(tl::test);
        return queued_since(from);
    }
};

using entries = std::vector<uint16_t>;

TEST(test_mode_sound_test, a_selection_past_the_end_of_the_codes_is_the_data_fault)
{
    sound_fixture f;
    // 120 codes that end the game data: selection 200 reads past them
    f.image.end_data_at(0x154100 + 120);
    // Selection 200 would be at 0x1541C8, but the fault names the first address without data:
    // 0x154100 + 120 = 0x154178.
    EXPECT_EXIT(f.play(0, 200), ::testing::ExitedWithCode(3), "Game data read at 154178, where no asset has data");
}

// A press queues the two stop codes, then from selection 64 a preparatory code, then the
// selection's own code. Item 1 queues the same codes with 0xFF in the upper byte. Selection 64 of
// item 0 thus gives 0xD6, then 0x20 + 64 = 0x60. Afterwards the selection moves on by one, or back
// to 0 where the list holds a 0.
TEST(test_mode_sound_test, a_press_queues_the_stop_codes_and_the_selections_sound)
{
    struct play_case {
        uint8_t item, selection;
        entries queued;
        uint8_t next;
    };
    const play_case cases[] = {
        {0, 5, {0x001F, 0xFF1F, 0x0025}, 6},
        {0, 63, {0x001F, 0xFF1F, 0x005F}, 64},
        {0, 64, {0x001F, 0xFF1F, 0x00D6, 0x0060}, 65},
        {0, 101, {0x001F, 0xFF1F, 0x00D6, 0x0085}, 102},
        {0, 102, {0x001F, 0xFF1F, 0x00DA, 0x0086}, 103},
        {0, 106, {0x001F, 0xFF1F, 0x00DA, 0x008A}, 107},
        {0, 107, {0x001F, 0xFF1F, 0x00D8, 0x008B}, 108},
        {1, 5, {0x001F, 0xFF1F, 0xFF25}, 6},
        {1, 64, {0x001F, 0xFF1F, 0xFFD6, 0xFF60}, 65},
        {0, 10, {0x001F, 0xFF1F}, 0},           // the list's 0: only the stop codes
        {1, 110, {0x001F, 0xFF1F, 0xFFD8}, 0},  // and the preparatory code from 64 on
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.item) << " " << int(c.selection));
        sound_fixture f;
        EXPECT_EQ(f.play(c.item, c.selection), c.queued);
        EXPECT_EQ(c.item ? world->v20E731 : world->v20E730, c.next);
        const uint32_t cell = c.item ? 0x31F6B8 : 0x31F5B8;
        // The third cell of the number is its last digit: after selection 101 the page shows 102,
        // so the cell holds a 2.
        EXPECT_EQ(f.cell(cell + 4), 0x6430 + c.next % 10);
        EXPECT_EQ(f.page(), tp::sound_test_run);
    }
}

TEST(test_mode_sound_test, the_page_starts_from_0_and_the_exit_stops_the_sound)
{
    sound_fixture f;
    EXPECT_EQ(f.page(), tp::sound_test_run);
    EXPECT_EQ(world->v20E703, 2);
    EXPECT_EQ(f.cell(sound_cursor_cell(2)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F5B8, 3), "..0");
    EXPECT_EQ(f.text(0x31F6B8, 3), "..0");
    f.play(0, 20);
    // Item 0's selection was left at 21 by the sound just played, so a 0 after this frame can only
    // come from entering the page again.
    world->v20E704 = tp::sound_test;
    f.frame();
    EXPECT_EQ(world->v20E730, 0);  // entered again: from the start
    // Entering again also put the cursor back on the exit item, 2, so the first press wraps to 0.
    for (uint8_t expected : {0, 1, 2, 0}) {
        f.press(tl::service);
        EXPECT_EQ(world->v20E703, expected);
    }
    f.press(tl::service);
    f.press(tl::service);
    // On the exit item a press queues the stop codes and nothing else.
    EXPECT_EQ(f.play(2, 0), (entries{0x001F, 0xFF1F}));
    EXPECT_EQ(f.page(), tp::menu);
}

// --- CRT test ---

constexpr uint32_t crt(uint32_t row, uint32_t column) { return 0x31F000 + 0x80 * row + 2 * column; }

struct crt_fixture : io_fixture {
    crt_fixture()
    {
        put_list(0x1D9C7, {{0xF100 + 0x0C, "BARS"}});  // on the frame's second row
        put_list(0x1D9DC, {{0xF100 + 0x0C, "GRID"}});
        // Values other than 0 and other than 0x0733, so that both the clearing during the test and
        // the setting on the way out can be seen.
        zeb_write16(0x609C00, 0x1234);
        zeb_write16(0x689C00, 0x5678);
    }
};

TEST(test_mode_crt_test, colour_bars_in_a_frame)
{
    crt_fixture f;
    f.open(tp::crt_test);
    EXPECT_EQ(f.page(), tp::crt_test_bars_run);
    EXPECT_EQ(zeb_read16(0x609C00), 0);
    EXPECT_EQ(zeb_read16(0x689C00), 0);
    for (uint32_t k = 0; k < 4; k++) {
        for (uint32_t r = 0; r < 5; r++) {
            // Four bands of five rows, each 32 cells wide, starting at row 4 and column 4. The
            // character changes with the band and the upper bits with the column. The assertion
            // stops at the first wrong cell instead of reporting up to 640.
            for (uint32_t c = 0; c < 32; c++)
                ASSERT_EQ(f.cell(crt(4 + 5 * k + r, 4 + c)), 0x8001 + k + 0x200 * c) << k << " " << r << " " << c;
        }
    }
    // The last bar's cell: 0x8001 + 0x200 * 31 = 0xBE01. The two checks after it find the first
    // cell to the right and the first one below still blank.
    EXPECT_EQ(f.cell(crt(4, 35)), 0xBE01);
    EXPECT_EQ(f.cell(crt(4, 36)), 0);
    EXPECT_EQ(f.cell(crt(24, 4)), 0);
    for (uint32_t c = 1; c < 39; c++) {
        EXPECT_EQ(f.cell(crt(0, c)), 0x6C15);
        EXPECT_EQ(f.cell(crt(27, c)), 0x6C15);
    }
    for (uint32_t r = 1; r < 27; r++) {
        EXPECT_EQ(f.cell(crt(r, 0)), 0x6C16);
        EXPECT_EQ(f.cell(crt(r, 39)), 0x6C16);
    }
    EXPECT_EQ(f.cell(crt(0, 0)), 0x6C17);
    EXPECT_EQ(f.cell(crt(0, 39)), 0x6C18);
    EXPECT_EQ(f.cell(crt(27, 0)), 0x6C19);
    EXPECT_EQ(f.cell(crt(27, 39)), 0x6C1A);
    EXPECT_EQ(f.text(crt(2, 6), 4), "BARS");
    EXPECT_EQ(f.prompt(), continue_prompt_text_address);
}

TEST(test_mode_crt_test, then_a_grid_and_the_palette_entries_come_back)
{
    crt_fixture f;
    f.open(tp::crt_test);
    // This press only selects the grid page; the grid is drawn in the frame after it.
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::crt_test_grid);
    f.frame();
    EXPECT_EQ(f.page(), tp::crt_test_grid_run);
    for (uint32_t r = 1; r < 27; r++) {
        EXPECT_EQ(f.cell(crt(r, 0)), 0x6C1B) << r;
        EXPECT_EQ(f.cell(crt(r, 39)), 0x6C1C) << r;
    }
    for (uint32_t c = 1; c < 39; c++) {
        EXPECT_EQ(f.cell(crt(0, c)), 0x6C1D) << c;
        EXPECT_EQ(f.cell(crt(27, c)), 0x6C1E) << c;
    }
    EXPECT_EQ(f.cell(crt(5, 5)), 0x6C1F);
    EXPECT_EQ(f.cell(crt(26, 38)), 0x6C1F);
    // The grid does not fill every inner cell: this one stays blank, while row 26 below it has the
    // grid character.
    EXPECT_EQ(f.cell(crt(25, 32)), 0);
    EXPECT_EQ(f.cell(crt(0, 0)), 0x6C17);  // the bars' corners stay
    EXPECT_EQ(f.cell(crt(27, 39)), 0x6C1A);
    EXPECT_EQ(f.text(crt(2, 6), 4), "GRID");
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    EXPECT_EQ(zeb_read16(0x609C00), 0);
    f.frame();
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    // Both entries get a set value on leaving, not what they held before the page was opened,
    // which was 0x1234 and 0x5678.
    EXPECT_EQ(zeb_read16(0x609C00), 0x0733);
    EXPECT_EQ(zeb_read16(0x689C00), 0x0733);
    EXPECT_EQ(f.cell(crt(5, 5)), 0);
}

// Each of the two pages handles the test button in the same frame that draws it, so a press there
// is not lost. Leaving the grid this way must still set the colours and clear the screen.
TEST(test_mode_crt_test, a_press_in_a_pages_first_frame_goes_straight_on)
{
    crt_fixture f;
    world->v20E704 = tp::crt_test;
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::crt_test_grid);
    f.frame();
    // The page number is put back to the grid's first frame, since the frame before has already
    // drawn it once and moved on.
    world->v20E704 = tp::crt_test_grid;
    f.frame(tl::test);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_EQ(zeb_read16(0x689C00), 0x0733);
    EXPECT_EQ(f.cell(crt(5, 5)), 0);
}

}  // namespace
