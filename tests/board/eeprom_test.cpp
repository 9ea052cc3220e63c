// The serial EEPROM, bit-banged through the second I/O chip's port 7 as the game drives it.
#include "board_fixture.h"

namespace {

constexpr uint32_t eeprom_port = 0xC8000E;  // chip 2 port 7: bit 7 data in, 6 clock, 5 chip select
constexpr uint32_t data_out_port = 0xC8000A;  // chip 2 port 5, bit 7
constexpr uint8_t data_in = 0x80, clock_line = 0x40, chip_select = 0x20;

struct eeprom : fresh_board {
    void SetUp() override
    {
        fresh_board::SetUp();
        zeb_write8(0xC8001E, 0x80);  // port 7 an output
    }
    static void lines(uint8_t v) { zeb_write8(eeprom_port, v); }
    static int data_out() { return zeb_read8(data_out_port) >> 7; }
    static void select() { lines(chip_select); }
    static void deselect() { lines(0); }
    // One bit on a rising clock edge, with chip select held high.
    static void clock_bit(int bit)
    {
        const uint8_t d = bit ? data_in : 0;
        lines(chip_select | d);
        lines(chip_select | d | clock_line);
    }
    static void clock_bits(uint32_t bits, int count)
    {
        for (int i = count - 1; i >= 0; i--)
            clock_bit((bits >> i) & 1);
    }
    // Start bit, opcode and address; chip select raised first in its own output.
    static void command(uint32_t opcode, uint32_t address)
    {
        deselect();
        select();
        clock_bit(1);
        clock_bits(opcode, 2);
        clock_bits(address, 6);
    }
    static void write_enable() { command(0, 0x30); deselect(); }
    static void write_disable() { command(0, 0x00); deselect(); }
    static void write_word(uint32_t address, uint16_t value)
    {
        command(1, address);
        clock_bits(value, 16);
        deselect();
    }
    static std::vector<int> read_word_bits(uint32_t address, int clocks)
    {
        command(2, address);
        std::vector<int> bits{data_out()};
        for (int i = 0; i < clocks; i++) {
            clock_bit(0);
            bits.push_back(data_out());
        }
        deselect();
        return bits;
    }
    // Ready poll as the game does it: chip select up, data out read.
    static int ready()
    {
        deselect();
        select();
        return data_out();
    }
};

}  // namespace

TEST_F(eeprom, read_gives_a_dummy_0_and_the_word_most_significant_bit_first_then_1s)
{
    zeb_board.eeprom[5] = 0x1234;
    const std::vector<int> expected = {0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0, 0, 1, 1, 1};
    EXPECT_EQ(read_word_bits(5, 19), expected);
}

TEST_F(eeprom, read_of_the_last_word_through_the_bus)
{
    zeb_board.eeprom[63] = 0x8001;
    const std::vector<int> bits = read_word_bits(63, 17);
    EXPECT_EQ(bits.front(), 0);
    EXPECT_EQ(bits[1], 1);
    EXPECT_EQ(bits[16], 1);
    EXPECT_EQ(bits[15], 0);
    EXPECT_EQ(bits[17], 1);
    EXPECT_EQ(zeb_board.eeprom_state.changed, 0);
}

TEST_F(eeprom, idle_data_out_reads_1_whatever_the_dip_switch_bit)
{
    zeb_board.dip_switches[1] = 0x00;
    EXPECT_EQ(zeb_read8(data_out_port), 0x80);
    zeb_board.dip_switches[0] = 0x7F;
    EXPECT_EQ(zeb_read8(0xC0000A), 0xFF);  // the line shows on the first chip's port 5 too
}

TEST_F(eeprom, writes_work_after_init_and_mark_the_image_changed)
{
    zeb_board.instant_eeprom = 1;
    write_word(9, 0xBEEF);
    EXPECT_EQ(zeb_board.eeprom[9], 0xBEEF);
    EXPECT_EQ(zeb_board.eeprom_state.changed, 1);
    EXPECT_EQ(ready(), 1);
}

TEST_F(eeprom, a_write_while_write_disabled_changes_nothing)
{
    zeb_board.instant_eeprom = 1;
    write_disable();
    EXPECT_EQ(zeb_board.eeprom_state.write_disabled, 1);
    write_word(9, 0x1234);
    command(3, 9);  // erase
    deselect();
    command(0, 0x10);  // write all
    clock_bits(0, 16);
    deselect();
    command(0, 0x20);  // erase all
    deselect();
    for (uint16_t w : zeb_board.eeprom)
        EXPECT_EQ(w, 0xFFFF);
    EXPECT_EQ(zeb_board.eeprom_state.changed, 0);
    write_enable();
    write_word(9, 0x1234);
    EXPECT_EQ(zeb_board.eeprom[9], 0x1234);
}

TEST_F(eeprom, erase_and_erase_all)
{
    zeb_board.instant_eeprom = 1;
    zeb_board.eeprom[3] = 0;
    zeb_board.eeprom[4] = 0;
    command(3, 3);
    deselect();
    EXPECT_EQ(zeb_board.eeprom[3], 0xFFFF);
    EXPECT_EQ(zeb_board.eeprom[4], 0);
    command(0, 0x20);
    deselect();
    EXPECT_EQ(zeb_board.eeprom[4], 0xFFFF);
}

TEST_F(eeprom, write_all_only_clears_bits)
{
    zeb_board.instant_eeprom = 1;
    for (uint16_t &w : zeb_board.eeprom)
        w = 0xFF0F;
    command(0, 0x10);
    clock_bits(0x00FF, 16);
    deselect();
    for (uint16_t w : zeb_board.eeprom)
        EXPECT_EQ(w, 0x000F);
}

TEST_F(eeprom, a_start_bit_clocked_with_the_rise_of_chip_select_is_ignored)
{
    zeb_board.eeprom[0] = 0x0000;
    deselect();
    lines(data_in);                             // clock_line low, data 1
    lines(chip_select | data_in | clock_line);       // chip select and clock_line rise together
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_start);
    clock_bits(0b10, 2);  // this would be "read" with a taken start bit
    clock_bits(0, 6);
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_command);  // the first 1 was the start bit
}

TEST_F(eeprom, busy_for_35000_cycles_after_a_write_without_instant_operations)
{
    write_word(2, 0x0F0F);
    const uint64_t written = zeb_board.now;
    EXPECT_EQ(zeb_board.eeprom_state.busy_until, written + 35000);
    EXPECT_EQ(ready(), 0);
    zeb_board.now = written + 34999;
    EXPECT_EQ(ready(), 0);
    // a command may not start while busy
    clock_bit(1);
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_start);
    zeb_board.now = written + 35000;
    EXPECT_EQ(ready(), 1);
}

TEST_F(eeprom, board_time_ends_the_busy_spell)
{
    // the ready poll reads the state that board time gives: waiting frames makes it ready
    write_word(2, 0x0F0F);
    EXPECT_EQ(ready(), 0);
    zeb_wait();  // the first vertical blank, 284,987 cycles on
    EXPECT_EQ(ready(), 1);
}

TEST_F(eeprom, busy_lengths_of_erase_and_the_all_word_commands)
{
    struct busy_case { uint32_t opcode, address; bool data; uint64_t cycles; };
    constexpr busy_case cases[] = {
        {3, 7, false, 20000},     // erase
        {0, 0x20, false, 160000}, // erase all
        {0, 0x10, true, 160000},  // write all
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cycles);
        zeb_board.now += 1000000;
        command(c.opcode, c.address);
        if (c.data)
            clock_bits(0xFFFF, 16);
        EXPECT_EQ(zeb_board.eeprom_state.busy_until, zeb_board.now + c.cycles);
        EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_busy);
        deselect();
    }
}

TEST_F(eeprom, clock_edges_without_chip_select_do_nothing)
{
    deselect();
    lines(data_in);
    lines(data_in | clock_line);
    lines(data_in);
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_idle);
    // a falling edge takes no bit
    select();
    lines(chip_select | clock_line);
    lines(chip_select | clock_line | data_in);
    lines(chip_select | data_in);
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_start);
}

TEST_F(eeprom, io_reset_drops_chip_select)
{
    command(2, 0);
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_reading);
    zeb_io_reset();
    EXPECT_EQ(zeb_board.eeprom_state.state, zeb_eeprom_idle);
    EXPECT_EQ(zeb_board.eeprom_state.chip_select, 0);
    EXPECT_EQ(zeb_board.eeprom_state.clock, 0);
}

TEST_F(eeprom, logging_lines_when_asked)
{
    // The environment is looked at once, at the first command of the process: the child is a
    // fresh run of this test alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            setenv("ZEB_LOG_EEPROM", "", 1);
            zeb_board.instant_eeprom = 1;
            write_word(0x2A, 0xCAFE);
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "eeprom command 2A 0001 frame 0\neeprom write 2A CAFE frame 0");
}
