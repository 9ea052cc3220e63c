// The sound CPU's runtime and its binding to the board.
#include "sound_program/sound_cpu.h"

#include <cstdio>

#include "asset_system/sound_tables.h"
#include "board/board.h"
#include "board/sound_chips.h"
#include "sound_program/sound_main.h"

// Runs the sound program in step with the board, with the CPU state in one shared record. The
// board's time hook runs whole main loop passes until the Z80 clock catches up, while the
// interrupt and reset hooks just record state for later. The program calls z80_block at the head
// of its blocks, and there the chip timers catch up and a raised interrupt line is answered.
z80_record z80 = z80_power_up;

namespace {

constexpr uint32_t interrupt_cycles = 13;
constexpr uint32_t block_copy_cycles = 21;   // each repeated step of the copy
constexpr uint32_t block_copy_fetches = 2;
constexpr uint8_t pcm_bank_ports = 0xB0;

}  // namespace

void sound_cpu_attach()
{
    for (const game_table_entry &t : sound_tables)
        *t.target = zeb_sound_rom_at(t.address);
    z80.cycles = sound_cycles_at(zeb_board.now);
    zeb_board.time_passes = on_time_passes;
    zeb_board.sound_irq = on_sound_irq;
    zeb_board.sound_reset = on_sound_reset;
}

void on_time_passes(uint64_t t)
{
    // During reset only the chip timers advance. The clock is pulled along, never back, so the
    // held time is not run in a burst after release.
    if (z80.reset_held) {
        sound_chips_timers_due(t);
        const uint64_t c = sound_cycles_at(t);
        if (z80.cycles < c)
            z80.cycles = c;
        return;
    }
    if (!z80.started) {
        z80.started = 1;
        sound_reset();
    }
    // a pass is never cut short: the clock ends up to one pass past t
    while (sound_board_time(z80.cycles) < t)
        sound_main_loop();
}

void on_sound_irq(bool line, uint8_t) { z80.interrupt_line = line; }

// Release just drops the flag; the next on_time_passes runs the reset entry.
void on_sound_reset(bool held)
{
    z80.reset_held = held;
    if (held) {
        z80.started = 0;
        z80.interrupts_enabled = 0;
        z80.enable_delay = 0;
        z80.instructions = 0;
    }
}

void z80_block(uint32_t cycles, uint32_t instructions)
{
    sound_chips_timers_due(sound_board_time(z80.cycles));
    if (z80.interrupts_enabled) {
        while (!z80.enable_delay && z80.interrupt_line && z80.interrupts_enabled) {
            z80.cycles += interrupt_cycles;
            // Cleared before the call so that the handler's first z80_block does not enter it
            // again. A line still up once the handler re-enables interrupts is taken again.
            z80.interrupts_enabled = 0;
            z80.instructions++;
            sound_irq();
            sound_chips_timers_due(sound_board_time(z80.cycles));
        }
    }
    z80.enable_delay = 0;
    // Set after any handler and before the charge, so it is this block's start time.
    zeb_board.sound_now = sound_board_time(z80.cycles);
    z80.cycles += cycles;
    z80.instructions_at_block_start = z80.instructions;
    z80.instructions += instructions;
}

void z80_cycles(uint32_t n) { z80.cycles += n; }

void interrupts_on() { z80.interrupts_enabled = 1; }

void interrupts_on_after_block()
{
    z80.interrupts_enabled = 1;
    z80.enable_delay = 1;
}

void interrupts_off() { z80.interrupts_enabled = 0; }

bool interrupts_enabled() { return z80.interrupts_enabled != 0; }

// Counts from the block's start because z80.instructions already includes the whole block. Only
// seven bits remain: 126 at the start and n = 3 give 1.
uint8_t refresh_read(uint32_t n) { return static_cast<uint8_t>((z80.instructions_at_block_start + n) & 0x7F); }

uint8_t z80_read8(uint32_t address) { return zeb_z80_read(address & 0xFFFF); }

uint16_t z80_read16(uint32_t address)
{
    const uint8_t low = z80_read8(address);
    return static_cast<uint16_t>(low | z80_read8((address + 1) & 0xFFFF) << 8);
}

void z80_write8(uint32_t address, uint8_t value) { zeb_z80_write(address & 0xFFFF, value); }

void z80_write16(uint32_t address, uint16_t value)
{
    z80_write8(address, static_cast<uint8_t>(value));
    z80_write8((address + 1) & 0xFFFF, static_cast<uint8_t>(value >> 8));
}

void port_out(uint8_t port, uint8_t value)
{
    // samples already played keep the bank they were played with
    if ((port & 0xF0) == pcm_bank_ports)
        sound_chips_pcm_banks_changing();
    zeb_z80_out(port, value);
}

uint8_t port_in(uint8_t port) { return zeb_z80_in(port); }

void move_block(uint16_t source, uint16_t destination, uint16_t count, uint8_t step)
{
    const uint32_t n = count ? count : 0x10000;
    uint32_t s = source, d = destination;
    // Byte by byte, so overlapping copies spread: sound_reset clears RAM by copying its first zero
    // upwards.
    for (uint32_t i = 0; i < n; i++) {
        z80_write8(d, z80_read8(s));
        if (step) {
            s = (s + 1) & 0xFFFF;
            d = (d + 1) & 0xFFFF;
        } else {
            s = (s - 1) & 0xFFFF;
            d = (d - 1) & 0xFFFF;
        }
    }
    // Charged in one go, with no interrupt taken during the copy: 80 bytes add 79 * 21 = 1659
    // cycles.
    z80.cycles += static_cast<uint64_t>(n - 1) * block_copy_cycles;
    z80.instructions += (n - 1) * block_copy_fetches;
}

void sound_invalid_jump(uint32_t address)
{
    if (!zeb_board.log)
        return;
    char line[64];  // the line is cut to 63 characters
    std::snprintf(line, sizeof line, "sound program: a jump to %04X, past its table", address);
    zeb_board.log(line);
}
