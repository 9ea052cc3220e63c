/*
 * Checks the register state that game code and task switching share. The status word is updated
 * through a mask, and its flags are merged in only when it is read. Privileged registers are
 * stored by number, with a fatal exit above 28. The context table ties each global to its word in
 * a task frame, so its order matters as much as its contents.
 */
#include "runtime/registers.h"

#include <gtest/gtest.h>

namespace {

TEST(registers, psw_update_takes_the_masked_bits_of_24)
{
    // Masked bits come from the new value and the rest from the old one: 0x12345678 with mask 0xF
    // and all ones gives 0x1234567F.
    struct { uint32_t old_value, new_value, mask, expected; } cases[] = {
        {0xFF000000, 0x00040000, 0xFFFFFFFF, 0xFF040000},   // mask bits above bit 23 are ignored
        {0x00040000, 0x00000000, 0x00040000, 0x00000000},   // interrupts off
        {0x00000000, 0xFFFFFFFF, 0x00040000, 0x00040000},   // interrupts on, nothing else
        {0x12345678, 0xFFFFFFFF, 0x0000000F, 0x1234567F},
        {0x12345678, 0x00000000, 0x00000000, 0x12345678},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.old_value);
        psw = 0xDEADBEEF;   // not used: the old value is the argument
        psw_update(c.old_value, c.new_value, c.mask);
        EXPECT_EQ(psw, c.expected);
    }
}

TEST(registers, psw_read_puts_the_flags_in_the_low_four_bits)
{
    psw_write(0x0004000F);
    EXPECT_EQ(psw, 0x0004000Fu);
    // The stored low four bits are all ones, yet they read as zero because the arguments replace
    // them.
    EXPECT_EQ(psw_read(0, 0, 0, 0), 0x00040000u);
    EXPECT_EQ(psw_read(1, 0, 0, 0), 0x00040001u);
    EXPECT_EQ(psw_read(0, 1, 1, 0), 0x00040006u);
    EXPECT_EQ(psw_read(0, 0, 0, 1), 0x00040008u);
    EXPECT_EQ(psw, 0x0004000Fu);   // reading changes nothing
}

TEST(registers, load_privileged_stores_registers_0_to_28)
{
    load_privileged(5, 0x0003F000);
    EXPECT_EQ(privileged[privileged_system_base], 0x0003F000u);
    load_privileged(28, 0x12345678);
    EXPECT_EQ(privileged[28], 0x12345678u);
}

TEST(registers_death, load_privileged_above_28_is_fatal)
{
    EXPECT_EXIT(load_privileged(29, 1), ::testing::ExitedWithCode(3),
                "^LDPR to privileged register 29 \\(frame 0\\)\n$");
    // A death test runs its statement in a child process, so setting frames to 41 shows in the
    // message but does not leak into later tests.
    EXPECT_EXIT(
        {
            frames = 41;
            load_privileged(0xFFFFFFFF, 1);
        },
        ::testing::ExitedWithCode(3), "LDPR to privileged register 4294967295 \\(frame 41\\)");
}

TEST(registers, the_game_context_in_task_frame_order)
{
    struct { void *global; bool host_pointer; uint8_t frame_word; } expected[] = {
        {&r12, false, 12}, {&r14, false, 14}, {&current_object, true, 20},
        {&player_car, true, 23}, {&screen, true, 25}, {&stack_pointer, false, 32},
    };
    // Stops here on a mismatch, since the loop would otherwise index past the six expected
    // entries.
    ASSERT_EQ(game_context_count, 6u);
    for (unsigned i = 0; i < game_context_count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(game_context[i].global, expected[i].global);
        EXPECT_EQ(game_context[i].host_pointer, expected[i].host_pointer);
        EXPECT_EQ(game_context_registers[i], expected[i].frame_word);
    }
}

TEST(registers, the_stack_starts_below_the_task_frames)
{
    EXPECT_EQ(stack_pointer_initial, 0x21F400u);
}

}  // namespace
