// The I/O chips: ports and their directions, registers, the analog converter, the sound reset line.
#include "board_fixture.h"

namespace {

// Shared with the callback below, a plain function with no object to write into, so the list lives
// at namespace scope and SetUp empties it before each test.
std::vector<int> sound_reset_calls;
// The flag is stored as an int: 1 for held, 0 for released, in call order.
void on_sound_reset(bool held) { sound_reset_calls.push_back(held); }

struct io_chips : fresh_board {
    void SetUp() override
    {
        fresh_board::SetUp();
        sound_reset_calls.clear();
    }
};

// Registers sit on even offsets, so port 7 is at 0x0E, and the two constants below are registers
// 14 and 15.
constexpr uint32_t port(unsigned p) { return 2 * p; }
constexpr uint32_t control_register = 0x1C;
constexpr uint32_t direction_register = 0x1E;

}  // namespace

TEST_F(io_chips, input_ports_read_the_host_bytes)
{
    zeb_board.io_inputs[0][0] = 0x10;
    zeb_board.io_inputs[1][0] = 0x11;
    zeb_board.io_inputs[2][0] = 0x12;
    // The last host byte of each chip belongs to port 4, not port 3; ports 3, 6 and 7 have no host
    // byte and read 0xFF as inputs.
    zeb_board.io_inputs[3][0] = 0x14;
    zeb_board.io_inputs[0][1] = 0x20;
    zeb_board.io_inputs[3][1] = 0x24;
    EXPECT_EQ(zeb_io_read(0, port(0)), 0x10);
    EXPECT_EQ(zeb_io_read(0, port(1)), 0x11);
    EXPECT_EQ(zeb_io_read(0, port(2)), 0x12);
    EXPECT_EQ(zeb_io_read(0, port(4)), 0x14);
    EXPECT_EQ(zeb_io_read(1, port(0)), 0x20);
    EXPECT_EQ(zeb_io_read(1, port(4)), 0x24);
    for (unsigned p : {3u, 6u, 7u}) {
        zeb_io_write(0, port(p), 0x00);  // into the latch only
        EXPECT_EQ(zeb_io_read(0, port(p)), 0xFF) << p;
    }
}

TEST_F(io_chips, port_5_is_the_dip_switches_with_the_eeprom_line_in_bit_7)
{
    zeb_board.dip_switches[0] = 0x05;
    zeb_board.dip_switches[1] = 0x7A;  // bit 7 clear: the idle EEPROM still reads 1 there
    // Bit 7 comes from the EEPROM line and not from the switches: 0x05 reads as 0x85 and 0x7A as
    // 0xFA.
    EXPECT_EQ(zeb_io_read(0, port(5)), 0x85);
    EXPECT_EQ(zeb_io_read(1, port(5)), 0xFA);
}

TEST_F(io_chips, output_ports_read_their_latch)
{
    // Bit p of the direction register makes port p an output; 0x01 turns only port 0 around, and
    // only on this chip.
    zeb_io_write(1, direction_register, 0x01);
    zeb_io_write(1, port(0), 0x5A);
    EXPECT_EQ(zeb_io_read(1, port(0)), 0x5A);
    EXPECT_EQ(zeb_io_read(0, port(0)), 0xFF);  // the other chip's input
}

TEST_F(io_chips, a_latched_input_port_drives_its_value_when_switched_to_output)
{
    // All three ports are still inputs here, so the writes must stay in the latches and leave the
    // outputs at 0.
    zeb_io_write(0, port(3), 0x3C);
    zeb_io_write(1, port(6), 0x66);
    zeb_io_write(0, port(7), 0x07);
    EXPECT_EQ(zeb_board.io_outputs[0][0], 0);
    EXPECT_EQ(zeb_board.tile_banks, 0);
    EXPECT_EQ(zeb_board.io_latch[0][3], 0x3C);
    // 0x88 switches ports 3 and 7 of the first chip, 0x40 port 6 of the second. The latched values
    // appear without another port write; port 7 of the first chip lands in tile_banks.
    zeb_io_write(0, direction_register, 0x88);
    zeb_io_write(1, direction_register, 0x40);
    EXPECT_EQ(zeb_board.io_outputs[0][0], 0x3C);
    EXPECT_EQ(zeb_board.io_outputs[1][1], 0x66);
    EXPECT_EQ(zeb_board.tile_banks, 0x07);
    zeb_io_write(0, port(3), 0x3D);
    EXPECT_EQ(zeb_board.io_outputs[0][0], 0x3D);
    // back to inputs: the outputs fall to 0
    zeb_io_write(0, direction_register, 0x00);
    EXPECT_EQ(zeb_board.io_outputs[0][0], 0);
    EXPECT_EQ(zeb_board.tile_banks, 0);
    EXPECT_EQ(zeb_board.io_latch[0][3], 0x3D);
}

TEST_F(io_chips, registers_8_to_15)
{
    const char letters[] = "TUVO";
    for (unsigned chip = 0; chip < 2; chip++)
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(zeb_io_read(chip, 0x10 + 2 * i), letters[i]);
    zeb_io_write(0, 0x10, 0x00);  // letters ignore writes
    EXPECT_EQ(zeb_io_read(0, 0x10), 'T');
    zeb_io_write(1, control_register, 0x5A);
    // Registers 12 and 13 read back 14 and 15, so the ignored 0x11 must not replace the 0x5A
    // stored through register 14.
    zeb_io_write(1, 0x18, 0x11);  // register 12: read-only
    EXPECT_EQ(zeb_io_read(1, 0x18), 0x5A);
    EXPECT_EQ(zeb_io_read(1, 0x1C), 0x5A);
    zeb_io_write(1, direction_register, 0x21);
    zeb_io_write(1, 0x1A, 0xFF);  // register 13: read-only
    EXPECT_EQ(zeb_io_read(1, 0x1A), 0x21);
    EXPECT_EQ(zeb_io_read(1, 0x1E), 0x21);
}

TEST_F(io_chips, control_bit_2_of_the_first_chip_drives_the_sound_cpu_reset)
{
    zeb_board.sound_reset = on_sound_reset;
    // Setting bit 2 releases the sound CPU (a call with 0) and clearing it holds it again (1),
    // hence the expected {0, 1}. Only a change of the bit makes a call.
    zeb_io_write(0, control_register, 0x04);
    zeb_io_write(0, control_register, 0x06);  // bit 2 unchanged: no call
    zeb_io_write(0, control_register, 0x02);
    zeb_io_write(1, control_register, 0x04);  // the second chip's bit 2 is only stored
    EXPECT_EQ(sound_reset_calls, (std::vector<int>{0, 1}));
    EXPECT_EQ(zeb_board.io_control[1], 0x04);
    // With no callback installed, a change of bit 2 must still be stored.
    zeb_board.sound_reset = nullptr;
    zeb_io_write(0, control_register, 0x04);
    EXPECT_EQ(zeb_board.io_control[0], 0x04);
}

TEST_F(io_chips, display_enable_is_control_bit_1)
{
    zeb_io_write(1, control_register, 0x02);
    EXPECT_FALSE(zeb_display_enabled(0));
    EXPECT_TRUE(zeb_display_enabled(1));
}

TEST_F(io_chips, reset_clears_the_chips_and_holds_the_sound_cpu)
{
    // Direction goes first so that the port writes reach tile_banks and the outputs, leaving
    // something nonzero for the reset to clear.
    zeb_io_write(0, direction_register, 0xFF);
    zeb_io_write(0, port(7), 0x12);
    zeb_io_write(0, port(3), 0x34);
    zeb_io_write(0, 0x60, 1);
    zeb_board.sound_reset = on_sound_reset;
    zeb_io_reset();
    // The reset reports the held line even though control bit 2 was already clear, unlike a
    // control write that leaves the bit unchanged.
    EXPECT_EQ(sound_reset_calls, std::vector<int>{1});
    EXPECT_EQ(zeb_board.io_direction[0], 0);
    EXPECT_EQ(zeb_board.io_latch[0][7], 0);
    EXPECT_EQ(zeb_board.tile_banks, 0);
    EXPECT_EQ(zeb_board.io_outputs[0][0], 0);
    EXPECT_EQ(zeb_board.adc_bank, 0);
}

TEST_F(io_chips, analog_converter_shifts_out_the_channel_most_significant_bit_first)
{
    // Each channel gets its own value, so the byte shifted out tells which one was converted.
    for (unsigned c = 0; c < 8; c++)
        zeb_board.analog[c] = static_cast<uint8_t>(0x10 + c);
    struct conversion { uint32_t offset; uint8_t bank; uint8_t channel; };
    // The bank affects only the last two offsets: 0x54 and 0x56 move from channels 2 and 3 to 6
    // and 7, while 0x50 and 0x52 stay on 0 and 1.
    constexpr conversion cases[] = {
        {0x50, 0, 0}, {0x52, 0, 1}, {0x54, 0, 2}, {0x56, 0, 3},
        {0x50, 1, 0}, {0x52, 1, 1}, {0x54, 1, 6}, {0x56, 1, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offset + 0x100 * c.bank);
        zeb_io_write(0, 0x60, static_cast<uint8_t>(0xFE | c.bank));  // only bit 0 counts
        EXPECT_EQ(zeb_board.adc_bank, c.bank);
        // The write starts the conversion; the reads that follow take its bits.
        zeb_io_write(0, c.offset, 0xFF);
        unsigned value = 0;
        for (int bit = 0; bit < 8; bit++) {
            // Each read moves on to the next bit, so it is done once per pass and kept. The bit
            // arrives in bit 7 with the other seven reading 1: channel 6 holds 0x16, whose first
            // four reads are 0x7F, 0x7F, 0x7F, 0xFF.
            const uint8_t r = zeb_io_read(0, c.offset);
            EXPECT_EQ(r | 0x80, 0xFF);
            value = value << 1 | r >> 7;
        }
        EXPECT_EQ(value, 0x10u + c.channel);
    }
}

TEST_F(io_chips, converter_from_the_bus_and_only_on_the_first_chip)
{
    zeb_board.analog[6] = 0x80;
    // Bank 1 makes offset 0x54 channel 6. Its 0x80 gives a 1 and then a 0, read as 0xFFFF and
    // 0xFF7F because the upper byte of the bus word reads 0xFF.
    zeb_write16(0xC00060, 1);
    zeb_write16(0xC00054, 0xFF);
    EXPECT_EQ(zeb_read16(0xC00054), 0xFFFF);
    EXPECT_EQ(zeb_read16(0xC00054), 0xFF7F);
    // A converted 0 would read as 0x7F, so 0xFF from the second chip shows that no conversion took
    // place there.
    zeb_board.analog[0] = 0x00;
    zeb_io_write(1, 0x50, 0xFF);
    EXPECT_EQ(zeb_io_read(1, 0x50), 0xFF);
    EXPECT_EQ(zeb_io_read(0, 0x74), 0xFF);
    EXPECT_EQ(zeb_io_read(0, 0x20), 0xFF);
}
