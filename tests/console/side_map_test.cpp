// The side map on screen 2: its set-up, the target from screen 1's progress, the walk along the
// legs with the map, the car and the signs, a new set-up at the first fork's far branch, and
// the end when it is no longer wanted.
#include <gtest/gtest.h>

#include "game/race/player_car_record.h"
#include "game/race/screen_fields.h"
#include "route_screens_fixture.h"

namespace {
using namespace route_map_fixture;
namespace sf = screen_fields;

constexpr uint32_t map_number = console_object_base + 5;
constexpr uint32_t car_number = console_object_base + 6;
constexpr uint32_t sign_number = console_object_base + 7;
constexpr uint32_t second_lists = 0x181200;   // screen 2's background_register_lists

uint8_t *first() { return work_ram(screen_records[0]); }
uint8_t *first_car() { return first() + 0x1000; }
int16_t second_reg(uint32_t k) { return read16s(work_ram(0x20E280 + 4 * k)); }

struct side_map : route_screens {
    void SetUp() override
    {
        route_screens::SetUp();
        image.put_words(register_lists + 48, {0x20F4C0, 0x20F4D0, 0x20F4E0, 0x20F4E2, 0x20F4E4, 0x20F4E6, 0x20F4E8,
                                              0x20F4EA, 0x20F4EC, 0x20F4EE, 0xFFFFFFFF, 0x20F4F0});
        use_screen(1);
        write32(screen + screen_layout::own_link_record, own_link + 0x80);
        write8(first_car() + pc::car_model, 4);
        stage_of_first(0, 0, 100);
    }
    // Screen 1 in stage level `level` of stage `stage` (its length given), its car at segment d
    // from the stage's first segment.
    static void stage_of_first(uint8_t level, uint8_t stage, uint16_t length, uint16_t d = 0, uint16_t first_segment = 0)
    {
        write8(first() + sf::stage_level, level);
        write8(first() + sf::stage_reached, stage);
        write16(first() + screen_layout::stage_lengths + 2 * stage, length);
        write16(first_car() + pc::road_start_reached, first_segment);
        write16(first_car() + pc::car_segment_number, static_cast<uint16_t>(first_segment + d));
    }
    // Frames until the progress shown has caught up with its target; their count.
    static int catch_up()
    {
        int n = 0;
        int32_t before = -1;
        while (side.progress != before && n < 200) {
            before = side.progress;
            EXPECT_EQ(console_side_map_frame(true), 1);
            ++n;
        }
        return n - 1;
    }
};

TEST_F(side_map, sets_up_the_close_up_on_screen_2)
{
    zeb_write16(0x680100, 0x1234);
    EXPECT_EQ(console_side_map_frame(true), 1);
    EXPECT_TRUE(console_side_map_running());
    EXPECT_EQ(read32(work_ram(0x20F4C0)), 0xC0000012u);   // screen 2, half 0
    EXPECT_EQ(read8(screen + race_state_layout::fork_side), 0);
    EXPECT_EQ(read32(work_ram(0x20E280)), 0xAAAA2222u);    // the close-up pages
    EXPECT_EQ(read32(work_ram(0x20E280 + 40)), 0u);
    for (const auto &[k, v] : std::initializer_list<std::pair<uint32_t, int16_t>>{
             {3, 0x200}, {4, 0x200}, {5, 0}, {6, 0}, {1, 300}, {7, 300}, {2, 140}, {8, 140}}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(second_reg(k), v);
    }
    EXPECT_EQ(zeb_read16(0x680100), 0x7EE0);
    EXPECT_EQ(read8(screen + screen_layout::skip_scroll_update), 0xFF);
    EXPECT_EQ(read8(screen + screen_layout::fade_kind), 1);
    EXPECT_TRUE(fading());
    ASSERT_EQ(count_of(map_number), 1u);
    ASSERT_EQ(count_of(car_number), 1u);
    const uint32_t map = side.map_object;
    EXPECT_EQ(work_ram_address(objects_of(map_number)[0]), map);
    EXPECT_EQ(read8(objects_of(car_number)[0] + object_layout::list_index), 4);
    EXPECT_EQ(read32(objects_of(car_number)[0] + 0x14), map);
    const auto landmarks = objects_of(route_map_landmark_number);
    ASSERT_EQ(landmarks.size(), 32u);
    for (uint32_t k = 0; k < 32; ++k) {
        EXPECT_EQ(read8(landmarks[k] + object_layout::list_index), k);
        EXPECT_EQ(read32(landmarks[k] + 0x14), map);
    }
}

TEST_F(side_map, progress_0_puts_the_car_and_the_map_at_the_start)
{
    console_side_map_frame(true);
    EXPECT_EQ(side.progress, 0);
    int32_t cx = 0, cy = 0;
    console_side_map_car(cx, cy);
    EXPECT_EQ(cx, 140);
    EXPECT_EQ(cy, 195);
    const uint8_t *map = objects_of(map_number)[0];
    EXPECT_EQ(x(map), 160);
    EXPECT_EQ(y(map), 112);
    EXPECT_EQ(count_of(sign_number), 0u);
}

TEST_F(side_map, a_level_0_stage_driven_to_its_end_reaches_the_first_sign)
{
    stage_of_first(0, 0, 100, 100);
    console_side_map_frame(true);
    for (int f = 2; f <= 21; ++f)
        console_side_map_frame(true);
    EXPECT_EQ(side.progress, 21 * 256);
    EXPECT_EQ(count_of(sign_number), 0u);
    console_side_map_frame(true);
    EXPECT_EQ(side.progress, 22 * 256);
    int32_t cx = 0, cy = 0;
    console_side_map_car(cx, cy);
    EXPECT_EQ(cx, 140 + 22);         // (256 + 128) >> 8 a step
    EXPECT_EQ(cy, 195 - 22 * 4);     // (4 x 256 + 128) >> 8 a step
    ASSERT_EQ(count_of(sign_number), 1u);
    const uint8_t *sign = objects_of(sign_number)[0];
    EXPECT_EQ(read16s(sign + 0x84), 0);       // 160 - map x 160
    EXPECT_EQ(read16s(sign + 0x88), -8);      // 104 - map y 112
    EXPECT_EQ(read32(sign + 0x14), side.map_object);
    console_side_map_frame(true);
    EXPECT_EQ(count_of(sign_number), 1u);     // started once
}

struct target_case {
    uint8_t level, stage;
    uint16_t length, d, fork_length;
    uint8_t decided;
    int32_t target;
};
constexpr target_case target_cases[] = {
    {0, 0, 100, 50, 330, 0, 11 * 256},                // half the stage: c = 128
    {0, 0, 0, 50, 330, 0, 22 * 256},                  // no length: on the fork road, not decided
    {1, 1, 200, 100, 330, 0, 28 * 256 + 11 * 128},    // leg 2 half driven
    {1, 1, 200, 365, 330, 2, 39 * 256 + 10 * 128},    // on leg 3, the fork road after it: (365 - 200) / 330
    {1, 1, 200, 365, 330, 1, 39 * 256},               // the fork not decided: c = 0
    {1, 1, 200, 365, 0, 2, 49 * 256},                 // no fork length: c = 256
    {1, 1, 200, 900, 330, 2, 49 * 256},               // c held at 256
    {6, 9, 200, 0, 330, 0, 124 * 256 + 15 * 256},     // past level 5: the goal leg, whole
};

TEST_F(side_map, the_target_follows_screen_1_along_its_legs)
{
    for (const target_case &c : target_cases) {
        SCOPED_TRACE(c.target);
        side = {};
        stage_of_first(c.level, c.stage, c.length, c.d, c.level ? 40 : 0);   // level 0 counts from the course start
        write16(first() + screen_layout::stage_length_extra, c.fork_length);
        write8(first() + race_state_layout::stage_ends_decided, c.decided);
        write8(first() + race_state_layout::fork_side, 0);
        console_side_map_frame(true);
        side.progress = c.target - 1;
        console_side_map_frame(true);
        EXPECT_EQ(side.progress, c.target);
        console_side_map_frame(true);
        EXPECT_EQ(side.progress, c.target);
    }
}

TEST_F(side_map, progress_moves_256_a_frame_and_never_back)
{
    stage_of_first(0, 0, 100, 100);
    console_side_map_frame(true);
    side.progress = 22 * 256 - 4096;
    EXPECT_EQ(catch_up(), 16);
    side.progress = 30 * 256;
    console_side_map_frame(true);
    EXPECT_EQ(side.progress, 30 * 256);
}

TEST_F(side_map, walks_the_legs_with_the_map_and_the_scroll)
{
    // through leg 3 (the first fork road, kind 2): 22 + 6 + 11 + 10 steps
    stage_of_first(2, 3, 100, 0, 60);
    write8(first() + race_state_layout::stage_ends_decided, 0);
    console_side_map_frame(true);
    catch_up();
    EXPECT_EQ(side.progress, 49 * 256);
    EXPECT_EQ(side.car_x, 162);
    EXPECT_EQ(side.car_y, 107);
    EXPECT_EQ(side.map_x, 160 - 6 * 8 - 11 * 5 + 10);
    EXPECT_EQ(side.map_y, 112 - 10 * 4);
    EXPECT_EQ(second_reg(1), 300 + 6 * 8 + 11 * 5 - 10);
    EXPECT_EQ(second_reg(2), 140 + 10 * 4);
    EXPECT_EQ(second_reg(8), 140 + 10 * 4);
    EXPECT_EQ(side.car_direction, 6);
    ASSERT_EQ(side.signs_found, 2);
    EXPECT_EQ(side.sign_x[1], 160 - 6 * 8 - 11 * 5);
    EXPECT_EQ(side.sign_y[1], 112);
    EXPECT_EQ(count_of(sign_number), 2u);
}

TEST_F(side_map, at_the_scroll_end_the_car_drives_on_over_the_map)
{
    // through leg 4 (kind 3): the scroll starts at 680 and is past its end of 672 throughout
    image.put_halfwords(route_map_fixture::start_scroll_xs, {680, 10});
    stage_of_first(2, 3, 100, 101, 60);   // just onto the fork road after level 2: c = 0
    write8(first() + race_state_layout::stage_ends_decided, 3);
    console_side_map_frame(true);
    catch_up();
    EXPECT_EQ(side.progress, 64 * 256);
    EXPECT_EQ(side.car_x, 162 + 15 * 7);
    EXPECT_EQ(side.map_x, 160 - 6 * 8 - 11 * 5 + 10);
    EXPECT_EQ(second_reg(1), 680 + 6 * 8 + 11 * 5 - 10);
    EXPECT_EQ(side.car_direction, 9);
    EXPECT_EQ(side.signs_found, 3);
}

TEST_F(side_map, the_far_branch_of_the_first_fork_shows_the_other_half)
{
    stage_of_first(2, 3, 100, 0, 60);
    console_side_map_frame(true);
    catch_up();
    EXPECT_EQ(side.half, 0);
    fade_ends();
    write8(first() + race_state_layout::stage_ends_decided, 2);
    write8(first() + race_state_layout::fork_side, 1);
    write8(first() + race_state_layout::fork_side + 1, 0);
    console_side_map_frame(true);
    EXPECT_EQ(side.half, 1);
    EXPECT_FALSE(fading());                  // shown already: no new fade
    EXPECT_EQ(side.progress, 49 * 256);      // kept
    EXPECT_EQ(read32(work_ram(0x20F4C0)), 0xC0000013u);
    EXPECT_EQ(read8(screen + race_state_layout::fork_side), 1);
    EXPECT_EQ(count_of(map_number), 1u);
    EXPECT_EQ(count_of(route_map_landmark_number), 32u);
    // half 1: the first fork leg runs the other way, and leg 3 with branch 0 goes up the map
    EXPECT_EQ(side.map_x, 160 + 6 * 8 + 11 * 5 - 10);
    EXPECT_EQ(side.map_y, 112 + 10 * 4);
    EXPECT_EQ(second_reg(1), 700 - 6 * 8 - 11 * 5 + 10);
    EXPECT_EQ(second_reg(2), 140 - 10 * 4);
    EXPECT_EQ(side.car_direction, 12);
    EXPECT_EQ(count_of(sign_number), 2u);    // started again after the set-up
}

TEST_F(side_map, ends_when_no_longer_wanted)
{
    EXPECT_EQ(console_side_map_frame(false), 0);
    console_side_map_frame(true);
    EXPECT_EQ(console_side_map_frame(false), 2);
    EXPECT_FALSE(console_side_map_running());
    EXPECT_EQ(count_of(map_number), 0u);
    EXPECT_EQ(console_side_map_frame(false), 0);
}

TEST_F(side_map, the_car_and_the_signs_stand_on_the_map)
{
    stage_of_first(0, 0, 100, 100);
    console_side_map_frame(true);
    catch_up();
    step();
    const uint8_t *car = objects_of(car_number).at(0);
    EXPECT_EQ(animation(car), 804);
    EXPECT_EQ(palette(car), 454);
    EXPECT_EQ(read16(car + object_layout::zoom_x), 0x50);
    EXPECT_EQ(x(car), 162);
    EXPECT_EQ(y(car), 107);
    EXPECT_EQ(frame(car), 12);
    EXPECT_EQ(layer(car), (107 + 208) >> 3);
    const uint8_t *sign = objects_of(sign_number).at(0);
    EXPECT_EQ(animation(sign), 810);
    EXPECT_EQ(palette(sign), 460);
    EXPECT_EQ(read16(sign + object_layout::zoom_x), 0x100);
    EXPECT_EQ(layer(sign), 405);
    EXPECT_EQ(x(sign), 0 + 160);
    EXPECT_EQ(y(sign), -8 + 112);
}

}  // namespace
