// What the race cars' tests share: every model's car tables at made-up addresses, a camera
// that shows a car at its world x and -y, and the cars of a group started and drawn.
#pragma once

#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "hud_fixture.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

// Every model's car tables; the body animations from 0x100 (0x140 and up mirrored: bit 6 of
// their command word), each body animation's wheel kind 1 but 0x102's 0 and 0x103's 2; the
// rider places of J = 0: driver (10, -20), passenger (-10, -20), spray 1 (20, 5), spray 2
// (-20, 5), and J = 52 the same plus 100 in x. The camera at the origin looking along +z with
// a scale of 4096 everywhere: a car at (x, y, z) shows at column x, row -y, zoom 256, layer 100.
struct cars : hud_fixture {
    static constexpr uint32_t tables = 0x173000;
    static constexpr uint32_t places = 0x174000;
    static constexpr uint32_t body = 0x100, body_mirrored = 0x140, body_no_riders = 0x102, body_kind_2 = 0x103;
    static constexpr uint32_t driver_animation = 0x180, passenger_animation = 0x1C0;
    static constexpr uint32_t spray_1_animation = 0x200, spray_2_animation = 0x210;
    static constexpr uint32_t tag_animation = 0x240;
    static constexpr uint32_t scales = 0x176000, layers = 0x17C000;
    uint32_t spray_1_table = 0, spray_2_table = 0;

    void SetUp() override
    {
        hud_fixture::SetUp();
        uint32_t at = tables;
        const auto table = [&](const char *name, std::initializer_list<int64_t> halfwords, bool bytes = false) {
            bytes ? image.put_bytes(at, halfwords) : image.put_halfwords(at, halfwords);
            image.bind(name, at);
            const uint32_t start = at;
            at += 0x80;
            return start;
        };
        table("race_car_first_body_pieces", {0, 0, 0, 0, 0, 0, 0, 0});
        table("race_car_first_body_animations", {body, body, body, body, body, body, body, body});
        table("race_car_driver_animations", {driver_animation, driver_animation, driver_animation, driver_animation,
                                             driver_animation, driver_animation, driver_animation, driver_animation});
        table("race_car_passenger_animations", {passenger_animation, passenger_animation, passenger_animation,
                                                passenger_animation, passenger_animation, passenger_animation,
                                                passenger_animation, passenger_animation});
        table("race_car_driver_palettes", {0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30, 0x30});
        table("race_car_passenger_palettes", {0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31, 0x31});
        table("race_car_driver_gesture_masks", {1, 1, 1, 1, 1, 1, 1, 1}, true);
        table("race_car_passenger_gesture_masks", {2, 2, 2, 2, 2, 2, 2, 2}, true);
        table("race_car_driver_frame_counts", {3, 3, 3, 3, 3, 3, 3, 3}, true);
        table("race_car_passenger_frame_counts", {2, 2, 2, 2, 2, 2, 2, 2}, true);
        std::vector<int64_t> kinds(0x60, 1);
        kinds[2] = 0;
        kinds[3] = 2;
        for (uint32_t k = 0; k < kinds.size(); k++)
            image.put8(at + k, static_cast<uint32_t>(kinds[k]));
        image.bind("race_car_body_wheel_kinds", at);
        at += 0x80;
        table("race_car_spray_palettes", {0x40, 0x41, 0x42, 0x43});
        spray_1_table = table("race_car_spray_1_animations", {0, spray_1_animation + 1, spray_1_animation + 2, spray_1_animation + 3});
        spray_2_table = table("race_car_spray_2_animations", {0, spray_2_animation + 1, spray_2_animation + 2, spray_2_animation + 3});
        table("race_car_spray_frame_counts", {0, 3, 3, 3}, true);
        table("race_car_tag_palettes", {0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x56, 0x57});
        table("race_car_tag_animations", {tag_animation, tag_animation + 1, tag_animation + 2, tag_animation + 3,
                                          tag_animation + 4, tag_animation + 5, tag_animation + 6, tag_animation + 7});
        table("race_car_blink_starts", {0, 0, 0, 0, 0, 0, 0, 0}, true);
        image.bind("race_car_tag_blink", at);
        for (uint32_t i = 0; i < 32; i++)
            image.put8(at + i, i < 16 ? 1 : 0);
        at += 0x80;
        image.bind("race_car_rider_places", at);
        for (uint32_t m = 0; m < 8; m++)
            image.put32(at + 4 * m, places);
        image.put_halfwords(places, {10, -20, -10, -20, 20, 5, -20, 5});
        image.put_halfwords(places + 52 * 16, {110, -20, 90, -20, 120, 5, 80, 5});
        for (uint32_t d = 0; d < 0x3001; d++) {
            image.put16(scales + 2 * d, 4096);
            image.put16(layers + 2 * d, 100);
        }
        image.bind("perspective_scales", scales);
        image.bind("depth_layers_by_depth", layers);

        uint8_t *m = player_car + player_car_layout::camera_matrix;
        for (uint32_t i = 0; i < 9; i++)
            write32(m + 4 * i, i % 4 == 0 ? 16384 : 0);
        write16(screen + screen_fields::view_distance, 16 << 7);
        write16(player_car + player_car_layout::view_segment_number, 100);
        write8(screen + race_state_layout::clock_runs, 0xFF);
        write16(car_object() + player_car_object_layout::start_count, 0);
        for (uint32_t s = 0; s < 8; s++)
            place(s, 105, 0, 0, 0x300);
        write16(received(0) + link_record_layout::car_segment, 102);
    }

    // Seat s's car at segment `segment` and world (x, y, z) with the plain body.
    static void place(uint32_t seat, uint32_t segment, int32_t x, int32_t y, int32_t z)
    {
        uint8_t *r = received(seat);
        write16(r + link_record_layout::car_segment, segment);
        write32(r + link_record_layout::world_x, static_cast<uint32_t>(x));
        write32(r + link_record_layout::world_y, static_cast<uint32_t>(y));
        write32(r + link_record_layout::world_z, static_cast<uint32_t>(z));
        write16(r + link_record_layout::animation, body);
        write16(r + link_record_layout::palette, 0x20);
        write8(r + link_record_layout::entry_number, static_cast<uint8_t>(seat));
        write8(r + link_record_layout::car_model, 2);
    }
    // The race car objects of the group from the starter, in group order; the cars of an
    // earlier start are gone.
    std::vector<uint8_t *> start_cars()
    {
        for (uint8_t *old : started(race_car_draw_number))
            write8(old, 0);
        run_as(race_cars_start_number);
        race_cars_start();
        return started(race_car_draw_number);
    }
    uint8_t *car_of(uint32_t seat)
    {
        group({0, static_cast<uint8_t>(seat)});
        return start_cars()[1];
    }
    std::vector<sprite> draw(uint8_t *car)
    {
        current_object = car;
        race_car_draw();
        return drawn();
    }
};
