// The synthetic game data a whole race runs on, on top of the boot data (support/boot_image.h):
// six straight stages to one of two goals for every start, the player car's tables (views, palettes, handling,
// gears, torque, crash physics, grid places, animations), the perspective tables and the road
// scene's tables at made-up addresses, no traffic, and a coin chute for each seat (one coin
// a credit); then the road scene's, the race objects', the attract screens' and the car select's
// (support/road_scene_image.h, race_objects_image.h, attract_image.h, select_image.h). For the
// whole-game run of the harness.
#pragma once

#include <cstdint>

struct program_image;

namespace race_image {
constexpr uint32_t course = 0x132000;       // the stages' streams, 0x20 apart: 11 of them
constexpr uint32_t stream_size = 0x20;
constexpr uint32_t stage_levels = 6;         // five stage ends, then the goal
constexpr uint32_t stage_segments = 80;
constexpr uint32_t after_goal_segments = 2000;
constexpr uint32_t goal_stage_first = 21;    // the goal stages' road numbers: 21 and 22

// Writes the data and binds the tables; after boot_image::build.
void build(program_image &image);
}  // namespace race_image
