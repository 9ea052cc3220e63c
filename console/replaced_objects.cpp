// The game's objects the enhanced program changes: no coin prompt or credit display in free
// play, pictures drawn every step see-through where the game makes them flicker, backdrops kept
// out to the wide screen's sides, and the kept cars of a RESTART in the car select.
#include "console/console_records.h"
#include "console/see_through.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/operator/coins.h"
#include "game/race/player_car_record.h"
#include "game/road/backdrops.h"
#include "game/road/roadside_scenery.h"
#include "game/screens/car_select.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/route_map.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace ol = object_layout;
namespace bd = backdrop_layout;
namespace cs = car_select_layout;
namespace mo = route_map_object_layout;
namespace so = screen_object;
namespace pl = player_car_layout;
namespace sll = sprite_list_layout;

constexpr int32_t centre_column = 160;

// Frees the current object at once: flags and state 0.
void free_at_once()
{
    write8(current_object + ol::flags, 0);
    write8(current_object + so::state, 0);
}

uint32_t sprite_position() { return read32(screen + screen_layout::sprite_position); }

}  // namespace

void credit_display_update() { free_at_once(); }           // 201
void coin_prompt_message_update() { free_at_once(); }      // 199
void ignition_key_prompt_update() { free_at_once(); }      // 200

void backdrop_translucent_update()  // 172
{
    const uint32_t before = sprite_position();
    write8(current_object + bd::kind_data, read8(current_object + bd::kind_data) | 1u);
    original_backdrop_translucent_update();
    sprites_see_through(before + sll::entry_size);
}

void aurora_update()  // 112
{
    const uint32_t before = sprite_position();
    original_aurora_update();
    // the game draws it every other step, a flicker: here it is drawn every step, see-through
    if ((read8(current_object + aurora_layout::hold) & 1) == 0)
        draw_object();
    sprites_see_through(before + sll::entry_size);
}

void route_map_landmark_update()  // 33
{
    uint8_t *o = current_object;
    if (so::state_of(o) != 1) {
        original_route_map_landmark_update();
        return;
    }
    const uint32_t before = sprite_position();
    const uint8_t blinks = read8(o + mo::kind);
    original_route_map_landmark_update();
    if (blinks == 0 || read8(o + ol::flags) == 0)
        return;
    // a blinking landmark shows in every step, see-through, where the game leaves every other out
    if (read8(o + mo::counter) != 0) {
        map_depth_from_y();
        draw_object();
    }
    sprites_see_through(before + sll::entry_size);
}

bool backdrop_off_screen()
{
    uint8_t *o = current_object;
    if (read8(o + bd::state) == 0 || (screen_more_left == 0 && screen_more_right == 0))
        return original_backdrop_off_screen();
    const int32_t x = static_cast<int32_t>(read16(o + ol::screen_x)) - centre_column;
    const int32_t w = read16(o + bd::half_width);
    const int16_t past_right = static_cast<int16_t>(x - w);
    const int16_t past_left = static_cast<int16_t>(-(x + w));
    if (past_right > screen_more_right + centre_column || past_left > screen_more_left + centre_column) {
        write8(o + ol::flags, read8(o + ol::flags) & ~uint32_t{ol::smoothed});
        return true;
    }
    return false;
}

void car_select_run()  // 42
{
    const uint32_t seat = screen_index();
    if (!(restart.keep_cars & (1u << seat))) {
        original_car_select_run();
        return;
    }
    uint8_t *o = current_object;
    const uint8_t s = so::state_of(o);
    const uint8_t wheel = read8(screen + screen_layout::analog_snapshot);
    const uint32_t inputs = read32(screen + screen_layout::inputs_pressed);
    constexpr uint8_t choose_car = 4, choose_transmission = 5, wait_for_graphics = 1;
    if (s == choose_car || s == choose_transmission) {
        // the wheel points at the kept transmission, and start confirms the choice at once
        const bool manual = s == choose_transmission && restart.transmissions[seat] == 1;
        write8(screen + screen_layout::analog_snapshot, manual ? 0x20 : 0x80);
        write32(screen + screen_layout::inputs_pressed, inputs | start_button);
    }
    original_car_select_run();
    write8(screen + screen_layout::analog_snapshot, wheel);
    write32(screen + screen_layout::inputs_pressed, inputs);
    if (s == wait_for_graphics && so::state_of(o) != wait_for_graphics) {
        // the turntable shows the kept car
        const uint8_t c = restart.cars[seat];
        write8(player_car + pl::car_model, c);
        put_halfword_at(o, cs::background_scroll, 0u - 128u * c);
        write16(o + cs::angle, 512u * c);
    }
    if (read8(o + cs::transmission_confirmed) != 0)
        restart.keep_cars &= static_cast<uint8_t>(~(1u << seat));
}
