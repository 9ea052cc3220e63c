#include "support/game_task.h"

#include <cstring>

#include "board/board.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/world.h"

unsigned game_task_vblanks;
uint32_t game_task_vblank_psw;

namespace {

// Held here because the entry point handed to the runtime takes no arguments.
void (*task_routine)();

void run_routine()
{
    task_routine();
    program_stop();
}

}  // namespace

void game_task_board_reset(uint32_t vblank_handler_address)
{
    std::memset(game, 0, work_ram_size);
    // Unhooked until the runtime is reset, so board initialisation cannot signal it early.
    zeb_board.irq_changed = nullptr;
    zeb_init(nullptr);
    program_reset();
    zeb_board.irq_changed = program_irq_line;
    int_control_write(0, game_task_vblank_vector);
    int_control_write(7, 0);  // nothing pending
    // A set bit masks a source, so only the vertical-blank bit is 0.
    int_control_write(6, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    privileged[privileged_system_base] = game_task_vector_base;
    write32(work_ram(game_task_vblank_entry), vblank_handler_address);
    game_task_vblanks = 0;
    game_task_vblank_psw = 0;
}

void game_task_vblank()
{
    ++game_task_vblanks;
    game_task_vblank_psw = psw;
    int_control_write(7, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    write8(work_ram(game_frame_flag), 0xFF);
    if (world->v20E028 != 0)
        swap_tasks();
}

void game_task_write_frame(uint32_t frame, const uint32_t (&registers)[game_context_count], uint32_t code,
                           uint32_t status)
{
    // Each value goes at 4 x its register number, not at 4 x i.
    for (unsigned i = 0; i < game_context_count; ++i)
        write32(work_ram(frame + 4 * game_context_registers[i]), registers[i]);
    write32(work_ram(frame + task_frame_entry), code);
    write32(work_ram(frame + task_frame_psw), status);
}

void game_task_run(void (*routine)())
{
    task_routine = routine;
    program_run_from(run_routine);
}
