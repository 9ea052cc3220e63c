// The machine link's exchange: sending and receiving link records, and a link error at
// either.
#include "link_fixture.h"
#include "runtime/program.h"
#include "support/fake_code.h"
#include "support/game_task.h"
#include "support/game_task_fixture.h"

TEST(link_copy_records_in, low_bytes_of_the_words_record_by_record)
{
    link_fixture f;
    // The pattern repeats only after 256 words, because 5 is odd, so a byte taken from a
    // neighbouring word or record shows.
    for (uint32_t w = 0; w < 0x800; w++)
        zeb_board.link_ram[w] = static_cast<uint8_t>(w * 5 + 3);
    for (uint32_t i = 0; i < 0x400; i++)
        write8(work_ram(seat_link_records + i), 0xEE);
    link_copy_records_in(8, 0x800020, seat_link_records);
    for (uint32_t r = 0; r < 8; r++) {
        for (uint32_t i = 0; i < 112; i++) {
            // Link RAM holds one byte per two-byte word and 112 bytes per record, so records lie
            // 224 apart there but 128 apart in work RAM; the last 16 bytes are local.
            const uint32_t word = 0x800020 + 224 * r + 2 * i;
            ASSERT_EQ(read8(f.seat_record(r) + i), f.link_byte(word)) << r << " " << i;
        }
        for (uint32_t i = 112; i < 128; i++)
            ASSERT_EQ(read8(f.seat_record(r) + i), 0xEEu) << r << " " << i;  // local part kept
    }
}

TEST(link_receive, linked_reads_the_bank_that_0x80000E_selects)
{
    for (uint8_t bank : {0, 1}) {
        SCOPED_TRACE(int(bank));
        link_fixture f;
        f.linked();
        f.set_link_byte(0x800020 + 2 * 0x30, 0x11);
        // The second bank starts 0x700 = 8 * 224 bytes after the first, right behind its eight
        // records.
        f.set_link_byte(0x800720 + 2 * 0x30, 0x22);
        f.set_link_byte(0x800720 + 224 * 7 + 2 * 0x31, 0x33);
        f.set_link_byte(0x80000E, bank);
        original_link_receive_records();
        EXPECT_EQ(read8(f.seat_record(0) + 0x30), bank ? 0x22u : 0x11u);
        EXPECT_EQ(read8(f.seat_record(7) + 0x31), bank ? 0x33u : 0u);
        EXPECT_EQ(world->v20E042, 0u);  // still linked
    }
}

TEST(link_receive, alone_the_two_own_records_become_seats_0_and_1)
{
    link_fixture f;
    f.alone();
    // the cars' positions and the local bytes: fields the sanitiser leaves alone
    for (uint32_t r = 0; r < 2; r++)
        for (uint32_t i = 0; i < 128; i++)
            if ((i >= 0x30 && i < 0x48) || i >= 0x70)
                write8(f.own(r) + i, i * 7 + r);
    // Marks seat 2, which must stay as it is: two records of 128 bytes are copied, here with their
    // local bytes, unlike the 112 from link RAM.
    write8(f.seat_record(2), 0x5A);
    original_link_receive_records();
    for (uint32_t i = 0; i < 256; i++)
        ASSERT_EQ(read8(work_ram(seat_link_records + i)), read8(work_ram(own_link_records + i))) << i;
    EXPECT_EQ(read8(f.seat_record(2)), 0x5Au);
    // the failed link is stand-alone too
    world->v20E042 = 0;
    world->v20E043 = 1;
    write8(f.own(0) + 0x30, 0x44);
    original_link_receive_records();
    EXPECT_EQ(read8(f.seat_record(0) + 0x30), 0x44u);
}

TEST(link_receive, isdn_takes_the_staged_records)
{
    link_fixture f;
    write8(work_ram(0x20E623), 1);
    for (uint32_t w = 0; w < 0x800; w++)
        zeb_board.link_ram[w] = static_cast<uint8_t>(w * 3 + 1);
    link_isdn_receive_records();
    for (uint32_t i = 0; i < 112; i++)
        ASSERT_EQ(read8(work_ram(isdn_link_records + 128 * 5 + i)), f.link_byte(0x800600 + 224 * 5 + 2 * i)) << i;
    // Changed after the staging, so 0x99 in seat 3 shows that the seat records come from the
    // staged copy and not from link RAM a second time.
    write8(work_ram(isdn_link_records + 128 * 3 + 0x33), 0x99);
    original_link_receive_records();
    EXPECT_EQ(read8(f.seat_record(3) + 0x33), 0x99u);
    EXPECT_EQ(read8(f.seat_record(5) + 0x30), read8(work_ram(isdn_link_records + 128 * 5 + 0x30)));
}

// A link error runs the stand-alone set-up, whose result screen waits its frames: these run
// as game tasks.
struct link_error : game_task_fixture {
    // The link fixture clears work RAM: the vertical blank's vector goes back in.
    static void vector_back() { write32(work_ram(game_task_vblank_entry), fake_code::address_of(game_task_vblank_number)); }
};

TEST_F(link_error, at_the_receive_the_machine_becomes_stand_alone_without_copying)
{
    link_fixture f;
    f.linked();
    // A value other than 0 at 0x80000C means a link error; the send test uses 3 for the same.
    f.set_link_byte(0x80000C, 1);
    f.set_link_byte(0x800020 + 2 * 0x30, 0x11);
    vector_back();
    game_task_run([] {
        // The result screen waits 128 frames, and the vertical blank that counts them needs
        // interrupts enabled.
        psw = psw_interrupt_enable;
        original_link_receive_records();
    });
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);  // the stand-alone set-up ran, with its result screen
    EXPECT_EQ(program_frames(), 128u);
    // Byte 0x30 was 0x11 in link RAM; 0 here shows that the receive stopped at the error before
    // copying.
    EXPECT_EQ(read8(f.seat_record(0) + 0x30), 0u);
}

TEST_F(link_error, at_the_send_the_machine_becomes_stand_alone_without_sending)
{
    link_fixture f;
    f.linked();
    f.set_link_byte(0x80000C, 3);
    write8(f.own(0), 0x66);
    vector_back();
    game_task_run([] {
        psw = psw_interrupt_enable;
        original_link_send_records();
    });
    EXPECT_EQ(world->v20E043, 1u);
    EXPECT_EQ(world->v20E042, 1u);
    EXPECT_EQ(program_frames(), 128u);
    // The own record begins with 0x66, so 0 in the send area shows that the error was found before
    // the first byte went out.
    EXPECT_EQ(f.link_byte(0x800E20), 0u);
}

TEST(link_send, linked_writes_both_own_records_and_the_sent_mark)
{
    link_fixture f;
    f.linked();
    world->v20E038 = 0x1234;
    for (uint32_t i = 0; i < 256; i++)
        write8(work_ram(own_link_records + i), static_cast<uint8_t>(i * 7 + 2));
    // The own records go out behind the two receive banks, at 0x800E20 = 0x800020 + 2 * 0x700, the
    // second 224 bytes on. 255 at 0x800006 marks them sent, and v20E046 keeps the v20E038 value of
    // this send.
    original_link_send_records();
    for (uint32_t i = 0; i < 112; i++) {
        ASSERT_EQ(f.link_byte(0x800E20 + 2 * i), read8(f.own(0) + i)) << i;
        ASSERT_EQ(f.link_byte(0x800F00 + 2 * i), read8(f.own(1) + i)) << i;
    }
    EXPECT_EQ(f.link_byte(0x800006), 255u);
    EXPECT_EQ(world->v20E046, 0x1234u);
}

TEST(link_send, isdn_writes_nothing_and_alone_only_the_counter)
{
    for (int isdn = 0; isdn < 2; isdn++) {
        SCOPED_TRACE(isdn);
        // Made anew in each pass, so that the counter and link RAM of the pass before cannot
        // answer for this one.
        link_fixture f;
        f.alone();
        write8(work_ram(0x20E623), static_cast<uint32_t>(isdn));
        world->v20E038 = 0x4321;
        write8(f.own(0), 0x66);
        original_link_send_records();
        // With ISDN not even the counter is kept; alone, v20E038 is still copied though no record
        // is written.
        EXPECT_EQ(world->v20E046, isdn ? 0u : 0x4321u);
        EXPECT_EQ(f.link_byte(0x800E20), 0u);
        EXPECT_EQ(f.link_byte(0x800006), 0u);
    }
}
