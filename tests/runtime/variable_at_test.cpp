// Where a byte reached by its board address lives: the world record for the fixed variables,
// the board's memory for everything else.
#include "board/board.h"
#include "runtime/memory.h"
#include "runtime/world.h"

#include <gtest/gtest.h>

namespace {

TEST(variable_at, fixed_variables_come_from_the_world_record_and_other_bytes_from_memory)
{
    EXPECT_EQ(variable_at(0x20E0A1), reinterpret_cast<uint8_t *>(&world->v20E0A1));
    EXPECT_EQ(variable_at(0x20E030 + 7), reinterpret_cast<uint8_t *>(&world->v20E037));
    EXPECT_EQ(variable_at(0x20E0A0), work_ram(0x20E0A0));  // beside a variable, in work RAM
    EXPECT_EQ(variable_at(0x20E005), work_ram(0x20E005));  // inside a word variable
    EXPECT_EQ(variable_at(0x700800), zeb_board.sound_ram + 0x800);
    EXPECT_EQ(variable_at(0x312345), zeb_board.video_ram + 0x12345);
}

}  // namespace
