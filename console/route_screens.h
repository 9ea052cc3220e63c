// The route screens' state as the rest of the console asks it: the REVERSE route select and
// the side map on screen 2.
#pragma once

bool console_route_select_running();
bool console_side_map_running();
