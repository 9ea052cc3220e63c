// Road rows: one object standing for a whole row of identical roadside sprites repeated every
// few road segments (signs, posts, trees, lamps), or for a row of mirrored pairs on both sides
// of the road. The rows project every repeat themselves, write their sprite entries straight
// into the screen's sprite list and depth layer chains, and write each entry's halfway twin
// smoothed against their records of the previous step.
#pragma once

#include <cstdint>

// scenery_row_definition (game data at the row object's parameter +0x18).
namespace scenery_row_definition_layout {
constexpr uint32_t animation = 0;        // u16, started
constexpr uint32_t palette = 2;          // u16
constexpr uint32_t flags = 4;            // byte ORed into the flags byte
constexpr uint32_t size_list = 5;        // byte
constexpr uint32_t zoom_shift = 6;       // signed byte
constexpr uint32_t lateral_factor = 7;   // signed byte: multiples of the segment's half width
constexpr uint32_t lateral = 8;          // s16
constexpr uint32_t height = 10;          // s16
constexpr uint32_t step = 12;            // u16 segments between repeats
constexpr uint32_t repeats = 14;         // u16
constexpr uint32_t extents = 16;         // 4 x s16; none when the first two are both 0
constexpr uint32_t size = 24;
}  // namespace scenery_row_definition_layout

// The row object's fields besides the engine's.
namespace road_row_layout {
constexpr uint32_t parameter = 0x18;     // u32 program address of its definition
constexpr uint32_t state = 0x0C;
constexpr uint32_t step = 0x10;          // u16
constexpr uint32_t repeats = 0x12;       // u16
constexpr uint32_t size_list = 0x45;
constexpr uint32_t first_ahead = 0x56;   // u16 segment of the first repeat still ahead
constexpr uint32_t after_last = 0x58;    // u16 segment one past the last repeat
constexpr uint32_t not_at_road = 0x5C;   // non-zero: repeats stand from the picture's centre
constexpr uint32_t extents = 0x60;       // u32 address of the collision extents
}  // namespace road_row_layout

// The road rows' records in the screen's smoothing ring (16 bytes).
namespace road_row_smoothing_layout {
constexpr uint32_t height = 0;           // u16 drawn height, without the ORed bits
constexpr uint32_t width = 2;            // u16 drawn width, the same
constexpr uint32_t y = 4;                // s16
constexpr uint32_t x = 6;                // s16
constexpr uint32_t tag = 8;              // u16 the entry's data address halfword
constexpr uint32_t mirrored_x = 0x0A;    // s16 a pair's second sprite
constexpr uint16_t off_screen = 0xF800;  // y and x of a repeat outside the bounds
}  // namespace road_row_smoothing_layout

// The bounds of a row's repeats, before the wide-screen columns (pairs have no bounds).
constexpr int32_t road_row_x_bound = 480;
constexpr int32_t road_row_y_highest = -352;
constexpr int32_t road_row_y_lowest = 128;
constexpr uint32_t road_row_largest_scale = 0x1200;

// Reads the current object's definition into it; state + 1, or + 2 without collision extents.
void road_row_start();
void road_row_start_copy();
void road_row_draw();
void road_row_pair_draw();

// The row set-up from a definition whose fields lie at other offsets (the flashing row's).
struct road_row_fields {
    uint32_t animation, flags, size_list, zoom_shift, lateral_factor, lateral, height, step, repeats, extents;
};
inline constexpr road_row_fields scenery_row_fields = {0, 4, 5, 6, 7, 8, 10, 12, 14, 16};
// Without the palette: the caller sets it.
void road_row_take_definition(uint32_t definition, const road_row_fields &fields);
// Only the repeats, their segments and the collision extents, with the state's step.
void road_row_take_repeats(uint32_t definition, const road_row_fields &fields);
