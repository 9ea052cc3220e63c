// The REVERSE route select: set up on its first frame, then the marker moved by the menu
// actions, the map scrolled under it, and the result handed back once the fade out has ended.
#include "console/route_select.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "console/console_objects.h"
#include "console/menu_drawing.h"
#include "console/route_map_registers.h"
#include "console/wide_screen.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "game/screens/route_map_parts.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

// Steps the goal picker one frame at a time, with everything kept between frames in this one
// record. console_route_select_start has to come first: it zeroes the frame count, which makes the
// next console_route_select_frame build the screen instead of reading actions. Later frames turn
// actions into a goal, glide the marker towards it in map coordinates, then derive the scroll from
// the marker. The car object reads marker and scroll from the same record when its own update
// runs.
pick_record pick;

namespace {
namespace ol = object_layout;
namespace sl = screen_layout;
namespace so = screen_object;
namespace rg = route_map_registers;

// Menu action bits.
constexpr uint32_t up = 1u << 0, down = 1u << 1, left = 1u << 2, right = 1u << 3;
constexpr uint32_t accept = 1u << 4, back = 1u << 5, start = 1u << 6;

constexpr uint8_t marker_sound = 78;
constexpr uint32_t column_height = 5;
constexpr int32_t marker_beside = 10;     // the marker stands this far outside its place
constexpr int32_t glide_in_column = 8, glide_across = 24;
constexpr int32_t screen_half = 160;
constexpr int32_t map_right_edge = 584;
constexpr int32_t overlay_offset = 136;
constexpr int32_t direction_sign_from = 544;
constexpr uint8_t car_facing_up = 12;

uint32_t screen_number() { return read8(screen + sl::index); }
using route_map_parts::table_u32;

bool right_column(uint32_t goal) { return goal < column_height; }
// Height in the column: 0 at the top.
uint32_t height_of(uint32_t goal) { return right_column(goal) ? column_height - 1 - goal : goal - column_height; }
// Inverse of height_of for a known column: height 0 gives goal 4 on the right and goal 5 on the
// left, height 4 gives goals 0 and 9.
uint32_t goal_at(bool right, uint32_t height) { return right ? column_height - 1 - height : column_height + height; }

int32_t target_x(uint32_t goal)
{
    // Outside means away from the other column: goal 0 at x 780 puts the marker at 790, goal 9 at
    // 264 puts it at 254.
    return goal_places[goal].x + (right_column(goal) ? marker_beside : -marker_beside);
}

uint32_t moved(uint32_t goal, uint32_t actions)
{
    const bool right_side = right_column(goal);
    const uint32_t k = height_of(goal);
    // With several directions held, up wins over down and down over sideways. Vertical moves wrap
    // within the column: up from goal 4 (height 0) lands on goal 0 (height 4).
    if (actions & up)
        return goal_at(right_side, k == 0 ? column_height - 1 : k - 1);
    if (actions & down)
        return goal_at(right_side, k == column_height - 1 ? 0 : k + 1);
    // The numbering runs up one column and down the other, so 9 - goal is the place at the same
    // height opposite: 2 and 7 swap, both at height 2.
    if (actions & (left | right))
        return route_goal_count - 1 - goal;
    return goal;
}

void set_up()
{
    const uint32_t side = pick.goal >= column_height ? 1 : 0;
    clear_objects();
    reset_tile_layers();
    clear_sprite_group_count();
    clear_text_layer();
    route_map_background(side, 0);
    const uint32_t s = screen_number();
    console_page_select(route_map_register_address(rg::map_pages), table_u32(route_map_routes_pages_data, s));
    console_page_select(route_map_register_address(rg::overlay_pages), table_u32(route_map_world_pages_data, s));
    route_map_put(rg::zoom_x, 0x200);
    route_map_put(rg::zoom_y, 0x200);
    route_map_put(rg::centre_x, 0xA0);
    route_map_put(rg::centre_y, 0x70);
    route_map_put(rg::scroll_y, 0x70);
    route_map_put(rg::second_scroll_y, 0x70);
    route_map_put(rg::overlay_scroll_y, 0);
    route_map_put(rg::overlay_second_y, 0);
    // Started before map_scroll, which looks this object up to position it and skips it when it is
    // not found.
    so::start_child(route_map_direction_sign_number, nullptr);
    map_scroll(so::table_s16(route_map_whole_scroll_xs_data, side));
    pick.marker_x = target_x(pick.goal);
    pick.marker_y = goal_places[pick.goal].y;
    so::start_child(console_object_base + 4, nullptr);
    start_fade(1);
}

// x + (to - from) x done / length, truncated toward zero.
int32_t glided(int32_t from, int32_t to, int32_t done, int32_t length) { return from + (to - from) * done / length; }

void move_marker(uint32_t before)
{
    if (pick.goal != before) {
        request_sound(marker_sound);
        // A new glide starts from where the marker stands now, so changing goal in mid-glide
        // causes no jump.
        pick.glide_x = pick.marker_x;
        pick.glide_y = pick.marker_y;
        pick.glide_length = right_column(pick.goal) != right_column(before) ? glide_across : glide_in_column;
        pick.glide_left = pick.glide_length;
    }
    if (pick.glide_left <= 0)
        return;
    --pick.glide_left;
    // Runs from 1 up to glide_length, so the last step lands exactly on the target. From x 790 to
    // 801 in 8 steps, the first gives 790 + 11 * 1 / 8 = 791 and the eighth 801.
    const int32_t done = pick.glide_length - pick.glide_left;
    pick.marker_x = glided(pick.glide_x, target_x(pick.goal), done, pick.glide_length);
    pick.marker_y = glided(pick.glide_y, goal_places[pick.goal].y, done, pick.glide_length);
}

void follow_marker()
{
    const int32_t most = std::min<int32_t>(so::table_s16(route_map_whole_scroll_xs_data, 0),
                                           map_right_edge - console_wide_side());
    const int32_t least = so::table_s16(route_map_whole_scroll_xs_data, 1);
    // Aims to keep the marker at screen x 160, held between the two limits; the lower limit is
    // applied last and wins should they cross.
    const int32_t x = std::max(std::min(pick.marker_x - screen_half, most), least);
    if (x != pick.scroll)
        map_scroll(x);
}
}  // namespace

void console_route_select_start(uint32_t car)
{
    pick.running = 1;
    pick.frame = 0;
    pick.car = car & 7;
    // Drops any glide left from an earlier run; the goal is left alone, and set_up places the
    // marker on it.
    pick.glide_left = 0;
    pick.result = 0;
}

bool console_route_select_running() { return pick.running != 0; }

uint32_t console_route_select_goal() { return pick.goal; }

uint32_t console_route_select_frame(uint32_t actions)
{
    if (pick.frame++ == 0) {
        set_up();
        return 0;
    }
    // Taken before the actions are applied, because move_marker detects a new goal by comparing
    // with it.
    const uint32_t before = pick.goal;
    if (pick.result == 0) {
        if (actions & (accept | back | start)) {
            request_sound(marker_sound);
            // Back wins if pressed together with accept or start. Once the result is set, further
            // actions are ignored while the fade runs, though a glide under way still finishes.
            pick.result = (actions & back) ? 2 : 1;
            start_fade(0);
        } else {
            pick.goal = moved(pick.goal, actions);
        }
    } else if (!fade_running()) {
        route_map_put(rg::centre_x, 0);
        route_map_put(rg::centre_y, 0);
        route_map_registers_changed();
        pick.running = 0;
        clear_objects();
        return pick.result;
    }
    move_marker(before);
    follow_marker();
    centred(12, 2, 256, "REVERSE");
    centred(30, 1, 240, goal_names[pick.goal]);
    return 0;
}

void map_scroll(int32_t x)
{
    pick.scroll = x;
    route_map_put(rg::scroll_x, x);
    route_map_put(rg::second_scroll_x, x);
    // The overlay layer trails the map by a fixed 136, and the sign stays at map x 544: a scroll
    // of 424 gives overlay 288 and sign x 120.
    route_map_put(rg::overlay_scroll_x, x - overlay_offset);
    route_map_put(rg::overlay_second_x, x - overlay_offset);
    route_map_registers_changed();
    if (const uint32_t sign = console_find_object(route_map_direction_sign_number, 0))
        write16(work_ram(sign) + ol::screen_x, static_cast<uint32_t>(direction_sign_from - x));
}

void route_select_car_update()
{
    uint8_t *o = current_object;
    // The look, zoom and facing are set once, on the object's first update; after that only its
    // place changes.
    if (so::state_of(o) == 0) {
        route_map_parts::car_look(o, so::smoothed_mode, 0, pick.car);
        so::zoom(o, route_map_car_zoom);
        write8(o + ol::frame, car_facing_up);
        so::set_state(o, 1);
    }
    // Map to screen: subtracting the scroll keeps the car on its goal while the map moves beneath
    // it.
    so::place(o, pick.marker_x - pick.scroll, pick.marker_y);
    map_depth_from_y();
    draw_object();
}
