// Coins and credits: the coin chutes and service switches turned into each seat's credits at
// every vertical blank, counted in the bookkeeping block, pulsed out on the coin meters and
// kept there so that credits survive a power cycle; and each screen's start check, which
// blinks the start lamp while a game can start and takes a credit on the start button.
#pragma once

#include <cstdint>

// seat_credit_state: seat 1 at 0x20E0A0, seat 2 at 0x20E0A8. The coins byte (+1) of each is a
// world variable; the others live in work RAM.
namespace seat_credit_state {
constexpr uint32_t addresses[2] = {0x20E0A0, 0x20E0A8};
constexpr uint32_t credits = 0;       // 0..9
constexpr uint32_t coins = 1;         // counted towards the next credit
constexpr uint32_t bonus_coins = 2;   // counted towards the next bonus coin
constexpr uint32_t further_word = 4;  // u16, kept in the bookkeeping block with the credits
}  // namespace seat_credit_state

constexpr uint8_t most_credits = 9;

// coin_chute_entry: 48 bytes of game data per chute, read at their program addresses.
namespace coin_chute_entry {
constexpr uint32_t seat1_first = 0x114D4;
constexpr uint32_t seat1_second = 0x11504;
constexpr uint32_t seat2_first = 0x11534;
constexpr uint32_t seat2_second = 0x11564;
constexpr uint32_t switch_bit = 0;     // bit number of the coin switch in the released byte
constexpr uint32_t sound_count = 4;    // u32 board address of the seat's coin sound count
constexpr uint32_t sub_records = 8;    // + the chute mode (0 or 20)
// a sub-record
constexpr uint32_t credit_state = 0;   // u32 board address of the seat_credit_state
constexpr uint32_t meter_count = 4;    // u32 board address of a byte counted once per coin
constexpr uint32_t counter = 8;        // u32 board address of the bookkeeping coin counter
constexpr uint32_t coin_value = 12;    // u32 board address of the coin value byte
constexpr uint32_t sub_record_size = 16;
constexpr uint32_t c00074_byte = 16;   // written to 0xC00074
}  // namespace coin_chute_entry

// A coin meter record: {on countdown, off countdown, pending pulses}.
namespace coin_meter {
constexpr uint32_t seat1_meter_0 = 0x20E080;
constexpr uint32_t seat1_meter_1 = 0x20E083;
constexpr uint32_t seat2_meter_0 = 0x20E086;
constexpr uint32_t seat2_meter_1 = 0x20E089;
constexpr uint32_t on = 0;
constexpr uint32_t off = 1;
constexpr uint32_t pending = 2;
constexpr uint8_t pulse_frames = 6;
}  // namespace coin_meter

// Work RAM of the coin handling (0x20E091, chute mode, and 0x20E104 are world variables).
constexpr uint32_t coin_sounds_addresses[2] = {0x20E08C, 0x20E08D};
constexpr uint32_t service_sounds_addresses[2] = {0x20E08E, 0x20E08F};
constexpr uint8_t chute_mode_second = 20;
constexpr uint32_t coin_register_address = 0xC00074;  // a register the board ignores
constexpr uint32_t dip_switches_2_address = 0xC8000A;  // I/O chip 2 input port 5

constexpr uint8_t sound_coin = 78;
constexpr uint8_t sound_service_credit = 80;

// screen_record fields of the start check.
constexpr uint32_t start_lamp_counter = 0xE1;
constexpr uint8_t start_lamp_bit = 0x04;  // of the seat's lamp byte 0x20E092 + screen index
constexpr uint8_t start_button = 0x40;    // of the pressed input word

void init_coins();
void update_coins();
uint32_t insert_coin(uint8_t released, uint32_t counted, uint32_t chute_record);
void pulse_coin_meter(unsigned bit, uint32_t meter, uint32_t output);
uint8_t original_check_game_start(uint8_t mode, uint32_t inputs);
uint8_t check_game_start(uint8_t mode, uint32_t inputs);  // the console's in velmora

// Steps the routines above run inline.
void add_service_credit(unsigned seat);
void write_bookkeeping_credits();
void show_title_on_credit();
