// The PCM chip on its own, over a synthetic sample space.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "board/ondrel.h"

namespace {

uint8_t sample_space[0x400000];
uint8_t read_space(uint32_t address) { return sample_space[address & 0x3FFFFF]; }

struct header {
    uint32_t start;
    uint8_t format_bits;  // byte 0 bits 7-5
    uint16_t loop, end;
    uint8_t lfo = 0, attack_decay1 = 0xF0, level_decay2 = 0x00, krs_release = 0xFF, am_depth = 0;
};

// Headers default to a steady full volume: attack 15 (at once), no decay, release 15.
struct ondrel_fixture {
    ondrel_chip chip{};

    ondrel_fixture()
    {
        std::memset(sample_space, 0, sizeof sample_space);
        ondrel_init(&chip, 10000000, read_space);
        ondrel_reset(&chip);
    }

    static void put_header(uint32_t number, const header &h)
    {
        uint8_t *p = sample_space + number * 12;
        p[0] = static_cast<uint8_t>(h.format_bits << 5 | ((h.start >> 16) & 0x3F));
        p[1] = static_cast<uint8_t>(h.start >> 8);
        p[2] = static_cast<uint8_t>(h.start);
        p[3] = static_cast<uint8_t>(h.loop >> 8);
        p[4] = static_cast<uint8_t>(h.loop);
        const uint16_t end_word = static_cast<uint16_t>(0x10000 - h.end);
        p[5] = static_cast<uint8_t>(end_word >> 8);
        p[6] = static_cast<uint8_t>(end_word);
        p[7] = h.lfo;
        p[8] = h.attack_decay1;
        p[9] = h.level_decay2;
        p[10] = h.krs_release;
        p[11] = h.am_depth;
    }

    void select(uint8_t slot_value) { ondrel_write(&chip, 1, slot_value); }
    void reg(uint8_t r, uint8_t v)
    {
        ondrel_write(&chip, 2, r);
        ondrel_write(&chip, 0, v);
    }

    // Slot select value v: sample `number`, octave and pitch, pan, then key on.
    void play(uint8_t v, uint32_t number, uint8_t octave, uint32_t pitch, uint8_t pan)
    {
        select(v);
        reg(0, static_cast<uint8_t>(pan << 4));
        reg(3, static_cast<uint8_t>(octave << 4 | pitch >> 6));
        reg(2, static_cast<uint8_t>((pitch & 0x3F) << 2 | number >> 8));
        reg(1, static_cast<uint8_t>(number));
        reg(4, 0x80);
    }

    void run(int n, std::vector<int32_t> &s0, std::vector<int32_t> &s1)
    {
        s0.assign(n, 0);
        s1.assign(n, 0);
        ondrel_generate(&chip, s0.data(), s1.data(), n);
    }
};

// A sample of constant value 0x40 (16384 after the shift) from 0x1000, loop 0, end 64.
void constant_sample(uint32_t number)
{
    ondrel_fixture::put_header(number, {0x1000, 0, 0, 64});
    std::memset(sample_space + 0x1000, 0x40, 64);
}

// At full volume, level 0 and pan 0: volume-to-linear[1023] = 4052, pan and level 1024:
// (4052 x 16384) >> 10 = 64832, then (1024 x 64832) >> 12 = 16208.
constexpr int32_t full_constant_output = 16208;

}  // namespace

TEST(ondrel, reading_always_gives_0)
{
    ondrel_fixture f;
    constant_sample(0);
    f.play(0, 0, 1, 0, 0);
    EXPECT_EQ(ondrel_read(&f.chip), 0);
    std::vector<int32_t> s0, s1;
    f.run(4, s0, s1);
    EXPECT_EQ(ondrel_read(&f.chip), 0);
}

TEST(ondrel, slot_select_mapping_and_deselect)
{
    ondrel_fixture f;
    struct select_case { uint8_t value; int32_t slot; };
    constexpr select_case cases[] = {{0, 0}, {6, 6}, {7, -1}, {8, 7}, {14, 13}, {15, -1}, {16, 14},
                                     {22, 20}, {23, -1}, {24, 21}, {30, 27}, {31, -1},
                                     // the select register has five bits
                                     {32, 0}, {0x48, 7}, {0xFF, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.value));
        f.select(c.value);
        EXPECT_EQ(f.chip.current_slot, c.slot);
    }
    for (uint8_t v : {7, 15, 23, 31}) {
        f.select(v);
        f.reg(0, 0x70);
        f.reg(4, 0x80);
        for (const ondrel_slot &s : f.chip.slots) {
            EXPECT_EQ(s.registers[0], 0);
            EXPECT_FALSE(s.playing);
        }
    }
    // registers above 10 and other offsets change nothing
    f.select(3);
    f.reg(11, 0x80);
    ondrel_write(&f.chip, 3, 0x80);
    EXPECT_FALSE(f.chip.slots[3].playing);
}

TEST(ondrel, a_data_write_before_any_slot_select_changes_no_slot)
{
    ondrel_fixture f;
    EXPECT_EQ(f.chip.current_slot, -1);
    constant_sample(0);
    f.reg(0, 0x70);
    f.reg(1, 0x00);
    f.reg(4, 0x80);
    for (const ondrel_slot &s : f.chip.slots) {
        EXPECT_EQ(s.registers[0], 0);
        EXPECT_EQ(s.registers[4], 0);
        EXPECT_FALSE(s.playing);
    }
    // the first select takes effect as usual
    f.select(0);
    f.reg(0, 0x70);
    EXPECT_EQ(f.chip.slots[0].registers[0], 0x70);
}

TEST(ondrel, header_fields)
{
    ondrel_fixture f;
    header h{0x2ABCDE, 0x6, 0x1234, 0x2000};
    h.lfo = 0x2B;
    h.attack_decay1 = 0xA5;
    h.level_decay2 = 0x73;
    h.krs_release = 0x49;
    h.am_depth = 0x03;
    ondrel_fixture::put_header(0x1F3, h);
    f.select(9);
    f.reg(2, 0x01);  // sample number bit 8
    f.reg(1, 0xF3);
    const ondrel_slot &s = f.chip.slots[8];
    EXPECT_EQ(s.start, 0x2ABCDEu);
    EXPECT_EQ(s.format, 0x0E);  // bits 7-5 of byte 0, bit 5 shared with the start: 12-bit
    EXPECT_EQ(s.loop, 0x1234u);
    EXPECT_EQ(s.end, 0x2000u);
    EXPECT_EQ(s.registers[6], 0x2B);
    EXPECT_EQ(s.attack, 0xA);
    EXPECT_EQ(s.decay1, 0x5);
    EXPECT_EQ(s.decay_level, 0x7);
    EXPECT_EQ(s.decay2, 0x3);
    EXPECT_EQ(s.key_rate_scale, 0x4);
    EXPECT_EQ(s.release, 0x9);
    EXPECT_EQ(s.pitch_lfo.depth, 3);
    EXPECT_EQ(s.amplitude_lfo.depth, 3);
    // 0x2B >> 3 = 5: 5.888 Hz, step (int)(5.888 x 256 / rate x 256)
    EXPECT_EQ(s.pitch_lfo.phase_step, static_cast<int32_t>(5.888 * 256 / f.chip.rate * 256));
    EXPECT_FALSE(s.playing);
}

TEST(ondrel, pan_sides)
{
    struct pan_case { uint8_t pan; int32_t side0, side1; };
    // pan 7: side 0 silent; pan 9: side 1 silent; pan 8: both
    constexpr pan_case cases[] = {{0, full_constant_output, full_constant_output},
                                  {7, 0, full_constant_output},
                                  {8, 0, 0},
                                  {9, full_constant_output, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.pan));
        ondrel_fixture f;
        constant_sample(5);
        f.play(0, 5, 1, 0, c.pan);
        std::vector<int32_t> s0, s1;
        f.run(32, s0, s1);
        EXPECT_EQ(s0[0], 0);  // the first output interpolates from the silent previous sample
        for (int i = 2; i < 32; i++) {
            EXPECT_EQ(s0[i], c.side0) << i;
            EXPECT_EQ(s1[i], c.side1) << i;
        }
    }
}

TEST(ondrel, pan_attenuation_steps)
{
    ondrel_fixture f;
    constant_sample(1);
    f.play(0, 1, 1, 0, 4);  // side 0 at 10^(-12/20)
    std::vector<int32_t> s0, s1;
    f.run(8, s0, s1);
    const int32_t pan = static_cast<int32_t>(std::pow(10.0, -12.0 / 20) / 4 * 4096);  // 257
    EXPECT_EQ(s0[4], (pan * 64832) >> 12);
    EXPECT_EQ(s1[4], full_constant_output);
}

TEST(ondrel, key_off_with_release_15_is_silent_in_the_same_sample)
{
    ondrel_fixture f;
    constant_sample(2);
    f.play(4, 2, 1, 0, 0);
    std::vector<int32_t> s0, s1;
    f.run(4, s0, s1);
    EXPECT_EQ(s0[3], full_constant_output);
    f.reg(4, 0x00);  // release setting 15 from the header
    EXPECT_FALSE(f.chip.slots[4].playing);
    f.run(1, s0, s1);
    EXPECT_EQ(s0[0], 0);
    EXPECT_EQ(s1[0], 0);
}

TEST(ondrel, key_off_releases_and_stops_at_volume_0)
{
    ondrel_fixture f;
    header h{0x1000, 0, 0, 64};
    h.krs_release = 0xFA;  // release 10, no key rate scaling
    ondrel_fixture::put_header(3, h);
    std::memset(sample_space + 0x1000, 0x40, 64);
    f.play(0, 3, 1, 0, 0);
    std::vector<int32_t> s0, s1;
    f.run(4, s0, s1);
    f.reg(4, 0x00);
    const ondrel_slot &slot = f.chip.slots[0];
    EXPECT_TRUE(slot.playing);
    EXPECT_EQ(slot.envelope.state, ondrel_release);
    int32_t last = s0[3];
    int n = 0;
    while (slot.playing && n < 1000000) {
        f.run(1, s0, s1);
        EXPECT_LE(s0[0], last);
        last = s0[0];
        n++;
    }
    EXPECT_FALSE(slot.playing);
    EXPECT_EQ(slot.envelope.volume, 0);
    // release 10 is entry 4 x 10 = 40: 67108864 / (12.15 x 14.32833 x 44.1) per sample,
    // from 0x3FF0000 to 0
    const double step = std::floor(67108864 / (12.15 * 14.32833 * 44100 / 1000));
    EXPECT_NEAR(n, std::ceil(0x3FF0000 / step), 1);
}

TEST(ondrel, loop_overshoot_continues_past_the_loop_point)
{
    ondrel_fixture f;
    ondrel_fixture::put_header(0, {0x1000, 0, 2, 10});
    f.play(0, 0, 1, 0, 0);
    ondrel_slot &slot = f.chip.slots[0];
    slot.offset = 9 * 4096 + 2048;
    slot.step = 4096 + 2048;  // lands on 11: one past the end
    std::vector<int32_t> s0, s1;
    f.run(1, s0, s1);
    EXPECT_EQ(slot.offset, (2u + 1) * 4096);
    slot.offset = 9 * 4096;
    slot.step = 4096;  // exactly at the end: back to the loop point
    f.run(1, s0, s1);
    EXPECT_EQ(slot.offset, 2u * 4096);
}

TEST(ondrel, level_jumps_or_glides)
{
    ondrel_fixture f;
    constant_sample(0);
    f.play(0, 0, 1, 0, 0);
    ondrel_slot &slot = f.chip.slots[0];
    f.reg(5, 0x41);  // target 32 at once
    EXPECT_EQ(slot.level, 32 * 4096);
    f.reg(5, 0x20);  // target 16: towards a lower level
    std::vector<int32_t> s0, s1;
    f.run(1, s0, s1);
    EXPECT_EQ(slot.level, 32 * 4096 - 152);
    f.run(1, s0, s1);
    EXPECT_EQ(slot.level, 32 * 4096 - 304);
    f.reg(5, 0x80);  // target 64: towards a higher level
    f.run(2, s0, s1);
    EXPECT_EQ(slot.level, 32 * 4096 - 304 + 152);
    // it stops once the integer part reaches the target
    slot.level = 64 * 4096 - 10;
    f.run(2, s0, s1);
    EXPECT_EQ(slot.level, 64 * 4096 + 66);
    // the level scales the output: level 64 is 10^(-24 x 64 / 64 / 20) = -24 dB
    const int32_t pan = static_cast<int32_t>(std::pow(10.0, -24.0 / 20) / 4 * 4096);
    EXPECT_EQ(s0[1], (pan * 64832) >> 12);
}

TEST(ondrel, pitch_step_in_64_bits)
{
    struct pitch_case { uint8_t octave; uint32_t pitch; double samples_per_output; };
    // (1024 + pitch) / 1024 samples at octave 1, doubling per octave; octaves 8-15 below 1
    constexpr pitch_case cases[] = {
        {1, 0, 1.0},          {1, 512, 1.5},       {0, 0, 0.5},          {2, 0, 2.0},
        {4, 0, 8.0},          {4, 1023, 8 * 2047 / 1024.0},
        {7, 1023, 64 * 2047 / 1024.0},              {8, 1023, 128 * 2047 / 1024.0},
        {9, 0, 1 / 256.0},    {15, 0, 0.25},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.octave));
        SCOPED_TRACE(c.pitch);
        ondrel_fixture f;
        f.select(0);
        f.reg(3, static_cast<uint8_t>(c.octave << 4 | c.pitch >> 6));
        f.reg(2, static_cast<uint8_t>((c.pitch & 0x3F) << 2));
        const double expected = c.samples_per_output * 4096;
        EXPECT_NEAR(f.chip.slots[0].step, expected, 2.0);
        EXPECT_EQ(f.chip.slots[0].pitch, c.pitch);
    }
}

TEST(ondrel, square_sample_period)
{
    // 8 samples: 4 high, 4 low; at pitch 256 octave 0 a sample takes 1024 / 1280 x 2 outputs
    struct square_case { uint8_t octave; uint32_t pitch; };
    constexpr square_case cases[] = {{0, 0}, {1, 0}, {0, 256}, {2, 512}, {15, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.octave));
        ondrel_fixture f;
        ondrel_fixture::put_header(7, {0x2000, 0, 0, 8});
        std::memset(sample_space + 0x2000, 0x40, 4);
        std::memset(sample_space + 0x2004, 0xC0, 4);
        f.play(0, 7, c.octave, c.pitch, 0);
        std::vector<int32_t> s0, s1;
        f.run(8000, s0, s1);
        // rising zero crossings, placed between samples by linear interpolation
        std::vector<double> rising;
        for (int i = 1; i < 8000; i++)
            if (s0[i - 1] < 0 && s0[i] >= 0)
                rising.push_back(i - 1 + double(-s0[i - 1]) / (s0[i] - s0[i - 1]));
        ASSERT_GE(rising.size(), 3u);
        const double measured = (rising.back() - rising.front()) / (rising.size() - 1);
        const int shift = ((c.octave - 1) & 15) <= 7 ? ((c.octave - 1) & 15) : ((c.octave - 1) & 15) - 16;
        const double rate = std::pow(2.0, shift) * (1024 + c.pitch) / 1024;
        const double expected = 8 / rate;
        EXPECT_NEAR(measured, expected, expected * 0.005);
    }
}

TEST(ondrel, twelve_bit_samples_and_interpolation)
{
    ondrel_fixture f;
    ondrel_fixture::put_header(0, {0x3000, 0x2, 0, 4});  // byte 0 bit 6: 12-bit
    // samples 0x123, 0x456 packed as 0x12 0x63 0x45, then 0x789, 0xABC
    const uint8_t packed[] = {0x12, 0x63, 0x45, 0x78, 0xC9, 0xAB};
    std::memcpy(sample_space + 0x3000, packed, sizeof packed);
    f.play(0, 0, 0, 0, 0);  // octave 0: half a sample per output
    ondrel_slot &slot = f.chip.slots[0];
    EXPECT_EQ(slot.format & 4, 4);
    EXPECT_EQ(slot.step, 2048u);
    std::vector<int32_t> s0, s1;
    f.run(5, s0, s1);
    // the output is ((4052 x s) >> 10) x 1024 >> 12 of the interpolated s
    auto out = [](int32_t s) { return static_cast<int32_t>((static_cast<int64_t>(4052) * s >> 10) * 1024 >> 12); };
    const int32_t a = 0x1230, b = 0x4560;
    EXPECT_EQ(s0[0], 0);                  // frac 0, previous 0
    EXPECT_EQ(s0[1], out(a / 2));         // frac 1/2 of sample 0 over the silent previous
    EXPECT_EQ(s0[2], out(a));             // sample 1 fetched, frac 0: all previous (sample 0)
    EXPECT_EQ(s0[3], out((a + b) / 2));   // frac 1/2 between them
    EXPECT_EQ(s0[4], out(b));
}

TEST(ondrel, category_gains)
{
    ondrel_fixture plain;
    constant_sample(0);
    plain.play(0, 0, 1, 0, 0);
    std::vector<int32_t> p0, p1;
    plain.run(16, p0, p1);

    for (int32_t gain : {256, 128, 0}) {
        SCOPED_TRACE(gain);
        ondrel_fixture f;
        constant_sample(0);
        f.chip.category_of = [](uint32_t start) -> uint32_t { return start == 0x1000 ? 6 : 0; };  // low bits: 2
        f.chip.gains[2] = gain;
        f.play(0, 0, 1, 0, 0);
        EXPECT_EQ(f.chip.slots[0].category, 2);
        std::vector<int32_t> s0, s1;
        f.run(16, s0, s1);
        if (gain == 256) {
            EXPECT_EQ(s0, p0);  // bit-exact with no category function at all
            EXPECT_EQ(s1, p1);
            continue;
        }
        // a = (64832 x gain) >> 8, then (1024 x a) >> 12
        const int32_t expected = (1024 * ((64832 * gain) >> 8)) >> 12;
        for (int i = 2; i < 16; i++)
            EXPECT_EQ(s0[i], expected) << i;
    }
}

TEST(ondrel, sum_of_slots_clamps)
{
    ondrel_fixture f;
    constant_sample(0);
    for (uint8_t v : {0, 1, 2, 3})
        f.play(v, 0, 1, 0, 0);
    std::vector<int32_t> s0, s1;
    f.run(4, s0, s1);
    EXPECT_EQ(s0[3], 32767);  // 4 x 16208
    std::memset(sample_space + 0x1000, 0xC0, 64);
    f.run(4, s0, s1);
    EXPECT_EQ(s0[3], -32768);
}

TEST(ondrel, envelope_rates_follow_key_rate_scale)
{
    ondrel_fixture f;
    f.select(0);
    f.reg(3, 0x20);  // octave 2
    f.reg(2, 0x00);
    f.reg(7, 0x5A);  // attack 5, decay 1 10
    f.reg(8, 0x3C);  // decay level 3, decay 2 12
    f.reg(9, 0x21);  // key rate scale 2, release 1
    const ondrel_slot &s = f.chip.slots[0];
    // rate scale 2 x (2 + 2) + 0 = 8
    // attack 5: entry 8 + 4 x 5 = 28
    auto attack_step = [](int entry) {
        constexpr double T[] = {6222.95, 4978.37, 4148.66, 3556.01, 3111.47, 2489.21, 2074.33, 1778.0,
                                1555.74, 1244.63, 1037.19, 889.02, 777.87, 622.31, 518.59, 444.54,
                                388.93, 311.16, 259.32, 222.27, 194.47, 155.6, 129.66, 111.16, 97.23};
        return static_cast<int32_t>(67108864 / (T[entry - 4] * 44100 / 1000));
    };
    EXPECT_EQ(s.envelope.steps[0], attack_step(8 + 20));
    EXPECT_EQ(s.envelope.decay_level, 12);
    // octave 8 reads as -8: rate scale 2 x (-8 + 2) = -12, so setting 1 clamps to entry 0
    f.reg(3, 0x80);
    f.reg(9, 0x21);
    EXPECT_EQ(s.envelope.steps[3], 0);
    // key rate scale 15 turns scaling off: release 1 is entry 4
    f.reg(9, 0xF1);
    EXPECT_EQ(s.envelope.steps[3], static_cast<int32_t>(67108864 / (6222.95 * 14.32833 * 44100 / 1000)));
}

TEST(ondrel, amplitude_lfo_depth_7_swings_24_db)
{
    // the depth field has four bits over eight depths: 15 swings as 7 does
    for (uint8_t depth : {7, 15}) {
        SCOPED_TRACE(int(depth));
        ondrel_fixture f;
        header h{0x1000, 0, 0, 64};
        h.lfo = 0x38;  // 7.066 Hz, no pitch depth
        h.am_depth = depth;
        ondrel_fixture::put_header(0, h);
        std::memset(sample_space + 0x1000, 0x40, 64);
        f.play(0, 0, 1, 0, 0);
        EXPECT_EQ(f.chip.slots[0].amplitude_lfo.depth, depth);
        EXPECT_EQ(f.chip.slots[0].amplitude_lfo.phase_step, 10);  // (int)(7.066 x 256 / rate x 256)
        std::vector<int32_t> s0, s1;
        f.run(8000, s0, s1);
        const auto [lo, hi] = std::minmax_element(s0.begin() + 2, s0.end());
        EXPECT_EQ(*hi, full_constant_output);  // waveform 0: scale 256
        // waveform 255: scale (int)(10^(-24 x 255 / 256 / 20) x 256) = 16; 16384 x 16 x 16 >> 12 = 1024,
        // (4052 x 1024) >> 10 = 4052, (1024 x 4052) >> 12 = 1013
        EXPECT_EQ(*lo, 1013);
    }
}

TEST(ondrel, amplitude_lfo_phase_runs_whenever_its_four_bits_are_not_0)
{
    // Depths 8-15 take the scale rows of 0-7; depth 8's row is 256 throughout, so the samples
    // stay as they are while the phase still moves on (and a later depth starts from there).
    struct depth_case {
        uint8_t depth;
        uint16_t phase;  // after 1,000 samples at a phase step of 10
        bool steady;     // every sample after the first at full output
    };
    constexpr depth_case cases[] = {{0, 0, true}, {8, 10000, true}, {9, 10000, false}, {1, 10000, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.depth));
        ondrel_fixture f;
        header h{0x1000, 0, 0, 64};
        h.lfo = 0x38;  // 7.066 Hz, no pitch depth
        h.am_depth = c.depth;
        ondrel_fixture::put_header(0, h);
        std::memset(sample_space + 0x1000, 0x40, 64);
        f.play(0, 0, 1, 0, 0);
        std::vector<int32_t> s0, s1;
        f.run(1000, s0, s1);
        EXPECT_EQ(f.chip.slots[0].amplitude_lfo.phase, c.phase);
        const bool steady = std::all_of(s0.begin() + 1, s0.end(), [](int32_t v) { return v == full_constant_output; });
        EXPECT_EQ(steady, c.steady);
    }
}

TEST(ondrel, pitch_lfo_depth_7_bends_the_step)
{
    ondrel_fixture f;
    header h{0x1000, 0, 0, 0x8000};
    h.lfo = 0x3F;  // 7.066 Hz, pitch depth 7 (79.307 cents)
    ondrel_fixture::put_header(0, h);
    f.play(0, 0, 1, 0, 0);
    const ondrel_slot &slot = f.chip.slots[0];
    ASSERT_EQ(slot.step, 4096u);
    uint32_t lo = ~0u, hi = 0;
    std::vector<int32_t> s0, s1;
    for (int i = 0; i < 8000; i++) {
        const uint32_t before = slot.offset;
        f.run(1, s0, s1);
        lo = std::min(lo, slot.offset - before);
        hi = std::max(hi, slot.offset - before);
    }
    // waveform 1..255: scale (int)(2^(+-79.307 x 127 / 128 / 1200) x 256) = 244 and 267
    EXPECT_EQ(lo, (4096u * 244) >> 8);
    EXPECT_EQ(hi, (4096u * 267) >> 8);
}

namespace {

// Bytes of no pattern from 0x1000 on, for samples that sound and tell positions apart.
void scatter_samples(uint32_t bytes)
{
    for (uint32_t i = 0; i < bytes; i++)
        sample_space[0x1000 + i] = static_cast<uint8_t>((i * 2654435761u) >> 24);
}

// The first slots of two fixtures played alike end at the same position and last sample.
void expect_same_positions(const ondrel_fixture &a, const ondrel_fixture &b, int slots)
{
    for (int slot = 0; slot < slots; slot++) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(a.chip.slots[slot].offset, b.chip.slots[slot].offset);
        EXPECT_EQ(a.chip.slots[slot].previous_sample, b.chip.slots[slot].previous_sample);
    }
}

}  // namespace

TEST(ondrel, output_does_not_depend_on_how_samples_are_batched)
{
    // Slots whose work is held over runs of samples (LFO values, held pan levels, fetched
    // samples) or stops part-way (a release reaching 0): one long batch and many uneven
    // ones give the same samples and leave the same state.
    auto set_up = [](ondrel_fixture &f) {
        scatter_samples(0x4000);
        header eight{0x1000, 0, 10, 900};
        eight.lfo = 0x1B;  // 3.196 Hz, pitch depth 3
        eight.am_depth = 5;
        header twelve{0x2000, 2, 0, 700};
        twelve.lfo = 0x3D;  // 7.066 Hz, pitch depth 5
        twelve.am_depth = 2;
        header fading{0x3000, 0, 0, 500};
        fading.krs_release = 0x0A;  // release 10: stops within the run
        ondrel_fixture::put_header(0, eight);
        ondrel_fixture::put_header(1, twelve);
        ondrel_fixture::put_header(2, fading);
        f.chip.category_of = [](uint32_t start) -> uint32_t { return start == 0x2000 ? 1 : 0; };
        f.chip.gains[1] = 100;
        f.play(0, 0, 1, 300, 0);
        f.play(1, 1, 2, 700, 3);
        f.play(2, 2, 0, 100, 12);
        f.play(3, 0, 15, 900, 5);  // octave -1: under one sample per output sample
        f.select(3);
        f.reg(5, 0x60);  // a glide towards level 48
        f.select(2);
        f.reg(4, 0x00);  // release
    };
    // one sample a batch: nothing is held beyond a sample, the reference
    ondrel_fixture single, whole, cut;
    auto run_in = [](ondrel_fixture &f, const std::vector<int> &sizes, std::vector<int32_t> &o0,
                     std::vector<int32_t> &o1) {
        std::vector<int32_t> s0, s1;
        for (int done = 0, i = 0; done < 3000; i++) {
            const int n = std::min(sizes[i % sizes.size()], 3000 - done);
            f.run(n, s0, s1);
            o0.insert(o0.end(), s0.begin(), s0.end());
            o1.insert(o1.end(), s1.begin(), s1.end());
            done += n;
        }
    };
    std::vector<int32_t> r0, r1, w0, w1, c0, c1;
    set_up(single);
    run_in(single, {1}, r0, r1);
    set_up(whole);
    run_in(whole, {3000}, w0, w1);
    set_up(cut);
    run_in(cut, {1, 7, 256, 300, 3, 29, 1000}, c0, c1);
    EXPECT_EQ(w0, r0);
    EXPECT_EQ(w1, r1);
    EXPECT_EQ(c0, r0);
    EXPECT_EQ(c1, r1);
    EXPECT_FALSE(whole.chip.slots[2].playing);
    for (int slot = 0; slot < 4; slot++) {
        SCOPED_TRACE(slot);
        const ondrel_slot &a = whole.chip.slots[slot], &b = single.chip.slots[slot];
        EXPECT_EQ(a.offset, b.offset);
        EXPECT_EQ(a.level, b.level);
        EXPECT_EQ(a.pitch_lfo.phase, b.pitch_lfo.phase);
        EXPECT_EQ(a.amplitude_lfo.phase, b.amplitude_lfo.phase);
        EXPECT_EQ(a.envelope.volume, b.envelope.volume);
    }
}

namespace {

int byte_reads, run_reads;
uint8_t counted_byte(uint32_t address)
{
    byte_reads++;
    return sample_space[address & 0x3FFFFF];
}
// Runs that end at every 1 KB boundary (so that 12-bit pairs and loops cross them), and none
// from 0x5000 to 0x50FF, where the chip must read byte by byte.
const uint8_t *counted_run(uint32_t address, uint32_t *count)
{
    run_reads++;
    if (address >= 0x5000 && address < 0x5100)
        return nullptr;
    *count = std::min(*count, 1024 - (address & 1023));
    return sample_space + address;
}

}  // namespace

TEST(ondrel, samples_read_a_run_at_a_time_give_what_byte_reads_give)
{
    // 8-bit and 12-bit samples, looping from points that are not run aligned, played faster and
    // slower than one sample an output sample, one of them where no runs are given.
    auto set_up = [](ondrel_fixture &f) {
        scatter_samples(0x8000);
        ondrel_fixture::put_header(0, {0x1003, 0, 37, 1000});
        ondrel_fixture::put_header(1, {0x23F1, 2, 11, 901});
        ondrel_fixture::put_header(2, {0x4FC0, 0, 0, 0x200});  // into the part without runs
        ondrel_fixture::put_header(3, {0x7002, 2, 5, 77});
        f.play(0, 0, 2, 300, 0);
        f.play(1, 1, 1, 0, 3);
        f.play(2, 2, 0, 500, 12);
        f.play(3, 3, 3, 900, 5);
    };
    ondrel_fixture by_bytes, by_runs;
    set_up(by_bytes);
    set_up(by_runs);
    by_bytes.chip.read_byte = counted_byte;
    by_runs.chip.read_byte = counted_byte;
    by_runs.chip.read_run = counted_run;
    std::vector<int32_t> b0, b1, r0, r1;
    byte_reads = 0;
    by_bytes.run(3000, b0, b1);
    const int bytes_one_by_one = byte_reads;
    byte_reads = run_reads = 0;
    by_runs.run(3000, r0, r1);
    EXPECT_EQ(r0, b0);
    EXPECT_EQ(r1, b1);
    expect_same_positions(by_runs, by_bytes, 4);
    // Slot 2's bytes from 0x5000 on come one by one; the rest come in runs of at most 1 KB, a
    // call each (and a call more for each piece of 256 output samples), where read byte by byte
    // they take a call each.
    EXPECT_GT(byte_reads, 0);
    EXPECT_GT(bytes_one_by_one, 10000);
    EXPECT_LT(16 * run_reads, bytes_one_by_one);
}

namespace {

// The whole sample space as one run, for samples read in place.
const uint8_t *whole_run(uint32_t address, uint32_t *count)
{
    *count = std::min(*count, 0x400000 - address);
    return sample_space + address;
}

}  // namespace

TEST(ondrel, samples_read_in_place_give_what_byte_reads_give)
{
    // Samples that lie whole in one run are read in place: 8-bit and 12-bit, stepping more and
    // less than a sample at a time, with and without the pitch LFO, looping many times over the
    // 6,000 output samples; beside them a loop shorter than a step (which can carry the position
    // past the end point), a loop point past the end point, and a sample running off the end of
    // the sample space, which are read as before.
    auto set_up = [](ondrel_fixture &f) {
        scatter_samples(0x8000);
        for (uint32_t i = 0; i < 0x100; i++)
            sample_space[0x3FFF00 + i] = static_cast<uint8_t>(i * 7 + 3);
        header eight{0x1003, 0, 37, 1000};
        header twelve{0x23F1, 2, 11, 901};
        header twelve_lfo{0x4001, 2, 3, 333};
        twelve_lfo.lfo = 0x3F;  // 7.066 Hz, pitch depth 7
        header eight_lfo{0x6000, 0, 100, 2000};
        eight_lfo.lfo = 0x1D;  // 3.196 Hz, pitch depth 5
        ondrel_fixture::put_header(0, eight);
        ondrel_fixture::put_header(1, twelve);
        ondrel_fixture::put_header(2, twelve_lfo);
        ondrel_fixture::put_header(3, eight_lfo);
        ondrel_fixture::put_header(4, {0x7000, 0, 9, 10});       // a loop of one sample
        ondrel_fixture::put_header(5, {0x7100, 2, 300, 200});    // loop point past the end point
        ondrel_fixture::put_header(6, {0x3FFF80, 0, 0, 0x200});  // past the end of the space
        f.play(0, 0, 2, 300, 0);    // over two samples a step
        f.play(1, 1, 15, 0, 3);     // octave -1: half a sample a step
        f.play(2, 2, 1, 1023, 5);   // just under two samples a step, bent by the LFO
        f.play(3, 3, 0, 512, 7);    // under a sample a step, bent by the LFO
        f.play(4, 4, 3, 0, 9);      // four samples a step over a loop of one
        f.play(5, 5, 1, 0, 11);
        f.play(6, 6, 2, 100, 13);
    };
    ondrel_fixture by_bytes, in_place;
    set_up(by_bytes);
    set_up(in_place);
    in_place.chip.read_run = whole_run;
    std::vector<int32_t> b0, b1, p0, p1;
    by_bytes.run(6000, b0, b1);
    in_place.run(6000, p0, p1);
    EXPECT_EQ(p0, b0);
    EXPECT_EQ(p1, b1);
    expect_same_positions(in_place, by_bytes, 7);
    // the sounds are there, and each slot moved on through its sample
    EXPECT_NE(std::count(b0.begin(), b0.end(), 0), static_cast<long>(b0.size()));
    for (int slot = 0; slot < 7; slot++)
        EXPECT_NE(by_bytes.chip.slots[slot].offset, 0u) << slot;
}
