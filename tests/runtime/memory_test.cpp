/*
 * Checks little-endian reads and writes at odd offsets, sign extension from a given bit width, and
 * the mapping between work RAM addresses and pointers into the image.
 */
#include "runtime/memory.h"

#include <gtest/gtest.h>

#include <array>

TEST(memory, words_are_little_endian_and_unaligned)
{
    std::array<uint8_t, 8> b{};
    write32(b.data() + 1, 0x12345678);
    EXPECT_EQ(b[1], 0x78);
    EXPECT_EQ(b[4], 0x12);
    EXPECT_EQ(read16(b.data() + 2), 0x3456);
    write16(b.data() + 5, 0xBEEF);
    // Bytes 3 to 6 hold 34 12 from the first write and EF BE from the second.
    EXPECT_EQ(read32(b.data() + 3), 0xBEEF1234u);
    EXPECT_EQ(read16s(b.data() + 5), -0x4111);
    EXPECT_EQ(read8s(b.data() + 5), -0x11);
}

TEST(memory, sign_extension_of_fields)
{
    struct { uint32_t v; unsigned bits; int32_t expected; } cases[] = {
        {0x7F, 8, 127}, {0x80, 8, -128}, {0x1FF, 9, -1}, {0x100, 9, -256},
        {0xFFFFFFFF, 32, -1}, {0x12345, 16, 0x2345}, {1, 1, -1}, {0, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(sign_extend(c.v, c.bits), c.expected);
    }
    EXPECT_EQ(sign_extend16(0x8000), -32768);
}

TEST(memory, work_ram_addresses_map_to_the_image_and_back)
{
    static uint8_t image[work_ram_size];
    uint8_t *saved = game;
    // The address helpers work relative to this global pointer, so the old value is put back at
    // the end for later tests.
    game = image;
    EXPECT_EQ(work_ram(0x200123), image + 0x123);
    EXPECT_EQ(work_ram(0x220123), image + 0x123);  // the mirror
    EXPECT_EQ(work_ram_address(image + 0x1FFFF), 0x21FFFFu);
    EXPECT_TRUE(in_work_ram(image));
    EXPECT_FALSE(in_work_ram(image + work_ram_size));
    game = saved;
}
