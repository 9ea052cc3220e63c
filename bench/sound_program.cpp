// One second of the sound program with nothing to play: main-loop passes and timer A
// interrupts run against board time, frame by frame, with the sound chips taking each frame.
#include <benchmark/benchmark.h>

#include "board/board.h"
#include "board/sound_chips.h"
#include "sound_program/sound_cpu.h"
#include "sound_program/sound_main.h"
#include "support/sound_rom.h"

namespace {

void BM_idle_sound_second(benchmark::State &state)
{
    synthetic_sound_rom rom;
    zeb_init(nullptr);
    sound_chips_attach();
    z80 = z80_power_up;
    sound_cpu_attach();
    zeb_write8(0xC0001C, 6);  // released
    uint64_t t = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < 60; frame++) {
            t += 1000000 / 3;
            on_time_passes(t);
            sound_chips_end_frame(t);
        }
        benchmark::DoNotOptimize(z80.cycles);
    }
    zeb_board.time_passes = nullptr;
    zeb_board.sound_irq = nullptr;
    zeb_board.sound_reset = nullptr;
}
BENCHMARK(BM_idle_sound_second)->Unit(benchmark::kMillisecond);

}  // namespace
