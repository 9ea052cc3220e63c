// link_record: the 128-byte record each seat publishes to the machine link; the screens keep
// race copies of them in the same layout.
#pragma once

#include <cstdint>

namespace link_record_layout {
constexpr uint32_t size = 128;
constexpr uint32_t view_segment_number = 0x46;  // u16 the car window segment, from player_car +0x42
}  // namespace link_record_layout
