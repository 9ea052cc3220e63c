// What the route screens' stand-ins answer.
#pragma once

#include <cstdint>

extern bool route_select_runs;
extern bool side_map_runs;
// What the side map's frame answers, and whether it was last asked with the map wanted (-1: not
// asked).
extern int32_t side_map_answer;
extern int32_t side_map_asked;
