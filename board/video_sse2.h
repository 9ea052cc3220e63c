// The one SSE2 step the layers and the sprites both take: eight 16-bit values gathered through
// a row of indexes.
#pragma once

#if defined(__SSE2__)

#include <emmintrin.h>

#include <cstdint>

namespace zeb_video_draw {

// values[index[0]] to values[index[7]] in the eight lanes (SSE2 has no gather of its own), each
// value inserted straight from memory.
[[gnu::always_inline]] inline __m128i gather8(const uint16_t *values, const uint16_t *index)
{
    __m128i v = _mm_cvtsi32_si128(values[index[0]]);
    v = _mm_insert_epi16(v, values[index[1]], 1);
    v = _mm_insert_epi16(v, values[index[2]], 2);
    v = _mm_insert_epi16(v, values[index[3]], 3);
    v = _mm_insert_epi16(v, values[index[4]], 4);
    v = _mm_insert_epi16(v, values[index[5]], 5);
    v = _mm_insert_epi16(v, values[index[6]], 6);
    return _mm_insert_epi16(v, values[index[7]], 7);
}

}  // namespace zeb_video_draw

#endif
