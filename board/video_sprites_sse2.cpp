// The sprites' SSE2 form: each row written eight columns a register over the buffer's, the
// colours gathered through the columns' source pixels; direct colours decoded four words a
// step into their pens, the rows in place read straight from the graphics. Must draw what
// draw_sprite_rows_plain draws.
#include "board/video_sprites_vectors.h"
#include "board/video_sse2.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)

namespace zeb_video_draw {

namespace {

// ---- the direct decode -----------------------------------------------------------------------

// Direct pens as the SSE2 loops keep them: v, or 0 where v is, at a word's end, its skip value
// (in the middle the skip value is 0 too). A pen 0 is not drawn; the others draw v | M, worked
// out as they are written.
inline __m128i direct_pens(__m128i pens, const sprite_constants &k)
{
    return _mm_andnot_si128(_mm_cmpeq_epi16(pens, k.edge_skip), pens);
}

// The pens of the four words in `words` at 4 bits a pixel, lowest nibble first (the pixels of
// each word last to first): the nibbles split into bytes, interleaved, widened to one word in
// each of a, b, c, d.
inline void reversed_pens4(__m128i words, __m128i &a, __m128i &b, __m128i &c, __m128i &d)
{
    const __m128i nibble = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128();
    const __m128i low = _mm_and_si128(words, nibble), high = _mm_and_si128(_mm_srli_epi16(words, 4), nibble);
    const __m128i first = _mm_unpacklo_epi8(low, high), second = _mm_unpackhi_epi8(low, high);
    a = _mm_unpacklo_epi8(first, zero);
    b = _mm_unpackhi_epi8(first, zero);
    c = _mm_unpacklo_epi8(second, zero);
    d = _mm_unpackhi_epi8(second, zero);
}

// Decodes the words first to last of a row of direct colours (whose source columns count the
// pixels of each word last to first, see reversed_pixels) four, two or one at a time. With
// check_end, a word that ends in the end code ends the row: returns the number of words up to
// and with it, or last + 1 (the words after it are decoded too, for the caller to fill).
template <bool bits8, bool check_end>
[[gnu::always_inline]] inline uint32_t decode_reversed(const uint32_t *words, uint32_t first, uint32_t last,
                                                       const sprite_constants &k, uint16_t *colours)
{
    constexpr unsigned ppw = bits8 ? 4 : 8;
    const __m128i zero = _mm_setzero_si128();
    uint32_t w = first;
    __m128i a, b, c, e;
    for (; w + 3 <= last; w += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + w));
        __m128i *out = reinterpret_cast<__m128i *>(colours + w * ppw);
        if (bits8) {
            _mm_storeu_si128(out, direct_pens(_mm_unpacklo_epi8(x, zero), k));
            _mm_storeu_si128(out + 1, direct_pens(_mm_unpackhi_epi8(x, zero), k));
        } else {
            reversed_pens4(x, a, b, c, e);
            _mm_store_si128(out, direct_pens(a, k));
            _mm_store_si128(out + 1, direct_pens(b, k));
            _mm_store_si128(out + 2, direct_pens(c, k));
            _mm_store_si128(out + 3, direct_pens(e, k));
        }
        if (check_end) {
            const int ended = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(x, k.pen_mask), k.end_code));
            if (ended != 0)
                return w + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(ended))) / 4 + 1;
        }
    }
    if (w + 1 <= last) {
        const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(words + w));
        __m128i *out = reinterpret_cast<__m128i *>(colours + w * ppw);
        if (bits8) {
            _mm_storeu_si128(out, direct_pens(_mm_unpacklo_epi8(x, zero), k));
        } else {
            reversed_pens4(x, a, b, c, e);
            _mm_store_si128(out, direct_pens(a, k));
            _mm_store_si128(out + 1, direct_pens(b, k));
        }
        if (check_end) {
            const int ended = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(x, k.pen_mask), k.end_code)) & 0xFF;
            if (ended != 0)
                return w + (ended & 0xF ? 1 : 2);
        }
        w += 2;
    }
    if (w == last) {
        // (an end code in the last word changes nothing)
        const __m128i x = _mm_cvtsi32_si128(static_cast<int>(words[w]));
        if (bits8) {
            _mm_storel_epi64(reinterpret_cast<__m128i *>(colours + w * ppw), direct_pens(_mm_unpacklo_epi8(x, zero), k));
        } else {
            reversed_pens4(x, a, b, c, e);
            _mm_store_si128(reinterpret_cast<__m128i *>(colours + w * ppw), direct_pens(a, k));
        }
    }
    return last + 1;
}

// Decodes a row of direct colours as decode_row does, from its words in place, each step of
// words looked at for an end code at once. Only the words up to the last shown one are read.
template <bool bits8>
[[gnu::always_inline]] inline void decode_in_place(const sprite_constants &k, const uint32_t *run, uint32_t first,
                                                   uint32_t last, uint32_t end, source_row &row)
{
    constexpr unsigned ppw = bits8 ? 4 : 8, mask = bits8 ? 0xFF : 0xF;
    uint32_t read = last + 1;
    for (uint32_t w = 0; w < first; w++)
        if ((run[w] & mask) == end) {
            read = w + 1;
            break;
        }
    if (read > last)
        read = decode_reversed<bits8, true>(run, first, last, k, row.colours);
    if (read <= last)
        std::fill(row.colours + std::max(read, first) * ppw, row.colours + (last + 1) * ppw, uint16_t{0});
}

// Decodes a row of direct colours as decode_row does, into their pens (see direct_pens): in
// place where its words lie in one block of the graphics, else fetched first.
template <bool bits8>
[[gnu::always_inline]] inline void decode_row_sse2(const sprite_draw &d, const sprite_constants &constants, uint32_t address,
                                                   source_row &row)
{
    constexpr unsigned ppw = bits8 ? 4 : 8;
    row.address = address;
    if (!d.from_sprite_ram)
        if (const uint32_t *run = row_in_place(d, address)) {
            decode_in_place<bits8>(constants, run, d.first_word, d.last_word, d.no_end_code ? 0x100 : d.end_code, row);
            return;
        }
    const uint32_t read = fetch_row(d, address, row);
    if (d.first_word < read)
        decode_reversed<bits8, false>(row.words, d.first_word, read - 1, constants, row.colours);
    if (read <= d.last_word)
        std::fill(row.colours + std::max(read, d.first_word) * ppw, row.colours + (d.last_word + 1) * ppw, d.none);
}

// The row decoded by the colour tables, or its direct pens.
template <bool bits8, decode_kind how>
[[gnu::always_inline]] inline void decode_row_of(const sprite_draw &d, const sprite_constants &constants, uint32_t address,
                                                 source_row &row)
{
    if constexpr (how == decode_sse2)
        decode_row_sse2<bits8>(d, constants, address, row);
    else
        decode_row<bits8, how>(d, address, row);
}

// ---- the rows ------------------------------------------------------------------------------

// Draws eight columns at `out` (and their plane bytes at `plane_out`), their source pixels at s:
// the lanes whose colour is none, or (in an excluded row) whose `excluded` lane is set, keep the
// buffer's.
template <write_kind kind, bool exclusion, bool pens>
[[gnu::always_inline]] inline void put8(const sprite_constants &k, const uint16_t *colours, const uint16_t *s,
                                        const uint16_t *excluded, uint16_t *out, uint8_t *plane_out)
{
    __m128i colour = gather8(colours, s);
    const __m128i keep = _mm_cmpeq_epi16(colour, k.none);
    if (pens)
        colour = _mm_or_si128(colour, k.colour_bits);
    blend8<kind, exclusion>(k, colour, keep, excluded, out, plane_out);
}

// Draws a row as put_row_plain does, eight columns at a time from the sprite's first column at
// `out` (source pixels at source_of, exclusion lanes at excluded, both from that column). The
// last group, at `last` columns on, is moved back to end at the row's end when it would run past
// it: the columns it covers again get the same result, and those left of the sprite show
// none_pixel.
template <write_kind kind, bool exclusion, bool pens>
[[gnu::always_inline]] inline void put_row_sse2(const sprite_constants &k, const uint16_t *colours,
                                                const uint16_t *source_of, const uint16_t *excluded, int last,
                                                uint16_t *out, uint8_t *plane_out)
{
    for (int i = 0; i < last; i += 8)
        put8<kind, exclusion, pens>(k, colours, source_of + i, excluded + i, out + i,
                                    kind == write_planes ? plane_out + i : nullptr);
    put8<kind, exclusion, pens>(k, colours, source_of + last, excluded + last, out + last,
                                kind == write_planes ? plane_out + last : nullptr);
}

// The rows of draw_sprite_rows_plain with the SSE2 loops, the sprite's rows read from its whole source in
// place or else row by row.
template <bool bits8, decode_kind how, write_kind kind, bool whole_in_place>
[[gnu::always_inline]] inline void sse2_rows(const sprite_draw &d, sprite_constants &constants, const sprite_walk &w,
                                             const sprite_rows &rows, uint32_t address, uint32_t step_y, source_row &row)
{
    // What the loop needs, kept apart from the sprite's record: the buffer writes could
    // otherwise alias it, and every row would read it again.
    constants.plane = _mm_set1_epi8(static_cast<char>(d.plane));
    const uint16_t *const source_of = d.source_of + 8, *const excluded = d.excluded + 8;
    const int last = d.last_group - d.left;
    const row_plan p = plan_rows(d, w, rows, kind == write_planes);
    const uint32_t *const in_place = whole_in_place ? d.source_words : nullptr;
    const uint32_t row_words = d.row_words, first_word = d.first_word, last_word = d.last_word;
    const uint32_t end = d.no_end_code ? 0x100 : d.end_code;
    uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    uint32_t shown = UINT32_MAX;  // the source row decoded
    for (int n = 0; n < p.count; n++, source += step_y) {
        const uint32_t at = static_cast<uint32_t>(source >> 16);
        if (at != shown) {
            shown = at;
            if (whole_in_place)
                decode_in_place<bits8>(constants, in_place + row_words * at, first_word, last_word, end, row);
            else
                decode_row_of<bits8, how>(d, constants, address + row_words * at, row);
        }
        uint16_t *const line = p.line0 + n * p.line_step;
        uint8_t *const plane_line = kind == write_planes ? p.planes0 + n * p.line_step : nullptr;
        if (static_cast<unsigned>(n - p.ex_first) < p.ex_rows)
            put_row_sse2<kind, true, how == decode_sse2>(constants, row.colours, source_of, excluded, last, line, plane_line);
        else
            put_row_sse2<kind, false, how == decode_sse2>(constants, row.colours, source_of, excluded, last, line, plane_line);
    }
}

template <bool bits8, decode_kind how, write_kind kind>
void draw_rows_sse2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address, uint32_t step_y,
                    source_row &row)
{
    sprite_constants constants;
    const short e = static_cast<short>(d.no_end_code ? 0 : d.end_code);
    constants.edge_skip = bits8 ? _mm_setr_epi16(e, 0, 0, e, e, 0, 0, e) : _mm_setr_epi16(e, 0, 0, 0, 0, 0, 0, e);
    constants.colour_bits = _mm_set1_epi16(static_cast<short>(d.colour_bits));
    constants.none = _mm_set1_epi16(static_cast<short>(d.none));
    constants.pen_mask = _mm_set1_epi32(bits8 ? 0xFF : 0xF);
    constants.end_code = _mm_set1_epi32(d.no_end_code ? 0x100 : static_cast<int>(d.end_code));
    if (how == decode_sse2 && d.source_words != nullptr)
        sse2_rows<bits8, how, kind, true>(d, constants, w, rows, address, step_y, row);
    else
        sse2_rows<bits8, how, kind, false>(d, constants, w, rows, address, step_y, row);
}

}  // namespace

void draw_sprite_rows_sse2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                           uint32_t step_y, source_row &row)
{
    by_sprite_kind<decode_sse2, decode_sse2>(d, [&](auto bits8, auto how, auto kind) {
        draw_rows_sse2<bits8.value, how.value, kind.value>(d, w, rows, address, step_y, row);
    });
}

// ---- clean sources -------------------------------------------------------------------------

// Whether no word of `count` from `words` starts or ends with the end code (of pens of
// pen_bits bits).
bool words_clean(const uint32_t *words, uint32_t count, unsigned pen_bits, uint32_t end_code)
{
    const int top = 32 - static_cast<int>(pen_bits);
    const uint32_t pen_mask = (1u << pen_bits) - 1;
    const __m128i mask = _mm_set1_epi32(static_cast<int>(pen_mask)), end = _mm_set1_epi32(static_cast<int>(end_code));
    const __m128i shift = _mm_cvtsi32_si128(top);
    __m128i found = _mm_setzero_si128();
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(words + k));
        found = _mm_or_si128(found, _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(x, mask), end),
                                                 _mm_cmpeq_epi32(_mm_srl_epi32(x, shift), end)));
    }
    bool any = _mm_movemask_epi8(found) != 0;
    for (; k < count; k++)
        any |= (words[k] & pen_mask) == end_code || words[k] >> top == end_code;
    return !any;
}

}  // namespace zeb_video_draw

#endif
