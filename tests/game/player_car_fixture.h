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
#include "support/player_car_tables.h"
#include "support/race_fixture.h"

#include <cstring>
#include <initializer_list>
#include <vector>

struct player_car_fixture : race_fixture {
    static constexpr uint32_t own_record = 0x20FB00;
    static constexpr uint32_t own_copy = 0x20FC00;
    static constexpr uint32_t model = 2;
    static constexpr uint32_t crash_animation_frames = player_car_tables::crash_animation_frames;
    static constexpr uint16_t steer_animation = player_car_tables::steer_animation(model);
    static constexpr uint16_t arrival_animation = player_car_tables::arrival_animation(model);
    static constexpr uint8_t time_up_brake = player_car_tables::time_up_brake(2 * model);
    static constexpr uint16_t far_depth = player_car_tables::far_depth;
    static constexpr int16_t grid_lateral = player_car_tables::grid_lateral;
    static constexpr uint32_t grid_segment = 16 + 3;

    static constexpr uint32_t tables = player_car_tables::tables;
    static constexpr uint32_t crash_physics = player_car_tables::crash_physics;
    static constexpr uint32_t course = 0x132000;
    static constexpr uint32_t animations = player_car_tables::animations;
    static constexpr uint32_t animation_records = player_car_tables::animation_records;
    static constexpr uint32_t dj_texts = player_car_tables::dj_texts;

    player_car_fixture()
    {
        clear_objects();
        uint8_t *area = screen - object_area_below;
        write8(area + object_area_layout::slot_use + 123, 0xFF);  // the car's slot
        std::memset(current_object, 0, 256);
        write8(current_object, object_layout::alive);
        write32(current_object + object_layout::handler, player_car_number);
        player_car_tables::build(image);
        set_up_course();
        set_up_link();
    }

    void set_up_course()
    {
        bind({{"stage_courses", course}});
        put32(course, course + 0x10);
        course_writer w{*this, course + 0x10};
        w.road_start(2, 5);
        w.piece(3000, 0, 0, 4, 0);
        w.end();
        player_car_tables::put_perspective(image);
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
    static uint32_t crash_entry_address(uint32_t k) { return player_car_tables::crash_entry_address(k); }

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
