// The audio stream and the sound queue.
#include "host/common/sound_queue.h"

#include "board/board.h"
#include "board/sound_chips.h"
#include "host/common/pacing.h"

// Carries a frame's sound from the board to SDL's playback stream. host_frame_sound yields the mix
// and count that host_queue_sound takes, scales if needed and queues. host_sound holds one buffer,
// so each scaled frame overwrites the last.
host_sound_record host_sound;

SDL_AudioStream *host_open_audio()
{
    // Set before the opening, which is when SDL reads it.
    SDL_SetHint("SDL_AUDIO_DEVICE_SAMPLE_FRAMES", "1024");
    const SDL_AudioSpec spec = {SDL_AUDIO_S16LE, 2, static_cast<int>(sound_chips_mix_rate())};
    SDL_AudioStream *audio = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, nullptr, nullptr);
    if (audio)
        SDL_ResumeAudioStreamDevice(audio);
    return audio;
}

const int16_t *host_frame_sound(uint32_t *count)
{
    if (zeb_board.time_passes)
        zeb_board.time_passes(zeb_board.now);
    sound_chips_end_frame(zeb_board.now);
    return sound_chips_frame_mix(count);
}

const int16_t *host_sound_at_volume(const int16_t *mix, uint32_t *count, int volume)
{
    if (volume == host_volume_unchanged || *count == 0)
        return mix;
    if (*count > host_loud_frames_most)
        *count = host_loud_frames_most;
    for (uint32_t i = 0; i < 2 * *count; i++) {
        // At volume 10 a sample of 20000 gives 40000, clamped to 32767; at 3, -7 gives -4.
        const int32_t v = volume * static_cast<int32_t>(mix[i]) / host_volume_unchanged;
        host_sound.loud[i] = static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
    }
    return host_sound.loud;
}

int host_sound_queue_limit()
{
    // At 48000 a second and 60 frames, this would be 800 x 4 x 6 = 19200 bytes.
    return static_cast<int>(sound_chips_mix_rate() / host_frames_a_second * host_stereo_sample_bytes *
                            host_queued_frames_most);
}

void host_queue_sound(SDL_AudioStream *audio, bool fast, const int16_t *mix, uint32_t count, int volume)
{
    // Tested before adding, so the stream may pass the limit by part of this frame.
    if (!audio || fast || count == 0 || SDL_GetAudioStreamQueued(audio) >= host_sound_queue_limit())
        return;
    const int16_t *samples = host_sound_at_volume(mix, &count, volume);
    // The byte count is taken after the call above, which may have cut count.
    SDL_PutAudioStreamData(audio, samples, static_cast<int>(count * host_stereo_sample_bytes));
}
