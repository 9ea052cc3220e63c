// Every car of the race group, the screen's own included, drawn by a race car object from that
// seat's race copy (its link record as received), through the same delayed camera as the road:
// the body with its turning wheels, the driver and passenger, two wheel sprays, an exhaust puff
// and a name tag or crash marker, as sprite entries linked into one depth layer. A car just
// behind the view is drawn small in a layer of its own.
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
constexpr uint32_t body_word = 0x84;          // u16: the body entry's first word; bit 6 mirrors it
constexpr uint32_t wheel_turn = 0x88;         // u32
constexpr uint32_t first_body_piece = 0x8C;   // u16
constexpr uint32_t first_body_animation = 0x8E;  // u16
constexpr uint32_t driver = 0x90;             // rider record
constexpr uint32_t passenger = 0xA0;          // rider record
constexpr uint32_t marker_row = 0xB0;         // i16
constexpr uint32_t marker_frames = 0xB2;      // frames of crash marker left
constexpr uint32_t marker_counter = 0xB3;     // 0-7; its frame is this >> 1
constexpr uint32_t marker_animation = 0xB4;   // u16
constexpr uint32_t marker_palette = 0xB6;     // u16
constexpr uint32_t tag_palette = 0xB8;        // u16
constexpr uint32_t tag_animation = 0xBA;      // u16
constexpr uint32_t blink = 0xBC;              // counted up each frame
constexpr uint32_t entry_difference = 0xBD;   // its entry number less the own car's: 0 for the own car
constexpr uint32_t puff = 0xBF;               // exhaust puff frame, 0 at rest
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
constexpr uint32_t gesture_mask = 0x08;
constexpr uint32_t frame = 0x0A;
constexpr uint32_t frame_count = 0x0B;
}  // namespace race_car_rider_layout

// A spray record, 16 bytes.
namespace race_car_spray_layout {
constexpr uint32_t size = 0x10;
constexpr uint32_t animations = 0x00;         // u32 board address of the animation table by effect code
constexpr uint32_t places = 0x04;             // u32 board address of its places by J
constexpr uint32_t code_address = 0x08;       // u32 board address of the wheel's effect code
constexpr uint32_t frame = 0x0C;
constexpr uint32_t mask = 0x0D;               // its bit of the race copy's wheel effect flags
constexpr uint32_t code = 0x0E;               // the effect code shown
}  // namespace race_car_spray_layout

// A place record of the car's places table (game data, 16 bytes a J): i16 x, y each of the
// driver, the passenger, spray 1 and spray 2.
constexpr uint32_t race_car_place_size = 16;

constexpr uint32_t race_cars_start_number = 79;
constexpr uint32_t race_car_draw_number = 80;
constexpr uint32_t rider_gesture_number = 145;
// The handlers the game takes by car model from its handler tables; every model has the same.
constexpr uint32_t race_car_driver_handlers[8] = {144, 144, 144, 144, 144, 144, 144, 144};
constexpr uint32_t race_car_passenger_handlers[8] = {144, 144, 144, 144, 144, 144, 144, 144};
constexpr uint32_t race_car_ending_handlers[8] = {149, 149, 149, 149, 149, 149, 149, 149};

constexpr uint32_t race_car_behind_layer = 401;
constexpr uint32_t race_car_hidden_layer = 448;  // beyond the chains the sprite list joins
constexpr int32_t race_car_column_bound = 288;

// A car whose seat is neither screen's: its record came over the link from another machine.
bool race_car_of_another_machine(const uint8_t *car);

// Starts seat's race car object with its driver, passenger and two rider gestures, as the
// starter does for each group seat; objects gets the five in that order.
constexpr uint32_t race_car_object_count = 5;
void race_car_start_seat(uint32_t seat, uint32_t own_entry, uint8_t *objects[race_car_object_count]);
void original_race_cars_start();
void race_cars_start();  // 79: the console's in the enhanced program, the game's in the arcade program
void race_car_draw();    // 80

// The drawing's pieces write their entries from position on and return the position after.
uint32_t race_car_put_sprite(uint32_t zoom, int32_t column, int32_t row, uint32_t piece, uint32_t palette,
                             uint32_t position);
uint32_t race_car_put_frame(uint32_t animation, uint32_t frame, uint32_t palette_index, uint32_t zoom, int32_t column,
                            int32_t row, uint32_t position);
uint32_t race_car_put_flat_sprite(uint32_t animation, uint32_t palette_index, int32_t column, int32_t row,
                                  uint32_t position);
uint32_t race_car_draw_part(uint32_t place, uint32_t animation, uint32_t frame, uint32_t palette_index,
                            uint32_t position);
uint32_t race_car_draw_spray(uint32_t spray, uint32_t wheel_flags, uint32_t place_index, uint32_t position);
void race_car_draw_behind(uint32_t layer, uint32_t race_copy);
void race_car_draw_link(uint32_t layer, uint32_t end);
