// What the game modes and the play sequence share of a screen step (screen_steps.cpp): the
// current screen's fades, the mode timer, its control register and its lamps.
#pragma once

#include <cstdint>

// The play step at which the demo race enters the play sequence.
constexpr uint8_t play_demo_entry = 10;

// Fade kind 1 (in) or 0 (out), and the fade busy bit set.
void start_fade(uint8_t kind);
bool fade_running();
// The mode timer decremented; true when it was 1 before.
bool count_down_mode_timer();
// The screen's value of a pair to its I/O chip's control register.
void write_own_io_control(const uint8_t (&values)[2]);
// Whole words into the seat's two lamp records.
void set_lamps(uint32_t record_1, uint32_t record_2);
void clear_steering_reaction();
