// The menu actions: the arrows, Return, Escape and Backspace, and each pad's Dpad, left stick,
// South, East and Start (or the set-up wheel's start).
#include "host/events_menu.h"

#include "console/settings/window_settings.h"
#include "host/events.h"
#include "host/events_pads.h"
#include "host/wheel_extras.h"

namespace {

// Merges what the keyboard and both pads hold into one set of action bits, so the device an action
// came from no longer matters. The bits are levels, not presses: on_controls_update compares them
// with host_events.actions_held to find the new ones. A second device joining an action already
// held therefore makes no new press.
constexpr int32_t menu_stick = 16000;  // a stick past this moves through the menus

} // namespace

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
    // The caller tries pause first: where pausing is allowed a new Return only pauses, elsewhere
    // the pause bit is masked out and accept and start go through.
    on(keys[SDL_SCANCODE_RETURN] || keys[SDL_SCANCODE_KP_ENTER], menu_accept | menu_start | menu_pause);
    on(keys[SDL_SCANCODE_ESCAPE], menu_back | menu_pause);
    on(keys[SDL_SCANCODE_BACKSPACE], menu_back);
    for (SDL_Gamepad *pad : host_events.controllers) {
        if (!pad)
            continue;
        const int32_t x = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTX);
        const int32_t y = SDL_GetGamepadAxis(pad, SDL_GAMEPAD_AXIS_LEFTY);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_UP) || y < -menu_stick, menu_up);
        // SDL's stick Y grows downwards, so up is the negative side.
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_DOWN) || y > menu_stick, menu_down);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_LEFT) || x < -menu_stick, menu_left);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_DPAD_RIGHT) || x > menu_stick, menu_right);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_SOUTH), menu_accept);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_EAST), menu_back);
        on(SDL_GetGamepadButton(pad, SDL_GAMEPAD_BUTTON_START) ||
               (events_is_setup_wheel(pad) && wheel_extras_button(extra_start)),
           menu_start | menu_pause);
    }
    return bits;
}
