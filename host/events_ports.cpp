// The players' controls read through their bindings and written where the game reads the
// cabinet's wheel, pedals and switches.
#include "host/events_ports.h"

#include "board/board.h"
#include "board/io_chips.h"
#include "console/settings/window_settings.h"
#include "host/controls.h"
#include "host/events.h"
#include "host/events_pads.h"
#include "host/events_ramps.h"
#include "host/wheel_extras.h"

#include <initializer_list>
#include <utility>

namespace {

// Builds each player's inputs for one frame and then writes them to the board in the form the game
// reads. Keys and buttons come first, and pad travel and the set-up wheel are laid over them, the
// larger pedal value winning. The key steering and pedal ramps live in host_events and move on
// with every call, so events_keys_and_pad must run once a frame for each player.
// on_controls_update filters the results before they are written.
constexpr int32_t held_travel = 1025;  // an axis way this far counts as held
constexpr int32_t axis_most = 32767;

bool holds(int32_t player, SDL_Gamepad *pad, int32_t control)
{
    // The travel test lets a trigger or stick way bound to a control work as a button.
    return controls_holds(player, pad, control) || controls_axis_travel(player, pad, control) >= held_travel;
}

// Starts with every bit set and clears those that are on: 0x01 on and 0x02 off gives 0xFE.
uint8_t active_low(std::initializer_list<std::pair<bool, uint8_t>> bits)
{
    uint8_t byte = 0xFF;
    for (const auto &[on, bit] : bits)
        if (on)
            byte = static_cast<uint8_t>(byte & ~bit);
    return byte;
}

} // namespace

events_player_inputs events_keys_and_pad(int32_t p)
{
    const window_settings &s = console_window_settings;
    SDL_Gamepad *pad = host_events.controllers[p];
    events_player_inputs in = {};
    host_events.wheel[p] = key_steering(host_events.wheel[p], holds(p, pad, control_steer_left),
                                   holds(p, pad, control_steer_right), s.steering_speed);
    // controls_holds rather than holds: a trigger pressed lightly would otherwise ramp the pedal
    // to full instead of giving its own travel below.
    host_events.gas[p] = pedal_ramp(host_events.gas[p], controls_holds(p, pad, control_gas));
    host_events.brake[p] = pedal_ramp(host_events.brake[p], controls_holds(p, pad, control_brake));
    in.steering = host_events.wheel[p];
    in.gas = host_events.gas[p];
    in.brake = host_events.brake[p];
    in.shift_up = holds(p, pad, control_shift_up);
    in.shift_down = holds(p, pad, control_shift_down);
    in.music = holds(p, pad, control_music);
    in.song_back = holds(p, pad, control_song_back);
    in.song_next = holds(p, pad, control_song_next);
    in.start = holds(p, pad, control_start);
    if (!pad)
        return in;

    // Multiplied before dividing, or any travel short of full would become 0. Travel 16384 gives
    // 127, and the largest product, 32767 * 255, still fits in 32 bits.
    const int32_t g = controls_axis_travel(p, pad, control_gas) * pedal_most / axis_most;
    const int32_t b = controls_axis_travel(p, pad, control_brake) * pedal_most / axis_most;
    in.gas = g > in.gas ? g : in.gas;
    in.brake = b > in.brake ? b : in.brake;
    // the stick steers this frame only; the key steering keeps its own state
    const int32_t stick = stick_wheel(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX), s.wheel_rotation, s.dead_zone,
                                      s.sensitivity);
    // -1 means the stick is at rest or in its dead zone, which leaves the key steering in force.
    if (stick >= 0)
        in.steering = stick;
    if (events_is_setup_wheel(pad)) {
        const int32_t wg = wheel_extras_pedal(extra_gas) * pedal_most / axis_most;
        const int32_t wb = wheel_extras_pedal(extra_brake) * pedal_most / axis_most;
        in.gas = wg > in.gas ? wg : in.gas;
        in.brake = wb > in.brake ? wb : in.brake;
        in.shift_up |= wheel_extras_button(extra_shift_up);
        in.shift_down |= wheel_extras_button(extra_shift_down);
        in.start |= wheel_extras_button(extra_start);
    }
    return in;
}

void events_write_inputs(const events_player_inputs in[2], bool can_pause)
{
    // Analog channels by player, in the order steering, gas, brake; player 2's are not
    // consecutive.
    constexpr int analog[2][3] = {{0, 1, 2}, {3, 6, 7}};
    for (int p = 0; p < 2; p++) {
        const events_player_inputs &i = in[p];
        zeb_board.io_inputs[zeb_io_input_slot(0)][p] = active_low({{i.shift_up, 0x01}, {i.shift_down, 0x02}});
        zeb_board.io_inputs[zeb_io_input_slot(1)][p] =
            active_low({{i.music, 0x01}, {i.song_back, 0x02}, {i.song_next, 0x04}});
        // while pausing is allowed the second seat's start is no start at all
        zeb_board.io_inputs[zeb_io_input_slot(4)][p] = p == 1 && can_pause ? 0xFF : active_low({{i.start, 0x10}});
        zeb_board.analog[analog[p][0]] = static_cast<uint8_t>(i.steering);
        zeb_board.analog[analog[p][1]] = static_cast<uint8_t>(i.gas);
        zeb_board.analog[analog[p][2]] = static_cast<uint8_t>(i.brake);
    }
}
