// The FM chip on its own: registers, timers, busy flag, key-on, envelopes and output levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "board/fm_chip.h"

namespace {

// Records every callback the chip makes.
struct fm_fixture {
    fm_chip chip{};
    struct arm { int timer; int32_t clocks; };
    std::vector<arm> arms;
    std::vector<bool> irqs;
    std::vector<uint32_t> busy_calls;
    bool busy = false;

    fm_fixture()
    {
        chip.context = this;
        chip.set_timer = [](void *c, int t, int32_t clocks) { static_cast<fm_fixture *>(c)->arms.push_back({t, clocks}); };
        chip.update_irq = [](void *c, bool up) { static_cast<fm_fixture *>(c)->irqs.push_back(up); };
        chip.set_busy_end = [](void *c, uint32_t clocks) { static_cast<fm_fixture *>(c)->busy_calls.push_back(clocks); };
        chip.is_busy = [](void *c) { return static_cast<fm_fixture *>(c)->busy; };
        zeb_fm_init(&chip);
        arms.clear();
        irqs.clear();
    }

    void write(uint32_t reg, uint8_t value)
    {
        const bool upper = reg & 0x100;
        zeb_fm_write(&chip, upper ? 2 : 0, static_cast<uint8_t>(reg));
        zeb_fm_write(&chip, upper ? 3 : 1, value);
    }

    // One channel (0-5) set up as a plain tone: algorithm 7, operator 4 alone keyed, attack
    // at once, no decay, both sides.
    void tone(int ch, uint32_t block, uint32_t fnum, uint32_t multiple = 1, uint8_t key_bits = 0x80)
    {
        const uint32_t co = ch < 3 ? ch : 0x100 + (ch - 3);
        write(0xB0 + co, 0x07);
        write(0xB4 + co, 0xC0);
        for (uint32_t oo : {0u, 4u, 8u, 12u}) {
            write(0x30 + co + oo, static_cast<uint8_t>(multiple));
            write(0x40 + co + oo, 0x00);
            write(0x50 + co + oo, 0x1F);
            write(0x60 + co + oo, 0x00);
            write(0x70 + co + oo, 0x00);
            write(0x80 + co + oo, 0x0F);
        }
        write(0xA4 + co, static_cast<uint8_t>(block << 3 | fnum >> 8));
        write(0xA0 + co, static_cast<uint8_t>(fnum));
        write(0x28, static_cast<uint8_t>(key_bits | (ch < 3 ? ch : ch + 1)));
    }

    std::vector<int32_t> run(int samples, int side = 0)
    {
        std::vector<int32_t> out;
        for (int i = 0; i < samples; i++) {
            int32_t s[2];
            zeb_fm_generate(&chip, s);
            out.push_back(s[side]);
        }
        return out;
    }
};

double goertzel_power(const std::vector<int32_t> &x, double freq, double rate)
{
    const double w = 2 * std::acos(-1.0) * freq / rate;
    const double c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (int32_t v : x) {
        const double s0 = v + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

// The strongest frequency between lo and hi: a coarse scan over the first 4096 samples,
// then finer scans over the whole signal around the best.
double strongest_frequency(const std::vector<int32_t> &x, double rate, double lo, double hi)
{
    const std::vector<int32_t> head(x.begin(), x.begin() + std::min<size_t>(x.size(), 4096));
    double best = lo, best_power = -1;
    for (double f = lo; f <= hi; f += 5) {
        const double p = goertzel_power(head, f, rate);
        if (p > best_power) { best_power = p; best = f; }
    }
    for (double span : {20.0, 1.0}) {
        const double centre = best;
        best_power = -1;
        for (double f = centre - span; f <= centre + span; f += span / 40) {
            const double p = goertzel_power(x, f, rate);
            if (p > best_power) { best_power = p; best = f; }
        }
    }
    return best;
}

constexpr double fm_rate = 8000000.0 / 144;

}  // namespace

TEST(fm_chip, reset_state)
{
    fm_fixture f;
    for (uint32_t a : {0xB4u, 0xB5u, 0xB6u, 0x1B4u, 0x1B5u, 0x1B6u})
        EXPECT_EQ(f.chip.registers[a], 0xC0) << a;
    for (const fm_channel &ch : f.chip.channels)
        for (const fm_operator &op : ch.operators) {
            EXPECT_EQ(op.attenuation, 0x3FF);
            EXPECT_EQ(op.state, fm_release);
        }
    EXPECT_EQ(f.chip.channels[4].register_offset, 0x101u);
    EXPECT_EQ(f.chip.channels[0].operators[1].register_offset, 8u);
    EXPECT_EQ(f.chip.channels[0].operators[2].register_offset, 4u);
    // silent after reset
    for (int32_t v : f.run(64))
        EXPECT_EQ(v, 0);
}

TEST(fm_chip, timer_a_arms_expires_and_clears)
{
    fm_fixture f;
    f.write(0x24, 0xFF);
    f.write(0x25, 0x03);  // timer A value 0x3FF: one sample's period
    f.arms.clear();
    f.write(0x27, 0x15);
    ASSERT_EQ(f.arms.size(), 2u);
    EXPECT_EQ(f.arms[0].timer, 1);  // timer B not loaded: stopped
    EXPECT_EQ(f.arms[0].clocks, -1);
    EXPECT_EQ(f.arms[1].timer, 0);
    EXPECT_EQ(f.arms[1].clocks, 144);
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 1, 0);

    f.arms.clear();
    zeb_fm_timer_expired(&f.chip, 0);
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 3, 1);
    ASSERT_EQ(f.irqs.size(), 1u);
    EXPECT_TRUE(f.irqs[0]);
    ASSERT_EQ(f.arms.size(), 1u);  // re-armed for the full period
    EXPECT_EQ(f.arms[0].timer, 0);
    EXPECT_EQ(f.arms[0].clocks, 144);

    zeb_fm_timer_expired(&f.chip, 0);  // already up: no second call
    EXPECT_EQ(f.irqs.size(), 1u);

    f.arms.clear();
    f.write(0x27, 0x10);
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 1, 0);
    ASSERT_EQ(f.irqs.size(), 2u);
    EXPECT_FALSE(f.irqs[1]);
    ASSERT_FALSE(f.arms.empty());
    EXPECT_EQ(f.arms.back().timer, 0);
    EXPECT_EQ(f.arms.back().clocks, -1);
}

TEST(fm_chip, timer_a_period_and_loading_twice)
{
    fm_fixture f;
    f.write(0x24, 0x80);
    f.write(0x25, 0x02);  // 0x202
    f.arms.clear();
    f.write(0x27, 0x05);
    ASSERT_EQ(f.arms.size(), 2u);
    EXPECT_EQ(f.arms[1].clocks, (1024 - 0x202) * 144);
    f.arms.clear();
    f.write(0x27, 0x05);  // still loaded: not armed again
    for (const auto &a : f.arms)
        EXPECT_NE(a.timer, 0);
}

TEST(fm_chip, timer_a_flag_not_enabled_raises_nothing)
{
    fm_fixture f;
    f.write(0x27, 0x01);
    zeb_fm_timer_expired(&f.chip, 0);
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 3, 0);
    EXPECT_TRUE(f.irqs.empty());
}

TEST(fm_chip, timer_b_loses_the_part_of_its_step_already_run)
{
    fm_fixture f;
    f.write(0x26, 0xFE);  // two steps of 16 samples
    f.run(5);
    f.arms.clear();
    f.write(0x27, 0x0A);
    ASSERT_EQ(f.arms.size(), 2u);
    EXPECT_EQ(f.arms[0].timer, 1);
    EXPECT_EQ(f.arms[0].clocks, (32 - 5) * 144);

    f.arms.clear();
    zeb_fm_timer_expired(&f.chip, 1);
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 3, 2);
    ASSERT_EQ(f.irqs.size(), 1u);
    EXPECT_TRUE(f.irqs[0]);
    ASSERT_EQ(f.arms.size(), 1u);
    EXPECT_EQ(f.arms[0].clocks, 32 * 144);  // the full period after an expiry

    f.write(0x27, 0x2A);  // reset B flag
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 3, 0);
    EXPECT_FALSE(f.irqs.back());
}

TEST(fm_chip, busy_flag_and_read_ports)
{
    fm_fixture f;
    zeb_fm_write(&f.chip, 0, 0x30);
    EXPECT_TRUE(f.busy_calls.empty());  // an address write is not a data write
    zeb_fm_write(&f.chip, 1, 0x01);
    ASSERT_EQ(f.busy_calls.size(), 1u);
    EXPECT_EQ(f.busy_calls[0], 192u);
    zeb_fm_write(&f.chip, 2, 0x2B);
    zeb_fm_write(&f.chip, 3, 0x80);  // upper port, a DAC-numbered register: still a write
    EXPECT_EQ(f.busy_calls.size(), 2u);

    f.chip.status = 3;
    f.busy = true;
    EXPECT_EQ(zeb_fm_read(&f.chip, 0), 0x83);
    f.busy = false;
    EXPECT_EQ(zeb_fm_read(&f.chip, 0), 0x03);
    for (uint32_t port : {1u, 2u, 3u})
        EXPECT_EQ(zeb_fm_read(&f.chip, port), 0);
}

TEST(fm_chip, data_goes_only_to_the_port_that_latched_the_address)
{
    fm_fixture f;
    zeb_fm_write(&f.chip, 0, 0x30);
    zeb_fm_write(&f.chip, 3, 0x55);  // lower address, upper data port: ignored
    EXPECT_EQ(f.chip.registers[0x30], 0);
    EXPECT_EQ(f.chip.registers[0x130], 0);
    zeb_fm_write(&f.chip, 2, 0x30);
    zeb_fm_write(&f.chip, 1, 0x66);  // upper address, lower data port: ignored
    EXPECT_EQ(f.chip.registers[0x130], 0);
    zeb_fm_write(&f.chip, 3, 0x77);
    EXPECT_EQ(f.chip.registers[0x130], 0x77);
    EXPECT_EQ(f.chip.registers[0x30], 0);
    EXPECT_TRUE(f.busy_calls.size() == 1);
}

TEST(fm_chip, key_on_register_channel_field)
{
    fm_fixture f;
    for (uint8_t v : {0xF3, 0xF7}) {
        f.write(0x28, v);
        for (const fm_channel &ch : f.chip.channels)
            for (const fm_operator &op : ch.operators)
                EXPECT_EQ(op.live_keys, 0) << int(v);
    }
    f.write(0x28, 0x54);  // channel 4, operators 1 and 3
    const fm_channel &ch4 = f.chip.channels[3];
    EXPECT_EQ(ch4.operators[0].live_keys, 1);
    EXPECT_EQ(ch4.operators[1].live_keys, 0);
    EXPECT_EQ(ch4.operators[2].live_keys, 1);
    EXPECT_EQ(ch4.operators[3].live_keys, 0);
    f.write(0x28, 0x02);  // channel 3: nothing keyed
    f.write(0x28, 0x04);  // channel 4 off again
    for (const fm_operator &op : ch4.operators)
        EXPECT_EQ(op.live_keys, 0);
}

TEST(fm_chip, frequency_high_byte_waits_for_the_low_byte)
{
    fm_fixture f;
    f.write(0xA4, 0x22);
    EXPECT_EQ(f.chip.registers[0xA4], 0);
    f.write(0xA0, 0x69);
    EXPECT_EQ(f.chip.registers[0xA4], 0x22);
    f.run(1);
    EXPECT_EQ(f.chip.channels[0].operators[0].block_freq, 0x2269u);

    f.write(0xA4, 0x33);  // alone: the channel keeps its frequency
    f.run(1);
    EXPECT_EQ(f.chip.channels[0].operators[0].block_freq, 0x2269u);
    EXPECT_EQ(f.chip.registers[0xA4], 0x22);

    // the latch is shared by the two ports
    f.write(0xA5, 0x11);
    f.write(0x1A2, 0x40);
    EXPECT_EQ(f.chip.registers[0x1A6], 0x11);
    EXPECT_EQ(f.chip.registers[0xA5], 0);
    for (uint32_t ignored : {0xA3u, 0xB8u, 0xBFu}) {
        f.write(ignored, 0x5A);
        EXPECT_NE(f.chip.registers[ignored], 0x5A) << ignored;
    }
}

TEST(fm_chip, third_channel_per_operator_frequencies)
{
    fm_fixture f;
    f.write(0xA6, 0x01);
    f.write(0xA2, 0x04);  // channel 3's own: 0x104
    f.write(0xAD, 0x02);
    f.write(0xA9, 0x01);  // operator 1: 0x201
    f.write(0xAE, 0x03);
    f.write(0xAA, 0x02);  // operator 2: 0x302
    f.write(0xAC, 0x04);
    f.write(0xA8, 0x03);  // operator 3: 0x403
    f.run(1);
    const fm_channel &ch3 = f.chip.channels[2];
    for (const fm_operator &op : ch3.operators)
        EXPECT_EQ(op.block_freq, 0x104u);
    f.write(0x27, 0x40);
    f.run(1);
    EXPECT_EQ(ch3.operators[0].block_freq, 0x201u);
    EXPECT_EQ(ch3.operators[1].block_freq, 0x302u);
    EXPECT_EQ(ch3.operators[2].block_freq, 0x403u);
    EXPECT_EQ(ch3.operators[3].block_freq, 0x104u);
}

TEST(fm_chip, csm_keys_the_third_channel_for_one_recompute)
{
    fm_fixture f;
    f.write(0x27, 0x81);  // CSM, timer A loaded, its flag not enabled
    f.run(1);
    const fm_channel &ch3 = f.chip.channels[2];
    for (const fm_operator &op : ch3.operators)
        EXPECT_EQ(op.state, fm_release);

    zeb_fm_timer_expired(&f.chip, 0);
    EXPECT_TRUE(f.irqs.empty());
    EXPECT_EQ(zeb_fm_read(&f.chip, 0) & 1, 0);
    f.run(1);
    for (const fm_operator &op : ch3.operators) {
        EXPECT_EQ(op.key_state, 1);
        EXPECT_EQ(op.state, fm_attack);
    }
    f.run(10);  // no recompute yet: still on
    for (const fm_operator &op : ch3.operators)
        EXPECT_EQ(op.key_state, 1);

    f.write(0x30, 0x00);  // any write brings the next recompute
    f.run(1);
    for (const fm_operator &op : ch3.operators) {
        EXPECT_EQ(op.key_state, 0);
        EXPECT_EQ(op.state, fm_release);
    }

    // held on through register 0x28: stays on after the recompute
    f.write(0x28, 0xF2);
    zeb_fm_timer_expired(&f.chip, 0);
    f.run(1);
    f.write(0x30, 0x00);
    f.run(1);
    for (const fm_operator &op : ch3.operators)
        EXPECT_EQ(op.key_state, 1);
}

TEST(fm_chip, full_level_tone_peaks_and_am_with_lfo_off)
{
    // block 1, fnum 512: half a sine index per sample, so every index is visited
    fm_fixture f;
    f.tone(0, 1, 512);
    auto loud = f.run(4096);
    // peak: ((E[0] x 4) | 0x1000) >> 5 = 8168 >> 5 = 255, then x 128 / 6
    EXPECT_EQ(*std::max_element(loud.begin(), loud.end()), 5440);
    // trough: -8168 >> 5 = -256
    EXPECT_EQ(*std::min_element(loud.begin(), loud.end()), -256 * 128 / 6);

    // AM enable with AM sensitivity 3 while the LFO is off: attenuation 126 more
    fm_fixture g;
    g.tone(0, 1, 512);
    g.write(0xB4, 0xF0);
    g.write(0x6C, 0x80);  // operator 4's AM enable
    auto soft = g.run(4096);
    // t = 4 x 126 = 504: ((E[248] x 4) | 0x1000) >> 1 = (80 | 4096) >> 1 = 2088; >> 5 = 65
    EXPECT_EQ(*std::max_element(soft.begin(), soft.end()), 65 * 128 / 6);
}

TEST(fm_chip, algorithm_7_clamps_before_scaling)
{
    fm_fixture f;
    f.tone(0, 1, 512, 1, 0xF0);  // all four operators keyed, same phase
    auto out = f.run(4096);
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 256 * 128 / 6);
    EXPECT_EQ(*std::min_element(out.begin(), out.end()), -257 * 128 / 6);
}

TEST(fm_chip, output_sides_follow_b4)
{
    fm_fixture f;
    f.tone(1, 1, 512);
    f.write(0xB5, 0x80);  // side 0 only
    std::vector<int32_t> side0, side1;
    for (int i = 0; i < 4096; i++) {
        int32_t s[2];
        zeb_fm_generate(&f.chip, s);
        side0.push_back(s[0]);
        side1.push_back(s[1]);
    }
    EXPECT_EQ(*std::max_element(side0.begin(), side0.end()), 5440);
    EXPECT_EQ(*std::max_element(side1.begin(), side1.end()), 0);
    EXPECT_EQ(*std::min_element(side1.begin(), side1.end()), 0);
}

TEST(fm_chip, measured_tone_frequency)
{
    struct tone_case { uint32_t block, fnum, multiple; };
    constexpr tone_case cases[] = {
        {4, 1000, 1},   // step 1000 x 2^4 / 2 = 8000: 423.9 Hz
        {3, 0x2A0, 1},  // 2688: 142.4 Hz
        {2, 700, 3},    // 700 x 2 x 3 = 4200: 222.5 Hz
        {5, 1500, 2},   // 1500 x 16 x 2 = 48000: 2543 Hz
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fnum);
        fm_fixture f;
        f.tone(2, c.block, c.fnum, c.multiple);
        const auto x = f.run(55556);
        // phase step per sample in 10.10 over a 2^20 cycle
        const double step = c.fnum * std::pow(2.0, c.block) / 2 * c.multiple;
        const double expected = step * fm_rate / 1048576;
        const double measured = strongest_frequency(x, fm_rate, 50, 3000);
        EXPECT_NEAR(measured, expected, expected * 0.005);
    }
}

TEST(fm_chip, dac_replaces_channel_6)
{
    fm_fixture f;
    f.tone(5, 1, 512);
    f.write(0x2B, 0x80);
    f.write(0x2A, 0xFF);
    f.write(0x2C, 0x08);  // 9 bits: 0x7F << 1 | 1 = 255
    for (int32_t v : f.run(256))
        EXPECT_EQ(v, 255 * 128 / 6);
    f.write(0x2A, 0x00);
    f.write(0x2C, 0x00);  // -256
    for (int32_t v : f.run(16))
        EXPECT_EQ(v, -256 * 128 / 6);
    f.write(0x1B6, 0x80);  // DAC on side 0 only
    auto right = f.run(16, 1);
    for (int32_t v : right)
        EXPECT_EQ(v, 0);
    f.write(0x2B, 0x00);  // DAC off: channel 6 sounds again
    auto left = f.run(4096, 0);
    EXPECT_EQ(*std::max_element(left.begin(), left.end()), 5440);
}

TEST(fm_chip, envelope_attack_decay_and_release)
{
    fm_fixture f;
    fm_operator &op = f.chip.channels[0].operators[3];
    f.tone(0, 1, 512, 1, 0x00);  // set up, not keyed
    f.write(0x5C, 0x0A);         // a slow attack: rate 2 x 10 = 20, from silence
    f.write(0x8C, 0x8F);         // sustain level 8: attenuation 256
    f.write(0x6C, 0x0C);         // decay rate 2 x 12 = 24
    f.write(0x28, 0x80);
    f.run(1);
    EXPECT_EQ(op.state, fm_attack);
    EXPECT_EQ(op.attenuation, 0x3FF);
    uint16_t last = op.attenuation;
    int steps = 0;
    for (int i = 0; i < 200000 && op.state == fm_attack; i++) {
        f.run(1);
        EXPECT_LE(op.attenuation, last);
        last = op.attenuation;
        steps++;
    }
    EXPECT_EQ(op.attenuation, 0);
    EXPECT_GT(steps, 100);

    // decays to the sustain level and holds there (sustain rate 0)
    for (int i = 0; i < 200000 && op.state != fm_sustain; i++)
        f.run(1);
    EXPECT_EQ(op.state, fm_sustain);
    EXPECT_EQ(op.attenuation, 256);
    f.run(5000);
    EXPECT_EQ(op.attenuation, 256);

    // key off: release climbs to 0x3FF and the channel falls silent
    f.write(0x28, 0x00);
    f.run(20000);
    EXPECT_EQ(op.state, fm_release);
    EXPECT_EQ(op.attenuation, 0x3FF);
    EXPECT_EQ(f.chip.active_channels & 1, 0u);
    for (int32_t v : f.run(64))
        EXPECT_EQ(v, 0);
}

TEST(fm_chip, lfo_counter_and_values)
{
    fm_fixture f;
    f.write(0x22, 0x0F);  // enabled, rate 7: a step every 6 samples
    f.run(1);
    EXPECT_EQ(f.chip.lfo_counter, 1u);
    f.run(6);  // the sub-count passes 6: the step part advances, sub-count 2
    EXPECT_EQ(f.chip.lfo_counter, 0x102u);
    EXPECT_EQ(f.chip.lfo_am, 62);  // bits 13-8 = 1, bit 14 clear: inverted
    f.write(0x22, 0x00);
    f.run(1);
    EXPECT_EQ(f.chip.lfo_counter, 0u);
    EXPECT_EQ(f.chip.lfo_am, 63);
}

TEST(fm_chip, pitch_modulation_moves_the_tone)
{
    fm_fixture f;
    f.tone(0, 4, 1000);
    f.write(0x22, 0x0F);
    f.write(0xB4, 0xC7);  // PM sensitivity 7
    f.run(1);
    EXPECT_EQ(f.chip.channels[0].operators[3].phase_step, 1u);
    uint32_t lo = ~0u, hi = 0;
    for (int i = 0; i < 20000; i++) {
        const uint32_t before = f.chip.channels[0].operators[3].phase;
        f.run(1);
        const uint32_t d = f.chip.channels[0].operators[3].phase - before;
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_LT(lo, 8000u);
    EXPECT_GT(hi, 8000u);
    // |pm| 7 at sensitivity 7: f = 1000 >> 4 = 62, adjust = (62 + 31) << 2 >> 2 = 93 on fnum x 2
    EXPECT_EQ(hi, ((2000u + 93) << 4) >> 2);
    EXPECT_EQ(lo, ((2000u - 93) << 4) >> 2);
}

TEST(fm_chip, ssg_eg_repeat_and_hold_modes)
{
    // operator 4: attack at once, the fastest decay (4 x 8 a tick with SSG-EG), sustain
    // level 15 so that it stays in decay
    auto set_up = [](fm_fixture &f, uint8_t mode) {
        f.tone(0, 1, 512, 1, 0x00);
        f.write(0x6C, 0x1F);
        f.write(0x8C, 0xF0);
        f.write(0x9C, mode);
        f.write(0x28, 0x80);
    };
    {
        fm_fixture f;  // repeat: back to the attack each time bit 9 is reached
        set_up(f, 0x08);
        const fm_operator &op = f.chip.channels[0].operators[3];
        int restarts = 0;
        uint16_t highest = 0;
        for (int i = 0; i < 2000; i++) {
            const uint16_t before = op.attenuation;
            f.run(1);
            highest = std::max(highest, op.attenuation);
            restarts += before >= 0x200 && op.attenuation == 0;
        }
        EXPECT_GT(restarts, 20);
        EXPECT_LT(highest, 0x200 + 32);
    }
    {
        fm_fixture f;  // hold, not inverted: silent once bit 9 is reached
        set_up(f, 0x09);
        f.run(300);
        EXPECT_EQ(f.chip.channels[0].operators[3].attenuation, 0x3FF);
        for (int32_t v : f.run(4096))
            EXPECT_EQ(v, 0);
    }
    {
        fm_fixture f;  // hold, inverted: held at 0x200, heard as 0x200 - 0x200 = full level
        set_up(f, 0x0B);
        f.run(300);
        EXPECT_EQ(f.chip.channels[0].operators[3].attenuation, 0x200);
        EXPECT_EQ(f.chip.channels[0].operators[3].ssg_inverted, 1);
        const auto out = f.run(4096);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 5440);
    }
}

TEST(fm_chip, runs_of_samples_give_what_samples_one_by_one_give)
{
    // A busy chip: the LFO on, all eight algorithms with feedback from none to the most, AM and
    // PM, envelopes from the slowest to the fastest rates with keys going on and off, SSG-EG,
    // a channel keyed but heard on neither side, CSM keying and the DAC in place of channel 6;
    // runs of many lengths, across the recompute after 4096 samples without a write, give the
    // samples and leave the chip as one sample at a time does.
    auto set_up = [](fm_fixture &f) {
        f.write(0x22, 0x0D);  // LFO on, rate 5
        for (int ch = 0; ch < 6; ch++) {
            const uint32_t co = ch < 3 ? ch : 0x100 + (ch - 3);
            f.write(0xB0 + co, static_cast<uint8_t>((ch + 2) % 8 << 3 | ch));
            f.write(0xB4 + co, static_cast<uint8_t>((ch == 4 ? 0x00 : 0xC0) | (ch % 4) << 4 | (ch + 1) % 8));
            for (uint32_t o = 0; o < 4; o++) {
                const uint32_t oo = o * 4, n = ch * 4 + o;
                f.write(0x30 + co + oo, static_cast<uint8_t>(n * 37 % 128));
                f.write(0x40 + co + oo, static_cast<uint8_t>(n * 11 % 48));
                f.write(0x50 + co + oo, static_cast<uint8_t>(n * 73 % 256 | 0x08));
                f.write(0x60 + co + oo, static_cast<uint8_t>((n & 1) << 7 | (n * 5 + 3) % 32));
                f.write(0x70 + co + oo, static_cast<uint8_t>(n * 3 % 32));
                f.write(0x80 + co + oo, static_cast<uint8_t>(n * 29 % 256));
                f.write(0x90 + co + oo, static_cast<uint8_t>(n % 5 == 0 ? 0x08 | n % 8 : 0));
            }
            f.write(0xA4 + co, static_cast<uint8_t>((ch + 1) << 3 | ch % 4));
            f.write(0xA0 + co, static_cast<uint8_t>(0x31 * (ch + 1)));
            f.write(0x28, static_cast<uint8_t>(0xF0 | (ch < 3 ? ch : ch + 1)));
        }
        f.write(0x24, 0xF0);
        f.write(0x27, 0x81);  // CSM on the third channel, timer A loaded
    };
    // (after samples 700, 2100 and 3000 keys change; timer A expires at 1500; the DAC comes on at
    // 2500; nothing is written from 3000 to 9000)
    auto events = [](fm_fixture &f, int done) {
        if (done == 700)
            f.write(0x28, 0x01);  // channel 2 off
        if (done == 1500)
            zeb_fm_timer_expired(&f.chip, 0);
        if (done == 2100)
            f.write(0x28, 0x95);  // channel 5: operators 1 and 4 on
        if (done == 2500) {
            f.write(0x2A, 0x35);
            f.write(0x2B, 0x80);
        }
        if (done == 3000)
            f.write(0x28, 0xF1);
    };
    fm_fixture one_by_one, in_runs;
    set_up(one_by_one);
    set_up(in_runs);
    constexpr int total = 9000;
    std::vector<int32_t> expected, got;
    for (int done = 0; done < total; done++) {
        events(one_by_one, done);
        int32_t s[2];
        zeb_fm_generate(&one_by_one.chip, s);
        expected.insert(expected.end(), s, s + 2);
    }
    const int lengths[] = {1, 2, 63, 64, 65, 300, 1000, 7, 129};
    for (int done = 0, i = 0; done < total; i++) {
        events(in_runs, done);
        // runs end at the events' samples
        int n = std::min(lengths[i % std::size(lengths)], total - done);
        for (int e : {700, 1500, 2100, 2500, 3000})
            if (done < e && done + n > e)
                n = e - done;
        std::vector<int32_t> out(2 * n);
        zeb_fm_generate_run(&in_runs.chip, out.data(), n);
        got.insert(got.end(), out.begin(), out.end());
        done += n;
    }
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(got[i], expected[i]) << "sample " << i / 2 << " side " << i % 2;
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int32_t v) { return v != 0; }), total);
    EXPECT_EQ(in_runs.chip.envelope_counter, one_by_one.chip.envelope_counter);
    EXPECT_EQ(in_runs.chip.lfo_counter, one_by_one.chip.lfo_counter);
    EXPECT_EQ(in_runs.chip.total_clocks, one_by_one.chip.total_clocks);
    EXPECT_EQ(in_runs.chip.prepare_count, one_by_one.chip.prepare_count);
    for (int ch = 0; ch < 6; ch++)
        for (int o = 0; o < 4; o++) {
            SCOPED_TRACE(ch * 4 + o);
            const fm_operator &a = in_runs.chip.channels[ch].operators[o], &b = one_by_one.chip.channels[ch].operators[o];
            EXPECT_EQ(a.phase, b.phase);
            EXPECT_EQ(a.attenuation, b.attenuation);
            EXPECT_EQ(a.state, b.state);
        }
}

TEST(fm_chip, a_silent_channels_feedback_values_move_on_each_sample)
{
    // Operator 1's last two values move on every sample while the DAC takes channel 6's place,
    // one sample at a time and in a run alike: it sounds again fed back its last value twice.
    // (channel 6 keyed on, the DAC on in its place, operator 1's last values 20 and 40 and its
    // next input 100)
    auto set_up = [](fm_fixture &f) -> fm_channel & {
        f.tone(5, 4, 700);
        f.write(0x2B, 0x80);
        fm_channel &channel = f.chip.channels[5];
        channel.feedback[0] = 20;
        channel.feedback[1] = 40;
        channel.feedback_input = 100;
        return channel;
    };
    for (const int samples : {1, 2, 5}) {
        SCOPED_TRACE(samples);
        fm_fixture f;
        fm_channel &channel = set_up(f);
        std::vector<int32_t> out(2 * samples);
        zeb_fm_generate_run(&f.chip, out.data(), samples);
        EXPECT_EQ(channel.feedback[0], samples == 1 ? 40 : 100);
        EXPECT_EQ(channel.feedback[1], 100);
        EXPECT_EQ(channel.feedback_input, 100);
    }
    fm_fixture f;
    fm_channel &channel = set_up(f);
    int32_t s[2];
    zeb_fm_generate(&f.chip, s);
    EXPECT_EQ(channel.feedback[0], 40);
    zeb_fm_generate(&f.chip, s);
    EXPECT_EQ(channel.feedback[0], 100);
    EXPECT_EQ(channel.feedback[1], 100);
}
