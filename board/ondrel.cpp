// The PCM sample chip: register writes and one output sample at a time.
#include "board/ondrel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Envelope times in milliseconds for rates 4-63.
constexpr double envelope_times[60] = {
    6222.95, 4978.37, 4148.66, 3556.01, 3111.47, 2489.21, 2074.33, 1778.0, 1555.74, 1244.63,
    1037.19, 889.02, 777.87, 622.31, 518.59, 444.54, 388.93, 311.16, 259.32, 222.27,
    194.47, 155.6, 129.66, 111.16, 97.23, 77.82, 64.85, 55.6, 48.62, 38.91,
    32.43, 27.8, 24.31, 19.46, 16.24, 13.92, 12.15, 9.75, 8.12, 6.98,
    6.08, 4.9, 4.08, 3.49, 3.04, 2.49, 2.13, 1.9, 1.72, 1.41,
    1.18, 1.04, 0.91, 0.73, 0.59, 0.5, 0.45, 0.45, 0.45, 0.45,
};

constexpr double pitch_depth_cents[8] = {0, 3.378, 5.065, 6.75, 10.114, 20.17, 40.18, 79.307};
constexpr double amplitude_depth_db[8] = {0, 0.4, 0.8, 1.5, 3, 6, 12, 24};
constexpr double lfo_frequencies[8] = {0.168, 2.019, 3.196, 4.206, 5.215, 5.888, 6.224, 7.066};

// Level glide per sample in 20.12: towards a lower level number, towards a higher one.
constexpr int32_t glide_down = -152;
constexpr int32_t glide_up = 76;

// Slot select value to slot; 7, 15, 23 and 31 select none.
constexpr int8_t value_to_voice[32] = {
    0, 1, 2, 3, 4, 5, 6, -1, 7, 8, 9, 10, 11, 12, 13, -1,
    14, 15, 16, 17, 18, 19, 20, -1, 21, 22, 23, 24, 25, 26, 27, -1,
};

constexpr uint32_t sample_space_mask = 0x3FFFFF;

struct ondrel_tables {
    float rate;                  // the rate they were built for; 0 before the first build
    int32_t attack_steps[64];
    int32_t decay_steps[64];     // decay 1, decay 2 and release
    int32_t pitch_steps[1024];
    int32_t pan_levels[2][16][128];
    int32_t volume_to_linear[1024];
    uint8_t pitch_waveform[256];
    uint8_t amplitude_waveform[256];
    int32_t pitch_scale[8][256];
    int32_t amplitude_scale[8][256];
};

ondrel_tables tables;

void build_tables(float rate)
{
    ondrel_tables &t = tables;
    t.rate = rate;
    for (int i = 0; i < 64; i++) {
        t.attack_steps[i] = 0;
        t.decay_steps[i] = 0;
        if (i >= 4) {
            const double ms = envelope_times[i - 4];
            t.attack_steps[i] = static_cast<int32_t>(67108864.0 / (ms * 44100 / 1000));
            t.decay_steps[i] = static_cast<int32_t>(67108864.0 / (ms * 14.32833 * 44100 / 1000));
        }
    }
    t.attack_steps[63] = 0x4000000;

    for (int i = 0; i < 1024; i++)
        t.pitch_steps[i] = static_cast<int32_t>((1024 + i) * static_cast<double>(rate) / 1024 * 4096);

    for (int pan = 0; pan < 16; pan++) {
        double side0 = 1, side1 = 1;
        if (pan == 8) {
            side0 = side1 = 0;
        } else if (pan >= 1 && pan <= 7) {
            side0 = pan == 7 ? 0 : std::pow(10.0, -3.0 * pan / 20);
        } else if (pan >= 9) {
            side1 = pan == 9 ? 0 : std::pow(10.0, -3.0 * (16 - pan) / 20);
        }
        for (int level = 0; level < 128; level++) {
            const double f = std::pow(10.0, -24.0 * level / 64 / 20) / 4;
            t.pan_levels[0][pan][level] = static_cast<int32_t>(f * side0 * 4096);
            t.pan_levels[1][pan][level] = static_cast<int32_t>(f * side1 * 4096);
        }
    }

    for (int i = 0; i < 1024; i++)
        t.volume_to_linear[i] = static_cast<int32_t>(std::pow(10.0, (96 - 96.0 * i / 1024) / -20) * 4096);

    for (int i = 0; i < 256; i++) {
        int p;
        if (i < 64)
            p = 2 * i + 128;
        else if (i < 128)
            p = 383 - 2 * i;
        else if (i < 192)
            p = 384 - 2 * i;
        else
            p = 2 * i - 383;
        t.pitch_waveform[i] = static_cast<uint8_t>(p);
        t.amplitude_waveform[i] = static_cast<uint8_t>(i < 128 ? 255 - 2 * i : 2 * i - 256);
    }

    for (int d = 0; d < 8; d++) {
        for (int j = -128; j < 128; j++)
            t.pitch_scale[d][j + 128] =
                static_cast<int32_t>(std::pow(2.0, (pitch_depth_cents[d] * j / 128) / 1200) * 256);
        for (int j = 0; j < 256; j++)
            t.amplitude_scale[d][j] =
                static_cast<int32_t>(std::pow(10.0, (-amplitude_depth_db[d] * j / 256) / 20) * 256);
    }
}

void set_up_lfos(const ondrel_chip *chip, ondrel_slot &slot)
{
    const uint8_t lfo = slot.registers[6];
    const int32_t step = static_cast<int32_t>(lfo_frequencies[(lfo >> 3) & 7] * 256 / chip->rate * 256);
    slot.pitch_lfo.phase_step = step;
    slot.pitch_lfo.waveform = tables.pitch_waveform;
    slot.pitch_lfo.scale = tables.pitch_scale[slot.pitch_lfo.depth];
    slot.amplitude_lfo.phase_step = step;
    slot.amplitude_lfo.waveform = tables.amplitude_waveform;
    // The amplitude depth has four bits over eight depths: the LFO runs whenever the four are not
    // 0, with the scale row of the low three (depth 8 runs with depth 0's, leaving the samples be).
    slot.amplitude_lfo.scale = tables.amplitude_scale[slot.amplitude_lfo.depth & 7];
}

void take_envelope_settings(ondrel_slot &slot)
{
    slot.attack = slot.registers[7] >> 4;
    slot.decay1 = slot.registers[7] & 15;
    slot.decay_level = slot.registers[8] >> 4;
    slot.decay2 = slot.registers[8] & 15;
    slot.key_rate_scale = slot.registers[9] >> 4;
    slot.release = slot.registers[9] & 15;
}

void key_on(ondrel_slot &slot)
{
    slot.offset = 0;
    slot.previous_sample = 0;
    slot.level = slot.level_target * 4096;
    envelope_calc(&slot);
    slot.envelope.state = ondrel_attack;
    slot.envelope.volume = 0x15F0000;
}

void load_header(ondrel_chip *chip, ondrel_slot &slot)
{
    const uint32_t number = slot.registers[1] + 256u * (slot.registers[2] & 1u);
    uint8_t h[12];
    for (uint32_t i = 0; i < 12; i++)
        h[i] = chip->read_byte(number * 12 + i);

    slot.start = (h[0] & 0x3Fu) << 16 | h[1] << 8 | h[2];
    slot.format = (h[0] >> 4) & 0x0E;
    slot.loop = static_cast<uint32_t>(h[3] << 8 | h[4]);
    slot.end = 0x10000u - static_cast<uint32_t>(h[5] << 8 | h[6]);
    slot.registers[6] = h[7];
    slot.registers[7] = h[8];
    slot.registers[8] = h[9];
    slot.registers[9] = h[10];
    slot.registers[10] = h[11];
    take_envelope_settings(slot);
    slot.category = chip->category_of ? static_cast<uint8_t>(chip->category_of(slot.start) & 3) : 0;

    slot.pitch_lfo.depth = h[7] & 7;
    slot.amplitude_lfo.depth = h[11] & 15;
    if (h[7] != 0 || (h[11] & 15) != 0)
        set_up_lfos(chip, slot);
}

void set_pitch(const ondrel_chip *chip, ondrel_slot &slot)
{
    slot.octave = slot.registers[3] >> 4;
    slot.pitch = (slot.registers[3] & 15u) << 6 | slot.registers[2] >> 2;
    const uint32_t s = (slot.octave - 1u) & 15;
    // 64 bits: octaves 4-8 shift the pitch step past 32 bits
    uint64_t f = static_cast<uint64_t>(tables.pitch_steps[slot.pitch]);
    if (s <= 7)
        f <<= s;
    else
        f >>= 16 - s;
    slot.step = static_cast<uint32_t>(static_cast<double>(f) / chip->rate);
}

}  // namespace

void envelope_calc(ondrel_slot *slot)
{
    const int32_t octave = slot->octave & 8 ? static_cast<int32_t>(slot->octave) - 16 : slot->octave;
    const int32_t scale = slot->key_rate_scale == 15
                              ? 0
                              : 2 * (octave + slot->key_rate_scale) + static_cast<int32_t>((slot->pitch >> 9) & 1);
    auto entry = [scale](uint8_t setting) {
        if (setting == 0)
            return 0;
        if (setting == 15)
            return 63;
        return std::clamp(scale + 4 * setting, 0, 63);
    };
    ondrel_envelope &e = slot->envelope;
    e.steps[0] = tables.attack_steps[entry(slot->attack)];
    e.steps[1] = tables.decay_steps[entry(slot->decay1)];
    e.steps[2] = tables.decay_steps[entry(slot->decay2)];
    e.steps[3] = tables.decay_steps[entry(slot->release)];
    e.decay_level = 15 - slot->decay_level;
}

void ondrel_init(ondrel_chip *chip, uint32_t clock, uint8_t (*reader)(uint32_t address))
{
    std::memset(chip, 0, sizeof *chip);
    chip->current_slot = -1;  // no slot until the first select: a data write before it is ignored
    chip->read_byte = reader;
    for (int32_t &g : chip->gains)
        g = 256;
    chip->rate = static_cast<float>(clock) / static_cast<float>(ondrel_clock_divider);
    if (tables.rate != chip->rate)
        build_tables(chip->rate);
}

void ondrel_reset(ondrel_chip *chip)
{
    for (ondrel_slot &slot : chip->slots)
        slot.playing = false;
}

uint8_t ondrel_read(ondrel_chip *) { return 0; }

void ondrel_write(ondrel_chip *chip, uint32_t offset, uint8_t value)
{
    switch (offset) {
    case 1:
        chip->current_slot = value_to_voice[value & 31];
        return;
    case 2:
        chip->current_register = value;
        return;
    case 0:
        break;
    default:
        return;
    }
    if (chip->current_register >= ondrel_register_count || chip->current_slot < 0)
        return;

    ondrel_slot &slot = chip->slots[chip->current_slot];
    const uint8_t reg = chip->current_register;
    slot.registers[reg] = value;
    switch (reg) {
    case 0:
        slot.pan = value >> 4;
        break;
    case 1:
        load_header(chip, slot);
        if (slot.playing)
            key_on(slot);
        break;
    case 2:
    case 3:
        set_pitch(chip, slot);
        break;
    case 4:
        if (value & 0x80) {
            slot.playing = true;
            key_on(slot);
        } else if (slot.playing) {
            if (slot.release == 15)
                slot.playing = false;
            else
                slot.envelope.state = ondrel_release;
        }
        break;
    case 5:
        slot.level_target = value >> 1;
        if (value & 1)
            slot.level = slot.level_target * 4096;
        else
            slot.level_step = (slot.level >> 12) <= slot.level_target ? glide_up : glide_down;
        break;
    case 6:
    case 10:
        slot.pitch_lfo.depth = slot.registers[6] & 7;
        slot.amplitude_lfo.depth = slot.registers[10] & 15;
        if (value != 0)
            set_up_lfos(chip, slot);
        break;
    default:  // 7, 8, 9
        take_envelope_settings(slot);
        envelope_calc(&slot);
        break;
    }
}

namespace {

// Samples a slot renders in one go; longer batches are cut into pieces of this size.
constexpr int piece_samples = 256;

// A slot's work over a piece of samples is split into passes that share nothing but their
// arrays: the envelope (which alone decides where a slot stops), the play position with the
// sample fetches (the only calls) and the interpolation, the amplitude LFO, and the rest of
// the output.
struct slot_piece {
    int32_t linear[piece_samples];  // envelope volume made linear
    int32_t sample[piece_samples];  // the interpolated sample
};

// Runs the envelope over up to `count` samples; returns the samples the slot plays, the last
// of them the one in which it stops when `playing` comes back false. A state lasts many
// samples, so each has its own loop; a change of state takes effect from the next sample.
int envelope_pass(ondrel_envelope &envelope, int32_t linear[], int count, bool &playing)
{
    const int32_t *to_linear = tables.volume_to_linear;
    int32_t v = envelope.volume;
    int n = 0;
    playing = true;
    while (n < count && playing) {
        switch (envelope.state) {
        case ondrel_attack: {
            const int64_t step = envelope.steps[0];
            while (n < count) {
                v = static_cast<int32_t>(v + ((step * (0x40B8000 - v)) >> 24));
                if (v > 0x3FEFFFF) {
                    v = 0x3FF0000;
                    envelope.state = envelope.steps[1] > 0x3FFFFFF ? ondrel_decay2 : ondrel_decay1;
                    linear[n++] = to_linear[v >> 16];
                    break;
                }
                linear[n++] = to_linear[v >> 16];
            }
            break;
        }
        case ondrel_decay1: {
            const int32_t step = envelope.steps[1], level = envelope.decay_level;
            while (n < count) {
                v = std::max(0, v - step);
                linear[n++] = to_linear[v >> 16];
                if ((v >> 22) <= level) {
                    envelope.state = ondrel_decay2;
                    break;
                }
            }
            break;
        }
        case ondrel_decay2: {
            // the volume's integer part, and with it the linear volume, holds for runs of
            // samples: floor(fraction / step) steps keep it
            const int32_t step = envelope.steps[2];
            while (n < count) {
                const int32_t next = std::max(0, v - step);
                int32_t same = count - n;
                if (step > 0 && next > 0)
                    same = std::min(same, 1 + (next & 0xFFFF) / step);
                const int32_t value = to_linear[next >> 16];
                for (const int end = n + same; n < end; n++)
                    linear[n] = value;
                v = step > 0 && next > 0 ? next - (same - 1) * step : next;
            }
            break;
        }
        default: {
            const int32_t step = envelope.steps[3];
            while (n < count) {
                if (step >= v) {
                    v = 0;
                    playing = false;
                    linear[n++] = to_linear[0];
                    break;
                }
                v -= step;
                linear[n++] = to_linear[v >> 16];
            }
            break;
        }
        }
    }
    envelope.volume = v;
    return n;
}

// Where a slot's sample bytes come from: a run of them in place at a time (a call for each run,
// not for each byte), byte by byte where the chip's reader gives no runs.
struct sample_reader {
    uint8_t (*read)(uint32_t address);
    const uint8_t *(*read_run)(uint32_t address, uint32_t *count);  // null once a run is refused
    uint32_t start;
    uint32_t pair;    // the pair whose middle byte is held (~0: none)
    uint32_t middle;
    const uint8_t *run;  // bytes run_first to run_first + run_count - 1 of the sample space
    uint32_t run_first, run_count;
};

// The bytes asked for at a time: a sample's bytes usually lie in one piece, which cuts the run.
constexpr uint32_t run_bytes_asked = 0x10000;

// The byte at a when it lies outside the run in hand: a new run from a on, or the byte alone.
[[gnu::noinline]] uint8_t byte_from_next_run(sample_reader &r, uint32_t a)
{
    if (r.read_run != nullptr) {
        uint32_t count = std::min(run_bytes_asked, sample_space_mask + 1 - a);
        const uint8_t *run = r.read_run(a, &count);
        if (run != nullptr && count > 0) {
            r.run = run;
            r.run_first = a;
            r.run_count = count;
            return run[0];
        }
        r.read_run = nullptr;  // (none here: the rest of this piece byte by byte)
    }
    return r.read(a);
}

// The byte at a (within the sample space).
inline uint8_t sample_byte(sample_reader &r, uint32_t a)
{
    const uint32_t k = a - r.run_first;
    return k < r.run_count ? r.run[k] : byte_from_next_run(r, a);
}

// The sample at position i. 12-bit samples come in pairs of three bytes whose middle byte
// holds both low nibbles; it is read once for both samples of a pair.
template <bool twelve_bit>
inline int32_t fetch_sample(sample_reader &r, uint32_t i)
{
    uint32_t raw;
    if constexpr (twelve_bit) {
        const uint32_t a = r.start + (i >> 1) * 3;
        if ((i >> 1) != r.pair) {
            r.middle = sample_byte(r, (a + 1) & sample_space_mask);
            r.pair = i >> 1;
        }
        if (i & 1)
            raw = sample_byte(r, (a + 2) & sample_space_mask) * 256u + (r.middle & 0xF0);
        else
            raw = sample_byte(r, a & sample_space_mask) * 256u + ((r.middle << 4) & 0xF0);
    } else {
        raw = sample_byte(r, (r.start + i) & sample_space_mask) * 256u;
    }
    return static_cast<int16_t>(raw);
}

// An LFO's value holds while the top byte of its phase does: the samples of such a run,
// from the phase of its first sample (at most `limit`). The division by the phase step is
// a product by its reciprocal, exact for the numerators here (below 512).
struct lfo_runs {
    uint32_t phase_step;
    uint64_t reciprocal;  // ceil(2^32 / phase step)
};

inline lfo_runs make_lfo_runs(uint16_t phase_step)
{
    return {phase_step, phase_step ? ((1ull << 32) + phase_step - 1) / phase_step : 0};
}

inline int lfo_run(const lfo_runs &runs, uint32_t phase, int limit)
{
    if (runs.phase_step == 0)
        return limit;
    if (runs.phase_step >= 256)
        return 1;  // the top byte moves every sample
    const uint32_t left = ((phase >> 8) + 1) * 256 - phase;  // to the next top byte, or the wrap
    const auto samples = static_cast<uint32_t>(((left + runs.phase_step - 1) * runs.reciprocal) >> 32);
    return samples < static_cast<uint32_t>(limit) ? static_cast<int>(samples) : limit;
}

// The sample at position i of a sample whose bytes lie in place from p on. A 12-bit pair's
// middle byte holds both low nibbles: the even sample's in its low nibble, the odd one's in its
// high nibble. Without branches: which of the two is as good as random from sample to sample.
template <bool twelve_bit>
inline int32_t sample_in_place(const uint8_t *p, uint32_t i)
{
    if constexpr (twelve_bit) {
        const uint8_t *pair = p + (i >> 1) * 3;
        const uint32_t odd = i & 1;
        return static_cast<int16_t>(pair[2 * odd] * 256u + (((pair[1] << 4) >> (4 * odd)) & 0xF0));
    } else {
        return static_cast<int16_t>(p[i] * 256u);
    }
}

// The output at a play position between the previous sample and this one: (frac x sample +
// (4096 - frac) x previous) >> 12, with one product (the previous sample x 4096 divides exactly).
inline int32_t interpolated(int32_t previous, int32_t sample, uint32_t offset)
{
    const int32_t frac = static_cast<int32_t>(offset & 0xFFF);
    return previous + ((frac * (sample - previous)) >> 12);
}

// Samples k to end - 1 from the sample in place (see position_pass), none of whose steps
// passes the end point. With steps of a sample or more every step fetches a new sample, so the
// one before is always the last one fetched.
template <bool twelve_bit, bool whole_steps>
inline void in_place_samples(const uint8_t *p, int32_t *out, int k, int end, uint32_t &offset, uint32_t s,
                             int32_t &previous_sample)
{
    uint32_t o = offset;
    int32_t previous = previous_sample;
    for (; k < end; k++) {
        const uint32_t i = o >> 12;
        const int32_t sample = sample_in_place<twelve_bit>(p, i);
        out[k] = interpolated(previous, sample, o);
        o += s;
        if constexpr (whole_steps)
            previous = sample;
        else
            previous = (o >> 12) != i ? sample : previous;
    }
    offset = o;
    previous_sample = previous;
}

// Bytes a sample's positions 0 to end - 1 take.
template <bool twelve_bit> inline uint32_t sample_bytes(uint32_t end)
{
    return twelve_bit ? ((end - 1) >> 1) * 3 + 3 : end;
}

// The play position over n samples, fetching each sample once: the reader gives the same
// byte for the same address throughout a batch (bank changes first bring the chip up to time),
// so a run it gives holds for the piece. When the whole sample lies in one run and no step
// can carry the position past its end point (the loop shorter than a step), every position
// read is one of 0 to end - 1: it is read in place, without checks.
template <bool twelve_bit, bool pitch_lfo>
void position_pass(const ondrel_chip *chip, ondrel_slot &slot, slot_piece &piece, int n)
{
    uint32_t offset = slot.offset;
    int32_t previous_sample = slot.previous_sample;
    uint16_t pitch_phase = slot.pitch_lfo.phase;
    const auto phase_step = static_cast<uint16_t>(slot.pitch_lfo.phase_step);  // the phase wraps at 16 bits
    const lfo_runs runs = make_lfo_runs(phase_step);
    const uint8_t *waveform = slot.pitch_lfo.waveform;
    const int32_t *scale = slot.pitch_lfo.scale;
    const uint32_t step = slot.step;
    const uint32_t end = slot.end * 4096, loop_back = (slot.end - slot.loop) * 4096;
    sample_reader reader{chip->read_byte, chip->read_run, slot.start, ~0u, 0, nullptr, 0, 0};
    uint32_t fetched_index = ~0u;  // no position is this far
    int32_t fetched = 0;

    const uint8_t *in_place = nullptr;
    if (chip->read_run != nullptr && slot.loop < slot.end) {
        const uint32_t bytes = sample_bytes<twelve_bit>(slot.end);
        uint32_t count = bytes;
        if (slot.start + uint64_t{bytes} <= sample_space_mask + 1) {
            const uint8_t *run = chip->read_run(slot.start, &count);
            if (run != nullptr && count >= bytes)
                in_place = run;
        }
    }

    int k = 0;
    while (k < n) {
        // a run of samples over which the pitch LFO gives one step
        uint32_t s = step;
        int run = n - k;
        if constexpr (pitch_lfo) {
            const auto phase = static_cast<uint16_t>(pitch_phase + phase_step);
            s = ((s * static_cast<uint32_t>(scale[waveform[phase >> 8]])) >> 8) & 0xFFFFF;
            run = lfo_run(runs, phase, run);
            pitch_phase = static_cast<uint16_t>(phase + static_cast<uint32_t>(run - 1) * phase_step);
        }
        const int run_end = k + run;
        if (in_place != nullptr && offset < end && s <= loop_back) {
            while (k < run_end) {
                // the samples before the position passes the end point, then the step back (a
                // step of 0, which the pitch LFO's 20 bits can give, never gets there)
                const uint32_t to_end = s == 0 ? ~0u : (end - 1 - offset) / s + 1;
                const int before_end = k + static_cast<int>(std::min<uint32_t>(to_end, static_cast<uint32_t>(run_end - k)));
                if (s >= 4096)
                    in_place_samples<twelve_bit, true>(in_place, piece.sample, k, before_end, offset, s, previous_sample);
                else
                    in_place_samples<twelve_bit, false>(in_place, piece.sample, k, before_end, offset, s, previous_sample);
                k = before_end;
                if (offset >= end)
                    offset -= loop_back;
            }
            continue;
        }
        for (; k < run_end; k++) {
            const uint32_t i = offset >> 12;
            if (i != fetched_index) {
                fetched = fetch_sample<twelve_bit>(reader, i);
                fetched_index = i;
            }
            piece.sample[k] = interpolated(previous_sample, fetched, offset);
            offset += s;
            if ((offset >> 12) != i)
                previous_sample = fetched;
            if (offset >= end)
                offset -= loop_back;
        }
    }
    slot.offset = offset;
    slot.previous_sample = previous_sample;
    slot.pitch_lfo.phase = pitch_phase;
}

// Four lanes of 32 bits, in the compiler's vector extension.
using lanes = int32_t __attribute__((vector_size(16)));

inline lanes load_lanes(const int32_t *p)
{
    lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store_lanes(int32_t *p, lanes v) { std::memcpy(p, &v, sizeof v); }

// The amplitude LFO on the interpolated samples (the products fit in 32 bits: samples within
// 16 bits, scales at most 256).
void amplitude_pass(ondrel_slot &slot, slot_piece &piece, int n)
{
    uint16_t amplitude_phase = slot.amplitude_lfo.phase;
    const auto phase_step = static_cast<uint16_t>(slot.amplitude_lfo.phase_step);
    const lfo_runs runs = make_lfo_runs(phase_step);
    const uint8_t *waveform = slot.amplitude_lfo.waveform;
    const int32_t *scale = slot.amplitude_lfo.scale;
    int k = 0;
    while (k < n) {
        // a run of samples over which the LFO gives one scale
        const auto phase = static_cast<uint16_t>(amplitude_phase + phase_step);
        const int32_t amplitude = scale[waveform[phase >> 8]];
        const int run = lfo_run(runs, phase, n - k);
        amplitude_phase = static_cast<uint16_t>(phase + static_cast<uint32_t>(run - 1) * phase_step);
        const int run_end = k + run;
        for (; k + 4 <= run_end; k += 4)
            store_lanes(piece.sample + k, load_lanes(piece.sample + k) * amplitude * 16 >> 12);
        for (; k < run_end; k++)
            piece.sample[k] = piece.sample[k] * amplitude * 16 >> 12;
    }
    slot.amplitude_lfo.phase = amplitude_phase;
}

// The usual case: unity gain and no glide, so the pan levels hold. Every product then fits
// in 32 bits (linear volume at most 4052, samples within 16 bits, a within 18 bits, pan
// levels at most 1024), so four samples go at a time.
void add_to_sides_held(const slot_piece &piece, int32_t level0, int32_t level1, int32_t side0[], int32_t side1[],
                       int n)
{
    int k = 0;
    for (; k + 4 <= n; k += 4) {
        const lanes a = (load_lanes(piece.linear + k) * load_lanes(piece.sample + k)) >> 10;
        store_lanes(side0 + k, load_lanes(side0 + k) + ((level0 * a) >> 12));
        store_lanes(side1 + k, load_lanes(side1 + k) + ((level1 * a) >> 12));
    }
    for (; k < n; k++) {
        const int32_t a = (piece.linear[k] * piece.sample[k]) >> 10;
        side0[k] += (level0 * a) >> 12;
        side1[k] += (level1 * a) >> 12;
    }
}

void output_pass(const ondrel_chip *chip, ondrel_slot &slot, const slot_piece &piece, int32_t side0[],
                 int32_t side1[], int n)
{
    int32_t level = slot.level;
    const int32_t level_target = slot.level_target, level_step = slot.level_step;
    const int64_t gain = chip->gains[slot.category];
    const int32_t *pan0 = tables.pan_levels[0][slot.pan];
    const int32_t *pan1 = tables.pan_levels[1][slot.pan];

    if ((level >> 12) == level_target && gain == 256) {
        add_to_sides_held(piece, pan0[level_target], pan1[level_target], side0, side1, n);
        return;
    }
    for (int k = 0; k < n; k++) {
        if ((level >> 12) != level_target)
            level += level_step;
        int64_t a = (static_cast<int64_t>(piece.linear[k]) * piece.sample[k]) >> 10;
        if (gain != 256)
            a = a * gain >> 8;
        // the glide never leaves 0-127: it stops on reaching its target's integer part
        const int32_t l = level >> 12;
        side0[k] += static_cast<int32_t>((pan0[l] * a) >> 12);
        side1[k] += static_cast<int32_t>((pan1[l] * a) >> 12);
    }
    slot.level = level;
}

// One slot over a piece of samples, summed into the sides. The sample format and the two
// LFOs stay as they are through a batch, so each combination has its own passes.
template <bool twelve_bit, bool pitch_lfo, bool amplitude_lfo>
void run_slot(const ondrel_chip *chip, ondrel_slot &slot, int32_t side0[], int32_t side1[], int count)
{
    slot_piece piece;
    bool playing;
    const int n = envelope_pass(slot.envelope, piece.linear, count, playing);
    slot.playing = playing;
    position_pass<twelve_bit, pitch_lfo>(chip, slot, piece, n);
    if (amplitude_lfo)
        amplitude_pass(slot, piece, n);
    output_pass(chip, slot, piece, side0, side1, n);
}

using slot_runner = void (*)(const ondrel_chip *, ondrel_slot &, int32_t[], int32_t[], int);
constexpr slot_runner slot_runners[8] = {
    run_slot<false, false, false>, run_slot<false, false, true>, run_slot<false, true, false>,
    run_slot<false, true, true>,   run_slot<true, false, false>, run_slot<true, false, true>,
    run_slot<true, true, false>,   run_slot<true, true, true>,
};

}  // namespace

void ondrel_generate(ondrel_chip *chip, int32_t side0[], int32_t side1[], int count)
{
    for (int n = 0; n < count; n++)
        side0[n] = side1[n] = 0;
    // Slots share nothing within a sample, so each slot runs a whole piece in turn; the
    // sides are summed and clamped afterwards.
    for (int done = 0; done < count; done += piece_samples) {
        const int n = std::min(piece_samples, count - done);
        for (ondrel_slot &slot : chip->slots) {
            if (!slot.playing)
                continue;
            const int kind = ((slot.format & 4) ? 4 : 0) | (slot.pitch_lfo.depth ? 2 : 0) | (slot.amplitude_lfo.depth ? 1 : 0);
            slot_runners[kind](chip, slot, side0 + done, side1 + done, n);
        }
    }
    for (int n = 0; n < count; n++) {
        side0[n] = std::clamp(side0[n], -32768, 32767);
        side1[n] = std::clamp(side1[n], -32768, 32767);
    }
}
