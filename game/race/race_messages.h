// The race messages of the HUD: the start countdown, the time left with its rolling digits, the
// extended-time message, the goal, the race result and the checkpoint board.
#pragma once

#include <cstdint>

// Rolling digits on the current object: three digit records at +0x80 (units), +0x88 and +0x90.
void time_digits_start();
// Shows a packed BCD value with the digits, leading zeros blank.
void time_digits_draw(uint32_t bcd);
