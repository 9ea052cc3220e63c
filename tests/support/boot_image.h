// The synthetic game data a whole boot runs on, on the program image: the interrupt vectors
// and controller bytes, the second task's frame, empty tile page lists and courses, the
// hardware defaults, palettes, LCD texts, switch records, timer periods and the small tables
// of the inputs, credits, link records and course records, the test mode's data
// (support/test_mode_image.h); and the game's own code list with
// the second task's code at a made-up address. Tables of unknown address are bound at made-up
// ones from boot_image::tables on.
#pragma once

#include <cstdint>

#include "runtime/game_code.h"

struct program_image;

namespace boot_image {
// Interrupt sources 0-4 take vectors 0x40-0x44; sources 0, 1 and 3 are unmasked.
constexpr uint8_t first_vector = 0x40;
constexpr uint32_t handler_words = 0x3F100;  // + 4 x vector
constexpr uint8_t unmasked = 0x0B;
// The second task's code, function 1, at a made-up address.
constexpr uint32_t second_task_code = 0x000A00;
constexpr uint32_t second_task_status = 0x40000;
constexpr uint32_t second_task_object = 0x200400;  // current_object of the task frame

// The made-up tables.
constexpr uint32_t tables = 0x170000;
constexpr uint32_t first_attract_cars = tables + 0x000;   // by machine count, 8 cars each
constexpr uint32_t vblank_counters = 0x20E0F8;            // screen_vblank_counters' bytes
constexpr uint16_t vblank_timer_period = 8;
constexpr uint16_t lcd_timer_period = 2;
constexpr uint32_t lcd_boot_text = tables + 0x400;       // 16 characters
constexpr uint32_t default_settings = 0x4C0;

// The first attract car of screen s on one machine.
constexpr uint8_t first_attract_car(unsigned s) { return static_cast<uint8_t>(3 + 2 * s); }

// Writes the data and binds the tables.
void build(program_image &image);
}  // namespace boot_image

// The game's own code list with function 1 at boot_image::second_task_code; a test may put a
// function of its own behind a number, which boot_code_reset takes back.
const game_code_list &boot_code_list();
void boot_code_set(uint32_t number, game_function function);
void boot_code_reset();
// The same list over the routines of another (the one a program installed): its functions by
// number, function 1 at the second task's code and the other addresses as it has them; a
// number it lacks has neither.
void boot_code_reset(const game_code_list &routines);
// A made-up code address for function number n (2-239), rising with the numbers between the
// second task's code and the interrupt handlers', for data that names routines by address; and
// the setter that gives a number its address in the list (boot_code_reset takes it back).
constexpr uint32_t made_up_code_address(uint32_t number) { return 0x20000 + 0x100 * number; }
void boot_code_place(uint32_t number, uint32_t address);
