// MIDI messages on the PCM and FM voices, and the engine and tyre sounds, through their
// register writes.
#include "asset_system/sound_tables.h"
#include "sound_program/engine_sounds.h"
#include "sound_program/midi_voices.h"
#include "support/sound_program_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

namespace ram = sound_ram;
namespace mb = sound_mailbox_field;
using bytes = std::vector<uint8_t>;
using fm_write = chip_write_recorder::fm_register_write;

constexpr uint16_t pcm_instrument = 0x6100;   // instrument 0
constexpr uint16_t fm_instrument = 0x6120;    // instrument 1
constexpr uint16_t pitch_table_5 = 0x6200;    // PCM pitch words of note 5 within the octave
constexpr uint16_t bend_table_0 = 0x6300;
constexpr uint16_t fm_patch_0 = 0x6400, fm_patch_1 = 0x6440;
constexpr uint16_t fnum_table_5 = 0x6500;
constexpr uint16_t kit_0 = 0x6600;

struct voices_fixture : sound_program_fixture {
    chip_write_recorder rec;

    voices_fixture()
    {
        start();
        // FM writes turn interrupts back on: the timer's interrupt is masked, so that the
        // tests see their messages' writes alone
        zeb_z80_out(0xD3, 7);
        sound_main_loop();  // the tyre noises marked stopped
        // parts: all silent but those a test sets
        for (uint32_t a = ram::parts_1; a < ram::parts_2 + 130; a++)
            set_ram(a, 0);
        rom.poke16(sound_address::instruments, pcm_instrument);
        rom.poke(pcm_instrument, {0x00, 0x30, 7, 0, 0, 0x7F, 5, 2, 0x10});  // two key splits
        rom.poke16(sound_address::instruments + 2, fm_instrument);
        rom.poke(fm_instrument, {0x02, 1, 0});  // FM: volume changes take patch 1, notes patch 0
        rom.poke(sound_address::note_codes + 0x3C, {0x35});
        rom.poke(sound_address::note_codes + 0x3E, {0x45});
        rom.poke(sound_address::note_codes + 46, {0xCA});
        rom.poke(sound_address::velocity_levels + 0x64, {200});
        rom.poke16(sound_address::pcm_pitch_tables + 2 * 5, pitch_table_5);
        for (int i = -4; i < 8; i++)
            rom.poke16(static_cast<uint16_t>(pitch_table_5 + 2 * i), static_cast<uint16_t>(0x0380 + 4 * i));
        rom.poke16(sound_address::bend_range_tables, bend_table_0);
        rom.poke(bend_table_0, {0, 3, 5});
        rom.poke16(sound_address::fm_patches, fm_patch_0);
        rom.poke16(sound_address::fm_patches + 2, fm_patch_1);
        for (uint16_t i = 0; i < 21; i++) {
            rom.poke(sound_address::fm_patch_registers + i, {static_cast<uint8_t>(0x30 + 4 * i)});
            rom.poke(fm_patch_0 + i, {static_cast<uint8_t>(i + 1)});
        }
        rom.poke(fm_patch_0 + 21, {0x10, 0x90, 0x20, 0x85});  // carriers, modulators (bit 7)
        rom.poke(fm_patch_1 + 21, {0x70, 0x80, 0x01, 0x02});
        rom.poke(sound_address::fm_level_registers, {0x40, 0x48, 0x44, 0x4C});
        rom.poke16(sound_address::fm_fnum_tables + 2 * 5, fnum_table_5);
        rom.poke16(fnum_table_5, 0x0234);
        rom.poke16(sound_address::drum_kits, kit_0);
        rom.poke(kit_0 + 3 * 42, {0x50, 9, 0x21});   // closed hi-hat
        rom.poke(kit_0 + 3 * 46, {0x51, 9, 0x22});   // open hi-hat
        rom.poke(kit_0 + 3 * 47, {0x52, 9, 255});    // no sound
        chip_write_recorder::pcm.clear();
        chip_write_recorder::fm.clear();
    }

    // A part: listens on a channel with an instrument and a level.
    static uint16_t part(int screen, uint32_t k, uint8_t channel, uint8_t instrument, uint8_t level,
                         uint8_t transpose = 0)
    {
        const uint16_t p = static_cast<uint16_t>((screen ? ram::parts_2 : ram::parts_1) + 10 * k);
        set_ram(p, 0x80);
        set_ram(p + 1, channel);
        set_ram(p + 2, level);
        set_ram(p + 3, instrument);
        set_ram(p + 4, transpose);
        set_ram(p + 6, 0x08);
        set_ram(p + 8, level);
        return p;
    }
    // A message into the screen's ring, handled at once.
    static void message(int screen, const bytes &m)
    {
        const uint16_t mailbox = screen ? ram::mailbox_2 : ram::mailbox_1;
        const uint16_t ring = screen ? ram::ring_2 : ram::ring_1;
        uint8_t w = ram(mailbox + mb::ring_write_index);
        for (uint8_t b : m)
            set_ram(static_cast<uint16_t>(ring + w++), b);
        set_ram(mailbox + mb::ring_write_index, w);
        set_ram(mailbox + mb::ring_count, static_cast<uint8_t>(ram(mailbox + mb::ring_count) + 1));
        if (screen)
            handle_midi_message_screen_2();
        else
            handle_midi_message_screen_1();
    }
    static uint16_t voice(uint32_t k) { return static_cast<uint16_t>(ram::voices + 9 * k); }
    // The PCM writes as (register, value) after a slot select, from the recorder.
    static std::vector<std::pair<int, int>> pcm_registers()
    {
        std::vector<std::pair<int, int>> out;
        int reg = -1;
        for (const chip_write &w : chip_write_recorder::pcm) {
            if (w.offset == 1)
                out.push_back({-1, w.value});  // select
            else if (w.offset == 2)
                reg = w.value;
            else if (w.offset == 0)
                out.push_back({reg, w.value});
        }
        return out;
    }
};

TEST(pcm_voices, a_melodic_note_on_writes_its_registers_in_order_on_each_screen)
{
    struct screen_case {
        int screen;
        uint8_t flags, low_bit, pan;
    };
    for (const screen_case c : {screen_case{0, 0x40, 0, 0x70}, screen_case{1, 0x48, 1, 0x90}}) {
        SCOPED_TRACE(c.screen);
        voices_fixture f;
        f.part(c.screen, 0, 2, 0, 130, 0);
        f.message(c.screen, {0x92, 0x3C, 0x64});
        // note 0x3C: code 0x35, the second key split (0x7F: sample 5, pitch offset 2, octave
        // offset 0x10); pitch word 0x0388; level 255 - (130 x 200 >> 8) = 154, bit 0 set
        const uint16_t v = f.voice(0);
        EXPECT_EQ(f.ram(v), c.flags);
        EXPECT_EQ(f.ram(v + 2), 0x35);
        EXPECT_EQ(f.ram(v + 3), 2);
        EXPECT_EQ(f.ram(v + 5), 200);
        EXPECT_EQ(f.ram(v + 6), 0);
        EXPECT_EQ(f.ram(ram::voice_order_count), 1);
        const std::vector<std::pair<int, int>> expected = {
            {-1, 0}, {3, 0x30 + 0x10 + 0x03}, {2, 0x88 | c.low_bit}, {1, 5}, {5, 155}, {0, c.pan}, {4, 0x80}};
        EXPECT_EQ(f.pcm_registers(), expected);
        EXPECT_EQ(f.word(ram::next_voice), f.voice(1));
    }
}

TEST(pcm_voices, note_offs_sustain_and_two_parts)
{
    voices_fixture f;
    f.part(0, 0, 2, 0, 130);
    f.part(0, 1, 2, 0, 100);  // a second part on the channel: two voices a note
    f.message(0, {0x92, 0x3C, 0x64});
    EXPECT_EQ(f.ram(f.voice(0)), 0x40);
    EXPECT_EQ(f.ram(f.voice(1)), 0x40);
    f.message(0, {0x92, 0x3C, 0x64});  // the same note again: two more voices
    EXPECT_EQ(f.ram(f.voice(3)), 0x40);
    f.message(0, {0x92, 0x3C, 0x00});  // velocity 0 is a note off
    // each part takes the first voice in use and not held: the one the first part marked
    EXPECT_EQ(f.ram(f.voice(0)), 0x41);
    EXPECT_EQ(f.ram(f.voice(1)), 0x40);
    stop_flagged_voices();
    EXPECT_EQ(f.ram(f.voice(0)), 0);
    EXPECT_EQ(f.ram(f.voice(0) + 3), 0);
    EXPECT_EQ(f.ram(ram::voice_order_count), 3);
    EXPECT_EQ(f.ram(f.voice(1) + 6), 0);  // orders above the released one moved down
    EXPECT_EQ(f.ram(f.voice(3) + 6), 2);
    f.message(0, {0x82, 0x3C, 0x7F});  // the second note off: the next two voices
    EXPECT_EQ(f.ram(f.voice(1)), 0x41);
    stop_flagged_voices();
    // the sustain pedal: note offs hold, pedal up releases the held voices of the channel
    f.message(0, {0xB2, 64, 127});
    f.message(0, {0x82, 0x3C, 0x7F});
    EXPECT_EQ(f.ram(f.voice(2)), 0x42);
    EXPECT_EQ(f.ram(f.voice(3)), 0x42);
    f.message(0, {0xB2, 64, 0});
    EXPECT_EQ(f.ram(f.voice(2)), 0x43);
    EXPECT_EQ(f.ram(f.voice(3)), 0x43);
    EXPECT_EQ(f.ram(ram::controllers_1 + 2), 0);
}

TEST(pcm_voices, a_release_the_timer_interrupt_asks_for_is_kept_by_a_held_note_off)
{
    voices_fixture f;
    f.part(0, 0, 2, 0, 130);
    f.message(0, {0x92, 0x3C, 0x64});
    f.message(0, {0xB2, 64, 127});  // the sustain pedal: a note off holds the voice
    // The timer's interrupt runs the drum scan, which asks for the release of a sounding drum
    // voice whose timeout runs out: voice 0 here, as a drum voice with 1 step left.
    const auto arm_scan = [&] {
        f.set_ram(f.voice(0), 0x50);
        f.set_ram(f.voice(0) + 4, 1);
        f.set_ram(ram::drum_scan_flags, 1);
        f.set_ram(ram::drum_scan_count, 2);
        f.set_ram(ram::drum_scan_pointer, static_cast<uint8_t>(f.voice(0) + 4));
        f.set_ram(ram::drum_scan_pointer + 1, static_cast<uint8_t>((f.voice(0) + 4) >> 8));
    };
    // timer A from now on, its interrupt unmasked and enabled
    const auto start_timer = [] {
        interrupts_off();
        zeb_z80_out(0x80, 0x27);
        zeb_z80_out(0x81, 0x15);
        zeb_z80_out(0xC1, 0);
        zeb_z80_out(0xD3, 0);
        interrupts_on();
    };
    // the timer's period in cycles: until the interrupt has stepped the sequencer's phase
    start_timer();
    const uint64_t from = z80.cycles;
    const uint8_t phase = f.ram(ram::sequencer_phase);
    while (f.ram(ram::sequencer_phase) == phase && z80.cycles - from < 1000000)
        z80_block(4, 1);
    const uint64_t period = z80.cycles - from;
    ASSERT_LT(period, 1000000u);
    // The note off starts ever nearer the interrupt, which lands in each of its blocks in turn:
    // whenever the scan ran, the release it asked for is there beside the hold.
    uint32_t scans = 0;
    for (uint64_t before = period; before > 0 && before + 3000 > period; before -= 5) {
        SCOPED_TRACE(before);
        arm_scan();
        start_timer();
        z80_cycles(static_cast<uint32_t>(before));
        f.message(0, {0x82, 0x3C, 0x7F});
        interrupts_off();
        const bool scanned = f.ram(ram::drum_scan_count) == 1;
        scans += scanned;
        ASSERT_EQ(f.ram(f.voice(0)), scanned ? 0x53 : 0x52);
    }
    EXPECT_GT(scans, 0u);
}

TEST(pcm_voices, pitch_bends_up_from_the_centre_and_down_below_it)
{
    struct bend_case {
        uint8_t l, m;
        int16_t bend;
    };
    const bend_case cases[] = {
        {0x00, 0x40, 0},   // 0x2000: distance 0 up
        {0x7F, 0x3F, -3},  // 0x1FFF: distance 1 down
        {0x20, 0x40, 3},   // 0x2020: distance 1 up
        {0x00, 0x00, -1},  // 0: distance 255 down, a = 0 there gives -1
    };
    for (const bend_case &c : cases) {
        SCOPED_TRACE(c.bend);
        voices_fixture f;
        f.part(0, 0, 2, 0, 130);
        f.message(0, {0x92, 0x3C, 0x64});
        chip_write_recorder::pcm.clear();
        f.message(0, {0xE2, c.l, c.m});
        EXPECT_EQ(static_cast<int16_t>(f.word(ram::bends_1 + 4)), c.bend);
        const uint16_t w = static_cast<uint16_t>(0x0380 + 4 * (2 + c.bend));
        const std::vector<std::pair<int, int>> expected = {{-1, 0}, {3, 0x40 + (w >> 8)}, {2, w & 0xFF}};
        EXPECT_EQ(f.pcm_registers(), expected);
    }
}

TEST(pcm_voices, controller_32_sets_its_own_screens_bank_bits)
{
    for (int screen : {0, 1}) {
        voices_fixture f;
        f.rom.poke16(sound_address::part_templates + 2, 0x6700);
        f.rom.poke(0x6700 + 80, {0x02});
        f.set_ram(ram::pcm_bank_copy, 0x2D);
        f.part(screen, 0, 2, 0, 130);
        f.message(screen, {0xB2, 32, 1});
        const uint8_t expected = screen ? (2 << 3) | 0x05 : 0x28 | 2;
        EXPECT_EQ(f.ram(ram::pcm_bank_copy), expected);
        EXPECT_EQ(zeb_board.pcm_bank, expected);
        EXPECT_EQ(f.ram(screen ? ram::parts_2 : ram::parts_1), 0);  // the template's parts, all zero
    }
}

TEST(pcm_voices, a_25th_note_takes_the_oldest_voice_unless_only_channel_drums_sound)
{
    voices_fixture f;
    f.part(0, 0, 2, 0, 130);
    for (int i = 0; i < 24; i++)
        f.message(0, {0x92, 0x3C, 0x64});
    EXPECT_EQ(f.ram(ram::voice_order_count), 24);
    chip_write_recorder::pcm.clear();
    f.message(0, {0x92, 0x3E, 0x64});
    EXPECT_EQ(f.ram(f.voice(0) + 2), 0x45);  // order 0 re-programmed without a key off
    EXPECT_EQ(f.ram(f.voice(0) + 6), 23);
    EXPECT_EQ(f.ram(f.voice(1) + 6), 0);
    EXPECT_EQ(f.pcm_registers().front(), (std::pair<int, int>{-1, 0}));
    EXPECT_NE(f.pcm_registers()[1].first, 4);

    voices_fixture d;
    d.part(0, 0, 3, 240, 130);  // drum kit 0 on channel 4
    for (int i = 0; i < 24; i++)
        d.message(0, {0x93, 42, 0x64});
    EXPECT_EQ(d.ram(d.voice(5)), 0x50);
    EXPECT_EQ(d.ram(d.voice(5) + 6), 255);
    EXPECT_EQ(d.ram(ram::voice_order_count), 0);
    chip_write_recorder::pcm.clear();
    d.message(0, {0x93, 46, 0x64});
    EXPECT_TRUE(chip_write_recorder::pcm.empty());  // dropped
}

TEST(pcm_voices, a_closed_hi_hat_on_channel_16_cuts_the_open_one)
{
    voices_fixture f;
    f.part(0, 0, 15, 240, 130);
    f.message(0, {0x9F, 46, 0x64});
    EXPECT_EQ(f.ram(f.voice(0)), 0x50);
    EXPECT_EQ(f.ram(f.voice(0) + 2), 0xCA);
    EXPECT_EQ(f.ram(f.voice(0) + 4), 9);
    EXPECT_EQ(f.ram(f.voice(0) + 6), 0);  // channel 16's drums are counted
    f.message(0, {0x9F, 47, 0x64});       // sample 255: nothing
    EXPECT_EQ(f.ram(f.voice(1)), 0);
    f.message(0, {0x9F, 42, 0x64});
    EXPECT_EQ(f.ram(f.voice(0)), 0x51);
    EXPECT_EQ(f.ram(f.voice(1)), 0x50);
}

TEST(fm_voices, a_note_on_writes_frequency_patch_levels_side_and_key)
{
    voices_fixture f;
    f.part(0, 0, 2, 1, 255);
    f.set_ram(ram::controllers_1 + 2, 0x83);  // sustain bit and modulation depth 3
    f.message(0, {0x92, 0x3C, 0x64});
    const uint16_t v = ram::fm_voices;
    EXPECT_EQ(f.ram(v), 0x40);
    EXPECT_EQ(f.ram(v + 2), 0x35);
    // attenuation (NOT (255 x 200)) >> 9 = NOT 0xC738 >> 9 = 0x38C7 >> 9 = 28
    std::vector<fm_write> expected = {{0, 0xA4, (3 * 8) + 0x02}, {0, 0xA0, 0x34}};
    for (uint8_t i = 0; i < 21; i++)
        expected.push_back({0, static_cast<uint8_t>(0x30 + 4 * i), static_cast<uint8_t>(i + 1)});
    expected.insert(expected.end(), {{0, 0x40, 0x10 + 28}, {0, 0x48, 0x90}, {0, 0x44, 0x20 + 28}, {0, 0x4C, 0x85},
                                     {0, 0xB4, 0x43}, {0, 0x28, 0xF0}});
    EXPECT_EQ(chip_write_recorder::fm_registers(), expected);
}

TEST(fm_voices, six_at_most_a_note_off_frees_at_once_and_volume_rewrites_carriers)
{
    voices_fixture f;
    f.part(0, 0, 2, 1, 255);
    for (int i = 0; i < 6; i++)
        f.message(0, {0x92, 0x3C, 0x64});
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(f.ram(ram::fm_voices + 9 * k), 0x40);
    chip_write_recorder::fm.clear();
    f.message(0, {0x92, 0x3C, 0x64});  // a seventh: silent
    EXPECT_TRUE(chip_write_recorder::fm.empty());
    f.message(0, {0x82, 0x3C, 0x7F});
    EXPECT_EQ(f.ram(ram::fm_voices), 0);
    EXPECT_EQ(chip_write_recorder::fm_registers(), (std::vector<fm_write>{{0, 0x28, 0x00}}));
    f.message(0, {0x92, 0x3C, 0x64});  // the freed channel at once
    EXPECT_EQ(f.ram(ram::fm_voices), 0x40);
    // controllers 80, 81 and 123 leave FM voices alone
    f.message(0, {0xB2, 80, 0});
    f.message(0, {0xB2, 123, 0});
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(f.ram(ram::fm_voices + 9 * k), 0x40);
    // volume 100: level 201; attenuation (NOT (201 x 200)) >> 9 = 49; patch 1's carriers only
    chip_write_recorder::fm.clear();
    f.message(0, {0xB2, 7, 100});
    const std::vector<fm_write> w = chip_write_recorder::fm_registers();
    ASSERT_EQ(w.size(), 6u * 3);
    EXPECT_EQ(w[0], (fm_write{0, 0x40, 0x70 + 49}));
    EXPECT_EQ(w[1], (fm_write{0, 0x44, 0x01 + 49}));
    EXPECT_EQ(w[2], (fm_write{0, 0x4C, 0x02 + 49}));
    EXPECT_EQ(w[17], (fm_write{1, 0x4E, 0x02 + 49}));  // channel 6: the second half's third
}

TEST(engine_sounds, an_engine_starts_follows_and_keys_off_with_value_0)
{
    voices_fixture f;
    f.rom.poke(sound_address::engine_levels + 1, {0x40});
    f.rom.poke16(sound_address::engine_pitches + 2, 0x1234);
    const uint16_t m = ram::mailbox_1;
    f.set_ram(m + mb::engine_sample, 7);
    f.set_ram(m + mb::engine_level_offset, 0x10);
    f.set_ram(m + mb::engine_value, 1);
    f.set_ram(m + mb::engine_request, 0xA0);
    update_engine_screen_1();
    const std::vector<std::pair<int, int>> start = {{-1, 29}, {0, 0x70}, {4, 0x80}, {2, 0}, {1, 7},
                                                    {2, 0x34}, {3, 0x12}, {5, 0x30}, {6, f.pcm_registers()[8].second},
                                                    {10, 1}};
    EXPECT_EQ(f.pcm_registers(), start);
    EXPECT_EQ(f.ram(m + mb::engine_request), 0);
    EXPECT_EQ(f.ram(m + mb::engine_keyed), 0x80);
    chip_write_recorder::pcm.clear();
    f.set_ram(m + mb::engine_value, 0);
    f.set_ram(m + mb::engine_request, 0x20);
    update_engine_screen_1();
    EXPECT_EQ(f.pcm_registers(), (std::vector<std::pair<int, int>>{{-1, 29}, {4, 0}}));
    EXPECT_EQ(f.ram(m + mb::engine_request), 0);
    EXPECT_EQ(f.ram(m + mb::engine_keyed), 0);
    // off already: the request bits stay
    f.set_ram(m + mb::engine_request, 0x20);
    update_engine_screen_1();
    EXPECT_EQ(f.ram(m + mb::engine_request), 0x20);
}

TEST(engine_sounds, a_repeated_tyre_code_renews_one_noise_and_length_0_stops_at_once)
{
    voices_fixture f;
    f.rom.poke(sound_address::tyre_noises, {0x11, 0x22, 0x33, 3});
    f.rom.poke(sound_address::tyre_noises + 4, {0x12, 0x23, 0x34, 0});
    const uint16_t m = ram::mailbox_2;
    f.set_ram(m + mb::tyre_code, 1);
    update_tyre_noise_screen_2();
    EXPECT_EQ(f.pcm_registers(), (std::vector<std::pair<int, int>>{{-1, 28}, {1, 0x11}, {5, 0x33}, {0, 0x90}, {3, 0x22}, {4, 0x80}}));
    EXPECT_EQ(f.ram(m + mb::tyre_passes), 3);
    update_tyre_noise_screen_2();
    EXPECT_EQ(f.ram(m + mb::tyre_passes), 2);
    chip_write_recorder::pcm.clear();
    f.set_ram(m + mb::tyre_code, 65);  // above 64: wraps onto the first record
    update_tyre_noise_screen_2();
    EXPECT_TRUE(chip_write_recorder::pcm.empty());  // the same sample: it goes on
    EXPECT_EQ(f.ram(m + mb::tyre_passes), 3);
    for (int i = 0; i < 3; i++)
        update_tyre_noise_screen_2();
    EXPECT_TRUE(chip_write_recorder::pcm.empty());
    update_tyre_noise_screen_2();
    EXPECT_EQ(f.pcm_registers(), (std::vector<std::pair<int, int>>{{-1, 28}, {4, 0}}));
    EXPECT_EQ(f.ram(m + mb::tyre_stopped), 255);
    EXPECT_EQ(f.ram(m + mb::tyre_sample), 0);
    // length 0 stops at the first pass without a code
    chip_write_recorder::pcm.clear();
    f.set_ram(m + mb::tyre_code, 2);
    update_tyre_noise_screen_2();
    update_tyre_noise_screen_2();
    EXPECT_EQ(f.pcm_registers().back(), (std::pair<int, int>{4, 0}));
}

TEST(engine_sounds, the_sweep_drives_screen_1s_engine_when_switched_on)
{
    voices_fixture f;
    f.rom.poke(0x3B5E, {0x21, 0x22, 0x00});
    f.set_ram(0xE780, 1);
    engine_sweep_tick();  // pointer 0: direction 0 reads from 1... the turn sets it first
    f.set_ram(0xE784, 0x5D);
    f.set_ram(0xE785, 0x3B);
    f.set_ram(0xE786, 0);
    f.set_ram(0xE781, 0);
    engine_sweep_tick();
    EXPECT_EQ(f.ram(ram::mailbox_1 + mb::engine_value), 0x21);
    EXPECT_EQ(f.ram(ram::mailbox_1 + mb::engine_request), 0x20);
    EXPECT_EQ(f.ram(0xE781), 64);
    for (int i = 0; i < 64; i++)
        engine_sweep_tick();
    EXPECT_EQ(f.ram(ram::mailbox_1 + mb::engine_value), 0x21);
    engine_sweep_tick();
    EXPECT_EQ(f.ram(ram::mailbox_1 + mb::engine_value), 0x22);
    for (int i = 0; i < 65; i++)
        engine_sweep_tick();
    // the 0 after them turns the sweep round, to read backward from 0x3DC4
    EXPECT_EQ(f.word(0xE784), 0x3DC5);
    EXPECT_EQ(f.ram(0xE786), 0xFF);
}

TEST(pcm_voices, modulation_music_volume_and_the_release_controllers)
{
    voices_fixture f;
    f.part(0, 0, 2, 0, 130);
    f.part(0, 1, 3, 1, 255);      // FM on channel 4
    f.part(0, 9, 5, 240, 130);    // drums on channel 6
    f.message(0, {0x92, 0x3C, 0x64});
    f.message(0, {0x93, 0x3C, 0x64});
    f.message(0, {0x95, 42, 0x64});
    EXPECT_EQ(f.ram(f.voice(1)), 0x50);
    // modulation depth 5 on the PCM voice: register 6 = part +6 | 5
    chip_write_recorder::pcm.clear();
    f.message(0, {0xB2, 1, 0x50});
    EXPECT_EQ(f.pcm_registers(), (std::vector<std::pair<int, int>>{{-1, 0}, {6, 0x08 | 5}}));
    EXPECT_EQ(f.ram(ram::controllers_1 + 2), 5);
    chip_write_recorder::pcm.clear();
    f.message(0, {0xB2, 1, 0x5F});  // the same depth: nothing
    EXPECT_TRUE(chip_write_recorder::pcm.empty());
    // and on the FM voice: register 0xB4 of its channel with screen 1's side
    chip_write_recorder::fm.clear();
    f.message(0, {0xB3, 1, 0x30});
    EXPECT_EQ(chip_write_recorder::fm_registers(), (std::vector<fm_write>{{0, 0xB4, 0x43}}));
    // music volume 64: 129, and the music parts' levels and voices follow it
    chip_write_recorder::pcm.clear();
    f.message(0, {0xB2, 16, 64});
    EXPECT_EQ(f.ram(ram::music_volume_1), 129);
    EXPECT_EQ(f.ram(ram::parts_1 + 8), 66);  // 129 x 130 = 16,770: 65 + 1
    EXPECT_EQ(f.pcm_registers().back(), (std::pair<int, int>{5, (255 - (66 * 200 >> 8)) & 0xFE}));
    // 80 with 126 keeps the drums of channels 1-15; 81 and 123 act on their channel only
    f.message(0, {0xB2, 80, 126});
    EXPECT_EQ(f.ram(f.voice(0)), 0x41);
    EXPECT_EQ(f.ram(f.voice(1)), 0x50);
    EXPECT_EQ(f.ram(ram::fm_voices), 0x40);
    EXPECT_EQ(f.ram(ram::controllers_1 + 2), 0);
    f.message(0, {0xB5, 123, 0});
    EXPECT_EQ(f.ram(f.voice(1)), 0x51);
    stop_flagged_voices();
    // the channel drum was never counted: the count is back to 0 with the melodic voice gone
    EXPECT_EQ(f.ram(ram::voice_order_count), 0);
    f.message(0, {0x92, 0x3E, 0x64});
    f.message(0, {0xB2, 81, 0x3C});  // note code 0x35: not this voice's 0x45
    EXPECT_EQ(f.ram(f.voice(2)), 0x40);
    f.message(0, {0xB2, 81, 0x3E});
    EXPECT_EQ(f.ram(f.voice(2)), 0x41);
    EXPECT_EQ(f.ram(ram::fm_voices), 0x40);
}

TEST(pcm_voices, the_key_split_search_stops_after_64_entries)
{
    voices_fixture f;
    f.rom.poke16(sound_address::instruments + 4, 0x6800);
    f.rom.poke(0x6800, {0x00});
    for (int i = 0; i < 64; i++)
        f.rom.poke(0x6801 + 4 * i, {0x10, 1, 0, 0});
    f.rom.poke(0x6801 + 4 * 64, {0x7F, 2, 0, 0});  // past the bound
    f.part(0, 0, 2, 2, 130);
    f.message(0, {0x92, 0x3C, 0x64});
    EXPECT_EQ(f.ram(f.voice(0)), 0);
    EXPECT_TRUE(chip_write_recorder::pcm.empty());
    f.rom.poke(0x6801 + 4 * 63, {0x3C, 3, 0, 0});  // the 64th reaches the note
    f.message(0, {0x92, 0x3C, 0x64});
    EXPECT_EQ(f.ram(f.voice(0)), 0x40);
}

TEST(pcm_voices, a_transposed_note_above_179_reads_a_velocity_level_as_its_code)
{
    voices_fixture f;
    f.rom.poke(sound_address::velocity_levels + 1, {0x25});  // note_codes + 181
    f.rom.poke(pcm_instrument + 9, {0xFF, 5, 0, 0});         // a key split up to 255
    f.part(0, 0, 2, 0, 130, 0x79);
    f.message(0, {0x92, 0x3C, 0x64});  // 0x3C + 0x79 = 181
    EXPECT_EQ(f.ram(f.voice(0) + 2), 0x25);
}

TEST(engine_sounds, a_pitch_word_with_bit_15_takes_the_refresh_register_as_jitter)
{
    voices_fixture f;
    // the pitches (register 3 << 8 | register 2) of eight updates at different refresh values
    auto pitches_of = [&](uint16_t word) {
        f.rom.poke16(sound_address::engine_pitches + 2 * 9, word);
        std::set<int> pitches;
        for (int i = 0; i < 8; i++) {
            chip_write_recorder::pcm.clear();
            z80.instructions = static_cast<uint32_t>(37 * i);
            set_engine_pitch(9, 0);
            const auto regs = voices_fixture::pcm_registers();
            pitches.insert(regs[0].second | regs[1].second << 8);
            EXPECT_EQ(regs[0].second & 3, 0);
        }
        return pitches;
    };
    EXPECT_GT(pitches_of(0x8400).size(), 1u);
    EXPECT_EQ(pitches_of(0x0400), std::set<int>{0x0400});  // without bit 15: always the same
}

}  // namespace
