// The check after a race for a new course record, and the name entry of a seat that set one:
// three characters spelt on a turning wheel of 32 letters with the steering wheel (or two
// switches), the gas pedal and the start button, over a certificate of the car, its drivers
// and the course; the record then goes out in the seat's link record for every machine of the
// link to merge.
#pragma once

#include <cstdint>

// screen_record fields of the records.
namespace record_screen_layout {
constexpr uint32_t course_slot = 0x9D;     // byte: the course the ranking shows next (0-9)
constexpr uint32_t goal_stage_first = 21;  // goal stages are road numbers 21-30
}  // namespace record_screen_layout

// The name entry object (13).
namespace name_entry_layout {
constexpr uint32_t running = 0x09;         // 255 while the entry runs, 0 once it is finished
constexpr uint32_t letter = 0x0A;          // letter index under the pointer, 0-31
constexpr uint32_t entered = 0x0B;         // characters entered, 0-2
constexpr uint32_t state = 0x0C;
constexpr uint32_t pedal_armed = 0x0D;     // 1 once the pedal was let up below 0x40
constexpr uint32_t time_out = 0x10;        // u16 steps left; after the end, the delay
constexpr uint32_t intro = 0x12;           // u16
constexpr uint32_t wheel_angle = 0x2C;     // u16: letter index x 128, 12 bits
constexpr uint32_t move = 0x98;            // i8 what is left of a letter move: +4, -4, 0 idle
constexpr uint32_t repeat_delay = 0x99;    // i8
constexpr uint32_t name_record = 0x9A;     // text_sprite_record of the name
constexpr uint32_t name = 0xA0;            // 3 characters and a NUL
constexpr uint32_t time_record = 0xA4;     // text_sprite_record of the time
constexpr uint32_t time = 0xAA;            // 7 characters of the time and a NUL
constexpr uint32_t name_size = 3;
constexpr uint32_t time_size = 7;
}  // namespace name_entry_layout

// The wheel: letters 29 space, 30 delete, 31 end.
namespace name_wheel {
constexpr uint32_t letter_count = 32;
constexpr uint32_t space = 29;
constexpr uint32_t delete_letter = 30;
constexpr uint32_t end = 31;
constexpr uint32_t letter_angle = 0x80;
constexpr uint32_t angle_mask = 0xFFF;
constexpr uint16_t first_angle = 0xA80;    // the intro spins from here ten letters to the end
constexpr uint32_t animation = 734;        // its frames are the letters
}  // namespace name_wheel

// The letter objects (14): their fields beyond the engine's.
namespace name_letter_layout {
constexpr uint32_t angle = 0x2C;           // u16 its place on the wheel, index x 128
constexpr uint32_t rise = 0x12;            // u16 steps the letter still rises
constexpr uint32_t depth = 0x1C;           // u16 (3 d) >> 8, d the letter's nearness
}  // namespace name_letter_layout

constexpr uint32_t name_entry_number = 13;
constexpr uint32_t name_entry_letter_number = 14;
constexpr uint32_t name_entry_lcd_number = 15;
constexpr uint32_t name_entry_car_number = 16;
constexpr uint32_t name_entry_drivers_number = 17;
constexpr uint32_t name_entry_course_name_number = 18;

void name_entry_update();              // function number 13
void name_entry_letter_update();       // 14
void name_entry_lcd_update();          // 15
void name_entry_car_update();          // 16
void name_entry_drivers_update();      // 17
void name_entry_course_name_update();  // 18

// Parts of the name entry object, on the current object.
void name_entry_draw_time();           // the seconds left in rolling digits
void name_entry_read_wheel();          // the wheel's letter moves from the steering or the switches
void name_entry_choose();              // a selection with the pedal or a button
void name_entry_finish(uint32_t length);  // the name ended after length characters
void name_entry_store_record();        // after the delay, the record into the own link record
