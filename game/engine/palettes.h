// Colours of each screen's palette RAM: palette lists queued for the next vertical blank on
// screen 2's turn, and palette fade objects that move 16 colours a step at a time from a
// source to a target palette.
#pragma once

#include <cstdint>

void queue_palette_list(uint32_t list);

uint8_t *start_palette_fade(uint32_t groups, uint32_t period, uint32_t source, uint32_t target, uint32_t offset);
void start_palette_fades(uint32_t list);
void road_surface_fade_back(uint32_t list);
void race_background_fade_palettes(uint32_t list);
