// The controls hook on pushed key events and SDL's virtual gamepads: the key steering and the
// ramps, the stick's curve, menu actions and pause, bindings while a control waits, the
// console's filters and the ports and analog channels written.
#include "host/events.h"

#include "board/board.h"
#include "board/script.h"
#include "host/common/forces.h"
#include "host/controls.h"
#include "host/events_menu.h"
#include "host/events_ramps.h"
#include "host/settings.h"
#include "host/wheel_extras.h"
#include "support/console_doubles/console_control_doubles.h"
#include "support/console_doubles/wheel_setup_doubles.h"
#include "support/console_doubles/wide_screen_doubles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// These are indexes into io_inputs, not port numbers: port 4 sits in slot 3. Slot 2 is the one the
// hook is expected to leave alone.
constexpr int port0 = 0, port1 = 1, port4 = 3;  // zeb_board.io_inputs slots

// Global because host_events.stop is set to a plain function that has no fixture to reach; SetUp
// puts it back to 0 for each test.
int stops;
void count_stop() { stops++; }

// Each test queues key events or moves a virtual pad, runs on_controls_update once per frame, then
// reads zeb_board and the doubles. All of that is global state, so SetUp restores what the tests
// share; a test that changes other globals, such as forces or zeb_board.frame, must restore them
// itself.
struct events_fixture : testing::Test {
    // Runs parallel to handles: the index attach_pad returns picks the same pad in both.
    std::vector<SDL_JoystickID> attached;
    // The tests' own handles, apart from the gamepads the hook opens. A null entry means the test
    // has already closed that one.
    std::vector<SDL_Joystick *> handles;

    void SetUp() override
    {
        // Has to come before SDL_Init, since the video start-up may already look for the library.
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        // A failed assertion here makes GoogleTest skip the test body, but TearDown still runs.
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMEPAD)) << SDL_GetError();
        // Drops what SDL queued while starting, so the first frame sees only what the test itself
        // causes.
        SDL_FlushEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST);
        wide_screen_doubles_reset();
        // Two screens are the starting point, so player 2's controls reach the board unless a test
        // turns this off.
        wide_screen_doubles.both_screens = true;
        console_control_doubles_reset();
        wheel_setup_double = wheel_setup_double_record{};
        console_window_settings = window_settings{};
        host_settings.window = nullptr;
        host_settings.window_width = 640;  // as wanted for two 320-column screens side by side
        host_settings.window_height = 224;
        host_settings.settings_unsaved = false;
        host_controls.path[0] = 0;
        controls_defaults(0);
        controls_defaults(1);
        host_wheel_extras = wheel_extras{};
        events_reset();
        // Set after events_reset, so the reset cannot undo it.
        host_events.stop = count_stop;
        stops = 0;
        // 0x55 is neither the idle 0xFF nor a value the tests expect from a press, so a byte that
        // still holds it was not written by the hook.
        std::memset(zeb_board.io_inputs, 0x55, sizeof zeb_board.io_inputs);
        std::memset(zeb_board.analog, 0x55, sizeof zeb_board.analog);
    }
    // The order matters: the hook's state is reset while SDL still runs, the tests' handles are
    // closed before their devices are detached, and SDL_Quit comes last because it ends the
    // subsystems all of these calls need.
    void TearDown() override
    {
        events_reset();
        for (SDL_Joystick *j : handles)
            if (j)
                SDL_CloseJoystick(j);
        // A test may have detached an id already; SDL then just returns false, so the id can stay
        // in the list.
        for (SDL_JoystickID id : attached)
            SDL_DetachVirtualJoystick(id);
        host_wheel_extras = wheel_extras{};
        SDL_Quit();
    }
    // Only queues the event: nothing changes until the next on_controls_update or read_events
    // takes it. SDL's own keyboard and modifier state is not touched, so a test with Alt held has
    // to pass the modifier with each event it concerns.
    static void key(SDL_Scancode code, bool down, SDL_Keymod mod = SDL_KMOD_NONE, bool repeat = false)
    {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        e.key.scancode = code;
        e.key.down = down;
        e.key.mod = mod;
        e.key.repeat = repeat;
        ASSERT_TRUE(SDL_PushEvent(&e));
    }
    // n frames of the hook; the analog channel after each
    static std::vector<int> frames(int n, int channel)
    {
        std::vector<int> values;
        // Events queued beforehand are taken by the first call; the later calls show what a key
        // does while it is merely held or released.
        for (int i = 0; i < n; i++) {
            on_controls_update();
            values.push_back(zeb_board.analog[channel]);
        }
        return values;
    }
    // Returns the index into attached and handles, not SDL's id. Pads made with the same name,
    // vendor and product get the same GUID, which the set-up wheel test relies on.
    size_t attach_pad(const char *name = "test pad", Uint16 vendor = 0, Uint16 product = 0)
    {
        SDL_VirtualJoystickDesc desc;
        // Zeroes the description and fills in the version field SDL checks, so it has to come
        // before the other fields are set.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        // One bit for each gamepad button, all set. With no gaps in the masks, the joystick's raw
        // button and axis numbers equal the SDL_GAMEPAD values, which lets button() and axis()
        // pass those straight through.
        desc.button_mask = (1u << SDL_GAMEPAD_BUTTON_COUNT) - 1;
        desc.axis_mask = (1u << SDL_GAMEPAD_AXIS_COUNT) - 1;
        desc.vendor_id = vendor;
        desc.product_id = product;
        desc.name = name;
        const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
        // SDL gives 0 for a failed attach. EXPECT is used because ASSERT returns without a value
        // and so cannot stand in a function that returns one.
        EXPECT_NE(id, 0u) << SDL_GetError();
        attached.push_back(id);
        // Virtual axes and buttons are set through an open joystick, so the test needs a handle of
        // its own, whether or not the hook has opened the pad.
        SDL_Joystick *handle = SDL_OpenJoystick(id);
        handles.push_back(handle);
        // triggers rest at -32768 as the joystick reports them (0 as the pad reads them)
        SDL_SetJoystickVirtualAxis(handle, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, -32768);
        SDL_SetJoystickVirtualAxis(handle, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -32768);
        // Setting a virtual axis only stores the value; the update carries it into the joystick
        // state that gets read.
        SDL_UpdateJoysticks();
        return attached.size() - 1;
    }
    // Takes raw joystick values. For a trigger the raw range -32768 to 32767 becomes 0 to 32767 on
    // the gamepad, so raw 0 is a trigger half pulled, not one at rest.
    void axis(size_t pad, SDL_GamepadAxis a, int16_t value)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualAxis(handles[pad], a, value)) << SDL_GetError();
        SDL_UpdateJoysticks();
    }
    void button(size_t pad, SDL_GamepadButton b, bool down)
    {
        ASSERT_TRUE(SDL_SetJoystickVirtualButton(handles[pad], b, down)) << SDL_GetError();
        SDL_UpdateJoysticks();
    }
    // Gives 0 for an empty slot. SDL never uses 0 as a valid id, so comparing with 0 tests for
    // emptiness.
    SDL_JoystickID slot_id(int slot) const
    {
        SDL_Gamepad *pad = host_events.controllers[slot];
        return pad ? SDL_GetGamepadID(pad) : 0;
    }
};

} // namespace

TEST(events_numbers, key_steering_moves_by_speed_plus_1_and_comes_back_by_a_sixth_of_8_speed_plus_8)
{
    struct steer_case {
        int32_t value;
        bool left, right;
        int32_t speed, expected;
    };
    // The wheel runs from 16 to 240 with 128 as the middle. At speed 5 a held key moves it by 6,
    // so 236 would become 242 and stops at 240. Let go at 240 it returns by (8 x 5 + 8) / 6 = 8 to
    // 232. Speed 10 has no steps: it jumps straight to an end or to the middle.
    const steer_case cases[] = {
        {128, false, true, 5, 134},   {236, false, true, 5, 240},  {128, true, false, 5, 122},
        {20, true, false, 5, 16},     {240, false, false, 5, 232}, {132, false, false, 5, 128},  // not past 128
        {124, true, true, 5, 128},    // both: back to the middle
        {128, false, true, 1, 130},   {130, false, false, 1, 128}, {100, false, false, 1, 102},  // (8 + 8) / 6 = 2
        {128, false, true, 9, 138},   {200, false, false, 9, 187},  // (72 + 8) / 6 = 13
        {77, false, true, 10, 240},   {77, true, false, 10, 16},   {77, true, true, 10, 128}, {200, false, false, 10, 128},
    };
    for (const steer_case &c : cases) {
        // Names the row in a failure message, as all the rows share one EXPECT line.
        SCOPED_TRACE(testing::Message() << c.value << " " << c.left << c.right << " speed " << c.speed);
        EXPECT_EQ(key_steering(c.value, c.left, c.right, c.speed), c.expected);
    }
}

TEST(events_numbers, the_stick_steers_outside_the_dead_zone_along_the_curve)
{
    struct stick_case {
        int32_t x, rotation, dead_zone, sensitivity, expected;
    };
    // An expected -1 means the stick does not steer. Otherwise the share of the way from dead zone
    // to lock, bent by the sensitivity, is multiplied by 112, rounded and added to or taken from
    // 128: 49.8 gives 50, so 178 to the right and 78 to the left. Sensitivity 5 is a straight
    // line. At 900 degrees the lock shrinks to 32767 x 270 / 900 = 9830.1.
    const stick_case cases[] = {
        {0, 270, 10, 5, -1},
        {3276, 270, 10, 5, -1},      // lock 32767, dead zone 3276: inside
        {-3276, 270, 10, 5, -1},
        {32767, 270, 10, 5, 240},
        {-32768, 270, 10, 5, 16},    // past the lock: 1
        {16384, 270, 10, 5, 178},    // (16384 - 3276) / 29491 = 0.4445 x 112 = 49.8
        {-16384, 270, 10, 5, 78},
        {16384, 270, 10, 1, 147},    // 0.4445 ^ 2.2 = 0.1680 x 112 = 18.8
        {16384, 270, 10, 9, 203},    // 0.4445 ^ 0.5 = 0.6667 x 112 = 74.7
        {9790, 900, 10, 5, 239},     // lock 9830.1, dead zone 983: 8807 / 8847.1 x 112 = 111.49
        {9791, 900, 10, 5, 240},     // 111.505: 112
        {16384, 270, 0, 5, 184},     // 16384 / 32767 x 112 = 56.0
    };
    for (const stick_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " at " << c.rotation << " dead zone " << c.dead_zone);
        EXPECT_EQ(stick_wheel(c.x, c.rotation, c.dead_zone, c.sensitivity), c.expected);
    }
}

TEST(events_numbers, the_ramps_rise_by_32_and_fall_by_48)
{
    int32_t v = 0;
    for (int k = 1; k <= 8; k++) {
        v = pedal_ramp(v, true);
        // The eighth step would make 256, one more than a byte holds, so the ramp stops at 255.
        EXPECT_EQ(v, k < 8 ? 32 * k : 255) << k;
    }
    EXPECT_EQ(pedal_ramp(255, false), 207);
    // 40 - 48 would be negative; the ramp stops at 0.
    EXPECT_EQ(pedal_ramp(40, false), 0);
}

TEST_F(events_fixture, right_held_from_the_middle_reaches_240_after_19_frames_and_comes_back_by_8)
{
    key(SDL_SCANCODE_RIGHT, true);
    // Frame 18 gives 236 and frame 19 would give 242, so it is held at 240. The two frames after
    // that show that the value stays there.
    const std::vector<int> held = frames(21, 0);
    for (int k = 1; k <= 21; k++)
        EXPECT_EQ(held[k - 1], k < 19 ? 128 + 6 * k : 240) << k;
    key(SDL_SCANCODE_RIGHT, false);
    // Frame 14 lands exactly on 128, as 240 - 14 x 8 = 128. Frame 15 checks that the return does
    // not carry on to 120.
    const std::vector<int> back = frames(15, 0);
    for (int k = 1; k <= 15; k++)
        EXPECT_EQ(back[k - 1], k < 14 ? 240 - 8 * k : 128) << k;
    EXPECT_EQ(zeb_board.analog[3], 128);  // player 2's wheel untouched by player 1's keys
}

TEST_F(events_fixture, the_gas_key_ramps_up_to_255_in_8_frames_and_falls_by_48)
{
    key(SDL_SCANCODE_UP, true);
    // Channel 1 is player 1's gas. The ninth frame shows the pedal resting at 255 while the key
    // stays down.
    const std::vector<int> up = frames(9, 1);
    EXPECT_EQ(up, (std::vector<int>{32, 64, 96, 128, 160, 192, 224, 255, 255}));
    key(SDL_SCANCODE_UP, false);
    EXPECT_EQ(frames(6, 1), (std::vector<int>{207, 159, 111, 63, 15, 0}));
    // player 2's brake on its own key
    key(SDL_SCANCODE_K, true);
    // Starts from 32 although player 1's gas has just been through its ramp: each pedal keeps its
    // own ramp value.
    EXPECT_EQ(frames(2, 7), (std::vector<int>{32, 64}));
}

TEST_F(events_fixture, buttons_clear_their_bits_in_ports_0_1_and_4)
{
    key(SDL_SCANCODE_Q, true);            // shift up
    key(SDL_SCANCODE_SPACE, true);        // music
    key(SDL_SCANCODE_RIGHTBRACKET, true); // song next
    key(SDL_SCANCODE_1, true);            // start
    key(SDL_SCANCODE_U, true);            // player 2's shift down
    key(SDL_SCANCODE_N, true);            // player 2's song back
    on_controls_update();
    // A press clears its bit in a byte that is otherwise 0xFF, and the second index is the player.
    // Shift up clears bit 0, leaving 0xFE; music and song next together clear bits 0 and 2,
    // leaving 0xFA; start clears bit 4, leaving 0xEF.
    EXPECT_EQ(zeb_board.io_inputs[port0][0], 0xFE);
    EXPECT_EQ(zeb_board.io_inputs[port1][0], 0xFA);
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xEF);
    EXPECT_EQ(zeb_board.io_inputs[port0][1], 0xFD);
    EXPECT_EQ(zeb_board.io_inputs[port1][1], 0xFD);
    // No start for player 2, yet the byte is 0xFF and not 0x55: idle ports are written too.
    EXPECT_EQ(zeb_board.io_inputs[port4][1], 0xFF);
    EXPECT_EQ(zeb_board.io_inputs[2][0], 0x55);  // port 2 is not written
    EXPECT_EQ(zeb_board.analog[4], 0x55);       // nor channels 4 and 5
    EXPECT_EQ(console_controls_double.radio_calls[0], 1);
    // The radio gets the same buttons as flags, 1 for pressed, alongside the cleared port bits.
    EXPECT_EQ(console_controls_double.radio_seen[0][0], 1);
    EXPECT_EQ(console_controls_double.radio_seen[0][2], 1);
    EXPECT_EQ(console_controls_double.radio_seen[1][1], 1);
    EXPECT_EQ(console_controls_double.set_sides_calls, 1);
}

TEST_F(events_fixture, with_one_screen_player_2_reads_straight_ahead_no_pedals_and_only_a_joining_start)
{
    wide_screen_doubles.both_screens = false;
    host_settings.window_width = 320;
    key(SDL_SCANCODE_L, true);  // player 2 steers right
    key(SDL_SCANCODE_I, true);  // gas
    key(SDL_SCANCODE_K, true);  // brake
    key(SDL_SCANCODE_O, true);  // shift up
    key(SDL_SCANCODE_H, true);  // music
    key(SDL_SCANCODE_2, true);  // start
    // Three frames give held keys time to show: if they were read, player 2's wheel would stand at
    // 146 and the pedals at 96.
    frames(3, 3);
    EXPECT_EQ(zeb_board.analog[3], 128);
    EXPECT_EQ(zeb_board.analog[6], 0);
    EXPECT_EQ(zeb_board.analog[7], 0);
    EXPECT_EQ(zeb_board.io_inputs[port0][1], 0xFF);
    EXPECT_EQ(zeb_board.io_inputs[port1][1], 0xFF);
    EXPECT_EQ(zeb_board.io_inputs[port4][1], 0xFF);  // the console said no to joining
    // The console is asked once in each frame while the start key is held, not just on the press.
    EXPECT_EQ(console_controls_double.right_seat_calls, 3);
    console_controls_double.right_seat_joins = true;
    // The start key has been down all along; once the console agrees, the held key is enough to
    // clear bit 4.
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][1], 0xEF);
    // while pausing is allowed neither start reaches the game
    console_controls_double.can_pause = true;
    key(SDL_SCANCODE_1, true);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
    // Player 2's start is still held and the console still agrees to joining, so it is the pausing
    // alone that keeps the bit set.
    EXPECT_EQ(zeb_board.io_inputs[port4][1], 0xFF);
}

TEST_F(events_fixture, return_in_a_pausable_race_asks_for_the_pause_and_sends_no_action)
{
    console_controls_double.can_pause = true;
    key(SDL_SCANCODE_RETURN, true);
    on_controls_update();
    EXPECT_EQ(host_events.pause_requested, 1);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // held on: no new press, nothing more
    host_events.pause_requested = 0;
    // The request was cleared by hand just before, so a hook that asked again for a held key would
    // show up here.
    on_controls_update();
    EXPECT_EQ(host_events.pause_requested, 0);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // in the menus it is accept and start, once
    console_controls_double.can_pause = false;
    // Return is still down from the race; without this release the next key-down would not be a
    // new press.
    key(SDL_SCANCODE_RETURN, false);
    on_controls_update();
    key(SDL_SCANCODE_RETURN, true);
    key(SDL_SCANCODE_DOWN, true);
    on_controls_update();
    // The second frame has the same keys held and must send nothing, which is why a single call is
    // expected below.
    on_controls_update();
    ASSERT_EQ(console_controls_double.actions_calls, 1);
    // Keys pressed within one frame arrive joined in one mask, not as separate calls.
    EXPECT_EQ(console_controls_double.actions[0], menu_accept | menu_start | menu_down);
}

TEST_F(events_fixture, alt_return_only_toggles_full_screen)
{
    console_controls_double.can_pause = true;
    host_settings.full_screen_for_run = true;  // the launcher's full screen, until the player chooses
    key(SDL_SCANCODE_LALT, true, SDL_KMOD_LALT);
    key(SDL_SCANCODE_RETURN, true, SDL_KMOD_LALT);
    on_controls_update();
    EXPECT_EQ(console_window_settings.full_screen, 1);
    EXPECT_FALSE(host_settings.full_screen_for_run);
    EXPECT_TRUE(host_settings.settings_unsaved);  // applied and to be saved
    // The change is taken up within the same frame, so nothing is left pending for a later one.
    EXPECT_EQ(console_window_settings.apply_pending, 0);
    EXPECT_EQ(host_events.pause_requested, 0);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // Alt let go first: the Return still held is still no press
    key(SDL_SCANCODE_LALT, false);
    on_controls_update();
    console_controls_double.can_pause = false;
    // The held Return is tried with pausing allowed and then without, as each case would turn a
    // press into something different.
    on_controls_update();
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // released and pressed again, it is Return
    key(SDL_SCANCODE_RETURN, false);
    // Release and press fall in the same frame. The release ends the hold that Alt+Return put on
    // the key, so the press after it counts.
    key(SDL_SCANCODE_RETURN, true);
    on_controls_update();
    ASSERT_EQ(console_controls_double.actions_calls, 1);
    EXPECT_EQ(console_controls_double.actions[0], menu_accept | menu_start);
    // F11 toggles back, F3 steps the picture mode
    key(SDL_SCANCODE_F11, true);
    key(SDL_SCANCODE_F3, true);
    on_controls_update();
    EXPECT_EQ(console_window_settings.full_screen, 0);
    EXPECT_EQ(console_window_settings.pixels, 1);
}


// Return is also seat 1's start: on a page that takes the start button (the car select), the
// full-screen key must not press it, and neither must Return's repeats while it is held.
TEST_F(events_fixture, alt_return_is_no_start_press_until_its_return_is_let_go)
{
    key(SDL_SCANCODE_LALT, true, SDL_KMOD_LALT);
    // Pausing is not allowed in this test; if it were, start would be kept from the game anyway
    // and the checks would prove nothing.
    key(SDL_SCANCODE_RETURN, true, SDL_KMOD_LALT);
    on_controls_update();
    EXPECT_EQ(console_window_settings.full_screen, 1);
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
    // Carries no Alt, so by its modifiers alone it would pass for a plain Return.
    key(SDL_SCANCODE_RETURN, true, SDL_KMOD_NONE, true);  // a repeat of the held Return
    key(SDL_SCANCODE_LALT, false);
    on_controls_update();
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
    // start's other key still presses it meanwhile
    key(SDL_SCANCODE_1, true);
    on_controls_update();
    // Only Return is held back, not the start control as a whole, so its second key still clears
    // bit 4.
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xEF);
    key(SDL_SCANCODE_1, false);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // let go and pressed again, Return is start
    key(SDL_SCANCODE_RETURN, false);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xFF);
    key(SDL_SCANCODE_RETURN, true);
    on_controls_update();
    EXPECT_EQ(zeb_board.io_inputs[port4][0], 0xEF);
    // Return without Alt does not toggle the window a second time.
    EXPECT_EQ(console_window_settings.full_screen, 1);
}
TEST_F(events_fixture, escape_while_a_control_waits_cancels_it_without_going_back)
{
    console_controls_double.controls_waiting = control_gas;
    key(SDL_SCANCODE_ESCAPE, true);
    on_controls_update();
    // The console hears that the wait is over even when it was cancelled; the binding checked
    // below is what shows that nothing was bound.
    EXPECT_EQ(console_controls_double.bound_calls, 1);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    EXPECT_EQ(control_bindings[0][control_gas].key[0], SDL_SCANCODE_UP);
    // another key is bound to the waiting control
    console_controls_double.controls_waiting = control_gas;
    key(SDL_SCANCODE_G, true);
    on_controls_update();
    EXPECT_EQ(control_bindings[0][control_gas].key[0], SDL_SCANCODE_G);
    EXPECT_EQ(console_controls_double.bound_calls, 2);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // Escape during the wheel set-up cancels it
    wheel_setup_double.step = 2;
    key(SDL_SCANCODE_ESCAPE, false);
    key(SDL_SCANCODE_ESCAPE, true);
    on_controls_update();
    EXPECT_EQ(wheel_setup_double.cancel_calls, 1);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
}

TEST_F(events_fixture, the_console_asks_for_defaults_and_for_quitting)
{
    // Any key but the default would do; it makes the restored binding visible.
    control_bindings[1][control_gas].key[0] = SDL_SCANCODE_Z;
    console_controls_double.controls_player = 1;
    console_controls_double.defaults_asked = true;
    on_controls_update();
    EXPECT_EQ(control_bindings[1][control_gas].key[0], SDL_SCANCODE_I);
    console_controls_double.quit_requested = true;
    // The frame before has written these channels, so they are filled again to tell whether the
    // next one writes.
    std::memset(zeb_board.analog, 0x55, sizeof zeb_board.analog);
    on_controls_update();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(zeb_board.analog[0], 0x55);  // nothing written after the stop
    SDL_Event quit;
    SDL_zero(quit);
    quit.type = SDL_EVENT_QUIT;
    SDL_PushEvent(&quit);
    // Called directly to see its result: SDL's quit event makes it return false and call stop once
    // more, which brings the count to 2.
    EXPECT_FALSE(read_events());
    EXPECT_EQ(stops, 2);
}

TEST_F(events_fixture, a_script_takes_the_devices_place_and_still_sets_the_sides)
{
    // Frame 1, player 1's wheel, value 40. The frame number has to match zeb_board.frame, set
    // below, for the line to apply.
    const char text[] = "1 wheel 1 40\n";
    char error[256] = {};
    zeb_script *script = zeb_script_parse("test.script", text, sizeof text - 1, error, sizeof error);
    ASSERT_NE(script, nullptr) << error;
    host_events.script = script;
    zeb_board.frame = 1;
    // Both keys compete with the script: read as usual, Right would put 134 on the channel and
    // Return would send a menu action.
    key(SDL_SCANCODE_RIGHT, true);
    key(SDL_SCANCODE_RETURN, true);
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[0], 40);  // the script's wheel, not the key
    EXPECT_EQ(console_controls_double.set_sides_calls, 1);
    EXPECT_EQ(console_controls_double.actions_calls, 0);
    // The key steering's own value has not moved either, so the held key was not merely hidden by
    // the script.
    EXPECT_EQ(host_events.wheel[0], 128);
    // Unhooked before it is freed, because TearDown still resets the hook afterwards and must not
    // meet a dangling pointer.
    host_events.script = nullptr;
    zeb_script_free(script);
    // SetUp does not reset the frame, so it would carry over into the next test.
    zeb_board.frame = 0;
}

TEST_F(events_fixture, pads_take_the_free_slots_a_third_is_ignored_and_a_removed_one_is_let_go)
{
    // The declarators are evaluated from left to right, so the pads arrive in the order a, b, c
    // and the slots below can be foretold.
    const size_t a = attach_pad(), b = attach_pad(), c = attach_pad();
    on_controls_update();
    EXPECT_EQ(slot_id(0), attached[a]);
    EXPECT_EQ(slot_id(1), attached[b]);
    (void)c;
    // the pad's force feedback record is released with it
    forces.players[0].joystick_id = attached[a];
    forces.players[0].spring_level = 50;
    SDL_CloseJoystick(handles[a]);
    // Keeps TearDown from closing the same handle twice.
    handles[a] = nullptr;
    SDL_DetachVirtualJoystick(attached[a]);
    on_controls_update();
    EXPECT_EQ(slot_id(0), 0u);
    // The second pad keeps its slot and does not move up to player 1 when the first one goes.
    EXPECT_EQ(slot_id(1), attached[b]);
    EXPECT_EQ(forces.players[0].joystick_id, 0u);
    // The record is global and SetUp does not clear it.
    forces = forces_record{};
}

TEST_F(events_fixture, the_set_up_wheel_arriving_second_becomes_player_1s_pad)
{
    const size_t pad = attach_pad("test pad");
    on_controls_update();
    // Recorded only after the first pad has taken slot 0, so it is the arrival of the second
    // device that has to bring about the change.
    host_wheel_extras.wheel_recorded = 1;
    host_wheel_extras.wheel = SDL_GetJoystickGUIDForID(attached[pad]);  // the first pad's model, so make another
    const size_t wheel = attach_pad("test pad");
    on_controls_update();
    EXPECT_EQ(slot_id(0), attached[wheel]);
    // The pad that was there first is moved to the other slot, not dropped.
    EXPECT_EQ(slot_id(1), attached[pad]);
}

TEST_F(events_fixture, a_pad_steers_with_its_stick_for_the_frame_and_its_triggers_press_the_pedals)
{
    const size_t pad = attach_pad();
    on_controls_update();
    ASSERT_EQ(slot_id(0), attached[pad]);
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 32767);
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 0);  // gas's trigger half way: 16384 x 255 / 32767 = 127
    on_controls_update();
    EXPECT_EQ(zeb_board.analog[0], 240);
    EXPECT_EQ(zeb_board.analog[1], 127);
    EXPECT_EQ(host_events.wheel[0], 128);  // the key steering keeps its own state
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 1000);  // inside the dead zone: the keys steer
    key(SDL_SCANCODE_LEFT, true);
    on_controls_update();
    // 128 - 6: the keys go on from their own value, not from the 240 the stick gave a frame
    // earlier.
    EXPECT_EQ(zeb_board.analog[0], 122);
    // the face button of gas ramps like a key; shift up on the right shoulder
    axis(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, -32768);
    button(pad, SDL_GAMEPAD_BUTTON_SOUTH, true);
    button(pad, SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
    on_controls_update();
    // The first step of the ramp, although the channel held the trigger's 127 before: the trigger
    // does not feed the ramp's value.
    EXPECT_EQ(zeb_board.analog[1], 32);
    EXPECT_EQ(zeb_board.io_inputs[port0][0], 0xFE);
}

TEST_F(events_fixture, pads_move_through_the_menus_by_their_dpad_stick_and_face_buttons)
{
    const size_t pad = attach_pad();
    on_controls_update();
    bool none[SDL_SCANCODE_COUNT] = {};
    // read_actions takes the keyboard as an array, so an all-false one leaves only what the pads
    // add.
    EXPECT_EQ(read_actions(none), 0u);
    axis(pad, SDL_GAMEPAD_AXIS_LEFTY, -16001);
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 16001);
    // Up is negative on SDL's vertical axis. The stick counts only beyond 16000, so 16001 is the
    // smallest value that does.
    EXPECT_EQ(read_actions(none), menu_up | menu_right);
    axis(pad, SDL_GAMEPAD_AXIS_LEFTY, -16000);  // not past the line
    axis(pad, SDL_GAMEPAD_AXIS_LEFTX, 0);
    button(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT, true);
    button(pad, SDL_GAMEPAD_BUTTON_EAST, true);
    button(pad, SDL_GAMEPAD_BUTTON_START, true);
    // Start on the pad gives start and pause but not accept, unlike Return and keypad Enter, which
    // also accept.
    EXPECT_EQ(read_actions(none), menu_left | menu_back | menu_start | menu_pause);
    bool keys[SDL_SCANCODE_COUNT] = {};
    keys[SDL_SCANCODE_ESCAPE] = true;
    keys[SDL_SCANCODE_KP_ENTER] = true;
    // The pad is let go so that the last mask comes from the keys alone. read_actions reports what
    // is held now, not new presses.
    button(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT, false);
    button(pad, SDL_GAMEPAD_BUTTON_EAST, false);
    button(pad, SDL_GAMEPAD_BUTTON_START, false);
    EXPECT_EQ(read_actions(keys), menu_back | menu_pause | menu_accept | menu_start);
}

TEST_F(events_fixture, a_pad_button_binds_only_from_the_edited_players_pad)
{
    const size_t first = attach_pad(), second = attach_pad();
    on_controls_update();
    // Players count from 0 here, so 1 means player 2, whose pad is the one in slot 1.
    console_controls_double.controls_player = 1;
    console_controls_double.controls_waiting = control_music;
    button(first, SDL_GAMEPAD_BUTTON_WEST, true);  // player 1's pad: no binding for player 2
    on_controls_update();
    EXPECT_EQ(console_controls_double.bound_calls, 0);
    // The first pad's button is still held, so the binding has to come from this press.
    button(second, SDL_GAMEPAD_BUTTON_WEST, true);
    on_controls_update();
    EXPECT_EQ(console_controls_double.bound_calls, 1);
    EXPECT_EQ(control_bindings[1][control_music].button[0], SDL_GAMEPAD_BUTTON_WEST);
    // The press that makes a binding is used up by it and does not reach the menu as well.
    EXPECT_EQ(console_controls_double.actions_calls, 0);
}
