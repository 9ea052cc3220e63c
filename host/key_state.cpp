/*
 * Hands out the live record itself, so later key events show through the pointer.
 */
#include "host/key_state.h"

key_state_record key_state;

const bool *key_state_keys(int *count)
{
    if (count)
        *count = SDL_SCANCODE_COUNT;
    return key_state.held;
}
