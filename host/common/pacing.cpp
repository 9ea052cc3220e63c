// The pacing and its clock.
#include "host/common/pacing.h"

#include <SDL3/SDL.h>

#include <cstdio>

namespace {

uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }
void sdl_sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

} // namespace

const host_clock_calls host_sdl_clock = {sdl_counter, sdl_frequency, sdl_sleep};
host_clock_calls host_clock = host_sdl_clock;

void host_pace(uint64_t *next_frame)
{
    const uint64_t f = host_clock.frequency();
    // The division drops the fraction: a counter of 1,000,000 a second gives 16666 ticks a frame.
    const uint64_t frame = f / host_frames_a_second;
    uint64_t now = host_clock.counter();
    // a quarter second behind: no running fast to catch up
    if (*next_frame + frame + f / 4 < now)
        *next_frame = now;
    else
        *next_frame += frame;
    // After a reset to now the two are equal, so that frame does not wait.
    while (now < *next_frame) {
        // A delay can overrun, so the last stretch is spun: 10,500 ticks left at 1,000,000 a
        // second is 10 ms, of which 9 are slept. The loop then reads the clock again.
        const uint64_t remaining_ms = (*next_frame - now) * 1000 / f;
        if (remaining_ms > 2)
            host_clock.sleep_ms(static_cast<uint32_t>(remaining_ms - 1));
        now = host_clock.counter();
    }
}

bool host_frame_late(uint64_t next_frame)
{
    return host_clock.counter() > next_frame + host_clock.frequency() / host_frames_a_second;
}

void host_log_vsync_rate(bool vsync_on, uint32_t frames_left_out, uint64_t frames, uint64_t first_frame_done)
{
    if (!vsync_on || frames <= 1)
        return;
    const uint64_t elapsed = host_clock.counter() - first_frame_done;
    // Timing starts at the end of the first frame, so n frames span n - 1 intervals: 601 frames in
    // 10 seconds give 60.000.
    const double rate = elapsed ? static_cast<double>(frames - 1) * static_cast<double>(host_clock.frequency()) /
                                      static_cast<double>(elapsed)
                                : 0.0;
    std::fprintf(stderr, "vsync: %u of %llu frames left out, behind the game's pace; %.3f frames a second\n",
                 frames_left_out, static_cast<unsigned long long>(frames), rate);
}
