// Force feedback against the recording device.
#include "fake_haptics.h"

#include <gtest/gtest.h>

using calls = std::vector<std::string>;

namespace {

constexpr Uint32 wheel_features = SDL_HAPTIC_SPRING | SDL_HAPTIC_SINE | SDL_HAPTIC_GAIN;

fake_pad wheel()
{
    return make_pad(7, "Wheel", true, true, wheel_features);
}

fake_pad rumble_pad()
{
    return make_pad(9, "Pad");
}

// One frame of player 1 with the pad and the settings; the calls it made.
struct frame_settings {
    int centring = 0, vibration = 0;
    bool motor = false;
    int tyre_slip = 0;
    bool sliding = false;
};

calls frame(fake_pad &p, const frame_settings &s)
{
    forces_frame(0, pad_of(p), s.centring, s.vibration, s.motor, s.tyre_slip, s.sliding);
    return take_calls();
}

} // namespace

TEST(forces, the_spring_weakens_while_sliding_and_comes_back_seven_frames_after)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    testing::internal::CaptureStderr();
    // 50 x 32767 / 100 = 16383
    EXPECT_EQ(frame(p, {50, 0, false, 20, false}),
              (calls{"hint SDL2_COMPAT 1", "open Wheel", "hint SDL2_COMPAT 0", "create 0 spring 16383",
                     "run 0 for ever"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "forces: Wheel: spring sine gain\n");
    // sliding: 50 x 67 / 100 = 33, updated in place (33 x 32767 / 100 = 10813); the slip shakes at 20
    EXPECT_EQ(frame(p, {50, 0, false, 20, true}),
              (calls{"update 0 spring 10813", "create 1 sine 6553 period 40", "run 1 for ever"}));
    for (int i = 0; i < 7; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frame(p, {50, 0, false, 20, false}), calls{});
    }
    EXPECT_EQ(frame(p, {50, 0, false, 20, false}), (calls{"update 0 spring 16383", "stop 1"}));
    EXPECT_EQ(frame(p, {50, 0, false, 20, false}), calls{});
}

TEST(forces, the_motor_shakes_only_with_vibration_on)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    frame(p, {0, 0, true, 20, false});
    // vibration 0: the motor bit alone does not shake; sliding shakes at the slip strength
    EXPECT_EQ(frame(p, {0, 0, true, 20, false}), calls{});
    EXPECT_EQ(frame(p, {0, 0, true, 20, true}), (calls{"create 0 sine 6553 period 40", "run 0 for ever"}));
    // vibration 40 with the motor: the shake takes the vibration (40 x 32767 / 100 = 13106)
    EXPECT_EQ(frame(p, {0, 40, true, 20, true}), (calls{"update 0 sine 13106 period 40"}));
    EXPECT_EQ(frame(p, {0, 40, false, 20, true}), (calls{"update 0 sine 6553 period 40"}));
}

TEST(forces, nothing_is_opened_while_every_setting_is_0)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(frame(p, {0, 0, true, 0, true}), calls{});
    // one setting on: opened on this very frame
    EXPECT_EQ(frame(p, {0, 30, false, 0, false}), (calls{"hint SDL2_COMPAT 1", "open Wheel", "hint SDL2_COMPAT 0"}));
    // all off again: closed, and opened afresh when one comes back
    EXPECT_EQ(frame(p, {0, 0, false, 0, false}), (calls{"close Wheel"}));
    EXPECT_EQ(frame(p, {0, 0, false, 10, false}), (calls{"hint SDL2_COMPAT 1", "open Wheel", "hint SDL2_COMPAT 0"}));
}

TEST(forces, a_pad_without_haptics_rumbles_the_shake)
{
    fake_pad p = rumble_pad();
    fake_haptics_scope scope;
    testing::internal::CaptureStderr();
    // 50 x 65535 / 100 = 32767, and half of it, for 100 ms every frame
    EXPECT_EQ(frame(p, {0, 50, true, 0, false}),
              (calls{"hint SDL2_COMPAT 1", "hint SDL2_COMPAT 0", "rumble 32767 16383 100"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "forces: Pad: no haptic\n");
    EXPECT_EQ(frame(p, {0, 50, true, 0, false}), (calls{"rumble 32767 16383 100"}));
    // the motor stops: one stop, then nothing
    EXPECT_EQ(frame(p, {0, 50, false, 0, false}), (calls{"rumble 0 0 0"}));
    EXPECT_EQ(frame(p, {0, 50, false, 0, false}), calls{});
}

TEST(forces, a_refused_rumble_is_not_stopped)
{
    fake_pad p = rumble_pad();
    fake_haptics_scope scope;
    p.rumbles = false;
    frame(p, {0, 50, true, 0, false});
    EXPECT_EQ(frame(p, {0, 50, false, 0, false}), calls{});
}

TEST(forces, after_a_hold_the_next_frame_runs_the_spring_again_and_the_shake_anew)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    frame(p, {50, 60, true, 0, false});
    forces_hold();
    EXPECT_EQ(take_calls(), (calls{"stop 1"}));
    EXPECT_EQ(frame(p, {50, 60, true, 0, false}), (calls{"run 0 for ever", "run 1 for ever"}));
    EXPECT_EQ(frame(p, {50, 60, true, 0, false}), calls{});
}

TEST(forces, the_keep_alive_runs_the_spring_again_every_600_frames)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    // the frame that makes the spring counts 1, so the 600th frame runs it again
    EXPECT_EQ(frame(p, {50, 0, false, 0, false}).back(), "run 0 for ever");
    for (int f = 2; f < 600; f++)
        ASSERT_EQ(frame(p, {50, 0, false, 0, false}), calls{}) << f;
    EXPECT_EQ(frame(p, {50, 0, false, 0, false}), (calls{"run 0 for ever"}));
    // a run again leaves the count at 0: the next comes 600 frames later
    for (int f = 1; f < 600; f++)
        ASSERT_EQ(frame(p, {50, 0, false, 0, false}), calls{}) << f;
    EXPECT_EQ(frame(p, {50, 0, false, 0, false}), (calls{"run 0 for ever"}));
}

TEST(forces, a_spring_that_ended_is_run_again_at_the_next_status_check)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    p.features |= SDL_HAPTIC_STATUS;
    frame(p, {50, 0, false, 0, false});
    fake_haptics.playing = false;
    testing::internal::CaptureStderr();
    // the creation frame counts 1: the 60th count comes 59 frames later
    for (int f = 2; f < 60; f++)
        ASSERT_EQ(frame(p, {50, 0, false, 0, false}), calls{}) << f;
    EXPECT_EQ(frame(p, {50, 0, false, 0, false}), (calls{"run 0 for ever"}));
    for (int f = 1; f < 60; f++)
        ASSERT_EQ(frame(p, {50, 0, false, 0, false}), calls{}) << f;
    EXPECT_EQ(frame(p, {50, 0, false, 0, false}), (calls{"run 0 for ever"}));
    // logged once
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "forces: the spring had ended: run again\n");
}

TEST(forces, a_centring_of_0_destroys_the_spring)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    frame(p, {40, 10, false, 0, false});
    EXPECT_EQ(frame(p, {0, 10, false, 0, false}), (calls{"destroy 0"}));
    EXPECT_EQ(frame(p, {25, 10, false, 0, false}), (calls{"create 1 spring 8191", "run 1 for ever"}));
}

TEST(forces, a_device_with_autocentre_only_takes_the_level_there)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    p.features = SDL_HAPTIC_AUTOCENTER;
    testing::internal::CaptureStderr();
    EXPECT_EQ(frame(p, {50, 0, false, 30, false}),
              (calls{"hint SDL2_COMPAT 1", "open Wheel", "hint SDL2_COMPAT 0", "autocentre 50"}));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "forces: Wheel: autocentre\n");
    // without a sine the slip shake rumbles
    EXPECT_EQ(frame(p, {50, 0, false, 30, true}), (calls{"autocentre 33", "rumble 19660 9830 100"}));
}

TEST(forces, devices_that_are_not_kept_and_their_lines)
{
    struct case_ {
        fake_pad pad;
        bool started;
        calls made;
        std::string logged;
    };
    const case_ cases[] = {
        {make_pad(3, "Stick", true, true, SDL_HAPTIC_SINE), true,
         {"hint SDL2_COMPAT 1", "open Stick", "close Stick", "hint SDL2_COMPAT 0", "rumble 32767 16383 100"},
         "forces: Stick: no spring nor autocentre\n"},
        {make_pad(3, "Stick", true, false, wheel_features), true,
         {"hint SDL2_COMPAT 1", "open Stick", "hint SDL2_COMPAT 0", "rumble 32767 16383 100"},
         "forces: Stick: fake failure\n"},
        // without the haptic subsystem nothing is looked for
        {make_pad(3, "Stick", true, true, wheel_features), false, {"rumble 32767 16383 100"}, ""},
    };
    for (const case_ &c : cases) {
        SCOPED_TRACE(c.logged);
        fake_pad p = c.pad;
        fake_haptics_scope scope;
        fake_haptics.started = c.started;
        forces_start();
        testing::internal::CaptureStderr();
        EXPECT_EQ(frame(p, {50, 50, true, 0, false}), c.made);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.logged);
    }
}

TEST(forces, failures_to_make_the_effects_are_logged)
{
    fake_pad p = wheel();
    fake_haptics_scope scope;
    fake_haptics.create_fails = true;
    testing::internal::CaptureStderr();
    frame(p, {50, 50, true, 0, false});
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "forces: Wheel: spring sine gain\nforces: the spring: fake failure\nforces: the shake: fake failure\n");
    // the spring is not tried again while its level stays; the shake is
    EXPECT_EQ(frame(p, {50, 50, true, 0, false}), (calls{"create sine 16383 period 40 failed"}));
}

TEST(forces, a_new_pad_or_a_released_one_starts_the_record_afresh)
{
    fake_pad first = wheel();
    fake_pad second = rumble_pad();
    fake_haptics_scope scope;
    frame(first, {50, 0, false, 0, false});
    EXPECT_EQ(frame(second, {50, 50, true, 0, false}),
              (calls{"close Wheel", "hint SDL2_COMPAT 1", "hint SDL2_COMPAT 0", "rumble 32767 16383 100"}));
    // released while rumbling: the rumble stops and the record forgets the pad
    forces_release(pad_of(second));
    EXPECT_EQ(take_calls(), (calls{"rumble 0 0 0"}));
    EXPECT_EQ(forces.players[0].joystick_id, 0u);
    // another player's pad is not touched by a release
    forces_frame(1, pad_of(first), 50, 0, false, 0, false);
    take_calls();
    forces_release(pad_of(second));
    EXPECT_EQ(take_calls(), calls{});
    EXPECT_EQ(forces.players[1].joystick_id, 7u);
    // no pad: the record is closed and nothing more happens
    forces_frame(1, nullptr, 50, 0, false, 0, false);
    EXPECT_EQ(take_calls(), (calls{"close Wheel"}));
    forces_frame(5, pad_of(first), 50, 0, false, 0, false);
    EXPECT_EQ(take_calls(), calls{});
}

TEST(forces, the_device_vibrator_renews_its_rumble_every_10_frames)
{
    fake_pad other = make_pad(4, "Other");
    fake_pad vibrator = make_pad(5, "Vibrator");
    fake_haptics_scope scope;
    other.haptic_name = "SOMETHING";
    vibrator.haptic_name = "VIBRATOR_SERVICE";
    fake_haptics.devices = {&other, &vibrator};
    forces_device(50, true, 0, false);
    EXPECT_EQ(take_calls(), (calls{"open device VIBRATOR_SERVICE", "play 0.50 250"}));
    for (int f = 1; f < 10; f++) {
        forces_device(50, true, 0, false);
        ASSERT_EQ(take_calls(), calls{}) << f;
    }
    forces_device(50, true, 0, false);
    EXPECT_EQ(take_calls(), (calls{"play 0.50 250"}));
    // a change plays at once; a hold stops it
    forces_device(50, false, 30, true);
    EXPECT_EQ(take_calls(), (calls{"play 0.30 250"}));
    forces_hold();
    EXPECT_EQ(take_calls(), (calls{"stop rumble"}));
    forces_device(0, false, 0, false);
    EXPECT_EQ(take_calls(), calls{});
    forces_stop();
    EXPECT_EQ(take_calls(), (calls{"close Vibrator"}));
}
