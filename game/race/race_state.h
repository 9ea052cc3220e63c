// The race state a screen keeps from the link records of its race group: entries, places,
// checkpoint events with their times, the branches decided at the forks. Offsets from the
// screen record; +0x330..+0x48F is cleared at every game's start.
#pragma once

#include <cstdint>

#include "game/engine/screen_record.h"

namespace race_state_layout {
// The cars around this one, chosen by the player car each frame.
constexpr uint32_t leader_race_copy = 0x60;     // u32 board address: the race leader's race copy
constexpr uint32_t last_race_copy = 0x64;       // u32: the last car's
constexpr uint32_t race_copy_ahead = 0x68;      // u32: the car ahead's
constexpr uint32_t race_copy_behind = 0x6C;     // u32: the car behind's
constexpr uint32_t seat_leader = 0x70;          // the seats of those four
constexpr uint32_t seat_last = 0x71;
constexpr uint32_t seat_ahead = 0x72;
constexpr uint32_t seat_behind = 0x73;

constexpr uint32_t seat_entered = 0x300;        // + seat: 255 (master's screen)
constexpr uint32_t group_copy = 0x308;          // u32 race copy holding the race group
constexpr uint32_t handling_seat = 0x30C;
constexpr uint32_t entries_received = 0x30F;
constexpr uint32_t entry_seats = 0x310;         // 8 seats in entry order
constexpr uint32_t is_handling_seat = 0x318;    // 255
constexpr uint32_t is_listed = 0x319;           // 255
constexpr uint32_t rules_active = 0x31A;        // 255 in play steps 2-17
constexpr uint32_t clock_runs = 0x31C;          // 255 from the end of the countdown
constexpr uint32_t own_place = 0x31F;           // 0 = first
constexpr uint32_t seat_places = 0x320;         // + seat
constexpr uint32_t record_serials_seen = 0x328;  // + seat: course record serials merged
constexpr uint32_t cleared = 0x330;             // +0x330..+0x48F cleared at a game's start
constexpr uint32_t cleared_end = 0x490;
constexpr uint32_t seat_checkpoints_published = 0x330;  // + seat (handling seat)
constexpr uint32_t checkpoint_cars_published = 0x338;   // + checkpoint (handling seat)
constexpr uint32_t event_serial_applied = 0x342;
constexpr uint32_t next_stage_decided = 0x344;  // + checkpoint (5)
constexpr uint32_t stage_ends_decided = 0x349;  // count; + k (k from 1): the k-th branch
constexpr uint32_t fork_side = 0x34A;           // + checkpoint (5)
constexpr uint32_t leader_view_segment = 0x350; // u16
constexpr uint32_t leader_stage = 0x352;
constexpr uint32_t checkpoint_cars = 0x35A;     // + checkpoint (6)
constexpr uint32_t checkpoint_seat_places = 0x360;  // + 8 checkpoint + seat
constexpr uint32_t checkpoint_place_seats = 0x390;  // + 8 checkpoint + place
constexpr uint32_t checkpoint_seat_times = 0x3C0;   // u16 at + 2 (8 checkpoint + seat)
constexpr uint32_t checkpoint_place_times = 0x420;  // u16 at + 2 (8 checkpoint + place)
constexpr uint32_t seat_checkpoints_applied = 0x480;  // + seat

constexpr uint32_t checkpoint_count = 6;        // ends of stages 0-4, and the goal
constexpr uint32_t goal_checkpoint = 5;
constexpr uint32_t group_most = 8;
}  // namespace race_state_layout

// The current screen's place in the race by its seat (0 = first).
inline uint8_t own_seat_place() { return read8(screen + race_state_layout::seat_places + own_seat()); }
// The race copy whose board address the screen record holds at field.
inline uint8_t *race_copy_at(uint32_t field) { return work_ram(read32(screen + field)); }
