// Board time and the frame events: vertical blank start and end and the sprite event, with any
// due timer performed first.
#include "board/board.h"

namespace {

// floor(n x num / den) without overflow of n x num for any n whose result fits.
constexpr uint64_t scaled(uint64_t n, uint64_t num, uint64_t den)
{
    return (n / den) * num + (n % den) * num / den;
}

// 20,000,000 / 60 = 1,000,000 / 3 a frame; 20,000,000 / 15,720 = 500,000 / 393 a line.
static_assert(scaled(1, 1000000, 3) == 333333);
static_assert(scaled(224, 500000, 393) == 284987);

}  // namespace

uint64_t zeb_frame_start(uint64_t frame) { return scaled(frame, 1000000, 3); }

uint64_t zeb_line_start(uint64_t frame, uint32_t line)
{
    return scaled(frame * zeb_lines_per_frame + line, 500000, 393);
}

void zeb_vblank_start()
{
    if (zeb_board.frame_shown)
        zeb_board.frame_shown();
    if (zeb_board.controls_update)
        zeb_board.controls_update();
    zeb_signal_irq(zeb_irq_vblank_start);
    if (zeb_board.link_control)
        zeb_link_answer();
    zeb_board.frame_phase = zeb_phase_vblank_end;
}

void zeb_vblank_end()
{
    zeb_signal_irq(zeb_irq_vblank_end);
    zeb_board.frame_phase = zeb_phase_sprite_event;
}

void zeb_sprite_update()
{
    uint8_t *control = zeb_board.sprite_control;
    if (!(control[3] & 2)) {
        // automatic swaps: every frame, or every second frame with bit 0 of register 3
        if (zeb_board.sprite_countdown == 0) {
            control[0] = 3;
            zeb_board.sprite_countdown = control[3] & 1;
        } else {
            zeb_board.sprite_countdown--;
        }
    }
    const uint8_t command = control[0];
    if (command & 1) {
        zeb_board.sprite_buffer ^= 1;
        for (int i = 0; i < 8; i++)
            zeb_board.sprite_latched[i] = control[i];
        zeb_board.sprite_swaps++;
    }
    control[0] = 0;
    if (zeb_board.sprite_update)
        zeb_board.sprite_update((command & 2) != 0, (command & 1) != 0);
    zeb_board.frame++;
    zeb_board.frame_phase = zeb_phase_vblank_start;
}

void zeb_wait()
{
    const uint64_t f = zeb_board.frame;
    uint64_t event;
    switch (zeb_board.frame_phase) {
    case zeb_phase_vblank_start: event = zeb_line_start(f, zeb_vblank_line); break;
    case zeb_phase_vblank_end: event = zeb_frame_start(f + 1); break;
    default: event = zeb_frame_start(f + 1) + zeb_sprite_event_delay; break;
    }
    const uint64_t timer = zeb_board.next_timer;
    if (zeb_board.time_passes)
        zeb_board.time_passes(timer < event ? timer : event);
    if (timer <= event) {
        // a timer due at or before the frame event goes first; the event waits for a later step
        zeb_board.now = timer;
        zeb_run_timers(timer);
        return;
    }
    zeb_board.now = event;
    switch (zeb_board.frame_phase) {
    case zeb_phase_vblank_start: zeb_vblank_start(); break;
    case zeb_phase_vblank_end: zeb_vblank_end(); break;
    default: zeb_sprite_update(); break;
    }
}
