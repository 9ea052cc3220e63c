// A race screen for the car radio and its song titles: the text sprite tables, the DJ's
// messages, the song titles and their colours in the program image, the game's own code list
// so that the objects run by their numbers, and readers of the sound requests, the LCD fields
// and the titles drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "game/engine/game_functions.h"
#include "game/engine/objects.h"
#include "game/operator/lcd.h"
#include "game/road/car_radio.h"
#include "runtime/game_code.h"

struct radio_fixture : drawing_fixture {
    static constexpr uint32_t messages = 0x170000;     // dj_messages, 64 entries
    static constexpr uint32_t message_texts = 0x170100;
    static constexpr uint32_t colours = 0x170400;      // song_title_colours
    static constexpr uint16_t palette_word = 0x0700;   // text_sprite_palette
    static constexpr uint32_t titles = 0x171000;       // title records, 0x20 apart

    void SetUp() override
    {
        drawing_fixture::SetUp();
        game_code_install(&game_own_code);
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        image.put_words(0x122B5C, {0x00020001, 0x00300010});
        image.put_halfwords(0x122B64, {0x4000, palette_word});
        // message n: sound code 0x80 + n, its text 16 bytes a message on
        for (uint32_t n = 0; n < 64; ++n)
            image.put32(messages + 4 * n, (0x80 + n) << 24 | message_text(n));
        image.bind("dj_messages", messages);
        image.put_halfwords(colours, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80});
        image.bind("song_title_colours", colours);
    }

    static constexpr uint32_t message_text(uint32_t n) { return message_texts + 16 * n; }

    // Title record k: x offset, then its text.
    uint32_t title(uint32_t k, int16_t x_offset, const char *text)
    {
        const uint32_t at = titles + 0x20 * k;
        image.put16(at, static_cast<uint16_t>(x_offset));
        image.put_text(at + 2, text);
        return at;
    }

    // The codes waiting in the screen's sound request queue A, oldest first.
    static std::vector<uint8_t> requested()
    {
        std::vector<uint8_t> codes;
        const uint8_t *q = screen + 0x800;
        for (uint32_t r = read8(q); r != read8(q + 1); r = (r + 1) & 31)
            codes.push_back(read8(q + 2 + r));
        return codes;
    }
    static void forget_requests() { write8(screen + 0x800, read8(screen + 0x801)); }

    static uint32_t dj_text() { return read32(screen + screen_lcd::face_script); }
    static uint32_t lcd_text() { return read32(screen + screen_lcd::new_text); }

    // One screen step of the objects, the list started afresh so that the step's sprites are
    // the ones after list_start.
    static void step()
    {
        write32(screen + screen_layout::sprite_position, list_start);
        write16(screen + screen_layout::objects_linked, 0);
        write16(screen + screen_layout::depth_layers + 4 * depth_layer_layout::text_layer, 0);
        run_objects();
    }

    // The live objects of a function number, in slot order.
    static std::vector<uint8_t *> objects_of(uint32_t number)
    {
        std::vector<uint8_t *> found;
        for (unsigned i = 0; i < object_area_layout::slot_count; ++i)
            if (slot_use(i) && (read8(slot(i)) & object_layout::alive) && read32(slot(i) + object_layout::handler) == number)
                found.push_back(slot(i));
        return found;
    }

    // A text drawn in this step from list_start on: its first character's x and y, its colour
    // word and its characters; empty when nothing was drawn.
    struct drawn_text {
        int16_t x = 0, y = 0;
        uint16_t colour = 0;
        std::string text;
    };
    static drawn_text drawn()
    {
        drawn_text d;
        if (linked() == 0)
            return d;
        const uint32_t first = list_start + 16;
        d.x = static_cast<int16_t>(sprite_word(first + 10));
        d.y = static_cast<int16_t>(sprite_word(first + 8));
        d.colour = sprite_word(first + 14);
        for (uint32_t e = first; e < position(); e += 16)
            d.text.push_back(static_cast<char>((sprite_word(e + 12) - 0x4000) / 8));
        return d;
    }
};
