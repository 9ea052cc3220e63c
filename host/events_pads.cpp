// The pads' slots in host_events.controllers: opened by the gamepad-added events and by the
// wheel set-up's hand-over, closed on removal.
#include "host/events_pads.h"

#include "host/common/pads.h"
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

} // namespace

bool events_is_setup_wheel(SDL_Gamepad *pad)
{
    return pad && wheel_extras_is_wheel(pad_guid(pad));
}

void events_gamepad_added(SDL_JoystickID id)
{
    // SDL may tell of one pad twice; a separate pedal or shifter of the wheel is no player's pad
    if (host_pad_slot(host_events.controllers, id) >= 0 || wheel_extras_is_part(SDL_GetJoystickGUIDForID(id)))
        return;
    if (host_pad_open(host_events.controllers, id) == 1 && events_is_setup_wheel(host_events.controllers[1]))
        swap_pads();
}

void events_gamepad_removed(SDL_JoystickID id)
{
    host_pad_removed(host_events.controllers, id);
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
    if (!second)
        second = old;
    else
        host_pad_close(old);
}
