// The sound chips module through the sound board's ports: catch-up to board time, FM timers
// in board time, the frame mix, categories and gains, hashes and steady-frame allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/sound_chips.h"
#include "runtime/checksums.h"
#include "allocation_counter.h"
#include "support/sound_scene.h"

namespace {

std::vector<uint8_t> pcm_image(0x400000);

struct irq_call { bool line; uint8_t vector; };
std::vector<irq_call> sound_irqs;

// Status seen by the sound CPU at each interrupt hook call.
std::vector<uint8_t> status_at_irq;

struct sound_fixture {
    sound_fixture()
    {
        std::fill(pcm_image.begin(), pcm_image.end(), 0);
        zeb_board.pcm_rom = pcm_image.data();
        zeb_board.pcm_byte = nullptr;
        zeb_board.sound_irq = nullptr;
        zeb_init(nullptr);
        zeb_board.sound_now = 0;
        sound_irqs.clear();
        status_at_irq.clear();
        zeb_board.sound_irq = [](bool line, uint8_t vector) {
            sound_irqs.push_back({line, vector});
            status_at_irq.push_back(zeb_z80_in(0x80));
        };
        sound_chips_join_sides(false);
        sound_chips_set_categories(nullptr);
        sound_chips_set_gains(nullptr, 1.0);
        sound_chips_attach();
    }
    ~sound_fixture() { zeb_board.sound_irq = nullptr; }

    static void at(uint64_t t) { zeb_board.sound_now = t; }

    static void fm(uint32_t reg, uint8_t value) { sound_scene::fm(reg, value); }
    static void pcm(uint8_t slot_value, uint8_t reg, uint8_t value) { sound_scene::pcm(slot_value, reg, value); }

    // An FM channel (0-5) with operator 4 alone at full level: peaks of 5440 on both sides.
    static void fm_tone(int ch, uint32_t block, uint32_t fnum)
    {
        const uint32_t co = ch < 3 ? ch : 0x100 + (ch - 3);
        fm(0xB0 + co, 0x07);
        fm(0xB4 + co, 0xC0);
        for (uint32_t oo : {0u, 4u, 8u, 12u}) {
            fm(0x30 + co + oo, 0x01);
            fm(0x40 + co + oo, 0x00);
            fm(0x50 + co + oo, 0x1F);
            fm(0x80 + co + oo, 0x0F);
        }
        fm(0xA4 + co, static_cast<uint8_t>(block << 3 | fnum >> 8));
        fm(0xA0 + co, static_cast<uint8_t>(fnum));
        fm(0x28, static_cast<uint8_t>(0x80 | (ch < 3 ? ch : ch + 1)));
    }

    // Header `number` for a 64-byte sample of constant `value` at `start`, attack at once,
    // release 15; at octave 1 it plays one sample per output sample.
    static void pcm_constant_sample(uint32_t number, uint32_t start, uint8_t value)
    {
        uint8_t *h = pcm_image.data() + number * 12;
        const uint8_t header[12] = {static_cast<uint8_t>(start >> 16), static_cast<uint8_t>(start >> 8),
                                    static_cast<uint8_t>(start), 0, 0, 0xFF, 0xC0, 0, 0xF0, 0, 0xFF, 0};
        std::memcpy(h, header, 12);
        std::memset(pcm_image.data() + start, value, 64);
    }

    static void pcm_key_on(uint8_t slot_value, uint32_t number, uint8_t pan = 0)
    {
        pcm(slot_value, 0, static_cast<uint8_t>(pan << 4));
        pcm(slot_value, 3, 0x10);
        pcm(slot_value, 2, static_cast<uint8_t>(number >> 8));
        pcm(slot_value, 1, static_cast<uint8_t>(number));
        pcm(slot_value, 4, 0x80);
    }

    static std::vector<int32_t> frame(int which)
    {
        uint32_t n = 0;
        const int32_t *p = sound_chips_frame_samples(which, &n);
        return std::vector<int32_t>(p, p + 2 * n);
    }

    static std::vector<int16_t> mix()
    {
        uint32_t n = 0;
        const int16_t *p = sound_chips_frame_mix(&n);
        return std::vector<int16_t>(p, p + 2 * n);
    }
};

// A PCM value 0x40 at full volume, level 0, pan 0: 16208 per side (worked in the chip's tests).
constexpr int32_t pcm_full = 16208;
constexpr int32_t fm_peak = 5440;

}  // namespace

TEST(sound_chips, mix_rate_and_sample_counts)
{
    EXPECT_EQ(sound_chips_mix_rate(), 55555u);
    EXPECT_EQ(sound_samples_due(0, 360), 0u);
    EXPECT_EQ(sound_samples_due(1, 360), 1u);
    EXPECT_EQ(sound_samples_due(360, 360), 1u);
    EXPECT_EQ(sound_samples_due(361, 360), 2u);
    EXPECT_EQ(sound_samples_due(~0ull, 448), ~0ull / 448 + 1);
    EXPECT_EQ(sound_fm_clocks_to_cycles(144), 360u);
    EXPECT_EQ(sound_fm_clocks_to_cycles(192), 480u);
    EXPECT_EQ(sound_fm_clocks_to_cycles(1), 3u);  // 2.5 rounded up
}

TEST(sound_chips, first_frame_sample_counts)
{
    sound_fixture f;
    sound_chips_end_frame(333334);
    uint32_t n = 0, p = 0, m = 0;
    sound_chips_frame_samples(0, &n);
    sound_chips_frame_samples(1, &p);
    sound_chips_frame_mix(&m);
    EXPECT_EQ(n, 926u);  // ceil(333334 / 360)
    EXPECT_EQ(p, 745u);  // ceil(333334 / 448)
    EXPECT_EQ(m, 926u);

    // the next frame takes only what became due since
    sound_chips_end_frame(666668);
    sound_chips_frame_samples(0, &n);
    sound_chips_frame_samples(1, &p);
    EXPECT_EQ(n, 1852u - 926);  // ceil(666668 / 360) = 1852
    EXPECT_EQ(p, 1489u - 745);  // ceil(666668 / 448) = 1489
}

TEST(sound_chips, mix_picks_pcm_pairs_in_proportion)
{
    // PCM pair j holds (10 j, 0); joined sides give trunc(3.5 j)
    std::vector<int32_t> fm(2 * 926, 0), pcm(2 * 745, 0);
    for (int j = 0; j < 745; j++)
        pcm[2 * j] = 10 * j;
    std::vector<int16_t> out(2 * 926);
    sound_chips_mix(fm.data(), 926, pcm.data(), 745, 1.0, true, out.data());
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2 * 463], static_cast<int16_t>(3720 * 0.35));  // 463 x 745 / 926: pair 372
    EXPECT_EQ(out[2 * 925], static_cast<int16_t>(7440 * 0.35));  // the last PCM pair, 744
    EXPECT_EQ(out[2 * 925 + 1], out[2 * 925]);
}

TEST(sound_chips, mix_formula_sides_and_clamps)
{
    struct mix_case {
        int32_t f0, f1, p0, p1;
        double gain;
        bool together;
        int16_t left, right;
    };
    constexpr mix_case cases[] = {
        {100000, 0, 0, 0, 1.0, true, 15000, 15000},
        {100000, 0, 0, 0, 1.0, false, 0, 15000},      // written as (side 1, side 0)
        {100000, 0, 0, 0, 0.5, true, 7500, 7500},
        {0, 0, 1000, 3000, 1.0, false, 1050, 350},    // 0.35 each
        {0, 0, 1000, 3000, 1.0, true, 1400, 1400},
        {7, -7, 0, 0, 1.0, false, -1, 1},             // 1.05 truncated toward zero
        {400000, -400000, 0, 0, 1.0, false, -32768, 32767},
        {-300000, 0, -60000, 0, 1.0, true, -32768, -32768},
        {0, 0, 100000, 0, 1.0, true, 32767, 32767},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.f0);
        SCOPED_TRACE(c.p0);
        const int32_t fm[2] = {c.f0, c.f1};
        const int32_t pcm[2] = {c.p0, c.p1};
        int16_t out[2];
        sound_chips_mix(fm, 1, pcm, (c.p0 || c.p1) ? 1 : 0, c.gain, c.together, out);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
    }
}

TEST(sound_chips, frame_without_pcm_samples_mixes_fm_alone)
{
    sound_fixture f;
    sound_fixture::fm_tone(0, 1, 512);
    f.fm(0xB4, 0x80);  // side 0 only
    sound_chips_end_frame(360 * 4);
    sound_chips_end_frame(360 * 4 + 360 * 3);  // 3 FM samples, PCM due ceil(2520 / 448) = 6: 2 new
    sound_chips_end_frame(360 * 8);            // 2880: FM 8, PCM ceil(6.43) = 7: 1 new
    uint32_t p = 0;
    sound_chips_frame_samples(1, &p);
    EXPECT_EQ(p, 1u);
    // an exact case with no PCM at all: the frame that ends where PCM is already ahead
    sound_chips_end_frame(2881);  // FM 9, PCM 7: no new PCM pair
    sound_chips_frame_samples(1, &p);
    ASSERT_EQ(p, 0u);
    const auto fm = f.frame(0);
    const auto out = f.mix();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], static_cast<int16_t>(fm[1] * 0.15));  // left is side 1
    EXPECT_EQ(out[1], static_cast<int16_t>(fm[0] * 0.15));
    EXPECT_NE(fm[0], 0);
    EXPECT_EQ(fm[1], 0);
}

TEST(sound_chips, peak_levels_follow_the_mix_factors)
{
    for (bool together : {false, true}) {
        SCOPED_TRACE(together);
        sound_fixture f;
        sound_chips_join_sides(together);
        sound_fixture::fm_tone(1, 1, 512);
        sound_fixture::pcm_constant_sample(0, 0x1000, 0x40);
        sound_chips_end_frame(360 * 5000);
        auto fm_only = f.mix();
        const auto [lo, hi] = std::minmax_element(fm_only.begin(), fm_only.end());
        // FM: 5440 x 0.15 per side; joined, both sides summed
        EXPECT_EQ(*hi, together ? static_cast<int16_t>(fm_peak * 0.3) : static_cast<int16_t>(fm_peak * 0.15));
        EXPECT_EQ(*lo, together ? static_cast<int16_t>(-5461 * 0.3) : static_cast<int16_t>(-5461 * 0.15));

        f.fm(0x28, 0x01);  // FM off; PCM constant on both sides
        sound_fixture::pcm_key_on(0, 0);
        sound_chips_end_frame(360 * 5000 + 448 * 4000);
        auto pcm_only = f.mix();
        const int16_t expected = together ? static_cast<int16_t>(pcm_full * 0.7) : static_cast<int16_t>(pcm_full * 0.35);
        int held = 0;
        for (size_t i = pcm_only.size() / 2; i < pcm_only.size(); i++)
            held += pcm_only[i] == expected;
        EXPECT_EQ(held, static_cast<int>(pcm_only.size() - pcm_only.size() / 2));
    }
}

TEST(sound_chips, chip_writes_are_timed_at_the_running_block)
{
    sound_fixture f;
    sound_fixture::pcm_constant_sample(3, 0x2000, 0x40);
    f.at(448 * 50 + 1);  // 51 PCM samples are due before the key-on
    sound_fixture::pcm_key_on(2, 3);
    f.at(360 * 20 + 1);  // earlier than the PCM's time: the FM chip has its own count
    sound_fixture::fm_tone(2, 1, 512);
    sound_chips_end_frame(448 * 100);
    const auto pcm = f.frame(1);
    ASSERT_EQ(pcm.size(), 200u);
    for (int i = 0; i <= 51; i++)
        EXPECT_EQ(pcm[2 * i], 0) << i;  // sample 51 is the key-on's first: interpolated from 0
    EXPECT_EQ(pcm[2 * 52], pcm_full);
    const auto fm = f.frame(0);
    for (int i = 0; i <= 21; i++)
        EXPECT_EQ(fm[2 * i], 0) << i;  // key-on at the recompute of sample 21, phase 0
    EXPECT_NE(fm[2 * 23], 0);
}

TEST(sound_chips, pcm_bank_change_is_heard_from_its_time)
{
    sound_fixture f;
    // sample 0 starts at chip address 0x100000: the bank of bits 0-2, here image 0x100000
    zeb_z80_out(0xB0, 2);
    sound_fixture::pcm_constant_sample(0, 0x100000, 0x40);
    std::memset(pcm_image.data() + 0x180000, 0x20, 64);  // bank 3's first bytes
    sound_fixture::pcm_key_on(0, 0);
    f.at(448 * 100);
    sound_chips_pcm_banks_changing();
    zeb_z80_out(0xB0, 3);
    sound_chips_end_frame(448 * 200);
    const auto pcm = f.frame(1);
    for (int i = 2; i <= 100; i++)  // sample 100 still interpolates from the old bank's byte
        EXPECT_EQ(pcm[2 * i], pcm_full) << i;
    for (int i = 101; i < 200; i++)
        EXPECT_EQ(pcm[2 * i], 8104) << i;  // 0x2000: (4052 x 8192 >> 10) x 1024 >> 12
}

TEST(sound_chips, timer_a_runs_in_board_time)
{
    sound_fixture f;
    f.at(1000);
    f.fm(0x24, 0xFF);
    f.fm(0x25, 0x03);
    f.fm(0x27, 0x15);  // 144 clocks: due at 1000 + 360
    sound_chips_timers_due(1359);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 0);
    EXPECT_TRUE(sound_irqs.empty());
    sound_chips_timers_due(1360);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 1);
    ASSERT_EQ(sound_irqs.size(), 1u);
    EXPECT_TRUE(sound_irqs[0].line);  // FM input 0 feeds level 0 after the board's reset
    EXPECT_EQ(sound_irqs[0].vector, 0);

    f.at(1400);
    f.fm(0x27, 0x15);  // clear the flag; still loaded, so the period runs on from 1360
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 0);
    ASSERT_EQ(sound_irqs.size(), 2u);
    EXPECT_FALSE(sound_irqs[1].line);
    sound_chips_timers_due(1719);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 0);
    sound_chips_timers_due(1720);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 1);

    // expiries are re-armed from their own due times, not from the running block's start
    f.at(5000);
    sound_chips_timers_due(5000);  // 2080, 2440, ... 4960
    f.fm(0x27, 0x15);
    sound_chips_timers_due(5319);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 0);
    sound_chips_timers_due(5320);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 1);

    f.fm(0x27, 0x10);  // stop
    sound_chips_timers_due(100000);
    EXPECT_EQ(zeb_z80_in(0x80) & 1, 0);
}

TEST(sound_chips, a_write_during_a_timer_expiry_is_timed_at_its_due_time)
{
    sound_fixture f;
    sound_fixture::fm_tone(0, 1, 512);
    f.fm(0x28, 0x00);  // set up, not keyed
    f.fm(0x24, 0xF8);
    f.fm(0x25, 0x02);  // timer A 994: 30 x 144 clocks, 10,800 cycles
    f.fm(0x27, 0x05);
    // the sound CPU answers the interrupt by keying the channel on, from inside the expiry
    zeb_board.sound_irq = [](bool line, uint8_t) {
        if (line)
            sound_fixture::fm(0x28, 0x80);
    };
    f.at(20000);  // the running block started after the due time
    sound_chips_timers_due(20000);
    sound_chips_end_frame(360 * 100);
    const auto fm = f.frame(0);
    for (int i = 0; i <= 30; i++)
        EXPECT_EQ(fm[2 * i], 0) << i;  // key-on at the recompute of sample 30, phase 0
    EXPECT_NE(fm[2 * 32], 0);
}

TEST(sound_chips, timers_due_together_fire_a_first)
{
    sound_fixture f;
    f.at(5760);    // 16 FM samples made before the load: timer B loses nothing
    f.fm(0x24, 0xFC);  // timer A 1008: 16 x 144 clocks = 5760 cycles
    f.fm(0x25, 0x00);
    f.fm(0x26, 0xFF);  // timer B 255: 16 x 144 clocks
    f.fm(0x27, 0x0F);
    sound_chips_timers_due(11519);
    EXPECT_TRUE(status_at_irq.empty());
    sound_chips_timers_due(11520);
    ASSERT_EQ(status_at_irq.size(), 1u);
    EXPECT_EQ(status_at_irq[0] & 3, 1);  // A's flag alone when the interrupt went up
    EXPECT_EQ(zeb_z80_in(0x80) & 3, 3);
}

TEST(sound_chips, busy_flag_in_board_time)
{
    sound_fixture f;
    f.at(1000);
    f.fm(0x30, 0x00);  // busy for 192 clocks: 480 cycles
    f.at(1479);
    EXPECT_EQ(zeb_z80_in(0x80) & 0x80, 0x80);
    f.at(1480);
    EXPECT_EQ(zeb_z80_in(0x80) & 0x80, 0);
    EXPECT_EQ(zeb_z80_in(0x81), 0);
    EXPECT_EQ(zeb_z80_read(0xC000), 0);  // the PCM chip never reads busy
}

TEST(sound_chips, samples_run_ahead_are_taken_by_the_next_frame)
{
    // the second frame's FM samples, with nothing run ahead, with a late write that ran the
    // chip ahead, and with that and a frame shorter than what was made
    std::vector<int32_t> runs[3];
    for (int run = 0; run < 3; run++) {
        SCOPED_TRACE(run);
        sound_fixture f;
        sound_fixture::fm_tone(0, 3, 700);
        sound_chips_end_frame(360 * 10);
        if (run >= 1) {
            f.at(360 * 15);  // a write that changes nothing heard, late in the frame
            f.fm(0x31, 0x00);
        }
        if (run == 2) {
            sound_chips_end_frame(360 * 12);
            const auto part = f.frame(0);
            EXPECT_EQ(part.size(), 4u);
            runs[run] = part;
        }
        sound_chips_end_frame(360 * 20);
        const auto rest = f.frame(0);
        runs[run].insert(runs[run].end(), rest.begin(), rest.end());
    }
    EXPECT_EQ(runs[0].size(), 20u);
    EXPECT_EQ(runs[1], runs[0]);
    EXPECT_EQ(runs[2], runs[0]);
}

TEST(sound_chips, frame_hash_covers_the_pairs_taken_when_a_chip_ran_ahead)
{
    sound_fixture f;
    auto taken_hash = [&] {
        uint64_t h = fnv1a64_basis;
        for (int which = 0; which < 2; which++)
            for (int32_t v : f.frame(which))
                h = fnv1a64_u32(h, static_cast<uint32_t>(v));
        return h;
    };
    sound_fixture::fm_tone(0, 3, 700);
    sound_fixture::pcm_constant_sample(0, 0x1000, 0x40);
    sound_fixture::pcm_key_on(0, 0);
    sound_chips_end_frame(360 * 10);
    EXPECT_EQ(sound_chips_frame_hash(), taken_hash());
    f.at(360 * 15);  // both chips run to here, past the next frame's end
    f.fm(0x31, 0x00);
    sound_fixture::pcm(0, 5, 0x00);
    sound_chips_end_frame(360 * 12);
    EXPECT_EQ(f.frame(0).size(), 4u);
    EXPECT_EQ(sound_chips_frame_hash(), taken_hash());
    sound_chips_end_frame(360 * 20);  // the pairs made ahead come first
    EXPECT_EQ(f.frame(0).size(), 16u);
    EXPECT_EQ(sound_chips_frame_hash(), taken_hash());
    sound_chips_end_frame(360 * 30);
    EXPECT_EQ(sound_chips_frame_hash(), taken_hash());
}

TEST(sound_chips, categories_and_gains)
{
    sound_fixture f;
    sound_chips_set_categories([](uint32_t start) -> uint32_t { return start == 0x3000 ? 1 : 0; });
    sound_fixture::pcm_constant_sample(1, 0x3000, 0x40);  // effects
    sound_fixture::pcm_constant_sample(2, 0x4000, 0x40);  // music
    sound_fixture::pcm_key_on(0, 1, 7);  // pan 7: side 1 only
    sound_fixture::pcm_key_on(1, 2, 9);  // pan 9: side 0 only
    sound_chips_end_frame(448 * 10);
    auto pcm = f.frame(1);
    EXPECT_EQ(pcm[2 * 5], pcm_full);
    EXPECT_EQ(pcm[2 * 5 + 1], pcm_full);

    const int32_t no_effects[4] = {256, 0, 256, 256};
    sound_chips_set_gains(no_effects, 1.0);  // silences the effects sample already playing
    sound_chips_end_frame(448 * 20);
    pcm = f.frame(1);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(pcm[2 * i], pcm_full);
        EXPECT_EQ(pcm[2 * i + 1], 0);
    }
    sound_chips_set_gains(nullptr, 1.0);  // back to 256
    sound_chips_end_frame(448 * 30);
    pcm = f.frame(1);
    EXPECT_EQ(pcm[1], pcm_full);

    // the category function set after attach reaches a fresh attach too
    sound_chips_attach();
    sound_fixture::pcm_key_on(0, 1, 0);
    sound_chips_set_gains(no_effects, 1.0);
    sound_chips_end_frame(448 * 10);
    pcm = f.frame(1);
    for (int32_t v : pcm)
        EXPECT_EQ(v, 0);
}

TEST(sound_chips, frame_hash_covers_fm_then_pcm)
{
    sound_fixture f;
    sound_chips_end_frame(0);
    EXPECT_EQ(sound_chips_frame_hash(), fnv1a64_basis);  // nothing taken

    sound_fixture::fm_tone(0, 2, 600);
    sound_fixture::pcm_constant_sample(0, 0x1000, 0x40);
    sound_fixture::pcm_key_on(0, 0);
    sound_chips_end_frame(333334);
    uint64_t h = fnv1a64_basis;
    for (int32_t v : f.frame(0))
        h = fnv1a64_u32(h, static_cast<uint32_t>(v));
    for (int32_t v : f.frame(1))
        h = fnv1a64_u32(h, static_cast<uint32_t>(v));
    EXPECT_EQ(sound_chips_frame_hash(), h);
}

TEST(sound_chips, hashes_repeat_across_runs)
{
    auto run = [](uint8_t fnum_low) {
        std::vector<uint64_t> hashes;
        sound_fixture f;
        sound_fixture::pcm_constant_sample(0, 0x1000, 0x40);
        for (int frame = 1; frame <= 6; frame++) {
            f.at(333334ull * frame - 200000);
            sound_fixture::fm_tone(frame % 3, static_cast<uint32_t>(1 + frame % 4), 0x200u + fnum_low);
            sound_fixture::pcm_key_on(static_cast<uint8_t>(frame), 0, static_cast<uint8_t>(frame));
            sound_chips_end_frame(333334ull * frame);
            hashes.push_back(sound_chips_frame_hash());
            zeb_board.sound_ram[frame * 10] = static_cast<uint8_t>(frame);
            hashes.push_back(sound_board_state_hash());
        }
        return hashes;
    };
    const auto first = run(0x10);
    EXPECT_EQ(run(0x10), first);
    EXPECT_NE(run(0x11), first);
    for (size_t i = 2; i < first.size(); i += 2)
        EXPECT_NE(first[i], first[i - 2]);
}

TEST(sound_chips, board_state_hash_leaves_out_0x1d00_to_0x1dff)
{
    sound_fixture f;
    std::memset(zeb_board.sound_ram, 0, sizeof zeb_board.sound_ram);
    const uint8_t zeros[0x1F00] = {};
    EXPECT_EQ(sound_board_state_hash(), fnv1a64_of(zeros, sizeof zeros));
    const uint64_t h = sound_board_state_hash();
    zeb_board.sound_ram[0x1D00] = 1;
    zeb_board.sound_ram[0x1DFF] = 1;
    EXPECT_EQ(sound_board_state_hash(), h);
    zeb_board.sound_ram[0x1E00] = 1;
    EXPECT_NE(sound_board_state_hash(), h);
    zeb_board.sound_ram[0x1E00] = 0;
    zeb_board.sound_ram[0x1CFF] = 1;
    EXPECT_NE(sound_board_state_hash(), h);
    std::memset(zeb_board.sound_ram, 0, sizeof zeb_board.sound_ram);
}

TEST(sound_chips, a_steady_frame_allocates_nothing)
{
    ALLOCATIONS_COUNTED_OR_SKIP();
    sound_fixture f;
    for (int ch = 0; ch < 6; ch++)
        sound_fixture::fm_tone(ch, 3, 500 + 50 * ch);
    sound_fixture::pcm_constant_sample(0, 0x1000, 0x40);
    for (uint8_t v = 0; v < 32; v++)
        if ((v & 7) != 7)
            sound_fixture::pcm_key_on(v, 0, v & 15);
    uint64_t t = 0;
    for (int frame = 0; frame < 4; frame++)
        sound_chips_end_frame(t += 333334);
    uint32_t counts[20];
    {
        // the counter is live (a call of the operator itself: a compiler may leave out the
        // allocation of a new-expression or a container whose memory nothing reads)
        const uint64_t seen = allocation_count();
        ::operator delete(::operator new(16));
        EXPECT_GT(allocation_count(), seen);
    }
    const uint64_t before = allocation_count();
    for (uint32_t &n : counts) {
        f.at(t + 1000);
        f.fm(0x28, 0xF0);  // writes mid-frame, as the sound program makes them
        sound_fixture::pcm(0, 5, 0x10);
        sound_chips_timers_due(t + 2000);
        sound_chips_end_frame(t += 333334);
        sound_chips_frame_mix(&n);
        sound_chips_frame_hash();
        sound_board_state_hash();
    }
    const uint64_t after = allocation_count();
    EXPECT_EQ(after, before);
    for (uint32_t n : counts)
        EXPECT_GE(n, 925u);
}
