// The front end step of both screens: the end of a game for RESTART and QUIT GAME, screen 2's
// side map and second starts, screen 1's TIME ATTACK clock, the clearing of the two-screen and
// CLASSIC flags, the LAN start, RESTART, the menus' starts of the six kinds; and CLASSIC's time.
#include <gtest/gtest.h>

#include <cstdlib>

#include "board/board.h"
#include "console/front_end.h"
#include "console/ghosts.h"
#include "console/lan_link.h"
#include "console/presentation.h"
#include "console/routes.h"
#include "menu_fixture.h"
#include "game/operator/coins.h"
#include "game/operator/settings.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "game/screens/game_modes.h"
#include "console/side_map.h"
#include "runtime/world.h"

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;

constexpr uint32_t credits_addresses = 0x124500;  // made-up address of seat_credits_addresses
// Both pairs are link records 0x80 apart. The CLASSIC tests read the time left by plain address,
// at offset 0x6A: 0x20FB6A lies in screen 1's own record, 0x20FC6A and 0x20FCEA in the two group
// copies. Moving a record here means changing those numbers too.
constexpr uint32_t own_records[2] = {0x20FB00, 0x20FB80};
constexpr uint32_t group_copies[2] = {0x20FC00, 0x20FC80};

// The menus are the real ones, on the menus' tests' game data.
struct front_end : menu_fixture {
    // The base set-up has to come first, because the words and records below are written into the
    // memory it prepares. The console's own records are globals outside that memory, so forget()
    // empties them separately; otherwise flags would carry over from one test to the next.
    void SetUp() override
    {
        menu_fixture::SetUp();
        image.put_words(credits_addresses, {0x20E0A0, 0x20E0A8});
        image.bind("seat_credits_addresses", credits_addresses);
        *settings_at(settings_layout::free_play) = 0xFF;
        // Each screen learns its number and the address of its own link record, where the tests
        // later look for the join request and the time left.
        for (uint32_t s = 0; s < 2; s++) {
            uint8_t *r = work_ram(screen_records[s]);
            write8(r + screen_layout::index, s);
            write32(r + screen_layout::own_link_record, own_records[s]);
        }
        forget();
        scene = presentation_scene{0, 1, 0};  // the intro has run
    }
    void TearDown() override
    {
        forget();
        scene = presentation_scene{};
        menu_fixture::TearDown();
    }
    // Of the routes, the mode and the two built marks are put back but preselected_goal is not, so
    // a test must not count on that being 0 when it begins.
    static void forget()
    {
        restart = restart_record{};
        net = net_record{};
        side = side_record{};
        routes.mode = routes_none;
        routes.reverse_built = 0;
        routes.full_built = 0;
        // The buffer has to be freed before the record is replaced, as the assignment drops the
        // pointer to it. With no recording the pointer is null and free does nothing.
        std::free(ghost.recording);
        ghost = ghost_record{};
    }

    // Screen s current in the mode, its start button as given, and its front end step.
    static uint8_t step(unsigned s, uint8_t mode, bool start_pressed = false)
    {
        // The step works on whichever screen these globals point at, so they are set before the
        // call. The mode and inputs are written as whole words: the bytes beside the mode become
        // 0, and a start button left from an earlier step is gone unless asked for again.
        screen = work_ram(screen_records[s]);
        player_car = screen + 0x1000;
        write32(screen + screen_layout::game_mode, mode);
        write32(screen + screen_layout::inputs_pressed, start_pressed ? start_button : 0);
        return check_game_start(mode, 0);
    }
    // Reads the mode's byte alone, while set_mode and step write the full word around it. A test
    // that cares about the neighbouring step bytes has to read 32 bits itself.
    static uint8_t mode_of(unsigned s) { return read8(work_ram(screen_records[s]) + screen_layout::game_mode); }
    static void set_mode(unsigned s, uint8_t mode) { write32(work_ram(screen_records[s]) + screen_layout::game_mode, mode); }
    // Shows whether the front end pressed the button for the seat: step() clears it unless told
    // otherwise, so finding it set after a step means that a start was made through the game's own
    // input.
    static bool start_held(unsigned s) { return (read32(work_ram(screen_records[s]) + screen_layout::inputs_pressed) & start_button) != 0; }
    static uint8_t *own(unsigned s) { return work_ram(own_records[s]); }
};

// --- the end of a game ---

TEST_F(front_end, an_ended_game_in_play_clears_its_race_flags_and_steering_byte_and_goes_to_the_title)
{
    // One bit for each screen: 1 is screen 1's and 2 is screen 2's. With 3 both are asked to end,
    // and screen 1's step takes off its own bit, leaving 2 for screen 2's step.
    console.end_game = 3;
    uint8_t *r = work_ram(screen_records[0]);
    // The steering byte is held twice, in work RAM and in the world record. Both get the same
    // value here, because clearing one alone would leave the two at odds.
    write8(work_ram(0x20E0D0), 5);
    world->v20E0D0 = 5;
    for (const uint32_t flag : {rs::clock_runs, rs::rules_active, rs::is_handling_seat})
        write8(r + flag, 255);
    write8(r + screen_layout::play_step, 7);
    // A value other than 31 has to be there first, or the check after the step could not tell a
    // sound reset from what was there before.
    zeb_write8(0x700700, 0);
    console.actions = menu_accept;  // left for the menus, which are not asked
    EXPECT_EQ(step(0, mode_play), mode_restart);
    EXPECT_EQ(read32(r + screen_layout::game_mode), 1u);  // the step bytes cleared with the mode
    EXPECT_EQ(read8(work_ram(0x20E0D0)), 0);
    EXPECT_EQ(world->v20E0D0, 0);
    for (const uint32_t flag : {rs::clock_runs, rs::rules_active, rs::is_handling_seat})
        EXPECT_EQ(read8(r + flag), 0);
    EXPECT_EQ(zeb_read8(0x700700), 31);  // the screen's sound reset
    EXPECT_EQ(console.actions, menu_accept);
    EXPECT_EQ(console.end_game, 2);
}

TEST_F(front_end, screen_2_in_its_attract_cycle_only_clears_its_bit)
{
    // Screen 2's bit alone. A screen in its attract cycle has no game to end, so the request is
    // dropped: the flag and the steering byte set below must come through unchanged, and the mode
    // stays the title.
    console.end_game = 2;
    uint8_t *r = work_ram(screen_records[1]);
    write8(r + rs::rules_active, 255);
    write8(work_ram(0x20E0D1), 4);
    EXPECT_EQ(step(1, mode_title), mode_title);
    EXPECT_EQ(console.end_game, 0);
    EXPECT_EQ(read8(r + rs::rules_active), 255);
    EXPECT_EQ(read8(work_ram(0x20E0D1)), 4);
    EXPECT_EQ(mode_of(1), mode_title);
}

// --- screen 2 ---

TEST_F(front_end, screen_2_starts_its_seat_when_a_second_start_is_pending)
{
    // The pending start outlives steps in other modes and is used up by the first step at the
    // entry invitation. That step also presses the start button for the seat, although the test
    // passes none.
    console.second_start_pending = 1;
    EXPECT_EQ(step(1, mode_title), mode_title);  // only at its entry invitation
    EXPECT_EQ(console.second_start_pending, 1);
    EXPECT_EQ(step(1, mode_entry_invitation), mode_play);
    EXPECT_EQ(console.second_start_pending, 0);
    EXPECT_TRUE(start_held(1));
    EXPECT_EQ(mode_of(1), mode_play);
}

TEST_F(front_end, in_classic_the_second_seat_joins_with_its_own_start_button)
{
    // No start is pending here, so the invitation stands until screen 2's own button is pressed.
    // Joining then also sets both_screens, which nothing else in this test does.
    console.classic = 1;
    EXPECT_EQ(step(1, mode_entry_invitation), mode_entry_invitation);
    EXPECT_EQ(console.both_screens, 0);
    EXPECT_EQ(step(1, mode_entry_invitation, true), mode_play);
    EXPECT_EQ(console.both_screens, 1);
}

TEST_F(front_end, screen_2_shows_the_side_map_only_while_screen_1_races_alone_on_the_game_s_course)
{
    // the side map's route map tables at made-up addresses, screen 2's background registers
    constexpr uint32_t tables = 0x187000, lists = 0x181000 + 48, empty_pages = 0x181100, empty_palettes = 0x181110;
    // Each of the 32 table entries gets a word of its own from 0x20E200 to 0x20E27C, so no two
    // registers share an address.
    for (uint32_t k = 0; k < 32; ++k)
        image.put32(tables + 4 * k, 0x20E200 + 4 * k);
    image.put_words(tables + 0x200, {empty_palettes});
    image.put_words(tables + 0x210, {0x600100, 0x680100});
    image.put_words(tables + 0x220, {0xAAAA1111, 0xAAAA2222});
    image.put_halfwords(tables + 0x250, {300, 700});
    // One list is 12 words, which is 48 bytes. The bound name points at the first list, and screen
    // 2's follows at lists, 48 bytes on.
    image.put_words(lists - 48, {0x20F480, 0x20F490, 0x20F4A0, 0x20F4A2, 0x20F4A4, 0x20F4A6, 0x20F4A8, 0x20F4AA,
                                 0x20F4AC, 0x20F4AE, 0xFFFFFFFF, 0x20F4B0});
    image.put_words(lists, {0x20F4C0, 0x20F4D0, 0x20F4E0, 0x20F4E2, 0x20F4E4, 0x20F4E6, 0x20F4E8, 0x20F4EA,
                            0x20F4EC, 0x20F4EE, 0xFFFFFFFF, 0x20F4F0});
    image.put32(empty_pages, 0xFFFFFFFF);
    image.put32(empty_palettes, 0);
    // Four records of five words, so 20 bytes from one to the next. The last two words of each
    // point at the one-word lists above, which hold just 0xFFFFFFFF and 0.
    for (uint32_t i = 0; i < 4; ++i)
        image.put_words(0x4868 + 20 * i, {0, 0, 0, empty_pages, empty_palettes});
    for (const auto &[name, at] : std::initializer_list<std::pair<const char *, uint32_t>>{
             {"route_map_register_sets", tables}, {"route_map_background_palette", tables + 0x200},
             {"route_map_sea_colour_addresses", tables + 0x210}, {"route_map_close_up_pages", tables + 0x220},
             {"route_map_start_scroll_xs", tables + 0x250}, {"background_register_lists", lists - 48}})
        image.bind(name, at);

    set_mode(0, mode_play);
    write8(work_ram(0x208082), 6);
    console.side_map_wanted = 1;
    // Idle is returned in place of the mode, so the ranking does not go on under the map.
    EXPECT_EQ(step(1, mode_ranking), front_end_idle);
    EXPECT_TRUE(console_side_map_running());
    struct not_wanted {
        uint8_t both_screens, screen_2_mode, play_step, wanted;
    };
    // Each case breaks one condition and keeps the others: both screens in use, screen 2 playing,
    // screen 2 at its entry invitation, screen 1 in play step 9 in place of 6, and the map not
    // wanted.
    for (const not_wanted c : {not_wanted{1, mode_ranking, 6, 1}, {0, mode_play, 6, 1}, {0, mode_entry_invitation, 6, 1},
                               {0, mode_ranking, 9, 1}, {0, mode_ranking, 6, 0}}) {
        side.shown = 0;   // not shown: a step not asking for it leaves it so
        console.both_screens = c.both_screens;
        console.side_map_wanted = c.wanted;
        write8(work_ram(0x208082), c.play_step);
        step(1, c.screen_2_mode);
        EXPECT_FALSE(console_side_map_running());
    }
    // The last case left the map unwanted, so the conditions are put back and the map is started
    // afresh. The ending below can then be seen on a map that runs.
    console.both_screens = 0;
    console.side_map_wanted = 1;
    write8(work_ram(0x208082), 6);
    EXPECT_EQ(step(1, mode_ranking), front_end_idle);
    routes.mode = routes_full;   // the map ends
    // Once screen 1 leaves the game's own course, screen 2 does not slip back into the ranking it
    // had: it is sent through mode_restart, and the map is no longer running.
    EXPECT_EQ(step(1, mode_ranking), mode_restart);
    EXPECT_EQ(mode_of(1), mode_restart);
    EXPECT_FALSE(console_side_map_running());
}

// --- screen 1 ---

TEST_F(front_end, while_the_intro_runs_screen_1_is_held_idle_and_its_actions_are_taken)
{
    image.bind("title_palette", 0x124600);
    // Undoes the set-up's finished intro, so that the first step below runs the intro's first
    // frame.
    scene = presentation_scene{};
    console.actions = 0x04;
    console.time_attack = 1;
    EXPECT_EQ(step(0, mode_power_on), front_end_idle);
    EXPECT_EQ(scene.frame, 1);
    EXPECT_EQ(console.actions, 0u);
    EXPECT_EQ(console.time_attack, 1);  // cleared only in the steps the intro leaves
    // With the intro marked done, the same mode now passes through unchanged, and the step reaches
    // the code that ends TIME ATTACK and hands the actions to the menus.
    scene.done = 1;
    console.actions = menu_accept;
    EXPECT_EQ(step(0, mode_power_on), mode_power_on);
    EXPECT_EQ(console.time_attack, 0);
    EXPECT_EQ(console.actions, 0u);  // the menus took them
}

TEST_F(front_end, time_attack_keeps_the_clock_at_99_seconds_in_play_and_ends_outside_it)
{
    console.time_attack = 1;
    // The time left counts 30 to the second, so 99 seconds are 2970. It is written back in full at
    // each step in play, however little was left.
    for (const uint16_t left : {100, 5}) {
        write16(own(0) + lr::group_time_left, left);
        EXPECT_EQ(step(0, mode_play), mode_play);
        EXPECT_EQ(read16(own(0) + lr::group_time_left), 2970);
        EXPECT_EQ(console.time_attack, 1);
    }
    step(0, mode_ranking);
    EXPECT_EQ(console.time_attack, 0);
    console.time_attack = 1;
    // Even the power-on mode ends TIME ATTACK here, because the set-up has the intro done. While
    // the intro runs, the flag is left alone.
    step(0, mode_power_on);  // the intro has run
    EXPECT_EQ(console.time_attack, 0);
}

TEST_F(front_end, the_two_screen_and_classic_flags_end_when_neither_screen_plays)
{
    struct flag_case {
        uint8_t screen_1_mode, screen_2_mode, second_pending, both_after, classic_after;
    };
    // The two flags do not end together. both_screens also outlasts an entry invitation on screen
    // 2 and a pending second start, since the second seat is still to come; classic stays just
    // while one of the screens is in play.
    const flag_case cases[] = {
        {mode_title, mode_ranking, 0, 0, 0},
        {mode_title, mode_play, 0, 1, 1},
        {mode_title, mode_entry_invitation, 0, 1, 0},
        {mode_title, mode_ranking, 1, 1, 0},
        {mode_play, mode_ranking, 0, 1, 1},
    };
    for (const flag_case &c : cases) {
        // The braces turn the bytes into ints, as a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int{c.screen_1_mode} << " " << int{c.screen_2_mode});
        console.both_screens = 1;
        console.classic = 1;
        console.second_start_pending = c.second_pending;
        // Screen 2 is given its mode without a step of its own: it is screen 1's step that judges
        // both screens and clears the flags.
        set_mode(1, c.screen_2_mode);
        step(0, c.screen_1_mode);
        EXPECT_EQ(console.both_screens, c.both_after);
        EXPECT_EQ(console.classic, c.classic_after);
    }
}

// From the attract cycle, and from the entry invitation: the start can reach a machine after
// the master's entries have opened, which invite its idle screen to the very race it is for.
TEST_F(front_end, a_lan_start_takes_its_local_players_and_offers_no_restart)
{
    for (const uint8_t mode : {mode_title, mode_car_presentation, mode_demo_race, mode_ranking, mode_entry_invitation})
        for (const int32_t players : {1, 2}) {
            SCOPED_TRACE(testing::Message() << "mode " << int{mode} << ", players " << players);
            console.both_screens = 0;
            console.second_start_pending = 0;
            // A kind is left over on purpose. A LAN start has to set it to 0, so that no earlier
            // local start is offered again.
            restart.start_kind = start_reverse;
            net.start_pending = players;
            write8(own(0) + lr::join_request, 0);
            menu.page = page_options;  // the menus go back to their title page
            EXPECT_EQ(step(0, mode), mode_play);
            EXPECT_EQ(read8(own(0) + lr::join_request), 255);  // the seat asks to join the race
            EXPECT_EQ(net.start_pending, 0);
            EXPECT_EQ(console.both_screens, players == 2);
            // Screen 1's step starts its own seat and leaves the second one pending, to be started
            // by screen 2's step at its entry invitation.
            EXPECT_EQ(console.second_start_pending, players == 2);
            EXPECT_EQ(restart.start_kind, 0);
            EXPECT_EQ(menu.page, page_title);
            EXPECT_TRUE(start_held(0));
            EXPECT_EQ(console.time_attack, 0);
        }
    net.start_pending = 1;
    step(0, mode_restart);
    EXPECT_EQ(net.start_pending, 1);  // mode 1 turns into the title in its own step
}

TEST_F(front_end, a_restart_waits_in_modes_1_and_7_and_starts_the_same_kind_again_from_the_attract_cycle)
{
    for (const uint8_t mode : {mode_title, mode_car_presentation, mode_demo_race, mode_ranking}) {
        SCOPED_TRACE(int{mode});
        restart.pending = 1;
        // 2 PLAYERS is the kind that shows most: both_screens and the pending second start have to
        // be set again from the kept kind alone.
        restart.start_kind = start_two_players;
        console.both_screens = 0;
        console.second_start_pending = 0;
        for (const uint8_t waiting : {mode_restart, mode_entry_invitation}) {
            EXPECT_EQ(step(0, waiting), waiting);
            EXPECT_EQ(restart.pending, 1);
        }
        menu.page = page_options;
        EXPECT_EQ(step(0, mode), mode_play);
        EXPECT_EQ(restart.pending, 0);
        // Unlike after a LAN start the kind is kept, so the same game can be restarted again.
        EXPECT_EQ(restart.start_kind, start_two_players);
        EXPECT_EQ(console.both_screens, 1);
        EXPECT_EQ(console.second_start_pending, 1);
        EXPECT_EQ(menu.page, page_title);
        EXPECT_EQ(mode_of(0), mode_play);
    }
}

TEST_F(front_end, a_restart_of_reverse_takes_the_kept_goal)
{
    routes.reverse_built = 1;
    restart.pending = 1;
    restart.start_kind = start_reverse;
    // The kept goal goes into preselected_goal as it is, 27 here. A REVERSE start from the menus
    // puts 0 there instead, which leaves the goal to the route select.
    restart.reverse_goal = 27;
    EXPECT_EQ(step(0, mode_title), mode_play);
    EXPECT_EQ(routes.mode, routes_reverse);
    EXPECT_EQ(routes.preselected_goal, 27u);
}

TEST_F(front_end, the_menus_start_each_kind_through_the_game_s_start_check)
{
    routes.reverse_built = 1;
    routes.full_built = 1;
    // Keeps the starts below away from ghost files on the disk.
    ghost.folder_refused = 1;
    for (int32_t kind = start_arcade; kind <= start_classic; kind++) {
        SCOPED_TRACE(kind);
        console = console_record{};
        // Set beforehand so the check can tell the kinds apart: CLASSIC has to clear it, to have
        // its start bonus ahead of it, and the others have to leave it at 1.
        console.classic_bonus_given = 1;
        routes.mode = routes_none;
        routes.preselected_goal = 9;
        // ARCADE and 2 PLAYERS on the main page, the others on & BRAMBLE's lines
        const bool main_page = kind <= start_two_players;
        menu.page = main_page ? page_main : page_bramble;
        menu.item = main_page ? kind - 1 : kind == start_classic ? 0 : kind - 2;
        console.actions = menu_accept;
        EXPECT_EQ(step(0, mode_title), mode_play);
        EXPECT_EQ(console.actions, 0u);
        EXPECT_EQ(restart.start_kind, kind);
        EXPECT_TRUE(start_held(0));
        EXPECT_EQ(mode_of(0), mode_play);
        EXPECT_EQ(read8(own(0) + lr::join_request), 255);  // the game's start
        EXPECT_EQ(console.both_screens, kind == start_two_players);
        EXPECT_EQ(console.second_start_pending, kind == start_two_players);
        EXPECT_EQ(console.time_attack, kind == start_time_attack);
        EXPECT_EQ(routes.mode, kind == start_full ? routes_full : kind == start_reverse ? routes_reverse : routes_none);
        if (kind == start_reverse) {
            EXPECT_EQ(routes.preselected_goal, 0u);  // asked on the route select
        }
        EXPECT_EQ(console.classic, kind == start_classic);
        EXPECT_EQ(console.classic_bonus_given, kind == start_classic ? 0 : 1);
        // Cleared so that the 255 found for the next kind was written by that kind's start.
        write8(own(0) + lr::join_request, 0);
    }
    ghost.folder_refused = 0;
}

TEST_F(front_end, the_menus_send_the_screen_to_its_title_or_leave_the_mode)
{
    // PRESS START outside the title mode sends the screen to its title first
    console.actions = menu_accept;
    EXPECT_EQ(step(0, mode_ranking), mode_restart);
    EXPECT_EQ(mode_of(0), mode_restart);
    // The action was used up by the step before, so the menus have nothing to act on and the mode
    // goes through with no start made.
    EXPECT_EQ(step(0, mode_demo_race), mode_demo_race);
    EXPECT_FALSE(start_held(0));
    EXPECT_EQ(restart.start_kind, 0);
}

// --- CLASSIC time ---

struct classic_time : front_end {
    void SetUp() override
    {
        front_end::SetUp();
        console.classic = 1;
        // 0xFE is -2 as a signed byte. At 30 to the second, 1140 is 38 seconds, two less than the
        // 1200 of 40 seconds.
        write8(work_ram(0x20FC0B), 0xFE);  // PRE-STAGE -2 seconds: s = 1140
        for (uint32_t s = 0; s < 2; s++) {
            uint8_t *r = work_ram(screen_records[s]);
            write8(r + rs::rules_active, 255);
            write32(r + rs::group_copy, group_copies[s]);
        }
        screen = work_ram(screen_records[0]);
        player_car = screen + 0x1000;
        // Just screen 1's seat handles its group, and it is the current screen, so its own record
        // decides whether time is added.
        write8(screen + rs::is_handling_seat, 255);
    }
    static uint16_t time_at(uint32_t address) { return read16(work_ram(address)); }
    static void set_times(uint16_t own_left, uint16_t copies, uint16_t cars)
    {
        // Fills five times: screen 1's own record, both group copies and both cars. The car starts
        // at 0x1000 in its screen's record, so its time at 0x1012 is 0x12 into the car.
        write16(own(0) + lr::group_time_left, own_left);
        for (uint32_t s = 0; s < 2; s++) {
            write16(work_ram(group_copies[s] + lr::group_time_left), copies);
            write16(work_ram(screen_records[s] + 0x1012), cars);
        }
    }
};

TEST_F(classic_time, the_start_bonus_adds_5_seconds_once_to_every_time_that_still_shows_the_start_value)
{
    set_times(1140, 1140, 1140);
    // These two no longer show the start value, and 1141 misses it by just one. Both must stay,
    // while the three at 1140 gain 5 x 30 = 150 and become 1290.
    write16(work_ram(group_copies[1] + lr::group_time_left), 1000);
    write16(work_ram(0x219012), 1141);
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1290);
    EXPECT_EQ(time_at(0x20FC6A), 1290);
    EXPECT_EQ(time_at(0x20FCEA), 1000);
    EXPECT_EQ(time_at(0x209012), 1290);
    EXPECT_EQ(time_at(0x219012), 1141);
    EXPECT_EQ(console.classic_bonus_given, 1);
    // The start value is put back in all five, yet nothing is added: classic_bonus_given alone
    // stops a second bonus.
    set_times(1140, 1140, 1140);
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1140);
    EXPECT_EQ(time_at(0x209012), 1140);
}

TEST_F(classic_time, no_start_bonus_once_the_clock_runs_and_none_while_the_time_differs)
{
    set_times(1140, 1140, 1140);
    write8(screen + rs::clock_runs, 255);
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1140);
    EXPECT_EQ(console.classic_bonus_given, 0);
    write8(screen + rs::clock_runs, 0);
    // Screen 1's own time decides for all. At 1200 it is not the start value, so the copies are
    // left too, although they show 1140, and the bonus stays to be given.
    set_times(1200, 1140, 1140);  // the start value not yet there: tried again next frame
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1200);
    EXPECT_EQ(time_at(0x20FC6A), 1140);
    EXPECT_EQ(console.classic_bonus_given, 0);
    set_times(1140, 1140, 1140);
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1290);
}

TEST_F(classic_time, screens_without_race_rules_or_a_group_copy_are_left_out)
{
    // Each screen lacks one of the two things needed. A screen left out keeps both its copy and
    // its car as they were, while the handling seat's own record still gets its 150.
    write8(work_ram(screen_records[1] + rs::rules_active), 0);
    write32(work_ram(screen_records[0] + rs::group_copy), 0);
    set_times(1140, 1140, 1140);
    console_classic_time(0);
    EXPECT_EQ(time_at(0x20FB6A), 1290);
    EXPECT_EQ(time_at(0x20FC6A), 1140);
    EXPECT_EQ(time_at(0x209012), 1140);
    EXPECT_EQ(time_at(0x20FCEA), 1140);
    EXPECT_EQ(time_at(0x219012), 1140);
}

TEST_F(classic_time, a_checkpoint_the_group_passes_first_adds_5_seconds_but_not_the_goal)
{
    // Rules out the start bonus, so a change can come from the checkpoint alone.
    console.classic_bonus_given = 1;
    struct checkpoint_case {
        uint8_t previous, events, checkpoint, place;
        uint16_t after;
    };
    // Time is added when the event serial differs from the one passed in, the place is 0 and the
    // checkpoint is not 5, the goal. The last case has the serial wrap from 255 to 0, which still
    // counts as new. 500 + 150 gives 650.
    const checkpoint_case cases[] = {
        {3, 4, 1, 0, 650}, {3, 3, 1, 0, 500}, {3, 4, 1, 1, 500}, {3, 4, 5, 0, 500}, {255, 0, 4, 0, 650},
    };
    for (const checkpoint_case &c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.events} << " " << int{c.checkpoint} << " " << int{c.place});
        write16(own(0) + lr::group_time_left, 500);
        write8(own(0) + lr::event_serial, c.events);
        write8(own(0) + lr::event_checkpoint, c.checkpoint);
        write8(own(0) + lr::event_place, c.place);
        console_classic_time(c.previous);
        EXPECT_EQ(time_at(0x20FB6A), c.after);
    }
}

TEST_F(classic_time, nothing_outside_classic_or_on_a_seat_that_does_not_handle_its_group)
{
    // The first round turns CLASSIC off on a handling seat, the second turns it on for a seat that
    // does not handle its group. The times show the start value and the serial is new, so either
    // condition alone has to hold back the bonus.
    for (const int which : {0, 1}) {
        console.classic = which == 0 ? 0 : 1;
        write8(screen + rs::is_handling_seat, which == 0 ? 255 : 0);
        set_times(1140, 1140, 1140);
        write8(own(0) + lr::event_serial, 1);
        console_classic_time(0);
        EXPECT_EQ(time_at(0x20FB6A), 1140);
        EXPECT_EQ(console.classic_bonus_given, 0);
    }
}

}  // namespace
