// Notes of FM instruments on the six FM voices, shared by both screens: screen 1's on one
// output side, screen 2's on the other.
#pragma once

#include <cstdint>

struct screen_sound;

// The FM side of a note on: patch at instrument record +2, the note's code, MIDI channel and
// velocity level, the part's level. Dropped when all six voices are in use.
void fm_note_on(const screen_sound &s, uint16_t record, uint8_t code, uint8_t channel, uint8_t velocity_level,
                uint8_t part_level);
void start_fm_note(uint8_t code, uint8_t channel, uint16_t bend_table);
void load_fm_patch(uint8_t channel);
void load_fm_patch_part2(uint8_t channel);
void retune_fm_voice(uint16_t voice, uint8_t channel_byte);
void stop_fm_voice(uint16_t voice);
void apply_fm_channel_volume(uint8_t channel_byte, uint16_t voice, uint16_t part);
void apply_fm_music_volume(uint8_t channel_byte, uint16_t voice, uint16_t part);
