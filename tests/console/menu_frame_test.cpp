// The menus' frame: the title page's PRESS START, the main page and & BRAMBLE, the music, the
// shared up/down moves, the credit line under the title's first picture, the LAN room's pull
// and the hand-over to every page with back from each.
#include <gtest/gtest.h>

#include "console/console_host.h"
#include "console/network_menu.h"
#include "menu_fixture.h"

namespace {

using namespace menu_pages;

// Handler numbers that put_object writes into a slot of screen 1, so that the frame takes the slot
// for the title object or for one of the title's pictures.
constexpr uint32_t title_handler = 185, picture_handler = 196;

using menu_frame = menu_fixture;

// The 48 frames cover one and a half periods of 32: counts 1 to 15 show the text, 16 to 31 hide
// it, 32 to 47 show it again and 48 hides it.
TEST_F(menu_frame, press_start_blinks_16_frames_shown_and_16_hidden_at_116_186)
{
    std::vector<bool> shown;
    for (int f = 0; f < 48; f++) {
        EXPECT_EQ(frame(0), 0);
        shown.push_back(shows("PRESS START"));
    }
    // blink counts 1, 2, ...: shown while its bit 4 is clear
    for (int f = 0; f < 48; f++)
        EXPECT_EQ(shown[f], ((f + 1) & 16) == 0) << f;
    // The loop leaves the count at 48, inside a hidden stretch. From 0 the next frame counts 1, so
    // drawn() finds the text instead of failing.
    menu.blink = 0;
    frame(0);
    const text t = drawn("PRESS START");
    // Eleven letters of 8 pixels make 88, and (320 - 88) / 2 = 116.
    EXPECT_EQ(t.x, 116);
    EXPECT_EQ(t.y, 186);
    EXPECT_EQ(t.scale, 1);
    EXPECT_EQ(t.colour, 240u);
    EXPECT_TRUE(queued().empty());
}

TEST_F(menu_frame, accept_or_start_on_the_title_page_by_mode)
{
    // Three outcomes: the title mode opens the main page and queues 78; the presentation, the demo
    // race and the ranking open it too, but answer 7 and queue nothing; power on and restart leave
    // the page closed. The last case shows that back, up and left do not open it.
    const struct { int32_t mode; uint32_t action; int32_t result; bool opens; std::vector<uint8_t> sounds; } cases[] = {
        {mode_title, menu_accept, 0, true, {78}},
        {mode_title, menu_start, 0, true, {78}},
        {mode_car_presentation, menu_start, 7, true, {}},
        {mode_demo_race, menu_accept, 7, true, {}},
        {mode_ranking, menu_start, 7, true, {}},
        {mode_power_on, menu_start, 0, false, {}},
        {mode_restart, menu_accept, 0, false, {}},
        {mode_title, menu_back | menu_up | menu_left, 0, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        reset_menu();
        // Not 0, so that opening the main page, which puts the item on its first line, can be told
        // from leaving the item alone.
        menu.item = 3;
        EXPECT_EQ(frame(c.action, c.mode), c.result);
        EXPECT_EQ(menu.page, c.opens ? page_main : page_title);
        EXPECT_EQ(menu.item, c.opens ? 0 : 3);
        EXPECT_EQ(queued(), c.sounds);
        EXPECT_EQ(console.actions, 0u);  // taken whatever the mode
    }
}

TEST_F(menu_frame, mode_6_puts_the_menu_on_its_title_page_keeping_the_item)
{
    // Page and music start with values the frame has to change. With music_started back at 0, the
    // next page opened in the title mode starts the song again.
    menu.page = page_options;
    menu.item = 4;
    menu.music_started = 1;
    EXPECT_EQ(frame(menu_accept, mode_play), 0);
    EXPECT_EQ(menu.page, page_title);
    EXPECT_EQ(menu.item, 4);
    EXPECT_EQ(menu.music_started, 0);
    EXPECT_TRUE(texts().empty());
}

TEST_F(menu_frame, the_main_page_s_six_lines_and_shade)
{
    menu.page = page_main;
    menu.music_started = 1;
    menu.item = 2;
    frame(0);
    const std::vector<text> t = texts();
    ASSERT_EQ(t.size(), 6u);
    for (int i = 0; i < 6; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(t[i].letters, menu_items[i]);
        EXPECT_EQ(t[i].y, 124 + 13 * i);
        // Each line is centred by its own length at 8 pixels a letter: "ARCADE" is 48 wide and
        // starts at (320 - 48) / 2 = 136.
        EXPECT_EQ(t[i].x, (320 - 8 * static_cast<int32_t>(t[i].letters.size())) / 2);
        EXPECT_EQ(t[i].colour, i == 2 ? 240u : 144u);
    }
    const std::vector<rectangle> r = rectangles();
    ASSERT_EQ(r.size(), 1u);
    // widest 72 ("2 PLAYERS"): (320 - 72) / 2 - 24 = 100, 72 + 48 wide, 13 x 6 + 11 high
    EXPECT_EQ(r[0].x, 100);
    // Eight rows above the first line at 124. With a height of 89 the shade ends at 205, while the
    // last line starts at 124 + 13 x 5 = 189.
    EXPECT_EQ(r[0].y, 116);
    EXPECT_EQ(r[0].width, 120);
    EXPECT_EQ(r[0].height, 89);
    // Bit 11 of the entry's word 0: rectangles() accepts 0x330A with or without it, so 1 means the
    // entry holds 0x3B0A.
    EXPECT_EQ(r[0].shade, 1);
}

TEST_F(menu_frame, without_2_players_five_lines_and_the_network_page_s_four)
{
    console_offer_two_players(0);
    menu.page = page_main;
    menu.music_started = 1;
    frame(0);
    std::vector<std::string> lines;
    for (const text &t : texts())
        lines.push_back(t.letters);
    EXPECT_EQ(lines, (std::vector<std::string>{"ARCADE", "NETWORK", "& BRAMBLE", "OPTIONS", "EXIT"}));
    ASSERT_EQ(rectangles().size(), 1u);
    EXPECT_EQ(rectangles()[0].width, 120);   // "& BRAMBLE" is as wide
    // One line fewer takes 13 rows off the six-line shade: 13 x 5 + 11 = 76.
    EXPECT_EQ(rectangles()[0].height, 76);
    EXPECT_EQ(menu_line_count, 5);
    // menu_lines gives each visible line's index in the full list. With 2 PLAYERS (1) left out,
    // the second visible line stands for 2, NETWORK, so a choice must go through this table and
    // not use the visible position.
    EXPECT_EQ(std::vector<int32_t>(menu_lines, menu_lines + 5), (std::vector<int32_t>{0, 2, 3, 4, 5}));
    EXPECT_EQ(network_line_count, 4);
    // The network page drops its index 3, and its last line, index 4, moves up to the fourth
    // place.
    EXPECT_EQ(std::vector<int32_t>(network_lines, network_lines + 4), (std::vector<int32_t>{0, 1, 2, 4}));
    EXPECT_EQ(console_network_players(), 1);
    console_offer_two_players(1);
    // After the offer is made again, one frame has both pages at their full length, so the counts
    // follow the setting during a run.
    frame(0);
    EXPECT_EQ(menu_line_count, 6);
    EXPECT_EQ(network_line_count, 5);
}

TEST_F(menu_frame, up_and_down_wrap_on_every_page_with_lines)
{
    // Line counts with two players offered, as reset_menu leaves it; the network page would
    // otherwise have 4. INPUT TEST has a single line, so its moves all end on 0.
    const struct { int32_t page, lines; } pages[] = {
        {page_main, 6}, {page_bramble, 5}, {page_options, 10}, {page_time, 7}, {page_sound_test, 2},
        {page_video, 7}, {page_steering, 10}, {page_network, 5}, {page_sound, 6}, {page_input_test, 1},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.page);
        // On the main page's 6 lines, up from 0 gives 5 and down from 5 gives 0. With both actions
        // from 0, up wraps to 5 and down wraps back to 0.
        const struct { int32_t from; uint32_t action; int32_t to; } moves[] = {
            {0, menu_up, p.lines - 1}, {p.lines - 1, menu_down, 0}, {0, menu_down, p.lines > 1 ? 1 : 0},
            {p.lines - 1, menu_up, p.lines > 1 ? p.lines - 2 : 0},
            {0, menu_up | menu_down, 0},  // up first, then down
        };
        for (const auto &m : moves) {
            menu.page = p.page;
            menu.item = m.from;
            menu.music_started = 1;
            frame(m.action);
            EXPECT_EQ(menu.page, p.page);
            EXPECT_EQ(menu.item, m.to) << m.from << " " << m.action;
        }
    }
}

TEST_F(menu_frame, an_item_past_the_page_s_lines_is_brought_back_to_its_last)
{
    menu.page = page_bramble;
    menu.item = 9;
    menu.music_started = 1;
    frame(0);
    // The item is corrected without any action and before the lines are drawn: 9 becomes 4, the
    // last of five, and BACK has the chosen line's colour in the same frame.
    EXPECT_EQ(menu.item, 4);
    EXPECT_EQ(drawn("BACK").colour, 240u);
}

TEST_F(menu_frame, the_main_page_s_choices)
{
    // ARCADE answers the same whether or not the title is opening. NETWORK and OPTIONS open their
    // page either way, but answer 0 while the title object is in state 1 and 7 once it is in state
    // 2. & BRAMBLE answers 0 even in state 2.
    const struct { int32_t item; uint32_t action; int32_t result, page; bool opening; } cases[] = {
        {0, menu_accept, start_arcade, page_title, true},
        {0, menu_start, start_arcade, page_title, false},
        {1, menu_start, start_two_players, page_title, true},
        {2, menu_accept, 0, page_network, true},
        {2, menu_accept, 7, page_network, false},
        {3, menu_start, 0, page_bramble, false},
        {4, menu_accept, 0, page_options, true},
        {4, menu_start, 7, page_options, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        reset_menu();
        use_screen(0);
        // The same slot is written in each case, so the new state replaces the one before and a
        // second title object never stands beside it.
        put_object(3, title_handler, c.opening ? 1 : 2);
        menu.page = page_main;
        menu.item = c.item;
        // With the music marked as started the queue holds only the choice's 78; otherwise the
        // page's first frame would queue the song as well.
        menu.music_started = 1;
        EXPECT_EQ(frame(c.action), c.result);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.item, 0);
        EXPECT_EQ(queued(), (std::vector<uint8_t>{78}));
        EXPECT_EQ(console.quit_requested, 0);
    }
    // without a title object, nothing is opening
    reset_menu();
    use_screen(0);
    menu.page = page_main;
    menu.item = 4;
    menu.music_started = 1;
    // The same choice answered 0 with a title object in state 1, so a missing object counts like
    // one past its opening.
    EXPECT_EQ(frame(menu_accept), 7);
}

TEST_F(menu_frame, exit_asks_the_host_to_stop)
{
    menu.page = page_main;
    menu.item = 5;
    menu.music_started = 1;
    // The answer is 0 and the page stays, so the caller learns of the exit from the quit request
    // and not from the frame's result.
    EXPECT_EQ(frame(menu_accept), 0);
    EXPECT_EQ(console.quit_requested, 1);
    EXPECT_TRUE(console_quit_requested());
    EXPECT_EQ(menu.page, page_main);
}

TEST_F(menu_frame, back_on_the_main_page_fades_the_music_out_and_shows_the_title_page)
{
    menu.page = page_main;
    menu.item = 3;
    menu.music_started = 1;
    EXPECT_EQ(frame(menu_back), 0);
    EXPECT_EQ(menu.page, page_title);
    EXPECT_EQ(menu.item, 0);
    EXPECT_EQ(menu.music_started, 0);
    // The frame finds this byte through music_fade_addresses, whose first entry belongs to screen
    // 1; the second screen's byte is 0x100 further on.
    EXPECT_EQ(zeb_read8(music_fade_byte), 32);  // the sequence player's fade speed
    EXPECT_EQ(queued(), (std::vector<uint8_t>{78}));
}

TEST_F(menu_frame, the_menu_music_starts_with_the_first_page_after_the_title_page_and_once)
{
    // The frame that opens the main page still ran the title page, so it queues only the choice's
    // 78. The song comes with the next frame, which also sets music_started and so keeps later
    // frames from queueing it again.
    frame(menu_accept);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{78}));
    EXPECT_EQ(menu.music_started, 0);
    frame(0);
    // The song's code is the top byte of its table word: the fixture stores 0x41012345, which
    // gives 0x41.
    EXPECT_EQ(queued(), (std::vector<uint8_t>{first_song}));
    EXPECT_EQ(menu.music_started, 1);
    frame(menu_down);
    EXPECT_EQ(queued(), (std::vector<uint8_t>{78}));
    // left and right make no sound on the main page
    frame(menu_left | menu_right);
    EXPECT_TRUE(queued().empty());
    // outside the title mode the pages wait
    frame(menu_down, mode_car_presentation);
    EXPECT_TRUE(queued().empty());
    // Still 1 from the menu_down in the title mode; the one sent in the presentation mode moved
    // nothing.
    EXPECT_EQ(menu.item, 1);
    EXPECT_TRUE(texts().empty());
}

TEST_F(menu_frame, bramble_s_lines_start_their_kinds)
{
    // Accept or start on a kind answers its start code and returns the menu to the title page.
    // Leaving by BACK or the back action lands on item 3 of the main page, the line that opens &
    // BRAMBLE.
    const struct { int32_t item; uint32_t action; int32_t result, page, to; } cases[] = {
        {0, menu_accept, start_classic, page_title, 0},
        {1, menu_start, start_time_attack, page_title, 0},
        {2, menu_accept, start_full, page_title, 0},
        {3, menu_start, start_reverse, page_title, 0},
        {4, menu_start, 0, page_bramble, 4},  // start on BACK does nothing
        {4, menu_accept, 0, page_main, 3},
        {1, menu_back, 0, page_main, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        reset_menu();
        menu.page = page_bramble;
        menu.item = c.item;
        menu.music_started = 1;
        EXPECT_EQ(frame(c.action), c.result);
        EXPECT_EQ(menu.page, c.page);
        EXPECT_EQ(menu.item, c.to);
        // The sound comes in all these cases, even for start on BACK, where page and item stay as
        // they were.
        EXPECT_EQ(queued(), (std::vector<uint8_t>{78}));
    }
    // without 2 PLAYERS, & BRAMBLE is the main page's third line
    reset_menu();
    console_offer_two_players(0);
    menu.page = page_bramble;
    menu.music_started = 1;
    frame(menu_back);
    EXPECT_EQ(menu.page, page_main);
    EXPECT_EQ(menu.item, 2);
}

TEST_F(menu_frame, bramble_s_list)
{
    menu.page = page_bramble;
    menu.item = 1;
    menu.music_started = 1;
    frame(0);
    const std::vector<text> t = texts();
    ASSERT_EQ(t.size(), 5u);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(t[i].letters, deluxe_items[i]);
        EXPECT_EQ(t[i].y, 124 + 13 * i);
        EXPECT_EQ(t[i].colour, i == 1 ? 240u : 144u);
    }
    // widest 88 ("TIME ATTACK"): x 116 - 24
    ASSERT_EQ(rectangles().size(), 1u);
    EXPECT_EQ(rectangles()[0].x, 92);
    // The widest line plus 24 on each side: 88 + 48 = 136.
    EXPECT_EQ(rectangles()[0].width, 136);
    EXPECT_EQ(rectangles()[0].height, 76);
}

TEST_F(menu_frame, the_title_is_held_by_the_main_page_and_kept_in_its_first_state_by_the_others)
{
    uint8_t *title = put_object(7, title_handler, 1);
    // A value other than the 16 a holding page writes, so that a page leaving the title object
    // alone can be told from one holding it.
    write8(title + 0x10, 30);
    menu.music_started = 1;
    for (int32_t page : {page_main, page_bramble}) {
        menu.page = page;
        write16(screen + game_mode_layout::mode_timer, 100);
        frame(0);
        // The timer is put back to 450 on each frame, so the title mode's running step does not
        // run out while a page is open.
        EXPECT_EQ(read16(screen + game_mode_layout::mode_timer), 450);
        EXPECT_EQ(read8(title + 0x10), 30);
    }
    menu.page = page_options;
    write16(screen + game_mode_layout::mode_timer, 100);
    frame(0);
    EXPECT_EQ(read16(screen + game_mode_layout::mode_timer), 450);
    // The options page writes 16 here and 0 in the next byte on each frame, which keeps the object
    // in state 1. The main page and & BRAMBLE leave both to the object, so the title plays on
    // behind them.
    EXPECT_EQ(read8(title + 0x10), 16);
    EXPECT_EQ(read8(title + 0x11), 0);
    // past its first state the title object goes on; outside the running step nothing is held
    write8(title + 0x0C, 2);
    write8(title + 0x10, 5);
    frame(0);
    EXPECT_EQ(read8(title + 0x10), 5);
    write8(screen + game_mode_layout::mode_step, 3);
    write16(screen + game_mode_layout::mode_timer, 100);
    frame(0);
    EXPECT_EQ(read16(screen + game_mode_layout::mode_timer), 100);
}

TEST_F(menu_frame, the_credit_line_under_the_title_s_first_picture_once_it_shows)
{
    put_object(2, picture_handler, 0, 0);      // not set up yet
    put_object(4, picture_handler, 1, 1);      // another picture
    // The search has to pass slots 2 and 4 to reach this one: the handler alone is not enough, the
    // state must not be 0 and the list index must be 0.
    uint8_t *o = put_object(9, picture_handler, 1, 0);
    write16(o + object_layout::screen_x, 140);
    write16(o + object_layout::screen_y, 180);
    frame(0);
    // "VELMORA 1.4.3" is 104 wide: centred on 140, six rows below 180
    const text t = drawn("VELMORA 1.4.3");
    EXPECT_EQ(t.x, 88);
    EXPECT_EQ(t.y, 186);
    EXPECT_EQ(t.colour, 144u);
    EXPECT_EQ(t.scale, 1);
    EXPECT_EQ(texts().front().letters, "VELMORA 1.4.3");  // before the page
    menu.music_started = 1;
    // JOIN and ROOM give way to NETWORK within their frame because there is no LAN session, yet
    // the credit line is drawn in that frame too.
    const struct { int32_t page; bool shown; } pages[] = {
        {page_main, true}, {page_bramble, true}, {page_network, true}, {page_name, true}, {page_join, true},
        {page_room, true}, {page_options, false}, {page_time, false}, {page_sound, false}, {page_controls, false},
    };
    for (const auto &p : pages) {
        menu.page = p.page;
        frame(0);
        EXPECT_EQ(shows("VELMORA 1.4.3"), p.shown) << p.page;
    }
    menu.page = page_main;
    // Page and picture are unchanged here, so the mode alone decides: restart hides the credit
    // line and ranking shows it.
    EXPECT_EQ(frame(0, mode_restart), 0);
    EXPECT_FALSE(shows("VELMORA 1.4.3"));
    frame(0, mode_ranking);
    EXPECT_TRUE(shows("VELMORA 1.4.3"));
    write8(o + 0x0C, 0);
    frame(0);
    EXPECT_FALSE(shows("VELMORA 1.4.3"));
}

// Every page other than the main ones: its frame draws it, and back leaves it.
TEST_F(menu_frame, every_page_is_handed_its_frame_and_back_leaves_it)
{
    struct page_case {
        int32_t page;
        const char *heading;
        int32_t back_page, back_item;
        std::vector<uint8_t> back_sounds;
    };
    const page_case cases[] = {
        {page_steering, "STEERING", page_options, 6, {}},
        {page_input_test, "INPUT TEST", page_steering, 8, {}},
        {page_controls, "CONTROLS", page_options, 6, {}},
        {page_network, "NETWORK", page_main, 2, {}},
        {page_name, "NAME", page_network, 2, {}},  // the page leaves on its own
        {page_time, "TIME", page_options, 6, {}},
        {page_video, "VIDEO", page_options, 6, {}},
        {page_sound, "SOUND", page_options, 6, {}},
        {page_sound_test, "SOUND TEST", page_options, 6, {31}},
        {page_options, "OPTIONS", page_main, 4, {}},
    };
    for (const page_case &c : cases) {
        SCOPED_TRACE(c.page);
        reset_menu();
        menu.music_started = 1;
        menu.options_item = 6;
        menu.page = c.page;
        frame(0);
        EXPECT_TRUE(shows(c.heading));
        EXPECT_EQ(menu.page, c.page);
        // None of the expected back items is 0, so the item read after back must have been set by
        // leaving the page.
        menu.item = 0;
        frame(menu_back);
        EXPECT_EQ(menu.page, c.back_page);
        EXPECT_EQ(menu.item, c.back_item);
        // Back is silent on these pages, unlike on the main page and & BRAMBLE, which queue 78;
        // only SOUND TEST queues a code, 31, as it is left.
        EXPECT_EQ(queued(), c.back_sounds);
        EXPECT_FALSE(shows(c.heading));  // left before drawing
    }
}

TEST_F(menu_frame, the_network_pages_draw_in_their_own_colours)
{
    menu.music_started = 1;
    for (int32_t page : {page_network, page_name, page_join, page_room}) {
        menu.page = page;
        frame(0);
        EXPECT_EQ(std::vector<uint16_t>(colours, colours + 3), (std::vector<uint16_t>{224, 192, 224})) << page;
    }
    // Coming straight from a network page, OPTIONS must put the common colours back: 144 for plain
    // lines, 240 for the chosen one and 256 for headings.
    menu.page = page_options;
    frame(0);
    EXPECT_EQ(std::vector<uint16_t>(colours, colours + 3), (std::vector<uint16_t>{144, 240, 256}));
}

TEST_F(menu_frame, a_waiting_control_and_the_wheel_set_up_take_no_actions)
{
    uint8_t *title = put_object(0, title_handler, 1);
    menu.music_started = 1;
    menu.page = page_controls;
    menu.control_waiting = 3;
    menu.item = 4;
    // Back would leave this page for OPTIONS if no control were waiting. While one is, the page,
    // the item and the waiting control all stay as they are.
    EXPECT_EQ(frame(menu_back | menu_down), 0);
    EXPECT_TRUE(shows("PRESS A KEY OR BUTTON"));
    EXPECT_EQ(menu.page, page_controls);
    EXPECT_EQ(menu.item, 4);
    EXPECT_EQ(menu.control_waiting, 3);
    EXPECT_EQ(read8(title + 0x10), 16);
    menu.page = page_wheel_setup;
    // A network page's colour left behind, to show that the wheel's set-up page sets the common
    // colours itself.
    colours[0] = 224;
    // Moved off 16 again, since the controls page has just written that value and the check below
    // would pass without the set-up page holding the title.
    write8(title + 0x10, 40);
    EXPECT_EQ(frame(menu_back | menu_up), 0);
    EXPECT_TRUE(shows("ESCAPE CANCELS"));
    EXPECT_EQ(menu.page, page_wheel_setup);
    EXPECT_EQ(colours[0], 144);
    EXPECT_EQ(read8(title + 0x10), 16);
}

TEST_F(menu_frame, without_a_lan_session_join_and_room_give_way_to_network)
{
    // no session: JOIN counts its BACK line alone and ROOM one line, and both leave at once
    menu.music_started = 1;
    const struct { int32_t page, network_item; } cases[] = {{page_join, 1}, {page_room, 0}};
    for (const auto &c : cases) {
        menu.page = c.page;
        // Past the single line each page has here, so the item read afterwards (1 for JOIN, 0 for
        // ROOM) must come from leaving the page.
        menu.item = 3;
        frame(menu_down);
        EXPECT_EQ(menu.page, page_network) << c.page;
        EXPECT_EQ(menu.item, c.network_item) << c.page;
        EXPECT_FALSE(shows("BACK")) << c.page;
    }
}

}  // namespace
