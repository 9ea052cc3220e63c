// The entry invitation: while another seat of the machine link has a game open, a seat in the
// attract cycle shows the seconds left to join, with the car select music and the DJ already
// playing, a blinking banner, a ring of cars that empties as each second runs out, traffic
// crossing the screen, and the seconds on the LCD.
#pragma once

#include <cstdint>

namespace entry_countdown_layout {
constexpr uint32_t ring = 0x14;                // u32 board address of the car ring object
}  // namespace entry_countdown_layout

namespace entry_banner_layout {
constexpr uint32_t blink = 0x10;               // byte: shown while bit 4 is clear
}  // namespace entry_banner_layout

namespace entry_car_ring_layout {
constexpr uint32_t cars = 0x10;                // u16 cars to draw this step, from the countdown
constexpr uint32_t model = 0x12;               // u16 the car model shown, 0-7
constexpr uint32_t most_cars = 16;
}  // namespace entry_car_ring_layout

namespace entry_traffic_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t pause = 0x10;               // u16
constexpr uint32_t model = 0x09;               // a car's model
constexpr uint32_t path_index = 0x10;          // u16 a car's next point of traffic_path
constexpr uint32_t skid_delay = 0x12;          // u16
}  // namespace entry_traffic_layout

constexpr uint32_t entry_countdown_background_size = 20;
constexpr uint32_t entry_countdown_lcd_text_count = 7;

void entry_countdown_start();   // 67
void entry_countdown_count();   // 68
void entry_countdown_done();    // 69
void entry_banner_start();      // 70
void entry_banner_blink();      // 71
void entry_car_ring_start();    // 72
void entry_car_ring_draw();     // 73
void entry_traffic_run();       // 74
void entry_traffic_car_drive(); // 75
