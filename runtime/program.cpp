// Game tasks, interrupts and the frame loop.
#include "runtime/program.h"

#include "board/board.h"
#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/fault.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

// A task keeps 32 context words; the shared registers must fit in them.
static_assert(game_context_count <= sizeof(task_record::saved) / sizeof(uint64_t),
              "The program shares more registers than a task keeps");

task_record task_records[2];
task_record *running_task;
task_record *waiting_task;
host_task *main_task;
uint32_t tokens;
uint8_t irq_line;
uint32_t interrupts;
bool swap_pending;

namespace {

constexpr uint32_t interrupt_vectors_offset = 0x100;
constexpr uint32_t handler_psw_keep = 0x44F8FFFF;  // interrupt enable (bit 18) goes off
constexpr uint32_t handler_psw_set = 0x90000000;

void (*first_entry)();

void run_entry()
{
    first_entry();
    fault_program_ended();
}

void start_task()
{
    const uint32_t f = running_task->frame;
    for (unsigned i = 0; i < game_context_count; ++i) {
        const uint32_t value = zeb_read32((f + 4 * game_context_registers[i]) & zeb_address_mask);
        if (game_context[i].host_pointer)
            *static_cast<uint8_t **>(game_context[i].global) = pointer_to(value);
        else
            *static_cast<uint32_t *>(game_context[i].global) = value;
    }
    psw = zeb_read32((f + task_frame_psw) & zeb_address_mask);
    call_code(zeb_read32((f + task_frame_entry) & zeb_address_mask));
    fault_task_ended(f);
}

void save_context(task_record *task)
{
    for (unsigned i = 0; i < game_context_count; ++i) {
        if (game_context[i].host_pointer)
            task->saved[i] = reinterpret_cast<uintptr_t>(*static_cast<uint8_t **>(game_context[i].global));
        else
            task->saved[i] = *static_cast<uint32_t *>(game_context[i].global);
    }
}

void restore_context(const task_record *task)
{
    for (unsigned i = 0; i < game_context_count; ++i) {
        if (game_context[i].host_pointer)
            *static_cast<uint8_t **>(game_context[i].global) = reinterpret_cast<uint8_t *>(task->saved[i]);
        else
            *static_cast<uint32_t *>(game_context[i].global) = static_cast<uint32_t>(task->saved[i]);
    }
}

// The swap asked for by the vertical-blank handler: the suspended task whose token is in the
// token cell resumes; a task frame address there starts a fresh task in the other record.
void swap()
{
    swap_pending = false;
    const uint32_t word = read32(work_ram(task_token_cell));
    save_context(running_task);

    const bool resume = waiting_task != nullptr && waiting_task->token == word;
    task_record *chosen = resume ? waiting_task
                                 : (running_task == &task_records[0] ? &task_records[1] : &task_records[0]);
    if (!resume) {
        // The record's earlier task is never resumed: its stack goes (it is not the one
        // running, so nothing stands on it).
        host_task *replaced = chosen->coroutine;
        chosen->coroutine = host_task_create(start_task);
        chosen->frame = word;
        host_task_release(replaced);
    }

    ++tokens;
    running_task->token = tokens | task_token_mark;
    write32(work_ram(task_token_cell), running_task->token);

    waiting_task = running_task;
    running_task = chosen;
    if (resume)
        restore_context(chosen);
    host_task_switch(chosen->coroutine);
}

} // namespace

void program_reset()
{
    zeb_board.work_ram = game;
    world_clear();
    world_ram_depth = 0;
    for (uint32_t &r : privileged)
        r = 0;
    privileged[7] = 0x70;
    privileged[8] = 0xE000;
    privileged[9] = 0x6000;
    privileged[15] = 0xF002;
    psw = 0x10000000;
    irq_line = 0;
    frames = 0;
    interrupts = 0;
    swap_pending = false;
    waiting_task = nullptr;
}

void program_run_from(void (*entry)())
{
    first_entry = entry;
    main_task = host_task_main();
    // Tasks of an earlier run (tests run the program more than once) are never resumed.
    for (task_record &t : task_records) {
        host_task_release(t.coroutine);
        t.coroutine = nullptr;
    }
    running_task = &task_records[0];
    running_task->coroutine = host_task_create(run_entry);
    host_task_switch(running_task->coroutine);
}

void program_stop()
{
    host_task_switch(main_task);
}

void program_irq_line(bool level)
{
    irq_line = level ? 1 : 0;
}

uint64_t program_frames() { return frames; }

uint32_t program_interrupts() { return interrupts; }

uint8_t frame_wait(uint32_t address)
{
    const uint8_t value = zeb_read8(address & zeb_address_mask);
    if (value != 0)
        return value;
    zeb_wait();
    return 0;
}

void take_interrupts()
{
    if (irq_line != 1 || (psw & psw_interrupt_enable) == 0)
        return;
    uint32_t saved;
    do {
        const uint32_t vector = zeb_irq_acknowledge();
        saved = psw;
        const uint32_t entry =
            ((privileged[privileged_system_base] & 0xFFF000) | vector * 4) + interrupt_vectors_offset;
        const uint32_t handler = zeb_read32(entry & zeb_address_mask);
        ++interrupts;
        psw = (psw & handler_psw_keep) | handler_psw_set;
        call_code(handler & zeb_address_mask);
        if (swap_pending)
            swap();  // the other task carries on; this one comes back here at a later swap
        psw = saved;
    } while (irq_line == 1 && (saved & psw_interrupt_enable) != 0);
}

void swap_tasks()
{
    swap_pending = true;
}

void frame_end()
{
    ++frames;
    // A span of its own: the hook sees the arcade's image, and spans it opens only count.
    world_ram_begin();
    if (program_frame_done)
        program_frame_done();
    world_ram_end();
}
