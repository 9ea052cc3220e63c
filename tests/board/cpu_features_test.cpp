#include "board/cpu_features.h"

#include <gtest/gtest.h>

#if defined(__x86_64__) || defined(__i386__)
// The compiler's own check reads the same processor bits; AVX2 counts only where the system
// also saves the wide registers, which it does wherever the compiler reports AVX2 usable.
TEST(cpu_features, agree_with_the_compilers_own_check)
{
    __builtin_cpu_init();
    const cpu_features f = cpu_features_detected();
    EXPECT_EQ(f.ssse3, __builtin_cpu_supports("ssse3") != 0);
    EXPECT_EQ(f.avx2, __builtin_cpu_supports("avx2") != 0);
    // every processor with AVX2 has SSSE3
    EXPECT_TRUE(!f.avx2 || f.ssse3);
}
#endif
