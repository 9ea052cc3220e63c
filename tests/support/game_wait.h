// The translated game's wait for its frame, for the stand-in games of the tests and the
// harness: one board event at a time until the vertical blank sets the frame flag.
#pragma once

#include "runtime/memory.h"
#include "runtime/program.h"

inline void wait_for_frame()
{
    for (;;) {
        frame_wait(game_frame_flag);
        take_interrupts();
        if (read8(work_ram(game_frame_flag)) != 0)
            break;
    }
    write8(work_ram(game_frame_flag), 0);
    frame_end();
}
