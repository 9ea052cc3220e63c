// The game's named tables: each is read by the translated code through <name>_data, a
// pointer into the program pieces that the binding fills when the assets load.
#pragma once

#include "runtime/address.h"

#include <cstdint>

struct game_table_entry {
    const char *name;
    uint32_t address;          // in the program's (or sound program's) address space
    const uint8_t **target;    // &<name>_data
};

#define GAME_TABLE(name, address) extern const uint8_t *name##_data;
#include "asset_system/game_tables.def"
#undef GAME_TABLE

inline constexpr game_table_entry game_tables[] = {
#define GAME_TABLE(name, address) {#name, address, &name##_data},
#include "asset_system/game_tables.def"
#undef GAME_TABLE
};
constexpr uint32_t game_table_count = sizeof game_tables / sizeof game_tables[0];
static_assert(game_table_count == 547);

// Binds every table of a list, in order, to the piece that holds its address. With the
// region's names (a folder load) a name must also give the table's address. Null on
// success, else assets_problem with "the assets have no table %s"; the tables bound before
// the failure keep their pointers.
const char *assets_bind_tables(const game_table_entry *tables, uint32_t count, bool check_names);
// The game's own list.
const char *assets_bind_game_tables(bool check_names);

namespace game_tables_check {
// The known addresses rise strictly, and lie within the program data.
constexpr bool addresses_rise()
{
    uint64_t previous = 0;
    bool any = false;
    for (const auto &t : game_tables) {
        if (t.address == unknown_address)
            continue;
        if (t.address >= 0x200000 || (any && t.address <= previous))
            return false;
        previous = t.address;
        any = true;
    }
    return true;
}
static_assert(addresses_rise());
}  // namespace game_tables_check
