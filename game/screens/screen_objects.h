// What the screen objects of the attract cycle share: starting an object by its function
// number, ending the current one, the tables of u16 and i16 they index, and the 16-byte picture
// record from which a still picture, a caption or a prompt piece sets itself up.
#pragma once

#include <cstdint>

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/screens/game_modes.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace screen_objects {

// The screen record's +0x02: the seat's entry number, which also picks its first attract car.
constexpr uint32_t entry_number = screen_layout::first_attract_car_index;
// The game mode's fields the attract pieces read and write.
constexpr uint32_t mode_timer = game_mode_layout::mode_timer;
constexpr uint32_t attract_car = game_mode_layout::attract_car;
constexpr uint32_t next_attract_car = screen_layout::first_attract_car;

// Object fields the screens' objects share.
constexpr uint32_t state = 0x0C;           // byte
constexpr uint32_t parent = 0x14;          // u32 board address of the object that started it

// Draw modes: at the object's screen position, and the smoothed placement.
constexpr uint8_t on_screen_mode = 0;
constexpr uint8_t smoothed_mode = 10;

inline uint8_t *start_numbered(uint32_t number)
{
    uint8_t *o = start_object();
    write32(o + object_layout::handler, number);
    return o;
}
// An object started with its +0x09 parameter.
inline uint8_t *start_numbered(uint32_t number, uint8_t parameter)
{
    uint8_t *o = start_numbered(number);
    write8(o + object_layout::list_index, parameter);
    return o;
}
inline void end_current() { write8(current_object + object_layout::flags, 0); }

inline uint8_t screen_index() { return read8(screen + screen_layout::index); }
inline uint8_t seat_entry_number() { return read8(screen + entry_number); }

inline uint16_t table16(const uint8_t *table, uint32_t index) { return read16(table + 2 * index); }
inline int16_t table16s(const uint8_t *table, uint32_t index) { return read16s(table + 2 * index); }

inline uint8_t object_state() { return read8(current_object + state); }
inline void set_object_state(uint8_t s) { write8(current_object + state, s); }

inline void set_position(int32_t x, int32_t y)
{
    write16(current_object + object_layout::screen_x, static_cast<uint32_t>(x));
    write16(current_object + object_layout::screen_y, static_cast<uint32_t>(y));
}
inline void set_zoom(uint32_t zoom_x, uint32_t zoom_y)
{
    write16(current_object + object_layout::zoom_x, zoom_x);
    write16(current_object + object_layout::zoom_y, zoom_y);
}
inline int16_t object_x() { return read16s(current_object + object_layout::screen_x); }
inline int16_t object_y() { return read16s(current_object + object_layout::screen_y); }
inline void add_to_x(int32_t d) { write16(current_object + object_layout::screen_x, static_cast<uint32_t>(object_x() + d)); }

// The current object's look: its draw mode, animation (from its first frame, at full size),
// palette and depth layer.
inline void set_look(uint8_t mode, uint32_t animation, uint32_t palette, uint32_t layer)
{
    write8(current_object + object_layout::draw_mode, mode);
    animation_start(animation);
    write16(current_object + object_layout::palette, palette);
    write16(current_object + object_layout::depth_layer, layer);
}

// A countdown of a u16 field; true in the step it reaches 0.
inline bool count_down16(uint32_t field)
{
    const uint32_t left = (read16(current_object + field) - 1u) & 0xFFFF;
    write16(current_object + field, left);
    return left == 0;
}

}  // namespace screen_objects

// A picture record: {u16 animation, u16 palette, u16 zoom x, u16 zoom y, i16 x, i16 y, u16 depth
// layer, u16 life in steps}, 16 bytes.
namespace picture_record_layout {
constexpr uint32_t size = 16;
constexpr uint32_t animation = 0;
constexpr uint32_t palette = 2;
constexpr uint32_t zoom_x = 4;
constexpr uint32_t zoom_y = 6;
constexpr uint32_t x = 8;
constexpr uint32_t y = 10;
constexpr uint32_t depth_layer = 12;
constexpr uint32_t life = 14;
}  // namespace picture_record_layout

// The current object drawn at its screen position with the look of a picture record; returns
// the record's life.
inline uint16_t set_up_picture(const uint8_t *record)
{
    namespace pr = picture_record_layout;
    screen_objects::set_look(screen_objects::on_screen_mode, read16(record + pr::animation), read16(record + pr::palette),
                             read16(record + pr::depth_layer));
    screen_objects::set_zoom(read16(record + pr::zoom_x), read16(record + pr::zoom_y));
    screen_objects::set_position(read16s(record + pr::x), read16s(record + pr::y));
    return read16(record + pr::life);
}
