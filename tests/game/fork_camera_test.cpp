// The fork camera: the wait for the fork, the lift clamped at its limit with the fork flag, the
// hold, the lowering with its last step in one go, and the hold of the race car drawing.
#include <gtest/gtest.h>

#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/road/car_radio.h"
#include "game/road/fork_camera.h"
#include "road_objects_fixture.h"

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace fc = fork_camera_layout;

constexpr uint32_t view_defaults = 0x010BC8;   // screen_view_defaults, at its own address
constexpr uint32_t lift_steps = 0x158000;
constexpr uint32_t tilt_steps = 0x158020;
constexpr uint8_t model = 3;
constexpr uint16_t fork = 500;

// The fixture supplies single entries for car model 3 in the three tables and one camera object
// waiting for segment 500, with the road at 0. fork_camera_update takes no argument, so run()
// points current_object at the camera object before each step.
struct fork_camera_test : road_objects_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        road_objects_fixture::SetUp();
        image.bind("screen_view_defaults", view_defaults);
        image.bind("fork_camera_lift_steps", lift_steps);
        image.bind("fork_camera_tilt_steps", tilt_steps);
        // The table holds halfwords and the entry is 5 + model, so model 3 reads entry 8 at byte
        // offset 16. The limit becomes 480 - 230 = 250.
        image.put16(view_defaults + 2 * (5 + model), 230);   // the limit: 480 - 230
        // A step of 100 does not divide the limit of 250, so both the clamp on the way up and the
        // short last step on the way down get exercised.
        image.put16(lift_steps + 2 * model, 100);
        image.put16(tilt_steps + 2 * model, 7);
        write8(work_ram(race_copy) + link_record_layout::car_model, model);
        o = start_object();
        write16(o + fc::fork, fork);
        road(0);
    }
    static void road(uint16_t position) { write16(work_ram(race_copy) + link_record_layout::car_segment, position); }
    void run(unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            current_object = o;
            fork_camera_update();
        }
    }
    uint8_t state() const { return read8(o + fc::state); }
    static int16_t tilt() { return read16s(player_car + pc::fork_distance_offset); }
    static int16_t lift() { return read16s(player_car + pc::fork_pitch_offset); }
    static uint8_t fork_flag() { return read8(screen + car_radio_screen::fork_flag); }
};

TEST_F(fork_camera_test, the_camera_waits_for_the_fork_then_takes_the_models_steps)
{
    // Both offsets start from nonzero marks, so the zeros expected below must have been written
    // when the fork was reached.
    write16(player_car + pc::fork_distance_offset, 0x1111);
    write16(player_car + pc::fork_pitch_offset, 0x2222);
    road(fork - 1);
    run(3);
    EXPECT_EQ(state(), fork_camera_waiting);
    road(fork);
    run();
    EXPECT_EQ(state(), fork_camera_lifting);
    EXPECT_EQ(read16s(o + fc::lift_limit), 250);
    EXPECT_EQ(read16s(o + fc::lift_step), 100);
    EXPECT_EQ(read16s(o + fc::tilt_step), 7);
    EXPECT_EQ(read16(o + fc::lowering_at), fork + 224u);
    EXPECT_EQ(tilt(), 0);
    EXPECT_EQ(lift(), 0);
}

TEST_F(fork_camera_test, the_lift_clamps_at_its_limit_and_raises_the_fork_flag_in_that_step)
{
    road(fork);
    run();
    // The first run only loads the limit and the steps. The next two move the view: 2 x 100 up,
    // and the tilt down by 2 x 7.
    run(2);
    EXPECT_EQ(lift(), 200);
    EXPECT_EQ(tilt(), -14);
    EXPECT_EQ(fork_flag(), 0u);
    run();   // 300 would overshoot 250
    EXPECT_EQ(lift(), 250);
    // Only the lift is clamped: the tilt takes its full 7 even though the lift gained just 50.
    EXPECT_EQ(tilt(), -21);
    EXPECT_EQ(state(), fork_camera_holding);
    EXPECT_EQ(fork_flag(), 0xFFu);
}

TEST_F(fork_camera_test, the_view_comes_down_after_224_segments_and_its_last_step_ends_at_0)
{
    road(fork);
    // One step loads the values and three lift to 100, 200 and 250.
    run(4);
    road(fork + 223);
    run(2);
    EXPECT_EQ(state(), fork_camera_holding);
    EXPECT_EQ(lift(), 250);
    road(fork + 224);
    run();   // lowers in the step it sees the segment
    EXPECT_EQ(state(), fork_camera_lowering);
    EXPECT_EQ(lift(), 150);
    EXPECT_EQ(tilt(), -14);
    run();
    EXPECT_EQ(lift(), 50);
    EXPECT_EQ(tilt(), -7);
    EXPECT_TRUE(read8(o + ol::flags) != 0);
    run();   // 50 is not above a step: both to 0 at once
    EXPECT_EQ(lift(), 0);
    EXPECT_EQ(tilt(), 0);
    // Cleared flags show that the object ends in the same step that brings both offsets to 0.
    EXPECT_EQ(read16(o + ol::flags), 0u);
}

TEST_F(fork_camera_test, nothing_runs_while_the_race_car_drawing_holds_the_camera)
{
    write8(player_car + pc::fork_camera_hold, 0xFF);
    road(fork);
    run(3);
    EXPECT_EQ(state(), fork_camera_waiting);
    write8(player_car + pc::fork_camera_hold, 0);
    // The waiting state was kept through the hold, so one step loads the values and the second
    // lifts once.
    run(2);
    EXPECT_EQ(lift(), 100);
    write8(player_car + pc::fork_camera_hold, 0xFF);
    // A hold in the middle of the lift freezes both offsets where they are instead of returning
    // them to 0.
    run(3);
    EXPECT_EQ(lift(), 100);
    EXPECT_EQ(tilt(), -7);
}

}  // namespace
