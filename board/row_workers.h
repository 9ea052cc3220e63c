// The video's row workers: a few threads started once, which share the picture rows of
// every video row loop with the main thread.
#pragma once

#include <atomic>
#include <cstdint>

// A row function draws rows first_row to last_row (inclusive) from its set-up record.
using zeb_row_function = void (*)(void *data, int first_row, int last_row);

constexpr int zeb_workers_most = 7;

// Starts min(n, 7) workers, once; nothing when n <= 0 or workers already run.
void zeb_workers_start(int n);
// Workers running.
int zeb_workers_count();
// Workers that share the next job: zeb_workers_count(), or 0 while the pool runs jobs on the
// caller alone (see zeb_workers_rows). Main thread only; a job cut into one part a thread asks
// this, not zeb_workers_count().
int zeb_workers_sharing();
// Runs fn over first_row to last_row cut into contiguous bands, one a thread: the first on the
// calling thread, the others on whichever thread asks first (the caller draws those no worker
// has taken by the time its own is done, so a job never waits for a worker the machine has not
// yet woken); returns when every band is done. While the pool runs alone it is one call of fn
// over all the rows, on the caller. Main thread only, one job at a time.
void zeb_workers_rows(zeb_row_function fn, void *data, int first_row, int last_row);

// When the pool runs jobs alone. A shared job is late when the caller was held back for more
// than late_ns while it drew, or waited for the others' bands longer than late_ns and longer
// than it drew itself. After two late jobs among the last 16 shared, the jobs run on the caller
// alone for alone_least_ns; each time after that twice as long, up to alone_most_ns, until 64
// jobs have been shared since the pool last ran alone. now_ns is the clock the rule reads
// (steady), thread_cpu_ns the calling thread's processor time.
struct zeb_workers_rule {
    uint64_t late_ns;
    uint64_t alone_least_ns, alone_most_ns;
    uint64_t (*now_ns)();
    uint64_t (*thread_cpu_ns)();
};
extern zeb_workers_rule zeb_workers_sharing_rule;

// The jobs the pool has run since it started: shared with the workers, late of those, and run
// on the caller alone while it had workers.
struct zeb_workers_counts {
    uint64_t shared, late, alone;
};
zeb_workers_counts zeb_workers_jobs();

// The same with bands of about equal cost rather than equal rows: cost[i] is what row
// first_row + i costs to draw (any unit; all zero counts as all equal). The bands are still
// contiguous and in order, the caller's first, and each may be empty.
void zeb_workers_rows_by_cost(zeb_row_function fn, void *data, int first_row, int last_row, const uint32_t *cost);

// How the pool hands out a job's bands (here for its tests): the set of bands taken (a bit a
// band) carries the job's generation, so that a thread that comes after its job is done takes
// nothing of a later one. Band 0, the caller's, is taken as the job is posted; zeb_take_band
// gives a band of a job of this generation with this many bands: the one asked for when it is
// free (worker k asks for band k + 1 first, so that it draws the same rows job after job, with
// what it kept of them), else the lowest free one, or -1 when all are taken or the job is
// another's.
inline uint64_t zeb_bands_posted(uint64_t generation) { return generation << 8 | 1; }
int zeb_take_band(std::atomic<uint64_t> &taken, uint64_t generation, int bands, int wanted);

// A short pause in a loop that waits for another thread of the same job.
inline void zeb_workers_pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// zeb_row_job<f> adapts a row function taking its own set-up type, void f(T*, int, int).
template <class F> struct zeb_row_set_up;
template <class T> struct zeb_row_set_up<void (*)(T *, int, int)> {
    using type = T;
};
template <auto Fn> void zeb_row_job(void *data, int first_row, int last_row)
{
    Fn(static_cast<typename zeb_row_set_up<decltype(Fn)>::type *>(data), first_row, last_row);
}
