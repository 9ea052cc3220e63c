/*
 * Hands out consecutive room on the program image and builds small linked records in it. Every
 * builder except the background set-up starts by taking its own room; that one writes at an
 * address its caller has already taken, and takes room for the two tables it points to.
 */
#include "support/table_writer.h"

#include <cstring>
#include <gtest/gtest.h>

uint32_t table_writer::take(const char *name, uint32_t size)
{
    const uint32_t start = at;
    // Rounds up to 16 bytes: a 20-byte table uses 32.
    at += (size + 15) & ~15u;
    // A failed expectation does not stop the test, so the writes that follow still happen.
    EXPECT_LE(at, limit) << "the made-up tables run past their room at " << (name ? name : "a table");
    if (name)
        image.bind(name, start);
    return start;
}

void table_writer::put(uint32_t address, uint32_t width, uint32_t value)
{
    if (width == 1)
        image.put8(address, value);
    else if (width == 2)
        image.put16(address, value);
    else
        image.put32(address, value);
}

uint32_t table_writer::text_record(const char *name, int32_t x, int32_t y, uint32_t palette, const char *text)
{
    const uint32_t start = take(name, 6 + static_cast<uint32_t>(std::strlen(text)) + 1);
    image.put_halfwords(start, {x, y, palette});
    image.put_text(start + 6, text);
    return start;
}

uint32_t table_writer::palette_list(const char *name, uint32_t offset, uint32_t first)
{
    const uint32_t start = take(name, 12 + 32);
    image.put32(start, 8);
    image.put32(start + 4, start + 12);
    image.put_halfwords(start + 8, {offset, 1});
    // The 12-byte header comes first. 0x0421 adds 1 to each of three 5-bit fields, making sixteen
    // distinct colours.
    for (uint32_t c = 0; c < 16; ++c)
        image.put16(start + 12 + 2 * c, first + 0x0421 * c);
    return start;
}

void table_writer::background_setup(uint32_t address, uint32_t first_colour)
{
    const uint32_t no_pages = take(nullptr, 4);
    image.put32(no_pages, 0xFFFFFFFF);
    const uint32_t palettes = palette_list(nullptr, 0x0C00, first_colour);
    image.put_words(address, {0x00000160, 0x00000160, 0x0000, no_pages, palettes});
}

uint32_t table_writer::palette_block(uint32_t offset, uint32_t first)
{
    const uint32_t start = take(nullptr, 4 + 32);
    image.put_halfwords(start, {offset, 32});
    for (uint32_t c = 0; c < 16; ++c)
        image.put16(start + 4 + 2 * c, first + 0x0421 * c);
    return start;
}
