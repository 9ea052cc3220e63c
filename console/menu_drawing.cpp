// Texts and rectangles of the console's pages.
#include "console/menu_drawing.h"

#include "asset_system/game_tables.h"
#include "board/video.h"
#include "console/wide_screen.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/race/game_data.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstring>

namespace {
namespace sl = screen_layout;
namespace ll = sprite_list_layout;

constexpr uint16_t size_bits = 0xFC00;  // the top six bits of the size words
constexpr uint16_t size_mask = 0x3FF;
constexpr uint16_t rectangle_command = 0x330A;
constexpr uint16_t rectangle_shaded = 0x0102;
constexpr uint16_t rectangle_black = 0x0182;  // bit 7: the extra palette's colour 0

uint32_t entry_bits() { return read16(screen + sl::entry_bits); }

// Word 3 of a letter's or a rectangle's entry: its width under the top six bits of the text
// sprites' second size word with the screen's entry bits; sizes is the text sprites' size data.
uint16_t width_word(uint32_t sizes, uint32_t bits, uint32_t width)
{
    return static_cast<uint16_t>(((bits | sizes >> 16) & size_bits) | (width & size_mask));
}

// A little-endian value of the list at a board address, each byte where the board's decoding
// puts it: a page's list may lie in work RAM as well as in sprite RAM.
void put_value(uint32_t address, uint32_t value, uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; ++i)
        write8(direct_pointer(address + i), value >> (8 * i));
}

}  // namespace

void console_letter_entry(uint16_t (&words)[8], int32_t x, int32_t y, int32_t size, uint32_t colour, uint8_t character,
                          uint32_t bits)
{
    const uint32_t words_0_1 = table_read32(text_sprite_words_0_1_data, 0);
    const uint32_t sizes = table_read32(text_sprite_size_data, 0);
    const uint32_t letter = static_cast<uint32_t>(size) & size_mask;
    words[0] = static_cast<uint16_t>(words_0_1);
    words[1] = static_cast<uint16_t>(words_0_1 >> 16);
    words[2] = static_cast<uint16_t>((sizes & size_bits) | letter);
    words[3] = width_word(sizes, bits, letter);
    words[4] = static_cast<uint16_t>(y);
    words[5] = static_cast<uint16_t>(x);
    words[6] = static_cast<uint16_t>(table_read16(text_sprite_font_data, 0) + text_sprite_spacing * character);
    words[7] = static_cast<uint16_t>(table_read16(text_sprite_palette_data, 0) | colour);
}

int32_t console_text_width(const char *text, int32_t scale)
{
    return static_cast<int32_t>(text_sprite_spacing) * scale * static_cast<int32_t>(std::strlen(text));
}

void console_text(int32_t x, int32_t y, int32_t scale, uint32_t colour, const char *text)
{
    if (text[0] == 0 || scale <= 0)
        return;
    const int32_t size = static_cast<int32_t>(text_sprite_spacing) * scale;
    const uint32_t first = read32(screen + sl::sprite_position) + ll::entry_size;
    uint32_t at = first;
    for (const char *c = text; *c && sprite_entry_fits(at); ++c, at += ll::entry_size, x += size) {
        uint16_t words[8];
        console_letter_entry(words, x, y, size, colour, static_cast<uint8_t>(*c), entry_bits());
        put_entry(at, words);
    }
    if (at != first)
        link_group(first, at);
}

void centred(int32_t y, int32_t scale, uint32_t colour, const char *text)
{
    console_text((arcade_columns - console_text_width(text, scale)) / 2, y, scale, colour, text);
}

void console_shade(int32_t x, int32_t y, int32_t width, int32_t height) { put_rectangle(x, y, width, height, 1); }

void console_black(int32_t x, int32_t y, int32_t width, int32_t height) { put_rectangle(x, y, width, height, 0); }

void put_rectangle(int32_t x, int32_t y, int32_t width, int32_t height, int32_t shade)
{
    const uint32_t first = read32(screen + sl::sprite_position) + ll::entry_size;
    // the entry, two empty ones and the link entry after them
    if (width <= 0 || height <= 0 || !sprite_entry_fits(first + 2 * ll::entry_size))
        return;
    if (shade == 0)
        zeb_video_extra_colour(read8(screen + sl::index), 0, 0);
    const uint16_t words[8] = {
        static_cast<uint16_t>(static_cast<uint32_t>(shade) << 11 | rectangle_command),
        shade ? rectangle_shaded : rectangle_black,
        static_cast<uint16_t>(static_cast<uint32_t>(height) & size_mask),
        width_word(table_read32(text_sprite_size_data, 0), entry_bits(), static_cast<uint32_t>(width)),
        static_cast<uint16_t>(y),
        static_cast<uint16_t>(x),
        0,
        0,
    };
    constexpr uint16_t empty[8] = {};
    put_entry(first, words);
    put_entry(first + ll::entry_size, empty);
    put_entry(first + 2 * ll::entry_size, empty);
    link_group(first, first + 3 * ll::entry_size);
}

void put_entry(uint32_t address, const uint16_t (&entry)[8])
{
    for (const uint32_t at : {address, address + ll::copy_distance})
        for (uint32_t k = 0; k < 8; ++k)
            put_value(at + 2 * k, entry[k], 2);
}

void link_group(uint32_t first, uint32_t end)
{
    const uint32_t head = chain_object_sprites(first - ll::entry_size, end, depth_layer_layout::text_layer);
    put_value(end, head, 4);
    put_value(end + ll::copy_distance, (head + ll::copy_jump) & 0xFFFF, 4);
}
