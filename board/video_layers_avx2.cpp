// The layers' loops with 256-bit registers, where the processor has AVX2 (video_cpu.avx2): the
// zoomed gather two groups of eight columns a register, a tile plan's repeated tiles a tile a
// store, and the copies of the scrolled layers' runs sixteen columns a turn.
#include "board/video_layers.h"

#include <algorithm>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace zeb_video_draw {

#if defined(__SSE2__)

// ---- the zoomed gather -------------------------------------------------------------------

// Groups g and g + 1's values from offset 0 or 8 of their bases, one a 128-bit half; and the
// two groups' shuffles of a half.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i group_pair_values(const uint16_t *values, const zoomed_setup &s,
                                                                                       int g, int offset)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(values + s.group_base[g] + offset))),
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(values + s.group_base[g + 1] + offset)), 1);
}
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i group_pair_shuffles(const zoomed_setup &s, int g, int half)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.group_shuffle[half][g]));
}

// gather_groups_ssse3's work two groups a register: each 128-bit half of a 256-bit byte shuffle
// picks one group's values from its own load. A stretch's odd last group, and groups gathered value by
// value, are done as the SSSE3 form does them.
__attribute__((target("avx2"))) void gather_groups_avx2(uint16_t *out, const uint16_t *values, const zoomed_setup &s,
                                                        int first_group, int end_group)
{
    for (int g = first_group; g < end_group;) {
        const int end = std::min(end_group, static_cast<int>(s.group_kind_end[g]));
        if (s.group_kind[g] == group_in_eight)
            for (; g + 2 <= end; g += 2)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8 * g),
                                    _mm256_shuffle_epi8(group_pair_values(values, s, g, 0), group_pair_shuffles(s, g, 0)));
        else if (s.group_kind[g] == group_in_sixteen)
            for (; g + 2 <= end; g += 2)
                _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + 8 * g),
                                    _mm256_or_si256(_mm256_shuffle_epi8(group_pair_values(values, s, g, 0), group_pair_shuffles(s, g, 0)),
                                                    _mm256_shuffle_epi8(group_pair_values(values, s, g, 8), group_pair_shuffles(s, g, 1))));
        if (g < end)
            gather_groups_ssse3(out, values, s, g, end);
        g = end;
    }
}

// ---- tile plans --------------------------------------------------------------------------

// repeat_tiles_sse2 a tile a 256-bit register (values 32-byte aligned).
template <unsigned period> __attribute__((target("avx2"))) void repeat_tiles_avx2(uint16_t *out, unsigned count)
{
    // (each tile loaded in halves: a tile just worked was stored so, and a 256-bit load of
    // two 128-bit stores waits for them to reach the cache)
    __m256i r[period];
    for (unsigned q = 0; q < period; q++) {
        const __m128i *tile = reinterpret_cast<const __m128i *>(out - 16 * period) + 2 * q;
        r[q] = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(tile)), _mm_load_si128(tile + 1), 1);
    }
    // (two tiles a turn for a period of one)
    constexpr unsigned turn = period == 1 ? 2 : period;
    __m256i *o = reinterpret_cast<__m256i *>(out);
    unsigned j = 0;
    for (; j + turn <= count; j += turn, o += turn)
        for (unsigned q = 0; q < turn; q++)
            _mm256_store_si256(o + q, r[q % period]);
    for (unsigned q = 0; j < count; j++, q++, o++)
        _mm256_store_si256(o, r[q]);
}

__attribute__((target("avx2"))) bool follow_plan_avx2(uint16_t *values, const tile_plan &plan, unsigned pixel_row)
{
    return follow_plan_in<true>(values, plan, pixel_row);
}

// ---- the scrolled layers' runs -----------------------------------------------------------

__attribute__((target("avx2"))) void copy_columns_avx2(uint16_t *out, const uint16_t *in, uint32_t n)
{
    // (no lambda: it would not take the function's target)
    __m256i *o = reinterpret_cast<__m256i *>(out);
    const __m256i *v = reinterpret_cast<const __m256i *>(in);
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32, o += 2, v += 2) {
        const __m256i a = _mm256_loadu_si256(v), b = _mm256_loadu_si256(v + 1);
        _mm256_storeu_si256(o, a);
        _mm256_storeu_si256(o + 1, b);
    }
    if (i + 16 <= n)
        _mm256_storeu_si256(o, _mm256_loadu_si256(v));
    // the last sixteen, again where they overlap those done
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out + n - 16), _mm256_loadu_si256(reinterpret_cast<const __m256i *>(in + n - 16)));
}

#endif

}  // namespace zeb_video_draw
