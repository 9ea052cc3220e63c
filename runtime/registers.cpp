/*
 * Defines the single set of register globals that routines share, with small helpers that compose,
 * replace or merge the status word and range-check privileged writes.
 */
#include "runtime/registers.h"

#include "runtime/fault.h"

uint32_t r12;
uint32_t r14;
uint8_t *current_object;
uint8_t *player_car;
uint8_t *screen;
uint32_t stack_pointer = stack_pointer_initial;
uint32_t psw;
uint32_t privileged[privileged_count];
uint64_t frames;

uint32_t psw_read(uint32_t z, uint32_t s, uint32_t ov, uint32_t cy)
{
    // Nothing is stored here: the caller's flags replace bits 0-3 in the returned copy only. z = 1
    // and cy = 1 give a low nibble of 9.
    return (psw & ~0xFu) | (z & 1) | (s & 1) << 1 | (ov & 1) << 2 | (cy & 1) << 3;
}

void psw_write(uint32_t value) { psw = value; }

void psw_update(uint32_t old_value, uint32_t new_value, uint32_t mask)
{
    // The status word is 24 bits wide: mask bits above bit 23 take nothing from new_value.
    const uint32_t m = mask & 0xFFFFFF;
    psw = (old_value & ~m) | (new_value & m);
}

void load_privileged(uint32_t index, uint32_t value)
{
    if (index >= privileged_count)
        fault_privileged_register(index);
    privileged[index] = value;
}
