/*
 * Answers the wide-screen queries from one record and notes each width change; setting a kind
 * leaves the answers as they were.
 */
#include "support/console_doubles/wide_screen_doubles.h"

#include "console/console_host.h"

namespace {
constexpr wide_screen_double at_start = {false, 0, {320, 398, 496, 358, 320, 536}, 0, -1};
}

wide_screen_double wide_screen_doubles = at_start;

void wide_screen_doubles_reset() { wide_screen_doubles = at_start; }

bool console_both_screens() { return wide_screen_doubles.both_screens; }

int32_t console_wide_in_effect() { return wide_screen_doubles.wide_in_effect; }

void console_set_screen_wide(int32_t kind)
{
    wide_screen_doubles.set_calls++;
    wide_screen_doubles.last_set = kind;
}

int32_t console_wide_shown_width(int32_t kind)
{
    // Kind 2 starts at 496; kinds -1 and 6 get 320 instead of reading outside the array.
    return kind >= 0 && kind < 6 ? wide_screen_doubles.shown_widths[kind] : 320;
}
