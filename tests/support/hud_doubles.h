// Stand-ins for the HUD routines not built yet that the screens around the race call: each
// records its calls and does the least it must.
#pragma once

#include <cstdint>
#include <vector>

struct hud_doubles_record {
    // time_digits_start: the objects it was called on (board addresses).
    std::vector<uint32_t> digits_started;
    // time_digits_draw: the BCD values, in call order.
    std::vector<uint32_t> digits_drawn;
};
extern hud_doubles_record hud_doubles;

void hud_doubles_reset();
