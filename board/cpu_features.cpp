#include "board/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include <cstdint>

cpu_features cpu_features_detected()
{
    cpu_features f{};
#if defined(__x86_64__) || defined(__i386__)
    // leaf 1: ecx bit 9 SSSE3, bit 27 OSXSAVE, bit 28 AVX; leaf 7: ebx bit 5 AVX2
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return f;
    f.ssse3 = c >> 9 & 1;
    // 256-bit registers are usable only where the system saves them on a switch (XCR0 bits 1-2)
    if ((c >> 27 & 1) && (c >> 28 & 1)) {
        uint32_t xcr0_low = 0, xcr0_high = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0_low), "=d"(xcr0_high) : "c"(0));
        if ((xcr0_low & 6) == 6 && __get_cpuid_count(7, 0, &a, &b, &c, &d))
            f.avx2 = b >> 5 & 1;
    }
#endif
    return f;
}
