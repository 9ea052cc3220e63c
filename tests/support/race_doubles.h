// Stand-ins for the race routines not built yet, for the tests of their callers: each records
// its calls and does the least it must.
#pragma once

#include <cstdint>

struct race_doubles_record {
    // network_check_stand_alone: calls.
    uint32_t stand_alone_set_ups;
};
extern race_doubles_record race_doubles;

void race_doubles_reset();
