// Wide screen and the two screens.
#include "console/wide_screen.h"

#include "board/video.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/settings/window_settings.h"
#include "game/engine/object_drawing.h"

int32_t screen_wide;
int32_t screen_more_left;
int32_t screen_more_right;

namespace {

bool kind_has_shape(int32_t kind) { return kind == wide_16_9 || kind == wide_20_9 || kind == wide_16_10 || kind == wide_21_9; }

// The row of the kind in effect, or null for none.
const wide_shape *shape_in_effect()
{
    if (console.both_screens)
        return nullptr;
    const int32_t kind = console_wide_in_effect();
    return kind_has_shape(kind) ? &wide_shapes[kind - 1] : nullptr;
}

}  // namespace

void console_set_screen_wide(int32_t kind) { screen_wide = kind_has_shape(kind) ? kind : wide_off; }

int32_t console_wide_in_effect()
{
    const int32_t wide = console_window_settings.wide;
    if (kind_has_shape(wide))
        return wide;
    return wide == wide_auto ? screen_wide : wide_off;
}

int32_t console_wide_side()
{
    const wide_shape *s = shape_in_effect();
    return s ? s->drawn_side : 0;
}

int32_t console_wide_shown_side()
{
    const wide_shape *s = shape_in_effect();
    return s ? s->shown_side : 0;
}

int32_t console_wide_shown_width(int32_t kind)
{
    return kind >= 1 && kind <= 5 ? wide_shapes[kind - 1].shown_width : arcade_columns;
}

void console_set_sides()
{
    const int32_t side = console_wide_side();
    zeb_video_set_wide_side(side);
    screen_more_left = side;
    screen_more_right = side;
}

bool console_both_screens() { return console.both_screens != 0; }
