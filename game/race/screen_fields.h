// The engine's screen_record fields that the race code reads and writes, until the engine's
// own screen record header is in.
#pragma once

#include <cstdint>

namespace screen_fields {
constexpr uint32_t addresses[2] = {0x208000, 0x218000};
constexpr uint32_t index = 0x00;
constexpr uint32_t link_seat = 0x01;
constexpr uint32_t near_depth = 0x10;        // u16
constexpr uint32_t view_distance = 0x12;     // u16 far depth, 1/128 segment
constexpr uint32_t horizon_row = 0x16;       // u16
constexpr uint32_t view_pitch = 0x18;        // u16
constexpr uint32_t own_race_copy = 0x20;     // u32 board address
constexpr uint32_t own_link_record = 0x24;   // u32 board address of the outgoing record
constexpr uint32_t game_mode = 0x80;
constexpr uint32_t mode_step = 0x81;
constexpr uint32_t play_step = 0x82;
constexpr uint32_t play_substep = 0x83;
constexpr uint32_t flags_91 = 0x91;
constexpr uint8_t attract_or_demo = 0x01;
constexpr uint32_t start_stage = 0xA0;
constexpr uint32_t current_stage = 0xA1;
constexpr uint32_t road_start_first = 0xA2;  // byte 2 of the newest road start command
constexpr uint32_t road_number = 0xA3;       // byte 3: the road's stream in stage_courses
constexpr uint32_t start_road_first = 0xA4;
constexpr uint32_t stages_opened = 0xA5;
constexpr uint32_t camera_record = 0xD0;     // u32 board address of the view ring record in use
constexpr uint32_t steering = 0x100;         // 128 centre
constexpr uint32_t gas = 0x101;
constexpr uint32_t brake = 0x102;
constexpr uint32_t course_lengths = 0x700;   // 31 x u16 segments a stage stream
constexpr uint32_t course_length_extra = 0x73E;  // u16 330
}  // namespace screen_fields
