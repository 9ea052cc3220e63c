// The shared sound RAM as the sound program lays it out (Z80 addresses 0xE000-0xFFFF; the
// main CPU sees the same bytes at 0x700000 + address - 0xE000). Multi-byte values are
// little-endian.
#pragma once

#include <cstdint>

namespace sound_ram {
constexpr uint16_t base = 0xE000;
constexpr uint16_t cleared_end = 0xFE00;       // the reset clears base..cleared_end - 1
constexpr uint16_t cleared_size = cleared_end - base;

// working variables
constexpr uint16_t ring_read_index_1 = 0xE002;  // incremented before each read; starts 0xFF
constexpr uint16_t ring_status_1 = 0xE008;
constexpr uint16_t ring_read_index_2 = 0xE082;
constexpr uint16_t ring_status_2 = 0xE088;
constexpr uint16_t fm_patch = 0xE00D;
constexpr uint16_t drum_countdown = 0xE010;    // interrupts until the next drum scan
constexpr uint16_t fm_attenuation = 0xE013;
constexpr uint16_t drum_scan_flags = 0xE017;   // bit 0: a scan is under way
constexpr uint16_t drum_scan_pointer = 0xE018; // 16-bit: byte +4 of the next voice to scan
constexpr uint16_t drum_scan_count = 0xE01A;
constexpr uint16_t fm_b4_value = 0xE01B;
constexpr uint16_t music_volume_1 = 0xE01C;
constexpr uint16_t fm_channel = 0xE01E;        // the current FM channel number
constexpr uint16_t voice_order_count = 0xE01F;
constexpr uint16_t next_voice = 0xE028;        // 16-bit
constexpr uint16_t pcm_bank_copy = 0xE02A;
constexpr uint16_t bends_1 = 0xE040;           // 16 x 16-bit
constexpr uint16_t controllers_1 = 0xE060;     // 16 x 8-bit: bit 7 sustain, bits 0-6 modulation
constexpr uint16_t music_volume_2 = 0xE09C;
constexpr uint16_t bends_2 = 0xE0C0;
constexpr uint16_t controllers_2 = 0xE0E0;

constexpr uint16_t ring_1 = 0xE100;
constexpr uint16_t ring_2 = 0xE200;

constexpr uint16_t parts_1 = 0xE300;
constexpr uint16_t parts_2 = 0xE382;
constexpr uint16_t part_size = 10;
constexpr uint16_t part_count = 13;
constexpr uint16_t music_part_count = 8;

constexpr uint16_t voices = 0xE410;            // 24 PCM voices, then 6 FM voices
constexpr uint16_t voice_size = 9;
constexpr uint16_t pcm_voice_count = 24;
constexpr uint16_t fm_voices = voices + pcm_voice_count * voice_size;  // 0xE4E8
constexpr uint16_t fm_voice_count = 6;
constexpr uint16_t voice_count = pcm_voice_count + fm_voice_count;
constexpr uint16_t voices_end = voices + voice_count * voice_size;     // 0xE51E

constexpr uint16_t mailbox_1 = 0xE700;
constexpr uint16_t mailbox_2 = 0xE800;
constexpr uint16_t sequencer_phase = 0xE740;   // in screen 1's mailbox page

constexpr uint16_t players_1 = 0xE900;         // music player, then effect players 1-7
constexpr uint16_t players_2 = 0xF100;
constexpr uint16_t player_size = 0x100;

constexpr uint16_t bookkeeping = 0xFF00;       // the main CPU's; survives the reset
constexpr uint16_t halt = 0xFFFF;              // set by the main CPU: no main-loop work

static_assert(fm_voices == 0xE4E8 && voices_end == 0xE51E);
static_assert(parts_1 + part_count * part_size == parts_2 && parts_2 + part_count * part_size == 0xE404);
}  // namespace sound_ram

// The fields of a seat's mailbox page.
namespace sound_mailbox_field {
constexpr uint16_t code = 0x00;
constexpr uint16_t second_code = 0x08;         // written by the game, never read
constexpr uint16_t song_choice_1 = 0x09;
constexpr uint16_t song_choice_2 = 0x0A;
constexpr uint16_t engine_value = 0x10;
constexpr uint16_t engine_keyed = 0x11;        // bit 7: the engine slot is keyed on
constexpr uint16_t engine_request = 0x12;
constexpr uint16_t engine_sample = 0x13;
constexpr uint16_t engine_level_offset = 0x14;
constexpr uint16_t tyre_code = 0x18;
constexpr uint16_t tyre_sample = 0x19;
constexpr uint16_t tyre_passes = 0x1C;
constexpr uint16_t tyre_stopped = 0x1D;
constexpr uint16_t ring_write_index = 0x58;
constexpr uint16_t ring_count = 0x59;
}  // namespace sound_mailbox_field

// The fields of a sequence_player page.
namespace sequence_player_field {
constexpr uint16_t flags = 0x00;           // bit 7 active, 6 no delta follows, 5 song list, 0-3 priority
constexpr uint16_t address = 0x02;         // 16-bit read address of the sequence
constexpr uint16_t delta_high = 0x06;
constexpr uint16_t delta_low = 0x07;
constexpr uint16_t tempo = 0x0A;
constexpr uint16_t running_status = 0x14;
constexpr uint16_t music_volume = 0x15;    // the last controller 16, or the fade's level
constexpr uint16_t fade_speed = 0x18;      // written by the game to start a fade
constexpr uint16_t fade_countdown = 0x19;
constexpr uint16_t fade_level = 0x1A;
constexpr uint16_t bank = 0x1B;
constexpr uint16_t list_address = 0x20;    // 16-bit
constexpr uint16_t cleared_bytes = 0x31;   // +0x00-+0x30 are cleared when a sound replaces the player
}  // namespace sequence_player_field

// The fields of a midi_part (10 bytes).
namespace midi_part_field {
constexpr uint16_t flags = 0;        // bit 7 listens; bit 0 not under the music volume
constexpr uint16_t channel = 1;
constexpr uint16_t volume = 2;
constexpr uint16_t instrument = 3;
constexpr uint16_t transpose = 4;
constexpr uint16_t vibrato = 6;
constexpr uint16_t level = 8;
constexpr uint16_t bend_table = 9;
}  // namespace midi_part_field

// The fields of a note_voice (9 bytes).
namespace note_voice_field {
constexpr uint16_t flags = 0;        // bit 6 sounding, 4 drum, 3 screen 2, 1 held, 0 release
constexpr uint16_t chip_slot = 1;
constexpr uint16_t note_code = 2;
constexpr uint16_t channel = 3;
constexpr uint16_t drum_timeout = 4;
constexpr uint16_t velocity_level = 5;
constexpr uint16_t order = 6;
constexpr uint16_t pitch_offset = 7;
constexpr uint16_t octave_offset = 8;
}  // namespace note_voice_field

// The sound CPU's view of the PCM chip and its ports.
namespace sound_io {
constexpr uint16_t pcm_data = 0xC000;          // status when read: bit 0 busy
constexpr uint16_t pcm_select = 0xC001;
constexpr uint16_t pcm_register = 0xC002;
constexpr uint16_t pcm_unused = 0xC009;        // written at set-up; the chip ignores it
constexpr uint8_t fm_address_1 = 0x80;
constexpr uint8_t fm_data_1 = 0x81;
constexpr uint8_t fm_address_2 = 0x82;
constexpr uint8_t fm_data_2 = 0x83;
constexpr uint8_t rom_bank = 0xA0;
constexpr uint8_t pcm_bank = 0xB0;
constexpr uint8_t irq_control = 0xC0;
constexpr uint8_t irq_acknowledge = 0xC1;
constexpr uint8_t irq_source_0 = 0xD0;
constexpr uint8_t irq_source_1 = 0xD1;
constexpr uint8_t irq_source_2 = 0xD2;
constexpr uint8_t irq_mask = 0xD3;
constexpr uint8_t irq_unused = 0xD8;
}  // namespace sound_io

// PCM chip registers of a slot.
namespace pcm_reg {
constexpr uint8_t pan = 0;
constexpr uint8_t sample = 1;
constexpr uint8_t pitch_low = 2;
constexpr uint8_t pitch_high = 3;
constexpr uint8_t key = 4;
constexpr uint8_t level = 5;
constexpr uint8_t lfo = 6;
constexpr uint8_t lfo_apply = 10;
}  // namespace pcm_reg
