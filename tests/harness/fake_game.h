// A small stand-in for the game, for the board harness: a boot task and a second task that
// echo their seat's inputs into work RAM each frame, swapped by a vertical-blank handler.
#pragma once

#include <cstdint>

// Installs the fake game's code list and sets up the interrupt controller as its boot does;
// the fake game's entry does it first.
void fake_game_install();

// Where each seat's echo lands in work RAM (seat 0 screen 1, seat 1 screen 2).
constexpr uint32_t fake_game_echo[2] = {0x208100, 0x218100};
// Offsets in an echo: ports 0, 1, 2, 4, 5 of the seat's I/O chip, then its three analog
// channels (wheel, gas, brake), a step count (32-bit), the world variable 0x20E022 and the
// board frame's low byte.
constexpr uint32_t fake_echo_ports = 0;
constexpr uint32_t fake_echo_analog = 5;
constexpr uint32_t fake_echo_steps = 8;
constexpr uint32_t fake_echo_world = 12;
constexpr uint32_t fake_echo_frame = 13;
// Palette entry 0 of each screen: the background colour each seat's step paints.
constexpr uint32_t fake_game_palette[2] = {0x600000, 0x680000};
