// What the road scene's tests share: screen 1 current with its own race copy, the segment
// projections and the road's line tables written directly, and helpers that read a line
// table page back row by row.
#pragma once

#include <cstdint>

#include "engine_fixture.h"
#include "game/race/player_car_record.h"
#include "game/road/road_scene.h"
#include "game/road/road_surface.h"
#include "runtime/address.h"
#include "runtime/world.h"
#include "support/palette_doubles.h"

struct road_fixture : engine_fixture {
    static constexpr uint32_t race_copy = 0x20FC00;     // screen 1's own race copy
    // Page 0 of the road layer's line tables in video RAM; pages follow 0x800 apart.
    static constexpr uint32_t scroll_end = 0x3101C0;
    static constexpr uint32_t select_end = 0x3105C0;

    void SetUp() override
    {
        engine_fixture::SetUp();
        palette_doubles_reset();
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
