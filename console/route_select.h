// The REVERSE route select on screen 1: the game's whole route map with the ten goal stages as
// places, a car marker gliding between them, the title and the marked goal's name.
#pragma once

#include <cstdint>

#include "console/route_screens.h"

constexpr uint32_t route_goal_count = 10;

struct pick_record {
    uint32_t running;
    uint32_t frame;           // frames run since the start; 0: the set-up is to come
    uint32_t goal;            // marked goal 0-9 (stage 21 + goal), kept for the next select
    int32_t scroll;
    int32_t marker_x, marker_y;
    int32_t glide_x, glide_y;  // where the glide under way started
    int32_t glide_left;
    int32_t glide_length;
    uint32_t car;             // car model 0-7
    uint32_t result;          // 0 none yet, 1 accepted, 2 back
};
extern pick_record pick;

struct goal_place {
    int16_t x, y;
};
// Goals 0-4 the right column from the bottom up, 5-9 the left column from the top down.
constexpr goal_place goal_places[route_goal_count] = {
    {780, 191}, {791, 150}, {802, 109}, {813, 68}, {824, 27},
    {307, 27},  {297, 68},  {285, 109}, {274, 150}, {264, 191},
};
constexpr const char *goal_names[route_goal_count] = {
    "AUSTRALIA", "HONGKONG", "JAPAN", "CHINA", "RUSSIA",
    "NORTHERN EUROPE", "SWITZERLAND", "ATLANTIC OCEAN", "SPAIN", "KENYA",
};

void console_route_select_start(uint32_t car);
uint32_t console_route_select_goal();
// One frame of the select (menu action bits as the host's menu_actions): 0 while it shows,
// then once the result, 1 accepted or 2 back.
uint32_t console_route_select_frame(uint32_t actions);
void map_scroll(int32_t x);
void route_select_car_update();   // console object 4
