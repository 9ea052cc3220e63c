// The game functions the console takes over: free play in the settings, the coin prompt's
// objects freed, the machine set up alone, see-through marking, the backdrops' widened test,
// seat 2's sound requests, the waiting banner of a one-seat game and the settings helpers.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>

#include "board/board.h"
#include "console/replaced_functions.h"
#include "console/lan_link.h"
#include "console/see_through.h"
#include "console_fixture.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/engine/video_setup.h"
#include "game/operator/settings.h"
#include "game/race/link_exchange.h"
#include "game/race/link_record.h"
#include "game/race/network_check.h"
#include "game/road/backdrops.h"
#include "game/screens/car_select.h"
#include "game/screens/coin_prompt.h"
#include "game/screens/game_modes.h"
#include "runtime/address.h"
#include "runtime/world.h"
#include "support/settings_crc.h"

namespace {
namespace sl = settings_layout;
namespace lr = link_record_layout;
namespace ol = object_layout;

constexpr uint32_t radio_songs = 0x124400;         // made-up address of radio_songs
constexpr uint32_t copy_offsets = 0x124000;        // and of race_copy_offsets
constexpr uint32_t coin_records = 0x01E3E8;        // coin_setting_records

// Base for the tests here: net is set back to a blank record before and after each test, and
// restart after it, because both are globals that would otherwise carry one test's link or restart
// state into the next.
struct replaced_functions : console_fixture {
    void SetUp() override
    {
        console_fixture::SetUp();
        net = net_record{};
    }
    void TearDown() override
    {
        net = net_record{};
        restart = restart_record{};
        console_fixture::TearDown();
    }
    static uint8_t *slot(unsigned i) { return work_ram(slot_address(0, i)); }
    // A live object in slot i as the current object.
    static uint8_t *object_in(unsigned i)
    {
        // The functions under test take no argument and work on current_object, so a test has to
        // come through here before calling one. Clearing all 256 bytes matters because the loops
        // reuse the same slot: a state byte or position left by the last case would otherwise
        // still be there. Of the flags only alive is set; a test that wants smoothed adds it
        // itself.
        uint8_t *o = slot(i);
        std::memset(o, 0, 256);
        write8(o + ol::flags, ol::alive);
        current_object = o;
        return o;
    }
};

// --- load_settings ---

using settings_image = std::array<uint8_t, 128>;

// Holds a settings image of 128 bytes in three places that the tests compare: the array built
// here, the EEPROM words and the copy load_settings leaves in work RAM. put_eeprom has to come
// before load_settings, and eeprom() and in_work_ram() read the results afterwards.
struct free_play_settings : replaced_functions {
    void SetUp() override
    {
        replaced_functions::SetUp();
        // The same letters, A to Z repeating, are rebuilt in stored_record. The two must stay
        // equal, since the record's signature is the checksum of this text.
        for (uint32_t i = 0; i < signature_text_size; i++)
            image.put8(signature_text_address + i, 'A' + i % 26);
        zeb_board.instant_eeprom = 1;
        zeb_write8(0xC8001E, 0xC8);  // ports 3, 6 and 7 of the second I/O chip are outputs
    }
    // A right record of this program with both copies equal; its copy's bytes from 0x90 on.
    static settings_image stored_record(uint8_t free_play)
    {
        settings_image r{};
        std::memcpy(r.data(), "ZEBA", 4);
        uint8_t text[signature_text_size];
        for (uint32_t i = 0; i < signature_text_size; i++)
            text[i] = static_cast<uint8_t>('A' + i % 26);
        write16(&r[sl::signature], settings_crc_of(text, signature_text_size));
        // Each byte depends on its offset, so a setting that is moved or overwritten by mistake
        // shows up in the comparison. Offset 0x14, for example, holds 0xA4.
        for (uint32_t i = sl::copy_a; i < sl::crc_b; i++)
            r[i] = static_cast<uint8_t>(0x90 + i);
        // Set after the fill, which would overwrite it, and before seal, whose checksum covers it.
        r[sl::free_play] = free_play;
        seal(r);
        return r;
    }
    // Makes both copies valid: it takes the checksum of copy A, then duplicates checksum and
    // settings together as copy B. The single memcpy of 2 + copy_size bytes relies on the checksum
    // lying directly before its copy. Call it again after any change to copy A, or the checksum
    // and copy B no longer match.
    static void seal(settings_image &r)
    {
        write16(&r[sl::crc_a], settings_crc_of(&r[sl::copy_a], sl::copy_size));
        std::memcpy(&r[sl::crc_b], &r[sl::crc_a], 2 + sl::copy_size);
    }
    static void put_eeprom(const settings_image &r)
    {
        for (uint32_t n = 0; n < zeb_eeprom_words; n++)
            zeb_board.eeprom[n] = read16(&r[2 * n]);
        // Cleared so that a nonzero value after load_settings can only come from a write made by
        // load_settings.
        zeb_board.eeprom_state.changed = 0;
    }
    static settings_image eeprom()
    {
        settings_image r{};
        for (uint32_t n = 0; n < zeb_eeprom_words; n++)
            write16(&r[2 * n], zeb_board.eeprom[n]);
        return r;
    }
    static settings_image in_work_ram()
    {
        settings_image r{};
        std::memcpy(r.data(), work_ram(sl::address), r.size());
        return r;
    }
};

// The lowest marked record wins: with 3 and 7 marked the coin setting is 3, and with 0 and 24 it
// is 0, so both ends of the table are covered. With none marked the result is 25, one past the
// last index.
TEST_F(free_play_settings, an_unmarked_image_becomes_free_play_with_the_first_marked_coin_setting_and_is_written_once)
{
    struct coin_case {
        int marked_first, marked_second;
        uint8_t coin_setting;
    };
    const coin_case cases[] = {{3, 7, 3}, {0, 24, 0}, {24, -1, 24}, {-1, -1, 25}};
    for (const coin_case &c : cases) {
        SCOPED_TRACE(c.coin_setting);
        for (uint32_t i = 0; i < 25; i++)
            image.put32(coin_records + 4 * i, 0x7F000001 + i);  // bit 7 of the first byte clear
        for (const int m : {c.marked_first, c.marked_second})
            if (m >= 0)
                image.put8(coin_records + 4 * static_cast<uint32_t>(m), 0x81);
        image.bind("coin_setting_records");
        put_eeprom(stored_record(0));
        load_settings();
        // Starts from the same record as the one stored, so every byte other than the six set
        // below must come through load_settings unchanged.
        settings_image expected = stored_record(0);
        expected[0x10] = 0x01;
        expected[0x11] = 0x01;
        expected[0x12] = 0x01;
        expected[0x13] = 0xFF;
        expected[0x14] = c.coin_setting;
        expected[0x15] = 0xFF;
        // The edits above touch copy A alone; sealing again carries them to copy B and renews both
        // checksums, as the written image must have them.
        seal(expected);
        EXPECT_EQ(in_work_ram(), expected);
        EXPECT_EQ(eeprom(), expected);
        EXPECT_NE(zeb_board.eeprom_state.changed, 0);
    }
}

// Any nonzero free play byte counts as marked, 0x01 as well as 0xFF. Record 2 is marked so that a
// search made by mistake would leave traces: offset 0x14 would turn from 0xA4 into 2.
TEST_F(free_play_settings, a_marked_image_keeps_its_coin_settings_and_is_not_written)
{
    image.bind("coin_setting_records");
    image.put8(coin_records + 4 * 2, 0x80);
    for (const uint8_t marked : {uint8_t{0xFF}, uint8_t{0x01}}) {
        SCOPED_TRACE(marked);
        const settings_image stored = stored_record(marked);
        put_eeprom(stored);
        load_settings();
        EXPECT_EQ(in_work_ram(), stored);
        EXPECT_EQ(eeprom(), stored);
        EXPECT_EQ(zeb_board.eeprom_state.changed, 0);
    }
}

using free_play_settings_death = free_play_settings;

// 0x01E3E8 plus ten records of 4 bytes is 0x01E410, the address in the expected message. None of
// the ten may be marked, or the search would stop before it reaches the end of the data.
TEST_F(free_play_settings_death, coin_setting_records_cut_short_are_the_data_fault)
{
    // ten records, none marked, end the game data: the search reads the eleventh
    for (uint32_t i = 0; i < 10; i++)
        image.put32(coin_records + 4 * i, 0x7F000001 + i);
    image.bind("coin_setting_records");
    image.end_data_at(coin_records + 4 * 10);
    put_eeprom(stored_record(0));
    EXPECT_EXIT(load_settings(), testing::ExitedWithCode(3), "Game data read at 01E410, where no asset has data");
}

// --- the coin prompt's objects ---

TEST_F(replaced_functions, the_credit_display_and_both_prompts_free_their_object_at_once)
{
    for (void (*update)() : {credit_display_update, coin_prompt_message_update, ignition_key_prompt_update}) {
        uint8_t *o = object_in(3);
        // The flags and the state byte at 0x0C start nonzero so that the zeros checked below prove
        // they were cleared.
        write8(o + ol::flags, ol::alive | ol::smoothed);
        write8(o + 0x0C, 2);
        write16(o + ol::screen_x, 77);
        update();
        EXPECT_EQ(read8(o + ol::flags), 0);
        EXPECT_EQ(read8(o + 0x0C), 0);
        EXPECT_EQ(read16(o + ol::screen_x), 77);  // nothing else
    }
}

// --- the machine alone ---

TEST_F(replaced_functions, the_machine_alone_has_two_seats_its_master_settings_and_the_battery_backed_course_records)
{
    image.put_words(copy_offsets, {0x1C00, 0x1C80});
    image.bind("race_copy_offsets", copy_offsets);
    // Pairs of setting number and value. Setting 0x12 gets 9, a value no other setting has, and it
    // is absent from the master list further down: the copy goes from 0x11 straight to 0x13.
    const uint8_t settings[][2] = {{0x0D, 1}, {0x24, 1}, {0x10, 3}, {0x11, 4}, {0x12, 9}, {0x13, 2}, {0x14, 6},
                                   {0x15, 0xFF}, {0x30, 5}, {0x32, 0xFE}, {0x33, 1}, {0x34, 2}, {0x35, 3},
                                   {0x36, 4}, {0x37, 0xFB}};
    for (const auto &s : settings)
        *settings_at(s[0]) = s[1];
    for (uint32_t i = 0; i < 60; i++)
        zeb_board.sound_ram[0x1F32 + i] = static_cast<uint8_t>(0xC0 + i);
    // Byte 60 differs at the two ends, 0x77 in the source and 0x11 at the destination, so a copy
    // one byte too long would replace the 0x11 checked below.
    zeb_board.sound_ram[0x1F32 + 60] = 0x77;  // past the course records
    write8(work_ram(0x20FB00 + 0x30 + 60), 0x11);
    write16(video_ram_at(text_cells_shown), 0x1234);  // a letter on the text layer
    link_course_records_in_transit = true;

    network_check_stand_alone();  // at once: outside a game task, with no frame to wait for

    EXPECT_EQ(read8(work_ram(0x20E040)), 1);
    EXPECT_EQ(read8(work_ram(0x20E041)), 2);
    EXPECT_EQ(read8(work_ram(0x20E042)), 1);
    // The same two values are read through world as well as by address, which ties the named
    // fields to their place in work RAM.
    EXPECT_EQ(world->v20E041, 2);
    EXPECT_EQ(world->v20E042, 1);
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        // The two seats' records lie 0x80 apart, at 0x20FB00 and 0x20FB80, and each carries its
        // own seat number in bytes 1 and 2.
        const uint8_t *own = work_ram(0x20FB00 + 0x80 * i);
        EXPECT_EQ(own[0], 1);
        EXPECT_EQ(own[1], i);
        EXPECT_EQ(own[2], i);
        const uint8_t *s = work_ram(screen_records[i]);
        EXPECT_EQ(s[1], i);
        EXPECT_EQ(s[2], i);
        EXPECT_EQ(read32(s + 0x20), 0x20FC00 + 0x80 * i);
        EXPECT_EQ(read32(s + 0x24), 0x20FB00 + 0x80 * i);
    }
    // 0x20FB03..0x20FB10: settings 0D, 24, 10, 11, 13, 14, 15, 30, 32..37
    const uint8_t master[] = {1, 1, 3, 4, 2, 6, 0xFF, 5, 0xFE, 1, 2, 3, 4, 0xFB};
    for (uint32_t i = 0; i < sizeof master; i++)
        EXPECT_EQ(read8(work_ram(0x20FB03 + i)), master[i]) << i;
    for (uint32_t i = 0; i < 60; i++)
        EXPECT_EQ(read8(work_ram(0x20FB30 + i)), 0xC0 + i) << i;
    EXPECT_EQ(read8(work_ram(0x20FB30 + 60)), 0x11);
    EXPECT_EQ(read16(video_ram_at(text_cells_shown)), 0);  // the text layer cleared
    EXPECT_TRUE(link_course_records_in_transit);  // taken only by the first exchange, with its checks
    // TearDown does not reset this global, so the test puts it back itself.
    link_course_records_in_transit = false;
}

// Setting n holds 0x40 + n, so each copied byte names its source: 0x70 is setting 0x30 and 0x4D is
// setting 0x0D.
TEST_F(replaced_functions, the_settings_helpers_copy_race_settings_or_every_master_setting)
{
    for (uint32_t i = 0; i < 0x3A; i++)
        *settings_at(i) = static_cast<uint8_t>(0x40 + i);
    console_settings_to_race();
    // The race settings fill 0x20FB0A to 0x20FB10 only. The zeros at 0x20FB03, 0x20FB09 and
    // 0x20FB11 show that the seven master bytes before them and the byte after them are left
    // alone.
    EXPECT_EQ(read8(work_ram(0x20FB03)), 0);
    EXPECT_EQ(read8(work_ram(0x20FB09)), 0);
    EXPECT_EQ(read8(work_ram(0x20FB0A)), 0x70);
    // Read low byte first, this is 0x72, 0x73, 0x74, 0x75: settings 0x32 to 0x35 in order. Setting
    // 0x31 is skipped.
    EXPECT_EQ(read32(work_ram(0x20FB0B)), 0x75747372u);
    EXPECT_EQ(read16(work_ram(0x20FB0F)), 0x7776u);
    EXPECT_EQ(read8(work_ram(0x20FB11)), 0);
    console_master_settings();
    const uint8_t master[] = {0x4D, 0x64, 0x50, 0x51, 0x53, 0x54, 0x55};
    for (uint32_t i = 0; i < sizeof master; i++)
        EXPECT_EQ(read8(work_ram(0x20FB03 + i)), master[i]) << i;
    EXPECT_EQ(read8(work_ram(0x20FB02)), 0);
    EXPECT_EQ(read8(work_ram(0x20FB11)), 0);
}

// --- see-through ---

TEST_F(replaced_functions, see_through_marks_the_draw_entries_from_the_given_one_up_to_the_last_and_their_copies)
{
    auto entry = [](uint32_t k) { return 0x404000u + 16 * k; };
    // Only words below 0x4000, with the top two bits clear, are draw entries. Entry 0 would
    // qualify but lies before the given start, and entry 5 lies past the last; entries 2 and 3 are
    // in range but are no draw entries. That leaves 1 and 4.
    const uint16_t first_words[] = {0x0000, 0x3FFF, 0x4000, 0x8005, 0x1234, 0x0001};
    for (uint32_t k = 0; k < 6; k++)
        for (const uint32_t at : {entry(k), entry(k) + 0x3000}) {
            write16(pointer_to(at), first_words[k]);
            write8(pointer_to(at + 15), 0x01);
        }
    // The sprite position names the last entry itself, not the one after it, so entry 4 is still
    // marked.
    write32(screen + screen_layout::sprite_position, entry(4));
    sprites_see_through(entry(1));
    const uint8_t expected[] = {0x01, 0x81, 0x01, 0x01, 0x81, 0x01};
    for (uint32_t k = 0; k < 6; k++) {
        EXPECT_EQ(read8(pointer_to(entry(k) + 15)), expected[k]) << k;
        EXPECT_EQ(read8(pointer_to(entry(k) + 0x3000 + 15)), expected[k]) << k;
    }
}

// An entry at sprite RAM's last byte: its first halfword's high byte is at the board's next
// address, sprite RAM's first byte, not in the palette RAM that follows it in memory.
TEST_F(replaced_functions, see_through_reads_an_entry_at_sprite_rams_last_byte_as_the_bus_does)
{
    zeb_board.sprite_ram[0x1FFFF] = 0x34;
    zeb_board.sprite_ram[0] = 0x12;           // a draw command, 0x1234
    zeb_board.palette_ram[0][0] = 0x7070;     // would read as 0x7034, no draw command
    // Checks the premise first: low byte 0x34 from the end of sprite RAM and high byte 0x12 from
    // its start make the draw word 0x1234.
    ASSERT_EQ(zeb_read16(0x41FFFF), 0x1234);
    write32(screen + screen_layout::sprite_position, 0x41FFFF);
    sprites_see_through(0x41FFFF);
    EXPECT_EQ(zeb_read8(0x41FFFF + 15), 0x80);                                // 0x42000E
    EXPECT_EQ(zeb_read8(0x41FFFF + sprite_list_layout::copy_distance + 15), 0x80);
    zeb_board.palette_ram[0][0] = 0;
}

TEST_F(replaced_functions, see_through_over_entries_where_no_board_memory_lies_is_the_fatal_board_fault)
{
    for (const uint32_t at : {0x001000u, 0x900000u}) {
        SCOPED_TRACE(at);
        // One entry past the start, so the range is not empty and the first read already falls on
        // the bad address.
        write32(screen + screen_layout::sprite_position, at + 16);
        char line[48];
        std::snprintf(line, sizeof line, "^Board memory access at %06X ", at);
        EXPECT_EXIT(sprites_see_through(at), testing::ExitedWithCode(3), line);
    }
}

// --- the backdrops' test ---

TEST_F(replaced_functions, a_backdrop_is_off_screen_past_the_wide_sides_and_the_game_decides_without_them)
{
    // With sides and a nonzero state the limit is 160 + sides from the centre, compared with the
    // backdrop's nearer edge. For 108 that is 268: x 278 with half width 10 lies exactly on it and
    // stays, 279 is off.
    struct off_case {
        int32_t sides;
        uint8_t state;
        int32_t x, w;  // x from the centre column
        bool off;
    };
    const off_case cases[] = {
        {108, 1, 278, 10, false},    // x - w = 268: on the widened border
        {108, 1, 279, 10, true},     // 269
        {108, 2, -278, 10, false},   // -(x + w) = 268
        {108, 2, -279, 10, true},    // 269
        {108, 0, 171, 10, true},     // state 0: the game's, 161 is off
        {108, 0, 170, 10, false},
        {0, 1, 171, 10, true},       // no sides: the game's
        {0, 1, 170, 10, false},
        {0, 1, -170, 10, false},
        {0, 1, -172, 10, true},      // the game's left edge lies at -161
        {39, 1, 210, 10, true},      // 200 past 39 + 160
        {39, 1, 209, 10, false},
    };
    for (const off_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sides << " " << int{c.state} << " " << c.x);
        screen_more_left = screen_more_right = c.sides;
        uint8_t *o = object_in(5);
        write8(o + ol::flags, ol::alive | ol::smoothed);
        write8(o + backdrop_layout::state, c.state);
        // The object holds x from the left edge of the 320 wide picture, hence the 160. A negative
        // result keeps its low 16 bits: -278 becomes -118, stored as 0xFF8A.
        write16(o + ol::screen_x, static_cast<uint32_t>(c.x + 160));
        write16(o + backdrop_layout::half_width, static_cast<uint32_t>(c.w));
        EXPECT_EQ(backdrop_off_screen(), c.off);
        // An object found off screen also loses smoothed but stays alive; one on screen keeps both
        // flags.
        EXPECT_EQ(read8(o + ol::flags), c.off ? ol::alive : ol::alive | ol::smoothed);
    }
}

// --- seat 2's sound requests ---

struct seat_2_sounds : replaced_functions {
    void SetUp() override
    {
        replaced_functions::SetUp();
        // A channel's song code is the top byte of its word, so the eleven channels own codes 100
        // to 110.
        for (uint32_t c = 0; c < 11; c++)
            image.put32(radio_songs + 4 * c, (100u + c) << 24 | 0x3000u);
        image.bind("radio_songs", radio_songs);
    }
    // Makes screen s current and clears its queue: the 32-bit write at 0x800 zeroes both the read
    // index there and the write index at 0x801. The output byte is cleared too, so a 0 from sent()
    // means nothing went out.
    static void in_mode(unsigned s, uint8_t mode)
    {
        use_screen(s);
        write8(screen + screen_layout::game_mode, mode);
        write32(screen + 0x800, 0);
        zeb_write8(0x700700 + 0x100 * s, 0);
    }
    static uint8_t sent(unsigned s) { return zeb_read8(0x700700 + 0x100 * s); }
    static uint8_t read_index() { return read8(screen + 0x800); }
};

TEST_F(seat_2_sounds, outside_play_screen_2_empties_its_queue_and_sends_nothing)
{
    in_mode(1, mode_title);
    queue_sound(5);
    queue_sound(6);
    send_sound_requests();
    EXPECT_EQ(sent(1), 0);
    // Both indices are 2: a single call discards everything queued, not just one request.
    EXPECT_EQ(read_index(), 2);
    EXPECT_EQ(read8(screen + 0x801), 2);
}

TEST_F(seat_2_sounds, in_play_a_radio_song_is_dropped_unless_both_radios_play_and_other_codes_are_sent)
{
    struct sound_case {
        uint8_t both_radios, code, sent;
    };
    // 100 and 110 are the first and last song codes, and 111 is the first code past them, which
    // goes out like any other.
    const sound_case cases[] = {{0, 105, 0}, {0, 110, 0}, {0, 100, 0}, {0, 111, 111}, {0, 33, 33}, {1, 105, 105}};
    for (const sound_case &c : cases) {
        SCOPED_TRACE(int{c.code});
        console_window_settings.both_radios = c.both_radios;
        in_mode(1, mode_play);
        queue_sound(c.code);
        send_sound_requests();
        EXPECT_EQ(sent(1), c.sent);
        // The read index moves on whether the code was sent or dropped, so a dropped song does not
        // block the requests behind it.
        EXPECT_EQ(read_index(), 1);
    }
}

using seat_2_sounds_death = seat_2_sounds;

TEST_F(seat_2_sounds_death, radio_songs_cut_after_two_of_eleven_channels_are_the_data_fault)
{
    // a code of no channel is looked for past the two the game data holds
    image.end_data_at(radio_songs + 4 * 2);
    // Code 33 matches neither 100 nor 101, the two channels left, so the search goes on to the
    // third word at 0x124400 + 8 = 0x124408.
    in_mode(1, mode_play);
    queue_sound(33);
    EXPECT_EXIT(send_sound_requests(), testing::ExitedWithCode(3), "Game data read at 124408, where no asset has data");
}

TEST_F(seat_2_sounds, screen_1_always_sends_as_the_game_does)
{
    for (const uint8_t mode : {mode_title, mode_play}) {
        in_mode(0, mode);
        queue_sound(105);
        send_sound_requests();
        EXPECT_EQ(sent(0), 105);
    }
    // an empty queue of screen 2 in play: nothing to send or drop
    in_mode(1, mode_play);
    send_sound_requests();
    EXPECT_EQ(read_index(), 0);
}

// --- the waiting banner ---

TEST_F(replaced_functions, a_one_seat_game_waits_for_no_one_and_frees_its_banner)
{
    struct countdown_case {
        uint16_t before, after;
    };
    // Any nonzero countdown becomes 1 at once, and 0 stays 0. The 300 and 1 cases tell this apart
    // from an ordinary step down by one, which the 2 case alone would not.
    for (const countdown_case c : {countdown_case{300, 1}, {2, 1}, {1, 1}, {0, 0}}) {
        SCOPED_TRACE(c.before);
        write16(work_ram(0x20FB1A), c.before);
        uint8_t *o = object_in(4);
        write8(o + 0x0C, 2);
        waiting_banner_show();
        EXPECT_EQ(read16(work_ram(0x20FB1A)), c.after);
        EXPECT_EQ(read8(o + ol::flags), 0);
    }
}

TEST_F(replaced_functions, with_both_screens_or_a_lan_link_the_banner_is_the_game_s)
{
    // Each pass sets one condition and clears the other, so either one alone has to be enough to
    // keep the game's banner.
    for (const int with : {0, 1}) {
        console.both_screens = with == 0;
        net.linked = with == 1;
        write16(work_ram(0x20FB1A), 300);
        uint8_t *select = object_in(2);
        uint8_t *o = object_in(4);
        // The banner refers to the object in slot 2 by its work RAM address at 0x14, so that
        // object is made first. object_in(4) has to come second, as the last call decides
        // current_object.
        write32(o + 0x14, work_ram_address(select));
        write8(o + 0x0C, 2);  // hidden, 5 steps left
        write16(o + 0x10, 5);
        waiting_banner_show();
        EXPECT_EQ(read16(work_ram(0x20FB1A)), 300);
        EXPECT_EQ(read8(o + ol::flags), ol::alive);
        // The count going from 5 to 4 shows that the game's own step ran, while the countdown of
        // 300 is left alone.
        EXPECT_EQ(read16(o + 0x10), 4);
    }
}

}  // namespace
