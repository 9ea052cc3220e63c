// The bar picture (3-5): each bar starts at the centre with a random velocity and is pulled
// toward its place one step of speed at a time until it lands there exactly.
#include "game/screens/bar_picture.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/object_drawing.h"
#include "game/race/game_data.h"
#include "game/screens/screen_objects.h"

namespace {
namespace ol = object_layout;
namespace so = screen_object;
namespace bp = bar_picture_layout;

// Starts one object for each entry of the bar table and flies it from a shared start point to the
// entry's target, where it stays drawn. Each object moves on by rewriting its own handler: 3 sets
// it up, 4 moves it every step, 5 only draws. The entry address stored in the slot at the start
// gives the set-up its zoom and the flight its targets.
constexpr uint32_t bar_start_number = 3, bar_fly_number = 4, bar_draw_number = 5;

// The signed byte shifted right by 4 gives -8 to 7: 0x7F becomes 7, 0x80 becomes -8.
int16_t random_velocity() { return static_cast<int16_t>(static_cast<int8_t>(zeb_read8(bp::random_port)) >> 4); }

// One axis of the flight; true once the bar stands at its target on it.
bool fly_axis(uint32_t position_field, uint32_t velocity_field, int16_t target)
{
    uint8_t *o = current_object;
    const int32_t position = read16s(o + position_field);
    if (position == target)
        return true;
    int32_t velocity = read16s(o + velocity_field);
    // The landing test uses the speed before it changes. From 160 at speed 4 toward 165 the sum is
    // 164, so the speed becomes 5 and the position 165; the next call then reports arrival.
    if (position + velocity == target) {
        write16(o + position_field, static_cast<uint32_t>(target));
        return true;
    }
    velocity += target > position + velocity ? 1 : -1;
    write16(o + velocity_field, static_cast<uint32_t>(velocity));
    write16(o + position_field, static_cast<uint32_t>(position + velocity));
    return false;
}
}  // namespace

void bar_picture_start()
{
    for (uint32_t at = address_outside(bar_picture_bars_data);
         static_cast<int32_t>(data_read32(at)) >= 0; at += bp::entry_size)
        write32(so::start_child(bar_start_number, nullptr) + bp::bar, at);
}

void bar_picture_bar_start()
{
    uint8_t *o = current_object;
    const uint32_t bar = read32(o + bp::bar);
    so::set_look(o, so::on_screen_mode, bp::layer, 0, bp::palette);
    so::zoom(o, data_read16(bar + bp::zoom_x), data_read16(bar + bp::zoom_y));
    so::place(o, bp::start_x, bp::start_y);
    write16(o + bp::velocity_x, static_cast<uint32_t>(random_velocity()));
    write16(o + bp::velocity_y, static_cast<uint32_t>(random_velocity()));
    write32(o + ol::handler, bar_fly_number);
}

void bar_picture_bar_fly()
{
    uint8_t *o = current_object;
    const uint32_t bar = read32(o + bp::bar);
    // Both axes move before the results are combined; calling them inside the && would hold y
    // still until x had landed.
    const bool x_there = fly_axis(ol::screen_x, bp::velocity_x, static_cast<int16_t>(data_read16(bar + bp::target_x)));
    const bool y_there = fly_axis(ol::screen_y, bp::velocity_y, static_cast<int16_t>(data_read16(bar + bp::target_y)));
    if (x_there && y_there) {
        write32(o + ol::handler, bar_draw_number);
        write8(o + ol::frame, bp::still_frame);
    }
    draw_object();
}

void bar_picture_bar_draw() { draw_object(); }
