// The screen_record fields the race code uses: the engine's (game/engine/screen_record.h names
// them) under the names the race gives them, and the race's own course and camera fields.
#pragma once

#include <cstdint>

#include "game/engine/screen_record.h"

namespace screen_fields {
inline constexpr const auto &addresses = screen_records;
constexpr uint32_t index = screen_layout::index;
constexpr uint32_t link_seat = screen_layout::link_seat;
constexpr uint32_t entry_number = screen_layout::entry_number;
constexpr uint32_t near_depth = screen_layout::near_depth;         // u16
constexpr uint32_t view_distance = screen_layout::view_distance;  // u16 far depth, 1/128 segment
constexpr uint32_t horizon_row = screen_layout::view_y_offset;    // u16
constexpr uint32_t view_pitch = screen_layout::view_pitch;         // u16
constexpr uint32_t own_race_copy = screen_layout::own_race_copy;
constexpr uint32_t own_link_record = screen_layout::own_link_record;
constexpr uint32_t game_mode = screen_layout::game_mode;
constexpr uint32_t mode_step = screen_layout::mode_step;
constexpr uint32_t play_step = screen_layout::play_step;
constexpr uint32_t play_substep = 0x83;      // cleared with the play step
constexpr uint32_t flags_91 = screen_layout::flags_91;
constexpr uint8_t attract_or_demo = screen_layout::attract_or_demo;
constexpr uint32_t update_flags = screen_layout::update_flags;
constexpr uint32_t race_ended = 1u << 4;     // bit of update_flags: the race's end sequence is over
constexpr uint32_t start_stage = 0xA0;       // index into stage_courses
constexpr uint32_t current_stage = screen_layout::current_stage;
constexpr uint32_t road_start_first = 0xA2;  // byte 2 of the newest road start command
constexpr uint32_t road_number = 0xA3;       // byte 3: the road's stream in stage_courses
constexpr uint32_t stage_level = 0xA4;       // byte, taken from road_start_first
constexpr uint32_t stages_opened = 0xA5;
// The stage the car has reached: road_number taken at the race start and again as the car
// enters each stage.
constexpr uint32_t stage_reached = 0xA6;
constexpr uint32_t horizon_value = 0xB8;     // u16
constexpr uint32_t camera_record = 0xD0;     // u32 board address of the view ring record in use
constexpr uint32_t view_ring_index = 0xD4;   // the ring record written last
constexpr uint32_t steering = screen_layout::analog_snapshot;     // 128 centre
constexpr uint32_t gas = screen_layout::analog_snapshot + 1;
constexpr uint32_t brake = screen_layout::analog_snapshot + 2;
constexpr uint32_t stage_lengths = screen_layout::stage_lengths;  // u16 segments a stage stream
constexpr uint32_t stage_length_extra = screen_layout::stage_length_extra;
}  // namespace screen_fields
