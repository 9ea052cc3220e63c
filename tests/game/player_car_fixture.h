// A race for the player car object on synthetic game data: a straight four-lane course of
// road 5, car model 2 with one gear and no torque (it stands unless a test gives it speed), a
// handling record whose limits stay out of the way, one crash physics record with 32 crash
// entries told apart by their index, grid lists by group size, the view defaults, and a race
// group of one, screen 1's seat 0, which handles the group. Race copies are the received
// records; exchange() gives the own record back as a stand-alone machine receives it.
#pragma once

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/race/link_record.h"
#include "game/race/player_car.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/race_fixture.h"

#include <cstring>
#include <initializer_list>
#include <vector>

struct player_car_fixture : race_fixture {
    static constexpr uint32_t own_record = 0x20FB00;
    static constexpr uint32_t own_copy = 0x20FC00;
    static constexpr uint32_t model = 2;
    // crash entry k: animations 100 + k and 200 + k, speed loss 16 k, pushes 10 + k and
    // -(10 + k), no vertical speed, sounds 60 + k now and 80 + k later, hit speed loss
    // 256 + 128 k; a crash animation runs 20 frames, every other animation 2, then holds
    static constexpr uint32_t crash_animation_frames = 20;
    static constexpr uint16_t steer_animation = 300 + model;
    static constexpr uint16_t arrival_animation = 500 + model;
    static constexpr uint8_t time_up_brake = 0x60 + 2 * model;
    static constexpr uint16_t far_depth = 0x1000;  // 32 segments; +0x10 a car in the list
    static constexpr int16_t grid_lateral = -120;
    static constexpr uint32_t grid_segment = 16 + 3;

    static constexpr uint32_t tables = 0x130000;
    static constexpr uint32_t crash_physics = 0x131000;
    static constexpr uint32_t course = 0x132000;
    static constexpr uint32_t animations = 0x140000;
    static constexpr uint32_t animation_records = 0x13F000;
    static constexpr uint32_t far_depths = 0x137000;
    static constexpr uint32_t grid_places = 0x138000;
    static constexpr uint32_t dj_texts = 0x139000;

    player_car_fixture()
    {
        clear_objects();
        uint8_t *area = screen - object_area_below;
        write8(area + object_area_layout::slot_use + 123, 0xFF);  // the car's slot
        std::memset(current_object, 0, 256);
        write8(current_object, object_layout::alive);
        write32(current_object + object_layout::handler, player_car_number);

        uint32_t at = tables;
        const auto table = [&](const char *name, uint32_t size) {
            bind({{name, at}});
            const uint32_t start = at;
            at += (size + 15) & ~15u;
            return start;
        };
        const uint32_t view = table("screen_view_defaults", 12);
        const uint32_t far_list = far_depths;
        for (uint32_t cars = 0; cars <= 8; cars++)
            put16(far_list + 2 * cars, far_depth + 0x10 * cars);
        image.put32(view, far_list);
        image.put_halfwords(view + 4, {256, 0, 100, 0});
        const uint32_t pitch_bases = table("model_view_pitch_bases", 16);
        const uint32_t palettes = table("player_car_palettes", 16);
        const uint32_t weights = table("car_weights", 16);
        const uint32_t steer = table("player_car_steer_animations", 16);
        const uint32_t wheelspin = table("player_car_wheelspin_animations", 16);
        const uint32_t arrival = table("player_car_arrival_animations", 16);
        const uint32_t engine = table("car_model_engine_samples", 8);
        for (uint32_t m = 0; m < 8; m++) {
            put16(pitch_bases + 2 * m, 256);
            put16(palettes + 2 * m, 0x40 + m);
            put16(weights + 2 * m, 100 + 50 * m);
            put16(steer + 2 * m, 300 + m);
            put16(wheelspin + 2 * m, 400 + m);
            put16(arrival + 2 * m, 500 + m);
            put8(engine + m, 0x30 + m);
        }
        const uint32_t brakes = table("player_car_time_up_brakes", 16);
        for (uint32_t k = 0; k < 16; k++)
            put8(brakes + k, 0x60 + k);
        const uint32_t frames = table("steer_frames_by_steering", 256);
        for (uint32_t i = 0; i < 256; i++)
            put8(frames + i, i / 16);
        const uint32_t high = table("player_car_skid_animations_wheel_high", 512);
        const uint32_t low = table("player_car_skid_animations_wheel_low", 512);
        for (uint32_t i = 0; i < 256; i++) {
            put16(high + 2 * i, 0x1000 + i);
            put16(low + 2 * i, 0x2000 + i);
        }
        const uint32_t place_offsets = table("crash_place_offsets", 16);
        for (uint32_t p = 0; p < 8; p++)
            put16(place_offsets + 2 * p, 16 * p);
        const uint32_t stops = table("goal_stops", 48);
        image.put_halfwords(stops, {3, 40, 0x800});
        // the grid: group size n, place p: segment offset n + p, lateral -120 + 60 p
        const uint32_t grid_segments = table("grid_segment_lists", 32);
        const uint32_t grid_laterals = table("grid_road_place_lists", 32);
        for (uint32_t n = 1; n <= 8; n++) {
            const uint32_t segments = grid_places + 0x100 * n, laterals = segments + 0x40;
            put32(grid_segments + 4 * (n - 1), segments);
            put32(grid_laterals + 4 * (n - 1), laterals);
            for (uint32_t p = 0; p < 8; p++) {
                put16(segments + 2 * p, (n + 2) + p);
                put32(laterals + 4 * p, static_cast<uint32_t>(grid_lateral + 60 * static_cast<int32_t>(p)));
            }
        }
        // DJ message n: its text at dj_texts + 16 n, sound 100 + n
        const uint32_t messages = table("dj_messages", 4 * 64);
        for (uint32_t n = 0; n < 64; n++)
            put32(messages + 4 * n, (100 + n) << 24 | (dj_texts + 16 * n));
        const uint32_t crash_table = table("car_crash_physics", 32);
        for (uint32_t m = 0; m < 8; m++)
            put32(crash_table + 4 * m, crash_physics);
        image.put_halfwords(crash_physics, {0, 256, 256, 0});
        for (uint32_t k = 0; k < 32; k++)
            image.put_halfwords(crash_physics + 8 + 16 * k,
                                {100 + k, 200 + k, 16 * k, 10 + k, -(10 + static_cast<int32_t>(k)), 0,
                                 (60 + k) | (80 + k) << 8, 256 + 128 * k});
        // every animation number has a record: the crash animations (100-231) run 20 frames
        bind({{"sprite_animations", animations}});
        image.put_bytes(animation_records, {crash_animation_frames});
        image.put_words(animation_records + 4, {animation_records + 0x40, 0});
        image.put_bytes(animation_records + 0x80, {2});
        image.put_words(animation_records + 0x84, {animation_records + 0x40, 0});
        for (uint32_t n = 0; n < 0x2200; n++)
            put32(animations + 4 * n, n >= 100 && n < 232 ? animation_records : animation_records + 0x80);

        set_up_car_data(at);
        set_up_course();
        set_up_link();
    }

    void set_up_car_data(uint32_t at)
    {
        const uint32_t handling = at, steering_table = at + 0x40, gears = at + 0x80, torque = at + 0xA0;
        const uint32_t surfaces = at + 0xC0, surface_lists = at + 0x100, noises = at + 0x140;
        const uint32_t gas_curve = at + 0x200, brake_curve = at + 0x300;
        put32(handling + handling_layout::steering_table, steering_table);
        put32(handling + handling_layout::off_road_drag, 16);
        put32(handling + handling_layout::spin_force, 100000);
        put32(handling + handling_layout::grip_force, 100000);
        put16(handling + handling_layout::half_width, 100);
        put32(handling + handling_layout::slip_limit, 0x7FFFFFFF);
        image.put_bytes(gears, {0, 0xFF});
        image.put_halfwords(torque, {0, 0, 0x8000 | 256, 0});
        image.put_halfwords(surfaces, {0x8000 | 0x7000, 0xFFFF, 0xFFFF, 0});
        image.put_halfwords(surfaces + 8, {0x8000 | 0x7000, 0, 0, 0});
        put32(surface_lists + 8 * 5, surfaces);
        put32(surface_lists + 8 * 5 + 4, surfaces + 8);
        const uint32_t lists = at + 0x180;
        for (uint32_t k = 0; k < 16; k++) {
            put32(lists + 4 * k, gears);
            put32(lists + 0x40 + 4 * k, torque);
        }
        for (uint32_t m = 0; m < 8; m++)
            put32(lists + 0x80 + 4 * m, handling);
        for (uint32_t m = 0; m < 8; m++) {
            put8(noises + m, 0x40 + m);
            put8(noises + 8 + m, 0x50 + m);
            put8(noises + 16 + m, 0x60 + m);
        }
        bind({{"car_gear_lists", lists},
              {"car_torque_curves", lists + 0x40},
              {"car_handlings", lists + 0x80},
              {"stage_roadside_surface_lists", surface_lists},
              {"car_skid_noises", noises},
              {"car_model_off_road_noises", noises + 8},
              {"car_model_off_road_shakes", noises + 16},
              {"gas_pedal_curve", gas_curve},
              {"brake_pedal_curve", brake_curve}});
        image.put_halfwords(0x126BC + 8 * model, {-64, 64, -100, 100});
    }

    void set_up_course()
    {
        bind({{"stage_courses", course}});
        put32(course, course + 0x10);
        course_writer w{*this, course + 0x10};
        w.road_start(2, 5);
        w.piece(3000, 0, 0, 4, 0);
        w.end();
        constexpr uint32_t scales = 0x1A0000, layers = 0x1A8000;
        for (uint32_t d = 0; d < 0x1000; d++) {
            put16(scales + 2 * d, 4096);
            put16(layers + 2 * d, 10);
        }
        bind({{"perspective_scales", scales}, {"depth_layers_by_depth", layers}});
        for (uint32_t i = 0; i < 128; i++)
            put8(0x10509 + i, 1);
    }

    void set_up_link()
    {
        constexpr uint32_t offsets = 0x1B0000;
        for (uint32_t s = 0; s < 9; s++)
            put32(offsets + 4 * s, seat_link_records - race_copies_base + link_record_layout::size * s);
        bind({{"race_copy_offsets", offsets}});
        write32(screen + screen_fields::own_race_copy, own_copy);
        write32(screen + screen_fields::own_link_record, own_record);
        write32(screen + race_state_layout::group_copy, own_copy);
        write8(screen + race_state_layout::is_handling_seat, 0xFF);
        group({0});
        write8(player_car + player_car_layout::car_model, model);
        write8(work_ram(own_record) + link_record_layout::car_model, model);
        exchange();
    }

    // The group in place order, in the own record (this seat handles the group); the places
    // follow it.
    void group(std::initializer_list<uint8_t> seats)
    {
        uint8_t *r = work_ram(own_record);
        write8(r + link_record_layout::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t p = 0;
        for (uint8_t s : seats) {
            write8(r + link_record_layout::group_seats + p, s);
            write8(screen + race_state_layout::seat_places + s, p);
            p++;
        }
        exchange();
    }

    static void exchange() { std::memcpy(work_ram(own_copy), work_ram(own_record), link_record_layout::size); }
    static void frame()
    {
        player_car_update();
        exchange();
    }
    static void frames(uint32_t n)
    {
        for (uint32_t i = 0; i < n; i++)
            frame();
    }
    static uint8_t *car() { return current_object; }
    static uint8_t *link() { return work_ram(own_record); }
    static uint8_t state() { return read8(car() + player_car_object_layout::state); }
    static uint8_t step() { return read8(car() + player_car_object_layout::step); }
    static bool flag(uint8_t bit) { return read8(car() + player_car_object_layout::flags) & bit; }
    static uint32_t crash_entry_address(uint32_t k) { return crash_physics + 8 + 16 * k; }

    // Starts the race (its first frame) and puts the car into the race state.
    static void to_race()
    {
        frame();
        write8(car() + player_car_object_layout::state, player_car_object_layout::state_race);
    }

    static std::vector<uint8_t> sounds() { return queued_sounds(); }
    static std::vector<uint32_t> started() { return started_objects(); }
    // A hit of that kind found last frame.
    static void hit(uint8_t kind)
    {
        write8(car() + player_car_object_layout::flags, read8(car() + player_car_object_layout::flags) | player_car_object_layout::hit);
        write8(car() + player_car_object_layout::hit_kind, kind);
    }
};
