// The pads' slots in host_events.controllers: opened by the gamepad-added events and by the
// wheel set-up's hand-over, closed on removal.
#include "host/events_pads.h"

#include "host/common/forces.h"
#include "host/events.h"
#include "host/wheel_extras.h"

namespace {

SDL_GUID pad_guid(SDL_Gamepad *pad)
{
    return SDL_GetJoystickGUID(SDL_GetGamepadJoystick(pad));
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

} // namespace

bool events_is_setup_wheel(SDL_Gamepad *pad)
{
    return pad && wheel_extras_is_wheel(pad_guid(pad));
}

void events_gamepad_added(SDL_JoystickID id)
{
    // SDL may tell of one pad twice; a separate pedal or shifter of the wheel is no player's pad
    if (pad_slot(id) >= 0 || wheel_extras_is_part(SDL_GetJoystickGUIDForID(id)))
        return;
    for (int p = 0; p < 2; p++) {
        if (host_events.controllers[p])
            continue;
        host_events.controllers[p] = SDL_OpenGamepad(id);
        if (p == 1 && events_is_setup_wheel(host_events.controllers[1]))
            swap_pads();
        return;
    }
}

void events_gamepad_removed(SDL_JoystickID id)
{
    for (SDL_Gamepad *&slot : host_events.controllers)
        if (slot && SDL_GetGamepadID(slot) == id) {
            forces_release(slot);
            SDL_CloseGamepad(slot);
            slot = nullptr;
        }
}

void events_take_setup_wheel(SDL_JoystickID id)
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
