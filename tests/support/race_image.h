// The synthetic game data a whole race runs on, on top of the boot data (support/boot_image.h):
// one long straight road for every stage, the player car's tables (views, palettes, handling,
// gears, torque, crash physics, grid places, animations), the perspective tables and the road
// scene's tables at made-up addresses, no traffic, and a coin chute for seat 1 (one coin a
// credit). For the whole-game run of the harness.
#pragma once

#include <cstdint>

struct program_image;

namespace race_image {
constexpr uint32_t course = 0x132000;       // every stage's stream
constexpr uint32_t course_segments = 20000;

// Writes the data and binds the tables; after boot_image::build.
void build(program_image &image);
}  // namespace race_image
