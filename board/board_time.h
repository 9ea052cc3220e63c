// Board time (20 MHz main-CPU cycles), frame and line timing and the frame events.
#pragma once

#include <cstdint>

constexpr uint64_t zeb_cycles_per_second = 20000000;
constexpr uint32_t zeb_lines_per_frame = 262;
constexpr uint32_t zeb_vblank_line = 224;
constexpr uint64_t zeb_sprite_event_delay = 1000;  // cycles after vertical-blank end

// Frame phases: which event comes next.
enum : int32_t {
    zeb_phase_vblank_start = 0,
    zeb_phase_vblank_end = 1,
    zeb_phase_sprite_event = 2,
};

// floor(f x 20,000,000 / 60)
uint64_t zeb_frame_start(uint64_t frame);
// floor((f x 262 + l) x 20,000,000 / 15,720)
uint64_t zeb_line_start(uint64_t frame, uint32_t line);

// Advance to the next board event (a due timer or the next frame event) and perform it.
void zeb_wait();

// The frame events alone (zeb_wait runs them at their time).
void zeb_vblank_start();
void zeb_vblank_end();
void zeb_sprite_update();
