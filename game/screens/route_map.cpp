// The route map (30) and what it starts: the car marker (31), the stage-end and goal signs
// (32), the landmarks (33), the stage result lines (34), and on the whole map the legs (35),
// the car on the leg the race ended in (36), the checkpoints and finish flag (37), the direction
// sign (38) and the wait banner (39); with the game over banner (40) of a lone player's time up.
#include "game/screens/route_map.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/operator/lcd.h"
#include "game/race/course_records.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/road/car_radio.h"
#include "game/road/race_background.h"
#include "game/screens/name_entry.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace so = screen_object;
namespace sl = screen_layout;
namespace ol = object_layout;
namespace rm = route_map_layout;
namespace rg = route_map_registers;
namespace rf = route_map_flags;
namespace mo = route_map_object_layout;
namespace rs = race_state_layout;
namespace lr = link_record_layout;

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
constexpr int16_t screen_centre_x = 160, screen_centre_y = 112;
constexpr uint8_t scroll_frozen = 255;           // screen_record +0xA7: the vertical blank keeps off the scroll
constexpr uint8_t landmark_count = 32;
constexpr int8_t leg_0_steps = 22, leg_1_fork_steps = 6, leg_1_stage_steps = 11, fork_steps = 10, stage_steps = 15;
constexpr int16_t leg_1_fork_speed = 8, leg_1_stage_speed = 5, stage_speed = 7, fork_rise = 4;
constexpr int16_t scroll_right_limit = 672, scroll_left_limit = 16;
constexpr uint8_t dj_whole_map = 56, dj_after_whole_map = 57;

constexpr uint8_t sprite_draw_mode = 10;
constexpr uint8_t leg_draw_mode = 0;
constexpr uint8_t big_digit_draw_mode = 8;
constexpr uint8_t sign_stage_end = 0, sign_goal = 1;
constexpr uint8_t frame_full_leg = 7, frame_full_fork_leg = 11;
constexpr uint8_t finish_marker = 11;
constexpr int16_t whole_map_y_shift = 107;

uint8_t seat() { return read8(screen + sl::link_seat); }
uint8_t first_branch() { return read8(screen + rs::fork_side); }
uint8_t branch_at(uint32_t fork) { return read8(screen + rs::fork_side + fork); }
uint32_t table_word(const uint8_t *table, uint32_t index) { return read32(table + 4 * index); }
uint16_t table_half(const uint8_t *table, uint32_t index) { return read16(table + 2 * index); }
int16_t table_s16(const uint8_t *table, uint32_t index) { return read16s(table + 2 * index); }

uint32_t flags() { return read32(screen + rf::address); }
bool flag(uint32_t bits) { return (flags() & bits) != 0; }
void set_flags(uint32_t bits) { write32(screen + rf::address, flags() | bits); }
void clear_flags(uint32_t bits) { write32(screen + rf::address, flags() & ~bits); }

void dirty() { world->v20E027 = 0xFF; }

// The register shadow that slot k of the map's register set names.
uint8_t *shadow(const uint8_t *o, uint32_t k) { return variable_at(read32(o + rm::register_set + 4 * k)); }
int16_t get(const uint8_t *o, uint32_t k) { return read16s(shadow(o, k)); }
void put(const uint8_t *o, uint32_t k, int32_t v) { write16(shadow(o, k), static_cast<uint32_t>(v)); }
void put_pair(const uint8_t *o, uint32_t k, uint32_t word)
{
    const uint32_t at = read32(o + rm::register_set + 4 * k);
    write16(variable_at(at), word & 0xFFFF);
    write16(variable_at(at + 2), word >> 16);
}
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
void move_scroll(const uint8_t *o, int32_t dx, int32_t dy)
{
    put_scroll(o, get(o, rg::scroll_x) + dx, get(o, rg::scroll_y) + dy);
    dirty();
}

int16_t origin_x(const uint8_t *map) { return read16s(map + rm::origin_x); }
int16_t origin_y(const uint8_t *map) { return read16s(map + rm::origin_y); }
void move_origin(uint8_t *o, int32_t dx, int32_t dy)
{
    write16(o + rm::origin_x, static_cast<uint32_t>(origin_x(o) + dx));
    write16(o + rm::origin_y, static_cast<uint32_t>(origin_y(o) + dy));
}


uint8_t car_model() { return read8(player_car + player_car_layout::car_model); }

// The car marker's look by car model, and a sign's or checkpoint's by its kind.
void car_look(uint8_t *o, uint8_t mode, uint16_t layer, uint32_t model)
{
    so::set_look(o, mode, layer, table_half(route_map_car_animations_data, model),
                 table_half(route_map_car_palettes_data, model));
}
void sign_look(uint8_t *o, uint16_t layer, uint32_t kind)
{
    so::set_look(o, sprite_draw_mode, layer, table_half(route_map_sign_animations_data, kind),
                 table_half(route_map_sign_palettes_data, kind));
}

// The leg figures: D the car's segment from the course start, S the segment count when it
// reached the current road's start, Lk that road's length and F the fork's.
int32_t car_segment() { return read16(work_ram(received_record_address(seat())) + lr::car_segment); }
int32_t road_start() { return read16(player_car + player_car_layout::road_start_reached); }
int32_t road_length()
{
    return read16(screen + sl::stage_lengths + 2 * read8(screen + screen_fields::start_road));
}
int32_t fork_length() { return read16(screen + sl::stage_length_extra); }

// A division by 0 is left out: the product stands.
int32_t divided(int32_t v, int32_t by) { return by == 0 ? v : v / by; }

void set_reached(uint8_t *o, int32_t v) { write8(o + rm::reached, static_cast<uint32_t>(v)); }
void set_part_steps(uint8_t *o, int32_t v) { write8(o + rm::part_steps, static_cast<uint32_t>(v)); }
// One step of a leg part; false once its steps are used up.
bool part_step(uint8_t *o)
{
    const int8_t left = static_cast<int8_t>(read8s(o + rm::part_steps) - 1);
    write8(o + rm::part_steps, static_cast<uint8_t>(left));
    return left >= 0;
}
bool race_ended_in_leg() { return flag(rf::last_leg); }
bool stages_used_up(const uint8_t *o) { return read8(o + rm::stages_opened) == 0; }
void decrement(uint8_t *o, uint32_t field) { write8(o + field, read8(o + field) - 1u); }
void next_leg(uint8_t *o)
{
    decrement(o, rm::stages_opened);
    write32(o + rm::leg, read32(o + rm::leg) + 1u);
}

void start_result_line(uint8_t *o)
{
    uint8_t *r = so::start_child(stage_result_line_number, o);
    write32(r + mo::result_leg, read32(o + rm::leg));
    if (stages_used_up(o))
        write8(r + mo::ended_here, 1);
}
void start_sign(uint8_t *o, uint8_t kind) { write8(so::start_child(route_map_sign_number, o) + mo::kind, kind); }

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
    write8(o + rm::state, next);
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
    write8(o + rm::state, next);
}
// The fork part driven through: on to the stage part.
void fork_part_done(uint8_t *o, uint32_t direction, uint8_t next)
{
    clear_flags(rf::last_leg | direction);
    decrement(o, rm::stage);
    write8(o + rm::state, next);
}

// Along x: left when the map's first branch is 1, else right.
void sideways(uint8_t *o, int16_t speed)
{
    if (read8(o + rm::first_branch) != 0) {
        set_flags(rf::going_left);
        move_scroll(o, -speed, 0);
        move_origin(o, speed, 0);
    } else {
        set_flags(rf::going_right);
        move_scroll(o, speed, 0);
        move_origin(o, -speed, 0);
    }
}

void goal_check(uint8_t *o)
{
    if (read8(work_ram(read32(screen + sl::own_race_copy)) + lr::goal_mark) != 0)
        start_sign(o, sign_goal);
    write8(o + rm::counter, pause_steps);
    write8(o + rm::state, map_pause);
}
void finish(uint8_t *o)
{
    set_flags(rf::legs_drawn);
    goal_check(o);
}

bool counted_out(uint8_t *o)
{
    const uint8_t left = read8(o + rm::counter) - 1u;
    write8(o + rm::counter, left);
    return left == 0;
}

void zoom_in(uint8_t *o)
{
    put_zoom(o, get(o, rg::zoom_x) + zoom_in_step);
    dirty();
    if (!counted_out(o))
        return;
    put_pair(o, rg::map_pages, table_word(route_map_close_up_pages_data, screen_index()));
    put_zoom(o, zoom_normal);
    put(o, rg::centre_x, 0);
    put(o, rg::centre_y, 0);
    const uint8_t branch = read8(o + rm::first_branch);
    put_scroll(o, table_s16(route_map_start_scroll_xs_data, branch), 140);
    dirty();
    write8(screen + sl::skip_scroll_update, scroll_frozen);
    write8(so::start_child(route_map_car_number, o) + mo::kind, car_model());
    set_flags(rf::legs_drawn);
    write16(o + rm::origin_x, screen_centre_x);
    write16(o + rm::origin_y, screen_centre_y);
    for (uint32_t k = 0; k < landmark_count; ++k)
        write8(so::start_child(route_map_landmark_number, o) + mo::kind, k);
    write8(o + rm::state, map_legs_start);
}

void zoom_out_start(uint8_t *o)
{
    const uint8_t branch = read8(o + rm::first_branch);
    put_pair(o, rg::map_pages, table_word(route_map_routes_pages_data, screen_index()));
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
    dirty();
    write8(screen + sl::skip_scroll_update, scroll_frozen);
    set_flags(rf::whole_map);
    write8(o + rm::counter, zoom_steps);
    write8(o + rm::state, map_zooming_out);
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
    put_pair(o, rg::overlay_pages, table_word(route_map_world_pages_data, screen_index()));
    put(o, rg::overlay_scroll_x, x - 136);
    put(o, rg::overlay_scroll_y, screen_centre_y - 112);
    put(o, rg::overlay_second_x, x - 136);
    put(o, rg::overlay_second_y, screen_centre_y - 112);
    dirty();
    write8(o + rm::state, map_whole);
}

void whole_map(uint8_t *o)
{
    zeb_write16(read32(o + rm::sea_colour), 0);
    so::start_child(route_map_direction_sign_number, o);
    const uint32_t leg = read32(o + rm::leg);
    const uint32_t n = leg == rm::legs ? rm::legs : leg + 1;
    for (uint32_t a = 0; a < n; ++a) {
        uint8_t *l = so::start_child(route_map_leg_number, o);
        write8(l + mo::leg_number, a);
        write8(l + mo::marker, read8(o + rm::reached));
    }
    start_dj_message(dj_whole_map);
    write8(o + rm::counter, whole_steps);
    write8(o + rm::state, map_dj_first);
}

void legs(uint8_t *o)
{
    switch (read8(o + rm::state)) {
    case leg_0:
        clear_flags(rf::legs_drawn);
        start_result_line(o);
        if (stages_used_up(o)) {
            const uint32_t d = static_cast<uint32_t>(car_segment());
            const uint32_t length = static_cast<uint32_t>(read16(screen + sl::stage_lengths));
            set_reached(o, static_cast<int32_t>(length == 0 ? d * 8 : d * 8 / length));
            set_part_steps(o, static_cast<int32_t>(length == 0 ? d * 22 : d * 22 / length));
            set_flags(rf::last_leg);
        } else {
            set_part_steps(o, leg_0_steps);
        }
        write8(o + rm::state, leg_0_moving);
        return;
    case leg_0_moving:
        if (part_step(o)) {
            set_flags(rf::map_up);
            return;
        }
        if (race_ended_in_leg())
            return finish(o);
        start_sign(o, sign_stage_end);
        clear_flags(rf::map_up);
        next_leg(o);
        write8(o + rm::state, leg_1_start);
        return;
    case leg_1_start:
        if (race_ended_in_leg())
            return finish(o);
        fork_part_start(o, leg_1_fork_steps, leg_1_fork);
        [[fallthrough]];
    case leg_1_fork:
        if (part_step(o))
            return sideways(o, leg_1_fork_speed);
        if (race_ended_in_leg())
            return finish(o);
        fork_part_done(o, rf::going_left | rf::going_right, leg_1_stage_start);
        [[fallthrough]];
    case leg_1_stage_start:
        return stage_part_start(o, 4, leg_1_stage_steps, leg_1_stage);
    case leg_1_stage:
        if (part_step(o))
            return sideways(o, leg_1_stage_speed);
        if (race_ended_in_leg())
            return finish(o);
        start_sign(o, sign_stage_end);
        clear_flags(rf::going_left | rf::going_right);
        next_leg(o);
        write8(o + rm::state, leg_start);
        return;
    case leg_start:
        if (race_ended_in_leg())
            return finish(o);
        fork_part_start(o, fork_steps, leg_fork);
        [[fallthrough]];
    case leg_fork:
        if (part_step(o)) {
            // up the map when the branch before this leg and the first branch differ
            const uint32_t b = branch_at(read32(o + rm::leg) - 1);
            if ((b == 0) != (read8(o + rm::first_branch) == 0)) {
                set_flags(rf::map_up);
                move_scroll(o, 1, -fork_rise);
                move_origin(o, -1, fork_rise);
            } else {
                set_flags(rf::map_down);
                move_scroll(o, -1, fork_rise);
                move_origin(o, 1, -fork_rise);
            }
            return;
        }
        if (race_ended_in_leg())
            return finish(o);
        fork_part_done(o, rf::map_up | rf::map_down, leg_stage_start);
        [[fallthrough]];
    case leg_stage_start:
        return stage_part_start(o, 8, stage_steps, leg_stage);
    default:  // leg_stage
        if (part_step(o)) {
            const int16_t x = get(o, rg::scroll_x);
            if (read8(o + rm::first_branch) == 0) {
                set_flags(rf::going_right);
                if (x < scroll_right_limit) {
                    move_scroll(o, stage_speed, 0);
                    move_origin(o, -stage_speed, 0);
                } else {
                    set_flags(rf::scroll_limit);
                }
            } else {
                set_flags(rf::going_left);
                if (x > scroll_left_limit) {
                    move_scroll(o, -stage_speed, 0);
                    move_origin(o, stage_speed, 0);
                } else {
                    set_flags(rf::scroll_limit);
                }
            }
            return;
        }
        if (race_ended_in_leg())
            return finish(o);
        clear_flags(rf::last_leg | rf::going_left | rf::going_right);
        next_leg(o);
        if (read32(o + rm::leg) == rm::legs) {
            set_flags(rf::legs_drawn);
            return goal_check(o);
        }
        start_sign(o, sign_stage_end);
        write8(o + rm::state, leg_start);
        return;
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
    switch (read8(o + rm::state)) {
    case map_set_up: {
        write32(screen + rf::address, 0);
        const uint8_t *set = route_map_register_sets_data + rm::set_size * s;
        for (uint32_t k = 0; k < rm::register_count; ++k)
            write32(o + rm::register_set + 4 * k, read32(set + 4 * k));
        const uint8_t branch = first_branch();
        write8(o + rm::first_branch, branch);
        set_up_background(route_map_backgrounds_data + so::background_setup_size * (2u * s + branch));
        queue_palette(table_word(route_map_background_palette_data, 0));
        write8(o + rm::state, map_still);
        return;
    }
    case map_still: {
        const uint32_t sea = table_word(route_map_sea_colour_addresses_data, s);
        write32(o + rm::sea_colour, sea);
        zeb_write16(sea, 0);
        put_zoom(o, zoom_normal);
        put(o, rg::centre_x, screen_centre_x);
        put(o, rg::centre_y, screen_centre_y);
        put(o, rg::scroll_x, 384);
        put(o, rg::scroll_y, screen_centre_y);
        put(o, rg::second_scroll_x, 0x8C00);
        put(o, rg::second_scroll_y, screen_centre_y);
        put(o, rg::overlay_scroll_x, 248);
        put(o, rg::overlay_scroll_y, 0);
        put(o, rg::overlay_second_x, 248);
        put(o, rg::overlay_second_y, 0);
        dirty();
        write8(o + rm::counter, still_steps);
        write8(o + rm::state, map_waiting);
        return;
    }
    case map_waiting:
        if (!counted_out(o))
            return;
        put_pair(o, rg::overlay_pages, 0);
        zeb_write16(read32(o + rm::sea_colour), sea_shown);
        dirty();
        write8(o + rm::counter, zoom_steps);
        write8(o + rm::state, map_zooming_in);
        return;
    case map_zooming_in:
        return zoom_in(o);
    case map_legs_start:
        write8(o + rm::stage, read8(screen + screen_fields::start_road_first));
        write8(o + rm::stages_opened, read8(player_car + player_car_layout::stages_opened));
        write32(o + rm::leg, 0);
        write8(o + rm::state, leg_0);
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
        if (read8(o + rm::state) == map_dj_first && read32(screen + screen_lcd::face_script) == 0) {
            start_dj_message(dj_after_whole_map);
            write8(o + rm::state, map_dj_second);
        }
        if (counted_out(o)) {
            write8(screen + sl::play_step, so::play_step_record_check);
            so::start_child(route_map_wait_banner_number, o);
            write8(o + rm::state, map_done);
        }
        return;
    case map_done:
        return;
    default:
        return legs(o);
    }
}

void route_map_car_update()
{
    uint8_t *o = current_object;
    const uint8_t *map = so::parent_of(o);
    if (read8(o + mo::state) == 0) {
        const uint8_t m = read8(o + mo::kind);
        car_look(o, sprite_draw_mode, 50, m);
        so::place(o, 140, 195);
        so::zoom(o, 80);
        write8(o + ol::frame, 12);
        write8(o + mo::state, 1);
        draw_object();
        return;
    }
    if (flag(rf::whole_map)) {
        so::end(o);
        return;
    }
    if (read8(o + mo::state) == 1) {
        if (read32(map + rm::leg) != 0) {
            write8(o + mo::state, 2);
        } else if (!flag(rf::legs_drawn)) {
            // leg 0 climbs the map from the start
            so::place(o, so::x_of(o) + 1, so::y_of(o) - 4);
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
                so::place(o, so::x_of(o) + 7, so::y_of(o));
        } else if (flag(rf::going_left)) {
            write8(o + ol::frame, 4);
            if (at_limit)
                so::place(o, so::x_of(o) - 7, so::y_of(o));
        } else if (flag(rf::map_down)) {
            write8(o + ol::frame, 6);
        } else if (flag(rf::map_up)) {
            write8(o + ol::frame, 12);
        }
    }
    map_depth_from_y();
    draw_object();
}

namespace {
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
// Shown while bit 2 of a count falling each step is set: 4 steps on, 4 off.
bool blink_shown(uint8_t *o)
{
    const uint8_t count = read8(o + mo::counter) - 1u;
    write8(o + mo::counter, count);
    return (count & 4) != 0;
}
}  // namespace

void route_map_sign_update()
{
    uint8_t *o = current_object;
    const uint8_t *map = so::parent_of(o);
    const uint8_t kind = read8(o + mo::kind);
    switch (read8(o + mo::state)) {
    case 0:
        sign_look(o, 405, kind);
        set_offset(o, screen_centre_x - origin_x(map), screen_centre_y - origin_y(map) - 8);
        if (kind == sign_goal) {
            write8(o + mo::state, 2);
            return;
        }
        write8(o + mo::state, 1);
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
        const uint32_t goal = read8(screen + screen_fields::start_road) - record_screen_layout::goal_stage_first;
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
    if (read8(o + mo::state) == 0) {
        const uint8_t *r = route_map_landmarks_data +
                           mo::landmark_size * (mo::landmarks_per_branch * first_branch() + read8(o + mo::kind));
        so::set_look(o, sprite_draw_mode, 0, read16(r + 0), read16(r + 2));
        write16(o + ol::zoom_x, read16(r + 4));
        write16(o + ol::zoom_y, read16(r + 6));
        set_offset(o, read16s(r + 8), read16s(r + 10));
        write8(o + mo::kind, read8(r + 12));
        place_on_map(o);
        map_depth_from_y();
        draw_object();
        write8(o + mo::state, 1);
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
    const uint32_t label = address_outside(stage_result_labels_data) + 9 * l;
    draw_text_at(y << 16 | 168, read16(data_at(label)), label + 2);
    if (read8(o + mo::ended_here) == 0) {
        // the places come from the race's events, kept to the table's eight records
        const uint8_t p = read8(screen + rs::checkpoint_seat_places + 8 * l + seat());
        if (p >= rs::group_most)
            return;
        const uint32_t text = address_outside(stage_result_places_data) + 6 * p;
        draw_text_at(y << 16 | 232, read16(data_at(text)), text + 2);
        return;
    }
    if (l == rm::legs - 1) {
        // the goal's leg: the final place in large digits
        const uint8_t p = read8(screen + rs::seat_places + seat());
        so::set_look(o, big_digit_draw_mode, 414, 4, p == 0 ? 65 : 66);
        write8(o + ol::frame, p);
        so::place(o, 240, 176);
        so::zoom(o, 352);
        draw_object();
        return;
    }
    const uint32_t retire = address_outside(stage_result_retire_data);
    draw_text_at(y << 16 | 232, read16(data_at(retire)), retire + 2);
}

void route_map_leg_show()
{
    uint8_t *o = current_object;
    if (read8(o + mo::state) != 0) {
        draw_object();
        return;
    }
    const uint8_t *map = so::parent_of(o);
    const uint32_t a = read8(o + mo::leg_number);
    const uint8_t m = read8(o + mo::marker);
    const uint8_t branch = first_branch();
    // the leg the race ended in shows the marker's part and the car where it stopped
    bool car = read32(map + rm::leg) == a;
    const uint8_t with_car = m == 0 ? 0 : m - 1u;
    uint8_t full = frame_full_leg;
    write8(o + ol::draw_mode, leg_draw_mode);
    if (a == 0) {
        animation_start(774);
        so::place(o, -9, 43);
        write16(o + ol::depth_layer, 399);
    } else if (a == 1) {
        animation_start(table_half(route_map_first_fork_leg_animations_data, branch));
        so::place(o, 0, 0);
        write16(o + ol::depth_layer, 398);
        so::start_child(route_map_checkpoint_number, o);
    } else {
        animation_start(table_half(route_map_fork_leg_animations_data, 2u * branch + branch_at(a - 1)));
        const uint8_t stage = read8(screen + rs::next_stage_decided + a - 2);
        so::place(o, table_s16(route_map_stage_xs_data, stage), table_s16(route_map_stage_ys_data, stage));
        write16(o + ol::depth_layer, 398 + a);
        so::start_child(route_map_checkpoint_number, o);
        full = frame_full_fork_leg;
        car = car || a == rm::legs - 1;
    }
    uint8_t frame = car ? with_car : full;
    if (a == rm::legs - 1 && read8(work_ram(read32(screen + sl::own_race_copy)) + lr::goal_mark) != 0) {
        write8(so::start_child(route_map_checkpoint_number, o) + mo::marker, 1);
        write8(o + mo::marker, finish_marker);
        frame = finish_marker;
    }
    if (car)
        so::start_child(route_map_leg_car_number, o);
    write8(o + ol::frame, frame);
    write16(o + ol::palette, 721);
    so::place(o, so::x_of(o) + table_s16(route_map_direction_x_shifts_data, branch), so::y_of(o) + whole_map_y_shift);
    write8(o + mo::state, 1);
}

void route_map_leg_car_show()
{
    uint8_t *o = current_object;
    if (read8(o + mo::state) == 0) {
        const uint8_t *leg = so::parent_of(o);
        const uint32_t l = read8(leg + mo::leg_number);
        const uint32_t m = read8(leg + mo::marker);
        const uint8_t branch = first_branch();
        const uint8_t model = car_model();
        car_look(o, leg_draw_mode, 404, model);
        so::zoom(o, 64);
        const uint8_t *r;
        int32_t x = 0, y = 0;
        if (l == 0) {
            r = route_map_start_leg_car_places_data + mo::place_size * m;
        } else if (l == 1) {
            r = route_map_first_fork_leg_car_places_data + 64 * branch + mo::place_size * m;
        } else {
            r = route_map_fork_leg_car_places_data + 192 * branch + 96 * branch_at(l - 1) + mo::place_size * m;
            const uint8_t stage = read8(screen + rs::next_stage_decided + l - 2);
            x = table_s16(route_map_stage_xs_data, stage);
            y = table_s16(route_map_stage_ys_data, stage);
        }
        so::place(o, read16s(r) + x + table_s16(route_map_direction_x_shifts_data, branch),
              read16s(r + 2) + y + whole_map_y_shift);
        write8(o + ol::frame, read8(r + 4));
        write8(o + mo::state, 1);
    }
    draw_object();
}

void route_map_checkpoint_show()
{
    uint8_t *o = current_object;
    const uint8_t kind = read8(o + mo::marker);
    if (read8(o + mo::state) == 0) {
        const uint8_t *leg = so::parent_of(o);
        sign_look(o, 404, kind);
        int32_t x = so::x_of(leg), y = so::y_of(leg) - 6;
        if (kind == sign_goal) {
            const uint32_t k = 2u * first_branch() + branch_at(4);
            x += table_s16(route_map_finish_x_offsets_data, k);
            y += table_s16(route_map_finish_y_offsets_data, k);
        }
        so::place(o, x, y);
        write8(o + mo::state, 1);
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
    switch (read8(o + mo::state)) {
    case 0:
        so::set_look(o, sprite_draw_mode, 413, 57, 103);
        so::place(o, table_s16(route_map_direction_x_shifts_data, first_branch()), 280);
        write8(o + mo::state, 1);
        return;
    case 1:
        so::place(o, so::x_of(o), so::y_of(o) - 2);
        if (so::y_of(o) == 222)
            write8(o + mo::state, 2);
        break;
    default:
        break;
    }
    const uint8_t count = read8(o + mo::counter) + 1u;
    write8(o + mo::counter, count);
    write16(o + ol::palette, 103u + ((count >> 2) & 3u));
    draw_object();
}

namespace {
namespace banner {
constexpr uint32_t grown = 0x12;                 // grow steps made
constexpr uint32_t blink = 0x13;
constexpr uint16_t first_zoom = 4;
constexpr uint16_t zoom_step = 18;
constexpr uint8_t grow_steps = 14;
constexpr uint8_t wait_wrap = 31;                // the wait counts 1-31, then ends at 0
constexpr uint8_t blink_period = 20, blink_shown = 15;
enum : uint8_t { set_up = 0, waiting = 1, growing = 2, shown = 3 };
}  // namespace banner

void banner_show(bool waits, uint16_t layer, uint32_t animation, uint16_t palette, bool blinks)
{
    uint8_t *o = current_object;
    switch (read8(o + mo::state)) {
    case banner::set_up:
        write8(o + ol::draw_mode, sprite_draw_mode);
        write16(o + ol::depth_layer, layer);
        so::place(o, screen_centre_x, screen_centre_y);
        so::zoom(o, banner::first_zoom);
        write8(o + mo::counter, 0);
        if (waits) {
            write8(o + mo::state, banner::waiting);
            return;
        }
        [[fallthrough]];
    case banner::waiting:
        if (read8(o + mo::state) == banner::waiting) {
            const uint8_t count = (read8(o + mo::counter) + 1u) & banner::wait_wrap;
            write8(o + mo::counter, count);
            if (count != 0)
                return;
        }
        animation_start(animation);
        write16(o + ol::palette, palette);
        so::zoom(o, banner::first_zoom);
        write8(o + mo::state, banner::growing);
        [[fallthrough]];
    case banner::growing: {
        const uint16_t zoom = static_cast<uint16_t>(read16(o + ol::zoom_x) + banner::zoom_step);
        so::zoom(o, zoom);
        const uint8_t grown = read8(o + banner::grown) + 1u;
        write8(o + banner::grown, grown);
        if (grown == banner::grow_steps)
            write8(o + mo::state, banner::shown);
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
