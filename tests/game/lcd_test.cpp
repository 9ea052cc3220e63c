// The seats' LCDs as a controller sees them on port 6, the shadow texts with the DJ face and
// the scrolling text, and the race info objects.
#include "game/operator/lcd.h"

#include "board/board.h"
#include "cabinet_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Exactly 16 characters, the length of a seat's line, so it can be compared with a whole shadow.
constexpr char boot_text[] = "  VELMORA  V1.0 ";
// 14 characters each, for characters 2..15: figures go to 9..11, the time's digits to 9, 11,
// 12, 14 and 15
constexpr char time_label[] = "TIME   0'00\"00";
constexpr char order_label[] = "ORDER         ";
constexpr char speed_label[] = "SPEED     KM/H";
constexpr char maximum_label[] = "MAX       KM/H";
constexpr char average_label[] = "AVERAGE   KM/H";
constexpr char finish_label[] = "FINISH!       ";
constexpr uint32_t bars_address = 0x130000;   // seven 14-character texts in the game data
constexpr uint32_t texts_address = 0x131000;  // scrolling texts

// One write to port 6, kept in the order it was sent. In the value, bits 4-7 carry the inverted
// nibble, bit 3 is the strobe, bit 2 marks a command and bits 0-1 are the lamps.
struct port_write {
    unsigned chip;
    uint8_t value;
};
// Global because the port hook is a plain function with no fixture to refer to. Tests clear it to
// look at one frame alone.
std::vector<port_write> port_writes;

void record_port_write(uint32_t address, uint32_t value)
{
    // Bit 19 of the address tells the two chips apart. The write is still passed on to the board
    // afterwards.
    port_writes.push_back({(address >> 19) & 1u, static_cast<uint8_t>(value)});
    zeb_write8(address, value);
}

// Puts the LCD's texts and tables into the game data and listens on the port, so that tests can
// compare the shadow lines in the screen records with what is really sent.
struct lcd_fixture : cabinet_fixture {
    lcd_fixture()
    {
        image.put_text(0x150000, boot_text);
        image.bind("lcd_boot_text", 0x150000);
        // Five pattern rows, ended by a byte with bit 7 set that is not itself a row.
        image.put_bytes(0x150020, {0x1F, 0x11, 0x7E, 0x00, 0x04, 0x80});
        image.bind("lcd_custom_characters", 0x150020);
        // the re-initialisation's port values, entries 44 down to 1 sent complemented
        for (unsigned n = 0; n < 45; n++)
            image.put8(0x150040 + n, ~((0xA0 + n) & 0xFC));
        // Entry 0 is not sent. Entry 44 is 0xA0 + 44 = 0xCC, stored as 0x33 and sent as 0xCC with
        // the lamp bits added; the mask 0xFC keeps those two bits free.
        image.bind("lcd_restart_nibbles", 0x150040);
        // Each halfword is a face of two characters, the low byte on the left: 0x1110 puts 0x10 in
        // character 0 and 0x11 in character 1.
        image.put_halfwords(0x150080, {0x1110, 0x1312, 0x1514});  // three faces
        image.bind("dj_face_characters", 0x150080);
        const std::pair<const char *, const char *> labels[] = {
            {"lcd_time_label", time_label},       {"lcd_order_label", order_label},
            {"lcd_speed_label", speed_label},     {"lcd_maximum_label", maximum_label},
            {"lcd_average_label", average_label}, {"lcd_finish_label", finish_label}};
        // The labels stand 16 bytes apart, which leaves room after the 14 characters of each.
        uint32_t label = 0x1500A0;
        for (const auto &[name, text] : labels) {
            image.put_text(label, text);
            image.bind(name, label);
            label += 16;
        }
        // Bar text i is 14 times the letter 'a' + i, so a single character of the line tells which
        // of the seven was chosen.
        for (unsigned i = 0; i < 7; i++) {
            image.put32(0x150120 + 4 * i, bars_address + 16 * i);
            for (unsigned k = 0; k < 14; k++)
                image.put8(bars_address + 16 * i + k, 'a' + i);
        }
        image.bind("lcd_countdown_bars", 0x150120);
        port_writes.clear();
        lcd_port.write = record_port_write;
    }
    // The hook is global and outlives the fixture, so the board's own write function is put back.
    ~lcd_fixture() { lcd_port.write = zeb_write8; }

    uint32_t put_text(uint32_t offset, const char *text)
    {
        image.put_text(texts_address + offset, text);
        return texts_address + offset;
    }
    // The shadow line is the 16 bytes at 0xF10 of the seat's record, with no terminator, hence the
    // explicit length.
    static std::string shadow(unsigned s)
    {
        return std::string(reinterpret_cast<const char *>(record(s) + 0xF10), 16);
    }
    // Copies 16 bytes whatever the text's length, so the text must have at least 16 characters.
    static void set_shadow(unsigned s, const char *text) { std::memcpy(record(s) + 0xF10, text, 16); }
    // A frame of the transfer: the vertical blank's refresh and the timer's 34 interrupts.
    static void frame()
    {
        // The refresh takes over the shadow lines first. The 34 interrupts are then two nibbles
        // for the address command and two for each of the 16 characters.
        lcd_refresh();
        for (int i = 0; i < 34; i++)
            lcd_send_next_nibble();
    }
    static std::vector<port_write> writes_of(unsigned chip)
    {
        std::vector<port_write> w;
        for (const auto &p : port_writes)
            if (p.chip == chip)
                w.push_back(p);
        return w;
    }
};

// An HD44780-style controller reading one chip's port 6 writes: a nibble is taken when the
// strobe rises, the byte it belongs to ends at every second nibble (after the first
// `single_nibbles`, which stand alone as the 8-bit set-up does). It keeps what a display would.
struct lcd_decoder {
    std::vector<uint8_t> single;          // the stand-alone set-up nibbles
    std::vector<uint8_t> commands;
    std::array<uint8_t, 64> cgram{};
    std::array<uint8_t, 80> ddram{};
    bool to_cgram = false;
    unsigned address = 0;
    int strobe_faults = 0;   // a rising strobe not on the same value written without it
    int mixed_bytes = 0;     // a byte whose nibbles differ in the command bit

    // Replays the writes in order. single_nibbles is 4 for a recording that begins with the set-up
    // and 0 for one that begins at a frame's address command; a wrong number would shift the
    // pairing of nibbles.
    lcd_decoder(const std::vector<port_write> &writes, unsigned single_nibbles)
    {
        int half = -1;
        bool half_command = false;
        // The strobe bit starts as set, so the first write cannot count as a rising edge; it needs
        // a write without the strobe before it.
        uint8_t last = 0xFF;
        unsigned taken = 0;
        for (const auto &w : writes) {
            const bool rising = (w.value & 8) && !(last & 8);
            // The other seven bits must have been on the port already when the strobe rises, so
            // they are compared with the write before.
            if (rising && (w.value & ~8u) != (last & ~8u))
                strobe_faults++;
            last = w.value;
            if (!rising)
                continue;
            // The data lines are inverted: a nibble of 8 is written as 7 in the upper half of the
            // value.
            const uint8_t nibble = static_cast<uint8_t>((~w.value >> 4) & 0xF);
            const bool command = w.value & 4;
            if (taken++ < single_nibbles) {
                single.push_back(nibble);
                continue;
            }
            // The high nibble comes first and is held until its partner arrives. One left over at
            // the end of the recording is dropped.
            if (half < 0) {
                half = nibble;
                half_command = command;
                continue;
            }
            if (half_command != command)
                mixed_bytes++;
            // Taken as a command or as data according to the second nibble; a difference from the
            // first has just been counted.
            byte(static_cast<uint8_t>(half << 4 | nibble), command);
            half = -1;
        }
    }
    // Data goes to the memory chosen by the last address command and moves the address on, and the
    // remainder keeps the index inside the array. Commands are kept for the tests, but only the
    // two address commands have an effect here.
    void byte(uint8_t b, bool command)
    {
        if (!command) {
            if (to_cgram)
                cgram[address++ % 64] = b;
            else
                ddram[address++ % 80] = b;
            return;
        }
        commands.push_back(b);
        // Bit 7 is tested first, because a display address may have bit 6 set as well: 0xC0 is
        // display address 0x40, not a character pattern address.
        if (b & 0x80) {
            to_cgram = false;
            address = b & 0x7F;
        } else if (b & 0x40) {
            to_cgram = true;
            address = b & 0x3F;
        }
    }
    std::string line() const { return std::string(ddram.begin(), ddram.begin() + 16); }
};

TEST(lcd, a_controller_reads_the_set_up_boot_text_and_characters_after_the_start)
{
    lcd_fixture f;
    // Non-zero values in the halfword after each line, so that its clearing by the start is
    // visible.
    write16(f.record(0) + 0xF20, 0x8080);
    write16(f.record(1) + 0xF20, 0x0101);
    write8(work_ram(0x20E094), 0x03);
    write8(work_ram(0x20E095), 0x03);
    lcd_start();
    EXPECT_EQ(read16(f.record(0) + 0xF20), 0);
    EXPECT_EQ(read16(f.record(1) + 0xF20), 0);
    EXPECT_EQ(f.shadow(0), boot_text);
    EXPECT_EQ(f.shadow(1), boot_text);
    f.frame();
    for (unsigned chip = 0; chip < 2; chip++) {
        SCOPED_TRACE(chip);
        const lcd_decoder d(f.writes_of(chip), 4);
        EXPECT_EQ(d.single, (std::vector<uint8_t>{3, 3, 3, 2}));
        // 0x0C and 0x40 come from the start. 0x80 is the address command of the frame that
        // follows, which sends the boot text from the shadow.
        EXPECT_EQ(d.commands, (std::vector<uint8_t>{0x0C, 0x40, 0x80}));
        // the patterns' high nibbles carry bits 4-6 only
        const std::array<uint8_t, 5> patterns = {0x1F, 0x11, 0x7E, 0x00, 0x04};
        EXPECT_TRUE(std::equal(patterns.begin(), patterns.end(), d.cgram.begin()));
        // The end byte 0x80 is not sent as a sixth pattern row.
        EXPECT_EQ(d.cgram[5], 0);
        EXPECT_EQ(d.line(), boot_text);
        EXPECT_EQ(d.strobe_faults, 0);
        EXPECT_EQ(d.mixed_bytes, 0);
    }
    // the lamps are off while the controllers are set up (18 nibbles, two writes each, to
    // both chips), and on in the frame's text
    ASSERT_EQ(port_writes.size(), 72u + 136u);
    // The 18 set-up nibbles are 4 single ones, 4 for two commands and 10 for five rows. Times two
    // writes and two chips that makes 72, so index 72 is the frame's first write.
    for (size_t i = 0; i < port_writes.size(); i++)
        EXPECT_EQ(port_writes[i].value & 3, i < 72 ? 0 : 3) << i;
}

TEST(lcd, custom_characters_without_their_end_byte_are_the_data_fault)
{
    lcd_fixture f;
    // three patterns and no byte with bit 7 before the game data ends
    f.image.put_bytes(0x150020, {0x1F, 0x11, 0x7E});
    // The data ends directly after the third row, so the search for the end byte runs into the end
    // of the data at 0x150023.
    f.image.end_data_at(0x150023);
    EXPECT_EXIT(lcd_start(), ::testing::ExitedWithCode(3), "Game data read at 150023, where no asset has data");
}

TEST(lcd, each_frame_sends_the_address_command_and_16_characters_with_the_lamps)
{
    lcd_fixture f;
    // Frames left until the controllers are set up again. The refresh that finds 1 sends the
    // restart values instead of the text, so the count is kept well above that.
    world->v20E3F0 = 100;
    f.set_shadow(0, "0123456789ABCDEF");
    f.set_shadow(1, "fedcba9876543210");
    // The seats get different lamps and different texts, so swapped chips would be noticed.
    write8(work_ram(0x20E094), 0x02);
    write8(work_ram(0x20E095), 0x01);
    f.frame();
    for (unsigned chip = 0; chip < 2; chip++) {
        SCOPED_TRACE(chip);
        const auto w = f.writes_of(chip);
        ASSERT_EQ(w.size(), 68u);  // 34 nibbles, each without and with the strobe
        const uint8_t *text = f.record(chip) + 0xF10;
        for (unsigned n = 0; n < 34; n++) {
            uint8_t nibble;
            bool command = n < 2;
            // The first two nibbles form the command 0x80, display address 0. After them even n
            // takes a character's high nibble and odd n its low one: n = 2 and 3 are character 0.
            if (n == 0)
                nibble = 8;
            else if (n == 1)
                nibble = 0;
            else
                nibble = (n & 1) ? text[(n - 2) / 2] & 0xF : text[(n - 2) / 2] >> 4;
            // For '0', 0x30, on chip 0 with lamp value 2, the high nibble 3 is sent as 0xC2 and
            // then 0xCA with the strobe, the low nibble 0 as 0xF2 and then 0xFA.
            const uint8_t value =
                static_cast<uint8_t>((nibble ^ 0xF) << 4 | (command ? 4 : 0) | (chip ? 0x01 : 0x02));
            EXPECT_EQ(w[2 * n].value, value) << n;
            EXPECT_EQ(w[2 * n + 1].value, value | 8) << n;
        }
    }
    // the frame's nibbles are all out: a 35th interrupt sends nothing
    lcd_send_next_nibble();
    // Still 2 chips times 68 writes.
    EXPECT_EQ(port_writes.size(), 136u);
    EXPECT_EQ(world->v20E3F3, 0);
}

TEST(lcd, the_transfer_takes_the_shadows_only_at_the_refresh)
{
    lcd_fixture f;
    world->v20E3F0 = 100;
    f.set_shadow(0, "AAAAAAAAAAAAAAAA");
    lcd_refresh();
    // Ten nibbles are the address command and four characters, so twelve characters are still to
    // go when the shadow changes. They must come from the copy made at the refresh.
    for (int i = 0; i < 10; i++)
        lcd_send_next_nibble();
    f.set_shadow(0, "BBBBBBBBBBBBBBBB");  // written by the screen mid-frame
    for (int i = 0; i < 24; i++)
        lcd_send_next_nibble();
    EXPECT_EQ(lcd_decoder(f.writes_of(0), 0).line(), "AAAAAAAAAAAAAAAA");
    // Cleared at a frame's end, so the decoder starts again on a whole byte.
    port_writes.clear();
    f.frame();
    EXPECT_EQ(lcd_decoder(f.writes_of(0), 0).line(), "BBBBBBBBBBBBBBBB");
}

TEST(lcd, the_controllers_are_set_up_again_every_3600_frames_over_two_frames)
{
    lcd_fixture f;
    lcd_start();
    f.set_shadow(0, "0123456789ABCDEF");
    write8(work_ram(0x20E094), 0x03);
    int frames_with_text = 0;
    // The start leaves the count at 3600 and each of these refreshes takes one off, so 1 is left
    // after the loop.
    for (int i = 0; i < 3599; i++) {
        port_writes.clear();
        f.frame();
        frames_with_text += f.writes_of(0).size() == 68;
    }
    EXPECT_EQ(frames_with_text, 3599);
    EXPECT_EQ(world->v20E3F0, 1);

    // frame 3600: 34 of the 44 restart values
    port_writes.clear();
    f.frame();
    auto w = f.writes_of(0);
    // Half of a text frame's 68 writes, because a restart value is written once as it stands, with
    // no second write for the strobe.
    ASSERT_EQ(w.size(), 34u);
    // Entries 44 down to 11 go out in this frame. The first is 0xCC, which with both lamps on
    // reads 0xCF.
    for (unsigned i = 0; i < 34; i++)
        EXPECT_EQ(w[i].value, static_cast<uint8_t>((0xA0 + 44 - i) & 0xFC) | 3) << i;
    EXPECT_EQ(world->v20E3F0, 3600);
    // The busy flag stays set over the vertical blank while entries are left, and falls with the
    // last one.
    EXPECT_EQ(world->v20E3F3, 0xFF);

    // the next frame the busy flag keeps the refresh out: the other 10, then nothing
    f.set_shadow(0, "XXXXXXXXXXXXXXXX");
    port_writes.clear();
    f.frame();
    w = f.writes_of(0);
    ASSERT_EQ(w.size(), 10u);
    for (unsigned i = 0; i < 10; i++)
        EXPECT_EQ(w[i].value, static_cast<uint8_t>((0xA0 + 10 - i) & 0xFC) | 3) << i;
    EXPECT_EQ(world->v20E3F3, 0);
    // 34 is the position after a full line of nibbles.
    EXPECT_EQ(world->v20E3F2, 34);

    // and the text comes back the frame after
    port_writes.clear();
    f.frame();
    EXPECT_EQ(lcd_decoder(f.writes_of(0), 0).line(), "XXXXXXXXXXXXXXXX");
    // The count went on during the busy frame: 3600 at the restart, then one off for each of the
    // two frames after it.
    EXPECT_EQ(world->v20E3F0, 3598);
}

TEST(lcd, a_reset_sets_the_controllers_up_at_the_next_vertical_blank)
{
    lcd_fixture f;
    // Far from running out, so the set-up seen below can only come from the reset.
    world->v20E3F0 = 2000;
    f.set_shadow(1, "................");
    write16(f.record(1) + 0xF20, 0x0505);
    lcd_reset();
    EXPECT_EQ(f.shadow(0), boot_text);
    EXPECT_EQ(f.shadow(1), boot_text);
    EXPECT_EQ(read16(f.record(1) + 0xF20), 0);
    f.frame();
    // 34 writes mark a restart frame; a frame of text would have 68.
    EXPECT_EQ(f.writes_of(1).size(), 34u);
    EXPECT_EQ(world->v20E3F0, 3600);
}

TEST(lcd, a_byte_left_half_sent_gets_its_second_nibble_at_the_refresh)
{
    struct half_case {
        int sent;
        bool command;
    };
    constexpr half_case cases[] = {{3, true}, {5, false}, {1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sent);
        lcd_fixture f;
        world->v20E3F0 = 100;
        // An odd number of interrupts after this refresh leaves a byte with only its high nibble
        // sent. The next refresh completes it by itself, with no interrupt: a zero nibble, written
        // without and then with the strobe, before the position goes back to 0.
        lcd_refresh();
        for (int i = 0; i < c.sent; i++)
            lcd_send_next_nibble();
        port_writes.clear();
        lcd_refresh();
        const auto w = f.writes_of(0);
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[0].value, 0xF0 | (c.command ? 4 : 0));
        EXPECT_EQ(w[1].value, 0xF8 | (c.command ? 4 : 0));
        EXPECT_EQ(world->v20E3F2, 0);
    }
}

// Works on screen 0 with a blank line and neither face nor text running. The screen has to be
// chosen first, because the tests and clear_lcd work on its record.
struct scroll_fixture : lcd_fixture {
    scroll_fixture()
    {
        use_screen(0);
        clear_lcd();
    }
};

TEST(lcd_scroll, a_text_enters_every_5_steps_and_leaves_with_16_more_shifts)
{
    scroll_fixture f;
    // 0xF40 takes the request for a new text. 0xF44 holds the place reached in the running text
    // and is 0 once it has left.
    write32(screen + 0xF40, f.put_text(0, "ABC"));
    std::vector<std::string> seen;
    int steps = 0;
    do {
        lcd_update();
        steps++;
        // Notes a line only when it differs from the one before, so the list holds one entry for
        // each shift.
        if (seen.empty() || seen.back() != f.shadow(0))
            seen.push_back(f.shadow(0));
    } while (read32(screen + 0xF44) != 0 && steps < 200);
    // A at step 1, B at 6, C at 11, the first blank 4 steps later, then one every 5
    EXPECT_EQ(steps, 94);
    ASSERT_EQ(seen.size(), 19u);  // 3 entering, 16 leaving
    EXPECT_EQ(seen[0], "               A");
    EXPECT_EQ(seen[1], "              AB");
    EXPECT_EQ(seen[2], "             ABC");
    EXPECT_EQ(seen[3], "            ABC ");
    EXPECT_EQ(seen[15], "ABC             ");
    EXPECT_EQ(seen[18], "                ");
    EXPECT_EQ(read32(screen + 0xF40), 0u);
}

TEST(lcd_scroll, the_character_steps)
{
    scroll_fixture f;
    write32(screen + 0xF40, f.put_text(0, "AB"));
    std::vector<int> changes;
    std::string before = f.shadow(0);
    for (int step = 1; step <= 30; step++) {
        lcd_update();
        if (f.shadow(0) != before)
            changes.push_back(step);
        before = f.shadow(0);
    }
    // B enters at 6 and the end of the text is seen at 10, only 4 steps later, which already
    // shifts in the first blank. From there the gap is 5 again.
    EXPECT_EQ(changes, (std::vector<int>{1, 6, 10, 15, 20, 25, 30}));
}

TEST(lcd_scroll, a_0x60_shows_as_character_7)
{
    scroll_fixture f;
    write32(screen + 0xF40, f.put_text(0, "`"));
    lcd_update();
    // 0xF1F is the last of the line's 16 characters, where a text enters. Codes 0 to 7 show the
    // controller's own programmable characters.
    EXPECT_EQ(read8(screen + 0xF1F), 7);
}

TEST(lcd_scroll, a_new_text_blanks_the_area_and_starts_at_once)
{
    scroll_fixture f;
    write32(screen + 0xF40, f.put_text(0, "ABCDEFGH"));
    // Twelve updates bring in A at 1, B at 6 and C at 11. The next letter would be due at 16, so
    // an X seen on the very next update has not waited for the old text's timing.
    for (int i = 0; i < 12; i++)
        lcd_update();
    EXPECT_EQ(f.shadow(0), "             ABC");
    write32(screen + 0xF40, f.put_text(0x20, "XY"));
    lcd_update();
    EXPECT_EQ(f.shadow(0), "               X");
    EXPECT_EQ(read32(screen + 0xF40), 0u);
    // Already one past the X, at the next character to enter, while the request has been used up.
    EXPECT_EQ(read32(screen + 0xF44), texts_address + 0x21);
}

TEST(lcd_scroll, beside_the_face_the_text_takes_14_characters)
{
    scroll_fixture f;
    write8(screen + 0xF35, 0xFF);
    // Filled with marks to show that starting a text blanks the rest of its 14 characters, and
    // that the face covers the other two.
    f.set_shadow(0, "################");
    write32(screen + 0xF40, f.put_text(0, "Q"));
    lcd_update();
    EXPECT_EQ(f.shadow(0), "\x10\x11             Q");
    // in at step 1, the NUL seen at step 5, then 14 shifts out
    int steps = 1;
    while (read32(screen + 0xF44) != 0 && steps < 200) {
        lcd_update();
        steps++;
    }
    // The shifts come at steps 5, 10 and so on to 70, and the text ends 4 steps after the last
    // one.
    EXPECT_EQ(steps, 5 + 5 * 14 - 1);
    EXPECT_EQ(f.shadow(0), "\x10\x11              ");
}

TEST(lcd_face, a_script_steps_every_3_updates_and_its_end_falls_back_to_the_first_face)
{
    scroll_fixture f;
    const uint32_t script = texts_address + 0x40;
    // Face numbers to show in turn, ended by a byte of 0x80.
    f.image.put_bytes(script, {2, 1, 0x80});
    write8(screen + 0xF35, 1);
    write32(screen + 0xF30, script);
    // The count of updates left for the present face. At 1, the next update already takes the
    // script's first entry.
    write8(screen + 0xF34, 1);
    std::vector<uint16_t> faces;
    for (int i = 0; i < 8; i++) {
        lcd_update();
        faces.push_back(read16(screen + 0xF10));
    }
    // Face 2 for three updates, face 1 for three, then the end byte is read at the seventh update:
    // face 0 returns and the script pointer is cleared.
    EXPECT_EQ(faces, (std::vector<uint16_t>{0x1514, 0x1514, 0x1514, 0x1312, 0x1312, 0x1312, 0x1110, 0x1110}));
    EXPECT_EQ(read32(screen + 0xF30), 0u);
    EXPECT_EQ(read8(screen + 0xF34), 3);
}

TEST(lcd_face, a_script_step_past_the_faces_is_the_data_fault)
{
    scroll_fixture f;
    // face 127 of a table of three faces that end the game data
    const uint32_t script = texts_address + 0x40;
    // 0x7F is below 0x80, so it counts as a face and not as the script's end.
    f.image.put_bytes(script, {0x7F, 0x80});
    f.image.end_data_at(0x150086);
    write8(screen + 0xF35, 1);
    write32(screen + 0xF30, script);
    write8(screen + 0xF34, 1);
    // The fault names the first address past the data, 0x150080 + 3 * 2, and not face 127's own
    // place at 0x15017E.
    EXPECT_EXIT(lcd_update(), ::testing::ExitedWithCode(3), "Game data read at 150086, where no asset has data");
}

TEST(lcd_face, clear_lcd_blanks_the_line_and_stops_face_and_text)
{
    scroll_fixture f;
    f.set_shadow(0, "0123456789ABCDEF");
    // Each field gets a value different from the one expected after the clearing. The addresses
    // are never followed, since no update runs here.
    write32(screen + 0xF30, 0x1234);
    write8(screen + 0xF34, 9);
    write8(screen + 0xF35, 1);
    write32(screen + 0xF40, 0x5678);
    write32(screen + 0xF44, 0x9ABC);
    clear_lcd();
    EXPECT_EQ(f.shadow(0), std::string(16, ' '));
    EXPECT_EQ(read32(screen + 0xF30), 0u);
    EXPECT_EQ(read8(screen + 0xF34), 3);
    EXPECT_EQ(read8(screen + 0xF35), 0);
    EXPECT_EQ(read32(screen + 0xF40), 0u);
    EXPECT_EQ(read32(screen + 0xF44), 0u);
}

// The race info object on screen 1: the player car's object in slot 1, the race group in the
// race copy at 0x20FD00 with seats 3, 0 and 5 (entry numbers 4, 1 and 6), the screen's own
// seat 0.
struct race_info_fixture : lcd_fixture {
    static constexpr uint32_t car_object = 0x200500;
    static constexpr uint32_t group_copy = 0x20FD00;
    race_info_fixture()
    {
        // Must come before the writes below, which go through the screen and player car pointers.
        use_screen(0);
        current_object = work_ram(0x200400);
        write8(current_object, 1);
        write32(player_car + 0x00, car_object);
        write32(screen + 0x308, group_copy);
        set_group({3, 0, 5});
        // These bytes are indexed by seat, 0x20E030 + seat. The order page shows each value plus
        // one, so seats 3, 0 and 5 appear as 5, 2 and 7.
        world->v20E030 = 1;
        world->v20E033 = 4;
        world->v20E035 = 6;
    }
    // The group's size is the byte at 0x1F and its seats follow from 0x20 in race order.
    static void set_group(std::initializer_list<uint8_t> seats)
    {
        write8(work_ram(group_copy + 0x1F), static_cast<uint8_t>(seats.size()));
        unsigned i = 0;
        for (uint8_t s : seats)
            write8(work_ram(group_copy + 0x20 + i++), s);
    }
    static void set_start_count(uint16_t t) { write16(work_ram(car_object + 0x10), t); }
    static uint32_t function() { return read32(current_object + 4); }
    // One screen step of the object, as run_objects calls its handler.
    static void step()
    {
        // The object's function number at +4 decides what runs. The handlers change it themselves,
        // so tests follow the object's state by reading it back.
        switch (function()) {
        case 176: lcd_race_info_start(); break;
        case 177: lcd_race_info_update(); break;
        case 178: lcd_race_info_finish(); break;
        case 179: lcd_race_info_paused(); break;
        default: FAIL() << "function " << function();
        }
    }
    static std::string line() { return shadow(0); }
    // Started at the race's start count 0: the first page is drawn at once.
    static void start_racing()
    {
        // With the count at 0 the start handler goes past the countdown and draws the time page in
        // the same step, so tests find function 177 already under way.
        set_start_count(0);
        write32(current_object + 4, 176);
        step();
    }
};

TEST(lcd_race_info, before_the_start_the_countdown_bars_and_the_second)
{
    struct count_case {
        uint16_t t;
        char bar, second;
    };
    // The digit is t / 30 + 1: 60 gives 3 and 59 gives 2. The bars follow the remainder, with 0
    // showing 'a', 3 'b', 27 'f' and 29 'g'.
    constexpr count_case cases[] = {{60, 'a', '3'}, {59, 'g', '2'}, {149, 'g', '5'}, {27, 'f', '1'}, {3, 'b', '1'}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.t);
        race_info_fixture f;
        f.set_start_count(c.t);
        write32(current_object + 4, 176);
        f.step();
        EXPECT_EQ(f.function(), 177u);
        EXPECT_EQ(read8(screen + 0xF35), 0xFF);  // the face is on
        std::string expected(14, c.bar);
        // The second replaces one bar character, number 9 of the whole line.
        expected[7] = c.second;
        EXPECT_EQ(f.line().substr(2), expected);
    }
}

TEST(lcd_race_info, the_race_time_page)
{
    race_info_fixture f;
    // The time is in milliseconds and the last digit is cut off, not rounded: 83456 is 1 minute
    // 23.456 seconds.
    write32(player_car + 0x04, 83456);
    f.start_racing();
    EXPECT_EQ(f.line().substr(2), "TIME   1'23\"45");
    // The start copies the group's size and the address of its first seat into the object.
    EXPECT_EQ(read8(current_object + 0x09), 3);
    EXPECT_EQ(read32(current_object + 0x18), race_info_fixture::group_copy + 0x20);
    // Ten minutes and 9.99 seconds. The minutes are added to '0' without a limit, and 0x30 + 10 is
    // the colon.
    write32(player_car + 0x04, 600000 + 9990);  // the minutes digit past 9 is the next code
    f.step();
    EXPECT_EQ(f.line().substr(2), "TIME   :'09\"99");
}

TEST(lcd_race_info, the_pages_turn_every_150_steps)
{
    race_info_fixture f;
    write16(screen + 0xF50, 7);
    write16(screen + 0xF52, 183);
    write32(screen + 0xF54, 1000);
    write16(screen + 0xF58, 8);
    f.start_racing();
    std::vector<std::pair<int, std::string>> labels;
    std::string last;
    // Long enough for one round of the five pages, 5 * 150 = 750 steps, and the return to the
    // first.
    for (int step = 1; step < 760; step++) {
        const std::string label = f.line().substr(2, 5);
        if (label != last)
            labels.push_back({step, label});
        last = label;
        f.step();
    }
    // The start handler's own step counts as step 1, so the time page turns at 150 and not at 151.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "TIME "}, {150, "ORDER"}, {300, "SPEED"}, {450, "MAX  "}, {600, "AVERA"}, {750, "TIME "}};
    EXPECT_EQ(labels, expected);
}

TEST(lcd_race_info, figures_are_right_aligned_in_characters_9_to_11)
{
    struct number_case {
        uint32_t value;
        const char *shown;
    };
    // Leading zeros are blank, but the last digit is always written. The hundreds are not limited:
    // 1234 has 12 of them, and 0x30 + 12 is the '<'.
    constexpr number_case cases[] = {{0, "  0"}, {7, "  7"}, {42, " 42"}, {183, "183"}, {1234, "<34"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        race_info_fixture f;
        lcd_race_info_write_number(c.value);
        EXPECT_EQ(f.line().substr(9, 3), c.shown);
    }
}

TEST(lcd_race_info, the_average_page_divides_by_the_samples_or_shows_the_sum)
{
    // With no samples there is nothing to divide by, so the sum 100 itself is shown; with four
    // samples the result is 25.
    for (uint16_t samples : {0, 4}) {
        SCOPED_TRACE(samples);
        race_info_fixture f;
        write32(screen + 0xF54, 100);
        write16(screen + 0xF58, samples);
        f.start_racing();
        // The page number, counted from 0 in the order time, order, speed, maximum, average. With
        // 0x0E set to 0 as well, the next step draws the page's label along with its figures.
        write8(current_object + 0x0D, 4);
        write8(current_object + 0x0E, 0);
        f.step();
        EXPECT_EQ(f.line().substr(2), samples ? "AVERAGE 25KM/H" : "AVERAGE100KM/H");
    }
}

TEST(lcd_race_info, the_order_page_shows_entry_numbers_and_blinks_the_own_seat)
{
    race_info_fixture f;
    f.start_racing();
    write8(current_object + 0x0D, 1);
    write8(current_object + 0x0E, 0);
    std::vector<std::string> shown;
    // The own seat 0 is second in the group, so the middle digit blinks: eight steps shown, eight
    // blank, and the seventeenth shown again.
    for (int i = 0; i < 17; i++) {
        f.step();
        shown.push_back(f.line().substr(8, 3));
    }
    for (int i = 0; i < 8; i++)
        EXPECT_EQ(shown[i], "527") << i;
    for (int i = 8; i < 16; i++)
        EXPECT_EQ(shown[i], "5 7") << i;
    EXPECT_EQ(shown[16], "527");
    EXPECT_EQ(f.line().substr(2, 5), "ORDER");
}

TEST(lcd_race_info, a_group_of_nine_writes_nothing_past_character_15)
{
    race_info_fixture f;
    // Characters 8 to 15 have room for eight numbers; a ninth would land in the halfword at 0xF20
    // behind the line.
    f.set_group({0, 1, 2, 3, 4, 5, 6, 7, 7});
    for (unsigned s = 0; s < 8; s++)
        write8(variable_at(0x20E030 + s), static_cast<uint8_t>(s));
    // Marks behind the line that must come through unchanged.
    write16(screen + 0xF20, 0x1234);
    write16(screen + 0xF22, 0x5678);
    f.start_racing();
    write8(current_object + 0x0D, 1);
    write8(current_object + 0x0E, 0);
    f.step();
    EXPECT_EQ(f.line().substr(8), "12345678");
    EXPECT_EQ(read16(screen + 0xF20), 0x1234);
    EXPECT_EQ(read16(screen + 0xF22), 0x5678);
}

TEST(lcd_race_info, a_car_racing_alone_never_shows_the_order_page)
{
    race_info_fixture f;
    f.set_group({0});
    f.start_racing();
    // One step left of the present page, so the next step turns it. From page 0 it must go
    // straight to page 2.
    write16(current_object + 0x12, 1);
    f.step();
    EXPECT_EQ(read8(current_object + 0x0D), 2);
    EXPECT_EQ(f.line().substr(2, 5), "SPEED");
}

TEST(lcd_race_info, a_scrolling_text_pauses_the_pages_and_they_start_again_after)
{
    race_info_fixture f;
    f.start_racing();
    write8(current_object + 0x0D, 2);
    // A place in a running text is enough for the object to give up the line; the scrolling itself
    // does not run in this test.
    write32(screen + 0xF44, 0x131000);
    f.step();
    EXPECT_EQ(f.function(), 179u);
    EXPECT_EQ(read8(current_object + 0x0C), 1);
    // Stands for what the text has drawn. The paused step must leave it alone.
    f.set_shadow(0, "DJ TEXT IS HERE ");
    f.step();
    EXPECT_EQ(f.line(), "DJ TEXT IS HERE ");
    // With the text gone, the same step returns to function 177 and draws the label again, while
    // the page stays at 2.
    write32(screen + 0xF44, 0);
    f.step();
    EXPECT_EQ(f.function(), 177u);
    EXPECT_EQ(read8(current_object + 0x0C), 2);
    EXPECT_EQ(f.line().substr(2, 5), "SPEED");  // the page's label again
}

TEST(lcd_race_info, at_the_goal_the_finish_waits_for_the_text_then_shows_average_and_time)
{
    race_info_fixture f;
    write32(player_car + 0x04, 61000);
    write32(screen + 0xF54, 90);
    write16(screen + 0xF58, 1);
    f.start_racing();
    // The player car's byte at 0x181 moves the object on to its finish, whichever page is shown.
    write8(player_car + 0x181, 1);
    f.step();
    EXPECT_EQ(f.function(), 178u);
    EXPECT_EQ(f.line().substr(2), finish_label);
    // The text has not begun yet, so an empty 0xF44 must not be taken for its end. The byte at
    // 0x0C tells the two apart: 1 waits for the beginning, 2 for the end.
    for (int i = 0; i < 5; i++)
        f.step();  // waiting for the goal's DJ text
    EXPECT_EQ(read8(current_object + 0x0C), 1);
    write32(screen + 0xF44, 0x131000);
    f.step();
    EXPECT_EQ(read8(current_object + 0x0C), 2);
    f.step();
    write32(screen + 0xF44, 0);
    f.step();
    EXPECT_EQ(f.line().substr(2), "AVERAGE 90KM/H");
    EXPECT_EQ(read8(current_object + 0x0C), 3);
    // The average was drawn in the step before. These 148 steps leave it standing, and the 150th
    // draws the time and ends the object by clearing its first byte.
    for (int i = 0; i < 148; i++)
        f.step();
    EXPECT_EQ(read8(current_object), 1);
    EXPECT_EQ(f.line().substr(2, 5), "AVERA");
    f.step();
    EXPECT_EQ(read8(current_object), 0);  // the object has ended
    EXPECT_EQ(f.line().substr(2), "TIME   1'01\"00");
}

TEST(lcd_race_info, when_the_race_is_over_the_object_ends_on_the_average)
{
    race_info_fixture f;
    // The sample count is left at 0, so the sum 55 is shown as the average without a division.
    write32(screen + 0xF54, 55);
    f.start_racing();
    // Unlike the goal's byte at 0x181, this one ends the object in the very next step, with
    // neither the finish label nor a wait for a text.
    write8(player_car + 0x182, 1);
    f.step();
    EXPECT_EQ(read8(current_object), 0);
    EXPECT_EQ(f.line().substr(2), "AVERAGE 55KM/H");
}

}  // namespace
