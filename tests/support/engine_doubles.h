// Stand-ins for the engine routines the race code calls, until the engine's own land: each
// records its calls and does the least it must.
#pragma once

#include <cstdint>

struct engine_doubles_record {
    static constexpr uint32_t most = 32;
    // queue_stage_load: the stage number (+0xA1) of the screen at each call.
    uint32_t stage_loads;
    uint8_t stage_load_stages[most];
};
extern engine_doubles_record engine_doubles;

void engine_doubles_reset();
