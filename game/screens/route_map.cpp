// The route map (30): its close-up start, the car marker driven along the legs the seat raced
// stage by stage with a sign at each stage end and a result line per stage, the zoom out to the
// whole map and the DJ, and the hand-over to the record check; with the depth from y its objects
// share. What the map starts is in route_map_markers.cpp (31-34), route_map_whole.cpp (35-38)
// and route_map_banners.cpp (39, 40).
#include "game/screens/route_map.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/video_setup.h"
#include "game/operator/lcd.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/road/car_radio.h"
#include "game/road/race_background.h"
#include "game/screens/route_map_parts.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
using namespace route_map_parts;

enum : uint8_t {
    map_set_up = 0, map_still = 1, map_waiting = 2, map_zooming_in = 3, map_legs_start = 4,
    leg_0 = 5, leg_0_moving = 6, leg_1_start = 7, leg_1_fork = 8, leg_1_stage_start = 9, leg_1_stage = 10,
    leg_start = 11, leg_fork = 12, leg_stage_start = 13, leg_stage = 14, map_pause = 15, map_zooming_out = 16,
    map_whole = 17, map_dj_first = 18, map_dj_second = 19, map_done = 20,
};

constexpr uint32_t scrolling_text = 0x5014;      // the LCD text while the map shows
constexpr uint16_t zoom_normal = 512;
constexpr uint16_t zoom_whole_start = 1024;
constexpr int16_t zoom_in_step = 32, zoom_out_step = 64;
constexpr uint8_t still_steps = 30, zoom_steps = 9, pause_steps = 60, whole_steps = 90;
constexpr uint16_t sea_shown = 0x7EE0;
constexpr uint8_t scroll_frozen = 255;           // screen_record +0xA7: the vertical blank keeps off the scroll
constexpr uint8_t landmark_count = 32;
constexpr int8_t leg_0_steps = 22, leg_1_fork_steps = 6, leg_1_stage_steps = 11, fork_steps = 10, stage_steps = 15;
constexpr int16_t leg_1_fork_speed = 8, leg_1_stage_speed = 5, stage_speed = 7, fork_rise = 4;
constexpr int16_t scroll_right_limit = 672, scroll_left_limit = 16;
constexpr uint8_t dj_whole_map = 56, dj_after_whole_map = 57;

// The register shadow that slot k of the map's register set names.
uint32_t shadow(const uint8_t *o, uint32_t k) { return read32(o + rm::register_set + 4 * k); }
int16_t get(const uint8_t *o, uint32_t k) { return static_cast<int16_t>(variable_read16(shadow(o, k))); }
void put(const uint8_t *o, uint32_t k, int32_t v) { variable_write16(shadow(o, k), static_cast<uint32_t>(v)); }
void put_pair(const uint8_t *o, uint32_t k, uint32_t word) { write_page_select(read32(o + rm::register_set + 4 * k), word); }
void put_zoom(const uint8_t *o, int32_t z)
{
    put(o, rg::zoom_x, z);
    put(o, rg::zoom_y, z);
}
// The map's scroll, and its second pair kept equal from the close-up on.
void put_scroll(const uint8_t *o, int32_t x, int32_t y)
{
    put(o, rg::scroll_x, x);
    put(o, rg::scroll_y, y);
    put(o, rg::second_scroll_x, x);
    put(o, rg::second_scroll_y, y);
}
// The overlay's scroll, its second pair kept equal.
void put_overlay_scroll(const uint8_t *o, int32_t x, int32_t y)
{
    put(o, rg::overlay_scroll_x, x);
    put(o, rg::overlay_scroll_y, y);
    put(o, rg::overlay_second_x, x);
    put(o, rg::overlay_second_y, y);
}
void move_scroll(const uint8_t *o, int32_t dx, int32_t dy)
{
    put_scroll(o, get(o, rg::scroll_x) + dx, get(o, rg::scroll_y) + dy);
    reload_video_registers();
}

// The map pans under the car marker: the scroll moves, and the origin its objects are measured
// from moves back by as much.
void pan(uint8_t *o, int32_t dx, int32_t dy)
{
    move_scroll(o, dx, dy);
    write16(o + rm::origin_x, static_cast<uint32_t>(origin_x(o) - dx));
    write16(o + rm::origin_y, static_cast<uint32_t>(origin_y(o) - dy));
}

// The leg figures: D the car's segment from the course start, S the segment count when it
// reached the current road's start, Lk that road's length and F the fork's.
int32_t car_segment() { return read16(work_ram(received_record_address(own_seat())) + lr::car_segment); }
int32_t road_start() { return read16(player_car + player_car_layout::road_start_reached); }
int32_t road_length()
{
    return read16(screen + sl::stage_lengths + 2 * read8(screen + screen_fields::stage_reached));
}
int32_t fork_length() { return read16(screen + sl::stage_length_extra); }

// A division by 0 is left out: the product stands.
int32_t divided(int32_t v, int32_t by) { return by == 0 ? v : v / by; }

void set_reached(uint8_t *o, int32_t v) { write8(o + rm::reached, static_cast<uint32_t>(v)); }
void set_part_steps(uint8_t *o, int32_t v) { write8(o + rm::part_steps, static_cast<uint32_t>(v)); }
// One step of a leg part; false once its steps are used up.
bool part_step(uint8_t *o) { return static_cast<int8_t>(count_down8(o + rm::part_steps)) >= 0; }
bool race_ended_in_leg() { return flag(rf::last_leg); }
bool stages_used_up(const uint8_t *o) { return read8(o + rm::stages_opened) == 0; }
void next_leg(uint8_t *o)
{
    count_down8(o + rm::stages_opened);
    write32(o + rm::leg, read32(o + rm::leg) + 1u);
}

void start_result_line(uint8_t *o)
{
    uint8_t *r = so::start_child(stage_result_line_number, o);
    write32(r + mo::result_leg, read32(o + rm::leg));
    if (stages_used_up(o))
        write8(r + mo::ended_here, 1);
}
void start_sign(uint8_t *o, uint8_t kind) { so::start_child(route_map_sign_number, o, kind); }

// A leg's fork part: its result line, and its steps; in the stage the race ended in, the marker
// position and the steps from the distance beyond the last road's end.
void fork_part_start(uint8_t *o, int32_t steps, uint8_t next)
{
    start_result_line(o);
    if (read8(o + rm::stage) != 0) {
        set_part_steps(o, steps);
    } else {
        const int32_t d = car_segment() - (road_start() + road_length());
        set_reached(o, divided(4 * d, fork_length()));
        set_part_steps(o, divided(steps * d, fork_length()));
        set_flags(rf::last_leg);
    }
    so::set_state(o, next);
}
// A leg's stage part; in the stage the race ended in, from the distance into the stage.
void stage_part_start(uint8_t *o, int32_t positions, int32_t steps, uint8_t next)
{
    if (stages_used_up(o)) {
        const int32_t d = car_segment() - road_start();
        set_reached(o, divided(positions * d, road_length()) + 4);
        set_part_steps(o, divided(steps * d, road_length()));
        set_flags(rf::last_leg);
    } else {
        set_part_steps(o, steps);
    }
    so::set_state(o, next);
}
// The fork part driven through: on to the stage part.
void fork_part_done(uint8_t *o, uint32_t direction, uint8_t next)
{
    clear_flags(rf::last_leg | direction);
    count_down8(o + rm::stage);
    so::set_state(o, next);
}

// Along x: left when the map's first branch is 1, else right.
void sideways(uint8_t *o, int16_t speed)
{
    if (read8(o + rm::first_branch) != 0) {
        set_flags(rf::going_left);
        pan(o, -speed, 0);
    } else {
        set_flags(rf::going_right);
        pan(o, speed, 0);
    }
}

void goal_check(uint8_t *o)
{
    if (goal_reached())
        start_sign(o, sign_goal);
    write8(o + rm::counter, pause_steps);
    so::set_state(o, map_pause);
}
void finish(uint8_t *o)
{
    set_flags(rf::legs_drawn);
    goal_check(o);
}

bool counted_out(uint8_t *o) { return count_down8(o + rm::counter) == 0; }

void zoom_in(uint8_t *o)
{
    put_zoom(o, get(o, rg::zoom_x) + zoom_in_step);
    reload_video_registers();
    if (!counted_out(o))
        return;
    put_pair(o, rg::map_pages, table_u32(route_map_close_up_pages_data, screen_index()));
    put_zoom(o, zoom_normal);
    put(o, rg::centre_x, 0);
    put(o, rg::centre_y, 0);
    const uint8_t branch = read8(o + rm::first_branch);
    put_scroll(o, table_s16(route_map_start_scroll_xs_data, branch), 140);
    reload_video_registers();
    write8(screen + sl::skip_scroll_update, scroll_frozen);
    so::start_child(route_map_car_number, o, so::player_car_model());
    set_flags(rf::legs_drawn);
    write16(o + rm::origin_x, screen_centre_x);
    write16(o + rm::origin_y, screen_centre_y);
    for (uint32_t k = 0; k < landmark_count; ++k)
        so::start_child(route_map_landmark_number, o, k);
    so::set_state(o, map_legs_start);
}

void zoom_out_start(uint8_t *o)
{
    const uint8_t branch = read8(o + rm::first_branch);
    put_pair(o, rg::map_pages, table_u32(route_map_routes_pages_data, screen_index()));
    put_zoom(o, zoom_whole_start);
    // the close-up's scroll taken to the whole map's scale, halved
    int16_t x = static_cast<int16_t>(get(o, rg::scroll_x) - (384 + 256 * branch));
    int16_t y = static_cast<int16_t>(get(o, rg::scroll_y) - 247);
    x = static_cast<int16_t>((x >> 1) + 464);
    y = static_cast<int16_t>((y >> 1) + 163);
    put(o, rg::centre_x, screen_centre_x);
    put(o, rg::centre_y, screen_centre_y);
    put_scroll(o, x, y);
    // the origin holds the zoom's eight steps to the whole map's scroll from here on
    const int16_t target = table_s16(route_map_whole_scroll_xs_data, branch);
    write16(o + rm::origin_x, static_cast<uint32_t>(static_cast<int16_t>(target - x) >> 3));
    write16(o + rm::origin_y, static_cast<uint32_t>(static_cast<int16_t>(screen_centre_y - y) >> 3));
    reload_video_registers();
    write8(screen + sl::skip_scroll_update, scroll_frozen);
    set_flags(rf::whole_map);
    write8(o + rm::counter, zoom_steps);
    so::set_state(o, map_zooming_out);
}

void zoom_out(uint8_t *o)
{
    put_zoom(o, get(o, rg::zoom_x) - zoom_out_step);
    move_scroll(o, origin_x(o), origin_y(o));
    if (!counted_out(o))
        return;
    put_zoom(o, zoom_normal);
    const int16_t x = table_s16(route_map_whole_scroll_xs_data, read8(o + rm::first_branch));
    put_scroll(o, x, screen_centre_y);
    put_pair(o, rg::overlay_pages, table_u32(route_map_world_pages_data, screen_index()));
    put_overlay_scroll(o, x - 136, screen_centre_y - 112);
    reload_video_registers();
    so::set_state(o, map_whole);
}

void whole_map(uint8_t *o)
{
    zeb_write16(read32(o + rm::sea_colour), 0);
    so::start_child(route_map_direction_sign_number, o);
    const uint32_t leg = read32(o + rm::leg);
    const uint32_t n = leg == rm::legs ? rm::legs : leg + 1;
    for (uint32_t a = 0; a < n; ++a) {
        uint8_t *l = so::start_child(route_map_leg_number, o, a);
        write8(l + mo::marker, read8(o + rm::reached));
    }
    start_dj_message(dj_whole_map);
    write8(o + rm::counter, whole_steps);
    so::set_state(o, map_dj_first);
}

// The legs' states, one routine each; a part that needs no wait runs on into the next.
void leg_0_begin(uint8_t *o)
{
    clear_flags(rf::legs_drawn);
    start_result_line(o);
    if (stages_used_up(o)) {
        // leg 0 is the first stage, with no fork part before it
        const int32_t d = car_segment();
        const int32_t length = read16(screen + sl::stage_lengths);
        set_reached(o, divided(8 * d, length));
        set_part_steps(o, divided(leg_0_steps * d, length));
        set_flags(rf::last_leg);
    } else {
        set_part_steps(o, leg_0_steps);
    }
    so::set_state(o, leg_0_moving);
}

void leg_0_move(uint8_t *o)
{
    if (part_step(o)) {
        set_flags(rf::map_up);
        return;
    }
    if (race_ended_in_leg())
        return finish(o);
    start_sign(o, sign_stage_end);
    clear_flags(rf::map_up);
    next_leg(o);
    so::set_state(o, leg_1_start);
}

void leg_1_stage_begin(uint8_t *o) { stage_part_start(o, 4, leg_1_stage_steps, leg_1_stage); }

void leg_1_fork_move(uint8_t *o)
{
    if (part_step(o))
        return sideways(o, leg_1_fork_speed);
    if (race_ended_in_leg())
        return finish(o);
    fork_part_done(o, rf::going_left | rf::going_right, leg_1_stage_start);
    leg_1_stage_begin(o);
}

void leg_1_begin(uint8_t *o)
{
    if (race_ended_in_leg())
        return finish(o);
    fork_part_start(o, leg_1_fork_steps, leg_1_fork);
    leg_1_fork_move(o);
}

void leg_1_stage_move(uint8_t *o)
{
    if (part_step(o))
        return sideways(o, leg_1_stage_speed);
    if (race_ended_in_leg())
        return finish(o);
    start_sign(o, sign_stage_end);
    clear_flags(rf::going_left | rf::going_right);
    next_leg(o);
    so::set_state(o, leg_start);
}

void leg_stage_begin(uint8_t *o) { stage_part_start(o, 8, stage_steps, leg_stage); }

void leg_fork_move(uint8_t *o)
{
    if (part_step(o)) {
        // up the map when the branch before this leg and the first branch differ
        const uint32_t b = branch_at(read32(o + rm::leg) - 1);
        if ((b == 0) != (read8(o + rm::first_branch) == 0)) {
            set_flags(rf::map_up);
            pan(o, 1, -fork_rise);
        } else {
            set_flags(rf::map_down);
            pan(o, -1, fork_rise);
        }
        return;
    }
    if (race_ended_in_leg())
        return finish(o);
    fork_part_done(o, rf::map_up | rf::map_down, leg_stage_start);
    leg_stage_begin(o);
}

void leg_begin(uint8_t *o)
{
    if (race_ended_in_leg())
        return finish(o);
    fork_part_start(o, fork_steps, leg_fork);
    leg_fork_move(o);
}

void leg_stage_move(uint8_t *o)
{
    if (part_step(o)) {
        const int16_t x = get(o, rg::scroll_x);
        if (read8(o + rm::first_branch) == 0) {
            set_flags(rf::going_right);
            if (x < scroll_right_limit)
                pan(o, stage_speed, 0);
            else
                set_flags(rf::scroll_limit);
        } else {
            set_flags(rf::going_left);
            if (x > scroll_left_limit)
                pan(o, -stage_speed, 0);
            else
                set_flags(rf::scroll_limit);
        }
        return;
    }
    if (race_ended_in_leg())
        return finish(o);
    clear_flags(rf::last_leg | rf::going_left | rf::going_right);
    next_leg(o);
    if (read32(o + rm::leg) == rm::legs)
        return finish(o);
    start_sign(o, sign_stage_end);
    so::set_state(o, leg_start);
}

void legs(uint8_t *o)
{
    switch (so::state_of(o)) {
    case leg_0: return leg_0_begin(o);
    case leg_0_moving: return leg_0_move(o);
    case leg_1_start: return leg_1_begin(o);
    case leg_1_fork: return leg_1_fork_move(o);
    case leg_1_stage_start: return leg_1_stage_begin(o);
    case leg_1_stage: return leg_1_stage_move(o);
    case leg_start: return leg_begin(o);
    case leg_fork: return leg_fork_move(o);
    case leg_stage_start: return leg_stage_begin(o);
    default: return leg_stage_move(o);  // leg_stage
    }
}

}  // namespace

void map_depth_from_y()
{
    uint8_t *o = current_object;
    const int16_t v = static_cast<int16_t>(read16(o + ol::screen_y) + 208u);
    const uint32_t layer = v < 8 ? 0 : v >= 3328 ? depth_layer_layout::count - 1 : static_cast<uint32_t>(v >> 3);
    write16(o + ol::depth_layer, layer);
}

void original_route_map_update()
{
    uint8_t *o = current_object;
    if (read32(screen + screen_lcd::new_text) == 0 && read32(screen + screen_lcd::text) == 0)
        write32(screen + screen_lcd::new_text, scrolling_text);
    const uint8_t s = screen_index();
    switch (so::state_of(o)) {
    case map_set_up: {
        write32(screen + rf::address, 0);
        const uint8_t *set = table_span(route_map_register_sets_data, uint64_t{rm::set_size} * s, rm::set_size);
        for (uint32_t k = 0; k < rm::register_count; ++k)
            write32(o + rm::register_set + 4 * k, read32(set + 4 * k));
        const uint8_t branch = first_branch();
        write8(o + rm::first_branch, branch);
        set_up_background(table_span(route_map_backgrounds_data, uint64_t{so::background_setup_size} * (2u * s + branch), so::background_setup_size));
        queue_palette(table_u32(route_map_background_palette_data, 0));
        so::set_state(o, map_still);
        return;
    }
    case map_still: {
        const uint32_t sea = table_u32(route_map_sea_colour_addresses_data, s);
        write32(o + rm::sea_colour, sea);
        zeb_write16(sea, 0);
        put_zoom(o, zoom_normal);
        put(o, rg::centre_x, screen_centre_x);
        put(o, rg::centre_y, screen_centre_y);
        put(o, rg::scroll_x, 384);
        put(o, rg::scroll_y, screen_centre_y);
        put(o, rg::second_scroll_x, 0x8C00);
        put(o, rg::second_scroll_y, screen_centre_y);
        put_overlay_scroll(o, 248, 0);
        reload_video_registers();
        write8(o + rm::counter, still_steps);
        so::set_state(o, map_waiting);
        return;
    }
    case map_waiting:
        if (!counted_out(o))
            return;
        put_pair(o, rg::overlay_pages, 0);
        zeb_write16(read32(o + rm::sea_colour), sea_shown);
        reload_video_registers();
        write8(o + rm::counter, zoom_steps);
        so::set_state(o, map_zooming_in);
        return;
    case map_zooming_in:
        return zoom_in(o);
    case map_legs_start:
        write8(o + rm::stage, read8(screen + screen_fields::stage_level));
        write8(o + rm::stages_opened, read8(player_car + player_car_layout::stages_opened));
        write32(o + rm::leg, 0);
        so::set_state(o, leg_0);
        return;
    case map_pause:
        if (counted_out(o))
            zoom_out_start(o);
        return;
    case map_zooming_out:
        return zoom_out(o);
    case map_whole:
        return whole_map(o);
    case map_dj_first:
    case map_dj_second:
        if (so::state_of(o) == map_dj_first && read32(screen + screen_lcd::face_script) == 0) {
            start_dj_message(dj_after_whole_map);
            so::set_state(o, map_dj_second);
        }
        if (counted_out(o)) {
            write8(screen + sl::play_step, so::play_step_record_check);
            so::start_child(route_map_wait_banner_number, o);
            so::set_state(o, map_done);
        }
        return;
    case map_done:
        return;
    default:
        return legs(o);
    }
}
