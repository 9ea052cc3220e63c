// The end of a workers test's child process: the hashes of what was drawn with workers set
// beside those of the same drawn by the main thread alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Exits 0 when every hash is the one drawn alone, else 1 after naming the first that differs.
[[noreturn]] inline void exit_with_hashes_compared(const std::vector<uint64_t> &alone, const std::vector<uint64_t> &shared)
{
    if (alone.size() != shared.size()) {
        std::fprintf(stderr, "%zu hashes alone, %zu with workers\n", alone.size(), shared.size());
        std::exit(1);
    }
    for (size_t i = 0; i < alone.size(); i++)
        if (alone[i] != shared[i]) {
            std::fprintf(stderr, "hash %zu differs\n", i);
            std::exit(1);
        }
    std::exit(0);
}
