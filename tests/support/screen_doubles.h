// Stand-ins for the screens and race objects the game flow starts that are not built yet:
// each object records its runs (function number, screen, frame, its state byte before the run)
// and does the least it must: the name entry hands the play sequence on to step 21. Install
// them behind their numbers with the code list's setter.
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

    // Run after every object double's run is recorded, with the object current.
    void (*on_run)(uint32_t number);
};
extern screen_doubles_record screen_doubles;

// Defaults: no runs, no hook.
void screen_doubles_reset();
// Puts each double behind its number with the code list's setter (boot_code_set, fake_code's).
void screen_doubles_install(void (*set)(uint32_t number, game_function function));
// The idle stand-in: records the run under the object's own number and does nothing else; a
// test may put it behind any number.
void screen_double_idle();
uint32_t screen_double_runs(uint32_t number);
// The runs of one number whose state was 0: the objects of that number started.
uint32_t screen_double_starts(uint32_t number);
