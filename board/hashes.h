// Per-frame hash of the board state, for the hash files of repeatable runs.
#pragma once

#include <cstddef>
#include <cstdint>

// 64-bit FNV-1a over work RAM (without the task token word and the stack area), video RAM,
// sprite RAM (without two scratch ranges), both palettes and both mixers.
uint64_t zeb_state_hash();

// Hash file lines: "%llu %016llx\n" (state and video), "%llu %016llx %016llx\n" (sound).
// Each returns the characters written (at most 63 and 80 with the terminating 0).
int zeb_hash_line(char *out, size_t size, uint64_t frame, uint64_t hash);
int zeb_sound_hash_line(char *out, size_t size, uint64_t frame, uint64_t chips, uint64_t board);
