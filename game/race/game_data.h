// Game data read by board address, a byte at a time through the asset lookups, so a value may
// straddle two pieces and an address in the console's course data is served by its hook; and
// values of the named tables at an offset, read only inside the table's piece.
#pragma once

#include <cstdint>

#include "asset_system/assets.h"
#include "runtime/memory.h"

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

inline int8_t data_read8s(uint32_t address) { return static_cast<int8_t>(data_read8(address)); }
inline int16_t data_read16s(uint32_t address) { return static_cast<int16_t>(data_read16(address)); }
inline int32_t data_read32s(uint32_t address) { return static_cast<int32_t>(data_read32(address)); }

// A value at an offset into a named table (<name>_data), inside the table's piece or fatal.
inline uint8_t table_read8(const uint8_t *table, uint64_t offset) { return read8(table_span(table, offset, 1)); }
inline int8_t table_read8s(const uint8_t *table, uint64_t offset) { return static_cast<int8_t>(table_read8(table, offset)); }
inline uint16_t table_read16(const uint8_t *table, uint64_t offset) { return read16(table_span(table, offset, 2)); }
inline int16_t table_read16s(const uint8_t *table, uint64_t offset) { return static_cast<int16_t>(table_read16(table, offset)); }
inline uint32_t table_read32(const uint8_t *table, uint64_t offset) { return read32(table_span(table, offset, 4)); }
inline int32_t table_read32s(const uint8_t *table, uint64_t offset) { return static_cast<int32_t>(table_read32(table, offset)); }
