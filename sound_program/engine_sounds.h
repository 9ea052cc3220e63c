// Each seat's engine and tyre noise on their fixed PCM slots, and the engine sweep.
#pragma once

void update_engine_screen_1();
void update_engine_screen_2();
void update_tyre_noise_screen_1();
void update_tyre_noise_screen_2();
void engine_sweep_tick();
