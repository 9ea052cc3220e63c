// Wide screen and the two screens.
#include "console/wide_screen.h"

#include "board/video.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/settings/window_settings.h"
#include "game/engine/object_drawing.h"

// Picks one row of wide_shapes from the WIDE setting, the kind measured for AUTO and the
// both-screens flag, then hands its drawn side to the video and to object placement.
int32_t screen_wide;
int32_t screen_more_left;
int32_t screen_more_right;

namespace {

// A kind outside the table reads OFF's row, so the index stays in bounds.
const wide_shape &shape_of(int32_t kind) { return wide_shapes[wide_kind_valid(kind) ? kind : wide_off]; }

// The row of the kind in effect; OFF's while both screens are in use.
const wide_shape &shape_in_effect() { return shape_of(console.both_screens ? wide_off : console_wide_in_effect()); }

}  // namespace

// AUTO is stored as OFF, because console_wide_in_effect returns this value unchecked.
void console_set_screen_wide(int32_t kind) { screen_wide = wide_kind_valid(kind) && kind != wide_auto ? kind : wide_off; }

int32_t console_wide_in_effect()
{
    const int32_t wide = console_window_settings.wide;
    if (wide == wide_auto)
        return screen_wide;
    return wide_kind_valid(wide) ? wide : wide_off;
}

int32_t console_wide_side() { return shape_in_effect().drawn_side; }

int32_t console_wide_shown_side() { return shape_in_effect().shown_side; }

int32_t console_wide_shown_width(int32_t kind) { return shape_of(kind).shown_width; }

void console_set_sides()
{
    // With 16:9 on one screen this is 48, the drawn columns, not the 39 shown.
    const int32_t side = console_wide_side();
    zeb_video_set_wide_side(side);
    screen_more_left = side;
    screen_more_right = side;
}

bool console_both_screens() { return console.both_screens != 0; }
