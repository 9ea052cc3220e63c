// The platform's events and the controls hook: the event loop, and the hook's steps in their
// order. Keys are read from a state kept from the key events (SDL's own state leaves out pushed
// events). The pads' slots, the key presses, the menu actions, the ramps and the port writes
// each have an events_*.cpp of their own.
#include "host/events.h"

#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "console/console_host.h"
#include "host/common/pads.h"
#include "host/common/presenting.h"
#include "host/controls.h"
#include "host/events_keys.h"
#include "host/events_menu.h"
#include "host/events_pads.h"
#include "host/events_ports.h"
#include "host/events_ramps.h"
#include "host/key_state.h"
#include "host/settings.h"
#include "host/wheel_extras.h"
#include "host/wheel_setup.h"
#include "runtime/program.h"
#include "runtime/world.h"

namespace {

void stop_the_program() { program_stop(); }

events_state start_state()
{
    events_state s = {};
    s.wheel[0] = s.wheel[1] = wheel_centre;
    s.stop = stop_the_program;
    return s;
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

} // namespace

events_state host_events = start_state();

void events_reset()
{
    host_pads_close(host_events.controllers);
    host_events = start_state();
    host_events.pointer_moved = SDL_GetTicks();
    key_state = {};
}

bool read_events()
{
    host_pointer_rest(host_events.pointer_moved);
    SDL_Event event;
    while (host_next_event(&event, &host_events.pointer_moved)) {
        switch (event.type) {
        case SDL_EVENT_QUIT:
            host_events.stop();
            return false;
        case SDL_EVENT_KEY_DOWN:
            events_key_pressed(event.key);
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
            events_gamepad_added(event.gdevice.which);
            break;
        case SDL_EVENT_GAMEPAD_REMOVED:
            events_gamepad_removed(event.gdevice.which);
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

    events_take_setup_wheel(wheel_setup_frame());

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

    events_player_inputs in[2] = {events_keys_and_pad(0), events_keys_and_pad(1)};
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
    events_write_inputs(in, can_pause);
}
