// The settings record with its repair tree, the EEPROM driver over the board's port, and the
// bookkeeping block's saturating counters, checksum and mirror.
#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "game/operator/settings.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/settings_crc.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {
namespace opt = settings_layout;
namespace bl = bookkeeping_layout;

using image = std::array<uint8_t, 128>;

uint16_t crc_of(const uint8_t *p, size_t n) { return settings_crc_of(p, n); }

// A synthetic program image with the three pieces of game data these routines read.
struct operator_fixture {
    // Zero-filled and sized once. The constructor writes the three data pieces at the addresses
    // the game code reads, so everything outside them reads as 0.
    std::vector<uint8_t> rom = std::vector<uint8_t>(zeb_rom_size, 0);
    image defaults{};
    std::array<uint8_t, 124> book_defaults{};

    // Builds the data first, then starts the board, then points the board's work RAM at game and
    // sets up the ports. The ready-wait test repeats the last three steps in this order after its
    // own zeb_init. Everything here is shared board state, so a new fixture is the way a test gets
    // a known start.
    operator_fixture()
    {
        // The text itself is arbitrary, because only its checksum is compared. It runs A to Z and
        // starts over every 26 bytes.
        for (uint32_t i = 0; i < signature_text_size; i++)
            rom[signature_text_address + i] = static_cast<uint8_t>('A' + i % 26);
        std::memcpy(defaults.data(), "ZEBA", 4);
        // Multiplying by 3 gives 124 different byte values (byte 4 is 13, byte 127 is 382 - 256 =
        // 126), so a byte loaded to the wrong place shows up. The two copies in this image
        // therefore differ and their CRCs do not fit; sealed_defaults puts that right.
        for (uint32_t i = 4; i < 128; i++)
            defaults[i] = static_cast<uint8_t>(i * 3 + 1);
        // A count of 7 differs from the 321, 100 and 55 used elsewhere, so a test can tell which
        // source a loaded count came from.
        write16(&defaults[opt::write_count], 7);
        std::memcpy(&rom[default_settings_address], defaults.data(), defaults.size());
        // Runs from 0x40 to 0xBB without a repeat, so a shifted copy cannot compare equal.
        for (uint32_t i = 0; i < book_defaults.size(); i++)
            book_defaults[i] = static_cast<uint8_t>(0x40 + i);
        std::memcpy(&rom[bookkeeping_defaults_address], book_defaults.data(), book_defaults.size());

        // EEPROM writes finish without board time passing. The test of the busy chip sets this to
        // 0 and initialises the board again.
        zeb_board.instant_eeprom = 1;
        zeb_init(rom.data());
        zeb_board.work_ram = game;
        std::memset(game, 0, work_ram_size);
        set_up_io();
        // a bookkeeping block that is not the defaults, to see whether a reset happened
        for (uint32_t i = 0; i < bl::size; i++)
            zeb_board.sound_ram[0x1F00 + i] = 0xA5;
        // Interrupts start enabled so that the tests can see the load turn them off.
        psw = psw_interrupt_enable;
    }

    // The board set-up makes ports 3, 6 and 7 of the second I/O chip outputs.
    static void set_up_io() { zeb_write8(0xC8001E, 0xC8); }

    // Computed with the test support's CRC rather than the game's routine, so an error in the
    // game's routine cannot hide in the expected records.
    uint16_t signature() const { return crc_of(&rom[signature_text_address], signature_text_size); }

    // A record whose copies are right and equal, with this program's signature.
    image good_record() const
    {
        image r{};
        std::memcpy(r.data(), "ZEBA", 4);
        write16(&r[opt::signature], signature());
        // Fills copy A, bytes 0x0A to 0x43, with 0x9A to 0xD3. Copy B and both CRCs come from
        // seal, which has to run after the write count is stored because the CRC covers it.
        for (uint32_t i = opt::copy_a; i < opt::crc_b; i++)
            r[i] = static_cast<uint8_t>(0x90 + i);
        write16(&r[opt::write_count], 321);
        seal(r);
        return r;
    }
    // Copy B follows copy A and both CRCs are stored.
    static void seal(image &r)
    {
        const uint16_t crc = crc_of(&r[opt::copy_a], opt::copy_size);
        write16(&r[opt::crc_a], crc);
        // 60 bytes are the 2 of the CRC and the 58 of the copy. Since the copies are equal, copy
        // A's CRC serves copy B as well, and the block ends exactly at byte 128.
        std::memcpy(&r[opt::crc_b], &r[opt::crc_a], 60);
    }
    // What the load makes of the defaults: fresh signature, both copies sealed.
    image sealed_defaults(int write_count = -1) const
    {
        image r = defaults;
        // A negative count keeps the defaults' own 7, which seal then carries into copy B.
        if (write_count >= 0) {
            write16(&r[opt::write_count], static_cast<uint32_t>(write_count));
            write16(&r[opt::write_count + opt::copy_distance], static_cast<uint32_t>(write_count));
        }
        write16(&r[opt::signature], signature());
        seal(r);
        return r;
    }

    // Fills the board's array directly, without the driver, so a test can store any record, even a
    // damaged one. Word n holds bytes 2n and 2n + 1 in the order read16 takes them.
    static void put_eeprom(const image &r)
    {
        for (uint32_t n = 0; n < zeb_eeprom_words; n++)
            zeb_board.eeprom[n] = read16(&r[2 * n]);
    }
    static image eeprom_image()
    {
        image r{};
        for (uint32_t n = 0; n < zeb_eeprom_words; n++)
            write16(&r[2 * n], zeb_board.eeprom[n]);
        return r;
    }
    static image work_ram_record()
    {
        image r{};
        std::memcpy(r.data(), work_ram(opt::address), r.size());
        return r;
    }
    // Looks at the two 124-byte copies and not at the checksum word in front of them. The
    // constructor's 0xA5 filling matches neither, so this is true only after the defaults were
    // really written.
    bool bookkeeping_was_reset() const
    {
        const uint8_t *b = zeb_board.sound_ram + 0x1F00;
        return std::memcmp(b + bl::primary, book_defaults.data(), 124) == 0 &&
               std::memcmp(b + bl::mirror, book_defaults.data(), 124) == 0;
    }
};
}  // namespace

TEST(settings_crc16, known_values)
{
    // The fixture is needed even for plain CRC values, because crc16 takes a work RAM address and
    // not a pointer.
    operator_fixture f;
    std::memcpy(work_ram(0x200000), "abc", 3);
    EXPECT_EQ(crc16(0x200000, 3), 0x645B);
    write8(work_ram(0x200010), 0);
    EXPECT_EQ(crc16(0x200010, 1), 0xAB5E);
    // the fixture's own CRC agrees with the game's routine
    EXPECT_EQ(signature_checksum(), f.signature());
}

TEST(settings_load, repair_table)
{
    enum change { none, b_differs, b_crc_bad, a_bad, both_bad, other_signature_a_good,
                  other_signature_b_good, other_signature_counts_differ, other_signature_both_bad,
                  older_magic, erased };
    struct row { const char *name; change c; };
    const row rows[] = {
        {"both copies right and equal", none},
        {"copy B differs, both CRCs right", b_differs},
        {"copy B equal to A, its stored CRC damaged", b_crc_bad},
        {"copy A damaged", a_bad},
        {"both copies damaged", both_bad},
        {"another program, copy A right", other_signature_a_good},
        {"another program, only copy B right", other_signature_b_good},
        {"another program, both right with different counts", other_signature_counts_differ},
        {"another program, both damaged", other_signature_both_bad},
        {"older magic TUVO", older_magic},
        {"erased EEPROM", erased},
    };
    for (const row &r : rows) {
        SCOPED_TRACE(r.name);
        operator_fixture f;
        image stored = f.good_record();
        // Taken before any damage is done. A case that leaves it alone therefore expects the load
        // to bring back the original record, and a case that ends in the defaults replaces it.
        image expected = stored;
        bool written = true, reset = false;
        // copy B with a write count of its own and a CRC that matches it
        const auto b_counts = [&stored](uint16_t count) {
            // The count goes in first because the CRC written next covers it. Only the stored
            // record changes; the expected one keeps its count.
            write16(&stored[opt::write_count + opt::copy_distance], count);
            write16(&stored[opt::crc_b], crc_of(&stored[opt::copy_b], opt::copy_size));
        };
        switch (r.c) {
        case none:
            written = false;
            break;
        case b_differs: {
            // Copy A wins when both copies are valid: the expected record still has the byte as
            // copy A holds it.
            stored[opt::copy_b + 5] ^= 0x01;
            // both CRCs right: copy B carries a CRC of its own bytes
            write16(&stored[opt::crc_b], crc_of(&stored[opt::copy_b], opt::copy_size));
            break;
        }
        case b_crc_bad:
            // copy B's bytes agree with copy A, but its stored CRC does not match both
            stored[opt::crc_b] ^= 0x01;
            break;
        case a_bad:
            stored[opt::copy_a + 3] ^= 0x10;  // copy A no longer matches CRC A; B is right
            break;
        case both_bad:
            stored[opt::copy_a + 3] ^= 0x10;
            stored[opt::copy_b + 3] ^= 0x10;
            // The signature is right here, but neither copy can be believed, so the stored count
            // of 321 is lost and the defaults' 7 comes back.
            expected = f.sealed_defaults();
            reset = true;
            break;
        case other_signature_a_good:
            // Flipping bits with a nonzero mask gives a signature that differs whatever the right
            // one is.
            write16(&stored[opt::signature], f.signature() ^ 0x5555);
            expected = f.sealed_defaults(321);  // the write count survives
            reset = true;
            break;
        case other_signature_b_good:
            write16(&stored[opt::signature], f.signature() ^ 0x5555);
            b_counts(55);
            // Done without a new CRC A, so copy A fails its check and its 321 may not be used.
            stored[opt::copy_a + 3] ^= 0x10;
            expected = f.sealed_defaults(55);  // copy B's count, the only right copy
            reset = true;
            break;
        case other_signature_counts_differ:
            write16(&stored[opt::signature], f.signature() ^ 0x5555);
            b_counts(55);
            expected = f.sealed_defaults(321);  // copy A's count comes first
            reset = true;
            break;
        case other_signature_both_bad:
            write16(&stored[opt::signature], f.signature() ^ 0x5555);
            stored[opt::copy_a] ^= 0x01;
            stored[opt::copy_b] ^= 0x01;
            expected = f.sealed_defaults();  // the defaults' own count, 7
            reset = true;
            break;
        case older_magic:
            // The signature and both copies stay right, so the magic alone decides this case. The
            // count becomes a fixed 100, neither the stored 321 nor the defaults' 7.
            std::memcpy(stored.data(), "TUVO", 4);
            expected = f.sealed_defaults(100);
            reset = true;
            break;
        case erased:
            // The magic does not match, and the count of 0xFFFF found in the erased words is not
            // carried over.
            stored.fill(0xFF);
            expected = f.sealed_defaults();
            reset = true;
            break;
        }
        f.put_eeprom(stored);
        // Cleared after the record is in place, so that a set flag can only come from the load.
        zeb_board.eeprom_state.changed = 0;
        original_load_settings();
        EXPECT_EQ(f.work_ram_record(), expected);
        EXPECT_EQ(f.eeprom_image(), written ? expected : stored);
        // This is the check that tells an untouched EEPROM from one rewritten with the same words:
        // in the case without damage the stored and expected records are equal.
        EXPECT_EQ(zeb_board.eeprom_state.changed != 0, written);
        EXPECT_EQ(f.bookkeeping_was_reset(), reset);
        EXPECT_EQ(psw & psw_interrupt_enable, 0u) << "the load leaves interrupts off";
    }
}

TEST(settings_load, record_bytes_are_the_eeprom_words_in_order)
{
    operator_fixture f;
    image stored = f.good_record();
    f.put_eeprom(stored);
    original_load_settings();
    const uint8_t *rec = work_ram(opt::address);
    EXPECT_EQ(std::memcmp(rec, "ZEBA", 4), 0);
    for (uint32_t n = 0; n < zeb_eeprom_words; n++)
        EXPECT_EQ(read16(rec + 2 * n), zeb_board.eeprom[n]) << "word " << n;
    EXPECT_EQ(read16(rec + opt::write_count), 321);
    // The offsets are written out as numbers to pin the layout itself: copy A at 0x0A and copy B
    // 0x3C bytes further on, at 0x46.
    EXPECT_EQ(read16(rec + opt::crc_a), crc_of(rec + 0x0A, 58));
    EXPECT_EQ(read16(rec + opt::crc_b), crc_of(rec + 0x46, 58));
}

TEST(settings_save, write_count_is_capped_and_copy_b_follows)
{
    struct { uint16_t before, after; } cases[] = {{0, 1}, {9999, 10000}, {10000, 10000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        operator_fixture f;
        image stored = f.good_record();
        write16(&stored[opt::write_count], c.before);
        // Without new CRCs copy A would fail its check, the load would restore it from copy B, and
        // each case would start from 321 instead of its own count.
        operator_fixture::seal(stored);
        f.put_eeprom(stored);
        original_load_settings();
        // The CRCs are left stale on purpose, since the save has to recompute them and bring copy
        // B into line.
        work_ram(opt::address)[opt::difficulty] = 5;  // a test page changes copy A only
        save_settings();
        const image saved = f.eeprom_image();
        EXPECT_EQ(read16(&saved[opt::write_count]), c.after);
        EXPECT_EQ(read16(&saved[opt::write_count + opt::copy_distance]), c.after);
        EXPECT_EQ(saved[opt::difficulty], 5);
        EXPECT_EQ(saved[opt::difficulty + opt::copy_distance], 5);
        EXPECT_EQ(std::memcmp(&saved[opt::crc_a], &saved[opt::crc_b], 60), 0);
        EXPECT_NE(psw & psw_interrupt_enable, 0u) << "the save enables interrupts again";
        // the EEPROM is write-disabled again: a stray WRITE changes nothing
        const uint16_t before = zeb_board.eeprom[9];
        const uint8_t lo = eeprom_begin();
        // All 16 bits are inverted, so a write that got through would change the word whatever it
        // held.
        eeprom_write_word(static_cast<uint16_t>(before ^ 0xFFFF), lo, eeprom_command_write | 9,
                          eeprom_data_port_address, eeprom_port_address);
        EXPECT_EQ(zeb_board.eeprom[9], before);
    }
}

TEST(settings_driver, one_word_reads_and_writes_through_the_port)
{
    operator_fixture f;
    // The bits of 0xC3A5 read backwards give 0xA5C3, so a driver that shifts in the wrong
    // direction fails here. The word is read before eeprom_write_settings sends the work RAM
    // record to the chip.
    zeb_board.eeprom[5] = 0xC3A5;
    EXPECT_EQ(eeprom_read_one_word(5), 0xC3A5);
    eeprom_write_settings();  // leaves the EEPROM write-enabled
    eeprom_write_one_word(6, 0x1234);
    EXPECT_EQ(zeb_board.eeprom[6], 0x1234);
    EXPECT_EQ(eeprom_read_one_word(6), 0x1234);
}

TEST(settings_driver, low_nibble_of_port_7_is_carried_through)
{
    operator_fixture f;
    zeb_write8(eeprom_port_address, 0x0A);
    // Both end bits are set, so losing the first or the last bit of the transfer shows.
    zeb_board.eeprom[1] = 0x8001;
    EXPECT_EQ(eeprom_read_one_word(1), 0x8001);
    EXPECT_EQ(zeb_read8(eeprom_port_address) & 0x0F, 0x0A);
}

TEST(settings_driver, ready_wait_ends_when_no_board_time_passes)
{
    operator_fixture f;
    // Has to be followed by a new zeb_init, and with it the work RAM pointer and the port set-up,
    // which the constructor had done for the instant chip.
    zeb_board.instant_eeprom = 0;
    zeb_init(f.rom.data());
    zeb_board.work_ram = game;
    operator_fixture::set_up_io();
    image r = f.good_record();
    std::memcpy(work_ram(opt::address), r.data(), r.size());
    // The record starts with the letters ZEBA, so both of its first words are nonzero and a 0 left
    // behind means the word was not written.
    zeb_board.eeprom[0] = 0;
    zeb_board.eeprom[1] = 0;
    eeprom_write_settings();  // would spin for ever without its bound
    // the chip took the first word and was still busy for the rest: no board time passed
    EXPECT_EQ(zeb_board.eeprom[0], read16(&r[0]));
    EXPECT_EQ(zeb_board.eeprom[1], 0);
    EXPECT_EQ(zeb_read8(eeprom_port_address) & 0xF0, 0x10) << "the driver ends with CS low";
}

TEST(bookkeeping, checksum_of_zero_block_and_rebuild)
{
    operator_fixture f;
    std::memset(zeb_board.sound_ram + 0x1F00, 0, bl::size);
    // A block of zeros has a nonzero checksum, so cleared memory with a stored 0 does not pass as
    // good. The mirror is zero too and cannot help, which leaves the defaults.
    EXPECT_EQ(bookkeeping_checksum(bl::address + bl::primary), 0x5F3B);
    bookkeeping_check();  // stored 0 is not 0x5F3B: rebuilt from the defaults
    EXPECT_TRUE(f.bookkeeping_was_reset());
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));
}

TEST(bookkeeping, counters_saturate_in_primary_and_mirror)
{
    operator_fixture f;
    bookkeeping_reset();
    const uint32_t games = bl::address + bl::games_screen_1;
    // The same counter seen from the board's side: the game's functions take an address, while the
    // checks read the sound RAM array directly. The mirror lies 0x7C bytes further on.
    uint8_t *p = zeb_board.sound_ram + 0x1F00 + bl::games_screen_1;
    uint8_t *m = p + bl::mirror_distance;

    // 0xFFFE + 2 is 0x10000, which would wrap to 0 in 16 bits; the counter has to stop at 0xFFFF.
    bookkeeping_set16(games, 0xFFFE);
    bookkeeping_add16(games, 2);
    EXPECT_EQ(read16(p), 0xFFFF);
    EXPECT_EQ(read16(m), 0xFFFF);

    const uint16_t sum_before = read16(zeb_board.sound_ram + 0x1F00);
    write16(zeb_board.sound_ram + 0x1F00, 0x1234);  // a stale checksum shows any rewrite
    bookkeeping_increment16(games);
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), 0x1234) << "nothing is written at the limit";
    EXPECT_EQ(read16(p), 0xFFFF);
    EXPECT_EQ(read16(m), 0xFFFF) << "the mirror is not stepped either";
    write16(zeb_board.sound_ram + 0x1F00, sum_before);

    // the mirror moves by the amount, so a mirror that differs keeps differing
    bookkeeping_set16(games, 10);
    // Written past the bookkeeping functions, so only the mirror changes. Adding 5 then gives 15
    // and 17; copying the primary over the mirror would give 15 twice.
    write16(m, 12);
    bookkeeping_add16(games, 5);
    EXPECT_EQ(read16(p), 15);
    EXPECT_EQ(read16(m), 17);

    const uint32_t seconds = bl::address + bl::seconds_run;
    // 0xFFFFFFF0 + 0x20 passes 32 bits and would wrap to 0x10. The two addresses checked, 0x1F10
    // and 0x1F8C, are the mirror distance of 0x7C apart.
    bookkeeping_set32(seconds, 0xFFFFFFF0u);
    bookkeeping_add32(seconds, 0x20);
    EXPECT_EQ(read32(zeb_board.sound_ram + 0x1F10), 0xFFFFFFFFu);
    EXPECT_EQ(read32(zeb_board.sound_ram + 0x1F8C), 0xFFFFFFFFu);

    const uint32_t byte_counter = bl::address + bl::course_records;
    bookkeeping_set8(byte_counter, 0xFE);
    // The first step reaches 0xFF and the second has to leave it there, in both copies.
    bookkeeping_increment8(byte_counter);
    bookkeeping_increment8(byte_counter);
    EXPECT_EQ(zeb_board.sound_ram[0x1F32], 0xFF);
    EXPECT_EQ(zeb_board.sound_ram[0x1F32 + 0x7C], 0xFF) << "the mirror stops with its primary";
    bookkeeping_add8(byte_counter, 1);
    EXPECT_EQ(zeb_board.sound_ram[0x1F32 + 0x7C], 0xFF);

    // Holds although the games counter still differs in the mirror, because the checksum is taken
    // over the primary.
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));
}

TEST(bookkeeping, check_restores_a_damaged_primary_from_a_good_mirror)
{
    operator_fixture f;
    bookkeeping_reset();
    bookkeeping_set16(bl::address + bl::coin_credits, 42);
    // One stored checksum serves both copies. It still fits the mirror after the primary is
    // damaged, which is how the check knows which copy to keep, and it needs no change after the
    // repair.
    const uint16_t stored = read16(zeb_board.sound_ram + 0x1F00);
    zeb_board.sound_ram[0x1F00 + bl::coin_credits] = 99;  // damage the primary only
    bookkeeping_check();
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00 + bl::coin_credits), 42);
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), stored);

    // a good primary is copied over a stale mirror
    zeb_board.sound_ram[0x1F00 + bl::mirror + 4] ^= 0xFF;
    bookkeeping_check();
    EXPECT_EQ(std::memcmp(zeb_board.sound_ram + 0x1F02, zeb_board.sound_ram + 0x1F7E, 124), 0);

    // check_block leaves a good block alone and resets a damaged one
    bookkeeping_check_block();
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00 + bl::coin_credits), 42);
    // The mirror still holds a good 42 here, yet the result is the defaults: unlike
    // bookkeeping_check, this routine does not restore from the mirror.
    zeb_board.sound_ram[0x1F00 + bl::coin_credits] = 1;
    bookkeeping_check_block();
    EXPECT_TRUE(f.bookkeeping_was_reset());
}

TEST(bookkeeping, clear_credits_zeroes_the_credit_words_in_both_blocks)
{
    operator_fixture f;
    bookkeeping_reset();
    bookkeeping_clear_credits();
    // Offsets count from the start of the block, with its 2-byte checksum. The eight credit bytes
    // are 0x74 to 0x7B.
    for (uint32_t i = 0x74; i < 0x7C; i++) {
        EXPECT_EQ(zeb_board.sound_ram[0x1F00 + i], 0) << i;
        EXPECT_EQ(zeb_board.sound_ram[0x1F00 + i + 0x7C], 0) << i;
    }
    // The neighbours on both sides must keep their defaults. The table has no checksum in front,
    // so block offset 0x73 is its byte 0x71 and 0x7C its byte 0x7A.
    EXPECT_EQ(zeb_board.sound_ram[0x1F00 + 0x73], f.book_defaults[0x71]);
    EXPECT_EQ(zeb_board.sound_ram[0x1F00 + 0x7C], f.book_defaults[0x7A]);
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));
}

TEST(bookkeeping, running_time_counts_seconds_with_a_dropped_second_every_73)
{
    operator_fixture f;
    bookkeeping_reset();
    uint8_t *seconds = zeb_board.sound_ram + 0x1F00 + bl::seconds_run;
    // Counts the calls until the stored seconds change, starting with an empty accumulator. The
    // limit of 1000 ends the loop if the counter stands still.
    auto frames_to_next_second = [&](uint32_t start_seconds) {
        bookkeeping_set32(bl::address + bl::seconds_run, start_seconds);
        world->v20E03A = 0;
        int frames = 0;
        while (read32(seconds) == start_seconds && frames < 1000) {
            count_total_time();
            frames++;
        }
        return frames;
    };
    world->v20E700 = 0;
    // Each call adds 17. After 58 calls the accumulator is at 986, the 59th makes it 1003, and the
    // 3 above 1000 are carried into the next second.
    EXPECT_EQ(frames_to_next_second(1), 59);  // 59 x 17 = 1003
    EXPECT_EQ(world->v20E03A, 3);
    EXPECT_EQ(read32(seconds + bl::mirror_distance), 2u);
    EXPECT_EQ(read16(zeb_board.sound_ram + 0x1F00), bookkeeping_checksum(bl::address + bl::primary));

    // 73 is the start value that makes a second take twice as long: 117 calls reach only 1989, and
    // the 118th leaves 6 over 2000.
    EXPECT_EQ(frames_to_next_second(73), 118);  // 118 x 17 = 2006: acc must reach 2000
    EXPECT_EQ(world->v20E03A, 6);

    // the counter stops at all ones; the accumulator still moves on
    bookkeeping_set32(bl::address + bl::seconds_run, 0xFFFFFFFFu);
    // 990 + 17 = 1007, so this one call completes a second and leaves 7, although the seconds
    // cannot rise any more.
    world->v20E03A = 990;
    count_total_time();
    EXPECT_EQ(read32(seconds), 0xFFFFFFFFu);
    EXPECT_EQ(world->v20E03A, 7);

    // nothing is counted in the test mode
    world->v20E700 = 1;
    // One counted call would take 995 past 1000, so both a step and a carry would show.
    world->v20E03A = 995;
    count_total_time();
    EXPECT_EQ(world->v20E03A, 995);
    // Put back so that the test mode does not stay on after this test.
    world->v20E700 = 0;
}
