// The moving scenery and the scenery with sounds: their waits, moves, bounds, turns, the start
// line's objects, the panel, and the sounds they request.
#include <gtest/gtest.h>

#include <vector>

#include "game/race/race_state.h"
#include "game/road/moving_scenery.h"
#include "scenery_fixture.h"

namespace {
namespace ol = object_layout;
namespace ms = moving_scenery_layout;
namespace pc = player_car_layout;

constexpr uint8_t at_segment_mode = 5;   // drawing_fixture's draw mode 5: at the segment
constexpr uint32_t light_palettes = 0x158A00;

// Runs one scenery object at a time through its update handler. A test writes a definition, calls
// start() to create the object, places the camera and the car, and calls run() for a number of
// steps. The first step reads the definition into the object, so most tests run it once before
// they move the camera. The results are read from the object's own fields, from linked(), which
// counts the drawings so far, and from sounds().
struct moving_scenery_test : scenery_fixture {
    uint8_t *o = nullptr;
    void SetUp() override
    {
        scenery_fixture::SetUp();
        // The jump table has four bytes for each draw mode, so mode 9 is at offset 36 and mode 10
        // at offset 40.
        image.put32(mode_jumps + 4 * 9, 0xEE75);    // the figures' draw mode 9: at the segment
        image.put32(mode_jumps + 4 * 10, 0xEF32);   // the panel's draw mode 10: on the screen
        image.bind("start_gate_light_palettes", light_palettes);
        image.put_halfwords(light_palettes, {0x10, 0x11, 0x12, 0x13, 0x14, 0x15});
        animation(2, 1, {frame({{0x0002, 0, 0, 0}})});   // a second animation
        // With a scale of 0x1000 and no offsets, a lateral position of 304 is drawn at screen x
        // 304, so the bounds can be tested with plain numbers.
        for (uint32_t r = 0; r < 64; ++r)
            projection(r, 0x1000, 0, 0);
        camera(0);
        car_on(0);
    }
    // A definition: little-endian fields at their offsets.
    struct field {
        uint32_t at, size;
        int64_t value;
    };
    // Every definition goes to the same address, so a second call in a test overwrites the first.
    // Bytes that no field names keep what they held. A value is written low byte first and
    // negative ones keep their sign: -10 in two bytes becomes 0xF6, 0xFF.
    uint32_t define(std::initializer_list<field> fields)
    {
        for (const field &f : fields)
            for (uint32_t k = 0; k < f.size; ++k)
                image.put8(definitions + f.at + k, static_cast<uint32_t>(f.value >> (8 * k)) & 0xFF);
        return definitions;
    }
    // The parameter is the definition's address for most handlers, but a plain number for some:
    // the ambient sound takes a distance in segments there.
    void start(uint32_t handler, uint16_t segment, uint32_t parameter = definitions)
    {
        o = streamed(handler, segment, parameter);
    }
    void run(void (*handler)(), unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            // The handlers take no argument and find their object through current_object, so it is
            // set before each step.
            current_object = o;
            handler();
        }
    }
    uint8_t state() const { return read8(o + ms::state); }
    int16_t position() const { return read16s(o + ol::road_segment); }
    // An object that has ended has a flags byte of zero; its other fields can still be read.
    bool alive() const { return read8(o + ol::flags) != 0; }
    // The panel (126), its animation 57, with the group's race time not up.
    void start_panel()
    {
        // The panel reads the time left through the screen's group copy, so the pointer must be
        // set before the first step.
        write32(screen + race_state_layout::group_copy, race_copy);
        time_left(100);
        animation(57, 1, {frame({{0x0001, 0, 0, 0}})});
        start(126, 0, 0);
    }
    void time_left(uint16_t t) { write16(work_ram(race_copy + link_record_layout::group_time_left), t); }
    // Layout 1 (116, 117): animations, palette, lateral, trigger distance, lateral step.
    uint32_t crossing(int16_t lateral, uint16_t trigger, int16_t step)
    {
        return define({{0, 2, row_animation}, {2, 2, 2}, {4, 2, row_palette}, {6, 1, 0}, {7, 1, 0}, {8, 2, lateral},
                       {0x0A, 2, trigger}, {0x0C, 2, step}, {0x0E, 1, at_segment_mode}, {0x0F, 1, 0}});
    }
    // Layout 2, and 3 with the swoop (118, 119).
    uint32_t mover(int16_t lateral, int16_t height, uint16_t distance, int16_t lateral_step, int16_t height_step,
                   int16_t road_step, uint8_t swoops = 0, int16_t swoop_step = 0)
    {
        // The swoop step is a halfword at the odd offset 0x15, straight after the one-byte count;
        // the fields are packed without padding.
        return define({{0, 2, row_animation}, {2, 2, row_palette}, {4, 1, 0}, {5, 1, at_segment_mode}, {6, 1, 0},
                       {7, 1, 0}, {8, 2, lateral}, {0x0A, 2, height}, {0x0C, 2, distance}, {0x0E, 2, lateral_step},
                       {0x10, 2, height_step}, {0x12, 2, road_step}, {0x14, 1, swoops}, {0x15, 2, swoop_step}});
    }
    // Layout 7 (127) and 8 (128, 130, 131).
    uint32_t sleigh(int16_t lateral, int16_t step, uint8_t sound)
    {
        return define({{0, 2, row_animation}, {2, 2, row_palette}, {4, 1, 0}, {5, 1, 0}, {6, 2, lateral}, {8, 2, step},
                       {0x0A, 2, sound}, {0x0C, 1, at_segment_mode}, {0x0D, 1, 0}});
    }
    uint32_t parade(int16_t lateral, int16_t step, uint16_t animation_number = row_animation)
    {
        return define({{0, 2, animation_number}, {2, 2, row_palette}, {4, 1, 0}, {5, 1, 0}, {6, 2, lateral}, {8, 2, step},
                       {0x0A, 1, at_segment_mode}, {0x0B, 1, 0}});
    }
};

// The object on segment 20 with a view of 16 appears once the camera is past segment 4, and with a
// trigger distance of 5 it starts when the car reaches segment 15.
TEST_F(moving_scenery_test, a_crosser_waits_in_view_and_stands_until_the_car_comes_near)
{
    crossing(0, 5, 3);
    start(116, 20);
    run(road_crosser_update);
    EXPECT_EQ(read16(o + ms::view), 16u);
    EXPECT_EQ(read16(o + ms::comes_into_view), 4u);
    EXPECT_EQ(read16(o + ms::starts_moving), 15u);
    camera(4);
    run(road_crosser_update, 3);
    EXPECT_EQ(linked(), 0u);   // not in view yet
    camera(5);
    car_on(14);
    run(road_crosser_update, 2);
    EXPECT_EQ(state(), 2u);
    // Both steps at camera 5 have drawn it, so the step in which it comes into view draws too.
    EXPECT_EQ(linked(), 2u);   // standing
    EXPECT_EQ(read16(o + ol::animation), row_animation);
    camera(6);
    car_on(15);
    run(road_crosser_update);
    EXPECT_EQ(state(), 3u);
    EXPECT_EQ(read16(o + ol::animation), 2u);
    // The step that starts the crosser also moves it: one segment along the road and 3 sideways.
    EXPECT_EQ(position(), 21);
    EXPECT_EQ(read16s(o + ol::lateral), 3);
    camera(7);
    run(road_crosser_update);
    EXPECT_EQ(position(), 22);
    EXPECT_TRUE(alive());
    // The crosser stands on segment 22, so the camera has now caught up with it.
    camera(22);   // passed
    run(road_crosser_update);
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, a_crosser_beyond_the_view_ends)
{
    // A trigger distance of 0 puts the start at segment 20, where the car already is. Coming into
    // view, starting and the first move therefore all happen in a single step.
    crossing(0, 0, 0);
    start(116, 20);
    run(road_crosser_update);
    camera(5);
    car_on(20);
    run(road_crosser_update);   // to 21, and 21 - 16 is the camera's segment
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, a_kangaroos_pace_follows_the_cars_speed)
{
    for (uint16_t speed : {0, 0x1000}) {
        SCOPED_TRACE(speed);
        crossing(0, 0, 0);
        start(117, 20);
        run(kangaroo_update);
        camera(10);
        car_on(20);
        write16(player_car + pc::speed, speed);
        // Fifteen steps of 8 make 120, just short of the 128 that make a segment; the sixteenth
        // step completes it. At speed 0 the kangaroo is in its moving state but gains nothing.
        run(kangaroo_update, 15);
        EXPECT_EQ(state(), 3u);
        EXPECT_EQ(position(), 20);
        run(kangaroo_update);
        EXPECT_EQ(position(), speed ? 21 : 20);   // 8 a step: a segment every 16 steps
        run(kangaroo_update, 16);
        EXPECT_EQ(position(), speed ? 22 : 20);
        EXPECT_TRUE(alive());
    }
}

struct bound_case {
    int16_t lateral;
    bool alive;
};

TEST_F(moving_scenery_test, runners_end_past_their_sideways_bounds)
{
    // Extra screen width moves each bound outwards by the same amount: with 108 more, the right
    // bound goes from 304 to 412 and the left one from -240 to -348.
    for (int32_t side : {0, 108}) {
        screen_more_left = screen_more_right = side;
        const int16_t s = static_cast<int16_t>(side);
        const bound_case cases[] = {{static_cast<int16_t>(304 + s), true}, {static_cast<int16_t>(305 + s), false},
                                    {static_cast<int16_t>(-240 - s), true}, {static_cast<int16_t>(-241 - s), false}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.lateral);
            // No trigger distance and no sideways step, so the crosser starts at once and is
            // tested at exactly the lateral position given.
            crossing(c.lateral, 0, 0);
            start(116, 20);
            run(road_crosser_update);
            camera(10);
            car_on(20);
            run(road_crosser_update);
            EXPECT_EQ(read16s(o + ol::screen_x), c.lateral);
            EXPECT_EQ(alive(), c.alive);

            // The mover's definition replaces the crosser's at the same address, which is possible
            // because the crosser has finished its steps.
            mover(c.lateral, 0, 0, 0, 0, 0);
            start(118, 30);
            run(moving_scenery_update);
            camera(15);
            run(moving_scenery_update);
            EXPECT_EQ(alive(), c.alive);
        }
    }
}

TEST_F(moving_scenery_test, a_mover_waits_unseen_then_moves_by_its_steps)
{
    // The start distance is the view of 16 plus the definition's 4, so an object on segment 40
    // starts once the camera is past segment 20.
    mover(0, 0, 4, 5, -6, 2);
    start(118, 40);
    run(moving_scenery_update);
    EXPECT_EQ(read16(o + ms::start_distance), 20u);
    EXPECT_EQ(read16(o + ms::starts_moving), 20u);
    // The camera on segment 20 itself is not enough; it has to be past it.
    camera(20);
    run(moving_scenery_update, 2);
    EXPECT_EQ(linked(), 0u);
    // After its move to segment 42 the object is 15 segments ahead, inside the view of 16, so this
    // step can also draw it.
    camera(27);
    run(moving_scenery_update);   // moves in the step it starts
    EXPECT_EQ(read16s(o + ol::lateral), 5);
    EXPECT_EQ(read16s(o + ol::height), -6);
    EXPECT_EQ(position(), 42);
    EXPECT_EQ(linked(), 1u);
    // The move to segment 44 brings the object to the camera's own segment, which ends it.
    camera(44);
    run(moving_scenery_update);
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, a_helicopter_swoops_down_then_moves_on)
{
    // Three swoop steps of -100 in height come before the ordinary moves of 5 sideways, -6 in
    // height and 2 along the road.
    mover(0, 0, 4, 5, -6, 2, 3, -100);
    start(119, 40);
    run(swooping_helicopter_update);
    camera(40);
    run(swooping_helicopter_update);   // drawn in place
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(position(), 40);
    EXPECT_EQ(linked(), 1u);
    // During the swoop the road step already applies, two segments each time, but the sideways
    // step does not.
    run(swooping_helicopter_update, 2);
    EXPECT_EQ(read16s(o + ol::height), -200);
    EXPECT_EQ(position(), 44);
    EXPECT_EQ(read16s(o + ol::lateral), 0);
    run(swooping_helicopter_update);   // the last swoop step, and a whole move
    EXPECT_EQ(state(), 3u);
    // The third swoop step gives -300 and the ordinary move in the same step adds -6. The road
    // step is still taken just once, from segment 44 to 46.
    EXPECT_EQ(read16s(o + ol::height), -306);
    EXPECT_EQ(read16s(o + ol::lateral), 5);
    EXPECT_EQ(position(), 46);
    run(swooping_helicopter_update);
    EXPECT_EQ(read16s(o + ol::height), -312);
}

TEST_F(moving_scenery_test, the_start_gate_lights_change_with_the_start_count)
{
    // The last field clears eight bytes, the four extents; with all of them zero the gate goes
    // straight to state 2, without the car test.
    define({{0, 2, row_animation}, {2, 2, row_palette}, {4, 1, 0}, {5, 1, at_segment_mode}, {6, 1, 0}, {7, 1, 0},
            {8, 2, 0}, {0x0A, 2, 0}, {0x0C, 2, 1}, {0x0E, 2, 1}, {0x10, 8, 0}});
    start(120, 5);
    run(start_gate_update);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(read16(o + 0x58), 6u);
    // The second 30 comes after the count has reached 0. The gate is in state 3 by then and no
    // longer follows the count, so the palette stays.
    const uint16_t counts[] = {30, 1, 0, 30};
    const uint16_t expected[] = {0x11, 0x11, 0x10, 0x10};   // the palette stays after 0
    for (uint32_t k = 0; k < 4; ++k) {
        start_count(counts[k]);
        run(start_gate_update);
        EXPECT_EQ(read16(o + ol::palette), expected[k]) << k;
    }
    EXPECT_EQ(state(), 3u);
    // Each of the four counted steps draws the gate; the first step only sets it up.
    EXPECT_EQ(linked(), 4u);
}

TEST_F(moving_scenery_test, a_start_gate_with_extents_tests_the_car)
{
    // With extents other than zero the gate takes state 1 and keeps a pointer to them in the
    // definition, at offset 0x10, for its test against the car.
    define({{0, 2, row_animation}, {2, 2, row_palette}, {5, 1, at_segment_mode}, {0x0C, 2, 1}, {0x0E, 2, 1},
            {0x10, 2, -10}, {0x12, 2, 10}, {0x14, 2, -20}, {0x16, 2, 20}});
    car_box(5);
    start(120, 5);
    run(start_gate_update);
    EXPECT_EQ(state(), 1u);
    EXPECT_EQ(read32(o + 0x60), definitions + 0x10);
    run(start_gate_update);
    EXPECT_TRUE(car_hit());
    EXPECT_EQ(linked(), 1u);
}

TEST_F(moving_scenery_test, the_start_flagman_waves_from_the_start)
{
    // The lateral position and the height are halfwords at the odd offsets 7 and 9, after a single
    // byte at 6.
    define({{0, 2, row_animation}, {2, 2, 2}, {4, 2, row_palette}, {6, 1, 0}, {7, 2, -30}, {9, 2, 40}});
    start(121, 10);
    run(start_flagman_update);
    EXPECT_EQ(read8(o + ol::draw_mode), 9u);
    EXPECT_EQ(read8s(o + ol::zoom_shift), 1);
    EXPECT_EQ(read16s(o + ol::lateral), -30);
    EXPECT_EQ(read16s(o + ol::height), 40);
    start_count(2);
    run(start_flagman_update);
    EXPECT_EQ(linked(), 1u);
    // A count of 0 changes the state and the animation. This step and the next add one drawing
    // between them, from 1 to 2.
    start_count(0);
    run(start_flagman_update);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(read16(o + ol::animation), 2u);
    run(start_flagman_update);
    EXPECT_EQ(linked(), 2u);
    // The flagman stands on segment 10, so he ends when the camera reaches it.
    camera(10);
    run(start_flagman_update);
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, a_flagman_waves_once_in_view)
{
    define({{0, 2, row_animation}, {2, 2, 2}, {4, 2, row_palette}, {6, 1, 0}, {7, 2, 0}, {9, 2, 0}});
    start(122, 30);
    run(flagman_update);
    EXPECT_EQ(state(), 1u);
    // For segment 30 the view begins past segment 14: the camera on 14 leaves him waiting, and 15
    // makes him wave.
    camera(14);
    run(flagman_update);
    EXPECT_EQ(state(), 1u);
    camera(15);
    run(flagman_update);
    EXPECT_EQ(state(), 2u);
    EXPECT_EQ(read16(o + ol::animation), 2u);
    // The step that changes the animation does not draw him yet.
    EXPECT_EQ(linked(), 0u);
}

TEST_F(moving_scenery_test, the_balloon_rises_from_the_start_until_it_is_high_enough)
{
    // The start height of -12280 is close to the end of the climb, so a few steps are enough to
    // reach it.
    define({{0, 2, row_animation}, {2, 2, row_palette}, {4, 1, 0}, {5, 2, 0}, {7, 2, -12280}});
    // The scale is 1/256 of the other rows', which brings a height of about -12289 down to some 48
    // lines on the screen.
    projection(10, 0x10, 0, 0);   // far enough to be seen that high
    start(123, 10);
    run(start_balloon_update);
    start_count(1);
    run(start_balloon_update, 3);
    EXPECT_EQ(state(), 1u);
    start_count(0);
    run(start_balloon_update);
    EXPECT_EQ(state(), 2u);
    // a step rises by half its count: 0, 1, 1, 2, 2, 3
    run(start_balloon_update, 6);
    // The six rises add up to 9, so -12280 becomes -12289, and the lateral position grows by 8 in
    // each step. The balloon is still alive here: the next step is the one that ends it.
    EXPECT_EQ(read16s(o + ol::height), -12289);
    EXPECT_EQ(read16s(o + ol::lateral), 48);
    EXPECT_TRUE(alive());
    write8(o + 1, 0x55);
    run(start_balloon_update);
    EXPECT_EQ(read8(o + ol::flags), 0u);
    EXPECT_EQ(read8(o + 1), 0x55u);   // only the flags byte
    EXPECT_EQ(linked(), 6u);
}

TEST_F(moving_scenery_test, ambient_sounds_repeat_until_the_car_passes_the_end)
{
    // The parameter is a distance, not an address: 100 segments from the car's segment 50 at the
    // first step give the end segment 150.
    start(124, 0, 100);
    car_on(50);
    empty_sounds();
    run(ambient_sound_update);
    EXPECT_EQ(read16(o + ms::end_segment), 150u);
    EXPECT_EQ(sounds(), std::vector<uint8_t>{0x51});
    std::vector<unsigned> gaps;
    unsigned since = 0;
    // The longest gap is 79 steps and three of them take 237, so 300 steps are sure to hold at
    // least three gaps whatever the random numbers are.
    for (unsigned step = 0; step < 300; ++step) {
        empty_sounds();
        run(ambient_sound_update);
        ++since;
        // The count can be read as drawn only in the first step after a sound, before it is
        // counted down. Its range is 15 plus a random number from 0 to 63.
        if (state() == 2 && since == 1) {
            EXPECT_GE(read16(o + ms::count), 15u);
            EXPECT_LE(read16(o + ms::count), 78u);
        }
        if (!sounds().empty()) {
            EXPECT_EQ(sounds(), std::vector<uint8_t>{0x51});
            gaps.push_back(since);
            since = 0;
        }
    }
    ASSERT_GE(gaps.size(), 3u);
    for (unsigned g : gaps) {
        EXPECT_GE(g, 16u);   // the step that draws the count, then 15 to 78 steps
        EXPECT_LE(g, 79u);
    }
    // Reaching the end segment is enough; the car need not be past it.
    car_on(150);
    run(ambient_sound_update);
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, a_one_shot_sound_ends_at_once)
{
    start(125, 0, 0);
    empty_sounds();
    // One step both requests the sound and ends the object, so the handler has no state to wait
    // in.
    run(one_shot_sound_update);
    EXPECT_EQ(sounds(), std::vector<uint8_t>{0x23});
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, the_panel_rises_blinks_and_sinks_when_the_time_is_up)
{
    start_panel();
    run(west_east_panel_update);
    EXPECT_EQ(read16s(o + ol::screen_y), 280);
    EXPECT_EQ(read16(o + ol::depth_layer), 413u);
    std::vector<uint16_t> palettes;
    // The panel rises 2 lines a step, so the 60 lines from 280 to 220 take exactly these 30 steps.
    for (int step = 0; step < 30; ++step) {
        run(west_east_panel_update);
        palettes.push_back(read16(o + ol::palette));
    }
    EXPECT_EQ(read16s(o + ol::screen_y), 220);
    EXPECT_EQ(state(), 2u);
    // Four palettes take turns, four steps each. The record begins after the set-up step and holds
    // only three steps of the first palette.
    const std::vector<uint16_t> first = {103, 103, 103, 104, 104, 104, 104, 105, 105, 105, 105,
                                         106, 106, 106, 106, 103, 103, 103, 103};
    EXPECT_EQ(std::vector<uint16_t>(palettes.begin(), palettes.begin() + 19), first);
    run(west_east_panel_update, 5);
    EXPECT_EQ(read16s(o + ol::screen_y), 220);
    // The step that finds the time up also makes the first move down, from 220 to 222.
    time_left(0);
    run(west_east_panel_update);
    EXPECT_EQ(state(), 3u);
    EXPECT_EQ(read16s(o + ol::screen_y), 222);
    // Twenty-eight steps of 2 lines lead from 222 to 278; the step after that would reach the
    // starting line, 280, and ends the panel instead.
    run(west_east_panel_update, 28);
    EXPECT_EQ(read16s(o + ol::screen_y), 278);
    EXPECT_TRUE(alive());
    run(west_east_panel_update);
    EXPECT_FALSE(alive());
}

TEST_F(moving_scenery_test, the_panel_sinks_once_the_car_is_past_segment_592)
{
    start_panel();
    // One step sets the panel up and 30 raise it, so it is at rest in state 2 before the car is
    // moved. The time left stays at 100 and cannot be the cause of the sinking.
    run(west_east_panel_update, 31);
    car_on(592);
    run(west_east_panel_update);
    EXPECT_EQ(state(), 2u);
    car_on(593);
    run(west_east_panel_update);
    EXPECT_EQ(state(), 3u);
}

TEST_F(moving_scenery_test, the_sleigh_sounds_in_its_tenth_step_in_view_then_every_15)
{
    // With -4 a step, 40 steps lead to about -160, inside the bound of -176, so no turn disturbs
    // the count of steps.
    sleigh(0, -4, 0x33);
    start(127, 30);
    run(santa_sleigh_update);
    camera(13);
    // Steps spent out of view must not count towards the first sound; otherwise it would come
    // before the tenth step below.
    run(santa_sleigh_update, 3);   // not in view yet
    camera(15);
    std::vector<unsigned> sounded;
    for (unsigned step = 1; step <= 40; ++step) {
        empty_sounds();
        run(santa_sleigh_update);
        if (!sounds().empty()) {
            EXPECT_EQ(sounds(), std::vector<uint8_t>{0x33});
            sounded.push_back(step);
        }
    }
    EXPECT_EQ(sounded, (std::vector<unsigned>{10, 25, 40}));
}

TEST_F(moving_scenery_test, figures_that_stand_lower_take_their_height_from_the_animation)
{
    animation(0x3A0, 0, {frame({{0x0001, 0, 0, 0}})});
    animation(0x3A2, 0, {frame({{0x0001, 0, 0, 0}})});
    animation(0x165, 0, {frame({{0x0001, 0, 0, 0}})});
    struct height_case {
        uint32_t handler;
        void (*update)();
        uint16_t animation;
        int32_t height;
    };
    // The height depends on the handler as well as the animation: 0x3A2 lowers the sleigh and the
    // two parade walkers but not the dragon, and 0x3A0 lowers the sleigh alone.
    const height_case cases[] = {
        {127, santa_sleigh_update, 0x3A2, -384}, {127, santa_sleigh_update, 0x3A0, -256},
        {128, goal_parade_rightward_update, 0x3A2, -384}, {130, goal_parade_leftward_update, 0x3A2, -384},
        {131, goal_parade_dragon_update, 0x3A2, 0}, {128, goal_parade_rightward_update, 0x3A0, 0},
        {116, road_crosser_update, 0x165, -256},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.handler * 10000 + c.animation);
        if (c.handler == 116) {
            define({{0, 2, c.animation}});
        } else if (c.handler == 127) {
            sleigh(0, 0, 0x33);
            // sleigh() always writes the row's animation, so the case's number is put over the
            // definition's first field.
            image.put16(definitions, c.animation);
        } else {
            parade(0, 0, c.animation);
        }
        start(c.handler, 30);
        run(c.update);
        // The crosser's height is read as 32 bits, so its sign must reach the upper half too; for
        // the others only the halfword is compared.
        EXPECT_EQ(c.handler == 116 ? read32s(o + ol::height) : read16s(o + ol::height), c.height);
    }
}

struct turn_case {
    uint32_t handler;
    void (*update)();
    uint8_t state;
    int32_t x;           // the previous step's drawn x, before the sides
    bool turns;
    bool flipped;        // after a turn
};

TEST_F(moving_scenery_test, the_sleigh_and_the_parade_turn_at_their_bounds)
{
    // Handler 128 mirrors the others: its state 2 ends at 176 and its state 3 at -240, where they
    // have -176 and 240. The pairs lie on the bound, which does not turn, and one past it, which
    // does.
    const turn_case cases[] = {
        {127, santa_sleigh_update, 2, -176, false, false}, {127, santa_sleigh_update, 2, -177, true, true},
        {127, santa_sleigh_update, 3, 240, false, false},  {127, santa_sleigh_update, 3, 241, true, false},
        {130, goal_parade_leftward_update, 2, -177, true, true}, {130, goal_parade_leftward_update, 3, 241, true, false},
        {131, goal_parade_dragon_update, 2, -176, false, false}, {131, goal_parade_dragon_update, 3, 241, true, false},
        {128, goal_parade_rightward_update, 2, 176, false, false}, {128, goal_parade_rightward_update, 2, 177, true, false},
        {128, goal_parade_rightward_update, 3, -240, false, false}, {128, goal_parade_rightward_update, 3, -241, true, true},
    };
    for (int32_t side : {0, 108}) {
        screen_more_left = screen_more_right = side;
        for (const auto &c : cases) {
            SCOPED_TRACE(c.handler * 1000 + c.state * 100 + side);
            if (c.handler == 127)
                sleigh(0, 8, 0x33);
            else
                parade(0, 8);
            start(c.handler, 30);
            run(c.update);
            camera(15);
            // State and drawn x are set by hand, because the handler decides on a turn from the x
            // of the previous step. This avoids walking the figure to its bound.
            write8(o + ms::state, c.state);
            write8(o + ol::flags, c.turns && !c.flipped ? 0x41 : 0x01);   // a turn must change the flip
            // The extra width is added away from the centre: with 108 more, -177 becomes -285 and
            // 241 becomes 349.
            write16(o + ol::screen_x, static_cast<uint16_t>(c.x + (c.x < 0 ? -side : side)));
            run(c.update);
            const uint8_t other = c.state == 2 ? 3 : 2;
            EXPECT_EQ(state(), c.turns ? other : c.state);
            if (c.turns) {
                EXPECT_EQ((read8(o + ol::flags) & 0x40) != 0, c.flipped);
            }
            // a turn from 2 goes on with state 3's move in the same step
            const int16_t lateral = read16s(o + ol::lateral);
            // State 2 moves by +8 and state 3 by -8. A turn from 2 makes both moves and ends at 0;
            // a turn from 3 makes only its own move and ends at -8.
            EXPECT_EQ(lateral, c.state == 2 && !c.turns ? 8 : c.state == 2 ? 0 : -8);
        }
    }
}

TEST_F(moving_scenery_test, the_dragon_roars_at_random)
{
    // A step of 0 keeps the dragon in place, so it stays in view and away from its bounds for all
    // 200 steps.
    parade(0, 0);
    start(131, 30);
    run(goal_parade_dragon_update);
    camera(15);
    unsigned roars = 0;
    for (int step = 0; step < 200; ++step) {
        empty_sounds();
        run(goal_parade_dragon_update);
        for (uint8_t code : sounds()) {
            EXPECT_EQ(code, 0x44);
            ++roars;
        }
    }
    // One in four of 200 steps is 50 on average; the limits are wide so that the random numbers
    // cannot easily fail the test.
    EXPECT_GT(roars, 20u);    // one step in four, on average
    EXPECT_LT(roars, 100u);
}

TEST_F(moving_scenery_test, a_sounding_row_sounds_every_60_steps_and_tests_nothing)
{
    row_definition(definitions, 0, 0, 0, 0, 0, 0, 1, 2, {0x42, 0, 0, 0});
    // The car's box is put on the row's own segment, so the absence of a hit below means that this
    // handler makes no test, not that the car was elsewhere.
    car_box(30);
    start(129, 30);
    run(sounding_scenery_update);
    EXPECT_EQ(state(), 1u);
    EXPECT_EQ(read16(o + ms::row_sound), 0x42u);
    EXPECT_EQ(read32(o + ms::extents), definitions + 16);
    camera(30);
    std::vector<unsigned> sounded;
    for (unsigned step = 1; step <= 120; ++step) {
        empty_sounds();
        run(sounding_scenery_update);
        if (!sounds().empty())
            sounded.push_back(step);
    }
    EXPECT_EQ(sounded, (std::vector<unsigned>{60, 120}));
    EXPECT_FALSE(car_hit());
    // The 120 steps in view link two objects each; the set-up step links none.
    EXPECT_EQ(linked(), 240u);
}

}  // namespace
