// The player car's synthetic game data, as the player car's tests and the whole-game image
// both take it: the view defaults, car tables by model (pitch bases, palettes, weights, steer,
// wheelspin and arrival animations, engine samples), time-up brakes, steer frames, skid
// animations, crash places and physics (32 crash entries told apart by their index), goal
// stops, grid lists by group size, the DJ messages, an animation record for every animation
// number, one handling record with one gear and no torque for every model, the roadside
// surfaces of every stage, the noises and the hit boxes. Each table is bound where it is
// written.
#pragma once

#include <cstdint>

struct program_image;

namespace player_car_tables {
constexpr uint32_t tables = 0x130000;           // the tables one after another from here
constexpr uint32_t crash_physics = 0x131000;
constexpr uint32_t far_depths = 0x137000;       // by the cars in the group
constexpr uint32_t grid_places = 0x138000;
constexpr uint32_t dj_texts = 0x139000;         // message n's at + 16 n
constexpr uint32_t animation_records = 0x13F000;
constexpr uint32_t animations = 0x140000;
constexpr uint32_t end = 0x148800;              // past the animation list

// crash entry k: animations 100 + k and 200 + k, speed loss 16 k, pushes 10 + k and
// -(10 + k), no vertical speed, sounds 60 + k now and 80 + k later, hit speed loss 256 + 128 k;
// a crash animation (100-231) runs 20 frames, every other animation 2, then holds
constexpr uint32_t crash_animation_frames = 20;
constexpr uint16_t far_depth = 0x1000;          // 32 segments; +0x10 a car in the group
constexpr int16_t grid_lateral = -120;          // place p: + 60 p
constexpr uint16_t steer_animation(uint32_t model) { return static_cast<uint16_t>(300 + model); }
constexpr uint16_t arrival_animation(uint32_t model) { return static_cast<uint16_t>(500 + model); }
constexpr uint8_t time_up_brake(uint32_t k) { return static_cast<uint8_t>(0x60 + k); }
constexpr uint32_t crash_entry_address(uint32_t k) { return crash_physics + 8 + 16 * k; }

void build(program_image &image);

// The perspective: every depth's scale 4096 and depth layer 10, every segment projected.
constexpr uint32_t perspective_scales = 0x1A0000;
constexpr uint32_t depth_layers = 0x1A8000;
void put_perspective(program_image &image);
}  // namespace player_car_tables
