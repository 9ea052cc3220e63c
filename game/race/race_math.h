// The V60's 32-bit integer arithmetic as the race code uses it: sums and products wrap in 32
// bits, right shifts of signed values are arithmetic, divisions truncate toward zero.
#pragma once

#include <cstdint>

#include "runtime/fault.h"

constexpr int32_t add32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
constexpr int32_t sub32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
constexpr int32_t mul32(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
constexpr int32_t neg32(int32_t a) { return sub32(0, a); }
constexpr int32_t shl32(int32_t a, unsigned n)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) << n);
}

// DIV: a divisor of 0 is the runtime's fault; the one overflowing quotient keeps the dividend,
// as the V60 leaves it.
inline int32_t div32(int32_t a, int32_t b)
{
    if (b == 0)
        fault_division_by_zero();
    if (b == -1)
        return neg32(a);
    return a / b;
}
inline uint32_t divu32(uint32_t a, uint32_t b)
{
    if (b == 0)
        fault_division_by_zero();
    return a / b;
}

// The magnitude as an unsigned value (the most negative value stays 0x80000000).
constexpr uint32_t abs32(int32_t a)
{
    return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
}

// Round-half-up after a shift of n bits: (v >> n) plus bit n - 1.
constexpr int32_t round_shift(int32_t v, unsigned n) { return (v >> n) + ((v >> (n - 1)) & 1); }

// -1, 0 or 1.
constexpr int32_t sign_of(int32_t v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }
