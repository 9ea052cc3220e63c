// What the processor offers beyond the SSE2 every x86-64 has, as far as the system lets
// programs use it. The build asks for no more than the compiler's default, so the video picks
// its wider loops by this at run time and keeps the SSE2 ones for processors without them.
#pragma once

struct cpu_features {
    bool ssse3;  // byte shuffles
    bool avx2;   // 256-bit integer lanes, with the system saving their registers
};

// Asked of the processor on every call (the video keeps its own copy, see video_cpu).
cpu_features cpu_features_detected();
