// Both programs' sound out: the audio stream, each frame's sound brought up to board time,
// the master volume, and the queue that holds about six frames ahead.
#pragma once

#include <SDL3/SDL.h>

#include <cstdint>

constexpr int host_volume_unchanged = 5;        // of 0-10
constexpr uint32_t host_loud_frames_most = 2048;  // stereo frames a frame at another volume keeps
constexpr uint32_t host_queued_frames_most = 6;   // game frames of sound held ahead in the stream
constexpr uint32_t host_stereo_sample_bytes = 4;

struct host_sound_record {
    int16_t loud[2 * host_loud_frames_most];  // the frame's mix at the master volume
};
extern host_sound_record host_sound;

// The default playback device as a stream of 16-bit stereo at the sound chips' mix rate,
// resumed; null (a silent run) when it cannot be opened.
SDL_AudioStream *host_open_audio();
// The sound of the frame that ended brought up to board time: the sound CPU's catching up,
// the chips' frame end, and their mix (interleaved stereo) with its count of stereo frames.
const int16_t *host_frame_sound(uint32_t *count);
// The mix at master volume 0-10: unchanged at 5, else at most its first 2048 stereo frames
// (*count cut to them), each sample volume x sample / 5 toward zero and clamped, in
// host_sound.loud.
const int16_t *host_sound_at_volume(const int16_t *mix, uint32_t *count, int volume);
// The bytes a stream may hold for a frame's sound still to join it: six frames of it.
int host_sound_queue_limit();
// A frame's sound into the stream, at the master volume: nothing without a stream, under
// --fast, or with six frames already held (the frame's sound is dropped, never waited for).
void host_queue_sound(SDL_AudioStream *audio, bool fast, const int16_t *mix, uint32_t count, int volume);
