// Serial EEPROM (a 93C46: 64 words of 16 bits) driven through port 7 of the second I/O chip.
#pragma once

#include <cstdint>

// The EEPROM's serial state machine; lives in zeb_board.eeprom_state.
struct zeb_eeprom_state_record {
    uint8_t state;          // zeb_eeprom_idle ... zeb_eeprom_busy
    uint8_t command;        // zeb_eeprom_read ... zeb_eeprom_erase_all
    uint8_t address;        // word 0-63
    uint8_t bit_count;      // bits taken in the current state
    uint32_t data;          // data shift register (read-out in bit 31)
    uint32_t command_bits;  // command shift register
    uint8_t chip_select;    // line levels last driven: chip select, clock, data in
    uint8_t clock;
    uint8_t data_in;
    uint8_t write_disabled;
    uint64_t busy_until;    // board time at which a write or erase is done
    uint8_t changed;        // set by every write or erase: the host saves the EEPROM file
};

// States.
enum : uint8_t {
    zeb_eeprom_idle = 0,       // chip select low
    zeb_eeprom_start = 1,      // waiting for the start bit
    zeb_eeprom_command = 2,    // receiving the 8 command bits
    zeb_eeprom_reading = 3,    // shifting a word out
    zeb_eeprom_receiving = 4,  // receiving 16 data bits
    zeb_eeprom_busy = 5,       // busy or done
};

// Commands (internal codes).
enum : uint8_t {
    zeb_eeprom_read = 0,
    zeb_eeprom_write = 1,
    zeb_eeprom_erase = 2,
    zeb_eeprom_write_disable = 3,
    zeb_eeprom_write_enable = 4,
    zeb_eeprom_write_all = 5,
    zeb_eeprom_erase_all = 6,
};

// An output to the second chip's port 7: bit 7 data in, bit 6 clock, bit 5 chip select.
void zeb_eeprom_lines(uint8_t value);
// The data-out line as port 5 bit 7 shows it: 0 or 1.
uint8_t zeb_eeprom_data_out();
