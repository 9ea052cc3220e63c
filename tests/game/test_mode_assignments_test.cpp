// The assignment pages: game, coin (with its manual page) and network settings changed in copy A
// and compared with copy B on leaving.
#include "game/operator/test_mode.h"

#include "board/board.h"
#include "test_mode_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

namespace {
namespace tp = test_mode_page;
namespace opt = settings_layout;
namespace tl = test_mode_layout;

// Cursor cells: item i of a page at column 2 of row 3 + i.
constexpr uint32_t item_cell(uint32_t item) { return 0x31F184 + 0x80 * item; }
// Two bytes an item, counted from text_layer_address. The ten items of the longest table end at
// 0x152014, before the exit cell at 0x152040.
constexpr uint32_t cells_table = 0x152000;  // the page's cursor cell offsets
constexpr uint32_t exit_cell_table = 0x152040;

// Drives a page as an operator would, through the page number in v20E704, the cursor item in
// v20E703 and the two switches. The page fixtures derived from it put their texts and tables into
// the image in their constructors, since a page reads them as soon as open() runs. Each table is
// bound to a name as well as written at an address.
struct assignments_fixture : test_mode_fixture {
    // A cursor cell table of count items and the exit cell (item exit_item's).
    void put_cursor_cells(const char *cells_name, const char *exit_name, uint32_t count, uint32_t exit_item)
    {
        for (uint32_t i = 0; i < count; i++)
            image.put16(cells_table + 2 * i, item_cell(i) - text_layer_address);
        image.bind(cells_name, cells_table);
        // The coin page passes no exit name, and then no exit cell is written or bound.
        if (exit_name) {
            image.put16(exit_cell_table, item_cell(exit_item) - text_layer_address);
            image.bind(exit_name, exit_cell_table);
        }
    }
    // Runs the page's start, then one frame of its run page.
    void open(uint32_t page_number)
    {
        // The first frame runs the start page, which draws everything and moves on to the run
        // page; the second frame runs that one.
        world->v20E704 = page_number;
        frame();
        frame();
    }
    // The cursor taken to item and the test switch pressed there (released first).
    void test_on(uint8_t item)
    {
        // A frame without switches comes first, so that two calls in a row count as two presses
        // and not as one long one.
        frame();
        world->v20E703 = item;
        frame(tl::test);
    }
    static void press_service_times(unsigned n)
    {
        for (unsigned i = 0; i < n; i++)
            press(tl::service);
    }
};

// --- game assignments ---

struct game_page : assignments_fixture {
    game_page()
    {
        // Text addresses are the low half of a cell address, so 0xF084 is the heading at 0x31F084.
        // The sixteen characters at 0xF3A8 are the difficulty bar, coloured according to the
        // setting.
        put_list(0x1DBF8, {{0xF084, std::string(attr_60) + "GAME ASSIGNMENTS"},
                           {0xF3A8, std::string(attr_60) + "\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03\x03"}});
        // Places of the page's own settings, ended by 0. Only these are compared with copy B on
        // leaving, and 0x32 to 0x37 are the six time adjustments.
        image.put_bytes(0x1DD14, {0x30, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x24, 0x0D, 0});
        put_cursor_cells("game_assignments_cursor_cells", "game_assignments_exit_cell", 10, 9);
        // Each switch setting has a table of two text addresses, picked by its value: 0 takes the
        // first, OFF, and 1 the second, ON.
        image.put_words(0x152080, {0x152100, 0x152110});
        image.bind("steering_wheel_reaction_texts", 0x152080);
        image.put_words(0x152090, {0x152120, 0x152130});
        image.bind("advertise_sound_texts", 0x152090);
        put_list(0x152100, {{0xFB40, "OFF"}});
        put_list(0x152110, {{0xFB40, "ON "}});
        put_list(0x152120, {{0xFBC0, "OFF"}});
        put_list(0x152130, {{0xFBC0, "ON "}});
    }
};

// The settings are saved before the page opens, since its start draws them. Time adjustments are
// signed tenths of a second: -3 is stored as 0xFD and shown as -.3SEC.
TEST(test_mode_game_assignments, the_page_shows_the_settings_with_the_cursor_on_exit)
{
    game_page f;
    f.saved_setting(opt::difficulty, 3);
    const int8_t times[6] = {0, 5, -3, 0, 1, -5};
    for (uint32_t k = 0; k < 6; k++)
        f.saved_setting(opt::time_adjustments + k, static_cast<uint8_t>(times[k]));
    f.saved_setting(opt::steering_reaction, 1);
    f.saved_setting(opt::advertise_sound, 0);
    f.open(tp::game_assignments);
    EXPECT_EQ(f.page(), tp::game_assignments_run);
    EXPECT_EQ(world->v20E703, 9);
    EXPECT_EQ(f.cell(item_cell(9)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F084, 16), "GAME ASSIGNMENTS");
    EXPECT_EQ(f.text(0x31F2C0, 2), ".4");  // difficulty 3 shows as level 4
    // Difficulty 3 colours the first six of the bar's sixteen cells with 0x64, and the others keep
    // the 0x60 of the text.
    for (uint32_t i = 0; i < 16; i++)
        EXPECT_EQ(f.attribute(0x31F3A8 + 2 * i), i < 6 ? 0x64 : 0x60) << i;
    const char *rows[6] = {"NORMAL", "+.5SEC", "-.3SEC", "NORMAL", "+.1SEC", "-.5SEC"};
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_EQ(f.text(0x31F538 + 0x80 * k, 6), rows[k]) << k;
        EXPECT_EQ(f.attribute(0x31F538 + 0x80 * k), 0x64);
    }
    // Row 1 begins at 0x31F5B8 and a cell takes two bytes, so this is the fourth character, the S,
    // where the second colour begins.
    EXPECT_EQ(f.attribute(0x31F5BE), 0x66);  // SEC
    EXPECT_EQ(f.text(0x31FB40, 3), "ON ");
    EXPECT_EQ(f.text(0x31FBC0, 3), "OFF");
}

TEST(test_mode_game_assignments, the_test_switch_steps_each_setting)
{
    struct step_case {
        uint8_t item;
        uint32_t offset;
        uint8_t before, after;
    };
    // Difficulty goes from 7 back to 0. A time adjustment runs from -5 to 5 as a signed byte,
    // where 0xFB is -5, and items 1 to 6 change the places 0x32 to 0x37. The last two settings
    // just alternate.
    constexpr step_case cases[] = {
        {0, opt::difficulty, 7, 0},      {0, opt::difficulty, 2, 3},
        {1, 0x32, 5, 0xFB},             // +5 becomes -5
        {6, 0x37, 0xFB, 0xFC},          // -5 to -4
        {3, 0x34, 0, 1},
        {7, opt::steering_reaction, 1, 0}, {8, opt::advertise_sound, 0, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.item));
        game_page f;
        // Both copies get the value here, while the page changes copy A alone. That difference is
        // what leaving the page looks for.
        f.saved_setting(c.offset, c.before);
        f.open(tp::game_assignments);
        f.test_on(c.item);
        EXPECT_EQ(f.setting(c.offset), c.after);
        EXPECT_EQ(f.setting(c.offset + opt::copy_distance), c.before);  // copy B keeps the saved value
        EXPECT_EQ(f.page(), tp::game_assignments_run);
    }
}

// Place 0x33 is the second adjustment, so it belongs to item 2 and is drawn in the second row, at
// 0x31F538 + 0x80. One step takes 0xFF, which is -1, to 0, shown as NORMAL.
TEST(test_mode_game_assignments, a_time_adjustment_step_is_drawn_at_once)
{
    game_page f;
    f.saved_setting(0x33, 0xFF);
    f.open(tp::game_assignments);
    EXPECT_EQ(f.text(0x31F5B8, 6), "-.1SEC");
    f.test_on(2);
    EXPECT_EQ(f.text(0x31F5B8, 6), "NORMAL");
}

// The page opens on item 9, so the first press already goes round to item 0. Each move has to
// blank the cell it leaves, or two cursors would stand on the page.
TEST(test_mode_game_assignments, service_goes_round_the_ten_items)
{
    game_page f;
    f.open(tp::game_assignments);
    for (uint32_t item = 0; item < 10; item++) {
        f.press(tl::service);
        EXPECT_EQ(world->v20E703, item);
        EXPECT_EQ(f.prompt(), item_cell(item));
        EXPECT_EQ(f.cell(item_cell(item)), test_mode_cursor);
        EXPECT_EQ(f.cell(item_cell(item == 0 ? 9 : item - 1)), 0);
    }
}

TEST(test_mode_game_assignments, leaving_marks_a_change_of_the_pages_own_settings_only)
{
    struct leave_case {
        const char *name;
        uint32_t offset;
        uint8_t value;
        bool changed;
    };
    // Setting the difficulty to its saved 2 is no change. The coin setting does differ from copy
    // B, but it is not among this page's places, so this page does not report it.
    constexpr leave_case cases[] = {
        {"nothing", opt::difficulty, 2, false},
        {"difficulty", opt::difficulty, 3, true},
        {"last place", opt::advertise_sound, 1, true},
        {"a coin setting", opt::coin_setting, 4, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        game_page f;
        f.saved_setting(opt::difficulty, 2);
        f.open(tp::game_assignments);
        // Writes copy A only, as a step on the page would.
        f.set_setting(c.offset, c.value);
        f.test_on(9);
        EXPECT_EQ(f.page(), tp::menu);
        EXPECT_EQ((world->v20E701 & tl::settings_changed) != 0, c.changed);
    }
}

// Leaving may set the flag but must not clear it, or a change made on an earlier page would be
// lost.
TEST(test_mode_game_assignments, leaving_unchanged_keeps_a_change_made_on_another_page)
{
    game_page f;
    world->v20E701 |= tl::settings_changed;
    f.open(tp::game_assignments);
    f.test_on(9);
    EXPECT_NE(world->v20E701 & tl::settings_changed, 0);
}

// --- coin assignments ---

constexpr uint32_t descriptions = 0x152200;    // 27 description addresses
constexpr uint32_t description_texts = 0x152300;
constexpr uint32_t row_0 = 0x31F522;

// Adds the presets, the descriptions and the manual page's texts and cells, so that it serves both
// coin pages. The settings begin as preset 0 with number 0.
struct coin_page : assignments_fixture {
    coin_page()
    {
        put_list(0x1E0F4, {{0xF084, std::string(attr_60) + "COIN ASSIGNMENTS"}});
        put_list(0x1E13F, {{0xF084, std::string(attr_60) + "MANUAL SETTING"}});
        image.put_text(0x1E20E, "  COIN    CREDIT ");
        put_list(0x1E39E, {{0xF4A0, "NO BONUS ADDER "}});
        put_list(0x1E3BC, {{0xF4A0, "FREE PLAY "}});  // 15 bytes to the next text
        // Begins two cells further right than the other two texts, which leaves room for the
        // number at 0xF4A2 in front of it.
        put_list(0x1E3CB, {{0xF4A4, "COINS GIVE 1"}});
        // presets: 0 {1,0,1,1}, 1 {2,0,1,1}, 2 like 1 in its first three, 3 {3,2,1,1},
        // 4-24 {k % 9 + 1, 3, 2, 2}, 25 free play
        image.put_bytes(0x1E3E8, {1, 0, 1, 1, 2, 0, 1, 1, 2, 0, 1, 2, 3, 2, 1, 1});
        // The first value of each of these presets differs from that of the one before, so
        // stepping through them skips none.
        for (uint32_t k = 4; k < 25; k++)
            image.put_bytes(0x1E3E8 + 4 * k, {k % 9 + 1, 3, 2, 2});
        // Preset 25 begins at 0x1E44C and the list of places at 0x1E44D, so a full record of four
        // bytes would run into that list.
        image.put8(0x1E3E8 + 4 * 25, 0x80);  // its first byte only: the page's setting places follow
        image.bind("coin_setting_records");
        image.put_bytes(0x1E44D, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0});
        put_cursor_cells("coin_assignments_cursor_cells", nullptr, 3, 2);
        // The manual page's items lie in rows 4 to 6 of the same cursor column, and its back item
        // in row 7.
        for (uint32_t i = 0; i < 3; i++)
            image.put16(0x152060 + 2 * i, item_cell(4 + i) - text_layer_address);
        image.bind("coin_manual_cursor_cells", 0x152060);
        image.put16(0x152070, item_cell(7) - text_layer_address);
        image.bind("coin_manual_exit_cell", 0x152070);
        // descriptions: 0 two pairs; 1 one pair and a note; 2 six pairs; the others one pair
        image.put_bytes(description_texts, {1, 1, 2, 3, 0});
        image.put_bytes(description_texts + 0x10, {1, 2, 0xFF});
        image.put_text(description_texts + 0x13, "NOTE");
        image.put_bytes(description_texts + 0x20, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 0});
        // A description is a run of coin and credit pairs ended by 0, or by 0xFF when a note
        // follows. The first three texts are 16 bytes apart and the rest 4, and number 26 comes
        // out as {26 % 9 + 1, 9}, which is {9, 9}.
        for (uint32_t n = 0; n < 27; n++) {
            const uint32_t text = n < 3 ? description_texts + 0x10 * n : description_texts + 0x40 + 4 * n;
            image.put32(descriptions + 4 * n, text);
            if (n >= 3)
                image.put_bytes(text, {n % 9 + 1, 9, 0});
        }
        image.bind("coin_setting_descriptions", descriptions);
        settings(1, 0, 1, 0, 0);
    }
    // coins to credit, bonus adder, coin multiplier, setting number, free play; saved
    void settings(uint8_t coins_to_credit, uint8_t bonus, uint8_t multiplier, uint8_t number, uint8_t free_play)
    {
        saved_setting(opt::coins_to_credit, coins_to_credit);
        saved_setting(opt::bonus_adder, bonus);
        saved_setting(opt::coin_multiplier, multiplier);
        saved_setting(opt::second_coin_multiplier, multiplier);
        saved_setting(opt::coin_setting, number);
        saved_setting(opt::free_play, free_play);
    }
    // All six values are compared at once, so a step that changes a setting it should leave alone
    // fails too.
    struct coin_values {
        uint8_t coins_to_credit, bonus, multiplier, second_multiplier, number, free_play;
        bool operator==(const coin_values &) const = default;
    };
    static coin_values values()
    {
        return {setting(opt::coins_to_credit), setting(opt::bonus_adder), setting(opt::coin_multiplier),
                setting(opt::second_coin_multiplier), setting(opt::coin_setting), setting(opt::free_play)};
    }
};

// GoogleTest prints a failed comparison with this operator. The bytes are turned into int because
// a stream would write a uint8_t as a character.
std::ostream &operator<<(std::ostream &o, const coin_page::coin_values &v)
{
    return o << "{" << int(v.coins_to_credit) << ", " << int(v.bonus) << ", " << int(v.multiplier) << ", "
             << int(v.second_multiplier) << ", " << int(v.number) << ", " << int(v.free_play) << "}";
}

// Setting numbers are shown one higher than stored, so number 0 appears as 1. Empty cells read
// back as a full stop, here in place of the tens digit and of the plural S.
TEST(test_mode_coin_assignments, the_page_shows_the_setting_and_its_description)
{
    coin_page f;
    f.open(tp::coin_assignments);
    EXPECT_EQ(f.page(), tp::coin_assignments_run);
    EXPECT_EQ(world->v20E703, 2);
    EXPECT_EQ(f.cell(item_cell(2)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F3C0, 2), ".1");
    EXPECT_EQ(f.text(row_0, 17), "1 COIN. 1 CREDIT.");
    EXPECT_EQ(f.text(row_0 + 0x80, 17), "2 COINS 3 CREDITS");
    EXPECT_EQ(f.attribute(row_0 + 2), 0x64);
    EXPECT_EQ(f.cell(row_0 + 12), 0x6400);  // no plural: character 0
    EXPECT_EQ(f.text(row_0 + 0x100, 17), ".................");
}

TEST(test_mode_coin_assignments, a_note_goes_on_the_row_after_the_pairs_and_five_rows_at_most)
{
    coin_page f;
    f.settings(1, 0, 1, 1, 0);
    f.open(tp::coin_assignments);
    EXPECT_EQ(f.text(row_0, 17), "1 COIN. 2 CREDITS");
    EXPECT_EQ(f.text(row_0 + 0x80, 5), "NOTE.");
    EXPECT_EQ(f.attribute(row_0 + 0x80), 0x62);
    EXPECT_EQ(f.text(row_0 + 0x100, 17), ".................");
    // Description 2 has six pairs. Setting the page number again runs the page's start, which
    // draws the description afresh over the note.
    f.settings(1, 0, 1, 2, 0);
    world->v20E704 = tp::coin_assignments;
    f.frame();
    EXPECT_EQ(f.text(row_0 + 4 * 0x80, 17), "5 COINS 5 CREDITS");
    EXPECT_EQ(f.text(row_0 + 5 * 0x80, 17), ".................");  // the sixth pair is not drawn
}

// A preset is passed over when its first three values equal the current ones. From preset 1, {2,
// 0, 1}, the next is {2, 0, 1, 2}, so the step goes on to preset 3; the differing fourth value
// does not count.
TEST(test_mode_coin_assignments, stepping_skips_a_preset_like_the_setting_just_left_but_not_preset_0)
{
    coin_page f;
    f.open(tp::coin_assignments);
    f.test_on(0);
    EXPECT_EQ(f.values(), (coin_page::coin_values{2, 0, 1, 1, 1, 0}));
    EXPECT_EQ(f.text(0x31F3C0, 2), ".2");
    f.test_on(0);  // preset 2 equals preset 1 in its first three values
    EXPECT_EQ(f.values(), (coin_page::coin_values{3, 2, 1, 1, 3, 0}));
    // Only the number is changed, so the step goes to preset 25. Its single byte 0x80 stands for
    // free play, which sets the bonus adder and the free play setting to 0xFF.
    f.set_setting(opt::coin_setting, 24);
    f.test_on(0);
    EXPECT_EQ(f.values(), (coin_page::coin_values{1, 0xFF, 1, 1, 25, 0xFF}));  // free play
    // These make the first three values equal to those of preset 0, the one case in which an equal
    // preset is still taken.
    f.set_setting(opt::coins_to_credit, 1);
    f.set_setting(opt::bonus_adder, 0);
    f.set_setting(opt::coin_multiplier, 1);
    f.test_on(0);  // 26 becomes 0, taken though it equals the setting
    EXPECT_EQ(f.values(), (coin_page::coin_values{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(f.text(row_0, 17), "1 COIN. 1 CREDIT.");
}

TEST(test_mode_coin_assignments, the_manual_setting_and_an_edited_number_step_to_preset_0)
{
    // Numbers from 26 up are all drawn as 27 with description 26, while the stored number stays as
    // it is until a step sets it to 0.
    for (uint8_t number : {26, 30, 255}) {
        SCOPED_TRACE(int(number));
        coin_page f;
        f.settings(4, 0, 1, number, 0);
        f.open(tp::coin_assignments);
        EXPECT_EQ(f.text(0x31F3C0, 2), "27");  // drawn as the manual setting
        EXPECT_EQ(f.text(row_0, 17), "9 COINS 9 CREDITS");  // description 26: {9, 9}
        EXPECT_EQ(f.setting(opt::coin_setting), number);
        f.test_on(0);
        EXPECT_EQ(f.setting(opt::coin_setting), 0);
    }
}

TEST(test_mode_coin_assignments, leaving_after_a_real_change_clears_the_stored_credits)
{
    struct leave_case {
        const char *name;
        unsigned steps;  // presses on item 0 before leaving
        bool changed;
    };
    // What counts is a difference from the saved values, not a press of the switch. Going from
    // preset 0 through the 24 presets that are not skipped and back takes 25 steps and ends with
    // no change.
    constexpr leave_case cases[] = {{"no change", 0, false}, {"one step", 1, true}, {"round to the start", 25, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        coin_page f;
        // preset 0's values: 25 steps come back to them (preset 2 is passed over)
        for (uint32_t i = 0x74; i < 0x7C; i++) {
            // The credits are kept twice, 0x7C bytes apart. Both copies are filled, so the test
            // sees that a change clears both and that leaving without one touches neither.
            zeb_board.sound_ram[0x1F00 + i] = 0x11;
            zeb_board.sound_ram[0x1F00 + i + 0x7C] = 0x11;
        }
        f.open(tp::coin_assignments);
        for (unsigned i = 0; i < c.steps; i++)
            f.test_on(0);
        f.test_on(2);
        EXPECT_EQ(f.page(), tp::menu);
        EXPECT_EQ((world->v20E701 & tl::settings_changed) != 0, c.changed);
        for (uint32_t i = 0x74; i < 0x7C; i++) {
            EXPECT_EQ(zeb_board.sound_ram[0x1F00 + i], c.changed ? 0 : 0x11) << i;
            EXPECT_EQ(zeb_board.sound_ram[0x1F00 + i + 0x7C], c.changed ? 0 : 0x11) << i;
        }
    }
}

// --- manual coin setting ---

constexpr uint32_t table_cell(uint32_t k) { return 0x31F784 + 8 * k; }

// Reaches the manual page the way an operator does, with the test switch on item 1 of the coin
// page, so the page's own opening has run before a test begins.
struct manual_page : coin_page {
    manual_page()
    {
        open(tp::coin_assignments);
        world->v20E703 = 1;
        press(tl::test);
    }
    // The four cells of the table's entry for k + 1 coins.
    static std::array<uint16_t, 4> entry(uint32_t k)
    {
        // An entry is four cells: a space, the whole credits and two cells for a fraction. Entries
        // therefore lie 8 bytes apart.
        return {cell(table_cell(k)), cell(table_cell(k) + 2), cell(table_cell(k) + 4), cell(table_cell(k) + 6)};
    }
    // Draws at once, without a frame, so that values put in with set_setting show up in the cells.
    static void redraw() { test_mode_coin_assignments_manual_draw(); }
};

using cells4 = std::array<uint16_t, 4>;
constexpr uint16_t sp = 0x0020;
// The low byte is the ASCII digit and the high byte its attribute, so digit(3) is 0x6A33.
constexpr uint16_t digit(uint32_t d) { return static_cast<uint16_t>(0x6A30 + d); }

TEST(test_mode_coin_manual, the_page_opens_on_its_back_item)
{
    manual_page f;
    EXPECT_EQ(f.page(), tp::coin_assignments_manual_run);
    EXPECT_EQ(world->v20E703, 3);
    f.frame();
    EXPECT_EQ(f.cell(item_cell(7)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F084, 14), "MANUAL SETTING");
    EXPECT_EQ(f.text(0x31F42E, 7), "1......");  // one coin, no plural
    EXPECT_EQ(f.text(0x31F4A0, 15), "NO BONUS ADDER ");
    // Service goes from the back item 3 round to 0, 1 and 2 and then to 3 again, down the cells of
    // rows 4 to 7.
    for (uint32_t i = 0; i < 4; i++) {
        f.press(tl::service);
        EXPECT_EQ(world->v20E703, i == 3 ? 3 : i);
        EXPECT_EQ(f.cell(i == 3 ? item_cell(7) : item_cell(4 + i)), test_mode_cursor);
    }
}

// Coins times the multiplier are divided by the coins to a credit. A remainder of 1 shows as
// 0x6A80 and 2 as 0x6A81, each followed by 0x6A89, and a whole result leaves both cells blank.
// Four coins count as 8, which is 2 and 2/3.
TEST(test_mode_coin_manual, the_table_shows_credits_and_thirds)
{
    manual_page f;
    f.set_setting(opt::coin_multiplier, 2);
    f.set_setting(opt::coins_to_credit, 3);
    f.set_setting(opt::bonus_adder, 0);
    f.redraw();
    // 2, 4, ... 18 coins at 3 a credit: 0 2/3, 1 1/3, 2, 2 2/3, 3 1/3, 4, 4 2/3, 5 1/3, 6
    const cells4 expected[9] = {
        {sp, digit(0), 0x6A81, 0x6A89}, {sp, digit(1), 0x6A80, 0x6A89}, {sp, digit(2), sp, sp},
        {sp, digit(2), 0x6A81, 0x6A89}, {sp, digit(3), 0x6A80, 0x6A89}, {sp, digit(4), sp, sp},
        {sp, digit(4), 0x6A81, 0x6A89}, {sp, digit(5), 0x6A80, 0x6A89}, {sp, digit(6), sp, sp},
    };
    for (uint32_t k = 0; k < 9; k++)
        EXPECT_EQ(f.entry(k), expected[k]) << k;
    EXPECT_EQ(f.text(0x31F42E, 7), "3.....S");
    EXPECT_EQ(f.text(0x31F640, 7), "2.....S");
}

TEST(test_mode_coin_manual, a_bonus_coin_and_nine_or_more_credits)
{
    manual_page f;
    f.set_setting(opt::coin_multiplier, 1);
    f.set_setting(opt::coins_to_credit, 1);
    f.set_setting(opt::bonus_adder, 2);  // a bonus coin every second coin
    f.redraw();
    // Four coins bring two bonus coins and so 6 credits, and six coins bring three and so 9. Seven
    // coins would give 10, but the table has a single digit and stays at 9.
    const uint32_t credits[9] = {1, 3, 4, 6, 7, 9, 9, 9, 9};
    for (uint32_t k = 0; k < 9; k++)
        EXPECT_EQ(f.entry(k), (cells4{sp, digit(credits[k]), sp, sp})) << k;
    EXPECT_EQ(f.text(0x31F4A2, 13), "2COINS GIVE 1");
}

// A coins to credit value of 0 cannot be divided by, so each entry shows the highest digit.
TEST(test_mode_coin_manual, coins_to_credit_0_shows_9_throughout)
{
    manual_page f;
    f.set_setting(opt::coins_to_credit, 0);
    f.set_setting(opt::coin_multiplier, 1);
    f.redraw();
    for (uint32_t k = 0; k < 9; k++)
        EXPECT_EQ(f.entry(k), (cells4{sp, digit(9), sp, sp})) << k;
}

// The bonus adder 0xFF marks free play and is not a number of coins, so three coins still show 3
// credits.
TEST(test_mode_coin_manual, free_play_gives_no_bonus_and_shows_its_text)
{
    manual_page f;
    f.set_setting(opt::coins_to_credit, 1);
    f.set_setting(opt::coin_multiplier, 1);
    f.set_setting(opt::bonus_adder, 0xFF);
    f.redraw();
    EXPECT_EQ(f.text(0x31F4A0, 10), "FREE PLAY ");
    EXPECT_EQ(f.entry(2), (cells4{sp, digit(3), sp, sp}));
}

TEST(test_mode_coin_manual, each_item_steps_its_setting)
{
    struct step_case {
        uint8_t item;
        uint32_t offset;
        uint8_t before, after, free_play, number_after, free_play_after;
    };
    // Coins to credit and the multiplier run from 1 to 9. The bonus adder goes 0, 2, 3 up to 9 and
    // back to 0, passing over 1. A step makes the setting number 26, the manual one, except that
    // in free play only the step that ends free play does so.
    constexpr step_case cases[] = {
        {0, opt::coins_to_credit, 9, 1, 0, 26, 0},
        {0, opt::coins_to_credit, 3, 4, 0, 26, 0},
        {0, opt::coins_to_credit, 255, 0, 0, 26, 0},  // an edited 255 becomes 0
        {0, opt::coins_to_credit, 1, 2, 0xFF, 5, 0xFF},  // in free play the number stays
        {2, opt::coin_multiplier, 9, 1, 0, 26, 0},
        {1, opt::bonus_adder, 9, 0, 0, 26, 0},
        {1, opt::bonus_adder, 0, 2, 0, 26, 0},
        {1, opt::bonus_adder, 2, 3, 0, 26, 0},
        {1, opt::bonus_adder, 0xFF, 0, 0xFF, 26, 0},  // free play off
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.item) << " " << int(c.before));
        manual_page f;
        f.set_setting(c.offset, c.before);
        f.set_setting(opt::free_play, c.free_play);
        // Number 5 is a preset, so it can be seen whether the step turned it into the manual
        // number or left it.
        f.set_setting(opt::coin_setting, 5);
        f.test_on(c.item);
        EXPECT_EQ(f.setting(c.offset), c.after);
        EXPECT_EQ(f.setting(opt::coin_setting), c.number_after);
        EXPECT_EQ(f.setting(opt::free_play), c.free_play_after);
        EXPECT_EQ(f.page(), tp::coin_assignments_manual_run);
    }
}

TEST(test_mode_coin_manual, back_returns_to_the_coin_page_on_the_manual_item)
{
    manual_page f;
    f.set_setting(opt::coin_setting, 26);
    f.test_on(3);
    // Going back uses the show page and not the coin page's start, which would put the cursor on
    // the exit item. Here it stays on item 1, where the manual page was entered.
    EXPECT_EQ(f.page(), tp::coin_assignments_show);
    f.frame();
    EXPECT_EQ(f.page(), tp::coin_assignments_run);
    EXPECT_EQ(world->v20E703, 1);
    EXPECT_EQ(f.prompt(), item_cell(1));
    EXPECT_EQ(f.text(0x31F084, 16), "COIN ASSIGNMENTS");
    EXPECT_EQ(f.text(0x31F3C0, 2), "27");
}

// --- network assignments ---

struct network_page : assignments_fixture {
    network_page()
    {
        put_list(0x1E62C, {{0xF084, std::string(attr_60) + "NETWORK"},
                           {0xF610, "PRIVILEGE"},
                           {0xF710, "CABINET"}});
        image.put_bytes(0x1E6E0, {0x20, 0x21, 0x22, 0x23, 0});
        // Two bytes a record, the privilege mode and the ISDN mode. They follow straight after the
        // five bytes of the list of places.
        image.put_bytes(0x1E6E5, {2, 0, 3, 1});  // privilege 0: {2, 0}, 1: {3, 1}
        image.bind("privilege_mode_settings");
        put_cursor_cells("network_assignments_cursor_cells", "network_assignments_exit_cell", 4, 3);
        // Communication is on when the setting is 0, so ON comes first here, the other way round
        // from the game page's switches.
        image.put_words(0x152080, {0x152100, 0x152110});
        image.bind("communication_texts", 0x152080);
        image.put_words(0x152090, {0x152120, 0x152130});
        image.bind("privilege_mode_texts", 0x152090);
        put_list(0x152100, {{0xF5C0, "ON "}});
        put_list(0x152110, {{0xF5C0, "OFF"}});
        put_list(0x152120, {{0xF638, "SLAVE "}});
        put_list(0x152130, {{0xF638, "MASTER"}});
    }
};

// v20E754 picks the privilege text: mode 3 goes with 1 and MASTER, mode 2 with 0 and SLAVE. The
// cabinet number is shown one higher than stored, so 2 appears as 3.
TEST(test_mode_network_assignments, the_page_shows_the_settings)
{
    network_page f;
    f.saved_setting(opt::communication, 0);
    f.saved_setting(opt::privilege_mode, 3);
    f.saved_setting(opt::cabinet_number, 2);
    f.open(tp::network_assignments);
    EXPECT_EQ(f.page(), tp::network_assignments_run);
    EXPECT_EQ(world->v20E703, 3);
    EXPECT_EQ(world->v20E754, 1);
    EXPECT_EQ(f.cell(item_cell(3)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F5C0, 3), "ON ");
    EXPECT_EQ(f.text(0x31F638, 6), "MASTER");
    EXPECT_EQ(f.text(0x31F742, 1), "3");
    EXPECT_EQ(f.attribute(0x31F638), 0x00);
}

// With communication off, items 1 and 2 have no use, so service jumps over them and their lines
// take the attribute 0x6E.
TEST(test_mode_network_assignments, with_communication_off_service_alternates_items_0_and_3)
{
    network_page f;
    f.saved_setting(opt::communication, 1);
    f.open(tp::network_assignments);
    EXPECT_EQ(f.attribute(0x31F638), 0x6E);  // privilege and cabinet lines unavailable
    EXPECT_EQ(f.attribute(0x31F742), 0x6E);
    for (uint8_t expected : {0, 3, 0, 3}) {
        f.press(tl::service);
        EXPECT_EQ(world->v20E703, expected);
    }
    // The page looks at the setting on each press, so all four items can be reached again without
    // reopening it.
    f.set_setting(opt::communication, 0);
    for (uint8_t expected : {0, 1, 2, 3, 0}) {
        f.press(tl::service);
        EXPECT_EQ(world->v20E703, expected);
    }
}

// Switching communication off must not leave a privilege mode behind: mode 2 becomes 1, the ISDN
// mode 0 and v20E754 1. Switching it on again gives both rows their 0x60 back.
TEST(test_mode_network_assignments, communication_resets_the_privilege_mode_and_colours_the_rows)
{
    network_page f;
    f.saved_setting(opt::communication, 0);
    f.saved_setting(opt::privilege_mode, 2);
    f.saved_setting(opt::isdn_mode, 1);
    f.open(tp::network_assignments);
    EXPECT_EQ(world->v20E754, 0);
    f.test_on(0);
    EXPECT_EQ(f.setting(opt::communication), 1);
    EXPECT_EQ(f.setting(opt::privilege_mode), 1);
    EXPECT_EQ(f.setting(opt::isdn_mode), 0);
    EXPECT_EQ(world->v20E754, 1);
    EXPECT_EQ(f.attribute(0x31F610), 0x6E);
    EXPECT_EQ(f.attribute(0x31F710), 0x6E);
    EXPECT_EQ(f.text(0x31F5C0, 3), "OFF");
    f.test_on(0);
    EXPECT_EQ(f.setting(opt::communication), 0);
    EXPECT_EQ(f.attribute(0x31F610), 0x60);
    EXPECT_EQ(f.attribute(0x31F710), 0x60);
}

TEST(test_mode_network_assignments, privilege_mode_alternates_and_the_cabinet_number_wraps)
{
    network_page f;
    f.saved_setting(opt::privilege_mode, 1);
    f.saved_setting(opt::cabinet_number, 3);
    f.open(tp::network_assignments);
    // The step turns v20E754 over and takes the record of the new value: record 0 gives modes 2
    // and 0, and the next press record 1 with 3 and 1. The saved mode 1 is in neither record, so
    // it does not come back.
    f.test_on(1);
    EXPECT_EQ(world->v20E754, 0);
    EXPECT_EQ(f.setting(opt::privilege_mode), 2);
    EXPECT_EQ(f.setting(opt::isdn_mode), 0);
    EXPECT_EQ(f.text(0x31F638, 6), "SLAVE ");
    f.test_on(1);
    EXPECT_EQ(world->v20E754, 1);
    EXPECT_EQ(f.setting(opt::privilege_mode), 3);
    EXPECT_EQ(f.setting(opt::isdn_mode), 1);
    // Cabinet numbers run from 0 to 3, so 3 goes round to 0, drawn as 1.
    f.test_on(2);
    EXPECT_EQ(f.setting(opt::cabinet_number), 0);
    EXPECT_EQ(f.text(0x31F742, 1), "1");
    // Item 3 is the exit. The privilege mode is now 3 against the saved 1, so leaving sets the
    // changed flag.
    f.test_on(3);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_NE(world->v20E701 & tl::settings_changed, 0);
}

}  // namespace
