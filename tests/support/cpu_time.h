// The processor time this program has taken over all its threads (and the calling thread's), for
// the speed checks that set it beside the wall time.
#pragma once

#include <time.h>

#include <cstdint>

inline uint64_t cpu_clock_ns(clockid_t clock)
{
    timespec t;
    clock_gettime(clock, &t);
    return static_cast<uint64_t>(t.tv_sec) * 1000000000u + static_cast<uint64_t>(t.tv_nsec);
}

inline uint64_t process_cpu_ns() { return cpu_clock_ns(CLOCK_PROCESS_CPUTIME_ID); }
// The calling thread's alone.
inline uint64_t thread_cpu_ns() { return cpu_clock_ns(CLOCK_THREAD_CPUTIME_ID); }
