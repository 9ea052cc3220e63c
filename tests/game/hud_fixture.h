// What the race HUD's and the race cars' tests share: the drawing tables with animations and
// palettes that tell every drawn entry apart, the text sprite tables, draw modes 0 and 8 on the
// screen and 10 smoothed, screen 1 in a race with its player car and car object, and race
// copies that are the received records. Every animation n has 8 frames; frame k is one piece
// whose command word is n | k << 10 (32 frames where a test asks); palette p has the word
// 0x4000 + p.
#pragma once

#include "drawing_fixture.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/race_fixture.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct hud_fixture : drawing_fixture {
    static constexpr uint32_t all_animations = 0x1C0000;  // 1024 entries
    static constexpr uint32_t all_palettes = 0x1C1000;    // 1024 entries
    static constexpr uint32_t animation_records = 0x1C2000;
    static constexpr uint32_t animation_frames = 0x1D2000;
    static constexpr uint32_t palette_words = 0x1F2000;
    static constexpr uint32_t copy_offsets = 0x1F3000;    // race_copy_offsets
    static constexpr uint32_t car_slot = 123;
    static constexpr uint32_t own_record = 0x20FB00;
    static constexpr uint32_t own_copy = 0x20FC00;       // seat 0's received record

    static constexpr uint32_t long_animations = 0x1F4000;
    uint32_t list_mark = 0;
    uint32_t long_animations_made = 0;

    void SetUp() override
    {
        drawing_fixture::SetUp();
        image.bind("sprite_animations", all_animations);
        image.bind("sprite_palettes", all_palettes);
        for (uint32_t n = 0; n < 1024; n++) {
            const uint32_t record = animation_records + 0x40 * n;
            image.put32(all_animations + 4 * n, record);
            for (uint32_t k = 0; k < 8; k++) {
                const uint32_t frame_at = animation_frames + 16 * (8 * n + k);
                image.put32(record + 4 + 4 * k, frame_at);
                image.put_halfwords(frame_at, {1, n | k << 10, 0, 0, 0});
            }
            image.put32(all_palettes + 4 * n, palette_words + 2 * n);
            image.put16(palette_words + 2 * n, 0x4000 + n);
        }
        for (uint32_t m : {0u, 8u})
            image.put32(mode_jumps + 4 * m, placements[on_screen]);
        image.put32(mode_jumps + 4 * 10, placements[smoothed_mode]);
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        image.put_words(0x122B5C, {0x00020001, 0x00300010});
        image.put_halfwords(0x122B64, {0x4000, 0x0700});
        for (uint32_t s = 0; s < 9; s++)
            image.put32(copy_offsets + 4 * s, seat_link_records - race_copies_base + link_record_layout::size * s);
        image.bind("race_copy_offsets", copy_offsets);

        uint8_t *car = slot(car_slot);
        write8(object_area() + object_area_layout::slot_use + car_slot, 0xFF);
        write8(car, object_layout::alive);
        write32(player_car + player_car_layout::object, work_ram_address(car));
        write32(screen + screen_fields::own_race_copy, own_copy);
        write32(screen + screen_fields::own_link_record, own_record);
        write32(screen + race_state_layout::group_copy, own_copy);
        group({0});
        mark();
    }

    // Animation n with 32 frames, for the meters that show more than 8.
    void long_animation(uint32_t n)
    {
        const uint32_t record = long_animations + 0x300 * long_animations_made++;
        image.put32(all_animations + 4 * n, record);
        for (uint32_t k = 0; k < 32; k++) {
            const uint32_t frame_at = record + 0x100 + 16 * k;
            image.put32(record + 4 + 4 * k, frame_at);
            image.put_halfwords(frame_at, {1, n | k << 10, 0, 0, 0});
        }
    }

    static uint8_t *car_object() { return slot(car_slot); }
    static uint8_t *received(uint32_t seat) { return work_ram(seat_link_records + link_record_layout::size * seat); }
    // The group in place order in the handling record (seat 0's), with the places.
    static void group(std::initializer_list<uint8_t> seats)
    {
        uint8_t *r = received(0);
        write8(r + link_record_layout::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t p = 0;
        for (uint8_t s : seats) {
            write8(r + link_record_layout::group_seats + p, s);
            write8(screen + race_state_layout::seat_places + s, p);
            if (s == 0)
                write8(screen + race_state_layout::own_place, p);
            p++;
        }
    }

    // A started object with the handler number, made current.
    uint8_t *run_as(uint32_t number)
    {
        current_object = start_object_numbered(number);
        return current_object;
    }
    // Runs a handler on the object once, as the object.
    static void step(uint8_t *o, void (*handler)())
    {
        current_object = o;
        handler();
    }
    static bool alive(const uint8_t *o) { return read8(o + object_layout::flags) != 0; }

    struct sprite {
        uint32_t animation, frame, palette;
        int32_t x, y;
        uint32_t zoom_x, zoom_y;
    };
    // The drawing's entries since the last mark, in the order they were written, without the
    // link entries; then the list starts again, as a new frame's would.
    void mark()
    {
        write32(screen + screen_layout::sprite_position, list_start);
        list_mark = list_start;
    }
    std::vector<sprite> drawn()
    {
        std::vector<sprite> s;
        for (uint32_t a = list_mark + 16; a < position(); a += 16) {
            const uint16_t w0 = sprite_word(a);
            if (w0 == 0 || (w0 & 0x8000))
                continue;
            s.push_back({w0 & 0x3FFu, (w0 >> 10) & 31u, sprite_word(a + 14) - 0x4000u,
                         static_cast<int16_t>(sprite_word(a + 10)), static_cast<int16_t>(sprite_word(a + 8)),
                         (sprite_word(a + 6) & 0x3FFu) << 4, (sprite_word(a + 4) & 0x3FFu) << 3});
        }
        mark();
        return s;
    }
    // The objects started with that handler number.
    static std::vector<uint8_t *> started(uint32_t number)
    {
        std::vector<uint8_t *> objects;
        for (uint32_t i = 0; i < object_area_layout::slot_count; i++)
            if (slot_use(i) != 0 && alive(slot(i)) && read32(slot(i) + object_layout::handler) == number)
                objects.push_back(slot(i));
        return objects;
    }
    static std::vector<uint8_t> sounds() { return queued_sound_codes(); }
    static std::string text_at(uint32_t address)
    {
        std::string t;
        for (const uint8_t *p = work_ram(address); *p != 0 && t.size() < 32; ++p)
            t.push_back(static_cast<char>(*p));
        return t;
    }
};
