// A race screen for the car radio and its song titles: the text sprite tables, the DJ's
// messages, the song titles and their colours in the program image, and readers of the LCD
// fields and the titles drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/operator/lcd.h"
#include "game/road/car_radio.h"
#include "road_objects_fixture.h"

struct radio_fixture : road_objects_fixture {
    static constexpr uint32_t messages = 0x170000;     // dj_messages, 64 entries
    static constexpr uint32_t message_texts = 0x170100;
    static constexpr uint32_t colours = 0x170400;      // song_title_colours
    static constexpr uint16_t palette_word = 0x0700;   // text_sprite_palette
    static constexpr uint32_t titles = 0x171000;       // title records, 0x20 apart

    void SetUp() override
    {
        road_objects_fixture::SetUp();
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

    static uint32_t dj_text() { return read32(screen + screen_lcd::face_script); }
    static uint32_t lcd_text() { return read32(screen + screen_lcd::new_text); }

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
