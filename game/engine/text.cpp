// Text layer cells and text sprites.
#include "game/engine/text.h"

#include "asset_system/game_tables.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/video_setup.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace tr = text_sprite_record_layout;

// Puts text on the screen in two ways: as cells written straight into video RAM, or as sprites
// added to the current screen's sprite list. Cell text comes from records or from the hex
// printers, which all pass through one digit loop. Sprite text takes its free position from the
// screen record, merges the caller's position and palette with table defaults, writes one entry
// per character, and then links the finished run as a single object. The cell functions need the
// font loaded first to show readable characters.
constexpr char hex_digits[] = "0123456789ABCDEF";

void write_cell(uint32_t address, uint32_t cell) { write16(video_ram_at(address), cell); }

// The text's characters, the first even when it is the text's 0, each drawn while its link
// entry fits; returns the address after the 0 byte, end the address after the last entry.
uint32_t put_characters(const uint16_t (&words)[8], uint32_t x, uint32_t font, uint32_t entry, uint32_t copy,
                        uint32_t text, uint32_t &end)
{
    // Reading before the loop makes an empty text still draw one sprite, for character 0. The loop
    // then stops without reading again, so the returned address is one past that 0 byte.
    uint32_t ch = data_read8(text++);
    for (;;) {
        // A character that does not fit is skipped, but x still advances and the text is still
        // read to its 0, so the returned address stays correct. The entry address stands still, so
        // end covers only what was written.
        if (sprite_entry_fits(entry)) {
            uint16_t w[8];
            for (uint32_t k = 0; k < 8; ++k)
                w[k] = words[k];
            w[5] = static_cast<uint16_t>(x);
            // The same 8 that spaces the characters also steps the picture word: 'A' (65) selects
            // font + 520.
            w[6] = static_cast<uint16_t>(font + text_sprite_spacing * ch);
            for (uint32_t k = 0; k < 8; ++k) {
                write16(sprite_list_at(entry + 2 * k), w[k]);
                write16(sprite_list_at(copy + 2 * k), w[k]);
            }
            entry += sprite_list_layout::entry_size;
            copy += sprite_list_layout::entry_size;
        }
        x += text_sprite_spacing;
        if (ch == 0 || (ch = data_read8(text++)) == 0)
            break;
    }
    end = entry;
    return text;
}

bool list_full(uint32_t &first_entry)
{
    const uint32_t p = read32(screen + sl::sprite_position);
    first_entry = p + sprite_list_layout::entry_size;
    // The entry to be written starts one entry past the stored position, and it must lie strictly
    // below the limit; equality already counts as full.
    return !(read32(screen + sl::sprite_limit) > first_entry);
}

uint32_t draw_with_tables(uint32_t x, uint32_t y, uint32_t palette_bits, uint32_t text, uint32_t first_entry)
{
    // The screen's own entry bits become word 3 of the sprite entries, above the table's word 2.
    const uint32_t size = read16(screen + sl::entry_bits) << 16 | read32(text_sprite_size_data);
    return draw_text_sprites(read32(text_sprite_words_0_1_data), size, (x & 0xFFFF) << 16 | (y & 0xFFFF),
                             read16(text_sprite_font_data), palette_bits | read16(text_sprite_palette_data),
                             first_entry, first_entry + sprite_list_layout::copy_distance, text);
}

}  // namespace

void load_text_font()
{
    for (uint32_t k = 0; k < text_font_halfwords; ++k)
        write16(video_ram_at(text_font_address + 2 * k), data_read16(text_font_source + 2 * k));
}

void clear_text_layer()
{
    // The end address is also where the video registers begin, so going past it would overwrite
    // them.
    for (uint32_t a = text_cells_shown; a < text_cells_shown_end; a += 2)
        write_cell(a, 0);
}

uint32_t print_text_layer(uint32_t record)
{
    uint32_t cell = text_layer_address + data_read16(record);
    const uint32_t attribute = data_read8(record + 2) << 8;
    uint32_t at = record + 3;
    // The 0 byte is read and stepped over but not printed, which leaves the address at the next
    // record of a list.
    for (uint32_t ch; (ch = data_read8(at++)) != 0; cell += 2)
        write_cell(cell, attribute | ch);
    return at;
}

uint32_t print_text_layer_list(uint32_t list)
{
    do
        list = print_text_layer(list);
    while (data_read16(list) != text_list_end);
    return list;
}

void print_hex_digits(uint32_t value, uint32_t attribute, uint32_t digits, uint32_t first_cell)
{
    // Digits come out lowest first, so writing starts at the rightmost cell. With 0x2F in 4
    // digits, F goes to first_cell + 6, 2 to + 4, and the cells at + 2 and + 0 are blanked.
    uint32_t cell = first_cell + 2 * (digits - 1);
    for (uint32_t written = 0; written < digits; ++written, cell -= 2) {
        write_cell(cell, (attribute & 0xFF00) | static_cast<uint8_t>(hex_digits[value & 0xF]));
        if (value < 16) {
            // no digits left: the cells to the left are blank
            for (uint32_t k = written + 1; k < digits; ++k)
                write_cell(cell - 2 * (k - written), 0);
            return;
        }
        value >>= 4;
    }
}

void print_hex_byte(uint32_t value, uint32_t attribute, uint32_t first_cell)
{
    // The mask affects blanking as well as size: 0x105 prints as a blank and 5, whereas the
    // unmasked halfword printer shows 0x10005 as 0005.
    print_hex_digits(value & 0xFF, attribute, 2, first_cell);
}
void print_hex_halfword(uint32_t value, uint32_t attribute, uint32_t first_cell)
{
    print_hex_digits(value, attribute, 4, first_cell);
}
void print_hex_24_bits(uint32_t value, uint32_t attribute, uint32_t first_cell)
{
    print_hex_digits(value, attribute, 6, first_cell);
}
void print_hex_word(uint32_t value, uint32_t attribute, uint32_t first_cell)
{
    print_hex_digits(value, attribute, 8, first_cell);
}

uint32_t binary_to_bcd(uint32_t value)
{
    uint32_t bcd = 0;
    for (uint32_t digit = 0; digit < 8; ++digit) {
        // Each decimal digit gets its own four bits, so 1234 becomes 0x1234 and the hex printers
        // show it as decimal.
        bcd |= (value % 10) << 4 * digit;
        value /= 10;
        if (value == 0)
            break;
    }
    return bcd;
}

uint32_t draw_text(uint32_t record)
{
    uint32_t first_entry;
    if (list_full(first_entry))
        return record + tr::text;
    return draw_with_tables(data_read16(record + tr::x), data_read16(record + tr::y), data_read16(record + tr::palette),
                            record + tr::text, first_entry);
}

uint32_t draw_text_at(uint32_t position, uint32_t palette, uint32_t text)
{
    uint32_t first_entry;
    if (list_full(first_entry))
        return 0;
    // The halves are swapped on the way down: x arrives here in the low half, but the sprite
    // drawer takes it in the high half.
    return draw_with_tables(position & 0xFFFF, position >> 16, palette, text, first_entry);
}

uint32_t draw_text_sprites(uint32_t words_0_1, uint32_t size, uint32_t position, uint32_t font, uint32_t palette,
                           uint32_t entry, uint32_t copy, uint32_t text)
{
    // Words 5 and 6 are placeholders, replaced for each character with its x and picture.
    const uint16_t words[8] = {
        static_cast<uint16_t>(words_0_1), static_cast<uint16_t>(words_0_1 >> 16),
        static_cast<uint16_t>(size),      static_cast<uint16_t>(size >> 16),
        static_cast<uint16_t>(position),  0,
        0,                                static_cast<uint16_t>(palette),
    };
    uint32_t end = 0;
    const uint32_t after = put_characters(words, position >> 16, font, entry, copy, text, end);
    // Linking waits until the entries are written because only then is end known. The first
    // argument steps back to the list position the entries follow.
    link_object_sprites(entry - sprite_list_layout::entry_size, end, depth_layer_layout::text_layer);
    return after;
}
