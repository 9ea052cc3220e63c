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

// The object a placement routine draws, the sprite list position after its last entry, and
// whether it is drawn (false: culled, and nothing is linked).
struct object_placement {
    uint8_t *object;
    uint32_t position;
    bool drawn;
};

// On the road, from the screen's segment projections: scaled, culled against the bounds above,
// in the depth layer of the object's segment.
void draw_object_between_segments(object_placement &p);
void draw_object_from_road_edge(object_placement &p);
void draw_object_from_road_edge_unshifted(object_placement &p);
void draw_object_from_road_edge_doubled(object_placement &p);
void draw_object_at_car_window_segment(object_placement &p);
void draw_object_at_segment(object_placement &p);
void draw_object_at_car_window_segment_on_road(object_placement &p);
// At the object's screen coordinates, in its own depth layer.
void draw_object_on_screen(object_placement &p);
void draw_object_one_piece(object_placement &p);
void draw_object_entry(object_placement &p);
void draw_object_command(object_placement &p);
void draw_object_smoothed(object_placement &p);

struct object_placement_row {
    uint32_t address;  // the routine's program address, as draw_object_mode_jumps holds it
    void (*routine)(object_placement &p);
};
constexpr uint32_t object_placement_count = 12;
extern const object_placement_row object_placement_routines[object_placement_count];

// The segment the current screen's view is on (its own race copy's).
uint16_t own_view_segment();
void draw_object();
void call_draw_object();  // function number 105: a handler that only draws
