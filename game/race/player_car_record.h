// The player car: the car a seat drives, one record per screen at screen_record +0x1000
// (work RAM 0x209000 for screen 1, 0x219000 for screen 2), reached through `player_car`
// while that screen's game task runs.
#pragma once

#include <cstdint>

namespace player_car_layout {
constexpr uint32_t screen_offset = 0x1000;   // from the screen record

constexpr uint32_t object = 0x00;            // u32 board address of the car object
constexpr uint32_t view_segment_number = 0x42;   // u16
}  // namespace player_car_layout
