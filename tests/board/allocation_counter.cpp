// Replaces the global operator new and delete of the board tests with counting forms
// over malloc and free (not under AddressSanitizer: see the header).
#include "allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if !VELMORA_COUNTS_ALLOCATIONS

// A constant, so a before-and-after comparison would pass whatever the test allocated; tests that
// compare the count have to skip first.
uint64_t allocation_count() { return 0; }

#else

namespace {
// Relaxed order is enough: the increments only must not get lost between threads, and no other
// data depends on them.
std::atomic<uint64_t> allocations{0};

void *allocate(size_t n)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which the throwing operators below would turn into bad_alloc;
    // asking for one byte gives a zero-sized new a real block.
    return std::malloc(n ? n : 1);
}
}  // namespace

uint64_t allocation_count() { return allocations.load(std::memory_order_relaxed); }

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void *operator new(size_t n)
{
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n)
{
    if (void *p = allocate(n))
        return p;
    throw std::bad_alloc();
}
void *operator new(size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return allocate(n); }
void operator delete(void *p) noexcept { std::free(p); }
void operator delete[](void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
void operator delete[](void *p, size_t) noexcept { std::free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { std::free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { std::free(p); }

#endif
