// The built road seen through the screen's camera: one projection record a segment ahead of
// the camera, the camera matrix in the player car, the crest list behind which hills hide the
// road; and the game's fixed-point angle routines (12-bit angles, 14 fraction bits).
#pragma once

#include <cstdint>

// Game data read by its program address: one byte a segment index, 0 where the segment takes
// the previous segment's projection.
constexpr uint32_t segment_projection_pattern_address = 0x10509;
constexpr uint32_t segment_projection_pattern_size = 128;

// The arctangent table holds ratios 0..1024.
constexpr uint32_t arctangent_top = 1024;

int32_t sine(uint32_t angle);
int32_t cosine(uint32_t angle);

void player_car_project_road();
void note_road_crest(int32_t row, uint32_t layer);

void rotate_offset(int32_t a, uint32_t x, uint32_t i, int32_t *p, int32_t *o);
uint32_t vector_angle(int32_t a, int32_t b, int32_t c, int32_t d);
void vector_angles(int32_t a, int32_t b, int32_t c, int32_t d, int32_t *h, int32_t *e);
void angles_to_offset(uint32_t pitch, uint32_t yaw, int32_t length, int32_t *x, int32_t *y,
                      int32_t *z);
