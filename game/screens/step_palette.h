// Palette step lists: objects that cycle their colours walk a list of palette numbers in the
// game data, one entry a step, the list's own jumps making it loop.
#pragma once

#include <cstdint>

// The object field that holds the board address of the next entry (u32).
constexpr uint32_t palette_step_next = 0x18;

// A run of i16 palette numbers; a negative entry is a jump: its value is added to the address
// just after it, and the entry found there is taken instead.
void step_palette();
