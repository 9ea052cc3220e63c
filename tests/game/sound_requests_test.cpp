// Sound codes queued by the screens and sent to the sound mailboxes at the screens' vertical
// blanks, the attract filter, and the engine and tyre fields.
#include "game/engine/sound_requests.h"

#include "cabinet_fixture.h"

#include <gtest/gtest.h>


namespace {

// Base addresses of the two mailboxes, 0x100 apart. Index 0 in the fixture's calls is screen 1 and
// mailbox_1, index 1 is screen 2 and mailbox_2. Queue A's code arrives at offset 0, queue B's at
// 8, and the engine and tyre bytes lie from 0x10 to 0x18.
constexpr uint32_t mailbox_1 = 0x700700;
constexpr uint32_t mailbox_2 = 0x700800;

// Binds small tables to the names the sound code looks up, then lets a test queue codes and step
// the vertical blanks by hand, reading the result from the mailboxes.
struct sound_fixture : cabinet_fixture {
    sound_fixture()
    {
        // codes allowed in attract: 0x05 and 0x41 from queue A, 0x06 from queue B
        put_sound_set(0x150000, {0x05, 0x41});
        // A set takes 8 words, 32 bytes, so the tables at 0x150000, 0x150020 and 0x150040 follow
        // one another without overlap.
        image.bind("demo_sounds", 0x150000);
        put_sound_set(0x150020, {0x06});
        image.bind("demo_second_sounds", 0x150020);
        // Entry i holds 0x30 + i, so the value that reaches the mailbox shows which index was
        // used.
        image.put_bytes(0x150040, {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37});
        image.bind("car_model_engine_samples", 0x150040);
        // each screen's music fade byte, somewhere in the sound program's part of the shared RAM
        image.put_words(0x150050, {0x700540, 0x700640});
        image.bind("music_fade_addresses", 0x150050);
    }
    // A 256-bit set: code c at bit c & 31 of the u32 at 4 x (c >> 5).
    void put_sound_set(uint32_t address, std::initializer_list<uint8_t> codes)
    {
        for (uint8_t c : codes) {
            const uint32_t word = address + 4 * (c >> 5);
            // Or-ing into the word keeps codes already set there. Code 0x41 goes to the word at
            // offset 8, bit 1; code 0x05 to the word at offset 0, bit 5.
            image.put32(word, read32(image.at(word)) | 1u << (c & 31));
        }
    }
    // Start-up: the sound program started with screen 1 current, then both screens reset.
    static void start_up()
    {
        use_screen(0);
        start_sound_program();
        // The loop ends with screen 2 current, so a test that queues for screen 1 must call
        // use_screen(0) first.
        for (unsigned index : {0u, 1u}) {
            use_screen(index);
            reset_screen_sound();
        }
    }
    // The sound step of a vertical blank on a screen's turn, as the handler makes it, on the
    // waiting task's screen.
    static void vertical_blank(unsigned index)
    {
        // Only the screen pointer is put back afterwards, which lets a test go on queueing for its
        // own screen between blanks.
        uint8_t *const interrupted = screen;
        use_screen(index);
        send_sound_requests();
        screen = interrupted;
    }
    static uint8_t box(uint32_t address) { return zeb_read8(address); }
    static void set_attract(unsigned index, bool on) { write8(record(index) + 0x91, on ? 0x81 : 0x80); }
    static void set_advertise(bool on) { write8(work_ram(0x20E60D), on ? 1 : 0); }
};

TEST(sound_requests, after_start_up_the_mailbox_holds_31_and_the_first_code_sent_is_0)
{
    sound_fixture f;
    // A non-zero value beforehand, so that the 0 read after start-up proves the byte was written.
    zeb_write8(0x701FFF, 0xFF);
    f.start_up();
    EXPECT_EQ(f.box(mailbox_1), 31);
    EXPECT_EQ(f.box(mailbox_2), 31);
    EXPECT_EQ(zeb_board.io_control[0], 6);  // the sound CPU runs, screen 1 shown
    EXPECT_EQ(f.box(0x701FFF), 0);
    f.vertical_blank(1);
    EXPECT_EQ(f.box(mailbox_2), 31);  // screen 2's queue is empty
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0);
    // Read and write index are both 1: start-up queued one code, the 0, and the blank took it,
    // leaving the queue empty.
    EXPECT_EQ(read8(f.record(0) + 0x800), 1);
    EXPECT_EQ(read8(f.record(0) + 0x801), 1);
}

TEST(sound_requests, two_codes_of_one_pass_arrive_on_two_vertical_blanks_of_that_screen)
{
    sound_fixture f;
    f.start_up();
    // Sends the 0 left waiting by start-up; otherwise it would arrive before 0x4E.
    f.vertical_blank(0);
    f.use_screen(0);
    queue_sound(0x4E);
    queue_sound(0x50);
    f.vertical_blank(1);
    EXPECT_EQ(f.box(mailbox_1), 0);
    EXPECT_EQ(f.box(mailbox_2), 31);
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0x4E);
    f.vertical_blank(1);
    EXPECT_EQ(f.box(mailbox_2), 31);
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0x50);
    // With the mailbox emptied by hand, a blank that sent 0x50 again from the drained queue would
    // show here.
    zeb_write8(mailbox_1, 0);  // the sound program takes the code
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0);
}

TEST(sound_requests, the_attract_filter_passes_only_allowed_codes_with_advertise_sound_on)
{
    struct filter_case {
        bool attract, advertise;
        uint8_t code;
        bool sent;
    };
    constexpr filter_case cases[] = {
        {false, false, 0x07, true},  // outside attract everything goes
        {false, true, 0x07, true},
        {true, false, 0x05, false},  // advertise sound off: nothing
        {true, false, 0x07, false},
        {true, true, 0x05, true},    // on: the allowed codes only
        {true, true, 0x41, true},
        {true, true, 0x07, false},
        {true, true, 0x45, false},   // 0x05's bit in another word
        {true, true, 0x06, false},   // allowed for the second queue only
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "attract " << c.attract << " advertise " << c.advertise
                                        << " code " << int(c.code));
        sound_fixture f;
        f.start_up();
        // Start-up's 0 is sent before the filter is set, so the mailbox holds 0 and a dropped code
        // is seen as that 0 staying.
        f.vertical_blank(0);
        f.set_attract(0, c.attract);
        f.set_advertise(c.advertise);
        f.use_screen(0);
        request_sound(c.code);
        f.vertical_blank(0);
        EXPECT_EQ(f.box(mailbox_1), c.sent ? c.code : 0);
    }
}

TEST(sound_requests, queue_sound_is_not_filtered)
{
    sound_fixture f;
    f.start_up();
    f.vertical_blank(0);
    f.set_attract(0, true);
    f.set_advertise(false);
    f.use_screen(0);
    // This code is in the allowed set, but advertise sound is off, so it must take no place in the
    // queue: the single blank below has to deliver 0x07, not 0x05.
    request_sound(0x05);
    queue_sound(0x07);
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0x07);
}

TEST(sound_requests, second_sounds_go_through_queue_b_with_their_own_set)
{
    struct second_case {
        bool attract;
        uint8_t code;
        bool sent;
    };
    // 0x05 is allowed for queue A only, so its last row fails if the two queues share a set. No
    // blank is needed first, as start-up leaves screen 2's queues empty.
    constexpr second_case cases[] = {{false, 0x05, true}, {true, 0x06, true}, {true, 0x05, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "attract " << c.attract << " code " << int(c.code));
        sound_fixture f;
        f.start_up();
        f.set_advertise(true);
        f.set_attract(1, c.attract);
        f.use_screen(1);
        request_second_sound(c.code);
        f.vertical_blank(1);
        EXPECT_EQ(f.box(mailbox_2 + 8), c.sent ? c.code : 0);
        EXPECT_EQ(f.box(mailbox_2), 31);  // queue A untouched
    }
}

// The ring has 32 places but holds 31 codes, because equal indexes mean empty.
TEST(sound_requests, a_32nd_waiting_code_is_dropped_and_the_31_stay)
{
    sound_fixture f;
    f.start_up();
    f.vertical_blank(0);
    f.use_screen(0);
    // the ring's indexes start part-way round, so the 31 waiting codes wrap
    write8(f.record(0) + 0x800, 20);
    write8(f.record(0) + 0x801, 20);
    for (uint8_t code = 1; code <= 31; code++)
        queue_sound(code);
    queue_sound(99);
    // 20 + 31 = 51, which wraps to 19. Storing 99 as well would move the write index to 20, equal
    // to the read index, and all 31 waiting codes would be lost.
    EXPECT_EQ(read8(f.record(0) + 0x801), 19);
    for (uint8_t code = 1; code <= 31; code++) {
        f.vertical_blank(0);
        EXPECT_EQ(f.box(mailbox_1), code);
    }
    // Cleared so that a 99 stored in spite of the full ring would be seen at the next blank.
    zeb_write8(mailbox_1, 0);
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 0);
    // once one is sent there is room again
    f.use_screen(0);
    for (uint8_t code = 1; code <= 31; code++)
        queue_sound(code);
    // Frees one place by sending code 1. The next 30 blanks send 2 to 31, and 99 comes last.
    f.vertical_blank(0);
    queue_sound(99);
    for (int i = 0; i < 30; i++)
        f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 31);
    f.vertical_blank(0);
    EXPECT_EQ(f.box(mailbox_1), 99);
}

// Screen 2 is made current with known car bytes: the 5 at 0x60 selects engine sample 0x35, and the
// 0x9C at 0x71 is what an update copies to mailbox offset 0x10.
struct engine_fixture : sound_fixture {
    engine_fixture()
    {
        start_up();
        use_screen(1);
        write8(player_car + 0x60, 5);
        write8(player_car + 0x71, 0x9C);
    }
};

TEST(engine_sound, the_engine_start_and_each_update_write_the_mailbox)
{
    // 0x80 has bit 0 clear yet gives 0x30 like 1 does, so the whole byte is tested against zero.
    for (uint8_t transmission : {0, 1, 0x80}) {
        SCOPED_TRACE(int(transmission));
        engine_fixture f;
        write8(player_car + 0x61, transmission);
        player_car_start_engine_sound();
        EXPECT_EQ(f.box(mailbox_2 + 0x13), 0x35);
        EXPECT_EQ(f.box(mailbox_2 + 0x14), transmission ? 0x30 : 0x10);
        EXPECT_EQ(f.box(mailbox_2 + 0x10), 1);
        EXPECT_EQ(f.box(mailbox_2 + 0x12), 0xA0);
        player_car_engine_sound();
        // The update replaces the starting 1 with the car's value and writes the flags without bit
        // 7, 0xA0 becoming 0x20.
        EXPECT_EQ(f.box(mailbox_2 + 0x10), 0x9C);
        EXPECT_EQ(f.box(mailbox_2 + 0x12), 0x20);
        EXPECT_EQ(f.box(mailbox_1 + 0x10), 0);  // screen 1's page untouched
    }
}

TEST(engine_sound, a_demo_screen_without_advertise_sound_silences_the_engine_instead)
{
    struct silence_case {
        bool attract, advertise, silenced;
    };
    constexpr silence_case cases[] = {
        {true, false, true}, {true, true, false}, {false, false, false}, {false, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "attract " << c.attract << " advertise " << c.advertise);
        // All four routines share the attract check, and each gets a fresh fixture so that no
        // earlier write hides a missing one.
        for (int routine = 0; routine < 4; routine++) {
            SCOPED_TRACE(routine);
            engine_fixture f;
            f.set_attract(1, c.attract);
            f.set_advertise(c.advertise);
            // Marker values, different from what the routines write, tell a byte left alone from
            // one written.
            zeb_write8(mailbox_2 + 0x10, 0x77);
            zeb_write8(mailbox_2 + 0x12, 0x01);
            zeb_write8(mailbox_2 + 0x13, 0x66);
            zeb_write8(mailbox_2 + 0x18, 0x55);
            switch (routine) {
            case 0: player_car_start_engine_sound(); break;
            case 1: player_car_engine_sound(); break;
            case 2: set_tyre_noise(0x0B); break;
            default: set_tyre_noise_on_road(0x0B); break;
            }
            if (c.silenced) {
                EXPECT_EQ(f.box(mailbox_2 + 0x10), 0);
                // Silencing sets bit 5 and keeps the rest: 0x01 becomes 0x21. The normal engine
                // paths overwrite the byte instead, so bit 0 is gone there.
                EXPECT_EQ(f.box(mailbox_2 + 0x12), 0x21);
                EXPECT_EQ(f.box(mailbox_2 + 0x13), 0x66);
                EXPECT_EQ(f.box(mailbox_2 + 0x18), 0x55);  // the tyre byte keeps its value
            } else if (routine >= 2) {
                EXPECT_EQ(f.box(mailbox_2 + 0x18), 0x0B);
                EXPECT_EQ(f.box(mailbox_2 + 0x10), 0x77);
            } else {
                EXPECT_EQ(f.box(mailbox_2 + 0x12), routine == 0 ? 0xA0 : 0x20);
            }
        }
    }
}

TEST(engine_sound, tyre_noise_from_the_road_waits_while_the_car_holds_it)
{
    engine_fixture f;
    // A non-zero byte here blocks the road's noise only; set_tyre_noise writes regardless.
    write8(player_car + 0x7C, 1);
    set_tyre_noise_on_road(0x0C);
    EXPECT_EQ(f.box(mailbox_2 + 0x18), 0);
    set_tyre_noise(0x0D);
    EXPECT_EQ(f.box(mailbox_2 + 0x18), 0x0D);
    write8(player_car + 0x7C, 0);
    set_tyre_noise_on_road(0x0C);
    EXPECT_EQ(f.box(mailbox_2 + 0x18), 0x0C);
}

TEST(sound_requests, music_fades_write_the_screens_fade_byte)
{
    sound_fixture f;
    f.use_screen(0);
    // The plain call writes a fixed 32, while fade_out_music_at writes its argument. The address
    // comes from the table entry of the current screen.
    fade_out_music();
    EXPECT_EQ(f.box(0x700540), 32);
    EXPECT_EQ(f.box(0x700640), 0);
    f.use_screen(1);
    fade_out_music_at(7);
    EXPECT_EQ(f.box(0x700640), 7);
    EXPECT_EQ(f.box(0x700540), 32);
}

TEST(sound_requests, resetting_a_screens_sound_keeps_the_other_engine_flags)
{
    sound_fixture f;
    f.use_screen(1);
    zeb_write8(mailbox_2 + 0x10, 0x40);
    // Bits 7 and 0 are set beforehand to show that the reset only adds bit 5, giving 0xA1.
    zeb_write8(mailbox_2 + 0x12, 0x81);
    reset_screen_sound();
    EXPECT_EQ(f.box(mailbox_2), 31);
    EXPECT_EQ(f.box(mailbox_2 + 0x10), 0);
    EXPECT_EQ(f.box(mailbox_2 + 0x12), 0xA1);
    // start_up was not run here, so screen 1's mailbox would hold 31 only if the reset reached the
    // wrong screen.
    EXPECT_EQ(f.box(mailbox_1), 0);
}

}  // namespace
