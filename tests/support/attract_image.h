// The synthetic game data of the attract screens, for the whole-game image
// (support/race_image.h): the title with its cars, riders, logo and pictures; the coin prompt,
// the ignition key prompt and the credit display; and the demo race's captions. Animations and
// palettes are the player car tables' and the race objects' (support/player_car_tables.h,
// support/race_objects_image.h).
#pragma once

#include <cstdint>

struct program_image;

namespace attract_image {
constexpr uint32_t tables = 0x190000;   // the made-up tables, to 0x19FFFF

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace attract_image
