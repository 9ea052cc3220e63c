// The arcade program's controls hook: SDL's events, then a fixed keyboard layout and up to two
// gamepads written into the two I/O chips' input ports and the analog channels, as the
// cabinet's wheel, pedals and switches. A control script takes the place of the devices.
#include "arcade/host/arcade_host.h"

#include "board/board.h"
#include "board/script.h"
#include "host/common/pads.h"
#include "host/common/presenting.h"
#include "runtime/program.h"
#include "runtime/world.h"

#include <cstring>
#include <initializer_list>

arcade_controls_record arcade_controls;

namespace {

constexpr int32_t straight_ahead = 128;
constexpr int32_t wheel_leftmost = 16;
constexpr int32_t wheel_rightmost = 240;
constexpr int32_t wheel_step = 6;        // a frame with Left or Right held
constexpr int32_t wheel_return = 8;      // a frame back towards the middle
constexpr int32_t returns_down_from = 137; // and up from 120; in between it snaps to 128
constexpr int32_t returns_up_from = 120;
constexpr int32_t pedal_rise = 32;
constexpr int32_t pedal_fall = 48;
constexpr int32_t stick_dead_zone = 4001;  // |x| from this on steers
constexpr int32_t stick_travel = 112;      // either way from straight ahead
constexpr int32_t axis_most = 32767;

// Seat 1's keys, by the control script's name of the bit they clear.
struct key_input {
    SDL_Scancode key;
    const char *input;
};
constexpr key_input key_inputs[] = {
    {SDL_SCANCODE_Q, "shift_up1"},      {SDL_SCANCODE_A, "shift_down1"}, {SDL_SCANCODE_SPACE, "music1"},
    {SDL_SCANCODE_LEFTBRACKET, "previous1"}, {SDL_SCANCODE_RIGHTBRACKET, "next1"}, {SDL_SCANCODE_5, "coin1"},
    {SDL_SCANCODE_1, "start1"},         {SDL_SCANCODE_6, "coin2"},       {SDL_SCANCODE_2, "start2"},
};
// Taken last: the operator's switches.
constexpr key_input switch_inputs[] = {{SDL_SCANCODE_9, "service"}, {SDL_SCANCODE_F2, "test"}};

// A pad's buttons, by the names of the bits they clear for seat 1 and seat 2.
struct button_input {
    SDL_GamepadButton button;
    const char *input[2];
};
constexpr button_input button_inputs[] = {
    {SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, {"shift_up1", "shift_up2"}},
    {SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, {"shift_down1", "shift_down2"}},
    {SDL_GAMEPAD_BUTTON_NORTH, {"music1", "music2"}},
    {SDL_GAMEPAD_BUTTON_DPAD_LEFT, {"previous1", "previous2"}},
    {SDL_GAMEPAD_BUTTON_DPAD_RIGHT, {"next1", "next2"}},
    {SDL_GAMEPAD_BUTTON_BACK, {"coin1", "coin2"}},
    {SDL_GAMEPAD_BUTTON_START, {"start1", "start2"}},
};

// The input bytes being built, as zeb_board.io_inputs holds them (active low).
using input_bytes = uint8_t[4][2];

// Clears the bit of the control script's input of that name.
void press(input_bytes &bytes, const char *input)
{
    for (const zeb_script_control &c : zeb_script_controls)
        if (std::strcmp(c.name, input) == 0) {
            bytes[zeb_io_input_slot(c.port)][c.chip - 1] &= static_cast<uint8_t>(~c.bit);
            return;
        }
}

int32_t clamp(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// The stick's steering: straight ahead plus up to 112 either way, truncated towards zero.
int32_t stick_steering(int32_t x)
{
    return straight_ahead + x * stick_travel / axis_most;
}

bool outside_dead_zone(int32_t x)
{
    return x >= stick_dead_zone || x <= -stick_dead_zone;
}

// A trigger's travel 0-32767 as a pedal 0-255 (a negative reading is none).
int32_t trigger_pedal(SDL_Gamepad *pad, SDL_GamepadAxis axis)
{
    const int32_t travel = SDL_GetGamepadAxis(pad, axis);
    return travel > 0 ? travel * 255 / axis_most : 0;
}

void press_buttons(input_bytes &bytes, SDL_Gamepad *pad, int seat)
{
    for (const button_input &b : button_inputs)
        if (SDL_GetGamepadButton(pad, b.button))
            press(bytes, b.input[seat]);
}

void gamepad_added(SDL_JoystickID id)
{
    // SDL may tell of one pad twice: a pad already in a slot keeps it
    if (host_pad_slot(arcade_controls.controllers, id) < 0)
        host_pad_open(arcade_controls.controllers, id);
}

void key_pressed(const SDL_KeyboardEvent &key)
{
    if (key.repeat)
        return;
    switch (host_window_key_of(key)) {
    case host_full_screen_key:
        // no setting keeps it: the window's own state is all there is
        host_toggle_full_screen(arcade_host.window, false);
        break;
    case host_filter_key:
        arcade_controls.smooth = !arcade_controls.smooth;
        break;
    case host_no_window_key:
        break;
    }
}

// False once the run is to stop.
bool read_events()
{
    host_pointer_rest(arcade_controls.pointer_moved);
    SDL_Event event;
    while (host_next_event(&event, &arcade_controls.pointer_moved)) {
        switch (event.type) {
        case SDL_EVENT_QUIT:
            return false;
        case SDL_EVENT_KEY_DOWN:
            if (event.key.scancode == SDL_SCANCODE_ESCAPE)
                return false;
            if (event.key.scancode < SDL_SCANCODE_COUNT)
                arcade_controls.keys[event.key.scancode] = true;
            key_pressed(event.key);
            break;
        case SDL_EVENT_KEY_UP:
            if (event.key.scancode < SDL_SCANCODE_COUNT)
                arcade_controls.keys[event.key.scancode] = false;
            break;
        case SDL_EVENT_GAMEPAD_ADDED:
            gamepad_added(event.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            host_pad_removed(arcade_controls.controllers, event.gdevice.which);
            break;
        default:
            break;
        }
    }
    return true;
}

bool held(SDL_Scancode key)
{
    return arcade_controls.keys[key];
}

// Seat 1's keyboard steering and pedals, kept from frame to frame.
void keyboard_ramps()
{
    int32_t &wheel = arcade_controls.wheel;
    const bool left = held(SDL_SCANCODE_LEFT), right = held(SDL_SCANCODE_RIGHT);
    if (left == right) {
        if (wheel >= returns_down_from)
            wheel -= wheel_return;
        else if (wheel <= returns_up_from)
            wheel += wheel_return;
        else
            wheel = straight_ahead;
    } else {
        wheel = clamp(wheel + (right ? wheel_step : -wheel_step), wheel_leftmost, wheel_rightmost);
    }
    arcade_controls.gas = clamp(arcade_controls.gas + (held(SDL_SCANCODE_UP) ? pedal_rise : -pedal_fall), 0, 255);
    arcade_controls.brake =
        clamp(arcade_controls.brake + (held(SDL_SCANCODE_DOWN) ? pedal_rise : -pedal_fall), 0, 255);
}

} // namespace

void arcade_controls_reset()
{
    host_pads_close(arcade_controls.controllers);
    arcade_controls = {};
    arcade_controls.wheel = straight_ahead;
    arcade_controls.pointer_moved = SDL_GetTicks();
}

void on_controls_update()
{
    if (!read_events()) {
        program_stop();
        return;
    }
    if (arcade_host.script) {
        // inside a world span, so that a poke into one of the game's fixed variables stays
        world_ram_begin();
        zeb_script_apply(arcade_host.script, zeb_board.frame);
        world_ram_end();
        return;
    }

    keyboard_ramps();
    input_bytes bytes;
    std::memset(bytes, 0xFF, sizeof bytes);
    for (const key_input &k : key_inputs)
        if (held(k.key))
            press(bytes, k.input);

    // seat 1: the larger pedal of keys and triggers; the stick steers outside its dead zone
    int32_t wheel1 = arcade_controls.wheel, gas1 = arcade_controls.gas, brake1 = arcade_controls.brake;
    if (SDL_Gamepad *pad = arcade_controls.controllers[0]) {
        const int32_t gas = trigger_pedal(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER);
        const int32_t brake = trigger_pedal(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
        gas1 = gas > gas1 ? gas : gas1;
        brake1 = brake > brake1 ? brake : brake1;
        const int32_t x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
        if (outside_dead_zone(x))
            wheel1 = stick_steering(x);
        press_buttons(bytes, pad, 0);
    }

    // seat 2: its pad alone, else straight ahead with no pedals and no buttons
    int32_t wheel2 = straight_ahead, gas2 = 0, brake2 = 0;
    if (SDL_Gamepad *pad = arcade_controls.controllers[1]) {
        const int32_t x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
        if (outside_dead_zone(x))
            wheel2 = stick_steering(x);
        gas2 = trigger_pedal(pad, SDL_GAMEPAD_AXIS_RIGHT_TRIGGER);
        brake2 = trigger_pedal(pad, SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
        press_buttons(bytes, pad, 1);
    }

    for (const key_input &k : switch_inputs)
        if (held(k.key))
            press(bytes, k.input);
    for (int slot : {0, 1, 3})
        for (int chip = 0; chip < 2; chip++)
            zeb_board.io_inputs[slot][chip] = bytes[slot][chip];
    const int32_t analog[6][2] = {{0, wheel1}, {1, gas1}, {2, brake1}, {3, wheel2}, {6, gas2}, {7, brake2}};
    for (const auto &a : analog)
        zeb_board.analog[a[0]] = static_cast<uint8_t>(a[1]);
}
