// The whole game frame in a race: the booted game on the tests' synthetic data (both screens'
// logic, the sound program, the board frame with both screens composed and the sound mixed),
// on one thread and with 3 row workers; and, before it, the title frame of the attract cycle
// on one thread. The game is led by the whole run's control script from power on through the
// attract cycle and a credit and start on seat 1 into the race, then measured a frame at a
// time; the allocations of the measured frames are counted (the tests' counting operator new).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "allocation_counter.h"
#include "board/board.h"
#include "board/row_workers.h"
#include "board/script.h"
#include "board/sound_chips.h"
#include "board/video.h"
#include "game/engine/game_functions.h"
#include "game/engine/screen_record.h"
#include "game/screens/game_modes.h"
#include "harness_run.h"
#include "runtime/host_task.h"
#include "runtime/memory.h"
#include "runtime/program.h"
#include "runtime/world.h"
#include "support/whole_game.h"

namespace {
// Seat 1's play step in the race, and the frames it is in the race before the measuring
// starts (the start countdown is over by then). Both seats race for about 1,950 frames: each
// benchmark measures a fixed number of them, the two together within the race.
constexpr uint8_t race_play_step = 7;
constexpr uint64_t settled_frames = 240;
constexpr uint64_t measured_frames = 700;
constexpr uint64_t most_frames = 20000;  // the whole run reaches the race long before
// The first title of the attract cycle lasts about 1,000 frames: the title frames are measured
// from its 20th.
constexpr uint64_t title_settled_frames = 20;

zeb_script *script;
host_task *game_task;
// what the next measuring wants, and the frames it has held
bool (*wanted)();
uint64_t wanted_settled;
uint64_t wanted_frames_seen;
bool started, stopping;

bool seat_1_racing()
{
    const uint8_t *r = work_ram(screen_records[0]);
    return read8(r + game_mode_layout::game_mode) == mode_play &&
           read8(r + game_mode_layout::play_step) == race_play_step;
}

bool seat_1_title() { return read8(work_ram(screen_records[0]) + game_mode_layout::game_mode) == mode_title; }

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
    wanted_frames_seen = wanted() ? wanted_frames_seen + 1 : 0;
    if (stopping || wanted_frames_seen >= wanted_settled || program_frames() >= most_frames) {
        game_task = host_task_current();
        program_stop();
    }
}

// Boots the game once and runs it until `want` has held for `settled` frames; later calls run
// it on a frame at a time until it does, and resume it a frame at a time.
bool start_game(bool (*want)(), uint64_t settled)
{
    if (started && wanted == want)
        return game_task != nullptr && wanted_frames_seen >= wanted_settled;
    wanted = want;
    wanted_settled = settled;
    wanted_frames_seen = 0;
    if (started) {
        while (game_task != nullptr && wanted_frames_seen < settled && program_frames() < most_frames)
            host_task_switch(game_task);
        return game_task != nullptr && wanted_frames_seen >= settled;
    }
    started = true;
    char error[256];
    script = zeb_script_load(VELMORA_WHOLE_RUN_SCRIPT, error, sizeof error);
    if (!script) {
        std::fprintf(stderr, "%s: %s\n", VELMORA_WHOLE_RUN_SCRIPT, error);
        return false;
    }
    harness_board_start(on_controls_update, on_frame_shown, on_frame_done);
    game_code_install(&game_own_code);  // as the program's hook-up does
    whole_game_install();
    program_run();
    stopping = true;
    return wanted_frames_seen >= settled;
}

// The title frames on one thread, with the race after them in the same run.
void BM_title_frame_one_thread(benchmark::State &state)
{
    if (!start_game(seat_1_title, title_settled_frames)) {
        state.SkipWithError("the whole run does not reach the title");
        return;
    }
    const uint64_t before = allocation_count();
    for (auto _ : state)
        host_task_switch(game_task);
    state.counters["allocations"] = static_cast<double>(allocation_count() - before);
    if (!seat_1_title())
        state.SkipWithError("the title ended while it was measured");
}

void race_frames(benchmark::State &state, int workers)
{
    if (!start_game(seat_1_racing, settled_frames)) {
        state.SkipWithError("the whole run does not reach the race");
        return;
    }
    // once started the workers stay: the one-thread run comes first
    if (workers > 0)
        zeb_workers_start(workers);
    const uint64_t before = allocation_count();
    for (auto _ : state)
        host_task_switch(game_task);
    state.counters["allocations"] = static_cast<double>(allocation_count() - before);
    if (!seat_1_racing())
        state.SkipWithError("the race ended while it was measured");
}

BENCHMARK(BM_title_frame_one_thread)->Unit(benchmark::kMillisecond)->Iterations(measured_frames);
void BM_race_frame_one_thread(benchmark::State &state) { race_frames(state, 0); }
void BM_race_frame_three_workers(benchmark::State &state) { race_frames(state, 3); }
BENCHMARK(BM_race_frame_one_thread)->Unit(benchmark::kMillisecond)->Iterations(measured_frames);
BENCHMARK(BM_race_frame_three_workers)->Unit(benchmark::kMillisecond)->Iterations(measured_frames);
}  // namespace
