// Game data read by board address, a byte at a time through the asset lookups, so a value may
// straddle two pieces and an address in the console's course data is served by its hook.
#pragma once

#include <cstdint>

#include "asset_system/assets.h"

inline uint8_t data_read8(uint32_t address) { return *data_at(address); }
inline uint16_t data_read16(uint32_t address)
{
    return static_cast<uint16_t>(data_read8(address) | data_read8(address + 1) << 8);
}
inline uint32_t data_read32(uint32_t address)
{
    return static_cast<uint32_t>(data_read16(address)) |
           static_cast<uint32_t>(data_read16(address + 2)) << 16;
}
