// What the scenery tests share: the drawing tables of drawing_fixture, a row animation and
// palette, blank_sprite_places at its address, the rows' size lists, and helpers for the
// segment projections, the road's half widths and the objects the road object stream starts.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing_fixture.h"
#include "sound_queue.h"
#include "game/engine/object_drawing.h"
#include "game/engine/sprite_lists.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/road/road_rows.h"

struct scenery_fixture : drawing_fixture {
    static constexpr uint32_t step_lists = 0x158000;    // road_row_size_step_lists
    static constexpr uint32_t shift_lists = 0x158400;   // road_row_size_shift_lists
    static constexpr uint32_t blank = 0x100000;         // blank_sprite_places
    static constexpr uint32_t definitions = 0x170000;
    static constexpr uint16_t row_animation = 1, row_palette = 1;
    static constexpr uint16_t row_command = 0x0001;     // the frame's word 0 bits
    static constexpr uint32_t car_object = 0x207000;    // the player car's object

    void SetUp() override
    {
        drawing_fixture::SetUp();
        image.bind("blank_sprite_places");
        image.bind("road_row_size_step_lists", step_lists);
        image.bind("road_row_size_shift_lists", shift_lists);
        // size list 1: size step 1 and half the zoom from zoom 0x100 on
        for (uint32_t i = 8; i < 128; ++i) {
            image.put8(step_lists + 128 + i, 1);
            image.put8(shift_lists + 128 + i, 0xFF);
        }
        // picture 0 at size step 1
        image.put_halfwords(pictures + 12, {0x0506, 0x0708, 0x0040, 0x3000, 0x0020, 0x4000});
        // the blank place: height, width, y, x and a tag no picture has
        image.put_halfwords(blank, {0x0040, 0x0020, 10, 20, 0x7777});
        animation(row_animation, 0, {frame({{row_command, 0, 0, 0}})});
        palette(row_palette, {0x0555});
        write16(screen + screen_layout::view_distance, 16 << 7);   // 16 segments in view
        write32(player_car + player_car_layout::object, car_object);
        screen_more_left = screen_more_right = 0;
    }
    void TearDown() override
    {
        screen_more_left = screen_more_right = 0;
        drawing_fixture::TearDown();
    }

    // Screen 1 with its objects cleared and a sprite list and smoothing ring as at a pass's start.
    static void fresh_pass()
    {
        use_screen(0);
        write32(screen + screen_layout::sprite_position, list_start);
        write16(screen + screen_layout::objects_linked, 0);
        write32(screen + screen_layout::smoothing_position, ring());
    }

    // The camera on a segment: the own race copy's and the player car's.
    static void camera(uint16_t segment)
    {
        write16(work_ram(race_copy + link_record_layout::view_segment), segment);
        write16(player_car + player_car_layout::view_segment_number, segment);
    }
    static void car_on(uint16_t segment) { write16(player_car + player_car_layout::car_segment_number, segment); }
    static void start_count(uint16_t count) { write16(work_ram(car_object) + player_car_object_layout::start_count, count); }
    // Projection record r: scale, screen x and y, depth layer.
    static void projection(uint32_t r, uint16_t scale, int16_t column, int16_t row, uint16_t layer = 7)
    {
        uint8_t *p = screen + 0x3000 + 16 * r;
        write16(p + 0, scale);
        write16(p + 4, static_cast<uint16_t>(column));
        write16(p + 6, static_cast<uint16_t>(row));
        write16(p + 8, layer);
    }
    static void half_width(uint32_t segment, uint16_t width) { write16(screen + 0x2000 + 32 * (segment & 0x7F) + 0x12, width); }

    // A scenery row definition in the image; returns its address.
    uint32_t row_definition(uint32_t at, uint8_t flags, uint8_t size_list, int8_t zoom_shift, int8_t factor, int16_t lateral,
                            int16_t height, uint16_t step, uint16_t repeats, std::initializer_list<int64_t> extents = {0, 0, 0, 0})
    {
        image.put_halfwords(at, {row_animation, row_palette});
        image.put_bytes(at + 4, {flags, size_list, zoom_shift, factor});
        image.put_halfwords(at + 8, {lateral, height, step, repeats});
        image.put_halfwords(at + 16, extents);
        return at;
    }
    // An object as the road object stream starts it: its handler, road position and parameter.
    static uint8_t *streamed(uint32_t handler, uint16_t segment, uint32_t parameter)
    {
        uint8_t *o = start_object();
        write32(o + object_layout::handler, handler);
        write16(o + object_layout::road_segment, segment);
        write32(o + 0x18, parameter);
        current_object = o;
        return o;
    }

    // The screen's own hit box on a segment: along -64..64, sideways -100..100.
    static void car_box(uint16_t segment)
    {
        const uint32_t box = work_ram_address(screen) + 0x514;
        write32(screen + 0x500, box);
        write16(work_ram(box) + 6, segment);
        write16(work_ram(box) + 8, segment + 4u);
        const int16_t spans[] = {-64, 64, -100, 100};
        for (uint32_t k = 0; k < 4; ++k)
            write16(work_ram(box) + 10 + 2 * k, static_cast<uint16_t>(spans[k]));
    }
    static bool car_hit() { return read8(work_ram(car_object)) & player_car_object_layout::hit; }
    static uint8_t hit_kind() { return read8(work_ram(car_object) + player_car_object_layout::hit_kind); }
    static void clear_hit() { write8(work_ram(car_object), 0); }

    static std::vector<uint8_t> sounds() { return queued_sound_codes(); }
    static void empty_sounds() { forget_sound_codes(); }

    static uint32_t ring() { return work_ram_address(screen) + screen_layout::smoothing_ring; }
    static uint8_t *record(uint32_t k) { return work_ram(ring() + 16 * k); }
};
