// Sound commands and the sequencer: starting sounds on the players, the sequence format as
// the players read it, song lists, fades, the four phases and the bounds of a tick.
#include "asset_system/sound_tables.h"
#include "sound_program/midi_voices.h"
#include "sound_program/sequencer.h"
#include "support/sound_program_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

namespace ram = sound_ram;
namespace mb = sound_mailbox_field;
namespace pl = sequence_player_field;
using bytes = std::vector<uint8_t>;

struct sequencer_fixture : sound_program_fixture {
    uint16_t next_record = 0x6000;

    sequencer_fixture()
    {
        start();
        interrupts_off();  // the tests run the phases themselves
        // the song-list command table: jump, the two choices, clear player, clear screen, other
        const uint16_t codes[16] = {0x3FCC, 0x3FD4, 0x3FDD, 0x3FE6, 0x3FF7, 0x1234};
        for (int i = 0; i < 16; i++)
            rom.poke16(0x401E + 2 * i, codes[i]);
    }

    // Game data at the next free ROM address; its address.
    uint16_t data(const bytes &b)
    {
        const uint16_t at = next_record;
        rom.poke(at, b);
        next_record = static_cast<uint16_t>(next_record + b.size() + 16);
        return at;
    }
    // A sound command record for a code.
    uint16_t command(uint8_t code, const bytes &record)
    {
        const uint16_t at = data(record);
        rom.poke16(sound_address::sound_commands + 2 * code, at);
        return at;
    }
    // A song record {unused, bank, sequence address}.
    void song(uint8_t number, uint8_t bank, uint16_t address)
    {
        rom.poke16(sound_address::songs + 2 * number, data({0, bank, static_cast<uint8_t>(address), static_cast<uint8_t>(address >> 8)}));
    }
    void request(int screen, uint8_t code)
    {
        set_ram(screen ? ram::mailbox_2 : ram::mailbox_1, code);
        poll_sound_commands();
    }
    // One tick of every player: the four phases.
    static void tick(int n = 1)
    {
        for (int i = 0; i < 4 * n; i++)
            sequence_tick();
    }
    static bytes ring(int screen, uint32_t n)
    {
        bytes out;
        for (uint32_t i = 0; i < n; i++)
            out.push_back(ram(static_cast<uint16_t>((screen ? ram::ring_2 : ram::ring_1) + i)));
        return out;
    }
    static uint8_t count(int screen) { return ram((screen ? ram::mailbox_2 : ram::mailbox_1) + mb::ring_count); }
    static uint8_t write_index(int screen) { return ram((screen ? ram::mailbox_2 : ram::mailbox_1) + mb::ring_write_index); }
};

TEST(poll_sound_commands, with_no_code_costs_31_31_and_10)
{
    sequencer_fixture f;
    const uint64_t c = z80.cycles;
    const uint32_t i = z80.instructions;
    poll_sound_commands();
    EXPECT_EQ(z80.cycles - c, 72u);
    EXPECT_EQ(z80.instructions - i, 9u);
}

TEST(poll_sound_commands, takes_and_clears_each_screens_code_onto_its_own_players)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0xFF, 0x2F, 0x00});
    f.command(2, {0x85, 0x9A, 0x3C, 0x64, 0x10});
    f.set_ram(ram::mailbox_1, 1);
    f.set_ram(ram::mailbox_2, 2);
    poll_sound_commands();
    EXPECT_EQ(f.ram(ram::mailbox_1), 0);
    EXPECT_EQ(f.ram(ram::mailbox_2), 0);
    EXPECT_EQ(f.ram(0xE900), 0x80);
    EXPECT_EQ(f.ram(0xF300), 0x85);  // h 0x80-0xBF: screen 2's effect player 2
}

TEST(sequencer, the_one_track_example_as_a_music_command)
{
    sequencer_fixture f;
    const uint16_t r = f.command(1, {0x40, 0x90, 0x3C, 0x64, 0x60, 0x80, 0xBC, 0x90, 0x3E, 0x64, 0x60, 0xFF, 0x2F, 0x00});
    f.request(0, 1);
    EXPECT_EQ(f.ram(0xE900), 0x80);
    EXPECT_EQ(f.word(0xE902), r + 1);
    EXPECT_EQ(f.ram(0xE907), 1);
    // the first interrupt after reset runs screen 2's effect players and the phase becomes 4
    sequence_tick();
    EXPECT_EQ(f.ram(ram::sequencer_phase), 4);
    sequence_tick();
    sequence_tick();
    EXPECT_EQ(f.count(0), 0);
    sequence_tick();  // the fourth: screen 1's music player
    EXPECT_EQ(f.ring(0, 3), (bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(f.count(0), 1);
    EXPECT_EQ(f.write_index(0), 3);
    f.tick(95);
    EXPECT_EQ(f.count(0), 1);
    f.tick();  // 96 ticks on: note off with 127 supplied, and the next note at once
    EXPECT_EQ(f.ring(0, 9), (bytes{0x90, 0x3C, 0x64, 0x80, 0x3C, 0x7F, 0x90, 0x3E, 0x64}));
    EXPECT_EQ(f.count(0), 3);
    EXPECT_EQ(f.write_index(0), 9);
    f.tick(95);
    EXPECT_EQ(f.ram(0xE900), 0x80);
    f.tick();
    EXPECT_EQ(f.ram(0xE900), 0);
    EXPECT_EQ(f.count(0), 3);
}

TEST(sequencer, a_message_the_interrupt_writes_while_the_main_loop_takes_one_still_waits)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0x90, 0x3C, 0x64, 0x60, 0xFF, 0x2F, 0x00});  // a note on at the first tick
    f.request(0, 1);
    // one note off waits in screen 1's ring
    const bytes waiting = {0x80, 0x3C, 0x40};
    for (uint8_t i = 0; i < waiting.size(); i++)
        f.set_ram(ram::ring_1 + i, waiting[i]);
    f.set_ram(ram::mailbox_1 + mb::ring_write_index, 3);
    f.set_ram(ram::mailbox_1 + mb::ring_count, 1);
    f.set_ram(ram::sequencer_phase, 2);  // the next interrupt runs screen 1's music player
    // the interrupt is due, taken at the first block that may take it: the one after the
    // count was read and found non-zero
    interrupts_on_after_block();
    z80.interrupt_line = 1;
    handle_midi_message_screen_1();
    EXPECT_EQ(z80.interrupt_line, 0);  // it was taken
    EXPECT_EQ(f.ring(0, 6), (bytes{0x80, 0x3C, 0x40, 0x90, 0x3C, 0x64}));
    EXPECT_EQ(f.ram(ram::ring_read_index_1), 2);  // the note off read
    EXPECT_EQ(f.count(0), 1);                     // the note on the interrupt wrote still waits
}

TEST(sequencer, two_byte_deltas_wait_their_ticks)
{
    struct delta_case {
        uint8_t d, e;
        uint32_t ticks;
    };
    const delta_case cases[] = {
        {0x81, 0x05, 133},      // 0 x 256 + (128 | 5)
        {0xFF, 0x7F, 16383},    // 63 x 256 + 255
        {0x80, 0x00, 65536},    // a counter of 0 runs through all 65,536 values
        {0x07, 0x00, 7},        // one byte
    };
    for (const delta_case &c : cases) {
        SCOPED_TRACE(c.ticks);
        sequencer_fixture f;
        bytes seq = {0x40, 0x90, 0x3C, 0x64};
        if (c.d & 0x80)
            seq.insert(seq.end(), {c.d, c.e});
        else
            seq.push_back(c.d);
        seq.insert(seq.end(), {0x90, 0x3E, 0x64, 0x60});
        f.command(1, seq);
        f.request(0, 1);
        const uint16_t ring = static_cast<uint16_t>(ram::ring_1);
        uint16_t pos = step_player(ring, 0xE900, ram::mailbox_1);
        EXPECT_EQ(f.count(0), 1);
        uint32_t waited = 0;
        while (f.count(0) == 1 && waited < 70000) {
            pos = step_player(pos, 0xE900, ram::mailbox_1);
            waited++;
        }
        EXPECT_EQ(waited, c.ticks);
        EXPECT_EQ(f.ring(0, 6), (bytes{0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64}));
    }
}

TEST(sequencer, zero_delta_events_are_read_to_the_end_in_one_tick)
{
    sequencer_fixture f;
    // no-delta mark on a last data byte, a zero delta, running status, a program change
    f.command(1, {0x40, 0x90, 0x3C, 0xE4, 0x90, 0x3E, 0x64, 0x00, 0x40, 0x50, 0x00, 0xC3, 0x85, 0xFF, 0x2F, 0x00});
    f.request(0, 1);
    f.tick();
    EXPECT_EQ(f.ring(0, 11), (bytes{0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64, 0x90, 0x40, 0x50, 0xC3, 0x05}));
    EXPECT_EQ(f.count(0), 4);
    EXPECT_EQ(f.ram(0xE900), 0);
    EXPECT_EQ(f.ram(0xE914), 0xFF);  // the last status read
}

TEST(sequencer, meta_and_system_events_add_no_message)
{
    sequencer_fixture f;
    f.command(1, {0x40,
                  0xFF, 0x51, 0x01, 0x90, 0x00,              // tempo with bit 7: stored negated, bit 7 set
                  0xFF, 0x03, 0x02, 0x41, 0x42, 0x00,        // a named meta: its length skipped
                  0xF7, 0x03, 0x01, 0x02, 0x00,              // L - 1 bytes
                  0xF0, 0x11, 0x22, 0xF7, 0x00,              // up to and including 0xF7
                  0xB1, 0x07, 0x33, 0x00,
                  0xF4, 0x90, 0x3C, 0x64, 0x00});            // an undefined status ends it
    f.request(0, 1);
    f.tick();
    EXPECT_EQ(f.ring(0, 3), (bytes{0xB1, 0x07, 0x33}));
    EXPECT_EQ(f.count(0), 1);
    EXPECT_EQ(f.ram(0xE90A), 0xF0);  // -0x90 = 0x70, with bit 7
    EXPECT_EQ(f.ram(0xE900), 0);
}

TEST(sequencer, a_full_ring_skips_its_screens_phases_which_are_lost)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0x90, 0x3C, 0x64, 0x01, 0x90, 0x3D, 0x64, 0x01, 0x90, 0x3E, 0x64, 0x01, 0xFF, 0x2F});
    f.request(0, 1);
    f.set_ram(ram::mailbox_1 + mb::ring_count, 64);
    f.tick(3);
    EXPECT_EQ(f.write_index(0), 0);
    EXPECT_EQ(f.ram(0xE907), 1);  // not counted down either
    f.set_ram(ram::mailbox_1 + mb::ring_count, 63);
    f.tick();
    EXPECT_EQ(f.ring(0, 3), (bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(f.count(0), 64);
    f.tick(2);  // full again: nothing more until the reader drains it
    EXPECT_EQ(f.write_index(0), 3);
    f.set_ram(ram::mailbox_1 + mb::ring_count, 0);
    f.tick();
    EXPECT_EQ(f.write_index(0), 6);
}

TEST(sequencer, priorities_on_the_effect_players)
{
    sequencer_fixture f;
    f.command(1, {0x85, 0x90, 0x3C, 0x64, 0x60});
    f.command(2, {0x83, 0x90, 0x3D, 0x64, 0x60});
    const uint16_t five_again = f.command(3, {0xB5, 0x90, 0x3E, 0x64, 0x60});
    const uint16_t channel_10 = f.command(4, {0xC2, 0x9A, 0x3F, 0x64, 0x60});
    f.request(0, 1);
    EXPECT_EQ(f.ram(0xEB00), 0x85);  // effect player 2
    f.set_ram(0xEB20, 0x77);         // inside the bytes a new sound clears
    f.request(0, 2);
    EXPECT_EQ(f.ram(0xEB00), 0x85);  // 3 is below 5: nothing
    EXPECT_EQ(f.ram(0xEB20), 0x77);
    f.request(0, 3);
    EXPECT_EQ(f.ram(0xEB00), 0x85);
    EXPECT_EQ(f.word(0xEB02), five_again + 1);
    EXPECT_EQ(f.ram(0xEB20), 0);
    EXPECT_EQ(f.ram(0xEB07), 1);
    f.request(1, 4);  // channel 10: effect player 3 of screen 2
    EXPECT_EQ(f.ram(0xF400), 0x82);
    EXPECT_EQ(f.word(0xF402), channel_10 + 1);
}

TEST(sequencer, a_channel_command_outside_the_effect_players_starts_nothing)
{
    for (const uint8_t status : {0x93, 0x97, 0x9F}) {
        SCOPED_TRACE(static_cast<int>(status));
        sequencer_fixture f;
        f.command(1, {0xC5, status, 0x3C, 0x64, 0x60});
        f.set_ram(ram::mailbox_1, 1);
        uint8_t before[zeb_sound_ram_size];
        std::memcpy(before, zeb_board.sound_ram, sizeof before);
        poll_sound_commands();
        f.set_ram(ram::mailbox_1, 1);  // the code byte is the only change
        EXPECT_EQ(std::memcmp(before, zeb_board.sound_ram, sizeof before), 0);
    }
}

TEST(sequencer, music_commands_keep_the_rest_of_the_player)
{
    sequencer_fixture f;
    f.set_ram(0xE900, 0x20);
    f.set_ram(0xE906, 0x12);
    f.set_ram(0xE918, 9);
    f.set_ram(0xE920, 0x34);
    const uint16_t r = f.command(1, {0x41, 0x90, 0x3C, 0x64, 0x60});
    f.request(0, 1);
    EXPECT_EQ(f.ram(0xE900), 0xA0);
    EXPECT_EQ(f.ram(0xE906), 0x12);
    EXPECT_EQ(f.ram(0xE907), 1);
    EXPECT_EQ(f.ram(0xE918), 9);
    EXPECT_EQ(f.ram(0xE920), 0x34);
    EXPECT_EQ(f.word(0xE902), r + 1);
    // a banked sequence: the bank byte and the address from the record
    f.command(2, {0x21, 0x05, 0x10, 0xA2});
    f.request(0, 2);
    EXPECT_EQ(f.ram(0xE91B), 5);
    EXPECT_EQ(f.word(0xE902), 0xA210);
    EXPECT_EQ(f.ram(0xE906), 0x12);
}

TEST(sequencer, reading_across_the_windows_end_goes_on_in_the_next_bank)
{
    sequencer_fixture f;
    f.rom.poke(6 * 0x2000 + 0x1FFE, {0x90, 0x3C});
    f.rom.poke(7 * 0x2000, {0x64, 0x05});
    f.command(1, {0x20, 0x06, 0xFE, 0xBF});
    f.request(0, 1);
    f.tick();
    EXPECT_EQ(f.ring(0, 3), (bytes{0x90, 0x3C, 0x64}));
    EXPECT_EQ(f.ram(0xE91B), 7);
    EXPECT_EQ(zeb_board.sound_rom_bank, 7);
    EXPECT_EQ(f.word(0xE902), 0xA002);
    EXPECT_EQ(f.ram(0xE907), 5);
}

TEST(sequencer, a_song_list_plays_its_songs_without_a_gap_then_stops)
{
    sequencer_fixture f;
    f.song(3, 0, f.data({0x90, 0x3C, 0x64, 0x05, 0xFF, 0x2F, 0x00}));
    f.song(4, 0, f.data({0x90, 0x3E, 0x64, 0x05, 0xFF, 0x2F, 0x00}));
    f.command(1, {0x00, 0x03, 0x04, 0x00});
    f.request(0, 1);
    EXPECT_EQ(f.ram(0xE900), 0xA0);
    f.tick();
    EXPECT_EQ(f.count(0), 1);
    f.tick(4);
    EXPECT_EQ(f.count(0), 1);
    f.tick();  // song 3 ends and song 4 starts in the same tick
    EXPECT_EQ(f.ring(0, 6), (bytes{0x90, 0x3C, 0x64, 0x90, 0x3E, 0x64}));
    EXPECT_EQ(f.ram(0xE900), 0xA0);
    f.tick(5);
    EXPECT_EQ(f.ram(0xE900), 0);
    EXPECT_EQ(f.count(0), 2);
}

TEST(sequencer, song_list_commands)
{
    struct list_case {
        const char *name;
        uint8_t command;
        uint8_t choice_1, choice_2;
        uint8_t expected_song;  // 0: the player stops
    };
    const list_case cases[] = {
        {"jump", 0xF0, 0, 0, 5},
        {"first choice", 0xF1, 0x0B, 0, 0x93},
        {"second choice", 0xF2, 0, 0x06, 0x96},
        {"clear player", 0xF3, 0, 0, 0},
        {"clear screen", 0xF4, 0, 0, 0},
        {"other: its low nibble", 0xF5, 0, 0, 5},
    };
    for (const list_case &c : cases) {
        SCOPED_TRACE(c.name);
        sequencer_fixture f;
        const uint16_t empty = f.data({0xFF, 0x2F, 0x00});
        const uint16_t marked = f.data({0x90, 0x3C, 0x64, 0x60});
        f.song(1, 0, empty);
        f.song(c.expected_song, 0, marked);
        const uint16_t target = f.data({0x05, 0x00});
        f.command(1, {0x00, 0x01, c.command, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8), 0x00});
        f.set_ram(ram::mailbox_1 + mb::song_choice_1, c.choice_1);
        f.set_ram(ram::mailbox_1 + mb::song_choice_2, c.choice_2);
        f.set_ram(0xEA40, 0x11);  // effect player 1, past the bytes a player clear reaches
        f.set_ram(0xE940, 0x22);
        f.request(0, 1);
        f.tick();
        if (c.expected_song) {
            EXPECT_EQ(f.ram(0xE900), 0xA0);
            EXPECT_EQ(f.word(0xE902), marked + 4);
            EXPECT_EQ(f.ring(0, 3), (bytes{0x90, 0x3C, 0x64}));
        } else {
            EXPECT_EQ(f.ram(0xE900), 0);
            EXPECT_EQ(f.count(0), 0);
        }
        const bool screen_cleared = c.command == 0xF4;
        EXPECT_EQ(f.ram(0xEA40), screen_cleared ? 0 : 0x11);
        EXPECT_EQ(f.ram(0xE940), screen_cleared ? 0 : 0x22);
    }
}

TEST(sequencer, a_jump_continues_the_list_after_the_byte_it_lands_on)
{
    sequencer_fixture f;
    f.song(1, 0, f.data({0xFF, 0x2F, 0x00}));
    const uint16_t target = f.data({0x01, 0x00});
    f.command(1, {0x00, 0x01, 0xF0, static_cast<uint8_t>(target), static_cast<uint8_t>(target >> 8)});
    f.request(0, 1);
    f.tick();
    // song 1 ended, the jump took song 1 again from the target, which ended, then the 0 after it
    EXPECT_EQ(f.ram(0xE900), 0);
    EXPECT_EQ(f.word(0xE920), target + 1);
}

TEST(sequencer, a_music_fade_from_volume_0_sends_255_first_and_ends_with_two_controllers)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0xB0, 0x10, 0x80 | 0x00, 0x90, 0x3C, 0x64, 0x7F});  // music volume 0
    f.request(0, 1);
    f.tick();
    EXPECT_EQ(f.ring(0, 6), (bytes{0xB0, 0x10, 0x00, 0x90, 0x3C, 0x64}));
    EXPECT_EQ(f.ram(0xE915), 0);
    f.set_ram(0xE918, 1);  // fade speed
    f.tick();
    EXPECT_EQ(f.ring(0, 9), (bytes{0xB0, 0x10, 0x00, 0x90, 0x3C, 0x64, 0xBE, 0x10, 0xFF}));
    EXPECT_EQ(f.ram(0xE915), 255);
    EXPECT_EQ(f.ram(0xE919), 1);
    f.tick();  // the countdown
    EXPECT_EQ(f.write_index(0), 9);
    f.tick();
    EXPECT_EQ(f.ring(0, 12).back(), 0xFE);
    // the last step, from volume 1
    f.set_ram(0xE915, 1);
    f.set_ram(0xE919, 0);
    const uint8_t at = f.write_index(0);
    f.tick();
    bytes end;
    for (int i = 0; i < 6; i++)
        end.push_back(f.ram(static_cast<uint16_t>(ram::ring_1 + at + i)));
    EXPECT_EQ(end, (bytes{0xBE, 0x50, 0x7E, 0xBE, 0x79, 0x00}));
    EXPECT_EQ(f.ram(0xE900) & 0x80, 0);
    EXPECT_EQ(f.ram(0xE918), 0);
    EXPECT_EQ(f.write_index(0), at + 6);
}

TEST(sequencer, an_effect_fade_on_effect_player_1)
{
    sequencer_fixture f;
    f.command(1, {0xC1, 0x98, 0x3C, 0x64, 0x7F});
    f.request(0, 1);
    f.tick();
    EXPECT_EQ(f.ram(0xEA00), 0x81);
    f.set_ram(0xEA1A, 2);
    f.set_ram(0xEA18, 1);
    f.tick();
    EXPECT_EQ(f.ring(0, 6), (bytes{0x98, 0x3C, 0x64, 0xBA, 0x07, 0x01}));
    f.tick(2);
    EXPECT_EQ(f.ring(0, 9), (bytes{0x98, 0x3C, 0x64, 0xBA, 0x07, 0x01, 0xBA, 0x7B, 0x00}));
    EXPECT_EQ(f.ram(0xEA00), 0);
    EXPECT_EQ(f.ram(0xEA18), 0);
    EXPECT_EQ(f.write_index(0), 9);
}

TEST(sequencer, controller_16_during_a_fade_sends_the_fade_level)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0xB0, 0x10, 0x40, 0x01, 0xB0, 0x10, 0x50, 0x7F});
    f.request(0, 1);
    f.set_ram(0xE915, 0x22);
    f.set_ram(0xE918, 100);
    f.set_ram(0xE919, 100);
    f.tick();
    EXPECT_EQ(f.ring(0, 3), (bytes{0xB0, 0x10, 0x22}));
    EXPECT_EQ(f.ram(0xE915), 0x22);
    f.set_ram(0xE918, 0);  // no fade: the sequence's value, kept in +0x15
    f.tick();
    EXPECT_EQ(f.ring(0, 6), (bytes{0xB0, 0x10, 0x22, 0xB0, 0x10, 0x50}));
    EXPECT_EQ(f.ram(0xE915), 0x50);
}

TEST(sequencer, a_list_looping_over_empty_songs_returns_at_the_bound_and_goes_on)
{
    sequencer_fixture f;
    f.song(1, 0, f.data({0xFF, 0x2F, 0x00}));
    const uint16_t r = f.command(1, {0x00, 0x01, 0x01, 0xF0, 0x00, 0x00});
    f.rom.poke16(r + 4, static_cast<uint16_t>(r + 2));  // jump back to the list's start
    f.request(0, 1);
    const uint64_t c = z80.cycles;
    f.tick();
    EXPECT_EQ(f.ram(0xE900), 0xA0);  // still playing the list
    const uint64_t one_tick = z80.cycles - c;
    EXPECT_LT(one_tick, 4000000u);   // well under a second of Z80 time
    f.tick();
    EXPECT_EQ(f.ram(0xE900), 0xA0);
}

TEST(sequencer, a_zero_delta_run_larger_than_the_free_ring_stops_before_the_message_that_does_not_fit)
{
    sequencer_fixture f;
    f.command(1, {0x40, 0x90, 0x3C, 0xE4, 0x90, 0x3D, 0xE4, 0x90, 0x3E, 0xE4, 0x90, 0x3F, 0x64, 0x7F});
    f.request(0, 1);
    // the reader is 7 bytes ahead of the writer: two 3-byte messages fit
    f.set_ram(ram::ring_read_index_1, 7);
    f.tick();
    EXPECT_EQ(f.ring(0, 6), (bytes{0x90, 0x3C, 0x64, 0x90, 0x3D, 0x64}));
    EXPECT_EQ(f.count(0), 2);
    EXPECT_EQ(f.write_index(0), 6);
    EXPECT_EQ(f.ram(0xE900), 0x80);
    EXPECT_EQ(f.ram(0xE907), 1);
    f.tick();  // still no room
    EXPECT_EQ(f.count(0), 2);
    f.set_ram(ram::ring_read_index_1, 12);  // the reader has taken the two messages
    f.tick();
    EXPECT_EQ(f.ring(0, 12), (bytes{0x90, 0x3C, 0x64, 0x90, 0x3D, 0x64, 0x90, 0x3E, 0x64, 0x90, 0x3F, 0x64}));
    EXPECT_EQ(f.count(0), 4);
}

}  // namespace
