// Setting up the screen records, video RAM and registers, the sprite chip and its lists, the
// mixers and the I/O chips from the hardware defaults of the program data.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "engine_fixture.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/settings.h"
#include "runtime/world.h"

namespace {
namespace sl = screen_layout;

// The mask keeps the low 17 bits, so a bus address becomes an offset into the board's video RAM:
// 0x31FF00 reads offset 0x1FF00. sprite_ram_word folds 0x400000 to 0x41FFFF in the same way.
uint16_t video_word(uint32_t address) { return read16(zeb_board.video_ram + (address & 0x1FFFF)); }
uint16_t shadow_word(uint32_t address) { return read16(work_ram(address)); }
uint16_t sprite_ram_word(uint32_t address) { return read16(zeb_board.sprite_ram + (address & 0x1FFFF)); }

// Puts the defaults that several tests share into the program image. A test adds the tables only
// it needs, then calls the setup routine and compares RAM, registers and shadows with the values
// it planted.
struct video_setup : engine_fixture {
    void SetUp() override
    {
        engine_fixture::SetUp();
        for (const char *name : {"sprite_control_mode", "sprite_control_flip", "video_control_default",
                                 "screen_hardware_records", "screen_view_defaults", "stage_courses"})
            image.bind(name);
        // These six bytes turn up in the sprite chip test: the first in control register 0, the
        // second, XORed with 3 when flipped, in register 2, and the last four from register 3 on.
        image.put8(0x10B0A, 0x03);
        image.put8(0x10B0B, 0x01);
        image.put_bytes(0x10B0C, {0x11, 0x12, 0x13, 0x14});
        image.put16(0x10B10, 0xF123);  // all four tile layers on
        // The 71 words end just below 0x10BA0, where other tests put the hardware record pointers.
        // Each value carries its index, so a word copied to the wrong register shows up in the
        // comparison.
        for (uint32_t k = 0; k < 71; ++k)
            image.put16(0x10B12 + 2 * k, 0x0100 + k);
    }
    // The setup routines read this setting while they run, so it has to be written before
    // init_video or init_sprite_chip is called.
    static void set_flip(bool on) { write8(work_ram(settings_layout::address + settings_layout::screen_flip), on); }
};

// With screen 1 selected the cleared range is 0xE000 bytes, 0x10000 to 0x1DFFF. The bytes just
// outside it, 0xFFFF and 0x1E000, must keep the fill value.
TEST_F(video_setup, clear_screen_ram_zeroes_the_object_area_and_the_record)
{
    std::memset(game, 0x77, work_ram_size);
    use_screen(1);
    std::memset(game + 0x10000, 0x77, 0xE000);
    clear_screen_ram();
    EXPECT_EQ(game[0xFFFF], 0x77);
    EXPECT_EQ(game[0x10000], 0);
    EXPECT_EQ(game[0x1DFFF], 0);
    EXPECT_EQ(game[0x1E000], 0x77);
}

TEST_F(video_setup, init_screen_takes_the_hardware_record_and_the_view_defaults)
{
    // One pointer for each screen. With screen 1 selected the second is followed, to a record made
    // of a halfword and then three longwords at offsets 2, 6 and 10.
    image.put_words(0x10BA0, {0x150000, 0x150010});
    image.put16(0x150010, 0x4000);
    image.put_words(0x150012, {0x11111111, 0x00690000, 0x22222222});
    image.put32(0x10BC8, 0x150100);
    image.put_halfwords(0x10BCC, {0x0010, 0xFFF0, 0x0020, 0x0018});
    image.put_halfwords(0x150100, {0, 0x3200});
    for (uint32_t stage = 0; stage < 31; ++stage)
        image.put32(0x3CC00 + 4 * stage, 0x151000);
    // Every stage points at a course that holds nothing but the end command -2, so the length walk
    // stops at once and each sum is 0.
    image.put16(0x151000, static_cast<uint16_t>(-2));
    use_screen(1);
    // A wrong index is planted so that the 1 expected below can only come from init_screen working
    // it out again.
    write8(screen + sl::index, 0x55);
    init_screen();
    EXPECT_EQ(read8(screen + sl::index), 1);  // from bit 16 of 0x218000
    EXPECT_EQ(read16(screen + sl::entry_bits), 0x4000);
    EXPECT_EQ(read32(screen + sl::hardware_04), 0x11111111u);
    EXPECT_EQ(read32(screen + sl::mixer_address), 0x00690000u);
    EXPECT_EQ(read32(screen + sl::hardware_0c), 0x22222222u);
    EXPECT_EQ(read16(screen + sl::view_distance), 0x3200);
    EXPECT_EQ(read16(screen + sl::near_depth), 0x0010);
    EXPECT_EQ(read16(screen + sl::view_x_offset), 0xFFF0);
    EXPECT_EQ(read16(screen + sl::view_y_offset), 0x0020);
    EXPECT_EQ(read16(screen + sl::view_pitch), 0x0018);
    EXPECT_EQ(read16(screen + sl::stage_lengths), 0);
    EXPECT_EQ(read16(screen + sl::stage_length_extra), 330);
}

// Builds course data for the length walk that init_screen makes. Each helper writes at the cursor
// `at` and moves it past the entry, so a test must save `at` before the first entry to have a
// stage's start address.
struct stage_lengths : video_setup {
    uint32_t at = 0x160000;
    uint32_t piece(int16_t segments)
    {
        image.put16(at, static_cast<uint16_t>(segments));
        // Filler for the four bytes after the count. A walk that advanced by the wrong size would
        // read 0x0909, or 2313 segments, and spoil the sum.
        image.put_bytes(at + 2, {9, 9, 9, 9});
        return at += 6;
    }
    // Only the command word is written; `size` just moves the cursor. It has to equal the number
    // of bytes the walk skips for that command, or the next entry is not found where it was put.
    uint32_t command(int16_t c, uint32_t size)
    {
        image.put16(at, static_cast<uint16_t>(c));
        return at += size;
    }
    // The target is a longword right after the -1. The cursor goes on behind the jump, not to the
    // target, so a test that wants to write there sets `at` itself.
    uint32_t jump(uint32_t to)
    {
        image.put16(at, static_cast<uint16_t>(-1));
        image.put32(at + 2, to);
        return at += 6;
    }
    void stage(uint32_t n, uint32_t address) { image.put32(0x3CC00 + 4 * n, address); }
    static uint16_t length(uint32_t n) { return read16(screen + sl::stage_lengths + 2 * n); }
};

// Stage 0 adds 10 + 0 + 25 = 35: the 1000 lies behind the jump and the 7 behind the end command.
// Stages 1 to 3 are pointed elsewhere after the loop, and stage 30 shows that the last table entry
// is walked too.
TEST_F(stage_lengths, a_stage_counts_its_pieces_following_jumps_to_its_end)
{
    image.put_words(0x10BA0, {0x150000, 0x150000});
    image.put32(0x10BC8, 0x150100);
    const uint32_t first = at;
    command(-4, 4);           // a road start
    piece(10);
    command(-3, 6);           // resets take 6 bytes
    piece(0);                 // an empty piece
    command(-5, 6);
    jump(0x161000);
    piece(1000);              // jumped over
    at = 0x161000;
    piece(25);
    command(-2, 2);           // the stage's end
    piece(7);                 // not counted
    for (uint32_t n = 0; n < 31; ++n)
        stage(n, first);
    // stage 1 ends at a goal, stage 2 at any other negative command
    const uint32_t goal = at;
    piece(3);
    command(-6, 2);
    stage(1, goal);
    const uint32_t other = at;
    piece(4);
    command(-7, 2);
    stage(2, other);
    // stage 3's sum is kept in 16 bits
    const uint32_t long_one = at;
    // Each piece fits a signed halfword, but the three add up to 90000, which is stored as 90000 -
    // 65536 = 24464.
    piece(30000);
    piece(30000);
    piece(30000);
    command(-2, 2);
    stage(3, long_one);
    init_screen();
    EXPECT_EQ(length(0), 35);
    EXPECT_EQ(length(1), 3);
    EXPECT_EQ(length(2), 4);
    EXPECT_EQ(length(3), static_cast<uint16_t>(90000));
    EXPECT_EQ(length(30), 35);
}

TEST_F(stage_lengths, a_stage_whose_jump_comes_back_to_itself_ends_at_the_bound)
{
    image.put_words(0x10BA0, {0x150000, 0x150000});
    image.put32(0x10BC8, 0x150100);
    const uint32_t looping = at;
    piece(5);
    // The piece takes 6 bytes, so looping + 6 is the address of the jump itself. Following it adds
    // no segments, which leaves the sum at 5, and without a bound init_screen would never return.
    jump(looping + 6);  // to itself
    const uint32_t fine = at;
    piece(8);
    command(-2, 2);
    for (uint32_t n = 0; n < 31; ++n)
        stage(n, fine);
    stage(4, looping);
    init_screen();
    EXPECT_EQ(length(4), 5);  // what it counted before the loop
    EXPECT_EQ(length(5), 8);  // and the walk went on with the next stage
    EXPECT_EQ(read16(screen + sl::stage_length_extra), 330);
}

// The 0x5A fill differs from both zero and the defaults, so cleared, loaded and untouched words
// can be told apart. Register 0x31FF00 + n has its shadow at 0x20E200 + n, and the words from
// 0x31FF90 up must stay as they were.
TEST_F(video_setup, init_video_clears_video_ram_loads_the_font_and_sets_the_registers)
{
    std::memset(zeb_board.video_ram, 0x5A, zeb_video_ram_size);
    for (uint32_t k = 0; k < text_font_halfwords; ++k)
        image.put16(text_font_source + 2 * k, 0x0F0F);
    set_flip(true);
    init_video();
    EXPECT_EQ(video_word(0x300000), 0);
    EXPECT_EQ(video_word(0x317FFE), 0);
    EXPECT_EQ(video_word(0x318000), 0x0F0F);
    EXPECT_EQ(video_word(0x31FEFE), 0);
    // the flip bit, and the tile layers switched off; the defaults start at 0x31FF02
    EXPECT_EQ(video_word(0x31FF00), 0x0323);
    EXPECT_EQ(shadow_word(0x20E200), 0x0323);
    EXPECT_EQ(video_word(0x31FF02), 0x0100);
    EXPECT_EQ(shadow_word(0x20E202), 0x0100);
    EXPECT_EQ(video_word(0x31FF8E), 0x0100 + 70);
    EXPECT_EQ(shadow_word(0x20E28E), 0x0100 + 70);
    for (uint32_t a = 0x31FF90; a < 0x320000; a += 2)
        ASSERT_EQ(video_word(a), 0x5A5A) << std::hex << a;
    // the scroll targets are cleared
    for (uint32_t a = 0x20E290; a < 0x20E2B0; a += 2)
        EXPECT_EQ(shadow_word(a), 0) << std::hex << a;
    // The second run must drop the flip bit: 0xF123 without its top four bits is 0x0123, and
    // 0x0200 is added only while the setting is on.
    set_flip(false);
    init_video();
    EXPECT_EQ(video_word(0x31FF00), 0x0123);
}

TEST_F(video_setup, resetting_the_tile_layers_leaves_the_other_screens)
{
    for (uint32_t a = 0x20E200; a < 0x20E2B0; a += 2)
        write16(work_ram(a), 0x7777);
    // Comes after the 0x7777 fill, which covers this word as well. Register and shadow both start
    // with the four layer bits set, and both must lose them whichever screen is selected.
    write16(work_ram(0x20E200), 0xF123);
    write16(zeb_board.video_ram + 0x1FF00, 0xF123);
    use_screen(1);
    reset_tile_layers();
    EXPECT_EQ(video_word(0x31FF00), 0x0123);
    EXPECT_EQ(shadow_word(0x20E200), 0x0123);
    // screen 2's layers 1 and 3 are cleared
    for (uint32_t a : {0x20E244u, 0x20E246u, 0x20E24Cu, 0x20E24Eu})
        EXPECT_EQ(shadow_word(a), 0) << std::hex << a;
    // Each layer has eight bytes here, from 0x20E290 + 8 * layer, so layer 1 starts at 0x20E298
    // and layer 3 at 0x20E2A8. The block at 0x20E240 has four bytes a layer.
    for (uint32_t a = 0x20E298; a < 0x20E2A0; a += 2)
        EXPECT_EQ(shadow_word(a), 0) << std::hex << a;
    for (uint32_t a = 0x20E2A8; a < 0x20E2B0; a += 2)
        EXPECT_EQ(shadow_word(a), 0) << std::hex << a;
    // layers 0 and 2 are screen 1's
    for (uint32_t a : {0x20E240u, 0x20E242u, 0x20E248u, 0x20E24Au})
        EXPECT_EQ(shadow_word(a), 0x7777) << std::hex << a;
    for (uint32_t a = 0x20E290; a < 0x20E298; a += 2)
        EXPECT_EQ(shadow_word(a), 0x7777) << std::hex << a;
    for (uint32_t a = 0x20E2A0; a < 0x20E2A8; a += 2)
        EXPECT_EQ(shadow_word(a), 0x7777) << std::hex << a;
}

TEST_F(video_setup, the_sprite_chip_and_its_lists_start_from_the_defaults)
{
    for (uint32_t k = 0; k < 40; ++k)
        image.put16(0x10BF4 + 2 * k, 0x9000 + k);
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    // Nonzero values go in first, so that the results below show what init_sprite_chip wrote. Both
    // bytes of objects_linked are set because only the low one may be cleared.
    world->v20E020 = 0x0101;
    write16(work_ram(screen_records[1]) + sl::objects_linked, 0x0203);
    set_flip(true);
    init_sprite_chip();
    EXPECT_EQ(zeb_board.sprite_control[0], 0x03);
    EXPECT_EQ(zeb_board.sprite_control[2], 0x01 ^ 3);
    EXPECT_EQ(zeb_board.sprite_control[3], 0x11);
    EXPECT_EQ(zeb_board.sprite_control[6], 0x14);
    EXPECT_EQ(sprite_ram_word(0x400000), 0x9000);
    EXPECT_EQ(sprite_ram_word(0x40004E), 0x9000 + 39);
    EXPECT_EQ(sprite_ram_word(0x400050), 0x5A5A);
    // Four lists for each screen, 0x3000 apart, with the second screen's 0x10000 higher. Each
    // begins with the word 0xFFFF, and sprite_position starts at the screen's first list.
    for (uint32_t a : {0x404000u, 0x407000u, 0x40A000u, 0x40D000u, 0x414000u, 0x417000u, 0x41A000u, 0x41D000u})
        EXPECT_EQ(sprite_ram_word(a), 0xFFFF) << std::hex << a;
    EXPECT_EQ(read32(work_ram(0x208000) + sl::sprite_position), 0x404000u);
    EXPECT_EQ(read32(work_ram(0x218000) + sl::sprite_position), 0x414000u);
    EXPECT_EQ(read32(work_ram(0x208000) + sl::smoothing_position), 0x20C000u);
    EXPECT_EQ(read32(work_ram(0x218000) + sl::smoothing_position), 0x21C000u);
    EXPECT_EQ(world->v20E022, 1);
    EXPECT_EQ(world->v20E020, 0);
    EXPECT_EQ(read16(work_ram(screen_records[1]) + sl::objects_linked), 0x0200);  // its low byte
}

TEST_F(video_setup, the_sprite_ram_tables_are_copied_from_the_program_data)
{
    for (uint32_t k = 0; k < 240; ++k)
        image.put16(0x12297C + 2 * k, 0x1000 + k);
    // 4608 words are 0x2400 bytes, so this table ends at 0x403400, exactly where the 192-word one
    // begins. That leaves no untouched word behind it to check, unlike the other two.
    for (uint32_t k = 0; k < 4608; ++k)
        image.put16(0x107020 + 2 * k, 0x2000 + k);
    for (uint32_t k = 0; k < 192; ++k)
        image.put16(0x10C44 + 2 * k, 0x3000 + k);
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    load_sprite_ram_tables();
    EXPECT_EQ(sprite_ram_word(0x410000 + 2 * 239), 0x1000 + 239);
    EXPECT_EQ(sprite_ram_word(0x410000 + 2 * 240), 0x5A5A);
    EXPECT_EQ(sprite_ram_word(0x401000), 0x2000);
    EXPECT_EQ(sprite_ram_word(0x401000 + 2 * 4607), 0x2000 + 4607);
    EXPECT_EQ(sprite_ram_word(0x403400 + 2 * 191), 0x3000 + 191);
    EXPECT_EQ(sprite_ram_word(0x403400 + 2 * 192), 0x5A5A);
}

TEST_F(video_setup, a_screens_mixer_and_both_its_shadows_take_the_defaults_but_two_registers)
{
    for (uint32_t k = 0; k < 40; ++k)
        image.put16(0x10AB6 + 2 * k, 0x0A00 + k);
    // Two register numbers for each screen: 3 and 7 for the first, 5 and 9 for the second. With
    // screen 1 selected, 5 and 9 become 0 while 3 and 7 keep their defaults.
    image.put_bytes(0x10B06, {3, 7, 5, 9});
    use_screen(1);
    // init_screen is not run here, so the address that leads init_mixer to the second mixer is set
    // by hand.
    write32(screen + sl::mixer_address, 0x690000);
    const uint16_t screen_1s = zeb_board.mixer[0][0];
    init_mixer();
    EXPECT_EQ(zeb_board.mixer[1][0], 0x0A00);
    EXPECT_EQ(zeb_board.mixer[1][39], 0x0A00 + 39);
    EXPECT_EQ(zeb_board.mixer[1][5], 0);  // screen 2's two
    EXPECT_EQ(zeb_board.mixer[1][9], 0);
    EXPECT_EQ(zeb_board.mixer[1][3], 0x0A03);
    EXPECT_EQ(zeb_board.mixer[0][0], screen_1s);
    // The two shadows lie back to back: 40 words are 0x50 bytes, and 0x160 + 0x50 is 0x1B0.
    for (uint32_t shadow : {0x160u, 0x1B0u}) {
        EXPECT_EQ(read16(screen + shadow), 0x0A00);
        EXPECT_EQ(read16(screen + shadow + 2 * 39), 0x0A00 + 39);
        EXPECT_EQ(read16(screen + shadow + 2 * 5), 0);
        EXPECT_EQ(read16(screen + shadow + 2 * 9), 0);
        EXPECT_EQ(read16(screen + shadow + 2 * 7), 0x0A07);
    }
}

TEST_F(video_setup, both_io_chips_start_with_their_outputs_cleared)
{
    // Nonzero values are written through the bus before the call, so that the state checked
    // afterwards is the work of init_io_chips and not just that of a fresh board.
    for (uint32_t chip : {0xC00000u, 0xC80000u})
        zeb_write8(chip + 0x1E, 0xFF);
    zeb_write8(0xC00006, 0x55);
    zeb_write8(0xC00060, 1);
    init_io_chips();
    EXPECT_EQ(zeb_board.io_control[0], 6);
    EXPECT_EQ(zeb_board.io_control[1], 0x86);
    EXPECT_EQ(zeb_board.io_direction[0], 200);
    EXPECT_EQ(zeb_board.io_direction[1], 200);
    for (unsigned chip = 0; chip < 2; ++chip)
        for (unsigned port : {3u, 6u, 7u})
            EXPECT_EQ(zeb_board.io_latch[chip][port], 0) << chip << " " << port;
    EXPECT_EQ(zeb_board.adc_bank, 0);
}

}  // namespace
