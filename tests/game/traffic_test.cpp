// The traffic: the spawner with its level, its entries and its limit, the view zones, and the
// cars, stopping cars, convoys and teams of figures on the road.
#include <gtest/gtest.h>

#include "board/board.h"
#include "game/race/player_car_object.h"
#include "traffic_fixture.h"

namespace {
namespace tl = traffic_layout;
namespace sp = traffic_spawner_layout;
namespace ts = traffic_screen;
namespace ol = object_layout;
namespace pc = player_car_layout;
using codes = std::vector<uint8_t>;

// A test writes what the set-up step reads (stage, difficulty, group count) before
// start_spawner(), and what later steps read (seat positions, live count) after it. An empty stage
// list and one seat at segment 100 are the defaults.
struct traffic_spawner : traffic_fixture {};

// The live count is put at 7 first so that the 0 expected afterwards shows the set-up step
// clearing it. The stage comes from the byte at screen + 0xA3, and it selects the list that
// next_entry points to.
TEST_F(traffic_spawner, its_set_up_reads_the_stage_list_and_the_level)
{
    write8(screen + 0xA3, 2);
    // One below 54 << 7, so that a shift which rounded up would give 54 instead of 53.
    write16(screen + screen_layout::view_distance, 0x1AFF);
    set_live(7);
    start_spawner();
    EXPECT_EQ(read8(spawner + sp::state), 1);
    EXPECT_EQ(read16(spawner + sp::base), 0);
    EXPECT_EQ(read8(spawner + sp::stage), 2);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(2, 0));
    EXPECT_EQ(read16s(screen + ts::spawn_distance), 53);  // 0x1AFF >> 7
    EXPECT_EQ(read32(screen + ts::group_count), group + 0x1F);
    EXPECT_EQ(live(), 0);
}

// The result is kept to one byte: 0 - 9 + 8 = -1 gives 255, and 255 - 1 + 8 = 262 gives 6. The
// field is read as 16 bits, so these cases also show that nothing of the borrow or carry reaches
// its upper half.
TEST_F(traffic_spawner, the_level_is_the_difficulty_less_the_group_count_plus_8)
{
    struct level_case {
        uint8_t difficulty, cars;
        uint16_t level;
    };
    const level_case cases[] = {{2, 1, 9}, {2, 2, 8}, {2, 4, 6}, {0, 8, 0}, {0, 9, 255}, {255, 1, 6}};
    for (const level_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.difficulty} << " " << int{c.cars});
        clear_objects();
        write8(work_ram(0x20E630), c.difficulty);
        write8(work_ram(group) + 0x1F, c.cars);
        // The group count and difficulty must be in place by now, since the level is checked right
        // after the set-up step.
        start_spawner();
        EXPECT_EQ(read16(spawner + sp::level), c.level);
    }
}

// With the spawn distance at 32, an entry at 200 is left waiting while the view is at 167 (33
// away) and starts at 168 (32 away), so the bound is inclusive. The waiting entry keeps next_entry
// on itself; starting it moves the pointer one entry of 16 bytes on. Speed 0 keeps the car at its
// starting place, so the position can be compared exactly.
TEST_F(traffic_spawner, an_entry_starts_once_the_leader_is_within_the_spawn_distance)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{200, 0, 134, 77, car}});
    start_spawner();
    seat_position(0, 200 - 33);
    step();
    EXPECT_TRUE(objects_of(134).empty());
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 0));
    seat_position(0, 200 - 32);
    step();
    ASSERT_EQ(objects_of(134).size(), 1u);
    const uint8_t *t = objects_of(134)[0];
    EXPECT_EQ(position_of(t), 200);
    EXPECT_EQ(read16(t + tl::segments_to_stop), 77);
    EXPECT_EQ(read32(t + tl::definition), car);
    EXPECT_EQ(live(), 1);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 1));
}

// The minimum is met by an equal level: 2 - 1 + 8 = 9 starts the entry of minimum 9. A skipped
// entry does not hold up the ones after it, and all three go by in a single step because they lie
// within 32 segments of the view at 100.
TEST_F(traffic_spawner, an_entry_above_the_level_is_skipped_and_one_more_seat_lowers_the_level)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    // level 9 with one car: the entries of minimum 9 and 0 start, the one of 10 is passed
    stage_list(0, {{100, 9, 134, 0, car}, {101, 10, 134, 0, car}, {102, 0, 134, 0, car}});
    start_spawner();
    step();
    ASSERT_EQ(objects_of(134).size(), 2u);
    EXPECT_EQ(position_of(objects_of(134)[0]), 100);
    EXPECT_EQ(position_of(objects_of(134)[1]), 102);
    // Entry 3 is the end mark, where the pointer rests.
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 3));

    // The second group is written before the new spawner starts, because the level belongs to the
    // set-up. At 2 - 2 + 8 = 8 the entry of minimum 9 is now skipped too.
    clear_objects();
    race_group({{0, 100}, {1, 99}});  // level 8
    start_spawner();
    step();
    ASSERT_EQ(objects_of(134).size(), 1u);
    EXPECT_EQ(position_of(objects_of(134)[0]), 102);
}

// Base 0 plus -1 is negative, so the walk stops there without moving the pointer, and the entry at
// 95 stays unreached however many steps run. The 0x8000 that stage_list() puts at the end works by
// the same rule.
TEST_F(traffic_spawner, a_negative_place_ends_the_list_for_the_step)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{90, 0, 134, 0, car}, {-1, 0, 134, 0, car}, {95, 0, 134, 0, car}});
    start_spawner();
    step();
    step();
    EXPECT_EQ(objects_of(134).size(), 1u);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 1));
}

// The view at 100 reaches to 132, so the entry at 110 is due and the one at 140 is not. At the
// limit a due entry is passed over instead of being held back, while one out of range keeps its
// place. The live count is set by hand and need not match the number of objects, since the spawner
// goes by the count.
TEST_F(traffic_spawner, with_32_live_an_entry_in_range_is_skipped_for_good)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{110, 0, 134, 0, car}, {140, 0, 134, 0, car}});
    start_spawner();
    set_live(32);
    step();
    EXPECT_TRUE(objects_of(134).empty());
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 1));
    set_live(31);
    step();
    EXPECT_TRUE(objects_of(134).empty());  // the first is gone for good, the second not in range
    // 140 - 32 = 108 is the first view segment from which the second entry is in range; starting
    // it brings the count from 31 to 32.
    player_at(140 - 32, 100);
    step();
    ASSERT_EQ(objects_of(134).size(), 1u);
    EXPECT_EQ(position_of(objects_of(134)[0]), 140);
    EXPECT_EQ(live(), 32);
}

// The limit is checked for a list entry, not for the members a convoy brings along. At 31 the
// convoy may start; its leader makes 32, which is already enough to skip the cars at 111 and 112,
// and the three members then raise the count to 35.
TEST_F(traffic_spawner, a_convoy_started_with_31_live_goes_above_32_and_stops_the_spawner)
{
    const uint32_t v = vehicle(10, 0x51, 0);
    const uint32_t member = definition(v, 0, 0, 0);
    const uint32_t convoy = group_definition(3, {member, member, member}, v, 0);
    const uint32_t car = definition(v, 0, 0, 0);
    stage_list(0, {{110, 0, 133, 0, convoy}, {111, 0, 134, 0, car}, {112, 0, 134, 0, car},
                   {140, 0, 134, 0, car}, {141, 0, 134, 0, car}});
    start_spawner();
    set_live(31);
    step();
    // the convoy ran in the step it started: the leader and three members
    EXPECT_EQ(live(), 35);
    // The one object of function 134 is the convoy's leader, which turns from 133 into an ordinary
    // car; the members are 135.
    EXPECT_EQ(objects_of(134).size(), 1u);
    EXPECT_EQ(objects_of(135).size(), 3u);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 3));  // both cars skipped
    // nothing starts until the count is down to 31
    set_live(32);
    // The entry at 140 comes into range with the count at exactly 32 and is lost, so the pointer
    // goes from entry 3 to entry 4.
    player_at(140 - 32, 100);
    step();
    EXPECT_EQ(objects_of(134).size(), 1u);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 4));
    set_live(31);
    player_at(141 - 32, 100);
    step();
    ASSERT_EQ(objects_of(134).size(), 2u);
    EXPECT_EQ(position_of(objects_of(134)[1]), 141);
}

// Places in a stage's list are relative to the base, which is taken from the leader's view segment
// when its stage changes: 90 + 5 = 95. Stage 0's entry is at 300, far out of range, so that in the
// attract pass an empty road shows that stage 4's list was not taken up.
TEST_F(traffic_spawner, the_leaders_new_stage_gives_its_list_and_base_but_not_in_attract_or_demo)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{300, 0, 134, 0, car}});
    stage_list(4, {{5, 0, 134, 0, car}});
    for (bool attract : {false, true}) {
        SCOPED_TRACE(attract);
        clear_objects();
        write8(screen + screen_layout::flags_91, attract ? 1 : 0);
        start_spawner();
        // Written after the spawner has started on stage 0, so that the next step meets a change
        // of stage.
        write8(screen + race_state_layout::leader_stage, 4);
        write16(screen + race_state_layout::leader_view_segment, 90);
        step();
        if (attract) {
            EXPECT_EQ(read8(spawner + sp::stage), 0);
            EXPECT_EQ(read16(spawner + sp::base), 0);
            EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 0));
            EXPECT_TRUE(objects_of(134).empty());
        } else {
            EXPECT_EQ(read8(spawner + sp::stage), 4);
            EXPECT_EQ(read16(spawner + sp::base), 90);
            ASSERT_EQ(objects_of(134).size(), 1u);
            EXPECT_EQ(position_of(objects_of(134)[0]), 95);  // base 90 + 5
        }
    }
}

// The entry is used up even though its car could not be made: the pointer moves on and the start
// is not tried again. Counting it would leave the live count too high, with no object to count
// itself off later.
TEST_F(traffic_spawner, a_start_that_finds_no_free_slot_is_not_counted)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{100, 0, 134, 0, car}});
    start_spawner();
    // The slots are filled after the spawner has taken its own; filled earlier, there would be no
    // slot for the spawner.
    for (unsigned i = 0; i < object_area_layout::slot_count; ++i)
        write8(object_area() + object_area_layout::slot_use + i, 0xFF);
    step();
    EXPECT_EQ(live(), 0);
    EXPECT_EQ(read32(spawner + sp::next_entry), list_address(0, 1));
}

// A car ends when it lies in no seat's zone, not when the leader has passed it. With the seats at
// 200 and 110 the zones are 168 to 232 and 78 to 142, and the second still holds the car at 130.
TEST_F(traffic_spawner, traffic_that_every_car_of_the_group_has_left_behind_ends)
{
    const uint32_t car = definition(vehicle(10, 0x51, 0), 0, 0, 0);
    stage_list(0, {{130, 0, 134, 0, car}});
    race_group({{0, 100}, {1, 60}});
    start_spawner();
    step();
    ASSERT_EQ(objects_of(134).size(), 1u);
    uint8_t *t = objects_of(134)[0];
    // the leader drives on; the car behind still sees the traffic
    seat_position(0, 200);
    seat_position(1, 110);
    for (int k = 0; k < 3; ++k)
        step();
    EXPECT_TRUE(alive(t));
    seat_position(1, 170);  // its zone now starts at 138
    // One step is enough, so the spawner has rebuilt the zones before the car tests its position
    // against them.
    step();
    EXPECT_FALSE(alive(t));
    EXPECT_EQ(live(), 0);
}

// The list is compared word for word with the memory at view_zones: the number of zones, then for
// each zone its upper bound followed by its lower one.
struct zone_case {
    std::vector<traffic_fixture::seat_at> seats;
    std::vector<uint16_t> list;  // the count, then the bounds
};

// A zone reaches the spawn distance to both sides of a seat, and the limit for sharing is 2 x 32 +
// 1 = 65. In the fourth case 90 is 10 behind 100 and extends that zone down to 90 - 32 = 58; 20 is
// 70 behind 90 and opens a new one from 52 down to -12, stored as 0xFFF4.
TEST_F(traffic_spawner, cars_within_twice_the_spawn_distance_plus_1_share_a_view_zone)
{
    const zone_case cases[] = {
        {{{0, 100}}, {1, 132, 68}},
        {{{0, 100}, {1, 35}}, {1, 132, 3}},             // 65 apart: one zone
        {{{0, 100}, {1, 34}}, {2, 132, 68, 66, 2}},     // 66 apart: two
        {{{0, 100}, {1, 90}, {2, 20}}, {2, 132, 58, 52, 0xFFF4}},
        {{{0, 20}}, {1, 52, 0xFFF4}},                   // a lower bound before the course start
    };
    for (const zone_case &c : cases) {
        SCOPED_TRACE(c.seats.size());
        clear_objects();
        // The group is written by hand because race_group() takes an initializer list and the case
        // holds a vector. The count is at + 0x1F and the seat numbers follow from + 0x20.
        write8(work_ram(group) + 0x1F, static_cast<uint32_t>(c.seats.size()));
        for (uint32_t i = 0; i < c.seats.size(); ++i) {
            write8(work_ram(group) + 0x20 + i, c.seats[i].seat);
            seat_position(c.seats[i].seat, c.seats[i].view_segment);
        }
        start_spawner();
        step();
        for (uint32_t k = 0; k < c.list.size(); ++k)
            EXPECT_EQ(read16(screen + ts::view_zones + 2 * k), c.list[k]) << k;
    }
}

// Seats 100 segments apart share no zone, so eight seats fill eight zones: the count at offset 0
// and pairs of words from offset 2 to offset 32. The eighth seat is at 300, giving 332 and 268.
// The ninth, seat 0 again at 1000, must neither add a pair nor change the last lower bound.
TEST_F(traffic_spawner, eight_seats_make_at_most_eight_zones_and_the_spawn_distance_stays)
{
    write8(work_ram(group) + 0x1F, 9);
    for (uint32_t i = 0; i < 8; ++i) {
        write8(work_ram(group) + 0x20 + i, i);
        seat_position(i, static_cast<uint16_t>(1000 - 100 * i));
    }
    write8(work_ram(group) + 0x28, 0);  // a ninth seat that got through
    start_spawner();
    step();
    EXPECT_EQ(read16(screen + ts::view_zones), 8);
    EXPECT_EQ(read16(screen + ts::view_zones + 2), 1032);
    EXPECT_EQ(read16(screen + ts::view_zones + 4), 968);
    EXPECT_EQ(read16(screen + ts::view_zones + 30), 332);
    EXPECT_EQ(read16(screen + ts::view_zones + 32), 268);  // the last lower bound
    EXPECT_EQ(read16s(screen + ts::spawn_distance), 32);
}

// A zone holds lower < x <= upper. With 68 to 132 and 2 to 66, the positions 67 and 68 fall into
// the gap: 68 is the excluded lower bound of the first, and 67 is above the second. The result is
// 1 for out of view.
TEST_F(traffic_spawner, a_position_is_in_view_when_some_zone_has_lower_below_it_and_upper_at_or_above)
{
    zones({132, 68, 66, 2}, 2);
    const std::pair<int32_t, uint32_t> cases[] = {{133, 1}, {132, 0}, {69, 0}, {68, 1}, {67, 1},
                                                  {66, 0}, {3, 0},   {2, 1},  {-5, 1}};
    for (const auto &[x, out] : cases)
        EXPECT_EQ(traffic_out_of_view(x), out) << x;
    // a lower bound before the course start still holds the road near it
    zones({52, 0xFFF4}, 1);
    // The lower bound has to be compared as a signed number: 0xFFF4 is -12, so 0 is inside,
    // whereas read as 65524 it would shut out the whole zone. With no zones at all, everything is
    // out of view.
    EXPECT_EQ(traffic_out_of_view(0), 0u);
    EXPECT_EQ(traffic_out_of_view(-12), 1u);
    zones({}, 0);
    EXPECT_EQ(traffic_out_of_view(100), 1u);
}

// No spawner runs in these tests, so the zone written here stays as it is: it holds positions 1 to
// 1000, and a car ends for being out of view only where a test narrows it. The live count comes
// from traffic(), which adds one for each object it makes.
struct traffic_cars : traffic_fixture {
    uint32_t car_vehicle = 0;
    void SetUp() override
    {
        traffic_fixture::SetUp();
        car_vehicle = vehicle(10, 0x51, 0x52);
        zones({1000, 0}, 1);
    }
    // A car of speed at a position, set up by its first step.
    uint8_t *car(int16_t position, uint16_t speed, uint32_t function = 134)
    {
        uint8_t *t = traffic(function, position, definition(car_vehicle, 0, 0, speed));
        step();
        return t;
    }
};

// The description's first four halfwords hold the animation, the palette, the two sounds (passing
// in the low byte, hit in the high one) and the weight, so the extents begin 8 bytes in. These
// stay in the program image and the object keeps their address; the other values are copied into
// it.
TEST_F(traffic_cars, the_set_up_takes_the_definition_and_the_vehicle)
{
    uint8_t *t = traffic(134, 120, definition(car_vehicle, 3, -300, 200));
    step();
    EXPECT_EQ(read8(t + tl::state), 1);
    EXPECT_EQ(read8(t + ol::draw_mode), 11);
    EXPECT_EQ(read16(t + ol::palette), 0x0123);
    EXPECT_EQ(read8(t + tl::passing_sound), 0x51);
    EXPECT_EQ(read8(t + tl::hit_sound), 0x52);
    EXPECT_EQ(read16(t + tl::weight), 0x0456);
    EXPECT_EQ(read32(t + tl::extents), car_vehicle + 8);
    EXPECT_EQ(read8(t + tl::lateral_scale), 3);
    EXPECT_EQ(read32(t + tl::lateral), 0xFFFFFED4u);  // -300 as a 32-bit value
    EXPECT_EQ(read16(t + tl::speed), 200);
    EXPECT_EQ(read8(t + ol::zoom_shift), 0xFF);
    EXPECT_EQ(read8(t + tl::side), 0);
    EXPECT_EQ(read16(t + ol::animation), 10);
    EXPECT_EQ(position_of(t), 120);  // the set-up step does not move
}

// Each step adds the speed to the fraction, moves by the whole 128s and keeps the rest. For 200:
// 200 is 1 segment and 72; 72 + 200 = 272 is 2 and 16; 16 + 200 = 216 is 1 and 88.
TEST_F(traffic_cars, a_car_moves_by_its_speed_in_128ths_of_a_segment)
{
    struct move_case {
        uint16_t speed;
        std::vector<std::pair<int16_t, uint16_t>> steps;  // position and fraction after each step
    };
    const move_case cases[] = {
        {200, {{121, 72}, {123, 16}, {124, 88}}},
        {64, {{120, 64}, {121, 0}}},
        {400, {{123, 16}, {126, 32}}},
        {0, {{120, 0}}},
    };
    for (const move_case &c : cases) {
        SCOPED_TRACE(c.speed);
        uint8_t *t = car(120, c.speed);
        for (const auto &[position, fraction] : c.steps) {
            step();
            EXPECT_EQ(position_of(t), position);
            EXPECT_EQ(read16(t + tl::fraction), fraction);
        }
        // Clearing the first byte clears the alive flag, so this car takes no part in the next
        // case's steps.
        write8(t, 0);
    }
}

// Speed 128 is one segment a step. The upper bound 121 still belongs to the zone, and the car
// moves before it is tested, so it ends in the same step that brings it to 122.
TEST_F(traffic_cars, a_car_out_of_every_zone_ends_and_is_counted_off)
{
    uint8_t *t = car(120, 128);
    zones({121, 50}, 1);
    EXPECT_EQ(live(), 1);
    step();  // at 121
    EXPECT_TRUE(alive(t));
    step();  // at 122
    EXPECT_FALSE(alive(t));
    EXPECT_EQ(live(), 0);
}

// The window starts at the view's own segment and is 32 segments long with its end left out: 100
// to 131. The car outside it lives on, since the zone of these tests is far wider than the window.
TEST_F(traffic_cars, it_is_drawn_only_in_the_cars_window)
{
    player_at(100, 100);
    for (const auto &[position, drawn] : std::vector<std::pair<int16_t, bool>>{
             {99, false}, {100, true}, {131, true}, {132, false}}) {
        SCOPED_TRACE(position);
        uint8_t *t = car(position, 0);
        step();
        EXPECT_EQ(linked(), drawn ? 1 : 0);
        write8(t, 0);
    }
}

// The side changes when the player's car is strictly beyond the traffic or strictly behind it. At
// the same segment, 110, the old side is kept, so driving level with a car does not repeat the
// sound. Requests add up in the list, which is why one code is still expected after the level
// step.
TEST_F(traffic_cars, passing_it_requests_its_sound_once_and_passing_back_again)
{
    player_at(100, 90);
    uint8_t *t = car(110, 0);
    forget_requests();
    step();
    EXPECT_TRUE(requested().empty());
    player_at(100, 111);  // the player's car is past it
    step();
    EXPECT_EQ(read8(t + tl::side), 0xFF);
    EXPECT_EQ(requested(), codes{0x51});
    step();
    player_at(100, 110);  // level with it: no change
    step();
    EXPECT_EQ(requested(), codes{0x51});
    player_at(100, 109);  // it is ahead again
    step();
    EXPECT_EQ(read8(t + tl::side), 0);
    EXPECT_EQ(requested(), (codes{0x51, 0x51}));
}

// Yaws count 0x1000 to a full turn. The camera's pitch has two parts, its own and that of its road
// segment, and the traffic has just its segment's.
struct frame_case {
    uint16_t camera_yaw, traffic_yaw;
    int16_t screen_x;
    uint16_t camera_pitch, camera_segment_pitch, traffic_segment_pitch;
    uint8_t frame;
};

// The frame is 32 x row + column. The column is the yaw difference x 16 >> 6, plus the screen x >>
// 2, plus 16, held between 4 and 27. The row is the pitch difference in units of 1024, rounded to
// the nearest, so 512 already gives row 1 and 508 gives row 0; it is held between 0 and 3. A yaw
// of 0x1000 x 16 is 0x10000, which leaves 0 in 16 bits.
TEST_F(traffic_cars, its_frame_follows_the_turn_and_the_pitch_of_the_road_between)
{
    const frame_case cases[] = {
        {0, 0, 0, 0, 0, 0, 16},
        {0x010, 0, 0, 0, 0, 0, 20},        // 16 x 16 >> 6 = 4
        {0, 0, 40, 0, 0, 0, 26},           // the screen x >> 2
        {0, 0, 100, 0, 0, 0, 27},          // 41: the last column
        {0, 0x100, 0, 0, 0, 0, 4},         // -64 + 16 = -48: the first column
        {0, 4, 20, 0, 0, 0, 21},           // -1 + 5 carries: 4 + 1, then + 16
        {0x1000, 0, 0, 0, 0, 0, 16},       // a whole turn is no turn
        {0, 0, 0, 0x100, 0, 0, 32 + 16},   // 1024: row 1
        {0, 0, 0, 0x080, 0, 0, 32 + 16},   // 512: row 0 and bit 9
        {0, 0, 0, 0x07F, 0, 0, 16},        // 508
        {0, 0, 0, 0x400, 0, 0, 96 + 16},   // 4096: row 4, the last row is 3
        {0, 0, 0, 0xF00, 0, 0, 16},        // -1024: a negative row keeps the column
        {0, 0, 0, 0, 0x40, 0, 32 + 16},    // the segments' pitch, x 16
        {0, 0, 0, 0x100, 0, 0x40, 16},     // 1024 - 1024
    };
    player_at(100, 100);
    for (const frame_case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.camera_yaw << " " << c.traffic_yaw << " " << c.screen_x << " "
                                          << c.camera_pitch << " " << c.camera_segment_pitch);
        // The car is made before the inputs are written, because its set-up step comes first and
        // the frame is checked after the step that follows.
        uint8_t *t = car(110, 0);
        // the camera's segment at ring position 2, the car's segment 110 at 110 & 0x7F
        write16(player_car + pc::car_ring_position, 2 * 32);
        // The ring has 128 records of 32 bytes, one for a road segment, with the yaw in the first
        // halfword and the pitch in the second.
        uint8_t *ring = screen + 0x2000;
        write16(ring + 2 * 32, c.camera_yaw);
        write16(ring + 2 * 32 + 2, c.camera_segment_pitch);
        write16(ring + 110 * 32, c.traffic_yaw);
        write16(ring + 110 * 32 + 2, c.traffic_segment_pitch);
        write16(player_car + pc::camera_pitch, c.camera_pitch);
        // The step uses the screen x it finds in the object, so it has to be there beforehand.
        write16(t + ol::screen_x, static_cast<uint16_t>(c.screen_x));
        step();
        EXPECT_EQ(read8(t + ol::frame), c.frame);
        write8(t, 0);
    }
}

// The step of the hit still shows the plain frame and sets shake_step to 1. Step k after it adds
// the k-th shake offset, which the fixture makes 0x10 + k: the first gives 16 + 17 = 33. After the
// twentieth, shake_step is 0 again. The sound is delayed by an object of function 140, which ends
// in the step that requests it.
TEST_F(traffic_cars, a_hit_shakes_the_car_for_20_steps_and_its_sound_comes_15_steps_later)
{
    player_at(100, 100);
    uint8_t *t = car(110, 0);
    move_box(110);
    forget_requests();
    step();  // the hit
    EXPECT_EQ(read8(t + tl::shake_step), 1);
    EXPECT_EQ(read8(t + ol::frame), 16);  // the frame before the shake
    EXPECT_EQ(read8(slot(car_slot) + player_car_object_layout::flags) & 0x04, 0x04);
    ASSERT_EQ(objects_of(140).size(), 1u);
    // The box is taken away at once so that the following steps bring no further hit and the shake
    // runs through undisturbed.
    move_box(no_hit_segment);
    for (uint32_t k = 1; k <= 20; ++k) {
        SCOPED_TRACE(k);
        step();
        EXPECT_EQ(read8(t + ol::frame), 16 + 0x10 + k);
        EXPECT_EQ(read8(t + tl::shake_step), k == 20 ? 0 : k + 1);
        // the hit sound in the 15th step after the hit's
        EXPECT_EQ(requested(), k >= 15 ? codes{0x52} : codes{});
        EXPECT_EQ(objects_of(140).size(), k >= 15 ? 0u : 1u);
    }
    step();
    EXPECT_EQ(read8(t + ol::frame), 16);
}

// Hit sound 0 means none: the delaying object is not made, but the car shakes all the same. The
// vehicle has to be replaced before car() builds its definition from it.
TEST_F(traffic_cars, a_vehicle_without_a_hit_sound_starts_none)
{
    player_at(100, 100);
    car_vehicle = vehicle(10, 0x51, 0);
    uint8_t *t = car(110, 0);
    move_box(110);
    step();
    EXPECT_EQ(read8(t + tl::shake_step), 1);
    EXPECT_TRUE(objects_of(140).empty());
}

// With the view at 100, the car at 107 is 7 ahead and ends, and the one at 108 is exactly 8 ahead
// and stays. Both are well inside the zone, so the goal flag alone makes the difference.
TEST_F(traffic_cars, after_the_goal_a_car_less_than_8_segments_ahead_of_the_view_ends)
{
    player_at(100, 100);
    uint8_t *near = car(107, 0);
    uint8_t *far = car(108, 0);
    write8(player_car + pc::goal_reached, 0xFF);
    step();
    EXPECT_FALSE(alive(near));
    EXPECT_TRUE(alive(far));
    EXPECT_EQ(live(), 1);
}

// At speed 128 each step is one segment, so 3 segments take three steps; the step that counts to 0
// sets the stopping flag and leaves the speed alone. From then on the speed drops by 1 in a step
// that completes a segment, so the car slows ever more rarely as it gets slower.
TEST_F(traffic_cars, a_stopping_car_drives_its_segments_then_slows_to_a_stop)
{
    uint8_t *t = car(120, 128, 137);
    // Written after the set-up step, which would otherwise have filled the field from the entry's
    // value.
    write16(t + tl::segments_to_stop, 3);
    step();
    step();
    EXPECT_EQ(read16(t + tl::segments_to_stop), 1);
    EXPECT_EQ(read8(t + tl::stopping), 0);
    step();
    EXPECT_EQ(read16(t + tl::segments_to_stop), 0);
    EXPECT_NE(read8(t + tl::stopping), 0);
    EXPECT_EQ(position_of(t), 123);
    EXPECT_EQ(read16(t + tl::speed), 128);
    step();  // 128: a segment on, and slower
    EXPECT_EQ(position_of(t), 124);
    EXPECT_EQ(read16(t + tl::speed), 127);
    step();  // 127: no whole segment
    EXPECT_EQ(position_of(t), 124);
    EXPECT_EQ(read16(t + tl::fraction), 127);
    EXPECT_EQ(read16(t + tl::speed), 127);
    step();  // 254
    EXPECT_EQ(position_of(t), 125);
    EXPECT_EQ(read16(t + tl::fraction), 126);
    EXPECT_EQ(read16(t + tl::speed), 126);
    // a speed of 1 drops to 0, and 0 stays
    write16(t + tl::speed, 1);
    // 127 + 1 = 128 completes a last segment, to 126, and takes the speed to 0. At speed 0 no
    // segment is completed again, so the speed cannot fall below 0.
    write16(t + tl::fraction, 127);
    step();
    EXPECT_EQ(read16(t + tl::speed), 0);
    step();
    EXPECT_EQ(read16(t + tl::speed), 0);
    EXPECT_EQ(position_of(t), 126);
}

// 300 is 2 x 128 + 44, yet the count goes from 5 to 4. A figure differs here: it applies the rule
// for every segment it walks.
TEST_F(traffic_cars, a_stopping_car_counts_one_segment_a_step_whatever_its_speed)
{
    uint8_t *t = car(120, 300, 137);
    write16(t + tl::segments_to_stop, 5);
    step();  // 300: two segments, 44 over, the rule once
    EXPECT_EQ(position_of(t), 122);
    EXPECT_EQ(read16(t + tl::fraction), 44);
    EXPECT_EQ(read16(t + tl::segments_to_stop), 4);
}

// The two members differ in lateral scale and position so that a test can tell which definition
// went to which member. Speeds are 0, so the places behind the leader stay as they were given.
struct convoys : traffic_cars {
    uint32_t member_1 = 0, member_2 = 0, convoy = 0;
    void SetUp() override
    {
        traffic_cars::SetUp();
        member_1 = definition(car_vehicle, 1, 10, 0);
        member_2 = definition(car_vehicle, 2, 20, 0);
        convoy = group_definition(4, {member_1, member_2}, car_vehicle, 0);
    }
};

// Each member starts the spacing behind the one before: 200 - 4 = 196, then 192. Each follows its
// predecessor and not the leader, and each takes over the leader's value, here 9.
TEST_F(convoys, the_members_start_behind_the_leader_each_following_the_one_before)
{
    uint8_t *leader = traffic(133, 200, convoy, 9);
    step();
    const auto members = objects_of(135);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(position_of(members[0]), 196);
    EXPECT_EQ(position_of(members[1]), 192);
    EXPECT_EQ(read32(members[0] + tl::followed), work_ram_address(leader));
    EXPECT_EQ(read32(members[1] + tl::followed), work_ram_address(members[0]));
    EXPECT_EQ(read32(members[0] + tl::definition), member_1);
    EXPECT_EQ(read32(members[1] + tl::definition), member_2);
    EXPECT_EQ(read16(members[1] + tl::segments_to_stop), 9);
    // the leader takes the definition after the 0 word and set itself up at once
    EXPECT_EQ(read32(leader + ol::handler), 134u);
    // 4 bytes of spacing, then two member addresses and the 0 word, 3 x 4 bytes.
    EXPECT_EQ(read32(leader + tl::definition), convoy + 4 + 3 * 4);
    EXPECT_EQ(read8(leader + tl::state), 1);
    EXPECT_EQ(live(), 3);
    // the members set themselves up in the same step, after the leader
    EXPECT_EQ(read8(members[1] + tl::lateral_scale), 2);
}

// The member at 192 is below the zone's lower bound 194 but does not end, since the one it follows
// is alive. What ends a member is the loss of the one it follows: the first, at 196, goes although
// it is in view, and the second goes in the same step because the first is then gone.
TEST_F(convoys, a_member_out_of_view_comes_back_while_its_leader_lives)
{
    uint8_t *leader = traffic(133, 200, convoy);
    step();
    const auto members = objects_of(135);
    zones({1000, 194}, 1);  // the second member is behind every zone
    step();
    EXPECT_TRUE(alive(members[1]));
    EXPECT_EQ(live(), 3);
    write8(leader, 0);  // the leader has gone: the first member ends, then the one behind it
    step();
    EXPECT_FALSE(alive(members[0]));
    EXPECT_FALSE(alive(members[1]));
    // The leader was removed by hand and so did not count itself off; just the two members did,
    // from 3 to 1.
    EXPECT_EQ(live(), 1);
}

// Function 138 builds the group as 133 does, but its leader becomes a figure, 139, and its members
// are 136, still drawn as cars in mode 11. The one member starts at 200 - 2 = 198.
TEST_F(convoys, a_team_pulls_stopping_vehicles_behind_a_walking_figure)
{
    const uint32_t figure = vehicle(357, 0x53, 0);
    const uint32_t team = group_definition(2, {member_1}, figure, 0);
    uint8_t *leader = traffic(138, 200, team);
    step();
    ASSERT_EQ(objects_of(136).size(), 1u);
    EXPECT_EQ(position_of(objects_of(136)[0]), 198);
    EXPECT_EQ(read32(leader + ol::handler), 139u);
    EXPECT_EQ(read8(leader + ol::draw_mode), 4);
    EXPECT_EQ(read8(objects_of(136)[0] + ol::draw_mode), 11);
}

struct figures : traffic_cars {};

// The zoom shift, the draw mode and the height are chosen by the animation number; of these four,
// 357 is the one with mode 4 and a height. A number added here also needs an entry in the
// fixture's animation table.
TEST_F(figures, a_figures_set_up_follows_its_animation)
{
    struct figure_case {
        uint16_t animation;
        uint8_t zoom_shift, draw_mode;
        int16_t height;
    };
    const figure_case cases[] = {{357, 2, 4, -704}, {389, 0, 5, 0}, {600, 0, 5, 0}, {12, 1, 5, 0}};
    for (const figure_case &c : cases) {
        SCOPED_TRACE(c.animation);
        uint8_t *f = traffic(139, 120, definition(vehicle(c.animation, 0x51, 0), 0, 0, 0));
        step();
        EXPECT_EQ(read8(f + ol::zoom_shift), c.zoom_shift);
        EXPECT_EQ(read8(f + ol::draw_mode), c.draw_mode);
        EXPECT_EQ(read16s(f + tl::height), c.height);
        EXPECT_EQ(read8(f + tl::state), 1);
        EXPECT_EQ(read16(f + ol::animation), c.animation);
        write8(f, 0);
    }
}

// The first step sets up, the second walks: 300 is two segments and 44, and the value goes from 10
// to 8, one for each segment.
TEST_F(figures, a_figure_walks_segment_by_segment_below_the_bound)
{
    uint8_t *f = traffic(139, 120, definition(vehicle(12, 0x51, 0), 0, 0, 300), 10);
    step();
    step();
    EXPECT_EQ(position_of(f), 122);
    EXPECT_EQ(read16(f + tl::fraction), 44);
    EXPECT_EQ(read16(f + tl::segments_to_stop), 8);  // the stop rule for every segment
    // from 32640 on it does not move, and the fraction keeps the sum
    write16(f + tl::speed, 32640);
    write16(f + tl::fraction, 0);
    step();
    EXPECT_EQ(position_of(f), 122);
    EXPECT_EQ(read16(f + tl::fraction), 32640);
}

// The walking animation has a duration of 1, so the one step in the window takes the frame from 0
// to 1. Unlike a car, a hit figure starts its sound but does not shake.
TEST_F(figures, in_the_window_a_figure_is_hit_tested_drawn_and_animated)
{
    player_at(100, 100);
    uint8_t *f = traffic(139, 110, definition(vehicle(12, 0x51, 0x54), 0, 0, 0));
    step();
    move_box(110);
    forget_requests();
    step();
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(read8(f + ol::frame), 1);
    EXPECT_EQ(objects_of(140).size(), 1u);
    EXPECT_EQ(read8(f + tl::shake_step), 0);  // no shake
    // out of the window: not drawn, not hit, not animated
    write16(f + tl::position, 140);
    // The box follows the figure to 140, so it is the window, ending at 131, that prevents a
    // second hit and not the distance between them.
    move_box(140);
    step();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(read8(f + ol::frame), 1);
    EXPECT_EQ(objects_of(140).size(), 1u);
}

// The box lies over the figure, and a hit sound is given, so a hit test would show both in an
// object of function 140 and in the player car object's flag 0x04. Drawing is not affected.
TEST_F(figures, a_figure_whose_first_extents_are_both_0_is_not_hit_tested)
{
    player_at(100, 100);
    traffic(139, 110, definition(vehicle(12, 0x51, 0x54, {0, 0, -60, 60}), 0, 0, 0));
    step();
    move_box(110);
    step();
    EXPECT_EQ(linked(), 1);
    EXPECT_TRUE(objects_of(140).empty());
    EXPECT_EQ(read8(slot(car_slot)) & 0x04, 0);
}

// The figure stands at 120, one segment above the zone's upper bound, and counts itself off as a
// car does.
TEST_F(figures, a_figure_out_of_view_ends)
{
    uint8_t *f = traffic(139, 120, definition(vehicle(12, 0x51, 0), 0, 0, 0));
    step();
    zones({119, 0}, 1);
    step();
    EXPECT_FALSE(alive(f));
    EXPECT_EQ(live(), 0);
}

}  // namespace
