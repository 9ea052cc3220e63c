// Calls by V60 code address and by function number. Object slots, task frames and the
// interrupt vector table hold code addresses in the arcade; the port runs every such target as
// a native function and keeps small function numbers in the slots while the game runs.
#pragma once

#include <cstdint>

// Function numbers 1-244 are the game's (runtime/game_code.h: the list in use); numbers
// from 0xFE0000 up are the console layer's own handlers, served by call_code_elsewhere.

// Runtime hooks (null until set, skipped when null).
// The console layer's code: answers true when it ran the code address or function number.
extern bool (*call_code_elsewhere)(uint32_t code);
// Called at the end of every game frame, with work RAM holding the arcade's exact image.
extern void (*program_frame_done)();

// The number of the game function at exactly this code address, 0 when none is there.
uint32_t function_number(uint32_t address);
// The code address of game function number (1-244 of the installed list), 0 when none.
uint32_t function_address(uint32_t number);

// Runs the code at address & 0xFFFFFF, else asks call_code_elsewhere with the full value;
// fatal ("No code at") when nobody serves it.
void call_code(uint32_t address);
// Runs game function number; numbers of 245 and up ask call_code_elsewhere first; fatal
// ("No function has number") for 0 and for a number nobody serves.
void call_function(uint32_t number);
