// The controller's two one-shot timers: timer 0 counts 2560 board cycles a step, timer 1
// 1638.4 (its due time rounded up).
#include "board/board.h"

namespace {

uint32_t timer_count(unsigned timer)
{
    const uint8_t *r = zeb_board.timer_regs + 2 * timer;
    return (r[1] & 0x0Fu) * 256u + r[0];
}

uint64_t timer_cycles(unsigned timer, uint64_t count)
{
    if (timer == 0)
        return count * 2560;
    // ceil(count x 1638.4), exactly in integers
    return (count * 5120000000ull + 3124999) / 3125000;
}

}  // namespace

uint64_t zeb_next_timer()
{
    uint64_t next = zeb_no_timer;
    for (uint64_t due : zeb_board.timer_due)
        if (due != 0 && due != zeb_no_timer && due < next)
            next = due;
    zeb_board.next_timer = next;
    return next;
}

void zeb_timer_restart(unsigned timer)
{
    const uint32_t count = timer_count(timer);
    if (count == 0)
        return;  // a running timer keeps its due time
    zeb_board.timer_due[timer] = zeb_board.now + timer_cycles(timer, count);
    zeb_next_timer();
}

void zeb_run_timers(uint64_t t)
{
    uint64_t *due = zeb_board.timer_due;
    if (due[0] != 0 && due[0] <= t) {
        due[0] = 0;
        zeb_board.next_timer = due[1] != 0 ? due[1] : zeb_no_timer;
        zeb_signal_irq(zeb_irq_timer_0);
    }
    if (due[1] != 0 && due[1] <= t) {
        due[1] = 0;
        zeb_board.next_timer = due[0] != 0 ? due[0] : zeb_no_timer;
        zeb_signal_irq(zeb_irq_timer_1);
    }
}
