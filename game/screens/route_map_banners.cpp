// The banners: the route map's wait banner (39) and the game over banner (40) of a lone player's
// time up.
#include "game/screens/route_map.h"

#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/screens/route_map_parts.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
using namespace route_map_parts;

namespace banner {
// Pops a banner up at the screen centre: it grows from almost nothing to its full zoom and then
// stays, with an optional wait before and an optional blink after. One state machine serves both
// banners, going from set_up through waiting and growing to shown, one call a step. Progress is
// kept in the current object, while the look and the two options come in as arguments on each
// call, so a banner has to keep passing the same values.
constexpr uint32_t grown = 0x12;                 // grow steps made
constexpr uint32_t blink = 0x13;
constexpr uint16_t first_zoom = 4;
constexpr uint16_t zoom_step = 18;
constexpr uint8_t grow_steps = 14;
constexpr uint8_t wait_wrap = 31;                // the wait counts 1-31, then ends at 0
// Of each 20 steps the banner is drawn at counts 0-14 and left out at 15-19.
constexpr uint8_t blink_period = 20, blink_shown = 15;
enum : uint8_t { set_up = 0, waiting = 1, growing = 2, shown = 3 };
}  // namespace banner

void banner_show(bool waits, uint16_t layer, uint32_t animation, uint16_t palette, bool blinks)
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case banner::set_up:
        write8(o + ol::draw_mode, so::smoothed_mode);
        write16(o + ol::depth_layer, layer);
        so::place(o, screen_centre_x, screen_centre_y);
        so::zoom(o, banner::first_zoom);
        write8(o + mo::counter, 0);
        if (waits) {
            so::set_state(o, banner::waiting);
            return;
        }
        [[fallthrough]];
    case banner::waiting:
        // A banner without a wait falls in here with its state still set_up, so it skips the count
        // and starts growing in the same step.
        if (so::state_of(o) == banner::waiting) {
            const uint8_t count = (read8(o + mo::counter) + 1u) & banner::wait_wrap;
            write8(o + mo::counter, count);
            if (count != 0)
                return;
        }
        animation_start(animation);
        write16(o + ol::palette, palette);
        so::zoom(o, banner::first_zoom);
        so::set_state(o, banner::growing);
        [[fallthrough]];
    case banner::growing: {
        const uint16_t zoom = static_cast<uint16_t>(read16(o + ol::zoom_x) + banner::zoom_step);
        so::zoom(o, zoom);
        const uint8_t grown = read8(o + banner::grown) + 1u;
        write8(o + banner::grown, grown);
        // From a count of 0, the 14th step ends the growth at zoom 4 + 14 * 18 = 256.
        if (grown == banner::grow_steps)
            so::set_state(o, banner::shown);
        draw_object();
        return;
    }
    default:
        if (blinks) {
            const uint8_t b = read8(o + banner::blink);
            write8(o + banner::blink, b + 1u == banner::blink_period ? 0 : b + 1u);
            if (b >= banner::blink_shown)
                return;
        }
        draw_object();
        return;
    }
}
}  // namespace

void route_map_wait_banner_show() { banner_show(true, 415, 653, 0, true); }
void game_over_banner_show() { banner_show(false, 414, 756, 42, false); }
