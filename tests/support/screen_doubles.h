// Watching the objects a test's screen passes run: each run is recorded (function number,
// screen, frame, the object's state byte before the run), and then either the routine itself
// runs (a watched routine, behind its number through a function of the test's that calls
// screen_double_watch) or nothing more happens (the idle stand-in, for a test of the flow that
// leaves an object out).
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
// The idle stand-in: records the run under the object's own number, sets the state byte to 1
// and does nothing else.
void screen_double_idle();
// Records the run under the object's own number, then runs the routine.
void screen_double_watch(game_function routine);
uint32_t screen_double_runs(uint32_t number);
// The runs of one number whose state was 0: the objects of that number started.
uint32_t screen_double_starts(uint32_t number);
