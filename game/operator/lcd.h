// The seats' 16-character LCDs: a shadow text per screen written by the screens, copied at
// every vertical blank and sent one nibble per timer-0 interrupt to both LCDs (port 6 of each
// I/O chip, beside the two button lamps); a DJ face and a scrolling text; and the race info
// objects that show the race figures during a race.
#pragma once

#include <cstdint>

// screen_lcd: the LCD fields of the screen record (the button lamp word +0xF20 beside them is
// the engine's screen_layout::button_lamp).
namespace screen_lcd {
constexpr uint32_t shadow = 0xF10;          // 16 characters
constexpr uint32_t shadow_size = 16;
constexpr uint32_t face_script = 0xF30;     // u32 board address, 0 none
constexpr uint32_t face_timer = 0xF34;
constexpr uint32_t face_on = 0xF35;
constexpr uint32_t new_text = 0xF40;        // u32 board address of a text to scroll, 0 none
constexpr uint32_t text = 0xF44;            // u32 position in the text, or blank shifts left
constexpr uint32_t scroll_state = 0xF48;
constexpr uint32_t scroll_timer = 0xF49;
constexpr uint32_t speed = 0xF50;           // u16, kept by the speedometer
constexpr uint32_t maximum_speed = 0xF52;   // u16
constexpr uint32_t speed_sum = 0xF54;       // u32
constexpr uint32_t speed_samples = 0xF58;   // u16
constexpr uint32_t face_characters = 2;     // the face takes characters 0 and 1
}  // namespace screen_lcd

// The transfer: world variables 0x20E3C0 (screen 1's copy, 16 bytes), 0x20E3D0 (screen 2's),
// 0x20E3F0 (u16 frames to the next re-initialisation), 0x20E3F2 (nibbles sent of the frame's
// 34), 0x20E3F3 (busy while the interrupt writes), 0x20E3F4 (re-initialisation nibbles left).
constexpr uint32_t lcd_transfer_addresses[2] = {0x20E3C0, 0x20E3D0};
constexpr uint16_t lcd_reinit_period = 3600;
constexpr uint8_t lcd_reinit_nibbles = 44;
constexpr uint8_t lcd_frame_nibbles = 34;

// Port 6 byte: the inverted nibble in bits 4-7, strobe bit 3, command bit 2, lamps bits 0-1.
constexpr uint8_t lcd_strobe = 0x08;
constexpr uint8_t lcd_command = 0x04;
constexpr uint8_t lcd_lamp_bits = 0x03;

// The race info object (functions 176-179).
namespace lcd_race_info {
constexpr uint32_t group_size = 0x09;
constexpr uint32_t state = 0x0C;
constexpr uint32_t page = 0x0D;
constexpr uint32_t page_step = 0x0E;
constexpr uint32_t counter = 0x10;      // u16
constexpr uint32_t page_timer = 0x12;   // u16
constexpr uint32_t seat_list = 0x18;    // u32 board address of the race group's seat list
constexpr uint16_t page_steps = 150;    // 5 seconds at 30 steps a second
constexpr uint8_t pages = 5;            // time, order, speed, maximum, average
constexpr uint8_t most_seats_shown = 8;  // characters 8..15
}  // namespace lcd_race_info

// Every write to the LCD lines goes through this table, so that tests can read the stream
// the controllers get; the default is the board's bus.
struct lcd_port_calls {
    void (*write)(uint32_t address, uint32_t value);
};
extern lcd_port_calls lcd_port;

void lcd_start();
void lcd_reset();
void lcd_refresh();
void lcd_send_next_nibble();
void lcd_update();
void clear_lcd();

void lcd_race_info_start();    // function number 176
void lcd_race_info_update();   // function number 177
void lcd_race_info_finish();   // function number 178
void lcd_race_info_paused();   // function number 179
void lcd_race_info_write_number(uint32_t value);

// The port writes, to both chips.
void lcd_write_command_nibble(uint8_t nibble);
void lcd_command_nibble_after_pause(uint8_t nibble);
void lcd_write_character(uint8_t character);
void lcd_write_data_nibble(uint8_t nibble);
