// The route screens as the rest of the console calls them: the route screens' frame of the
// front end, the REVERSE route select and the side map on screen 2.
#pragma once

#include <cstdint>

// The routes' work on screen 1 before the menus: true while a route screen takes the frame.
bool console_routes_frame(uint8_t mode, uint32_t actions);
bool console_route_select_running();
// Screen 2's side map: 0 not shown, 1 shown this step, 2 ended (the screen goes back to mode 1).
int32_t console_side_map_frame(bool wanted);
bool console_side_map_running();
