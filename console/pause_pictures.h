// The words over a frozen picture, while the host's pause menu runs or a LAN player is not
// heard: overlay sprite lists in a buffer of the host's, in the console's text entry format
// with screen 1's size bits and the picture's 320 columns, closed by an end entry. The host's
// calls are console_pause_sprites and console_network_wait_sprites (console/console_host.h).
#pragma once

#include <cstdint>

// Pause menu lines, as the host's pause loop counts them.
enum : int32_t {
    pause_continue = 0,
    pause_restart = 1,
    pause_quit_game = 2,
};

constexpr uint32_t overlay_end_word = 0xC000;  // word 0 of the end entry

// Appends a line centred on the 320 columns, letters of 8 x scale pixels, each while the
// buffer still holds it and the end entry after it; returns the offset after the last.
uint32_t pause_line(uint8_t *buffer, uint32_t offset, uint32_t length, int32_t y, int32_t scale, uint32_t colour,
                    const char *text);
