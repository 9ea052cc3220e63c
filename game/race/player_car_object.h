// The player car's game object (function number 76): the fields of its 256-byte slot that
// the car's set-up, controls and physics share with the object's own states.
#pragma once

#include <cstdint>

namespace player_car_object_layout {
constexpr uint32_t flags = 0x00;
constexpr uint32_t state = 0x0C;
constexpr uint8_t state_time_up = 3;
constexpr uint8_t state_crash = 5;
constexpr uint32_t start_count = 0x10;           // u16: 149 at a race start, 0 when it starts
constexpr uint32_t world_x = 0x20;               // i32 x, y, z
constexpr uint32_t world_y = 0x24;
constexpr uint32_t world_z = 0x28;
constexpr uint32_t speed_copy = 0x2C;            // u16
constexpr uint32_t lateral_rate = 0x2E;          // i16
constexpr uint32_t road_yaw = 0x8E;              // u16 road yaw at the car
constexpr uint32_t previous_road_yaw = 0x90;     // u16 last frame's road_yaw
constexpr uint32_t last_force = 0x94;            // i16
constexpr uint32_t steering_value = 0x96;        // i16
constexpr uint32_t view_x = 0xA0;                // i32 view point x, y, z
constexpr uint32_t view_y = 0xA4;
constexpr uint32_t view_z = 0xA8;
constexpr uint32_t brake_value = 0xB0;           // u16
constexpr uint32_t previous_y = 0xB4;            // i32
constexpr uint32_t slide_push = 0xB8;            // i16
constexpr uint32_t engine_speed = 0xC0;          // i32 speed after the engine
constexpr uint32_t crash_speed_change = 0xC4;    // i32
constexpr uint32_t crash_height = 0xC8;          // i32
constexpr uint32_t crash_lateral_push = 0xCE;    // i16
constexpr uint32_t gas = 0xD0;                   // the frame's working copies of the controls
constexpr uint32_t brake = 0xD1;
constexpr uint32_t steering = 0xD2;
constexpr uint32_t goal_sequence = 0xF8;         // set when the goal sequence starts
}  // namespace player_car_object_layout
