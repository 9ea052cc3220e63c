// The main CPU's interrupt controller: five sources, vector registers, mask and pending bits.
#pragma once

#include <cstdint>

// Interrupt sources.
enum : uint8_t {
    zeb_irq_vblank_start = 0,
    zeb_irq_vblank_end = 1,
    zeb_irq_sound = 2,
    zeb_irq_timer_0 = 3,
    zeb_irq_timer_1 = 4,
};

// Sources 0-4 set their pending bit (others nothing); the line is reported.
void zeb_signal_irq(uint8_t source);
// Vector register of the first pending, unmasked source (order 0-4), 0 when none; pending stays set.
uint8_t zeb_irq_acknowledge();
bool zeb_irq_asserted();
// One controller register write (register 0-15); the bus calls it.
void int_control_write(uint32_t reg, uint8_t value);
// Hands the current line level to zeb_board.irq_changed, changed or not.
void zeb_report_irq_line();
