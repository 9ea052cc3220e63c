// The sound board: the sound CPU's memory map, ports, interrupt levels and the PCM banking.
#include "board_fixture.h"

namespace {

// Addresses passed to sound_reader, in call order. Tests compare this list to prove which ROM
// address a CPU address became, even where the byte itself is zero.
std::vector<uint32_t> reads;
uint8_t rom_bytes[0x80000];
// Has data only below 0x40000, half of rom_bytes. Null from there up is what the missing-data test
// relies on.
const uint8_t *sound_reader(uint32_t address)
{
    reads.push_back(address);
    return address < 0x40000 ? rom_bytes + address : nullptr;
}
uint8_t data_bytes[0x80000];
const uint8_t *data_reader(uint32_t address) { return address < 0x40000 ? data_bytes + address : nullptr; }

std::vector<std::pair<int, int>> irq_calls;
void on_sound_irq(bool line, uint8_t vector) { irq_calls.push_back({line, vector}); }

// One log for all four chip hooks, so order across chips is checked too. Each hook adds its own
// tag above the port or offset, and writes carry the value in the low 8 bits: 0x2A written to FM
// port 2 is logged as 0x20022A.
std::vector<uint32_t> chip_calls;
uint8_t fm_read(uint32_t port) { chip_calls.push_back(0x100 | port); return port == 1 ? 0 : 0x80; }
void fm_write(uint32_t port, uint8_t value) { chip_calls.push_back(0x200000 | port << 8 | value); }
uint8_t pcm_read(uint32_t offset) { chip_calls.push_back(0x300000 | offset); return 0; }
void pcm_write(uint32_t offset, uint8_t value) { chip_calls.push_back(0x4000000 | offset << 8 | value); }

struct sound_board : fresh_board {
    // The logs are globals and outlive a test, so they are emptied before each one. The byte
    // arrays are not: a value stored in rom_bytes by one test is still there in the next.
    void SetUp() override
    {
        fresh_board::SetUp();
        reads.clear();
        irq_calls.clear();
        chip_calls.clear();
    }
};

}  // namespace

TEST_F(sound_board, rom_bank_register)
{
    zeb_board.sound_byte = sound_reader;
    rom_bytes[0x24123] = 0x5A;
    // The register keeps the low six bits, 0xD2 becoming 0x12. Banks are 0x2000 bytes, so 0xA123
    // reads ROM at 0x12 x 0x2000 + 0x123 = 0x24123.
    zeb_z80_out(0xA0, 0xD2);
    EXPECT_EQ(zeb_board.sound_rom_bank, 0x12);
    EXPECT_EQ(zeb_z80_read(0xA123), 0x5A);
    zeb_z80_out(0xAF, 0x01);  // the whole 0xA0-0xAF range
    // Bank 1 at the window's last byte: 0x2000 + 0x1FFF = 0x3FFF.
    EXPECT_EQ(zeb_z80_read(0xBFFF), rom_bytes[0x3FFF]);
    EXPECT_EQ(reads, (std::vector<uint32_t>{0x24123, 0x3FFF}));
}

TEST_F(sound_board, fixed_rom_is_the_first_40_kb)
{
    zeb_board.sound_byte = sound_reader;
    rom_bytes[0x9FFF] = 0x33;
    EXPECT_EQ(zeb_z80_read(0x9FFF), 0x33);
    EXPECT_EQ(zeb_z80_read(0x19FFF), 0x33);  // the address is taken as 16 bits
    zeb_z80_write(0x1000, 0x99);             // ROM: ignored
    zeb_z80_write(0xA000, 0x99);
    EXPECT_EQ(rom_bytes[0x1000], 0);
}

// Each source holds a different value at 0x100, so the value read names the source that answered.
// The image goes before sound_byte, and sound_byte before sound_data; sources are added from the
// last choice to the first.
TEST_F(sound_board, rom_readers_in_their_order)
{
    static uint8_t image[0x80000];
    image[0x100] = 1;
    rom_bytes[0x100] = 2;
    data_bytes[0x100] = 3;
    zeb_board.sound_data = data_reader;
    EXPECT_EQ(zeb_z80_read(0x100), 3);
    zeb_board.sound_byte = sound_reader;
    EXPECT_EQ(zeb_z80_read(0x100), 2);
    zeb_board.sound_rom = image;
    EXPECT_EQ(zeb_z80_read(0x100), 1);
    // With sound_data still set, this shows that the image goes before that reader as well.
    zeb_board.sound_byte = nullptr;
    EXPECT_EQ(zeb_z80_read(0x100), 1);
}

TEST_F(sound_board, rom_at_uses_the_image_or_the_data_reader)
{
    static uint8_t image[0x80000];
    zeb_board.sound_byte = sound_reader;  // never asked here
    zeb_board.sound_data = data_reader;
    EXPECT_EQ(zeb_sound_rom_at(0x80234), data_bytes + 0x234);  // masked to 19 bits
    zeb_board.sound_rom = image;
    EXPECT_EQ(zeb_sound_rom_at(0x7FFFF), image + 0x7FFFF);
    EXPECT_TRUE(reads.empty());
}

TEST_F(sound_board, a_read_where_no_asset_has_data_ends_the_process)
{
    zeb_board.sound_byte = sound_reader;
    // Bank 0x3F starts at 0x7E000, beyond what sound_reader covers, so the read at 0xA001 gets
    // null for 0x7E001. EXPECT_EXIT runs the call in a child process, and the test itself carries
    // on.
    zeb_z80_out(0xA0, 0x3F);
    EXPECT_EXIT(zeb_z80_read(0xA001), ::testing::ExitedWithCode(3),
                "^Sound program data read at 7E001, where no asset has data\n$");
    zeb_board.sound_byte = nullptr;
    EXPECT_EXIT(zeb_z80_read(0x0001), ::testing::ExitedWithCode(3),
                "Sound program data read at 00001, where no asset has data");
    zeb_board.sound_data = data_reader;
    EXPECT_EXIT(zeb_sound_rom_at(0x40000), ::testing::ExitedWithCode(3),
                "Sound program data read at 40000, where no asset has data");
}

TEST_F(sound_board, pcm_window_and_shared_ram)
{
    zeb_board.pcm_read = pcm_read;
    zeb_board.pcm_write = pcm_write;
    // The PCM chip gets offsets from 0xC000, so 0xC001 arrives as 1 and 0xDFFF as 0x1FFF.
    EXPECT_EQ(zeb_z80_read(0xC001), 0);
    zeb_z80_write(0xDFFF, 0x12);
    EXPECT_EQ(chip_calls, (std::vector<uint32_t>{0x300001, 0x4000000 | 0x1FFF << 8 | 0x12}));
    zeb_z80_write(0xE123, 0x77);
    EXPECT_EQ(zeb_board.sound_ram[0x123], 0x77);
    EXPECT_EQ(zeb_read8(0x700123), 0x77);  // the main CPU sees the same byte
    zeb_board.sound_ram[0x1FFF] = 0x66;
    EXPECT_EQ(zeb_z80_read(0xFFFF), 0x66);
}

TEST_F(sound_board, ports)
{
    zeb_board.fm_read = fm_read;
    zeb_board.fm_write = fm_write;
    EXPECT_EQ(zeb_z80_in(0x81), 0);
    EXPECT_EQ(zeb_z80_in(0x8C), 0x80);  // port & 3
    // 0x8E & 3 is 2, so the log shows port 2 and not the full port number.
    zeb_z80_out(0x8E, 0x2A);
    EXPECT_EQ(chip_calls, (std::vector<uint32_t>{0x101, 0x100, 0x20022A}));
    EXPECT_EQ(zeb_z80_in(0x90), 0xFF);
    EXPECT_EQ(zeb_z80_in(0xF0), 0xFF);
    EXPECT_EQ(zeb_z80_in(0xA0), 0xFF);
    zeb_z80_out(0xF1, 0x42);
    EXPECT_EQ(zeb_z80_in(0xF1), 0x42);
    EXPECT_EQ(zeb_z80_in(0x1F1), 0x42);  // the port is taken as 8 bits
    zeb_z80_out(0xB7, 0xEB);
    EXPECT_EQ(zeb_board.pcm_bank, 0xEB);  // all 8 bits kept
    zeb_z80_out(0x95, 0x00);
    zeb_z80_out(0xDA, 0x55);
    EXPECT_EQ(zeb_board.sound_irq_mask, 0);
}

TEST_F(sound_board, interrupt_levels_and_acknowledge)
{
    zeb_board.sound_irq = on_sound_irq;
    // Ports 0xD0-0xD2 choose the input that feeds levels 0-2, and 0xD3 is the mask. Here input 0
    // feeds level 0 and input 1, the main CPU, feeds levels 1 and 2, with nothing masked.
    zeb_z80_out(0xD0, 0);
    zeb_z80_out(0xD1, 1);
    zeb_z80_out(0xD2, 1);
    zeb_z80_out(0xD3, 0);
    // Writes to these registers can call the hook themselves, so the log is emptied once the setup
    // is done.
    irq_calls.clear();
    zeb_board.irq_mask = 0;
    zeb_board.irq_pending = 0;
    zeb_sound_signal_irq(zeb_sound_irq_main);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0x06);
    // The value is a keep-mask for the pending levels: 0x06 & 0xFD leaves 0x04. The lowest pending
    // level is presented, with twice its number as vector, so the hook sees vector 2 first and
    // then 4.
    zeb_z80_out(0xC1, 0xFD);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0x04);
    // Port bit 0 acknowledges and bit 2 raises the main CPU's interrupt; 0xC5 does both in one
    // write.
    zeb_z80_out(0xC5, 0x00);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0x00);
    EXPECT_EQ(irq_calls, (std::vector<std::pair<int, int>>{{1, 2}, {1, 4}, {0, 0}}));
    EXPECT_EQ(zeb_board.irq_pending, 0x04);  // main-CPU source 2
    zeb_z80_out(0xC4, 0x00);  // bit 0 clear: no acknowledge, only the main interrupt
    EXPECT_EQ(irq_calls.size(), 3u);
}

TEST_F(sound_board, a_masked_level_keeps_the_line_down)
{
    zeb_board.sound_irq = on_sound_irq;
    zeb_z80_out(0xD1, 1);
    zeb_z80_out(0xD2, 1);
    zeb_z80_out(0xD3, 0x01);
    irq_calls.clear();
    // Level 0 becomes pending although it is masked. The hook is still called, but with the line
    // low.
    zeb_sound_signal_irq(zeb_sound_irq_fm);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0x01);
    EXPECT_EQ(irq_calls, (std::vector<std::pair<int, int>>{{0, 0}}));
    // Unmasking is enough to raise the line for a level that is already pending; no new signal is
    // needed.
    zeb_z80_out(0xD7, 0x00);  // 0xD4-0xD7 repeat 0xD0-0xD3: the mask again
    EXPECT_EQ(irq_calls.back(), (std::pair<int, int>{1, 0}));
    zeb_sound_clear_irq(zeb_sound_irq_fm);
    EXPECT_EQ(irq_calls.back(), (std::pair<int, int>{0, 0}));
    zeb_sound_signal_irq(2);  // no level fed by input 2
    EXPECT_EQ(zeb_board.sound_irq_pending, 0);
}

TEST_F(sound_board, pcm_bank_addressing)
{
    // 0x2B holds two bank numbers, 3 in bits 0-2 and 5 in bits 3-5, each counting 0x80000-byte
    // banks. Chip address 0x123456 lies in the first banked half and becomes 3 x 0x80000 + 0x23456
    // = 0x1A3456; 0x1A0000 lies in the second and becomes 5 x 0x80000 + 0x20000 = 0x2A0000.
    // Addresses below 0x100000 pass unchanged, and bit 21 is dropped.
    zeb_board.pcm_bank = 0x2B;
    struct pcm_case { uint32_t chip, image; };
    constexpr pcm_case cases[] = {
        {0x0A0000, 0x0A0000}, {0x123456, 0x1A3456}, {0x1A0000, 0x2A0000},
        {0x3A0000, 0x2A0000}, {0x0FFFFF, 0x0FFFFF}, {0x17FFFF, 0x1FFFFF}, {0x180000, 0x280000},
    };
    static uint8_t image[0x400000];
    // i * 7 alone repeats every 256 bytes, so the same offset in two banks would hold the same
    // byte. The shifted term adds 64 per bank and makes a wrong neighbouring bank visible.
    for (uint32_t i = 0; i < sizeof image; i++)
        image[i] = static_cast<uint8_t>(i * 7 + (i >> 13));
    zeb_board.pcm_rom = image;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip);
        EXPECT_EQ(zeb_pcm_region_address(c.chip), c.image);
        EXPECT_EQ(zeb_pcm_sample_read(c.chip), image[c.image]);
    }
    zeb_board.pcm_bank = 0xFF;  // bits 6-7 play no part
    EXPECT_EQ(zeb_pcm_region_address(0x1FFFFF), 0x3FFFFFu);
}

namespace {
std::vector<uint32_t> pcm_reads;
uint8_t pcm_byte(uint32_t address) { pcm_reads.push_back(address); return 0x5C; }
}  // namespace

TEST_F(sound_board, pcm_samples_from_the_reader_without_an_image)
{
    pcm_reads.clear();
    zeb_board.pcm_byte = pcm_byte;
    // Bits 3-5 hold 1, so the upper half maps to 0x080000 and the reader is asked for the image
    // address, not the chip address.
    zeb_z80_out(0xB0, 0x08);
    EXPECT_EQ(zeb_pcm_sample_read(0x180010), 0x5C);
    EXPECT_EQ(pcm_reads, std::vector<uint32_t>{0x080010});
}

TEST_F(sound_board, pcm_sample_runs_stay_in_their_part_of_the_addressing)
{
    // The fixed first megabyte, and each banked half, in place in the image; a run that would
    // reach the next part stops at its end.
    zeb_board.pcm_bank = 0x2B;
    // Left at zero, since only pointers into it are compared. Being static keeps four megabytes
    // off the stack.
    static uint8_t image[0x400000];
    zeb_board.pcm_rom = image;
    struct run_case { uint32_t chip, asked, image, count; };
    constexpr run_case cases[] = {
        {0x0A0000, 0x100, 0x0A0000, 0x100}, {0x0FFFF0, 0x100, 0x0FFFF0, 0x10},
        {0x123456, 0x10000, 0x1A3456, 0x10000}, {0x17FFFF, 0x100, 0x1FFFFF, 1},
        {0x180000, 0x100, 0x280000, 0x100}, {0x1FFF00, 0x1000, 0x2FFF00, 0x100},
        {0x3FFF00, 0x1000, 0x2FFF00, 0x100},  // bit 21 not wired
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chip);
        // The count goes in as the number wanted and comes back as the number available. From
        // 0x0FFFF0 only 0x10 bytes remain before the banked part, so 0x100 is cut to 0x10.
        uint32_t count = c.asked;
        EXPECT_EQ(zeb_pcm_sample_run(c.chip, &count), image + c.image);
        EXPECT_EQ(count, c.count);
    }
}

namespace {
std::vector<std::pair<uint32_t, uint32_t>> pcm_runs_asked;
uint8_t pcm_run_bytes[16];
const uint8_t *pcm_run(uint32_t address, uint32_t *count)
{
    // Logged before the count is overwritten, so the test sees what the board asked for as well as
    // the shorter count the reader gave back.
    pcm_runs_asked.push_back({address, *count});
    *count = 16;
    return pcm_run_bytes;
}
}  // namespace

TEST_F(sound_board, pcm_sample_runs_from_the_run_reader_without_an_image)
{
    pcm_runs_asked.clear();
    zeb_board.pcm_run = pcm_run;
    zeb_z80_out(0xB0, 0x08);
    // More than the part holds: from 0x180010 to its end at 0x200000 there are 0x7FFF0 bytes.
    uint32_t count = 0x100000;
    EXPECT_EQ(zeb_pcm_sample_run(0x180010, &count), pcm_run_bytes);
    EXPECT_EQ(count, 16u);
    // the image address, and the count already cut to the part's end
    EXPECT_EQ(pcm_runs_asked, (std::vector<std::pair<uint32_t, uint32_t>>{{0x080010, 0x7FFF0}}));
    // without a run reader no run: the chip reads byte by byte
    zeb_board.pcm_run = nullptr;
    zeb_board.pcm_byte = pcm_byte;
    count = 0x100;
    EXPECT_EQ(zeb_pcm_sample_run(0x180010, &count), nullptr);
}

TEST_F(sound_board, zeb_init_clears_the_registers_and_keeps_the_readers)
{
    // Hooks and nonzero registers are set together, so one zeb_init call shows both sides: the
    // function pointers survive it, while the banks, the latch and the pending levels return to
    // zero.
    zeb_board.sound_byte = sound_reader;
    zeb_board.fm_write = fm_write;
    zeb_board.pcm_run = pcm_run;
    zeb_board.pcm_bank = 3;
    zeb_board.sound_rom_bank = 4;
    zeb_board.sound_latch = 5;
    zeb_board.sound_irq_pending = 6;
    zeb_init(nullptr);
    EXPECT_EQ(zeb_board.sound_byte, sound_reader);
    EXPECT_EQ(zeb_board.fm_write, fm_write);
    EXPECT_EQ(zeb_board.pcm_run, pcm_run);
    EXPECT_EQ(zeb_board.pcm_bank, 0);
    EXPECT_EQ(zeb_board.sound_rom_bank, 0);
    EXPECT_EQ(zeb_board.sound_latch, 0);
    EXPECT_EQ(zeb_board.sound_irq_pending, 0);
}
