// Stand-ins for the rolling time digits of the race messages, not built yet, for the tests of
// the screens that show a time with them: each records its calls on the current object.
#pragma once

#include <cstdint>

struct race_message_doubles_record {
    uint32_t starts;          // time_digits_start calls
    uint32_t draws;           // time_digits_draw calls
    uint32_t last_value;      // the last value drawn (packed BCD)
    uint8_t *last_object;     // the current object of the last call
};
extern race_message_doubles_record race_message_doubles;

void race_message_doubles_reset();
