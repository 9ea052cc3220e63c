// The engine's screen_record fields that the race code reads and writes, until the engine's
// own screen record header is in.
#pragma once

#include <cstdint>

namespace screen_fields {
constexpr uint32_t addresses[2] = {0x208000, 0x218000};
constexpr uint32_t index = 0x00;
constexpr uint32_t link_seat = 0x01;
constexpr uint32_t own_race_copy = 0x20;     // u32 board address
constexpr uint32_t own_link_record = 0x24;   // u32 board address of the outgoing record
constexpr uint32_t game_mode = 0x80;
constexpr uint32_t flags_91 = 0x91;
constexpr uint8_t attract_or_demo = 0x01;
}  // namespace screen_fields
