// A stand-in for the game's wait for its frame, for the tests' own games and the harness: one
// board event at a time until the vertical blank sets the frame flag, then the frame's end.
// Named apart from the game's wait_for_frame, which also drains the screen's unpack queue.
#pragma once

#include "runtime/memory.h"
#include "runtime/program.h"

inline void stand_in_wait_for_frame()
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
