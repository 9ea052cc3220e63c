// The car presentation of the attract cycle (game mode 3): the attract car's picture over its
// background with a cycling palette, its name flying in letter by letter, and a hidden control
// sequence which, entered during the presentation, shows the staff credits for 40 seconds.
#pragma once

#include <cstdint>

// The presentation object (6).
namespace car_presentation_layout {
constexpr uint32_t palette_cycle = 0x12;   // u16 index of the next palette cycle entry
constexpr uint32_t code_object = 0x14;     // u32 board address of the staff credits code object
constexpr int16_t x = 160, y = 96;
constexpr uint16_t layer = 0;
constexpr uint16_t palette = 629;
}  // namespace car_presentation_layout

// The staff credits code object (7, then 8, 9, 10).
namespace staff_credits_code_layout {
constexpr uint32_t controls = 0x09;        // byte: the control bits of the last step
constexpr uint32_t show_left = 0x10;       // u16 steps the credits still show
constexpr uint32_t presentation = 0x14;    // u32 board address of the presentation object
constexpr uint32_t next_entry = 0x18;      // u32 board address of the next expected entry
constexpr uint16_t show_steps = 1200;      // 40 seconds
constexpr uint8_t sound = 9;
// The credit texts: text_sprite_records from this game data address, ended by a record whose
// first halfword has bit 15 set.
constexpr uint32_t texts = 0x1AE8;
}  // namespace staff_credits_code_layout

// Control bits: the two shifter switches as they are; the wheel and the pedals with a lower
// threshold to drop below before a bit clears, so a held input counts once.
namespace staff_credits_controls {
constexpr uint8_t shift_1 = 0x01;          // buttons word bit 4
constexpr uint8_t shift_2 = 0x02;          // buttons word bit 5
constexpr uint8_t wheel_left = 0x04;       // set below 32, kept below 64
constexpr uint8_t wheel_right = 0x08;      // set from 224, kept from 192
constexpr uint8_t brake = 0x10;            // set above 223, kept above 191
constexpr uint8_t gas = 0x20;              // set above 223, kept above 191
constexpr uint32_t shift_buttons_shift = 4;
constexpr uint8_t left_set_below = 32, left_kept_below = 64;
constexpr uint8_t high_set_above = 223, high_kept_above = 191;
}  // namespace staff_credits_controls

// A letter of the car's name (12).
namespace car_name_letter_layout {
constexpr uint32_t character = 0x09;       // byte, also its frame
constexpr uint32_t delay = 0x10;           // byte steps before it appears, its first step counted
constexpr uint32_t slide_left = 0x11;      // byte slide steps left
constexpr uint32_t life = 0x12;            // byte steps until it slides out
constexpr int16_t first_x = 360, spacing = 18;
constexpr uint8_t first_delay = 15, delay_spacing = 2;
constexpr int16_t x_offset = 8, y = 20;
constexpr uint16_t animation = 838;
constexpr uint16_t layer = 414;
constexpr uint16_t zoom = 160;
constexpr int16_t slide_speed = 24;
constexpr uint8_t slide_steps = 14;
constexpr uint8_t life_steps = 119;
constexpr uint32_t palette_steps = 0x1D70;  // the letters' palette step list (game data)
}  // namespace car_name_letter_layout

void car_presentation_update();    // function number 6
void staff_credits_code_start();   // 7
void staff_credits_code_watch();   // 8
void staff_credits_code_show();    // 9
void staff_credits_code_done();    // 10
void car_name_start();             // 11
void car_name_letter_update();     // 12

// The current object's control bits from the screen's inputs, against its last ones (+0x09),
// which they replace; returns the bits newly set.
uint8_t staff_credits_code_read_controls();
// A pedal's (or the wheel's right) bit: set above 223, kept above 191 while it was set.
uint8_t staff_credits_code_control_bit(uint8_t value, uint8_t last_bits, uint8_t bit);
