// One game frame's sound: every FM channel and all 28 PCM slots keyed, both chips run up
// to the frame's end, taken, hashed and mixed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "board/board.h"
#include "board/sound_chips.h"
#include "runtime/checksums.h"
#include "support/sound_scene.h"

namespace {

void set_up()
{
    zeb_init(nullptr);
    sound_scene::start();
}

const int16_t *next_frame(uint64_t &t, uint32_t &n) { return sound_scene::next_frame(t, n); }

// The chips' output over the first 40 frames of this set-up, as the first, plain versions of
// the chips made it. Reworks for speed must leave it unchanged: a different value means the
// output changed, and the figures are not reported.
constexpr uint64_t forty_frames_hash = 0xF21F3FA4CD052A7Bull;

uint64_t hash_forty_frames()
{
    set_up();
    uint64_t t = 0, h = fnv1a64_basis;
    for (int frame = 0; frame < 40; frame++) {
        uint32_t n = 0;
        const int16_t *mix = next_frame(t, n);
        h = fnv1a64_u32(h, static_cast<uint32_t>(sound_chips_frame_hash()));
        h = fnv1a64_u32(h, static_cast<uint32_t>(sound_chips_frame_hash() >> 32));
        h = fnv1a64_extend(h, mix, 4ull * n);
    }
    return h;
}

bool output_unchanged(benchmark::State &state)
{
    const uint64_t h = hash_forty_frames();
    if (h == forty_frames_hash)
        return true;
    char text[80];
    std::snprintf(text, sizeof text, "the output changed: 40-frame hash %016llx", static_cast<unsigned long long>(h));
    state.SkipWithError(text);
    return false;
}

void sound_frame(benchmark::State &state)
{
    if (!output_unchanged(state))
        return;
    set_up();
    uint64_t t = 0;
    for (auto _ : state) {
        uint32_t n = 0;
        benchmark::DoNotOptimize(next_frame(t, n));
        benchmark::DoNotOptimize(sound_chips_frame_hash());
    }
}
BENCHMARK(sound_frame)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The two chips apart, over the same set-up: one frame's samples of each.
void fm_chip_frame(benchmark::State &state)
{
    set_up();
    uint64_t t = 0;
    for (auto _ : state) {
        t += 333334;
        zeb_board.sound_now = t;
        sound_chips_timers_due(t);
        sound_scene::fm(0x28, 0xF0);  // the write runs the FM chip up to t
        state.PauseTiming();
        sound_chips_end_frame(t);  // the other chip and the frame's take, not timed
        state.ResumeTiming();
    }
}
BENCHMARK(fm_chip_frame)->Unit(benchmark::kMicrosecond);

void pcm_chip_frame(benchmark::State &state)
{
    set_up();
    uint64_t t = 0;
    for (auto _ : state) {
        t += 333334;
        zeb_board.sound_now = t;
        sound_chips_pcm_banks_changing();  // runs the PCM chip up to t
        state.PauseTiming();
        sound_chips_end_frame(t);  // the other chip and the frame's take, not timed
        state.ResumeTiming();
    }
}
BENCHMARK(pcm_chip_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
