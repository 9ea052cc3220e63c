// The keys held, as the key events tell them (SDL's own state leaves out pushed events): the
// events write it, the bindings' held test and the menu actions read it.
#pragma once

#include <SDL3/SDL.h>

struct key_state_record {
    bool held[SDL_SCANCODE_COUNT];
};
extern key_state_record key_state;

// The held keys by scancode, and their count (SDL_SCANCODE_COUNT).
const bool *key_state_keys(int *count);
