// The game data and screen state the sprite list and object drawing tests share: the drawing
// tables bound at made-up addresses, one picture record, the eight list switch records, the
// screens' list positions and smoothing rings, and helpers that build animations and follow a
// finished list the way the sprite chip does.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

struct drawing_fixture : engine_fixture {
    static constexpr uint32_t animations = 0x150000;   // sprite_animations
    static constexpr uint32_t palettes = 0x150800;     // sprite_palettes
    static constexpr uint32_t flip_x = 0x150C00;       // sprite_flip_x_signs
    static constexpr uint32_t flip_y = 0x150C40;       // sprite_flip_y_signs
    static constexpr uint32_t smoothed_signs = 0x150C80;
    static constexpr uint32_t mode_jumps = 0x150D00;   // draw_object_mode_jumps
    static constexpr uint32_t switches = 0x150E00;     // sprite_list_switches
    static constexpr uint32_t switch_records = 0x150F00;
    static constexpr uint32_t pictures = 0x122B74;     // sprite_size_steps, at its own address
    static constexpr uint16_t end_word = 0xC000;
    // screen 1's first buffer, as the test starts it
    static constexpr uint32_t list_start = 0x404000;
    static constexpr uint32_t list_limit = 0x406F00;
    static constexpr uint32_t race_copy = 0x20FC00;    // screen 1's own race copy

    // The draw modes: the placements' program addresses in table order, then one that is none.
    static constexpr uint32_t placements[] = {0xEB74, 0xEC1B, 0xECCD, 0xED82, 0xEE37, 0xEE75, 0xEEBF,
                                              0xEF32, 0xF04E, 0xF104, 0xF126, 0xF15C, 0x1234};
    enum : uint8_t {
        between_segments, from_road_edge, from_road_edge_unshifted, from_road_edge_doubled,
        at_car_window_segment, at_segment, at_car_window_segment_on_road, on_screen, one_piece,
        entry_mode, command_mode, smoothed_mode, no_placement,
    };

    uint32_t next_data = 0x160000;

    void SetUp() override
    {
        engine_fixture::SetUp();
        image.bind("sprite_animations", animations);
        image.bind("sprite_palettes", palettes);
        image.bind("sprite_flip_x_signs", flip_x);
        image.bind("sprite_flip_y_signs", flip_y);
        image.bind("smoothed_flip_signs", smoothed_signs);
        image.bind("draw_object_mode_jumps", mode_jumps);
        image.bind("sprite_list_switches", switches);
        image.bind("sprite_list_switch_records", switch_records);
        image.bind("sprite_size_steps");
        // flip bit 6 turns the x offsets round, bit 7 the y offsets; the smoothed sign follows bit 6
        image.put_words(flip_x, {1, 0, -1, 0, 1, 0, -1, 0});
        image.put_words(flip_y, {1, 0, 1, 0, -1, 0, -1, 0});
        image.put_words(smoothed_signs, {1, 0, -1, 0, 1, 0, -1, 0});
        for (uint32_t m = 0; m < sizeof placements / sizeof placements[0]; ++m)
            image.put32(mode_jumps + 4 * m, placements[m]);
        // picture 0 at size step 0: word 1, word 6, height, word 2 bits, width, word 3 bits
        image.put_halfwords(pictures, {0x0102, 0x0304, 0x0020, 0x1000, 0x0010, 0x2000});
        // switch record k: list start, end word, the two root halfwords, the next state, the
        // next position and limit; record k + 1 is where record k's list goes next
        for (uint32_t k = 0; k < 8; ++k) {
            const uint32_t r = switch_records + 20 * k;
            const uint32_t start = (k < 4 ? 0x404000 : 0x414000) + (k & 1 ? 0x6000 : 0);
            image.put32(switches + 4 * k, r);
            image.put32(r, start);
            image.put16(r + 4, end_word);
            image.put16(r + 6, 0x1100 + k);
            image.put16(r + 8, 0x2200 + k);
            image.put16(r + 10, (k & 1) ? 0x0000 : 0x0100);
            image.put32(r + 12, other_buffer(start));
            image.put32(r + 16, other_buffer(start) + 0x2F00);
        }
        for (unsigned s = 0; s < 2; ++s) {
            uint8_t *r = work_ram(screen_records[s]);
            write32(r + screen_layout::sprite_position, list_start + 0x10000 * s);
            write32(r + screen_layout::sprite_limit, list_limit + 0x10000 * s);
            write32(r + screen_layout::smoothing_position, screen_records[s] + screen_layout::smoothing_ring);
            write32(r + screen_layout::own_race_copy, race_copy + 0x80 * s);
        }
        world->v20E020 = 0;
    }

    // A screen's two list buffers, +0x4000 and +0xA000 in its 64 KB of sprite RAM.
    static uint32_t other_buffer(uint32_t start) { return (start & 0xFFFF) == 0x4000 ? start + 0x6000 : start - 0x6000; }

    struct piece {
        uint16_t command, picture;
        int16_t y, x;
    };
    // A frame in the image; returns its address.
    uint32_t frame(std::initializer_list<piece> pieces)
    {
        const uint32_t at = next_data;
        image.put16(at, static_cast<uint32_t>(pieces.size()));
        uint32_t p = at + 2;
        for (const piece &q : pieces) {
            image.put_halfwords(p, {q.command, q.picture, q.y, q.x});
            p += 8;
        }
        next_data = (p + 15) & ~15u;
        return at;
    }
    // Animation n: its duration, then frame addresses and order codes.
    void animation(uint32_t n, uint8_t duration, std::initializer_list<int64_t> frames)
    {
        const uint32_t at = next_data;
        image.put8(at, duration);
        image.put_words(at + 4, frames);
        next_data = (at + 4 + 4 * static_cast<uint32_t>(frames.size()) + 15) & ~15u;
        image.put32(animations + 4 * n, at);
    }
    void palette(uint32_t n, std::initializer_list<int64_t> words)
    {
        const uint32_t at = next_data;
        image.put_halfwords(at, words);
        next_data = (at + 2 * static_cast<uint32_t>(words.size()) + 15) & ~15u;
        image.put32(palettes + 4 * n, at);
    }

    // A started object with a draw mode, layer, animation and palette, current.
    uint8_t *object(uint8_t mode, uint16_t layer, uint16_t animation_number = 0, uint16_t palette_number = 0)
    {
        uint8_t *o = start_object();
        write8(o + object_layout::draw_mode, mode);
        write16(o + object_layout::depth_layer, layer);
        write16(o + object_layout::animation, animation_number);
        write16(o + object_layout::palette, palette_number);
        write16(o + object_layout::zoom_x, 0x100);
        write16(o + object_layout::zoom_y, 0x100);
        current_object = o;
        return o;
    }

    static uint32_t position() { return read32(screen + screen_layout::sprite_position); }
    static uint16_t linked() { return read16(screen + screen_layout::objects_linked); }
    static uint16_t head(uint32_t layer) { return read16(screen + screen_layout::depth_layers + 4 * layer); }
    static uint16_t tail(uint32_t layer) { return read16(screen + screen_layout::depth_layers + 4 * layer + 2); }
    static std::vector<uint16_t> entry(uint32_t address)
    {
        std::vector<uint16_t> w;
        for (uint32_t k = 0; k < 8; ++k)
            w.push_back(sprite_word(address + 2 * k));
        return w;
    }

    // The entries a finished list draws, in order, as the chip follows it from start: a jump
    // goes on at its entry index, the end word stops.
    static std::vector<uint32_t> walk(uint32_t start)
    {
        std::vector<uint32_t> drawn;
        uint32_t a = start;
        for (unsigned steps = 0; steps < 8192; ++steps) {
            const uint16_t w0 = sprite_word(a);
            if (w0 == end_word)
                return drawn;
            if ((w0 & 0xC000) == 0x8000) {
                a = 0x400000 + 16 * (w0 & 0x1FFFu);
                continue;
            }
            drawn.push_back(a);
            a += 16;
        }
        ADD_FAILURE() << "the list at " << std::hex << start << " does not end";
        return drawn;
    }
};
