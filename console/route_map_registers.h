// The game's route map as the route screens (the REVERSE route select and the side map) set it
// up: the register shadows of the current screen by entry 0-15 (route_map_register_sets), the
// mark that has the video take them all again, the map's background and the car marker's zoom.
#pragma once

#include <cstdint>

constexpr uint16_t route_map_car_zoom = 0x50;

uint32_t route_map_register_address(uint32_t entry);
void route_map_put(uint32_t entry, int32_t value);   // the shadow's halfword
void route_map_registers_changed();
// The route map's background for the current screen and half (0 or 1): the set-up record at
// its fixed place, the map's palette and the sea's colour.
void route_map_background(uint32_t half, uint16_t sea);
