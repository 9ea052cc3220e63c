// The operator's settings: a 128-byte image of the cabinet's serial EEPROM in work RAM,
// with a magic, the program's signature and two CRC-guarded copies of the setting bytes,
// and the bit-level driver for the EEPROM lines behind the second I/O chip.
#pragma once

#include <cstdint>

#include "runtime/memory.h"

// settings_record at work RAM 0x20E600; EEPROM word n is the halfword at +2n.
namespace settings_layout {
constexpr uint32_t address = 0x20E600;
constexpr uint32_t size = 128;
constexpr uint32_t magic = 0x00;           // "ZEBA"
constexpr uint32_t signature = 0x04;       // crc16 of signature_text
constexpr uint32_t crc_a = 0x08;           // crc16 of copy A
constexpr uint32_t copy_a = 0x0A;          // 58 setting bytes
constexpr uint32_t crc_b = 0x44;
constexpr uint32_t copy_b = 0x46;
constexpr uint32_t copy_size = 58;
constexpr uint32_t copy_distance = copy_b - copy_a;  // 0x3C
// fields of copy A
constexpr uint32_t write_count = 0x0A;     // u16, 0..10000
constexpr uint32_t screen_flip = 0x0C;
constexpr uint32_t advertise_sound = 0x0D;
constexpr uint32_t coins_to_credit = 0x10;
constexpr uint32_t coin_multiplier = 0x11;
constexpr uint32_t second_coin_multiplier = 0x12;
constexpr uint32_t bonus_adder = 0x13;
constexpr uint32_t coin_setting = 0x14;
constexpr uint32_t free_play = 0x15;
constexpr uint32_t communication = 0x20;
constexpr uint32_t privilege_mode = 0x21;
constexpr uint32_t cabinet_number = 0x22;
constexpr uint32_t isdn_mode = 0x23;
constexpr uint32_t steering_reaction = 0x24;
constexpr uint32_t difficulty = 0x30;
constexpr uint32_t time_adjustments = 0x32;  // 6 x s8
constexpr uint32_t analog_calibration = 0x38;  // 6 x {minimum, maximum}
}  // namespace settings_layout

// A setting byte of copy A, which every reader uses.
inline uint8_t *settings_at(uint32_t offset) { return work_ram(settings_layout::address + offset); }
inline uint8_t setting_byte(uint32_t offset) { return read8(settings_at(offset)); }

// Each time adjustment is -5..+5 seconds.
constexpr int8_t settings_time_adjustment_most = 5;
constexpr uint16_t settings_write_count_limit = 10000;
constexpr uint16_t settings_older_layout_write_count = 100;

// Game data read by its program address.
constexpr uint32_t signature_text_address = 0x10C;
constexpr uint32_t signature_text_size = 48;
constexpr uint32_t default_settings_address = 0x4C0;

// The EEPROM lines: output port 7 and input port 5 of the second I/O chip.
constexpr uint32_t eeprom_port_address = 0xC8000E;
constexpr uint32_t eeprom_data_port_address = 0xC8000A;
constexpr uint8_t eeprom_line_di = 0x80;
constexpr uint8_t eeprom_line_clk = 0x40;
constexpr uint8_t eeprom_line_cs = 0x20;
constexpr uint8_t eeprom_line_work = 0x10;  // always set during EEPROM work
constexpr uint8_t eeprom_do = 0x80;

// 93C46 commands (after the start bit; 6-bit word address).
constexpr uint8_t eeprom_command_read = 0x80;
constexpr uint8_t eeprom_command_write = 0x40;
constexpr uint8_t eeprom_command_ewen = 0x30;
constexpr uint8_t eeprom_command_ewds = 0x00;

// Polls of the ready line after a WRITE before the driver gives up waiting. The board answers
// ready at once when EEPROM operations take no board time; otherwise board time does not pass
// inside the driver, so an unbounded wait would never end.
constexpr uint32_t eeprom_ready_polls = 65536;

uint16_t crc16(uint32_t address, uint32_t count);
uint16_t signature_checksum();

void original_load_settings();
void load_settings();  // the console's in the enhanced program, the game's in the arcade program
void eeprom_write_settings();
void save_settings();

// Line level.
uint8_t eeprom_send_command(uint8_t line_byte, uint8_t command, uint32_t port_address);
void eeprom_read_word(uint8_t command, uint32_t data_port_address, uint32_t port_address,
                      uint16_t *word, uint8_t *line_byte);
void eeprom_write_word(uint16_t word, uint8_t line_byte, uint8_t command,
                       uint32_t data_port_address, uint32_t port_address);

// The driver's named steps.
void count_eeprom_write();
void eeprom_lock();
uint8_t eeprom_begin();
void eeprom_read_settings();
void reload_settings();
uint16_t eeprom_read_one_word(uint32_t word_index);
void eeprom_write_one_word(uint32_t word_index, uint16_t word);
void eeprom_write_settings_counted();
void eeprom_set_lines(uint8_t line_byte, uint32_t port_address);
