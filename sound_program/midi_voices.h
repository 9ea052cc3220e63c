// MIDI messages from the screens' rings played on the parts, the PCM voices and the FM voices.
// Each screen has its twin routines; they differ only in the places a screen_sound record
// holds, and share one body each.
#pragma once

#include <cstdint>

// What tells the two screens' twin routines apart.
struct screen_sound {
    uint16_t ring, read_index, running_status;
    uint16_t parts;
    uint16_t bends, controllers;
    uint16_t music_volume;
    uint16_t mailbox;
    uint8_t voice_flags;   // flags of a voice when taken: bit 3 marks screen 2's voices
    uint8_t pcm_pan;       // PCM register 0
    uint8_t sample_bit_8;  // PCM register 2 bit 0 at a note's start
    uint8_t fm_output;     // the output side bits of FM register 0xB4
    uint8_t bank_in_upper_bits;  // controller 32: nonzero puts the bank byte in bits 3-5, 0 in bits 0-2
};

extern const screen_sound screen_sound_1, screen_sound_2;

// The note path's values while one message is handled.
struct note_scratch_record {
    uint8_t note, code, level, channel;
    uint8_t sample, pitch;                  // a drum's pitch (PCM register 3)
    uint8_t pitch_offset, octave_offset;    // a key split's bytes
    bool drum;
};
extern note_scratch_record note_scratch;

void stop_flagged_voices();
void reset_next_voice();

void handle_midi_message_screen_1();
void play_midi_message_screen_1(uint8_t first, uint16_t part);
uint8_t read_midi_byte_screen_1();
void skip_midi_data_screen_1(uint8_t first);
void take_voice_screen_1(uint8_t timeout, uint16_t part);
void cut_open_hi_hat_screen_1(uint8_t timeout, uint16_t part);
void release_note_screen_1(uint16_t part);
void retune_voice_screen_1(uint16_t voice);
void set_voice_modulation_screen_1(uint16_t part, uint16_t voice);

void handle_midi_message_screen_2();
void play_midi_message_screen_2(uint8_t first, uint16_t part);
uint8_t read_midi_byte_screen_2();
void skip_midi_data_screen_2(uint8_t first);
void take_voice_screen_2(uint8_t timeout, uint16_t part);
void cut_open_hi_hat_screen_2(uint8_t timeout, uint16_t part);
void release_note_screen_2(uint16_t part);
void retune_voice_screen_2(uint16_t voice);
void set_voice_modulation_screen_2(uint16_t part, uint16_t voice);

// The bodies behind both screens' entries.
namespace twin {
void handle_midi_message(const screen_sound &s);
void play_midi_message(const screen_sound &s, uint8_t first, uint16_t part);
uint8_t read_midi_byte(const screen_sound &s);
void skip_midi_data(const screen_sound &s, uint8_t first);
void take_voice(const screen_sound &s, uint8_t timeout, uint16_t part);
void cut_open_hi_hat(const screen_sound &s, uint8_t timeout, uint16_t part);
void release_note(const screen_sound &s, uint16_t part);
void retune_voice(const screen_sound &s, uint16_t voice);
void set_voice_modulation(const screen_sound &s, uint16_t part, uint16_t voice);
}  // namespace twin
