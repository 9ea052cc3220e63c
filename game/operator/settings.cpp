// The settings record: load with repair, save with a capped write count, and the bit-level
// EEPROM driver. Every EEPROM transfer runs with interrupts off, so nothing else drives port 7.
#include "game/operator/settings.h"

#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace opt = settings_layout;

// Bits 16-31 of the register are the running CRC. Bits 8-15 are shifted into it ahead of the first
// data byte, which replaces the low eight bits.
constexpr uint32_t crc_start = 0xDEBDEB00;
constexpr uint32_t crc_polynomial = 0x10210000;

uint8_t *record(uint32_t offset) { return work_ram(opt::address + offset); }

// The sum covers the 58 setting bytes but not the CRC halfword stored just before them, so it can
// be compared directly with that halfword.
uint16_t copy_crc(uint32_t copy_offset) { return crc16(opt::address + copy_offset, opt::copy_size); }

void interrupts_off() { psw_update(psw, 0, psw_interrupt_enable); }
// This sets the enable bit and does not restore an earlier state, so a caller that already had
// interrupts off gets them back on.
void interrupts_on() { psw_update(psw, psw_interrupt_enable, psw_interrupt_enable); }

void load_defaults()
{
    // All 128 bytes are replaced, including the magic, the signature, both CRCs and the write
    // count. A caller that wants to keep the count must read it first and put it back afterwards.
    for (uint32_t i = 0; i < opt::size; i++)
        write8(record(i), zeb_read8(default_settings_address + i));
}

// Copies 2 + 58 bytes (a copy with its CRC) from one copy's place to the other's.
void copy_settings(uint32_t from, uint32_t to)
{
    // The 60 bytes fit the layout exactly: from crc_a at 0x08 they end at 0x44, where crc_b
    // starts, and from there they end at 0x80, the end of the record.
    for (uint32_t i = 0; i < 2 + opt::copy_size; i++)
        write8(record(to + i), read8(record(from + i)));
}

// One clocked bit: DI set up with the clock low, then the clock raised, chip selected.
void send_bit(uint8_t lo, bool bit, uint32_t port_address)
{
    // The chip takes DI on the rising clock edge, so DI is the same in both writes and only the
    // clock changes between them.
    const uint8_t di = bit ? eeprom_line_di : 0;
    eeprom_set_lines(di | lo | eeprom_line_cs, port_address);
    eeprom_set_lines(di | lo | eeprom_line_cs | eeprom_line_clk, port_address);
}

// Both CRC halfwords get the sum of copy A, because eeprom_write_settings then copies A over B.
void common_end()
{
    write16(record(opt::signature), signature_checksum());
    const uint16_t crc = copy_crc(opt::copy_a);
    write16(record(opt::crc_a), crc);
    write16(record(opt::crc_b), crc);
    eeprom_write_settings();
}

// For commands without a data word; dropping chip select after the eighth bit ends the command.
void send_simple_command(uint8_t lo, uint8_t command)
{
    eeprom_send_command(lo, command, eeprom_port_address);
    eeprom_set_lines(lo, eeprom_port_address);  // CS low
}
}  // namespace

uint16_t crc16(uint32_t address, uint32_t count)
{
    // The register works like a window on the byte stream: a new byte enters at the bottom and
    // needs sixteen shifts to lie wholly in the upper half, where the polynomial is applied.
    uint32_t reg = crc_start;
    auto steps = [&reg]() {
        for (int i = 0; i < 8; i++)
            reg = (reg & 0x80000000u) ? (reg << 1) ^ crc_polynomial : reg << 1;
    };
    for (uint32_t i = 0; i < count; i++) {
        reg = (reg & ~0xFFu) | zeb_read8((address + i) & zeb_address_mask);
        steps();
    }
    // After its own eight steps the last byte is still in bits 8-15. Eight more carry it into the
    // half that is returned.
    steps();
    return static_cast<uint16_t>(reg >> 16);
}

// A program with a different signature text gets a different value here, which makes
// original_load_settings discard the stored settings but keep the write count.
uint16_t signature_checksum() { return crc16(signature_text_address, signature_text_size); }

void eeprom_set_lines(uint8_t line_byte, uint32_t port_address)
{
    zeb_write8(port_address, line_byte | eeprom_line_work);
}

uint8_t eeprom_begin()
{
    // The low four lines of the port do not belong to the EEPROM. Callers carry them through the
    // whole transfer so that each line write repeats them unchanged. Interrupts stay off until the
    // caller turns them on.
    const uint8_t lo = zeb_read8(eeprom_port_address) & 0x0F;
    interrupts_off();
    return lo;
}

uint8_t eeprom_send_command(uint8_t line_byte, uint8_t command, uint32_t port_address)
{
    const uint8_t lo = line_byte & 0x0F;
    eeprom_set_lines(lo, port_address);                                   // CS low, CLK low
    eeprom_set_lines(lo | eeprom_line_clk, port_address);                 // a clock with CS low
    eeprom_set_lines(lo | eeprom_line_cs, port_address);                  // CS high
    eeprom_set_lines(lo | eeprom_line_cs | eeprom_line_clk, port_address);  // a 0 clocked
    send_bit(lo, true, port_address);                                     // the start bit
    // The highest bit goes first. Reading word 5 is command 0x85, sent as 1 0 0 0 0 1 0 1: the two
    // operation bits, then the six address bits.
    for (int i = 7; i >= 0; i--)
        send_bit(lo, (command >> i) & 1, port_address);
    // The returned byte is the state the lines were left in: chip selected, clock high and DI
    // holding the last command bit.
    return static_cast<uint8_t>(lo | eeprom_line_work | eeprom_line_cs | eeprom_line_clk |
                                ((command & 1) ? eeprom_line_di : 0));
}

void eeprom_read_word(uint8_t command, uint32_t data_port_address, uint32_t port_address,
                      uint16_t *word, uint8_t *line_byte)
{
    const uint8_t lo = *line_byte & 0x0F;
    eeprom_send_command(lo, command, port_address);
    uint16_t value = 0;
    // the first read is the chip's dummy 0, then D15..D0; the 18th read is ignored
    for (int round = 0; round < 18; round++) {
        // DO is sampled with the clock low, before the edge that makes the chip put out its next
        // bit.
        eeprom_set_lines(lo | eeprom_line_cs, port_address);
        const bool bit = zeb_read8(data_port_address) & eeprom_do;
        eeprom_set_lines(lo | eeprom_line_cs | eeprom_line_clk, port_address);
        if (round >= 1 && round <= 16)
            value = static_cast<uint16_t>(value << 1 | (bit ? 1 : 0));
    }
    eeprom_set_lines(lo, port_address);
    *word = value;
    *line_byte = static_cast<uint8_t>(lo | eeprom_line_work);
}

void eeprom_write_word(uint16_t word, uint8_t line_byte, uint8_t command,
                       uint32_t data_port_address, uint32_t port_address)
{
    const uint8_t lo = line_byte & 0x0F;
    eeprom_send_command(lo, command, port_address);
    // The data bits follow the command without chip select dropping in between, highest bit first.
    for (int i = 15; i >= 0; i--)
        send_bit(lo, (word >> i) & 1, port_address);
    // two clocks with CS low start the programming
    eeprom_set_lines(lo, port_address);
    eeprom_set_lines(lo | eeprom_line_clk, port_address);
    eeprom_set_lines(lo, port_address);
    eeprom_set_lines(lo | eeprom_line_clk, port_address);
    // With the chip selected again, DO goes high once programming is finished. The clock is
    // toggled on each poll, and running out of polls ends the wait just as a ready answer does.
    bool clock = false;
    for (uint32_t polls = 0; polls < eeprom_ready_polls; polls++) {
        eeprom_set_lines(lo | eeprom_line_cs | (clock ? eeprom_line_clk : 0), port_address);
        clock = !clock;
        if (zeb_read8(data_port_address) & eeprom_do)
            break;
    }
    eeprom_set_lines(lo, port_address);
}

void eeprom_read_settings()
{
    uint8_t lo = eeprom_begin();
    for (uint32_t n = 0; n < zeb_eeprom_words; n++) {
        uint16_t word = 0;
        // Word n lands at byte 2n, so word 5 fills bytes 0x0A and 0x0B, the write count of copy A.
        eeprom_read_word(static_cast<uint8_t>(eeprom_command_read | n), eeprom_data_port_address,
                         eeprom_port_address, &word, &lo);
        write16(record(2 * n), word);
    }
}

// Unlike original_load_settings this takes the EEPROM contents as they are, without checking
// magic, signature or CRCs.
void reload_settings()
{
    eeprom_read_settings();
    interrupts_on();
}

uint16_t eeprom_read_one_word(uint32_t word_index)
{
    uint8_t lo = eeprom_begin();
    uint16_t word = 0;
    // The mask keeps a large index out of the operation bits; index 64 reads word 0.
    eeprom_read_word(static_cast<uint8_t>(eeprom_command_read | (word_index & 0x3F)),
                     eeprom_data_port_address, eeprom_port_address, &word, &lo);
    interrupts_on();
    return word;
}

// The chip must already be write-enabled, as no EWEN is sent here. The image in work RAM and the
// CRCs are left alone.
void eeprom_write_one_word(uint32_t word_index, uint16_t word)
{
    const uint8_t lo = eeprom_begin();
    eeprom_write_word(word, lo, static_cast<uint8_t>(eeprom_command_write | (word_index & 0x3F)),
                      eeprom_data_port_address, eeprom_port_address);
    interrupts_on();
}

void eeprom_write_settings()
{
    // Copy A is the master. Its CRC is refreshed first because the copy to B takes the CRC along;
    // changes made only in B are lost.
    write16(record(opt::crc_a), copy_crc(opt::copy_a));
    copy_settings(opt::crc_a, opt::crc_b);
    // On return interrupts are still off and the chip is still write-enabled. save_settings ends
    // both states through eeprom_lock.
    const uint8_t lo = eeprom_begin();
    send_simple_command(lo, eeprom_command_ewen);
    for (uint32_t n = 0; n < zeb_eeprom_words; n++)
        eeprom_write_word(read16(record(2 * n)), lo, static_cast<uint8_t>(eeprom_command_write | n),
                          eeprom_data_port_address, eeprom_port_address);
}

void count_eeprom_write()
{
    const uint16_t count = read16(record(opt::write_count));
    if (count < settings_write_count_limit)
        write16(record(opt::write_count), count + 1u);
}

void eeprom_lock()
{
    const uint8_t lo = eeprom_begin();
    send_simple_command(lo, eeprom_command_ewds);
    interrupts_on();
}

void eeprom_write_settings_counted()
{
    // Counting comes first so that the new count is covered by the CRC and reaches both copies.
    count_eeprom_write();
    eeprom_write_settings();
}

void save_settings()
{
    eeprom_write_settings_counted();
    eeprom_lock();
}

// Repairs the image in order of preference: a valid copy A, a valid copy B, then defaults. Returns
// with interrupts off on each path, since eeprom_read_settings turns them off and nothing here
// turns them on.
void original_load_settings()
{
    eeprom_read_settings();
    const uint8_t *m = record(opt::magic);
    const bool zeba = m[0] == 'Z' && m[1] == 'E' && m[2] == 'B' && m[3] == 'A';
    const bool tuvo = m[0] == 'T' && m[1] == 'U' && m[2] == 'V' && m[3] == 'O';
    if (zeba) {
        const uint16_t signature = signature_checksum();
        const uint16_t stored_a = read16(record(opt::crc_a));
        const uint16_t stored_b = read16(record(opt::crc_b));
        const bool a_right = stored_a == copy_crc(opt::copy_a);
        const uint16_t b_crc = copy_crc(opt::copy_b);
        const bool b_right = stored_b == b_crc;
        if (read16(record(opt::signature)) == signature) {
            if (a_right) {
                // Both copies are valid and carry the same CRC, so the EEPROM is not written. Two
                // valid but different copies fall through, and A wins.
                if (b_crc == stored_a && b_crc == stored_b)
                    return;
                copy_settings(opt::crc_a, opt::crc_b);
                eeprom_write_settings();
                return;
            }
            if (b_right) {
                // A must be restored before the write, because eeprom_write_settings copies A over
                // B.
                copy_settings(opt::crc_b, opt::crc_a);
                eeprom_write_settings();
                return;
            }
            bookkeeping_reset();
            load_defaults();
        } else {
            // another program revision: defaults, but the write count survives
            write16(record(opt::signature), signature);
            bookkeeping_reset();
            if (a_right || b_right) {
                // The count is taken from a copy whose CRC holds, and before load_defaults
                // overwrites it. In copy B it lies 0x3C further on, at 0x46.
                const uint16_t count = read16(record(a_right ? opt::write_count
                                                             : opt::write_count + opt::copy_distance));
                load_defaults();
                write16(record(opt::write_count), count);
                write16(record(opt::write_count + opt::copy_distance), count);
            } else {
                bookkeeping_reset();
                load_defaults();
            }
        }
    } else if (tuvo) {
        bookkeeping_reset();
        load_defaults();
        write16(record(opt::write_count), settings_older_layout_write_count);
        write16(record(opt::write_count + opt::copy_distance), settings_older_layout_write_count);
    } else {
        bookkeeping_reset();
        load_defaults();
    }
    // Reached only after defaults were loaded; it puts the current signature and fresh CRCs over
    // those that came with the defaults.
    common_end();
}
