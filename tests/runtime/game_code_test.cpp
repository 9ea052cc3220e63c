/*
 * Checks that a list of game functions can be installed, used and removed through one global
 * setting, and that the table of the game's own rows ends with the interrupt handlers. The first
 * test needs a process in which no list is installed yet, and it leaves none behind.
 */
#include "runtime/game_code.h"

#include <gtest/gtest.h>

namespace {

int ran;
void first() { ran = 1; }
void second() { ran = 2; }

TEST(game_code, a_small_list_is_installed_and_removed)
{
    EXPECT_EQ(game_code_in_use().code_count, 0u);   // nothing until a list is installed
    EXPECT_EQ(game_code_in_use().function_count, 0u);

    static const game_code_entry code[] = {{0x001000, first}, {0x002000, second}};
    // Indexed by function number with slot 0 unused, so functions[2] is second and the count is
    // one more than that of the code rows.
    static const game_function functions[] = {nullptr, first, second};
    static const game_code_list list = {code, 2, functions, 3};
    game_code_install(&list);
    EXPECT_EQ(&game_code_in_use(), &list);
    game_code_in_use().functions[2]();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(game_code_in_use().code[0].address, 0x001000u);

    game_code_install(nullptr);
    EXPECT_EQ(game_code_in_use().code_count, 0u);
    EXPECT_EQ(game_code_in_use().code, nullptr);
}

TEST(game_code, the_interrupt_handlers_close_the_games_list)
{
    // The five handlers' numbers and addresses, as the vector table reaches them.
    struct { uint32_t number, address; } handlers[] = {
        {240, 0x3F500}, {241, 0x3F794}, {242, 0x3F7A0}, {243, 0x3F7AC}, {244, 0x3F830},
    };
    for (const auto &h : handlers) {
        SCOPED_TRACE(h.number);
        // Numbers start at 1 and rows at 0, so handler 240 is in row 239.
        EXPECT_EQ(game_code_rows[h.number - 1].number, h.number);
        EXPECT_EQ(game_code_rows[h.number - 1].address, h.address);
    }
    EXPECT_EQ(game_code_rows[0].address, unknown_address);
}

}  // namespace
