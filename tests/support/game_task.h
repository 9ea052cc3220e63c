// A game task on the real runtime, for any test: the board and the runtime reset with the
// vertical-blank start as the only unmasked interrupt, a small code list of the test's own
// functions (support/fake_code.h), and a routine run as the game's first task. As in the game,
// interrupts are taken only at the task's idle points: while it waits for its frame
// (stand_in_wait_for_frame, or frame_wait with take_interrupts).
#pragma once

#include <cstdint>

#include "runtime/registers.h"

// Where the test's game keeps its interrupt vector table (privileged register 5) and the task
// frame from which a second task starts.
constexpr uint32_t game_task_vector_base = 0x21A000;
constexpr uint8_t game_task_vblank_vector = 0x10;
constexpr uint32_t game_task_vblank_entry = game_task_vector_base + 0x100 + game_task_vblank_vector * 4;
constexpr uint32_t game_task_frame = 0x21FF84;
constexpr uint32_t game_task_swap_flag = 0x20E028;
// The fake_code number of the stand-in vertical-blank handler.
constexpr uint32_t game_task_vblank_number = 2;

// The stand-in handler's runs since the last board reset, and the status word of the last.
extern unsigned game_task_vblanks;
extern uint32_t game_task_vblank_psw;

// Work RAM cleared, the board initialised (readers, images and hooks survive), the runtime
// reset, the vertical-blank start unmasked with its vector at vblank_handler_address.
void game_task_board_reset(uint32_t vblank_handler_address);

// The stand-in vertical-blank handler: clears its source, sets the frame flag and asks for a
// task swap while the swap flag is set.
void game_task_vblank();

// A task frame: the six context registers in game_context order, its code address, its
// status word.
void game_task_write_frame(uint32_t frame, const uint32_t (&registers)[game_context_count], uint32_t code,
                           uint32_t status);

// Runs routine as the game's first task; returns to the caller when the routine returns or
// calls program_stop.
void game_task_run(void (*routine)());
