// The console's drawing inside the game's frame: texts and rectangles as sprite entries in the
// current screen's sprite list, linked into depth layer 414 as the game's own text is, so that
// they show with that frame's picture. A full list cuts a drawing short without a word.
#pragma once

#include <cstdint>

#include "runtime/world.h"

// The words of one letter's entry, in the game's text sprite format: letter size (8 x scale)
// high and wide, entry_bits the screen record's +0x1A of the screen it is drawn for.
void console_letter_entry(uint16_t (&words)[8], int32_t x, int32_t y, int32_t size, uint32_t colour, uint8_t character,
                          uint32_t entry_bits);

// 8 x scale x the number of characters.
int32_t console_text_width(const char *text, int32_t scale);
// Letters of 8 x scale pixels, the first at (x, y); nothing for an empty text or a scale of 0
// or less; the letters past the list's room are dropped.
void console_text(int32_t x, int32_t y, int32_t scale, uint32_t colour, const char *text);
// console_text centred on the 320 columns.
void centred(int32_t y, int32_t scale, uint32_t colour, const char *text);
// A rectangle that darkens what lies under it, and one of black.
void console_shade(int32_t x, int32_t y, int32_t width, int32_t height);
void console_black(int32_t x, int32_t y, int32_t width, int32_t height);
// shade 1 darkens, 0 is black; nothing for a width or height of 0 or less or without room for
// the entry, its two empty entries and the link entry.
void put_rectangle(int32_t x, int32_t y, int32_t width, int32_t height, int32_t shade);
// An entry at the board address and its copy 0x3000 further on.
void put_entry(uint32_t address, const uint16_t (&entry)[8]);
// Links the entries from first up to the link entry at end into layer 414, as its newest group.
void link_group(uint32_t first, uint32_t end);
// A tile layer's page select: the value at a work RAM address as two halfwords, low half first.
inline void console_page_select(uint32_t address, uint32_t value) { write_page_select(address, value); }
