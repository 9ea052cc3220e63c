// A small stand-in for the sound program, for the board harness: at each game frame's end it
// plays an FM tone and a PCM sample that follow the frame number and seat 2's gas input, so
// that the sound hash lines have sound to hash.
#pragma once

#include <cstdint>

// Installs the sample data and attaches the sound chips; after zeb_init.
void fake_sound_install();

// The frame's sound writes, timed at board time `now`.
void fake_sound_frame(uint64_t frame, uint64_t now);
