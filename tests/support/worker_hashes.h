// A workers test's child process: workers that share every job, and at its end the hashes of
// what was drawn with them set beside those of the same drawn by the main thread alone.
#pragma once

#include "board/row_workers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// No job counts late, so that the pool never runs its jobs alone however busy the machine.
inline void share_every_job() { zeb_workers_sharing_rule.late_ns = UINT64_MAX; }

// Starts n workers that share every job: what the test draws with workers is drawn in bands.
// Exits 2 when fewer start.
inline void start_workers_sharing_every_job(int n)
{
    share_every_job();
    zeb_workers_start(n);
    if (zeb_workers_count() != n)
        std::exit(2);
}

// Exits 0 when every hash is the one drawn alone, else 1 after naming the first that differs.
[[noreturn]] inline void exit_with_hashes_compared(const std::vector<uint64_t> &alone, const std::vector<uint64_t> &shared)
{
    if (alone.size() != shared.size()) {
        std::fprintf(stderr, "%zu hashes alone, %zu with workers\n", alone.size(), shared.size());
        std::exit(1);
    }
    for (size_t i = 0; i < alone.size(); i++)
        if (alone[i] != shared[i]) {
            std::fprintf(stderr, "hash %zu differs: %016llx alone, %016llx with workers\n", i,
                         static_cast<unsigned long long>(alone[i]), static_cast<unsigned long long>(shared[i]));
            std::exit(1);
        }
    std::exit(0);
}

// Exits as exit_with_hashes_compared with what hashes() gives on the main thread alone and then
// with n workers that share every job.
[[noreturn]] inline void exit_with_hashes_alone_and_on_workers(int n, std::vector<uint64_t> (*hashes)())
{
    const std::vector<uint64_t> alone = hashes();
    start_workers_sharing_every_job(n);
    exit_with_hashes_compared(alone, hashes());
}
