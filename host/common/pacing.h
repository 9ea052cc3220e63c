// The pace of both programs: 60 frames a second on a clock tests can replace, the late-frame
// test of the presentation, and the shutdown's line on how vsync kept up.
#pragma once

#include <cstdint>

constexpr uint64_t host_frames_a_second = 60;

// The clock of the pacing and of the late-frame test: SDL's performance counter and delay,
// behind a table so that tests can run a clock of their own.
struct host_clock_calls {
    uint64_t (*counter)();
    uint64_t (*frequency)();
    void (*sleep_ms)(uint32_t milliseconds);
};
extern host_clock_calls host_clock;
extern const host_clock_calls host_sdl_clock;

// Moves *next_frame on a sixtieth of a second (or to now, when the counter is already a
// quarter second past that: no running fast to catch up) and waits for it, sleeping whole
// milliseconds less one while at least 3 remain, then spinning.
void host_pace(uint64_t *next_frame);
// Whether a frame due at next_frame is late: the counter more than a frame past it.
bool host_frame_late(uint64_t next_frame);
// At shutdown, when vsync was on and more than one frame ended: the frames left out, the
// frame count and the rate since the first frame's end.
void host_log_vsync_rate(bool vsync_on, uint32_t frames_left_out, uint64_t frames, uint64_t first_frame_done);
