// The sound board's FM synthesiser: six four-operator channels with the register set of a
// YM3438, two timers, a busy flag, an LFO, SSG-EG envelopes, the third channel's
// per-operator frequencies with CSM key-on, and a DAC in place of the sixth channel.
// One stereo sample per 144 input clocks. The chip knows nothing of board time: it
// reaches the outside only through its four callbacks.
#pragma once

#include <cstdint>

struct fm_operator {
    uint32_t register_offset;  // 0, 8, 4, 12 for operators 1-4, added to the channel's
    uint32_t phase;            // 10.10 fixed point
    uint16_t attenuation;      // 0 loudest, 0x3FF silent
    uint8_t state;             // fm_attack .. fm_release
    uint8_t ssg_inverted;
    uint8_t key_state;
    uint8_t live_keys;         // bit 0 key-on register, bit 2 CSM
    // recomputed from the registers
    uint32_t block_freq;       // block (bits 13-11) and frequency (bits 10-0)
    int32_t detune;
    uint32_t multiple;         // x.1
    uint32_t phase_step;       // 1: computed each sample (pitch modulation active)
    uint32_t total_level;      // x 8
    uint32_t sustain;
    uint8_t rates[4];          // attack, decay, sustain, release; 0-63
    uint8_t ssg_eg;            // register 0x90+
    uint8_t am_enable;         // register 0x60+ bit 7
    uint16_t heard;            // 4 x the attenuation as heard (inverted under SSG-EG, plus
                               // the total level and the AM offset, capped at 0x3FF; 0x3FF
                               // when quiet)
    uint32_t step;             // the step in use: the phase step, or under pitch
                               // modulation the one made for the channel's step_pm
};

constexpr int8_t fm_no_pm = 127;
constexpr uint16_t fm_no_am = 0xFFFF;

struct fm_channel {
    uint32_t register_offset;  // 0, 1, 2, 0x100, 0x101, 0x102
    int16_t feedback[2];       // older, newer
    int16_t feedback_input;    // operator 1's last output
    uint8_t algorithm_feedback;  // register 0xB0+, as of the last recompute
    uint8_t outputs;             // register 0xB4+, as of the last recompute
    uint8_t modulated;           // PM sensitivity while the LFO is on, else 0
    int8_t step_pm;              // LFO pitch value the steps were made for (fm_no_pm: none
                                 // since the last recompute)
    uint16_t heard_am;           // AM offset the operators' heard levels were made with
                                 // (fm_no_am: none since the last recompute)
    fm_operator operators[4];  // operators 1-4
};

struct fm_chip {
    void *context;
    void (*set_timer)(void *context, int timer, int32_t clocks);  // negative: stop
    void (*update_irq)(void *context, bool asserted);
    void (*set_busy_end)(void *context, uint32_t clocks);
    bool (*is_busy)(void *context);
    uint16_t address;          // bit 8: latched through the upper port
    uint16_t dac_data;         // 9 bits
    uint8_t dac_enable;
    uint8_t registers[512];    // 0xB8, 0xB9: latched frequency high bytes
    uint32_t envelope_counter;
    uint32_t lfo_counter;
    uint8_t lfo_am;
    uint8_t status;            // bit 0 timer A, bit 1 timer B
    uint8_t irq_state;
    uint8_t timer_running[2];
    uint8_t total_clocks;      // samples generated, wrapping at 256
    uint32_t active_channels;
    uint32_t modified_channels;
    uint32_t prepare_count;
    fm_channel channels[6];
};

enum : uint8_t { fm_attack = 0, fm_decay = 1, fm_sustain = 2, fm_release = 3 };

// Input clocks per output sample.
constexpr uint32_t fm_clocks_per_sample = 144;
// Input clocks a data write keeps the chip busy.
constexpr uint32_t fm_busy_clocks = 192;

void zeb_fm_init(fm_chip *chip);
void zeb_fm_reset(fm_chip *chip);
uint8_t zeb_fm_read(fm_chip *chip, uint32_t port);
void zeb_fm_write(fm_chip *chip, uint32_t port, uint8_t value);
void zeb_fm_timer_expired(fm_chip *chip, int timer);
void zeb_fm_generate(fm_chip *chip, int32_t out[2]);
// count samples one after the other, as pairs (side 0, side 1) from out on: what count calls
// of zeb_fm_generate give.
void zeb_fm_generate_run(fm_chip *chip, int32_t *out, int count);
