// Bookkeeping counters: every change writes the primary, its checksum, then the mirror by the
// same amount, and counters saturate at all ones rather than wrap.
#include "game/operator/bookkeeping.h"

#include "board/board.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {
namespace bl = bookkeeping_layout;

constexpr uint32_t primary_address = bl::address + bl::primary;
constexpr uint32_t mirror_address = bl::address + bl::mirror;

// The block lies in the shared sound RAM, which the game reads and writes in place.
uint8_t *at(uint32_t address) { return zeb_board.sound_ram + (address & (zeb_sound_ram_size - 1)); }

// The checksum covers the primary alone. The mirror is tested against this same value in
// bookkeeping_check, which works because both blocks are meant to hold the same halfwords.
void store_checksum() { write16(at(bl::address + bl::checksum), bookkeeping_checksum(primary_address)); }

// The order of the writes makes an interrupted change recoverable: until the checksum is stored
// the mirror still matches the old one, and from then on the primary matches the new one. The
// limit must be the largest value of the width that read and write handle.
template <typename Read, typename Write>
void add_saturating(uint32_t address, uint32_t amount, uint64_t limit, Read read, Write write)
{
    // Summed in 64 bits so that a 32-bit overflow shows: 0xFFFFFFFE + 5 gives 0x100000003, which
    // is above the limit, instead of wrapping to 3.
    const uint64_t sum = static_cast<uint64_t>(read(at(address))) + amount;
    if (sum > limit) {
        write(at(address), static_cast<uint32_t>(limit));
        store_checksum();
        write(at(address + bl::mirror_distance), static_cast<uint32_t>(limit));
        return;
    }
    write(at(address), static_cast<uint32_t>(sum));
    store_checksum();
    uint8_t *m = at(address + bl::mirror_distance);
    write(m, static_cast<uint32_t>(read(m) + amount));
}

template <typename Write>
void set_value(uint32_t address, uint32_t value, Write write)
{
    write(at(address), value);
    store_checksum();
    write(at(address + bl::mirror_distance), value);
}

void load_defaults()
{
    // Leaves the checksum stale; the bookkeeping_copy that follows in bookkeeping_reset stores it.
    for (uint32_t i = 0; i < 2 * bl::halfwords; i++)
        write8(at(primary_address + i), zeb_read8(bookkeeping_defaults_address + i));
}
}  // namespace

uint16_t bookkeeping_checksum(uint32_t address)
{
    // Starting from 1 keeps a block of zeros from summing to 0, so memory cleared to zero,
    // checksum included, fails the check and gets the defaults.
    uint32_t c = 1;
    for (uint32_t i = 0; i < bl::halfwords; i++)
        c = bookkeeping_checksum_step(c, read16(at(address + 2 * i)));
    return static_cast<uint16_t>(c);
}

uint32_t bookkeeping_checksum_step(uint32_t checksum, uint32_t halfword)
{
    // The bit shifted out decides the feedback: checksum 1 with halfword 0 gives t = 1 and the
    // result 0x8810, while checksum 1 with halfword 1 gives t = 0 and the result 0.
    const uint32_t t = checksum ^ halfword;
    return (t >> 1) ^ ((t & 1) ? 0x8810u : 0u);
}

void bookkeeping_increment8(uint32_t address)
{
    // A full counter is left alone, without rewriting the checksum or the mirror.
    if (read8(at(address)) != 0xFF)
        add_saturating(address, 1, 0xFF, read8, write8);
}

void bookkeeping_increment16(uint32_t address)
{
    if (read16(at(address)) != 0xFFFF)
        add_saturating(address, 1, 0xFFFF, read16, write16);
}

// The amount is cut to the counter's width before the addition, so adding 0x101 here adds 1 and
// does not saturate.
void bookkeeping_add8(uint32_t address, uint32_t amount) { add_saturating(address, amount & 0xFF, 0xFF, read8, write8); }
void bookkeeping_add16(uint32_t address, uint32_t amount) { add_saturating(address, amount & 0xFFFF, 0xFFFF, read16, write16); }
void bookkeeping_add32(uint32_t address, uint32_t amount) { add_saturating(address, amount, 0xFFFFFFFFu, read32, write32); }
void bookkeeping_set8(uint32_t address, uint32_t value) { set_value(address, value, write8); }
void bookkeeping_set16(uint32_t address, uint32_t value) { set_value(address, value, write16); }
void bookkeeping_set32(uint32_t address, uint32_t value) { set_value(address, value, write32); }

void bookkeeping_update_checksum() { store_checksum(); }

void bookkeeping_copy(uint32_t source, uint32_t destination)
{
    for (uint32_t i = 0; i < bl::halfwords; i++)
        write16(at(destination + 2 * i), read16(at(source + 2 * i)));
    // Computed from the primary whichever way the copy went, so a restored primary gets a matching
    // checksum too.
    store_checksum();
}

void bookkeeping_reset()
{
    load_defaults();
    bookkeeping_copy(primary_address, mirror_address);
}

void bookkeeping_check()
{
    // The stored checksum picks the surviving copy, and the primary is tried first because it is
    // the newer one once its checksum is written.
    const uint16_t stored = read16(at(bl::address + bl::checksum));
    if (bookkeeping_checksum(primary_address) == stored)
        bookkeeping_copy(primary_address, mirror_address);
    else if (bookkeeping_checksum(mirror_address) == stored)
        bookkeeping_copy(mirror_address, primary_address);
    else
        bookkeeping_reset();
}

void bookkeeping_check_block()
{
    // Unlike bookkeeping_check, this does not try the mirror: a mismatch goes straight to the
    // defaults.
    if (bookkeeping_checksum(primary_address) != read16(at(bl::address + bl::checksum)))
        bookkeeping_reset();
}

void bookkeeping_clear_credits()
{
    // Covers the eight bytes 0x74 to 0x7B, the two words of each seat.
    for (uint32_t i = bl::credit_word_seat_1; i < bl::credit_copy_seat_2 + 2; i++)
        write8(at(bl::address + i), 0);
    store_checksum();
    for (uint32_t i = bl::credit_word_seat_1; i < bl::credit_copy_seat_2 + 2; i++)
        write8(at(bl::address + i + bl::mirror_distance), 0);
}

void count_total_time()
{
    if (world->v20E700 != 0)  // test mode
        return;
    // a vertical blank counts as 17 thousandths of a second
    uint32_t acc = static_cast<uint16_t>(world->v20E03A + 17u);
    // From zero, 58 blanks make 986 and the 59th makes 1003, which counts a second and carries 3
    // over.
    if (acc < 1000) {
        world->v20E03A = static_cast<uint16_t>(acc);
        return;
    }
    uint8_t *seconds = at(bl::address + bl::seconds_run);
    const uint32_t counted = read32(seconds);
    // once every 73 counted seconds one second's worth is dropped, to bring 17 a frame close to
    // real time at 60 frames a second
    if (counted % 73 == 0) {
        // A count of 0 also lands here, so the first second needs 2000. A run of 73 counted
        // seconds uses 74000 thousandths, about 4353 blanks, against 4380 at 60 a second.
        if (acc < 2000) {
            world->v20E03A = static_cast<uint16_t>(acc);
            return;
        }
        acc -= 2000;
    } else {
        acc -= 1000;
    }
    world->v20E03A = static_cast<uint16_t>(acc);
    if (counted == 0xFFFFFFFFu)
        return;
    write32(seconds, counted + 1);
    store_checksum();
    uint8_t *mirror = seconds + bl::mirror_distance;
    write32(mirror, read32(mirror) + 1);
}
