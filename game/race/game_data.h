// Game data read by board address, a byte at a time through the asset lookups, so a value may
// straddle two pieces and an address in the console's course data is served by its hook.
#pragma once

#include <cstdint>

#include "asset_system/assets.h"

inline uint8_t data_read8(uint32_t address) { return *data_at(address); }

// A 16- or 32-bit game data value, low byte first, from the bytes a reader gives.
template <uint8_t (*read_byte)(uint32_t)> uint16_t data_read16_by(uint32_t address)
{
    return static_cast<uint16_t>(read_byte(address) | read_byte(address + 1) << 8);
}
template <uint8_t (*read_byte)(uint32_t)> uint32_t data_read32_by(uint32_t address)
{
    return static_cast<uint32_t>(data_read16_by<read_byte>(address)) |
           static_cast<uint32_t>(data_read16_by<read_byte>(address + 2)) << 16;
}

inline uint16_t data_read16(uint32_t address) { return data_read16_by<data_read8>(address); }
inline uint32_t data_read32(uint32_t address) { return data_read32_by<data_read8>(address); }
