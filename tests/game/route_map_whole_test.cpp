// The whole route map's drawings: the legs, the car on its leg, the checkpoints and the
// direction sign.
#include <gtest/gtest.h>

#include "route_map_fixture.h"

namespace {
using namespace route_map_fixture;

// The whole map's drawings.

struct leg_case {
    const char *what;
    uint8_t leg, marker;
    int32_t map_leg;
    bool goal;
    uint16_t animation, layer;
    int16_t x, y;
    uint8_t frame;
    unsigned checkpoints, cars;
};
// first branch 1 (shift 80), the branch at fork 1 1 and at fork 2 0; the stage after fork 1 is 9
constexpr leg_case leg_cases[] = {
    {"leg 0 driven", 0, 4, 3, false, 774, 399, -9 + 80, 43 + 107, 7, 0, 0},
    {"leg 0 the race ended in", 0, 4, 0, false, 774, 399, -9 + 80, 43 + 107, 3, 0, 1},
    {"leg 1 ended at its start", 1, 0, 1, false, 831, 398, 80, 107, 0, 1, 1},
    {"leg 1 driven", 1, 6, 6, true, 831, 398, 80, 107, 7, 1, 0},
    {"leg 3 driven", 3, 6, 6, true, 842, 401, 27 + 80, 18 + 107, 11, 1, 0},
    {"leg 3 the race ended in", 3, 6, 3, false, 842, 401, 27 + 80, 18 + 107, 5, 1, 1},
    {"leg 5 at the goal", 5, 12, 5, true, 843, 403, 0 + 80, 0 + 107, 11, 2, 1},
    {"leg 5 at time up", 5, 9, 5, false, 843, 403, 0 + 80, 0 + 107, 8, 1, 1},
};

TEST_F(route_map_screen, each_leg_drawn_on_the_whole_map_is_full_or_up_to_the_marker_with_the_car)
{
    for (uint32_t f = 0; f < 5; ++f)
        write8(screen + rs::fork_side + f, f == 0 || f == 1 || f == 4 ? 1 : 0);
    write8(screen + rs::next_stage_decided + 1, 9);
    for (const auto &c : leg_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        write8(work_ram(race_copy + lr::goal_mark), c.goal ? 255 : 0);
        uint8_t *m = held();
        write32(m + rm::leg, static_cast<uint32_t>(c.map_leg));
        uint8_t *leg = started(route_map_leg_number, m);
        write8(leg + mo::leg_number, c.leg);
        write8(leg + mo::marker, c.marker);
        step();
        EXPECT_EQ(sprite_of(leg), (sprite_seen{c.animation, 721, c.layer, c.x, c.y}));
        EXPECT_EQ(frame(leg), c.frame);
        EXPECT_EQ(read8(leg + ol::draw_mode), 0);
        EXPECT_EQ(objects_of(route_map_checkpoint_number).size(), c.checkpoints);
        EXPECT_EQ(objects_of(route_map_leg_car_number).size(), c.cars);
        EXPECT_FALSE(drawn_in(c.layer));   // not in its set-up step
        step();
        EXPECT_TRUE(drawn_in(c.layer));
    }
}

// A leg car alone on the screen, on a leg of the number with the marker, after its first step.
uint8_t *leg_car_on(uint8_t leg_number, uint8_t marker)
{
    clear_objects();
    uint8_t *leg = route_map_screen::held();
    write8(leg + mo::leg_number, leg_number);
    write8(leg + mo::marker, marker);
    uint8_t *car = route_map_screen::started(route_map_leg_car_number, leg);
    route_map_screen::step();
    return car;
}

TEST_F(route_map_screen, the_leg_car_stands_where_the_marker_says_on_its_leg)
{
    struct car_case {
        const char *what;
        uint8_t leg, marker;
        int16_t x, y;
        uint8_t frame;
    };
    // first branch 1 (shift 80); the branch at fork 2 is 1; the stage after fork 1 is 9 (27, 18).
    // A stage driven to its very end gives the marker one past the leg's places: the last place.
    constexpr car_case cases[] = {
        {"leg 0", 0, 5, 105 + 80, 55 + 107, 65},
        {"leg 1", 1, 2, 216 + 2 + 80, 30 + 107, 67},
        {"leg 3", 3, 11, 300 + 32 + 16 + 11 + 27 + 80, 20 + 18 + 107, 81},
        {"leg 1 driven to its end", 1, 8, 216 + 7 + 80, 30 + 107, 72},
        {"leg 3 driven to its end", 3, 12, 300 + 32 + 16 + 11 + 27 + 80, 20 + 18 + 107, 81},
    };
    write8(screen + rs::fork_side, 1);
    write8(screen + rs::fork_side + 2, 1);
    write8(screen + rs::next_stage_decided + 1, 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        uint8_t *car = leg_car_on(c.leg, c.marker);
        EXPECT_EQ(sprite_of(car), (sprite_seen{800 + model, 450 + model, 404, c.x, c.y}));
        EXPECT_EQ(frame(car), c.frame);
        EXPECT_EQ(read16(car + ol::zoom_x), 64);
        EXPECT_EQ(read16(car + ol::zoom_y), 64);
        EXPECT_EQ(linked(), 1);
        step();
        EXPECT_EQ(linked(), 1);
    }
}

// A race that ended short of a fork part leaves the marker 0xFF (a negative distance): past
// every place of each leg, so the car is neither placed nor drawn, frame after frame; the
// highest marker a leg gives still places it.
TEST_F(route_map_screen, a_leg_car_whose_marker_lies_past_its_leg_shows_nothing)
{
    struct marker_case {
        uint8_t leg, marker;
        bool shown;
    };
    constexpr marker_case cases[] = {
        {0, 0xFF, false}, {1, 0xFF, false}, {2, 0xFF, false}, {5, 0xFF, false},
        {0, 9, false},    {1, 9, false},    {3, 13, false},   {0, 8, true},
        {1, 8, true},     {3, 12, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "leg " << int(c.leg) << " marker " << int(c.marker));
        uint8_t *car = leg_car_on(c.leg, c.marker);
        step();
        EXPECT_EQ(state(car), c.shown ? 1 : 0);
        EXPECT_EQ(linked(), c.shown ? 1 : 0);
    }
}

TEST_F(route_map_screen, a_checkpoint_sits_on_its_leg_and_the_finish_flag_blinks_beside_it)
{
    write8(screen + rs::fork_side, 1);
    write8(screen + rs::fork_side + 4, 1);   // finish offsets entry 3: (8, -4)
    uint8_t *leg = held();
    write16(leg + ol::screen_x, 100);
    write16(leg + ol::screen_y, 50);
    uint8_t *checkpoint = started(route_map_checkpoint_number, leg);
    uint8_t *finish = started(route_map_checkpoint_number, leg);
    write8(finish + mo::marker, 1);
    step();
    EXPECT_EQ(sprite_of(checkpoint), (sprite_seen{810, 460, 404, 100, 44}));
    EXPECT_EQ(sprite_of(finish), (sprite_seen{811, 461, 404, 108, 40}));
    std::vector<int> finish_shown = {linked() - 1};
    for (int n = 0; n < 8; ++n) {
        step();
        finish_shown.push_back(linked() - 1);
    }
    EXPECT_EQ(finish_shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 1}));
}

TEST_F(route_map_screen, the_direction_sign_rises_to_222_cycling_its_colours)
{
    uint8_t *sign = started(route_map_direction_sign_number, held());
    step();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(x(sign), 40);
    EXPECT_EQ(y(sign), 280);
    EXPECT_EQ(animation(sign), 57);
    EXPECT_EQ(layer(sign), 413);
    std::vector<uint16_t> colours;
    for (int n = 0; n < 29; ++n) {
        step();
        colours.push_back(palette(sign));
    }
    EXPECT_EQ(y(sign), 222);
    EXPECT_EQ(state(sign), 2);
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(colours[0], 103);      // count 1
    EXPECT_EQ(colours[3], 104);      // count 4
    EXPECT_EQ(colours[15], 103);     // count 16
    // counts 1-29: 103 + bits 2-3 of the count, four steps a colour, round from 16
    const std::vector<uint16_t> cycle = {103, 103, 103, 104, 104, 104, 104, 105, 105, 105,
                                         105, 106, 106, 106, 106, 103, 103, 103, 103, 104,
                                         104, 104, 104, 105, 105, 105, 105, 106, 106};
    EXPECT_EQ(colours, cycle);
    steps(5);
    EXPECT_EQ(y(sign), 222);
}

}  // namespace
