// The synthetic game data of the route map and the name entry, for the whole-game image
// (support/race_image.h): the map's layers, pages and scrolls, its car marker, signs,
// landmarks, legs and result lines; the name entry's letters, wheel, background and
// certificate. Animations and palettes are the player car tables' and the race objects'
// (support/player_car_tables.h, support/race_objects_image.h).
#pragma once

#include <cstdint>

struct program_image;

namespace records_image {
constexpr uint32_t tables = 0x1C0000;   // the made-up tables, to 0x1CFFFF

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace records_image
