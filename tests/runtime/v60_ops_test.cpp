#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/board.h"
#include "support/fake_code.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"
#include "support/runtime_state.h"
#include "support/asset_regions.h"

namespace {

constexpr uint32_t ram = 0x201000;  // scratch work RAM, away from the fixed variables

struct v60_ops : ::testing::Test {
    void SetUp() override
    {
        fake_code::install();
        std::memset(game, 0, work_ram_size);
        zeb_init(nullptr);
        program_reset();
        zeb_board.rom_byte = data_byte_at;
    }
    void TearDown() override
    {
        zeb_board.rom_byte = nullptr;
        game_code_install(nullptr);
        restore_registers();
    }
    static void put(uint32_t address, std::vector<uint8_t> bytes)
    {
        for (size_t i = 0; i < bytes.size(); ++i)
            zeb_write8(address + static_cast<uint32_t>(i), bytes[i]);
    }
    static std::vector<uint8_t> get(uint32_t address, size_t n)
    {
        std::vector<uint8_t> v(n);
        for (size_t i = 0; i < n; ++i)
            v[i] = zeb_read8(address + static_cast<uint32_t>(i));
        return v;
    }
};
using v60_ops_death = v60_ops;
using bytes = std::vector<uint8_t>;

TEST_F(v60_ops, an_ascending_move_onto_its_own_tail_repeats_the_first_byte)
{
    put(ram, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    move_bytes(ram + 1, ram, 4);
    EXPECT_EQ(get(ram, 6), (bytes{0x11, 0x11, 0x11, 0x11, 0x11, 0x66}));
}

TEST_F(v60_ops, a_descending_move_onto_its_own_tail_shifts)
{
    put(ram, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    move_bytes_backward(ram + 1, ram, 4);
    EXPECT_EQ(get(ram, 6), (bytes{0x11, 0x11, 0x22, 0x33, 0x44, 0x66}));
    put(ram, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    move_halfwords_backward(ram + 2, ram, 2);
    EXPECT_EQ(get(ram, 6), (bytes{0x11, 0x22, 0x11, 0x22, 0x33, 0x44}));
}

TEST_F(v60_ops, halfword_moves_step_by_two)
{
    put(ram, {1, 2, 3, 4, 5, 6, 7, 8});
    move_halfwords(ram + 2, ram, 3);  // overlapping: the first halfword repeats
    EXPECT_EQ(get(ram, 8), (bytes{1, 2, 1, 2, 1, 2, 1, 2}));
    move_halfwords(ram + 0x100, ram, 0);
    EXPECT_EQ(get(ram + 0x100, 2), (bytes{0, 0}));
}

TEST_F(v60_ops, game_data_is_copied_into_work_ram_and_shared_ram)
{
    synthetic_region data(program, {{0x001000, 0x40}, {0x100800, 0x20}});
    move_halfwords(ram, 0x001004, 4);
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(read8(work_ram(ram + i)), asset_pattern(0x001004 + i)) << i;
    // The program ROM repeats at 0xF00000; the data ROM has its own addresses.
    move_bytes(0x700100, 0xF01010, 3);
    EXPECT_EQ(zeb_board.sound_ram[0x100], asset_pattern(0x001010));
    EXPECT_EQ(zeb_board.sound_ram[0x102], asset_pattern(0x001012));
    move_bytes(0x7FE000, 0x100800, 2);  // shared RAM repeats: 0x7FE000 is offset 0
    EXPECT_EQ(zeb_board.sound_ram[0], asset_pattern(0x100800));
    move_halfwords(0x700200, ram, 1);   // RAM to RAM
    EXPECT_EQ(zeb_board.sound_ram[0x200], asset_pattern(0x001004));
}

TEST_F(v60_ops, other_regions_go_through_the_bus)
{
    synthetic_region data(program, {{0x001000, 0x40}});
    // Video RAM is written through the bus, from game data and from work RAM.
    move_halfwords(0x300010, 0x001000, 2);
    EXPECT_EQ(zeb_board.video_ram[0x10], asset_pattern(0x001000));
    EXPECT_EQ(zeb_board.video_ram[0x13], asset_pattern(0x001003));
    put(ram, {0xAB, 0xCD});
    move_bytes(0x300020, ram, 2);
    EXPECT_EQ(zeb_board.video_ram[0x21], 0xCD);
    // Palette RAM keeps halfwords: a halfword move there reads back whole.
    put(ram, {0x34, 0x12});
    move_halfwords(0x600002, ram, 1);
    EXPECT_EQ(zeb_read16(0x600002), 0x1234);
    EXPECT_EQ(zeb_board.palette_ram[0][1], 0x1234);
}

TEST_F(v60_ops, fills_take_the_low_byte_or_halfword)
{
    set_bytes(ram, 3, 0x12345678);
    EXPECT_EQ(get(ram, 4), (bytes{0x78, 0x78, 0x78, 0x00}));
    set_halfwords(ram + 0x10, 2, 0xABCD1234);
    EXPECT_EQ(get(ram + 0x10, 6), (bytes{0x34, 0x12, 0x34, 0x12, 0, 0}));
    set_halfwords(0x300000, 1, 0xBEEF);
    EXPECT_EQ(zeb_read16(0x300000), 0xBEEF);
}

TEST_F(v60_ops, moves_see_and_set_the_fixed_variables_in_place)
{
    world->v20E030 = 7;
    world->v20E3F0 = 0x1234;
    move_bytes(ram, 0x20E030, 1);
    move_halfwords(ram + 2, 0x20E3F0, 1);
    EXPECT_EQ(get(ram, 4), (bytes{7, 0, 0x34, 0x12}));
    put(ram, {9, 8});
    move_bytes(0x20E031, ram, 2);
    EXPECT_EQ(world->v20E031, 9);
    EXPECT_EQ(world->v20E032, 8);
    set_bytes(0x20E100, 5, 0xAA);
    EXPECT_EQ(world->v20E104, 0xAA);
    EXPECT_EQ(world_ram_depth, 0u);
    // Handler words are numbers again after the instruction.
    write32(work_ram(0x200404), 2);
    move_bytes(ram, 0x200404, 4);
    EXPECT_EQ(read32(work_ram(ram)), fake_code::address_of(2));
    EXPECT_EQ(read32(work_ram(0x200404)), 2u);
}

TEST_F(v60_ops, a_string_move_copies_the_shorter_count)
{
    put(ram, {1, 2, 3, 4, 5, 6});
    set_bytes(ram + 0x100, 14, 0xEE);
    uint32_t destination_end = 0, source_end = 0;
    move_string(ram, 3, ram + 0x100, 7, 2, false, false, 0x5A5A, destination_end, source_end);
    EXPECT_EQ(get(ram + 0x100, 14), (bytes{1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_EQ(destination_end, ram + 0x100 + 6);
    EXPECT_EQ(source_end, ram + 6);

    move_string(ram, 3, ram + 0x100, 7, 2, true, false, 0x5A5A, destination_end, source_end);
    EXPECT_EQ(get(ram + 0x100, 16),
              (bytes{1, 2, 3, 4, 5, 6, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0, 0}));
    EXPECT_EQ(destination_end, ram + 0x100 + 14);
    EXPECT_EQ(source_end, ram + 6);

    // A longer source: the destination count limits, and nothing is filled.
    set_bytes(ram + 0x200, 4, 0);
    move_string(ram, 6, ram + 0x200, 2, 1, true, false, 0xFF, destination_end, source_end);
    EXPECT_EQ(get(ram + 0x200, 4), (bytes{1, 2, 0, 0}));
    EXPECT_EQ(destination_end, ram + 0x202);
    EXPECT_EQ(source_end, ram + 2);
}

TEST_F(v60_ops, a_string_move_shifts_a_line_by_one_byte)
{
    // The LCD text shift: each byte takes its right neighbour's.
    put(ram, {'A', 'B', 'C', 'D'});
    uint32_t destination_end, source_end;
    move_string(ram + 1, 3, ram, 3, 1, false, false, 0, destination_end, source_end);
    EXPECT_EQ(get(ram, 4), (bytes{'B', 'C', 'D', 'D'}));
    // Forward onto its own tail: the first element repeats, as in the block moves.
    put(ram, {'A', 'B', 'C', 'D'});
    move_string(ram, 3, ram + 1, 3, 1, false, false, 0, destination_end, source_end);
    EXPECT_EQ(get(ram, 4), (bytes{'A', 'A', 'A', 'A'}));
}

TEST_F(v60_ops, a_backward_string_move_goes_from_the_last_element)
{
    put(ram, {'A', 'B', 'C', 'D'});
    uint32_t destination_end, source_end;
    move_string(ram, 3, ram + 1, 3, 1, false, true, 0, destination_end, source_end);
    EXPECT_EQ(get(ram, 4), (bytes{'A', 'A', 'B', 'C'}));
    // The ends: element count - n - 1 elements on from the start.
    EXPECT_EQ(source_end, ram - 1);
    EXPECT_EQ(destination_end, ram + 1 - 1);
    move_string(ram, 3, ram + 0x10, 7, 2, false, true, 0, destination_end, source_end);
    EXPECT_EQ(source_end, ram - 2);
    EXPECT_EQ(destination_end, ram + 0x10 + 6);
    // With fill (never used by the game): the same elements as forward, the whole
    // destination passed.
    set_bytes(ram + 0x20, 8, 0xEE);
    move_string(ram, 2, ram + 0x20, 5, 1, true, true, 0x77, destination_end, source_end);
    EXPECT_EQ(get(ram + 0x20, 6), (bytes{'A', 'A', 0x77, 0x77, 0x77, 0xEE}));
    EXPECT_EQ(destination_end, ram + 0x20 - 1);
    EXPECT_EQ(source_end, ram - 1);
}

TEST_F(v60_ops_death, a_string_move_from_game_data_that_no_asset_holds_is_fatal)
{
    synthetic_region data(program, {{0x001000, 0x10}});
    uint32_t destination_end, source_end;
    EXPECT_EXIT(move_string(0x00100E, 4, ram, 4, 1, false, false, 0, destination_end, source_end),
                ::testing::ExitedWithCode(3), "Game data read at 001010, where no asset has data \\(frame 0\\)");
}

TEST_F(v60_ops, byte_searches)
{
    put(ram, {0x41, 0x42, 0x41, 0x41, 0x00});
    struct search_case {
        uint32_t offset, count, value;
        bool flag;
        uint32_t index;
        bool found;
    };
    const search_case cases[] = {
        {0, 2, 0x00, true, 2, false},   // no zero among 0x41 0x42
        {0, 5, 0x100, true, 4, true},   // only the low byte of the value counts
        {0, 5, 0x42, true, 1, true},
        {2, 3, 0x41, false, 2, true},   // the first byte other than 0x41
        {2, 2, 0x41, false, 2, false},
        {0, 0, 0x41, true, 0, false},   // nothing read
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.count << " " << c.value);
        uint32_t index = 99, stop = 0;
        EXPECT_EQ(search_bytes(ram + c.offset, c.count, c.value, c.flag, index, stop), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(stop, ram + c.offset + c.index);
    }
}

TEST_F(v60_ops, bit_searches)
{
    put(ram, {0x00, 0x10, 0xFF});
    struct bit_case {
        uint32_t offset, count, value, index, last;
    };
    const bit_case cases[] = {
        {0, 16, 1, 12, 1},    // bit 4 of the second byte
        {3, 16, 1, 9, 1},
        {0, 4, 1, 4, 0},      // none among the first four: the last examined is in byte 0
        {0, 12, 1, 12, 1},    // none: bit 11 was examined last, in byte 1
        {12, 8, 0, 1, 1},     // the first clear bit after bit 12
        {17, 7, 0, 7, 2},     // byte 2 is all ones
        {9, 0, 1, 0, 1},      // nothing examined: the start's byte
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " " << c.count << " " << c.value);
        uint32_t last = 0;
        EXPECT_EQ(search_bits_up(ram, c.offset, c.count, c.value, last), c.index);
        EXPECT_EQ(last, ram + c.last);
    }
}

TEST_F(v60_ops, bit_moves_copy_across_byte_boundaries_in_both_directions)
{
    for (bool down : {false, true}) {
        SCOPED_TRACE(down);
        put(ram, {0xB5});               // 1011 0101
        put(ram + 0x10, {0xFF, 0xFF, 0xFF});
        uint32_t destination_byte = 0, source_byte = 0;
        // Bits 2-6 of 0xB5 (1, 0, 1, 1, 0) into bit 6 onward of the destination.
        (down ? move_bits_down : move_bits_up)(ram, 2, ram + 0x10, 6, 5, destination_byte, source_byte);
        EXPECT_EQ(get(ram + 0x10, 3), (bytes{0x7F, 0xFB, 0xFF}));
        // The bytes in use at the last bit: the top one going up, the first one going down.
        EXPECT_EQ(destination_byte, ram + 0x10 + (down ? 0 : 1));
        EXPECT_EQ(source_byte, ram);
    }
}

TEST_F(v60_ops, bit_moves_with_whole_bytes_and_far_offsets)
{
    put(ram, {0x12, 0x34, 0x56});
    uint32_t destination_byte, source_byte;
    move_bits_up(ram, 8, ram + 0x20, 16, 16, destination_byte, source_byte);
    EXPECT_EQ(get(ram + 0x20, 5), (bytes{0, 0, 0x34, 0x56, 0}));
    EXPECT_EQ(destination_byte, ram + 0x23);
    EXPECT_EQ(source_byte, ram + 2);
    move_bits_down(ram, 0, ram + 0x30, 4, 12, destination_byte, source_byte);
    EXPECT_EQ(get(ram + 0x30, 3), (bytes{0x20, 0x41, 0}));
    EXPECT_EQ(destination_byte, ram + 0x30);
    EXPECT_EQ(source_byte, ram);
    // A bit offset of -1 (as a 32-bit value) is bit 7 of the byte before.
    put(ram + 0x40, {0x00, 0x00});
    put(ram + 0x50, {0x80});
    move_bits_up(ram + 0x50, 7, ram + 0x41, 0xFFFFFFFF, 1, destination_byte, source_byte);
    EXPECT_EQ(get(ram + 0x40, 2), (bytes{0x80, 0x00}));
    EXPECT_EQ(destination_byte, ram + 0x40);
    // No bits: nothing changes.
    move_bits_up(ram, 0, ram + 0x40, 0, 0, destination_byte, source_byte);
    EXPECT_EQ(get(ram + 0x40, 1), (bytes{0x80}));
}

TEST_F(v60_ops, overlapping_bit_moves_follow_the_bytes_in_hand)
{
    uint32_t destination_byte, source_byte;
    // Up, one byte on: the source runs into the byte just written and copies it again.
    put(ram, {0xA5, 0x00, 0x00});
    move_bits_up(ram, 0, ram, 8, 16, destination_byte, source_byte);
    EXPECT_EQ(get(ram, 3), (bytes{0xA5, 0xA5, 0xA5}));
    // Down, the same move: each byte is read before it is overwritten.
    put(ram, {0xA5, 0x00, 0x00});
    move_bits_down(ram, 0, ram, 8, 16, destination_byte, source_byte);
    EXPECT_EQ(get(ram, 3), (bytes{0xA5, 0xA5, 0x00}));
    // Up inside one byte: the source byte was read once, before any bit of it changed.
    put(ram, {0x01});
    move_bits_up(ram, 0, ram, 1, 7, destination_byte, source_byte);
    EXPECT_EQ(get(ram, 1), (bytes{0x03}));
}

TEST_F(v60_ops, signed_division_truncates_toward_zero)
{
    struct division_case {
        uint32_t divisor, low, high, quotient, remainder;
    };
    const division_case cases[] = {
        {2, 0xFFFFFFF9, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF},  // -7 / 2 = -3 rest -1
        {0xFFFFFFFE, 7, 0, 0xFFFFFFFD, 1},                    // 7 / -2 = -3 rest 1
        {0xFFFFFFFF, 5, 0, 0xFFFFFFFB, 0},                    // 5 / -1
        {2, 0, 1, 0x80000000, 0},                             // 2^32 / 2
        {3, 0, 3, 0, 0},                                      // 3 x 2^32 / 3: quotient 2^32 cut to 0
        // The most negative dividend by -1: no trap; the quotient 2^63 cut to 32 bits.
        {0xFFFFFFFF, 0, 0x80000000, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.high << ":" << c.low << " / " << c.divisor);
        uint32_t low = c.low, high = c.high;
        divx_pair(c.divisor, low, high);
        EXPECT_EQ(low, c.quotient);
        EXPECT_EQ(high, c.remainder);
    }
}

TEST_F(v60_ops, unsigned_division)
{
    uint32_t low = 0xFFFFFFFF, high = 0xFFFFFFFF;
    divux_pair(0xFFFFFFFF, low, high);  // (2^64 - 1) / (2^32 - 1) = 2^32 + 1
    EXPECT_EQ(low, 1u);
    EXPECT_EQ(high, 0u);
    low = 0xFFFFFFF9;
    high = 0xFFFFFFFF;
    divux_pair(2, low, high);
    EXPECT_EQ(low, 0xFFFFFFFCu);
    EXPECT_EQ(high, 1u);
    low = 100;
    high = 0;
    divux_pair(7, low, high);
    EXPECT_EQ(low, 14u);
    EXPECT_EQ(high, 2u);
}

TEST_F(v60_ops_death, division_by_zero_is_fatal)
{
    uint32_t low = 1, high = 0;
    EXPECT_EXIT(divux_pair(0, low, high), ::testing::ExitedWithCode(3), "^V60 division by zero \\(frame 0\\)\n");
    EXPECT_EXIT(
        {
            frames = 17;
            divx_pair(0, low, high);
        },
        ::testing::ExitedWithCode(3), "V60 division by zero \\(frame 17\\)");
}

} // namespace
