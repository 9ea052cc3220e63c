// The category of a PCM sample and the gains of the three volumes.
#include "console/sound_categories.h"

#include "board/sound_board.h"
#include "console/console_host.h"
#include "console/settings/window_settings.h"

uint32_t console_sample_category(uint32_t sample_start)
{
    const uint32_t a = zeb_pcm_region_address(sample_start);
    // the first row that starts above a
    uint32_t lo = 0, hi = console_pcm_sample_count;
    // The search ends with lo at the first row starting above a. Rows are sorted and do not
    // overlap, so only the row before it can hold the address.
    while (lo < hi) {
        const uint32_t mid = lo + (hi - lo) / 2;
        if (console_pcm_samples[mid].start <= a)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo > 0) {
        const console_pcm_sample &r = console_pcm_samples[lo - 1];
        if (a - r.start < r.length)
            return r.category;
    }
    // Addresses in a gap between rows, or before the first, count as effects.
    return sound_effects;
}

void console_sound_gains(double *fm_gain, int32_t gains[4])
{
    const window_settings &s = console_window_settings;
    *fm_gain = s.music_volume / static_cast<double>(sound_unity_volume);
    // Multiplied before dividing to keep the fraction: volume 3 gives 768 / 5 = 153, volume 10
    // gives 512.
    gains[sound_music] = s.music_volume * sound_unity_gain / sound_unity_volume;
    gains[sound_effects] = s.effects_volume * sound_unity_gain / sound_unity_volume;
    gains[sound_voice] = s.voice_volume * sound_unity_gain / sound_unity_volume;
    gains[sound_unscaled] = sound_unity_gain;
}
