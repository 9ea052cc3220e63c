// The game's own code list, as the host installs it.
#include <gtest/gtest.h>

#include "game/engine/boot.h"
#include "game/engine/game_functions.h"
#include "game/engine/interrupts.h"
#include "game/engine/object_drawing.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "support/runtime_state.h"

namespace {

// Each test runs with the game's list installed, and TearDown takes it out again and restores the
// registers so that later tests in the process start without either change.
struct game_functions_list : ::testing::Test {
    void SetUp() override { game_code_install(&game_own_code); }
    void TearDown() override
    {
        game_code_install(nullptr);
        restore_registers();
    }
};

TEST_F(game_functions_list, every_number_has_its_row_and_the_routine_of_its_name)
{
    // The counts are asserted first because the loop below indexes the tables by them.
    ASSERT_EQ(game_own_code.code_count, game_code_count);
    ASSERT_EQ(game_own_code.function_count, game_function_count);
    // Function numbers start at 1: number n is row n - 1 of the code tables but entry n of
    // game_functions, whose entry 0 stays null.
    EXPECT_EQ(game_functions[0], nullptr);
    for (uint32_t n = 1; n <= game_code_count; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(game_code[n - 1].address, game_code_rows[n - 1].address);
        EXPECT_EQ(game_code[n - 1].function, game_functions[n]);
    }
    // The loop only compares tables with each other, so these lines tie fixed numbers to named
    // routines.
    EXPECT_EQ(game_functions[105], &call_draw_object);
    EXPECT_EQ(game_functions[1], &call_second_task);
    EXPECT_EQ(game_functions[240], &int_vector_40);
    EXPECT_EQ(game_functions[244], &int_vector_44);
}

TEST_F(game_functions_list, the_known_addresses_are_found_among_the_unknown_ones)
{
    EXPECT_EQ(function_number(0x03F500), 240u);
    EXPECT_EQ(function_number(0x03F830), 244u);
    EXPECT_EQ(function_address(240), 0x03F500u);
    EXPECT_EQ(function_address(105), 0u);  // its address is not known yet
}

TEST_F(game_functions_list, a_routine_not_built_yet_is_the_runtimes_fault)
{
    // EXPECT_EXIT makes the call in a child process, so the exit with code 3 does not end the test
    // run.
    EXPECT_EXIT(call_function(81), ::testing::ExitedWithCode(3), "No function has number 81 ");
    EXPECT_EXIT(call_function(82), ::testing::ExitedWithCode(3), "No function has number 82 ");
    // This is 4 past the start of number 240, so an address inside a routine is not accepted as
    // its start.
    EXPECT_EXIT(call_code(0x03F504), ::testing::ExitedWithCode(3), "No code at 03F504");
}

}  // namespace
