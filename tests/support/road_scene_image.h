// The synthetic game data of the road scene and the car radio, for the whole-game image
// (support/race_image.h): on screen s the road is tile layer 2 + s, drawn through line table
// block 0x8000 (four pages from video RAM 0x310000), and the background is tile layer s; the
// set-up records name the layers' own register shadows and the screen's mixer shadows. Every
// stage has a background (stage 0 none) of one palette and 1-byte tile pages, no background
// objects, no palette fades, and the road 4 lanes wide with one palette; the radio has 11 songs,
// a station and 14 remark lists, and the text sprites are set up for the song titles.
#pragma once

#include <cstdint>

struct program_image;

namespace road_scene_image {
constexpr uint32_t tables = 0x158000;   // the made-up tables, to 0x15FFFF
constexpr uint32_t radio_tables = 0x15C000;
constexpr uint16_t line_control_base = 0x8000;   // the line tables' block
constexpr uint8_t road_lanes = 4;

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace road_scene_image
