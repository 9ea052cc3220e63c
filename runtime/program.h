// The game's two tasks, its interrupts and its frame loop, and the runtime's interface to
// the host. Each game task is a coroutine on the main thread; the board advances one event at
// a time while a task waits for its frame, and interrupts are taken only at that idle point.
#pragma once

#include <cstdint>

struct host_task;

// One game task: its coroutine, the task frame it started from, the token it left in the
// token cell when it was suspended, and the context registers saved with it.
struct task_record {
    host_task *coroutine;
    uint32_t frame;      // board address of its V60 task frame
    uint32_t token;
    uint64_t saved[32];  // the first game_context_count hold the context registers
};

extern task_record task_records[2];
extern task_record *running_task;
extern task_record *waiting_task;  // null until the first swap
extern host_task *main_task;       // the host's own coroutine
extern uint32_t tokens;
extern uint8_t irq_line;
extern uint32_t interrupts;
extern bool swap_pending;

// Work RAM cells of the task machinery.
constexpr uint32_t task_token_cell = 0x20E000;  // token of the suspended task, or a task frame
constexpr uint32_t game_frame_flag = 0x20E023;  // set at each vertical blank
constexpr uint32_t task_token_mark = 0xFF000000; // never a work RAM task frame address

// Task frame layout (32-bit words at F + 4 x index).
constexpr uint32_t task_frame_entry = 116;  // code address of the task's code
constexpr uint32_t task_frame_psw = 120;    // its initial status word

// The game's entry, defined by the game (boot); it never returns.
void game_entry();

// Host side: program_reset, set program_frame_done, then program_run.
void program_reset();
// Runs the game (game_entry) on its first task; returns only once program_stop switched back.
void program_run();
// The same with another entry on the first task (the tests' own games); an entry that
// returns is fatal as the game's is.
void program_run_from(void (*entry)());
// Returns to the host from inside the game; the game's tasks stay suspended.
void program_stop();
// The board's interrupt line; install it as zeb_board.irq_changed.
void program_irq_line(bool level);
uint64_t program_frames();
uint32_t program_interrupts();

// Game side.
// The byte at address when it is non-zero; otherwise one board event passes and 0 is returned.
uint8_t frame_wait(uint32_t address);
// Runs the pending interrupts when the line is up and the status word allows them.
void take_interrupts();
// Asks for a task swap when the running interrupt handler returns.
void swap_tasks();
// Ends a game frame: counts it and runs the host's frame-done hook on the arcade's image.
void frame_end();
