// The main CPU's bus: lane rules, every region of the memory map, unmapped accesses.
#include <array>

#include "board_fixture.h"
#include "runtime/memory.h"

using bus = fresh_board;

TEST_F(bus, shared_sound_ram_is_reached_byte_by_byte_and_wraps_within_itself)
{
    for (uint32_t i = 0; i < 5; i++)
        zeb_board.sound_ram[1 + i] = static_cast<uint8_t>(0x11 * (i + 1));
    EXPECT_EQ(zeb_read32(0x700001), 0x44332211u);
    EXPECT_EQ(zeb_read16(0x700003), 0x4433u);

    // The word starts on the last byte of the 8 KB: the low byte 0xD4 goes there and the other
    // three continue at offsets 0, 1 and 2.
    zeb_write32(0x701FFF, 0xA1B2C3D4);
    EXPECT_EQ(zeb_board.sound_ram[0x1FFF], 0xD4);
    EXPECT_EQ(zeb_board.sound_ram[0x0000], 0xC3);
    EXPECT_EQ(zeb_board.sound_ram[0x0001], 0xB2);
    EXPECT_EQ(zeb_board.sound_ram[0x0002], 0xA1);
    EXPECT_EQ(zeb_read32(0x701FFF), 0xA1B2C3D4u);
    // the region repeats over its megabyte
    EXPECT_EQ(zeb_read8(0x7F2000), zeb_board.sound_ram[0]);
}

TEST_F(bus, work_ram_words_wrap_within_the_128_kb)
{
    // The low halfword 0x0304 fills the last two bytes of the RAM and the high halfword 0x0102
    // wraps to offset 0.
    zeb_write32(0x21FFFE, 0x01020304);
    EXPECT_EQ(zeb_board.work_ram[0x1FFFE], 0x04);
    EXPECT_EQ(zeb_board.work_ram[0x1FFFF], 0x03);
    EXPECT_EQ(zeb_board.work_ram[0x00000], 0x02);
    EXPECT_EQ(zeb_board.work_ram[0x00001], 0x01);
    EXPECT_EQ(zeb_read32(0x2FFFFE), 0x01020304u);  // the mirror at the top of region 2
    zeb_write16(0x200101, 0xBEEF);
    EXPECT_EQ(read16(zeb_board.work_ram + 0x101), 0xBEEF);
}

TEST_F(bus, odd_halfwords_at_the_top_of_a_ram_region_wrap_within_the_ram)
{
    // The second byte stays in the RAM (offset 0), not in the next region's memory.
    zeb_board.work_ram[0x1FFFF] = 0x11;
    zeb_board.work_ram[0x00000] = 0x22;
    // A marker in the first byte of the next region: 0x2FFFFF + 1 is 0x300000, so a second byte
    // addressed without wrapping in the RAM would change it. link_ram[0] plays the same part below
    // for 0x7FFFFF.
    zeb_board.video_ram[0] = 0x99;
    EXPECT_EQ(zeb_read16(0x2FFFFF), 0x2211);
    zeb_write16(0x2FFFFF, 0xA1B2);
    EXPECT_EQ(zeb_board.work_ram[0x1FFFF], 0xB2);
    EXPECT_EQ(zeb_board.work_ram[0x00000], 0xA1);
    EXPECT_EQ(zeb_board.video_ram[0], 0x99);

    zeb_board.sound_ram[0x1FFF] = 0x33;
    zeb_board.sound_ram[0x0000] = 0x44;
    EXPECT_EQ(zeb_read16(0x7FFFFF), 0x4433);
    zeb_write16(0x7FFFFF, 0xC3D4);
    EXPECT_EQ(zeb_board.sound_ram[0x1FFF], 0xD4);
    EXPECT_EQ(zeb_board.sound_ram[0x0000], 0xC3);
    EXPECT_EQ(zeb_board.link_ram[0], 0);
    EXPECT_EQ(zeb_board.unmapped_reads + zeb_board.unmapped_writes, 0u);
}

TEST_F(bus, work_ram_kept_by_init_and_cleared)
{
    static uint8_t installed[0x20000];
    installed[5] = 0x77;
    // zeb_init keeps a work_ram pointer that is already set and clears the memory behind it. The
    // fixture zeroes the pointer first, so in the other tests zeb_init supplies the memory.
    zeb_board.work_ram = installed;
    zeb_init(nullptr);
    EXPECT_EQ(zeb_board.work_ram, installed);
    EXPECT_EQ(installed[5], 0);
    zeb_write8(0x200005, 0x42);
    EXPECT_EQ(installed[5], 0x42);
}

TEST_F(bus, without_work_ram_region_2_is_unmapped)
{
    // Set after zeb_init, which would otherwise fill in a null pointer.
    zeb_board.work_ram = nullptr;
    EXPECT_EQ(zeb_read16(0x200000), 0xFFFF);
    zeb_write16(0x200000, 0);
    EXPECT_EQ(zeb_board.unmapped_reads, 1u);
    EXPECT_EQ(zeb_board.unmapped_writes, 1u);
}

// The port gives 0x22AE, 0x415C and then a value ending in 0xB8: 0x22 is the lowest byte of the
// result, 0x415C the middle two and 0xB8 the top one.
TEST_F(bus, odd_words_are_a_byte_a_halfword_and_a_byte_in_that_order)
{
    // The random port gives a new value at each bus access, so it shows the pieces and their
    // order: high lane of the first value, the whole second, low lane of the third.
    EXPECT_EQ(zeb_read32(0xD80001), 0xB8415C22u);
}

TEST_F(bus, even_words_are_two_halfwords_low_first)
{
    EXPECT_EQ(zeb_read32(0xD80000), 0x415C22AEu);
}

TEST_F(bus, odd_halfwords_are_two_byte_accesses)
{
    zeb_board.log = record_board_log;
    zeb_read16(0x900001);
    zeb_read32(0x900001);
    // Two accesses for the halfword and three for the word. The log gives the even address of each
    // access, so the byte at 0x900001 shows as 900000.
    ASSERT_EQ(zeb_board.unmapped_reads, 5u);
    const std::vector<std::string> expected = {
        "unmapped read 900000 at PC 000000", "unmapped read 900002 at PC 000000",
        "unmapped read 900000 at PC 000000", "unmapped read 900002 at PC 000000",
        "unmapped read 900004 at PC 000000"};
    EXPECT_EQ(board_log_lines(), expected);
}

TEST_F(bus, video_ram_through_lanes)
{
    for (uint32_t i = 0; i < 6; i++)
        zeb_board.video_ram[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(zeb_read32(0x300001), 0xA4A3A2A1u);
    EXPECT_EQ(zeb_read8(0x300001), 0xA1);
    // An odd address is the high lane of its halfword, so byte 3 changes and byte 2 keeps 0xA2.
    zeb_write8(0x300003, 0x5A);
    EXPECT_EQ(zeb_board.video_ram[2], 0xA2);
    EXPECT_EQ(zeb_board.video_ram[3], 0x5A);
    zeb_write32(0x31FFFE, 0x11223344);  // the upper halfword lands in the region's next 128 KB: offset 0
    EXPECT_EQ(read16(zeb_board.video_ram + 0x1FFFE), 0x3344);
    EXPECT_EQ(read16(zeb_board.video_ram + 0x0), 0x1122);
}

TEST_F(bus, zeb_init_sets_the_video_register_word_and_mixers)
{
    EXPECT_EQ(zeb_read16(0x31FF00), 0x8000);
    EXPECT_EQ(zeb_read16(0x610000), 0xFFFF);
    EXPECT_EQ(zeb_read16(0x69007E), 0xFFFF);
}

TEST_F(bus, sprite_ram)
{
    zeb_write16(0x400010, 0x1234);
    EXPECT_EQ(read16(zeb_board.sprite_ram + 0x10), 0x1234);
    EXPECT_EQ(zeb_read16(0x420010), 0x1234);
}

TEST_F(bus, sprite_control_takes_only_the_low_lane)
{
    // Address bit 0 picks the lane, and the registers lie two bytes apart on the low one: 0x500001
    // reaches none, 0x500002 is register 1, and of 0xAB07 only 0x07 gets to register 7.
    zeb_write8(0x500001, 0x55);
    for (uint8_t r : zeb_board.sprite_control)
        EXPECT_EQ(r, 0);
    zeb_write8(0x500002, 0x66);
    EXPECT_EQ(zeb_board.sprite_control[1], 0x66);
    zeb_write16(0x50000E, 0xAB07);
    EXPECT_EQ(zeb_board.sprite_control[7], 0x07);
}

TEST_F(bus, sprite_control_reads)
{
    for (int i = 0; i < 8; i++)
        zeb_board.sprite_latched[i] = static_cast<uint8_t>(i == 6 ? 0x03 : 0x01 * i);
    // Register 0 reads the current buffer number and not its latched value, which is 0 here;
    // register 7 reads 0xFFFC even with 7 latched.
    zeb_board.sprite_buffer = 1;
    EXPECT_EQ(zeb_read16(0x500000), 0xFFFD);
    EXPECT_EQ(zeb_read16(0x500002), 0xFFFD);
    EXPECT_EQ(zeb_read16(0x500004), 0xFFFE);  // 0xFFFC | latched register 2
    EXPECT_EQ(zeb_read16(0x500006), 0xFFFF);  // 0xFFFC | 3
    EXPECT_EQ(zeb_read16(0x50000C), 0xFFFD);  // 0xFFFC | (3 & 1)
    EXPECT_EQ(zeb_read16(0x50000E), 0xFFFC);
    zeb_board.sprite_buffer = 0;
    EXPECT_EQ(zeb_read8(0x500010), 0xFC);  // registers repeat every 16 bytes
}

TEST_F(bus, palette_second_layout)
{
    zeb_write16(0x608000, 0x7FFF);
    EXPECT_EQ(zeb_board.palette_ram[0][0], 0x7FFF);
    // In this layout each colour has its upper four bits in a nibble and its lowest bit in bit 12
    // (red), 13 (green) or 14 (blue). The top nibble is 1, so only red gets its lowest bit and
    // comes out odd.
    zeb_write16(0x608000, 0x1234);
    // 0x1234 there: red 4 << 1 | 1 = 9, green 3 << 1 = 6, blue 2 << 1 = 4
    EXPECT_EQ(zeb_board.palette_ram[0][0], (4 << 10) | (6 << 5) | 9);
    EXPECT_EQ(zeb_read16(0x608000), 0x1234);
    EXPECT_EQ(zeb_read16(0x600000), 0x10C9);
}

TEST_F(bus, a_halfword_written_in_either_layout_reads_back)
{
    zeb_write16(0x600ABC, 0x8421);
    EXPECT_EQ(zeb_read16(0x600ABC), 0x8421);
    EXPECT_EQ(zeb_board.palette_ram[0][0xABC / 2], 0x8421);
    // Address bit 19 picks screen 2 and bit 15 the second layout. Both test values have their own
    // bit 15 set, so reading them back also shows that the conversion between layouts keeps it.
    zeb_write16(0x688ABC, 0x9ABC);
    EXPECT_EQ(zeb_read16(0x688ABC), 0x9ABC);
    EXPECT_EQ(zeb_board.palette_ram[0][0xABC / 2], 0x8421);  // screen 2 has its own palette
}

TEST_F(bus, palette_byte_writes_merge_in_the_addressed_layout)
{
    zeb_write16(0x608002, 0x0000);
    // The byte is merged into the colour as seen in the second layout, and the result is stored in
    // the normal one. Blue's upper bits become 0xF and its lowest stays 0, so blue is 0x1E.
    zeb_write8(0x608003, 0x0F);  // second layout bits 8-11: blue bits 1-4
    EXPECT_EQ(zeb_board.palette_ram[0][1], 0x1E << 10);
    EXPECT_EQ(zeb_read16(0x608002), 0x0F00);
    // The low byte in the normal layout holds red and green's low three bits; blue lies in the
    // high byte and keeps 0x1E.
    zeb_write8(0x600002, 0x1F);  // normal layout: red
    EXPECT_EQ(zeb_board.palette_ram[0][1], (0x1E << 10) | 0x1F);
}

TEST_F(bus, palette_mirror_follows_mixer_register_39)
{
    // Register 39 lies at offset 2 x 39 = 0x4E. Either bit 0x0080 or 0x0800 turns the mirror on,
    // at the entry index XOR 0x2000, so both must be off first.
    zeb_write16(0x61004E, 0);  // zeb_init leaves every mixer register all ones
    zeb_write16(0x69004E, 0);
    zeb_write16(0x600010, 0x1111);
    EXPECT_EQ(zeb_board.palette_ram[0][8 ^ 0x2000], 0);
    for (uint16_t bits : {uint16_t{0x0080}, uint16_t{0x0800}}) {
        SCOPED_TRACE(bits);
        zeb_write16(0x61004E, bits);
        // The bit's own value serves as the colour, so the second pass cannot succeed on what the
        // first one left in the mirror entry.
        zeb_write16(0x600010, bits);
        EXPECT_EQ(zeb_board.palette_ram[0][8], bits);
        EXPECT_EQ(zeb_board.palette_ram[0][8 ^ 0x2000], bits);
    }
    // in the second layout, merged in that layout into the mirror entry
    zeb_board.palette_ram[0][0x2009] = 0x7FFF;
    zeb_write8(0x608012, 0x00);
    EXPECT_EQ(zeb_board.palette_ram[0][0x2009], zeb_palette_from_second(0x7F00));
    // screen 2's mirror follows screen 2's mixer
    zeb_write16(0x680020, 0x2222);
    EXPECT_EQ(zeb_board.palette_ram[1][0x2010], 0);
    zeb_write16(0x69004E, 0x0080);
    zeb_write16(0x680020, 0x2222);
    EXPECT_EQ(zeb_board.palette_ram[1][0x2010], 0x2222);
}

TEST_F(bus, mixer_registers_merge_their_lanes)
{
    zeb_write8(0x610003, 0x12);
    EXPECT_EQ(zeb_board.mixer[0][1], 0x12FF);
    zeb_write16(0x69007E, 0x4321);
    EXPECT_EQ(zeb_board.mixer[1][63], 0x4321);
    EXPECT_EQ(zeb_read16(0x61FF7E), zeb_board.mixer[0][63]);  // address & 0x7E
}

TEST_F(bus, interrupt_controller_reads_all_ones_and_is_not_unmapped)
{
    EXPECT_EQ(zeb_read16(0xD00000), 0xFFFF);
    EXPECT_EQ(zeb_read16(0xD7FFFE), 0xFFFF);
    EXPECT_EQ(zeb_read8(0xD00007), 0xFF);
    EXPECT_EQ(zeb_board.unmapped_reads, 0u);
}

TEST_F(bus, interrupt_controller_halfword_writes_reach_two_registers)
{
    zeb_write16(0xD00006, 0x1234);  // lanes: register 6 the low byte, register 7 the high byte
    EXPECT_EQ(zeb_board.irq_mask, 0x34);
    // The write to register 7 clears the pending bits that are 0 in it, here starting from the
    // 0xFF left by zeb_init, so 0x12 remains.
    EXPECT_EQ(zeb_board.irq_pending, 0xFF & 0x12);
    zeb_write8(0xD00011, 0x5A);  // repeats every 16 bytes; an odd byte is the high lane: register 1
    EXPECT_EQ(zeb_board.irq_vectors[1], 0x5A);
}

TEST_F(bus, random_number_port)
{
    EXPECT_EQ(zeb_read16(0xD80000), 0x22AE);  // s = 0x9D14ABD7 x 1664525 + 1013904223 = 0x3AF2574A
    EXPECT_EQ(zeb_board.random_seed, 0x3AF2574Au);
    zeb_write16(0xD80000, 0);
    EXPECT_EQ(zeb_board.random_seed, 0x3AF2574Au);
    EXPECT_EQ(zeb_read16(0xDFFFFE), 0x415C);
    EXPECT_EQ(zeb_board.unmapped_reads + zeb_board.unmapped_writes, 0u);
}

TEST_F(bus, unmapped_reads_count_and_log_the_first_64)
{
    zeb_board.log = record_board_log;
    for (int i = 0; i < 65; i++)
        EXPECT_EQ(zeb_read16(0x900000 + 2 * i), 0xFFFF);
    // The count goes on past the 64 logged lines; the last line logged is the 64th read, at
    // 0x900000 + 2 x 63 = 0x90007E.
    EXPECT_EQ(zeb_board.unmapped_reads, 65u);
    ASSERT_EQ(board_log_lines().size(), 64u);
    EXPECT_EQ(board_log_lines()[63], "unmapped read 90007E at PC 000000");
}

TEST_F(bus, unmapped_writes_count_and_log_apart_from_two_quiet_ranges)
{
    zeb_board.log = record_board_log;
    zeb_write8(0xA00001, 0x12);
    zeb_write16(0xE00004, 0x5555);
    zeb_write16(0xE80002, 0x5555);
    zeb_write16(0xE80004, 0x1234);
    EXPECT_EQ(zeb_board.unmapped_writes, 4u);
    const std::vector<std::string> expected = {
        "unmapped write A00000 = 1200 & FF00 at PC 000000",
        "unmapped write E80004 = 1234 & FFFF at PC 000000"};
    EXPECT_EQ(board_log_lines(), expected);
    // Four writes came before, two of them quiet, so 60 of these 70 still fall within the first
    // 64: 2 + 60 = 62 lines.
    for (int i = 0; i < 70; i++)
        zeb_write16(0xB00000, 0);
    EXPECT_EQ(zeb_board.unmapped_writes, 74u);
    EXPECT_EQ(board_log_lines().size(), 62u);  // the quiet writes used up two of the 64
    EXPECT_EQ(zeb_board.unmapped_reads, 0u);
}

TEST_F(bus, unmapped_regions)
{
    for (uint32_t a : {0x900000u, 0xA12344u, 0xB00000u, 0xE00000u, 0x801004u, 0x8FFFFEu}) {
        SCOPED_TRACE(a);
        const uint32_t before = zeb_board.unmapped_reads;
        EXPECT_EQ(zeb_read16(a), 0xFFFF);
        EXPECT_EQ(zeb_board.unmapped_reads, before + 1);
    }
}

TEST_F(bus, zeb_log_hands_at_most_255_characters_to_the_hook)
{
    zeb_log("nothing %d", 1);  // no hook: nothing happens
    zeb_board.log = record_board_log;
    zeb_log("%s", std::string(400, 'x').c_str());
    ASSERT_EQ(board_log_lines().size(), 1u);
    EXPECT_EQ(board_log_lines()[0], std::string(255, 'x'));
}

TEST_F(bus, link_stub_memory_and_registers)
{
    zeb_write8(0x800000, 'V');
    // Link memory has one byte to a halfword, on the low lane, so 0x800002 is byte 1 and the high
    // lane reads as 0xFF.
    zeb_write16(0x800002, 0x3737);  // both lanes: the low byte is stored
    zeb_write8(0x800005, 'x');      // high lane only: ignored
    EXPECT_EQ(zeb_board.link_ram[1], '7');
    EXPECT_EQ(zeb_board.link_ram[2], 0);
    EXPECT_EQ(zeb_read16(0x800002), 0xFF37);
    EXPECT_EQ(zeb_read8(0x800003), 0xFF);

    zeb_write16(0x801002, 1);  // status only while control is set
    EXPECT_EQ(zeb_board.link_status, 0);
    EXPECT_EQ(zeb_read16(0x801002), 0xFFFE);
    // Only bit 0 of the control value is kept. Once it is set, status accepts the 1 that it
    // dropped before.
    zeb_write16(0x801000, 0x0003);
    EXPECT_EQ(zeb_board.link_control, 1);
    EXPECT_EQ(zeb_read16(0x801000), 0xFFFF);
    zeb_write16(0x801002, 0x0001);
    EXPECT_EQ(zeb_read16(0x801002), 0xFFFF);
}

TEST_F(bus, link_stub_answers_the_greeting)
{
    for (uint32_t i = 0; i < zeb_link_ram_size; i++)
        zeb_board.link_ram[i] = 0x5A;
    zeb_write8(0x800000, 'V');
    zeb_write8(0x800002, '7');
    zeb_write8(0x800004, '0');
    // Setting control answers at once: 'V70' in bytes 0 to 2 gets 'Z80' in bytes 8 to 10 (offset
    // 0x10 / 2 = 8). The 0x5A fill lets the checks on bytes 3 and 2047 show that the memory around
    // them is cleared.
    zeb_write16(0x801000, 1);
    EXPECT_EQ(zeb_read8(0x800010), 'Z');
    EXPECT_EQ(zeb_read8(0x800012), '8');
    EXPECT_EQ(zeb_read8(0x800014), '0');
    EXPECT_EQ(zeb_board.link_ram[4], 0);
    EXPECT_EQ(zeb_board.link_ram[3], 0);
    EXPECT_EQ(zeb_board.link_ram[2047], 0);
    EXPECT_EQ(zeb_board.link_ram[0], 'V');
}

TEST_F(bus, link_board_faults_for_tests_drop_bits_and_the_ready_bit)
{
    zeb_write16(0x800010, 0xFF);
    zeb_board.link_dead_bits = 0x08;
    EXPECT_EQ(zeb_read16(0x800010), 0xFFF7);
    EXPECT_EQ(zeb_board.link_ram[8], 0xFF);  // the memory keeps the bit, only the read loses it
    zeb_board.link_never_ready = 1;
    zeb_write16(0x801000, 1);
    zeb_write16(0x801002, 1);
    EXPECT_EQ(zeb_read16(0x801002), 0xFF7F);
}

TEST_F(bus, link_stub_without_greeting_only_clears_byte_4)
{
    zeb_board.link_ram[0] = 'X';
    // Bytes 4 and 5 hold the same value, so the test can tell clearing byte 4 from clearing the
    // whole memory.
    zeb_board.link_ram[4] = 9;
    zeb_board.link_ram[5] = 9;
    zeb_write16(0x801000, 1);
    EXPECT_EQ(zeb_board.link_ram[4], 0);
    EXPECT_EQ(zeb_board.link_ram[5], 9);
    zeb_board.link_ram[4] = 9;
    zeb_write16(0x801000, 0);  // writing 0 stops the link and answers nothing
    EXPECT_EQ(zeb_board.link_ram[4], 9);
    EXPECT_EQ(zeb_board.link_control, 0);
}

namespace {
struct rom_call {
    uint32_t address;
    uint16_t lanes;
    bool operator==(const rom_call &) const = default;
};
std::vector<rom_call> rom_calls;
uint8_t rom_bytes[0x200000];

const uint8_t *record_rom_byte(uint32_t address, uint16_t lanes)
{
    rom_calls.push_back({address, lanes});
    return address < sizeof rom_bytes ? rom_bytes + address : nullptr;
}
}  // namespace

TEST_F(bus, rom_reader_without_an_image_gets_the_offset_and_lanes)
{
    rom_calls.clear();
    rom_bytes[0x10] = 0x34;
    rom_bytes[0x11] = 0x12;
    rom_bytes[0x12345] = 0x99;
    zeb_board.rom_byte = record_rom_byte;
    zeb_init(nullptr);
    // A halfword asks for its two bytes in turn, both with lanes 0xFFFF; a byte read asks once,
    // with the lane of its address, 0xFF00 for an odd one.
    EXPECT_EQ(zeb_read16(0x000010), 0x1234);
    EXPECT_EQ(zeb_read8(0x000011), 0x12);
    EXPECT_EQ(zeb_read8(0xF12345), 0x99);  // region 15: offset & 0xFFFFF
    const std::vector<rom_call> expected = {{0x10, 0xFFFF}, {0x11, 0xFFFF}, {0x11, 0xFF00}, {0x12345, 0xFF00}};
    EXPECT_EQ(rom_calls, expected);
}

TEST_F(bus, rom_image_and_writes_ignored)
{
    static uint8_t image[0x200000];
    image[0x1FFFFE] = 0xCD;
    image[0x1FFFFF] = 0xAB;
    image[0x0FFFFE] = 0x21;
    image[0x0FFFFF] = 0x43;
    zeb_init(image);
    EXPECT_EQ(zeb_read16(0x1FFFFE), 0xABCD);
    // Region 15 shows the first megabyte of the image, so 0xFFFFFE reads offset 0x0FFFFE.
    EXPECT_EQ(zeb_read16(0xFFFFFE), 0x4321);
    zeb_write16(0x1FFFFE, 0);
    zeb_write16(0xF00000, 0);
    EXPECT_EQ(zeb_read16(0x1FFFFE), 0xABCD);
    EXPECT_EQ(zeb_board.unmapped_writes, 0u);
}

TEST_F(bus, io_chips_through_the_bus)
{
    EXPECT_EQ(zeb_read16(0xC00010), 0xFF00 | 'T');
    EXPECT_EQ(zeb_read16(0xC80016), 0xFF00 | 'O');
    zeb_write16(0xC0001E, 0x0080);  // chip 1 direction: port 7 an output
    zeb_write8(0xC0000F, 0x12);     // high lane only: ignored
    EXPECT_EQ(zeb_board.tile_banks, 0);
    // With port 7 an output, the low byte written drives tile_banks and reads back as written.
    zeb_write16(0xC0000E, 0xFF34);
    EXPECT_EQ(zeb_board.tile_banks, 0x34);
    EXPECT_EQ(zeb_read16(0xC0000E), 0xFF34);
}

namespace {
std::vector<int> irq_reports;
void record_irq(bool line) { irq_reports.push_back(line); }
uint32_t held_reports;
// Adds a decimal digit for each call, 1 for held and 2 for released, so a single number keeps
// their order; a result of 1 means one call, held.
void record_sound_reset(bool held) { held_reports = held_reports * 10 + (held ? 1 : 2); }
}  // namespace

TEST_F(bus, zeb_init_state_and_kept_hooks)
{
    zeb_board.irq_changed = record_irq;
    zeb_board.sound_reset = record_sound_reset;
    // Values unlike the initial ones go in first, so the checks can tell what zeb_init keeps (the
    // hooks and instant_eeprom) from what it sets again (now and analog).
    zeb_board.instant_eeprom = 1;
    zeb_board.now = 1234;
    zeb_board.analog[1] = 7;
    irq_reports.clear();
    held_reports = 0;
    zeb_init(nullptr);
    // zeb_init reports the line once, low: the sources are pending but also masked.
    EXPECT_EQ(irq_reports, std::vector<int>{0});
    EXPECT_EQ(held_reports, 1u);
    EXPECT_EQ(zeb_board.instant_eeprom, 1);
    EXPECT_EQ(zeb_board.irq_changed, record_irq);
    EXPECT_EQ(zeb_board.now, 0u);
    EXPECT_EQ(zeb_board.analog[0], 0x80);
    EXPECT_EQ(zeb_board.analog[1], 0);
    EXPECT_EQ(zeb_board.analog[3], 0x80);
    EXPECT_EQ(zeb_board.irq_mask, 0xFF);
    EXPECT_EQ(zeb_board.irq_pending, 0xFF);
    EXPECT_EQ(zeb_board.irq_vectors[4], 0xFF);
    EXPECT_EQ(zeb_board.timer_regs[3], 0xFF);
    EXPECT_EQ(zeb_board.next_timer, zeb_no_timer);
    EXPECT_EQ(zeb_board.sprite_buffer, 1);
    EXPECT_EQ(zeb_board.eeprom[63], 0xFFFF);
    EXPECT_EQ(zeb_board.io_inputs[3][1], 0xFF);
    EXPECT_EQ(zeb_board.dip_switches[1], 0xFF);
    EXPECT_EQ(zeb_board.random_seed, zeb_random_initial_seed);
}

TEST_F(bus, zeb_reset_is_the_controller_timer_io_and_link_part_alone)
{
    zeb_board.palette_ram[1][7] = 0x1234;
    zeb_board.eeprom[2] = 0x5678;
    zeb_board.work_ram[9] = 0x9A;
    zeb_board.irq_mask = 0;
    zeb_board.irq_pending = 0;
    zeb_board.timer_due[0] = 5000;
    zeb_board.next_timer = 5000;
    zeb_board.io_direction[1] = 0xFF;
    zeb_board.link_control = 1;
    // Board time carries on through a reset while the timers stop: the due time goes back to 0 and
    // next_timer to zeb_no_timer.
    zeb_board.now = 77;
    zeb_reset();
    EXPECT_EQ(zeb_board.irq_mask, 0xFF);
    EXPECT_EQ(zeb_board.irq_pending, 0xFF);
    EXPECT_EQ(zeb_board.timer_due[0], 0u);
    EXPECT_EQ(zeb_board.next_timer, zeb_no_timer);
    EXPECT_EQ(zeb_board.io_direction[1], 0);
    EXPECT_EQ(zeb_board.link_control, 0);
    EXPECT_EQ(zeb_board.palette_ram[1][7], 0x1234);
    EXPECT_EQ(zeb_board.eeprom[2], 0x5678);
    EXPECT_EQ(zeb_board.work_ram[9], 0x9A);
    EXPECT_EQ(zeb_board.now, 77u);
}
