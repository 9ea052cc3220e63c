// The game's code reached indirectly: every V60 code address that the game stores or jumps
// through, with its native function, sorted by address; the function number of an entry is
// its index + 1. The game library builds the game's list from runtime/game_code.def and each
// program installs it when it hooks up the board; tests install small lists of their own.
#pragma once

#include "runtime/address.h"

#include <cstdint>

using game_function = void (*)();

struct game_code_entry {
    uint32_t address;         // V60 code address
    game_function function;
};

constexpr uint32_t game_code_count = 244;        // the game's own list
constexpr uint32_t game_function_count = 245;    // entry 0 is empty

struct game_code_list {
    const game_code_entry *code;       // ascending addresses, no duplicates
    uint32_t code_count;
    const game_function *functions;    // by function number; entry 0 empty
    uint32_t function_count;
};

// The list in use; empty until one is installed.
const game_code_list &game_code_in_use();
// Installs a list (kept by pointer, not copied); null empties it. Entries whose address is
// unknown_address keep their numbers but are never found by address; the others must ascend.
void game_code_install(const game_code_list *list);
// The entry of the list in use whose known address equals address exactly, else null.
const game_code_entry *game_code_at(uint32_t address);

// The game's numbers and addresses as runtime/game_code.def lists them, for the checks below
// and for building the game's list.
struct game_code_row {
    uint32_t number;
    uint32_t address;   // unknown_address where not known yet
};
inline constexpr game_code_row game_code_rows[] = {
#define GAME_CODE(number, name, address) {number, address},
#define GAME_CODE_UNNAMED(number, address) {number, address},
#include "runtime/game_code.def"
#undef GAME_CODE
#undef GAME_CODE_UNNAMED
};
static_assert(sizeof game_code_rows / sizeof game_code_rows[0] == game_code_count);

namespace game_code_check {
// Numbers 1-244 in order; the known addresses rise strictly with them.
constexpr bool rows_in_order()
{
    uint32_t previous = 0;
    for (uint32_t i = 0; i < game_code_count; ++i) {
        if (game_code_rows[i].number != i + 1)
            return false;
        const uint32_t a = game_code_rows[i].address;
        if (a == unknown_address)
            continue;
        if (a > 0xFFFFFF || (previous && a <= previous))
            return false;
        previous = a;
    }
    return true;
}
static_assert(rows_in_order());
}  // namespace game_code_check
