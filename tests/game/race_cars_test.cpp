// The race cars: the starter and its riders, the projection and culling, the car behind the
// view, the wheel turn, the riders with their sides and frames, the sprays, the exhaust puff,
// the name tag and crash marker, the entry words, and the room a whole car needs.
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "race_cars_fixture.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace sf = screen_fields;
namespace rs = race_state_layout;
namespace rc = race_car_layout;
namespace rr = race_car_rider_layout;
namespace sp = race_car_spray_layout;

TEST_F(cars, the_starter_starts_each_group_seats_car_with_its_riders_and_ends)
{
    group({0, 3});
    write8(received(3) + lr::car_model, 5);
    write8(received(3) + lr::entry_number, 6);
    write8(received(0) + lr::entry_number, 2);
    uint8_t *starter = run_as(race_cars_start_number);
    race_cars_start();
    EXPECT_FALSE(alive(starter));
    const std::vector<uint8_t *> car_objects = started(race_car_draw_number);
    ASSERT_EQ(car_objects.size(), 2u);
    uint8_t *car = car_objects[1];
    EXPECT_EQ(read8(car + rc::seat), 3);
    EXPECT_EQ(read8(car + rc::model), 5);
    EXPECT_EQ(read32(car + rc::race_copy), seat_link_records + 3 * lr::size);
    EXPECT_EQ(read16(car + rc::first_body_animation), body);
    EXPECT_EQ(read32(car + rc::driver + rr::places), places);
    EXPECT_EQ(read16(car + rc::driver + rr::animation), driver_animation);
    EXPECT_EQ(read8(car + rc::driver + rr::gesture_mask), 1);
    EXPECT_EQ(read8(car + rc::driver + rr::frame_count), 3);
    EXPECT_EQ(read32(car + rc::passenger + rr::places), places + 4);
    EXPECT_EQ(read16(car + rc::passenger + rr::palette), 0x31);
    EXPECT_EQ(read16(car + rc::tag_palette), 0x55);
    EXPECT_EQ(read16(car + rc::tag_animation), tag_animation + 6);
    EXPECT_EQ(read8(car + rc::entry_difference), 4);
    EXPECT_EQ(read32(car + rc::spray_1 + sp::animations), spray_2_table);
    EXPECT_EQ(read32(car + rc::spray_1 + sp::places), places + 8);
    EXPECT_EQ(read32(car + rc::spray_1 + sp::code_address), seat_link_records + 3 * lr::size + lr::wheel_2_effect);
    EXPECT_EQ(read8(car + rc::spray_1 + sp::mask), 2);
    EXPECT_EQ(read32(car + rc::spray_2 + sp::places), places + 12);
    EXPECT_EQ(read32(car + rc::spray_2 + sp::code_address), seat_link_records + 3 * lr::size + lr::wheel_1_effect);
    EXPECT_EQ(read8(car + rc::spray_2 + sp::mask), 1);

    // driver, passenger and two gestures per car, owned by the car's low address half
    const std::vector<uint8_t *> riders = started(144), gestures = started(rider_gesture_number);
    ASSERT_EQ(riders.size(), 4u);
    ASSERT_EQ(gestures.size(), 4u);
    const uint32_t owner = work_ram_address(car) & 0xFFFF;
    EXPECT_EQ(read16(riders[2] + 0x14), owner);
    EXPECT_EQ(read8(riders[2] + 0x09), 5);
    EXPECT_EQ(read8(riders[2] + 0x0A), 0xFF);
    EXPECT_EQ(read16(riders[3] + 0x14), owner);
    EXPECT_EQ(read8(riders[3] + 0x09), 13);
    EXPECT_EQ(read8(riders[3] + 0x0A), 0);
    EXPECT_EQ(read8(gestures[2] + 0x09), 5);
    EXPECT_EQ(read8(gestures[3] + 0x09), 13);
    EXPECT_EQ(read8(gestures[3] + 0x0A), 5);
    EXPECT_EQ(read8(gestures[3] + 0x0B), 3);
    EXPECT_EQ(read16(gestures[3] + 0x14), owner);
}

TEST_F(cars, the_own_car_is_culled_by_depth_column_and_row_into_a_hidden_layer)
{
    struct cull_case {
        int32_t x, y, z, more_right;
        bool visible;
    };
    const cull_case cases[] = {
        {0, 0, 0x41, 0, true},   {0, 0, 0x40, 0, false},  {0, 0, 0x2FFF, 0, true}, {0, 0, 0x3000, 0, false},
        {288, 0, 500, 0, true},  {289, 0, 500, 0, false}, {-288, 0, 500, 0, true}, {-289, 0, 500, 0, false},
        {298, 0, 500, 10, true}, {0, -240, 500, 0, true}, {0, -241, 500, 0, false}, {0, 300, 500, 0, true},
    };
    for (const cull_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
        screen_more_right = c.more_right;
        place(0, 105, c.x, c.y, c.z);
        uint8_t *car = start_cars()[0];
        const std::vector<sprite> s = draw(car);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(read16(car + rc::layer), c.visible ? 100u : race_car_hidden_layer);
        EXPECT_EQ(s[0].x, c.visible ? c.x : 0);
        EXPECT_EQ(s[0].y, c.visible ? -c.y : 0);
        EXPECT_EQ(s[0].zoom_x, 0x100u);
        EXPECT_NE(head(read16(car + rc::layer)), 0);
        write8(car, 0);
    }
    screen_more_right = 0;
}

TEST_F(cars, another_car_out_of_view_ahead_is_not_drawn_and_one_at_the_view_is_drawn_behind)
{
    uint8_t *car = car_of(4);
    place(4, 105, 0, 0, 0x40);  // too near: culled, and ahead of the own car
    EXPECT_TRUE(draw(car).empty());
    place(4, 116, 0, 0, 500);  // the view segment 100 + 16 segments of far depth
    EXPECT_TRUE(draw(car).empty());
    place(4, 115, 0, 0, 500);
    EXPECT_EQ(draw(car).size(), 1u + 2u + 2u);  // body, riders, the tag's two parts (blink on)
    EXPECT_EQ(read16(car + rc::layer), 100);
    place(4, 100, 0, 0, 500);  // at the view segment: behind
    const std::vector<sprite> s = draw(car);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_NE(head(race_car_behind_layer), 0);
}

TEST_F(cars, a_car_behind_shrinks_until_256_segments_back)
{
    struct behind_case {
        uint32_t segments_back;
        int32_t lateral_apart;
        int32_t column, row;
        uint32_t zoom;
        bool drawn;
    };
    // the own race copy at segment 1000; f = 256 - n; the zoom (3 f) >> 3; the height 40
    const behind_case cases[] = {
        {128, 100, 75, -10, 48, true},   {128, 200, 88, -10, 48, true},  {128, -116, -87, -10, 48, true},
        {128, -117, -88, -10, 48, true}, {255, 0, 0, -10, 0, true},      {256, 0, 0, 0, 0, false},
        {0, 0, 0, -10, 96, true},
    };
    for (const behind_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments_back << " " << c.lateral_apart);
        uint8_t *car = car_of(4);
        place(4, 1000 - c.segments_back, 0, 0, 500);
        write16(received(0) + lr::car_segment, 1000);
        write16(received(4) + lr::lateral, static_cast<uint32_t>(30 + c.lateral_apart));
        write16(received(0) + lr::lateral, 30);
        write16(received(4) + lr::crash_height, 40);
        write16(player_car + pc::view_segment_number, 1001);
        write8(car + rc::no_riders, 0xFF);
        write8(car + rc::gestures, 3);
        const std::vector<sprite> s = draw(car);
        if (!c.drawn) {
            EXPECT_TRUE(s.empty());
            continue;
        }
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[0].animation, body);
        EXPECT_EQ(s[0].x, c.column);
        EXPECT_EQ(s[0].y, c.row);
        EXPECT_EQ(s[0].zoom_x, c.zoom & ~15u);
        const int32_t tag_row = static_cast<int32_t>(c.segments_back * 20 - 5120) >> 8;
        EXPECT_EQ(s[1].animation, 27u);
        EXPECT_EQ(s[1].y, tag_row);
        EXPECT_EQ(s[2].animation, tag_animation + 4);
        EXPECT_EQ(s[2].y, tag_row - 22);
        EXPECT_EQ(read8(car + rc::no_riders), 0);
        EXPECT_EQ(read8(car + rc::gestures), 0);
        write8(car, 0);
    }
}

TEST_F(cars, the_own_car_at_the_race_end_switches_to_its_ending_and_is_drawn_beyond_the_far_depth)
{
    uint8_t *car = start_cars()[0];
    place(0, 130, 0, 0, 500);
    EXPECT_TRUE(draw(car).empty());
    write32(screen + sf::update_flags, sf::race_ended);
    EXPECT_FALSE(draw(car).empty());
    EXPECT_EQ(read32(car + ol::handler), 149u);
}

TEST_F(cars, the_wheels_turn_with_the_speed_through_the_palette)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    write16(received(0) + lr::speed, 0x8000);
    write16(player_car + pc::brake_light, 2);
    std::vector<uint32_t> palettes;
    for (uint32_t i = 0; i < 6; i++)
        palettes.push_back(draw(car)[0].palette);
    // bit 16 of 0x8000, 0x10000, 0x18000 ...: 0, 1, 1, 0, 0, 1; plus the palette 0x20 and the
    // screen's brake light 2
    EXPECT_EQ(palettes, (std::vector<uint32_t>{0x22, 0x23, 0x23, 0x22, 0x22, 0x23}));
}

TEST_F(cars, riders_take_their_sides_by_the_bodys_mirror_and_count_their_frames_while_moving)
{
    struct side_case {
        uint32_t model, animation;
        bool passenger_first;
    };
    const side_case cases[] = {
        {2, body, true}, {2, body_mirrored, false}, {6, body, false}, {6, body_kind_2, true}, {6, body_mirrored, false},
    };
    for (const side_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.model << " " << c.animation);
        uint8_t *car = start_cars()[0];
        write8(car + rc::model, c.model);
        place(0, 105, 40, -30, 500);
        write16(received(0) + lr::animation, c.animation);
        const std::vector<sprite> s = draw(car);
        ASSERT_GE(s.size(), 3u);
        const uint32_t j = c.animation == body_mirrored ? 52 : 0;
        const sprite &first = s[1], &second = s[2];
        EXPECT_EQ(first.animation, (c.passenger_first ? passenger_animation : driver_animation) + j);
        EXPECT_EQ(second.animation, (c.passenger_first ? driver_animation : passenger_animation) + j);
        const sprite &driver = c.passenger_first ? second : first;
        EXPECT_EQ(driver.x, 40 + (j ? 110 : 10));
        EXPECT_EQ(driver.y, 30 - 20);
        EXPECT_EQ(driver.palette, 0x30u);
        EXPECT_EQ(read8(car + rc::place_index), j);
        write8(car, 0);
    }

    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    std::vector<uint32_t> driver_frames, passenger_frames;
    write16(received(0) + lr::speed, 1);
    for (uint32_t i = 0; i < 5; i++) {
        const std::vector<sprite> s = draw(car);
        passenger_frames.push_back(s[1].frame);
        driver_frames.push_back(s[2].frame);
    }
    EXPECT_EQ(driver_frames, (std::vector<uint32_t>{1, 2, 3, 1, 2}));
    EXPECT_EQ(passenger_frames, (std::vector<uint32_t>{1, 2, 1, 2, 1}));
    write16(received(0) + lr::speed, 0);
    const std::vector<sprite> s = draw(car);
    EXPECT_EQ(s[1].frame, 0u);
    EXPECT_EQ(s[2].frame, 0u);
}

TEST_F(cars, a_rider_gesturing_is_not_drawn_and_a_body_without_riders_keeps_them_off)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    write8(car + rc::gestures, 1);  // the driver's mask
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 2u + 0u);  // body and passenger; the own car shows no tag after the start
    EXPECT_EQ(s[1].animation, passenger_animation);

    write16(received(0) + lr::animation, body_no_riders);
    EXPECT_EQ(draw(car).size(), 1u);
    EXPECT_EQ(read8(car + rc::no_riders), 0xFF);
    EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0xFF);
    write16(received(0) + lr::animation, body);
    write8(received(0) + lr::hard_acceleration, 0xFF);
    EXPECT_EQ(draw(car).size(), 1u);  // no riders, sprays or puff while it stays set
}

// The fork camera's hold: only the screen's own car sets it, with a body frame that has no
// riders; any car whose body frame has riders takes it away again, so a car drawn after the
// own car decides what the fork camera sees.
TEST_F(cars, the_fork_camera_hold_is_set_by_the_own_car_and_cleared_by_any_car_with_riders)
{
    group({0, 3});
    const std::vector<uint8_t *> car_objects = start_cars();
    ASSERT_EQ(car_objects.size(), 2u);
    uint8_t *own = car_objects[0], *other = car_objects[1];

    write16(received(0) + lr::animation, body_no_riders);
    draw(own);
    EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0xFF);
    draw(other);  // plain body, riders on board
    EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0);

    write8(player_car + pc::fork_camera_hold, 0);
    write16(received(3) + lr::animation, body_no_riders);
    draw(other);  // another car's body without riders leaves the hold alone
    EXPECT_EQ(read8(other + rc::no_riders), 0xFF);
    EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0);
}

TEST_F(cars, a_spray_starts_with_its_wheel_and_plays_to_its_last_frame)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    write8(car + rc::gestures, 3);  // no riders in the way
    write8(received(0) + lr::wheel_effects, 2);
    write8(received(0) + lr::wheel_2_effect, 2);
    std::vector<uint32_t> frames;
    for (uint32_t i = 0; i < 3; i++) {
        const std::vector<sprite> s = draw(car);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[1].animation, spray_2_animation + 2);  // spray 1's table is the second wheel's
        EXPECT_EQ(s[1].palette, 0x42u);
        EXPECT_EQ(s[1].x, 20);  // spray 1's place
        frames.push_back(s[1].frame);
    }
    write8(received(0) + lr::wheel_effects, 0);
    write8(received(0) + lr::wheel_2_effect, 0);
    for (uint32_t i = 0; i < 3; i++) {
        const std::vector<sprite> s = draw(car);
        frames.push_back(s.size() == 2 ? s[1].frame : 99);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 2, 3, 99, 99}));
    EXPECT_EQ(read8(car + rc::spray_1 + sp::code), 0);
}

TEST_F(cars, sprays_take_their_order_from_the_mirror_and_a_new_code_restarts_one)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    write8(car + rc::gestures, 3);
    write8(received(0) + lr::wheel_effects, 3);
    write8(received(0) + lr::wheel_1_effect, 1);
    write8(received(0) + lr::wheel_2_effect, 3);
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].animation, spray_1_animation + 1);  // spray 2 first when not mirrored
    EXPECT_EQ(s[2].animation, spray_2_animation + 3);
    write16(received(0) + lr::animation, body_mirrored);
    s = draw(car);
    EXPECT_EQ(s[1].animation, spray_2_animation + 3);
    EXPECT_EQ(s[1].frame, 1u);
    write8(received(0) + lr::wheel_2_effect, 2);
    s = draw(car);
    EXPECT_EQ(s[1].animation, spray_2_animation + 2);
    EXPECT_EQ(s[1].frame, 0u);
}

TEST_F(cars, a_hard_acceleration_puffs_five_frames)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 12, 0, 500);
    write8(car + rc::gestures, 3);
    write8(received(0) + lr::hard_acceleration, 0xFF);
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].animation, 68u);
    EXPECT_EQ(s[1].palette, 88u);
    EXPECT_EQ(s[1].x, 12);
    write8(received(0) + lr::hard_acceleration, 0);
    std::vector<uint32_t> frames{s[1].frame};
    for (uint32_t i = 0; i < 5; i++) {
        s = draw(car);
        frames.push_back(s.size() == 2 ? s[1].frame : 99);
    }
    EXPECT_EQ(frames, (std::vector<uint32_t>{0, 1, 2, 3, 4, 99}));
}

TEST_F(cars, before_the_start_the_own_car_shows_its_name_tag)
{
    write8(screen + rs::clock_runs, 0);
    write16(car_object() + po::start_count, 60);
    uint8_t *car = start_cars()[0];
    place(0, 105, 50, -40, 500);
    write8(car + rc::gestures, 3);
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 3u);
    // row 40 - 256 x 3 / 16
    EXPECT_EQ(s[1].animation, 27u);
    EXPECT_EQ(s[1].x, 47);
    EXPECT_EQ(s[1].y, 40 - 48);
    EXPECT_EQ(s[1].palette, 0x52u);
    EXPECT_EQ(s[2].animation, tag_animation);
    EXPECT_EQ(s[2].x, 68);
    EXPECT_EQ(s[2].y, 40 - 48 - 22);
    write16(car_object() + po::start_count, 59);
    EXPECT_EQ(draw(car).size(), 1u);
}

TEST_F(cars, before_the_start_another_car_shows_no_tag_and_takes_the_crash_marker)
{
    write8(screen + rs::clock_runs, 0);
    write16(car_object() + po::start_count, 60);
    uint8_t *car = car_of(4);
    place(4, 105, 30, -20, 500);
    write8(car + rc::gestures, 3);
    // blink counter 1 would show the tag after the start
    EXPECT_EQ(draw(car).size(), 1u);
    write8(player_car + pc::crash_started, 0xFF);
    write8(player_car + pc::crash_sound, 80);
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].animation, 47u);
    EXPECT_EQ(s[1].palette, 75u);
    EXPECT_EQ(s[1].x, 30);
    EXPECT_EQ(s[1].y, 20);
    EXPECT_EQ(read8(player_car + pc::crash_started), 0);
    // under 60 frames the car takes the rules of the race: its tag by the blink, no marker
    write16(car_object() + po::start_count, 59);
    s = draw(car);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[1].animation, 27u);
    EXPECT_EQ(s[2].animation, tag_animation + 4);
}

TEST_F(cars, another_cars_tag_blinks_by_its_counter)
{
    uint8_t *car = car_of(4);
    place(4, 105, 0, 0, 500);
    write8(car + rc::gestures, 3);
    std::vector<bool> tagged;
    for (uint32_t i = 0; i < 34; i++)
        tagged.push_back(draw(car).size() == 3);
    // the counter is 1-16 then 17-32, then 33 and 34: the table shows 0-15
    std::vector<bool> expected(34, false);
    for (uint32_t i = 0; i < 34; i++)
        expected[i] = ((i + 1) & 0x1F) < 16;
    EXPECT_EQ(tagged, expected);
}

TEST_F(cars, a_crash_of_the_player_car_marks_the_own_car_30_frames)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, -50, 500);
    write8(car + rc::gestures, 3);
    write8(player_car + pc::crash_started, 0xFF);
    write8(player_car + pc::crash_sound, 80);
    std::vector<sprite> s = draw(car);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].animation, 47u);
    EXPECT_EQ(s[1].palette, 75u);
    EXPECT_EQ(s[1].y, 50);
    EXPECT_EQ(read8(player_car + pc::crash_started), 0);
    place(0, 105, 0, -60, 500);  // the marker keeps the row it started at
    std::vector<uint32_t> frames{s[1].frame};
    for (uint32_t i = 1; i < 30; i++) {
        s = draw(car);
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[1].y, 50);
        frames.push_back(s[1].frame);
    }
    EXPECT_EQ(frames[0], 0u);
    EXPECT_EQ(frames[1], 0u);
    EXPECT_EQ(frames[2], 1u);
    EXPECT_EQ(frames[7], 3u);
    EXPECT_EQ(frames[8], 0u);
    EXPECT_EQ(draw(car).size(), 1u);

    write8(player_car + pc::crash_started, 0xFF);
    write8(player_car + pc::crash_sound, 0);  // a crash without a later sound
    s = draw(car);
    EXPECT_EQ(s[1].animation, 48u);
    EXPECT_EQ(s[1].palette, 76u);
}

TEST_F(cars, a_car_is_drawn_only_with_room_for_all_of_it)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    write8(received(0) + lr::hard_acceleration, 0xFF);
    const uint32_t start = position();
    // body, two riders and the puff: four entries and the link entry after them
    write32(screen + screen_layout::sprite_limit, start + 16 * 5);
    current_object = car;
    race_car_draw();
    EXPECT_EQ(position(), start);  // nothing at all, not even the link
    EXPECT_EQ(read8(car + rc::blink), 1);  // the blink still counts
    EXPECT_EQ(read8(car + rc::puff), 0);   // nor did the puff count on
    write32(screen + screen_layout::sprite_limit, start + 16 * 5 + 1);
    race_car_draw();
    EXPECT_EQ(drawn().size(), 4u);  // body, two riders, the puff
    EXPECT_EQ(read8(car + rc::puff), 1);
}

TEST_F(cars, the_room_a_car_needs_is_counted_from_its_body_frame_and_riders)
{
    // a body frame of 12 pieces: with the two riders 14 entries
    constexpr uint32_t big_frame = 0x178000;
    image.put16(big_frame, 12);
    for (uint32_t i = 0; i < 12; i++)
        image.put_halfwords(big_frame + 2 + 8 * i, {body, 0, 0, 0});
    image.put32(animation_records + 0x40 * body + 4, big_frame);
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    const uint32_t start = position();
    // room for 11 entries and the link (more than ten): the car is left out whole
    write32(screen + screen_layout::sprite_limit, start + 16 * 12 + 1);
    current_object = car;
    race_car_draw();
    EXPECT_EQ(position(), start);
    EXPECT_TRUE(drawn().empty());
    // room for 14 and the link, but not one byte less
    write32(screen + screen_layout::sprite_limit, start + 16 * 15);
    race_car_draw();
    EXPECT_EQ(position(), start);
    write32(screen + screen_layout::sprite_limit, start + 16 * 15 + 1);
    race_car_draw();
    EXPECT_EQ(position(), start + 16 * 15);
    EXPECT_EQ(drawn().size(), 14u);
}

TEST_F(cars, an_entry_scales_its_picture_and_offsets_and_goes_twice_into_the_list)
{
    constexpr uint32_t piece = 0x175000;
    image.put_halfwords(piece, {0x1234, 0, -16, 8});
    write16(screen + screen_layout::entry_bits, 0x0800);
    const uint32_t at = position() + 16;
    const uint16_t linked = read16(screen + screen_layout::objects_linked);
    EXPECT_EQ(race_car_put_sprite(0x80, 100, 50, piece, 0x4321, at), at + 16);
    // picture 0: word 0 0x0102, word 1 0x0304, height 0x20 under 0x1000, width 0x10 under 0x2000
    const std::vector<uint16_t> words = {0x1234, 0x0102, 0x1000 | 0x10, 0x0800 | 0x2000 | 0x08, 42, 104, 0x0304, 0x4321};
    EXPECT_EQ(entry(at), words);
    EXPECT_EQ(entry(at + 0x3000), words);
    EXPECT_EQ(read16(screen + screen_layout::objects_linked), linked + 1);
}

TEST_F(cars, a_part_is_placed_by_the_cars_zoom_with_rounding)
{
    uint8_t *car = start_cars()[0];
    place(0, 105, 0, 0, 500);
    current_object = car;
    write16(car + rc::zoom, 0xC0);
    write16(car + rc::column, 100);
    write16(car + rc::row, 50);
    constexpr uint32_t place_at = 0x175100;
    image.put_halfwords(place_at, {5, -3});
    const uint32_t at = position() + 16;
    race_car_draw_part(place_at, 0x190, 1, 0x33, at);
    // 0xC0 x 5 = 960: 3.75 rounds to 4; 0xC0 x -3 = -576: -2.25 rounds to -2
    EXPECT_EQ(static_cast<int16_t>(sprite_word(at + 10)), 104);
    EXPECT_EQ(static_cast<int16_t>(sprite_word(at + 8)), 48);
    image.put_halfwords(place_at, {0, 0});
    EXPECT_EQ(race_car_draw_part(place_at, 0x190, 1, 0x33, at), at);  // no place: nothing
}

}  // namespace
