// The five backdrop kinds share one start and one update; what differs is the horizontal rate
// (the near kinds move a quarter faster, as nearer things do), how the picture sits on the
// horizon, and what each does with its kind data. A backdrop started while the background is
// changing waits until it has once been off screen, so that it never pops up in view.
#include "game/road/backdrops.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "game/road/road_scene.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace rl = road_screen_layout;
namespace bd = backdrop_layout;
namespace df = backdrop_definition_layout;

enum class kind { far, near, landmark, flashing, translucent };

constexpr uint32_t far_update_number = 165;
constexpr uint32_t near_update_number = 167;
constexpr uint32_t landmark_update_number = 169;
constexpr uint32_t flashing_update_number = 170;
constexpr uint32_t translucent_update_number = 172;

// Ten bits, used as a mask: heading differences wrap within 0 to 1023, so a heading of 5 against a
// backdrop at 1020 gives 9, not -1015.
constexpr uint32_t heading_window = 0x3FF;
constexpr int32_t far_x = 672;
constexpr int32_t near_x = 800;
constexpr int32_t horizon_y = 255;
constexpr int32_t full_growth = 0x4000;     // the sine's top: the landmark at full size
constexpr uint16_t full_zoom = 0x100;

// The window of the off-screen test, around the centre column.
constexpr int32_t centre_column = 160;
constexpr int32_t right_edge = 160;
constexpr int32_t left_edge = -161;

// Besides the horizontal rate, this picks the vertical rule in place_on_horizon, so a kind added
// here changes in both ways.
bool moves_faster(kind k) { return k == kind::near || k == kind::landmark; }

void start(kind k, uint32_t update_number)
{
    uint8_t *o = current_object;
    // A waiting backdrop is moved and tested by update but not drawn until it has been found off
    // screen.
    write8(o + bd::state, read8(screen + rl::backdrops_start_visible) != 0 ? backdrop_shown : backdrop_waiting);
    write8(o + bd::leave, 0);
    const uint32_t d = read32(o + bd::parameter);
    write16(o + ol::palette, data_read16(d + df::palette));
    write16(o + bd::heading, data_read16(d + df::heading));
    write16(o + bd::height, data_read16(d + df::height));
    write16(o + bd::half_width, data_read16(d + df::half_width));
    write8(o + ol::draw_mode, backdrop_draw_mode);
    write16(o + ol::depth_layer, k == kind::landmark ? 2 : 1);
    animation_start(data_read32(d + df::animation));
    // kind_data is one field with a meaning for each kind: a 16-bit segment number for the
    // landmark, the spare palette for the flashing kind, a byte step counter for the translucent
    // one. Far and near leave it alone.
    switch (k) {
    case kind::landmark:
        // Setting the origin back by the offset makes the landmark start partly grown. The
        // subtraction may wrap: segment 10 with offset 50 stores 65496, and at segment 20 grow
        // still gets 60.
        write16(o + bd::kind_data, read16(player_car + pc::view_segment_number) - data_read16(d + df::segment_offset));
        break;
    case kind::flashing: write16(o + bd::kind_data, backdrop_flashing_palette); break;
    case kind::translucent: write8(o + bd::kind_data, 0); break;
    default: break;
    }
    write32(o + ol::handler, update_number);
}

// The landmark grows along the sine's first quarter as the car comes nearer.
void grow(uint8_t *o)
{
    const uint32_t distance = (read16(player_car + pc::view_segment_number) - read16(o + bd::kind_data)) & 0xFFFF;
    // Halving the distance puts the quarter turn, table index 1024, at a distance of 2048. At 682
    // the index is 341, the sine about 0x2000 and the zoom about 0x80, half size.
    const int32_t s = static_cast<int16_t>(data_read16(address_outside(sine_table_data) + 2 * (distance / 2)));
    if (s < full_growth) {
        const uint32_t zoom = static_cast<uint32_t>(s >> 6);
        write16(o + ol::zoom_x, zoom);
        write16(o + ol::zoom_y, zoom);
        return;
    }
    write16(o + ol::zoom_x, full_zoom);
    write16(o + ol::zoom_y, full_zoom);
    // This state stops update from calling grow, so the size stays full even when the distance
    // runs past the sine's top.
    write8(o + bd::state, backdrop_full_size);
}

// Far kinds simply follow the background scroll. The faster kinds take the larger of that same row
// and road_top minus height, worked out as negated values so that the minimum picks it.
void place_on_horizon(uint8_t *o, kind k)
{
    const int32_t height = read16(o + bd::height);
    const int32_t scroll = read16s(screen + rl::background_scroll_y);
    if (!moves_faster(k)) {
        write16(o + ol::screen_y, static_cast<uint32_t>(height - scroll + horizon_y));
        return;
    }
    const int16_t below_road = static_cast<int16_t>(height - read16s(screen + rl::road_top));
    const int16_t below_scroll = static_cast<int16_t>(scroll - height - horizon_y);
    const int32_t f = std::min(below_road, below_scroll);
    // a dead band of one pixel against jitter
    const int32_t moved = read16s(o + ol::screen_y) + f;
    // The comparison is with the row last stored, so slow drift still gets through: from 175 a
    // target of 176 is ignored, but 177 is written.
    if (moved < -1 || moved > 1)
        write16(o + ol::screen_y, static_cast<uint32_t>(-f));
}

void update(kind k)
{
    uint8_t *o = current_object;
    // The request is latched, because the backdrop may still be in view when it comes and is only
    // acted on once off screen.
    write8(o + bd::leave, read8(o + bd::leave) | read8(screen + rl::backdrops_leave));
    uint32_t heading = read16(player_car + pc::camera_heading);
    if (read8(screen + rl::background_change) == 0)
        heading /= 4;   // all of it during a change, as the background layer moves
    const int32_t d = static_cast<int32_t>((heading - read16(o + bd::heading)) & heading_window);
    // Both formulas put the backdrop at the centre column, 160, when d is 512: 672 - 512, and 800
    // - (512 + 128). This must precede the off-screen tests, which read the new column.
    write16(o + ol::screen_x, static_cast<uint32_t>(moves_faster(k) ? near_x - (d + d / 4) : far_x - d));

    if (k == kind::flashing) {
        animation_advance();
        // Swapping the two palettes each step makes the flash; it goes on while the backdrop is
        // hidden.
        const uint32_t shown = read16(o + ol::palette);
        write16(o + ol::palette, read16(o + bd::kind_data));
        write16(o + bd::kind_data, shown);
    } else if (k == kind::translucent) {
        animation_advance();
        write8(o + bd::kind_data, read8(o + bd::kind_data) + 1u);
    }

    if (read8(o + bd::state) == backdrop_waiting) {
        if (!backdrop_off_screen())
            return;
        write8(o + bd::state, backdrop_shown);
    }
    if (backdrop_off_screen()) {
        if (read8(o + bd::leave) != 0)
            write8(o + ol::flags, 0);
        return;
    }
    // Growth pauses off screen, but the size comes from the distance, so it catches up on return.
    if (k == kind::landmark && read8(o + bd::state) == backdrop_shown)
        grow(o);
    place_on_horizon(o, k);
    // The counter is raised before this test, so the first step after a start is odd and not
    // drawn.
    if (k == kind::translucent && (read8(o + bd::kind_data) & 1) != 0)
        return;   // every other step
    draw_object();
}

}  // namespace

void backdrop_far_start()
{
    start(kind::far, far_update_number);
    backdrop_far_update();
}
void backdrop_far_update() { update(kind::far); }

void backdrop_near_start()
{
    start(kind::near, near_update_number);
    backdrop_near_update();
}
void backdrop_near_update() { update(kind::near); }

void backdrop_landmark_start()
{
    start(kind::landmark, landmark_update_number);
    backdrop_landmark_update();
}
void backdrop_landmark_update() { update(kind::landmark); }

void backdrop_flashing_start()
{
    start(kind::flashing, flashing_update_number);
    backdrop_flashing_update();
}
void backdrop_flashing_update() { update(kind::flashing); }

void backdrop_translucent_start()
{
    start(kind::translucent, translucent_update_number);
    backdrop_translucent_update();
}
void original_backdrop_translucent_update() { update(kind::translucent); }

// Tests the columns only, and the 16-bit casts turn stored negative columns back into signed ones.
// With a half width of 32, columns -32 to 352 count as on screen.
bool original_backdrop_off_screen()
{
    uint8_t *o = current_object;
    const int32_t x = static_cast<int16_t>(read16(o + ol::screen_x) - centre_column);
    const int32_t w = read16(o + bd::half_width);
    const int16_t leftmost = static_cast<int16_t>(x - w);
    const int16_t rightmost = static_cast<int16_t>(x + w - 1);
    if (leftmost <= right_edge && rightmost >= left_edge)
        return false;
    // More than a query: each off-screen result also clears the object's smoothed flag.
    write8(o + ol::flags, read8(o + ol::flags) & ~uint32_t{ol::smoothed});
    return true;
}
