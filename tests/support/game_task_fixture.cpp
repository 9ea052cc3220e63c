/*
 * Surrounds each test: SetUp registers the vertical-blank handler with the fake code first,
 * because the board reset is given that handler's address, and TearDown clears the hooks, code
 * list and program and restores the registers.
 */
#include "support/game_task_fixture.h"

#include "board/board.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "runtime/program.h"
#include "support/fake_code.h"
#include "support/runtime_state.h"

void game_task_fixture::SetUp()
{
    fake_code::install();
    fake_code::set(game_task_vblank_number, game_task_vblank);
    call_code_elsewhere = nullptr;
    program_frame_done = nullptr;
    game_task_board_reset(fake_code::address_of(game_task_vblank_number));
}

void game_task_fixture::TearDown()
{
    zeb_board.irq_changed = nullptr;
    program_frame_done = nullptr;
    call_code_elsewhere = nullptr;
    game_code_install(nullptr);
    program_reset();
    restore_registers();
}
