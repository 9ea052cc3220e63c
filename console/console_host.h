// What the host asks of the console layer and tells it, once a frame or on demand. The host
// never looks into the console's records; everything it needs goes through these calls.
#pragma once

#include <cstdint>

// Start-up.
void console_attach();
void console_ghost_folder(const char *folder);
// The category (0 music, 1 effects, 2 voice, 3 never scaled) of a PCM sample start address.
uint32_t console_sample_category(uint32_t sample_start);

// Wide screen and the two screens.
bool console_both_screens();
int32_t console_wide_in_effect();
void console_set_screen_wide(int32_t kind);
int32_t console_wide_shown_width(int32_t kind);
void console_set_sides();

// Volumes: FM gain and the four PCM category gains (256 = unity).
void console_sound_gains(double *fm_gain, int32_t gains[4]);

// Menu actions (bits 0-6 of menu_actions, newly pressed) and the EXIT request.
void console_actions(uint32_t bits);
bool console_quit_requested();

// Pause, restart and quit.
bool console_can_pause();
bool console_can_restart();
void console_restart_game();
void console_quit_game();
// Overlay sprite lists drawn over frozen pictures; each returns the list's length in bytes.
uint32_t console_pause_sprites(uint8_t *buffer, uint32_t capacity, int32_t chosen);
uint32_t console_network_wait_sprites(uint8_t *buffer, uint32_t capacity);

// LAN play: one tick a call, and whether a seat of the race is not heard.
void console_network_frame();
bool console_network_waiting();

// Seats: force-feedback hint, the car radio's buttons (rewritten in place), CLASSIC joining.
bool console_tyres_sliding(int32_t seat);
void console_radio_buttons(int32_t seat, uint8_t *music, uint8_t *song_back, uint8_t *song_next);
bool console_right_seat_joins();

// The CONTROLS page, where the host binds keys and buttons.
int32_t console_controls_player();
int32_t console_controls_waiting();
void console_controls_bound();
bool console_controls_defaults();
bool console_controls_place(int32_t n, int32_t *x, int32_t *y);

// The SET UP WHEEL page, whose steps the host's wheel set-up follows.
int32_t console_wheel_setup_step();
void console_wheel_setup_took();
void console_wheel_setup_cancel();
