// The vector steps the sprites' SSE2, SSSE3 and AVX2 forms share: what a sprite keeps in
// registers, eight colours written over the buffer's, where the rows of a sprite lie, and one
// group of a held row (which the AVX2 form's single groups take too).
#pragma once

#include "board/video_sprites.h"

#if defined(__SSE2__)

#include <emmintrin.h>
#include <tmmintrin.h>

#include <cstddef>

namespace zeb_video_draw {

// What the SSE2 loops keep in registers over a sprite.
struct sprite_constants {
    __m128i edge_skip, colour_bits, none;
    __m128i pen_mask, end_code;  // a word's last pen, and the end code (one no pen has without end codes)
    __m128i plane;               // the plane byte in every lane
    __m128i end_pen;             // the end code in every 16-bit lane (for the byte shuffles)
    // For the byte shuffles of a table: the low and high bytes of its 16 colours, T, and the
    // skip value at a word's ends in every 16-bit lane.
    __m128i table_low, table_high, transparent, edge_pen;
};

// Writes eight colours at `out` (and their plane bytes at `plane_out`): the lanes set in keep,
// or (in an excluded row) whose `excluded` lane is set, keep the buffer's.
template <write_kind kind, bool exclusion>
[[gnu::always_inline]] inline void blend8(const sprite_constants &k, __m128i colour, __m128i keep,
                                          const uint16_t *excluded, uint16_t *out, uint8_t *plane_out)
{
    if (exclusion)
        keep = _mm_or_si128(keep, _mm_loadu_si128(reinterpret_cast<const __m128i *>(excluded)));
    __m128i *p = reinterpret_cast<__m128i *>(out);
    const __m128i old = _mm_loadu_si128(p);
    if (kind == write_shadow) {
        _mm_storeu_si128(p, _mm_and_si128(old, _mm_or_si128(keep, _mm_set1_epi16(0x7FFF))));
    } else {
        // (colour where keep is clear, old where set: one step fewer than and, and-not and or)
        _mm_storeu_si128(p, _mm_xor_si128(colour, _mm_and_si128(_mm_xor_si128(colour, old), keep)));
        if (kind == write_planes) {
            __m128i *q = reinterpret_cast<__m128i *>(plane_out);
            const __m128i keep8 = _mm_packs_epi16(keep, keep);
            _mm_storel_epi64(q, _mm_or_si128(_mm_and_si128(keep8, _mm_loadl_epi64(q)), _mm_andnot_si128(keep8, k.plane)));
        }
    }
}

// Where the vector loops write a sprite's rows: its first drawn row's columns from the sprite's
// first, the step to the next drawn row, and the rows with exclusion columns, counted from the
// first drawn: (unsigned)(n - ex_first) < ex_rows.
struct row_plan {
    uint16_t *line0;
    uint8_t *planes0;
    ptrdiff_t line_step;
    int count, ex_first;
    unsigned ex_rows;
};

[[gnu::always_inline]] inline row_plan plan_rows(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows,
                                                 bool planes)
{
    row_plan p;
    const int row_step = rows.flip_y ? -1 : 1;
    p.count = rows.last_i - rows.first_i + 1;
    p.line_step = static_cast<ptrdiff_t>(row_step) * video_columns;
    const int r0 = rows.start_row + rows.first_i * row_step;
    p.line0 = d.buffer + static_cast<ptrdiff_t>(r0) * video_columns + d.left;
    p.planes0 = planes ? d.planes + static_cast<ptrdiff_t>(r0) * video_columns + d.left : nullptr;
    p.ex_first = 0;
    p.ex_rows = 0;
    if (d.ex_left <= d.ex_right && w.ex_top <= w.ex_bottom) {
        // row r0 + n x row_step lies in ex_top to ex_bottom
        const int from = row_step > 0 ? w.ex_top - r0 : r0 - w.ex_bottom;
        const int to = row_step > 0 ? w.ex_bottom - r0 : r0 - w.ex_top;
        p.ex_first = std::max(from, 0);
        p.ex_rows = to >= p.ex_first ? static_cast<unsigned>(to - p.ex_first) + 1 : 0;
    }
    return p;
}

// The rows of a plan that hold exclusion columns, from to to - 1 (rows 0 to from - 1 and to
// on have none): row loops draw the three runs apart.
struct row_run {
    int from, to;
};
inline row_run exclusion_run(const row_plan &p)
{
    const int from = std::min(p.ex_first, p.count);
    return {from, static_cast<int>(std::min(static_cast<int64_t>(from) + p.ex_rows, static_cast<int64_t>(p.count)))};
}

template <bool bits8, write_kind kind, bool exclusion>
[[gnu::target("ssse3"), gnu::always_inline]] inline void held_group(const sprite_constants &k, const uint8_t *from, __m128i control,
                                                                   __m128i nibble, const uint16_t *excluded, uint16_t *out,
                                                                   uint8_t *plane_out)
{
    const __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), control);
    const __m128i pen = bits8 ? lanes : _mm_srli_epi16(_mm_mullo_epi16(lanes, nibble), 12);
    blend8<kind, exclusion>(k, _mm_or_si128(pen, k.colour_bits), _mm_cmpeq_epi16(pen, _mm_setzero_si128()), excluded, out, plane_out);
}

}  // namespace zeb_video_draw

#endif
