// What the tests of the attract screens' objects share: the road objects' fixture (the game's
// own code list, a screen step, the objects of a number) with every animation and palette
// readable back from the sprites drawn, the text sprite tables, and a reader of the step's
// sprite list.
//
// Every animation number has the same still animation, whose frame f is one piece with the
// command word 0x1000 | f; palette n's first colour word is n. So each draw_object call puts one
// entry into its depth layer chain that gives back the object's x, y, frame and palette; a text
// is one group of characters in layer 414.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/engine/text.h"
#include "game/road/race_background.h"
#include "road_objects_fixture.h"

struct attract_fixture : road_objects_fixture {
    static constexpr uint32_t sprite_animations = 0x180000;   // 1024 entries
    static constexpr uint32_t sprite_palettes = 0x181000;     // 1024 entries
    static constexpr uint32_t palette_words = 0x182000;       // palette n: the word n
    static constexpr uint32_t still_animation = 0x183000;     // duration 0, 256 frames
    static constexpr uint32_t frames = 0x184000;              // frame f: 16 bytes
    static constexpr uint32_t animation_count = 1024;
    static constexpr uint16_t frame_command = 0x1000;
    static constexpr uint16_t text_word = 1;                  // word 0 of a text character
    static constexpr uint16_t palette_word = 0x0700;          // text_sprite_palette
    static constexpr uint32_t register_lists = 0x185000;      // background_register_lists
    static constexpr uint32_t no_tile_pages = 0x185100;
    static constexpr uint32_t music_fades = 0x185200;         // music_fade_addresses
    static constexpr uint32_t music_fade_bytes[2] = {0x700180, 0x700190};
    static constexpr uint32_t sine = 0x100C00;                // sine_table, at its own address

    void SetUp() override
    {
        road_objects_fixture::SetUp();
        // draw mode 0 at the screen position, 10 smoothed
        image.put32(mode_jumps + 4 * 0, placements[on_screen]);
        image.put32(mode_jumps + 4 * 10, placements[smoothed_mode]);
        image.bind("sprite_animations", sprite_animations);
        image.bind("sprite_palettes", sprite_palettes);
        for (uint32_t f = 0; f < 256; ++f) {
            image.put_halfwords(frames + 16 * f, {1, frame_command | f, 0, 0, 0});
            image.put32(still_animation + 4 + 4 * f, frames + 16 * f);
        }
        for (uint32_t n = 0; n < animation_count; ++n) {
            image.put32(sprite_animations + 4 * n, still_animation);
            image.put32(sprite_palettes + 4 * n, palette_words + 2 * n);
            image.put16(palette_words + 2 * n, n);
        }
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        image.put_words(0x122B5C, {0x00020000u | text_word, 0x00300010});
        image.put_halfwords(0x122B64, {0x4000, palette_word});
        // set_up_background's registers: harmless work RAM; its tile pages: none
        for (uint32_t s = 0; s < 2; ++s)
            image.put_words(register_lists + 48 * s, {0x20E2C0, 0x20E2D0, 0x20E2E0, 0x20E2E2, 0x20E2E4, 0x20E2E6,
                                                      0x20E2E8, 0x20E2EA, 0x20E2EC, 0x20E2EE, 0xFFFFFFFF, 0x20E2F0});
        image.bind("background_register_lists", register_lists);
        image.put32(no_tile_pages, 0xFFFFFFFF);
        image.put_words(music_fades, {music_fade_bytes[0], music_fade_bytes[1]});
        image.bind("music_fade_addresses", music_fades);
        image.bind("sine_table");
    }

    // The tables of the coin prompt and the credit display in an empty part of the image, for
    // the screens that start them.
    void bind_overlay_tables()
    {
        for (const char *name : {"coin_prompt_lcd_texts", "coin_prompt_car_animations", "coin_prompt_car_palettes",
                                 "coin_prompt_message_animations", "coin_prompt_message_palettes",
                                 "ignition_key_prompt_pieces", "credit_display_animations", "credit_display_palettes",
                                 "credit_digit_characters"})
            image.bind(name, overlay_tables);
    }
    static constexpr uint32_t overlay_tables = 0x185400;  // zeros

    // A background set-up record at address whose palette list, queued by set_up_background,
    // tells it apart.
    void background_record(uint32_t address, uint32_t palette_list)
    {
        image.put32(address + background_setup_layout::tile_pages, no_tile_pages);
        image.put32(address + background_setup_layout::palettes, palette_list);
    }
    // The palette queue's entries, oldest first (lists with the list bit).
    static std::vector<uint32_t> queued_palettes()
    {
        std::vector<uint32_t> q;
        const uint32_t n = read32(screen + palette_queue_layout::count);
        for (uint32_t k = 0; k < n; ++k)
            q.push_back(read32(screen + palette_queue_layout::entries + 4 * k));
        return q;
    }
    static void forget_palettes() { write32(screen + palette_queue_layout::count, 0); }

    // One drawing of the step: an object's picture, or a text.
    struct sprite {
        uint16_t layer = 0;
        int16_t x = 0, y = 0;
        int16_t copy_x = 0, copy_y = 0;  // the in-between place a smoothed object gave its copy
        uint16_t frame = 0;
        uint16_t palette = 0;
        std::string text;  // a text's characters; empty for an object
    };
    // The step's drawings, layer by layer from layer 0, each layer's in the order drawn.
    static std::vector<sprite> drawn()
    {
        std::vector<sprite> all;
        for (uint16_t layer = 0; layer < depth_layer_layout::count; ++layer) {
            std::vector<sprite> in_layer;
            uint16_t jump = head(layer);
            for (unsigned groups = 0; jump != 0 && groups < 512; ++groups) {
                uint32_t a = 0x400000 + 16 * (jump & 0x1FFFu);
                sprite s;
                s.layer = layer;
                s.x = static_cast<int16_t>(sprite_word(a + 10));
                s.y = static_cast<int16_t>(sprite_word(a + 8));
                s.palette = sprite_word(a + 14);
                s.copy_x = static_cast<int16_t>(sprite_word(a + sprite_list_layout::copy_distance + 10));
                s.copy_y = static_cast<int16_t>(sprite_word(a + sprite_list_layout::copy_distance + 8));
                if (sprite_word(a) == text_word) {
                    for (; sprite_word(a) == text_word; a += 16)
                        s.text.push_back(static_cast<char>((sprite_word(a + 12) - 0x4000) / 8));
                } else {
                    s.frame = sprite_word(a) & 0xFFF;
                    a += 16;
                }
                in_layer.push_back(s);
                jump = sprite_word(a);  // the group's link: the older group, or 0
            }
            std::reverse(in_layer.begin(), in_layer.end());
            all.insert(all.end(), in_layer.begin(), in_layer.end());
        }
        return all;
    }
    // The drawings in one palette (objects), or the texts.
    static std::vector<sprite> drawn_in(uint16_t palette)
    {
        std::vector<sprite> found;
        for (const sprite &s : drawn())
            if (s.text.empty() && s.palette == palette)
                found.push_back(s);
        return found;
    }
    static std::vector<std::string> texts_drawn()
    {
        std::vector<std::string> found;
        for (const sprite &s : drawn())
            if (!s.text.empty())
                found.push_back(s.text);
        return found;
    }

    // A text_sprite_record in the program image; returns the address after it.
    uint32_t text_record(uint32_t at, int16_t x, uint16_t y, const char *text)
    {
        image.put_halfwords(at, {x, y, 0});
        image.put_text(at + text_sprite_record_layout::text, text);
        return at + text_sprite_record_layout::text + static_cast<uint32_t>(std::string(text).size()) + 1;
    }

    static bool alive(const uint8_t *o) { return read8(o + object_layout::flags) & object_layout::alive; }
    static uint8_t state_of(const uint8_t *o) { return read8(o + 0x0C); }
    static int16_t x_of(const uint8_t *o) { return read16s(o + object_layout::screen_x); }
    static int16_t y_of(const uint8_t *o) { return read16s(o + object_layout::screen_y); }
    static uint16_t palette_of(const uint8_t *o) { return read16(o + object_layout::palette); }
    static uint16_t layer_of(const uint8_t *o) { return read16(o + object_layout::depth_layer); }
    static uint16_t animation_of(const uint8_t *o) { return read16(o + object_layout::animation); }
    static uint8_t frame_of(const uint8_t *o) { return read8(o + object_layout::frame); }
    static uint8_t mode_of(const uint8_t *o) { return read8(o + object_layout::draw_mode); }
    static uint16_t zoom_x_of(const uint8_t *o) { return read16(o + object_layout::zoom_x); }
    static uint16_t zoom_y_of(const uint8_t *o) { return read16(o + object_layout::zoom_y); }
    static uint8_t parameter_of(const uint8_t *o) { return read8(o + object_layout::list_index); }

    // An object of a function number started afresh, with its +0x09.
    static uint8_t *start(uint32_t number, uint8_t parameter = 0)
    {
        uint8_t *o = start_object();
        write32(o + object_layout::handler, number);
        write8(o + object_layout::list_index, parameter);
        return o;
    }
};
