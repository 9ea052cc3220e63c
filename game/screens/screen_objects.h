// What the objects of the screens outside the race all do: their state byte, the object that
// started them, their look and place, starting the pieces they own and ending; their counters;
// and what the screens hand the play sequence and the screen fade.
#pragma once

#include <cstdint>

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/player_car_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace screen_object {
constexpr uint32_t state = 0x0C;
constexpr uint32_t parent = 0x14;   // u32 board address of the object that started it

// The draw modes the screens' pictures use: at the object's screen position, and the smoothed
// placement.
constexpr uint8_t on_screen_mode = 0;
constexpr uint8_t smoothed_mode = 10;

// Entry index of a game table of u16s, of i16s, or of u32s.
inline uint16_t table_u16(const uint8_t *table, uint32_t index) { return table_read16(table, 2 * uint64_t{index}); }
inline int16_t table_s16(const uint8_t *table, uint32_t index) { return table_read16s(table, 2 * uint64_t{index}); }
inline uint32_t table_u32(const uint8_t *table, uint32_t index) { return table_read32(table, 4 * uint64_t{index}); }

inline uint8_t state_of(const uint8_t *o) { return read8(o + state); }
inline void set_state(uint8_t *o, uint8_t s) { write8(o + state, s); }
inline uint8_t *parent_of(const uint8_t *o) { return work_ram(read32(o + parent)); }
inline void end(uint8_t *o) { write8(o + object_layout::flags, 0); }
inline bool placed(const uint8_t *o) { return (read8(o + object_layout::flags) & object_layout::smoothed) != 0; }
inline void unplace(uint8_t *o) { write8(o + object_layout::flags, read8(o + object_layout::flags) & ~object_layout::smoothed); }

// Draw mode, layer, animation and palette of the current object.
inline void set_look(uint8_t *o, uint8_t mode, uint16_t layer, uint16_t animation, uint16_t palette)
{
    write8(o + object_layout::draw_mode, mode);
    write16(o + object_layout::depth_layer, layer);
    animation_start(animation);
    write16(o + object_layout::palette, palette);
}
inline void place(uint8_t *o, int32_t x, int32_t y)
{
    write16(o + object_layout::screen_x, static_cast<uint32_t>(x));
    write16(o + object_layout::screen_y, static_cast<uint32_t>(y));
}
inline void zoom(uint8_t *o, uint32_t z)
{
    write16(o + object_layout::zoom_x, z);
    write16(o + object_layout::zoom_y, z);
}
// An object of the function, owned by parent (none: null).
inline uint8_t *start_child(uint32_t function, const uint8_t *parent_object)
{
    uint8_t *c = start_object();
    write32(c + object_layout::handler, function);
    if (parent_object)
        write32(c + parent, work_ram_address(parent_object));
    return c;
}
inline int16_t x_of(const uint8_t *o) { return read16s(o + object_layout::screen_x); }
inline int16_t y_of(const uint8_t *o) { return read16s(o + object_layout::screen_y); }
// A u16 counter counted down by one; its new value. The same of a byte counter, and a byte
// counter counted up.
inline uint16_t count_down(uint8_t *counter)
{
    const uint16_t left = static_cast<uint16_t>(read16(counter) - 1u);
    write16(counter, left);
    return left;
}
inline uint8_t count_down8(uint8_t *counter)
{
    const uint8_t left = static_cast<uint8_t>(read8(counter) - 1u);
    write8(counter, left);
    return left;
}
inline void count_up(uint8_t *counter) { write8(counter, read8(counter) + 1u); }

// The model (0-7) of the current screen's player car.
inline uint8_t player_car_model() { return read8(player_car + player_car_layout::car_model); }

// The screen record's +0x02: the seat's entry number (which also picks its first attract car).
inline uint8_t seat_entry_number() { return read8(screen + screen_layout::entry_number); }

// An object of the function with its +0x09 parameter, owned by parent (none: null).
inline uint8_t *start_child(uint32_t function, const uint8_t *parent_object, uint8_t parameter)
{
    uint8_t *c = start_child(function, parent_object);
    write8(c + object_layout::list_index, parameter);
    return c;
}
inline uint8_t parameter_of(const uint8_t *o) { return read8(o + object_layout::list_index); }
inline void zoom(uint8_t *o, uint32_t zoom_x, uint32_t zoom_y)
{
    write16(o + object_layout::zoom_x, zoom_x);
    write16(o + object_layout::zoom_y, zoom_y);
}
inline void move(uint8_t *o, int32_t dx, int32_t dy) { place(o, x_of(o) + dx, y_of(o) + dy); }

// A picture record: {u16 animation, u16 palette, u16 zoom x, u16 zoom y, i16 x, i16 y, u16 depth
// layer, u16 life in steps}, 16 bytes.
namespace picture_record {
constexpr uint32_t size = 16;
constexpr uint32_t animation = 0;
constexpr uint32_t palette = 2;
constexpr uint32_t zoom_x = 4;
constexpr uint32_t zoom_y = 6;
constexpr uint32_t x = 8;
constexpr uint32_t y = 10;
constexpr uint32_t depth_layer = 12;
constexpr uint32_t life = 14;
}  // namespace picture_record

// The current object o with the look of a picture record, at its place on screen;
// returns the record's life.
inline uint16_t set_up_picture(uint8_t *o, const uint8_t *record)
{
    namespace pic = picture_record;
    set_look(o, on_screen_mode, read16(record + pic::depth_layer), read16(record + pic::animation),
             read16(record + pic::palette));
    zoom(o, read16(record + pic::zoom_x), read16(record + pic::zoom_y));
    place(o, read16s(record + pic::x), read16s(record + pic::y));
    return read16(record + pic::life);
}

// set_up_background's records are 20 bytes, one per screen or per screen and variant.
constexpr uint32_t background_setup_size = 20;

// Play steps the screens set themselves.
constexpr uint8_t play_step_record_check = 16;
constexpr uint8_t play_step_players_ready = 21;

// The screen fade's kinds beside out and in (game_mode_layout): the background change out and in.
constexpr uint8_t fade_change_out = 2;
constexpr uint8_t fade_change_in = 3;
}  // namespace screen_object

// traffic_path, the path the crossing cars of the entry invitation and the ranking drive:
// 6-byte points {i16 zoom, i16 x, i16 y}, ended by a zoom of 0; a mirrored car takes
// mirror_x - x.
namespace traffic_path_layout {
constexpr uint32_t zoom = 0;
constexpr uint32_t x = 2;
constexpr uint32_t y = 4;
constexpr uint32_t size = 6;
constexpr int32_t mirror_x = 150;
}  // namespace traffic_path_layout
