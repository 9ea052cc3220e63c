// The cabinet's battery-backed bookkeeping: 250 bytes at the end of the RAM shared with the
// sound CPU, a checksummed primary block and a mirror that follows every change.
#pragma once

#include <cstdint>

namespace bookkeeping_layout {
constexpr uint32_t address = 0x701F00;
constexpr uint32_t size = 250;
constexpr uint32_t checksum = 0x00;
constexpr uint32_t primary = 0x02;        // 62 halfwords, +0x02..+0x7D
constexpr uint32_t halfwords = 62;
constexpr uint32_t mirror_distance = 0x7C;
constexpr uint32_t mirror = primary + mirror_distance;  // +0x7E..+0xF9
constexpr uint32_t coin_credits = 0x02;
constexpr uint32_t service_credits = 0x04;
constexpr uint32_t coin_counters = 0x06;  // 5 x u16
constexpr uint32_t seconds_run = 0x10;    // u32
constexpr uint32_t games_screen_1 = 0x14;
constexpr uint32_t games_screen_2 = 0x16;
constexpr uint32_t seconds_screen_1 = 0x18;  // u32
constexpr uint32_t seconds_screen_2 = 0x1C;  // u32
constexpr uint32_t longest_game = 0x20;
constexpr uint32_t shortest_game = 0x22;
constexpr uint32_t games_ended_in_stage = 0x24;  // 6 x u16, then +0x30 goals
constexpr uint32_t games_at_goal = 0x30;
constexpr uint32_t course_records = 0x32;        // 10 x 6 bytes
constexpr uint32_t course_record_size = 6;
constexpr uint32_t credit_word_seat_1 = 0x74;
constexpr uint32_t credit_copy_seat_1 = 0x76;
constexpr uint32_t credit_word_seat_2 = 0x78;
constexpr uint32_t credit_copy_seat_2 = 0x7A;
}  // namespace bookkeeping_layout

constexpr uint32_t bookkeeping_defaults_address = 0x11458;  // 124 bytes of program data
constexpr uint32_t test_mode_flag_address = 0x20E700;
constexpr uint32_t running_time_address = 0x20E03A;         // u16 thousandths accumulator

// The checksum of 62 halfwords from a board address in the block, and its step for one halfword.
uint16_t bookkeeping_checksum(uint32_t address);
uint32_t bookkeeping_checksum_step(uint32_t checksum, uint32_t halfword);

void bookkeeping_increment8(uint32_t address);
void bookkeeping_increment16(uint32_t address);
void bookkeeping_add8(uint32_t address, uint32_t amount);
void bookkeeping_add16(uint32_t address, uint32_t amount);
void bookkeeping_add32(uint32_t address, uint32_t amount);
void bookkeeping_set8(uint32_t address, uint32_t value);
void bookkeeping_set16(uint32_t address, uint32_t value);
void bookkeeping_set32(uint32_t address, uint32_t value);

void bookkeeping_update_checksum();
void bookkeeping_copy(uint32_t source, uint32_t destination);
void bookkeeping_reset();
void bookkeeping_check();
void bookkeeping_check_block();
void bookkeeping_clear_credits();
void count_total_time();
