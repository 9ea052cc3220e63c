// Player car physics: once a frame the pedals and the car's torque give a force, the engine
// turns it into speed and revs, steering and the road's curve a lateral rate (sliding beyond
// the grip limit), and the forward part of the movement carries the car along the ring's
// segments; road edges and roadside surfaces slow it and set its wheel effects.
#pragma once

#include <cstdint>

#include "game/engine/cabinet_inputs.h"

// Segments and handling records are board addresses; distances and lengths leave shifted
// right by 8 (1/128 segment), as the view placement takes them.
void player_car_drive(uint32_t *segment, uint32_t *next, int32_t *lateral, int32_t *distance,
                      int32_t *length);
int32_t player_car_road_drag(int32_t drag, int32_t lateral, int32_t half_width,
                             int32_t car_half_width, uint32_t handling);
void player_car_engine(int32_t slope, int32_t drive, int32_t brake_force, uint32_t handling,
                       uint32_t limit_byte);
void player_car_engine_grip(int32_t force, int32_t speed_limit, uint32_t limit_byte);
void player_car_engine_wheelspin(int32_t force, int32_t speed_limit, uint32_t limit_byte);
void player_car_world_position(uint32_t segment, uint32_t next, int32_t lateral,
                               int32_t distance, int32_t length);
void player_car_place_view(uint32_t segment, uint32_t next, int32_t lateral, int32_t distance,
                           int32_t length);

// The road drag's outcomes: the seat's steering reaction and off-road noise, and a wheel's
// effect from a band of the roadside surface under it (side 1 or 2, inner or outer).
void player_car_off_road_shake();
void wheel_effect_1_surface_2_outer(uint32_t side_2);
void wheel_effect_1_surface_2_inner(uint32_t side_2);
void wheel_effect_1_surface_1_outer(uint32_t side_1);
void wheel_effect_1_surface_1_inner(uint32_t side_1);
void wheel_effect_2_surface_1_outer(uint32_t side_1);
void wheel_effect_2_surface_1_inner(uint32_t side_1);
void wheel_effect_2_surface_2_outer(uint32_t side_2);
void wheel_effect_2_surface_2_inner(uint32_t side_2);

// A segment's length under the car is nominally 0x8000, longer or shorter with the lateral
// position on a curve; never below this, since the car steps through segments by it and the
// positions between segments divide by it.
constexpr int32_t segment_length_least = 256;
