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
#include "hud_fixture.h"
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
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace rc = race_car_layout;
namespace rr = race_car_rider_layout;
namespace sp = race_car_spray_layout;

// Every model's car tables; the body animations from 0x100 (0x140 and up mirrored: bit 6 of
// their command word), each body animation's wheel kind 1 but 0x102's 0 and 0x103's 2; the
// rider places of J = 0: driver (10, -20), passenger (-10, -20), spray 1 (20, 5), spray 2
// (-20, 5), and J = 52 the same plus 100 in x. The camera at the origin looking along +z with
// a scale of 4096 everywhere: a car at (x, y, z) shows at column x, row -y, zoom 256, layer 100.
struct cars : hud_fixture {
    static constexpr uint32_t tables = 0x173000;
    static constexpr uint32_t places = 0x174000;
    static constexpr uint32_t body = 0x100, body_mirrored = 0x140, body_no_riders = 0x102, body_kind_2 = 0x103;
    static constexpr uint32_t driver_animation = 0x180, passenger_animation = 0x1C0;
    static constexpr uint32_t spray_1_animation = 0x200, spray_2_animation = 0x210;
    static constexpr uint32_t tag_animation = 0x240;
    static constexpr uint32_t scales = 0x176000, layers = 0x17C000;
    uint32_t spray_1_table = 0, spray_2_table = 0;

    void SetUp() override
    {
        hud_fixture::SetUp();
        uint32_t at = tables;
        const auto table = [&](const char *name, std::initializer_list<int64_t> halfwords, bool bytes = false) {
            bytes ? image.put_bytes(at, halfwords) : image.put_halfwords(at, halfwords);
            image.bind(name, at);
            const uint32_t start = at;
            at += 0x80;
            return start;
        };
        table("race_car_first_body_pieces", {0, 0, 0, 0, 0, 0, 0, 0});
        table("race_car_first_body_animations", {body, body, body, body, body, body, body, body});
        table("race_car_driver_animations", {driver_animation, driver_animation, driver_animation, driver_animation,
                                             driver_animation, driver_animation, driver_animation, driver_animation});
        table("race_car_passenger_animations", {passenger_animation, passenger_animation, passenger_animation,
                                                passenger_animation, passenger_animation, passenger_animation,
                                                passenger_animation, passenger_animation});
        table("race_car_driver_palettes", {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30});
        table("race_car_passenger_palettes", {0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31});
        table("race_car_driver_gesture_masks", {1, 1, 1, 1, 1, 1, 1, 1}, true);
        table("race_car_passenger_gesture_masks", {2, 2, 2, 2, 2, 2, 2, 2}, true);
        table("race_car_driver_frame_counts", {3, 3, 3, 3, 3, 3, 3, 3}, true);
        table("race_car_passenger_frame_counts", {2, 2, 2, 2, 2, 2, 2, 2}, true);
        std::vector<int64_t> kinds(0x60, 1);
        kinds[2] = 0;
        kinds[3] = 2;
        for (uint32_t k = 0; k < kinds.size(); k++)
            image.put8(at + k, static_cast<uint32_t>(kinds[k]));
        image.bind("race_car_body_wheel_kinds", at);
        at += 0x80;
        table("race_car_spray_palettes", {0x40, 0x41, 0x42, 0x43});
        spray_1_table = table("race_car_spray_1_animations", {0, spray_1_animation + 1, spray_1_animation + 2, spray_1_animation + 3});
        spray_2_table = table("race_car_spray_2_animations", {0, spray_2_animation + 1, spray_2_animation + 2, spray_2_animation + 3});
        table("race_car_spray_frame_counts", {0, 3, 3, 3}, true);
        table("race_car_tag_palettes", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57});
        table("race_car_tag_animations", {tag_animation, tag_animation + 1, tag_animation + 2, tag_animation + 3,
                                          tag_animation + 4, tag_animation + 5, tag_animation + 6, tag_animation + 7});
        table("race_car_blink_starts", {0, 0, 0, 0, 0, 0, 0, 0}, true);
        image.bind("race_car_tag_blink", at);
        for (uint32_t i = 0; i < 32; i++)
            image.put8(at + i, i < 16 ? 1 : 0);
        at += 0x80;
        image.bind("race_car_rider_places", at);
        for (uint32_t m = 0; m < 8; m++)
            image.put32(at + 4 * m, places);
        image.put_halfwords(places, {10, -20, -10, -20, 20, 5, -20, 5});
        image.put_halfwords(places + 52 * 16, {110, -20, 90, -20, 120, 5, 80, 5});
        for (uint32_t d = 0; d < 0x3001; d++) {
            image.put16(scales + 2 * d, 4096);
            image.put16(layers + 2 * d, 100);
        }
        image.bind("perspective_scales", scales);
        image.bind("depth_layers_by_depth", layers);

        uint8_t *m = player_car + pc::camera_matrix;
        for (uint32_t i = 0; i < 9; i++)
            write32(m + 4 * i, i % 4 == 0 ? 16384 : 0);
        write16(screen + sf::view_distance, 16 << 7);
        write16(player_car + pc::view_segment_number, 100);
        write8(screen + rs::clock_runs, 0xFF);
        write16(car_object() + po::start_count, 0);
        for (uint32_t s = 0; s < 8; s++)
            place(s, 105, 0, 0, 0x300);
        write16(received(0) + lr::car_segment, 102);
    }

    // Seat s's car at segment `segment` and world (x, y, z) with the plain body.
    static void place(uint32_t seat, uint32_t segment, int32_t x, int32_t y, int32_t z)
    {
        uint8_t *r = received(seat);
        write16(r + lr::car_segment, segment);
        write32(r + lr::world_x, static_cast<uint32_t>(x));
        write32(r + lr::world_y, static_cast<uint32_t>(y));
        write32(r + lr::world_z, static_cast<uint32_t>(z));
        write16(r + lr::animation, body);
        write16(r + lr::palette, 0x20);
        write8(r + lr::entry_number, static_cast<uint8_t>(seat));
        write8(r + lr::car_model, 2);
    }
    // The race car objects of the group from the starter, in group order; the cars of an
    // earlier start are gone.
    std::vector<uint8_t *> start_cars()
    {
        for (uint8_t *old : started(race_car_draw_number))
            write8(old, 0);
        run_as(race_cars_start_number);
        race_cars_start();
        return started(race_car_draw_number);
    }
    uint8_t *car_of(uint32_t seat)
    {
        group({0, static_cast<uint8_t>(seat)});
        return start_cars()[1];
    }
    std::vector<sprite> draw(uint8_t *car)
    {
        current_object = car;
        race_car_draw();
        return drawn();
    }
};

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
    write32(screen + screen_layout::sprite_limit, start + 16 * 11);
    current_object = car;
    race_car_draw();
    EXPECT_EQ(position(), start);  // nothing at all, not even the link
    EXPECT_EQ(read8(car + rc::blink), 1);  // the blink still counts
    write32(screen + screen_layout::sprite_limit, start + 16 * 11 + 1);
    race_car_draw();
    EXPECT_EQ(drawn().size(), 4u);  // body, two riders, the puff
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
// Another machine's car: its codes came over the link. The game data ends at 0x1F8000 here,
// so a code that indexes past it leads outside the data; the body's animation record is moved
// to the end, its frames 0-7 the last words of the data. The car races along with both sprays
// on (wheel 1 code 1, wheel 2 code 2), the puff and moving riders, so that every part of it
// would change something when drawn.
struct received_cars : cars {
    static constexpr uint32_t data_end = 0x1F8000;
    static constexpr uint32_t body_record = data_end - 4 - 4 * 8;
    static constexpr uint32_t seat = 4;

    void SetUp() override
    {
        cars::SetUp();
        for (uint32_t k = 0; k < 8; k++)
            image.put32(body_record + 4 + 4 * k, animation_frames + 16 * (8 * body + k));
        image.put32(all_animations + 4 * body, body_record);
        image.end_data_at(data_end);
    }
    // One of the wheel's spray tables moved to the end of the data: codes 0-3 there, no code 4.
    void spray_table_at_the_end(const char *name, uint32_t first_animation)
    {
        const uint32_t table = data_end - 8;
        image.put_halfwords(table, {0, first_animation + 1, first_animation + 2, first_animation + 3});
        image.bind(name, table);
    }
    uint8_t *racing_car()
    {
        uint8_t *car = car_of(seat);
        place(seat, 105, 0, 0, 500);
        uint8_t *r = received(seat);
        write16(r + lr::speed, 0x8000);
        write8(r + lr::hard_acceleration, 0xFF);
        write8(r + lr::wheel_effects, 3);
        write8(r + lr::wheel_1_effect, 1);
        write8(r + lr::wheel_2_effect, 2);
        return car;
    }
    static std::vector<uint8_t> object_of(const uint8_t *car)
    {
        return std::vector<uint8_t>(car, car + object_area_layout::slot_size);
    }
};
using received_cars_death = received_cars;

TEST_F(received_cars, a_car_of_another_machine_is_one_whose_seat_is_neither_screens)
{
    write8(work_ram(screen_records[0]) + screen_layout::link_seat, 2);
    write8(work_ram(screen_records[1]) + screen_layout::link_seat, 3);
    uint8_t o[object_area_layout::slot_size] = {};
    for (uint8_t s = 0; s < 8; s++) {
        write8(o + rc::seat, s);
        EXPECT_EQ(race_car_of_another_machine(o), s != 2 && s != 3) << static_cast<int>(s);
    }
}

TEST_F(received_cars, a_code_past_the_game_data_leaves_the_car_undrawn_and_as_it_was)
{
    struct reach_case {
        const char *what;
        uint32_t field;
        uint32_t width;
        uint32_t value;
    };
    const reach_case cases[] = {
        {"animation", lr::animation, 2, 0xFFFF},   // its sprite_animations entry at 0x1FFFFC
        {"palette", lr::palette, 2, 0xE000},       // its sprite_palettes entry at 0x1F9000
        {"frame", lr::animation_frame, 1, 8},      // the body's ninth frame word, at the end
    };
    for (const reach_case &c : cases) {
        for (const bool before_start : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (before_start ? " before the start" : " racing"));
            write8(screen + rs::clock_runs, before_start ? 0 : 0xFF);
            write16(car_object() + po::start_count, before_start ? 60 : 0);
            // before the start the car's crash marker would take the player car's crash
            write8(player_car + pc::crash_started, before_start ? 0xFF : 0);
            write8(player_car + pc::crash_sound, 80);
            // and its riders would take the fork camera's hold away
            write8(player_car + pc::fork_camera_hold, 0xFF);
            uint8_t *car = racing_car();
            uint8_t *r = received(seat);
            const uint32_t good = c.width == 2 ? read16(r + c.field) : read8(r + c.field);
            c.width == 2 ? write16(r + c.field, c.value) : write8(r + c.field, c.value);
            std::vector<uint8_t> expected = object_of(car);
            expected[rc::blink] += 1;   // the blink counts, as for a car without room
            const uint16_t linked_before = linked();
            const uint32_t start = position();

            current_object = car;
            race_car_draw();
            EXPECT_EQ(position(), start);   // nothing linked
            EXPECT_EQ(object_of(car), expected);
            EXPECT_EQ(linked(), linked_before);
            EXPECT_EQ(read8(player_car + pc::crash_started), before_start ? 0xFF : 0);
            EXPECT_EQ(read8(player_car + pc::fork_camera_hold), 0xFF);

            // In reach again: the car draws as one that never missed a frame.
            c.width == 2 ? write16(r + c.field, good) : write8(r + c.field, good);
            const std::vector<sprite> s = draw(car);
            ASSERT_EQ(s.size(), before_start ? 7u : 8u);   // body, riders, sprays, puff, then marker or tag
            EXPECT_EQ(s[0].animation, body);
            EXPECT_EQ(s[0].palette, 0x20u);               // bit 16 of the first 0x8000: 0
            EXPECT_EQ(s[1].frame, 1u);                    // the riders' first moving frame
            EXPECT_EQ(s[3].frame, 0u);                    // the sprays' first
            EXPECT_EQ(s[5].animation, 68u);
            EXPECT_EQ(s[5].frame, 0u);                    // the puff's first
            EXPECT_EQ(s[6].animation, before_start ? 47u : 27u);
            EXPECT_EQ(read32(car + rc::wheel_turn), 0x8000u);
            write8(car, 0);
        }
    }
}

TEST_F(received_cars, a_code_past_the_game_data_leaves_a_car_behind_the_view_undrawn_and_as_it_was)
{
    uint8_t *car = racing_car();
    place(seat, 100, 0, 0, 500);   // at the view segment
    write16(received(seat) + lr::animation, 0xFFFF);
    write8(car + rc::gestures, 3);
    std::vector<uint8_t> expected = object_of(car);
    expected[rc::blink] += 1;
    EXPECT_TRUE(draw(car).empty());
    EXPECT_EQ(object_of(car), expected);   // the gestures stay, as if it had not been drawn
    write16(received(seat) + lr::animation, body);
    EXPECT_EQ(draw(car).size(), 3u);       // body and tag, as drawn behind
    EXPECT_EQ(read8(car + rc::gestures), 0);
}

TEST_F(received_cars, a_spray_code_past_the_game_data_leaves_that_spray_out_and_the_rest_of_the_car_drawn)
{
    struct spray_case {
        const char *table;
        uint32_t table_address, first_animation;
        uint32_t code_field, record;      // the wheel's code and the spray record it drives
        uint32_t other_animation;         // what the other spray shows
    };
    const spray_case cases[] = {
        {"race_car_spray_2_animations", spray_2_table, spray_2_animation, lr::wheel_2_effect, rc::spray_1,
         spray_1_animation + 1},
        {"race_car_spray_1_animations", spray_1_table, spray_1_animation, lr::wheel_1_effect, rc::spray_2,
         spray_2_animation + 2},
    };
    for (const spray_case &c : cases) {
        SCOPED_TRACE(c.table);
        spray_table_at_the_end(c.table, c.first_animation);
        uint8_t *car = racing_car();   // its spray records take the table now
        std::vector<sprite> s = draw(car);
        ASSERT_EQ(s.size(), 8u);

        write8(received(seat) + c.code_field, 4);
        const std::vector<uint8_t> record(car + c.record, car + c.record + race_car_spray_layout::size);
        s = draw(car);
        ASSERT_EQ(s.size(), 7u);   // body, riders, the other spray, puff, tag
        EXPECT_EQ(s[0].animation, body);
        EXPECT_EQ(s[3].animation, c.other_animation);
        EXPECT_EQ(s[3].frame, 1u);
        EXPECT_EQ(s[4].animation, 68u);
        EXPECT_EQ(std::vector<uint8_t>(car + c.record, car + c.record + race_car_spray_layout::size), record);

        write8(received(seat) + c.code_field, 3);   // a code in reach restarts the spray
        s = draw(car);
        ASSERT_EQ(s.size(), 8u);
        bool restarted = false;
        for (const sprite &e : s)
            restarted = restarted || (e.animation == c.first_animation + 3 && e.frame == 0);
        EXPECT_TRUE(restarted);
        write8(car, 0);
        image.bind(c.table, c.table_address);
    }
}

TEST_F(received_cars_death, a_code_past_the_game_data_of_a_car_of_this_machine_stays_fatal)
{
    // the screen's own car (seat 0), and the other screen's (seat 1) drawn as another car
    write8(work_ram(screen_records[1]) + screen_layout::link_seat, 1);
    for (const uint32_t s : {0u, 1u}) {
        SCOPED_TRACE(s);
        EXPECT_EXIT(
            {
                uint8_t *car = s == 0 ? start_cars()[0] : car_of(s);
                place(s, 105, 0, 0, 500);
                write16(received(s) + lr::animation, 0xFFFF);
                current_object = car;
                race_car_draw();
            },
            testing::ExitedWithCode(3), "Game data read at 1FFFFC, where no asset has data");
    }
}

}  // namespace
