// Stand-ins for the console's wide-screen and two-screen answers, for the host's tests: each
// answer is set by the test, each call of console_set_screen_wide is recorded.
#pragma once

#include <cstdint>

struct wide_screen_double {
    bool both_screens;         // console_both_screens
    int32_t wide_in_effect;    // console_wide_in_effect
    int32_t shown_widths[6];   // console_wide_shown_width of kinds 0-5 (320 for any other)
    int32_t set_calls;         // console_set_screen_wide: how many calls
    int32_t last_set;          // and the kind of the last one
};
extern wide_screen_double wide_screen_doubles;

// One screen, wide OFF, the shown widths of kinds 0-5, no calls.
void wide_screen_doubles_reset();
