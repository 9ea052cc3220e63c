// The synthetic game data of the car select and the entry countdown, for the whole-game image
// (support/race_image.h): the turntable's cars and scenery, the captions, the transmission
// panels and the choice flags, the screens' layers through the road's line tables, and the
// countdown's background and LCD texts. Animations and palettes are the player car tables' and
// the race objects' (support/player_car_tables.h, support/race_objects_image.h).
#pragma once

#include <cstdint>

struct program_image;

namespace select_image {
constexpr uint32_t tables = 0x1B0000;   // the made-up tables, to 0x1BFFFF

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace select_image
