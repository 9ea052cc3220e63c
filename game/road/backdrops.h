// Backdrops: single sprites standing in the race background's panorama (a far mountain, a near
// hill, a landmark that grows as the car comes nearer, a flashing sign, a see-through cloud).
// The race background starts them from its stage's object list; they move sideways with the
// car's heading as the background layer does, sit on the horizon, and leave when the
// background changes at a fork, once they are off screen.
#pragma once

#include <cstdint>

// A backdrop definition (game data at the object's parameter).
namespace backdrop_definition_layout {
constexpr uint32_t animation = 0;        // u32
constexpr uint32_t palette = 4;          // u16
constexpr uint32_t heading = 6;          // u16, in the background's heading units
constexpr uint32_t height = 8;           // u16
constexpr uint32_t half_width = 10;      // u16 pixels
constexpr uint32_t segment_offset = 12;  // u16, landmarks only: segments before full growth starts
}  // namespace backdrop_definition_layout

// A backdrop's slot.
namespace backdrop_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t leave = 0x0D;         // latched from the background's leave flag
constexpr uint32_t kind_data = 0x10;     // landmark: u16 start segment; flashing: u16 second
                                         // palette; translucent: byte step counter
constexpr uint32_t heading = 0x20;       // u16
constexpr uint32_t height = 0x24;        // u16
constexpr uint32_t half_width = 0x28;    // u16
constexpr uint32_t parameter = 0x80;     // u32 program address of the definition
}  // namespace backdrop_layout

enum : uint8_t { backdrop_waiting = 0, backdrop_shown = 1, backdrop_full_size = 2 };

constexpr uint8_t backdrop_draw_mode = 10;
constexpr uint16_t backdrop_flashing_palette = 0x120;   // the second palette at the start

void backdrop_far_start();            // no function number
void backdrop_far_update();           // 165
void backdrop_near_start();           // 166
void backdrop_near_update();          // 167
void backdrop_landmark_start();       // 168
void backdrop_landmark_update();      // 169
void backdrop_flashing_start();       // no function number
void backdrop_flashing_update();      // 170
void backdrop_translucent_start();    // 171
void original_backdrop_translucent_update();
void backdrop_translucent_update();   // 172: the console's, or the game's own

// Whether the current backdrop is off screen (its smoothing bit then cleared).
bool original_backdrop_off_screen();
bool backdrop_off_screen();           // the console's widened test, or the game's own
