// The frame of the sound program: its reset entry, the set-up of the chips and of its own
// tables, the main loop pass, the timer interrupt's handler, the drum timeout scan and the
// register-writing helpers every other sound routine uses.
#pragma once

#include <cstdint>

void sound_reset();
void sound_init();
void init_pcm_chip();
void init_fm_chip();
void init_voice_channels();
void init_parts();
void sound_main_loop();
void sound_irq();
void drum_timeout_tick();

void write_pcm_register(uint8_t reg, uint8_t value);
void write_fm(uint8_t reg, uint8_t value);
void write_fm_part2(uint8_t reg, uint8_t value);
void write_fm_channel(uint8_t reg, uint8_t value);
uint16_t read_table_word(uint16_t table, uint32_t index);
uint16_t multiply_bytes(uint8_t a, uint16_t b);

// Waits until the PCM chip is not busy and selects a slot by its select value.
void select_pcm_slot(uint8_t select_value);
// A part's level (+8) from its volume and the music volume at the given address (255 for a
// part outside the music volume): (s x v >> 8) + 1, or 0 when s x v is below 256.
void set_part_level(uint16_t part, uint16_t music_volume);

// The main loop's own state: whether the pass stopped inside the halt byte's wait.
struct sound_loop_record {
    uint8_t halt_waiting;
};
extern sound_loop_record sound_loop;
