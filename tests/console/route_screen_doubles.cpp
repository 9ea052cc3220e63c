// Stand-ins for the route screens, which the console does not build yet: settable answers.
#include "route_screen_doubles.h"

#include "console/route_screens.h"

bool route_select_runs = false;
bool side_map_runs = false;
int32_t side_map_answer = 0;
int32_t side_map_asked = -1;

bool console_route_select_running() { return route_select_runs; }
bool console_side_map_running() { return side_map_runs; }

bool console_routes_frame(uint8_t, uint32_t) { return false; }
int32_t console_side_map_frame(bool wanted)
{
    side_map_asked = wanted ? 1 : 0;
    return side_map_answer;
}
