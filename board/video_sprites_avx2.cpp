// The sprites' held rows with 256-bit registers, where the processor has AVX2 (direct colours,
// no see-through plane): two neighbouring groups of eight columns are drawn by one 256-bit step,
// the sixteen source bytes of each filling one half (each half shuffles its own bytes), and the
// sixteen columns are one load and one store. The last group, moved back at the picture's right
// edge, or left alone by an odd count, is drawn by itself. Must draw what the SSSE3 form's held
// rows draw.
#include "board/video_sprites_vectors.h"

#if defined(__SSE2__)

#include <immintrin.h>

namespace zeb_video_draw {

namespace {

// The pairs and single groups of a sprite of `count` groups, `apart` when the last is moved back.
template <int count, bool apart>
struct held_pairs {
    // A pair needs its two groups side by side, so a last group that is moved back is left out of
    // the pairing: four groups make two pairs, but with the last moved back one pair and two
    // singles.
    static constexpr int pairs = apart ? (count - 1) / 2 : count / 2, singles = count - 2 * pairs;
    // The unused arrays still get one element, as C++ has no arrays of length zero.
    __m256i control[pairs == 0 ? 1 : pairs], nibble[pairs == 0 ? 1 : pairs];
    __m128i single_control[singles == 0 ? 1 : singles], single_nibble[singles == 0 ? 1 : singles];
    // For each group, the byte its load starts at within a source row, and its first column
    // counted from d.left.
    int base[count], at[count];
};

// Draws rows from_n to to_n - 1 of the plan; `source` is the 16.16 source position of row from_n.
// Only pen 0 is tested for, so the source must be clean: an end code at the end of a word would be
// drawn as a pixel.
template <bool bits8, bool exclusion, int count, bool apart>
[[gnu::target("avx2"), gnu::always_inline]] inline void held_rows_avx2(__m256i colour_bits, const sprite_constants &k,
                                                                      const held_pairs<count, apart> &h,
                                                                      const uint32_t *whole, uint32_t row_words,
                                                                      uint64_t source, uint32_t step_y,
                                                                      const uint16_t *excluded, const row_plan &p,
                                                                      int from_n, int to_n)
{
    using pairs = held_pairs<count, apart>;
    uint16_t *line = p.line0 + from_n * p.line_step;
    for (int n = from_n; n < to_n; n++, source += step_y, line += p.line_step) {
        const uint8_t *const bytes = reinterpret_cast<const uint8_t *>(whole + row_words * static_cast<uint32_t>(source >> 16));
        for (int q = 0; q < pairs::pairs; q++) {
            const int g = 2 * q;
            const __m256i from = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + h.base[g]))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + h.base[g + 1])), 1);
            const __m256i lanes = _mm256_shuffle_epi8(from, h.control[q]);
            // At four bits a pixel the source byte sits in the upper half of its lane. With
            // 0xAB00, times 16 keeps 0xB000 of the product and the shift gives 0xB, the low
            // nibble; times 1 gives 0xA, the high one.
            const __m256i pen = bits8 ? lanes : _mm256_srli_epi16(_mm256_mullo_epi16(lanes, h.nibble[q]), 12);
            // Lanes without a pixel were shuffled to 0, so they keep what the buffer holds just as
            // pen 0 does.
            __m256i keep = _mm256_cmpeq_epi16(pen, _mm256_setzero_si256());
            if (exclusion)
                keep = _mm256_or_si256(keep, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(excluded + h.at[g])));
            const __m256i colour = _mm256_or_si256(pen, colour_bits);
            __m256i *out = reinterpret_cast<__m256i *>(line + h.at[g]);
            // Where keep is all ones the two exclusive ors cancel and the old pixel is written
            // back; where it is 0 the colour stands.
            _mm256_storeu_si256(out, _mm256_xor_si256(colour, _mm256_and_si256(_mm256_xor_si256(colour, _mm256_loadu_si256(out)), keep)));
        }
        // The singles come last, in column order; one that is moved back overlaps columns already
        // stored by the group before it.
        for (int i = 0; i < pairs::singles; i++) {
            const int g = 2 * pairs::pairs + i;
            held_group<bits8, write_colours, exclusion>(k, bytes + h.base[g], h.single_control[i], h.single_nibble[i], excluded + h.at[g],
                                                        line + h.at[g], nullptr);
        }
    }
}

template <bool bits8, int count, bool apart>
[[gnu::target("avx2"), gnu::noinline]] void clean_rows_held_avx2(const sprite_draw &d, const sprite_walk &w,
                                                                 const sprite_rows &rows, uint32_t step_y)
{
    using pairs = held_pairs<count, apart>;
    const row_plan p = plan_rows(d, w, rows, false);
    const int last = d.last_group - d.left;
    pairs h;
    // The aligned load relies on the layout of sprite_group: nibble lies 48 bytes in, after
    // control and edge. control[1] is not read, so no group may need two shuffles.
    const auto group_vector = [&](int g, int which) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(which == 0 ? d.groups[g].control[0] : d.groups[g].nibble));
    };
    for (int g = 0; g < count; g++) {
        h.base[g] = d.groups[g].base;
        h.at[g] = g < count - 1 ? 8 * g : last;
    }
    for (int q = 0; q < pairs::pairs; q++) {
        // The upper half is the first argument, so the even group is in the lower half, as its
        // bytes are in held_rows_avx2.
        h.control[q] = _mm256_set_m128i(group_vector(2 * q + 1, 0), group_vector(2 * q, 0));
        h.nibble[q] = _mm256_set_m128i(group_vector(2 * q + 1, 1), group_vector(2 * q, 1));
    }
    for (int i = 0; i < pairs::singles; i++) {
        h.single_control[i] = group_vector(2 * pairs::pairs + i, 0);
        h.single_nibble[i] = group_vector(2 * pairs::pairs + i, 1);
    }
    const __m256i colour_bits = _mm256_set1_epi16(static_cast<short>(d.colour_bits));
    sprite_constants k;  // (for the single groups: their colour bits alone)
    k.colour_bits = _mm256_castsi256_si128(colour_bits);
    // d.excluded starts eight columns left of d.left, so this points at the entry for d.left.
    const uint16_t *const excluded = d.excluded + 8;
    const uint32_t *const whole = d.source_words;
    const uint32_t row_words = d.row_words;
    // 64 bits, so that a large step does not wrap. With first_i 3 and a step of 0x8000 this is
    // 0x18000: source row 1.
    const uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    const auto [ex_from, ex_to] = exclusion_run(p);
    // The rows are drawn in three runs, before, within and after the exclusion rows, so that only
    // the middle one reads the mask. Each run works out its own starting position from its first
    // row.
    held_rows_avx2<bits8, false>(colour_bits, k, h, whole, row_words, source, step_y, excluded, p, 0, ex_from);
    held_rows_avx2<bits8, true>(colour_bits, k, h, whole, row_words, source + static_cast<uint64_t>(ex_from) * step_y,
                                step_y, excluded, p, ex_from, ex_to);
    held_rows_avx2<bits8, false>(colour_bits, k, h, whole, row_words, source + static_cast<uint64_t>(ex_to) * step_y,
                                 step_y, excluded, p, ex_to, p.count);
}

template <bool bits8>
void draw_held_avx2_of(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    const int last = d.last_group - d.left;
    // The number of groups: last 8 gives 2, last 20 gives 4 (at columns 0, 8, 16 and 20), and zero
    // or less gives one group placed at last itself.
    switch (last > 0 ? (last + 7) / 8 + 1 : 1) {
    case 1: clean_rows_held_avx2<bits8, 1, false>(d, w, rows, step_y); break;
    case 2:
        last == 8 ? clean_rows_held_avx2<bits8, 2, false>(d, w, rows, step_y)
                  : clean_rows_held_avx2<bits8, 2, true>(d, w, rows, step_y);
        break;
    // Three groups make one pair and one single wherever the last one lies, so one form serves
    // both cases.
    case 3: clean_rows_held_avx2<bits8, 3, false>(d, w, rows, step_y); break;
    // Four groups at most may come here: with last above 24, columns between the third group and
    // the last would be left undrawn.
    default:
        last == 24 ? clean_rows_held_avx2<bits8, 4, false>(d, w, rows, step_y)
                   : clean_rows_held_avx2<bits8, 4, true>(d, w, rows, step_y);
        break;
    }
}

}  // namespace

// Nothing below checks the processor, so the caller must have found AVX2 first.
void draw_held_avx2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    d.bits8 ? draw_held_avx2_of<true>(d, w, rows, step_y) : draw_held_avx2_of<false>(d, w, rows, step_y);
}

}  // namespace zeb_video_draw

#endif
