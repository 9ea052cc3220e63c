// The 93C46 serial EEPROM: start bit, 2 opcode bits and 6 address bits, clocked in on rising
// edges while chip select is high; writes and erases keep it busy for a while unless the host
// asks for instant operations.
#include <cstdio>
#include <cstdlib>

#include "board/board.h"

namespace {

constexpr uint8_t line_data_in = 0x80;
constexpr uint8_t line_clock = 0x40;
constexpr uint8_t line_chip_select = 0x20;
constexpr uint64_t erase_cycles = 20000;
constexpr uint64_t write_cycles = 35000;
constexpr uint64_t all_words_cycles = 160000;

// Logging of commands and writes: asked for by the environment, looked up once.
int log_state = -1;

// The -1 makes the first call read the environment, and the answer then holds for the rest of the
// run.
bool logging()
{
    if (log_state < 0)
        log_state = std::getenv("ZEB_LOG_EEPROM") != nullptr;
    return log_state != 0;
}

void log_line(const char *what, unsigned address, unsigned value)
{
    std::fprintf(stderr, "eeprom %s %02X %04X frame %llu\n", what, address, value,
                 static_cast<unsigned long long>(zeb_board.frame));
}

// Nothing has to fire when a write finishes: busyness is a comparison with board time, and it ends
// at the moment now equals busy_until.
bool busy(const zeb_eeprom_state_record &e) { return zeb_board.now < e.busy_until; }

void start_busy(zeb_eeprom_state_record &e, uint64_t cycles)
{
    // With instant operations busy_until equals now, so busy() is false straight away.
    e.busy_until = zeb_board.now + (zeb_board.instant_eeprom ? 0 : cycles);
    e.changed = 1;
    // Time passing does not leave this state. Chip select must drop and rise again before the
    // start state can report readiness or take another command.
    e.state = zeb_eeprom_busy;
}

void take_command(zeb_eeprom_state_record &e)
{
    // The opcode sits above the six address bits: 0x85 gives opcode 2, a read, and address 5.
    const unsigned opcode = (e.command_bits >> 6) & 3;
    e.address = e.command_bits & 0x3F;
    // The next state counts afresh: reading takes 0 to mean the word is not loaded yet, and
    // receiving counts up to 16.
    e.bit_count = 0;
    switch (opcode) {
    case 2: e.command = zeb_eeprom_read; break;
    case 1: e.command = zeb_eeprom_write; break;
    case 3: e.command = zeb_eeprom_erase; break;
    default: {
        static constexpr uint8_t extended[4] = {zeb_eeprom_write_disable, zeb_eeprom_write_all,
                                                zeb_eeprom_erase_all, zeb_eeprom_write_enable};
        // Opcode 0 keeps its real command in the top two address bits, so 0x30 picks entry 3,
        // write enable.
        e.command = extended[(e.address >> 4) & 3];
        e.address = 0;
        break;
    }
    }
    if (logging())
        log_line("command", e.address, e.command);
    switch (e.command) {
    case zeb_eeprom_read:
        // Until the first read clock loads the word, bit 31 of this zero puts a 0 on the data-out
        // line.
        e.data = 0;
        e.state = zeb_eeprom_reading;
        break;
    case zeb_eeprom_write:
    case zeb_eeprom_write_all:
        e.data = 0;
        e.state = zeb_eeprom_receiving;
        break;
    case zeb_eeprom_erase:
        if (e.write_disabled) {
            // Idle with chip select still high ignores further clocks until the chip is selected
            // anew.
            e.state = zeb_eeprom_idle;
        } else {
            zeb_board.eeprom[e.address] = 0xFFFF;
            start_busy(e, erase_cycles);
        }
        break;
    case zeb_eeprom_erase_all:
        if (e.write_disabled) {
            e.state = zeb_eeprom_idle;
        } else {
            for (uint16_t &w : zeb_board.eeprom)
                w = 0xFFFF;
            start_busy(e, all_words_cycles);
        }
        break;
    case zeb_eeprom_write_disable:
        e.write_disabled = 1;
        e.state = zeb_eeprom_idle;
        break;
    default:  // write enable
        e.write_disabled = 0;
        e.state = zeb_eeprom_idle;
        break;
    }
}

void take_data(zeb_eeprom_state_record &e)
{
    // The lock is checked only here, so a locked write still takes its 16 data bits before being
    // dropped.
    if (e.write_disabled) {
        e.state = zeb_eeprom_idle;
        return;
    }
    const uint16_t data = static_cast<uint16_t>(e.data);
    if (logging())
        log_line("write", e.address, data);
    if (e.command == zeb_eeprom_write) {
        zeb_board.eeprom[e.address] = data;
        start_busy(e, write_cycles);
    } else {
        // write-all can only clear bits
        for (uint16_t &w : zeb_board.eeprom)
            w &= data;
        start_busy(e, all_words_cycles);
    }
}

}  // namespace

void zeb_eeprom_lines(uint8_t value)
{
    // Data in and chip select are taken before the clock, so a rising edge in the same output sees
    // their new levels.
    zeb_eeprom_state_record &e = zeb_board.eeprom_state;
    e.data_in = (value & line_data_in) ? 1 : 0;

    const uint8_t cs = (value & line_chip_select) ? 1 : 0;
    bool cs_rose = false;
    if (cs != e.chip_select) {
        e.chip_select = cs;
        if (!cs) {
            // Dropping chip select abandons a half-received command or word, but busy_until stays,
            // so a running write keeps its time.
            e.state = zeb_eeprom_idle;
        } else {
            if (e.state == zeb_eeprom_idle)
                e.state = zeb_eeprom_start;
            cs_rose = true;
        }
    }

    const uint8_t clock = (value & line_clock) ? 1 : 0;
    if (clock == e.clock)
        return;
    // The level is kept even while deselected, so a clock already high at selection is not
    // mistaken for an edge.
    e.clock = clock;
    if (!clock || !e.chip_select)
        return;

    switch (e.state) {
    case zeb_eeprom_start:
        // the start bit; one clocked in with the rise of chip select is not taken
        if (e.data_in && !busy(e) && !cs_rose) {
            e.command_bits = 0;
            e.bit_count = 0;
            e.state = zeb_eeprom_command;
        }
        break;
    case zeb_eeprom_command:
        // Bits arrive highest first, and the eighth completes the command.
        e.command_bits = (e.command_bits << 1) | e.data_in;
        if (++e.bit_count == 8)
            take_command(e);
        break;
    case zeb_eeprom_reading:
        // the first clock loads the word; afterwards 1s shift in behind it
        if (e.bit_count == 0) {
            // The word goes in the upper half so that its bit 15 is on the line after this clock;
            // the seventeenth clock brings up the first of the 1s below it.
            e.data = static_cast<uint32_t>(zeb_board.eeprom[e.address]) << 16 | 0xFFFF;
            e.bit_count = 1;
        } else {
            e.data = (e.data << 1) | 1;
        }
        break;
    case zeb_eeprom_receiving:
        e.data = (e.data << 1) | e.data_in;
        if (++e.bit_count == 16)
            take_data(e);
        break;
    default:
        break;
    }
}

uint8_t zeb_eeprom_data_out()
{
    const zeb_eeprom_state_record &e = zeb_board.eeprom_state;
    switch (e.state) {
    case zeb_eeprom_reading: return static_cast<uint8_t>(e.data >> 31);
    case zeb_eeprom_start: return busy(e) ? 0 : 1;  // ready poll: board time ends the busy spell
    default: return 1;
    }
}
