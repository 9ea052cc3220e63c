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

// A page select that game data puts at work RAM's last byte: its low half's second byte is work
// RAM's first, as the bus takes it, and nothing lands past the image.
TEST(variable_at, a_page_select_at_work_rams_last_byte_goes_on_at_its_first_as_on_the_bus)
{
    uint8_t *const installed = zeb_board.work_ram;
    zeb_board.work_ram = game;
    game[0x1FFFF] = game[0] = game[1] = game[2] = 0;
    write_page_select(0x21FFFF, 0x12345678);
    EXPECT_EQ(zeb_read16(0x21FFFF), 0x5678);
    EXPECT_EQ(zeb_read16(0x220001), 0x1234);
    EXPECT_EQ(game[0x1FFFF], 0x78);
    EXPECT_EQ(game[0], 0x56);
    EXPECT_EQ(variable_read16(0x21FFFF), 0x5678);
    EXPECT_EQ(variable_read32(0x21FFFF), 0x12345678u);
    variable_write32(0x21FFFE, 0xA1B2C3D4);
    EXPECT_EQ(zeb_read32(0x21FFFE), 0xA1B2C3D4u);
    EXPECT_EQ(game[1], 0xA1);
    zeb_board.work_ram = installed;
}

}  // namespace
