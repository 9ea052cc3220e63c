// A race screen for the traffic: the game's code list with made-up program addresses for the
// traffic's handlers (so that list entries name them), the stage lists, vehicle descriptions
// and traffic definitions written into the program image, a race group whose seats' road
// positions the test sets, the own car's hit box far from the traffic unless a test moves it,
// and the draw modes of cars and figures drawing no sprites, so that linked() counts the
// objects drawn.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "game/race/hit_checks.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/road/traffic.h"
#include "road_objects_fixture.h"

struct traffic_fixture : road_objects_fixture {
    static constexpr uint32_t lists = 0x180000;            // stage_road_object_lists
    static constexpr uint32_t shake_offsets = 0x180100;    // traffic_shake_frame_offsets
    static constexpr uint32_t animation_table = 0x190000;  // sprite_animations
    static constexpr uint32_t still_animation = 0x1A0000;  // duration 0: never advances
    static constexpr uint32_t walking_animation = 0x1A0100;  // duration 1, three frames, looping
    static constexpr uint32_t entries = 0x1B0000;          // stage s's list at + 0x100 s
    static constexpr uint32_t group = 0x20F800;            // the race group's record
    static constexpr uint32_t spawn_segments = 32;         // view distance 32 << 7
    static constexpr unsigned car_slot = 123;
    static constexpr uint32_t no_hit_segment = 5000;

    uint32_t next_data = 0x1C0000;

    void SetUp() override
    {
        road_objects_fixture::SetUp();
        name_code_addresses(132, 140);   // the handlers that list entries name

        image.bind("stage_road_object_lists", lists);
        for (uint32_t s = 0; s < 8; ++s) {
            image.put32(lists + 4 * s, entries + 0x100 * s);
            image.put16(entries + 0x100 * s, 0x8000);  // empty
        }
        // shake step k adds 0x10 + k
        for (uint32_t k = 1; k <= 20; ++k)
            image.put8(shake_offsets + k - 1, 0x10 + k);
        image.bind("traffic_shake_frame_offsets", shake_offsets);
        image.bind("sprite_animations", animation_table);
        image.put8(still_animation, 0);
        image.put_words(still_animation + 4, {0x1A0200, 0});
        image.put8(walking_animation, 1);
        image.put_words(walking_animation + 4, {0x1A0200, 0x1A0200, 0x1A0200, -1});
        for (uint32_t n : {10u, 11u, 389u, 600u})
            image.put32(animation_table + 4 * n, still_animation);
        for (uint32_t n : {357u, 12u})
            image.put32(animation_table + 4 * n, walking_animation);
        // cars (11) and figures (4, 5) are linked without entries
        for (uint32_t mode : {4u, 5u, 11u})
            image.put32(mode_jumps + 4 * mode, placements[no_placement]);

        write16(screen + screen_layout::view_distance, spawn_segments << 7);
        write16(screen + traffic_screen::spawn_distance, spawn_segments);  // as a spawner leaves it
        write8(work_ram(0x20E630), 2);  // difficulty
        write32(screen + race_state_layout::group_copy, group);
        write32(screen + race_state_layout::leader_race_copy, seat_link_records);
        write8(screen + 0xA3, 0);
        // the player car object, in a slot the traffic does not take, and its box
        write8(object_area() + object_area_layout::slot_use + car_slot, 0xFF);
        write8(slot(car_slot), object_layout::alive);
        write32(player_car + player_car_layout::object, work_ram_address(slot(car_slot)));
        const uint32_t box = screen_records[0] + hit_boxes_layout::list;
        write32(screen + hit_boxes_layout::own_box, box);
        move_box(no_hit_segment);
        write16(work_ram(box) + hit_box_layout::distance_min, static_cast<uint16_t>(-300));
        write16(work_ram(box) + hit_box_layout::distance_max, 300);
        write16(work_ram(box) + hit_box_layout::lateral_min, static_cast<uint16_t>(-100));
        write16(work_ram(box) + hit_box_layout::lateral_max, 100);
        race_group({{0, 100}});
        player_at(100, 100);
    }

    static void move_box(uint32_t segment)
    {
        uint8_t *b = work_ram(read32(screen + hit_boxes_layout::own_box));
        write16(b + hit_box_layout::segment, segment);
        write16(b + hit_box_layout::segment_end, segment + 4);
    }

    struct seat_at {
        uint8_t seat;
        uint16_t view_segment;
    };
    // The group's seats in their list order, with their road positions.
    static void race_group(std::initializer_list<seat_at> seats)
    {
        write8(work_ram(group) + link_record_layout::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t i = 0;
        for (const seat_at &s : seats) {
            write8(work_ram(group) + link_record_layout::group_seats + i++, s.seat);
            seat_position(s.seat, s.view_segment);
        }
    }
    static void seat_position(uint32_t seat, uint16_t view_segment)
    {
        write16(work_ram(seat_link_records + link_record_layout::size * seat + link_record_layout::view_segment),
                view_segment);
    }
    // Seat 0 is this screen's own: the view's segment and the player car's own.
    static void player_at(uint16_t view_segment, uint16_t car_segment)
    {
        seat_position(0, view_segment);
        write16(work_ram(seat_link_records) + link_record_layout::car_segment, car_segment);
    }

    uint32_t put(std::initializer_list<int64_t> halfwords)
    {
        const uint32_t at = next_data;
        image.put_halfwords(at, halfwords);
        next_data += 0x20;
        return at;
    }
    // A vehicle description: animation, palette, passing and hit sounds, weight, extents.
    uint32_t vehicle(uint16_t animation, uint8_t passing, uint8_t hit, std::array<int16_t, 4> extents = {-40, 40, -60, 60})
    {
        return put({animation, 0x0123, passing | hit << 8, 0x0456, extents[0], extents[1], extents[2], extents[3]});
    }
    // A traffic definition: vehicle, lateral scale, lateral position, speed.
    uint32_t definition(uint32_t vehicle_address, uint8_t scale, int16_t lateral, uint16_t speed)
    {
        return put({static_cast<uint16_t>(vehicle_address), static_cast<uint16_t>(vehicle_address >> 16), scale, lateral,
                    speed});
    }
    // A group definition: spacing, the members' definitions, 0, then the leader's definition.
    uint32_t group_definition(uint32_t spacing, std::initializer_list<uint32_t> members, uint32_t leader_vehicle,
                              uint16_t leader_speed)
    {
        const uint32_t at = next_data;
        image.put32(at, spacing);
        uint32_t p = at + 4;
        for (uint32_t m : members) {
            image.put32(p, m);
            p += 4;
        }
        image.put32(p, 0);
        image.put_halfwords(p + 4, {static_cast<uint16_t>(leader_vehicle), static_cast<uint16_t>(leader_vehicle >> 16),
                                    0, 0, leader_speed});
        next_data = (p + 16 + 0x1F) & ~0x1Fu;
        return at;
    }

    struct list_entry {
        int16_t position;
        uint16_t minimum_level;
        uint32_t function;  // by number: its made-up address goes into the entry
        uint16_t value;
        uint32_t parameter;
    };
    // Stage s's list, ended by an entry no base makes positive.
    void stage_list(uint32_t s, std::initializer_list<list_entry> list)
    {
        uint32_t at = entries + 0x100 * s;
        for (const list_entry &e : list) {
            image.put_halfwords(at, {e.position, e.minimum_level});
            image.put32(at + 4, code_address(e.function));
            image.put_halfwords(at + 8, {e.value, 0});
            image.put32(at + 12, e.parameter);
            at += 16;
        }
        image.put16(at, 0x8000);
    }
    static uint32_t list_address(uint32_t s, uint32_t k) { return entries + 0x100 * s + 16 * k; }

    static uint8_t live() { return read8(screen + traffic_screen::live_count); }
    static void set_live(uint8_t n) { write8(screen + traffic_screen::live_count, n); }

    // An object of the function number at a road position with a definition, current.
    static uint8_t *traffic(uint32_t function, int16_t position, uint32_t definition_address, uint16_t value = 0)
    {
        uint8_t *t = start_object();
        write32(t + object_layout::handler, function);
        write16(t + traffic_layout::position, static_cast<uint16_t>(position));
        write32(t + traffic_layout::definition, definition_address);
        write16(t + traffic_layout::segments_to_stop, value);
        write8(screen + traffic_screen::live_count, read8(screen + traffic_screen::live_count) + 1u);
        current_object = t;
        return t;
    }

    uint8_t *spawner = nullptr;
    // The spawner started and its set-up step run.
    void start_spawner()
    {
        spawner = start_object();
        write32(spawner + object_layout::handler, 132);
        step();
    }
    static void zones(std::initializer_list<uint16_t> bounds, uint16_t count)
    {
        uint8_t *z = screen + traffic_screen::view_zones;
        write16(z, count);
        uint32_t k = 0;
        for (uint16_t b : bounds)
            write16(z + 2 + 2 * k++, b);
    }
    static bool alive(const uint8_t *t) { return read8(t) & object_layout::alive; }
    static int16_t position_of(const uint8_t *t) { return read16s(t + traffic_layout::position); }
};
