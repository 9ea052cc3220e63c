// Samples from RIFF WAVE files: mono PCM of 8 or 16 bits a sample, into signed 8-bit samples
// as the PCM chip plays them (8-bit data less 128, the high byte of 16-bit data).
#pragma once

#include <cstddef>
#include <cstdint>

// The samples of a WAV file held in memory, in a new buffer (free with std::free; at least one
// byte even for no samples). False when the file is not a mono PCM WAV of 8 or 16 bits, has
// no data chunk, or a chunk runs past the file's end.
bool wav_samples(const uint8_t *file, size_t size, uint8_t **samples, uint32_t *count);
