// The whole velmora frame in a race: the booted game on the tests' synthetic data with the
// console layer in place of the arcade functions, the board frame, and velmora's own frame
// hooks (the screens composed as velmora shows them, the frame end's hash lines, sound queue,
// forces, LAN tick and pause check), with no window and no audio device. The game is led by
// its own control script and menu actions from power on through a credit and ARCADE on the
// main page into the race, then measured a frame at a time: at width 320 (WIDE OFF) and at
// 21:9, alternated in this one process. The allocations of the measured frames are counted
// (the tests' counting operator new). bench_game_frame measures velmora-arcade's frame in its
// own race; the two cannot share a process, since both define the replaced game functions.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "allocation_counter.h"
#include "board/board.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "console/console_host.h"
#include "console/console_records.h"
#include "console/wide_screen.h"
#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "harness_run.h"
#include "host/velmora_host.h"
#include "host/window_settings.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/world.h"
#include "support/whole_game.h"

namespace {
// Seat 1's play step in the race, and the frames it is in the race before the measuring
// starts (the start countdown is over by then).
constexpr uint8_t race_play_step = 7;
constexpr uint64_t settled_frames = 240;
constexpr uint64_t most_frames = 20000;  // the run reaches the race long before
// The menu actions: PRESS START on the title opens the main page, ACCEPT on its first line
// (ARCADE) starts the game.
constexpr uint64_t main_page_frame = 3660;
constexpr uint64_t arcade_frame = 3690;

zeb_script *script;
host_task *game_task;
uint64_t race_frames_seen;
bool started, stopping;

bool seat_1_racing()
{
    const uint8_t *r = work_ram(screen_records[0]);
    return read8(r + game_mode_layout::game_mode) == mode_play &&
           read8(r + game_mode_layout::play_step) == race_play_step;
}

// velmora's controls hook under a control script (its events left out): the console's
// volumes, the script's frame, the wide sides as the settings say, then the menu actions.
void on_controls_update()
{
    double fm_gain = 1;
    int32_t gains[4] = {256, 256, 256, 256};
    console_sound_gains(&fm_gain, gains);
    sound_chips_set_gains(gains, fm_gain);
    world_ram_begin();
    zeb_script_apply(script, zeb_board.frame);
    world_ram_end();
    console_set_sides();
    if (zeb_board.frame == main_page_frame || zeb_board.frame == arcade_frame)
        console_actions(menu_accept);
}

void on_velmora_frame_done()
{
    on_frame_done();
    race_frames_seen = seat_1_racing() ? race_frames_seen + 1 : 0;
    if (stopping || race_frames_seen >= settled_frames || program_frames() >= most_frames) {
        game_task = host_task_current();
        program_stop();
    }
}

// Boots the game once and runs it into the race; later calls resume it a frame at a time.
bool start_game()
{
    if (started)
        return game_task != nullptr && race_frames_seen >= settled_frames;
    started = true;
    char error[256];
    script = zeb_script_load(VELMORA_RACE_SCRIPT, error, sizeof error);
    if (!script) {
        std::fprintf(stderr, "%s: %s\n", VELMORA_RACE_SCRIPT, error);
        return false;
    }
    // a silent run at once, with no hash files: the program's frame end under --fast
    velmora_host.fast = true;
    console_window_settings.wide = wide_off;
    harness_board_start(on_controls_update, on_frame_shown, on_velmora_frame_done);
    // velmora's own board set-up beyond the harness's
    sound_chips_join_sides(true);
    sound_chips_set_categories(console_sample_category);
    console_attach();
    whole_game_install();
    program_run();
    stopping = true;
    return race_frames_seen >= settled_frames;
}

void race_frames(benchmark::State &state, int32_t wide)
{
    if (!start_game()) {
        state.SkipWithError("the run does not reach the race");
        return;
    }
    console_window_settings.wide = wide;
    const uint64_t before = allocation_count();
    for (auto _ : state)
        host_task_switch(game_task);
    state.counters["allocations"] = static_cast<double>(allocation_count() - before);
    state.counters["columns"] = static_cast<double>(console_wide_shown_width(console_wide_in_effect()));
    if (!seat_1_racing())
        state.SkipWithError("the race ended while it was measured");
}

// Each repetition of the pair measures this many frames of the one race, 320 then 21:9:
// --benchmark_repetitions=N with --benchmark_enable_random_interleaving=true alternates them,
// and N * 2 * race_measured_frames must stay within the race (about 2,000 frames).
constexpr uint64_t race_measured_frames = 150;

void BM_velmora_race_320(benchmark::State &state) { race_frames(state, wide_off); }
void BM_velmora_race_21_9(benchmark::State &state) { race_frames(state, wide_21_9); }
BENCHMARK(BM_velmora_race_320)->Unit(benchmark::kMillisecond)->Iterations(race_measured_frames);
BENCHMARK(BM_velmora_race_21_9)->Unit(benchmark::kMillisecond)->Iterations(race_measured_frames);
}  // namespace
