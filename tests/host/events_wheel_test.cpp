// The controls hook's hand-over at the end of the wheel set-up: the wheel just set up becomes
// player 1's pad, the pad it displaces player 2's.
#include "host/controls.h"
#include "host/events.h"
#include "host/settings.h"
#include "joystick_fixture.h"
#include "support/console_doubles/console_control_doubles.h"
#include "support/console_doubles/wide_screen_doubles.h"

#include <gtest/gtest.h>

namespace {

void no_stop() {}

struct hand_over_fixture : joystick_fixture {
    void SetUp() override
    {
        joystick_fixture::SetUp();
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        wheel_setup_open(dir.file("gamecontrollerdb.txt").c_str());
        wheel_extras_open(dir.file("wheel_devices.txt").c_str());
        wide_screen_doubles_reset();
        wide_screen_doubles.both_screens = true;
        console_control_doubles_reset();
        console_window_settings = window_settings{};
        host_settings.window = nullptr;
        host_settings.window_width = 640;
        host_settings.window_height = 224;
        host_controls.path[0] = 0;
        events_reset();
        host_events.stop = no_stop;
    }
    void TearDown() override
    {
        events_reset();
        joystick_fixture::TearDown();
    }
};

} // namespace

TEST_F(hand_over_fixture, the_wheel_set_up_becomes_player_1s_pad_and_the_pad_moves_to_player_2)
{
    SDL_VirtualJoystickDesc desc;
    SDL_INIT_INTERFACE(&desc);
    desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
    desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
    desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
    desc.name = "pad";
    const SDL_JoystickID pad = SDL_AttachVirtualJoystick(&desc);
    ASSERT_NE(pad, 0u) << SDL_GetError();
    virtual_device wheel = attach("Test Wheel", 1, 10, 1, {0});
    on_controls_update();
    ASSERT_NE(host_events.controllers[0], nullptr);
    EXPECT_EQ(SDL_GetGamepadID(host_events.controllers[0]), pad);
    EXPECT_EQ(host_events.controllers[1], nullptr);  // the wheel is no gamepad yet

    // the wheel turned in step 0, no pedals, then its shift up, shift down and start
    wheel_setup_double.follows_page = true;
    wheel_setup_double.step = 0;
    frame();
    axis(wheel, 0, -32768);
    frame();
    wheel_setup_double.step = 3;
    for (int b : {4, 5}) {
        frame();
        button(wheel, b, true);
        frame();
        button(wheel, b, false);
    }
    frame();
    button(wheel, 9, true);
    on_controls_update();  // the set-up completes in the hook
    EXPECT_EQ(wheel_setup_double.step, -1);
    ASSERT_NE(host_events.controllers[0], nullptr);
    EXPECT_EQ(SDL_GetGamepadID(host_events.controllers[0]), wheel.id);
    ASSERT_NE(host_events.controllers[1], nullptr);
    EXPECT_EQ(SDL_GetGamepadID(host_events.controllers[1]), pad);
    // SDL's word of the wheel as a gamepad changes nothing
    on_controls_update();
    EXPECT_EQ(SDL_GetGamepadID(host_events.controllers[0]), wheel.id);
    events_reset();
    SDL_DetachVirtualJoystick(pad);
}
