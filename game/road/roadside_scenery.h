// Roadside scenery that stays in place, started by the road object stream with its definition
// and road position: rows of signs and other objects along the road, a row whose palette
// cycles, mirrored pairs, rows above the road, fork signs, animated rows, the aurora (a
// screen-fixed sprite that sweeps in and flickers), and the crest clip, which hides the
// sprites behind a hill crest below the crest's line.
#pragma once

#include <cstdint>

// The flashing row's definition: a scenery row definition with a palette list in place of
// the palette.
namespace flashing_row_definition_layout {
constexpr uint32_t animation = 0;
constexpr uint32_t palette_list = 2;     // u32; replaces the object's parameter
constexpr uint32_t flags = 6;
constexpr uint32_t size_list = 7;
constexpr uint32_t zoom_shift = 8;
constexpr uint32_t lateral_factor = 9;
constexpr uint32_t lateral = 0x0A;
constexpr uint32_t height = 0x0C;
constexpr uint32_t step = 0x0E;
constexpr uint32_t repeats = 0x10;
constexpr uint32_t extents = 0x12;
}  // namespace flashing_row_definition_layout

// The aurora's definition and object.
namespace aurora_layout {
constexpr uint32_t definition_animations = 0;   // u32 address of the list of animation numbers
constexpr uint32_t definition_palette = 4;      // u16
constexpr uint32_t definition_flags = 6;
constexpr uint32_t definition_hold = 7;         // steps each animation is held
constexpr uint32_t hold_steps = 0x09;
constexpr uint32_t state = 0x0C;
constexpr uint32_t hold = 0x10;                 // byte: steps left of this animation
constexpr uint32_t animations = 0x18;           // u32 position in the list
}  // namespace aurora_layout

constexpr int16_t aurora_start_x = -160;
constexpr int16_t aurora_end_x = 160;
constexpr int16_t aurora_sweep_step = 8;
constexpr int16_t aurora_y = 64;
constexpr int16_t aurora_y_model_6 = 48;        // car model 6 sits lower

// The crest clip object: a sprite list clip command of its own drawn into the layer of each
// crest, its bottom row the crest's line.
namespace crest_clip_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t entry = 0x10;
constexpr uint32_t command = 0x80;              // 8 halfwords
constexpr uint16_t clip_word = 0x7000;
constexpr uint32_t bottom_row = 0x82;
constexpr uint16_t right_column = 0x013F;
constexpr uint8_t draw_mode = 6;
}  // namespace crest_clip_layout

void crest_clip_update();              // function number 107
void scenery_update();                 // 108
void flashing_scenery_update();        // 109
void scenery_pair_update();            // 110
void overhead_scenery_update();        // 111
void original_aurora_update();
void aurora_update();                  // 112: the console's, or the game's own
void aurora_next_animation();
void aurora_count_down();
void fork_sign_update();               // 113
void animated_scenery_update();        // 114
void animated_scenery_pair_update();   // 115
