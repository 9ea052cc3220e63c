// A race screen for the race car's companions: the game's code list with made-up program
// addresses for the actors' handlers (so that actor lists name them), a race car object in a
// slot of its own with the screen's own race copy, the player car object in the last slot,
// draw mode 0 linking without entries (so that linked() counts the objects drawn), and the
// companions as the race car start leaves them.
#pragma once

#include <cstdint>

#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_state.h"
#include "game/road/riders.h"
#include "road_objects_fixture.h"

struct race_car_fixture : road_objects_fixture {
    static constexpr unsigned car_slot = 100;
    static constexpr unsigned player_car_slot = 123;

    uint8_t *car = nullptr;

    void SetUp() override
    {
        road_objects_fixture::SetUp();
        name_code_addresses(141, 154);
        image.put32(mode_jumps, placements[no_placement]);
        car = taken_slot(car_slot);
        write32(car + race_car_layout::race_copy, race_copy);
        write32(player_car + player_car_layout::object, work_ram_address(taken_slot(player_car_slot)));
    }

    static uint8_t *taken_slot(unsigned i)
    {
        write8(object_area() + object_area_layout::slot_use + i, 0xFF);
        write8(slot(i), object_layout::alive);
        return slot(i);
    }
    static uint8_t *copy() { return work_ram(race_copy); }
    static void place_of(uint32_t seat, uint8_t place)
    {
        write8(screen + race_state_layout::seat_places + seat, place);
    }
    static void player_car_state(uint8_t state)
    {
        write8(work_ram(read32(player_car + player_car_layout::object)) + player_car_object_layout::state, state);
    }

    // A driver or passenger (144) or a gesture (145) of the car, current.
    uint8_t *companion(uint32_t number, uint8_t rider, uint8_t value, uint8_t seat = 0) const
    {
        uint8_t *o = start_object();
        write32(o + object_layout::handler, number);
        write8(o + rider_layout::rider, rider);
        write8(o + rider_layout::occupant, value);
        write8(o + rider_layout::seat, seat);
        write16(o + rider_layout::car, work_ram_address(car) & 0xFFFF);
        current_object = o;
        return o;
    }
};
