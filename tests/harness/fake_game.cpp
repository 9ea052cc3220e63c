// The fake game: just enough of a boot, two tasks and a vertical-blank handler to run the
// board, the runtime's task swaps and a control script's inputs frame by frame.
#include "fake_game.h"

#include "board/board.h"
#include "runtime/game_code.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/game_wait.h"

namespace {

constexpr uint32_t second_task_code = 0x001000;  // synthetic code addresses
constexpr uint32_t vblank_code = 0x002000;
constexpr uint32_t task_frame = 0x21FF84;
constexpr uint32_t vector_base = 0x21A000;       // privileged register 5
constexpr uint8_t vblank_vector = 0x10;
constexpr uint32_t io_chip[2] = {0xC00000, 0xC80000};
constexpr uint32_t echoed_world_variable = 0x20E022;

// One analog channel through the first chip's converter, eight reads most significant bit first.
uint8_t convert(uint32_t offset, uint8_t bank)
{
    zeb_write8(0xC00060, bank);
    zeb_write8(0xC00000 + offset, 0xFF);
    uint32_t v = 0;
    for (int i = 0; i < 8; i++)
        v = v << 1 | zeb_read8(0xC00000 + offset) >> 7;
    return static_cast<uint8_t>(v);
}

void echo(unsigned seat)
{
    uint8_t *out = work_ram(fake_game_echo[seat]);
    const unsigned ports[5] = {0, 1, 2, 4, 5};
    for (unsigned i = 0; i < 5; i++)
        write8(out + fake_echo_ports + i, zeb_read8(io_chip[seat] + 2 * ports[i]));
    // seat 1: channels 0, 1, 2; seat 2: channels 3, 6, 7
    if (seat == 0) {
        write8(out + fake_echo_analog + 0, convert(0x50, 0));
        write8(out + fake_echo_analog + 1, convert(0x52, 0));
        write8(out + fake_echo_analog + 2, convert(0x54, 0));
    } else {
        write8(out + fake_echo_analog + 0, convert(0x56, 0));
        write8(out + fake_echo_analog + 1, convert(0x54, 1));
        write8(out + fake_echo_analog + 2, convert(0x56, 1));
    }
    write32(out + fake_echo_steps, read32(out + fake_echo_steps) + 1);
    write8(out + fake_echo_world, *world_variable(echoed_world_variable));
    write8(out + fake_echo_frame, static_cast<uint8_t>(zeb_board.frame));
    // the seat's first port and its step count colour its screen's background, so that the
    // pictures follow the inputs too
    const uint32_t colour = (read8(out + fake_echo_ports) & 0x1Fu) << 10 | (read32(out + fake_echo_steps) & 0x3FFu);
    zeb_write16(fake_game_palette[seat], colour);
}

// Screen 1's loop, on the second task.
void second_task()
{
    for (;;) {
        stand_in_wait_for_frame();
        echo(0);
    }
}

void vblank_handler()
{
    int_control_write(7, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    write8(work_ram(game_frame_flag), 0xFF);
    swap_tasks();
}

void write_task_frame()
{
    const uint32_t words[game_context_count] = {0, 0, 0x210400, 0x219000, 0x218000, 0x21F800};
    for (unsigned i = 0; i < game_context_count; ++i)
        write32(work_ram(task_frame + 4 * game_context_registers[i]), words[i]);
    write32(work_ram(task_frame + task_frame_entry), second_task_code);
    write32(work_ram(task_frame + task_frame_psw), psw_interrupt_enable);
}

const game_code_entry code[2] = {{second_task_code, second_task}, {vblank_code, vblank_handler}};
const game_function functions[3] = {nullptr, second_task, vblank_handler};
const game_code_list code_list = {code, 2, functions, 3};

}  // namespace

// The boot task: the code list and interrupt controller, vector table, task frame and token
// cell, then screen 2's loop.
void game_entry()
{
    fake_game_install();
    privileged[privileged_system_base] = vector_base;
    write32(work_ram(vector_base + 0x100 + vblank_vector * 4), vblank_code);
    write_task_frame();
    write32(work_ram(task_token_cell), task_frame);
    current_object = game + 0x400;
    player_car = game + 0x9000;
    screen = game + 0x8000;
    stack_pointer = stack_pointer_initial;
    psw = psw_interrupt_enable;
    for (;;) {
        stand_in_wait_for_frame();
        echo(1);
    }
}

void fake_game_install()
{
    game_code_install(&code_list);
    int_control_write(0, vblank_vector);
    int_control_write(7, 0);
    int_control_write(6, static_cast<uint8_t>(~(1u << zeb_irq_vblank_start)));
    zeb_write8(0xC00000 + 0x1E, 0x00);  // every port of both chips an input
    zeb_write8(0xC80000 + 0x1E, 0x00);
    zeb_write8(0xC00000 + 0x1C, 0x02);  // both screens' displays on (the sound CPU stays held)
    zeb_write8(0xC80000 + 0x1C, 0x02);
    // as the game's video set-up does: the power-on wide mode off, the mixers cleared, so
    // that each picture shows its background colour, palette entry 0
    zeb_write16(0x31FF00, 0);
    for (uint32_t i = 0; i < 0x80; i += 2) {
        zeb_write16(0x610000 + i, 0);
        zeb_write16(0x690000 + i, 0);
    }
}
