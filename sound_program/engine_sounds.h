// Each seat's engine and tyre noise on their fixed PCM slots, and the engine sweep.
#pragma once

#include <cstdint>

void update_engine_screen_1();
void update_engine_screen_2();
void update_tyre_noise_screen_1();
void update_tyre_noise_screen_2();
void engine_sweep_tick();

// The engine pass's steps for the selected slot.
void set_engine_pitch(uint8_t value, uint8_t level_offset);
void key_on_with_pan(uint8_t pan);
void set_engine_sample(uint8_t sample);
// Starts a tyre noise record {sample, pitch, level, length} on the selected slot.
void start_tyre_noise(uint8_t pan, uint16_t mailbox, uint16_t record);
