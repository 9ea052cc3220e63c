// The console's menu actions as the keys and both pads hold them.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

// The menu_actions bits held now, from the keys (held keys by scancode, key_state.held) and
// both pads.
uint32_t read_actions(const bool keys[SDL_SCANCODE_COUNT]);
