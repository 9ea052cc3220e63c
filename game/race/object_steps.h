// The race objects' forms of the object steps of game/screens/screen_objects.h, on the current
// object: starting an object by its function number, its draw mode, place and picture, and
// ending it; the byte counters.
#pragma once

#include <cstdint>

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

// The draw modes the race's HUD and messages take: drawn where they stand (0, or 8 for the
// sprites), or smoothed towards their place (10).
namespace race_draw_mode {
constexpr uint8_t plain = screen_object::on_screen_mode;
constexpr uint8_t sprite = 8;
constexpr uint8_t smoothed = screen_object::smoothed_mode;
}  // namespace race_draw_mode

inline uint8_t *start_object_numbered(uint32_t number) { return screen_object::start_child(number, nullptr); }

// The byte counters of screen_objects.h, which the race's objects count most.
using screen_object::count_down8;
using screen_object::count_up;

// The current object drawn in the mode and layer at (x, y).
inline void place_object(uint8_t mode, uint32_t layer, int32_t x, int32_t y)
{
    uint8_t *o = current_object;
    write8(o + object_layout::draw_mode, mode);
    write16(o + object_layout::depth_layer, layer);
    screen_object::place(o, x, y);
}
// The current object's animation from its first frame, in the palette.
inline void show_picture(uint32_t animation, uint32_t palette)
{
    animation_start(animation);
    write16(current_object + object_layout::palette, palette);
}

// Clearing its flags ends the current object after this step.
inline void end_object() { screen_object::end(current_object); }
