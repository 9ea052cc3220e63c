// The machine link's record of a seat: 128 bytes, of which the first 112 go to every machine.
// Each machine writes its two own records to the link board and reads back all eight seats'.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "runtime/world.h"

namespace link_record_layout {
constexpr uint32_t size = 128;
constexpr uint32_t exchanged = 112;          // +0x00..+0x6F travel, +0x70..+0x7F stay local

constexpr uint32_t machine = 0x00;           // 1-4
constexpr uint32_t seat = 0x01;              // 0-7
constexpr uint32_t entry_number = 0x02;      // shown on the car
constexpr uint32_t master_settings = 0x03;   // 14 bytes, in seat 0's record only
constexpr uint32_t master_advertise_sound = 0x03;
constexpr uint32_t master_steering_reaction = 0x04;
constexpr uint32_t master_coins_to_credit = 0x05;
constexpr uint32_t master_coin_multiplier = 0x06;
constexpr uint32_t master_bonus_adder = 0x07;
constexpr uint32_t master_coin_setting = 0x08;
constexpr uint32_t master_free_play = 0x09;
constexpr uint32_t master_difficulty = 0x0A;
constexpr uint32_t time_adjustments = 0x0B;  // 6 x s8 seconds
constexpr uint32_t time_adjustment_count = 6;
constexpr uint32_t record_serial = 0x11;     // +1 with each course record published
constexpr uint32_t record_car_model = 0x12;
constexpr uint32_t record_name = 0x13;       // 3 characters
constexpr uint32_t record_name_size = 3;
constexpr uint32_t goal_time = 0x16;         // u16 1/100 s; the published record's time
constexpr uint32_t record_course = 0x18;     // 0-9
constexpr uint32_t join_request = 0x19;      // 255: the seat asks to join
constexpr uint32_t entry_countdown = 0x1A;   // u16 screen steps (master)
constexpr uint32_t entry_echo = 0x1C;        // the master's entry serial last applied
constexpr uint32_t entry_serial = 0x1D;      // master
constexpr uint32_t entry_event = 0x1E;       // seat that entered, or 255 closed (master)
constexpr uint8_t entries_closed = 255;
constexpr uint32_t group_count = 0x1F;       // handling seat
constexpr uint32_t group_seats = 0x20;       // 8 bytes in place order (handling seat)
constexpr uint32_t game_ended = 0x28;        // 255 until the seat's ranking starts
constexpr uint32_t isdn_players_here = 0x29;
constexpr uint32_t isdn_players_there = 0x2A;
constexpr uint32_t isdn_status = 0x2B;
constexpr uint32_t isdn_seat_inputs = 0x2C;  // 4 bytes (ISDN): buttons, ~wheel, gas, brake
constexpr uint32_t race_part = 0x30;         // +0x30..+0x7F, cleared between races
constexpr uint32_t world_x = 0x30;           // i32 x, y, z of the car
constexpr uint32_t world_y = 0x34;
constexpr uint32_t world_z = 0x38;
constexpr uint32_t animation = 0x3C;         // u16
constexpr uint32_t palette = 0x3E;           // u16
constexpr uint32_t segment_distance = 0x40;  // u16; with +0x42 the u32 course position
constexpr uint32_t course_position = 0x40;
constexpr uint32_t car_segment = 0x42;       // u16
constexpr uint32_t lateral = 0x44;           // i16; bit 15 the side taken at a fork
constexpr uint32_t view_segment = 0x46;      // u16
constexpr uint32_t chosen_car = 0x48;        // car model + 1 once chosen
constexpr uint32_t car_model = 0x49;         // 0-7
constexpr uint32_t animation_frame = 0x4A;
constexpr uint32_t view_ring_index = 0x4B;   // 0-7
constexpr uint32_t speed = 0x4C;             // u16
constexpr uint32_t lateral_rate = 0x4E;      // i16
constexpr uint32_t wheel_effects = 0x50;     // 4 bytes: flags, codes, hard acceleration
constexpr uint32_t wheel_1_effect = 0x51;
constexpr uint32_t wheel_2_effect = 0x52;
constexpr uint32_t hard_acceleration = 0x53;
constexpr uint32_t road_pitch = 0x54;        // u16 12-bit angle
constexpr uint32_t crash_height = 0x56;      // u16
constexpr uint32_t object_flags = 0x58;      // u16
constexpr uint32_t lan_flag = 0x5A;
constexpr uint32_t ready = 0x5C;             // 255: ready to leave the game
constexpr uint32_t started = 0x5D;           // 255 from the end of the countdown
constexpr uint32_t goal_mark = 0x5E;         // 255 at the goal
constexpr uint32_t published = 0x5F;         // 255: published this frame
constexpr uint32_t checkpoints = 0x60;       // +1 at each stage end and at the goal
constexpr uint8_t checkpoints_at_goal = 6;
constexpr uint32_t checkpoint_echo = 0x61;   // serial of the last checkpoint event applied
constexpr uint32_t stage = 0x62;             // the newest road number, 0-30
constexpr uint8_t last_stage = 30;
constexpr uint32_t event_serial = 0x63;      // handling seat
constexpr uint32_t event_seat = 0x64;
constexpr uint32_t event_checkpoint = 0x65;  // 0-5, 5 the goal
constexpr uint8_t goal_checkpoint_event = 5;
constexpr uint32_t event_place = 0x66;
constexpr uint32_t event_side = 0x67;        // 0 or 1
constexpr uint32_t event_time = 0x68;        // u16 1/100 s plus the place
constexpr uint32_t group_time_left = 0x6A;   // s16 screen steps
constexpr uint32_t group_race_time = 0x6C;   // u32 milliseconds
constexpr uint32_t race_part_end = 0x80;
}  // namespace link_record_layout

// Work RAM areas of the link records.
constexpr uint32_t own_link_records = 0x20FB00;    // screen 1's seat; screen 2's at +0x80
constexpr uint32_t seat_link_records = 0x20FC00;   // all eight seats, as received
constexpr uint32_t isdn_link_records = 0x21E000;   // filled by the ISDN receive
constexpr uint32_t race_copies_base = 0x20E000;    // + race_copy_offsets[seat]
constexpr uint32_t link_seat_count = 8;
constexpr uint32_t link_machine_count = 4;

// Link modes and counts in work RAM.
constexpr uint32_t seat_entry_numbers_address = 0x20E030;  // + seat: entry number 0-7
inline uint8_t entry_number_of(uint32_t seat) { return read8(variable_at(seat_entry_numbers_address + seat)); }
constexpr uint32_t link_machines_address = 0x20E040;  // number of machines (a plain byte)
// World variables of the machine link: seats (2 x machines), link off (switched off in the
// settings, or the machine races alone) and link failed (1 after a link error, 255 when the
// network check was left for the test mode).
constexpr uint32_t link_seats_address = 0x20E041;
constexpr uint32_t link_off_address = 0x20E042;
constexpr uint32_t link_failed_address = 0x20E043;

// The link board's memory as the game uses it: byte i is the low byte of the word at
// 0x800000 + 2i.
namespace link_memory {
constexpr uint32_t machines = 0x800000;
constexpr uint32_t machine_number = 0x800002;
constexpr uint32_t master_flag = 0x800004;
constexpr uint32_t sent = 0x800006;          // 255 after every send
constexpr uint32_t formed = 0x800008;
constexpr uint32_t entries_closed = 0x80000A;  // 1 when the handling seat starts or entries close
constexpr uint32_t error = 0x80000C;         // non-zero: the link is lost
constexpr uint32_t received_bank = 0x80000E;  // 0: records at 0x800020, else at 0x800720
constexpr uint32_t isdn_status = 0x800010;
constexpr uint32_t isdn_flag = 0x800014;
constexpr uint32_t received = 0x800020;
constexpr uint32_t received_other = 0x800720;
constexpr uint32_t isdn_received = 0x800600;
constexpr uint32_t received_stride = 2 * link_record_layout::exchanged;  // 224
constexpr uint32_t send_screen_1 = 0x800E20;
constexpr uint32_t send_screen_2 = 0x800F00;
constexpr uint32_t control = 0x801000;       // the link board's control word
}  // namespace link_memory
