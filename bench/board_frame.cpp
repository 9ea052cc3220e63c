// The whole board frame, as a race frame asks of it: the sprite event with 1,500 zoomed sprites,
// both screens composed with every layer, the widest side and a tilemap fade, and the frame's
// sound with every FM channel and all 28 PCM slots keyed; with the main thread alone and with 3
// row workers, on a quiet machine and while other processes keep every core busy (as many as
// the cores, then twice that). Each frame is timed: besides the mean, the counters give the
// median and the 90th percentile of a frame's wall time and the processor time a frame takes
// over all of this program's threads (the busy processes are not counted), and the main
// thread's alone. The same frame also runs with the game's time between the sprite event and
// the composition, and with one thread and three workers in turns in one process, back to back
// and one a display frame; a control job whose rows share nothing runs beside it.
#include "asset_system/assets.h"
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "support/cpu_time.h"
#include "support/sound_scene.h"
#include "support/video_scene.h"

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace {

using zeb_video_draw::video;

// Processes that keep a core busy until they are stopped: started after the board is set up,
// so that they take none of it with them.
struct busy_processes {
    std::vector<pid_t> pids;

    explicit busy_processes(unsigned count)
    {
        for (unsigned i = 0; i < count; i++) {
            const pid_t pid = fork();
            if (pid == 0) {
                volatile uint64_t spin = 0;
                for (;;)
                    spin = spin + 1;
            }
            if (pid > 0)
                pids.push_back(pid);
        }
    }
    ~busy_processes()
    {
        for (const pid_t pid : pids)
            kill(pid, SIGKILL);
        for (const pid_t pid : pids)
            waitpid(pid, nullptr, 0);
    }
};

void set_up(int workers)
{
    video_scene::build();
    video_scene::serve_sprites_from_assets();
    sound_scene::start();
    if (workers > 0)
        zeb_workers_start(workers);
    video_scene::start_fade();
}

uint64_t sound_time;

void nothing() {}

// The board frame, with between() run between the sprite event and the composition.
template <class Between = void (*)()> void board_frame(Between between = nothing)
{
    if (video.fade_frames_left == 0)
        video_scene::start_fade();
    video_scene::frame(between);
    uint32_t n = 0;
    benchmark::DoNotOptimize(sound_scene::next_frame(sound_time, n));
}

// Runs before and then body once an iteration; the wall time of each body, in microseconds (of
// the first 65,536).
template <class Body, class Before = void (*)()>
std::vector<double> each_timed(benchmark::State &state, Body body, Before before = nothing)
{
    std::vector<double> us;
    us.reserve(1 << 16);
    for (auto _ : state) {
        before();
        const auto start = std::chrono::steady_clock::now();
        body();
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        if (us.size() < us.capacity())
            us.push_back(took.count());
    }
    return us;
}

// Of the jobs with workers since before: the share the pool ran on the main thread alone, and
// the share that came late.
void put_job_shares(benchmark::State &state, const zeb_workers_counts &before)
{
    const zeb_workers_counts jobs = zeb_workers_jobs();
    const double shared = static_cast<double>(jobs.shared - before.shared), alone = static_cast<double>(jobs.alone - before.alone);
    if (shared + alone > 0) {
        state.counters["alone"] = alone / (shared + alone);
        state.counters["late"] = static_cast<double>(jobs.late - before.late) / (shared + alone);
    }
}

// The median of the values, which it sorts (0 for none).
double median_of(std::vector<double> &v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The median of the times (sorted), the processor time an iteration (cpu_ns in all), the
// workers and the shares of the jobs since before.
void put_timed_counters(benchmark::State &state, std::vector<double> &us, uint64_t cpu_ns, const zeb_workers_counts &before)
{
    state.counters["median_us"] = median_of(us);
    state.counters["cpu_us"] = static_cast<double>(cpu_ns) / 1000.0 / static_cast<double>(state.iterations());
    state.counters["workers"] = zeb_workers_count();
    put_job_shares(state, before);
}

// Arguments: the row workers, and the busy processes in cores (0, 1 or 2 a core).
void whole_board_frame(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    board_frame();
    board_frame();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    busy_processes load(cores * static_cast<unsigned>(state.range(1)));
    const zeb_workers_counts jobs_before = zeb_workers_jobs();
    const uint64_t cpu_before = process_cpu_ns(), main_before = thread_cpu_ns();
    std::vector<double> frame_us = each_timed(state, [] { board_frame(); });
    const uint64_t cpu = process_cpu_ns() - cpu_before, main_cpu = thread_cpu_ns() - main_before;
    put_timed_counters(state, frame_us, cpu, jobs_before);
    if (!frame_us.empty())
        state.counters["p90_us"] = frame_us[frame_us.size() * 9 / 10];
    state.counters["main_cpu_us"] = static_cast<double>(main_cpu) / 1000.0 / static_cast<double>(state.iterations());
    state.counters["busy"] = static_cast<double>(load.pids.size());
}

// What sharing rows costs on this machine by itself, to read the frame's figures against: a job
// about the size of the frame's video whose rows share nothing (each row works its own cells, a
// few passes, with lookups in one table that nobody writes), on the same pool. Its processor
// time with 3 workers beside one thread's is the price of the hand-over and of the workers'
// caches gone cold while they slept, with none of the frame's own data moving between threads.
// Before each job the main thread may first work alone for a while on cells of its own, as it
// does for the frame's sound: the workers then sleep that long between jobs, as they do in the
// frame, and a machine that makes a thread slow for a while after it slept shows it here. That
// time alone is not counted.
constexpr int control_rows = 2 * video_rows, control_columns = 512, control_passes = 4;
alignas(64) uint32_t control_cells[control_rows][control_columns];
alignas(64) uint32_t control_table[1 << 16];

alignas(64) uint32_t alone_cells[1 << 15];

void work_own_rows(void *, int first_row, int last_row)
{
    for (int y = first_row; y <= last_row; y++) {
        uint32_t *cells = control_cells[y];
        for (int pass = 0; pass < control_passes; pass++)
            for (int x = 0; x < control_columns; x++)
                cells[x] = cells[x] * 1664525u + control_table[cells[x] >> 16] + static_cast<uint32_t>(x);
    }
}

// The main thread's work alone for us microseconds; the processor time it took.
uint64_t work_alone(int us)
{
    if (us == 0)
        return 0;
    const uint64_t cpu_before = thread_cpu_ns();
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(us))
        for (uint32_t &cell : alone_cells)
            cell = cell * 1664525u + 1013904223u;
    return thread_cpu_ns() - cpu_before;
}

// Arguments: the row workers, and how long the main thread works alone before each job (µs).
void rows_sharing_nothing(benchmark::State &state)
{
    for (uint32_t i = 0; i < (1u << 16); i++)
        control_table[i] = i * 2654435761u;
    if (state.range(0) > 0)
        zeb_workers_start(static_cast<int>(state.range(0)));
    const int alone_us = static_cast<int>(state.range(1));
    zeb_workers_rows(work_own_rows, nullptr, 0, control_rows - 1);
    const zeb_workers_counts jobs_before = zeb_workers_jobs();
    const uint64_t cpu_before = process_cpu_ns();
    uint64_t alone_cpu = 0;
    std::vector<double> job_us = each_timed(
        state, [] { zeb_workers_rows(work_own_rows, nullptr, 0, control_rows - 1); },
        [&] { alone_cpu += work_alone(alone_us); });
    put_timed_counters(state, job_us, process_cpu_ns() - cpu_before - alone_cpu, jobs_before);
}

// The whole board frame with the game's time between the sprite event and the composition, as
// the board runs them: the main thread works alone for game_us after the event (that time is
// counted neither in the frame's wall time nor in its processor time), so the workers sleep
// through it, as they sleep through the frame's sound. Arguments: the row workers, game_us.
void board_frame_with_game(benchmark::State &state)
{
    set_up(static_cast<int>(state.range(0)));
    board_frame();
    board_frame();
    const int game_us = static_cast<int>(state.range(1));
    const zeb_workers_counts jobs_before = zeb_workers_jobs();
    const uint64_t cpu_before = process_cpu_ns();
    uint64_t game_cpu = 0;
    std::vector<double> game_wall_us;
    game_wall_us.reserve(1 << 16);
    const auto game = [&] {
        const auto start = std::chrono::steady_clock::now();
        game_cpu += work_alone(game_us);
        const std::chrono::duration<double, std::micro> took = std::chrono::steady_clock::now() - start;
        if (game_wall_us.size() < game_wall_us.capacity())
            game_wall_us.push_back(took.count());
    };
    std::vector<double> frame_us = each_timed(state, [&] { board_frame(game); });
    for (size_t i = 0; i < frame_us.size(); i++)
        frame_us[i] -= game_wall_us[i];
    put_timed_counters(state, frame_us, process_cpu_ns() - cpu_before - game_cpu, jobs_before);
}

// The one-thread frame and the three-worker frame in turns in one process, a block of frames
// each, so that both meet the same spell of the machine (a guest's speed swings by a quarter
// from one second to the next): the pool runs alone through the one-thread blocks, sent there
// by its own rule on a clock of the benchmark's, and shares every job of the others. The frames
// run back to back, or one a display frame as a player's machine runs them: then every thread
// sleeps for most of each frame, and a thread that has slept may draw far slower than one that
// has not. Counters: each one's processor time a frame (all threads) and median frame, and the
// median over the turns of the three-worker frame's processor time over the one-thread frame's.
// Arguments: the frames a block, and the display frame in microseconds (0: back to back).
uint64_t clock_offset_ns;
uint64_t no_time() { return 0; }
uint64_t paired_clock_ns()
{
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(since).count()) + clock_offset_ns;
}

void paired_one_thread_and_workers(benchmark::State &state)
{
    set_up(3);
    zeb_workers_rule &rule = zeb_workers_sharing_rule;
    const zeb_workers_rule kept = rule;
    constexpr uint64_t alone_ns = 1'000'000'000'000'000;  // longer than any run
    rule.now_ns = paired_clock_ns;
    rule.alone_least_ns = rule.alone_most_ns = alone_ns;
    const int per_block = static_cast<int>(state.range(0));
    const auto period = std::chrono::microseconds(state.range(1));
    auto next_frame = std::chrono::steady_clock::now();
    // (a frame that ends late starts the display frames again from its end, as a display does)
    const auto wait_for_display = [&] {
        if (period.count() == 0)
            return;
        next_frame = std::max(next_frame + period, std::chrono::steady_clock::now());
        std::this_thread::sleep_until(next_frame);
    };
    std::vector<double> cpu[2], median[2], ratio;
    bool usable = true;
    for (auto _ : state) {
        double block_cpu[2];
        for (int workers : {0, 3}) {
            if (workers == 0) {
                // every job late (the caller seen as held back for all the time it drew), until
                // the pool goes alone
                rule.late_ns = 0;
                rule.thread_cpu_ns = no_time;
                for (int n = 0; n < 64 && zeb_workers_sharing() > 0; n++) {
                    wait_for_display();
                    board_frame();
                }
                usable = usable && zeb_workers_sharing() == 0;
            } else {
                clock_offset_ns += 2 * alone_ns;
                rule.late_ns = UINT64_MAX;
                rule.thread_cpu_ns = kept.thread_cpu_ns;
            }
            // (a tenth of a block first, untimed: the threads' caches then hold what this form
            // leaves in them, as after the frames before it in a program)
            for (int f = 0; f < std::max(1, per_block / 10); f++) {
                wait_for_display();
                board_frame();
            }
            std::vector<double> us;
            // (a sleeping thread takes no processor time: the waits for the display count for
            // nothing but the wake)
            const uint64_t cpu_before = process_cpu_ns();
            for (int f = 0; f < per_block; f++) {
                wait_for_display();
                const auto start = std::chrono::steady_clock::now();
                board_frame();
                us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
            }
            const int k = workers == 0 ? 0 : 1;
            block_cpu[k] = static_cast<double>(process_cpu_ns() - cpu_before) / 1000.0 / per_block;
            cpu[k].push_back(block_cpu[k]);
            median[k].push_back(median_of(us));
        }
        ratio.push_back(block_cpu[1] / block_cpu[0]);
    }
    rule = kept;
    if (!usable) {
        state.SkipWithError("the pool did not go alone");
        return;
    }
    state.counters["cpu_us_1"] = median_of(cpu[0]);
    state.counters["cpu_us_3"] = median_of(cpu[1]);
    state.counters["median_us_1"] = median_of(median[0]);
    state.counters["median_us_3"] = median_of(median[1]);
    state.counters["cpu_ratio"] = median_of(ratio);
}

}  // namespace

// (workers start once a process: the one-thread runs come first; the control job with workers
// runs before the busy processes, which send the pool alone for up to seconds after them)
BENCHMARK(whole_board_frame)->Args({0, 0})->Args({0, 1})->Args({0, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(board_frame_with_game)->Args({0, 300})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(rows_sharing_nothing)->Args({0, 0})->Args({0, 500})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(rows_sharing_nothing)->Args({3, 0})->Args({3, 500})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(board_frame_with_game)->Args({3, 300})->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(paired_one_thread_and_workers)->Args({150, 0})->Iterations(40)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(paired_one_thread_and_workers)->Args({30, 16'667})->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(whole_board_frame)->Args({3, 0})->Args({3, 1})->Args({3, 2})->Unit(benchmark::kMicrosecond)->UseRealTime();
