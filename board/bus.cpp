// The main CPU's bus: lane rules, the memory map, and the parts of the board without a chip of
// their own (sprite control, palette layouts, random number port, link-board stub).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "runtime/memory.h"

// Carries out the main CPU's reads and writes of 8, 16 and 32 bits on the one shared record,
// zeb_board. Work and sound RAM are served in place, byte by byte; everything else is cut into
// even halfword accesses with lane masks, which zeb_bus_read and zeb_bus_write decode by address
// bits 20-23. Some accesses have side effects, so the number and order of the pieces matter.
// zeb_init must run before the bus is used: it clears the record, keeps what was installed, sets
// the power-on values and ends with zeb_reset.
zeb_board_record zeb_board;

namespace {

// Work RAM of the board's own, used when nobody installed one before zeb_init.
alignas(16) uint8_t own_work_ram[0x20000];

// The RAM sizes are powers of two, so an AND with size - 1 folds any address into the RAM:
// 0x220003 & 0x1FFFF gives offset 3.
constexpr uint32_t work_ram_wrap = 0x1FFFF;
constexpr uint32_t sound_ram_wrap = zeb_sound_ram_size - 1;
constexpr uint32_t mixer_mirror_register = 39;  // 0x61004E: bit 7 or 11 mirrors palette writes
constexpr uint16_t mixer_mirror_bits = 0x0880;
constexpr uint32_t palette_mirror_bit = 0x2000;
constexpr uint32_t link_control_address = 0x801000;
constexpr uint32_t link_status_address = 0x801002;

// RAM reached byte by byte for every width: work RAM (when installed) and shared sound RAM.
uint8_t *direct_ram(uint32_t address, uint32_t &wrap)
{
    // wrap is set only for the two RAM regions, so callers may use it only after finding the
    // pointer non-null. With no work RAM installed, region 2 gives null too, and the access goes
    // on to the decoder, which counts it as unmapped.
    switch (zeb_region(address)) {
    case 2:
        wrap = work_ram_wrap;
        return zeb_board.work_ram;
    case 7:
        wrap = sound_ram_wrap;
        return zeb_board.sound_ram;
    default:
        return nullptr;
    }
}

// With an image both bytes come back whatever the lanes say, and the caller takes the one it asked
// for. With a reader, only the selected lanes are fetched; an unselected lane stays 0.
uint16_t rom_read(uint32_t offset, uint16_t lanes)
{
    if (zeb_board.rom) {
        // The offset is even here, so offset + 1 stays inside the 2 MB image after the mask.
        offset &= zeb_rom_size - 1;
        return static_cast<uint16_t>(zeb_board.rom[offset] | zeb_board.rom[offset + 1] << 8);
    }
    // Without an image and without a reader, or where the reader has no byte, the lane
    // reads open (all ones).
    uint16_t v = 0;
    if (lanes & zeb_lane_low) {
        const uint8_t *p = zeb_board.rom_byte ? zeb_board.rom_byte(offset, lanes) : nullptr;
        v |= p ? *p : 0xFF;
    }
    if (lanes & zeb_lane_high) {
        const uint8_t *p = zeb_board.rom_byte ? zeb_board.rom_byte(offset + 1, lanes) : nullptr;
        v |= static_cast<uint16_t>((p ? *p : 0xFF) << 8);
    }
    return v;
}

// Apart from register 0, which shows the live buffer number, the values come from the copy latched
// at the last swap or are fixed. A value just written to sprite_control is therefore not seen here
// until zeb_sprite_update swaps the buffers.
uint16_t sprite_control_read(uint32_t address)
{
    const uint32_t reg = (address >> 1) & 7;
    switch (reg) {
    case 0: return static_cast<uint16_t>(0xFFFC | zeb_board.sprite_buffer);
    case 1: return 0xFFFD;
    case 6: return static_cast<uint16_t>(0xFFFC | (zeb_board.sprite_latched[6] & 1));
    case 7: return 0xFFFC;
    default: return static_cast<uint16_t>(0xFFFC | zeb_board.sprite_latched[reg]);
    }
}

// Lanes that are not selected keep their old byte: old 0x1234, value 0xAB00 and lanes 0xFF00 give
// 0xAB34.
uint16_t merge(uint16_t old, uint16_t value, uint16_t lanes)
{
    return static_cast<uint16_t>((old & ~lanes) | (value & lanes));
}

// The lanes apply to the layout the CPU sees, so a second-layout entry is converted, merged and
// converted back. Entry 0x0001 is seen as 0x1000; writing 0x0F to the low byte makes that 0x100F,
// which is stored as 0x001F. Merging the stored form directly would change the wrong colour bits.
void palette_merge(uint16_t &entry, uint16_t value, uint16_t lanes, bool second_layout)
{
    if (second_layout)
        entry = zeb_palette_from_second(merge(zeb_palette_to_second(entry), value, lanes));
    else
        entry = merge(entry, value, lanes);
}

// Bit 19 picks the screen, bit 16 the mixer registers instead of the palette, and bit 15 the
// second colour layout.
void colour_write(uint32_t address, uint16_t value, uint16_t lanes)
{
    const unsigned screen = (address >> 19) & 1;
    if (address & 0x10000) {
        uint16_t &reg = zeb_board.mixer[screen][(address & 0x7E) / 2];
        reg = merge(reg, value, lanes);
        return;
    }
    // Both layouts reach the same 16384 entries: 0x600002 and 0x608002 both give index 1.
    const uint32_t index = (address & 0x7FFE) / 2;
    const bool second = (address & 0x8000) != 0;
    uint16_t *palette = zeb_board.palette_ram[screen];
    palette_merge(palette[index], value, lanes, second);
    // The mirrored entry is the one 0x2000 away, so index 1 also writes 0x2001. It is merged by
    // itself, so a byte write leaves its other byte as it was. zeb_init fills the mixer with ones,
    // so mirroring is on until this register is written otherwise.
    if (zeb_board.mixer[screen][mixer_mirror_register] & mixer_mirror_bits)
        palette_merge(palette[index ^ palette_mirror_bit], value, lanes, second);
}

uint16_t colour_read(uint32_t address)
{
    const unsigned screen = (address >> 19) & 1;
    if (address & 0x10000)
        return zeb_board.mixer[screen][(address & 0x7E) / 2];
    // Reads take the addressed entry alone; the mirror bits affect only writes.
    const uint16_t c = zeb_board.palette_ram[screen][(address & 0x7FFE) / 2];
    return (address & 0x8000) ? zeb_palette_to_second(c) : c;
}

bool unmapped_write_is_quiet(uint32_t address)
{
    return (address >= 0xE00000 && address <= 0xE0000F) || (address >= 0xE80000 && address <= 0xE80003);
}

uint16_t unmapped_read(uint32_t address)
{
    // The count goes on after the first 64 lines; only the logging stops.
    if (zeb_board.unmapped_reads++ < zeb_unmapped_logged)
        zeb_log("unmapped read %06X at PC %06X", address & 0xFFFFFE, zeb_board.pc);
    return 0xFFFF;
}

void unmapped_write(uint32_t address, uint16_t value, uint16_t lanes)
{
    // The increment stands first in the condition, so writes to the quiet addresses are counted as
    // well, though they give no line.
    if (zeb_board.unmapped_writes++ < zeb_unmapped_logged && !unmapped_write_is_quiet(address))
        zeb_log("unmapped write %06X = %04X & %04X at PC %06X", address, value, lanes, zeb_board.pc);
}

uint16_t ram_halfword(const uint8_t *ram, uint32_t offset)
{
    return static_cast<uint16_t>(ram[offset] | ram[offset + 1] << 8);
}

void ram_store(uint8_t *ram, uint32_t offset, uint16_t value, uint16_t lanes)
{
    if (lanes & zeb_lane_low)
        ram[offset] = static_cast<uint8_t>(value);
    if (lanes & zeb_lane_high)
        ram[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Pieces of wider accesses: a byte goes to the decoder on its lane.
uint8_t byte_read(uint32_t address)
{
    // The mask is repeated in each helper because callers add 1 to 3 to an address: 0xFFFFFF + 1
    // must come round to 0.
    address &= zeb_address_mask;
    uint32_t wrap;
    if (const uint8_t *ram = direct_ram(address, wrap))
        return ram[address & wrap];
    // An odd address is the high byte of its halfword: 0x300001 becomes a read of 0x300000 on the
    // high lane, shifted down by 8.
    const uint16_t lanes = (address & 1) ? zeb_lane_high : zeb_lane_low;
    const uint16_t v = zeb_bus_read(address & ~1u, lanes);
    return static_cast<uint8_t>((address & 1) ? v >> 8 : v);
}

void byte_write(uint32_t address, uint8_t value)
{
    address &= zeb_address_mask;
    uint32_t wrap;
    if (uint8_t *ram = direct_ram(address, wrap)) {
        ram[address & wrap] = value;
        return;
    }
    if (address & 1)
        zeb_bus_write(address & ~1u, static_cast<uint16_t>(value << 8), zeb_lane_high);
    else
        zeb_bus_write(address, value, zeb_lane_low);
}

uint16_t halfword_read(uint32_t address)
{
    address &= zeb_address_mask;
    // Direct RAM first: its second byte wraps within the RAM even at the top of the region.
    uint32_t wrap;
    // At 0x2FFFFF the low byte is offset 0x1FFFF and the high byte offset 0; going on to 0x300000
    // would read video RAM instead.
    if (const uint8_t *ram = direct_ram(address, wrap))
        return static_cast<uint16_t>(ram[address & wrap] | ram[(address + 1) & wrap] << 8);
    if (address & 1)
        return static_cast<uint16_t>(byte_read(address) | byte_read(address + 1) << 8);
    return zeb_bus_read(address, zeb_lanes_both);
}

void halfword_write(uint32_t address, uint16_t value)
{
    address &= zeb_address_mask;
    uint32_t wrap;
    if (uint8_t *ram = direct_ram(address, wrap)) {
        ram[address & wrap] = static_cast<uint8_t>(value);
        ram[(address + 1) & wrap] = static_cast<uint8_t>(value >> 8);
        return;
    }
    // The two bytes lie in different halfwords and may even lie in different regions, so each is
    // decoded by itself, low byte first.
    if (address & 1) {
        byte_write(address, static_cast<uint8_t>(value));
        byte_write(address + 1, static_cast<uint8_t>(value >> 8));
        return;
    }
    zeb_bus_write(address, value, zeb_lanes_both);
}

}  // namespace

uint16_t zeb_bus_read(uint32_t address, uint16_t lanes)
{
    address &= zeb_address_mask & ~1u;
    switch (zeb_region(address)) {
    case 0:
    case 1:
        return rom_read(address, lanes);
    case 15:
        // Region 15 shows the first megabyte of the ROM again: 0xFFFFF0 reads offset 0x0FFFF0.
        return rom_read(address & 0xFFFFF, lanes);
    case 2:
        if (zeb_board.work_ram)
            return ram_halfword(zeb_board.work_ram, address & work_ram_wrap);
        return unmapped_read(address);
    case 3:
        // The 128 KB repeat through the whole megabyte of the region; the sprite RAM below does
        // the same.
        return ram_halfword(zeb_board.video_ram, address & (zeb_video_ram_size - 1));
    case 4:
        return ram_halfword(zeb_board.sprite_ram, address & (zeb_sprite_ram_size - 1));
    case 5:
        return sprite_control_read(address);
    case 6:
        return colour_read(address);
    case 7:
        return ram_halfword(zeb_board.sound_ram, address & sound_ram_wrap);
    case 8:
        if (address < 0x801000)
            return static_cast<uint16_t>(0xFF00 | (zeb_board.link_ram[(address >> 1) & 0x7FF] & ~zeb_board.link_dead_bits));
        if (address == link_control_address)
            return static_cast<uint16_t>(0xFFFE | zeb_board.link_control);
        if (address == link_status_address)
            return static_cast<uint16_t>((zeb_board.link_never_ready ? 0xFF7E : 0xFFFE) | zeb_board.link_status);
        return unmapped_read(address);
    case 12:
        return static_cast<uint16_t>(0xFF00 | zeb_io_read((address >> 19) & 1, address & 0x7E));
    case 13:
        if (address & 0x80000) {
            // Each halfword access steps the generator before giving a value, so an aligned 32-bit
            // read takes two steps, the first for its low half. A repeated or dropped read would
            // shift all later numbers.
            zeb_board.random_seed = zeb_random_step(zeb_board.random_seed);
            return zeb_random_value(zeb_board.random_seed);
        }
        return 0xFFFF;
    default:
        return unmapped_read(address);
    }
}

void zeb_bus_write(uint32_t address, uint16_t value, uint16_t lanes)
{
    address &= zeb_address_mask & ~1u;
    const bool low = (lanes & zeb_lane_low) != 0;
    switch (zeb_region(address)) {
    case 0:
    case 1:
    case 15:
        return;
    case 2:
        if (zeb_board.work_ram)
            ram_store(zeb_board.work_ram, address & work_ram_wrap, value, lanes);
        else
            unmapped_write(address, value, lanes);
        return;
    case 3:
        ram_store(zeb_board.video_ram, address & (zeb_video_ram_size - 1), value, lanes);
        return;
    case 4:
        ram_store(zeb_board.sprite_ram, address & (zeb_sprite_ram_size - 1), value, lanes);
        return;
    case 5:
        // Only the low lane is wired here. The value waits in sprite_control until the next sprite
        // event acts on it.
        if (low)
            zeb_board.sprite_control[(address >> 1) & 7] = static_cast<uint8_t>(value);
        return;
    case 6:
        colour_write(address, value, lanes);
        return;
    case 7:
        ram_store(zeb_board.sound_ram, address & sound_ram_wrap, value, lanes);
        return;
    case 8:
        if (address < 0x801000) {
            if (low)
                zeb_board.link_ram[(address >> 1) & 0x7FF] = static_cast<uint8_t>(value);
        } else if (address == link_control_address) {
            if (low) {
                zeb_board.link_control = value & 1;
                // Turning the link on answers at once, so the program need not wait for the next
                // vertical blank, where zeb_vblank_start answers again while it stays on.
                if (zeb_board.link_control)
                    zeb_link_answer();
            }
        } else if (address == link_status_address) {
            // The status bit can be changed only while the link is switched on.
            if (low && zeb_board.link_control)
                zeb_board.link_status = value & 1;
        } else {
            unmapped_write(address, value, lanes);
        }
        return;
    case 12:
        if (low)
            zeb_io_write((address >> 19) & 1, address & 0x7E, static_cast<uint8_t>(value));
        return;
    case 13:
        if (address & 0x80000)
            return;  // random number port
        // Each byte is its own controller register, even on the low lane and odd on the high one.
        // A halfword write at offset 4 writes register 4 and then 5.
        if (low)
            int_control_write(address & 0xE, static_cast<uint8_t>(value));
        if (lanes & zeb_lane_high)
            int_control_write((address & 0xE) + 1, static_cast<uint8_t>(value >> 8));
        return;
    default:
        unmapped_write(address, value, lanes);
        return;
    }
}

uint8_t zeb_read8(uint32_t address) { return byte_read(address); }

uint16_t zeb_read16(uint32_t address) { return halfword_read(address); }

// The value is built from the low address up. Outside direct RAM the pieces are separate bus
// accesses, and each is held in its own statement to fix their order, which reads with side
// effects depend on.
uint32_t zeb_read32(uint32_t address)
{
    address &= zeb_address_mask;
    uint32_t wrap;
    if (const uint8_t *ram = direct_ram(address, wrap)) {
        uint32_t v = 0;
        for (uint32_t i = 0; i < 4; i++)
            v |= static_cast<uint32_t>(ram[(address + i) & wrap]) << (8 * i);
        return v;
    }
    // Splitting into byte, halfword, byte keeps the middle access even: 0x300001 reads the byte at
    // 1, the halfword at 2 and the byte at 4.
    if (address & 1) {
        const uint32_t b0 = byte_read(address);
        const uint32_t h = halfword_read(address + 1);
        const uint32_t b3 = byte_read(address + 3);
        return b0 | h << 8 | b3 << 24;
    }
    const uint32_t lo = halfword_read(address);
    const uint32_t hi = halfword_read(address + 2);
    return lo | hi << 16;
}

void zeb_write8(uint32_t address, uint32_t value) { byte_write(address, static_cast<uint8_t>(value)); }

void zeb_write16(uint32_t address, uint32_t value) { halfword_write(address, static_cast<uint16_t>(value)); }

void zeb_write32(uint32_t address, uint32_t value)
{
    address &= zeb_address_mask;
    uint32_t wrap;
    if (uint8_t *ram = direct_ram(address, wrap)) {
        for (uint32_t i = 0; i < 4; i++)
            ram[(address + i) & wrap] = static_cast<uint8_t>(value >> (8 * i));
        return;
    }
    // The same split as in zeb_read32: 0x44332211 at an odd address goes out as 0x11, 0x3322 and
    // 0x44.
    if (address & 1) {
        byte_write(address, static_cast<uint8_t>(value));
        halfword_write(address + 1, static_cast<uint16_t>(value >> 8));
        byte_write(address + 3, static_cast<uint8_t>(value >> 24));
        return;
    }
    halfword_write(address, static_cast<uint16_t>(value));
    halfword_write(address + 2, static_cast<uint16_t>(value >> 16));
}

void zeb_link_answer()
{
    uint8_t *m = zeb_board.link_ram;
    // The greeting itself is left in place, so every later call that still finds it clears bytes 3
    // onwards and writes the answer again.
    if (m[0] == 'V' && m[1] == '7' && m[2] == '0') {
        std::memset(m + 3, 0, zeb_link_ram_size - 3);
        m[8] = 'Z';
        m[9] = '8';
        m[10] = '0';
    }
    // Byte 4 is cleared on every call, with or without the greeting.
    m[4] = 0;
}

void zeb_log(const char *format, ...)
{
    if (!zeb_board.log)
        return;
    char line[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The line lives on the stack, so a hook that wants the text after it returns must copy it.
    zeb_board.log(line);
}

// Every interrupt source starts masked and both timers off. The link RAM is left alone; only
// zeb_init clears it.
void zeb_reset()
{
    std::memset(zeb_board.irq_vectors, 0xFF, sizeof zeb_board.irq_vectors);
    zeb_board.irq_mask = 0xFF;
    zeb_board.irq_pending = 0xFF;
    std::memset(zeb_board.timer_regs, 0xFF, sizeof zeb_board.timer_regs);
    zeb_board.timer_due[0] = 0;
    zeb_board.timer_due[1] = 0;
    // All ones is later than any frame event, so zeb_wait goes by the frame events until a timer
    // is started.
    zeb_board.next_timer = zeb_no_timer;
    zeb_io_reset();
    zeb_board.link_control = 0;
    zeb_board.link_status = 0;
    // The line is reported last, once the mask and pending bits it depends on have their new
    // values.
    zeb_report_irq_line();
}

void zeb_init(const uint8_t *rom)
{
    // What the host and the attached devices installed survives the initialisation.
    const auto rom_byte = zeb_board.rom_byte;
    // A new hook or reader must be added both here and in the restoring list below, or the memset
    // will lose it. Other settings, such as link_dead_bits and link_never_ready, go back to 0 and
    // have to be set after zeb_init.
    uint8_t *const work_ram = zeb_board.work_ram;
    const auto sound_rom = zeb_board.sound_rom;
    const auto sound_data = zeb_board.sound_data;
    const auto sound_byte = zeb_board.sound_byte;
    const auto pcm_rom = zeb_board.pcm_rom;
    const auto pcm_byte = zeb_board.pcm_byte;
    const auto pcm_run = zeb_board.pcm_run;
    const auto fm_read = zeb_board.fm_read;
    const auto fm_write = zeb_board.fm_write;
    const auto pcm_read = zeb_board.pcm_read;
    const auto pcm_write = zeb_board.pcm_write;
    const uint8_t instant_eeprom = zeb_board.instant_eeprom;
    const auto irq_changed = zeb_board.irq_changed;
    const auto controls_update = zeb_board.controls_update;
    const auto frame_shown = zeb_board.frame_shown;
    const auto sprite_update = zeb_board.sprite_update;
    const auto time_passes = zeb_board.time_passes;
    const auto sound_irq = zeb_board.sound_irq;
    const auto sound_reset = zeb_board.sound_reset;
    const auto log = zeb_board.log;

    std::memset(&zeb_board, 0, sizeof zeb_board);
    zeb_board.rom_byte = rom_byte;
    zeb_board.sound_rom = sound_rom;
    zeb_board.sound_data = sound_data;
    zeb_board.sound_byte = sound_byte;
    zeb_board.pcm_rom = pcm_rom;
    zeb_board.pcm_byte = pcm_byte;
    zeb_board.pcm_run = pcm_run;
    zeb_board.fm_read = fm_read;
    zeb_board.fm_write = fm_write;
    zeb_board.pcm_read = pcm_read;
    zeb_board.pcm_write = pcm_write;
    zeb_board.instant_eeprom = instant_eeprom;
    zeb_board.irq_changed = irq_changed;
    zeb_board.controls_update = controls_update;
    zeb_board.frame_shown = frame_shown;
    zeb_board.sprite_update = sprite_update;
    zeb_board.time_passes = time_passes;
    zeb_board.sound_irq = sound_irq;
    zeb_board.sound_reset = sound_reset;
    zeb_board.log = log;

    // The image is taken from the argument, not kept: passing null drops an earlier image and
    // leaves ROM reads to rom_byte.
    zeb_board.rom = rom;
    zeb_board.work_ram = work_ram ? work_ram : own_work_ram;
    // Installed work RAM is cleared too, so it must hold at least 0x20000 bytes.
    std::memset(zeb_board.work_ram, 0, sizeof own_work_ram);

    for (uint16_t &w : zeb_board.eeprom)
        w = 0xFFFF;
    // Offset 0x1FF00 is the first of the video chip's registers, which take up the last 256 bytes
    // of video RAM.
    write16(zeb_board.video_ram + 0x1FF00, 0x8000);
    for (auto &screen : zeb_board.mixer)
        for (uint16_t &r : screen)
            r = 0xFFFF;
    // With the sprite countdown and control registers at 0, the first sprite event swaps by itself
    // and makes buffer 0 the one shown.
    zeb_board.sprite_buffer = 1;
    zeb_board.random_seed = zeb_random_initial_seed;
    // The inputs and switches are active low, so all ones means nothing is pressed or switched on.
    std::memset(zeb_board.io_inputs, 0xFF, sizeof zeb_board.io_inputs);
    zeb_board.dip_switches[0] = 0xFF;
    zeb_board.dip_switches[1] = 0xFF;
    // 0x80 is the middle of the 8-bit range; the other analog inputs stay at 0 from the memset.
    zeb_board.analog[0] = 0x80;
    zeb_board.analog[3] = 0x80;

    // This has to follow the memset, which would otherwise wipe the reset values, and the
    // restoring of the hooks, so that they are in place when the interrupt line is reported.
    zeb_reset();
}
