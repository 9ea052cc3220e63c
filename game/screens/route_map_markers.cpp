// The route map's close-up objects: the car marker (31), the stage-end and goal signs (32), the
// landmarks (33) and the stage result lines (34).
#include "game/screens/route_map.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/text.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/screens/name_entry.h"
#include "game/screens/route_map_parts.h"
#include "game/screens/screen_objects.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
using namespace route_map_parts;

constexpr uint8_t big_digit_draw_mode = 8;
constexpr uint32_t landmark_blinks = 12;   // in a landmark's record: nonzero, it blinks

// Placed on the map: at the origin plus the object's offset.
void place_on_map(uint8_t *o)
{
    const uint8_t *map = so::parent_of(o);
    so::place(o, origin_x(map) + read16s(o + mo::offset_x), origin_y(map) + read16s(o + mo::offset_y));
}
void set_offset(uint8_t *o, int32_t x, int32_t y)
{
    write16(o + mo::offset_x, static_cast<uint32_t>(x));
    write16(o + mo::offset_y, static_cast<uint32_t>(y));
}
// A result text record at the board address: {u16 colour, characters ended by 0}.
void draw_result_text(uint32_t x, uint32_t y, uint32_t record)
{
    draw_text_at(y << 16 | x, data_read16(record), record + 2);
}
}  // namespace

void route_map_car_update()
{
    uint8_t *o = current_object;
    const uint8_t *map = so::parent_of(o);
    if (so::state_of(o) == 0) {
        const uint8_t m = read8(o + mo::kind);
        car_look(o, so::smoothed_mode, 50, m);
        so::place(o, 140, 195);
        so::zoom(o, 80);
        write8(o + ol::frame, 12);
        so::set_state(o, 1);
        draw_object();
        return;
    }
    if (flag(rf::whole_map)) {
        so::end(o);
        return;
    }
    if (so::state_of(o) == 1) {
        if (read32(map + rm::leg) != 0) {
            so::set_state(o, 2);
        } else if (!flag(rf::legs_drawn)) {
            // leg 0 climbs the map from the start
            so::move(o, 1, -4);
            map_depth_from_y();
        }
        draw_object();
        return;
    }
    if (!flag(rf::legs_drawn)) {
        const bool at_limit = flag(rf::scroll_limit);
        if (flag(rf::going_right)) {
            write8(o + ol::frame, 9);
            if (at_limit)
                so::move(o, 7, 0);
        } else if (flag(rf::going_left)) {
            write8(o + ol::frame, 4);
            if (at_limit)
                so::move(o, -7, 0);
        } else if (flag(rf::map_down)) {
            write8(o + ol::frame, 6);
        } else if (flag(rf::map_up)) {
            write8(o + ol::frame, 12);
        }
    }
    map_depth_from_y();
    draw_object();
}

void route_map_sign_update()
{
    uint8_t *o = current_object;
    const uint8_t *map = so::parent_of(o);
    const uint8_t kind = read8(o + mo::kind);
    switch (so::state_of(o)) {
    case 0:
        sign_look(o, 405, kind);
        set_offset(o, screen_centre_x - origin_x(map), screen_centre_y - origin_y(map) - 8);
        if (kind == sign_goal) {
            so::set_state(o, 2);
            return;
        }
        so::set_state(o, 1);
        place_on_map(o);
        draw_object();
        return;
    case 1:
        if (flag(rf::whole_map)) {
            so::end(o);
            return;
        }
        place_on_map(o);
        draw_object();
        return;
    default: {
        if (flag(rf::whole_map)) {
            so::end(o);
            return;
        }
        // the game took any stage here: one outside the goal stages read before or past the
        // table; such a stage has no goal to show, so the sign stays hidden where it is
        const uint32_t goal = read8(screen + screen_fields::stage_reached) - record_screen_layout::goal_stage_first;
        if (goal >= course_record_layout::count)
            return;
        const int16_t x = table_s16(route_map_goal_xs_data, goal);
        write16(o + mo::offset_x, static_cast<uint16_t>(x));
        so::place(o, origin_x(map) + x, 92);
        if (blink_shown(o))
            draw_object();
        return;
    }
    }
}

void original_route_map_landmark_update()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == 0) {
        const uint8_t *r = table_span(route_map_landmarks_data,
                                      uint64_t{mo::landmark_size} * (mo::landmarks_per_branch * first_branch() + read8(o + mo::kind)),
                                      mo::landmark_size);
        // a landmark's record starts as a picture record does, its x and y from the origin
        namespace pic = so::picture_record;
        so::set_look(o, so::smoothed_mode, 0, read16(r + pic::animation), read16(r + pic::palette));
        so::zoom(o, read16(r + pic::zoom_x), read16(r + pic::zoom_y));
        set_offset(o, read16s(r + pic::x), read16s(r + pic::y));
        write8(o + mo::kind, read8(r + landmark_blinks));
        place_on_map(o);
        map_depth_from_y();
        draw_object();
        so::set_state(o, 1);
        return;
    }
    if (flag(rf::whole_map)) {
        so::end(o);
        return;
    }
    place_on_map(o);
    if (read8(o + mo::kind) != 0) {
        const uint8_t toggle = read8(o + mo::counter) ^ 1u;
        write8(o + mo::counter, toggle);
        if (toggle != 0)
            return;
    }
    map_depth_from_y();
    animation_advance();
    draw_object();
}

void stage_result_line_draw()
{
    uint8_t *o = current_object;
    if (read8(work_ram(read32(screen + rs::group_copy)) + lr::group_count) < 2) {
        so::end(o);
        return;
    }
    const uint32_t l = read32(o + mo::result_leg);
    const uint32_t y = 64 + 16 * l;
    draw_result_text(168, y, address_outside(stage_result_labels_data) + 9 * l);
    if (read8(o + mo::ended_here) == 0) {
        // the places come from the race's events, kept to the table's eight records
        const uint8_t p = read8(screen + rs::checkpoint_seat_places + 8 * l + own_seat());
        if (p >= rs::group_most)
            return;
        draw_result_text(232, y, address_outside(stage_result_places_data) + 6 * p);
        return;
    }
    if (l == rm::legs - 1) {
        // the goal's leg: the final place in large digits
        const uint8_t p = read8(screen + rs::seat_places + own_seat());
        so::set_look(o, big_digit_draw_mode, 414, 4, p == 0 ? 65 : 66);
        write8(o + ol::frame, p);
        so::place(o, 240, 176);
        so::zoom(o, 352);
        draw_object();
        return;
    }
    draw_result_text(232, y, address_outside(stage_result_retire_data));
}
