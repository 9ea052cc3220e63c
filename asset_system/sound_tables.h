// The sound program's named tables: each is read through <name>_data, a pointer into the
// sound ROM data, or through Z80 memory at sound_address::<name>. The sound CPU's attach
// binds them through the board's sound data reader, not the asset loader.
#pragma once

#include "asset_system/game_tables.h"

#include <cstdint>

#define SOUND_TABLE(name, address) extern const uint8_t *name##_data;
#include "asset_system/sound_tables.def"
#undef SOUND_TABLE

// Z80 addresses, for the code that reads a table through Z80 memory.
namespace sound_address {
#define SOUND_TABLE(name, address) constexpr uint16_t name = address;
#include "asset_system/sound_tables.def"
#undef SOUND_TABLE
}  // namespace sound_address

inline constexpr game_table_entry sound_tables[] = {
#define SOUND_TABLE(name, address) {#name, address, &name##_data},
#include "asset_system/sound_tables.def"
#undef SOUND_TABLE
};
constexpr uint32_t sound_table_count = sizeof sound_tables / sizeof sound_tables[0];
static_assert(sound_table_count == 19);

namespace sound_tables_check {
// The addresses rise strictly from the first table to the last, inside the fixed sound ROM.
constexpr bool addresses_rise()
{
    for (uint32_t i = 1; i < sound_table_count; i++)
        if (sound_tables[i].address <= sound_tables[i - 1].address)
            return false;
    return sound_tables[0].address == 0x0234 && sound_tables[sound_table_count - 1].address == 0x44DB &&
           sound_tables[sound_table_count - 1].address < 0xA000;
}
static_assert(addresses_rise());
}  // namespace sound_tables_check
