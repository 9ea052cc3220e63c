// The idle stand-in that a unit test of the game's flow puts behind the numbers of objects it
// leaves out (with the code list's setter), so that it runs only the steps it calls: each run
// is recorded (function number, screen, frame, the object's state byte before the run) and
// nothing else is done. Every routine is built; the whole-game run uses none of these.
#pragma once

#include <cstdint>

#include "runtime/game_code.h"

struct screen_doubles_record {
    struct run {
        uint32_t number;
        uint8_t screen_index;
        uint8_t state;    // the object's +0x0C before the run: 0 on its first
        uint64_t frame;   // program_frames() at the run
    };
    static constexpr uint32_t most = 8192;
    run runs[most];       // the first most runs, in order
    uint32_t run_count;
    uint32_t counts[game_function_count];

    // Run after every run is recorded, with the object current.
    void (*on_run)(uint32_t number);
};
extern screen_doubles_record screen_doubles;

// No runs, no hook.
void screen_doubles_reset();
// The idle stand-in: records the run under the object's own number and does nothing else.
void screen_double_idle();
uint32_t screen_double_runs(uint32_t number);
// The runs of one number whose state was 0: the objects of that number started.
uint32_t screen_double_starts(uint32_t number);
