// The route map's close-up objects: the signs, the landmarks and the result lines.
#include <gtest/gtest.h>

#include "route_map_fixture.h"

namespace {
using namespace route_map_fixture;

// The signs and landmarks on the close-up.

TEST_F(route_map_screen, a_stage_end_sign_stays_where_the_car_was_and_the_goal_sign_blinks)
{
    // The map's origin is written by hand here, so each expected position below can be worked out
    // as origin plus offset.
    uint8_t *m = held();
    write16(m + rm::origin_x, 150);
    write16(m + rm::origin_y, 100);
    uint8_t *stage_end = started(route_map_sign_number, m);
    uint8_t *goal = started(route_map_sign_number, m);
    // A sign left at its starting kind marks a stage end; kind 1 makes it the goal sign, one
    // animation and one palette further on.
    write8(goal + mo::kind, 1);
    write8(screen + screen_fields::stage_reached, 23);   // goal x 120
    step();
    // 160, 104 is the origin 150, 100 plus 10 and 4. The sign keeps that offset, so when the
    // origin goes to 142 it stands at 152.
    EXPECT_EQ(sprite_of(stage_end), (sprite_seen{810, 460, 405, 160, 104}));
    EXPECT_EQ(animation(goal), 811);
    EXPECT_EQ(palette(goal), 461);
    EXPECT_EQ(linked(), 1);   // the goal sign is not drawn in its first step
    write16(m + rm::origin_x, 142);   // the map moved 8 to the left
    std::vector<int> goal_shown;
    for (int n = 0; n < 9; ++n) {
        // Taking 1 off the count removes the stage end sign, which is drawn in each step, and
        // leaves 1 or 0 for the goal sign. Four steps shown and four hidden fit bit 2 of a count
        // running down from 255.
        step();
        EXPECT_EQ(x(stage_end), 152);
        EXPECT_EQ(x(goal), 142 + 120);
        EXPECT_EQ(y(goal), 92);
        goal_shown.push_back(linked() - 1);
    }
    EXPECT_EQ(goal_shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 1}));
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(stage_end));
    EXPECT_FALSE(alive(goal));
}

TEST_F(route_map_screen, the_goal_sign_stands_at_its_goal_stage_and_a_stage_outside_21_to_30_shows_none)
{
    struct goal_case {
        uint8_t stage;
        bool shown;
        int16_t goal_x;   // route_map_goal_xs[stage - 21]: 100 + 10 per stage
    };
    // 20 and 31 lie just outside the range and 21 and 30 are its ends, so an index off by one at
    // either side fails a case. Stage 30 gives 100 + 10 x 9 = 190.
    constexpr goal_case cases[] = {{20, false, 0}, {21, true, 100}, {30, true, 190}, {31, false, 0}, {0, false, 0}};
    uint8_t *m = held();
    write16(m + rm::origin_x, 150);
    write16(m + rm::origin_y, 100);
    for (const goal_case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        uint8_t *goal = started(route_map_sign_number, m);
        write8(goal + mo::kind, 1);
        write8(screen + screen_fields::stage_reached, c.stage);
        step();   // set up, not drawn
        // These are kept so that the hidden cases can show that the second step leaves the sign's
        // position, offset and counter alone.
        const int16_t set_up_x = x(goal), set_up_offset = read16s(goal + mo::offset_x);
        const uint8_t counter = read8(goal + mo::counter);
        const uint16_t before = linked();
        step();   // the blink count 255 shows it
        if (c.shown) {
            EXPECT_EQ(x(goal), 150 + c.goal_x);
            EXPECT_EQ(y(goal), 92);
            EXPECT_EQ(read16s(goal + mo::offset_x), c.goal_x);
            EXPECT_EQ(linked(), before + 1);
        } else {
            // Without a goal stage the step must neither use the table of goal positions nor run
            // the blink; the sign stays alive but is not linked for drawing.
            EXPECT_EQ(x(goal), set_up_x);
            EXPECT_EQ(read16s(goal + mo::offset_x), set_up_offset);
            EXPECT_EQ(read8(goal + mo::counter), counter);
            EXPECT_EQ(linked(), before);
        }
        write32(screen + rf::address, rf::whole_map);
        step();
        EXPECT_FALSE(alive(goal));   // either way it goes with the whole map
        // The flag word is cleared again so that the next case's sign does not start under the
        // whole-map flag.
        write32(screen + rf::address, 0);
    }
}

TEST_F(route_map_screen, landmarks_stand_on_the_map_and_a_blinking_one_shows_every_other_step)
{
    write8(screen + rs::fork_side, 1);
    uint8_t *m = held();
    write16(m + rm::origin_x, 160);
    write16(m + rm::origin_y, 112);
    uint8_t *plain = started(route_map_landmark_number, m);
    write8(plain + mo::kind, 2);
    uint8_t *blinking = started(route_map_landmark_number, m);
    write8(blinking + mo::kind, 3);
    step();
    EXPECT_EQ(animation(plain), 822);
    EXPECT_EQ(palette(plain), 472);
    EXPECT_EQ(read16(plain + ol::zoom_x), 130);
    EXPECT_EQ(read16(plain + ol::zoom_y), 66);
    EXPECT_EQ(x(plain), 160 + 1020);
    EXPECT_EQ(y(plain), 112 + 10);
    // The layer comes from the screen y: (122 + 208) >> 3 = 41. After the origin moves up by 12 it
    // must be worked out anew, as (110 + 208) >> 3 = 39.
    EXPECT_EQ(layer(plain), (122 + 208) >> 3);
    // After the set-up the kind field no longer holds the landmark's number: 3 has become 1 for
    // the blinking one and 2 has become 0 for the plain one. Code that needs the number must read
    // it before that.
    EXPECT_EQ(read8(blinking + mo::kind), 1);
    EXPECT_EQ(read8(plain + mo::kind), 0);
    EXPECT_EQ(linked(), 2);
    write16(m + rm::origin_y, 100);
    std::vector<int> drawn;
    for (int n = 0; n < 4; ++n) {
        step();
        drawn.push_back(linked());
        EXPECT_EQ(y(plain), 110);
    }
    // The plain landmark gives the steady 1. The blinking one was drawn in the set-up step, so it
    // starts here with a hidden step.
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(layer(plain), (110 + 208) >> 3);
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(plain));
    EXPECT_FALSE(alive(blinking));
    // Ending an object leaves its handler word in place, so a handler number alone does not mean
    // that the object is alive.
    EXPECT_EQ(read32(plain + ol::handler), route_map_landmark_number);
}

TEST_F(route_map_screen, the_arcade_landmark_is_the_games_own)
{
    uint8_t *m = held();
    uint8_t *mark = started(route_map_landmark_number, m);
    // The update works on the global current_object, so it is pointed at the landmark for one
    // direct call and then put back for the code that shares it.
    uint8_t *saved = current_object;
    current_object = mark;
    route_map_landmark_update();
    current_object = saved;
    EXPECT_EQ(state(mark), 1);
    EXPECT_EQ(animation(mark), 820);
}

// The result lines.

TEST_F(route_map_screen, a_group_of_fewer_than_two_draws_no_result_lines)
{
    write8(work_ram(group + lr::group_count), 1);
    uint8_t *line = started(stage_result_line_number);
    step();
    EXPECT_FALSE(alive(line));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(linked(), 0);
}

TEST_F(route_map_screen, a_completed_leg_shows_its_label_and_the_place_at_its_end)
{
    // The places are kept in rows of eight, one row per leg, and counted from 0: row 1 holds leg
    // 1, and a 2 is shown as 3RD.
    write8(screen + rs::checkpoint_seat_places + 8 * 1 + seat, 2);
    uint8_t *line = started(stage_result_line_number);
    write32(line + mo::result_leg, 1);
    // The second pass shows that the texts are drawn again in each step, not just once at the
    // set-up.
    for (int n = 0; n < 2; ++n) {
        step();
        const std::vector<text_drawn> shown = {{168, 80, 0x20, "STAGE2"}, {232, 80, 0xA2, "3RD"}};
        EXPECT_EQ(texts(), shown);
    }
    // a place outside the group's eight is no place to show
    write8(screen + rs::checkpoint_seat_places + 8 * 1 + seat, 8);
    step();
    const std::vector<text_drawn> label_only = {{168, 80, 0x20, "STAGE2"}};
    EXPECT_EQ(texts(), label_only);
}

TEST_F(route_map_screen, the_leg_the_race_ended_in_shows_out_or_at_the_goal_the_final_place_in_large_digits)
{
    // The lines stand 16 apart by leg: leg 1 at y 80, leg 2 at 96 and leg 5 at 144.
    uint8_t *retired = started(stage_result_line_number);
    write32(retired + mo::result_leg, 2);
    write8(retired + mo::ended_here, 1);
    step();
    const std::vector<text_drawn> out = {{168, 96, 0x30, "STAGE3"}, {232, 96, 0xE0, "OUT"}};
    EXPECT_EQ(texts(), out);
    EXPECT_EQ(linked(), 2);   // the two texts only

    struct place_case {
        uint8_t place;
        uint16_t palette;
    };
    for (const auto &c : {place_case{0, 65}, place_case{3, 66}}) {
        SCOPED_TRACE(c.place);
        // The previous case's line would still draw its label and digit and spoil the counts, so
        // it is removed first.
        clear_objects();
        write8(screen + rs::seat_places + seat, c.place);
        uint8_t *last = started(stage_result_line_number);
        write32(last + mo::result_leg, 5);
        write8(last + mo::ended_here, 1);
        step();
        const std::vector<text_drawn> label = {{168, 144, 0x60, "STAGE6"}};
        EXPECT_EQ(texts(), label);
        EXPECT_EQ(linked(), 2);   // the label and the digit
        EXPECT_EQ(sprite_of(last), (sprite_seen{4, c.palette, 414, 240, 176}));
        // The digit's frame is the place itself, counted from 0, while the palette sets first
        // place apart from the fourth tried here.
        EXPECT_EQ(frame(last), c.place);
        EXPECT_EQ(read8(last + ol::draw_mode), 8);
        EXPECT_EQ(read16(last + ol::zoom_x), 352);
        EXPECT_EQ(read16(last + ol::zoom_y), 352);
    }
}

}  // namespace
