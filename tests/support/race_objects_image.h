// The synthetic game data of the race's objects, for the whole-game image
// (support/race_image.h): the draw modes' placements and the sprite palettes; the race cars
// with their riders, sprays and name tags; the riders' gestures; the HUD meters, the lap timer
// and the stage indicator; the checkpoint board; the race opening's and the stage end's sound
// cues; the fork camera; and every road's object stream, which holds only its end. Animations
// are the player car tables' (support/player_car_tables.h).
#pragma once

#include <cstdint>

struct program_image;

namespace race_objects_image {
constexpr uint32_t tables = 0x160000;   // the made-up tables, to 0x16FFFF

// The placement of each of the 16 draw modes: on the screen (0, 9, 14, 15), the seven road
// placements (1-7, 11), one piece (8), smoothed (10), an entry (12) and a command (13).
constexpr uint32_t draw_mode_count = 16;

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace race_objects_image
