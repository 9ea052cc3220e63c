// Puts the runtime's shared registers back to their values at start, so that a test that
// ran the game tasks leaves nothing behind for the next one.
#pragma once

#include "runtime/registers.h"

inline void restore_registers()
{
    r12 = 0;
    r14 = 0;
    current_object = nullptr;
    player_car = nullptr;
    screen = nullptr;
    stack_pointer = stack_pointer_initial;
    psw = 0;
    for (uint32_t &r : privileged)
        r = 0;
    frames = 0;
}
