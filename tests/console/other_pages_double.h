// Stand-ins for the pages that another change fills (STEERING, INPUT TEST, SET UP WHEEL,
// CONTROLS and the network pages): each counts its calls and keeps the actions it was given,
// so that the menus' frame can be seen to hand every page its frame.
#pragma once

#include <cstdint>

struct other_page_calls {
    int steering, input_test, wheel_setup, controls, network, name, rooms, room;
    uint32_t last_actions;
};
extern other_page_calls other_pages;
