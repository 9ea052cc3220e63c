/*
 * Checks how functions are found and run by address and by number, on a fake list whose functions
 * count their calls. The fixture installs that list before each test, and some tests replace it
 * with a partly known or an empty one. What the list cannot serve goes to the call_code_elsewhere
 * hook, here a recorder that notes the code and gives a chosen answer. A call that nobody serves
 * must end the process with status 3, which the death tests observe in a child process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/fake_code.h"
#include "support/runtime_state.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {

// Every code the hook was given, in order; a test reads its size to prove that the hook was or was
// not asked.
std::vector<uint32_t> asked;
// False makes the hook decline, and the call must then fail as if no hook were set.
bool hook_answer;

bool elsewhere(uint32_t code)
{
    asked.push_back(code);
    return hook_answer;
}

// The list, the hook and the frame number are globals, so each test starts from known values and
// TearDown takes the list and the hook away again.
struct code_calls : ::testing::Test {
    void SetUp() override
    {
        fake_code::install();
        call_code_elsewhere = nullptr;
        asked.clear();
        hook_answer = true;
        frames = 0;
    }
    void TearDown() override
    {
        call_code_elsewhere = nullptr;
        game_code_install(nullptr);
        restore_registers();
    }
};

TEST_F(code_calls, function_numbers_are_found_only_at_exact_addresses)
{
    struct number_case { uint32_t address, number; };
    // Number 0 means that no function starts at the address. Lookup compares the full 32 bits, so
    // 0x80001234 finds nothing here, although call_code reaches function 3 with it.
    const number_case cases[] = {
        {0x000400, 1}, {0x001234, 3}, {0x006010, 8},  // first, middle, last
        {0x000000, 0}, {0x0003FF, 0},                 // below the first entry
        {0x001235, 0}, {0x001FFF, 0},                 // between two entries
        {0x006011, 0}, {0xFFFFFFFF, 0},               // above the last
        {0x80001234, 0},                              // no masking here
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(function_number(c.address), c.number);
    }
    EXPECT_EQ(function_address(3), 0x001234u);
    // The fake list numbers its functions 1 to 8, so 0 and 9 lie just outside it and have no
    // address.
    EXPECT_EQ(function_address(0), 0u);
    EXPECT_EQ(function_address(9), 0u);
}

// The game's own list is not complete yet: rows of unknown address lie between known ones.
struct partly_known_list {
    // Row i describes function number i + 1. Unknown rows stand before and between the known ones,
    // so a search that took the whole column as sorted could miss an entry.
    game_code_entry code[4] = {{unknown_address, fake_code::counted<1>}, {0x001000, fake_code::counted<2>},
                               {unknown_address, fake_code::counted<3>}, {0x002000, fake_code::counted<4>}};
    // Slot 0 is empty so that a function's number is its index, which makes the count 5 for four
    // functions.
    game_function functions[5] = {nullptr, fake_code::counted<1>, fake_code::counted<2>, fake_code::counted<3>,
                                  fake_code::counted<4>};
    game_code_list list = {code, 4, functions, 5};
};

TEST_F(code_calls, a_list_with_unknown_addresses_finds_its_known_entries)
{
    // Static because the list is installed by pointer and TearDown removes it only after the test
    // body has ended.
    static partly_known_list partly;
    game_code_install(&partly.list);
    EXPECT_EQ(function_number(0x001000), 2u);
    EXPECT_EQ(function_number(0x002000), 4u);
    EXPECT_EQ(function_number(unknown_address), 0u);
    EXPECT_EQ(function_number(0x00FFFFFF), 0u);
    EXPECT_EQ(function_address(2), 0x001000u);
    EXPECT_EQ(function_address(1), 0u);  // no address is known for it: none
    EXPECT_EQ(function_address(3), 0u);
    call_code(0x80002000);
    EXPECT_EQ(fake_code::calls[4], 1);
    call_function(3);  // by number it runs all the same
    EXPECT_EQ(fake_code::calls[3], 1);
    EXPECT_EXIT(call_code(0xFFFFFF), ::testing::ExitedWithCode(3), "No code at FFFFFF");
}

TEST_F(code_calls, a_number_of_unknown_address_survives_the_world_projection)
{
    static partly_known_list partly;
    game_code_install(&partly.list);
    std::memset(game, 0, work_ram_size);
    // Two slots in work RAM get handler numbers: number 1, which has no known address, and number
    // 2, which stands at 0x001000.
    write32(work_ram(world_slot_handlers[0]), 1);
    write32(work_ram(world_slot_handlers[0] + world_slot_size), 2);
    // Between begin and end the slots show addresses in place of numbers. Number 2 becomes
    // 0x001000 and turns back into 2 at the end; number 1 has no address to show, so it must stay
    // 1 throughout rather than become 0 and be lost.
    world_ram_begin();
    EXPECT_EQ(read32(work_ram(world_slot_handlers[0])), 1u);
    EXPECT_EQ(read32(work_ram(world_slot_handlers[0] + world_slot_size)), 0x001000u);
    world_ram_end();
    EXPECT_EQ(read32(work_ram(world_slot_handlers[0])), 1u);
    EXPECT_EQ(read32(work_ram(world_slot_handlers[0] + world_slot_size)), 2u);
}

TEST_F(code_calls, an_empty_list_knows_no_function)
{
    game_code_install(nullptr);
    EXPECT_EQ(function_number(0x001234), 0u);
    EXPECT_EQ(function_address(1), 0u);
}

TEST_F(code_calls, call_code_compares_only_the_low_24_bits)
{
    // The top byte is dropped, so 0x80001234 runs the function at 0x001234, number 3.
    call_code(0x80001234);
    EXPECT_EQ(fake_code::calls[3], 1);
    call_code(0x006010);
    EXPECT_EQ(fake_code::calls[8], 1);
    EXPECT_TRUE(asked.empty());
}

TEST_F(code_calls, call_code_hands_an_unknown_address_to_the_hook_whole)
{
    call_code_elsewhere = elsewhere;
    // No row matches 0x901000, the low 24 bits, so the hook is asked, and it must get the value
    // with its top byte intact.
    call_code(0x80901000);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], 0x80901000u);
}

TEST_F(code_calls, call_code_without_a_server_is_fatal)
{
    // Set before the death tests, so the child process has it too and prints it in the message.
    frames = 12;
    EXPECT_EXIT(call_code(0x80001235), ::testing::ExitedWithCode(3), "No code at 001235 \\(frame 12\\)");
    call_code_elsewhere = elsewhere;
    hook_answer = false;
    EXPECT_EXIT(call_code(0x001235), ::testing::ExitedWithCode(3), "No code at 001235 \\(frame 12\\)");
}

TEST_F(code_calls, call_function_runs_the_game_functions_by_number)
{
    call_function(1);
    call_function(5);
    call_function(5);
    EXPECT_EQ(fake_code::calls[1], 1);
    EXPECT_EQ(fake_code::calls[5], 2);
}

TEST_F(code_calls, console_numbers_go_to_the_hook_first)
{
    call_code_elsewhere = elsewhere;
    // The hook answers true, so the call returns normally; without that answer this number is
    // fatal.
    call_function(0xFE0003);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], 0xFE0003u);
    // Game numbers never reach the hook.
    call_function(2);
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(fake_code::calls[2], 1);
}

TEST_F(code_calls, function_number_0_is_fatal_even_with_the_hook_set)
{
    call_code_elsewhere = elsewhere;
    // The hook would accept any number, so the exit shows that its answer cannot save number 0.
    EXPECT_EXIT(call_function(0), ::testing::ExitedWithCode(3), "No function has number 0 \\(frame 0\\)");
}

TEST_F(code_calls, unserved_numbers_are_fatal)
{
    EXPECT_EXIT(call_function(245), ::testing::ExitedWithCode(3), "No function has number 245 \\(frame 0\\)");
    // A game number that the list in use has no function for.
    EXPECT_EXIT(call_function(9), ::testing::ExitedWithCode(3), "No function has number 9 \\(frame 0\\)");
    // 244 is the last number of the game's own rows and 245 the first beyond them; with no hook
    // set, both end in the same message.
    EXPECT_EXIT(call_function(244), ::testing::ExitedWithCode(3), "No function has number 244 ");
    call_code_elsewhere = elsewhere;
    hook_answer = false;
    // The message prints numbers in decimal: 0xFE0003 is 16646147.
    EXPECT_EXIT(call_function(0xFE0003), ::testing::ExitedWithCode(3),
                "No function has number 16646147 \\(frame 0\\)");
}

} // namespace
