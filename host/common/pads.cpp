/*
 * Keeps the players' pads in a fixed array where null marks a free slot; opening does not look for
 * a pad already held, so host_pad_slot must be asked first to keep one pad out of both slots.
 */
#include "host/common/pads.h"

#include "host/common/forces.h"

int host_pad_slot(const host_pads &pads, SDL_JoystickID id)
{
    for (int p = 0; p < host_pad_slots; p++)
        if (pads[p] && SDL_GetGamepadID(pads[p]) == id)
            return p;
    return -1;
}

int host_pad_open(host_pads &pads, SDL_JoystickID id)
{
    for (int p = 0; p < host_pad_slots; p++)
        if (!pads[p]) {
            pads[p] = SDL_OpenGamepad(id);
            // After a failed open the slot is still null and so stays free.
            return p;
        }
    return -1;
}

void host_pad_close(SDL_Gamepad *&slot)
{
    if (!slot)
        return;
    forces_release(slot);
    SDL_CloseGamepad(slot);
    slot = nullptr;
}

void host_pad_removed(host_pads &pads, SDL_JoystickID id)
{
    for (SDL_Gamepad *&slot : pads)
        if (slot && SDL_GetGamepadID(slot) == id)
            host_pad_close(slot);
}

void host_pads_close(host_pads &pads)
{
    for (SDL_Gamepad *slot : pads)
        if (slot)
            SDL_CloseGamepad(slot);
}
