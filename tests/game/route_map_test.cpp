// The route map: its close-up start, the legs the seat raced with their signs and result lines,
// the scroll limits, the zoom out to the whole map with the legs drawn, the DJ and the hand-over
// to play step 16; and the depth from y.
#include <gtest/gtest.h>

#include "route_map_fixture.h"

namespace {
using namespace route_map_fixture;

// The depth from y.

TEST(map_depth, the_layer_is_y_plus_208_over_8_within_0_to_415)
{
    struct depth_case {
        int16_t y;
        uint16_t layer;
    };
    // The cases sit on both sides of each edge. -201 gives 7 >> 3 = 0 and -200 gives 8 >> 3 = 1;
    // 3120 would give 416 and is held at 415. 32559 + 208 is 32767, the largest signed 16-bit
    // value, while 32560 wraps to a negative sum and so ends at layer 0.
    constexpr depth_case cases[] = {{-201, 0}, {-200, 1}, {-193, 1}, {-192, 2}, {0, 26}, {3111, 414},
                                    {3119, 415}, {3120, 415}, {32559, 415}, {32560, 0}, {-32768, 0}};
    // The function reads and writes through current_object only, so a plain zeroed buffer can
    // stand for the object without the screen fixture.
    uint8_t o[256] = {};
    uint8_t *saved = current_object;
    current_object = o;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        write16(o + object_layout::screen_y, static_cast<uint16_t>(c.y));
        map_depth_from_y();
        EXPECT_EQ(read16(o + object_layout::depth_layer), c.layer);
    }
    current_object = saved;
}

// The close-up start.

TEST_F(route_map_screen, the_set_up_takes_the_register_set_and_the_background_of_the_first_branch)
{
    // With all flags set beforehand, the zero read after the start proves that the set-up clears
    // the whole word.
    write32(screen + rf::address, 0xFFFFFFFF);
    write8(screen + rs::fork_side, 1);
    start_map();
    EXPECT_EQ(flags(), 0u);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(read32(map + rm::register_set + 4 * k), slot_address(k));
    EXPECT_EQ(read8(map + rm::first_branch), 1);
    EXPECT_EQ(background_marker(), 0xC0000001u);
    const auto queued = road_fixture::queued_palettes();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), palette_block);
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x5014u);
}

TEST_F(route_map_screen, the_lcd_gets_its_scrolling_text_whenever_none_runs)
{
    // A text that is already running keeps the set-up from asking for another, so new_text stays 0
    // until the running text is gone.
    write32(screen + screen_lcd::text, 0x4000);
    start_map();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0u);
    write32(screen + screen_lcd::text, 0);
    step();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x5014u);
    // A text already waiting in new_text is left alone too; the map must not put its own in place
    // of one asked for elsewhere.
    write32(screen + screen_lcd::new_text, 0x6000);
    step();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x6000u);
}

TEST_F(route_map_screen, the_close_up_waits_30_steps_zooms_9_and_shows_the_start)
{
    // The sea colour starts at a value that is neither 0 nor the later 0x7EE0, so both writes to
    // it can be seen.
    zeb_write16(sea, 0x1234);
    write8(screen + rs::fork_side, 1);
    start_map();
    world->v20E027 = 0;
    step();
    EXPECT_EQ(zeb_read16(sea), 0);
    EXPECT_EQ(read32(map + rm::sea_colour), sea);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::centre_x), 160);
    EXPECT_EQ(reg(rg::centre_y), 112);
    EXPECT_EQ(reg(rg::scroll_x), 384);
    EXPECT_EQ(reg(rg::scroll_y), 112);
    // 0x8C00 has its top bit set and would compare as negative in a signed 16-bit value, hence the
    // cast.
    EXPECT_EQ(static_cast<uint16_t>(reg(rg::second_scroll_x)), 0x8C00);
    EXPECT_EQ(reg(rg::second_scroll_y), 112);
    for (uint32_t k : {rg::overlay_scroll_x, rg::overlay_second_x})
        EXPECT_EQ(reg(k), 248);
    for (uint32_t k : {rg::overlay_scroll_y, rg::overlay_second_y})
        EXPECT_EQ(reg(k), 0);
    EXPECT_EQ(world->v20E027, 0xFF);
    // The mark shows when the overlay pages are first written: they survive steps 1 to 30 and are
    // cleared in step 31, the same step that gives the sea its colour.
    write32(work_ram(slot_address(rg::overlay_pages)), 0x12345678);
    steps(29);
    EXPECT_EQ(pair(rg::overlay_pages), 0x12345678u);
    step();
    EXPECT_EQ(pair(rg::overlay_pages), 0u);
    EXPECT_EQ(zeb_read16(sea), 0x7EE0);
    // The zoom grows by 32 a step, from 512 to 768 after eight steps. The ninth step does not go
    // on to 800 but puts the close-up's pages in at 512, and only then does the car marker exist.
    for (int k = 1; k <= 8; ++k) {
        step();
        EXPECT_EQ(reg(rg::zoom_x), 512 + 32 * k);
    }
    EXPECT_TRUE(objects_of(route_map_car_number).empty());
    step();
    EXPECT_EQ(state(map), 4);
    EXPECT_EQ(pair(rg::map_pages), 0xAAAA1111u);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::centre_x), 0);
    EXPECT_EQ(reg(rg::centre_y), 0);
    EXPECT_EQ(reg(rg::scroll_x), 700);
    EXPECT_EQ(reg(rg::scroll_y), 140);
    EXPECT_EQ(reg(rg::second_scroll_x), 700);
    EXPECT_EQ(reg(rg::second_scroll_y), 140);
    EXPECT_EQ(read8(screen + sl::skip_scroll_update), 255);
    EXPECT_TRUE(flag(rf::legs_drawn));
    EXPECT_EQ(read16s(map + rm::origin_x), 160);
    EXPECT_EQ(read16s(map + rm::origin_y), 112);
    const auto cars = objects_of(route_map_car_number);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(read8(cars[0] + mo::kind), model);
    const auto marks = objects_of(route_map_landmark_number);
    ASSERT_EQ(marks.size(), 32u);
    // One landmark is checked for its parent. The link matters because landmarks are placed from
    // the map's origin, so they need the map object to read it from.
    EXPECT_EQ(read32(marks[5] + so::parent), work_ram_address(map));
}

// The legs.

TEST_F(route_map_screen, a_race_ended_in_leg_0_shows_no_sign)
{
    // A stage 100 long with the car at segment 50 puts the end of the race halfway through leg 0,
    // which halves both the 8 parts and the 22 steps of a full leg.
    stage_length(0, 100);
    car_segment(50);
    to_legs();
    step();   // the legs' start
    step();   // leg 0
    EXPECT_EQ(read8(map + rm::reached), 4);      // 50 x 8 / 100
    EXPECT_EQ(read8(map + rm::part_steps), 11);  // 50 x 22 / 100
    EXPECT_TRUE(flag(rf::last_leg));
    EXPECT_FALSE(flag(rf::legs_drawn));
    const auto lines = objects_of(stage_result_line_number);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(read8(lines[0] + mo::ended_here), 1);
    // The 11 part steps run out one per step, with the map-up flag held throughout. One more step
    // then goes from state 6 straight to 15, past the states of the later legs, because the race
    // ended here.
    for (int n = 0; n < 11; ++n) {
        step();
        ASSERT_TRUE(flag(rf::map_up));
    }
    EXPECT_EQ(state(map), 6);
    step();
    EXPECT_EQ(state(map), 15);
    EXPECT_TRUE(flag(rf::legs_drawn));
    EXPECT_TRUE(sign_kinds().empty());
    EXPECT_EQ(read32(map + rm::leg), 0u);
    // the marker climbed the map for leg 0: from the legs' start up to the finish
    const auto cars = objects_of(route_map_car_number);
    ASSERT_EQ(cars.size(), 1u);
    // The way amounts to twelve moves of 1 to the right and 4 up, from 140, 195 to 152, 147. The
    // layer follows the new y: (147 + 208) >> 3 = 44.
    EXPECT_EQ(x(cars[0]), 140 + 12);
    EXPECT_EQ(y(cars[0]), 195 - 4 * 12);
    EXPECT_EQ(layer(cars[0]), (195 - 48 + 208) >> 3);
}

TEST_F(route_map_screen, a_stage_length_of_0_leaves_the_undivided_products_in_8_bits)
{
    struct product_case {
        uint16_t d;
        uint8_t reached, steps;
    };
    // With no length to divide by, the products stay as they are and are cut to a byte: 3 x 8 = 24
    // and 3 x 22 = 66 fit, while 40 x 8 = 320 becomes 64 and 40 x 22 = 880 becomes 112.
    for (const auto &c : {product_case{3, 24, 66}, product_case{40, 320 & 0xFF, 880 & 0xFF}}) {
        SCOPED_TRACE(c.d);
        clear_objects();
        stage_length(0, 0);
        car_segment(c.d);
        to_legs();
        steps(2);
        EXPECT_EQ(read8(map + rm::reached), c.reached);
        EXPECT_EQ(read8(map + rm::part_steps), c.steps);
    }
}

TEST_F(route_map_screen, a_race_that_reached_the_goal_shows_six_legs_five_stage_end_signs_and_the_goal_sign)
{
    goal_reached();
    write8(player_car + pc::stages_opened, 5);
    write8(screen + screen_fields::stage_level, 5);
    write8(screen + screen_fields::stage_reached, 25);
    // Each of the five forks gets its own side and next stage, so all six legs have a branch to
    // follow. The last stage, 25, is also the stage reached, whose length is set below.
    const uint8_t sides[5] = {0, 1, 1, 0, 1};
    const uint8_t stages[5] = {2, 5, 9, 14, 25};
    for (uint32_t f = 0; f < 5; ++f) {
        write8(screen + rs::fork_side + f, sides[f]);
        write8(screen + rs::next_stage_decided + f, stages[f]);
    }
    stage_length(25, 200);
    write16(player_car + pc::road_start_reached, 1000);
    // Segment 1200 is the road's start at 1000 plus the stage's full length of 200, so the last
    // leg is drawn to its very end.
    car_segment(1200);
    to_legs();
    run_to(15);
    EXPECT_EQ(sign_kinds(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(read32(map + rm::leg), 5u);
    EXPECT_EQ(read8(map + rm::reached), 12);   // 8 x 200 / 200 + 4: the whole last stage
    const auto lines = objects_of(stage_result_line_number);
    ASSERT_EQ(lines.size(), 6u);
    // The lines are started in leg order, one per leg, and only the last carries the ended-here
    // byte; on the others it must stay 0.
    for (uint32_t l = 0; l < 6; ++l) {
        EXPECT_EQ(read32(lines[l] + mo::result_leg), l);
        EXPECT_EQ(read8(lines[l] + mo::ended_here), l == 5 ? 1 : 0);
    }
    // the whole map, and the legs drawn on it
    run_to(17);
    step();
    auto legs = objects_of(route_map_leg_number);
    ASSERT_EQ(legs.size(), 6u);
    // Sorting by leg number makes the index equal the leg, so the checks below do not depend on
    // the order in which the objects were found.
    std::sort(legs.begin(), legs.end(),
              [](uint8_t *a, uint8_t *b) { return read8(a + mo::leg_number) < read8(b + mo::leg_number); });
    const auto checkpoints = objects_of(route_map_checkpoint_number);
    EXPECT_EQ(checkpoints.size(), 6u);   // legs 1-5, and the finish flag on leg 5
    unsigned finish_flags = 0;
    for (uint8_t *c : checkpoints)
        finish_flags += read8(c + mo::marker) == 1;
    EXPECT_EQ(finish_flags, 1u);
    // A full later leg has 12 parts, so its last frame is 11, and the marker ends there too
    // although the map's reached value is 12.
    EXPECT_EQ(frame(legs[5]), 11);
    EXPECT_EQ(read8(legs[5] + mo::marker), 11);
    const auto cars = objects_of(route_map_leg_car_number);
    ASSERT_EQ(cars.size(), 1u);
    // The car on the whole map hangs on the leg the race ended in, not on the map object.
    EXPECT_EQ(read32(cars[0] + so::parent), work_ram_address(legs[5]));
    // Legs 0 and 1 are 8 parts long and legs 2 to 4 are 12, so the finished ones stop at frames 7
    // and 11.
    for (uint32_t a = 0; a < 5; ++a)
        EXPECT_EQ(frame(legs[a]), a < 2 ? 7 : 11) << a;
}

// The leg parts after leg 0, in the leg the race ended in and in legs driven through. The road
// reached last started at segment S = 1000 and is Lk = 200 long; the fork part is F = 330.
struct leg_part_case {
    const char *what;
    // stage_left goes to the map's stage field and stages_left to its stages_opened. Stage parts
    // go by stages_left alone: a row with 0 and 1 is still driven through.
    uint8_t state_in, stage_left, stages_left;
    uint32_t leg;
    uint16_t car_segment;
    uint8_t reached, part_steps, state_out;
    bool ended;
    int line_ended;   // the result line started: its ended-here byte; -1 none started
};
// The value differs from each expected result, so a part driven through that wrote the reached
// byte after all would be seen.
constexpr uint8_t not_written = 0x55;
// A full fork part takes 6 steps in leg 1 and 10 in later legs, and the step that starts it
// already uses one, which leaves 5 and 9. Full stage parts take 11 and 15, with none used at once.
// The result line is started by the fork part only, so a leg gets one line and not two.
constexpr leg_part_case leg_part_cases[] = {
    // d = 1365 - (1000 + 200) = 165: 4 x 165 / 330 = 2, 6 x 165 / 330 = 3, one step taken at once
    {"leg 1 ended in its fork part", 7, 0, 0, 1, 1365, 2, 2, 8, true, 1},
    {"leg 1's fork part driven through", 7, 1, 1, 1, 1365, not_written, 5, 8, false, 0},
    // d = 1150 - 1000 = 150: 4 x 150 / 200 + 4 = 7, 11 x 150 / 200 = 8
    {"leg 1 ended in its stage", 9, 0, 0, 1, 1150, 7, 8, 10, true, -1},
    {"leg 1's stage driven through", 9, 0, 1, 1, 1150, not_written, 11, 10, false, -1},
    // 4 x 165 / 330 = 2, 10 x 165 / 330 = 5, one step taken at once
    {"leg 2 ended in its fork part", 11, 0, 0, 2, 1365, 2, 4, 12, true, 1},
    // d = 1100 - 1200 = -100: -400 / 330 = -1 and -1000 / 330 = -3, toward 0; the part has no
    // step left, so the legs end at once
    {"leg 2 ended short of its fork part", 11, 0, 0, 2, 1100, 0xFF, 0xFC, 15, true, 1},
    {"leg 3's fork part driven through", 11, 2, 2, 3, 1365, not_written, 9, 12, false, 0},
    // 8 x 150 / 200 + 4 = 10, 15 x 150 / 200 = 11
    {"leg 2 ended in its stage", 13, 0, 0, 2, 1150, 10, 11, 14, true, -1},
    {"leg 4's stage driven through", 13, 0, 2, 4, 1150, not_written, 15, 14, false, -1},
};

TEST_F(route_map_screen, a_leg_part_the_race_ended_in_takes_its_marker_and_steps_from_the_distance_into_it)
{
    for (const auto &c : leg_part_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        to_legs();
        write8(screen + screen_fields::stage_reached, 22);
        stage_length(22, 200);
        write16(player_car + pc::road_start_reached, 1000);
        car_segment(c.car_segment);
        // The flags are cleared and the map's fields written over after to_legs, so that one step
        // enters the chosen part directly without running the legs before it.
        write32(screen + rf::address, 0);
        write32(map + rm::leg, c.leg);
        write8(map + rm::stage, c.stage_left);
        write8(map + rm::stages_opened, c.stages_left);
        write8(map + rm::reached, not_written);
        write8(map + rm::state, c.state_in);
        step();
        EXPECT_EQ(read8(map + rm::reached), c.reached);
        // Both results are bytes, so a negative one wraps: -1 is stored as 0xFF, and -3 less the
        // step taken at once is -4, stored as 0xFC.
        EXPECT_EQ(read8(map + rm::part_steps), c.part_steps);
        EXPECT_EQ(state(map), c.state_out);
        EXPECT_EQ(flag(rf::last_leg), c.ended);
        const auto lines = objects_of(stage_result_line_number);
        if (c.line_ended < 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(read32(lines[0] + mo::result_leg), c.leg);
            EXPECT_EQ(read8(lines[0] + mo::ended_here), c.line_ended);
        }
    }
}

// The last part of legs 2-5 at the scroll's limits.
TEST_F(route_map_screen, a_scroll_reaching_672_or_16_stops_the_map_and_moves_the_car_marker_7_a_step)
{
    struct limit_case {
        uint8_t branch;
        int16_t scroll_from, scroll_at_limit, car_step;
        uint8_t car_frame;
    };
    // Each scroll starts exactly one step of 7 short of its limit: 665 + 7 = 672 on branch 0 and
    // 23 - 7 = 16 on branch 1. The sign of car_step is the direction of travel.
    for (const auto &c : {limit_case{0, 665, 672, 7, 9}, limit_case{1, 23, 16, -7, 4}}) {
        SCOPED_TRACE(c.branch);
        clear_objects();
        write8(screen + rs::fork_side, c.branch);
        to_legs();
        uint8_t *car = objects_of(route_map_car_number)[0];
        // straight to leg 2's stage part, the race not ending in it
        write32(screen + rf::address, 0);
        write32(map + rm::leg, 2);
        // A count other than 0 keeps the race from ending in this part, so it runs its full 15
        // steps and has enough left to meet the limit.
        write8(map + rm::stages_opened, 3);
        write8(map + rm::state, 13);
        set_reg(rg::scroll_x, c.scroll_from);
        step();   // the part's 15 steps set; the marker takes to the legs after leg 0
        EXPECT_EQ(state(map), 14);
        EXPECT_EQ(state(car), 2);
        const int16_t origin = read16s(map + rm::origin_x);
        // The step that reaches the limit still moves the map: the scroll takes its last 7, the
        // origin moves 7 the other way, and the limit flag is not set yet.
        step();
        EXPECT_EQ(reg(rg::scroll_x), c.scroll_at_limit);
        EXPECT_EQ(reg(rg::second_scroll_x), c.scroll_at_limit);
        EXPECT_EQ(read16s(map + rm::origin_x), origin - c.car_step);
        EXPECT_FALSE(flag(rf::scroll_limit));
        EXPECT_EQ(frame(car), c.car_frame);
        const int16_t car_x = x(car);
        // From here on the scroll and the origin stand still and the marker takes over the same 7
        // a step, so the car seems to keep its speed across the map.
        step();
        EXPECT_EQ(reg(rg::scroll_x), c.scroll_at_limit);
        EXPECT_EQ(read16s(map + rm::origin_x), origin - c.car_step);
        EXPECT_TRUE(flag(rf::scroll_limit));
        EXPECT_EQ(x(car), car_x + c.car_step);
        step();
        EXPECT_EQ(x(car), car_x + 2 * c.car_step);
    }
}

TEST_F(route_map_screen, the_car_marker_shows_the_way_the_map_moves)
{
    struct frame_case {
        uint32_t flags;
        uint8_t frame;
    };
    // The flags are dropped one at a time from the front, which fixes their order: right wins over
    // left, left over down, and down over up.
    constexpr frame_case cases[] = {{rf::going_right | rf::going_left | rf::map_down | rf::map_up, 9},
                                    {rf::going_left | rf::map_down | rf::map_up, 4},
                                    {rf::map_down | rf::map_up, 6},
                                    {rf::map_up, 12}};
    uint8_t *m = held();
    // Leg 1 matters here: outside leg 0 the marker's second step brings it to state 2, where it
    // follows the direction flags.
    write32(m + rm::leg, 1);
    uint8_t *car = started(route_map_car_number, m);
    write8(car + mo::kind, 4);
    step();
    EXPECT_EQ(animation(car), 804);
    EXPECT_EQ(palette(car), 454);
    EXPECT_EQ(frame(car), 12);
    EXPECT_EQ(layer(car), 50);
    EXPECT_EQ(read16(car + ol::zoom_x), 80);
    step();
    EXPECT_EQ(state(car), 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        // The frame is set to 0 before each case, so a frame left over from the case before cannot
        // pass for the right one.
        write8(car + ol::frame, 0);
        write32(screen + rf::address, c.flags);
        step();
        EXPECT_EQ(frame(car), c.frame);
        EXPECT_EQ(linked(), 1);
    }
    // Right is set together with legs_drawn to show that the second flag stops the frame change
    // even when a direction is given.
    write32(screen + rf::address, rf::legs_drawn | rf::going_right);
    write8(car + ol::frame, 0);
    step();
    EXPECT_EQ(frame(car), 0);   // all legs drawn: it stays as it is
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(car));
}

// The zoom out, the whole map and the hand-over.

TEST_F(route_map_screen, after_60_steps_the_map_zooms_out_to_the_whole_and_after_the_dj_hands_on_to_step_16)
{
    // A race that ends in leg 0 is the shortest way to state 15, where the wait of 60 steps
    // begins.
    stage_length(0, 100);
    car_segment(50);
    to_legs();
    run_to(15);
    steps(59);
    EXPECT_EQ(state(map), 15);
    step();
    EXPECT_EQ(state(map), 16);
    // The pages change to the whole map in the same step that doubles the zoom value to 1024; the
    // zoom then runs back down to 512.
    EXPECT_EQ(pair(rg::map_pages), 0xBBBB1111u);
    EXPECT_EQ(reg(rg::zoom_x), 1024);
    // (300 - 384) / 2 + 464 and (140 - 247) / 2 + 163, halved arithmetically
    EXPECT_EQ(reg(rg::scroll_x), 422);
    // -107 halved arithmetically is -54, which gives 109; a division that rounds toward 0 would
    // give 110.
    EXPECT_EQ(reg(rg::scroll_y), 109);
    EXPECT_EQ(reg(rg::second_scroll_x), 422);
    EXPECT_EQ(reg(rg::centre_x), 160);
    EXPECT_EQ(reg(rg::centre_y), 112);
    // During the zoom out the origin fields hold the scroll's change per step instead of a
    // position, an eighth of the way left: -222 >> 3 = -28. Nothing that reads them as an origin
    // may still run, and the close-up's objects go in the next step.
    EXPECT_EQ(read16s(map + rm::origin_x), -28);   // (200 - 422) >> 3
    EXPECT_EQ(read16s(map + rm::origin_y), 0);     // (112 - 109) >> 3
    EXPECT_TRUE(flag(rf::whole_map));
    step();   // the close-up's objects go
    EXPECT_TRUE(objects_of(route_map_car_number).empty());
    EXPECT_TRUE(objects_of(route_map_landmark_number).empty());
    EXPECT_EQ(reg(rg::zoom_x), 1024 - 64);
    EXPECT_EQ(reg(rg::scroll_x), 422 - 28);
    steps(7);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    // Eight steps of -28 end at 198, because the shift rounded the step down. The next step writes
    // the exact 200, 112, so the rounding does not remain in the final picture.
    EXPECT_EQ(reg(rg::scroll_x), 422 - 8 * 28);
    step();
    EXPECT_EQ(state(map), 17);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::scroll_x), 200);
    EXPECT_EQ(reg(rg::scroll_y), 112);
    EXPECT_EQ(reg(rg::second_scroll_y), 112);
    EXPECT_EQ(pair(rg::overlay_pages), 0xCCCC1111u);
    EXPECT_EQ(reg(rg::overlay_scroll_x), 64);
    EXPECT_EQ(reg(rg::overlay_scroll_y), 0);
    EXPECT_EQ(reg(rg::overlay_second_x), 64);
    EXPECT_EQ(reg(rg::overlay_second_y), 0);

    // The sea colour is put back by hand so that the next step can be seen to clear it.
    zeb_write16(sea, 0x7EE0);
    step();
    EXPECT_EQ(zeb_read16(sea), 0);
    EXPECT_EQ(objects_of(route_map_direction_sign_number).size(), 1u);
    const auto legs = objects_of(route_map_leg_number);
    ASSERT_EQ(legs.size(), 1u);   // the race ended in leg 0
    EXPECT_EQ(read8(legs[0] + mo::marker), 4);
    EXPECT_EQ(dj_text(), message_text(56));
    // The face script still runs, so the map waits in state 18 however many steps pass; only the
    // script's end lets the second message start.
    steps(10);
    EXPECT_EQ(state(map), 18);    // the DJ still talks
    write32(screen + screen_lcd::face_script, 0);
    step();
    EXPECT_EQ(state(map), 19);
    EXPECT_EQ(dj_text(), message_text(57));
    // The 12 steps already taken since the whole map came up count toward the 90. The play step is
    // still 13 when they are full, and the step after them hands on.
    steps(90 - 12);
    EXPECT_EQ(read8(screen + sl::play_step), 13);
    EXPECT_TRUE(objects_of(route_map_wait_banner_number).empty());
    step();
    EXPECT_EQ(read8(screen + sl::play_step), 16);
    EXPECT_EQ(state(map), 20);
    EXPECT_EQ(objects_of(route_map_wait_banner_number).size(), 1u);
    // State 20 is where the map rests: a further step does not move it on.
    step();
    EXPECT_EQ(state(map), 20);
}

}  // namespace
