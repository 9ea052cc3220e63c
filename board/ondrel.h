// The board's 28-slot PCM sample chip (the Ondrel): each slot plays an 8-bit or 12-bit
// sample of the 4 MB sample space with a loop, a 10-bit pitch and octave, a four-stage
// envelope, a total level that can glide, a 16-step pan and a pitch and amplitude LFO.
// One stereo pair per output sample at clock / 224.
#pragma once

#include <cstdint>

constexpr int ondrel_slot_count = 28;
constexpr int ondrel_register_count = 11;
constexpr uint32_t ondrel_clock_divider = 224;

struct ondrel_lfo {
    uint16_t phase;
    int32_t phase_step;
    const uint8_t *waveform;   // 256 entries, null until first set up
    const int32_t *scale;      // the scale row of the depth, 256 entries
    uint8_t depth;             // 0 = off; the amplitude LFO's has four bits (its scale row the low three)
};

enum : uint8_t { ondrel_attack = 0, ondrel_decay1 = 1, ondrel_decay2 = 2, ondrel_release = 3 };

struct ondrel_envelope {
    int32_t volume;            // 16.16, the integer part 0-1023
    uint8_t state;             // ondrel_attack .. ondrel_release
    int32_t steps[4];          // attack, decay 1, decay 2, release
    int32_t decay_level;       // 15 - setting
};

struct ondrel_slot {
    uint8_t registers[ondrel_register_count];
    bool playing;
    uint32_t start;            // 22 bits
    uint32_t loop, end;        // in samples
    uint8_t attack, decay1, decay2, decay_level, release, key_rate_scale;
    uint8_t format;            // bit 2: 12-bit samples
    uint8_t category;
    uint32_t offset;           // 20.12
    uint8_t octave;            // 4 bits as written
    uint32_t pitch;            // 10 bits
    uint32_t step;             // 20.12
    uint8_t pan;
    int32_t level;             // 20.12, the integer part 0-127 (0 loudest)
    int32_t level_target;
    int32_t level_step;
    int32_t previous_sample;
    ondrel_envelope envelope;
    ondrel_lfo pitch_lfo, amplitude_lfo;
};

struct ondrel_chip {
    uint8_t (*read_byte)(uint32_t address);
    // The sample bytes from address on in place, as many as lie together up to *count (which it
    // sets to how many), or null where it has none; may be null itself. A slot's sample is read
    // through it a run at a time, the headers and what it refuses through read_byte.
    const uint8_t *(*read_run)(uint32_t address, uint32_t *count);
    uint32_t (*category_of)(uint32_t sample_start);  // may be null; low two bits used
    int32_t gains[4];          // 256 = unity
    float rate;                // clock / 224
    ondrel_slot slots[ondrel_slot_count];
    int32_t current_slot;      // -1: none
    uint8_t current_register;
};

void ondrel_init(ondrel_chip *chip, uint32_t clock, uint8_t (*reader)(uint32_t address));
void ondrel_reset(ondrel_chip *chip);
void ondrel_write(ondrel_chip *chip, uint32_t offset, uint8_t value);
uint8_t ondrel_read(ondrel_chip *chip);
void ondrel_generate(ondrel_chip *chip, int32_t side0[], int32_t side1[], int count);
void envelope_calc(ondrel_slot *slot);
