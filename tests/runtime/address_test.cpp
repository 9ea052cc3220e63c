#include "runtime/address.h"

#include "asset_system/assets.h"
#include "board/board.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/asset_globals.h"
#include "support/asset_regions.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The copies of data outside the pieces are the runtime's own globals, reset beside the assets'.
struct conversions : asset_globals_test {
    void SetUp() override
    {
        asset_globals_test::SetUp();
        reset_outside_copies();
    }
    void TearDown() override
    {
        reset_outside_copies();
        asset_globals_test::TearDown();
    }
    static void reset_outside_copies()
    {
        std::memset(outside_copy, 0, sizeof outside_copy);
        std::memset(outside_address, 0, sizeof outside_address);
        outside_next = 0;
    }
};
using conversions_death = conversions;

uint8_t console_data[0x40];
const uint8_t *console_data_at(uint32_t address)
{
    return address >= 0x900000 && address < 0x900040 ? console_data + (address - 0x900000) : nullptr;
}
uint32_t console_address_of(const void *p)
{
    const auto *b = static_cast<const uint8_t *>(p);
    return b >= console_data && b < console_data + sizeof console_data
               ? 0x900000 + static_cast<uint32_t>(b - console_data) : 0;
}

TEST_F(conversions, pointer_to_reaches_the_rams_in_place)
{
    struct { uint32_t address; uint8_t *expected; } cases[] = {
        {0x200123, game + 0x123},
        {0x2FFFFF, game + 0x1FFFF},                        // work RAM repeats over its megabyte
        {0x300010, zeb_board.video_ram + 0x10},
        {0x33FF00, zeb_board.video_ram + 0x1FF00},
        {0x400002, zeb_board.sprite_ram + 2},
        {0x420002, zeb_board.sprite_ram + 2},
        {0x700700, zeb_board.sound_ram + 0x700},
        {0x7F3F00, zeb_board.sound_ram + 0x1F00},          // 8 KB repeated
        {0xFF200004, game + 4},                            // only 24 bits count
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(pointer_to(c.address), c.expected);
        EXPECT_EQ(direct_pointer(c.address), c.expected);  // the console's direct writes too
    }
    EXPECT_EQ(pointer_to(0), nullptr);
}

// The board's RAMs, and the palette RAM that lies after the sprite RAM in the board record.
struct rams {
    std::vector<uint8_t> bytes;
    static rams now()
    {
        rams r;
        const auto add = [&](const void *p, size_t n) {
            const auto *b = static_cast<const uint8_t *>(p);
            r.bytes.insert(r.bytes.end(), b, b + n);
        };
        add(game, work_ram_size);
        add(zeb_board.video_ram, sizeof zeb_board.video_ram);
        add(zeb_board.sprite_ram, sizeof zeb_board.sprite_ram);
        add(zeb_board.palette_ram, sizeof zeb_board.palette_ram);
        add(zeb_board.sound_ram, sizeof zeb_board.sound_ram);
        return r;
    }
    static void fill()
    {
        const auto put = [](void *p, size_t n, uint32_t seed) {
            auto *b = static_cast<uint8_t *>(p);
            for (size_t i = 0; i < n; ++i)
                b[i] = static_cast<uint8_t>(i * 13 + seed + (i >> 8));
        };
        put(game, work_ram_size, 1);
        put(zeb_board.video_ram, sizeof zeb_board.video_ram, 2);
        put(zeb_board.sprite_ram, sizeof zeb_board.sprite_ram, 3);
        put(zeb_board.palette_ram, sizeof zeb_board.palette_ram, 4);
        put(zeb_board.sound_ram, sizeof zeb_board.sound_ram, 5);
    }
};

// A halfword or word that starts in a RAM's last bytes takes the rest from the board's next
// addresses, as the bus does, through each of the three ways to a pointer; nothing past the
// RAM's image is read or written.
TEST_F(conversions, a_halfword_or_word_at_a_rams_last_byte_goes_on_at_the_boards_next_address_as_on_the_bus)
{
    uint8_t *const installed = zeb_board.work_ram;
    zeb_board.work_ram = game;
    // the last byte of work RAM's image, of its megabyte (it wraps all the same), of video RAM
    // (its last register), of its megabyte (sprite RAM next), of sprite RAM, of the shared
    // sound RAM and of its megabyte
    const uint32_t last_bytes[] = {0x21FFFF, 0x2FFFFF, 0x31FFFF, 0x3FFFFF, 0x41FFFF, 0x701FFF, 0x7FFFFF};
    const std::pair<const char *, byte_place> places[] = {
        {"pointer_to", pointer_to}, {"direct_pointer", direct_pointer}, {"variable_at", variable_at}};
    for (const uint32_t last : last_bytes) {
        for (const unsigned width : {2u, 4u}) {
            for (uint32_t back = 0; back + 1 < width; ++back) {
                const uint32_t address = last - back;
                const uint32_t value = width == 2 ? 0xBEEFu : 0xCAFEF00Du;
                rams::fill();
                const uint32_t bus_read = width == 2 ? zeb_read16(address) : zeb_read32(address);
                if (width == 2)
                    zeb_write16(address, value);
                else
                    zeb_write32(address, value);
                const rams bus_wrote = rams::now();
                for (const auto &[name, at] : places) {
                    SCOPED_TRACE(testing::Message() << std::hex << address << " width " << width << " " << name);
                    rams::fill();
                    EXPECT_EQ(read_through(at, address, width), bus_read);
                    write_through(at, address, width, value);
                    EXPECT_TRUE(rams::now().bytes == bus_wrote.bytes);
                }
            }
        }
    }
    // the named forms through pointer_to
    rams::fill();
    const uint16_t bus_halfword = zeb_read16(0x41FFFF);
    const uint32_t bus_word = zeb_read32(0x21FFFE);
    EXPECT_EQ(ram_read16(0x41FFFF), bus_halfword);
    EXPECT_EQ(ram_read32(0x21FFFE), bus_word);
    ram_write16(0x31FFFF, 0x1234);
    ram_write32(0x701FFD, 0x89ABCDEF);
    EXPECT_EQ(zeb_read16(0x31FFFF), 0x1234);
    EXPECT_EQ(zeb_board.video_ram[0], 0x12);
    EXPECT_EQ(zeb_read32(0x701FFD), 0x89ABCDEFu);
    EXPECT_EQ(zeb_board.sound_ram[0], 0x89);
    zeb_board.work_ram = installed;
}

TEST_F(conversions, bytes_in_place_run_to_the_end_of_the_memory_a_pointer_reaches)
{
    struct { uint32_t address, bytes; } cases[] = {
        {0x200000, 0x20000}, {0x21FFFE, 2}, {0x21FFFF, 1}, {0x23FFFF, 1},  // work RAM repeated
        {0x31FF00, 0x100},   {0x3FFFFF, 1}, {0x41FFFD, 3}, {0x701FFF, 1},
        {0x7FE000, 0x2000},  {0x001000, 512}, {0x1FFFFD, 3}, {0xFFFFFF, 1},  // the copy, to the ROM's end
        {0x800000, 1},       {0x21FFFF + 0xFF000000, 1},                     // no memory; 24 bits
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(bytes_in_place(c.address), c.bytes);
    }
}

TEST_F(conversions_death, a_direct_write_where_no_ram_lies_is_the_board_fault)
{
    // the program ROM, its repeat, the sprite control, the palette, the link board, the I/O
    // chips and the regions of nothing: no memory for the console to write
    for (const uint32_t address : {0x000000u, 0x100010u, 0xF00000u, 0x500000u, 0x600000u, 0x800000u, 0xC00000u,
                                   0x900000u, 0xE12345u}) {
        SCOPED_TRACE(address);
        char line[64];
        std::snprintf(line, sizeof line, "^Board memory access at %06X \\(frame 0\\)\n", address);
        EXPECT_EXIT(direct_pointer(address), ::testing::ExitedWithCode(3), line);
    }
}

TEST_F(conversions, rom_pointer_reads_the_game_data_in_place)
{
    synthetic_region r(program, {{0x001000, 0x10}, {0x100000, 0x10}});
    EXPECT_EQ(rom_pointer(0x001004), program.pieces[0].bytes + 4);
    EXPECT_EQ(rom_pointer(0xF01004), program.pieces[0].bytes + 4);
    EXPECT_EQ(rom_pointer(0x041004), program.pieces[0].bytes + 4);
    EXPECT_EQ(rom_pointer(0x100008), program.pieces[1].bytes + 8);
    EXPECT_EQ(rom_pointer(0x200010), game + 0x10);
    EXPECT_EQ(rom_pointer(0x300010), zeb_board.video_ram + 0x10);
    EXPECT_EQ(rom_pointer(0x400010), zeb_board.sprite_ram + 0x10);
    EXPECT_EQ(rom_pointer(0x700010), zeb_board.sound_ram + 0x10);
    EXPECT_EQ(rom_pointer(0), nullptr);
    data_elsewhere = console_data_at;
    EXPECT_EQ(rom_pointer(0x900008), console_data + 8);
    EXPECT_EQ(rom_pointer(0x12900008), console_data + 8);
}

TEST_F(conversions, rom_pointer_copies_data_that_no_piece_holds_whole)
{
    // 0x0FFC-0x0FFF lie before the piece: the copy reads 0 there and the piece's bytes after.
    synthetic_region r(program, {{0x001000, 0x10}});
    const uint8_t *p = rom_pointer(0x000FFC);
    ASSERT_EQ(p, outside_copy[0]);
    EXPECT_EQ(outside_address[0], 0x000FFCu);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(p[i], 0);
    for (uint32_t i = 4; i < 0x14; ++i)
        EXPECT_EQ(p[i], asset_pattern(0x0FFC + i));
    EXPECT_EQ(p[0x14], 0);
    EXPECT_EQ(p[511], 0);
}

TEST_F(conversions, ram_outside_of_null_is_null)
{
    EXPECT_EQ(ram_outside(0), nullptr);
    EXPECT_EQ(ram_outside(0x01000000), nullptr);   // zero in 24 bits
    EXPECT_EQ(outside_next, 0u);
}

TEST_F(conversions, outside_copies_are_reused_round_robin)
{
    synthetic_region r(program, {{0x000000, 0x40000}, {0x100000, 0x1000}});
    const uint32_t addresses[] = {0x001000, 0x002000, 0x100100, 0xF03000, 0x005000};
    uint8_t *got[5];
    for (int i = 0; i < 5; ++i)
        got[i] = ram_outside(addresses[i]);
    EXPECT_EQ(got[0], outside_copy[0]);
    EXPECT_EQ(got[1], outside_copy[1]);
    EXPECT_EQ(got[2], outside_copy[2]);
    EXPECT_EQ(got[3], outside_copy[3]);
    EXPECT_EQ(got[4], outside_copy[0]);   // the fifth takes the first's buffer
    EXPECT_EQ(outside_address[0], 0x005000u);
    EXPECT_EQ(outside_address[3], 0xF03000u);
    EXPECT_EQ(got[3][0], asset_pattern(0x003000));   // 0xF03000 shows 0x003000
    EXPECT_EQ(got[2][0x10], asset_pattern(0x100110));
    EXPECT_EQ(outside_next, 1u);

    // An address already held is refilled in the same buffer, and the round robin stays.
    program.pieces[1].bytes[0x100] = 0xEE;
    EXPECT_EQ(ram_outside(0x100100), outside_copy[2]);
    EXPECT_EQ(outside_copy[2][0], 0xEE);
    EXPECT_EQ(outside_next, 1u);
}

TEST_F(conversions_death, ram_outside_of_a_ram_address_is_fatal)
{
    EXPECT_EXIT(ram_outside(0x300000), ::testing::ExitedWithCode(3), "^Work RAM access at 300000 \\(frame 0\\)\n");
    EXPECT_EXIT(ram_outside(0x800000), ::testing::ExitedWithCode(3), "^Work RAM access at 800000 \\(frame 0\\)\n");
    EXPECT_EXIT(
        {
            frames = 9;
            ram_outside(0x200000);
        },
        ::testing::ExitedWithCode(3), "^Work RAM access at 200000 \\(frame 9\\)\n");
    // pointer_to and rom_pointer end there for what they do not serve themselves.
    EXPECT_EXIT(pointer_to(0xC00000), ::testing::ExitedWithCode(3), "^Work RAM access at C00000");
    EXPECT_EXIT(rom_pointer(0x900000), ::testing::ExitedWithCode(3), "^Work RAM access at 900000");
    EXPECT_EXIT(
        {
            data_elsewhere = console_data_at;
            rom_pointer(0x900040);   // not the console's either
        },
        ::testing::ExitedWithCode(3), "^Work RAM access at 900040");
}

TEST_F(conversions, address_outside_of_each_memory)
{
    synthetic_region r(program, {{0x012340, 0x20}});
    EXPECT_EQ(address_outside(nullptr), 0u);
    EXPECT_EQ(address_outside(program.pieces[0].bytes + 5), 0x012345u);
    EXPECT_EQ(address_outside(program.pieces[0].bytes + 0x20), 0x012360u);   // just past the piece
    EXPECT_EQ(address_outside(zeb_board.video_ram + 0x1FF00), 0x31FF00u);
    EXPECT_EQ(address_outside(zeb_board.sprite_ram), 0x400000u);
    EXPECT_EQ(address_outside(zeb_board.sprite_ram + 0x1FFFF), 0x41FFFFu);
    EXPECT_EQ(address_outside(zeb_board.sound_ram + 0x1FFF), 0x701FFFu);
    address_elsewhere = console_address_of;
    EXPECT_EQ(address_outside(console_data + 0x21), 0x900021u);
    EXPECT_EQ(address_outside(zeb_board.video_ram + 2), 0x300002u);   // a 0 answer is not the hook's
}

TEST_F(conversions, a_pointer_into_an_outside_copy_converts_to_its_tag)
{
    synthetic_region r(program, {{0x012000, 0x200}, {0x012210, 0x400}});
    uint8_t *p = ram_outside(0x012340);   // inside the second piece: the copy is tagged all the same
    outside_address[1] = 0x012340;         // and a copy with the tag set by hand
    EXPECT_EQ(address_outside(outside_copy[1] + 10), 0x01234Au);
    EXPECT_EQ(address_outside(p + 511), 0x012340u + 511);
    // A round trip through a copy: the pointer is into the copy, not the piece.
    uint8_t *q = ram_outside(0x0121F8);
    EXPECT_EQ(address_outside(q + 0x10), 0x012208u);
}

TEST_F(conversions_death, a_pointer_into_nothing_the_board_has_is_fatal)
{
    static uint8_t elsewhere[4];
    EXPECT_EXIT(address_outside(elsewhere + 1), ::testing::ExitedWithCode(3),
                "^A pointer into the game's state points outside it \\(frame 0\\)\n");
}

}  // namespace
