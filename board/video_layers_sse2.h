// The layers' small loops eight 16-bit values a register, where the processor has SSE2 (every
// x86-64 has): inline, since each runs for a tile or a run at a time. board/video_layers.h
// picks them where they are built and holds the plain forms they stand for.
#pragma once

#if defined(__SSE2__)

#include "board/video_sse2.h"

#include <emmintrin.h>

#include <cstdint>

namespace zeb_video_draw {

// The eight 16-bit lanes in reverse order.
inline __m128i reverse_lanes16(__m128i v)
{
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
}

// Must give what tile_row_values_plain gives (the compiler does not vectorise the reversed loop
// well).
inline void tile_row_values_sse2(uint16_t values[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
    const __m128i zero = _mm_setzero_si128(), c = _mm_set1_epi16(static_cast<short>(colour));
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(pens));
    __m128i low = _mm_unpacklo_epi8(p, zero), high = _mm_unpackhi_epi8(p, zero);
    low = _mm_andnot_si128(_mm_cmpeq_epi16(low, zero), _mm_or_si128(low, c));
    high = _mm_andnot_si128(_mm_cmpeq_epi16(high, zero), _mm_or_si128(high, c));
    if (reverse) {
        const __m128i t = reverse_lanes16(low);
        low = reverse_lanes16(high);
        high = t;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values), low);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values + 8), high);
}

// Must give what tile_row_values_differ_plain gives: the new values read back as they were
// stored, a half at a time, and compared with the old.
inline bool tile_row_values_differ_sse2(uint16_t out[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
    const __m128i *o = reinterpret_cast<const __m128i *>(out);
    const __m128i low = _mm_load_si128(o), high = _mm_load_si128(o + 1);
    tile_row_values_sse2(out, pens, colour, reverse);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(low, _mm_load_si128(o)), _mm_cmpeq_epi16(high, _mm_load_si128(o + 1)));
    return _mm_movemask_epi8(same) != 0xFFFF;
}

// Must give what text_cell_values_plain gives: the eight columns in one register.
inline void text_cell_values_sse2(uint16_t values[8], uint32_t pattern, uint16_t colour, bool reverse)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i p = _mm_cvtsi32_si128(static_cast<int>(pattern));
    p = _mm_unpacklo_epi8(_mm_unpacklo_epi8(p, p), zero);  // each byte twice, a column a lane
    // even columns the high nibble, odd ones the low: times 1 or 16, then bits 4-7
    const __m128i pens = _mm_and_si128(_mm_srli_epi16(_mm_mullo_epi16(p, _mm_set_epi16(16, 1, 16, 1, 16, 1, 16, 1)), 4),
                                       _mm_set1_epi16(0xF));
    __m128i v = _mm_andnot_si128(_mm_cmpeq_epi16(pens, zero), _mm_or_si128(pens, _mm_set1_epi16(static_cast<short>(colour))));
    if (reverse)
        v = reverse_lanes16(v);
    _mm_storeu_si128(reinterpret_cast<__m128i *>(values), v);
}

// Must give what gather_values_plain gives for the columns a to the returned one - 1: sixteen a
// turn (the loop's count and branch shared by two registers), then eight.
inline int gather_values_sse2(uint16_t *out, const uint16_t *values, const uint16_t *column, int a, int b)
{
    int x = a;
    for (; x + 16 <= b; x += 16) {
        const __m128i v = gather8(values, column + x), w = gather8(values, column + x + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 8), w);
    }
    if (x + 8 <= b) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), gather8(values, column + x));
        x += 8;
    }
    return x;
}

// Must copy what copy_columns_plain copies: n values from in to out, which do not overlap,
// sixteen a turn. (The compiler makes a string move of a memcpy here, which starts slowly.)
inline void copy_columns_sse2(uint16_t *out, const uint16_t *in, uint32_t n)
{
    const auto move = [&](uint32_t i) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i)));
    };
    if (n < 8) {
        for (uint32_t i = 0; i < n; i++)
            out[i] = in[i];
        return;
    }
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) {
        move(i);
        move(i + 8);
    }
    if (i + 8 <= n)
        move(i);
    move(n - 8);  // the last eight, again where they overlap those done
}

// Must give what repeat_tiles_plain gives: the period's tiles in registers, stored over and
// over (two tiles a turn for a period of one).
template <unsigned period> void repeat_tiles_sse2(uint16_t *out, unsigned count)
{
    constexpr unsigned turn = period == 1 ? 2 : period;
    __m128i r[2 * period];
    for (unsigned q = 0; q < 2 * period; q++)
        r[q] = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out - 16 * period) + q);
    __m128i *o = reinterpret_cast<__m128i *>(out);
    unsigned j = 0;
    for (; j + turn <= count; j += turn, o += 2 * turn)
        for (unsigned q = 0; q < 2 * turn; q++)
            _mm_storeu_si128(o + q, r[q % (2 * period)]);
    for (unsigned q = 0; j < count; j++, q += 2, o += 2) {
        _mm_storeu_si128(o, r[q % (2 * period)]);
        _mm_storeu_si128(o + 1, r[(q + 1) % (2 * period)]);
    }
}

}  // namespace zeb_video_draw

#endif
