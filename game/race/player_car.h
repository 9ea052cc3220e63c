// The player car object (function number 76), the first object of every race: each frame it
// picks the race copies of the cars around it, reads the controls, builds the hit boxes, then
// by its state starts the race, counts down, drives, crashes, runs out of time or stops at the
// goal. Every moving frame ends by moving the car and its view, publishing it, extending and
// projecting the road and feeding the engine sound.
#pragma once

#include <cstdint>

// A crash entry (game data, 16 bytes): 32 of them follow a model's four crash constants.
namespace crash_entry_layout {
constexpr uint32_t animation = 0x00;          // u16, lateral position not negative
constexpr uint32_t animation_left = 0x02;     // u16, negative
constexpr uint32_t speed_loss = 0x04;         // u16 factor
constexpr uint32_t lateral_push = 0x06;       // i16, lateral position not negative
constexpr uint32_t lateral_push_left = 0x08;  // i16, negative; also the push factor of car and traffic hits
constexpr uint32_t vertical_speed = 0x0A;     // i16
constexpr uint32_t sound = 0x0C;              // requested at once
constexpr uint32_t later_sound = 0x0D;        // requested 10 frames later
constexpr uint32_t hit_speed_loss = 0x0E;     // u16 factor of car and traffic hits
constexpr uint32_t size = 16;
constexpr uint32_t count = 32;
}  // namespace crash_entry_layout

// A model's crash physics record (game data): four i16, then the crash entries.
namespace crash_physics_layout {
constexpr uint32_t bounce = 0;
constexpr uint32_t speed_loss_decay = 2;
constexpr uint32_t push_decay = 4;
constexpr uint32_t fall = 6;
constexpr uint32_t entries = 8;
}  // namespace crash_physics_layout

// goal_stops: per place {u16 segments to run on, i16 lateral position, u16 speed}.
namespace goal_stop_layout {
constexpr uint32_t segments = 0;
constexpr uint32_t lateral = 2;
constexpr uint32_t speed = 4;
constexpr uint32_t size = 6;
}  // namespace goal_stop_layout

constexpr uint32_t player_car_number = 76;
constexpr uint16_t countdown_frames = 149;
constexpr uint16_t demo_countdown_frames = 8;
constexpr uint8_t crash_cool_down_frames = 15;

void player_car_update();  // function number 76
void player_car_check_place();
void player_car_place_on_road();
void player_car_load_crash_physics();
void player_car_animate();
void player_car_move();
void player_car_clear_hit();
void player_car_steer_frame(uint32_t model);
void player_car_steer_to_stop();
void player_car_crash_step();
// The pitch step of the car's sprite, 0-5.
uint32_t player_car_view_height();
