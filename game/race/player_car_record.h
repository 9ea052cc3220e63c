// The player car: the car a seat drives, one record per screen at screen_record +0x1000
// (work RAM 0x209000 for screen 1, 0x219000 for screen 2), reached through `player_car`
// while that screen's game task runs. The car's game object carries the rest of its state.
#pragma once

#include <cstdint>

#include "runtime/memory.h"
#include "runtime/registers.h"

namespace player_car_layout {
constexpr uint32_t screen_offset = 0x1000;   // from the screen record
constexpr uint32_t cleared_size = 768;       // what the play sequence clears before a race

constexpr uint32_t object = 0x00;            // u32 board address of the car object
constexpr uint32_t race_time = 0x04;         // i32 milliseconds
constexpr uint32_t checkpoint_race_time = 0x08;  // u32 race time at the last checkpoint
constexpr uint32_t background_0c = 0x0C;     // two bytes the race background keeps
constexpr uint32_t background_0d = 0x0D;
constexpr uint32_t time_left = 0x12;         // u16 screen steps
constexpr uint32_t radio_channel = 0x14;
constexpr uint32_t camera_x = 0x20;          // i32 x, y, z
constexpr uint32_t camera_y = 0x24;
constexpr uint32_t camera_z = 0x28;
constexpr uint32_t camera_pitch = 0x2C;      // u16 12-bit angle
constexpr uint32_t camera_heading = 0x2E;    // u16 12-bit angle
constexpr uint32_t road_pitch = 0x30;        // u16 at the view point
constexpr uint32_t segment_distance = 0x32;  // u16: segment_distance_fine >> 8
constexpr uint32_t segment_distance_fine = 0x34;  // i32, a segment is nominally 0x8000
constexpr uint32_t lateral = 0x38;           // i16, 0 the road centre
constexpr uint32_t segment_length_ahead = 0x3A;  // i16
constexpr uint32_t view_segment_address = 0x3C;  // u32 board address
constexpr uint32_t car_ring_position = 0x40;     // u16 ring position of the car's segment
constexpr uint32_t view_segment_number = 0x42;   // u16
constexpr uint32_t car_segment_number = 0x44;    // u16, counted from the course start
constexpr uint32_t stage_segment_index = 0x46;   // i16 last segment built since the road start
constexpr uint32_t road_start_segment = 0x48;    // u16 segments_built at the last road start
constexpr uint32_t road_start_reached = 0x4A;    // u16 road_start_segment when the car got there
constexpr uint32_t next_surfaces_start = 0x4C;   // u16 segment number
constexpr uint32_t surfaces_start = 0x4E;        // u16 segment number
constexpr uint32_t torque_curve_points = 0x50;   // u32 board address
constexpr uint32_t gear_speed_limits = 0x54;     // u32 board address of the gear list + 1
constexpr uint32_t handling = 0x58;              // u32 board address of the handling record
constexpr uint32_t car_model = 0x60;             // 0-7
constexpr uint32_t transmission = 0x61;
constexpr uint32_t gear = 0x62;
constexpr uint32_t highest_gear = 0x63;
constexpr uint32_t gear_limit = 0x64;            // speed limit byte of the current gear
constexpr uint32_t wheels_slipping = 0x65;       // 0xFF while the wheels spin or lock
constexpr uint32_t moving = 0x66;                // 0xFF while the car moves
constexpr uint32_t sliding = 0x67;               // 0xFF in a frame the car slides
constexpr uint32_t catch_up_target = 0x68;       // u16 0-31
constexpr uint32_t catch_up_bonus = 0x6A;        // u16 0-31
constexpr uint32_t revs = 0x70;                  // u16; the sound reads its high byte
constexpr uint32_t engine_sound_value = 0x71;
constexpr uint32_t speed = 0x74;                 // u16, 1/256 world unit a frame
constexpr uint32_t off_road = 0x7C;              // 0xFF in a frame the car is off the road
constexpr uint32_t brake_light = 0x7E;           // u16: 2 while braking

// Course builder.
constexpr uint32_t last_x = 0x80;                // i32 x, y, z of the last segment built
constexpr uint32_t last_y = 0x84;
constexpr uint32_t last_z = 0x88;
constexpr uint32_t x_accumulator = 0x90;         // i32, 1/256 world unit
constexpr uint32_t y_accumulator = 0x94;
constexpr uint32_t z_accumulator = 0x98;
constexpr uint32_t piece_lanes = 0x9C;
constexpr uint32_t width_changing = 0x9D;        // 0xFF while the width moves to the target
constexpr uint32_t course_read = 0xA0;           // u32 board address of the next command
constexpr uint32_t view_ring_position = 0xA4;    // u16
constexpr uint32_t write_ring_position = 0xA6;   // u16 where the next segment goes
constexpr uint32_t built_ring_position = 0xA8;   // u16 the ring is kept built up to here
constexpr uint32_t segments_built = 0xAA;        // u16 since the course start
constexpr uint32_t start_segments = 0xAC;        // u16 segments built at the course start
constexpr uint32_t piece_segments_left = 0xAE;   // i16
constexpr uint32_t pitch_accumulator = 0xB0;     // u32, 28 bits
constexpr uint32_t yaw_accumulator = 0xB4;       // u32, 28 bits
constexpr uint32_t pitch_step = 0xB8;            // i16 piece byte 2 << 8
constexpr uint32_t yaw_step = 0xBA;              // i16 piece byte 3 << 8
constexpr uint32_t road_width = 0xBC;            // u16
constexpr uint32_t width_step = 0xBE;            // i16 per segment
constexpr uint32_t target_width = 0xC0;          // u16
constexpr uint32_t commands_read = 0xC2;         // u16
constexpr uint32_t branch_taken = 0xC9;          // 0 or 1, at the last stage end
constexpr uint32_t stage_opened = 0xCA;          // 0xFF when a new stage opens
constexpr uint32_t waiting_at_stage_end = 0xCB;  // 0xFF while the builder waits for a branch
constexpr uint32_t stage_ends_reached = 0xCC;
constexpr uint32_t stage_ends_announced = 0xCD;   // extended-time messages started
constexpr uint32_t piece_attribute = 0xCE;
constexpr uint32_t stages_opened = 0xD0;         // stages opened after the first
constexpr uint32_t stage_history = 0xD1;         // + i: the i-th stage driven (6 bytes)
constexpr uint32_t branch_history = 0xD7;        // + i: the branch at its end (5 bytes)
constexpr uint32_t stage_history_entries = 5;    // stage ends the history has room for

// Camera matrix: nine i32 with 14 fraction bits, rows x', y', depth.
constexpr uint32_t camera_matrix = 0xDC;

// View offsets.
constexpr uint32_t speed_pitch_offset = 0x100;   // i16, and the same value at +0x102
constexpr uint32_t speed_pitch_offset_copy = 0x102;
constexpr uint32_t bump_height = 0x104;          // i16 -8..8
constexpr uint32_t lateral_camera_offset = 0x106;  // i16, stays 0
constexpr uint32_t fork_distance_offset = 0x108;   // i16, 1/128 segment
constexpr uint32_t fork_pitch_offset = 0x10A;
constexpr uint32_t opening_distance_offset = 0x10C;
constexpr uint32_t opening_pitch_offset = 0x10E;
constexpr uint32_t rival_distance_offset = 0x110;  // i16 0..-256
constexpr uint32_t rival_pitch_offset = 0x112;     // i16 0..128

// Hits and crashes.
constexpr uint32_t scenery_hit_x = 0x120;        // i16 position of the last scenery hit
constexpr uint32_t scenery_hit_y = 0x122;
constexpr uint32_t crash_bounce = 0x126;         // i16 crash constants
constexpr uint32_t crash_push_decay = 0x128;
constexpr uint32_t crash_fall = 0x12A;
constexpr uint32_t crash_speed_loss_decay = 0x12C;
constexpr uint32_t crash_entries = 0x130;        // u32 board address
constexpr uint32_t crash_sound = 0x134;
constexpr uint32_t crash_sound_delay = 0x135;
constexpr uint32_t crash_started = 0x136;
constexpr uint32_t fork_camera_hold = 0x137;

// Wheels, surfaces and the end of the race.
constexpr uint32_t wheel_effects = 0x140;        // bit 0 wheel 1, bit 1 wheel 2
constexpr uint32_t wheel_1_effect = 0x141;
constexpr uint32_t wheel_2_effect = 0x142;
constexpr uint32_t grind_timer = 0x144;
constexpr uint32_t hard_acceleration = 0x145;
constexpr uint32_t surfaces_road = 0x146;        // road number whose surfaces are loaded
constexpr uint32_t off_road_timer = 0x147;       // frames left of a fork sign hit
constexpr uint32_t surface_side_1 = 0x148;       // u32 board address of the current record
constexpr uint32_t surface_side_2 = 0x14C;
constexpr uint32_t time_up = 0x180;
constexpr uint32_t goal_reached = 0x181;
constexpr uint32_t race_over = 0x182;

// The torque table of the car's gears: 256 i16 drive values per gear, indexed by speed >> 8,
// gear g at screen_record +0x1300 + 512 g.
constexpr uint32_t torque_table_screen_offset = 0x1300;
constexpr uint32_t torque_gear_size = 512;
}  // namespace player_car_layout

// The current screen's player car object.
inline uint8_t *player_car_object() { return work_ram(read32(player_car + player_car_layout::object)); }

// handling_record (game data): a car model's handling constants, 14 fraction bits where a
// factor.
namespace handling_layout {
constexpr uint32_t steering_table = 0x00;        // u32 board address: signed bytes by steering / 8
constexpr uint32_t off_road_drag = 0x08;         // i32: drag x factor / 16
constexpr uint32_t spin_force = 0x0C;            // i32: the wheels start to spin at or above
constexpr uint32_t grip_force = 0x10;            // i32: spinning wheels may grip below
constexpr uint32_t spin_drive = 0x14;            // i32: force while spinning under power
constexpr uint32_t half_width = 0x1A;            // u16 lateral units
constexpr uint32_t brake_factor = 0x1C;          // i32
constexpr uint32_t slip_limit = 0x20;            // i32: speed x steering beyond which it slides
constexpr uint32_t slip_factor = 0x24;           // i32
}  // namespace handling_layout

// A roadside surface record (game data, 8 bytes): the end segment counted from the surfaces'
// start (bit 15 on the last record of a list), two lateral boundaries offset by 0x8000, and
// the effect codes of the inner and outer band.
namespace roadside_surface_layout {
constexpr uint32_t end = 0x00;
constexpr uint16_t last_record = 0x8000;
constexpr uint32_t inner_boundary = 0x02;
constexpr uint32_t outer_boundary = 0x04;
constexpr uint32_t inner_effect = 0x06;
constexpr uint32_t outer_effect = 0x07;
constexpr uint32_t size = 8;
}  // namespace roadside_surface_layout
