// The game's code reached indirectly: every V60 code address that the game stores or jumps
// through, with its native function, sorted by address; the function number of an entry is
// its index + 1. The game library builds the list from runtime/game_code.def and installs
// it; tests install small lists of their own.
#pragma once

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
// Installs a list (kept by pointer, not copied); null empties it.
void game_code_install(const game_code_list *list);
