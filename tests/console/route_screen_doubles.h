// What the route screens' stand-ins answer.
#pragma once

extern bool route_select_runs;
extern bool side_map_runs;
