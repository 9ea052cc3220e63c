// The key presses that act at once rather than being held: the wheel set-up's Escape, a
// binding while a control waits, and the hot keys F11 (or Alt+Return) and F3.
#include "host/events_keys.h"

#include "console/console_host.h"
#include "host/common/presenting.h"
#include "host/controls.h"
#include "host/events.h"
#include "host/settings.h"

namespace {

void toggle_full_screen()
{
    window_settings &s = console_window_settings;
    s.full_screen = host_toggle_full_screen(host_settings.window, s.full_screen != 0) ? 1 : 0;
    s.apply_pending = 1;
    // the player's own choice now: the file keeps it, not what the launcher asked for the run
    host_settings.full_screen_for_run = false;
}

} // namespace

void events_key_pressed(const SDL_KeyboardEvent &key)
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
