// What the tests of the screens around the race share: the radio fixture's text sprites and
// DJ messages, the game's code list, an animation table with room for every animation number
// the screens use, draw modes 0, 8 and 10 linking an object without entries (so each object
// drawn is one link entry, and the texts drawn are the only entries with characters), the
// background set-up of the screens' records, and readers of the texts drawn in a step.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "radio_fixture.h"
#include "road_fixture.h"
#include "runtime/world.h"

struct screens_fixture : radio_fixture {
    static constexpr uint32_t screen_animations = 0x180000;   // sprite_animations, 1024 entries
    static constexpr uint32_t register_lists = 0x181000;      // background_register_lists
    static constexpr uint32_t empty_tile_pages = 0x181100;    // a tile page list of no entry
    static constexpr uint32_t empty_palettes = 0x181110;      // a palette list of no entry
    static constexpr uint32_t own_link = own_link_records;    // screen 1's outgoing link record
    static constexpr unsigned held_slot = 120;                // a slot that is never run

    void SetUp() override
    {
        radio_fixture::SetUp();
        world_clear();
        image.bind("sprite_animations", screen_animations);
        for (uint32_t mode : {0u, 8u, 10u})
            image.put32(mode_jumps + 4 * mode, placements[no_placement]);
        // set_up_background's shadows for screen 1, and an empty set-up record to point at
        image.put_words(register_lists, {0x20E2C0, 0x20E2D0, 0x20E2E0, 0x20E2E2, 0x20E2E4, 0x20E2E6, 0x20E2E8,
                                         0x20E2EA, 0x20E2EC, 0x20E2EE, 0xFFFFFFFF, 0x20E2F0});
        image.bind("background_register_lists", register_lists);
        image.put32(empty_tile_pages, 0xFFFFFFFF);
        image.put32(empty_palettes, 0);
        write32(screen + screen_layout::own_link_record, own_link);
    }

    // Named tables bound at made-up addresses.
    struct table_at {
        const char *name;
        uint32_t address;
    };
    void bind_tables(std::initializer_list<table_at> tables)
    {
        for (const auto &t : tables)
            image.bind(t.name, t.address);
    }

    // A background set-up record at address naming the empty lists, its first word marked.
    void background_record(uint32_t address, uint32_t marker)
    {
        image.put32(address, marker);
        image.put32(address + 12, empty_tile_pages);
        image.put32(address + 16, empty_palettes);
    }
    // The word set_up_background writes from a record's first word.
    static uint32_t background_marker() { return read32(work_ram(0x20E2C0)); }

    // An object in a slot of its own that the object pass never runs (a parent stand-in).
    static uint8_t *held(unsigned i = held_slot)
    {
        write8(object_area() + object_area_layout::slot_use + i, 0xFF);
        uint8_t *o = slot(i);
        write8(o + object_layout::flags, object_layout::alive);
        return o;
    }
    // A started object of the function number, with its parent.
    static uint8_t *started(uint32_t number, const uint8_t *parent = nullptr)
    {
        uint8_t *o = start_object();
        write32(o + object_layout::handler, number);
        if (parent)
            write32(o + 0x14, work_ram_address(parent));
        return o;
    }
    static void steps(unsigned n)
    {
        for (unsigned k = 0; k < n; ++k)
            step();
    }
    static bool alive(const uint8_t *o) { return (read8(o + object_layout::flags) & object_layout::alive) != 0; }
    static uint8_t state(const uint8_t *o) { return read8(o + 0x0C); }
    static int16_t x(const uint8_t *o) { return read16s(o + object_layout::screen_x); }
    static int16_t y(const uint8_t *o) { return read16s(o + object_layout::screen_y); }
    static uint8_t frame(const uint8_t *o) { return read8(o + object_layout::frame); }
    static uint16_t palette(const uint8_t *o) { return read16(o + object_layout::palette); }
    static uint16_t layer(const uint8_t *o) { return read16(o + object_layout::depth_layer); }
    static uint16_t animation(const uint8_t *o) { return read16(o + object_layout::animation); }
    // What a sprite object shows and where.
    struct sprite_seen {
        uint16_t animation, palette, layer;
        int16_t x, y;
        bool operator==(const sprite_seen &) const = default;
        friend std::ostream &operator<<(std::ostream &out, const sprite_seen &s)
        {
            return out << "{animation " << s.animation << ", palette " << s.palette << ", layer " << s.layer << ", at "
                       << s.x << ", " << s.y << "}";
        }
    };
    static sprite_seen sprite_of(const uint8_t *o) { return {animation(o), palette(o), layer(o), x(o), y(o)}; }

    // Whether something was linked into the layer in this step.
    static bool drawn_in(uint32_t layer_number) { return head(layer_number) != 0; }

    // The texts drawn in this step, in order: a run of character entries is one text.
    struct text_drawn {
        int16_t x, y;
        uint16_t colour;
        std::string text;
        bool operator==(const text_drawn &) const = default;
    };
    static std::vector<text_drawn> texts()
    {
        std::vector<text_drawn> found;
        bool in_text = false;
        for (uint32_t e = list_start + 16; e < position(); e += 16) {
            if (sprite_word(e + 2) != 2) {  // a link entry
                in_text = false;
                continue;
            }
            if (!in_text)
                found.push_back({static_cast<int16_t>(sprite_word(e + 10)), static_cast<int16_t>(sprite_word(e + 8)),
                                 static_cast<uint16_t>(sprite_word(e + 14) & ~palette_word), ""});
            in_text = true;
            found.back().text.push_back(static_cast<char>((sprite_word(e + 12) - 0x4000) / 8));
        }
        return found;
    }
};
