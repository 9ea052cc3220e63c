// The game's sound heard end to end: a sound code in a mailbox, the sequencer, the MIDI
// ring, a PCM voice on the chip and the frame mix, on a synthetic sound ROM and sample.
#include "asset_system/sound_tables.h"
#include "support/sound_program_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

namespace ram = sound_ram;
namespace def = sound_rom_default;

constexpr double mix_rate = 20000000.0 / 360;  // the FM chip's rate, which the mix follows
constexpr uint32_t sample_start = 0x1000;
constexpr uint32_t sample_period = 32;

struct end_to_end {
    sound_program_fixture f;
    std::vector<uint8_t> pcm = std::vector<uint8_t>(zeb_pcm_rom_size, 0);
    std::vector<int16_t> left, right;

    explicit end_to_end(bool sides_together)
    {
        // sample 0: 8-bit, 4,096 samples looping from its start, a sine of period 32; attack
        // at once, no decay, release at once
        const uint8_t header[12] = {0x00, sample_start >> 8, 0x00, 0x00, 0x00, 0xF0, 0x00,
                                    0x00, 0xF0, 0x00, 0xFF, 0x00};
        for (uint32_t i = 0; i < 12; i++)
            pcm[i] = header[i];
        for (uint32_t i = 0; i < 0x1000; i++)
            pcm[sample_start + i] = static_cast<uint8_t>(static_cast<int8_t>(
                std::lround(100 * std::sin(2 * M_PI * static_cast<double>(i % sample_period) / sample_period))));
        zeb_board.pcm_rom = pcm.data();
        sound_chips_join_sides(sides_together);

        synthetic_sound_rom &rom = f.rom;
        // a faster timer A: 50 units, 0.9 ms a period, 3.6 ms a tick
        rom.poke(sound_address::fm_global_init + 17, {243});
        rom.poke(sound_address::fm_global_init + 19, {2});
        // part 0 on channel 1 with instrument 0; no other part listens
        for (uint32_t i = 0; i < 131; i++)
            rom.poke(def::template_set_0 + i, {0});
        rom.poke(def::template_set_0, {0x80, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0});
        rom.poke16(sound_address::instruments, 0x6100);
        rom.poke(0x6100, {0x00, 0x7F, 0, 0, 0});  // one key split: sample 0, offsets 0
        rom.poke(sound_address::note_codes + 0x3C, {0x10});
        rom.poke(sound_address::note_codes + 0x3E, {0x20});
        rom.poke(sound_address::velocity_levels + 0x64, {0xFF});
        rom.poke16(sound_address::pcm_pitch_tables, 0x6200);  // pitch words 0
        rom.poke16(sound_address::sound_commands + 2, 0x6300);
        rom.poke(0x6300, {0x40, 0x90, 0x3C, 0x64, 0x60, 0x80, 0xBC, 0x90, 0x3E, 0x64, 0x60, 0xFF, 0x2F, 0x00});

        f.start();
        f.set_ram(ram::mailbox_1, 1);
        for (uint64_t frame = 1; frame <= 60; frame++) {
            const uint64_t t = zeb_frame_start(frame);
            on_time_passes(t);
            sound_chips_end_frame(t);
            uint32_t n;
            const int16_t *mix = sound_chips_frame_mix(&n);
            for (uint32_t i = 0; i < n; i++) {
                left.push_back(mix[2 * i]);
                right.push_back(mix[2 * i + 1]);
            }
        }
        zeb_board.pcm_rom = nullptr;
    }
    ~end_to_end() { sound_chips_join_sides(false); }

    // The first sample that is not silent.
    size_t start() const
    {
        for (size_t i = 0; i < left.size(); i++)
            if (left[i] != 0)
                return i;
        return left.size();
    }
    // The frequency of the left side between two times after a start, from its rising zero
    // crossings, each placed between its two samples.
    double frequency(size_t from, double begin_s, double end_s) const
    {
        const size_t a = from + static_cast<size_t>(begin_s * mix_rate);
        const size_t b = from + static_cast<size_t>(end_s * mix_rate);
        double first = -1, last = -1;
        int crossings = 0;
        for (size_t i = a; i + 1 < b && i + 1 < left.size(); i++) {
            if (left[i] < 0 && left[i + 1] >= 0) {
                const double at = static_cast<double>(i) + static_cast<double>(-left[i]) / (left[i + 1] - left[i]);
                if (first < 0)
                    first = at;
                last = at;
                crossings++;
            }
        }
        if (crossings < 2)
            return 0;
        return (crossings - 1) / ((last - first) / mix_rate);
    }
};

TEST(sound_end_to_end, the_example_sequence_plays_its_two_notes_at_their_octaves)
{
    end_to_end run(false);
    const size_t from = run.start();
    ASSERT_LT(from, run.left.size());
    // 96 ticks of 3.6 ms: the first note for 0.3456 s, then the second
    const double first = run.frequency(from, 0.02, 0.32);
    const double second = run.frequency(from, 0.37, 0.65);
    const double expected = 10000000.0 / 224 / sample_period;  // octave 1: one sample a step
    EXPECT_NEAR(first, expected, expected * 0.005) << first;
    EXPECT_NEAR(second, 2 * expected, 2 * expected * 0.005) << second;
    // pan 7: all of screen 1's voice on one side; the other is silent
    for (size_t i = 0; i < run.right.size(); i++)
        ASSERT_EQ(run.right[i], 0) << i;
    RecordProperty("first_hz", std::to_string(first));
    RecordProperty("second_hz", std::to_string(second));
}

TEST(sound_end_to_end, with_the_sides_joined_both_are_the_same)
{
    end_to_end run(true);
    const size_t from = run.start();
    ASSERT_LT(from, run.left.size());
    for (size_t i = 0; i < run.left.size(); i++)
        ASSERT_EQ(run.left[i], run.right[i]) << i;
    const double expected = 10000000.0 / 224 / sample_period;
    EXPECT_NEAR(run.frequency(from, 0.02, 0.32), expected, expected * 0.005);
}

}  // namespace
