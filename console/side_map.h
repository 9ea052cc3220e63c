// The side map on screen 2: while screen 1 races alone, a close-up of the game's route map on
// which a car marker follows screen 1's progress along its route, the map scrolling under it
// and a sign standing at each stage end passed.
#pragma once

#include <cstdint>

#include "console/route_screens.h"

constexpr uint32_t side_sign_most = 6;

struct side_record {
    uint8_t shown;
    int32_t half;              // the half of the world map shown, 0 or 1
    int32_t progress;          // in 1/256 route steps
    int32_t scroll_x, scroll_y;  // the scroll last written; x -1 after a set-up forces a write
    int32_t map_x, map_y;      // the map object's place, where the signs are measured from
    int32_t car_x, car_y;
    uint8_t car_direction;     // the marker's frame: 12, 6, 4 or 9
    int32_t signs_found;
    int32_t sign_x[side_sign_most];
    int32_t sign_y[side_sign_most];
    int32_t signs_started;
    uint32_t map_object;       // board address of the map object
};
extern side_record side;

struct route_leg {
    uint8_t kind, steps, slope;
};
constexpr uint32_t route_leg_count = 11;
// Leg 2k is driven in stage level k, leg 2k + 1 on the fork road after it, leg 10 to the goal.
constexpr route_leg legs[route_leg_count] = {
    {0, 22, 4}, {1, 6, 8}, {1, 11, 5}, {2, 10, 4}, {3, 15, 7}, {2, 10, 4},
    {3, 15, 7}, {2, 10, 4}, {3, 15, 7}, {2, 10, 4}, {3, 15, 7},
};

void console_side_map_car(int32_t &x, int32_t &y);
void side_map_update();        // console object 5: only carries the map's place
void side_map_car_update();    // console object 6
void side_map_sign_update();   // console object 7
