// The test mode's entry, controls, frame step and sound queue, the menu and the exit, and the
// text, number and cursor helpers of its pages.
#include "game/operator/test_mode.h"

#include "test_mode_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>

namespace {
namespace d = test_mode_data;
namespace tp = test_mode_page;
namespace opt = settings_layout;

constexpr uint32_t mailbox_1 = 0x700700;
constexpr uint32_t mailbox_2 = 0x700800;

// Starts the mode but runs no frame, so a test begins with the page still tp::menu, the cursor on
// item 12 and two stop codes waiting in the queue. The first frame() draws the menu and moves on
// to tp::menu_run; tests about sound must let two frames pass before the queue is empty.
struct entered : test_mode_fixture {
    entered()
    {
        world->v20E700 = 0xFF;
        test_mode_start();
    }
};

// A queue entry is a halfword with the sound code in its low byte and the screen in its high byte:
// 0x001F sends 0x1F to screen 1, 0xFF1F sends the same code to screen 2.
uint16_t queue_entry(uint32_t i) { return read16(world_variable(0x20E734 + 2 * i)); }

TEST(test_mode_start, quietens_the_board_and_opens_the_menu_on_its_last_item)
{
    test_mode_fixture f;
    zeb_write16(0x801000, 1);
    for (unsigned s = 0; s < 2; s++) {
        uint8_t *r = f.record(s);
        write32(r + 0xB00, 0xDEADBEEF);
        write8(r + 0x91, 0x03);
        write32(r + 0x94, 0x0F);
        write16(r + 0xF20, 0x8080);
        zeb_write8(0x700710 + 0x100 * s, 0x55);
    }
    for (uint32_t a = 0x20E092; a <= 0x20E095; a++)
        write8(work_ram(a), 0xFF);
    for (uint32_t a = 0x20E0C0; a < 0x20E0D0; a++)
        write8(work_ram(a), 0x77);
    world->v20E0D0 = 3;
    world->v20E0D1 = 4;
    world->v20E701 = 0xFF;
    world->v20E733 = 9;
    f.set_cell(0x31F400, 0x6441);
    world->v20E022 = 0;

    test_mode_start();

    // the video set up anew (video RAM cleared, the control register's default without its
    // tile layers) and the sprite lists begun again
    EXPECT_EQ(f.cell(0x31F400), 0);
    EXPECT_EQ(zeb_read16(0x31FF00), 0x0123);
    EXPECT_EQ(world->v20E022, 1);
    EXPECT_EQ(read32(f.record(1) + 0xC0), 0x414000u);
    EXPECT_EQ(zeb_board.link_control, 0);
    for (unsigned s = 0; s < 2; s++) {
        SCOPED_TRACE(s);
        const uint8_t *r = f.record(s);
        EXPECT_EQ(read32(r + 0xB00), 0u);
        EXPECT_EQ(read8(r + 0x91), 0x02);      // the attract bit cleared
        EXPECT_EQ(read32(r + 0x94), 0x0Eu);   // no screen fade
        EXPECT_EQ(read16(r + 0xF20), 0);       // button lamp requests
        for (unsigned reg = 0x20; reg < 0x26; reg++)
            EXPECT_EQ(zeb_board.mixer[s][reg], 0) << reg;
        EXPECT_EQ(zeb_board.mixer[s][0x26], 0xFFFF);  // +0x4C kept
        EXPECT_EQ(zeb_read8(0x700710 + 0x100 * s), 0);       // engine off
        EXPECT_EQ(zeb_read8(0x700712 + 0x100 * s), 0x20);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(r + 0xF10), 16), d::lcd_text);
    }
    EXPECT_EQ(zeb_board.io_control[0], 6);
    EXPECT_EQ(zeb_board.io_control[1], 0x86);
    EXPECT_EQ(world->v20E701 & 0x03, 0);  // no auto-advance, no change (bit 2 is the analog group)
    EXPECT_EQ(world->v20E702, 12);
    EXPECT_EQ(f.page(), tp::menu);
    EXPECT_EQ(queue_entry(0), 0x001F);
    EXPECT_EQ(queue_entry(1), 0xFF1F);
    // Two codes were queued, so the write index v20E732 is 2, and the read index v20E733 is back
    // at 0 from the stale 9. Left at 9, the frame step would send old entries until it caught up
    // with the write index.
    EXPECT_EQ(world->v20E732, 2);
    EXPECT_EQ(world->v20E733, 0);
    EXPECT_EQ(world->v20E0D0, 0);
    EXPECT_EQ(world->v20E0D1, 0);
    for (uint32_t a = 0x20E0C0; a < 0x20E0D0; a++)
        EXPECT_EQ(read8(work_ram(a)), 0) << std::hex << a;
    // These four bytes began as 0xFF, so the zeros show which bits are off after the start: 0x1E,
    // 0x1F, 0x03 and 0x04. The other bits are expected still to be 1.
    EXPECT_EQ(read8(work_ram(0x20E092)), 0xE1);
    EXPECT_EQ(read8(work_ram(0x20E093)), 0xE0);
    EXPECT_EQ(read8(work_ram(0x20E094)), 0xFC);
    EXPECT_EQ(read8(work_ram(0x20E095)), 0xFB);
}

TEST(test_mode_start, colours_fill_the_second_layouts_copy_the_palettes_and_add_four_ramps)
{
    test_mode_fixture f;
    for (unsigned s = 0; s < 2; s++)
        zeb_board.mixer[s][39] = 0;  // no mirrored palette writes
    test_mode_set_up_colours();
    // the second layout shows the same colours as the first: all but the ones written after
    for (uint32_t i = 0; i < 0x4000; i++) {
        // Colour index 0x1001 is byte offset 0x2002, the same place within a layout as the ramps
        // at 0x602002. A ramp step takes 16 colours and uses the first 4, so 0x1001 to 0x1004 are
        // skipped, 0x1005 to 0x1010 are checked, and 0x1011 starts the next step.
        const bool ramp = i >= 0x1001 && i < 0x1001 + 16 * 32 && (i - 0x1001) % 16 < 4;
        const bool copied = i >= 0xF00 && i < 0x1000;  // from 0x609E00
        if (ramp || copied)
            continue;
        ASSERT_EQ(zeb_read16(0x608000 + 2 * i), 0x0733) << i;
        ASSERT_EQ(zeb_read16(0x688000 + 2 * i), 0x0733) << i;
    }
    for (uint32_t k = 0; k < 256; k++) {
        // The screens have opposite patterns, so a mix-up between them shows. Bytes count up for
        // screen 1 and down from 0xFF for screen 2, low byte first: colour 1 is 0x0302 on one and
        // 0xFCFD on the other. The & 0xFF makes the count start again after 128 colours.
        ASSERT_EQ(zeb_read16(0x609E00 + 2 * k), ((2 * k + 1) & 0xFF) << 8 | (2 * k & 0xFF)) << k;
        ASSERT_EQ(zeb_read16(0x689E00 + 2 * k), ((0xFF - (2 * k + 1)) & 0xFF) << 8 | ((0xFF - 2 * k) & 0xFF)) << k;
    }
    // 512 bytes from 0x689E00 end at 0x68A000; one colour on, in the first layout: 0x682002
    for (uint32_t i = 0; i < 32; i++) {
        SCOPED_TRACE(i);
        // The four ramps stand side by side, one level per 32 bytes: three that fill one 5-bit
        // field, and a grey with the three fields equal. At level 31 they read 0x001F, 0x03E0,
        // 0x7C00 and 0x7FFF, since 0x421 is 1 + 0x20 + 0x400.
        for (uint32_t base : {0x682002u, 0x602002u}) {
            EXPECT_EQ(zeb_read16(base + 32 * i), i);
            EXPECT_EQ(zeb_read16(base + 32 * i + 2), 0x20 * i);
            EXPECT_EQ(zeb_read16(base + 32 * i + 4), 0x400 * i);
            EXPECT_EQ(zeb_read16(base + 32 * i + 6), 0x421 * i);
        }
    }
    for (uint32_t i = 0; i < 128; i++)
        EXPECT_EQ(zeb_board.video_ram[0x18020 + i], 0x11 * (i / 32 + 1)) << i;
    EXPECT_EQ(zeb_board.video_ram[0x180A0], 0);
}

TEST(test_mode_controls, either_seat_counts_and_edges_are_kept)
{
    test_mode_fixture f;
    struct step {
        unsigned chip, port;
        uint8_t bits;
        uint8_t now, last, pressed, released;
    };
    // The order matters, since a step's last is the state left by the step before. In the second,
    // seat 2 lets go of the test switch while seat 1 holds it together with service: the merged
    // state goes from 0x02 to 0x03, so just service counts as pressed and nothing as released.
    constexpr step steps[] = {
        {1, 4, 0x02, 0x02, 0x00, 0x02, 0x00},  // seat 2's test switch
        {0, 5, 0x30, 0x03, 0x02, 0x01, 0x00},  // port 5 bits 4-5 are service and test
        {0, 4, 0x3C, 0x30, 0x03, 0x30, 0x03},  // bits 4-5 the two buttons; the coin bits are no control
        {0, 4, 0x00, 0x00, 0x30, 0x00, 0x30},
    };
    for (const step &s : steps) {
        f.hold(0, 4, 0);
        f.hold(0, 5, 0);
        f.hold(1, 4, 0);
        f.hold(s.chip, s.port, s.bits);
        test_mode_read_controls();
        EXPECT_EQ(world->v20E70C, s.now);
        EXPECT_EQ(world->v20E70D, s.last);
        EXPECT_EQ(world->v20E70E, s.pressed);
        EXPECT_EQ(world->v20E70F, s.released);
    }
}

TEST(test_mode_controls, analog_channels_are_read_four_then_two_in_alternate_frames)
{
    test_mode_fixture f;
    for (uint8_t c = 0; c < 8; c++)
        zeb_board.analog[c] = 0x10 + c;
    world->v20E701 = 0;
    test_mode_read_controls();
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(read8(work_ram(0x20E710 + i)), 0x10 + i);
    EXPECT_EQ(read8(work_ram(0x20E714)), 0);
    // The bank is switched at the end of a read, ready for the next call. Bit 2 of v20E701 flips
    // with it and selects the group: clear reads channels 0 to 3 into 0x20E710 on, set reads two
    // channels into 0x20E714 and 0x20E715.
    EXPECT_EQ(zeb_board.adc_bank, 1);
    EXPECT_EQ(world->v20E701, 0x04);
    test_mode_read_controls();
    EXPECT_EQ(read8(work_ram(0x20E714)), 0x16);  // the second bank's channels 2 and 3
    EXPECT_EQ(read8(work_ram(0x20E715)), 0x17);
    EXPECT_EQ(zeb_board.adc_bank, 0);
    EXPECT_EQ(world->v20E701, 0);
}

TEST(test_mode_frame, the_stop_code_goes_to_screen_1_then_screen_2)
{
    entered f;
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_1), 0x1F);
    EXPECT_EQ(zeb_read8(mailbox_2), 0);
    zeb_write8(mailbox_1, 0);
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_1), 0);
    EXPECT_EQ(zeb_read8(mailbox_2), 0x1F);
}

TEST(test_mode_frame, two_codes_queued_in_one_frame_go_out_on_two_frames)
{
    entered f;
    f.frame();
    f.frame();
    test_mode_queue_sound(0x40);
    test_mode_queue_sound_screen_2(0x41);
    test_mode_queue_sound(0x42);
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_1), 0x40);
    EXPECT_EQ(zeb_read8(mailbox_2), 0x1F);
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_2), 0x41);
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_1), 0x42);
    zeb_write8(mailbox_1, 0);
    f.frame();  // empty
    EXPECT_EQ(zeb_read8(mailbox_1), 0);
}

TEST(test_mode_frame, the_queue_has_no_full_check_so_a_seventeenth_code_overwrites_the_first)
{
    entered f;
    f.frame();
    f.frame();  // read = write = 2
    // The queue has 16 entries and its write index wraps: from 2, seventeen codes bring it to 19 &
    // 15 = 3. The code 0x70 lands in entry 2 on top of 0x60. After that entry is sent the read
    // index is 3 too, which counts as empty.
    for (uint8_t c = 0; c < 17; c++)
        test_mode_queue_sound(0x60 + c);
    EXPECT_EQ(world->v20E732, 3);
    f.frame();
    EXPECT_EQ(zeb_read8(mailbox_1), 0x70);  // the last, in the first code's place
    zeb_write8(mailbox_1, 0);
    f.frame();  // read caught up with write: the other fifteen are lost
    EXPECT_EQ(zeb_read8(mailbox_1), 0);
}

TEST(test_mode_menu, entering_draws_the_menu_with_the_cursor_on_item_12)
{
    entered f;
    f.frame();
    EXPECT_EQ(f.page(), tp::menu_run);
    EXPECT_EQ(f.text(0x31F090, 4), "MENU");
    EXPECT_EQ(f.attribute(0x31F090), 0x60);
    EXPECT_EQ(f.text(0x31F0A0, 6), "MANUAL");
    EXPECT_EQ(f.attribute(0x31F0A0), 0x60);  // the attribute carried on from the menu text
    EXPECT_EQ(f.text(d::instructions_cell, 6), "SERVIC");
    EXPECT_EQ(f.cell(d::menu_cell(12)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31FD36, 5), ".....");
}

TEST(test_mode_menu, one_service_press_moves_the_cursor_from_12_to_0_and_colours_the_lines)
{
    entered f;
    f.frame();
    f.press(test_mode_layout::service);
    EXPECT_EQ(world->v20E702, 0);
    EXPECT_EQ(f.cell(d::menu_cell(12)), 0);
    EXPECT_EQ(f.cell(d::menu_cell(0)), test_mode_cursor);
    EXPECT_EQ(f.attribute(d::menu_cell(0) + 4), 0x6A);
    EXPECT_EQ(f.attribute(d::menu_cell(0) + 4 + 14), 0x6A);  // the label's last character
    f.press(test_mode_layout::service);
    EXPECT_EQ(world->v20E702, 1);
    EXPECT_EQ(f.attribute(d::menu_cell(0) + 4), 0x60);
    EXPECT_EQ(f.attribute(d::menu_cell(1) + 4), 0x6A);
    EXPECT_EQ(f.text(d::menu_cell(1) + 4, 6), "MEMORY");
}

TEST(test_mode_menu, the_test_switch_starts_each_items_page)
{
    constexpr std::array<uint32_t, 13> pages = {206, 207, 209, 212, 215, 217, 219, 223, 225, 229, 231, 235, 238};
    for (uint8_t item = 0; item < 13; item++) {
        SCOPED_TRACE(int(item));
        entered f;
        f.frame();
        world->v20E702 = item;
        f.frame(test_mode_layout::test);
        EXPECT_EQ(f.page(), pages[item]);
    }
}

TEST(test_mode_menu, item_0_toggles_auto_advance_and_its_heading)
{
    entered f;
    f.frame();
    f.press(test_mode_layout::service);  // item 0
    f.frame(test_mode_layout::test);     // page 206 next
    f.frame();                           // the toggle
    EXPECT_EQ(world->v20E701 & 1, 1);
    EXPECT_EQ(f.text(0x31F0A0, 6), "AUTO  ");
    EXPECT_EQ(f.page(), tp::menu);
    f.set_cell(0x31F800, 0x1234);  // the menu is not drawn again
    f.frame();
    EXPECT_EQ(f.page(), tp::menu_run);
    // Although auto-advance is now on, the cursor stays on item 0: with it there, entering the
    // menu neither redraws nor moves on. The test switch below relies on that to turn auto-advance
    // off again.
    EXPECT_EQ(world->v20E702, 0);
    EXPECT_EQ(f.cell(0x31F800), 0x1234);
    f.frame(test_mode_layout::test);
    f.frame();
    EXPECT_EQ(world->v20E701 & 1, 0);
    EXPECT_EQ(f.text(0x31F0A0, 6), "MANUAL");
}

TEST(test_mode_menu, with_auto_advance_the_menu_goes_on_to_the_next_item)
{
    entered f;
    world->v20E701 |= 1;
    world->v20E702 = 3;  // back from the input test
    f.frame();
    EXPECT_EQ(world->v20E702, 4);
    EXPECT_EQ(f.cell(d::menu_cell(4)), test_mode_cursor);
    EXPECT_EQ(f.text(0x31F0A0, 6), "AUTO  ");
}

TEST(test_mode_menu, service_held_while_the_menu_is_drawn_shows_the_write_count)
{
    entered f;
    write16(f.settings(opt::write_count), 1234);
    f.frame(test_mode_layout::service);
    EXPECT_EQ(f.text(0x31FD28, 6), "WRITES");
    EXPECT_EQ(f.text(0x31FD36, 5), ".1234");
    EXPECT_EQ(f.attribute(0x31FD38), 0x64);
    world->v20E702 = 5;  // (the press moved the cursor to item 0, which is not drawn again)
    world->v20E704 = tp::menu;
    f.frame();  // released: drawn without it
    EXPECT_EQ(f.text(0x31FD28, 6), "......");
    EXPECT_EQ(f.text(0x31FD36, 5), ".....");
}

// Sets up the exit page with settings that cannot be mistaken for the EEPROM's words. A settings
// halfword has two different bytes, such as 0x3938 at offset 8, while an EEPROM word repeats one
// digit, 0x4444 for word 4, so a save changes words and eeprom_untouched() sees it. Both blocks
// are 128 bytes long.
struct exit_fixture : entered {
    std::array<uint16_t, 64> eeprom{};
    exit_fixture()
    {
        frame();
        for (uint32_t i = 0; i < 128; i++)
            write8(settings(i), 0x30 + i);
        std::memcpy(settings(0), "ZEBA", 4);
        for (uint32_t i = 0; i < 64; i++)
            zeb_board.eeprom[i] = eeprom[i] = static_cast<uint16_t>(0x1111 * (i % 15));
        world->v20E704 = tp::exit;
    }
    bool eeprom_untouched() const
    {
        for (uint32_t i = 0; i < 64; i++)
            if (zeb_board.eeprom[i] != eeprom[i])
                return false;
        return true;
    }
};

TEST(test_mode_exit, without_a_change_nothing_is_written_and_the_game_comes_back)
{
    exit_fixture f;
    write16(f.settings(opt::write_count), 9999);
    f.frame();
    EXPECT_TRUE(f.eeprom_untouched());
    EXPECT_EQ(read16(f.settings(opt::write_count)), 9999);
    EXPECT_EQ(world->v20E700, 0);
    EXPECT_EQ(zeb_board.io_control[0], 4);
    EXPECT_EQ(zeb_board.io_control[1], 0x80);
}

TEST(test_mode_exit, a_change_is_saved_and_the_game_comes_back)
{
    exit_fixture f;
    write16(f.settings(opt::write_count), 5);
    world->v20E701 |= test_mode_layout::settings_changed;
    f.frame();
    EXPECT_EQ(read16(f.settings(opt::write_count)), 6);
    // Settings offsets are in bytes and the EEPROM array is in 16-bit words, hence the halving.
    // Offset 0x20 stands for the rest of the block: word 16 must hold it.
    EXPECT_EQ(zeb_board.eeprom[opt::write_count / 2], 6);
    EXPECT_EQ(zeb_board.eeprom[0x20 / 2], read16(f.settings(0x20)));
    EXPECT_EQ(world->v20E701 & test_mode_layout::settings_changed, 0);
    EXPECT_EQ(world->v20E700, 0);
}

TEST(test_mode_exit, the_ten_thousandth_write_shows_the_caution_until_the_test_switch)
{
    exit_fixture f;
    write16(f.settings(opt::write_count), 9999);
    world->v20E701 |= test_mode_layout::settings_changed;
    f.frame();
    EXPECT_EQ(read16(f.settings(opt::write_count)), 10000);
    EXPECT_EQ(zeb_board.eeprom[opt::write_count / 2], 10000);
    EXPECT_EQ(f.page(), tp::exit_caution_wait);
    EXPECT_EQ(world->v20E700, 0xFF);
    EXPECT_EQ(f.text(0x31F410, 7), "CAUTION");
    EXPECT_EQ(f.cell(0x31F110), 0);  // the screen was cleared
    EXPECT_EQ(f.prompt(), exit_prompt_text_address);
    f.frame();
    // The frame that draws the caution just stores the prompt's address. The text appears when the
    // next frame blinks it on.
    EXPECT_EQ(f.text(d::exit_prompt_cell, 10), "PRESS TEST");
    EXPECT_EQ(zeb_board.io_control[0], 6);
    f.frame(test_mode_layout::test);
    EXPECT_EQ(world->v20E700, 0);
    EXPECT_EQ(zeb_board.io_control[0], 4);
    EXPECT_EQ(zeb_board.io_control[1], 0x80);
}

TEST(test_mode_helpers, texts_carry_their_attribute_across_records_and_calls)
{
    test_mode_fixture f;
    // The literals are split after the escape because a hexadecimal escape in C++ takes as many
    // hex digits as follow, and A, B and D would join it. The byte 0x9B switches the attribute to
    // 0x64 and 0x95 to 0x6A, each the complement of the byte. The second record has no such byte
    // at its start, so C keeps 0x64.
    f.put_list(0x151000, {{0xF000, "\x9B" "AB"}, {0xF080, "C\x95" "D"}});
    f.put_list(0x151100, {{0xF100, "E"}});
    EXPECT_EQ(test_mode_draw_texts(0x6000, 0x151000), 0x6A00u);
    EXPECT_EQ(f.cell(0x31F000), 0x6441);
    EXPECT_EQ(f.cell(0x31F002), 0x6442);
    EXPECT_EQ(f.cell(0x31F004), 0);
    EXPECT_EQ(f.cell(0x31F080), 0x6443);  // carried from the first record
    EXPECT_EQ(f.cell(0x31F082), 0x6A44);
    EXPECT_EQ(test_mode_draw_texts(0x6A00, 0x151100), 0x6A00u);
    EXPECT_EQ(f.cell(0x31F100), 0x6A45);
    test_mode_draw_texts(0x6000, 0x151100);
    EXPECT_EQ(f.cell(0x31F100), 0x6045);
}

TEST(test_mode_helpers, numbers_are_right_aligned_with_the_field_blank_before)
{
    test_mode_fixture f;
    struct number_case {
        uint32_t digits, value;
        const char *cells;
        uint32_t left, last_character, last_cell;
    };
    // Digits are drawn from the right. left is the quotient still to be drawn, 123456 / 1000 =
    // 123, and last_character and last_cell describe the leftmost digit: 1234 in six cells starts
    // at the third, 0x31F204. A value of 0 still gives one digit.
    constexpr number_case cases[] = {
        {6, 1234, "..1234", 0, '1', 0x31F204},
        {4, 0, "...0", 0, '0', 0x31F206},
        {3, 123456, "456", 123, '4', 0x31F200},
        {1, 7, "7", 0, '7', 0x31F200},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        for (uint32_t i = 0; i < 8; i++)
            f.set_cell(0x31F200 + 2 * i, 0x1111);
        // The call can change these three variables. attribute comes back as a character, so a
        // caller has to set it again before the next number.
        uint32_t value = c.value, attribute = 0x64, cell = 0x31F200;
        test_mode_draw_number(c.digits, value, attribute, cell);
        EXPECT_EQ(f.text(0x31F200, c.digits), c.cells);
        EXPECT_EQ(f.attribute(0x31F200 + 2 * c.digits - 2), 0x64);
        EXPECT_EQ(f.cell(0x31F200 + 2 * c.digits), 0x1111);  // nothing after the field
        EXPECT_EQ(value, c.left);
        EXPECT_EQ(attribute, c.last_character);
        EXPECT_EQ(cell, c.last_cell);
    }
}

TEST(test_mode_helpers, counts_put_a_plural_cell_before_or_after_the_number)
{
    test_mode_fixture f;
    // The offset of the plural cell counts cells, not bytes: -2 from 0x31F310 is 0x31F30C and 6
    // from 0x31F390 is 0x31F39C. The attribute pair gives its high byte to the number and its low
    // byte to the plural, which is 0x53, an S, for 12 and character 0 for 1.
    test_mode_draw_count(1, 3, -2, 0x646A, 0x31F310);
    EXPECT_EQ(f.cell(0x31F30C), 0x6A00);  // character 0 with the pair's low attribute
    EXPECT_EQ(f.text(0x31F310, 3), "..1");
    EXPECT_EQ(f.attribute(0x31F314), 0x64);
    test_mode_draw_count(12, 2, 6, 0x6464, 0x31F390);
    EXPECT_EQ(f.cell(0x31F39C), 0x6453);
    EXPECT_EQ(f.cell(0x31F390), 0x6431);
    EXPECT_EQ(f.cell(0x31F392), 0x6432);
}

TEST(test_mode_helpers, two_digits_blank_a_zero_ten_with_a_plain_space)
{
    test_mode_fixture f;
    EXPECT_EQ(test_mode_draw_two_digits(7, 0x31F400), 0x31F404u);
    EXPECT_EQ(f.cell(0x31F400), 0x0020);
    EXPECT_EQ(f.cell(0x31F402), 0x6A37);
    test_mode_draw_two_digits(42, 0x31F400);
    EXPECT_EQ(f.cell(0x31F400), 0x6A34);
    EXPECT_EQ(f.cell(0x31F402), 0x6A32);
}

TEST(test_mode_helpers, a_line_is_coloured_up_to_and_including_its_first_empty_cell)
{
    test_mode_fixture f;
    f.set_cell(0x31F500, 0x6441);
    f.set_cell(0x31F502, 0x6142);
    f.set_cell(0x31F504, 0);
    f.set_cell(0x31F506, 0x6443);
    // 0x61 becomes 0x6B and not 0x6A because bit 0 is not a colour bit. The empty cell ends the
    // line but is coloured as well, turning 0 into 0x6A00, so a second call runs past it into the
    // neighbouring text.
    test_mode_colour_line(0x6A, 0x31F500);
    EXPECT_EQ(f.cell(0x31F500), 0x6A41);
    EXPECT_EQ(f.cell(0x31F502), 0x6B42);  // bits outside the colour bits are kept
    EXPECT_EQ(f.cell(0x31F504), 0x6A00);
    EXPECT_EQ(f.cell(0x31F506), 0x6443);
    test_mode_colour_line(0x60, 0x31F500);
    EXPECT_EQ(f.cell(0x31F500), 0x6041);
    EXPECT_EQ(f.cell(0x31F504), 0x6000);
    EXPECT_EQ(f.cell(0x31F506), 0x6043);  // the empty cell coloured before is no longer empty
}

TEST(test_mode_helpers, the_cursor_shows_11_frames_and_hides_6)
{
    test_mode_fixture f;
    test_mode_set_cursor(0x31F600);
    std::string seen;
    for (int i = 0; i < 34; i++) {
        test_mode_blink_cursor();
        seen += f.cell(0x31F600) == test_mode_cursor ? '#' : '.';
    }
    EXPECT_EQ(seen, "###########......###########......");
}

TEST(test_mode_helpers, the_prompt_shows_21_frames_and_hides_11)
{
    test_mode_fixture f;
    write32(work_ram(test_mode_layout::prompt), exit_prompt_text_address);
    world->v20E72F = 0;
    std::string seen;
    for (int i = 0; i < 64; i++) {
        test_mode_blink_prompt();
        // The hidden phase is checked over 11 cells, one more than the text, and a half-drawn
        // state would show as a question mark. The period is 32 calls.
        seen += f.text(d::exit_prompt_cell, 10) == "PRESS TEST" ? '#' : f.text(d::exit_prompt_cell, 11) == "..........." ? '.' : '?';
    }
    EXPECT_EQ(seen, std::string(21, '#') + std::string(11, '.') + std::string(21, '#') + std::string(11, '.'));
}

TEST(test_mode_helpers, durations_and_minutes)
{
    test_mode_fixture f;
    test_mode_draw_duration(2 * 86400 + 3 * 3600 + 4 * 60 + 5, 0x31F700);
    EXPECT_EQ(f.text(0x31F700, 5), "....2");
    EXPECT_EQ(f.text(0x31F70C, 2), ".3");
    EXPECT_EQ(f.text(0x31F712, 2), ".4");
    EXPECT_EQ(f.text(0x31F718, 2), ".5");
    EXPECT_EQ(f.attribute(0x31F71A), 0x64);
    // The largest 32-bit count still fits the five digits for days: 49710 * 86400 leaves 23295
    // seconds, which is 6 * 3600 + 28 * 60 + 15.
    test_mode_draw_duration(0xFFFFFFFF, 0x31F780);  // 49710 days, 6:28:15
    EXPECT_EQ(f.text(0x31F780, 5), "49710");
    EXPECT_EQ(f.text(0x31F78C, 2), ".6");
    EXPECT_EQ(f.text(0x31F792, 2), "28");
    EXPECT_EQ(f.text(0x31F798, 2), "15");
    // The last two digits of 102 are 0 and 2. The 0 is shown, not blanked, because a 1 stands
    // before it in the value; the 5 seconds have no tens and get a blank.
    uint32_t value = 102 * 60 + 5, cell = 0x31F800;
    test_mode_draw_minutes_seconds(value, cell);
    EXPECT_EQ(f.text(0x31F800, 2), "02");  // 102 minutes: the last two digits
    EXPECT_EQ(f.text(0x31F806, 2), ".5");
    const test_mode_minutes_seconds split = test_mode_split_minutes_seconds(125);
    EXPECT_EQ(split.minutes, 2u);
    EXPECT_EQ(split.seconds, 5u);
}

}  // namespace
