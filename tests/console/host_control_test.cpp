/*
 * Checks the calls through which a host program pauses, restarts and quits a game, passes on radio
 * buttons and actions, and runs the controls and wheel pages. The tests write the state directly,
 * as mode and step bytes in the screen records, car fields in work RAM and console globals such as
 * restart, menu, net and pick, then call one function and read its result or the state it changed.
 * That state outlives a call, so tests with several cases reset what the last case left before
 * going on.
 */
#include "console/console_host.h"
#include "console/host_control.h"
#include "console/lan_link.h"
#include "console/route_select.h"
#include "console/routes.h"
#include "console/side_map.h"
#include "console_fixture.h"
#include "game/race/player_car_record.h"

#include <gtest/gtest.h>

namespace {

namespace pl = player_car_layout;

// The globals outlive a test, so SetUp puts them at rest. two_players_offered, for instance, is
// turned off by the last test here and has to be offered again for the next one.
struct host_control : console_fixture {
    void SetUp() override
    {
        console_fixture::SetUp();
        restart = {};
        menu = {};
        radio_buttons = {};
        net.linked = 0;
        pick.running = 0;
        side.shown = 0;
        two_players_offered = 1;
    }
    void TearDown() override
    {
        net.linked = 0;
        restart = {};
        menu = {};
        console_fixture::TearDown();
    }
    // Seats count from 0. The mode is at +0x80 and the step at +0x82 of the seat's screen record;
    // these tests use mode 6 for the race, 7 for the entry invitation and 2 for a screen where
    // nobody races.
    static void play(unsigned seat, uint8_t mode, uint8_t step)
    {
        write8(work_ram(screen_records[seat] + 0x80), mode);
        write8(work_ram(screen_records[seat] + 0x82), step);
    }
    static uint8_t *car(unsigned seat) { return work_ram(screen_records[seat] + pl::screen_offset); }
    static uint8_t channel(unsigned seat) { return read8(car(seat) + pl::radio_channel); }
    // a live slot of seat's screen with the radio's button reader in the given state
    static void radio_reader(unsigned seat, uint8_t state)
    {
        // The reader is recognised by a live slot with handler 182, and its progress is the state
        // byte at +0x0C. Slot 5 is simply where the test places it.
        const uint32_t slot = slot_address(seat, 5);
        write8(work_ram(slot + object_layout::flags), object_layout::alive);
        write32(work_ram(slot + object_layout::handler), 182);
        write8(work_ram(slot + 0x0C), state);
    }
};

TEST_F(host_control, pause_follows_seat_0_s_racing_steps_alone)
{
    for (int step = 0; step < 30; step++) {
        SCOPED_TRACE(step);
        play(0, 6, static_cast<uint8_t>(step));
        // Racing is three separate ranges of steps, 5 to 8, 11, and 23 to 27. The loop runs past
        // both ends of each, so a step wrongly let in or left out is caught.
        const bool racing = (step >= 5 && step <= 8) || step == 11 || (step >= 23 && step <= 27);
        EXPECT_EQ(console_can_pause(), racing);
    }
    // Step 6 would allow a pause in mode 6, so this refusal shows that the mode is checked as well
    // as the step.
    play(0, 7, 6);  // the entry invitation counts its steps too
    EXPECT_FALSE(console_can_pause());
    play(0, 2, 0);
    play(1, 6, 6);  // seat 2 racing alone
    EXPECT_FALSE(console_can_pause());
}

// Pause and restart have different conditions. A LAN link refuses both, a running route select is
// checked here for pause, and a start_kind of 0 refuses the restart alone.
TEST_F(host_control, no_pause_in_a_route_select_or_a_lan_race_and_no_restart_after_a_lan_start)
{
    play(0, 6, 6);
    restart.start_kind = start_arcade;
    EXPECT_TRUE(console_can_pause());
    EXPECT_TRUE(console_can_restart());
    pick.running = 1;
    EXPECT_FALSE(console_can_pause());
    pick.running = 0;
    net.linked = 1;
    EXPECT_FALSE(console_can_pause());
    EXPECT_FALSE(console_can_restart());
    net.linked = 0;
    restart.start_kind = 0;
    EXPECT_TRUE(console_can_pause());
    EXPECT_FALSE(console_can_restart());
    console_restart_game();  // refused: nothing kept, nothing ended
    EXPECT_EQ(restart.pending, 0);
    EXPECT_EQ(console.end_game, 0);
}

// Both seats' cars and gears are stored whatever the start kind; keep_cars then tells which seats
// take them over, 1 for seat 0 alone and 3 for both in a two-player game.
TEST_F(host_control, restart_keeps_both_cars_and_the_goal_and_ends_both_games)
{
    play(0, 6, 24);
    write8(car(0) + pl::car_model, 5);
    write8(car(0) + pl::transmission, 1);
    write8(car(1) + pl::car_model, 2);
    write8(car(1) + pl::transmission, 0);
    for (int32_t kind : {start_arcade, start_two_players, start_reverse}) {
        SCOPED_TRACE(kind);
        // Both are cleared for each kind, or the pending flag and the end_game value of 3 from the
        // kind before would pass the checks by themselves.
        restart = {};
        console.end_game = 0;
        restart.start_kind = kind;
        console_restart_game();
        EXPECT_EQ(restart.cars[0], 5);
        EXPECT_EQ(restart.transmissions[0], 1);
        EXPECT_EQ(restart.cars[1], 2);
        EXPECT_EQ(restart.transmissions[1], 0);
        EXPECT_EQ(restart.reverse_goal, console_reverse_goal());
        EXPECT_EQ(restart.keep_cars, kind == start_two_players ? 3 : 1);
        EXPECT_EQ(restart.pending, 1);
        EXPECT_EQ(console.end_game, 3);
        EXPECT_EQ(restart.start_kind, kind);
    }
    console.end_game = 0;
    // Mode 2 is a state in which pausing is refused, yet quitting still ends the game, since
    // console_quit_game does not look at the mode.
    play(0, 2, 0);
    console_quit_game();  // no check
    EXPECT_EQ(console.end_game, 3);
}

// Two conditions have to hold together: the classic setting and mode 7 on seat 2's own screen.
TEST_F(host_control, seat_2_joins_a_classic_game_only_at_its_entry_invitation)
{
    play(1, 7, 0);
    EXPECT_FALSE(console_right_seat_joins());
    console.classic = 1;
    EXPECT_TRUE(console_right_seat_joins());
    play(1, 6, 0);
    EXPECT_FALSE(console_right_seat_joins());
}

// The sliding byte stays 0xFF throughout. At step 9, outside the racing steps, it no longer
// counts, and seat numbers 2 and -1 answer false instead of reading another record.
TEST_F(host_control, tyres_slide_only_while_the_seat_races)
{
    write8(car(1) + pl::sliding, 0xFF);
    play(1, 6, 5);
    EXPECT_TRUE(console_tyres_sliding(1));
    EXPECT_FALSE(console_tyres_sliding(0));
    play(1, 6, 9);
    EXPECT_FALSE(console_tyres_sliding(1));
    EXPECT_FALSE(console_tyres_sliding(2));
    EXPECT_FALSE(console_tyres_sliding(-1));
}

// One call of console_radio_buttons: the channel and buttons before it, then the buttons and
// channel it leaves. The buttons are passed by pointer, so the function can change what the game
// will see.
struct radio_case {
    uint8_t channel;
    uint8_t back, next;       // pressed now (nothing pressed at the last call)
    uint8_t back_out, next_out, channel_out;
};
// The game's own channels are 0 to 9 and the eleventh song is 10. A wrap sets channel 10 and
// reports both buttons as pressed; in the other rows the buttons leave as they came and the
// channel is not touched.
constexpr radio_case radio_cases[] = {
    {9, 0, 1, 1, 1, 10},  // song next at the last channel: the eleventh song
    {0, 1, 0, 1, 1, 10},  // song back at the first channel likewise
    {4, 0, 1, 0, 1, 4},   // elsewhere the game steps itself
    {9, 1, 1, 1, 1, 9},   // both at once: passed unchanged
    {0, 1, 1, 1, 1, 0},
};

TEST_F(host_control, the_song_buttons_wrap_through_the_eleventh_song_while_racing)
{
    for (const radio_case &c : radio_cases) {
        // The trace number packs the row into one figure: channel 9 with only next pressed gives 9
        // * 10 + 0 + 1 = 91.
        SCOPED_TRACE(int(c.channel) * 10 + c.back * 2 + c.next);
        // Clearing the last call's buttons makes each row's press a new edge; otherwise a button
        // pressed in two rows running would count as held.
        radio_buttons = {};
        play(0, 6, 6);
        write8(car(0) + pl::radio_channel, c.channel);
        uint8_t music = 0, back = c.back, next = c.next;
        console_radio_buttons(0, &music, &back, &next);
        EXPECT_EQ(back, c.back_out);
        EXPECT_EQ(next, c.next_out);
        EXPECT_EQ(channel(0), c.channel_out);
        EXPECT_EQ(music, 0);
    }
    // a button held from the last call is no edge
    radio_buttons = {};
    play(0, 6, 6);
    write8(car(0) + pl::radio_channel, 9);
    uint8_t music = 0, back = 0, next = 1;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(channel(0), 10);
    write8(car(0) + pl::radio_channel, 9);
    // The wrap in the first call set back to 1 through its pointer, so it has to be cleared here.
    // next is still 1 from that call, which is what makes it a held button.
    back = 0;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(channel(0), 9);
    // not racing: an edge changes nothing
    radio_buttons = {};
    play(0, 2, 0);
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(back, 0);
    EXPECT_EQ(channel(0), 9);
}

// With ALL SONGS on, a music press is turned into song next while the reader waits, so the radio
// steps on instead of leaving the button to the game. Between the parts radio_buttons is cleared
// to give a fresh edge.
TEST_F(host_control, all_songs_makes_the_music_button_step_to_the_next_song)
{
    play(0, 6, 6);
    console_window_settings.all_songs = 1;
    write8(car(0) + pl::radio_channel, 3);

    // no button reader: the button stays music
    uint8_t music = 1, back = 0, next = 0;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(music, 1);
    EXPECT_EQ(next, 0);

    // the reader waiting (state 0 or 1) and the radio not on its last channel: song next
    radio_buttons = {};
    radio_reader(0, 1);
    music = 1;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(music, 0);
    EXPECT_EQ(next, 1);
    EXPECT_EQ(channel(0), 3);
    // held: still song next, but no new edge
    music = 1;
    // next still holds the 1 written by the call before; without this reset the check below would
    // pass even if the held button were no longer translated.
    next = 0;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(music, 0);
    EXPECT_EQ(next, 1);

    // on the last channel the music button turns the radio off as the game does
    radio_buttons = {};
    write8(car(0) + pl::radio_channel, 9);
    music = 1;
    next = 0;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(music, 1);
    EXPECT_EQ(next, 0);

    // the reader past its set-up: channel 0, and the button is music again
    radio_buttons = {};
    // State 2 sends the channel from 6 back to 0 and leaves the music button alone, so the next
    // press reaches the game as music.
    radio_reader(0, 2);
    write8(car(0) + pl::radio_channel, 6);
    music = 1;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(channel(0), 0);
    EXPECT_EQ(music, 1);

    // without ALL SONGS the reader changes nothing
    radio_buttons = {};
    console_window_settings.all_songs = 0;
    radio_reader(0, 1);
    write8(car(0) + pl::radio_channel, 6);
    music = 1;
    console_radio_buttons(0, &music, &back, &next);
    EXPECT_EQ(music, 1);
    EXPECT_EQ(channel(0), 6);
}

// Places are given only while the controls page is open and no control is waiting for a key. The
// waiting control is likewise reported only on that page, and is -1 otherwise.
TEST_F(host_control, controls_page_places_and_waits)
{
    int32_t x = -1, y = -1;
    EXPECT_FALSE(console_controls_place(0, &x, &y));  // not on the page
    menu.page = page_controls;
    EXPECT_EQ(console_controls_waiting(), -1);
    ASSERT_TRUE(console_controls_place(0, &x, &y));
    EXPECT_EQ(x, 28);
    EXPECT_EQ(y, 68);
    // The wide setting takes effect on the layout once console_set_sides has run. Place 7 then
    // moves right by 108, from 172 to 280, while its y stays at 128.
    console_window_settings.wide = 5;
    console_set_sides();
    ASSERT_TRUE(console_controls_place(7, &x, &y));
    EXPECT_EQ(x, 172 + 108);
    EXPECT_EQ(y, 128);
    EXPECT_FALSE(console_controls_place(10, &x, &y));
    EXPECT_FALSE(console_controls_place(-1, &x, &y));
    menu.control_waiting = 3;
    EXPECT_EQ(console_controls_waiting(), 3);
    EXPECT_FALSE(console_controls_place(0, &x, &y));
    console_controls_bound();
    EXPECT_EQ(console_controls_waiting(), -1);
    menu.control_waiting = 4;
    menu.page = page_options;
    EXPECT_EQ(console_controls_waiting(), -1);

    menu.controls_player = 1;
    EXPECT_EQ(console_controls_player(), 1);
    // The request is used up by being read: the first call returns true and clears it, so the
    // defaults are applied once.
    menu.defaults_requested = 1;
    EXPECT_TRUE(console_controls_defaults());
    EXPECT_FALSE(console_controls_defaults());
}

// The set-up has six steps, 0 to 5. The loop takes five and leaves the page open at step 5; the
// sixth opens the input test with its first item chosen.
TEST_F(host_control, wheel_set_up_steps_to_the_input_test_or_back_to_steering)
{
    EXPECT_EQ(console_wheel_setup_step(), -1);
    console_wheel_setup_took();  // on no other page
    EXPECT_EQ(menu.wheel_step, 0);
    menu.page = page_wheel_setup;
    for (int32_t step = 0; step < 5; step++) {
        EXPECT_EQ(console_wheel_setup_step(), step);
        console_wheel_setup_took();
    }
    EXPECT_EQ(menu.page, page_wheel_setup);
    console_wheel_setup_took();
    EXPECT_EQ(menu.page, page_input_test);
    EXPECT_EQ(menu.item, 0);
    EXPECT_EQ(console_wheel_setup_step(), -1);

    menu.page = page_wheel_setup;
    menu.wheel_step = 2;
    console_wheel_setup_cancel();
    EXPECT_EQ(menu.page, page_steering);
    EXPECT_EQ(menu.item, 7);
    // The page is now steering, so this second cancel must leave it as it is.
    console_wheel_setup_cancel();  // not on the page: nothing
    EXPECT_EQ(menu.page, page_steering);
}

// Calls are ORed together, so an action from an earlier call is not lost when another follows
// before the menus read them. Here bits 0 and 4 remain, 0x11, and bit 31 is masked out.
TEST_F(host_control, actions_gather_until_the_menus_read_them)
{
    console_actions(1u << 0);
    console_actions(1u << 4 | 1u << 31);  // pause is the host's own
    EXPECT_EQ(console.actions, (1u << 0) | (1u << 4));
    EXPECT_FALSE(console_quit_requested());
    console.quit_requested = 1;
    EXPECT_TRUE(console_quit_requested());
}

TEST_F(host_control, the_functions_the_host_does_not_call)
{
    struct autopilot_case {
        int16_t lateral;
        uint16_t steering;
    };
    // The results fit 128 - lateral / 6, with the division cut towards zero: 600 gives 128 - 100 =
    // 28, 5 gives 128 and -6 gives 129. -1200 would give 328 and is held at 240.
    for (const autopilot_case c : {autopilot_case{600, 28}, {-1200, 240}, {0, 128}, {5, 128}, {-6, 129}}) {
        write16(work_ram(0x20FB44), static_cast<uint16_t>(c.lateral));
        EXPECT_EQ(console_test_autopilot(), c.steering) << c.lateral;
    }
    play(1, 6, 7);
    // A nonzero transmission byte means manual gears, but it is reported only while no route
    // select runs, even though the seat stays at a racing step.
    write8(car(1) + pl::transmission, 1);
    EXPECT_TRUE(console_manual_gears(1));
    pick.running = 1;
    EXPECT_FALSE(console_manual_gears(1));
    pick.running = 0;
    write8(car(1) + pl::transmission, 0);
    EXPECT_FALSE(console_manual_gears(1));

    console_side_map_wanted(1);
    EXPECT_EQ(console.side_map_wanted, 1);
    side.shown = 1;
    EXPECT_TRUE(console_side_map_shown());
    console_offer_two_players(0);
    EXPECT_EQ(two_players_offered, 0);
}

}  // namespace
