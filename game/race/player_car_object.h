// The player car's game object (function number 76): the fields of its 256-byte slot that
// the car's set-up, controls and physics share with the object's own states.
#pragma once

#include <cstdint>

namespace player_car_object_layout {
constexpr uint32_t flags = 0x00;
constexpr uint32_t start_count = 0x10;           // u16: 149 at a race start, 0 when it starts
}  // namespace player_car_object_layout
