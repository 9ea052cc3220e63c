// A picture of bars flying together from random directions, which the game contains but never
// shows: nothing starts it.
#pragma once

#include <cstdint>

// A bar (3, then 4 and 5).
namespace bar_picture_layout {
constexpr uint32_t bar = 0x80;             // u32 board address of its bar_picture_bars entry
constexpr uint32_t velocity_x = 0x84;      // i16
constexpr uint32_t velocity_y = 0x86;      // i16
// bar_picture_bars: 8-byte entries {i16 target x, i16 target y, u16 zoom x, u16 zoom y}, ended
// by an entry whose first word (32 bits) is negative.
constexpr uint32_t entry_size = 8;
constexpr uint32_t target_x = 0, target_y = 2, zoom_x = 4, zoom_y = 6;
constexpr int16_t start_x = 160, start_y = 112;
constexpr uint16_t palette = 37;
constexpr uint16_t layer = 3;
constexpr uint8_t still_frame = 13;
constexpr uint32_t random_port = 0xD80000;
}  // namespace bar_picture_layout

void bar_picture_start();
void bar_picture_bar_start();   // function number 3
void bar_picture_bar_fly();     // 4
void bar_picture_bar_draw();    // 5
