// The road of each screen as the course builder leaves it and the projection reads it: the
// ring of 128 built segments and one projection record a segment ahead of the camera.
#pragma once

#include <cstdint>

// road_segment (32 bytes).
namespace road_segment_layout {
constexpr uint32_t half_width = 0x12;  // u16
constexpr uint32_t size = 32;
}  // namespace road_segment_layout

// road_segment_ring: 128 segments at screen_record +0x2000; a ring position is a byte offset.
namespace road_ring_layout {
constexpr uint32_t screen_offset = 0x2000;
constexpr uint32_t count = 128;
}  // namespace road_ring_layout

// segment_projection (16 bytes): record i for the i-th segment from the camera's.
namespace segment_projection_layout {
constexpr uint32_t screen_offset = 0x3000;
constexpr uint32_t scale = 0x00;       // u16; 0: not visible, or the end of the records
constexpr uint32_t column = 0x04;      // i16
constexpr uint32_t row = 0x06;         // i16 below the horizon row
constexpr uint32_t layer = 0x08;       // u16 depth layer
constexpr uint32_t size = 16;
}  // namespace segment_projection_layout
