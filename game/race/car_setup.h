// The player car's set-up for a race (gears, torque curves, handling, roadside surfaces) and
// the controls it reads each frame: the seat's pedals and wheel, or the demo's own driving.
#pragma once

void player_car_load_gears();
void player_car_build_torque_curves();
void player_car_next_surfaces();
void player_car_read_controls();
