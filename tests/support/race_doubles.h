// Stand-ins for the race rules' routines the operator code calls, until the race's own land:
// each records its calls and does the least it must.
#pragma once

#include <cstdint>

struct race_doubles_record {
    // race_record_clear: calls, and the screen record current at the last one.
    uint32_t race_record_clears;
    const uint8_t *race_record_clear_screen;
};
extern race_doubles_record race_doubles;

void race_doubles_reset();
