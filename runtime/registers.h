// The V60 registers that the translated main program still shares between routines,
// its status word and privileged registers, and the count of game frames ended.
// One set for the whole program; the task swap saves and restores the six context
// registers with each game task.
#pragma once

#include <cstdint>

extern uint32_t r12;               // scratch register the game keeps across calls
extern uint32_t r14;               // scratch register the game keeps across calls
extern uint8_t *current_object;    // r20: the object slot being run (work RAM)
extern uint8_t *player_car;        // r23: the current screen's player car record (work RAM)
extern uint8_t *screen;            // r25: the current screen_record (work RAM)
extern uint32_t stack_pointer;     // board address

extern uint32_t psw;               // bit 18 interrupt enable; bits 0-3 Z, S, OV, CY
constexpr uint32_t psw_interrupt_enable = 0x40000;
constexpr uint32_t psw_z = 1u << 0;
constexpr uint32_t psw_s = 1u << 1;
constexpr uint32_t psw_ov = 1u << 2;
constexpr uint32_t psw_cy = 1u << 3;

constexpr unsigned privileged_count = 29;
constexpr unsigned privileged_system_base = 5;   // bits 12-23 locate the interrupt vector table
extern uint32_t privileged[privileged_count];    // LDPR registers 0-28

extern uint64_t frames;            // game frames ended; printed in the fault lines

constexpr uint32_t stack_pointer_initial = 0x21F400;

// The six registers a game task carries with it, in task-frame order.
struct game_context_entry {
    void *global;        // uint32_t* or uint8_t** (when host_pointer)
    bool host_pointer;   // the register holds a host pointer into work RAM
};
constexpr unsigned game_context_count = 6;
inline constexpr game_context_entry game_context[game_context_count] = {
    {&r12, false}, {&r14, false}, {&current_object, true},
    {&player_car, true}, {&screen, true}, {&stack_pointer, false},
};
// The word of a V60 task frame that holds each register when a task starts from one.
inline constexpr uint8_t game_context_registers[game_context_count] = {12, 14, 20, 23, 25, 32};

// Processor status.
uint32_t psw_read(uint32_t z, uint32_t s, uint32_t ov, uint32_t cy);
void psw_write(uint32_t value);
void psw_update(uint32_t old_value, uint32_t new_value, uint32_t mask);

// LDPR: a register above 28 does not exist on the V60 and is fatal.
void load_privileged(uint32_t index, uint32_t value);
