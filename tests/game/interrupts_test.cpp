// The interrupt handlers, called directly on a board that the game's own set-up prepared
// (both screen records, the chips, the video and the sprite lists, from the synthetic boot
// data).
#include <gtest/gtest.h>

#include <cstring>

#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/interrupts.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/video_setup.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/race/link_record.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/runtime_state.h"

namespace {
namespace sl = screen_layout;
namespace ms = mixer_shadow_layout;

// The first two helpers reach the live registers in video RAM, the next two the copy in work RAM.
// Tests put different values in the two places, so a halfword that changes shows which way a
// handler copied it. All four take byte offsets, so register k of a block is at 2 * k.
uint16_t video_register(uint32_t offset) { return read16(video_ram_at(video_registers_address + offset)); }
void set_video_register(uint32_t offset, uint32_t value) { write16(video_ram_at(video_registers_address + offset), value); }
uint16_t shadow(uint32_t offset) { return read16(work_ram(video_register_shadow + offset)); }
void set_shadow(uint32_t offset, uint32_t value) { write16(work_ram(video_register_shadow + offset), value); }

// Every test gets a board freshly taken through the game's own start-up, so it only has to set the
// few values its handler is to change. Screens are indexed from 0 here, while test names and
// comments count from 1: index 0 is screen 1, index 1 is screen 2.
struct interrupts : ::testing::Test {
    program_image image;

    void SetUp() override
    {
        // The image has to be filled before initialise_game, which prepares the records, chips and
        // lists from that data.
        boot_image::build(image);
        // Work RAM is a global shared by all tests. It is cleared first, then given to the board,
        // so the board and the handlers work on the same bytes.
        std::memset(game, 0, work_ram_size);
        zeb_board.work_ram = game;
        // With no callback, a signalled interrupt only sets its bit in irq_pending. No handler
        // runs until a test calls its vector.
        zeb_board.irq_changed = nullptr;
        zeb_board.instant_eeprom = 1;
        zeb_init(nullptr);
        program_reset();
        initialise_game();
        // Several tests compare irq_pending as a whole number, so a bit left over from start-up
        // would make them fail.
        zeb_write8(interrupt_acknowledge, 0);  // nothing pending, as boot leaves it
        // The current screen and the swap request are set after start-up, so each test begins on
        // screen 1 with no swap waiting.
        use_screen(0);
        swap_pending = false;
    }

    // The board, the registers and the swap request are globals that outlive the fixture. They are
    // put back here so that tests run later in the same program do not inherit them.
    void TearDown() override
    {
        swap_pending = false;
        zeb_board.instant_eeprom = 0;
        program_reset();
        restore_registers();
    }

    // Gives a screen's record without making it current, so a test can look at one screen while
    // the other is the interrupted one.
    static uint8_t *record(unsigned index) { return work_ram(screen_records[index]); }
    static void use_screen(unsigned index)
    {
        screen = record(index);
        // The car pointer goes with the screen pointer. Setting only one would leave the handlers
        // with one screen's record and the other screen's car.
        player_car = screen + 0x1000;
    }
    // Sets shown and target scrolls of tile layer n: {first, second} of each pair.
    static void scrolls(uint32_t layer, const uint16_t (&shown)[4], const uint16_t (&target)[4])
    {
        // Each layer has 8 bytes in both tables: k 0 and 1 are the horizontal pair, 2 and 3 the
        // vertical one. Layer 3's first vertical halfword is therefore at 8 * 3 + 2 * 2 = 28.
        for (uint32_t k = 0; k < 4; ++k) {
            write16(work_ram(scroll_shown + 8 * layer + 2 * k), shown[k]);
            write16(work_ram(scroll_targets + 8 * layer + 2 * k), target[k]);
        }
    }
    // The layers' scroll registers follow each other from 0x10 in the same order as the work RAM
    // tables. Layer 3, k 2 is at 0x10 + 24 + 4 = 0x2C, and the last one is at 0x2E.
    static uint16_t scroll_register(uint32_t layer, uint32_t k) { return video_register(0x10 + 8 * layer + 2 * k); }
    // The board keeps the mixer as halfwords, so the byte offset is halved: 0x3C is entry 30.
    static uint16_t mixer(unsigned s, uint32_t offset) { return zeb_board.mixer[s][offset / 2]; }
};

// The other screen's layers show the midpoint of each pair, a pair being one number with the
// first halfword below the second (10 bits for the horizontal pair, 9 for the vertical).
TEST_F(interrupts, the_other_screens_scrolls_show_the_midpoint_the_shorter_way_across_the_wrap)
{
    // The first halfword acts as a fraction of the second. From 10 and 0xC000 (10.75) to 11 and
    // 0x4000 (11.25) the midpoint is 11.0, so the fraction becomes 0 and the whole part 11. From
    // 101 to 100 it is 100.5, shown as 0x8000 and 100.
    struct pair_case {
        uint16_t first_old, second_old, first_new, second_new;
        uint16_t first_shown, second_shown;
    };
    // horizontal pairs, wrapping at 1024
    const pair_case horizontal[] = {
        {0, 1020, 0, 4, 0, 0},           // 8 apart the short way: halfway is 0, not 512
        {0, 4, 0, 1020, 0, 0},
        {0, 100, 0, 200, 0, 150},
        {0, 10, 0x8000, 10, 0x4000, 10},
        {0xC000, 10, 0x4000, 11, 0x0000, 11},  // the carry into the second halfword
        {0, 101, 0, 100, 0x8000, 100},
    };
    // vertical pairs, wrapping at 512
    const pair_case vertical[] = {
        {0, 510, 0, 2, 0, 0},
        {0, 2, 0, 510, 0, 0},
        {0, 20, 0, 30, 0, 25},
        {0x2000, 300, 0x6000, 300, 0x4000, 300},
    };
    // Each horizontal case runs with each vertical one, 24 combinations, so a carry or wrap in one
    // pair that disturbed the other would show. For the vertical 510 to 2, the short way is 4,
    // half of it is 2, and 510 + 2 wraps at 512 to 0.
    for (const pair_case &h : horizontal) {
        for (const pair_case &v : vertical) {
            SCOPED_TRACE(testing::Message() << h.second_old << "->" << h.second_new << ", " << v.second_old << "->"
                                            << v.second_new);
            // screen 1 current: layers 1 and 3 are screen 2's
            use_screen(0);
            // Both tables are written again for every combination, because the update moves these
            // layers' shown values on to their targets.
            for (uint32_t layer : {1u, 3u})
                scrolls(layer, {h.first_old, h.second_old, v.first_old, v.second_old},
                        {h.first_new, h.second_new, v.first_new, v.second_new});
            vblank_update_scrolls();
            for (uint32_t layer : {1u, 3u}) {
                EXPECT_EQ(scroll_register(layer, 0), h.first_shown);
                EXPECT_EQ(scroll_register(layer, 1), h.second_shown);
                EXPECT_EQ(scroll_register(layer, 2), v.first_shown);
                EXPECT_EQ(scroll_register(layer, 3), v.second_shown);
                // the targets are the shown values now
                EXPECT_EQ(read16(work_ram(scroll_shown + 8 * layer + 2)), h.second_new);
                // Only the register gets the midpoint. The stored value goes all the way to the
                // target, so the next update starts from there and not from halfway.
                EXPECT_EQ(read16(work_ram(scroll_shown + 8 * layer + 6)), v.second_new);
            }
        }
    }
}

TEST_F(interrupts, a_screens_own_scrolls_show_their_shown_values_and_the_others_step_halfway)
{
    // Running both screens swaps the roles of the layers: those shown unchanged in the first pass
    // are the halfway ones in the second. The scrolls are set again each pass because the first
    // has already changed some of them.
    for (unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        use_screen(s);
        for (uint32_t layer = 0; layer < 4; ++layer)
            scrolls(layer, {0x100, 40, 0x200, 60}, {0x300, 80, 0x400, 100});
        vblank_update_scrolls();
        for (uint32_t layer = 0; layer < 4; ++layer) {
            SCOPED_TRACE(layer);
            // The low bit of the layer number is the index of the screen that owns it: layers 0
            // and 2 belong to screen 1, layers 1 and 3 to screen 2. For the others, 40 to 80 gives
            // 60 and 0x100 to 0x300 gives 0x200.
            if ((layer & 1) == s) {
                EXPECT_EQ(scroll_register(layer, 0), 0x100);
                EXPECT_EQ(scroll_register(layer, 1), 40);
                EXPECT_EQ(scroll_register(layer, 2), 0x200);
                EXPECT_EQ(scroll_register(layer, 3), 60);
                EXPECT_EQ(read16(work_ram(scroll_shown + 8 * layer + 2)), 40);  // own targets wait
            } else {
                EXPECT_EQ(scroll_register(layer, 0), 0x200);
                EXPECT_EQ(scroll_register(layer, 1), 60);
                EXPECT_EQ(scroll_register(layer, 2), 0x300);
                EXPECT_EQ(scroll_register(layer, 3), 80);
            }
        }
    }
}

TEST_F(interrupts, the_line_table_base_steps_through_four_sets_one_a_vertical_blank)
{
    // Only the high bytes are listed. Every row fits adding 4 and then clearing the bits 0x13:
    // 0xAC + 4 = 0xB0 becomes 0xA0, which closes the cycle of four, 0xB4 + 4 = 0xB8 becomes 0xA8,
    // and 0x03 + 4 = 0x07 becomes 0x04.
    struct base_case { uint8_t shadow_high, shown_high, next_high; };
    const base_case cases[] = {
        {0xA0, 0xA0, 0xA4}, {0xA4, 0xA4, 0xA8}, {0xA8, 0xA8, 0xAC}, {0xAC, 0xAC, 0xA0},
        {0xB4, 0xB4, 0xA8},  // bit 12 is cleared on the way
        {0x03, 0x03, 0x04},  // the low bits go to the register and are dropped from the shadow
    };
    for (const base_case &c : cases) {
        SCOPED_TRACE(int{c.shadow_high});
        set_shadow(line_table_base_register, c.shadow_high << 8 | 0x5A);
        // The register's low byte 0x34 differs from the shadow's 0x5A, so the checks below show
        // that only the high byte is copied and each side keeps its own low byte. The register
        // gets the shadow's value from before the step.
        set_video_register(line_table_base_register, 0x1234);
        vblank_update_scrolls();
        EXPECT_EQ(video_register(line_table_base_register), c.shown_high << 8 | 0x34);
        EXPECT_EQ(shadow(line_table_base_register), c.next_high << 8 | 0x5A);
    }
}

TEST_F(interrupts, a_skip_flag_suppresses_exactly_one_scroll_update)
{
    use_screen(0);
    // Shown and target are equal, so an update that runs can only give 40. The 7 put in the
    // register next is a marker that survives only if the update is skipped.
    scrolls(0, {0, 40, 0, 60}, {0, 40, 0, 60});
    set_video_register(0x10 + 2, 7);
    write8(screen + sl::skip_scroll_update, 1);
    int_vector_40();
    EXPECT_EQ(scroll_register(0, 1), 7);
    EXPECT_EQ(read8(screen + sl::skip_scroll_update), 0);
    int_vector_40();
    EXPECT_EQ(scroll_register(0, 1), 40);
}

// On screen 2's turns: the whole register block with a reload request, else only the two
// groups 0x31FF20-0x31FF2F and 0x31FF40-0x31FF4F; nothing of it on screen 1's turns.
TEST_F(interrupts, the_register_shadow_reaches_the_video_registers_on_screen_2s_turns)
{
    // Each shadow halfword holds the base plus its own index, so a register's value tells both
    // which fill it came from and whether it landed in the right place.
    const auto fill_shadow = [](uint32_t base) {
        for (uint32_t k = 0; k < video_register_reload_halfwords; ++k)
            set_shadow(2 * k, base + k);
    };
    for (uint32_t k = 0; k < video_register_reload_halfwords; ++k)
        set_video_register(2 * k, 0xEEEE);
    // the scroll step writes some of these registers itself: skip it on these turns
    fill_shadow(0x1000);
    // This is the reload request. Screen 1's turn must leave it standing, and screen 2's turn uses
    // it up, which is why the second fill further down reaches only the two groups.
    world->v20E027 = 1;
    use_screen(0);
    write8(screen + sl::skip_scroll_update, 1);
    int_vector_40();
    EXPECT_EQ(video_register(0x20), 0xEEEE) << "screen 1's turn copies nothing";
    EXPECT_EQ(world->v20E027, 1);

    use_screen(1);
    // Each vertical blank clears the skip flag, and every screen record has its own, so it must be
    // set again before each call. Otherwise the scroll step would overwrite registers from 0x10 to
    // 0x2E and the comparison would fail.
    write8(screen + sl::skip_scroll_update, 1);
    int_vector_40();
    EXPECT_EQ(world->v20E027, 0);
    for (uint32_t k = 0; k < video_register_reload_halfwords; ++k)
        EXPECT_EQ(video_register(2 * k), 0x1000 + k) << "register " << 2 * k;

    fill_shadow(0x2000);
    write8(screen + sl::skip_scroll_update, 1);
    int_vector_40();
    for (uint32_t k = 0; k < video_register_reload_halfwords; ++k) {
        const uint32_t offset = 2 * k;
        // Inside the groups the second fill must show, elsewhere the first. Offset 0x2E is
        // halfword 23 and reads 0x2017, while offset 0x30 is halfword 24 and still reads 0x1018.
        const bool group = (offset >= 0x20 && offset < 0x30) || (offset >= 0x40 && offset < 0x50);
        EXPECT_EQ(video_register(offset), (group ? 0x2000 : 0x1000) + k) << "register " << offset;
    }
}

TEST_F(interrupts, the_tile_banks_go_out_as_four_two_bit_fields)
{
    write8(work_ram(tile_bank_selectors + 0), 1);
    write8(work_ram(tile_bank_selectors + 1), 2);
    write8(work_ram(tile_bank_selectors + 2), 3);
    write8(work_ram(tile_bank_selectors + 3), 0);
    use_screen(1);
    int_vector_40();
    // Selector n goes to bits 2n and 2n + 1: 1 + (2 << 2) + (3 << 4) = 0x39, with the fourth field
    // 0.
    EXPECT_EQ(zeb_board.tile_banks, 1 | 2 << 2 | 3 << 4);
    // If screen 1's turn wrote the banks, this change would add 2 << 6 and give 0xB9.
    write8(work_ram(tile_bank_selectors + 3), 2);
    use_screen(0);
    int_vector_40();
    EXPECT_EQ(zeb_board.tile_banks, 1 | 2 << 2 | 3 << 4) << "only screen 2's turns write them";
}

TEST_F(interrupts, the_mixer_step_uploads_shadow_a_or_takes_set_b)
{
    for (unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        use_screen(s);
        uint8_t *r = screen;
        // The two sets differ in their base, 0x100 against 0x200, and count up inside, so a
        // register shows which set and which halfword it came from. The tails get values of their
        // own because they go to the separate registers 0x4C and 0x4E.
        for (uint32_t k = 0; k < ms::set_halfwords; ++k) {
            write16(r + ms::set_a + 2 * k, 0x100 + k);
            write16(r + ms::set_b + 2 * k, 0x200 + k);
        }
        write16(r + ms::set_a_tail, 0x1A1);
        write16(r + ms::set_a_tail + 2, 0x1A2);
        write16(r + ms::set_b_tail, 0x2B1);
        write16(r + ms::set_b_tail + 2, 0x2B2);

        write32(r + sl::update_flags, sl::upload_mixer_shadow);
        vblank_update_mixer();
        EXPECT_EQ(read32(r + sl::update_flags), 0u);
        EXPECT_EQ(mixer(s, 0x00), 0x100);
        EXPECT_EQ(mixer(s, 0x3C), 0x100 + 30);
        EXPECT_EQ(mixer(s, 0x4C), 0x1A1);
        EXPECT_EQ(mixer(s, 0x4E), 0x1A2);

        // Set B takes a route through shadow A: it reaches the mixer and also replaces the shadow,
        // so a later plain upload would send the same values again.
        write32(r + sl::update_flags, sl::take_next_mixer_set);
        vblank_update_mixer();
        EXPECT_EQ(read32(r + sl::update_flags), 0u);
        EXPECT_EQ(mixer(s, 0x00), 0x200);
        EXPECT_EQ(mixer(s, 0x3C), 0x200 + 30);
        EXPECT_EQ(mixer(s, 0x4C), 0x2B1);
        EXPECT_EQ(mixer(s, 0x4E), 0x2B2);
        EXPECT_EQ(read16(r + ms::set_a), 0x200) << "set B became shadow A";
        EXPECT_EQ(read16(r + ms::set_a + 60), 0x200 + 30);
        EXPECT_EQ(read16(r + ms::set_a_tail + 2), 0x2B2);

        // neither flag: the mixer keeps what it has
        write16(r + ms::set_a, 0x333);
        // Shadow A has just been changed with no flag set, so the mixer must still hold 0x200 from
        // the set taken before.
        vblank_update_mixer();
        EXPECT_EQ(mixer(s, 0x00), 0x200);
    }
}

TEST_F(interrupts, a_running_screen_fade_steps_and_reaches_the_mixer_and_the_palette_queue_empties)
{
    use_screen(1);
    uint8_t *r = screen;
    // fade kind 1: from 0 up by 1 a step to 32 on the three layers of mask 0xE0
    write8(r + sl::fade_kind, 1);
    write32(r + sl::update_flags, sl::screen_fade_running);
    // 16 colours for palette entries 0x20-0x2F
    image.put_halfwords(0x178000, {0x40, 32, 0x7C1F});
    // The queue belongs to the current screen, so screen 2 has to be selected first. The block's
    // first two halfwords count bytes: 0x40 / 2 = 0x20 is the first entry and 32 / 2 = 16 the
    // number of colours.
    queue_palette(0x178000);
    vblank_update_mixer();
    EXPECT_EQ(read8(r + sl::fade_brightness), 1);
    // This loop only shows that the mixer agrees with the record, and would pass if both had
    // stayed at zero. The brightness check after it ties the result to a known value.
    for (uint32_t k = 0; k < ms::fade_halfwords; ++k)
        EXPECT_EQ(mixer(1, ms::fade_registers + 2 * k), read16(r + ms::fade_part + 2 * k)) << k;
    EXPECT_EQ(mixer(1, ms::fade_registers + 2), 1) << "the first layer's brightness";
    EXPECT_EQ(read32(r + palette_queue_layout::count), 0u);
    EXPECT_EQ(zeb_board.palette_ram[1][0x20], 0x7C1F) << "the queued block went up";
    // One step has brought the brightness to 1 of 32, so the fade must stay marked as running.
    EXPECT_TRUE(read32(r + sl::update_flags) & sl::screen_fade_running);
}

TEST_F(interrupts, both_mixers_are_updated_on_screen_2s_turn_only)
{
    // Both screens ask for an upload with different values, so the checks also catch one screen's
    // set going to the other's mixer.
    for (unsigned s : {0u, 1u}) {
        write16(record(s) + ms::set_a, 0x700 + s);
        write32(record(s) + sl::update_flags, sl::upload_mixer_shadow);
    }
    use_screen(0);
    int_vector_40();
    EXPECT_NE(mixer(0, 0), 0x700);
    EXPECT_NE(mixer(1, 0), 0x701);
    use_screen(1);
    int_vector_40();
    EXPECT_EQ(mixer(0, 0), 0x700);
    EXPECT_EQ(mixer(1, 0), 0x701);
    // To serve both mixers, the handler has to leave the interrupted screen for a while. Code
    // after the interrupt relies on finding its own screen current again.
    EXPECT_EQ(screen, record(1)) << "the interrupted screen is current again";
}

TEST_F(interrupts, the_vertical_blank_counts_restarts_timer_0_sets_the_frame_flag_and_acknowledges)
{
    for (unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        use_screen(s);
        // Each value seeded here differs from what is expected afterwards, so a step the handler
        // leaves out cannot pass by chance.
        world->v20E02D = 0xFF;
        world->v20E00A = 0x1234;
        world->v20E00E = 0;
        world->v20E02C = 3;
        write8(work_ram(boot_image::vblank_counters + s), 0x41);
        write8(work_ram(game_frame_flag), 0);
        // A marker in a register that the interrupted code may be using. The handler must give it
        // back unchanged.
        r12 = 0xABCD;
        // Two sources are raised so that acknowledging everything can be told from acknowledging
        // only the vertical blank. Timer 0's request must remain for its own handler.
        zeb_signal_irq(zeb_irq_vblank_start);
        zeb_signal_irq(zeb_irq_timer_0);
        int_vector_40();
        EXPECT_EQ(world->v20E02D, 0);
        EXPECT_EQ(world->v20E00A, 0x1235);
        EXPECT_EQ(world->v20E00E, 0xFF);
        EXPECT_EQ(world->v20E02C, lcd_frame_nibbles);
        EXPECT_EQ(zeb_board.timer_regs[0], boot_image::vblank_timer_period);
        EXPECT_EQ(zeb_board.timer_due[0], zeb_board.now + 2560u * boot_image::vblank_timer_period);
        EXPECT_EQ(read8(work_ram(game_frame_flag)), 0xFF);
        EXPECT_EQ(read8(work_ram(boot_image::vblank_counters + s)), 0x42);
        // The passes depend on their order. In the first, screen 2's counter is still 0. In the
        // second, screen 1's holds the 0x42 it reached in the first.
        EXPECT_EQ(read8(work_ram(boot_image::vblank_counters + (1 - s))), s ? 0x42 : 0) << "the other's stays";
        EXPECT_EQ(zeb_board.irq_pending, 1u << zeb_irq_timer_0) << "only its own source is acknowledged";
        EXPECT_EQ(r12, 0xABCDu);
        EXPECT_EQ(screen, record(s));
        zeb_board.irq_pending = 0;
    }
}

// The sprite list is closed and one queued sound code sent for the current screen only.
TEST_F(interrupts, the_current_screens_sprite_list_closes_and_its_sound_request_goes_out)
{
    // The mask turns the mailbox's address into an index in the board's sound RAM, and the stride
    // picks the screen's own mailbox.
    const auto mailbox_code = [](unsigned s) { return zeb_board.sound_ram[(sound_mailbox::address + sound_mailbox::stride * s) & 0x1FFF]; };
    use_screen(1);
    // Both codes go to the queue of the current screen, here screen 2. Two are queued so that the
    // test can see one leave at each of that screen's turns.
    queue_sound(0x44);
    queue_sound(0x45);
    write32(record(1) + sl::sprite_position, 0x414100);
    use_screen(0);
    int_vector_40();
    EXPECT_EQ(mailbox_code(1), sound_code_stop) << "screen 2's codes wait for its own turn";
    EXPECT_EQ(read32(record(1) + sl::sprite_position), 0x414100u);
    use_screen(1);
    int_vector_40();
    EXPECT_EQ(mailbox_code(1), 0x44);
    // the list closed: the next begins where the switch record of screen 2 in the state that
    // screen 1's join left says (record 5 of the synthetic ones: screen 2's first buffer)
    EXPECT_EQ(read32(record(1) + sl::sprite_position), 0x414000u);
    int_vector_40();
    EXPECT_EQ(mailbox_code(1), 0x45);
}

TEST_F(interrupts, the_tasks_swap_at_every_vertical_blank_and_in_test_mode_only_back_to_screen_2)
{
    // All eight combinations are listed. The swap flag alone asks for a swap on either screen.
    // Without it, only test mode does, and only when screen 1 was interrupted.
    struct swap_case { unsigned screen; uint8_t test_mode, swap_flag; bool swaps; };
    const swap_case cases[] = {
        {0, 0, 0, false}, {1, 0, 0, false}, {0, 0, 255, true}, {1, 0, 255, true},
        {0, 255, 0, true}, {1, 255, 0, false}, {0, 255, 255, true}, {1, 255, 255, true},
    };
    for (const swap_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen << " " << int{c.test_mode} << " " << int{c.swap_flag});
        use_screen(c.screen);
        world->v20E700 = c.test_mode;
        world->v20E028 = c.swap_flag;
        // Cleared for every row, so a request left by the row before cannot be taken for this
        // row's.
        swap_pending = false;
        int_vector_40();
        EXPECT_EQ(swap_pending, c.swaps);
    }
}

TEST_F(interrupts, a_test_switch_pressed_once_sets_the_test_mode_flag_which_stays)
{
    use_screen(0);
    uint8_t &port = zeb_board.io_inputs[zeb_io_input_slot(4)][0];
    // The inputs are active low: clearing a bit presses the switch, setting it releases it.
    port &= static_cast<uint8_t>(~0x02);
    int_vector_40();
    EXPECT_EQ(world->v20E700, flag_set);
    port |= 0x02;
    int_vector_40();
    EXPECT_EQ(world->v20E700, flag_set);
    EXPECT_TRUE(world->v20E100 & 0x80) << "switches are not read in test mode: the last reading stays";
}

TEST_F(interrupts, in_test_mode_no_inputs_are_taken_but_lamps_and_the_lcd_run)
{
    world->v20E700 = flag_set;
    // Screen 2's turn is chosen because it is the one that queues inputs outside test mode, so an
    // unmoved ring position means something here.
    use_screen(1);
    const uint8_t ring_write = read8(record(0) + sl::input_ring_write);
    zeb_board.io_inputs[zeb_io_input_slot(4)][0] = static_cast<uint8_t>(~0x01);  // seat 1's service switch
    write8(work_ram(0x20E0C0), 0x04);  // a lamp bit of seat 1
    world->v20E3F0 = 5;
    int_vector_40();
    EXPECT_EQ(world->v20E100, 0);
    EXPECT_EQ(read8(record(0) + sl::input_ring_write), ring_write);
    EXPECT_EQ(read8(work_ram(seat_credit_state::addresses[0])), 0);
    EXPECT_EQ(zeb_board.io_outputs[0][0] & 0x04, 0x04) << "the lamps still go out";
    EXPECT_EQ(world->v20E3F0, 4) << "the LCD refresh still counts";
}

TEST_F(interrupts, coins_are_handled_unless_free_play_and_the_switches_are_read_either_way)
{
    for (uint8_t free_play : {uint8_t{0}, uint8_t{1}}) {
        SCOPED_TRACE(int{free_play});
        write8(work_ram(settings_layout::address + settings_layout::free_play), free_play);
        write8(work_ram(seat_credit_state::addresses[0]), 0);
        // The last reading and the credit are both cleared, so the second pass cannot succeed on
        // what the first one left. Without free play one press gives one credit, with it none,
        // while the reading shows the switch in both.
        world->v20E100 = 0;
        use_screen(0);
        zeb_board.io_inputs[zeb_io_input_slot(4)][0] = static_cast<uint8_t>(~0x01);  // seat 1's service switch
        int_vector_40();
        EXPECT_EQ(world->v20E100 & 0x01, 0x01);
        EXPECT_EQ(read8(work_ram(seat_credit_state::addresses[0])), free_play ? 0 : 1);
        zeb_board.io_inputs[zeb_io_input_slot(4)][0] = 0xFF;
    }
}

TEST_F(interrupts, each_screens_turn_queues_or_packs_the_seat_inputs)
{
    use_screen(1);
    int_vector_40();
    EXPECT_EQ(read8(record(0) + sl::input_ring_write), 1) << "screen 2's turn queues an input word per seat";
    EXPECT_EQ(read8(record(1) + sl::input_ring_write), 1);
    // Cleared between the turns. The expected value is a seat number plus 1 and so at least 1,
    // which means 0 cannot pass for a packed snapshot.
    world->v20E120 = 0;
    use_screen(0);
    int_vector_40();
    EXPECT_EQ(read8(record(0) + sl::input_ring_write), 1);
    EXPECT_EQ(world->v20E120, read8(record(0) + sl::link_seat) + 1) << "screen 1's turn packs the snapshots";
}

TEST_F(interrupts, timer_0_rearms_until_the_frames_last_nibble)
{
    struct nibble_case { uint8_t left, after; bool rearmed; };
    // The count goes down first, and the timer is armed again unless the result is 0. From 1 it
    // reaches 0 and stops. From 0 the byte wraps to 255, which is not 0, so the timer goes on. The
    // vertical blank is what loads the count for a new frame.
    const nibble_case cases[] = {{34, 33, true}, {2, 1, true}, {1, 0, false}, {0, 255, true}};
    for (const nibble_case &c : cases) {
        SCOPED_TRACE(int{c.left});
        world->v20E02C = c.left;
        // A zero due time and zero registers mark a timer that was not armed, so any later value
        // must come from the handler.
        zeb_board.timer_due[0] = 0;
        zeb_board.timer_regs[0] = 0;
        zeb_signal_irq(zeb_irq_timer_0);
        int_vector_43();
        EXPECT_EQ(world->v20E02C, c.after);
        EXPECT_EQ(zeb_board.timer_due[0] != 0, c.rearmed);
        EXPECT_EQ(zeb_board.timer_regs[0], c.rearmed ? boot_image::lcd_timer_period : 0);
        EXPECT_EQ(zeb_board.irq_pending & (1u << zeb_irq_timer_0), 0u);
    }
}

TEST_F(interrupts, timer_1_polls_the_isdn_link_and_slows_down_once_records_arrive)
{
    namespace lm = link_memory;
    // Link memory holds one byte in each 16-bit word, so the address is halved and then cut to the
    // board's array.
    uint8_t &status = zeb_board.link_ram[(lm::isdn_status >> 1) & 0x7FF];
    // The timer's count is 12 bits in two registers: the low eight in register 2 and the upper
    // four in the low half of register 3, whose other bits are masked off. With 0x34 and 0x12 the
    // count is 0x234.
    const auto timer_1_count = [] { return zeb_board.timer_regs[2] | (zeb_board.timer_regs[3] & 0x0F) << 8; };
    uint8_t *isdn = work_ram(settings_layout::address + settings_layout::isdn_mode);

    // not in ISDN mode: nothing but the acknowledge
    write8(isdn, 0);
    // Status 3 is the one that brings records in, so finding it untouched shows that the handler
    // does not even poll outside ISDN mode.
    status = 3;
    world->v20E060 = 7;
    zeb_board.timer_regs[2] = zeb_board.timer_regs[3] = 0;
    zeb_signal_irq(zeb_irq_timer_1);
    int_vector_44();
    EXPECT_EQ(status, 3);
    EXPECT_EQ(world->v20E060, 7u);
    EXPECT_EQ(timer_1_count(), 0);
    EXPECT_EQ(zeb_board.irq_pending, 0);

    write8(isdn, 1);
    // Any status but 3 counts as nothing received: the status is cleared, the poll count goes from
    // 7 to 8 and the idle period is set. Records arriving put the count back to 0.
    for (uint8_t other : {uint8_t{0}, uint8_t{1}, uint8_t{2}, uint8_t{4}}) {
        SCOPED_TRACE(int{other});
        status = other;
        world->v20E060 = 7;
        int_vector_44();
        EXPECT_EQ(status, 0);
        EXPECT_EQ(world->v20E060, 8u);
        EXPECT_EQ(timer_1_count(), isdn_poll_period_idle);
    }

    // status 3: the eight records come in from link memory, one byte a word
    for (uint32_t seat = 0; seat < 8; ++seat)
        zeb_board.link_ram[((lm::isdn_received + lm::received_stride * seat) >> 1) & 0x7FF] = 0x40 + seat;
    // The status is set after the records are in place, since it is what makes the handler fetch
    // them. Every seat's byte is different, so a wrong stride on either side would show.
    status = 3;
    int_vector_44();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(world->v20E060, 0u);
    EXPECT_EQ(timer_1_count(), isdn_poll_period_received);
    for (uint32_t seat = 0; seat < 8; ++seat)
        EXPECT_EQ(read8(work_ram(isdn_link_records + link_record_layout::size * seat)), 0x40 + seat);
}

TEST_F(interrupts, the_vertical_blank_end_and_the_sound_request_only_acknowledge)
{
    // All five low bits are pending, so each handler can be seen to clear its own bit and leave
    // the rest. The second check expects both bits gone because the calls add up.
    zeb_board.irq_pending = 0x1F;
    const uint8_t flag = read8(work_ram(game_frame_flag));
    int_vector_41();
    EXPECT_EQ(zeb_board.irq_pending, 0x1F & ~(1u << zeb_irq_vblank_end));
    int_vector_42();
    EXPECT_EQ(zeb_board.irq_pending, 0x1F & ~(1u << zeb_irq_vblank_end) & ~(1u << zeb_irq_sound));
    EXPECT_EQ(read8(work_ram(game_frame_flag)), flag);
}

}  // namespace
