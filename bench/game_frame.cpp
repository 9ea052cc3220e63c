// The whole game frame in a race: the booted game on the tests' synthetic data (both screens'
// logic, the sound program, the board frame with both screens composed and the sound mixed),
// on one thread and with 3 row workers. The game is led by a control script from power on
// through the attract cycle and a credit and start on seat 1 into the race, then measured a
// frame at a time; the allocations of the measured frames are counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "board/board.h"
#include "board/row_workers.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "runtime/code_calls.h"
#include "runtime/game_code.h"
#include "runtime/host_task.h"
#include "runtime/program.h"
#include "runtime/world.h"
#include "sound_program/sound_cpu.h"
#include "support/boot_doubles.h"
#include "support/boot_image.h"
#include "support/program_image.h"
#include "support/race_image.h"
#include "support/screen_doubles.h"
#include "support/sound_rom.h"

namespace {
uint64_t allocations;
bool counting;
}  // namespace

void *operator new(std::size_t n)
{
    if (counting)
        ++allocations;
    if (void *p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](std::size_t n) { return operator new(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
void operator delete[](void *p, std::size_t) noexcept { std::free(p); }

namespace {
constexpr uint64_t race_frame = 3800;  // seat 1 races from frame 3737 on
constexpr uint32_t road_scene_numbers[] = {155, 157, 180};

zeb_script *script;
host_task *game_task;
bool stopping;

void on_controls_update()
{
    world_ram_begin();
    zeb_script_apply(script, zeb_board.frame);
    world_ram_end();
}

void on_frame_shown()
{
    zeb_video_show_screens(3);
    zeb_video_draw_frame();
}

void on_frame_done()
{
    if (zeb_board.time_passes)
        zeb_board.time_passes(zeb_board.now);
    sound_chips_end_frame(zeb_board.now);
    if (stopping || program_frames() >= race_frame) {
        game_task = host_task_current();
        program_stop();
    }
}

// Boots the game once and runs it into the race; later calls resume it a frame at a time.
void start_game()
{
    static program_image image;
    static synthetic_sound_rom sound_rom;
    static bool started;
    if (started)
        return;
    started = true;
    const char text[] = "3500 press coin1\n+20 press start1\n99999999 end\n";
    char path[] = "/tmp/velmora_game_frame_XXXXXX";
    const int fd = mkstemp(path);
    std::FILE *f = fdopen(fd, "w");
    std::fputs(text, f);
    std::fclose(f);
    char error[256];
    script = zeb_script_load(path, error, sizeof error);
    std::remove(path);
    zeb_board.irq_changed = program_irq_line;
    zeb_board.controls_update = on_controls_update;
    zeb_board.instant_eeprom = 1;
    zeb_init(nullptr);
    const graphics_source no_graphics = {nullptr, 0, nullptr, 0, nullptr};
    zeb_video_init_graphics(&no_graphics);
    zeb_board.frame_shown = on_frame_shown;
    program_reset();
    program_frame_done = on_frame_done;
    boot_image::build(image);
    race_image::build(image);
    boot_doubles_reset();
    screen_doubles_reset();
    screen_doubles_install(boot_code_set);
    for (uint32_t n : road_scene_numbers)
        boot_code_set(n, screen_double_idle);
    game_code_install(&boot_code_list());
    sound_chips_attach();
    sound_cpu_attach();
    program_run();
    stopping = true;
}

void race_frames(benchmark::State &state, int workers)
{
    start_game();
    // once started the workers stay: the one-thread run comes first
    if (workers > 0)
        zeb_workers_start(workers);
    allocations = 0;
    for (auto _ : state) {
        counting = true;
        host_task_switch(game_task);
        counting = false;
    }
    state.counters["allocations"] = static_cast<double>(allocations);
}

void BM_race_frame_one_thread(benchmark::State &state) { race_frames(state, 0); }
void BM_race_frame_three_workers(benchmark::State &state) { race_frames(state, 3); }
BENCHMARK(BM_race_frame_one_thread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_race_frame_three_workers)->Unit(benchmark::kMillisecond);
}  // namespace
