// The two one-shot timers of the interrupt controller (sources 3 and 4).
#pragma once

#include <cstdint>

constexpr uint64_t zeb_no_timer = ~uint64_t{0};

// Restart timer 0 or 1 from its count registers (a count of 0 leaves the timer alone).
void zeb_timer_restart(unsigned timer);
// zeb_board.next_timer = the earlier live due time, all ones when none; returns it.
uint64_t zeb_next_timer();
// Fires every timer due at or before board time t.
void zeb_run_timers(uint64_t t);
