// Every car of the race group, the screen's own included, drawn by a race car object from that
// seat's race copy (its link record as received): the fields of its slot that its companions
// (the riders, their gestures and the ending at the goal) share with it.
#pragma once

#include <cstdint>

// race_car_object: the fields of the race car's slot.
namespace race_car_layout {
constexpr uint32_t seat = 0x09;
constexpr uint32_t model = 0x0A;
constexpr uint32_t state = 0x0C;              // of the ending, once the car runs it
constexpr uint32_t no_riders = 0x2E;          // 0xFF after a body frame without riders
constexpr uint32_t column = 0x30;             // i16, the last drawing's
constexpr uint32_t row = 0x32;                // i16
constexpr uint32_t zoom = 0x34;               // u16
constexpr uint32_t layer = 0x3C;              // u16
constexpr uint32_t race_copy = 0x80;          // u32 board address of the seat's race copy
constexpr uint32_t first_body_piece = 0x8C;   // u16
constexpr uint32_t driver = 0x90;             // rider record
constexpr uint32_t passenger = 0xA0;          // rider record
constexpr uint32_t entry_difference = 0xBD;   // its entry number less the own car's: 0 for the own car
constexpr uint32_t spray_1 = 0xC0;            // spray record
constexpr uint32_t spray_2 = 0xD0;            // spray record
constexpr uint32_t gestures = 0xE1;           // a rider whose mask bit is set here is not drawn
constexpr uint32_t last_place = 0xE2;         // the seat's place when the gestures last looked
constexpr uint32_t place_index = 0xE3;        // J of the last body frame
}  // namespace race_car_layout

// A rider record (driver or passenger), 16 bytes.
namespace race_car_rider_layout {
constexpr uint32_t places = 0x00;             // u32 board address of the car's places by J
constexpr uint32_t animation = 0x04;          // u16
constexpr uint32_t palette = 0x06;            // u16
constexpr uint32_t frame = 0x0A;
}  // namespace race_car_rider_layout

// A spray record, 16 bytes.
namespace race_car_spray_layout {
constexpr uint32_t frame = 0x0C;
}  // namespace race_car_spray_layout

// A place record of the car's places table (game data, 16 bytes a J): i16 x, y each of the
// driver, the passenger, spray 1 and spray 2.
constexpr uint32_t race_car_place_size = 16;
