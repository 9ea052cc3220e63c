// V60 block, string, bit-string and division instructions.
#include "runtime/v60_ops.h"

#include <cstdint>

#include "asset_system/assets.h"
#include "board/board.h"
#include "runtime/fault.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {

constexpr uint32_t address_mask = 0xFFFFFF;

// Keeps the fixed-address variables in work RAM while an instruction runs.
struct span {
    span() { world_ram_begin(); }
    ~span() { world_ram_end(); }
    span(const span &) = delete;
    span &operator=(const span &) = delete;
};

constexpr uint32_t region_of(uint32_t address) { return (address >> 20) & 0xF; }
constexpr bool ram_region(uint32_t region) { return region == 2 || region == 7; }
constexpr bool data_region(uint32_t region) { return region == 0 || region == 1 || region == 15; }

// A byte of work RAM or shared sound RAM, the region taken from the element's first byte.
uint8_t *ram_byte(uint32_t region, uint32_t address)
{
    // Both branches reduce the address to their own memory's size, so callers may pass one that
    // has run past the region's end.
    if (region == 2)
        return work_ram(address);
    return zeb_board.sound_ram + (address & (zeb_sound_ram_size - 1));
}

// Bit offsets are signed, as in the V60's bit-field operands: offset -1 is bit 7 of the byte
// before. (For offsets from 0 up this is offset / 8 and offset mod 8.)
uint32_t bit_byte(uint32_t address, uint32_t offset)
{
    // The signed shift rounds down, not towards zero: offset -9 gives byte -2, and its low three
    // bits give bit 7.
    return address + static_cast<uint32_t>(static_cast<int32_t>(offset) >> 3);
}
constexpr uint32_t bit_in_byte(uint32_t offset) { return offset & 7; }

uint8_t read_bit_byte(uint32_t address) { return zeb_read8(address & address_mask); }
void write_bit_byte(uint32_t address, uint8_t value) { zeb_write8(address & address_mask, value); }

} // namespace

// Copies one element of 1 or 2 bytes. The regions of the two first bytes choose the path: RAM
// filled from RAM or data is copied directly, and other pairs go through the board's read and
// write calls.
void move_element(uint32_t destination, uint32_t source, uint32_t size)
{
    destination &= address_mask;
    source &= address_mask;
    const uint32_t to = region_of(destination), from = region_of(source);
    // The destination must be RAM for the direct path; a data region qualifies only as a source.
    if (ram_region(to) && (ram_region(from) || data_region(from))) {
        for (uint32_t i = 0; i < size; ++i) {
            const uint32_t s = (source + i) & address_mask;
            const uint8_t value = ram_region(from) ? *ram_byte(from, s) : *data_at(s);
            *ram_byte(to, destination + i) = value;
        }
        return;
    }
    if (size == 1)
        zeb_write8(destination, zeb_read8(source));
    else
        zeb_write16(destination, zeb_read16(source));
}

void move_bytes(uint32_t destination, uint32_t source, uint32_t count)
{
    span s;
    // Ascending order matters when the strings overlap. With destination = source + 1, each byte
    // read is the one just written, so the first byte spreads through the whole destination.
    for (uint32_t i = 0; i < count; ++i)
        move_element(destination + i, source + i, 1);
}

void move_halfwords(uint32_t destination, uint32_t source, uint32_t count)
{
    span s;
    for (uint32_t i = 0; i < count; ++i)
        move_element(destination + 2 * i, source + 2 * i, 2);
}

void move_bytes_backward(uint32_t destination, uint32_t source, uint32_t count)
{
    span s;
    // The addresses are still the low ends of both strings; only the order is reversed, so an
    // overlapping destination above the source gets an intact copy. The test comes before the
    // decrement, so a count of 0 moves nothing.
    for (uint32_t i = count; i-- > 0;)
        move_element(destination + i, source + i, 1);
}

void move_halfwords_backward(uint32_t destination, uint32_t source, uint32_t count)
{
    span s;
    for (uint32_t i = count; i-- > 0;)
        move_element(destination + 2 * i, source + 2 * i, 2);
}

void set_bytes(uint32_t address, uint32_t count, uint32_t value)
{
    span s;
    // The mask is applied to each address, so a run past 0xFFFFFF continues at 0.
    for (uint32_t i = 0; i < count; ++i)
        zeb_write8((address + i) & address_mask, value & 0xFF);
}

void set_halfwords(uint32_t address, uint32_t count, uint32_t value)
{
    span s;
    for (uint32_t i = 0; i < count; ++i)
        zeb_write16((address + 2 * i) & address_mask, value & 0xFFFF);
}

void move_string(uint32_t source, uint32_t source_count, uint32_t destination,
                 uint32_t destination_count, uint32_t size, bool fill, bool backward,
                 uint32_t fill_value, uint32_t &destination_end, uint32_t &source_end)
{
    span s;
    // Only the shorter count is moved. Padding needs both the fill flag and a destination longer
    // than the source: counts 3 and 5 move 3 elements and then fill elements 3 and 4.
    const uint32_t n = source_count < destination_count ? source_count : destination_count;
    const bool padding = fill && source_count < destination_count;
    const auto put_fill = [&](uint32_t i) {
        const uint32_t at = (destination + size * i) & address_mask;
        if (size == 1)
            zeb_write8(at, fill_value & 0xFF);
        else
            zeb_write16(at, fill_value & 0xFFFF);
    };
    if (!backward) {
        for (uint32_t i = 0; i < n; ++i)
            move_element(destination + size * i, source + size * i, size);
        // The forward ends point just past the last element handled. Padding advances the
        // destination's end but not the source's, since it reads nothing.
        source_end = source + size * n;
        destination_end = destination + size * n;
        if (padding) {
            for (uint32_t i = n; i < destination_count; ++i)
                put_fill(i);
            destination_end = destination + size * destination_count;
        }
    } else {
        for (uint32_t i = n; i-- > 0;)
            move_element(destination + size * i, source + size * i, size);
        // Equal counts make the bracket -1 in wrapping arithmetic, so each end is one element
        // below its start. With counts 5 and 3, source_end is source + size and destination_end is
        // destination - size.
        source_end = source + size * (source_count - n - 1);
        destination_end = destination + size * (destination_count - n - 1);
        // The game never pads a backward move: the same elements as the forward form are
        // filled, going down, and the end is the one of a move over the whole destination.
        if (padding) {
            for (uint32_t i = destination_count; i-- > n;)
                put_fill(i);
            destination_end = destination - size;
        }
    }
}

bool search_bytes(uint32_t address, uint32_t count, uint32_t value, bool flag, uint32_t &index,
                  uint32_t &stop)
{
    span s;
    const uint8_t wanted = value & 0xFF;
    uint32_t i = 0;
    bool found = false;
    for (; i < count; ++i) {
        const uint8_t b = zeb_read8((address + i) & address_mask);
        // With flag set the search stops at the first byte equal to wanted; with it clear, at the
        // first byte that differs.
        if ((b == wanted) == flag) {
            found = true;
            break;
        }
    }
    // When nothing matches, index equals count and stop is the address just past the range. stop
    // is not reduced to 24 bits, unlike the addresses read.
    index = i;
    stop = address + i;
    return found;
}

uint32_t search_bits_up(uint32_t address, uint32_t offset, uint32_t count, uint32_t bit_value,
                        uint32_t &last)
{
    // The guard's destructor ends the span on the early return inside the loop as well.
    span s;
    uint32_t at = bit_byte(address, offset);
    uint32_t bit = bit_in_byte(offset);
    const uint32_t wanted = bit_value & 1;
    // Set before the loop so that a count of 0 still reports the starting byte.
    last = at;
    uint8_t byte = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // A byte is read once and reused for its remaining bits. The test for i == 0 is needed
        // because the first bit may lie in the middle of a byte.
        if (i == 0 || bit == 0)
            byte = read_bit_byte(at);
        last = at;
        if (((byte >> bit) & 1u) == wanted)
            return i;
        if (++bit == 8) {
            bit = 0;
            ++at;
        }
    }
    // A result equal to count means no bit matched; a match returns its distance from the first
    // bit, and last holds the byte of the last bit examined.
    return count;
}

namespace {

// The bit-string move in either direction (step +1 or -1), from the given first bit.
void move_bits(uint32_t sa, uint32_t sb, uint32_t da, uint32_t db, uint32_t count, int step,
               uint32_t &destination_byte, uint32_t &source_byte)
{
    // The ends are set first, so a move of no bits reports the starting bytes and touches no
    // memory.
    source_byte = sa;
    destination_byte = da;
    if (count == 0)
        return;
    const uint32_t first_bit = step > 0 ? 0 : 7;
    // Going down, bit 0 plus a step of 0xFFFFFFFF wraps to 0xFFFFFFFF, so a single equality test
    // detects the byte edge in both directions.
    const uint32_t past_bit = step > 0 ? 8 : 0xFFFFFFFF;  // the bit after the last of a byte
    const uint32_t byte_step = static_cast<uint32_t>(step);
    uint8_t in = read_bit_byte(sa);
    // The destination byte is loaded first so that its bits outside the string survive the write.
    uint8_t out = read_bit_byte(da);
    bool dirty = false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t mask = static_cast<uint8_t>(1u << db);
        out = static_cast<uint8_t>(((in >> sb) & 1u) ? out | mask : out & ~mask);
        dirty = true;
        source_byte = sa;
        destination_byte = da;
        // Guards the reloads below: when the last bit ends exactly on a byte edge, the byte beyond
        // the string is not read.
        const bool more = i + 1 < count;
        // The destination leaves its byte before the source enters the next one, so a
        // source that runs into bytes already written reads the copied bits.
        db += byte_step;
        // Four bits going up from destination bit 6 write the first byte after two bits; the other
        // two wait in out for the final write.
        if (db == past_bit) {
            write_bit_byte(da, out);
            dirty = false;
            db = first_bit;
            da += byte_step;
            if (more)
                out = read_bit_byte(da);
        }
        sb += byte_step;
        if (sb == past_bit) {
            sb = first_bit;
            sa += byte_step;
            if (more)
                in = read_bit_byte(sa);
        }
    }
    // A string that ended on a byte edge has already been written, and dirty keeps it from being
    // written twice.
    if (dirty)
        write_bit_byte(da, out);
}

} // namespace

void move_bits_up(uint32_t source, uint32_t source_offset, uint32_t destination,
                  uint32_t destination_offset, uint32_t count, uint32_t &destination_byte,
                  uint32_t &source_byte)
{
    span s;
    move_bits(bit_byte(source, source_offset), bit_in_byte(source_offset),
              bit_byte(destination, destination_offset), bit_in_byte(destination_offset), count, 1,
              destination_byte, source_byte);
}

void move_bits_down(uint32_t source, uint32_t source_offset, uint32_t destination,
                    uint32_t destination_offset, uint32_t count, uint32_t &destination_byte,
                    uint32_t &source_byte)
{
    span s;
    // From the last bit of each string; with no bits, the bytes of the offsets themselves.
    const uint32_t back = count == 0 ? 0 : count - 1;
    // Offset 3 with count 10 ends at bit offset 12, which is bit 4 of the next byte.
    const uint32_t source_last = source_offset + back;
    const uint32_t destination_last = destination_offset + back;
    move_bits(bit_byte(source, source_last), bit_in_byte(source_last), bit_byte(destination, destination_last),
              bit_in_byte(destination_last), count, -1, destination_byte, source_byte);
}

// Signed division of the 64-bit value high:low, leaving the quotient in low and the remainder in
// high. -7 divided by 2 gives 0xFFFFFFFD (-3) and 0xFFFFFFFF (-1): the quotient truncates towards
// zero and the remainder takes the dividend's sign.
void divx_pair(uint32_t divisor, uint32_t &low, uint32_t &high)
{
    if (divisor == 0)
        fault_division_by_zero();
    const uint64_t bits = static_cast<uint64_t>(high) << 32 | low;
    const int64_t dividend = static_cast<int64_t>(bits);
    // The divisor passes through int32_t so that its sign extends to 64 bits; 0xFFFFFFFF becomes
    // -1 here.
    const int64_t d = static_cast<int32_t>(divisor);
    if (d == -1) {
        // Negation in 64 bits wraps for the most negative dividend instead of trapping;
        // the remainder of a division by -1 is always 0.
        low = static_cast<uint32_t>(0u - bits);
        high = 0;
        return;
    }
    // Only the low 32 bits of the quotient are kept, with no sign of overflow to the caller.
    low = static_cast<uint32_t>(static_cast<uint64_t>(dividend / d));
    high = static_cast<uint32_t>(static_cast<uint64_t>(dividend % d));
}

void divux_pair(uint32_t divisor, uint32_t &low, uint32_t &high)
{
    if (divisor == 0)
        fault_division_by_zero();
    // The unsigned form needs no special case for 0xFFFFFFFF. high = 1 and low = 0 divided by 2
    // give 0x80000000 remainder 0; divided by 1, the quotient 2^32 is cut to 0.
    const uint64_t dividend = static_cast<uint64_t>(high) << 32 | low;
    low = static_cast<uint32_t>(dividend / divisor);
    high = static_cast<uint32_t>(dividend % divisor);
}
