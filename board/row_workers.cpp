// The row worker pool. Its lock and conditions are plain statically initialised pthread
// objects that are never destroyed: a fatal fault that calls exit() while workers sleep on
// them must not hang in a destructor.
#include "board/row_workers.h"

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace {

struct worker_pool {
    int count;                     // workers running, 0-7
    pthread_mutex_t lock;          // guards every field
    pthread_cond_t work;           // broadcast when a job is posted
    pthread_cond_t done;           // signalled when the current job's last band is done
    uint64_t generation;           // job number
    int finished;                  // bands of the current job done
    zeb_row_function job_function;
    void *job_data;
    int job_first, job_last;
};

worker_pool pool = {0, PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, PTHREAD_COND_INITIALIZER,
                    0, 0, nullptr, nullptr, 0, 0};

// A copy of the finished count that can be watched without the lock (on a cache line of its
// own, as are the bands taken: the threads watching one then do not hold up the threads writing
// another). Waking a sleeping thread costs tens of microseconds, so the caller done with its
// bands watches for the others to be done for a short while before it sleeps on its condition:
// every microsecond it sleeps past the others' last band is the frame's. What it sees is only a
// hint, taken up under the lock. The watch is bound in time, not in rounds (a pause takes from
// a few to over a hundred cycles, by the processor). A worker done with a job sleeps at once:
// the frame has one job, the composition's (which draws the sprite event's list too), and the
// game and the frame's sound come between it and the next, so a watch for the next job all but
// never sees it and only burns
// the processor, and a worker that wakes late loses nothing, since the caller has started on
// the rows. Laptops pay for spinning, and on a busy machine a thread that spins uses up the
// share the scheduler would give it when it wakes.
alignas(64) std::atomic<int> finished_hint{0};
constexpr auto caller_watch_time = std::chrono::microseconds(10);

// The caller's watch for the others' bands: until the finished hint reaches bands or the watch
// time has passed. The clock is read once every few dozen pauses.
void watch_finished(int bands)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < 32; i++) {
            if (finished_hint.load(std::memory_order_relaxed) >= bands)
                return;
            zeb_workers_pause();
        }
        if (std::chrono::steady_clock::now() - start >= caller_watch_time)
            return;
    }
}

uint64_t steady_now_ns()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

uint64_t thread_cpu_now_ns()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<uint64_t>(t.tv_nsec);
}

// Whether the jobs are shared, and what the pool has done (the caller's alone: only the main
// thread posts jobs).
struct sharing_state {
    uint64_t alone_until_ns;  // jobs posted before then run on the caller alone
    uint64_t alone_for_ns;    // how long the pool runs alone the next time; 0: not yet set
    uint32_t late_jobs;       // a bit a shared job since the pool last ran alone, the last in bit 0
    uint32_t shared_jobs;     // shared jobs since the pool last ran alone
    zeb_workers_counts counts;
};

sharing_state sharing = {0, 0, 0, 0, {0, 0, 0}};

// Of the jobs shared, how many in a row show the pool is of use again (the time alone starts
// again from the least), and how many of the last 16 must be late to send it alone: a single
// late job is what a quiet machine gives now and then, when it is slow to wake a worker.
constexpr uint32_t shared_jobs_settled = 64;
constexpr int late_jobs_to_go_alone = 2;

// A job's bands, W + 1 of them, are taken one at a time (see zeb_take_band): the caller takes
// band 0 as it posts the job, each worker its own band k + 1 when it comes, and a thread done
// with its band takes any band still free, the caller too once its own is done.
alignas(64) std::atomic<uint64_t> bands_taken{0};

// Draws band k of bands over first to last (the bands cut as evenly as rows allow; 64-bit so
// long ranges cannot overflow), then counts it done.
void draw_band(zeb_row_function fn, void *data, int first, int last, int k, int bands)
{
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    const int64_t a = n * k / bands, b = n * (k + 1) / bands;
    if (a < b)
        fn(data, static_cast<int>(first + a), static_cast<int>(first + b - 1));
    pthread_mutex_lock(&pool.lock);
    if (++pool.finished == bands)
        pthread_cond_signal(&pool.done);
    finished_hint.store(pool.finished, std::memory_order_relaxed);
    pthread_mutex_unlock(&pool.lock);
}

void *worker_entry(void *argument)
{
    const int own_band = static_cast<int>(reinterpret_cast<intptr_t>(argument)) + 1;
    uint64_t seen = 0;
    for (;;) {
        pthread_mutex_lock(&pool.lock);
        while (pool.generation == seen)
            pthread_cond_wait(&pool.work, &pool.lock);
        const zeb_row_function fn = pool.job_function;
        void *const data = pool.job_data;
        const int first = pool.job_first, last = pool.job_last;
        const int bands = pool.count + 1;
        const uint64_t generation = pool.generation;
        pthread_mutex_unlock(&pool.lock);

        for (int k; (k = zeb_take_band(bands_taken, generation, bands, own_band)) >= 0;)
            draw_band(fn, data, first, last, k, bands);
        seen = generation;
    }
    return nullptr;
}

}  // namespace

int zeb_take_band(std::atomic<uint64_t> &taken, uint64_t generation, int bands, int wanted)
{
    const uint64_t all = (uint64_t{1} << bands) - 1;
    uint64_t t = taken.load(std::memory_order_relaxed);
    for (;;) {
        const uint64_t free = ~t & all;
        if (t >> 8 != generation || free == 0)
            return -1;
        const int k = wanted >= 0 && wanted < bands && (free >> wanted & 1) ? wanted : __builtin_ctzll(free);
        if (taken.compare_exchange_weak(t, t | uint64_t{1} << k, std::memory_order_relaxed))
            return k;
    }
}

void zeb_workers_start(int n)
{
    pthread_mutex_lock(&pool.lock);
    const bool running = pool.count > 0;
    pthread_mutex_unlock(&pool.lock);
    if (n <= 0 || running)
        return;
    const int wanted = n < zeb_workers_most ? n : zeb_workers_most;
    for (int k = 0; k < wanted; k++) {
        // A thread that cannot be made ends the loop; the pool runs with those it has.
        pthread_t thread;
        if (pthread_create(&thread, nullptr, worker_entry, reinterpret_cast<void *>(static_cast<intptr_t>(k))) != 0)
            break;
        pthread_detach(thread);
        pthread_mutex_lock(&pool.lock);
        pool.count++;
        pthread_mutex_unlock(&pool.lock);
    }
}

int zeb_workers_count()
{
    pthread_mutex_lock(&pool.lock);
    const int count = pool.count;
    pthread_mutex_unlock(&pool.lock);
    return count;
}

zeb_workers_rule zeb_workers_sharing_rule = {500'000, 250'000'000, 4'000'000'000, steady_now_ns, thread_cpu_now_ns};

namespace {

// zeb_workers_sharing of a pool of w workers.
int sharing_workers(int w)
{
    if (w == 0 || sharing.alone_until_ns == 0)
        return w;
    if (zeb_workers_sharing_rule.now_ns() < sharing.alone_until_ns)
        return 0;
    sharing.alone_until_ns = 0;
    return w;
}

}  // namespace

int zeb_workers_sharing() { return sharing_workers(zeb_workers_count()); }

zeb_workers_counts zeb_workers_jobs() { return sharing.counts; }

void zeb_workers_rows(zeb_row_function fn, void *data, int first_row, int last_row)
{
    const int count = zeb_workers_count();
    const int w = sharing_workers(count);
    if (w == 0) {
        if (count > 0)
            sharing.counts.alone++;
        fn(data, first_row, last_row);
        return;
    }
    const zeb_workers_rule &rule = zeb_workers_sharing_rule;
    const uint64_t posted_ns = rule.now_ns(), posted_run_ns = rule.thread_cpu_ns();
    const int bands = w + 1;
    pthread_mutex_lock(&pool.lock);
    pool.job_function = fn;
    pool.job_data = data;
    pool.job_first = first_row;
    pool.job_last = last_row;
    pool.finished = 0;
    pool.generation++;
    const uint64_t generation = pool.generation;
    bands_taken.store(zeb_bands_posted(generation), std::memory_order_relaxed);
    finished_hint.store(0, std::memory_order_relaxed);
    pthread_cond_broadcast(&pool.work);
    pthread_mutex_unlock(&pool.lock);

    draw_band(fn, data, first_row, last_row, 0, bands);
    for (int k; (k = zeb_take_band(bands_taken, generation, bands, -1)) >= 0;)
        draw_band(fn, data, first_row, last_row, k, bands);
    const uint64_t own_done_ns = rule.now_ns(), own_run_ns = rule.thread_cpu_ns() - posted_run_ns;

    watch_finished(bands);
    pthread_mutex_lock(&pool.lock);
    while (pool.finished < bands)
        pthread_cond_wait(&pool.done, &pool.lock);
    pthread_mutex_unlock(&pool.lock);

    // A job is late when the caller was held back for more than late_ns while it drew (the
    // machine has no processor to spare: every worker woken then takes one from a thread that
    // has work, the caller's own as often as not), or waited for the others' bands for longer
    // than late_ns and longer than it drew itself (the machine holds a worker back in the middle
    // of a band). After two late jobs among the last 16 the jobs run on the caller alone for a
    // while, twice as long each time until the jobs shared after it go well for a while. Who
    // draws a row never changes what is drawn.
    sharing.counts.shared++;
    const uint64_t own_ns = own_done_ns - posted_ns, waited_ns = rule.now_ns() - own_done_ns;
    const uint64_t held_ns = own_ns > own_run_ns ? own_ns - own_run_ns : 0;
    const bool late = held_ns > rule.late_ns || (waited_ns > rule.late_ns && waited_ns > own_ns);
    sharing.counts.late += late;
    sharing.late_jobs = sharing.late_jobs << 1 | late;
    if (++sharing.shared_jobs >= shared_jobs_settled)
        sharing.alone_for_ns = 0;
    if (__builtin_popcount(sharing.late_jobs & 0xFFFF) >= late_jobs_to_go_alone) {
        if (sharing.alone_for_ns == 0)
            sharing.alone_for_ns = rule.alone_least_ns;
        sharing.alone_until_ns = rule.now_ns() + sharing.alone_for_ns;
        sharing.alone_for_ns = std::min(2 * sharing.alone_for_ns, rule.alone_most_ns);
        sharing.late_jobs = 0;
        sharing.shared_jobs = 0;
    }
}

namespace {

// A job cut by cost: one band a thread, so that the pool's own split hands band k to thread k.
struct cost_bands {
    zeb_row_function fn;
    void *data;
    int starts[zeb_workers_most + 2];  // band k is rows starts[k] to starts[k + 1] - 1
};

cost_bands bands;

void run_cost_bands(void *data, int first_band, int last_band)
{
    const cost_bands *b = static_cast<const cost_bands *>(data);
    for (int k = first_band; k <= last_band; k++)
        if (b->starts[k] < b->starts[k + 1])
            b->fn(b->data, b->starts[k], b->starts[k + 1] - 1);
}

}  // namespace

void zeb_workers_rows_by_cost(zeb_row_function fn, void *data, int first_row, int last_row, const uint32_t *cost)
{
    const int w = zeb_workers_sharing();
    if (w == 0 || last_row < first_row) {
        zeb_workers_rows(fn, data, first_row, last_row);
        return;
    }
    const int64_t n = static_cast<int64_t>(last_row) - first_row + 1;
    uint64_t total = 0;
    for (int64_t i = 0; i < n; i++)
        total += cost[i];
    const bool equal = total == 0;
    if (equal)
        total = static_cast<uint64_t>(n);
    // Band k starts at the first row before which lies k / (w + 1) of the cost (that share
    // worked out without overflow however large the total).
    const uint64_t parts = static_cast<uint64_t>(w) + 1;
    bands.fn = fn;
    bands.data = data;
    bands.starts[0] = first_row;
    uint64_t before = 0;
    int64_t i = 0;
    for (int k = 1; k <= w; k++) {
        const uint64_t share = total / parts * k + total % parts * k / parts;
        for (; i < n && before < share; i++)
            before += equal ? 1 : cost[i];
        bands.starts[k] = static_cast<int>(first_row + i);
    }
    bands.starts[w + 1] = static_cast<int>(first_row + n);
    zeb_workers_rows(run_cost_bands, &bands, 0, w);
}
