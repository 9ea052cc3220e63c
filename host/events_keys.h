// A key pressed: Escape out of the wheel set-up, a key bound while a control waits, else the
// hot keys (full screen, the picture mode).
#pragma once

#include <SDL3/SDL.h>

// A key-down event; its repeats do nothing.
void events_key_pressed(const SDL_KeyboardEvent &key);
