// The arcade program's pacing: 600 game frames at 60 a second, each frame's own work a spin of
// the given microseconds (none, a light frame, a heavy one) before the frame end waits for its
// time. The rate is counted from the first frame's due time to the last one's end.
#include "arcade/host/arcade_host.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int frames = 600;

void spin(uint64_t until)
{
    while (SDL_GetPerformanceCounter() < until) {
    }
}

void arcade_pacing(benchmark::State &state)
{
    const uint64_t f = SDL_GetPerformanceFrequency();
    const uint64_t work = static_cast<uint64_t>(state.range(0)) * f / 1000000;
    for (auto _ : state) {
        arcade_host = {};
        const uint64_t start = SDL_GetPerformanceCounter();
        arcade_host.next_frame = start;
        for (int i = 0; i < frames; i++) {
            spin(SDL_GetPerformanceCounter() + work);
            arcade_pace();
        }
        const uint64_t end = SDL_GetPerformanceCounter();
        const double rate = static_cast<double>(frames) * static_cast<double>(f) / static_cast<double>(end - start);
        state.counters["frames_a_second"] = rate;
        state.counters["off_by_percent"] = (rate - 60.0) / 60.0 * 100.0;
    }
}

} // namespace

BENCHMARK(arcade_pacing)->Arg(0)->Arg(3000)->Arg(14000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
