// The sound chips module: owns the FM and PCM chips, runs them lazily up to board time,
// connects them to the sound board's access hooks, and turns each game frame's output into
// one block of 16-bit stereo pairs at the mix rate.
#pragma once

#include <cstdint>

// Board cycles per FM sample (20 MHz / 360) and per PCM sample (20 MHz / 448).
constexpr uint64_t sound_fm_sample_cycles = 360;
constexpr uint64_t sound_pcm_sample_cycles = 448;
constexpr uint32_t sound_pcm_clock = 10000000;
constexpr uint64_t sound_stopped = ~0ull;  // a timer due time or now_override not in use

// Sample category of a PCM sample start address (0 music, 1 effects, 2 voice, 3 never scaled).
using sound_category_function = uint32_t (*)(uint32_t sample_start);

void sound_chips_attach();
void sound_chips_join_sides(bool together);
void sound_chips_set_categories(sound_category_function category_of);
// Gains of the four PCM categories (256 = unity; null: all 256) and the FM gain.
void sound_chips_set_gains(const int32_t gains[4], double fm_gain);
void sound_chips_timers_due(uint64_t board_time);
void sound_chips_pcm_banks_changing();
void sound_chips_end_frame(uint64_t board_time);
// The frame's 16-bit stereo pairs (left, right interleaved) and their count.
const int16_t *sound_chips_frame_mix(uint32_t *count);
// One chip's samples of the last frame (0 FM, 1 PCM) as int32 pairs, and their count.
const int32_t *sound_chips_frame_samples(int which, uint32_t *count);
uint64_t sound_chips_frame_hash();
uint64_t sound_board_state_hash();
uint32_t sound_chips_mix_rate();

// The mix of one frame: n FM pairs and p PCM pairs into n 16-bit pairs. Each output pair i
// takes PCM pair min(i x p / n, p - 1).
void sound_chips_mix(const int32_t *fm, uint32_t n, const int32_t *pcm, uint32_t p, double fm_gain,
                     bool sides_together, int16_t *out);

// Samples a chip has made by board time t, counted from time 0: ceil(t / cycles).
constexpr uint64_t sound_samples_due(uint64_t t, uint64_t cycles) { return t / cycles + (t % cycles != 0); }
// FM input clocks (8 MHz) to board cycles (20 MHz), rounded up.
constexpr uint64_t sound_fm_clocks_to_cycles(uint64_t clocks) { return (clocks * 5 + 1) / 2; }
