// The row worker pool. Workers can be started only once in a process, so every test that
// starts them runs in a child process of its own (a fresh run of this test program).
#include "board/row_workers.h"
#include "support/worker_hashes.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct band {
    int first, last;
    bool on_caller;
};

struct recorder {
    std::mutex lock;
    pthread_t caller;
    std::vector<band> bands;
    std::vector<int> rows_drawn;  // per row, how often it was drawn
};

void record_rows(recorder *r, int first, int last)
{
    std::lock_guard<std::mutex> hold(r->lock);
    r->bands.push_back({first, last, pthread_equal(pthread_self(), r->caller) != 0});
    for (int y = first; y <= last; y++)
        r->rows_drawn[y]++;
}

// Runs one job and checks that it was cut into the expected bands, each drawn once, the first
// by the caller (on_caller in an expected band: it must be the caller's; the others go to
// whichever thread takes them first). Reports on standard error and exits 1 on a mismatch, so
// that it can run in a child.
void expect_bands(int first, int last, const std::vector<band> &expected, const uint32_t *cost = nullptr)
{
    recorder r;
    r.caller = pthread_self();
    r.rows_drawn.assign(256, 0);
    if (cost != nullptr)
        zeb_workers_rows_by_cost(zeb_row_job<record_rows>, &r, first, last, cost);
    else
        zeb_workers_rows(zeb_row_job<record_rows>, &r, first, last);
    bool same = r.bands.size() == expected.size();
    for (const band &e : expected) {
        bool found = false;
        for (const band &b : r.bands)
            found |= b.first == e.first && b.last == e.last && (b.on_caller || !e.on_caller);
        same &= found;
    }
    for (int y = 0; y < 256; y++)
        same &= r.rows_drawn[y] == (y >= first && y <= last ? 1 : 0);
    if (!same) {
        for (const band &b : r.bands)
            std::fprintf(stderr, "band %d-%d%s\n", b.first, b.last, b.on_caller ? " (caller)" : "");
        std::exit(1);
    }
}

// (the pool never runs its jobs alone: a machine slow to run the workers would otherwise change
// the bands these tests expect)
void in_child_with_workers(int n, void (*body)())
{
    share_every_job();
    zeb_workers_start(n);
    body();
    std::exit(0);
}

}  // namespace

TEST(row_workers, without_workers_a_job_runs_whole_on_the_caller)
{
    ASSERT_EQ(zeb_workers_count(), 0);  // no test starts workers in this process
    recorder r;
    r.caller = pthread_self();
    r.rows_drawn.assign(256, 0);
    zeb_workers_rows(zeb_row_job<record_rows>, &r, 0, 223);
    ASSERT_EQ(r.bands.size(), 1u);
    EXPECT_EQ(r.bands[0].first, 0);
    EXPECT_EQ(r.bands[0].last, 223);
    EXPECT_TRUE(r.bands[0].on_caller);
}

TEST(row_workers, three_workers_cut_the_picture_into_four_bands)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(in_child_with_workers(3, [] {
                    if (zeb_workers_count() != 3)
                        std::exit(2);
                    expect_bands(0, 223, {{0, 55, true}, {56, 111, false}, {112, 167, false}, {168, 223, false}});
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, a_range_shorter_than_the_threads_leaves_the_first_band_empty)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Three rows for four bands: none in the caller's, one row in each of the others.
    EXPECT_EXIT(in_child_with_workers(3, [] {
                    expect_bands(10, 12, {{10, 10, false}, {11, 11, false}, {12, 12, false}});
                    // One row: only the last band has it; the job still ends.
                    expect_bands(7, 7, {{7, 7, false}});
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, at_most_seven_start_and_only_once)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(in_child_with_workers(12, [] {
                    if (zeb_workers_count() != 7)
                        std::exit(2);
                    zeb_workers_start(2);
                    if (zeb_workers_count() != 7)
                        std::exit(3);
                    // 224 rows over 8 threads: 28 each.
                    std::vector<band> expected;
                    for (int k = 0; k < 8; k++)
                        expected.push_back({28 * k, 28 * k + 27, k == 0});
                    expect_bands(0, 223, expected);
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, the_workers_draw_bands_while_the_caller_draws_its_own)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The caller's band waits until another thread has drawn a band: the workers take the
    // others (exit 1 when none did within ten seconds).
    EXPECT_EXIT(in_child_with_workers(3, [] {
                    static std::atomic<int> drawn_elsewhere{0};
                    static pthread_t caller;
                    caller = pthread_self();
                    const auto rows = [](void *, int first, int) {
                        if (!pthread_equal(pthread_self(), caller)) {
                            drawn_elsewhere.fetch_add(1);
                            return;
                        }
                        if (first != 0)
                            return;
                        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                        while (drawn_elsewhere.load() == 0)
                            if (std::chrono::steady_clock::now() > deadline)
                                std::exit(1);
                    };
                    zeb_workers_rows(rows, nullptr, 0, 223);
                    std::exit(drawn_elsewhere.load() > 0 ? 0 : 2);
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, a_band_is_taken_once_and_only_by_its_own_job)
{
    // Band 0 is the caller's from the start; a band asked for is given while free, else the
    // lowest free one; each once.
    std::atomic<uint64_t> taken{zeb_bands_posted(5)};
    EXPECT_EQ(zeb_take_band(taken, 5, 4, 2), 2);
    EXPECT_EQ(zeb_take_band(taken, 4, 4, 1), -1);  // a thread that still holds the job before
    EXPECT_EQ(zeb_take_band(taken, 5, 4, 2), 1);   // its own taken: the lowest free one
    EXPECT_EQ(zeb_take_band(taken, 5, 4, 0), 3);
    EXPECT_EQ(zeb_take_band(taken, 5, 4, 3), -1);
    EXPECT_EQ(zeb_take_band(taken, 5, 4, -1), -1);
    // the next job: a thread that comes late for job 5 takes nothing of it
    taken = zeb_bands_posted(6);
    EXPECT_EQ(zeb_take_band(taken, 5, 4, 1), -1);
    EXPECT_EQ(zeb_take_band(taken, 6, 4, -1), 1);
    EXPECT_EQ(zeb_take_band(taken, 6, 4, 7), 2);  // a band past the last: any free one
    // one band in all: the caller's; eight, the most
    taken = zeb_bands_posted(7);
    EXPECT_EQ(zeb_take_band(taken, 7, 1, 0), -1);
    taken = zeb_bands_posted(8);
    EXPECT_EQ(zeb_take_band(taken, 8, 8, 7), 7);
}

TEST(row_workers, no_count_starts_nothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(in_child_with_workers(0, [] {
                    zeb_workers_start(-4);
                    std::exit(zeb_workers_count() == 0 ? 0 : 2);
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, many_jobs_in_a_row_each_cover_their_rows_once)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A worker must take every job exactly once, however quickly jobs follow each other.
    EXPECT_EXIT(in_child_with_workers(3, [] {
                    for (int job = 0; job < 2000; job++) {
                        const int first = job % 50, last = first + job % 170;
                        recorder r;
                        r.caller = pthread_self();
                        r.rows_drawn.assign(256, 0);
                        zeb_workers_rows(zeb_row_job<record_rows>, &r, first, last);
                        for (int y = 0; y < 256; y++)
                            if (r.rows_drawn[y] != (y >= first && y <= last ? 1 : 0))
                                std::exit(1);
                    }
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, exit_from_the_main_thread_does_not_wait_for_sleeping_workers)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fatal fault ends the process with status 3 while the workers sleep on the pool.
    EXPECT_EXIT(
        {
            share_every_job();
            zeb_workers_start(3);
            expect_bands(0, 223, {{0, 55, true}, {56, 111, false}, {112, 167, false}, {168, 223, false}});
            std::fprintf(stderr, "fault\n");
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "fault");
}

TEST(row_workers, bands_by_cost_hold_equal_shares_of_it)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(in_child_with_workers(3, [] {
                    std::vector<uint32_t> cost(224, 5);
                    // equal costs: the equal split
                    expect_bands(0, 223, {{0, 55, true}, {56, 111, false}, {112, 167, false}, {168, 223, false}},
                                 cost.data());
                    // all zero counts as all equal
                    std::vector<uint32_t> none(224, 0);
                    expect_bands(0, 223, {{0, 55, true}, {56, 111, false}, {112, 167, false}, {168, 223, false}},
                                 none.data());
                    // rows 168-223 seven times dearer: 560 in all, shares of 140; 168 + 7 x 16 = 280
                    // and 168 + 7 x 36 = 420
                    std::vector<uint32_t> dear(224, 1);
                    std::fill(dear.begin() + 168, dear.end(), 7);
                    expect_bands(0, 223, {{0, 139, true}, {140, 183, false}, {184, 203, false}, {204, 223, false}},
                                 dear.data());
                    // all the cost in one row: the caller's band takes it, two bands are empty
                    std::vector<uint32_t> one(224, 0);
                    one[100] = 10;
                    expect_bands(0, 223, {{0, 100, true}, {101, 223, false}}, one.data());
                    // a range that does not start at 0: cost[i] is row first + i
                    std::vector<uint32_t> short_range(8, 1);
                    expect_bands(20, 27, {{20, 21, true}, {22, 23, false}, {24, 25, false}, {26, 27, false}},
                                 short_range.data());
                }),
                ::testing::ExitedWithCode(0), "");
}

TEST(row_workers, bands_by_cost_without_workers_run_whole_on_the_caller)
{
    ASSERT_EQ(zeb_workers_count(), 0);
    std::vector<uint32_t> cost(224, 1);
    cost[0] = 1000;
    recorder r;
    r.caller = pthread_self();
    r.rows_drawn.assign(256, 0);
    zeb_workers_rows_by_cost(zeb_row_job<record_rows>, &r, 0, 223, cost.data());
    ASSERT_EQ(r.bands.size(), 1u);
    EXPECT_EQ(r.bands[0].first, 0);
    EXPECT_EQ(r.bands[0].last, 223);
    EXPECT_TRUE(r.bands[0].on_caller);
}

namespace {

// The sharing rule on clocks of the test's own: a job's rows move them on, so each job is late
// or not as the test asks, whatever the machine does.
std::atomic<uint64_t> fake_now{1'000'000'000}, fake_run{0};
pthread_t rule_caller;
std::atomic<int> caller_clock_reads{0};

uint64_t fake_now_ns()
{
    if (pthread_equal(pthread_self(), rule_caller))
        caller_clock_reads.fetch_add(1);
    return fake_now.load();
}
uint64_t fake_run_ns() { return fake_run.load(); }

enum class job_kind { on_time, caller_held, worker_held };

// One job over rows 0-223 with one worker. caller_held: the caller's band takes 1 ms of the
// clock but only 0.1 ms of its processor time. worker_held: the worker's band is under way when
// the caller is done with its own (which takes no time), and then takes 1 ms. Returns how many
// calls drew the rows (1 when the job ran on the caller alone).
int run_job(job_kind kind)
{
    static job_kind current;
    static std::atomic<bool> worker_started;
    static std::atomic<int> calls;
    current = kind;
    worker_started = false;
    calls = 0;
    caller_clock_reads = 0;
    const auto rows = [](void *, int first, int) {
        calls.fetch_add(1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const auto in_time = [deadline] {
            if (std::chrono::steady_clock::now() > deadline)
                std::exit(4);
        };
        const bool on_caller = pthread_equal(pthread_self(), rule_caller) != 0;
        if (current == job_kind::caller_held && first == 0) {
            fake_now += 1'000'000;
            fake_run += 100'000;
        }
        if (current == job_kind::worker_held) {
            if (on_caller && first == 0) {
                while (!worker_started.load())
                    in_time();
            } else if (!on_caller) {
                worker_started = true;
                // (the caller's clock reads: the job posted, then its own bands done)
                while (caller_clock_reads.load() < 2)
                    in_time();
                fake_now += 1'000'000;
            }
        }
    };
    zeb_workers_rows(rows, nullptr, 0, 223);
    return calls.load();
}

void sharing_rule_case()
{
    rule_caller = pthread_self();
    zeb_workers_sharing_rule = {500'000, 1'000'000'000, 3'000'000'000, fake_now_ns, fake_run_ns};
    zeb_workers_start(1);
    const auto check = [](bool ok, int code) {
        if (!ok)
            std::exit(code);
    };
    // one late job among the last 16 is not enough: the sixteenth after it is still shared
    check(run_job(job_kind::caller_held) == 2, 10);
    for (int i = 0; i < 15; i++)
        check(run_job(job_kind::on_time) == 2, 11);
    check(run_job(job_kind::caller_held) == 2, 12);
    check(zeb_workers_sharing() == 1, 13);
    // a second within 16: the pool runs alone for a second, each job one call on the caller
    check(run_job(job_kind::worker_held) == 2, 14);
    check(zeb_workers_sharing() == 0, 15);
    check(run_job(job_kind::on_time) == 1, 16);
    fake_now += 999'000'000;
    check(zeb_workers_sharing() == 0, 17);
    check(run_job(job_kind::caller_held) == 1, 18);
    fake_now += 1'000'000;
    check(zeb_workers_sharing() == 1, 19);
    // late again soon after: alone twice as long
    check(run_job(job_kind::worker_held) == 2, 20);
    check(run_job(job_kind::caller_held) == 2, 21);
    fake_now += 1'999'000'000;
    check(zeb_workers_sharing() == 0, 22);
    fake_now += 1'000'000;
    check(zeb_workers_sharing() == 1, 23);
    // and at most alone_most_ns
    for (int i = 0; i < 2; i++)
        run_job(job_kind::caller_held);
    fake_now += 2'999'000'000;
    check(zeb_workers_sharing() == 0, 24);
    fake_now += 1'000'000;
    check(zeb_workers_sharing() == 1, 25);
    // after 64 shared jobs that go well the time alone starts from a second again
    for (int i = 0; i < 64; i++)
        check(run_job(job_kind::on_time) == 2, 26);
    for (int i = 0; i < 2; i++)
        run_job(job_kind::caller_held);
    fake_now += 999'000'000;
    check(zeb_workers_sharing() == 0, 27);
    fake_now += 1'000'000;
    check(zeb_workers_sharing() == 1, 28);
    // (shared: 18, 2, 2, 64 and 2; late: 3, 2, 2 and 2; alone: the 2 while it was)
    const zeb_workers_counts jobs = zeb_workers_jobs();
    check(jobs.alone == 2 && jobs.late == 9 && jobs.shared == 88, 29);
    std::exit(0);
}

}  // namespace

TEST(row_workers, late_jobs_send_the_pool_alone_for_a_while)
{
    // A job is late when the caller is held back while it draws, or waits longer than it drew
    // for a worker's band; after two of them among 16 the jobs run on the caller alone for a
    // while, twice as long each time, until the shared jobs go well again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(sharing_rule_case(), ::testing::ExitedWithCode(0), "");
}
