// A small code list with synthetic addresses, standing in for the game's. By default each
// function counts its calls; a test may put its own function behind a number with set().
#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "runtime/game_code.h"

namespace fake_code {

constexpr uint32_t count = 8;
// Ascending, as the game's list is; entry n - 1 is function number n.
inline constexpr std::array<uint32_t, count> addresses = {0x000400, 0x001000, 0x001234, 0x002000,
                                                         0x003456, 0x004000, 0x005000, 0x006010};

inline std::array<int, count + 1> calls;  // by function number

template <uint32_t N> void counted() { ++calls[N]; }

template <std::size_t... I> constexpr auto counting(std::index_sequence<I...>)
{
    return std::array<game_function, count + 1>{nullptr, &counted<I + 1>...};
}
inline constexpr std::array<game_function, count + 1> counting_functions =
    counting(std::make_index_sequence<count>{});

inline std::array<game_code_entry, count> entries;
inline std::array<game_function, count + 1> functions;
inline game_code_list list;

// Installs the list with counting functions and clears the counts.
inline void install()
{
    calls.fill(0);
    functions = counting_functions;
    for (uint32_t i = 0; i < count; ++i)
        entries[i] = {addresses[i], functions[i + 1]};
    list = {entries.data(), count, functions.data(), count + 1};
    game_code_install(&list);
}

// Function number n (1-count) runs f, by number and by code address.
inline void set(uint32_t n, game_function f)
{
    functions[n] = f;
    entries[n - 1].function = f;
}

inline uint32_t address_of(uint32_t n) { return addresses[n - 1]; }

} // namespace fake_code
