// The game's text: printed into the video chip's text layer (cells of attribute << 8 |
// character in video RAM, with the font loaded from the program data) on fixed pages, or drawn
// as sprites, one entry per character 8 pixels apart, linked into depth layer 414 of the
// screen's sprite list like an object. With two number helpers for both.
#pragma once

#include <cstdint>

constexpr uint32_t text_layer_address = 0x310000;   // + a cell offset
constexpr uint32_t text_cells_shown = 0x31F000;     // the visible cells, to 0x31FEFF
constexpr uint32_t text_cells_shown_end = 0x31FF00;
constexpr uint32_t text_font_address = 0x318000;
constexpr uint32_t text_font_source = 0x104020;     // in the program data
constexpr uint32_t text_font_halfwords = 6144;
constexpr uint32_t text_sprite_spacing = 8;
constexpr uint16_t text_list_end = 0xFFFF;

// text_layer_record: {u16 cell offset, attribute byte, characters ended by 0}.
// text_sprite_record: {s16 x, u16 y, u16 palette bits, characters ended by 0}.
namespace text_sprite_record_layout {
constexpr uint32_t x = 0;
constexpr uint32_t y = 2;
constexpr uint32_t palette = 4;
constexpr uint32_t text = 6;
}  // namespace text_sprite_record_layout

void load_text_font();
void clear_text_layer();
// Returns the address after the record's 0 byte.
uint32_t print_text_layer(uint32_t record);
// Records back to back until a halfword 0xFFFF, whose address it returns; the first record is
// always printed.
uint32_t print_text_layer_list(uint32_t list);
// Hexadecimal digits into text cells from the last cell leftward: leading zeros are blank
// cells, 0 is one '0', a value of more digits shows its low ones.
void print_hex_digits(uint32_t value, uint32_t attribute, uint32_t digits, uint32_t first_cell);
void print_hex_byte(uint32_t value, uint32_t attribute, uint32_t first_cell);
void print_hex_halfword(uint32_t value, uint32_t attribute, uint32_t first_cell);
void print_hex_24_bits(uint32_t value, uint32_t attribute, uint32_t first_cell);
void print_hex_word(uint32_t value, uint32_t attribute, uint32_t first_cell);
// Packed BCD of the value's low 8 decimal digits.
uint32_t binary_to_bcd(uint32_t value);

// Draws a text sprite record; returns the address after its 0 byte, or of its first character
// when the sprite list is full.
uint32_t draw_text(uint32_t record);
// Draws a 0-ended text at x (low half of position) and y (high half); 0 when the list is full.
uint32_t draw_text_at(uint32_t position, uint32_t palette, uint32_t text);
// The drawer under both: words 0-1, word 3 bits << 16 | word 2, position y | x << 16, the
// font's picture word, word 7, the first entry's address (the list position + 16) and its
// copy's; links the entries into layer 414 and returns the address after the text's 0 byte. It
// tests no list-full first: a caller that uses it directly does. A character goes only where
// its link entry still fits after it; the rest are dropped.
uint32_t draw_text_sprites(uint32_t words_0_1, uint32_t size, uint32_t position, uint32_t font, uint32_t palette,
                           uint32_t entry, uint32_t copy, uint32_t text);
