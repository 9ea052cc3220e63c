// The routes during the race: the frame's FULL counters, time set aside and goal text, the
// REVERSE goal choice and start, the extensions, and the wrapped game functions on and off the
// routes path.
#include <gtest/gtest.h>

#include "console/console_host.h"
#include "game/race/course.h"
#include "game/race/course_records.h"
#include "game/race/hud_meters.h"
#include "game/race/race_copies.h"
#include "game/race/race_messages.h"
#include "game/race/race_progress.h"
#include "game/race/screen_fields.h"
#include "game/road/road_object_stream.h"
#include "route_screens_fixture.h"

namespace {
using namespace route_map_fixture;
namespace sf = screen_fields;

constexpr uint32_t copy = 0x20E400;            // screen 1's race copy, apart from its own record
constexpr uint32_t start_times = 0x188000;     // stage_start_times
constexpr uint32_t next_stages = 0x188040;     // fork_next_stages
constexpr uint32_t scene_palettes = 0x188100;
constexpr uint32_t scene_block = 0x188140;
constexpr uint32_t level_texts = 0x188200;     // stage_level_texts: six records
constexpr uint32_t accept = 16, back = 32;

// Both helpers look the address up again on each call, so they stay right after a test changes
// screens. They name fixed records, though, so a test on screen 2 has to add that screen's offset
// itself.
uint8_t *own() { return work_ram(own_link_records); }
uint8_t *race() { return work_ram(copy); }

// Puts screen 1 in the state where the routes act: game mode 6, play step 5, and a race copy
// separate from the own link record. Tests change single fields from there.
struct route_race : route_screens {
    void SetUp() override
    {
        // The base set-up comes first because the writes below go through the screen pointer and
        // the image it prepares. It also clears the routes' records, so a test sets its route mode
        // after this.
        route_screens::SetUp();
        write32(screen + screen_layout::own_race_copy, copy);
        write8(screen + screen_layout::game_mode, 6);
        write8(screen + screen_layout::play_step, 5);
        // Stage s gets 20 + s seconds, a different time for each stage, so an expected extension
        // shows which stage was read: 46 seconds can only be stage 26.
        for (uint32_t s = 0; s < 31; ++s)
            image.put8(start_times + s, 20 + s);
        image.put32(scene_palettes, scene_block);
        // two colours from palette byte 0x7FFE: index 0x3FFF as stored, 0x4000 rearranged
        image.put_halfwords(scene_block, {0x7FFE, 4, 0x00FF, 0x1234});
        for (uint32_t i = 0; i < 6; ++i) {
            // The six addresses take 24 bytes, so the records can begin at 32. Each is 16 bytes
            // apart: three halfwords, then the text at +6, whose six letters and closing zero end
            // at byte 13.
            image.put_halfwords(level_texts + 32 + 16 * i, {10, 20, 0});
            image.put_text(level_texts + 32 + 16 * i + 6, (std::string("LEVEL") + static_cast<char>('0' + i)).c_str());
            image.put32(level_texts + 4 * i, level_texts + 32 + 16 * i);
        }
        bind_tables({{"stage_start_times", start_times}, {"fork_next_stages", next_stages},
                     {"scene_palettes", scene_palettes}, {"stage_level_texts", level_texts}});
    }
    // Starts an object and stores the number as its handler, which is how the code under test
    // finds it. The returned pointer lets a test set the object's own bytes directly.
    static uint8_t *started_object(uint32_t number)
    {
        uint8_t *o = start_object();
        write32(o + object_layout::handler, number);
        return o;
    }
};

TEST_F(route_race, the_frame_ends_the_route_when_play_ends)
{
    // With no route, mode 6 has nothing to run. With one, mode 6 keeps it, and the first frame in
    // another mode, here 7, clears it.
    EXPECT_FALSE(console_routes_frame(6, 0));
    routes.mode = routes_full;
    EXPECT_FALSE(console_routes_frame(6, 0));
    EXPECT_EQ(routes.mode, routes_full);
    EXPECT_FALSE(console_routes_frame(7, 0));
    EXPECT_EQ(routes.mode, routes_none);
}

// The amount lowered is what the stages entered exceed the level by, and never less than 0. Stage
// 12 is level 3, so 5 entered are lowered by 2; stage 29 is level 4, so 3 entered stay as they are
// and are not raised.
struct counter_case {
    uint8_t stage, entered;
    uint32_t lowered, level;
};
constexpr counter_case counter_cases[] = {
    {9, 4, 1, 3},    // stage 9 is level 3
    {30, 6, 1, 5},
    {12, 5, 2, 3},
    {13, 4, 0, 4},
    {29, 3, 0, 4},
    {1, 2, 1, 1},
};

TEST_F(route_race, full_keeps_the_stage_counters_within_five_levels)
{
    for (const counter_case &c : counter_cases) {
        SCOPED_TRACE(c.stage);
        // Clearing the records also drops the last stage handled, without which a case could pass
        // for one already dealt with. It clears the route mode too, so the mode is set after it.
        forget();
        clear_objects();
        routes.mode = routes_full;
        write8(screen + sf::current_stage, c.stage);
        write8(screen + sf::stage_reached, c.stage);
        write8(own() + lr::checkpoints, c.entered);
        // The race copy starts one above the own record, which tells lowering by a shared amount
        // apart from setting both to the level.
        write8(race() + lr::checkpoints, c.entered + 1);
        const uint32_t screen_fields_lowered[] = {rs::seat_checkpoints_published + seat, rs::seat_checkpoints_applied + seat,
                                                  rs::stage_ends_decided, sf::stages_opened};
        // The start value 7 matches none of the expected levels and leaves room for the largest
        // lowering, 2, without the byte wrapping below zero.
        for (const uint32_t f : screen_fields_lowered)
            write8(screen + f, 7);
        for (const uint32_t f : {pc::stage_ends_reached, pc::stages_opened, pc::stage_ends_announced})
            write8(player_car + f, 7);
        for (uint32_t k = 0; k < 6; ++k) {
            write8(screen + rs::checkpoint_cars_published + k, 9);
            write8(screen + rs::checkpoint_cars + k, 9);
        }
        // These objects keep counters of their own, the timer and the board at 0x0A and object 147
        // at 0x09. They must go down with the screen's counters or they would disagree about the
        // stage.
        uint8_t *timer = started_object(lap_timer_number);
        uint8_t *board = started_object(checkpoint_board_number);
        uint8_t *cue = started_object(147);
        // Object 120 holds no counter to lower. It is ended when the stage is handled, even in the
        // cases where nothing is lowered.
        uint8_t *gate = started_object(120);
        write8(timer + 0x0A, 7);
        write8(board + 0x0A, 7);
        write8(cue + 0x09, 7);

        EXPECT_FALSE(console_routes_frame(6, 0));
        const uint8_t lower = static_cast<uint8_t>(c.lowered);
        EXPECT_EQ(read8(own() + lr::checkpoints), c.entered - lower);
        EXPECT_EQ(read8(race() + lr::checkpoints), c.entered + 1 - lower);
        for (const uint32_t f : screen_fields_lowered)
            EXPECT_EQ(read8(screen + f), 7 - lower) << std::hex << f;
        for (const uint32_t f : {pc::stage_ends_reached, pc::stages_opened, pc::stage_ends_announced})
            EXPECT_EQ(read8(player_car + f), 7 - lower) << std::hex << f;
        EXPECT_EQ(read8(timer + 0x0A), 7 - lower);
        EXPECT_EQ(read8(board + 0x0A), 7 - lower);
        EXPECT_EQ(read8(cue + 0x09), 7 - lower);
        for (uint32_t k = 0; k < 6; ++k) {
            // Once counters are lowered, the entries from the level upward are cleared, since
            // those checkpoints will be reached again. For stage 9 entries 3 to 5 become 0 and 0
            // to 2 keep their 9; for stage 13 nothing is lowered and all six stay.
            const uint8_t kept = c.lowered != 0 && k >= c.level ? 0 : 9;
            EXPECT_EQ(read8(screen + rs::checkpoint_cars_published + k), kept) << k;
            EXPECT_EQ(read8(screen + rs::checkpoint_cars + k), kept) << k;
        }
        EXPECT_FALSE(alive(gate));
        EXPECT_EQ(routes.last_stage, c.stage);
        EXPECT_EQ(full_level(c.stage), c.level);
    }
}

TEST_F(route_race, full_handles_a_stage_once_when_the_car_reaches_it)
{
    routes.mode = routes_full;
    write8(own() + lr::checkpoints, 5);
    write8(screen + sf::current_stage, 9);
    write8(screen + sf::stage_reached, 8);   // the car not there yet
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(own() + lr::checkpoints), 5);
    write8(screen + sf::stage_reached, 9);
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(own() + lr::checkpoints), 3);
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(own() + lr::checkpoints), 3);
}

TEST_F(route_race, full_sets_each_stage_time_aside)
{
    routes.mode = routes_full;
    // A total already present shows that the stage time is added to it: 500 + 1234 = 1734.
    routes.total_time = 500;
    write8(screen + sf::current_stage, 4);
    write8(screen + sf::stage_reached, 4);
    write8(own() + lr::checkpoints, 2);
    // This time counts hundredths of a second while the three race times below count thousandths,
    // so 1234 is taken from them as 12340. Their different start values show that each is reduced
    // rather than overwritten.
    write32(player_car + pc::checkpoint_race_time, 1234);
    write32(own() + lr::group_race_time, 20000);
    write32(race() + lr::group_race_time, 30000);
    write32(player_car + pc::race_time, 40000);
    console_routes_frame(6, 0);
    EXPECT_EQ(routes.total_time, 1734u);
    EXPECT_EQ(read32(own() + lr::group_race_time), 20000u - 12340);
    EXPECT_EQ(read32(race() + lr::group_race_time), 30000u - 12340);
    EXPECT_EQ(read32(player_car + pc::race_time), 40000u - 12340);
    // The stage time is zeroed once it is in the total, so it cannot be added a second time.
    EXPECT_EQ(read32(player_car + pc::checkpoint_race_time), 0u);
}

TEST_F(route_race, full_race_copy_that_is_the_own_record_is_lowered_once)
{
    routes.mode = routes_full;
    // Both pointers now lead to one record. Lowering through each in turn would take 4 down to 2
    // and 1000 down to 800; the expected 3 and 900 need the change made once.
    write32(screen + screen_layout::own_race_copy, own_link_records);
    write8(screen + sf::current_stage, 9);
    write8(screen + sf::stage_reached, 9);
    write8(own() + lr::checkpoints, 4);
    write32(player_car + pc::checkpoint_race_time, 10);
    write32(own() + lr::group_race_time, 1000);
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(own() + lr::checkpoints), 3);
    EXPECT_EQ(read32(own() + lr::group_race_time), 900u);
}

TEST_F(route_race, full_writes_the_whole_time_into_the_goal)
{
    routes.mode = routes_full;
    // Marking stage 30 as already handled keeps the stage step out of this test, so the total
    // stays at 65000.
    routes.last_stage = 30;
    write8(screen + sf::current_stage, 30);
    write8(screen + sf::stage_reached, 30);
    routes.total_time = 65000;
    // The seat's last stage time in hundredths, which the goal text adds to the total set aside:
    // 65000 + 432 = 65432.
    write16(screen + 0x410 + 2 * seat, 432);
    uint8_t *goal = started_object(goal_number);
    write8(goal + 0x0C, 1);   // still setting up
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(goal + 0x86), 0);
    write8(goal + 0x0C, 2);
    console_routes_frame(6, 0);
    // 65432 hundredths are 654.32 seconds, or 10 minutes and 54.32 seconds. The loop below runs
    // over the size of the array, so the closing zero is checked as well.
    const char expected[] = "10'54\"32";
    for (uint32_t i = 0; i < sizeof expected; ++i)
        EXPECT_EQ(read8(goal + 0x86 + i), static_cast<uint8_t>(expected[i])) << i;
    EXPECT_TRUE(routes.total_shown);
    // Spoiling the first letter makes a second write visible: with the total marked as shown, the
    // next frame must leave the X alone.
    write8(goal + 0x86, 'X');
    console_routes_frame(6, 0);
    EXPECT_EQ(read8(goal + 0x86), 'X');   // shown once
}

TEST_F(route_race, reverse_starts_from_the_preselected_goal_with_59_seconds_more)
{
    routes.mode = routes_reverse;
    routes.preselected_goal = 24;
    // Set beforehand to show that the start clears it. Race progress gives the saved start time
    // back only while this is unset.
    routes.start_time_restored = 1;
    write8(work_ram(time_settings_address), 0);
    EXPECT_FALSE(console_routes_frame(6, 0));
    EXPECT_EQ(routes.reverse_goal, 24u);
    EXPECT_EQ(console_reverse_goal(), 24);
    // The setting is saved before the 59 is added, so the saved value is 0 and not 59.
    EXPECT_EQ(routes.saved_start_time, 0);
    EXPECT_FALSE(routes.start_time_restored);
    // the player car's set-up reads it in this same pass: (0 + 59) x 30 + 1200 steps
    EXPECT_EQ(read8s(work_ram(time_settings_address)) * 30 + 1200, 2970);
    // The start stage, the current stage and the road number must agree on the goal.
    for (const uint32_t f : {sf::start_stage, sf::current_stage, sf::road_number})
        EXPECT_EQ(read8(screen + f), 24) << f;
    EXPECT_EQ(zeb_video_draw::video.extra_colours[0][0x3FFF], 0x00FF);
    // Palette byte 0x7FFE is colour 0x3FFF, so the second colour falls past the end of the extra
    // palette and wraps to entry 0. That one is stored rearranged, 0x1234 as 0x10C9, while the
    // first is stored unchanged.
    EXPECT_EQ(zeb_video_draw::video.extra_colours[0][0x4000 & 0x3FFF], 0x10C9);
    // A preselected goal is used directly, without opening the route select.
    EXPECT_FALSE(pick.running);

    // A start stage of 0 and a setting of 3 stand for values changed after the start. The frame
    // writes the goal into the start stage again but leaves the setting, as a second bonus would
    // make it 62.
    write8(screen + sf::start_stage, 0);
    write8(work_ram(time_settings_address), 3);
    console_routes_frame(6, 0);   // the goal is kept, the bonus not given again
    EXPECT_EQ(read8(screen + sf::start_stage), 24);
    EXPECT_EQ(read8(work_ram(time_settings_address)), 3);
}

TEST_F(route_race, reverse_waits_for_play_step_5_and_the_fade)
{
    routes.mode = routes_reverse;
    routes.preselected_goal = 22;
    // Either condition alone holds the start back: first the wrong play step without a fade, then
    // the right step with one running. The goal stays 0 both times, although one is preselected.
    write8(screen + screen_layout::play_step, 4);
    EXPECT_FALSE(console_routes_frame(6, 0));
    EXPECT_EQ(routes.reverse_goal, 0u);
    write8(screen + screen_layout::play_step, 5);
    write32(screen + screen_layout::update_flags, screen_layout::screen_fade_running);
    EXPECT_FALSE(console_routes_frame(6, 0));
    EXPECT_EQ(routes.reverse_goal, 0u);
}

TEST_F(route_race, reverse_asks_the_route_select_for_its_goal)
{
    routes.mode = routes_reverse;
    write8(own() + lr::car_model, 6);
    // A true result means the route select has taken the frame. It stays true through the choice
    // and turns false once the goal is known and the route has started.
    EXPECT_TRUE(console_routes_frame(6, 0));
    EXPECT_TRUE(console_route_select_running());
    // The route select takes its car from the own link record when it opens, so the model has to
    // be written before the first frame.
    EXPECT_EQ(pick.car, 6u);
    fade_ends();
    // The choice counts from the first goal stage, 21, so 3 becomes stage 24.
    pick.goal = 3;
    EXPECT_TRUE(console_routes_frame(6, accept));
    fade_ends();
    EXPECT_FALSE(console_routes_frame(6, 0));
    EXPECT_EQ(routes.preselected_goal, 24u);
    EXPECT_EQ(routes.reverse_goal, 24u);
    EXPECT_EQ(read8(screen + sf::start_stage), 24);
}

TEST_F(route_race, going_back_on_the_route_select_ends_the_game)
{
    routes.mode = routes_reverse;
    EXPECT_TRUE(console_routes_frame(6, 0));
    fade_ends();
    // With both buttons pressed in one frame, going back wins: the game ends and no goal is set.
    EXPECT_TRUE(console_routes_frame(6, accept | back));
    fade_ends();
    EXPECT_TRUE(console_routes_frame(6, 0));   // the route select's frame
    EXPECT_EQ(console.end_game, 3);
    EXPECT_EQ(routes.reverse_goal, 0u);
}

// The stored form keeps the lowest bit of each five-bit colour part together in bits 12 to 14,
// above the three groups of four upper bits. For 0x1234, bit 12 moves to bit 0, 2 becomes 0x1000,
// 3 becomes 0x00C0 and 4 becomes 0x0008, together 0x10C9. Bit 15 stays in place.
struct arranged_case {
    uint16_t stored, shown;
};
constexpr arranged_case arranged_cases[] = {
    {0x1234, 0x10C9}, {0xFFFF, 0xFFFF}, {0x0000, 0x0000}, {0x8000, 0x8000}, {0x4000, 0x0400},
    {0x2000, 0x0020}, {0x1000, 0x0001}, {0x0F00, 0x7800}, {0x000F, 0x001E}, {0x00F0, 0x03C0},
};

TEST_F(route_race, the_extra_palette_takes_its_upper_colours_rearranged)
{
    for (const arranged_case &c : arranged_cases)
        EXPECT_EQ(extra_colour_arranged(c.stored), c.shown) << std::hex << c.stored;
}

// f is the level position, counted from the start at the goal. T in the cases below is the time
// the later positions still give, and whatever it lacks of the bonus, 59 x 30 = 1770, is taken
// from this extension, down to 0 at the least.
struct extension_case {
    uint32_t f;
    int8_t setting_f, setting_next;
    int32_t extension;
};
// stage_start_times 20 + s: level stages 13, 7, 3, 1, 0 have 33, 27, 23, 21 and 20 seconds.
constexpr extension_case reverse_cases[] = {
    {0, 0, 0, 33 * 30},                       // T = (27 + 23 + 21 + 20) x 30 = 2730
    {1, 0, 0, 27 * 30},                       // T = 64 x 30 = 1920
    {2, 0, 0, 23 * 30 - (1770 - 41 * 30)},    // T = 1230: 690 - 540
    {3, 0, 0, 0},                             // T = 600: 630 - 1170 < 0, none
    {3, 5, 5, 0},                             // T = 750: 780 - 1020 < 0, none
    {2, 0, 5, 690 - (1770 - 51 * 30)},        // T = (26 + 25) x 30 = 1530: 690 - 240
    {4, 0, 0, 0},                             // T = 0
    {4, 100, 0, 120 * 30 - 1770},
};

TEST_F(route_race, reverse_extensions_pay_the_start_bonus_back)
{
    routes.mode = routes_reverse;
    for (const extension_case &c : reverse_cases) {
        SCOPED_TRACE(c.f);
        SCOPED_TRACE(static_cast<int>(c.setting_f));
        // The settings live in work RAM and outlast a case, so they are zeroed first; otherwise
        // one case's setting would count in the next one's T.
        for (uint32_t k = 0; k < 6; ++k)
            write8(work_ram(time_settings_address + k), 0);
        write8(work_ram(time_settings_address + c.f), static_cast<uint8_t>(c.setting_f));
        // The later positions run up to 4, so position 4 has none after it, its T is 0 and the
        // whole bonus falls on it: 3600 - 1770 = 1830.
        if (c.f < 4)
            for (uint32_t k = c.f + 1; k < 5; ++k)
                write8(work_ram(time_settings_address + k), static_cast<uint8_t>(c.setting_next));
        // The stage passed is 10 in each case, so the differences come from the position and the
        // settings alone.
        EXPECT_EQ(route_extension(c.f, 10), c.extension);
    }
    EXPECT_EQ(reverse_extension(900, 1770), 900);
    // One step short of 1770 costs one step. At T = 870 the missing 900 uses up the extension
    // exactly, and at T = 0 the result stops at 0 instead of going negative.
    EXPECT_EQ(reverse_extension(900, 1769), 899);
    EXPECT_EQ(reverse_extension(900, 870), 0);
    EXPECT_EQ(reverse_extension(900, 0), 0);
}

TEST_F(route_race, full_extensions_are_the_next_stage_own)
{
    routes.mode = routes_full;
    // The setting is picked by position, so this -5 touches position 2 and leaves the position 0
    // results as they are: stage 13 gives 33 seconds there and 28 here.
    write8(work_ram(time_settings_address + 2), static_cast<uint8_t>(-5));
    EXPECT_EQ(route_extension(0, 0), 21 * 30);
    EXPECT_EQ(route_extension(0, 12), 33 * 30);
    EXPECT_EQ(route_extension(2, 12), 28 * 30);
    EXPECT_EQ(route_extension(0, 30), 50 * 30);   // no stage past the last
    // 33 + 100 = 133 does not fit a signed byte and wraps to -123, so the extension is -3690
    // steps. The sum has to be cut to a byte before it is multiplied by 30.
    write8(work_ram(time_settings_address), 100);
    EXPECT_EQ(route_extension(0, 12), static_cast<int8_t>(133) * 30);   // as the game's byte sum
}

TEST_F(route_race, race_progress_on_reverse_gives_the_start_time_back_once_time_runs)
{
    routes.mode = routes_reverse;
    routes.start_time_restored = 0;
    // 0xFE is -2 as a signed byte, and 57 is that with the 59 added, as the start of a REVERSE
    // route leaves it.
    routes.saved_start_time = 0xFE;
    write8(work_ram(time_settings_address), 57);
    // No time left means the car's set-up has not read the raised setting yet. Giving the old one
    // back now would lose the bonus.
    write16(own() + lr::group_time_left, 0);
    race_progress_update();
    EXPECT_EQ(read8(work_ram(time_settings_address)), 57);
    write16(own() + lr::group_time_left, 2970);
    race_progress_update();
    EXPECT_EQ(read8(work_ram(time_settings_address)), 0xFE);
    EXPECT_TRUE(routes.start_time_restored);
    // The flag set by the previous update makes this a one-time step, so a setting written later
    // is not replaced by the saved one.
    write8(work_ram(time_settings_address), 3);
    race_progress_update();
    EXPECT_EQ(read8(work_ram(time_settings_address)), 3);
}

TEST_F(route_race, race_progress_on_the_route_puts_the_stage_back)
{
    routes.mode = routes_full;
    for (const auto &[d, leader, after] : std::initializer_list<std::tuple<uint8_t, uint8_t, uint8_t>>{
             {25, 20, 25}, {25, 19, 19}, {12, 12, 12}}) {
        write8(race() + lr::stage, d);
        write8(screen + rs::leader_stage, leader);
        race_progress_update();
        EXPECT_EQ(read8(race() + lr::stage), d);
        EXPECT_EQ(read8(screen + rs::leader_stage), after);
    }
}

struct level_case {
    uint8_t stage;
    uint32_t shown;
};
// The cases sit on the edges of the levels: 1 to 2, 3 to 6, 7 to 12, 13 to 20, and from 21. This
// is not full_level, which still puts stage 29 at level 4.
constexpr level_case shown_cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {6, 2}, {7, 3}, {12, 3},
                                      {13, 4}, {20, 4}, {21, 5}, {30, 5}};

TEST_F(route_race, the_stage_indicator_shows_the_route_stage_level)
{
    current_object = started_object(92);
    for (const level_case &c : shown_cases) {
        SCOPED_TRACE(c.stage);
        EXPECT_EQ(shown_level(c.stage), c.shown);
        routes.mode = routes_reverse;
        write8(screen + sf::current_stage, c.stage);
        // With no stages opened, the game's own count would give LEVEL0, so a higher level must
        // come from the route stage.
        write8(screen + sf::stages_opened, 0);
        // Going back to the start of the sprite list makes the first text found the one this case
        // drew.
        write32(screen + screen_layout::sprite_position, list_start);
        stage_indicator_draw();
        const auto seen = texts();
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen[0].text, "LEVEL" + std::to_string(c.shown));
    }
    // off the route: the game's, by the stages entered
    routes.mode = routes_none;
    write8(screen + sf::stages_opened, 2);
    write32(screen + screen_layout::sprite_position, list_start);
    stage_indicator_draw();
    EXPECT_EQ(texts().at(0).text, "LEVEL2");
}

TEST_F(route_race, stage_level_texts_cut_after_three_levels_are_the_data_fault)
{
    // the first three text addresses end the game data; stage 30 shows level 5
    constexpr uint32_t cut_table = 0x1FF000;
    for (uint32_t i = 0; i < 3; ++i)
        image.put32(cut_table + 4 * i, level_texts + 32 + 16 * i);
    image.bind("stage_level_texts", cut_table);
    // Three addresses of four bytes end at 0x1FF00C, the first place without data. The expected
    // message names that address, although entry 5 itself would be at 0x1FF014.
    image.end_data_at(cut_table + 4 * 3);
    current_object = started_object(92);
    routes.mode = routes_reverse;
    write8(screen + sf::current_stage, 30);
    write32(screen + screen_layout::sprite_position, list_start);
    // The fault ends the process with code 3, so the draw runs in a child process and the test run
    // goes on.
    EXPECT_EXIT(stage_indicator_draw(), testing::ExitedWithCode(3),
                "Game data read at 1FF00C, where no asset has data");
}

TEST_F(route_race, the_route_map_is_skipped_on_the_route)
{
    routes.mode = routes_full;
    uint8_t *o = started_object(route_map_number);
    current_object = o;
    // At step 13 the map object just waits. Step 14 is where the map would start, and there the
    // route moves on to step 16 and ends the object.
    write8(screen + screen_layout::play_step, 13);
    route_map_update();
    EXPECT_EQ(read8(screen + screen_layout::play_step), 13);
    EXPECT_TRUE(alive(o));
    write8(screen + screen_layout::play_step, 14);
    route_map_update();
    EXPECT_EQ(read8(screen + screen_layout::play_step), 16);
    EXPECT_FALSE(alive(o));
    // in another mode, the game's map sets itself up
    write8(screen + screen_layout::game_mode, 5);
    // The first object has ended, so the game's map gets a new one.
    o = started_object(route_map_number);
    current_object = o;
    route_map_update();
    EXPECT_EQ(state(o), 1);
}

TEST_F(route_race, no_course_record_is_merged_while_a_route_runs)
{
    world->v20E041 = 1;
    // The serial differs from the 0 seen so far, which marks the record as new. Whether it was
    // taken in shows in the serial the screen has seen.
    write8(work_ram(received_record_address(0)) + lr::record_serial, 5);
    write8(work_ram(received_record_address(0)) + lr::record_course, 10);   // merged as nothing
    routes.mode = routes_reverse;
    // A running route stops the merge on both screens, not just on the one racing it. The order
    // leaves screen 1 selected for the check after the loop.
    for (unsigned s : {1u, 0u}) {
        use_screen(s);
        course_records_update();
        EXPECT_EQ(read8(screen + rs::record_serials_seen), 0) << s;
    }
    routes.mode = routes_none;
    course_records_update();
    EXPECT_EQ(read8(screen + rs::record_serials_seen), 5);
}

TEST_F(route_race, no_name_entry_after_a_route)
{
    routes.mode = routes_full;
    // 1 is the answer for a time that beats nothing; the game's own check answers 0 for a beaten
    // record.
    EXPECT_EQ(course_record_beaten(), 1u);
}

TEST_F(route_race, the_course_starts_from_the_built_route)
{
    constexpr uint32_t game_stream = 0x150000, full_stream = 0x150100, reverse_stream = 0x150200;
    image.put32(0x03CC00 + 4 * 7, game_stream);
    image.bind("stage_courses");
    // The three streams differ only in their lane count, so the road width tells which one was
    // read: 2, 3 or 4 lanes of 176 give 352, 528 or 704.
    for (const auto &[at, lanes] : std::initializer_list<std::pair<uint32_t, uint8_t>>{
             {game_stream, 2}, {full_stream, 3}, {reverse_stream, 4}})
        image.put_bytes(at, {0xFC, 0xFF, 0, 7, 10, 0, 0, 0, lanes, 0});
    write8(screen + sf::start_stage, 7);
    write16(screen + sf::view_distance, 0);
    routes.full_courses[7] = full_stream;
    routes.reverse_courses[7] = reverse_stream;
    for (const auto &[mode, stream, lanes] : std::initializer_list<std::tuple<uint32_t, uint32_t, uint32_t>>{
             {routes_none, game_stream, 2}, {routes_full, full_stream, 3}, {routes_reverse, reverse_stream, 4}}) {
        SCOPED_TRACE(mode);
        routes.mode = mode;
        player_car_start_course();
        EXPECT_EQ(read32(player_car + pc::course_read), stream);
        EXPECT_EQ(read16(player_car + pc::road_width), lanes * 176);
    }
}

}  // namespace

namespace {

// The game's race progress publishes a stage end of the own car, first through it: its time
// extension is the route's instead.
struct route_extension_published : route_race {
    void SetUp() override
    {
        route_race::SetUp();
        constexpr uint32_t offsets = 0x188300;
        // The table holds offsets from the start of work RAM, so the race copy at 0x20E400 is
        // entered as 0x400.
        image.put32(offsets + 4 * seat, copy - 0x20E000);
        image.bind("race_copy_offsets", offsets);
        // Each stage has two bytes here, one for each side of the fork. With the lateral position
        // at 0 the first one counts, so stage 20 leads to 21 and its 41 seconds.
        image.put8(next_stages + 2 * 20, 21);   // stage 20's fork leads to 21
        write8(screen + rs::rules_active, 0xFF);
        write8(screen + rs::is_handling_seat, 0xFF);
        write32(screen + rs::group_copy, own_link_records);
        write8(own() + lr::group_count, 1);
        write8(own() + lr::group_seats, seat);
        write8(own() + lr::event_serial, 0);
        write8(race() + lr::checkpoint_echo, 0);
        write8(race() + lr::checkpoints, 2);     // the second stage end: checkpoint 1
        // One less than the race copy's 2, so exactly one stage end is waiting to be published in
        // the next update.
        write8(screen + rs::seat_checkpoints_published + seat, 1);
        write16(race() + lr::lateral, 0);
        write8(race() + lr::stage, 25);
        write16(own() + lr::group_time_left, 1000);
        for (uint32_t k = 0; k < 6; ++k)
            write8(work_ram(time_settings_address + k), 0);
    }
};

TEST_F(route_extension_published, full_gives_the_next_stage_time)
{
    routes.mode = routes_full;
    console.classic = 1;   // no CLASSIC time on the route
    console.classic_bonus_given = 1;
    race_progress_update();
    // The serial going from 0 to 1 shows that the event was published, so the time checked below
    // comes from this stage end.
    EXPECT_EQ(read8(own() + lr::event_serial), 1);
    EXPECT_EQ(read8(own() + lr::event_checkpoint), 1);
    // the game added stage 21's 41 seconds from stage 20's fork; the route's next is 26's 46
    EXPECT_EQ(read16(own() + lr::group_time_left), 1000 + 46 * 30);
    EXPECT_EQ(read8(race() + lr::stage), 25);
}

TEST_F(route_extension_published, reverse_gives_the_level_time_less_the_bonus_left)
{
    routes.mode = routes_reverse;
    // Marked as already restored, because with time left the update would otherwise write the
    // saved start time over the setting.
    routes.start_time_restored = 1;
    race_progress_update();
    // level position 1: stage 7's 27 seconds; the levels to come (23 + 21 + 20) x 30 cover 1770
    EXPECT_EQ(read16(own() + lr::group_time_left), 1000 + 27 * 30);
}

TEST_F(route_extension_published, off_the_route_the_game_extension_stands)
{
    routes.mode = routes_none;
    write8(race() + lr::stage, 20);
    race_progress_update();
    EXPECT_EQ(read16(own() + lr::group_time_left), 1000 + 41 * 30);
    console.classic = 1;   // then the CLASSIC time with the event count from before: 5 seconds more
    console.classic_bonus_given = 1;
    // The fields from here to the time left are what the first update changed. Setting them back
    // lets the same stage end be published again, now with CLASSIC on.
    write8(own() + lr::event_serial, 0);
    write8(race() + lr::checkpoint_echo, 0);
    write8(screen + rs::seat_checkpoints_published + seat, 1);
    write8(screen + rs::checkpoint_cars_published + 1, 0);
    write16(own() + lr::group_time_left, 1000);
    race_progress_update();
    // 1230 for stage 21 and 150 for the 5 seconds: 1000 becomes 2380.
    EXPECT_EQ(read16(own() + lr::group_time_left), 1000 + 41 * 30 + 150);
}

}  // namespace

namespace {

// Screen 2 in play while a route runs, and screen 1 outside play: the wrappers are the game's.
TEST_F(route_race, off_the_routes_path_the_wrappers_run_the_game_functions)
{
    constexpr uint32_t game_stream = 0x150000, route_stream = 0x150100;
    image.put32(0x03CC00 + 4 * 7, game_stream);
    image.bind("stage_courses");
    image.put_bytes(game_stream, {0xFC, 0xFF, 0, 7, 10, 0, 0, 0, 2, 0});
    image.put_bytes(route_stream, {0xFC, 0xFF, 0, 7, 10, 0, 0, 0, 3, 0});
    image.put_words(register_lists + 48, {0x20F4C0, 0x20F4D0, 0x20F4E0, 0x20F4E2, 0x20F4E4, 0x20F4E6, 0x20F4E8,
                                          0x20F4EA, 0x20F4EC, 0x20F4EE, 0xFFFFFFFF, 0x20F4F0});
    struct context {
        unsigned screen_index;
        uint8_t mode;
    };
    // The routes need both screen 1 and game mode 6. The first case fails on the screen and the
    // other two on the mode, while a REVERSE route with a goal is set in all three.
    for (const context &c : {context{1, 6}, context{0, 5}, context{0, 7}}) {
        SCOPED_TRACE(c.screen_index);
        SCOPED_TRACE(static_cast<int>(c.mode));
        forget();
        routes.mode = routes_reverse;
        routes.reverse_goal = 24;
        use_screen(c.screen_index);
        // The records of the two screens lie 0x80 apart, so screen 2 gets its own and does not
        // share screen 1's.
        write32(screen + screen_layout::own_link_record, own_link_records + 0x80 * c.screen_index);
        write32(screen + screen_layout::own_race_copy, copy + 0x80 * c.screen_index);
        write8(screen + screen_layout::link_seat, seat);
        write8(screen + screen_layout::game_mode, c.mode);
        EXPECT_FALSE(routes_path());

        // player_car_start_course: the game's stage course
        for (uint32_t s = 0; s < 31; ++s)
            routes.reverse_courses[s] = route_stream;
        write8(screen + sf::start_stage, 7);
        write16(screen + sf::view_distance, 0);
        player_car_start_course();
        EXPECT_EQ(read32(player_car + pc::course_read), game_stream);

        // stage_indicator_draw: by the stages entered
        current_object = started_object(92);
        write8(screen + sf::current_stage, 30);
        // One stage opened gives LEVEL1, where the route's level for stage 30 would be LEVEL5.
        write8(screen + sf::stages_opened, 1);
        write32(screen + screen_layout::sprite_position, list_start);
        stage_indicator_draw();
        EXPECT_EQ(texts().at(0).text, "LEVEL1");
        // route_map_update: the game's map sets itself up, the play step stays
        uint8_t *map = started_object(route_map_number);
        current_object = map;
        // Step 14 is the one a route would move to 16, so a step left at 14 shows that the game's
        // map ran.
        write8(screen + screen_layout::play_step, 14);
        route_map_update();
        EXPECT_EQ(state(map), 1);
        EXPECT_EQ(read8(screen + screen_layout::play_step), 14);

        // course_record_beaten: the game's check finds the time beaten
        write8(race() + 0x80 * c.screen_index + lr::goal_mark, 0xFF);
        // Road 23 is the third goal counted from 21, so its time is compared with record 2, six
        // bytes each with the time at +4. The 500 is below the 900 there, so the record is beaten.
        write8(screen + sf::road_number, 23);
        write8(screen + rs::seat_places + seat, 0);
        write16(screen + rs::checkpoint_seat_times + 2 * (8 * 5 + seat), 500);
        write16(work_ram(0x20E300 + 6 * 2 + 4), 900);
        EXPECT_EQ(course_record_beaten(), 0u);
        // The wrapper and the game's function give the same answer on the same data, so nothing
        // was changed on the way through.
        EXPECT_EQ(original_course_record_beaten(), 0u);
    }
}

TEST_F(route_race, the_stage_indicator_of_screen_2_is_the_game_own)
{
    routes.mode = routes_full;
    use_screen(1);
    // The other screen has its own fields and the set-up filled only screen 1's, so mode 6 is
    // written here too. That leaves the screen as the one reason the route is not used.
    write8(screen + screen_layout::game_mode, 6);
    current_object = started_object(92);
    write8(screen + sf::current_stage, 30);
    write8(screen + sf::stages_opened, 1);
    write32(screen + screen_layout::sprite_position, list_start);
    stage_indicator_draw();
    EXPECT_EQ(texts().at(0).text, "LEVEL1");
}

}  // namespace
