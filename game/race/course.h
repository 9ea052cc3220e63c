// Course building: each screen's road is built a segment at a time into its ring of 128
// segments, 104 segments ahead of the car's view, from the course commands of the stage
// streams; at each stage end the builder waits until the race rules have chosen the branch.
#pragma once

#include <cstdint>

// Game data read by its program address: 1 KB of zeros.
constexpr uint32_t zero_block_address = 0x100800;

// The current screen's ring position as a board address (the screen's 64 KB bank with the
// low half of the segment's work RAM address), and the segment n on from a segment's address,
// round the ring either way.
uint32_t road_ring_address(uint32_t position);
uint32_t road_ring_step(uint32_t address, int32_t segments);

void original_player_car_start_course();
void player_car_start_course();  // the console's in the enhanced program, the game's in the arcade program
// The start of the course from the given course stream (the start stage's in the game's own).
void player_car_start_course_from(uint32_t stream);
bool player_car_build_segment(uint32_t mask);
void player_car_extend_course();
