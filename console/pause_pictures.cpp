// The pause and network-wait pictures.
#include "console/pause_pictures.h"

#include "console/console_host.h"
#include "console/menu_drawing.h"
#include "console/wide_screen.h"
#include "game/engine/screen_record.h"
#include "game/engine/text.h"
#include "runtime/memory.h"

#include <cstring>

namespace {

using sprite_list_layout::entry_size;
// Both pictures are built alike: a title at twice the size, smaller lines from y 116 down, then
// the end entry. Each step takes the offset the one before it returned, and the final offset is
// the list's length in bytes.
constexpr int32_t title_y = 84, title_scale = 2;
constexpr uint32_t title_colour = 0xB0;
constexpr int32_t first_line_y = 116, line_step = 14;
constexpr uint32_t line_colour = 144, chosen_colour = 176;
constexpr uint32_t message_colour = 0x90;

// The overlay is drawn over screen 1's picture.
uint32_t screen_1_entry_bits() { return read16(work_ram(screen_records[0] + screen_layout::entry_bits)); }

// The end entry at offset, when the buffer holds it; the list's length, else 0.
uint32_t close_list(uint8_t *buffer, uint32_t offset, uint32_t length)
{
    // The sum is made in 64 bits so that a large offset cannot wrap round and pass the test.
    if (uint64_t{offset} + entry_size > length)
        return 0;
    std::memset(buffer + offset, 0, entry_size);
    write16(buffer + offset, overlay_end_word);
    return offset + entry_size;
}

}  // namespace

uint32_t pause_line(uint8_t *buffer, uint32_t offset, uint32_t length, int32_t y, int32_t scale, uint32_t colour,
                    const char *text)
{
    const int32_t size = static_cast<int32_t>(text_sprite_spacing) * scale;
    // "PAUSE" at scale 2 is 5 letters of 16 pixels, 80 in all, so it starts at x 120.
    int32_t x = (arcade_columns - static_cast<int32_t>(std::strlen(text)) * size) >> 1;
    const uint32_t bits = screen_1_entry_bits();
    // Room for two entries is asked for, the letter and the end entry after it. A full buffer
    // therefore loses the last letters but can still be closed. Spaces take an entry too.
    for (const char *c = text; *c && uint64_t{offset} + 2 * entry_size <= length; ++c, x += size) {
        uint16_t words[8];
        console_letter_entry(words, x, y, size, colour, static_cast<uint8_t>(*c), bits);
        for (uint32_t k = 0; k < 8; ++k)
            write16(buffer + offset + 2 * k, words[k]);
        offset += entry_size;
    }
    return offset;
}

uint32_t console_pause_sprites(uint8_t *buffer, uint32_t capacity, int32_t chosen)
{
    // A buffer too small for even the end entry gives length 0, and nothing is written.
    if (capacity < entry_size)
        return 0;
    uint32_t at = pause_line(buffer, 0, capacity, title_y, title_scale, title_colour, "PAUSE");
    auto colour = [chosen](int32_t line) { return chosen == line ? chosen_colour : line_colour; };
    int32_t y = first_line_y;
    at = pause_line(buffer, at, capacity, y, 1, colour(pause_continue), "CONTINUE");
    y += line_step;
    // Without RESTART, QUIT GAME moves up from y 144 to 130 but keeps its number 2, so chosen must
    // skip 1 then, or no line is lit.
    if (console_can_restart()) {
        at = pause_line(buffer, at, capacity, y, 1, colour(pause_restart), "RESTART");
        y += line_step;
    }
    at = pause_line(buffer, at, capacity, y, 1, colour(pause_quit_game), "QUIT GAME");
    return close_list(buffer, at, capacity);
}

uint32_t console_network_wait_sprites(uint8_t *buffer, uint32_t capacity)
{
    if (capacity < entry_size)
        return 0;
    uint32_t at = pause_line(buffer, 0, capacity, title_y, title_scale, title_colour, "WAIT");
    at = pause_line(buffer, at, capacity, first_line_y, 1, message_colour, "A PLAYER IS NOT HEARD");
    return close_list(buffer, at, capacity);
}
