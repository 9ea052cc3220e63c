// The zoomed layers' gather by byte shuffles, where the processor has SSSE3: a group of eight
// picture columns whose source values lie within sixteen takes them by one load and one or two
// byte shuffles rather than value by value; and the groups' set-up, made with the column map.
#include "board/video_layers.h"

#include <algorithm>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace zeb_video_draw {

#if defined(__SSE2__)

// Groups first_group to end_group - 1 of a zoomed row, a stretch of one kind at a time: a load
// and a byte shuffle for each group whose values lie within eight, two of each within sixteen,
// else value by value.
[[gnu::always_inline]] __attribute__((target("ssse3"))) inline void gather_groups_ssse3_in(uint16_t *out, const uint16_t *values,
                                                                                           const zoomed_setup &s, int first_group,
                                                                                           int end_group)
{
    const auto from = [&](int g) { return reinterpret_cast<const __m128i *>(values + s.group_base[g]); };
    const auto shuffle = [&](int g, int half) { return _mm_load_si128(reinterpret_cast<const __m128i *>(s.group_shuffle[half][g])); };
    const auto store = [&](int g, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8 * g), v); };
    for (int g = first_group; g < end_group;) {
        const int end = std::min(end_group, static_cast<int>(s.group_kind_end[g]));
        switch (s.group_kind[g]) {
        case group_in_eight:
            // (two a turn: the loop's count and branch shared)
            for (; g + 2 <= end; g += 2) {
                const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(from(g)), shuffle(g, 0));
                const __m128i w = _mm_shuffle_epi8(_mm_loadu_si128(from(g + 1)), shuffle(g + 1, 0));
                store(g, v);
                store(g + 1, w);
            }
            if (g < end) {
                store(g, _mm_shuffle_epi8(_mm_loadu_si128(from(g)), shuffle(g, 0)));
                g++;
            }
            break;
        case group_in_sixteen:
            for (; g < end; g++)
                store(g, _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(from(g)), shuffle(g, 0)),
                                      _mm_shuffle_epi8(_mm_loadu_si128(from(g) + 1), shuffle(g, 1))));
            break;
        default:
            for (; g < end; g++)
                store(g, gather8(values, s.source_column + 8 * g));
            break;
        }
    }
}

__attribute__((target("ssse3"))) void gather_groups_ssse3(uint16_t *out, const uint16_t *values, const zoomed_setup &s,
                                                          int first_group, int end_group)
{
    gather_groups_ssse3_in(out, values, s, first_group, end_group);
}

#endif

// The groups of eight of the column map: where each one's values start and how the byte
// shuffles pick them (see zoomed_setup).
void make_column_groups(zoomed_setup &s)
{
    for (int g = 0; g < video_columns / 8; g++) {
        const uint16_t *c = s.source_column + 8 * g;
        const unsigned lo = *std::min_element(c, c + 8), hi = *std::max_element(c, c + 8);
        s.group_base[g] = static_cast<uint16_t>(lo);
        s.group_kind[g] = hi - lo < 8 ? group_in_eight : hi - lo < 16 ? group_in_sixteen : group_gathered;
        for (int i = 0; i < 8; i++) {
            const unsigned r = c[i] - lo;  // 0-15 unless gathered value by value
            for (unsigned half = 0; half < 2; half++) {
                const bool here = r >> 3 == half;
                s.group_shuffle[half][g][2 * i] = static_cast<uint8_t>(here ? 2 * (r & 7) : 0x80);
                s.group_shuffle[half][g][2 * i + 1] = static_cast<uint8_t>(here ? 2 * (r & 7) + 1 : 0x80);
            }
        }
    }
    // (from the right: each group's stretch ends where the next of another kind starts)
    for (int g = video_columns / 8 - 1; g >= 0; g--)
        s.group_kind_end[g] = static_cast<uint8_t>(
            g + 1 < video_columns / 8 && s.group_kind[g + 1] == s.group_kind[g] ? s.group_kind_end[g + 1] : g + 1);
}

}  // namespace zeb_video_draw
