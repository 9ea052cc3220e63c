// The cost of one game task swap and of one world span (projection and unprojection).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

#include "board/board.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/game_task.h"

namespace {

// A code list as long as the game's, with synthetic addresses, so that every lookup of the
// projection searches as deep as it will.
std::array<game_code_entry, game_code_count> code;
std::array<game_function, game_function_count> functions;
game_code_list list;

constexpr uint32_t task_frame = 0x21FF84;

benchmark::State *running_state;
void (*entry)();

void swapping_handler()
{
    int_control_write(7, 0);
    swap_tasks();
}

// Both tasks raise the vertical-blank interrupt and take it: each take swaps to the other.
void second_code()
{
    for (;;) {
        zeb_signal_irq(zeb_irq_vblank_start);
        take_interrupts();
    }
}

void swapping_boot()
{
    privileged[privileged_system_base] = game_task_vector_base;
    psw = psw_interrupt_enable;
    for (auto _ : *running_state) {
        zeb_signal_irq(zeb_irq_vblank_start);
        take_interrupts();  // to the second task and back: two swaps
    }
    running_state->SetItemsProcessed(2 * running_state->iterations());
    program_stop();
}

void install_code()
{
    functions[0] = nullptr;
    for (uint32_t i = 0; i < game_code_count; ++i) {
        code[i] = {0x1000 + 0x40 * i, nullptr};
        functions[i + 1] = nullptr;
    }
    code[0].function = functions[1] = second_code;
    code[1].function = functions[2] = swapping_handler;
    list = {code.data(), game_code_count, functions.data(), game_function_count};
    game_code_install(&list);
}

void set_up_board()
{
    game_task_board_reset(code[1].address);
    write32(work_ram(task_frame + task_frame_entry), code[0].address);
    write32(work_ram(task_frame + task_frame_psw), psw_interrupt_enable);
    write32(work_ram(task_token_cell), task_frame);
}

void task_swap(benchmark::State &state)
{
    install_code();
    set_up_board();
    running_state = &state;
    entry = swapping_boot;
    program_run();
}
BENCHMARK(task_swap);

host_task *partner;
void bounce()
{
    for (;;)
        host_task_switch(host_task_main());
}

void coroutine_switch(benchmark::State &state)
{
    host_task_main();
    if (!partner)
        partner = host_task_create(bounce);
    for (auto _ : state)
        host_task_switch(partner);  // there and back
    state.SetItemsProcessed(2 * state.iterations());
}
BENCHMARK(coroutine_switch);

void world_span(benchmark::State &state)
{
    install_code();
    std::memset(game, 0, work_ram_size);
    world_clear();
    world_ram_depth = 0;
    // Live objects in every slot: each handler word holds a function number.
    for (uint32_t s = 0; s < 2; ++s) {
        write32(work_ram(world_object_areas[s]), 1 + s);
        for (uint32_t k = 0; k < world_slot_count; ++k)
            write32(work_ram(world_slot_handlers[s] + world_slot_size * k), 1 + (k * 37 + s) % game_code_count);
    }
    world->v20E704 = 100;
    for (auto _ : state) {
        world_ram_begin();
        benchmark::DoNotOptimize(game[0xE030]);
        world_ram_end();
    }
}
BENCHMARK(world_span);

} // namespace

void game_entry()
{
    entry();
}
