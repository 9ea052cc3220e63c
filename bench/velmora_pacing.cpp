// velmora's pacing: 600 game frames at 60 a second, each frame's own work a spin of the given
// microseconds (none, a light frame, a heavy one) before the frame end waits for its time; and
// 600 passes of the network wait under --fast, which are paced too. The rate is counted from
// the first frame's due time to the last one's end.
#include "host/velmora_host.h"

#include "support/console_doubles/frame_end_doubles.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int frames = 600;

// The network wait's calls with no window: its passes are the pacing and the LAN's tick alone.
bool pass() { return true; }
void nothing() {}
void no_words(const screen_picture *, const uint8_t *, uint32_t) {}
void no_frozen(bool, const int32_t *) {}

void spin(uint64_t until)
{
    while (SDL_GetPerformanceCounter() < until) {
    }
}

void report(benchmark::State &state, uint64_t start, uint64_t end)
{
    const double rate = static_cast<double>(frames) * static_cast<double>(SDL_GetPerformanceFrequency()) /
                        static_cast<double>(end - start);
    state.counters["frames_a_second"] = rate;
    state.counters["off_by_percent"] = (rate - 60.0) / 60.0 * 100.0;
}

void velmora_pacing(benchmark::State &state)
{
    const uint64_t work = static_cast<uint64_t>(state.range(0)) * SDL_GetPerformanceFrequency() / 1000000;
    for (auto _ : state) {
        velmora_host = {};
        const uint64_t start = SDL_GetPerformanceCounter();
        velmora_host.next_frame = start;
        for (int i = 0; i < frames; i++) {
            spin(SDL_GetPerformanceCounter() + work);
            velmora_pace();
        }
        report(state, start, SDL_GetPerformanceCounter());
    }
}

void velmora_network_wait_passes(benchmark::State &state)
{
    for (auto _ : state) {
        velmora_host = {};
        velmora_host.fast = true;
        velmora_host_calls = velmora_presentation;
        velmora_host_calls.read_events = pass;
        velmora_host_calls.show_screens = nothing;
        velmora_host_calls.make_words_picture = no_words;
        velmora_host_calls.show_frozen = no_frozen;
        frame_end_doubles_reset();
        frame_end_doubles.waiting_passes = frames;
        const uint64_t start = SDL_GetPerformanceCounter();
        velmora_host.next_frame = start;
        network_wait();
        report(state, start, SDL_GetPerformanceCounter());
    }
}

} // namespace

BENCHMARK(velmora_pacing)->Arg(0)->Arg(3000)->Arg(14000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(velmora_network_wait_passes)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
