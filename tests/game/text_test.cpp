// The text layer, the hexadecimal and BCD helpers, and text sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawing_fixture.h"
#include "game/engine/object_drawing.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"

namespace {
namespace ol = object_layout;
using words = std::vector<uint16_t>;

// Keeps the low 17 bits of the board address, so 0x310100 reads video RAM at 0x10100 and 0x31F000
// at 0x1F000.
uint16_t cell(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }

struct text_layer : drawing_fixture {
    void SetUp() override
    {
        drawing_fixture::SetUp();
        // The fill makes an untouched cell read 0x5A5A, which tells it from one that was written
        // as empty, 0.
        std::memset(zeb_board.video_ram, 0x5A, zeb_video_ram_size);
    }
};

TEST_F(text_layer, a_record_prints_its_characters_with_its_attribute)
{
    // A record is a halfword with the low part of the cell's address, an attribute byte and text
    // up to its zero, packed without padding. Here the zero is at 0x140005, so the result is
    // 0x140006, where a following record would start; such a start may be odd, as in the next
    // test.
    image.put_halfwords(0x140000, {0x0100});
    image.put8(0x140002, 0x07);
    image.put_text(0x140003, "HI");
    EXPECT_EQ(print_text_layer(0x140000), 0x140006u);
    EXPECT_EQ(cell(0x310100), 0x0748);
    EXPECT_EQ(cell(0x310102), 0x0749);
    EXPECT_EQ(cell(0x310104), 0x5A5A);
}

TEST_F(text_layer, a_record_list_ends_at_its_ffff_and_prints_its_first_record_always)
{
    image.put_halfwords(0x140000, {0x0200});
    image.put8(0x140002, 0x01);
    image.put_text(0x140003, "A");
    image.put_halfwords(0x140005, {0x0300});
    image.put8(0x140007, 0x02);
    image.put_text(0x140008, "B");
    image.put16(0x14000A, 0xFFFF);
    EXPECT_EQ(print_text_layer_list(0x140000), 0x14000Au);
    EXPECT_EQ(cell(0x310200), 0x0141);
    EXPECT_EQ(cell(0x310300), 0x0242);
    // one record and its 0xFFFF: the address of the 0xFFFF
    EXPECT_EQ(print_text_layer_list(0x140005), 0x14000Au);
}

struct hex_case {
    void (*print)(uint32_t, uint32_t, uint32_t);
    uint32_t value;
    std::vector<uint16_t> cells;  // from the first cell on
};

TEST_F(text_layer, hexadecimal_digits_blank_their_leading_zeros)
{
    // A leading zero is written as 0, not skipped, or the old 0x5A5A would be left. A zero inside
    // the number or at its end is a digit, so 0x00 still prints one 0. Digits above a helper's
    // width are dropped: 0x1F3 prints F3 as a byte.
    const hex_case cases[] = {
        {print_hex_byte, 0x0A, {0, 0x3141}},
        {print_hex_byte, 0x00, {0, 0x3130}},
        {print_hex_byte, 0x1F3, {0x3146, 0x3133}},  // the byte only
        {print_hex_halfword, 0xAB, {0, 0, 0x3141, 0x3142}},
        {print_hex_24_bits, 0x1234567, {0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137}},  // its low 6
        {print_hex_word, 0x80000001, {0x3138, 0x3130, 0x3130, 0x3130, 0x3130, 0x3130, 0x3130, 0x3131}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        c.print(c.value, 0x3199, 0x31F100);  // the attribute's high byte goes into the cells
        for (size_t k = 0; k < c.cells.size(); ++k)
            EXPECT_EQ(cell(0x31F100 + 2 * static_cast<uint32_t>(k)), c.cells[k]) << k;
        EXPECT_EQ(cell(0x31F100 + 2 * static_cast<uint32_t>(c.cells.size())), 0x5A5A);
    }
}

TEST_F(text_layer, binary_to_bcd_keeps_the_low_8_decimal_digits)
{
    struct bcd_case { uint32_t value, bcd; };
    const bcd_case cases[] = {{0, 0}, {9, 9}, {10, 0x10}, {2026, 0x2026}, {99999999, 0x99999999},
                              {123456789, 0x23456789}, {4294967295u, 0x94967295}};
    for (const auto &c : cases)
        EXPECT_EQ(binary_to_bcd(c.value), c.bcd) << c.value;
}

TEST_F(text_layer, clearing_leaves_the_cells_outside_the_visible_ones)
{
    clear_text_layer();
    EXPECT_EQ(cell(0x31EFFE), 0x5A5A);
    EXPECT_EQ(cell(0x31F000), 0);
    EXPECT_EQ(cell(0x31FEFE), 0);
    EXPECT_EQ(cell(0x31FF00), 0x5A5A);
}

TEST_F(text_layer, the_font_is_copied_from_the_program_data)
{
    for (uint32_t k = 0; k < text_font_halfwords; ++k)
        image.put16(text_font_source + 2 * k, k * 3 + 1);
    load_text_font();
    EXPECT_EQ(cell(0x318000), 1);
    EXPECT_EQ(cell(0x318000 + 2 * 6143), 6143 * 3 + 1);
    EXPECT_EQ(cell(0x318000 + 2 * 6144), 0x5A5A);
}

struct text_sprites : drawing_fixture {
    void SetUp() override
    {
        drawing_fixture::SetUp();
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        // The four tables lie one after another and supply parts of a character's entry. Words are
        // stored low half first, 0x00020001 giving 1 and 2; the screen's entry bits 0x0800 join
        // the 0x0030 in halfword 3.
        image.put_words(0x122B5C, {0x00020001, 0x00300010});
        image.put_halfwords(0x122B64, {0x4000, 0x0700});
        write16(screen + screen_layout::entry_bits, 0x0800);
        animation(0, 1, {frame({{0x0001, 0, 0, 0}})});
        palette(0, {0x0777});
    }
    uint32_t record(int16_t x, uint16_t y, uint16_t palette_bits, const char *text)
    {
        const uint32_t at = next_data;
        image.put_halfwords(at, {x, y, palette_bits});
        image.put_text(at + 6, text);
        next_data += 0x100;
        return at;
    }
    // words of the sprite of character ch at x, with the fixture's tables and palette bits 0x30
    static words character(uint16_t ch, uint16_t x, uint16_t y)
    {
        // Halfword 6 moves on by 8 per character code from the font's 0x4000, so A, 0x41, gives
        // 0x4208. Halfword 7 joins the record's palette bits 0x30 to the table's 0x0700.
        return {0x0001, 0x0002, 0x0010, 0x0830, y, x, static_cast<uint16_t>(0x4000 + 8 * ch), 0x0730};
    }
};

TEST_F(text_sprites, each_character_is_an_entry_8_pixels_on_linked_in_layer_414)
{
    const uint32_t r = record(10, 20, 0x30, "AB");
    EXPECT_EQ(draw_text(r), r + 9);
    // Entries are 16 bytes and position() is the last one written, so the first character goes to
    // list_start + 16. The link entry follows the last character at + 48. The head 0x8401 is
    // 0x8000 with the number of the first character's entry, 0x4010 / 16 = 0x401.
    EXPECT_EQ(entry(list_start + 16), character('A', 10, 20));
    EXPECT_EQ(entry(list_start + 32), character('B', 18, 20));
    EXPECT_EQ(entry(list_start + 16 + 0x3000), entry(list_start + 16));
    EXPECT_EQ(sprite_word(list_start + 48), 0);  // the link entry; its layer was empty
    EXPECT_EQ(position(), list_start + 48);
    EXPECT_EQ(head(414), 0x8401);
    EXPECT_EQ(read16(screen + 0x5678), 0x8401);  // layer 414's chain
    EXPECT_EQ(linked(), 1);
}

TEST_F(text_sprites, an_empty_text_draws_one_sprite_of_character_0)
{
    const uint32_t r = record(-4, 7, 0x30, "");
    // The terminator is tested after a character is drawn, so an empty text costs one sprite and
    // the link entry. The result is still the address after the zero, 6 + 1.
    EXPECT_EQ(draw_text(r), r + 7);
    EXPECT_EQ(entry(list_start + 16), character(0, 0xFFFC, 7));
    EXPECT_EQ(position(), list_start + 32);
}

TEST_F(text_sprites, a_full_list_draws_nothing)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    write32(screen + screen_layout::sprite_limit, list_start + 16);
    const uint32_t r = record(10, 20, 0x30, "AB");
    // With no room, the text is not read through to its end: draw_text returns where the text
    // starts and draw_text_at returns 0, so neither result is an end of text here.
    EXPECT_EQ(draw_text(r), r + 6);  // the address of its first character
    image.put_text(0x145000, "AB");
    EXPECT_EQ(draw_text_at(20 << 16 | 10, 0x30, 0x145000), 0u);
    EXPECT_EQ(position(), list_start);
    EXPECT_EQ(sprite_word(list_start + 16), 0x5A5A);
}

TEST_F(text_sprites, draw_text_at_takes_x_in_the_low_half_and_y_in_the_high_half)
{
    image.put_text(0x145000, "C");
    EXPECT_EQ(draw_text_at(20u << 16 | 10, 0x30, 0x145000), 0x145002u);
    EXPECT_EQ(entry(list_start + 16), character('C', 10, 20));
}

TEST_F(text_sprites, characters_past_the_limit_are_dropped)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    write32(screen + screen_layout::sprite_limit, list_start + 0x40);
    const uint32_t r = record(0, 0, 0x30, "ABCDE");
    EXPECT_EQ(draw_text(r), r + 12);  // the whole text is read
    EXPECT_EQ(sprite_word(list_start + 16 + 12), 0x4000 + 8 * 'A');
    EXPECT_EQ(sprite_word(list_start + 32 + 12), 0x4000 + 8 * 'B');
    // The limit at + 0x40 leaves room for two characters and the link entry at + 48. Dropped
    // characters are still read, so the result is 6 + 5 + 1 past the record's start.
    EXPECT_EQ(sprite_word(list_start + 48), 0);  // the link entry
    EXPECT_EQ(sprite_word(list_start + 64), 0x5A5A);
    EXPECT_EQ(position(), list_start + 48);
}

TEST_F(text_sprites, text_sprites_come_between_layers_413_and_415)
{
    auto draw = [&](uint16_t layer) {
        uint8_t *o = object(on_screen, layer);
        write16(o + ol::screen_x, layer);
        draw_object();
    };
    draw(415);                           // at 0x404010
    draw(413);                           // at 0x404030
    draw_text(record(1, 1, 0x30, "X"));  // at 0x404050
    draw(0);                             // at 0x404070
    finish_sprite_list();
    // Each draw takes a sprite and a link entry, 32 bytes. The walk goes from the lowest layer to
    // the highest, whatever the drawing order: 0, 413, the text in 414, 415.
    EXPECT_EQ(walk(0x404000), (std::vector<uint32_t>{0x404070, 0x404030, 0x404050, 0x404010}));
}

}  // namespace
