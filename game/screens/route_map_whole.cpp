// The whole route map's objects: each leg driven drawn as a line (35), the car on the leg the race
// ended in (36), the checkpoints and finish flag (37) and the direction sign (38).
#include "game/screens/route_map.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "game/screens/route_map_parts.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
using namespace route_map_parts;

constexpr uint8_t frame_full_leg = 7, frame_full_fork_leg = 11;
constexpr uint8_t finish_marker = 11;
constexpr uint16_t leg_palette = 721;
constexpr int16_t whole_map_y_shift = 107;
constexpr uint32_t first_fork_places = 8, fork_places = 12;   // car places a leg variant
// The highest marker a car within its leg is given: 8 positions over the first stage; 4 over
// a fork part, then 4 (first fork leg) or 8 (the others) over the stage after it.
constexpr uint32_t start_leg_last_marker = 8, first_fork_leg_last_marker = 4 + 4, fork_leg_last_marker = 4 + 8;

// The whole map's objects stand shifted by the first branch's x shift and by 107 down.
int16_t whole_map_x_shift() { return table_s16(route_map_direction_x_shifts_data, first_branch()); }
// A leg past the first fork is drawn by the first branch and the branch taken into it.
uint32_t fork_leg_variant(uint32_t leg) { return 2u * first_branch() + branch_at(leg - 1); }
// A leg past the first fork starts at the stage decided at the fork before it.
uint8_t leg_stage(uint32_t leg) { return read8(screen + rs::next_stage_decided + leg - 2); }
}  // namespace

void route_map_leg_show()
{
    uint8_t *o = current_object;
    if (so::state_of(o) != 0) {
        draw_object();
        return;
    }
    const uint8_t *map = so::parent_of(o);
    const uint32_t a = read8(o + mo::leg_number);
    const uint8_t m = read8(o + mo::marker);
    // the leg the race ended in shows the marker's part and the car where it stopped
    bool car = read32(map + rm::leg) == a;
    const uint8_t with_car = m == 0 ? 0 : m - 1u;
    uint8_t full = frame_full_leg;
    uint16_t animation = 774, layer = 399;
    int32_t x = -9, y = 43;
    if (a == 1) {
        animation = so::table_u16(route_map_first_fork_leg_animations_data, first_branch());
        layer = 398;
        x = y = 0;
    } else if (a > 1) {
        animation = so::table_u16(route_map_fork_leg_animations_data, fork_leg_variant(a));
        layer = static_cast<uint16_t>(398 + a);
        const uint8_t stage = leg_stage(a);
        x = table_s16(route_map_stage_xs_data, stage);
        y = table_s16(route_map_stage_ys_data, stage);
        full = frame_full_fork_leg;
        car = car || a == rm::legs - 1;
    }
    so::set_look(o, so::on_screen_mode, layer, animation, leg_palette);
    so::place(o, x + whole_map_x_shift(), y + whole_map_y_shift);
    if (a != 0)
        so::start_child(route_map_checkpoint_number, o);
    uint8_t frame = car ? with_car : full;
    if (a == rm::legs - 1 && goal_reached()) {
        write8(so::start_child(route_map_checkpoint_number, o) + mo::marker, 1);
        write8(o + mo::marker, finish_marker);
        frame = finish_marker;
    }
    if (car)
        so::start_child(route_map_leg_car_number, o);
    write8(o + ol::frame, frame);
    so::set_state(o, 1);
}

void route_map_leg_car_show()
{
    uint8_t *o = current_object;
    if (so::state_of(o) == 0) {
        const uint8_t *leg = so::parent_of(o);
        const uint32_t l = read8(leg + mo::leg_number);
        const uint32_t m = read8(leg + mo::marker);
        // a race that ended short of a fork part leaves a marker from a negative distance: past
        // every place the leg has, where the game read beyond its table; the car has no place
        // on the leg then, so it shows nothing and stays where it is. A car that drove a fork
        // leg's stage to its very end is given the marker one past the leg's last place, where
        // the game took the next variant's first place (or read past the table): it stands at
        // the leg's last place.
        if (m > (l == 0 ? start_leg_last_marker : l == 1 ? first_fork_leg_last_marker : fork_leg_last_marker))
            return;
        car_look(o, so::on_screen_mode, 404, so::player_car_model());
        so::zoom(o, 64);
        const uint8_t *r;
        int32_t x = 0, y = 0;
        if (l == 0) {
            r = table_span(route_map_start_leg_car_places_data, uint64_t{mo::place_size} * m, mo::place_size);
        } else if (l == 1) {
            r = table_span(route_map_first_fork_leg_car_places_data,
                           uint64_t{mo::place_size} * (first_fork_places * first_branch() + std::min(m, first_fork_places - 1)),
                           mo::place_size);
        } else {
            r = table_span(route_map_fork_leg_car_places_data,
                           uint64_t{mo::place_size} * (fork_places * fork_leg_variant(l) + std::min(m, fork_places - 1)),
                           mo::place_size);
            const uint8_t stage = leg_stage(l);
            x = table_s16(route_map_stage_xs_data, stage);
            y = table_s16(route_map_stage_ys_data, stage);
        }
        so::place(o, read16s(r) + x + whole_map_x_shift(), read16s(r + 2) + y + whole_map_y_shift);
        write8(o + ol::frame, read8(r + 4));
        so::set_state(o, 1);
    }
    draw_object();
}

void route_map_checkpoint_show()
{
    uint8_t *o = current_object;
    const uint8_t kind = read8(o + mo::marker);
    if (so::state_of(o) == 0) {
        const uint8_t *leg = so::parent_of(o);
        sign_look(o, 404, kind);
        int32_t x = so::x_of(leg), y = so::y_of(leg) - 6;
        if (kind == sign_goal) {
            const uint32_t k = fork_leg_variant(rm::legs - 1);
            x += table_s16(route_map_finish_x_offsets_data, k);
            y += table_s16(route_map_finish_y_offsets_data, k);
        }
        so::place(o, x, y);
        so::set_state(o, 1);
    }
    if (kind == sign_goal) {
        if (blink_shown(o))
            draw_object();
        return;
    }
    animation_advance();
    draw_object();
}

void route_map_direction_sign_show()
{
    uint8_t *o = current_object;
    switch (so::state_of(o)) {
    case 0:
        so::set_look(o, so::smoothed_mode, 413, 57, 103);
        so::place(o, whole_map_x_shift(), 280);
        so::set_state(o, 1);
        return;
    case 1:
        so::move(o, 0, -2);
        if (so::y_of(o) == 222)
            so::set_state(o, 2);
        break;
    default:
        break;
    }
    const uint8_t count = read8(o + mo::counter) + 1u;
    write8(o + mo::counter, count);
    write16(o + ol::palette, 103u + ((count >> 2) & 3u));
    draw_object();
}
