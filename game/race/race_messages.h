// The race HUD's messages, among them the time left with its rolling digits.
#pragma once

#include <cstdint>

// Three rolling digits on the current object (its +0x80..+0x97), and one step of them showing
// a BCD value.
void time_digits_start();
void time_digits_draw(uint32_t bcd);
