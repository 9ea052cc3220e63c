// The side map: set up again whenever screen 1's first branch changes the half of the world
// shown; each frame the shown progress walks the route's legs from the start to place the car,
// the map and the signs.
#include "console/side_map.h"

#include "asset_system/game_tables.h"
#include "console/console_records.h"
#include "console/menu_drawing.h"
#include "console/route_map_registers.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/video_setup.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "game/screens/route_map_parts.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

// Kept from frame to frame. It starts all zero, so shown is 0 and the first wanted frame goes
// through set_up.
side_record side;

namespace {
namespace ol = object_layout;
namespace sl = screen_layout;
namespace so = screen_object;
namespace rg = route_map_registers;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace pc = player_car_layout;
namespace mo = route_map_object_layout;

constexpr uint32_t map_number = console_object_base + 5;
constexpr uint32_t car_number = console_object_base + 6;
constexpr uint32_t sign_number = console_object_base + 7;
constexpr uint32_t landmark_count = 32;
constexpr uint16_t sea_shown = 0x7EE0;
constexpr uint8_t scroll_frozen = 0xFF;
constexpr uint32_t step = 256;                 // a route step in progress units
constexpr uint32_t goal_leg = route_leg_count - 1;
constexpr uint32_t last_level = 5;
constexpr uint32_t fork_road = 31;             // the stage length table's entry for the fork road
constexpr int32_t right_end = 672, left_end = 16;  // the scroll's ends for halves 0 and 1
constexpr uint16_t sign_zoom = 0x100;
constexpr uint16_t sign_layer = 405;
constexpr int32_t sign_from_x = 160, sign_from_y = 104;
enum : uint8_t { facing_up = 12, facing_up_left = 6, facing_left = 4, facing_right = 9 };

// Screen 1's record and its player car, read from screen 2.
uint8_t *first() { return work_ram(screen_records[0]); }
uint8_t *first_car() { return first() + pc::screen_offset; }
uint32_t first_branch(uint32_t fork) { return read8(first() + rs::fork_side + fork); }

// Until the first stage end is decided the answer is 0, whatever the fork byte holds. A branch to
// the other side then changes the answer, which makes console_side_map_frame set the map up again.
uint32_t wanted_half()
{
    return read8(first() + rs::stage_ends_decided) >= 1 && first_branch(0) != 0 ? 1 : 0;
}

using route_map_parts::table_u32;

void set_up(uint32_t half)
{
    // Only a map that was hidden starts from the beginning with a fade. When just the half
    // changes, progress is kept and the car does not travel its route again.
    if (!side.shown) {
        side.progress = 0;
        start_fade(1);
    }
    side.shown = 1;
    side.half = static_cast<int32_t>(half);
    clear_objects();
    reset_tile_layers();
    clear_sprite_group_count();
    write32(screen + route_map_flags::address, 0);
    route_map_background(half, sea_shown);
    const uint32_t s = read8(screen + sl::index);
    console_page_select(route_map_register_address(rg::map_pages), table_u32(route_map_close_up_pages_data, s));
    console_page_select(route_map_register_address(rg::overlay_pages), 0);
    route_map_put(rg::zoom_x, 0x200);
    route_map_put(rg::zoom_y, 0x200);
    route_map_put(rg::centre_x, 0);
    route_map_put(rg::centre_y, 0);
    write8(screen + sl::skip_scroll_update, scroll_frozen);
    // The map object comes first because the car and the landmarks are started as its children.
    uint8_t *map = so::start_child(map_number, nullptr);
    side.map_object = work_ram_address(map);
    so::start_child(car_number, map, read8(first_car() + pc::car_model));
    for (uint32_t k = 0; k < landmark_count; ++k)
        so::start_child(route_map_landmark_number, map, static_cast<uint8_t>(k));
    // clear_objects has taken the old signs away, so the count returns to 0 and the next frame
    // starts a sign again for every stage end already passed.
    side.signs_started = 0;
    side.scroll_x = -1;
}

// Adds up the steps of the finished legs and the part c, 0 to 256, of the current one. Halfway
// through stage level 1 the leg is 2: legs 0 and 1 give 28 * 256 = 7168, and 11 steps at c = 128
// add 1408, so the target is 8576.
int32_t target()
{
    const uint32_t level = read8(first() + sf::stage_level);
    uint32_t o = level <= last_level ? 2 * level : goal_leg;
    const int32_t length = read16(first() + sl::stage_lengths + 2 * read8(first() + sf::stage_reached));
    const int32_t segment = read16(first_car() + pc::car_segment_number);
    // Distance driven since the current road began; level 0 counts from segment 0. Past the last
    // level it is set to the full length, which fills the goal leg.
    const int32_t d = level > last_level ? length : segment - (level ? read16(first_car() + pc::road_start_reached) : 0);
    const int32_t p = std::max(d, 0);
    int32_t c;
    // The goal leg has no fork road after it, so driving past its length stays in this branch and
    // is cut to 256 below.
    if (o == goal_leg || d <= length) {
        c = length == 0 ? 0 : p * 256 / length;
    } else {
        const int32_t fork = read16(first() + sl::stage_lengths + 2 * fork_road);
        c = fork == 0 ? 256 : (p - length) * 256 / fork;
        // While this stage's end is undecided the marker waits at the start of the fork leg,
        // because walk needs the chosen branch to know which way to go.
        if (level >= read8(first() + rs::stage_ends_decided))
            c = 0;
        o = 2 * level + 1;
    }
    c = std::min(c, 256);
    int32_t steps = 0;
    for (uint32_t i = 0; i < o; ++i)
        steps += legs[i].steps;
    return static_cast<int32_t>(step) * steps + legs[o].steps * c;
}

// Rounds 1/256 units to the nearest whole one. A full step at slope 4 gives 4 * 256 = 1024, hence
// 4.
int32_t rounded(int32_t v) { return (v + 128) >> 8; }

// Rebuilds every place from progress alone, starting over each frame, so rounding errors cannot
// pile up over time. At progress 1280, five full steps of leg 0, the car has gone from (140, 195)
// to (145, 175).
void walk(int32_t &scroll_x, int32_t &scroll_y)
{
    side.map_x = 160;
    side.map_y = 112;
    side.car_x = 140;
    side.car_y = 195;
    side.car_direction = facing_up;
    scroll_y = 140;
    scroll_x = so::table_s16(route_map_start_scroll_xs_data, static_cast<uint32_t>(side.half));
    side.signs_found = 0;
    int32_t t = side.progress;
    for (uint32_t i = 0; i < route_leg_count && t > 0; ++i) {
        const route_leg &leg = legs[i];
        uint32_t left = leg.steps;
        int32_t n = 0, before = 0;
        do {
            n = std::min<int32_t>(t, step);
            before = t;
            // A last, partial step takes t below zero, which ends both loops.
            t -= step;
            --left;
            const int32_t a = rounded(leg.slope * n);
            switch (leg.kind) {
            case 0:
                side.car_y -= a;
                side.car_x += rounded(n);
                side.car_direction = facing_up;
                break;
            case 2: {
                // The same branch turns opposite ways on the two halves, so it is compared with
                // the half. Scroll and map object move by equal and opposite amounts, while the
                // car's own place stays put.
                const bool f = (first_branch(i / 2) == 0) == (side.half != 0);
                const int32_t b = rounded(n), sign = f ? -1 : 1;
                scroll_y += sign * a;
                side.map_y -= sign * a;
                scroll_x -= sign * b;
                side.map_x += sign * b;
                side.car_direction = f ? facing_up : facing_up_left;
                break;
            }
            default: {
                const int32_t m = side.half == 1 ? -a : a;
                // On legs of kind 3 the map slides under a still car until the scroll reaches its
                // end, 672 for half 0 or 16 for half 1. From then on the car itself moves.
                const bool at_end = side.half == 0 ? scroll_x >= right_end : scroll_x <= left_end;
                if (leg.kind == 3 && at_end) {
                    side.car_x += m;
                } else {
                    side.map_x -= m;
                    scroll_x += m;
                }
                side.car_direction = side.half == 1 ? facing_left : facing_right;
                break;
            }
            }
        } while (left > 0 && before > static_cast<int32_t>(step));
        // A sign needs an even leg walked to its very end, with a full last step. Leg 0 has 22
        // steps, so its sign appears at progress 5632; at 5600 the last step is only 224 and there
        // is none yet.
        if (i % 2 == 0 && i != goal_leg && left == 0 && n == static_cast<int32_t>(step) &&
            side.signs_found < static_cast<int32_t>(side_sign_most)) {
            side.sign_x[side.signs_found] = side.map_x;
            side.sign_y[side.signs_found] = side.map_y;
            ++side.signs_found;
        }
    }
}
}  // namespace

// Returns 0 while the map stays hidden, 2 in the one frame that takes it down, and 1 while it is
// shown.
int32_t console_side_map_frame(bool wanted)
{
    if (!wanted) {
        if (!side.shown)
            return 0;
        side.shown = 0;
        clear_objects();
        return 2;
    }
    const uint32_t half = wanted_half();
    if (!side.shown || static_cast<int32_t>(half) != side.half)
        set_up(half);

    const int32_t goal = target();
    // The shown progress moves by at most one route step a frame and never backwards: a target of
    // 7168 takes 28 frames from 0, and a lower target leaves the marker where it is.
    if (goal > side.progress)
        side.progress += std::min<int32_t>(goal - side.progress, step);

    int32_t scroll_x = 0, scroll_y = 0;
    walk(scroll_x, scroll_y);
    if (scroll_x != side.scroll_x || scroll_y != side.scroll_y) {
        side.scroll_x = scroll_x;
        side.scroll_y = scroll_y;
        route_map_put(rg::scroll_x, scroll_x);
        route_map_put(rg::second_scroll_x, scroll_x);
        route_map_put(rg::scroll_y, scroll_y);
        route_map_put(rg::second_scroll_y, scroll_y);
        route_map_registers_changed();
    }
    uint8_t *map = work_ram(side.map_object);
    so::place(map, side.map_x, side.map_y);

    // Starts only signs not started before. The offset is measured from the map's place when the
    // stage end was reached: the first is found at (160, 112), giving (0, -8), so the sign stands
    // at (160, 104) and then moves with the map.
    for (; side.signs_started < side.signs_found; ++side.signs_started) {
        uint8_t *s = so::start_child(sign_number, map);
        write16(s + mo::offset_x, static_cast<uint32_t>(sign_from_x - side.sign_x[side.signs_started]));
        write16(s + mo::offset_y, static_cast<uint32_t>(sign_from_y - side.sign_y[side.signs_started]));
    }
    return 1;
}

bool console_side_map_running() { return side.shown != 0; }

void console_side_map_car(int32_t &x, int32_t &y)
{
    x = side.car_x;
    y = side.car_y;
}

// Nothing is left to do here, since console_side_map_frame places the map object each frame.
void side_map_update() {}

void side_map_car_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == 0) {
        const uint32_t model = read8(o + ol::list_index) & 7u;
        route_map_parts::car_look(o, so::smoothed_mode, 0, model);
        so::zoom(o, route_map_car_zoom);
        so::set_state(o, 1);
    }
    // The place must be set before the depth is taken from y, and both before drawing.
    so::place(o, side.car_x, side.car_y);
    write8(o + ol::frame, side.car_direction);
    map_depth_from_y();
    draw_object();
}

void side_map_sign_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == 0) {
        route_map_parts::sign_look(o, sign_layer, route_map_parts::sign_stage_end);
        so::zoom(o, sign_zoom);
        so::set_state(o, 1);
    }
    const uint8_t *map = so::parent_of(o);
    // The offsets are read as signed 16-bit values, since a sign may lie left of or above the
    // map's place.
    so::place(o, read16s(o + mo::offset_x) + so::x_of(map), read16s(o + mo::offset_y) + so::y_of(map));
    animation_advance();
    draw_object();
}
