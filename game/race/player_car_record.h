// The player car: the car a seat drives, one record per screen at screen_record +0x1000
// (work RAM 0x209000 for screen 1, 0x219000 for screen 2), reached through `player_car`
// while that screen's game task runs. The car's game object carries the rest of its state.
#pragma once

#include <cstdint>

namespace player_car_layout {
constexpr uint32_t screen_offset = 0x1000;   // from the screen record

constexpr uint32_t object = 0x00;            // u32 board address of the car object
constexpr uint32_t race_time = 0x04;         // i32 milliseconds

constexpr uint32_t car_model = 0x60;             // 0-7
constexpr uint32_t transmission = 0x61;
constexpr uint32_t engine_sound_value = 0x71;
constexpr uint32_t off_road = 0x7C;              // 0xFF in a frame the car is off the road
constexpr uint32_t goal_reached = 0x181;
constexpr uint32_t race_over = 0x182;
}  // namespace player_car_layout
