// player_car_record: each screen's player car, at screen_record +0x1000, as named offsets.
#pragma once

#include <cstdint>

namespace player_car_record {
constexpr uint32_t offset_in_screen = 0x1000;
constexpr uint32_t car_model = 0x60;        // byte 0-7
constexpr uint32_t transmission = 0x61;     // byte, non-zero = manual
constexpr uint32_t engine_value = 0x71;     // byte
constexpr uint32_t tyre_noise_hold = 0x7C;  // byte, non-zero: no tyre noise from the road
}  // namespace player_car_record
