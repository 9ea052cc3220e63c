// The second road at a fork. The road surface layer draws one road only, so the branch the
// camera does not follow is drawn with sprites: a strip of road pieces that leaves the main
// road along a cosine curve and fades into the distance over 40 segments, written straight
// into the screen's sprite list every step, a batch of rows for each segment it crosses.
#pragma once

#include <cstdint>

// The branch's slot.
namespace fork_branch_layout {
constexpr uint32_t state = 0x0C;
constexpr uint32_t fork = 0x1C;          // u16 road position of the fork, from the stream
constexpr uint32_t first_segment = 0x56; // u16
constexpr uint32_t last_segment = 0x58;  // u16
constexpr uint32_t direction = 0x80;     // s32: -1 the right branch, +1 the left
}  // namespace fork_branch_layout

enum : uint8_t { fork_branch_starting = 0, fork_branch_drawing = 1 };

constexpr uint32_t fork_branch_segments = 40;
// The sideways bounds of the strip, before the wide-screen columns.
constexpr int32_t fork_branch_x_bound = 640;
// Rows at and below this one are not the branch's.
constexpr int32_t fork_branch_lowest_row = 2;
constexpr int32_t fork_branch_largest_scale = 8184;

void fork_branch_start_right();   // 141
void fork_branch_start_left();    // 142
void fork_branch_draw();          // 143

// The words of the piece's sprite entries that every row shares: word 0 its flags and anchors,
// 1 and 2 its source and destination heights, 3 the screen and bank bits (the width is the
// row's), 6 its data address and 7 the stage's colour; words 4 and 5 are the row's.
void fork_branch_sprite(uint16_t (&words)[8]);
