// The two players' pad slots both programs keep (slot 0 player 1's, slot 1 player 2's): a pad
// found, opened, closed as it leaves, and every slot closed.
#pragma once

#include <SDL3/SDL.h>

constexpr int host_pad_slots = 2;
using host_pads = SDL_Gamepad *[host_pad_slots];

// The slot that holds the pad of this id, or -1. SDL may tell of one pad twice.
int host_pad_slot(const host_pads &pads, SDL_JoystickID id);
// The pad opened into the first empty slot: that slot (null there when SDL could not open it),
// or -1 when both are taken.
int host_pad_open(host_pads &pads, SDL_JoystickID id);
// A pad let go: its forces released first (a rumble or an effect would go on), closed, and the
// slot emptied. Nothing for an empty slot.
void host_pad_close(SDL_Gamepad *&slot);
// A pad left: host_pad_close on its slot.
void host_pad_removed(host_pads &pads, SDL_JoystickID id);
// Every open pad closed, as a program starts its controls again; the slots are the caller's to
// clear.
void host_pads_close(host_pads &pads);
