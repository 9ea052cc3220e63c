// The player car object: the start frame, the countdown, the race state's hits and crash
// entries, the crash with its landing and its end, time up, the goal, the places, the steering
// toward the goal stop, the pitch step and the sprite choice.
#include "board/board.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/race/hit_checks.h"
#include "game/race/link_record.h"
#include "game/race/player_car.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "player_car_fixture.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "game/operator/lcd.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace ho = hit_object_layout;

using codes = std::vector<uint8_t>;
using numbers = std::vector<uint32_t>;
// The tests mask this address with 0x1FFF to index sound_ram, so mailbox + 0x13 is byte 0x713.
constexpr uint32_t mailbox = 0x700700;  // screen 1's

// One call of frame() has to leave the car in the countdown with the view, grid, crash constants
// and published record all filled. Later states read these fields, so a new start value belongs in
// this list.
TEST(player_car_start, the_first_frame_sets_up_view_grid_car_and_race_opening)
{
    player_car_fixture f;
    // The 7 differs from the 5 that the start writes. stage_reached can therefore only end up as 7
    // if the old road number is copied before road_number is overwritten.
    write8(screen + sf::road_number, 7);
    player_car_fixture::frame();
    uint8_t *o = f.car();
    EXPECT_EQ(f.state(), po::state_countdown);
    EXPECT_EQ(read16(o + po::start_count), countdown_frames);
    EXPECT_EQ(read16s(player_car + pc::opening_distance_offset), -1440);
    EXPECT_EQ(read16s(player_car + pc::opening_pitch_offset), 240);
    // the view: far depth for one car, the defaults, the model's pitch base
    EXPECT_EQ(read16(screen + sf::view_distance), f.far_depth + 0x10);
    EXPECT_EQ(read16(screen + sf::near_depth), 256);
    EXPECT_EQ(read16(screen + sf::horizon_row), 100);
    EXPECT_EQ(read16(screen + sf::view_pitch), 256);
    EXPECT_EQ(read8(screen + sf::stage_reached), 7);  // the road before the course starts
    EXPECT_EQ(read8(screen + sf::road_number), 5);
    // the grid: group of one, place 0
    EXPECT_EQ(read16(player_car + pc::car_segment_number), f.grid_segment);
    // A segment is 32 ring positions long, so the ring position has to agree with the segment
    // number written beside it.
    EXPECT_EQ(read16(player_car + pc::car_ring_position), f.grid_segment * 32);
    EXPECT_EQ(read16s(player_car + pc::lateral), f.grid_lateral);
    // world_x is 32 bits wide and lateral 16, so the value has to be sign-extended on the way; a
    // car left of the centre would otherwise land far to the right.
    EXPECT_EQ(read32s(o + po::world_x), f.grid_lateral);
    // The record holds the object's address as the board sees it, not a host pointer, which is why
    // the expected value goes through work_ram_address().
    EXPECT_EQ(read32(player_car + pc::object), work_ram_address(o));
    EXPECT_EQ(read16(o + po::palette), 0x40 + f.model);
    // the crash constants and entries
    EXPECT_EQ(read16s(player_car + pc::crash_bounce), 0);
    EXPECT_EQ(read16s(player_car + pc::crash_speed_loss_decay), 256);
    EXPECT_EQ(read16s(player_car + pc::crash_push_decay), 256);
    EXPECT_EQ(read32(player_car + pc::crash_entries), f.crash_entry_address(0));
    // the engine sound started, the steering sprite chosen, the car published
    EXPECT_EQ(zeb_board.sound_ram[(mailbox + 0x13) & 0x1FFF], 0x30 + f.model);
    EXPECT_EQ(zeb_board.sound_ram[(mailbox + 0x12) & 0x1FFF], 0xA0);
    // The stored animation number already includes the pitch step. Subtracting it gives the base
    // number, so this check holds for whatever camera height the start produces; the crash tests
    // do the same.
    EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), f.steer_animation);
    EXPECT_EQ(read8(f.link() + lr::published), 0xFF);
    EXPECT_EQ(read16(f.link() + lr::car_segment), f.grid_segment);
    EXPECT_EQ(read8(f.link() + lr::view_ring_index), 1);
    EXPECT_EQ(read16(f.link() + lr::palette), 0x40 + f.model);
    EXPECT_EQ(f.sounds(), codes{});
}

TEST(player_car_start, a_group_count_of_0_takes_the_grid_of_a_group_of_one)
{
    // a race copy whose group was never published (count 0): the lists by group size start at
    // one car, so the car stands where a car racing alone would
    player_car_fixture f;
    // The 0 goes into the link record before exchange(), so that the race copy holds it by the
    // time the start frame runs. Written after the exchange, it would come too late for the copy.
    write8(f.link() + lr::group_count, 0);
    player_car_fixture::exchange();
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_countdown);
    EXPECT_EQ(read16(player_car + pc::car_segment_number), f.grid_segment);
    EXPECT_EQ(read16s(player_car + pc::lateral), f.grid_lateral);
    // Only the grid falls back to one car. The far depth is looked up with the count as it stands:
    // 0 gives far_depth, where a count of 1 gives far_depth + 0x10.
    EXPECT_EQ(read16(screen + sf::view_distance), f.far_depth);  // the far depth of no cars
}

TEST(player_car_start, isdn_mode_takes_the_far_depth_of_no_cars_and_a_group_of_two_its_own)
{
    // The far depth grows by 0x10 a car, so the group of two gives far_depth + 0x20. With ISDN
    // mode on, the same group is treated as a count of 0 and nothing is added.
    for (const bool isdn : {true, false}) {
        SCOPED_TRACE(isdn);
        player_car_fixture f;
        f.group({0, 1});
        write8(work_ram(settings_layout::address + settings_layout::isdn_mode), isdn ? 1 : 0);
        player_car_fixture::frame();
        EXPECT_EQ(read16(screen + sf::view_distance), isdn ? f.far_depth : f.far_depth + 0x20);
    }
}

TEST(player_car_start, the_starting_time_left_is_the_signed_time_setting_in_seconds_over_40)
{
    struct time_case {
        int8_t setting;
        bool handling;
        int32_t time_left;
    };
    // The time is (40 + setting) x 30: -5 gives 35 x 30 = 1050, 0 gives 1200 and 5 gives 1350. The
    // last case is a seat that does not handle the group, whose time must stay as it was.
    for (const time_case c : {time_case{-5, true, 1050}, {0, true, 1200}, {5, true, 1350}, {5, false, 0x1234}}) {
        SCOPED_TRACE(static_cast<int>(c.setting));
        player_car_fixture f;
        // The setting is stored as a byte, so -5 becomes 0xFB. Code that read it back without its
        // sign would take it as 251 and start with far too much time.
        write8(f.link() + lr::time_adjustments, static_cast<uint8_t>(c.setting));
        // This marker shows whether the start wrote the time at all: the handling seat replaces
        // it, any other seat leaves it standing.
        write16(f.link() + lr::group_time_left, 0x1234);
        player_car_fixture::exchange();
        write8(screen + rs::is_handling_seat, c.handling ? 0xFF : 0);
        player_car_fixture::frame();
        EXPECT_EQ(read16s(f.link() + lr::group_time_left), static_cast<int16_t>(c.time_left));
    }
}

TEST(player_car_start, a_demo_counts_down_8_frames_from_its_own_grid_and_gives_no_start_signal)
{
    player_car_fixture f;
    // The order lists seats by place, so seat 3 leads and this screen's seat 0 is at place 1.
    f.group({3, 0, 5});  // place 1; the demo still takes the grid of a single car
    write8(screen + sf::flags_91, sf::attract_or_demo);
    player_car_fixture::frame();
    EXPECT_EQ(read16(f.car() + po::start_count), demo_countdown_frames);
    EXPECT_EQ(read16(player_car + pc::opening_distance_offset), 0);
    EXPECT_EQ(read16(player_car + pc::car_segment_number), 16 + 3 + 1);
    EXPECT_EQ(read16s(player_car + pc::lateral), f.grid_lateral + 60);
    // The start frame only loads the count, so the 8 demo frames come after it: seven leave the
    // car in the countdown and the next one turns to the race.
    player_car_fixture::frames(7);
    EXPECT_EQ(f.state(), po::state_countdown);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    // The turn to the race is the same as in a real start, but neither the started mark nor the
    // clock may be set, or a demo would signal a start to the group.
    EXPECT_EQ(read8(f.link() + lr::started), 0);
    EXPECT_EQ(read8(screen + rs::clock_runs), 0);
}

TEST(player_car_start, the_countdown_holds_the_car_149_frames_and_the_race_runs_in_its_last)
{
    player_car_fixture f;
    // A recognisable group time makes it visible when the car first takes it over: race_time stays
    // 0 through the countdown and becomes 777 in the frame that enters the race.
    write32(f.link() + lr::group_race_time, 777);
    player_car_fixture::exchange();
    player_car_fixture::frame();
    write8(screen + sf::gas, 0xC0);
    // The start frame and these 148 leave one countdown frame to go, so the next call is the
    // 149th. The checks in between catch a countdown that ends a frame early.
    player_car_fixture::frames(148);
    EXPECT_EQ(f.state(), po::state_countdown);
    // During the countdown the brake is held full on and the wheel centred at 128, whatever the
    // cabinet inputs say; only the gas passes through.
    EXPECT_EQ(read8(f.car() + po::brake), 0xFF);
    EXPECT_EQ(read8(f.car() + po::steering), 128);
    EXPECT_EQ(read8(f.car() + po::gas), 0xC0);  // the engine may rev
    EXPECT_EQ(read32(player_car + pc::race_time), 0u);
    EXPECT_EQ(read8(f.link() + lr::started), 0);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    EXPECT_EQ(read8(f.link() + lr::started), 0xFF);
    EXPECT_EQ(read8(screen + rs::clock_runs), 0xFF);
    EXPECT_EQ(read32(player_car + pc::race_time), 777u);  // the race state's first frame ran
    // The brake is released in the same frame as the turn, because the race state runs at once and
    // replaces the held inputs. Putting the race state off to the next frame would break this and
    // the race time check.
    EXPECT_EQ(read8(f.car() + po::brake), 0);
}

// A hit found last frame, handled in the race state: the fixture's place 0 (offset 0).
struct hit_case {
    // Written to the 32-bit engine speed, so it can go above 0xFFFF; the crash caps it there
    // before using it.
    int32_t speed;
    // Only the sign matters here: below 0 takes the left animation and a negative push, while 0
    // counts as right.
    int32_t lateral;
    // Counted from 0 for the leader. Each place adds 16 to the speed index before the cap, so
    // place 1 adds 16 and place 7 adds 112.
    uint32_t place;
    // The entry is the capped speed >> 7 plus the place's offset, held to 496 at most, then >> 4.
    // For 0x7F00 that is 254 >> 4 = 15. The cap of 496 keeps the result at 31 or below.
    uint32_t entry;
};

TEST(player_car_race, a_scenery_hit_crashes_with_the_entry_of_its_speed_and_place)
{
    const hit_case cases[] = {
        {0x7F00, 0, 0, 15},   // 254 >> 4
        {0xFFFF, 0, 0, 31},   // 511 capped at 496
        {0x10000, 5, 0, 31},  // the speed above 0xFFFF counts as 0xFFFF
        {0x1000, -1, 1, 3},   // (32 + 16) >> 4, left of the centre
        {0xFFFF, -1, 7, 31},  // 511 + 112 still capped
    };
    for (const hit_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.lateral << " " << c.place);
        player_car_fixture f;
        player_car_fixture::to_race();
        uint8_t *o = f.car();
        // The place and last_place are set alike so that no change of place is seen. A change in
        // the race state adds a passing sound, which would spoil the exact list of sounds checked
        // below.
        write8(screen + rs::seat_places, c.place);
        write8(o + po::last_place, c.place);
        write32(o + po::engine_speed, static_cast<uint32_t>(c.speed));
        write16(player_car + pc::lateral, static_cast<uint32_t>(c.lateral));
        f.hit(po::hit_scenery);
        player_car_fixture::frame();

        // The expected values are functions of the entry number, so a wrong entry shows up in each
        // of them: factor 16 x k, push 10 + k, animation 100 + k or 200 + k, sounds 60 + k and 80
        // + k.
        const uint32_t k = c.entry;
        const bool left = c.lateral < 0;
        const int32_t g = std::min(c.speed, 0xFFFF);
        EXPECT_EQ(f.state(), po::state_crash);
        EXPECT_TRUE(f.flag(po::unhittable));
        EXPECT_TRUE(f.flag(po::hit));
        // Entry 15 at 0x7F00 loses 32512 x 240 >> 8 = 30480. The product is negated before the
        // shift, so an uneven one rounds down: 0xFFFF with entry 31 gives -126975, not -126974.
        // Swapping the two steps would be off by one.
        EXPECT_EQ(read32s(o + po::crash_speed_change), (-(g * static_cast<int32_t>(16 * k))) >> 8);
        EXPECT_EQ(read16s(o + po::crash_lateral_push), left ? -static_cast<int32_t>(10 + k) : static_cast<int32_t>(10 + k));
        EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), (left ? 200u : 100u) + k);
        EXPECT_EQ(read8(player_car + pc::crash_sound), 80 + k);
        // The second sound's delay of 10 has already been counted down once, in the very frame
        // that entered the crash.
        EXPECT_EQ(read8(player_car + pc::crash_sound_delay), 9);  // the crash step ran at once
        EXPECT_EQ(read8(player_car + pc::crash_started), 0xFF);
        EXPECT_EQ(f.sounds(), codes{static_cast<uint8_t>(60 + k)});
    }
}

TEST(player_car_race, a_hit_by_another_car_pushes_by_weights_speeds_and_lateral_rates)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    // A car hit names the other car by its seat number, so the values go into seat 3's link record
    // and hit_what is set to 3 below.
    uint8_t *other = work_ram(seat_link_records + 3 * lr::size);
    // Both speeds are halved before they are compared: 0x6000 becomes F = 0x3000 and the own
    // 0x4000 becomes e = 0x2000, a difference of 0x1000.
    write16(other + lr::speed, 0x6000);
    write8(other + lr::car_model, 4);  // weight 300 against the own 200
    write16(other + lr::lateral, 50);
    write16(other + lr::lateral_rate, 10);
    write16(player_car + pc::speed, 0x4000);
    write16(player_car + pc::lateral, 100);
    write16(o + po::lateral_rate, 5);
    f.hit(po::hit_car);
    write16(o + po::hit_what, 3);
    player_car_fixture::frame();
    // e = 0x2000, F = 0x3000: u = (0x1000 >> 8) x 300 / 200 = 24, entry 1;
    // speed change 300 x ((0x1000 x 384) >> 8) >> 8; t = 100 + 2 x 10 - 50 - 2 x 5 = 60,
    // push 300 x ((60 x -11) >> 7) / 200
    EXPECT_EQ(f.state(), po::state_crash);
    EXPECT_EQ(read32s(o + po::crash_speed_change), 7200);
    // 60 x -11 = -660, and >> 7 rounds that down to -6; 300 x -6 / 200 is -9. A division that
    // rounded toward zero would give -5 and then a push of -7.
    EXPECT_EQ(read16s(o + po::crash_lateral_push), -9);
    EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), 201);  // t > 0
    EXPECT_EQ(f.sounds(), codes{61});
}

TEST(player_car_race, a_traffic_hit_pushes_by_the_traffic_car_and_its_lane)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    // Traffic cars are objects in slots of 0x100 bytes, not link records. The test builds one by
    // hand in slot 10 of the screen's object area.
    uint8_t *t = screen - object_area_below + object_area_layout::slots + 10 * 0x100;
    // Traffic speed is kept in units of 256, so 0x50 stands for 0x5000 against the own 0x4000. The
    // own speed is not halved here, unlike in a hit by another car.
    write16(t + ho::speed, 0x50);
    write16(t + ho::weight, 400);
    write16(t + ho::lateral_rate, static_cast<uint32_t>(-7));
    write16(t + ho::lateral_base, 30);
    // The side factor moves the car by 352 from its lateral base, so with 1 it is reckoned at 30 +
    // 352 = 382.
    write8(t + ho::side_factor, 1);
    write16(player_car + pc::speed, 0x4000);
    write16(player_car + pc::lateral, 100);
    write16(o + po::lateral_rate, 5);
    f.hit(po::hit_traffic);
    // For traffic, hit_what holds the low 16 bits of the object's address, where a car hit holds a
    // seat number. Which one it is follows from the kind of hit alone.
    write16(o + po::hit_what, work_ram_address(t));
    player_car_fixture::frame();
    // e = 0x4000, F = 0x5000: u = 16 x 400 / 200 = 32, entry 2; speed change
    // 400 x ((0x1000 x 512) >> 8) >> 8; t = 200 - 28 - 2 x (30 + 352) - 10 x 2 = -612,
    // push 400 x ((-612 x -12) >> 7) / 200
    EXPECT_EQ(read32s(o + po::crash_speed_change), 12800);
    // -612 x -12 = 7344, >> 7 is 57, and 57 x 400 / 200 = 114. Both factors are negative, so the
    // push comes out positive.
    EXPECT_EQ(read16s(o + po::crash_lateral_push), 114);
    EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), 102);  // t not above 0
    EXPECT_EQ(f.sounds(), codes{62});
}

TEST(player_car_race, a_hit_of_an_unknown_kind_crashes_with_all_inputs_zero)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    // Speed and lateral are set to something other than 0 to show that an unknown kind does not
    // pick them up. The zero inputs choose entry 0 and the animation from 100 on.
    write16(player_car + pc::speed, 0x4000);
    write16(player_car + pc::lateral, 100);
    f.hit(7);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_crash);
    EXPECT_EQ(read32s(o + po::crash_speed_change), 0);
    EXPECT_EQ(read16s(o + po::crash_lateral_push), 0);
    EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), 100);
}

TEST(player_car_race, a_fork_sign_hit_puts_the_car_off_the_road_for_15_frames)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    f.hit(po::hit_fork_sign);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    // The hit flag must be cleared here because no crash follows that would clear it at its end.
    EXPECT_FALSE(f.flag(po::hit));
    EXPECT_EQ(read8(player_car + pc::off_road_timer), 15);  // the car stands: no drag counted it
    EXPECT_EQ(f.sounds(), codes{});
}

TEST(player_car_crash, the_crash_runs_its_animation_then_cools_down_15_frames)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    write32(o + po::engine_speed, 0x7F00);
    f.hit(po::hit_scenery);
    player_car_fixture::frame();
    // With the entering frame this is the tenth frame of the crash, the one in which the second
    // sound's delay runs out. The speed chose entry 15, hence sounds 75 and 95.
    player_car_fixture::frames(9);
    EXPECT_EQ(f.sounds(), (codes{60 + 15, 80 + 15}));  // the second ten frames on
    player_car_fixture::frames(10);
    EXPECT_EQ(f.state(), po::state_crash);  // 20 frames of crash animation
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    EXPECT_FALSE(f.flag(po::hit));
    // The crash is over but the car stays unhittable through the cool-down. The frame that ends
    // the crash only loads the 15: fourteen more leave the flag set and the fifteenth clears it.
    EXPECT_TRUE(f.flag(po::unhittable));
    EXPECT_EQ(read8(o + po::hit_cool_down), crash_cool_down_frames);
    EXPECT_EQ(read32(o + po::crash_speed_change), 0u);
    EXPECT_EQ(read16(o + po::crash_lateral_push), 0);
    player_car_fixture::frames(14);
    EXPECT_TRUE(f.flag(po::unhittable));
    player_car_fixture::frame();
    EXPECT_FALSE(f.flag(po::unhittable));
}

TEST(player_car_crash, the_car_falls_lands_and_bounces_when_it_came_down_hard)
{
    player_car_fixture f;
    // The image is changed before to_race(), because the start frame copies the crash constants
    // into the car's record. A later change to the bounce or the fall would go unseen.
    f.image.put_halfwords(f.crash_physics, {20, 256, 256, 10});  // bounce 20, fall 10
    f.image.put16(f.crash_entry_address(0) + crash_entry_layout::vertical_speed, 40);
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    // The car stands at place 0, so the hit takes entry 0, the one whose vertical speed was set to
    // 40 above.
    f.hit(po::hit_scenery);
    // vertical speed and height: 30/30, 20/50, 10/60, 0/60, -10/50, -20/30, -30/0, then
    // down to -40: it lands, -30 x 20 = -600 bounces it up at 2
    const int32_t heights[] = {30, 50, 60, 60, 50, 30, 0, 0, 0};
    // The fall of 10 is taken off before the height is moved, so the first frame shows 30 and not
    // 40. The bounce uses the speed before that frame's fall: 30 x 20 = 600, and 600 >> 8 = 2.
    const int32_t speeds[] = {30, 20, 10, 0, -10, -20, -30, 2, 0};
    // Nine frames stop one short of the second crash sound, which would otherwise join the list
    // checked at the end.
    for (uint32_t i = 0; i < 9; i++) {
        SCOPED_TRACE(i);
        player_car_fixture::frame();
        EXPECT_EQ(read32s(o + po::crash_height), heights[i]);
        EXPECT_EQ(read16s(o + po::crash_vertical_speed), speeds[i]);
    }
    // 2 x 20 = 40 was too soft to bounce again: one landing sound only
    EXPECT_EQ(f.sounds(), (codes{60, 49}));
}

TEST(player_car_crash, reaching_the_goal_ends_the_crash_at_once)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    write32(o + po::engine_speed, 0x7F00);
    f.hit(po::hit_scenery);
    player_car_fixture::frames(2);
    write8(player_car + pc::goal_reached, 0xFF);
    // The crash does not go to the goal state itself. It ends the same way as when its animation
    // runs out, cool-down included, and the race state finds the goal one frame later.
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    EXPECT_FALSE(f.flag(po::hit));
    EXPECT_EQ(read8(o + po::hit_cool_down), crash_cool_down_frames);
    EXPECT_EQ(read32(o + po::crash_speed_change), 0u);
    EXPECT_EQ(read16(o + po::crash_lateral_push), 0);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_goal);
}

TEST(player_car_crash, time_up_waits_for_the_crash_to_end)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    f.hit(po::hit_scenery);
    player_car_fixture::frame();
    write8(player_car + pc::time_up, 0xFF);
    // The flag is set while the crash runs, and the crash does not look at it. The crash keeps its
    // full 20 frames, the 21st returns to the race and the 22nd turns to time up.
    player_car_fixture::frames(19);
    EXPECT_EQ(f.state(), po::state_crash);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_race);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_time_up);
}

TEST(player_car_time_up, the_car_brakes_180_frames_then_the_race_is_over)
{
    struct time_up_case {
        // Racing alone or in a group and the starting road both change between the two cases, so
        // together they fix which object and message appear.
        bool alone;
        uint8_t start_road;
        uint32_t object, message;
    };
    for (const time_up_case c : {time_up_case{true, 2, 40, 54}, {false, 4, 99, 55}}) {
        SCOPED_TRACE(c.object);
        player_car_fixture f;
        if (!c.alone)
            f.group({0, 1});
        player_car_fixture::to_race();
        // The flag is set by hand rather than by letting the clock run out, so the next frame is
        // the first of the time up state.
        write8(player_car + pc::time_up, 0xFF);
        write8(screen + sf::stage_level, c.start_road);
        player_car_fixture::frame();
        uint8_t *o = f.car();
        EXPECT_EQ(f.state(), po::state_time_up);
        EXPECT_EQ(f.step(), 1);
        EXPECT_EQ(read16(o + po::start_count), 180);
        EXPECT_EQ(read8(o + po::brake), f.time_up_brake);
        EXPECT_EQ(read8(o + po::gas), 0);

        // standing, the steering sprite is chosen every frame
        write16(o + po::animation, 0);
        // The entering frame loads 180 without counting it down. After 179 frames the car is still
        // braking, and the next one ends the race.
        player_car_fixture::frames(179);
        EXPECT_EQ(f.step(), 1);
        EXPECT_EQ(read16(o + po::animation) - read8(o + po::pitch_step), f.steer_animation);
        EXPECT_EQ(read8(player_car + pc::race_over), 0);
        player_car_fixture::frame();
        EXPECT_EQ(f.step(), 2);
        EXPECT_EQ(read8(player_car + pc::race_over), 0xFF);
        EXPECT_EQ(f.started(), numbers{c.object});

        // Step 2 waits 60 frames before the closing message. After 59 the script pointer must
        // still be 0, which shows that the message is not set early.
        player_car_fixture::frames(59);
        EXPECT_EQ(f.step(), 2);
        EXPECT_EQ(read32(screen + screen_lcd::face_script), 0u);
        player_car_fixture::frame();
        EXPECT_EQ(f.step(), 3);
        EXPECT_TRUE(read32(screen + sf::update_flags) & sf::race_ended);
        // The texts lie 16 bytes apart, so message 54 starts at dj_texts + 864. The sound goes
        // with the same message number: 100 + 54 = 154.
        EXPECT_EQ(read32(screen + screen_lcd::face_script), f.dj_texts + 16 * c.message);
        EXPECT_EQ(f.sounds(), codes{static_cast<uint8_t>(100 + c.message)});
    }
}

TEST(player_car_goal, the_goal_publishes_the_goal_time_and_runs_on_to_the_stop)
{
    player_car_fixture f;
    player_car_fixture::to_race();
    uint8_t *o = f.car();
    write8(player_car + pc::goal_reached, 0xFF);
    // These inputs are there to be caught: step 2 copies them to stop_steering and goal_gas, from
    // where the drive to the stop goes on.
    write8(screen + sf::steering, 150);
    write8(screen + sf::gas, 90);
    player_car_fixture::frame();
    EXPECT_EQ(f.state(), po::state_goal);
    EXPECT_EQ(f.step(), 1);
    EXPECT_EQ(read8(o + po::goal_sequence), 0xFF);
    EXPECT_EQ(read8(f.link() + lr::checkpoints), 1);
    EXPECT_EQ(read16(o + po::stop_segment), f.grid_segment);
    EXPECT_TRUE(f.flag(po::unhittable));

    player_car_fixture::frames(3);
    EXPECT_EQ(f.step(), 1);  // no goal time yet
    // The goal waits in step 1 as long as this seat time is 0. Writing it stands in for the time
    // arriving, and the next frame goes on.
    write16(screen + rs::checkpoint_seat_times + 2 * 40, 4567);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 2);
    EXPECT_EQ(read16(f.link() + lr::goal_time), 4567);
    // The goal time is counted in units ten times as coarse as the race time, so 4567 is written
    // back as 45670 and the two agree.
    EXPECT_EQ(read32(player_car + pc::race_time), 45670u);
    EXPECT_EQ(read8(f.link() + lr::goal_mark), 0xFF);
    EXPECT_EQ(read16(o + po::stop_segment), f.grid_segment + 3);
    EXPECT_EQ(read16s(o + po::stop_lateral), 40);
    EXPECT_EQ(read16(o + po::stop_speed), 0x800);
    EXPECT_EQ(read8(o + po::stop_steering), 150);
    EXPECT_EQ(read8(o + po::goal_gas), 90);

    // Moving the car onto the stop segment, three beyond the one where it reached the goal, is
    // what ends step 2. The target speed then drops from 0x800 to 0.
    write16(player_car + pc::car_segment_number, f.grid_segment + 3);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 3);
    EXPECT_EQ(read16(o + po::stop_speed), 0);
    EXPECT_EQ(read16(o + po::animation), f.arrival_animation);
}

// The goal's step 3: the car runs on toward its stop.
void to_goal_arrival()
{
    player_car_fixture::to_race();
    // State and step are written directly, so steps 1 and 2 do not run and the stop fields they
    // would fill are left as to_race() had them. to_race() has to come first, as its frames would
    // change the state again.
    write8(player_car_fixture::car() + po::state, po::state_goal);
    write8(player_car_fixture::car() + po::step, 3);
}

TEST(player_car_goal, the_car_rolls_to_a_stop_then_holds_89_frames)
{
    player_car_fixture f;
    to_goal_arrival();
    uint8_t *o = f.car();
    write16(player_car + pc::speed, 0x100);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 3);
    EXPECT_EQ(read8(player_car + pc::wheel_effects), 3);
    EXPECT_EQ(read8(player_car + pc::wheel_1_effect), 2);
    EXPECT_EQ(read8(player_car + pc::wheel_2_effect), 2);
    EXPECT_EQ(read16(player_car + pc::brake_light), 2);
    EXPECT_EQ(zeb_board.sound_ram[(mailbox + 0x18) & 0x1FFF], 0x40 + f.model);  // the skid noise

    // The speed is forced to 0 instead of waiting for the brakes, so the change from step 3 to the
    // hold falls in a known frame.
    write16(player_car + pc::speed, 0);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 4);
    EXPECT_EQ(read16(o + po::start_count), 89);
    EXPECT_EQ(read8(o + po::brake), 0x80);
    write8(screen + sf::gas, 0xFF);  // the held inputs win over the pedals
    // The hold starts at 89 in the frame that finds the car standing. After 88 frames it still
    // holds, and the 89th sets race_ended and goes to step 5.
    player_car_fixture::frames(88);
    EXPECT_EQ(f.step(), 4);
    EXPECT_EQ(read8(o + po::gas), 0);
    EXPECT_FALSE(read32(screen + sf::update_flags) & sf::race_ended);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 5);
    EXPECT_TRUE(read32(screen + sf::update_flags) & sf::race_ended);
}

TEST(player_car_goal, the_frame_that_finds_the_car_standing_only_turns_to_the_hold)
{
    player_car_fixture f;
    to_goal_arrival();
    // rolling: the frame drives and publishes, stepping the view ring
    write16(player_car + pc::speed, 0x100);
    const uint8_t index = read8(screen + sf::view_ring_index);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 3);
    // The view ring has 8 entries, so the index wraps from 7 to 0.
    EXPECT_EQ(read8(screen + sf::view_ring_index), (index + 1) & 7);

    // standing: the step turns to the hold, and nothing moves, publishes or sounds
    write16(player_car + pc::speed, 0);
    // Clearing the mark makes a publication visible, since publishing sets it to 0xFF. The 0x77 in
    // the engine value does the same for the sound.
    write8(f.link() + lr::published, 0);
    zeb_board.sound_ram[(mailbox + 0x10) & 0x1FFF] = 0x77;  // the engine value
    const uint8_t before = read8(screen + sf::view_ring_index);
    const uint32_t distance = read32(player_car + pc::segment_distance_fine);
    const uint16_t revs = read16(player_car + pc::revs);
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 4);
    EXPECT_EQ(read8(screen + sf::view_ring_index), before);
    EXPECT_EQ(read8(f.link() + lr::published), 0);
    EXPECT_EQ(zeb_board.sound_ram[(mailbox + 0x10) & 0x1FFF], 0x77);
    EXPECT_EQ(read32(player_car + pc::segment_distance_fine), distance);
    EXPECT_EQ(read16(player_car + pc::revs), revs);

    // the hold's frames drive again
    player_car_fixture::frame();
    EXPECT_EQ(f.step(), 4);
    EXPECT_EQ(read8(screen + sf::view_ring_index), (before + 1) & 7);
    EXPECT_EQ(read8(f.link() + lr::published), 0xFF);
}

TEST(player_car_goal, steering_to_the_stop_turns_a_step_at_a_time_within_its_bands)
{
    struct steer_case {
        // The car counts as on line within 8 of the stop: 48 and 32 centre the wheel at 128, while
        // 49 steers up and 31 down.
        int32_t lateral;
        // The wheel goes one step from its last value inside a band, 144 to 207 or 111 to 16.
        // Short of the band it goes to the near edge (130 to 144, 120 to 111); turned to the
        // opposite side it goes straight to the far end (100 to 207, 200 to 16).
        uint8_t last, steering;
    };
    // the stop at lateral 40
    const steer_case cases[] = {
        {49, 130, 144}, {49, 150, 151}, {49, 205, 206}, {49, 206, 207}, {49, 100, 207},
        {48, 150, 128}, {32, 60, 128},
        {31, 120, 111}, {31, 100, 99},  {31, 18, 17},   {31, 17, 16},   {31, 200, 16},
    };
    for (const steer_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lateral << " " << static_cast<int>(c.last));
        race_fixture f;
        uint8_t *o = current_object;
        write16(o + po::stop_lateral, 40);
        write16(player_car + pc::lateral, static_cast<uint32_t>(c.lateral));
        write8(o + po::stop_steering, c.last);
        write16(player_car + pc::speed, 1000);
        // The function is called by itself, without a frame, so the speed shows its own change
        // only: 1000 falls by 63 to 937.
        player_car_steer_to_stop();
        EXPECT_EQ(read8(o + po::steering), c.steering);
        EXPECT_EQ(read8(o + po::stop_steering), c.steering);
        EXPECT_EQ(read8(o + po::gas), 64);
        EXPECT_EQ(read16(player_car + pc::speed), 1000 - 1 - 62);  // toward the stop's 0
    }
}

// Places: seats 3, 0 and 5 in that order; this screen's seat 0 at place 1.
struct place_fixture : player_car_fixture {
    place_fixture()
    {
        group({3, 0, 5});
        // Each seat gets values that name it, so a result tells whose record was read: 103 and 13
        // can only come from seat 3.
        for (uint32_t s : {3u, 0u, 5u}) {
            uint8_t *r = work_ram(seat_link_records + s * lr::size);
            write16(r + lr::view_segment, 100 + s);
            write8(r + lr::stage, 10 + s);
        }
    }
    static uint32_t copy(uint32_t seat) { return seat_link_records + seat * lr::size; }
};

TEST(player_car_places, the_cars_around_come_from_the_places_of_the_group)
{
    place_fixture f;
    player_car_check_place();
    EXPECT_EQ(read32(screen + rs::leader_race_copy), f.copy(3));
    EXPECT_EQ(read32(screen + rs::last_race_copy), f.copy(5));
    EXPECT_EQ(read32(screen + rs::race_copy_ahead), f.copy(3));
    EXPECT_EQ(read32(screen + rs::race_copy_behind), f.copy(5));
    EXPECT_EQ(read8(screen + rs::seat_leader), 3);
    EXPECT_EQ(read8(screen + rs::seat_last), 5);
    EXPECT_EQ(read8(screen + rs::seat_ahead), 3);
    EXPECT_EQ(read8(screen + rs::seat_behind), 5);
    EXPECT_EQ(read16(screen + rs::leader_view_segment), 103);
    EXPECT_EQ(read8(screen + rs::leader_stage), 13);

    // With no car ahead the fields point to the car itself instead of being left empty, so readers
    // of the neighbours need no case for the first or last place.
    f.group({0, 3, 5});  // leading: the car ahead is its own
    player_car_check_place();
    EXPECT_EQ(read8(screen + rs::seat_ahead), 0);
    EXPECT_EQ(read32(screen + rs::race_copy_ahead), f.copy(0));
    EXPECT_EQ(read8(screen + rs::seat_behind), 3);
    f.group({3, 5, 0});  // last: so is the car behind
    player_car_check_place();
    EXPECT_EQ(read8(screen + rs::seat_behind), 0);
    EXPECT_EQ(read8(screen + rs::seat_ahead), 5);
}

TEST(player_car_places, a_demo_car_is_its_own_leader_last_and_neighbours)
{
    place_fixture f;
    write8(screen + sf::flags_91, sf::attract_or_demo);
    player_car_check_place();
    for (uint32_t field : {rs::leader_race_copy, rs::last_race_copy, rs::race_copy_ahead, rs::race_copy_behind})
        EXPECT_EQ(read32(screen + field), f.own_copy);
    // 0 is this screen's own seat. The group is still 3, 0, 5, so a demo that used the places
    // would show 3 or 5 here.
    for (uint32_t field : {rs::seat_leader, rs::seat_last, rs::seat_ahead, rs::seat_behind})
        EXPECT_EQ(read8(screen + field), 0);
}

TEST(player_car_places, a_change_of_place_sounds_near_or_far_by_the_car_passed)
{
    struct place_case {
        uint8_t last_place;  // this frame's place is 1
        // Only one of the two decides in each case: the car ahead when moving up, the car behind
        // when dropping back. A distance of 351 sounds near (55) and 352 far (58), on either side.
        int32_t ahead_lateral, behind_lateral;
        uint8_t sound;
    };
    // the own race copy at lateral 0; moving up passed last frame's car ahead, down the car behind
    const place_case cases[] = {
        {2, 351, 0, 55}, {2, -352, 0, 58}, {0, 1000, -351, 55}, {0, 0, 352, 58},
    };
    for (const place_case &c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.last_place) << " " << c.ahead_lateral << " " << c.behind_lateral);
        place_fixture f;
        // The place sounds need the race state; the last block shows that without it the new place
        // is noted in silence.
        write8(f.car() + po::state, po::state_race);
        write8(f.car() + po::last_place, c.last_place);
        // These records lie outside the group's. The call replaces both pointers with this frame's
        // neighbours, so the right sound only comes out if the old ones are used first.
        write32(screen + rs::race_copy_ahead, 0x20F000);
        write32(screen + rs::race_copy_behind, 0x20F080);
        write16(work_ram(0x20F000) + lr::lateral, static_cast<uint32_t>(c.ahead_lateral));
        write16(work_ram(0x20F080) + lr::lateral, static_cast<uint32_t>(c.behind_lateral));
        player_car_check_place();
        EXPECT_EQ(read8(f.car() + po::last_place), 1);
        EXPECT_EQ(f.sounds(), codes{c.sound});
    }
    place_fixture f;  // while starting the place is only noted
    write8(f.car() + po::last_place, 4);
    player_car_check_place();
    EXPECT_EQ(read8(f.car() + po::last_place), 1);
    EXPECT_EQ(f.sounds(), codes{});
}

TEST(player_car_places, the_leader_starts_its_lamp_blinking_when_it_is_not)
{
    // A car in a group of one is the leader, so this fixture needs no further setup for the lamp.
    player_car_fixture f;
    uint8_t *blink = work_ram(blink_unit_addresses[2]);
    player_car_check_place();
    EXPECT_EQ(read8(blink + blink_unit::blinks_left), 2);
    EXPECT_EQ(read8(blink + blink_unit::period), 16);
    EXPECT_EQ(read8(blink + blink_unit::countdown), 16);
    // Values that a fresh start would not leave show that a running blink is let alone. Starting
    // it again on each call would keep setting the countdown back to 16.
    write8(blink + blink_unit::blinks_left, 1);
    write8(blink + blink_unit::countdown, 5);
    player_car_check_place();
    EXPECT_EQ(read8(blink + blink_unit::blinks_left), 1);
    EXPECT_EQ(read8(blink + blink_unit::countdown), 5);
}

TEST(player_car_sprite, the_pitch_step_follows_the_camera_above_the_road)
{
    struct pitch_case {
        // The step is (camera - road - 176) / 48, rounded down: 239 above the base gives 4 and 240
        // gives 5. Below the base it is 0, and so it is far above the range, where 4095 would work
        // out as 81.
        uint32_t camera, road, step;
    };
    const pitch_case cases[] = {
        {176, 0, 0}, {176 + 47, 0, 0}, {176 + 48, 0, 1}, {176 + 239, 0, 4}, {176 + 240, 0, 5},
        {175, 0, 0}, {4095, 0, 0}, {176 + 100, 52, 1},
    };
    for (const pitch_case &c : cases) {
        SCOPED_TRACE(c.camera);
        player_car_fixture f;
        write16(player_car + pc::camera_pitch, c.camera);
        write16(work_ram(f.own_copy) + lr::road_pitch, c.road);
        EXPECT_EQ(player_car_view_height(), c.step);
    }
}

TEST(player_car_sprite, the_steering_frame_moves_a_step_a_frame_toward_the_wheel)
{
    // a steering value of 20 gives frame (20 + 64) / 16 = 5
    player_car_fixture f;
    uint8_t *o = f.car();
    // At step 0 the animation number is the base number itself, so it can be compared without a
    // subtraction.
    write16(player_car + pc::camera_pitch, 176);  // pitch step 0
    write16(o + po::steering_value, 20);
    write8(o + po::steer_frame, 3);
    player_car_steer_frame(f.model);
    EXPECT_EQ(read16(o + po::animation), f.steer_animation);
    EXPECT_EQ(read8(o + po::steer_frame), 4);
    EXPECT_EQ(read16(o + po::animation_control), 4);
    player_car_steer_frame(f.model);
    // The first call went from 3 to 4 and the second reached 5; this third one must stay there and
    // not step past the target.
    player_car_steer_frame(f.model);
    EXPECT_EQ(read16(o + po::animation_control), 5);  // there
    write16(o + po::steering_value, static_cast<uint32_t>(-40));  // frame 1
    player_car_steer_frame(f.model);
    EXPECT_EQ(read8(o + po::steer_frame), 4);
    // The low byte is the frame, and the high byte turns to 0xFF when the frame steps down. (-40 +
    // 64) / 16 gives 1, but a single call only gets from 5 to 4.
    EXPECT_EQ(read16(o + po::animation_control), 0xFF04);
}

TEST(player_car_sprite, a_sliding_or_spinning_car_takes_its_own_animation)
{
    struct sprite_case {
        bool sliding;
        // For a sliding car this picks the table: 128 and above uses the one at 0x1000, below that
        // the one at 0x2000.
        uint8_t steering;
        // The magnitude is added to 32 to index the table: 0xFF85 is -123 and gives 155, and
        // 0x0080 gives 160.
        uint16_t slide_push;
        int16_t force;
        // Sliding comes before spinning: the third case sets both and still takes the slide
        // animation.
        bool spinning;
        uint32_t animation;
    };
    const sprite_case cases[] = {
        {true, 128, 0xFF85, 0, false, 0x1000 + 32 + 123},  // |-123| into the wheel-high table
        {true, 127, 0x0007, 0, false, 0x2000 + 32 + 7},
        {true, 200, 0x0080, 0, true, 0x1000 + ((32 + 128) & 0xFF)},
        {false, 128, 0, 1, true, 402},
    };
    for (const sprite_case &c : cases) {
        SCOPED_TRACE(c.animation);
        player_car_fixture f;
        uint8_t *o = f.car();
        // Step 1 makes the added pitch visible in the result; at step 0 a missing addition would
        // go unnoticed.
        write16(player_car + pc::camera_pitch, 176 + 48);  // pitch step 1
        write8(player_car + pc::sliding, c.sliding ? 0xFF : 0);
        write8(o + po::steering, c.steering);
        write16(o + po::slide_push, c.slide_push);
        write16(o + po::last_force, static_cast<uint16_t>(c.force));
        write8(player_car + pc::wheels_slipping, c.spinning ? 0xFF : 0);
        player_car_animate();
        EXPECT_EQ(read16(o + po::animation), c.animation + 1);
        EXPECT_EQ(read8(o + po::pitch_step), 1);
        EXPECT_EQ(read8(o + po::frame_countdown), 1);  // chosen with duration 2, advanced once
    }
}

TEST(player_car_sprite, the_same_animation_runs_on_and_a_standing_car_shows_its_steering)
{
    player_car_fixture f;
    uint8_t *o = f.car();
    write16(player_car + pc::camera_pitch, 176);
    write16(o + po::last_force, 5);
    write8(player_car + pc::wheels_slipping, 0xFF);
    player_car_animate();
    // The second call finds the same animation wanted and only advances it. Choosing it afresh
    // would load its duration of 2 again and keep it on its first frame.
    player_car_animate();
    EXPECT_EQ(read16(o + po::animation), 402);
    EXPECT_EQ(read8(o + po::frame_duration), 0);  // its one frame held: not chosen again

    // last_force is still 5, so the slipping flag alone ends the spin, and the standing car goes
    // back to its steering sprite.
    write8(player_car + pc::wheels_slipping, 0);
    player_car_animate();
    EXPECT_EQ(read16(o + po::animation), f.steer_animation);
}
}  // namespace
