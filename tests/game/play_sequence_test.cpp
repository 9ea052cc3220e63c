// The play sequence, step by step: the game's start, the wait for the group, the car select's
// set-up and end, the shared race set-up and the race, the route map with and without a time
// up, the record check and name entry, the wait for the group's players, and the bookkeeping
// at the end of the game. Fades are ended by the tests.
#include "flow_fixture.h"

#include "game/operator/lcd.h"
#include "game/race/player_car_object.h"
#include "game/race/race_state.h"

namespace {
namespace gm = game_mode_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;

// Byte offsets from 0x701F00. Games and play seconds are kept for each screen: games_2 follows
// games_1, and the second screen's 32-bit play seconds are at play_seconds_1 + 4. stage_games
// begins seven halfword counters, 0x24 to 0x31, which end right before the course records at 0x32.
constexpr uint32_t seconds = 0x10, games_1 = 0x14, games_2 = 0x16, play_seconds_1 = 0x18, longest = 0x20,
                   shortest = 0x22, stage_games = 0x24;

// Tests one step of the play mode at a time: at() puts the current screen on a step, the test sets
// what that step looks at, and play() runs the mode's function once. Both work through the current
// screen, so use_screen has to come before at().
struct play_fixture : flow_fixture {
    void SetUp() override
    {
        flow_fixture::SetUp();
        write8(screen + gm::game_mode, mode_play);
    }

    static void at(uint8_t step) { write8(screen + gm::play_step, step); }
    static void play() { game_mode_play(); }
    // The game measures play time as a difference of this count, so writing it lets a test move
    // time on at once.
    static void set_seconds(uint32_t s) { zeb_write32(0x701F00 + seconds, s); }
    // The handling seat's race copy lists the group.
    static void group_of(unsigned handling, std::initializer_list<uint8_t> seats)
    {
        write8(screen + rs::handling_seat, handling);
        uint8_t *copy = race_copy(handling);
        // An empty list gives a count of 0, which stands for an entry that has not come back yet.
        write8(copy + lr::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t j = 0;
        for (uint8_t s : seats)
            write8(copy + lr::group_seats + j++, s);
    }
    static uint32_t lamp_word(unsigned record)
    {
        const unsigned i = read8(screen + screen_layout::index);
        // Each lamp record has one word a screen, so screen 1's word of record 2 is at 0x20E0C8 +
        // 4 = 0x20E0CC.
        return read32(work_ram((record == 1 ? 0x20E0C0 : 0x20E0C8) + 4 * i));
    }
};

}  // namespace

TEST_F(play_fixture, the_start_queues_its_sound_lights_the_button_asks_for_the_lcds_and_fades_out)
{
    write16(variable_at(lcd_reinit_address), 0x1234);
    // Left as after an earlier game, so that the 0 checked below must have been written by the
    // start step.
    write8(own_link(0) + lr::game_ended, 255);
    play();
    EXPECT_EQ(queued_sounds(), (std::vector<uint8_t>{33}));
    EXPECT_EQ(read16(screen + gm::button_lamp), 0xFFFF);
    EXPECT_EQ(world->v20E3F0, 0);
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_out);
    EXPECT_EQ(read8(own_link(0) + lr::game_ended), 0);
    EXPECT_EQ(play_step(), 1);
}

// A seat alone is its own handling seat: step 1 goes on in the step its entry has come back
// (the group in its race copy), after the fade, and closes the entries on the link board.
TEST_F(play_fixture, a_seat_alone_finds_itself_in_its_group_once_its_entry_has_come_back)
{
    at(1);
    write32(screen + gm::update_flags, gm::fade_busy);
    // The group is already complete here, so the fade alone holds the step back.
    group_of(0, {0});
    play();
    EXPECT_EQ(play_step(), 1) << "the fade runs";
    end_fade();
    group_of(0, {});
    play();
    play();
    EXPECT_EQ(play_step(), 1) << "no group yet";
    // link_ram is indexed by halfword, so element 5 is byte offset 0xA. It has to stay 0 while the
    // seat is still waiting.
    EXPECT_EQ(zeb_board.link_ram[5], 0);
    group_of(0, {0});
    play();
    EXPECT_EQ(play_step(), 2);
    EXPECT_EQ(zeb_board.link_ram[5], 1) << "0x80000A";
}

TEST_F(play_fixture, only_the_handling_seat_off_isdn_closes_the_entries)
{
    struct group_case { unsigned screen_index; unsigned handling; bool isdn; bool closes; };
    // The fields are screen, handling seat, ISDN and whether the entries are closed. Screen 0
    // handling its own group closes them, but not on ISDN; screen 1 closes them when it handles
    // the group itself and not when seat 0 does.
    constexpr group_case cases[] = {{0, 0, false, true}, {0, 0, true, false}, {1, 0, false, false}, {1, 1, false, true}};
    for (const group_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "screen " << c.screen_index << " handling " << c.handling << " isdn " << c.isdn);
        // An earlier case may have written the 1, so it is cleared before each one.
        zeb_board.link_ram[5] = 0;
        use_screen(c.screen_index);
        write8(work_ram(0x20E623), c.isdn ? 1 : 0);
        at(1);
        // Both seats are in the group, so every case goes on to step 2 and the cases differ only
        // in the write to the link board.
        group_of(c.handling, {1, 0});
        play();
        EXPECT_EQ(play_step(), 2);
        EXPECT_EQ(zeb_board.link_ram[5], c.closes ? 1 : 0);
    }
}

TEST_F(play_fixture, a_seat_not_in_the_handling_seats_group_waits)
{
    use_screen(1);
    at(1);
    // Screen 1 is seat 1, which the group 0, 2, 3 does not name. A group that is not empty is not
    // enough to go on.
    group_of(0, {0, 2, 3});
    for (int k = 0; k < 3; ++k)
        play();
    EXPECT_EQ(play_step(), 1);
}

TEST_F(play_fixture, the_car_select_set_up_counts_the_game_and_starts_the_car_select)
{
    use_screen(1);
    write8(screen + gm::flags_91, gm::demo);
    write8(variable_at(steering_reaction_address + 1), 2);
    set_seconds(5000);
    // Screen 1 counts its games in the second counter: 7 becomes 8, and the first screen's counter
    // stays at 0.
    zeb_write16(0x701F00 + games_2, 7);
    // Seat 0 handles the group though the game runs on screen 1, so the group pointer checked
    // below must lead to race copy 0 and not to the screen's own.
    write8(screen + rs::handling_seat, 0);
    // These seven bytes and the start of the player's car are filled with other values, so that
    // the zeros found afterwards show they were cleared.
    for (uint32_t k = 0; k < 7; ++k)
        write8(screen + 0xA0 + k, 9);
    std::memset(player_car, 0xA5, 16);
    at(2);
    play();
    EXPECT_FALSE(demo());
    EXPECT_EQ(read8(variable_at(steering_reaction_address + 1)), 0);
    // Kept from here until step 17, which takes it away from the clock to get the length of the
    // game.
    EXPECT_EQ(read32(screen + gm::game_start_seconds), 5000u);
    EXPECT_EQ(bookkeeping16(games_2), 8);
    EXPECT_EQ(bookkeeping16(games_1), 0);
    EXPECT_EQ(queued_palettes(), (std::vector<uint32_t>{flow_image::car_select_palette_block}));
    EXPECT_EQ(read8(screen + rs::rules_active), 255);
    EXPECT_EQ(read32(screen + rs::group_copy), race_copy_address(0));
    for (uint32_t k = 0; k < 7; ++k)
        EXPECT_EQ(read8(screen + 0xA0 + k), 0) << k;
    EXPECT_EQ(read8(player_car), 0) << "the race state cleared";
    EXPECT_EQ(lamp_word(1), lamp_1_on);
    EXPECT_EQ(lamp_word(2), lamp_2_on);
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{41}));
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_in);
    EXPECT_EQ(zeb_board.io_control[1], 0x86);
    EXPECT_EQ(play_step(), 3);
}

// The keep-sound flag of the entry countdown: the car select set-up leaves the music.
TEST_F(play_fixture, the_car_select_set_up_resets_the_sound_unless_the_keep_sound_flag_is_set)
{
    for (uint8_t keep : {0, 255}) {
        SCOPED_TRACE(+keep);
        // 31 in this byte is the sound reset. It is zeroed for each round, so with the flag set it
        // must still be 0 afterwards.
        zeb_write8(0x700700, 0);
        write8(screen + gm::keep_sound, keep);
        at(2);
        play();
        EXPECT_EQ(zeb_read8(0x700700), keep ? 0 : 31);
    }
}

TEST_F(play_fixture, the_car_selects_end_fades_out_and_the_race_is_set_up_after_the_fade)
{
    write8(screen + gm::keep_sound, 255);
    write8(screen + rs::seat_places, 3);
    // The byte at 0xA1 gives the stage whose scene is loaded. Stage 5 uses 5 & 3 = 1, the second
    // palette block, 0x40 after the first.
    write8(screen + 0xA1, 5);
    write8(own_link(0) + lr::ready, 255);
    at(4);
    play();
    EXPECT_EQ(play_step(), 5);
    EXPECT_EQ(read8(screen + gm::keep_sound), 0);
    EXPECT_EQ(fade_kind(), gm::fade_out);
    EXPECT_EQ(lamp_word(1), lamp_1_on);
    // Stands for the car select still being there. After the set-up the list of live objects holds
    // 76 alone, so this one has been removed.
    write32(start_object() + object_layout::handler, 41);
    play();
    EXPECT_EQ(play_step(), 5) << "waits for the fade";
    end_fade();
    play();
    EXPECT_EQ(read8(own_link(0) + lr::ready), 0);
    EXPECT_EQ(zeb_read8(0x700700), 31) << "the sound reset";
    EXPECT_EQ(zeb_board.io_control[0], 4);
    // stage 5's scene palette, its entry 5 & 3
    EXPECT_EQ(queued_palettes(), (std::vector<uint32_t>{flow_image::scene_palette_blocks + 0x40}));
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{76}));
    // The place held for the seat is carried over into the new car object in the first slot.
    EXPECT_EQ(read8(object_area() + object_area_layout::slots + player_car_object_layout::last_place), 3);
    EXPECT_EQ(play_step(), 23);
}

// Steps 23-26, 11 and 6: the race objects once the first published record has come back,
// two idle steps, the screen shown and faded in, then the race.
TEST_F(play_fixture, the_race_starts_its_objects_once_the_car_is_published_and_fades_in)
{
    // Both kinds of race go through the same steps; the demo bit only picks another list of
    // objects to start.
    for (bool demo_race : {false, true}) {
        SCOPED_TRACE(demo_race);
        use_screen(1);
        write8(screen + gm::flags_91, demo_race ? gm::demo : 0);
        // With the published byte at 0 the step must not start anything, however often it runs.
        write8(race_copy(1) + lr::published, 0);
        write16(screen + gm::input_ring_indices, 0x0303);
        // The screen starts out hidden. Showing it sets bit 1 of this register, which turns 0x84
        // into 0x86.
        zeb_write8(io_control_addresses[1], 0x84);
        at(23);
        play();
        play();
        EXPECT_EQ(play_step(), 23);
        EXPECT_TRUE(live_objects().empty());
        write8(race_copy(1) + lr::published, 255);
        play();
        EXPECT_EQ(read8(screen + gm::race_objects_running), 255);
        const flow_image::list &l = flow_image::lists[demo_race ? demo_race_objects : race_objects];
        EXPECT_EQ(live_objects(), std::vector<uint32_t>(l.numbers, l.numbers + l.count));
        std::vector<uint8_t> steps;
        // The pass that made the objects left the sequence at 24. Steps 24, 25, 26 and 11 then
        // take one pass each, and the value noted after each is the step that follows.
        for (int k = 0; k < 4; ++k) {
            play();
            steps.push_back(play_step());
        }
        EXPECT_EQ(steps, (std::vector<uint8_t>{25, 26, 11, 6}));
        EXPECT_EQ(read16(screen + gm::input_ring_indices), 0);
        EXPECT_EQ(zeb_board.io_control[1], 0x86);
        EXPECT_TRUE(fade_busy());
        EXPECT_EQ(fade_kind(), gm::fade_in);
        // Step 6 waits for the fade in, so a pass before end_fade changes nothing.
        play();
        EXPECT_EQ(play_step(), 6);
        end_fade();
        play();
        EXPECT_EQ(play_step(), 7);
    }
}

TEST_F(play_fixture, the_race_runs_until_its_end_sets_the_race_over_bit)
{
    at(7);
    write8(screen + gm::race_objects_running, 255);
    // Bit 0x100 has no part in the race's end. It is set to show that clearing race_over and
    // raising fade_busy leaves the rest of the word alone.
    write32(screen + gm::update_flags, 0x100);
    for (int k = 0; k < 5; ++k)
        play();
    EXPECT_EQ(play_step(), 7);
    write32(screen + gm::update_flags, 0x100 | gm::race_over);
    play();
    EXPECT_EQ(read32(screen + gm::update_flags), 0x100u | gm::fade_busy) << "race over cleared";
    EXPECT_EQ(read8(screen + gm::race_objects_running), 0);
    EXPECT_EQ(fade_kind(), gm::fade_out);
    EXPECT_EQ(play_step(), 8);
    play();
    EXPECT_EQ(play_step(), 8);
    end_fade();
    // Wipes the lamp word, so that the value read after the next pass was written by step 8.
    write32(work_ram(0x20E0C0), 0);
    play();
    EXPECT_EQ(lamp_word(1), lamp_1_on);
    EXPECT_EQ(play_step(), 9);
    // Step 9 goes straight to 12, and no objects are left for the route map to clear away.
    play();
    EXPECT_EQ(play_step(), 12);
    EXPECT_TRUE(live_objects().empty());
}

// Time up: the song title and sound 11 at the route map; at the goal neither.
TEST_F(play_fixture, the_route_map_after_a_time_up_plays_the_song_title_and_sound_11)
{
    for (uint8_t goal : {0, 255}) {
        SCOPED_TRACE(+goal);
        use_screen(0);
        write8(race_copy(0) + lr::goal_mark, goal);
        write8(screen + 0x800, 0);
        write8(screen + 0x801, 0);
        at(12);
        play();
        EXPECT_EQ(queued_sounds(), goal ? std::vector<uint8_t>{} : std::vector<uint8_t>{11});
        std::vector<uint32_t> expected_objects;
        // After a time up the song title is made before the route map object 30, so it comes first
        // in the list and sits in slot 0, where its title is checked below.
        if (!goal)
            expected_objects.push_back(184);  // the song title
        expected_objects.push_back(30);
        EXPECT_EQ(live_objects(), expected_objects);
        if (!goal) {
            EXPECT_EQ(read32(object_area() + object_area_layout::slots + 0x18), time_up_song_title);
        }
        EXPECT_EQ(queued_palettes().back(), flow_image::route_map_palette);
        EXPECT_EQ(fade_kind(), gm::fade_in);
        EXPECT_EQ(play_step(), 13);
        // The fade in from this round would otherwise still be busy when the next one starts.
        end_fade();
    }
}

TEST_F(play_fixture, the_route_map_waits_for_its_fade_and_then_for_the_start_button)
{
    at(13);
    write32(screen + gm::update_flags, gm::fade_busy);
    play();
    EXPECT_EQ(play_step(), 13);
    end_fade();
    play();
    EXPECT_EQ(play_step(), 14);
    // 0xBF is every bit of the low byte except 0x40, the start button, so no other input there
    // moves the route map on.
    write32(screen + screen_layout::inputs_pressed, 0xBF);
    play();
    EXPECT_EQ(play_step(), 14);
    write32(screen + screen_layout::inputs_pressed, 0x40);
    play();
    EXPECT_EQ(play_step(), 16);
    // Step 15 goes on to 16 without waiting for anything, and the start button jumps over it.
    at(15);
    play();
    EXPECT_EQ(play_step(), 16);
}

// The record check on a seat alone that reached goal stage 24 (course 3) first: a goal time
// below the course's record is a new one.
static void goal_reached_in(uint16_t time, uint16_t record)
{
    write8(flow_fixture::race_copy(0) + lr::goal_mark, 255);
    write8(screen + 0xA3, 24);
    write8(screen + rs::seat_places, 0);
    // Each checkpoint has eight halfword times, one a seat, so a checkpoint's times are 16 bytes
    // apart. Seat 0 is the first of them.
    write16(screen + rs::checkpoint_seat_times + 2 * 8 * rs::goal_checkpoint, time);
    // Records are 6 bytes a course with the time at + 4, so course 3 has its time at 0x20E300 + 22
    // = 0x20E316.
    write16(work_ram(0x20E300 + 6 * 3 + 4), record);
}

TEST_F(play_fixture, no_new_record_goes_to_step_21_without_a_fade)
{
    // An equal time is not a new record; it has to be lower, as the 4999 in the next test is.
    goal_reached_in(5000, 5000);
    at(16);
    play();
    EXPECT_EQ(play_step(), 21);
    EXPECT_FALSE(fade_busy());
}

TEST_F(play_fixture, a_new_record_fades_out_to_the_name_entry)
{
    goal_reached_in(4999, 5000);
    at(16);
    play();
    EXPECT_EQ(play_step(), 18);
    EXPECT_EQ(fade_kind(), gm::fade_out);
    // A route map object left over from before. Once the fade has ended, the name entry object 13
    // is the one object alive.
    write32(start_object() + object_layout::handler, 30);
    play();
    EXPECT_EQ(play_step(), 18);
    end_fade();
    play();
    EXPECT_EQ(play_step(), 19);
    EXPECT_EQ(live_objects(), (std::vector<uint32_t>{13}));
    play();
    EXPECT_EQ(play_step(), 20);
    EXPECT_EQ(fade_kind(), gm::fade_in);
    // Nothing in step 20 moves the sequence on, so the step stays the same with the fade in still
    // running.
    play();
    EXPECT_EQ(play_step(), 20) << "the name entry moves on";
}

// Step 21 marks the seat ready and waits at 22 while a player of the group is not ready (their
// race copies say so); then the fade out and the music's.
TEST_F(play_fixture, the_seat_waits_for_its_group_to_be_ready_and_then_fades_out_with_the_music)
{
    // The car select set-up normally sets this pointer. The test starts at step 21, so it does it
    // by hand.
    write32(screen + rs::group_copy, race_copy_address(0));
    group_of(0, {0, 1});
    at(21);
    play();
    EXPECT_EQ(read8(own_link(0) + lr::ready), 255);
    EXPECT_EQ(play_step(), 22);
    // The seat marked its own link record, but the wait reads the race copies, where the mark has
    // to come back first. The test plays that part for each seat.
    write8(race_copy(0) + lr::ready, 255);
    play();
    EXPECT_EQ(play_step(), 22) << "seat 1 is not ready";
    EXPECT_FALSE(fade_busy());
    write8(race_copy(1) + lr::ready, 255);
    play();
    EXPECT_EQ(play_step(), 17);
    EXPECT_TRUE(fade_busy());
    EXPECT_EQ(fade_kind(), gm::fade_out);
    EXPECT_EQ(zeb_read8(0x700010), 32) << "the music's fade byte";
}

// Step 17 with a game of 600 seconds: the play seconds, the longest and shortest plays when it
// passes them, and the progress counter of the stage the game ended in.
TEST_F(play_fixture, the_end_of_the_game_keeps_the_books)
{
    // One finished game: where it ended, the longest and shortest plays before and after, and the
    // stage counter that should go up.
    struct books_case {
        uint8_t goal, stage;
        uint16_t longest_before, shortest_before, longest_after, shortest_after;
        int counted;  // the progress counter incremented, -1 none
    };
    constexpr books_case cases[] = {
        {255, 3, 500, 700, 600, 600, 6},  // the goal: counter 6 whatever the stage
        {0, 3, 600, 600, 600, 600, 3},    // equal to both: neither changes
        {0, 0, 601, 599, 601, 599, 0},
        {0, 5, 0, 0xFFFF, 600, 600, 5},
        {0, 6, 600, 600, 600, 600, 6},
        {0, 7, 600, 600, 600, 600, -1},   // past the goal's counter: nothing counted
        {0, 200, 600, 600, 600, 600, -1},
    };
    for (const books_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "goal " << +c.goal << " stage " << +c.stage);
        use_screen(1);
        // Clears the whole block, the clock included, so that each counter starts at 0 and
        // set_seconds has to come after this.
        for (uint32_t k = 0; k < 0x80; k += 2)
            zeb_write16(0x701F00 + k, 0);
        // Play seconds add up over games: 40 plus 10600 - 10000 = 600 makes 640, in the second
        // screen's word because the test runs on screen 1.
        zeb_write32(0x701F00 + play_seconds_1 + 4, 40);
        zeb_write16(0x701F00 + longest, c.longest_before);
        zeb_write16(0x701F00 + shortest, c.shortest_before);
        // Ten halfwords of course records start at 0x32, right behind the stage counters. A stage
        // above 6 counted without a check would land in them.
        for (uint32_t k = 0; k < 10; ++k)
            zeb_write16(0x701F00 + 0x32 + 2 * k, 0x0101);
        set_seconds(10600);
        write32(screen + gm::game_start_seconds, 10000);
        write8(race_copy(1) + lr::goal_mark, c.goal);
        write8(screen + screen_fields::stage_level, c.stage);
        at(17);
        // The books must wait for the fade, or a game could be counted more than once while step
        // 17 repeats.
        write32(screen + gm::update_flags, gm::fade_busy);
        play();
        EXPECT_EQ(play_step(), 17) << "after the fade";
        end_fade();
        play();
        EXPECT_EQ(bookkeeping32(play_seconds_1 + 4), 640u);
        EXPECT_EQ(bookkeeping32(play_seconds_1), 0u);
        EXPECT_EQ(bookkeeping16(longest), c.longest_after);
        EXPECT_EQ(bookkeeping16(shortest), c.shortest_after);
        // At most one counter goes up by 1. With counted at -1 no n matches, so all seven must
        // stay at 0.
        for (int n = 0; n <= 6; ++n)
            EXPECT_EQ(bookkeeping16(stage_games + 2 * n), n == c.counted ? 1 : 0) << n;
        for (uint32_t k = 0; k < 10; ++k)
            EXPECT_EQ(bookkeeping16(0x32 + 2 * k), 0x0101) << "course records untouched";
        EXPECT_EQ(play_step(), 28);
    }
}

TEST_F(play_fixture, the_end_of_the_game_clears_the_race_and_marks_the_game_ended_then_goes_to_the_ranking)
{
    // These bytes, the link record, the lamps, the LCD text and an object are given values first,
    // so that each one checked below must have been cleared by step 17.
    write8(screen + rs::clock_runs, 255);
    write8(screen + rs::rules_active, 255);
    write8(screen + rs::is_handling_seat, 255);
    write8(own_link(0) + lr::world_x, 0x44);
    write32(work_ram(0x20E0C0), lamp_1_on);
    write32(work_ram(0x20E0C8), lamp_2_on);
    std::memset(screen + screen_lcd::shadow, 'X', 16);
    write32(start_object() + object_layout::handler, 30);
    at(17);
    // No fade is running here, so step 17 does its work in the first pass.
    play();
    EXPECT_EQ(queued_sounds(), (std::vector<uint8_t>{30}));
    EXPECT_EQ(zeb_read8(0x700700), 31) << "the sound reset";
    EXPECT_EQ(read8(screen + rs::clock_runs), 0);
    EXPECT_EQ(read8(screen + rs::rules_active), 0);
    EXPECT_EQ(read8(screen + rs::is_handling_seat), 0);
    EXPECT_EQ(read8(own_link(0) + lr::world_x), 0);
    EXPECT_TRUE(live_objects().empty());
    EXPECT_EQ(read8(own_link(0) + lr::game_ended), 255);
    EXPECT_EQ(lamp_word(1), lamps_off);
    EXPECT_EQ(lamp_word(2), lamps_off);
    EXPECT_EQ(std::memcmp(screen + screen_lcd::shadow, "                ", 16), 0);
    EXPECT_EQ(play_step(), 28);
    // Step 28 hands over to the ranking mode and sets both step counters back to 0, so the next
    // play begins at its first step.
    play();
    EXPECT_EQ(mode(), mode_ranking);
    EXPECT_EQ(mode_step(), 0);
    EXPECT_EQ(play_step(), 0);
}

// The game's seconds run on while the seat waits for the others at step 22.
TEST_F(play_fixture, the_elapsed_play_time_counts_the_wait_for_the_group)
{
    // Step 2 notes 100 as the start of the game; the times set later are measured from it.
    set_seconds(100);
    at(2);
    play();
    write32(screen + rs::group_copy, race_copy_address(0));
    group_of(0, {0, 1});
    set_seconds(160);
    at(21);
    play();
    // 39 passes with the clock moving on while neither seat is ready. The sequence must stay at 22
    // and the time must go on counting.
    for (uint32_t s = 161; s < 200; ++s) {
        set_seconds(s);
        play();
    }
    EXPECT_EQ(play_step(), 22);
    write8(race_copy(0) + lr::ready, 255);
    write8(race_copy(1) + lr::ready, 255);
    set_seconds(200);
    play();
    // The pass before went to step 17 and began the fade out. The books are kept in the pass after
    // the fade, at 200, which gives 200 - 100 = 100 seconds with the wait included.
    end_fade();
    play();
    EXPECT_EQ(bookkeeping32(play_seconds_1), 100u);
    EXPECT_EQ(bookkeeping16(longest), 100);
}
