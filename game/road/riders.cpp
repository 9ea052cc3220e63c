// The rider tables are indexed by rider (car model 0-7, passengers 8-15) and the places by car
// model: the race copies' car models are kept within 0-7 when the copies are taken, so those
// indexes stay inside their tables. The view index comes from the body frame the car's record
// names, so the tables by view are read through the game data lookups.
#include "game/road/riders.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_state.h"
#include "game/screens/screen_objects.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace rc = race_car_layout;
namespace rd = rider_layout;

constexpr uint32_t largest_zoom = 0x100;
constexpr uint8_t triggered = 0xFF;

// The rider keeps the low half of its car's address; the car lies in the screen's 64 KB bank.
uint8_t *car_from_low_half(const uint8_t *o)
{
    return work_ram((work_ram_address(screen) & 0xFFFF0000u) | read16(o + rd::car));
}

uint32_t rider_index(const uint8_t *o) { return read8(o + rd::rider); }
using screen_object::table_u16;

// Frame 0 again, ready to move on at the next advance.
void restart_animation(uint8_t *o)
{
    write8(o + ol::frame, 0);
    write8(o + ol::frame_duration, 1);
    write8(o + ol::frame_countdown, 1);
}
bool animation_stopped(const uint8_t *o) { return read8(o + ol::frame_duration) == 0; }

// Game data at a car's view index (+0xE3). Another machine's car takes its view from a body
// its record names, so an index past a table's data is null there; for a car of this machine
// it is the runtime's fault.
const uint8_t *view_data(const uint8_t *car, uint32_t address)
{
    return race_car_of_another_machine(car) ? data_at_or_null(address) : data_at(address);
}

uint32_t car_zoom(const uint8_t *car) { return std::min<uint32_t>(read16(car + rc::zoom), largest_zoom); }

// A rider's animation and palette from the tables, drawn at given screen places.
void set_up(uint8_t *o, uint32_t animation)
{
    write8(o + rd::state, rider_waiting);
    write8(o + ol::draw_mode, 0);
    write16(o + ol::palette, table_u16(race_car_rider_palettes_data, rider_index(o)));
    animation_start(animation);
}

uint8_t seat_place(const uint8_t *o)
{
    return read8(screen + race_state_layout::seat_places + (read8(o + rd::seat) & 7));
}

// The 16-bit product of a place offset and the zoom, as a signed pixel count.
int32_t scaled(int32_t offset, uint32_t zoom)
{
    return static_cast<int16_t>(static_cast<uint32_t>(offset) * zoom) >> 8;
}

}  // namespace

void race_car_occupant_update()
{
    uint8_t *o = current_object;
    uint8_t *car = car_from_low_half(o);
    switch (read8(o + rd::state)) {
    case rider_setting_up:
        set_up(o, table_u16(race_car_occupant_animations_data, rider_index(o)));
        [[fallthrough]];
    case rider_waiting:
        if (read8(car + rc::no_riders) == 0)
            return;
        write8(o + rd::state, rider_moving);
        write16(o + ol::screen_y, read16(screen + sl::view_y_offset) + read16(car + rc::row));
        restart_animation(o);
        [[fallthrough]];
    case rider_moving:
        write8(car + rc::spray_1 + race_car_spray_layout::frame, 0);
        write8(car + rc::spray_2 + race_car_spray_layout::frame, 0);
        if (read8(car + rc::no_riders) != 0) {
            write16(o + ol::depth_layer, read16(car + rc::layer));
            const uint32_t zoom = car_zoom(car);
            screen_object::zoom(o, zoom);
            write16(o + ol::screen_x, read16(screen + sl::view_x_offset) + read16(car + rc::column));
            if (read8(car + rc::entry_difference) != 0) {
                // another seat's car rides higher or lower by its body's offset
                const uint8_t *copy = work_ram(read32(car + rc::race_copy));
                const uint32_t body = static_cast<uint32_t>(read16s(copy + link_record_layout::crash_height));
                const int32_t lift = static_cast<int32_t>(body * zoom) >> 8;
                write16(o + ol::screen_y,
                        read16(screen + sl::view_y_offset) + read16(car + rc::row) + static_cast<uint32_t>(lift));
            }
            draw_object();
        }
        animation_advance();
        if (animation_stopped(o)) {
            write8(o + rd::state, rider_waiting);
            write8(car + rc::no_riders, read8(o + rd::occupant));
        }
        return;
    default: return;
    }
}

bool rider_gesture_check_place()
{
    const uint8_t *o = current_object;
    uint8_t *car = car_from_low_half(o);
    const uint8_t place = seat_place(o);
    const bool better = place < read8(car + rc::last_place);
    if (better)
        write8(car + rc::gestures, triggered);
    write8(car + rc::last_place, place);
    return better;
}

uint8_t rider_gesture_check_view()
{
    const uint8_t *car = car_from_low_half(current_object);
    // a view the table has no data for allows no gesture
    const uint8_t *views = view_data(car, address_outside(rider_gesture_views_data) + read8(car + rc::place_index));
    return (views ? *views : 0) &
           table_read8(rider_gesture_car_states_data, read8(player_car_object() + player_car_object_layout::state));
}

bool rider_gesture_place()
{
    uint8_t *o = current_object;
    const uint8_t *car = car_from_low_half(o);
    const uint32_t model = read8(o + rd::occupant);
    const uint32_t places = table_read32(race_car_rider_places_data, 4 * model);
    // the driver's place, or the passenger's 4 bytes on
    const uint32_t side = (rider_index(o) - model) / 2;
    const uint32_t at = places + race_car_place_size * read8(car + rc::place_index) + side;
    uint8_t place[4];
    for (uint32_t i = 0; i < 4; i++) {
        const uint8_t *b = view_data(car, at + i);
        if (b == nullptr)
            return false;
        place[i] = *b;
    }
    write16(o + ol::depth_layer, read16(car + rc::layer) + 1u);
    const uint32_t zoom = car_zoom(car);
    screen_object::zoom(o, zoom);
    const int32_t dx = table_read16s(rider_gesture_x_offsets_data, 2 * rider_index(o)) + read16s(place);
    const int32_t dy = table_read16s(rider_gesture_y_offsets_data, 2 * rider_index(o)) + read16s(place + 2);
    write16(o + ol::screen_x,
            read16(car + rc::column) + read16(screen + sl::view_x_offset) + static_cast<uint32_t>(scaled(dx, zoom)));
    write16(o + ol::screen_y,
            read16(car + rc::row) + read16(screen + sl::view_y_offset) + static_cast<uint32_t>(scaled(dy, zoom)));
    return true;
}

void rider_gesture_update()
{
    uint8_t *o = current_object;
    uint8_t *car = car_from_low_half(o);
    switch (read8(o + rd::state)) {
    case rider_setting_up: {
        const uint32_t animation = table_u16(rider_gesture_animations_data, rider_index(o));
        if (animation == 0) {
            write16(o + ol::flags, 0);   // this rider has no gesture
            return;
        }
        set_up(o, animation);
        [[fallthrough]];
    }
    case rider_waiting:
        rider_gesture_check_place();
        if (read8(car + rc::gestures) == 0)
            return;
        write8(o + rd::state, rider_moving);
        restart_animation(o);
        write8(car + rc::gestures, triggered);
        return;
    case rider_moving: {
        const uint8_t allowed = rider_gesture_check_view();
        if (allowed == 0) {
            write8(car + rc::gestures, 0);
        } else {
            rider_gesture_check_place();
            const uint8_t gestures = allowed & read8(car + rc::gestures);
            write8(car + rc::gestures, gestures);
            if (gestures != 0) {
                if (rider_gesture_place())
                    draw_object();
            }
        }
        animation_advance();
        if (animation_stopped(o)) {
            write8(o + rd::state, rider_waiting);
            write8(car + rc::gestures, 0);
        }
        return;
    }
    default: return;
    }
}
