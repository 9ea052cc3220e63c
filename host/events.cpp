// The platform's events and the controls hook. Keys are read from a state kept from the key
// events (SDL's own state leaves out pushed events); pads are opened as they arrive and by the
// wheel set-up's hand-over, and closed as they leave.
#include "host/events.h"

#include "board/board.h"
#include "board/io_chips.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "console/console_host.h"
#include "host/common/forces.h"
#include "host/common/presenting.h"
#include "host/controls.h"
#include "host/key_state.h"
#include "host/settings.h"
#include "host/wheel_extras.h"
#include "host/wheel_setup.h"
#include "runtime/program.h"
#include "runtime/world.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>

namespace {

constexpr int32_t held_travel = 1025;       // an axis way this far counts as held
constexpr int32_t menu_stick = 16000;       // a stick past this moves through the menus
constexpr int32_t pedal_rise = 32;
constexpr int32_t pedal_fall = 48;
constexpr int32_t pedal_most = 255;
constexpr int32_t axis_most = 32767;
constexpr double lock_travel = 8847090.0;   // 32767 x 270: the stick's full travel at 270 degrees
constexpr int32_t stick_reach = 112;        // either way from straight ahead
constexpr int32_t instant_speed = 10;

void stop_the_program() { program_stop(); }

events_state start_state()
{
    events_state s = {};
    s.wheel[0] = s.wheel[1] = wheel_centre;
    s.stop = stop_the_program;
    return s;
}

SDL_GUID pad_guid(SDL_Gamepad *pad)
{
    return SDL_GetJoystickGUID(SDL_GetGamepadJoystick(pad));
}

bool is_setup_wheel(SDL_Gamepad *pad)
{
    return pad && wheel_extras_is_wheel(pad_guid(pad));
}

bool holds(int32_t player, SDL_Gamepad *pad, int32_t control)
{
    return controls_holds(player, pad, control) || controls_axis_travel(player, pad, control) >= held_travel;
}

void swap_pads()
{
    SDL_Gamepad *first = host_events.controllers[0];
    host_events.controllers[0] = host_events.controllers[1];
    host_events.controllers[1] = first;
}

int pad_slot(SDL_JoystickID id)
{
    for (int p = 0; p < 2; p++)
        if (host_events.controllers[p] && SDL_GetGamepadID(host_events.controllers[p]) == id)
            return p;
    return -1;
}

void gamepad_added(SDL_JoystickID id)
{
    // SDL may tell of one pad twice; a separate pedal or shifter of the wheel is no player's pad
    if (pad_slot(id) >= 0 || wheel_extras_is_part(SDL_GetJoystickGUIDForID(id)))
        return;
    for (int p = 0; p < 2; p++) {
        if (host_events.controllers[p])
            continue;
        host_events.controllers[p] = SDL_OpenGamepad(id);
        if (p == 1 && is_setup_wheel(host_events.controllers[1]))
            swap_pads();
        return;
    }
}

void gamepad_removed(SDL_JoystickID id)
{
    for (SDL_Gamepad *&slot : host_events.controllers)
        if (slot && SDL_GetGamepadID(slot) == id) {
            forces_release(slot);
            SDL_CloseGamepad(slot);
            slot = nullptr;
        }
}

// The wheel the set-up completed becomes player 1's pad.
void take_setup_wheel(SDL_JoystickID id)
{
    SDL_Gamepad *&first = host_events.controllers[0];
    SDL_Gamepad *&second = host_events.controllers[1];
    if (!id || (first && SDL_GetGamepadID(first) == id))
        return;
    if (second && SDL_GetGamepadID(second) == id) {
        swap_pads();
        return;
    }
    SDL_Gamepad *wheel = SDL_OpenGamepad(id);
    if (!wheel)
        return;
    SDL_Gamepad *old = first;
    first = wheel;
    if (!old)
        return;
    if (!second) {
        second = old;
    } else {
        forces_release(old);
        SDL_CloseGamepad(old);
    }
}

void toggle_full_screen()
{
    window_settings &s = console_window_settings;
    s.full_screen = host_toggle_full_screen(host_settings.window, s.full_screen != 0) ? 1 : 0;
    s.apply_pending = 1;
    // the player's own choice now: the file keeps it, not what the launcher asked for the run
    host_settings.full_screen_for_run = false;
}

void key_pressed(const SDL_KeyboardEvent &key)
{
    if (key.repeat)
        return;
    const SDL_Scancode code = key.scancode;
    if (console_wheel_setup_step() >= 0 && code == SDL_SCANCODE_ESCAPE) {
        console_wheel_setup_cancel();
        host_events.actions_taken = 1;
        return;
    }
    if (const int32_t waiting = console_controls_waiting(); waiting >= 0) {
        // Escape cancels the wait and is no binding
        if (code != SDL_SCANCODE_ESCAPE)
            controls_bind_key(console_controls_player(), waiting, code);
        console_controls_bound();
        host_events.actions_taken = 1;
        return;
    }
    switch (host_window_key_of(key)) {
    case host_full_screen_key:
        // Alt+Return is the full-screen key alone: not also accept, start and pause
        if (code == SDL_SCANCODE_RETURN)
            host_events.return_swallowed = true;
        toggle_full_screen();
        break;
    case host_filter_key:
        console_window_settings.pixels = (console_window_settings.pixels + 1) % 4;
        console_window_settings.apply_pending = 1;
        break;
    case host_no_window_key:
        break;
    }
}

void set_key(SDL_Scancode code, bool down)
{
    if (code > SDL_SCANCODE_UNKNOWN && code < SDL_SCANCODE_COUNT)
        key_state.held[code] = down;
}

// A pad's button or axis way bound while a control waits, from the edited player's own pad.
void bind_from_pad(SDL_JoystickID from, int32_t code)
{
    const int32_t waiting = console_controls_waiting();
    if (waiting < 0 || code < 0)
        return;
    const int32_t player = console_controls_player();
    if (player != 0 && player != 1)
        return;
    SDL_Gamepad *pad = host_events.controllers[player];
    if (!pad || SDL_GetGamepadID(pad) != from)
        return;
    controls_bind_button(player, waiting, code);
    console_controls_bound();
    host_events.actions_taken = 1;
}

// One player's inputs for the frame, before the console's filters.
struct player_inputs {
    int32_t steering, gas, brake;
    uint8_t shift_up, shift_down, music, song_back, song_next, start;
};

player_inputs keys_and_pad(int32_t p)
{
    const window_settings &s = console_window_settings;
    SDL_Gamepad *pad = host_events.controllers[p];
    player_inputs in = {};
    host_events.wheel[p] = key_steering(host_events.wheel[p], holds(p, pad, control_steer_left),
                                   holds(p, pad, control_steer_right), s.steering_speed);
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

    const int32_t g = controls_axis_travel(p, pad, control_gas) * pedal_most / axis_most;
    const int32_t b = controls_axis_travel(p, pad, control_brake) * pedal_most / axis_most;
    in.gas = g > in.gas ? g : in.gas;
    in.brake = b > in.brake ? b : in.brake;
    // the stick steers this frame only; the key steering keeps its own state
    const int32_t stick = stick_wheel(SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX), s.wheel_rotation, s.dead_zone,
                                      s.sensitivity);
    if (stick >= 0)
        in.steering = stick;
    if (is_setup_wheel(pad)) {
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

uint8_t active_low(std::initializer_list<std::pair<bool, uint8_t>> bits)
{
    uint8_t byte = 0xFF;
    for (const auto &[on, bit] : bits)
        if (on)
            byte = static_cast<uint8_t>(byte & ~bit);
    return byte;
}

void write_inputs(const player_inputs in[2], bool can_pause)
{
    constexpr int analog[2][3] = {{0, 1, 2}, {3, 6, 7}};
    for (int p = 0; p < 2; p++) {
        const player_inputs &i = in[p];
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

} // namespace

events_state host_events = start_state();

const double curves[9] = {2.2, 1.9, 1.6, 1.3, 1.0, 0.85, 0.72, 0.6, 0.5};

void events_reset()
{
    for (SDL_Gamepad *&slot : host_events.controllers)
        if (slot)
            SDL_CloseGamepad(slot);
    host_events = start_state();
    host_events.pointer_moved = SDL_GetTicks();
    key_state = {};
}

int32_t key_steering(int32_t value, bool left, bool right, int32_t speed)
{
    speed = std::clamp(speed, 1, instant_speed);
    if (speed == instant_speed)
        return left == right ? wheel_centre : right ? wheel_rightmost : wheel_leftmost;
    if (left != right)
        return std::clamp(value + (right ? speed + 1 : -(speed + 1)), wheel_leftmost, wheel_rightmost);
    const int32_t back = (8 * speed + 8) / 6;
    if (value > wheel_centre)
        return value - back > wheel_centre ? value - back : wheel_centre;
    return value + back < wheel_centre ? value + back : wheel_centre;
}

int32_t pedal_ramp(int32_t value, bool held)
{
    return std::clamp(value + (held ? pedal_rise : -pedal_fall), 0, pedal_most);
}

int32_t stick_wheel(int32_t x, int32_t wheel_rotation, int32_t dead_zone, int32_t sensitivity)
{
    if (x == 0 || wheel_rotation <= 0)
        return -1;
    const double lock = lock_travel / wheel_rotation;
    const double dz = std::trunc(std::clamp(dead_zone, 0, 100) * lock / 100);
    const double along = std::fabs(static_cast<double>(x));
    if (along <= dz)
        return -1;
    const double t = (along - dz) / (lock - dz);
    double out = std::pow(t, curves[std::clamp(sensitivity, 1, 9) - 1]);
    out = out < 1 ? out : 1;
    const long reach = std::lround((x < 0 ? -out : out) * stick_reach);  // halves away from zero
    return wheel_centre + static_cast<int32_t>(reach);
}

uint32_t read_actions(const bool keys[SDL_SCANCODE_COUNT])
{
    uint32_t bits = 0;
    const auto on = [&](bool held, uint32_t b) {
        if (held)
            bits |= b;
    };
    on(keys[SDL_SCANCODE_UP], menu_up);
    on(keys[SDL_SCANCODE_DOWN], menu_down);
    on(keys[SDL_SCANCODE_LEFT], menu_left);
    on(keys[SDL_SCANCODE_RIGHT], menu_right);
    on(keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER], menu_accept | menu_start | menu_pause);
    on(keys[SDL_SCANCODE_ESCAPE], menu_back | menu_pause);
    on(keys[SDL_SCANCODE_BACKSPACE], menu_back);
    for (SDL_Gamepad *pad : host_events.controllers) {
        if (!pad)
            continue;
        const int32_t x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
        const int32_t y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP) || y < -menu_stick, menu_up);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN) || y > menu_stick, menu_down);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT) || x < -menu_stick, menu_left);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT) || x > menu_stick, menu_right);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH), menu_accept);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_EAST), menu_back);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_START) || (is_setup_wheel(pad) && wheel_extras_button(extra_start)),
           menu_start | menu_pause);
    }
    return bits;
}

bool read_events()
{
    host_pointer_rest(host_events.pointer_moved);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (host_pointer_event(event, &host_events.pointer_moved))
            continue;
        switch (event.type) {
        case SDL_EVENT_QUIT:
            host_events.stop();
            return false;
        case SDL_EVENT_KEY_DOWN:
            key_pressed(event.key);
            // the Return of Alt+Return is no key held, for the menus nor for the start control
            if (!(event.key.scancode == SDL_SCANCODE_RETURN && host_events.return_swallowed))
                set_key(event.key.scancode, true);
            break;
        case SDL_EVENT_KEY_UP:
            set_key(event.key.scancode, false);
            if (event.key.scancode == SDL_SCANCODE_RETURN)
                host_events.return_swallowed = false;
            break;
        case SDL_EVENT_JOYSTICK_ADDED:
            wheel_setup_device_added(event.jdevice.which);
            wheel_extras_device_added(event.jdevice.which);
            break;
        case SDL_EVENT_JOYSTICK_REMOVED:
            wheel_setup_device_removed(event.jdevice.which);
            wheel_extras_device_removed(event.jdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_AXIS_MOTION:
            if (console_controls_waiting() >= 0)
                bind_from_pad(event.gaxis.which,
                              controls_axis_button(static_cast<SDL_GamepadAxis>(event.gaxis.axis), event.gaxis.value));
            break;
        case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
            if (console_controls_waiting() >= 0)
                bind_from_pad(event.gbutton.which, event.gbutton.button);
            break;
        case SDL_EVENT_GAMEPAD_ADDED:
            gamepad_added(event.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            gamepad_removed(event.gdevice.which);
            break;
        default:
            break;
        }
    }
    return true;
}

void on_controls_update()
{
    if (!read_events())
        return;
    double fm_gain = 1;
    int32_t gains[4] = {256, 256, 256, 256};
    console_sound_gains(&fm_gain, gains);
    sound_chips_set_gains(gains, fm_gain);
    if (host_events.script) {
        // inside a world span, so that a poke into one of the game's fixed variables stays
        world_ram_begin();
        zeb_script_apply(host_events.script, zeb_board.frame);
        world_ram_end();
        // the sides follow the settings, not the devices: a scripted run draws wide too
        console_set_sides();
        return;
    }

    take_setup_wheel(wheel_setup_frame());

    const uint32_t held = read_actions(key_state.held);
    console_set_sides();
    const bool can_pause = console_can_pause();
    if (can_pause && (held & menu_pause) && !(host_events.actions_held & menu_pause)) {
        host_events.pause_requested = 1;
    } else if (!host_events.actions_taken) {
        const uint32_t pressed = held & ~host_events.actions_held & ~menu_pause;
        if (pressed)
            console_actions(pressed);
    }
    host_events.actions_taken = 0;
    host_events.actions_held = held;

    if (console_controls_defaults())
        controls_defaults(console_controls_player());
    if (console_quit_requested()) {
        host_events.stop();
        return;
    }

    window_settings &s = console_window_settings;
    if (s.apply_pending) {
        apply_window_settings();
        host_settings.settings_unsaved = true;
        s.apply_pending = 0;
    } else {
        int32_t width = 0, height = 0;
        wanted_window_size(&width, &height);
        if (width != host_settings.window_width || height != host_settings.window_height)
            apply_window_settings();
    }

    player_inputs in[2] = {keys_and_pad(0), keys_and_pad(1)};
    if (can_pause)
        in[0].start = 0;
    console_radio_buttons(0, &in[0].music, &in[0].song_back, &in[0].song_next);
    if (!console_both_screens()) {
        // the second seat has no screen: only its start, to join, reaches the game
        const bool start = in[1].start != 0;
        in[1] = {};
        in[1].steering = wheel_centre;
        in[1].start = start && console_right_seat_joins();
    }
    console_radio_buttons(1, &in[1].music, &in[1].song_back, &in[1].song_next);
    write_inputs(in, can_pause);
}
