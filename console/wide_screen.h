// Wide screen: the extra columns drawn and shown on each side of the 320-column picture for
// each wide kind, the kind measured for AUTO, and the sides in effect, which the video and the
// game's object placement (screen_more_left and screen_more_right, game/engine/object_drawing.h)
// take every frame. No wide columns while both screens are in use.
#pragma once

#include <cstdint>

// Wide kinds: the WIDE setting's values.
enum : int32_t {
    wide_off = 0,
    wide_16_9 = 1,
    wide_20_9 = 2,
    wide_16_10 = 3,
    wide_auto = 4,
    wide_21_9 = 5,
};
constexpr int32_t wide_kind_count = 6;

// A kind is one of the six; AUTO stands for the kind measured from the display, never itself
// in effect. Any other value counts as OFF.
constexpr bool wide_kind_valid(int32_t kind) { return kind >= wide_off && kind < wide_kind_count; }

// The WIDE setting's texts, by kind.
constexpr const char *wide_kinds[wide_kind_count] = {"OFF", "16:9", "20:9", "16:10", "AUTO", "21:9"};

constexpr int32_t arcade_columns = 320;

struct wide_shape {
    int32_t drawn_side;   // columns drawn on each side
    int32_t shown_side;   // columns shown on each side (16:9 and 16:10 draw a few more, so that
                          // the shown edge is wholly drawn)
    int32_t shown_width;  // 320 + 2 x shown_side
};

// By kind; AUTO's row, as OFF's, has no columns.
constexpr wide_shape wide_shapes[wide_kind_count] = {
    {0, 0, 320},
    {48, 39, 398},
    {88, 88, 496},
    {32, 19, 358},
    {0, 0, 320},
    {108, 108, 536},
};

namespace wide_shape_check {
constexpr bool shapes_hold()
{
    for (const wide_shape &s : wide_shapes)
        if (s.shown_width != arcade_columns + 2 * s.shown_side || s.drawn_side < s.shown_side || s.drawn_side > 108)
            return false;
    return true;
}
static_assert(shapes_hold());
}  // namespace wide_shape_check

// The kind measured from the display for AUTO: 1, 2, 3 or 5, else 0.
extern int32_t screen_wide;

// Columns drawn and shown on each side for the kind in effect; 0 while both screens are in use.
int32_t console_wide_side();
int32_t console_wide_shown_side();

// console_set_screen_wide, console_wide_in_effect, console_wide_shown_width, console_set_sides
// and console_both_screens are the host's (console/console_host.h).
