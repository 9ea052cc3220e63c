// The two I/O chips: eight ports each switched between input and output, control and direction
// registers, identification letters, and the first chip's analog converter.
#include <initializer_list>

#include "board/board.h"

namespace {

constexpr char chip_letters[4] = {'T', 'U', 'V', 'O'};
constexpr unsigned reg_control = 14;
constexpr unsigned reg_direction = 15;
constexpr uint8_t sound_release_bit = 0x04;  // control bit 2 of the first chip: sound CPU runs
constexpr uint32_t adc_first = 0x50;
constexpr uint32_t adc_last = 0x57;
constexpr uint32_t adc_bank_select = 0x60;

// The direction bit is tested first, so an output port reads back its own latch. Of the input
// ports, 0, 1, 2 and 4 give their input byte, port 5 puts the EEPROM's data line in bit 7 above
// seven DIP switches, and 3, 6 and 7 read 0xFF.
uint8_t port_read(unsigned chip, unsigned port)
{
    if (zeb_board.io_direction[chip] & (1u << port))
        return zeb_board.io_latch[chip][port];
    const int slot = zeb_io_input_slot(port);
    if (slot >= 0)
        return zeb_board.io_inputs[slot][chip];
    if (port == 5)
        return static_cast<uint8_t>(zeb_eeprom_data_out() << 7 | (zeb_board.dip_switches[chip] & 0x7F));
    return 0xFF;
}

void direction_write(unsigned chip, uint8_t value)
{
    // Going from direction 0x08 to 0x40 gives 0x48 here: port 3 is driven to 0 and port 6 to its
    // latch, while port 7 is left alone.
    const uint8_t changed = zeb_board.io_direction[chip] ^ value;
    const uint8_t *latch = zeb_board.io_latch[chip];
    // a port that becomes an output drives its latch; one that becomes an input drives 0
    for (unsigned port : {3u, 6u, 7u})
        if (changed & (1u << port))
            io_port_output(chip, port, (value & (1u << port)) ? latch[port] : 0);
    zeb_board.io_direction[chip] = value;
}

void control_write(unsigned chip, uint8_t value)
{
    // Only a change of the bit reaches the callback, so rewriting the same control value does not
    // repeat the call. The argument is true while the bit is 0.
    if (chip == 0 && ((zeb_board.io_control[0] ^ value) & sound_release_bit) && zeb_board.sound_reset)
        zeb_board.sound_reset((value & sound_release_bit) == 0);
    zeb_board.io_control[chip] = value;
}

uint8_t converter_read(uint32_t offset)
{
    if (offset < adc_first || offset > adc_last)
        return 0xFF;
    // The converted value leaves top bit first, one bit per read, with the lower seven bits set:
    // 0xA0 reads as 0xFF, 0x7F, 0xFF, then 0x7F. Each read shifts, so after eight the result stays
    // 0x7F until another channel is loaded.
    const uint8_t bit = static_cast<uint8_t>(zeb_board.adc_shift | 0x7F);
    zeb_board.adc_shift = static_cast<uint8_t>(zeb_board.adc_shift << 1);
    return bit;
}

void converter_write(uint32_t offset, uint8_t value)
{
    if (offset >= adc_first && offset <= adc_last) {
        const uint32_t n = (offset - adc_first) / 2;
        // Offsets 0x50 and 0x52 load channels 0 and 1 in either bank; 0x54 and 0x56 load 2 and 3,
        // or 6 and 7 with bank 1. The written value plays no part.
        const uint32_t channel = offset < 0x54 ? n : zeb_board.adc_bank * 4u + n;
        zeb_board.adc_shift = zeb_board.analog[channel];
    } else if (offset == adc_bank_select) {
        zeb_board.adc_bank = value & 1;
    }
}

}  // namespace

void io_port_output(unsigned chip, unsigned port, uint8_t value)
{
    switch (port) {
    case 3:
        zeb_board.io_outputs[chip][0] = value;
        break;
    case 6:
        zeb_board.io_outputs[chip][1] = value;
        break;
    case 7:
        if (chip == 0)
            zeb_board.tile_banks = value;
        else
            zeb_eeprom_lines(value);
        break;
    default:
        break;
    }
}

uint8_t zeb_io_read(unsigned chip, uint32_t offset)
{
    chip &= 1;
    // Dropping bit 0 makes both bytes of a halfword reach the same register.
    offset &= 0x7E;
    if (offset >= 0x20)
        return chip == 0 ? converter_read(offset) : 0xFF;
    const unsigned reg = offset / 2;
    if (reg < 8)
        return port_read(chip, reg);
    if (reg < 12)
        return static_cast<uint8_t>(chip_letters[reg - 8]);
    if (reg == 12 || reg == 14)
        return zeb_board.io_control[chip];
    return zeb_board.io_direction[chip];
}

void zeb_io_write(unsigned chip, uint32_t offset, uint8_t value)
{
    chip &= 1;
    offset &= 0x7E;
    if (offset >= 0x20) {
        if (chip == 0)
            converter_write(offset, value);
        return;
    }
    const unsigned reg = offset / 2;
    if (reg < 8) {
        // The latch is kept even while the port is an input, because direction_write drives it
        // once the port becomes an output.
        zeb_board.io_latch[chip][reg] = value;
        if (zeb_board.io_direction[chip] & (1u << reg))
            io_port_output(chip, reg, value);
    } else if (reg == reg_control) {
        control_write(chip, value);
    } else if (reg == reg_direction) {
        direction_write(chip, value);
    }
}

void zeb_io_reset()
{
    for (unsigned chip = 0; chip < 2; chip++) {
        zeb_board.io_direction[chip] = 0;
        zeb_board.io_control[chip] = 0;
        for (uint8_t &l : zeb_board.io_latch[chip])
            l = 0;
        zeb_board.io_outputs[chip][0] = 0;
        zeb_board.io_outputs[chip][1] = 0;
    }
    zeb_board.tile_banks = 0;
    zeb_eeprom_state_record &e = zeb_board.eeprom_state;
    e.data_in = 0;
    if (e.chip_select) {
        e.chip_select = 0;
        e.state = zeb_eeprom_idle;
    }
    e.clock = 0;
    // The control registers were cleared without control_write, so the callback is made here,
    // whatever bit 2 was before.
    if (zeb_board.sound_reset)
        zeb_board.sound_reset(true);
    zeb_board.adc_bank = 0;
}

bool zeb_display_enabled(unsigned screen) { return (zeb_board.io_control[screen & 1] & 0x02) != 0; }
