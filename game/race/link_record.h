// The machine link's record of a seat: 128 bytes, of which the first 112 go to every machine.
// Each machine writes its two own records to the link board and reads back all eight seats'.
#pragma once

#include <cstdint>

namespace link_record_layout {
constexpr uint32_t size = 128;
constexpr uint32_t join_request = 0x19;      // 255: the seat asks to join
constexpr uint32_t group_count = 0x1F;       // handling seat
constexpr uint32_t group_seats = 0x20;       // 8 bytes in place order (handling seat)
}  // namespace link_record_layout

// Each seat's entry number 0-7, one byte a seat, taken from the link records at power-on.
constexpr uint32_t seat_entry_numbers_address = 0x20E030;
