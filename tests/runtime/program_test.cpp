// The game tasks, interrupts and frame loop, run with a small fake game: a boot task and a
// second task started from a task frame, swapped by the stand-in vertical-blank handler.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "board/board.h"
#include "runtime/code_calls.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/fake_code.h"
#include "support/game_task_fixture.h"
#include "support/game_wait.h"

namespace {

void (*test_entry)();

} // namespace

// The game's entry, as the game library will define it: here whatever the test installed.
void game_entry()
{
    if (test_entry)
        test_entry();
}

namespace {

constexpr uint32_t second_code_number = 1;   // the second task's code
constexpr uint32_t vblank_number = game_task_vblank_number;
constexpr uint32_t task_frame = game_task_frame;
constexpr uint32_t swap_flag = game_task_swap_flag;

std::string log_text;
std::string failures;
unsigned stop_after;          // log entries after which a task stops the program
uint32_t replace_after;       // log entries after which the boot task asks for a fresh task

void note(const std::string &s)
{
    log_text += s;
    log_text += ' ';
}

unsigned entries() { return static_cast<unsigned>(std::count(log_text.begin(), log_text.end(), ' ')); }

void write_task_frame(uint32_t code, uint32_t status)
{
    const uint32_t words[game_context_count] = {0xB0000012, 0xB0000014, 0x210400, 0x219000, 0x218000, 0x21F800};
    game_task_write_frame(task_frame, words, code, status);
}

void check(bool ok, const char *what)
{
    if (!ok)
        failures += std::string(what) + "; ";
}

// Screen 1's loop of the fake game: its registers come from the task frame and must come
// back unchanged from every wait, while it steps r12 on its own.
void second_code()
{
    check(r12 == 0xB0000012 && r14 == 0xB0000014, "second task's scratch registers");
    check(current_object == game + 0x10400 && player_car == game + 0x19000 && screen == game + 0x18000,
          "second task's pointers");
    check(stack_pointer == 0x21F800, "second task's stack pointer");
    check(psw == 0x40000, "second task's status word");
    for (uint32_t i = 0;; ++i) {
        check(r12 == 0xB0000012 + i, "second task's r12 across a swap");
        check(screen == game + 0x18000, "second task's screen across a swap");
        stand_in_wait_for_frame();
        ++r12;
        note("B" + std::to_string(i));
        if (entries() >= stop_after)
            program_stop();
    }
}

// The boot task: sets up the vector table, the task frame and the token cell, then runs its
// own loop (screen 2's in the game).
void boot()
{
    privileged[privileged_system_base] = game_task_vector_base;
    write_task_frame(fake_code::address_of(second_code_number), 0x40000);
    write32(work_ram(task_token_cell), task_frame);
    world->v20E028 = 0xFF;
    r12 = 0xA0000012;
    r14 = 0xA0000014;
    current_object = game + 0x400;
    player_car = game + 0x9000;
    screen = game + 0x8000;
    stack_pointer = 0x21F400;
    psw = 0x40000;
    for (uint32_t i = 0;; ++i) {
        check(r12 == 0xA0000012 + i && r14 == 0xA0000014, "boot task's scratch registers");
        check(current_object == game + 0x400 && player_car == game + 0x9000 && screen == game + 0x8000,
              "boot task's pointers");
        check(stack_pointer == 0x21F400, "boot task's stack pointer");
        if (replace_after != 0 && entries() == replace_after)
            write32(work_ram(task_token_cell), task_frame);  // as the game's re-initialisation does
        stand_in_wait_for_frame();
        ++r12;
        note("A" + std::to_string(i));
        if (entries() >= stop_after)
            program_stop();
    }
}

struct program_fixture : game_task_fixture {
    void SetUp() override
    {
        game_task_fixture::SetUp();
        fake_code::set(second_code_number, second_code);
        test_entry = boot;
        log_text.clear();
        failures.clear();
        stop_after = 8;
        replace_after = 0;
    }
    void TearDown() override
    {
        test_entry = nullptr;
        game_task_fixture::TearDown();
    }
};

TEST_F(program_fixture, reset_sets_the_processor_state)
{
    psw = 0;
    privileged[5] = 0x3F000;
    frames = 9;
    world->v20E004 = 1;
    world_ram_depth = 2;
    program_irq_line(true);
    swap_tasks();
    program_reset();
    EXPECT_EQ(psw, 0x10000000u);
    for (unsigned i = 0; i < privileged_count; ++i) {
        const uint32_t expected = i == 7 ? 0x70 : i == 8 ? 0xE000 : i == 9 ? 0x6000 : i == 15 ? 0xF002 : 0;
        EXPECT_EQ(privileged[i], expected) << i;
    }
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(program_frames(), 0u);
    EXPECT_EQ(program_interrupts(), 0u);
    EXPECT_EQ(world->v20E004, 0u);
    EXPECT_EQ(world_ram_depth, 0u);
    EXPECT_EQ(irq_line, 0);
    EXPECT_FALSE(swap_pending);
    EXPECT_EQ(waiting_task, nullptr);
    EXPECT_EQ(zeb_board.work_ram, game);
}

TEST_F(program_fixture, two_tasks_alternate_at_each_vertical_blank)
{
    program_run();
    // The first swap starts the second task from the frame; each later one resumes the other.
    EXPECT_EQ(log_text, "B0 A0 B1 A1 B2 A2 B3 A3 ");
    EXPECT_EQ(failures, "");
    EXPECT_EQ(program_frames(), 8u);
    EXPECT_EQ(program_interrupts(), 8u);
    EXPECT_EQ(game_task_vblanks, 8u);
    EXPECT_EQ(game_task_vblank_psw, 0x90000000u);  // interrupts off while the handler runs
    // Every swap left the suspended task's token, a value no task frame can have.
    EXPECT_EQ(read32(work_ram(task_token_cell)), task_token_mark | tokens);
    EXPECT_EQ(host_task_current(), main_task);
}

TEST_F(program_fixture, a_routine_run_as_a_task_takes_interrupts_only_while_it_waits)
{
    static unsigned seen_before, seen_after;
    static uint8_t line_before;
    game_task_run([] {
        psw = psw_interrupt_enable;
        zeb_wait();  // the vertical blank start: the line goes up, nothing runs yet
        line_before = irq_line;
        seen_before = game_task_vblanks;
        stand_in_wait_for_frame();
        seen_after = game_task_vblanks;
    });
    // The routine came to its end and the run returned, with no fault.
    EXPECT_EQ(line_before, 1);
    EXPECT_EQ(seen_before, 0u);
    EXPECT_EQ(seen_after, 1u);
    EXPECT_EQ(program_frames(), 1u);
    EXPECT_EQ(read8(work_ram(game_frame_flag)), 0);  // the wait took the flag
    EXPECT_EQ(waiting_task, nullptr);                // the swap flag was clear: no swap
    EXPECT_EQ(host_task_current(), main_task);
}

TEST_F(program_fixture, a_task_frame_in_the_token_cell_starts_a_fresh_task)
{
    stop_after = 9;
    replace_after = 4;  // the boot task writes the frame again before its third wait
    program_run();
    EXPECT_EQ(log_text, "B0 A0 B1 A1 B0 A2 B1 A3 B2 ");
    EXPECT_EQ(failures, "");
    // The replaced task's stack went with it: one per task record.
    EXPECT_EQ(host_task_stacks(), 2u);
}

TEST_F(program_fixture, without_the_swap_flag_the_running_task_takes_every_frame)
{
    program_frame_done = [] {
        if (frames == 1)
            write8(work_ram(swap_flag), 0);  // the hook sees the variables in work RAM
    };
    // The first vertical blank still swapped; after that the second task keeps running.
    stop_after = 4;
    program_run();
    EXPECT_EQ(log_text, "B0 B1 B2 B3 ");
    EXPECT_EQ(failures, "");
    EXPECT_EQ(program_frames(), 4u);
}

TEST_F(program_fixture, the_frame_done_hook_sees_the_arcade_image)
{
    static uint32_t seen_handler, seen_variable, seen_depth;
    program_frame_done = [] {
        seen_handler = read32(work_ram(0x200404));
        seen_variable = read8(work_ram(swap_flag));
        seen_depth = world_ram_depth;
        write8(work_ram(0x20E031), 0x5A);
        program_stop();
    };
    test_entry = [] {
        write32(work_ram(0x200404), 3);
        world->v20E028 = 0x77;
        psw = 0;
        frame_end();
        note("not reached");
    };
    program_run();
    EXPECT_EQ(seen_handler, fake_code::address_of(3));
    EXPECT_EQ(seen_variable, 0x77u);
    EXPECT_EQ(seen_depth, 1u);
    EXPECT_EQ(log_text, "");
    // Stopped inside the hook: the world is left projected.
    EXPECT_EQ(read32(work_ram(0x200404)), fake_code::address_of(3));
    EXPECT_EQ(world->v20E031, 0);
    EXPECT_EQ(program_frames(), 1u);
}

TEST_F(program_fixture, frame_end_unprojects_after_the_hook)
{
    program_frame_done = [] { write8(work_ram(0x20E031), 0x5A); };
    write32(work_ram(0x200404), 3);
    frame_end();
    EXPECT_EQ(world->v20E031, 0x5A);
    EXPECT_EQ(read32(work_ram(0x200404)), 3u);
    EXPECT_EQ(world_ram_depth, 0u);
    frame_end();  // no hook: only counts
    program_frame_done = nullptr;
    frame_end();
    EXPECT_EQ(program_frames(), 3u);
}

TEST_F(program_fixture, frame_end_inside_a_span_neither_projects_nor_unprojects)
{
    static uint32_t seen;
    program_frame_done = [] { seen = read8(work_ram(0x20E030)); };
    world->v20E030 = 5;
    world_ram_begin();
    world->v20E030 = 6;              // not in work RAM until the next projection
    write8(work_ram(0x20E031), 9);   // not in the record until the span closes
    frame_end();
    EXPECT_EQ(seen, 5u);
    EXPECT_EQ(world->v20E031, 0);
    EXPECT_EQ(world_ram_depth, 1u);
    world_ram_end();
    EXPECT_EQ(world->v20E031, 9);
}

TEST_F(program_fixture, frame_wait_passes_one_board_event_while_the_byte_is_zero)
{
    EXPECT_EQ(zeb_board.frame_phase, zeb_phase_vblank_start);
    EXPECT_EQ(frame_wait(0xFF20E023), 0);  // only the low 24 bits address the byte
    EXPECT_EQ(zeb_board.now, 284987u);     // the vertical blank start
    EXPECT_EQ(irq_line, 1);
    write8(work_ram(game_frame_flag), 0x80);
    EXPECT_EQ(frame_wait(game_frame_flag), 0x80);
    EXPECT_EQ(zeb_board.now, 284987u);
}

// Interrupts taken straight from the host's stack, without tasks.
struct interrupt_fixture : program_fixture {
    void SetUp() override
    {
        program_fixture::SetUp();
        privileged[privileged_system_base] = game_task_vector_base | 0xABC;  // bits 0-11 do not count
        zeb_signal_irq(zeb_irq_vblank_start);
    }
};

TEST_F(interrupt_fixture, nothing_is_taken_while_interrupts_are_disabled)
{
    ASSERT_EQ(irq_line, 1);
    psw = 0x0;
    take_interrupts();
    EXPECT_EQ(game_task_vblanks, 0u);
    EXPECT_EQ(zeb_board.irq_pending & 1, 1);  // still pending
    psw = 0x40000;
    take_interrupts();
    EXPECT_EQ(game_task_vblanks, 1u);
    EXPECT_EQ(program_interrupts(), 1u);
    EXPECT_EQ(zeb_board.irq_pending & 1, 0);
    EXPECT_EQ(irq_line, 0);
}

TEST_F(interrupt_fixture, nothing_is_taken_before_the_wait)
{
    psw = 0x40000;
    EXPECT_EQ(irq_line, 1);
    zeb_signal_irq(zeb_irq_vblank_start);  // the line being up runs nothing by itself
    EXPECT_EQ(game_task_vblanks, 0u);
    take_interrupts();
    EXPECT_EQ(game_task_vblanks, 1u);
}

unsigned stubborn_runs;
uint32_t stubborn_psw;
void stubborn_handler()
{
    // Clears its source only the second time it runs.
    if (++stubborn_runs == 2)
        int_control_write(7, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    stubborn_psw = psw;
}

TEST_F(interrupt_fixture, a_handler_that_leaves_its_source_pending_runs_again)
{
    fake_code::set(vblank_number, stubborn_handler);
    stubborn_runs = 0;
    psw = 0x12345678;  // interrupts enabled (bit 18)
    take_interrupts();
    EXPECT_EQ(stubborn_runs, 2u);
    EXPECT_EQ(program_interrupts(), 2u);
    EXPECT_EQ(stubborn_psw, 0x90305678u);
    EXPECT_EQ(psw, 0x12345678u);  // restored after the handlers
}

bool elsewhere_ran;
bool elsewhere(uint32_t code)
{
    elsewhere_ran = code == 0x00ABCD;
    int_control_write(7, 0);
    return true;
}

TEST_F(interrupt_fixture, a_handler_outside_the_game_code_goes_to_the_hook)
{
    write32(work_ram(game_task_vblank_entry), 0xFF00ABCD);
    psw = 0x40000;
    call_code_elsewhere = elsewhere;
    elsewhere_ran = false;
    take_interrupts();
    EXPECT_TRUE(elsewhere_ran);
}

TEST_F(interrupt_fixture, a_handler_that_nobody_serves_is_fatal)
{
    write32(work_ram(game_task_vblank_entry), 0xFF00ABCD);
    psw = 0x40000;
    frames = 4;
    EXPECT_EXIT(take_interrupts(), ::testing::ExitedWithCode(3), "No code at 00ABCD \\(frame 4\\)");
}

void returns_at_once() {}

TEST_F(program_fixture, a_task_whose_code_returns_is_fatal)
{
    fake_code::set(second_code_number, returns_at_once);
    EXPECT_EXIT(program_run(), ::testing::ExitedWithCode(3),
                "The task started from the frame at 21FF84 came to its end \\(frame 0\\)");
}

TEST_F(program_fixture, a_game_entry_that_returns_is_fatal)
{
    test_entry = returns_at_once;
    EXPECT_EXIT(program_run(), ::testing::ExitedWithCode(3), "(^|\n)The program came to its end \\(frame 0\\)\n");
}

TEST_F(program_fixture, a_task_frame_pointer_outside_ram_is_fatal)
{
    // The second task's current object register points at the I/O chips.
    static bool patched;
    patched = false;
    fake_code::set(vblank_number, [] {
        if (!patched) {
            write32(work_ram(task_frame + 4 * 20), 0x500000);
            patched = true;
        }
        game_task_vblank();
    });
    EXPECT_EXIT(program_run(), ::testing::ExitedWithCode(3), "Work RAM access at 500000 \\(frame 0\\)");
}

TEST_F(program_fixture, task_frame_pointers_may_be_null_or_outside_work_ram)
{
    static uint8_t *seen[3];
    fake_code::set(second_code_number, [] {
        seen[0] = current_object;
        seen[1] = player_car;
        seen[2] = screen;
        program_stop();
    });
    fake_code::set(vblank_number, [] {
        write32(work_ram(task_frame + 4 * 20), 0);
        write32(work_ram(task_frame + 4 * 23), 0x300010);
        write32(work_ram(task_frame + 4 * 25), 0x700020);
        game_task_vblank();
    });
    program_run();
    EXPECT_EQ(seen[0], nullptr);
    EXPECT_EQ(seen[1], zeb_board.video_ram + 0x10);
    EXPECT_EQ(seen[2], zeb_board.sound_ram + 0x20);
}

} // namespace
