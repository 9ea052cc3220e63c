// STEERING, INPUT TEST, SET UP WHEEL and CONTROLS: the steering settings' steps, wraps and
// shown forms, the input bars, the wheel set-up's steps as the host takes them, and the
// CONTROLS page's moves, its waiting screen and what it leaves to the host.
#include <gtest/gtest.h>

#include "console/console_host.h"
#include "menu_fixture.h"

namespace {

using namespace menu_pages;

// Each test puts the menu on a page, runs a frame with a set of menu actions, then checks the
// menu's state, the settings and the texts and rectangles which that frame drew. Calls such as
// console_wheel_setup_took and console_controls_bound play the host's part between frames. State
// carries over from frame to frame, so the order of calls matters: a step or key wait must be
// opened by an accept before the host's call answers it. SetUp runs the base fixture first, then
// sets options_item to 6, the item that both ways back to OPTIONS expect.
struct steering_pages : menu_fixture {
    void SetUp() override
    {
        menu_fixture::SetUp();
        menu.music_started = 1;
        menu.options_item = 6;
    }
    // Sets the page and item directly, without the accept that would open the page. Other menu
    // state, such as wheel_step or controls_player, keeps its last value, so a test that depends
    // on it sets it too.
    static void on(int32_t page, int32_t item)
    {
        menu.page = page;
        menu.item = item;
    }
    static uint8_t *inputs() { return screen + 0x100; }  // screen 1's wheel, gas and brake bytes
};

TEST_F(steering_pages, every_steering_setting_steps_and_wraps_as_its_line_says)
{
    window_settings &w = console_window_settings;
    struct step_case {
        const char *name;
        int32_t item;
        uint32_t action;
        // A pointer to member lets one loop set and read whichever setting the case names.
        int32_t window_settings::*field;
        int32_t from, to;
    };
    // The cases cover both ends of the ranges and some steps between. Rotation moves along a list
    // of values, not by a fixed amount: 540 goes to 720, and 1080 wraps to 270. A value off the
    // list, 800, is taken as 1080 before the step, so right gives 270 and left gives 900.
    const step_case cases[] = {
        {"dead zone right at the top", 0, menu_right, &window_settings::dead_zone, 50, 0},
        {"dead zone left at the bottom", 0, menu_left, &window_settings::dead_zone, 0, 50},
        {"dead zone by 5", 0, menu_right, &window_settings::dead_zone, 10, 15},
        {"dead zone left wins", 0, menu_left | menu_right, &window_settings::dead_zone, 10, 5},
        {"sensitivity left at 1", 1, menu_left, &window_settings::sensitivity, 1, 9},
        {"sensitivity right at 9", 1, menu_right, &window_settings::sensitivity, 9, 1},
        {"rotation right at 1080", 2, menu_right, &window_settings::wheel_rotation, 1080, 270},
        {"rotation left at 270", 2, menu_left, &window_settings::wheel_rotation, 270, 1080},
        {"rotation right at 540", 2, menu_right, &window_settings::wheel_rotation, 540, 720},
        {"rotation 800 counts as 1080, right", 2, menu_right, &window_settings::wheel_rotation, 800, 270},
        {"rotation 800 counts as 1080, left", 2, menu_left, &window_settings::wheel_rotation, 800, 900},
        {"centring right at 100", 3, menu_right, &window_settings::centring, 100, 0},
        {"centring left at 0", 3, menu_left, &window_settings::centring, 0, 100},
        {"speed right at 10", 4, menu_right, &window_settings::steering_speed, 10, 1},
        {"speed left at 1", 4, menu_left, &window_settings::steering_speed, 1, 10},
        {"vibration left at 0", 5, menu_left, &window_settings::vibration, 0, 100},
        {"vibration by 10", 5, menu_right, &window_settings::vibration, 50, 60},
        {"tyre slip right at 100", 6, menu_right, &window_settings::tyre_slip, 100, 0},
        {"tyre slip left at 10", 6, menu_left, &window_settings::tyre_slip, 10, 0},
    };
    for (const step_case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from default settings, so neither a value nor the apply_pending mark of
        // the case before can carry over.
        w = {};
        on(page_steering, c.item);
        w.*c.field = c.from;
        frame(c.action);
        EXPECT_EQ(w.*c.field, c.to);
        EXPECT_EQ(w.apply_pending, 1);
        EXPECT_EQ(menu.page, page_steering);
        EXPECT_EQ(menu.item, c.item);
        // accept changes no value
        w.apply_pending = 0;
        // The mark was cleared just above, so an accept that stepped the value or asked for
        // another apply would show here.
        frame(menu_accept);
        EXPECT_EQ(w.*c.field, c.to);
        EXPECT_EQ(w.apply_pending, 0);
    }
}

TEST_F(steering_pages, the_steering_values_show_in_their_forms_at_their_lines)
{
    window_settings &w = console_window_settings;
    w.dead_zone = 35;
    w.sensitivity = 7;
    w.wheel_rotation = 900;
    w.centring = 0;
    w.steering_speed = 10;
    w.vibration = 40;
    w.tyre_slip = 0;
    // Item 2 is WHEEL ROTATION. Lines stand 14 rows apart from y 56, so it is at 56 + 14 x 2 = 84,
    // the one line expected in colour 240 below.
    on(page_steering, 2);
    frame(0);
    const text heading = drawn("STEERING");
    EXPECT_EQ(heading.scale, 2);
    EXPECT_EQ(heading.y, 32);
    // At scale 2 a letter is 16 wide: 8 letters take 128, which centres the heading at x 96.
    EXPECT_EQ(heading.x, (320 - 16 * 8) / 2);
    const struct { const char *line, *value; int32_t y; } lines[] = {
        {"DEAD ZONE", "< 35% >", 56}, {"SENSITIVITY", "< 7 >", 70}, {"WHEEL ROTATION", "< 900 >", 84},
        {"CENTRING", "< OFF >", 98},   {"SPEED", "< INSTANT >", 112}, {"VIBRATION", "< 40% >", 126},
        {"TYRE SLIP", "< OFF >", 140},
    };
    for (const auto &l : lines) {
        SCOPED_TRACE(l.line);
        const text label = drawn(l.line);
        EXPECT_EQ(label.x, 48);
        EXPECT_EQ(label.y, l.y);
        const uint32_t colour = l.y == 84 ? 240u : 144u;
        EXPECT_EQ(label.colour, colour);
        text value{};
        // Matches the row as well as the letters, because "< OFF >" is drawn twice, for CENTRING
        // at 98 and TYRE SLIP at 140.
        for (const text &t : texts())
            if (t.letters == l.value && t.y == l.y)
                value = t;
        // If no text matched, value is still empty and the test stops here.
        ASSERT_EQ(value.letters, l.value);
        // Values are aligned by their right edge, at 272. "< 35% >" has 7 letters, so it starts at
        // 272 - 56 = 216.
        EXPECT_EQ(value.x + 8 * static_cast<int32_t>(value.letters.size()), 272);
        EXPECT_EQ(value.colour, colour);
    }
    EXPECT_EQ(drawn("SET UP WHEEL").y, 154);
    EXPECT_EQ(drawn("INPUT TEST").y, 168);
    EXPECT_EQ(drawn("BACK").y, 182);
    // a centring of 10 is a percent again, a speed of 9 a number
    w.centring = 10;
    w.steering_speed = 9;
    frame(0);
    EXPECT_EQ(drawn("< 10% >").y, 98);
    EXPECT_EQ(drawn("< 9 >").y, 112);
    // the shade over the picture comes last
    ASSERT_FALSE(rectangles().empty());
    EXPECT_EQ(rectangles().back().width, 320);
    EXPECT_EQ(rectangles().back().height, 224);
}

TEST_F(steering_pages, steering_opens_the_wheel_set_up_and_the_input_test_and_goes_back_to_options)
{
    const struct { int32_t item, page, page_item; } cases[] = {
        {7, page_wheel_setup, 0}, {8, page_input_test, 0}, {9, page_options, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        on(page_steering, c.item);
        // A left-over step: opening the wheel set-up must start again at 0, while the other two
        // pages must leave the 4 alone.
        menu.wheel_step = 4;
        frame(menu_accept);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.item, c.page_item);
        EXPECT_EQ(menu.wheel_step, c.page == page_wheel_setup ? 0 : 4);
        EXPECT_FALSE(shows("STEERING"));  // left before drawing
        EXPECT_EQ(console_window_settings.apply_pending, 0);
    }
}

TEST_F(steering_pages, the_input_test_shows_the_wheel_and_pedals_as_the_game_takes_them)
{
    // Raw input bytes and what the page should show for them. The wheel byte falls as the wheel
    // turns right: 239 is full left, 15 full right. Marks stand at 104 + 8 x cell, with cells 0 to
    // 15 of 16 input values each: gas 200 falls in cell 12, so x is 200. Percents drop their
    // fraction: 200 of 255 is 78%, and 254 is 99%, not 100%.
    struct bar_case {
        uint8_t wheel, gas, brake;
        int32_t wheel_mark_x;
        const char *wheel_percent, *gas_percent, *brake_percent;
        int32_t gas_mark_x;
    };
    const bar_case cases[] = {
        // ((255 - 239) x 256 - 4096) / 224 = 0; (0 - 12800) / 127 = -100 toward zero
        {239, 255, 0, 104, "-100%", "100%", "0%", 104 + 8 * 15},
        // (240 x 256 - 4096) / 224 = 256, held at 255; (25500 - 12800) / 127 = 100
        {15, 128, 64, 104 + 8 * 15, "100%", "50%", "25%", 104 + 8 * 8},
        // 128 x 256 - 4096 = 28672, / 224 = 128: the middle, 0%
        {127, 1, 254, 104 + 8 * 8, "0%", "0%", "99%", 104},
        // past the left lock: below 0, held at 0
        {255, 200, 0, 104, "-100%", "78%", "0%", 104 + 8 * 12},
        // 100 gives (155 x 256 - 4096) / 224 = 158: cell 9, (15800 - 12800) / 127 = 23
        {100, 0, 0, 104 + 8 * 9, "23%", "0%", "0%", 104},
    };
    for (const bar_case &c : cases) {
        SCOPED_TRACE(c.wheel);
        write8(inputs(), c.wheel);
        write8(inputs() + 1, c.gas);
        write8(inputs() + 2, c.brake);
        on(page_input_test, 0);
        frame(0);
        EXPECT_EQ(drawn("INPUT TEST").y, 32);
        // Kept in a local because the pointers gathered below point into this list.
        const std::vector<text> all = texts();
        // the rows: name, bar, mark, percent, from y 56 by 14
        const struct { const char *name, *percent; int32_t mark_x; } rows[] = {
            {"WHEEL", c.wheel_percent, c.wheel_mark_x}, {"GAS", c.gas_percent, c.gas_mark_x}, {"BRAKE", c.brake_percent, -1},
        };
        for (int32_t r = 0; r < 3; r++) {
            const int32_t y = 56 + 14 * r;
            const text *name = nullptr, *mark = nullptr, *bar = nullptr, *percent = nullptr;
            // Sorts the row's texts by their letters. Whatever is not the name, the mark or the
            // bar is taken as the percent, so a further text on the row would end up there.
            for (const text &t : all) {
                if (t.y != y)
                    continue;
                if (t.letters == rows[r].name)
                    name = &t;
                else if (t.letters == "#")
                    mark = &t;
                else if (t.letters.front() == '[')
                    bar = &t;
                else
                    percent = &t;
            }
            // All four must be found before the checks below follow the pointers.
            ASSERT_TRUE(name && mark && bar && percent) << r;
            EXPECT_EQ(name->x, 48);
            EXPECT_EQ(name->colour, 144u);
            EXPECT_EQ(bar->x, 96);
            EXPECT_EQ(bar->colour, 144u);
            // An opening bracket, 16 cells and a closing bracket.
            ASSERT_EQ(bar->letters.size(), 18u);
            // The bar starts at 96 and its bracket takes the first 8, so cell 0 is letter 1. A
            // mark at 176, cell 9, gives (176 - 96) / 8 = 10. That letter must be the bar's first
            // blank, so that the mark does not overlap a bar letter.
            const auto gap = static_cast<size_t>((mark->x - 96) / 8);
            EXPECT_EQ(bar->letters[gap], ' ');
            EXPECT_EQ(bar->letters.find(' '), gap);
            EXPECT_EQ(bar->letters.back(), ']');
            if (rows[r].mark_x >= 0) {
                EXPECT_EQ(mark->x, rows[r].mark_x);
            }
            EXPECT_EQ(mark->colour, 240u);
            EXPECT_EQ(percent->letters, rows[r].percent);
            EXPECT_EQ(percent->x + 8 * static_cast<int32_t>(percent->letters.size()), 288);
            EXPECT_EQ(percent->colour, 144u);
        }
        const text back = drawn("BACK");
        EXPECT_EQ(back.x, 48);
        EXPECT_EQ(back.y, 112);
        EXPECT_EQ(back.colour, 240u);
    }
}

TEST_F(steering_pages, accept_or_back_leave_the_input_test_at_its_steering_line)
{
    for (uint32_t action : {menu_accept, menu_back}) {
        on(page_input_test, 0);
        frame(action);
        EXPECT_EQ(menu.page, page_steering) << action;
        // Item 8 is the INPUT TEST line of STEERING, the one that opens this page.
        EXPECT_EQ(menu.item, 8) << action;
        EXPECT_FALSE(shows("INPUT TEST")) << action;
    }
    // left, right or start keep the page
    on(page_input_test, 0);
    frame(menu_left | menu_right | menu_start);
    EXPECT_EQ(menu.page, page_input_test);
}

TEST_F(steering_pages, the_wheel_set_up_shows_its_steps_and_the_host_takes_them)
{
    // Opened through the menu rather than with on, so that the accept itself sets the step to 0.
    on(page_steering, 7);
    frame(menu_accept);
    ASSERT_EQ(console_wheel_setup_step(), 0);
    const char *names[6] = {"WHEEL", "GAS", "BRAKE", "SHIFT UP", "SHIFT DOWN", "START"};
    struct hint_case { const char *hint; int32_t x; };
    // Each x centres its hint at 8 per letter: "PRESS START" has 11 letters, so (320 - 88) / 2 =
    // 116.
    const hint_case hints[6] = {
        {"TURN THE WHEEL LEFT", 84}, {"PRESS THE GAS AND LET GO", 64}, {"PRESS THE BRAKE AND LET GO", 56},
        {"PRESS SHIFT UP", 104},     {"PRESS SHIFT DOWN", 96},         {"PRESS START", 116},
    };
    for (int32_t step = 0; step < 6; step++) {
        SCOPED_TRACE(step);
        // the page takes no actions: the host reports the steps
        frame(menu_back | menu_accept | menu_up | menu_down | menu_left | menu_right | menu_start);
        EXPECT_EQ(menu.page, page_wheel_setup);
        EXPECT_EQ(menu.wheel_step, step);
        const text heading = drawn("SET UP WHEEL");
        EXPECT_EQ(heading.y, 32);
        EXPECT_EQ(heading.scale, 2);
        // Counts the steps marked as done. The nth OK must stand on the nth row, so the marks fill
        // from the top without gaps, and their number equals the current step.
        int oks = 0;
        for (const text &t : texts())
            if (t.letters == "OK") {
                EXPECT_EQ(t.x, 256);
                EXPECT_EQ(t.y, 56 + 14 * oks);
                EXPECT_EQ(t.colour, 144u);
                oks++;
            }
        EXPECT_EQ(oks, step);
        for (int32_t i = 0; i < 6; i++) {
            const text name = drawn(names[i]);
            EXPECT_EQ(name.x, 48);
            EXPECT_EQ(name.y, 56 + 14 * i);
            EXPECT_EQ(name.colour, i == step ? 240u : 144u);
        }
        const text hint = drawn(hints[step].hint);
        EXPECT_EQ(hint.x, hints[step].x);
        EXPECT_EQ(hint.y, 154);
        EXPECT_EQ(hint.colour, 240u);
        const text cancels = drawn("ESCAPE CANCELS");
        EXPECT_EQ(cancels.x, 104);
        EXPECT_EQ(cancels.y, 182);
        EXPECT_EQ(cancels.colour, 144u);
        EXPECT_EQ(rectangles().back().height, 224);
        // The host's report is what moves the page on; the seven actions sent above left the step
        // unchanged.
        console_wheel_setup_took();
    }
    // the sixth step taken opens the input test
    EXPECT_EQ(menu.page, page_input_test);
    EXPECT_EQ(menu.item, 0);
    frame(0);
    EXPECT_TRUE(shows("INPUT TEST"));

    // a cancel goes back to STEERING at its SET UP WHEEL line
    on(page_steering, 7);
    frame(menu_accept);
    // One step is taken first, so the cancel is tried in the middle of the set-up.
    console_wheel_setup_took();
    console_wheel_setup_cancel();
    EXPECT_EQ(menu.page, page_steering);
    EXPECT_EQ(menu.item, 7);
    frame(0);
    EXPECT_EQ(drawn("SET UP WHEEL").colour, 240u);
}

TEST_F(steering_pages, controls_moves_between_the_player_line_the_columns_defaults_and_back)
{
    struct move_case { int32_t from; uint32_t action; int32_t to; };
    // Item 0 is the player line, 1 to 5 the left column, 6 to 10 the right, 11 DEFAULTS and 12
    // BACK. Left and right change column by 5, so 3 and 8 are neighbours. Leaving a column at the
    // bottom leads to the item under it, 5 to 11 and 10 to 12, and down from either of those
    // returns to 0.
    const move_case cases[] = {
        {0, menu_up, 11},  {1, menu_up, 0},    {6, menu_up, 0},     {3, menu_up, 2},     {9, menu_up, 8},
        {11, menu_up, 5},  {12, menu_up, 10},  {0, menu_down, 1},   {2, menu_down, 3},   {7, menu_down, 8},
        {5, menu_down, 11}, {10, menu_down, 12}, {11, menu_down, 0}, {12, menu_down, 0},
        {3, menu_left, 8}, {8, menu_right, 3}, {1, menu_right, 6},  {10, menu_left, 5},
        {11, menu_right, 12}, {12, menu_left, 11},
        // up and down together: up only; up and left: up only
        {3, menu_up | menu_down, 2}, {0, menu_up | menu_down, 11}, {4, menu_up | menu_left, 3},
        {4, menu_down | menu_right, 5},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.action);
        on(page_controls, c.from);
        menu.controls_player = 0;
        frame(c.action);
        EXPECT_EQ(menu.page, page_controls);
        EXPECT_EQ(menu.item, c.to);
        EXPECT_EQ(menu.controls_player, 0);
    }
    // on the player line left and right toggle the player
    on(page_controls, 0);
    const struct { uint32_t action; int32_t player; } toggles[] = {{menu_right, 1}, {menu_right, 0}, {menu_left, 1}, {menu_left, 0}};
    // The player is not reset between these frames, so each toggle starts from the result of the
    // one before.
    for (const auto &t : toggles) {
        frame(t.action);
        EXPECT_EQ(menu.controls_player, t.player);
        EXPECT_EQ(menu.item, 0);
        EXPECT_EQ(console_controls_player(), t.player);
    }
}

TEST_F(steering_pages, controls_draws_the_player_the_ten_controls_defaults_and_back)
{
    on(page_controls, 7);
    // The player is counted from 0, so 1 is drawn as PLAYER 2.
    menu.controls_player = 1;
    frame(0);
    const text heading = drawn("CONTROLS");
    EXPECT_EQ(heading.y, 14);
    EXPECT_EQ(heading.scale, 2);
    EXPECT_EQ(heading.x, (320 - 128) / 2);
    EXPECT_EQ(heading.colour, 256u);
    const text player = drawn("< PLAYER 2 >");
    EXPECT_EQ(player.x, (320 - 96) / 2);
    EXPECT_EQ(player.y, 38);
    EXPECT_EQ(player.colour, 144u);
    // Five controls to a column, 30 rows apart from y 58. Control 6 is the second of the right
    // column: x 172, y 58 + 30 = 88.
    const struct { const char *name; int32_t x, y; } places[] = {
        {"STEER LEFT", 28, 58}, {"STEER RIGHT", 28, 88}, {"GAS", 28, 118},    {"BRAKE", 28, 148},   {"SHIFT UP", 28, 178},
        {"SHIFT DOWN", 172, 58}, {"MUSIC", 172, 88},      {"SONG <<", 172, 118}, {"SONG >>", 172, 148}, {"START", 172, 178},
    };
    for (int32_t n = 0; n < 10; n++) {
        SCOPED_TRACE(places[n].name);
        const text t = drawn(places[n].name);
        EXPECT_EQ(t.x, places[n].x);
        EXPECT_EQ(t.y, places[n].y);
        // Control n is menu item n + 1, because item 0 is the player line; item 7 therefore lights
        // control 6.
        EXPECT_EQ(t.colour, n == 6 ? 240u : 144u);
        // the host draws the control's keys 10 rows under its name
        int32_t x = 0, y = 0;
        ASSERT_TRUE(console_controls_place(n, &x, &y));
        EXPECT_EQ(x, places[n].x);
        EXPECT_EQ(y, places[n].y + 10);
    }
    const text defaults = drawn("DEFAULTS");
    EXPECT_EQ(defaults.x, 28);
    EXPECT_EQ(defaults.y, 210);
    const text back = drawn("BACK");
    EXPECT_EQ(back.x, 172);
    EXPECT_EQ(back.y, 210);
    EXPECT_EQ(rectangles().back().height, 224);
    on(page_controls, 0);
    frame(0);
    EXPECT_EQ(drawn("< PLAYER 2 >").colour, 240u);
    on(page_controls, 12);
    frame(0);
    EXPECT_EQ(drawn("BACK").colour, 240u);
    EXPECT_EQ(drawn("DEFAULTS").colour, 144u);
}

TEST_F(steering_pages, accept_on_a_control_waits_for_its_key_from_the_next_frame_on)
{
    on(page_controls, 3);
    frame(menu_accept);
    // Holds the control's number, not the menu item: item 3 less 1 is 2, GAS.
    EXPECT_EQ(menu.control_waiting, 2);
    EXPECT_EQ(console_controls_waiting(), 2);
    EXPECT_TRUE(texts().empty());  // nothing drawn that frame
    EXPECT_TRUE(rectangles().empty());
    int32_t x = 0, y = 0;
    EXPECT_FALSE(console_controls_place(2, &x, &y));  // no keys drawn while waiting

    frame(menu_down | menu_accept);
    const std::vector<text> all = texts();
    // The count is asserted before the texts are indexed, and it also shows that the other nine
    // controls, DEFAULTS and BACK are not drawn during the wait.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].letters, "CONTROLS");
    EXPECT_EQ(all[0].y, 14);
    EXPECT_EQ(all[0].colour, 256u);
    EXPECT_EQ(all[1].letters, "GAS");
    EXPECT_EQ(all[1].x, 28);
    EXPECT_EQ(all[1].y, 118);
    EXPECT_EQ(all[1].colour, 240u);
    EXPECT_EQ(all[2].letters, "PRESS A KEY OR BUTTON");
    EXPECT_EQ(all[2].x, (320 - 168) / 2);
    EXPECT_EQ(all[2].y, 210);
    EXPECT_EQ(all[2].colour, 256u);
    EXPECT_EQ(rectangles().size(), 1u);
    EXPECT_EQ(menu.item, 3);  // the actions were not taken

    // the host bound it: the page is back, at the same control
    console_controls_bound();
    frame(0);
    EXPECT_EQ(menu.control_waiting, -1);
    EXPECT_EQ(drawn("GAS").colour, 240u);
    EXPECT_TRUE(shows("STEER LEFT"));

    // a control of the right column waits in its own place
    on(page_controls, 9);
    frame(menu_accept);
    // The second frame is needed because the accept frame draws nothing.
    frame(0);
    EXPECT_EQ(drawn("SONG >>").x, 172);
    EXPECT_EQ(drawn("SONG >>").y, 148);
    console_controls_bound();
}

TEST_F(steering_pages, controls_defaults_asks_the_host_and_back_goes_to_options)
{
    on(page_controls, 11);
    frame(menu_accept);
    EXPECT_EQ(menu.defaults_requested, 1);
    EXPECT_EQ(menu.page, page_controls);
    EXPECT_TRUE(shows("DEFAULTS"));
    // The request is handed over once: the first call returns true and clears it, so the second
    // returns false.
    EXPECT_TRUE(console_controls_defaults());
    EXPECT_FALSE(console_controls_defaults());
    // accept on the player line does nothing
    on(page_controls, 0);
    frame(menu_accept);
    // -1 means that no control is waiting.
    EXPECT_EQ(menu.control_waiting, -1);
    EXPECT_EQ(menu.defaults_requested, 0);
    EXPECT_EQ(menu.controls_player, 0);
    on(page_controls, 12);
    frame(menu_accept);
    EXPECT_EQ(menu.page, page_options);
    EXPECT_EQ(menu.item, 6);
    // The page is left before drawing, so this frame stays empty; OPTIONS has not been drawn yet.
    EXPECT_TRUE(texts().empty());
    EXPECT_TRUE(rectangles().empty());
}

}  // namespace
