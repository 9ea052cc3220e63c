// Counts the allocations made through operator new in a test program, so that a test can
// show that a steady frame allocates nothing: compare the count before and after.
//
// Under AddressSanitizer the counting operators are left out, so that its own operator new
// and delete stay in place and it still catches mismatched new and delete; the checks that
// need the count skip there (ALLOCATIONS_COUNTED_OR_SKIP at the top of the test).
#pragma once

#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMORA_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef VELMORA_COUNTS_ALLOCATIONS
#define VELMORA_COUNTS_ALLOCATIONS 1
#endif

constexpr bool allocations_counted = VELMORA_COUNTS_ALLOCATIONS != 0;

#define ALLOCATIONS_COUNTED_OR_SKIP()                                                        \
    do {                                                                                     \
        if (!allocations_counted)                                                            \
            GTEST_SKIP() << "allocations are not counted under AddressSanitizer";            \
    } while (0)

// Allocations since the program started; 0 where they are not counted.
uint64_t allocation_count();
