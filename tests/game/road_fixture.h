// What the road scene's tests share: screen 1 current with its own race copy, the segment
// projections and the road's line tables written directly, and helpers that read a line
// table page back row by row.
#pragma once

#include <cstdint>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/palettes.h"
#include "game/engine/unpacker.h"
#include "game/race/player_car_record.h"
#include "game/road/road_scene.h"
#include "game/road/road_surface.h"
#include "runtime/address.h"
#include "runtime/world.h"

struct road_fixture : engine_fixture {
    static constexpr uint32_t race_copy = 0x20FC00;     // screen 1's own race copy
    // Page 0 of the road layer's line tables in video RAM; pages follow 0x800 apart.
    static constexpr uint32_t scroll_end = 0x3101C0;
    static constexpr uint32_t select_end = 0x3105C0;

    void SetUp() override
    {
        engine_fixture::SetUp();
        world_clear();
        write32(screen + screen_layout::own_race_copy, race_copy);
    }

    // The segment of projection record 0.
    static void view_segment(uint16_t segment) { write16(work_ram(race_copy + 0x46), segment); }

    // Projection record r: scale, scaled width, screen x and y, lanes and attribute.
    static void projection(uint32_t r, uint16_t scale, uint16_t width, int16_t column, int16_t row, uint8_t lanes = 3,
                           uint8_t attribute = 0)
    {
        uint8_t *p = screen + 0x3000 + 16 * r;
        write16(p + 0, scale);
        write16(p + 2, width);
        write16(p + 4, static_cast<uint16_t>(column));
        write16(p + 6, static_cast<uint16_t>(row));
        write8(p + 12, lanes);
        write8(p + 13, attribute);
    }
    static void no_projection(uint32_t r) { projection(r, 0, 0, 0, 0); }

    // Row r of a page's tables.
    static uint8_t *scroll_at(uint32_t page, int row) { return pointer_to(scroll_end + 0x800 * page - 2 * (224 - row)); }
    static uint8_t *select_at(uint32_t page, int row) { return pointer_to(select_end + 0x800 * page - 2 * (224 - row)); }
    static int16_t scroll_row(uint32_t page, int row) { return read16s(scroll_at(page, row)); }
    static uint16_t select_row(uint32_t page, int row) { return read16(select_at(page, row)); }
    // Every row of a page's tables set to a marker.
    static void mark_page(uint32_t page, uint16_t marker)
    {
        for (int row = 0; row < 224; ++row) {
            write16(scroll_at(page, row), marker);
            write16(select_at(page, row), marker);
        }
    }

    // The objects of the current screen's run list, in start order.
    static std::vector<uint8_t *> started()
    {
        std::vector<uint8_t *> s;
        const uint8_t *list = work_ram(read32(object_area()));
        const uint32_t page = work_ram_address(screen) & 0xFF0000;
        for (uint32_t i = 0; i < read16(list); ++i)
            s.push_back(work_ram(page | read16(list + 2 + 2 * i)));
        return s;
    }

    // The palette queue: its entries in order (a list's with bit 31 set).
    static std::vector<uint32_t> queued_palettes()
    {
        std::vector<uint32_t> q;
        for (uint32_t i = 0; i < read32(screen + palette_queue_layout::count); ++i)
            q.push_back(read32(screen + palette_queue_layout::entries + 4 * i));
        return q;
    }
    static void empty_palette_queue() { write32(screen + palette_queue_layout::count, 0); }

    // The unpack ring's waiting jobs from the first slot on: {source, destination}.
    struct unpack_job {
        uint32_t source, destination;
        bool operator==(const unpack_job &) const = default;
    };
    static std::vector<unpack_job> queued_tile_pages()
    {
        std::vector<unpack_job> j;
        for (uint32_t i = 0; i < read8(screen + unpack_queue_layout::write_index); ++i) {
            const uint8_t *job = screen + unpack_queue_layout::jobs + unpack_queue_layout::job_size * i;
            j.push_back({read32(job), read32(job + 4)});
        }
        return j;
    }
    static void empty_unpack_queue()
    {
        write16(screen + unpack_queue_layout::pending, 0);
        write16(screen + unpack_queue_layout::read_index, 0);
    }
    // A packed stream that unpacks to the one byte given.
    void put_packed_byte(uint32_t at, uint8_t byte) { image.put_bytes(at, {0xA0, byte, 0, 0, 0}); }
    static uint8_t tile_page_byte(uint32_t page) { return read8(pointer_to(tile_pages_address + tile_page_size * page)); }

    // A fade object's source and target colours.
    static uint32_t fade_source(const uint8_t *o) { return read32(o + palette_fade_layout::next_source); }
    static uint32_t fade_target(const uint8_t *o) { return read32(o + palette_fade_layout::next_target); }

    // The road surface object, current, in a state, with page 0's tables; the page shadow at 0
    // puts the full page at 2 and the halfway page at 1.
    static uint8_t *road_surface(uint8_t state)
    {
        uint8_t *o = start_object();
        write8(o + road_surface_layout::state, state);
        write32(o + road_surface_layout::scroll_table_end, scroll_end);
        write32(o + road_surface_layout::select_table_end, select_end);
        current_object = o;
        return o;
    }
};
