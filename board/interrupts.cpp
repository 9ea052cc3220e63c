// The main CPU's interrupt controller: vector, mask and pending registers, timer counts and the
// sound CPU's interrupt request registers.
#include "board/board.h"

namespace {
constexpr uint8_t source_bits = 0x1F;
constexpr unsigned source_count = 5;
}

void zeb_report_irq_line()
{
    if (zeb_board.irq_changed)
        zeb_board.irq_changed(zeb_irq_asserted());
}

bool zeb_irq_asserted()
{
    return (zeb_board.irq_pending & ~zeb_board.irq_mask & source_bits) != 0;
}

void zeb_signal_irq(uint8_t source)
{
    if (source < source_count)
        zeb_board.irq_pending = static_cast<uint8_t>(zeb_board.irq_pending | 1u << source);
    zeb_report_irq_line();
}

uint8_t zeb_irq_acknowledge()
{
    const uint8_t live = zeb_board.irq_pending & ~zeb_board.irq_mask & source_bits;
    for (unsigned s = 0; s < source_count; s++)
        if (live & (1u << s))
            return zeb_board.irq_vectors[s];
    return 0;
}

void int_control_write(uint32_t reg, uint8_t value)
{
    reg &= 0xF;
    switch (reg) {
    case 0: case 1: case 2: case 3: case 4: case 5:
        zeb_board.irq_vectors[reg] = value;
        break;
    case 6:
        zeb_board.irq_mask = value;
        zeb_report_irq_line();
        break;
    case 7:
        zeb_board.irq_pending &= value;  // a 0 bit acknowledges its source
        zeb_report_irq_line();
        break;
    case 8: case 9:
        zeb_board.timer_regs[reg - 8] = value;
        zeb_timer_restart(0);
        break;
    case 10: case 11:
        zeb_board.timer_regs[reg - 8] = value;
        zeb_timer_restart(1);
        break;
    default:  // 12-15: a request to the sound CPU; the value is not kept
        zeb_board.sound_requests++;
        zeb_sound_signal_irq(zeb_sound_irq_main);
        break;
    }
}
