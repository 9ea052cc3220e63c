// The cabinet's switches, buttons, wheels and pedals as the game reads them at vertical blank,
// each screen's ring of input words, and the lamps, vibration and button lamps it drives.
#pragma once

#include <cstdint>

// I/O chips: chip 1 (seat 1, screen 1) and chip 2 (seat 2, screen 2); port p at chip + 2p.
// Inputs are active low.
constexpr uint32_t io_chip_addresses[2] = {0xC00000, 0xC80000};
constexpr uint32_t io_port(unsigned chip, unsigned port) { return io_chip_addresses[chip] + 2 * port; }
constexpr uint32_t analog_converter_address = 0xC00050;  // + 4 x screen index + 2 x channel
constexpr uint32_t analog_bank_address = 0xC00060;

// Fixed work RAM of the inputs and lamps. The system switch bytes 0x20E100-0x20E103, the
// snapshot bytes other than the button bytes, and the vibration bytes 0x20E0D0/0x20E0D1 are
// world variables.
constexpr uint32_t analog_raw_address = 0x20E110;         // + 4 x screen index + channel
constexpr uint32_t analog_calibrated_address = 0x20E116;  // + 4 x screen index + channel
constexpr uint32_t analog_screen_stride = 4;
constexpr uint32_t seat_snapshot_addresses[2] = {0x20E120, 0x20E125};
constexpr uint32_t seat_snapshot_size = 5;  // {link seat + 1, buttons, ~wheel, gas, brake}
constexpr uint32_t seat_calibrated_stride = 3;  // seat 2's wheel, gas and brake follow seat 1's
constexpr uint32_t blink_unit_addresses[4] = {0x20E0C0, 0x20E0C4, 0x20E0C8, 0x20E0CC};
constexpr uint32_t seat_lamp_addresses[2] = {0x20E092, 0x20E093};       // start check's bits
constexpr uint32_t button_lamp_bits_addresses[2] = {0x20E094, 0x20E095};  // to the LCD port
constexpr uint32_t link_seat_inputs_address = 0x800020;   // seat 1; seat 2 follows 10 bytes on
// The seat's steering reaction byte (+ screen index), which the lamp output sends to the
// wheel's motor.
constexpr uint32_t steering_reaction_address = 0x20E0D0;

// A blink unit: {lamp byte, blinks left, period, countdown}; units 0 and 1 toggle bit 1 of
// their lamp byte, units 2 and 3 bit 3.
namespace blink_unit {
constexpr uint32_t lamp = 0;
constexpr uint32_t blinks_left = 1;
constexpr uint32_t period = 2;
constexpr uint32_t countdown = 3;
}  // namespace blink_unit

// screen_record input fields beyond screen_layout's.
namespace screen_inputs {
constexpr uint32_t link_message_size = 5;
constexpr uint32_t input_ring_entries = 8;
// the ISDN button byte (screen_layout::isdn_buttons) and its edges
constexpr uint32_t isdn_pressed = 1;
constexpr uint32_t isdn_released = 2;
constexpr uint32_t isdn_changed = 3;
// screen_layout::analog_snapshot: ~wheel, gas, brake, 0
constexpr uint32_t wheel = 0;
constexpr uint32_t gas = 1;
constexpr uint32_t brake = 2;
constexpr uint32_t snapshot_spare = 3;
// screen_layout::button_lamp_blink: the last value of each lamp byte, then their countdowns
constexpr uint32_t button_lamp_last = 0;
constexpr uint32_t button_lamp_countdown = 2;
}  // namespace screen_inputs

constexpr uint8_t game_mode_isdn_connection_number = 8;

// One conversion of the analog converter channel at address.
uint8_t read_analog_channel(uint32_t address);
void read_switches_and_analog();
void pack_seat_inputs();
void link_send_seat_inputs(uint8_t buttons, uint32_t message_address, uint32_t *calibrated_cursor,
                           uint32_t *link_cursor);
void queue_seat_inputs();
uint32_t take_screen_inputs();
void update_lamps();
