// The two I/O chips (one per seat) with the first chip's analog converter.
#pragma once

#include <cstdint>

// Index of a port's byte in zeb_board.io_inputs (ports 0, 1, 2 and 4).
constexpr int zeb_io_input_slot(unsigned port) { return port == 4 ? 3 : port <= 2 ? int(port) : -1; }

uint8_t zeb_io_read(unsigned chip, uint32_t offset);
void zeb_io_write(unsigned chip, uint32_t offset, uint8_t value);
void zeb_io_reset();
// Bit 1 of the screen's chip control register: the video's screen enable.
bool zeb_display_enabled(unsigned screen);
// What an output on a port does beyond its latch.
void io_port_output(unsigned chip, unsigned port, uint8_t value);
