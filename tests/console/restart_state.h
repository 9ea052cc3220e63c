// Puts the console where RESTART is offered or not: screen 1 racing after an ARCADE start, or
// at its title with no start kind.
#pragma once

#include "console/console_records.h"
#include "runtime/memory.h"

inline void allow_restart(bool allowed)
{
    write8(work_ram(0x208080), allowed ? 6 : 2);  // game mode
    write8(work_ram(0x208082), 6);                // play step: on the road
    restart.start_kind = allowed ? start_arcade : 0;
}
