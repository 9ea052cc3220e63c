// The road of each screen as the course builder leaves it and the projection reads it: the
// course commands of the game data, the ring of 128 built segments, one projection record a
// segment ahead of the camera, the crest list, and the ring of eight camera records.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "runtime/registers.h"

// course_stream: commands each starting with a signed 16-bit word, V60 byte order, unaligned.
namespace course_command {
// A positive word N is a piece of N segments: byte 2 pitch step, 3 yaw step, 4 lanes,
// 5 attribute.
constexpr uint32_t piece_pitch = 2;
constexpr uint32_t piece_yaw = 3;
constexpr uint32_t piece_lanes = 4;
constexpr uint32_t piece_attribute = 5;
constexpr uint32_t piece_size = 6;
constexpr int16_t end = 0;             // 2 bytes; the read position stays on it
constexpr int16_t jump = -1;           // bytes 2-5: the board address where reading goes on
constexpr uint32_t jump_target = 2;
constexpr uint32_t jump_size = 6;
constexpr int16_t stage_end = -2;      // 2 bytes, then the branch table
constexpr uint32_t stage_end_size = 2;
constexpr int16_t reset_pitch = -3;    // 6 bytes
constexpr int16_t road_start = -4;     // 4 bytes: byte 2 and byte 3 to the screen record
constexpr uint32_t road_start_first = 2;
constexpr uint32_t road_start_road = 3;
constexpr uint32_t road_start_size = 4;
constexpr int16_t reset_yaw = -5;      // 6 bytes
constexpr uint32_t reset_size = 6;
constexpr int16_t goal = -6;           // 2 bytes
constexpr uint32_t goal_size = 2;
constexpr int16_t lowest = goal;
// A stage's stream opens with a road start and a piece, so its first piece's lane count is
// byte 8 of the stream.
constexpr uint32_t first_piece_lanes = road_start_size + piece_lanes;
}  // namespace course_command

// The branch table after a stage-end word.
namespace branch_table_layout {
constexpr uint32_t stage = 0;          // + branch: the next stage's number
constexpr uint32_t stream = 2;         // + 4 x branch: the board address of its stream
}  // namespace branch_table_layout

constexpr uint32_t lane_width = 176;

// road_segment (32 bytes).
namespace road_segment_layout {
constexpr uint32_t yaw = 0x00;         // u16 12-bit angle
constexpr uint32_t pitch = 0x02;       // u16 12-bit angle
constexpr uint32_t x = 0x04;           // i32 world units
constexpr uint32_t z = 0x08;
constexpr uint32_t y = 0x0C;
constexpr uint32_t width = 0x10;       // u16
constexpr uint32_t half_width = 0x12;  // u16
constexpr uint32_t lanes = 0x14;       // 0 while the width changes
constexpr uint32_t attribute = 0x15;
constexpr uint32_t size = 32;
}  // namespace road_segment_layout

// road_segment_ring: 128 segments at screen_record +0x2000; a ring position is a byte offset.
namespace road_ring_layout {
constexpr uint32_t screen_offset = 0x2000;
constexpr uint32_t count = 128;
constexpr uint32_t size = count * road_segment_layout::size;
constexpr uint32_t mask = size - 1;
// The view keeps this far ahead: 104 segments, so 24 stay built behind it.
constexpr uint32_t built_ahead = 0xD00;
}  // namespace road_ring_layout

// segment_projection (16 bytes): record i for the i-th segment from the camera's.
namespace segment_projection_layout {
constexpr uint32_t screen_offset = 0x3000;
constexpr uint32_t scale = 0x00;       // u16; 0: not visible, or the end of the records
constexpr uint32_t width = 0x02;       // u16
constexpr uint32_t column = 0x04;      // i16
constexpr uint32_t row = 0x06;         // i16 below the horizon row
constexpr uint32_t layer = 0x08;       // u16 depth layer
constexpr uint32_t lanes = 0x0C;
constexpr uint32_t attribute = 0x0D;
constexpr uint32_t size = 16;
// The road surface's segment lists start at +0x3800: with the closing record after them,
// at most 127 records are projected.
constexpr uint32_t most_projected = 127;
}  // namespace segment_projection_layout

// The current screen's projection record of the segment ahead segments from the camera's.
inline const uint8_t *segment_projection(uint32_t ahead)
{
    return screen + segment_projection_layout::screen_offset + segment_projection_layout::size * ahead;
}

// road_crest_list, in the screen record: the count, then u16 layers of entries 1..n with 3
// after the last, and i16 rows (slot 0: 224 minus the horizon row).
namespace road_crest_layout {
constexpr uint32_t count = 0x1F00;
constexpr uint32_t layers = 0x1F10;
constexpr uint32_t rows = 0x1F30;
constexpr uint16_t closing_layer = 3;
constexpr int32_t screen_rows = 224;
// Layer slot n + 1 of a 16th crest would be row slot 0: the list holds at most 15.
constexpr uint32_t capacity = (rows - layers) / 2 - 1;
}  // namespace road_crest_layout

// view_ring: 8 camera records of 32 bytes at screen_record +0x600.
namespace view_ring_layout {
constexpr uint32_t screen_offset = 0x600;
constexpr uint32_t count = 8;
constexpr uint32_t x = 0x00;           // i32 x, y, z
constexpr uint32_t y = 0x04;
constexpr uint32_t z = 0x08;
constexpr uint32_t pitch = 0x0C;       // u16
constexpr uint32_t yaw = 0x0E;         // u16
constexpr uint32_t ring_position = 0x10;  // u16 of the view segment
constexpr uint32_t horizon = 0x12;     // u16
constexpr uint32_t segment_length_ahead = 0x14;  // i16
constexpr uint32_t size = 32;
}  // namespace view_ring_layout
