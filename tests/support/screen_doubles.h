// Watching an object that a test's screen passes run: put behind its number (with the code
// list's setter) a function of the test's that calls screen_double_watch with the routine;
// each run is recorded (function number, screen, frame, the object's state byte before the
// run), the test's hook runs, then the routine itself.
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
// Records the run under the object's own number, then runs the routine.
void screen_double_watch(game_function routine);
uint32_t screen_double_runs(uint32_t number);
