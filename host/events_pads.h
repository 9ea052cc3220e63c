// The two players' pad slots: pads opened as they arrive and closed as they leave, and the
// wheel the set-up completes handed to player 1.
#pragma once

#include <SDL3/SDL.h>

// The pad is the wheel the set-up made (its joystick's GUID); false for none.
bool events_is_setup_wheel(SDL_Gamepad *pad);
// A gamepad arrived: opened into player 1's slot, else player 2's, unless it is already in one
// or is a part of the set-up wheel; in player 2's slot the set-up wheel changes places with
// player 1's pad.
void events_gamepad_added(SDL_JoystickID id);
// A gamepad left: its forces released, closed and its slot emptied.
void events_gamepad_removed(SDL_JoystickID id);
// The wheel the set-up completed (id 0: none) becomes player 1's pad.
void events_take_setup_wheel(SDL_JoystickID id);
