// Sound categories: every PCM sample is music, an effect or the DJ's voice, so that the three
// volumes scale them apart; the FM chip's whole output is music. The host hands
// console_sample_category to the sound chips at start-up and passes console_sound_gains on
// every frame (both declared in console/console_host.h).
#pragma once

#include <cstdint>

enum : uint8_t {
    sound_music = 0,
    sound_effects = 1,
    sound_voice = 2,
    sound_unscaled = 3,  // no sample has it; its gain stays unity
};

struct console_pcm_sample {
    uint32_t start;   // in the 4 MB sample ROM, after banking
    uint32_t length;  // bytes
    uint8_t category;
};
static_assert(sizeof(console_pcm_sample) == 12);

inline constexpr console_pcm_sample console_pcm_samples[] = {
#define PCM_SAMPLE(start, length, category) {start, length, category},
#include "console/console_pcm_samples.def"
#undef PCM_SAMPLE
};
constexpr uint32_t console_pcm_sample_count = sizeof console_pcm_samples / sizeof console_pcm_samples[0];
static_assert(console_pcm_sample_count == 241);

namespace pcm_sample_check {
// Sorted by start, no row over the next one, every row inside the sample ROM, music, effects
// or voice.
constexpr bool rows_hold()
{
    for (uint32_t i = 0; i < console_pcm_sample_count; ++i) {
        const console_pcm_sample &r = console_pcm_samples[i];
        if (r.length == 0 || uint64_t{r.start} + r.length > 0x400000 || r.category > sound_voice)
            return false;
        if (i > 0 && uint64_t{console_pcm_samples[i - 1].start} + console_pcm_samples[i - 1].length > r.start)
            return false;
    }
    return true;
}
static_assert(rows_hold(), "console_pcm_samples.def: rows out of order, overlapping or outside the ROM");
}  // namespace pcm_sample_check

// The unity gain of the sound chips.
constexpr int32_t sound_unity_gain = 256;
// The volume setting that plays at unity.
constexpr int32_t sound_unity_volume = 5;
