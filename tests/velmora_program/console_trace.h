// Test-program only: what the console does in a whole run, for the run scripts to check beyond
// equal hashes (a ghost played, a route built and driven, the route select shown, a stage end
// passed). One line each board frame that something traced changes: screen 1's mode, steps,
// road, its own race copy's newest stage, the stage the car is on, its checkpoints passed and
// goal mark, whether its race clock runs, TIME ATTACK, the ghost played and its objects, the
// routes mode and REVERSE goal, the route select; then the ghost's frames played and recorded
// and the routes' length.
#pragma once

// Opens the trace file; false when it cannot be written.
bool console_trace_open(const char *path);
// Once each board frame; nothing before console_trace_open.
void console_trace_frame();
// Makes slot `slot`'s ghost file in `folder` (with its trailing separator), a run's, into one any
// real run beats (best time 0xFFFFFFFF), `shift` frames ahead of the run (its first frames
// dropped) or, below 0, behind it (its first frame held).
bool console_trace_make_ghost(const char *folder, int slot, int shift);
