// Drawing the current object into its screen's sprite list. Its draw mode picks a placement:
// on the road from the screen's segment projections (scaled, culled against the screen's
// bounds, in the depth layer of its segment), at given screen coordinates, a ready-made entry,
// or smoothed across the two vertical blanks of a screen pass. The entries are then linked
// into the object's depth layer chain.
#pragma once

#include <cstdint>

// The wide-screen columns added on the left and on the right of the screen's 320: the
// console layer's in velmora, always 0 in the arcade program.
extern int32_t screen_more_left;
extern int32_t screen_more_right;

// The culling bounds of the road placements, before the wide-screen columns.
constexpr int32_t object_x_bound = 416;
constexpr int32_t object_y_highest = -352;
constexpr int32_t object_y_lowest = 128;

// An object's zoom shift: positive counts shift left, negative ones right; from 32 on nothing
// is left.
constexpr uint32_t shift_zoom(uint32_t zoom, int32_t count)
{
    if (count >= 32 || count <= -32)
        return 0;
    return count >= 0 ? zoom << count : zoom >> -count;
}

// The segment the current screen's view is on (its own race copy's).
uint16_t own_view_segment();
void draw_object();
void call_draw_object();  // function number 105: a handler that only draws
