// The runtime under the translated sound program: the sound CPU's clock in Z80 cycles, its
// interrupt-enable state and its interrupt and reset lines, Z80 memory and ports through the
// sound board, the block copy, and the board hooks that run the program up to board time.
// Every translated basic block begins with z80_block (cycles, instructions).
#pragma once

#include <cstdint>

struct z80_record {
    uint64_t cycles;                       // Z80 cycles since board time 0
    uint8_t interrupts_enabled;
    uint8_t enable_delay;                  // no interrupt before the next block
    uint8_t interrupt_line;
    uint8_t reset_held;
    uint8_t started;                       // the reset entry has run since the last release
    uint32_t instructions;                 // the refresh counter's source
    uint32_t instructions_at_block_start;
};

extern z80_record z80;

// Power-up: reset held, clock 0.
constexpr z80_record z80_power_up = {0, 0, 0, 0, 1, 0, 0, 0};

// 2.5 board cycles (20 MHz) per Z80 cycle (8 MHz). Both forms stay exact for any clock a run
// can reach (the products with 20,000,000 would wrap after about 32 hours).
constexpr uint64_t sound_board_time(uint64_t cycles) { return cycles * 5 / 2; }
// The Z80 cycle count of a board time, rounded up.
constexpr uint64_t sound_cycles_at(uint64_t board_time) { return (2 * board_time + 4) / 5; }

static_assert(sound_board_time(3) == 7 && sound_cycles_at(7) == 3 && sound_cycles_at(8) == 4);

// Binds the sound tables, sets the clock from board time and installs the three board hooks.
void sound_cpu_attach();

// The board hooks.
void on_time_passes(uint64_t board_time);
void on_sound_irq(bool line, uint8_t vector);
void on_sound_reset(bool held);

void z80_block(uint32_t cycles, uint32_t instructions);
void z80_cycles(uint32_t n);

void interrupts_on();
void interrupts_on_after_block();
void interrupts_off();
bool interrupts_enabled();

// The refresh register as an instruction n instructions into the running block reads it.
uint8_t refresh_read(uint32_t n);

uint8_t z80_read8(uint32_t address);
// A byte of the sound program's own RAM or ROM by its Z80 address.
inline uint8_t read_ram(uint16_t address) { return z80_read8(address); }
uint16_t z80_read16(uint32_t address);
void z80_write8(uint32_t address, uint8_t value);
void z80_write16(uint32_t address, uint16_t value);
void port_out(uint8_t port, uint8_t value);
uint8_t port_in(uint8_t port);

// The block copy; count 0 copies 65,536 bytes; step 1 ascends, 0 descends. The calling block
// has charged the first byte.
void move_block(uint16_t source, uint16_t destination, uint16_t count, uint8_t step);

void sound_invalid_jump(uint32_t address);
