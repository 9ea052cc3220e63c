// The sound board: the sound CPU's memory map and ports, its three-level interrupt controller,
// the ROM and PCM bank registers and the latch. Chip logic sits behind zeb_board's access hooks.
#include "board/board.h"
#include "runtime/fault.h"

#include <algorithm>

namespace {

// Serves the sound CPU's memory and port accesses from zeb_board's state, passing chip accesses to
// hooks that may be unset. ROM reads below A000 are fixed, and those from A000 to BFFF go through
// the bank register. Port writes set the banks, the latch and the interrupt registers; changes to
// the pending, mask or source registers end in update_line, which works out the interrupt line
// afresh. Sample reads take a separate path, through zeb_pcm_region_address.
constexpr uint32_t sound_rom_mask = zeb_sound_rom_size - 1;
constexpr uint32_t bank_window = 0xA000;
constexpr uint32_t bank_size = 0x2000;
constexpr uint32_t pcm_window = 0xC000;
constexpr uint32_t shared_ram_window = 0xE000;
constexpr uint32_t pcm_fixed_part = 0x100000;  // the first megabyte of the sample space is not banked
constexpr uint32_t pcm_bank_size = 0x80000;
constexpr uint8_t latch_port = 0xF1;
constexpr uint8_t open_bus = 0xFF;

// It does not return, so callers can use their pointer after the null test without another branch.
[[noreturn]] void no_sound_data(uint32_t address)
{
    fatal("Sound program data read at %05X, where no asset has data", address);
}

void update_line()
{
    // A mask bit of 1 blocks its level. With pending 6 and mask 2, live is 4 and the vector is 4.
    const uint8_t live = zeb_board.sound_irq_pending & ~zeb_board.sound_irq_mask & 7;
    uint8_t vector = 0;
    // The lowest live level wins, whatever else is pending.
    for (unsigned level = 0; level < 3; level++)
        if (live & (1u << level)) {
            vector = static_cast<uint8_t>(2 * level);
            break;
        }
    if (zeb_board.sound_irq)
        zeb_board.sound_irq(live != 0, vector);
}

// The byte at a 19-bit sound ROM address, from the first reader that has data there.
uint8_t sound_rom_byte(uint32_t address)
{
    address &= sound_rom_mask;
    const uint8_t *p = nullptr;
    if (!zeb_board.sound_rom && zeb_board.sound_byte)
        p = zeb_board.sound_byte(address);
    else if (zeb_board.sound_rom)
        p = zeb_board.sound_rom + address;
    else if (zeb_board.sound_data)
        p = zeb_board.sound_data(address);
    if (!p)
        no_sound_data(address);
    return *p;
}

}  // namespace

// Takes a ROM address, not a CPU address: the bank register plays no part. The result is not null,
// as a gap in the data is fatal.
const uint8_t *zeb_sound_rom_at(uint32_t address)
{
    address &= sound_rom_mask;
    if (zeb_board.sound_rom)
        return zeb_board.sound_rom + address;
    const uint8_t *p = zeb_board.sound_data ? zeb_board.sound_data(address) : nullptr;
    if (!p)
        no_sound_data(address);
    return p;
}

uint8_t zeb_z80_read(uint32_t address)
{
    address &= 0xFFFF;
    if (address < bank_window)
        return sound_rom_byte(address);
    // Bank 6 at A123 reads ROM address C123. The highest bank ends at 7FFFF, just inside the
    // 19-bit range.
    if (address < pcm_window)
        return sound_rom_byte((zeb_board.sound_rom_bank & 0x3Fu) * bank_size + (address & (bank_size - 1)));
    if (address < shared_ram_window)
        return zeb_board.pcm_read ? zeb_board.pcm_read(address & 0x1FFF) : open_bus;
    return zeb_board.sound_ram[address & (zeb_sound_ram_size - 1)];
}

void zeb_z80_write(uint32_t address, uint8_t value)
{
    address &= 0xFFFF;
    if (address < pcm_window)
        return;  // ROM
    if (address < shared_ram_window) {
        if (zeb_board.pcm_write)
            zeb_board.pcm_write(address & 0x1FFF, value);
        return;
    }
    zeb_board.sound_ram[address & (zeb_sound_ram_size - 1)] = value;
}

uint8_t zeb_z80_in(uint32_t port)
{
    port &= 0xFF;
    // The four FM registers repeat through ports 80 to 8F.
    if ((port & 0xF0) == 0x80)
        return zeb_board.fm_read ? zeb_board.fm_read(port & 3) : open_bus;
    if (port == latch_port)
        return zeb_board.sound_latch;
    return open_bus;
}

void zeb_z80_out(uint32_t port, uint8_t value)
{
    port &= 0xFF;
    switch (port & 0xF0) {
    case 0x80:
        if (zeb_board.fm_write)
            zeb_board.fm_write(port & 3, value);
        return;
    case 0xA0:
        zeb_board.sound_rom_bank = value & 0x3F;
        return;
    case 0xB0:
        zeb_board.pcm_bank = value;
        return;
    case 0xC0:
        // Bits 0 and 2 of the port number act separately, so a write to C5 both acknowledges and
        // signals. Writing 6 clears level 0 and keeps levels 1 and 2.
        if (port & 1) {
            zeb_board.sound_irq_pending &= value;  // keeps the bits written as 1
            update_line();
        }
        if (port & 4)
            zeb_signal_irq(zeb_irq_sound);
        return;
    case 0xD0:
        if (port & 8)
            return;
        // D0 to D2 choose the input of each level and D3 is the mask; D4 to D7 repeat them.
        if ((port & 3) == 3)
            zeb_board.sound_irq_mask = value;
        else
            zeb_board.sound_irq_source[port & 3] = value;
        update_line();
        return;
    default:
        if (port == latch_port)
            zeb_board.sound_latch = value;
        return;
    }
}

void zeb_sound_signal_irq(uint8_t input)
{
    // One input may feed several levels. A masked level still becomes pending and raises the line
    // once it is unmasked.
    for (unsigned level = 0; level < 3; level++)
        if (zeb_board.sound_irq_source[level] == input)
            zeb_board.sound_irq_pending = static_cast<uint8_t>(zeb_board.sound_irq_pending | 1u << level);
    update_line();
}

void zeb_sound_clear_irq(uint8_t input)
{
    // Matches the sources as they are set now, not as they were when the input was signalled.
    for (unsigned level = 0; level < 3; level++)
        if (zeb_board.sound_irq_source[level] == input)
            zeb_board.sound_irq_pending = static_cast<uint8_t>(zeb_board.sound_irq_pending & ~(1u << level));
    update_line();
}

uint32_t zeb_pcm_region_address(uint32_t chip_address)
{
    chip_address &= 0x1FFFFF;  // bit 21 is not wired
    if (chip_address < pcm_fixed_part)
        return chip_address;
    // Each half-megabyte window has its own three bank bits. With pcm_bank 0D the banks are 5 and
    // 1: 100010 maps to 280010 and 180010 to 80010.
    const uint32_t bank = chip_address < 0x180000 ? zeb_board.pcm_bank & 7u : (zeb_board.pcm_bank >> 3) & 7u;
    return bank * pcm_bank_size + (chip_address & (pcm_bank_size - 1));
}

uint8_t zeb_pcm_sample_read(uint32_t chip_address)
{
    const uint32_t a = zeb_pcm_region_address(chip_address);
    if (zeb_board.pcm_rom)
        return zeb_board.pcm_rom[a];
    return zeb_board.pcm_byte ? zeb_board.pcm_byte(a) : open_bus;
}

const uint8_t *zeb_pcm_sample_run(uint32_t chip_address, uint32_t *count)
{
    // (a run stays in the part of the addressing it starts in: the next part maps elsewhere)
    const uint32_t a = chip_address & 0x1FFFFF;
    // A run of 64 bytes asked for at 17FFF0 is cut to 16, where the second window begins. The cut
    // applies even when the result is null.
    const uint32_t part_end = a < pcm_fixed_part ? pcm_fixed_part : a < 0x180000 ? 0x180000 : 0x200000;
    *count = std::min(*count, part_end - a);
    const uint32_t image = zeb_pcm_region_address(chip_address);
    if (zeb_board.pcm_rom)
        return zeb_board.pcm_rom + image;
    return zeb_board.pcm_run ? zeb_board.pcm_run(image, count) : nullptr;
}
