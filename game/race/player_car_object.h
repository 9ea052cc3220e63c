// The player car's game object (function number 76): the fields of its 256-byte slot that
// the car's set-up, controls and physics share with the object's own states.
#pragma once

#include <cstdint>

namespace player_car_object_layout {
constexpr uint32_t flags = 0x00;
constexpr uint8_t hit = 0x04;                    // a hit check found something; handled next frame
constexpr uint8_t unhittable = 0x08;             // crashing or past the goal
constexpr uint32_t state = 0x0C;
constexpr uint8_t state_start = 0;
constexpr uint8_t state_countdown = 1;
constexpr uint8_t state_race = 2;
constexpr uint8_t state_time_up = 3;
constexpr uint8_t state_goal = 4;
constexpr uint8_t state_crash = 5;
constexpr uint32_t step = 0x0D;                  // within the time-up and goal states
constexpr uint32_t start_count = 0x10;           // u16: 149 at a race start, 0 when it starts;
                                                 // the later states count their frames in it
constexpr uint32_t world_x = 0x20;               // i32 x, y, z
constexpr uint32_t world_y = 0x24;
constexpr uint32_t world_z = 0x28;
constexpr uint32_t speed_copy = 0x2C;            // u16
constexpr uint32_t lateral_rate = 0x2E;          // i16
constexpr uint32_t animation = 0x38;             // u16 sprite animation number
constexpr uint32_t palette = 0x3A;               // u16
constexpr uint32_t animation_control = 0x40;     // u16: the frame, and the frame duration above it
constexpr uint32_t frame_duration = 0x41;        // 0 once the animation has ended
constexpr uint32_t frame_countdown = 0x42;
constexpr uint32_t hit_what = 0x68;              // u16: a traffic object's address low half, or a seat
constexpr uint32_t hit_kind = 0x6E;
constexpr uint8_t hit_scenery = 0;
constexpr uint8_t hit_traffic = 1;
constexpr uint8_t hit_car = 2;
constexpr uint8_t hit_fork_sign = 3;
constexpr uint32_t hit_cool_down = 0x6F;         // frames
constexpr uint32_t road_pitch = 0x8C;            // u16 road pitch at the car's start
constexpr uint32_t road_yaw = 0x8E;              // u16 road yaw at the car
constexpr uint32_t previous_road_yaw = 0x90;     // u16 last frame's road_yaw
constexpr uint32_t last_force = 0x94;            // i16
constexpr uint32_t steering_value = 0x96;        // i16
constexpr uint32_t view_x = 0xA0;                // i32 view point x, y, z
constexpr uint32_t view_y = 0xA4;
constexpr uint32_t view_z = 0xA8;
constexpr uint32_t brake_value = 0xB0;           // u16
constexpr uint32_t minus_last_speed = 0xB2;      // u16: 0 - last frame's speed copy
constexpr uint32_t previous_y = 0xB4;            // i32
constexpr uint32_t slide_push = 0xB8;            // i16
constexpr uint32_t engine_speed = 0xC0;          // i32 speed after the engine
constexpr uint32_t crash_speed_change = 0xC4;    // i32
constexpr uint32_t crash_height = 0xC8;          // i32
constexpr uint32_t crash_vertical_speed = 0xCC;  // i16
constexpr uint32_t crash_lateral_push = 0xCE;    // i16
constexpr uint32_t crash_state_end = 0xD0;       // the crash state is +0xC4..+0xCF
constexpr uint32_t gas = 0xD0;                   // the frame's working copies of the controls
constexpr uint32_t brake = 0xD1;
constexpr uint32_t steering = 0xD2;
constexpr uint32_t pitch_step = 0xD9;            // 0-5, added to the sprite's animation
constexpr uint32_t last_place = 0xDA;
constexpr uint32_t steer_frame = 0xDB;           // steering frame shown
constexpr uint32_t rival_view_state = 0xE0;      // 0-3
constexpr uint32_t rival_near = 0xE1;            // 0xFF while a rival is near
constexpr uint32_t pitch_dip = 0xE2;             // i16 -256..24
constexpr uint32_t rival_hold = 0xE4;            // frames the rival flag stays at least
constexpr uint32_t stop_segment = 0xF0;          // u16: the goal stop's segment number
constexpr uint32_t stop_lateral = 0xF2;          // i16
constexpr uint32_t stop_speed = 0xF4;            // u16
constexpr uint32_t stop_steering = 0xF6;
constexpr uint32_t goal_gas = 0xF7;
constexpr uint32_t goal_sequence = 0xF8;         // set when the goal sequence starts
}  // namespace player_car_object_layout
