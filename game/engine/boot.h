// The game's start-up and its two game tasks. The boot task sets up the board and both screens
// and then runs screen 2's loop; the second task, started by the runtime at the first task
// swap from the task frame that boot leaves in work RAM, runs screen 1's loop. Each loop makes
// one screen pass per frame wait, and the vertical blank swaps the tasks, so each screen's
// logic runs every second frame. Both loops fall into the test-mode path when the test switch
// has been pressed; afterwards the whole board is set up anew.
#pragma once

#include <cstdint>

#include "game/engine/cabinet_inputs.h"

// The task frame from which the second task starts: 62 halfwords of program data copied into
// the top of work RAM (its word 29 holds the code address of function 1, word 30 the status
// word).
constexpr uint32_t second_task_frame_address = 0x21FF84;
constexpr uint32_t second_task_start_frame = 0xC98;
constexpr uint32_t second_task_frame_halfwords = 62;

// Work RAM that boot clears or sets (the fixed variables of 0x20E000-0x20FFFF are cleared as a
// whole; the token cell and the frame flag are the runtime's, runtime/program.h).
constexpr uint32_t fixed_work_ram = 0x20E000;
constexpr uint32_t fixed_work_ram_size = 0x2000;
constexpr uint32_t boot_cleared_area = 0x21F000;  // 4 KB
constexpr uint32_t boot_cleared_area_size = 0x1000;
constexpr uint32_t world_20e004_value = 0x21F800;   // 0x20E004 from boot on
constexpr uint32_t start_tail_cleared_word = 0x20E0FC;

// Program data that boot writes to regions the board leaves unmapped.
constexpr uint32_t boot_e00000_source = 0xA4;  // 16 bytes
constexpr uint32_t boot_e00000_address = 0xE00000;
constexpr uint32_t boot_e00000_size = 16;
constexpr uint32_t boot_e80000_address = 0xE80000;
constexpr uint32_t boot_e80000_size = 4;
// The tile pages unpacked at every board set-up.
constexpr uint32_t boot_tile_page_lists[] = {0x109420, 0x109428, 0x109578};

// The interrupt controller as boot and the handlers write it: registers 0-11 at its address
// + n (the five sources' vectors, register 5, mask, pending, the two timers' counts).
constexpr uint32_t interrupt_controller_address = 0xD00000;
constexpr uint32_t interrupt_control_boot_size = 12;
constexpr uint32_t interrupt_register_5 = 0xD00005;
constexpr uint32_t interrupt_acknowledge = 0xD00007;  // a 0 bit clears its source
constexpr uint32_t timer_0_count = 0xD00008;          // u16: writing it restarts timer 0
constexpr uint32_t timer_1_count = 0xD0000A;
constexpr uint32_t interrupt_vector_base = 0x3F000;   // privileged register 5
constexpr uint16_t start_timer_0_count = 57;
constexpr uint16_t start_timer_1_count = 1;

// The I/O chips' control registers: bit 1 shows the seat's screen, bit 2 of chip 1's keeps
// the sound CPU running.
constexpr uint32_t io_control_offset = 0x1C;
constexpr uint32_t io_control_addresses[2] = {io_chip_addresses[0] + io_control_offset,
                                              io_chip_addresses[1] + io_control_offset};
constexpr uint8_t io_control_shown[2] = {6, 0x86};
constexpr uint8_t io_control_dark[2] = {4, 0x80};
// The pair's values to both chips' control registers, or one chip's value to its own.
void write_io_control(unsigned chip, uint8_t value);
void write_io_controls(const uint8_t (&values)[2]);
constexpr uint8_t c00074_sequence[] = {0x13, 0, 0, 0x1F};  // to coin_register_address

// Privileged registers 2-4 from boot on.
constexpr uint32_t boot_privileged_value = 0x210000;

constexpr uint8_t flag_set = 255;  // the game's flag bytes when set

// The game modes whose step the screen step runs: 0-8; any other start check result runs none.
constexpr uint8_t screen_step_mode_count = 9;

void game_entry();
void reset();
void boot();
void initialise_game();
void initialise_board();
void initialise_screen();
// 1: the start tail and then screen 2's loop (the boot task); 0: screen 1's loop (the second
// task). Neither returns.
[[noreturn]] void second_task(int boot_task);
// Screen 2's loop; returns when its frame wait ends with the test mode flag set.
void second_task_frames();
void wait_for_frame();
void call_second_task();  // function number 1

// Steps the routines above run inline.
void start_tail();
void screen_step(unsigned screen_index);
void test_mode_path();
void load_second_task_frame();
void clear_fixed_work_ram();
