// The sprites' SSSE3 form, where the processor has it: each group of eight columns takes its
// pens straight from the bytes of the source row's words by one (or two) byte shuffles of the
// sixteen (or thirty-two) bytes from `base`, each byte landing in its 16-bit lane: in the low
// byte at eight bits a pixel, in the high byte at four (times 16 where the lane wants the byte's
// low nibble, its pen is then the lane's top four bits). Rows that end early are copied with the
// words after their end cleared. A clean source of direct colours whose columns take a few
// groups of one shuffle is drawn with the groups held in registers over its rows. Must draw what
// draw_sprite_rows_plain draws.
#include "board/video_sprites_vectors.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)

namespace zeb_video_draw {

namespace {

// ---- rows by byte shuffles -----------------------------------------------------------------

// The pens of eight lanes of shuffled bytes.
template <bool bits8>
[[gnu::target("ssse3"), gnu::always_inline]] inline __m128i lane_pens(__m128i lanes, const sprite_group &g)
{
    return bits8 ? lanes
                 : _mm_srli_epi16(_mm_mullo_epi16(lanes, _mm_load_si128(reinterpret_cast<const __m128i *>(g.nibble))), 12);
}

// Draws eight columns at `out` from the row's bytes by group g: pen 0 is not drawn, nor (with
// edges, where some word starts or ends with the end code) the end code at either end of a word.
template <bool bits8, write_kind kind, bool exclusion, bool two, bool edges, bool indirect>
[[gnu::target("ssse3"), gnu::always_inline]] inline void put8_shuffled(const sprite_constants &k, const uint8_t *bytes,
                                                                      const sprite_group &g, const uint16_t *excluded,
                                                                      uint16_t *out, uint8_t *plane_out)
{
    const uint8_t *from = bytes + g.base;
    __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)),
                                     _mm_load_si128(reinterpret_cast<const __m128i *>(g.control[0])));
    if (two)
        lanes = _mm_or_si128(lanes, _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from + 16)),
                                                     _mm_load_si128(reinterpret_cast<const __m128i *>(g.control[1]))));
    const __m128i pen = lane_pens<bits8>(lanes, g);
    if (indirect) {
        // the table's colour (at eight bits, of the high nibble with the low one below it), not
        // drawn where it has every bit of T, nor where the pen is the skip value of its place
        const __m128i index = bits8 ? _mm_srli_epi16(pen, 4) : pen;
        __m128i colour = _mm_or_si128(_mm_and_si128(_mm_shuffle_epi8(k.table_low, index), _mm_set1_epi16(0xFF)),
                                      _mm_slli_epi16(_mm_shuffle_epi8(k.table_high, index), 8));
        if (bits8)
            colour = _mm_or_si128(colour, _mm_and_si128(pen, _mm_set1_epi16(0xF)));
        const __m128i edge = _mm_load_si128(reinterpret_cast<const __m128i *>(g.edge));
        const __m128i skipped = _mm_or_si128(_mm_and_si128(edge, _mm_cmpeq_epi16(pen, k.edge_pen)),
                                             _mm_andnot_si128(edge, _mm_cmpeq_epi16(pen, _mm_setzero_si128())));
        const __m128i keep = _mm_or_si128(skipped, _mm_cmpeq_epi16(_mm_and_si128(colour, k.transparent), k.transparent));
        blend8<kind, exclusion>(k, colour, keep, excluded, out, plane_out);
        return;
    }
    __m128i keep = _mm_cmpeq_epi16(pen, _mm_setzero_si128());
    if (edges)
        keep = _mm_or_si128(keep, _mm_and_si128(_mm_cmpeq_epi16(pen, k.end_pen),
                                                _mm_load_si128(reinterpret_cast<const __m128i *>(g.edge))));
    blend8<kind, exclusion>(k, _mm_or_si128(pen, k.colour_bits), keep, excluded, out, plane_out);
}

// Draws a row as put_row_sse2 does, group by group.
template <bool bits8, write_kind kind, bool exclusion, bool two, bool edges, bool indirect>
[[gnu::target("ssse3"), gnu::always_inline]] inline void put_row_shuffled(const sprite_constants &k, const uint8_t *bytes,
                                                                         const sprite_group *groups,
                                                                         const uint16_t *excluded, int last,
                                                                         uint16_t *out, uint8_t *plane_out)
{
    int i = 0, g = 0;
    for (; i < last; i += 8, g++)
        put8_shuffled<bits8, kind, exclusion, two, edges, indirect>(k, bytes, groups[g], excluded + i, out + i,
                                                          kind == write_planes ? plane_out + i : nullptr);
    put8_shuffled<bits8, kind, exclusion, two, edges, indirect>(k, bytes, groups[g], excluded + last, out + last,
                                                      kind == write_planes ? plane_out + last : nullptr);
}

// Where a row in place ends: the first of words 0 to last - 1 that ends in the end code, or last
// when none does (an end code in the last word changes nothing); and whether any of words 0 to
// last starts or ends with the end code (their pixels there are not drawn).
struct row_ending {
    uint32_t word;
    bool edges;
};

template <bool bits8>
[[gnu::target("ssse3"), gnu::always_inline]] inline row_ending row_end(const sprite_constants &k, const uint32_t *run,
                                                                      uint32_t last, uint32_t end)
{
    constexpr uint32_t mask = bits8 ? 0xFF : 0xF;
    constexpr int top = bits8 ? 24 : 28;
    uint32_t w = 0;
    int edges = 0;
    for (; w + 3 <= last; w += 4) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(run + w));
        const int ended = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(x, k.pen_mask), k.end_code));
        edges |= ended | _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(x, top), k.end_code));
        if (ended != 0)
            return {std::min(last, w + static_cast<uint32_t>(__builtin_ctz(static_cast<unsigned>(ended))) / 4), true};
    }
    for (; w <= last; w++) {
        edges |= (run[w] & mask) == end || run[w] >> top == end;
        if (w < last && (run[w] & mask) == end)
            return {w, true};
    }
    return {last, edges != 0};
}

// The rows of draw_rows for direct colours with byte shuffles (see above); two when some group
// spans more than sixteen bytes. With `in_place`, the rows are read where they lie when they can
// be (a group's bytes then lie inside the row's shown words), else copied into row.words; clean
// when the whole source is in place and no word of the rows read starts or ends with the end
// code (no row ends early, and no pixel is the end code at a word's end).
template <bool bits8, write_kind kind, bool whole_in_place, bool in_place, bool two, bool clean, bool indirect>
[[gnu::target("ssse3"), gnu::noinline]] void ssse3_rows(const sprite_draw &d, sprite_constants &constants,
                                                        const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                                                        uint32_t step_y, source_row &row)
{
    constants.plane = _mm_set1_epi8(static_cast<char>(d.plane));
    const bool ends = !d.no_end_code;
    constants.end_pen = _mm_set1_epi16(static_cast<short>(d.end_code));
    const uint16_t *const excluded = d.excluded + 8;
    const sprite_group *const groups = d.groups;
    const int last = d.last_group - d.left;
    const row_plan p = plan_rows(d, w, rows, kind == write_planes);
    const uint32_t *const whole = whole_in_place ? d.source_words : nullptr;
    const uint32_t row_words = d.row_words, first_word = d.first_word, last_word = d.last_word;
    const uint32_t end = ends ? d.end_code : 0x100;
    const bool from_sprite_ram = d.from_sprite_ram;
    uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    uint32_t shown = UINT32_MAX;  // the source row read
    // The words after a row's end: pixels none are drawn of (pen 0 in the middle of a word, and
    // with a table the end code at its ends, where pen 0 would be looked up).
    const uint32_t after_end = !indirect ? 0 : bits8 ? 0xFF0000FFu : 0xF000000Fu;
    const uint8_t *bytes = nullptr;  // its bytes, or null when none of its shown pixels is drawn
    bool edges = false;              // some of its words start or end with the end code
    if (clean) {
        const uint16_t *const excluded_from = excluded;
        for (int n = 0; n < p.count; n++, source += step_y) {
            const uint8_t *const row_bytes = reinterpret_cast<const uint8_t *>(whole + row_words * static_cast<uint32_t>(source >> 16));
            uint16_t *const line = p.line0 + n * p.line_step;
            uint8_t *const plane_line = kind == write_planes ? p.planes0 + n * p.line_step : nullptr;
            if (static_cast<unsigned>(n - p.ex_first) < p.ex_rows)
                put_row_shuffled<bits8, kind, true, two, false, indirect>(constants, row_bytes, groups, excluded_from, last, line, plane_line);
            else
                put_row_shuffled<bits8, kind, false, two, false, indirect>(constants, row_bytes, groups, excluded_from, last, line, plane_line);
        }
        return;
    }
    for (int n = 0; n < p.count; n++, source += step_y) {
        const uint32_t at = static_cast<uint32_t>(source >> 16);
        if (at != shown) {
            shown = at;
            const uint32_t *run = whole_in_place ? whole + row_words * at
                                  : in_place && !from_sprite_ram ? row_in_place(d, address + row_words * at)
                                                                 : nullptr;
            uint32_t read;  // the words up to and with the one that ends the row
            edges = ends;
            if (in_place && run != nullptr) {
                if (ends) {
                    const row_ending e = row_end<bits8>(constants, run, last_word, end);
                    read = e.word + 1;
                    edges = e.edges;
                } else {
                    read = last_word + 1;
                }
                if (read > last_word) {
                    bytes = reinterpret_cast<const uint8_t *>(run);
                } else if (read > first_word) {
                    std::memcpy(row.words + first_word, run + first_word, (read - first_word) * 4);
                    bytes = reinterpret_cast<const uint8_t *>(row.words);
                }
            } else {
                read = fetch_row(d, address + row_words * at, row);
                bytes = reinterpret_cast<const uint8_t *>(row.words);
            }
            if (read <= last_word) {
                if (read <= first_word)
                    bytes = nullptr;
                else
                    std::fill(row.words + read, row.words + last_word + 1, after_end);
            }
        }
        if (bytes == nullptr)
            continue;
        uint16_t *const line = p.line0 + n * p.line_step;
        uint8_t *const plane_line = kind == write_planes ? p.planes0 + n * p.line_step : nullptr;
        const bool exclusion = static_cast<unsigned>(n - p.ex_first) < p.ex_rows;
        if (edges)
            exclusion ? put_row_shuffled<bits8, kind, true, two, !indirect, indirect>(constants, bytes, groups, excluded, last, line, plane_line)
                      : put_row_shuffled<bits8, kind, false, two, !indirect, indirect>(constants, bytes, groups, excluded, last, line, plane_line);
        else
            exclusion ? put_row_shuffled<bits8, kind, true, two, false, indirect>(constants, bytes, groups, excluded, last, line, plane_line)
                      : put_row_shuffled<bits8, kind, false, two, false, indirect>(constants, bytes, groups, excluded, last, line, plane_line);
    }
}

// What clean_rows_held keeps in registers over a sprite's rows: each group's shuffle control,
// nibble multipliers, the byte its loads start at, and its first column from the sprite's.
template <int count>
struct held_groups {
    __m128i control[count], nibble[count];
    int base[count], at[count];
};

// One group of eight columns of a held row: its pens shuffled from the source bytes at `from`


// Rows from_n to to_n - 1 of clean_rows_held (counted from the first drawn), every one with
// exclusion columns or none.
template <bool bits8, write_kind kind, bool exclusion, int count>
[[gnu::target("ssse3"), gnu::always_inline]] inline void held_rows(const sprite_constants &k, const held_groups<count> &h,
                                                                  const uint32_t *whole, uint32_t row_words,
                                                                  uint64_t source, uint32_t step_y,
                                                                  const uint16_t *excluded, const row_plan &p,
                                                                  int from_n, int to_n)
{
    uint16_t *line = p.line0 + from_n * p.line_step;
    uint8_t *plane_line = kind == write_planes ? p.planes0 + from_n * p.line_step : nullptr;
    for (int n = from_n; n < to_n; n++, source += step_y) {
        const uint8_t *const bytes = reinterpret_cast<const uint8_t *>(whole + row_words * static_cast<uint32_t>(source >> 16));
        for (int g = 0; g < count; g++)
            held_group<bits8, kind, exclusion>(k, bytes + h.base[g], h.control[g], h.nibble[g], excluded + h.at[g], line + h.at[g],
                                               kind == write_planes ? plane_line + h.at[g] : nullptr);
        line += p.line_step;
        if (kind == write_planes)
            plane_line += p.line_step;
    }
}

// The rows of ssse3_rows for a clean source of direct colours whose `count` groups (at most
// kept_groups_most) take one shuffle each: the groups' controls stay in registers over the rows
// rather than being loaded again for every row, the loop over the groups is unrolled, and the
// rows with exclusion columns are drawn apart from those before and after them.
template <bool bits8, write_kind kind, int count>
[[gnu::target("ssse3"), gnu::noinline]] void clean_rows_held(const sprite_draw &d, const sprite_walk &w,
                                                             const sprite_rows &rows, uint32_t step_y)
{
    const row_plan p = plan_rows(d, w, rows, kind == write_planes);
    const int last = d.last_group - d.left;
    held_groups<count> h;
    for (int g = 0; g < count; g++) {
        const sprite_group &group = d.groups[g];
        h.control[g] = _mm_load_si128(reinterpret_cast<const __m128i *>(group.control[0]));
        h.nibble[g] = _mm_load_si128(reinterpret_cast<const __m128i *>(group.nibble));
        h.base[g] = group.base;
        h.at[g] = g < count - 1 ? 8 * g : last;
    }
    sprite_constants k;
    k.plane = _mm_set1_epi8(static_cast<char>(d.plane));
    k.colour_bits = _mm_set1_epi16(static_cast<short>(d.colour_bits));
    const uint16_t *const excluded = d.excluded + 8;
    const uint32_t *const whole = d.source_words;
    const uint32_t row_words = d.row_words;
    const uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    const auto [ex_from, ex_to] = exclusion_run(p);
    held_rows<bits8, kind, false>(k, h, whole, row_words, source, step_y, excluded, p, 0, ex_from);
    held_rows<bits8, kind, true>(k, h, whole, row_words, source + static_cast<uint64_t>(ex_from) * step_y, step_y,
                                 excluded, p, ex_from, ex_to);
    held_rows<bits8, kind, false>(k, h, whole, row_words, source + static_cast<uint64_t>(ex_to) * step_y, step_y,
                                  excluded, p, ex_to, p.count);
}

// Whether draw_held draws the sprite: a clean source of direct colours read in place, columns
// of one to four groups of one shuffle, not a shadow.
inline bool held_fits(const sprite_draw &d)
{
    return !d.indirect && !d.shadow && !d.two_shuffles && d.groups_in_place && d.source_words != nullptr &&
           (d.no_end_code || d.clean_source) && d.last_group - d.left <= 8 * (kept_groups_most - 1);
}

template <bool bits8, write_kind kind>
void draw_held_of_kind(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    static_assert(kept_groups_most == 4);
    const int last = d.last_group - d.left;
    switch (last > 0 ? (last + 7) / 8 + 1 : 1) {
    case 1: clean_rows_held<bits8, kind, 1>(d, w, rows, step_y); break;
    case 2: clean_rows_held<bits8, kind, 2>(d, w, rows, step_y); break;
    case 3: clean_rows_held<bits8, kind, 3>(d, w, rows, step_y); break;
    default: clean_rows_held<bits8, kind, 4>(d, w, rows, step_y); break;
    }
}

// The rows of a sprite that held_fits, with clean_rows_held (or its AVX2 form).
void draw_held(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    if (d.planes != nullptr)
        d.bits8 ? draw_held_of_kind<true, write_planes>(d, w, rows, step_y)
                : draw_held_of_kind<false, write_planes>(d, w, rows, step_y);
    else if (video_cpu.avx2)
        draw_held_avx2(d, w, rows, step_y);
    else
        d.bits8 ? draw_held_of_kind<true, write_colours>(d, w, rows, step_y)
                : draw_held_of_kind<false, write_colours>(d, w, rows, step_y);
}

template <bool bits8, write_kind kind, bool indirect>
void draw_shuffled_rows(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                        uint32_t step_y, source_row &row)
{
    sprite_constants constants;
    constants.colour_bits = _mm_set1_epi16(static_cast<short>(d.colour_bits));
    constants.pen_mask = _mm_set1_epi32(bits8 ? 0xFF : 0xF);
    constants.end_code = _mm_set1_epi32(d.no_end_code ? 0x100 : static_cast<int>(d.end_code));
    if (indirect) {
        alignas(16) uint8_t low[16], high[16];
        for (int i = 0; i < 16; i++) {
            low[i] = static_cast<uint8_t>(d.table[i]);
            high[i] = static_cast<uint8_t>(d.table[i] >> 8);
        }
        constants.table_low = _mm_load_si128(reinterpret_cast<const __m128i *>(low));
        constants.table_high = _mm_load_si128(reinterpret_cast<const __m128i *>(high));
        constants.transparent = _mm_set1_epi16(static_cast<short>(d.transparent));
        constants.edge_pen = _mm_set1_epi16(static_cast<short>(d.no_end_code ? 0 : d.end_code));
    }
    const auto with = [&](auto whole, auto in_place, auto clean) {
        d.two_shuffles ? ssse3_rows<bits8, kind, whole.value, in_place.value, true, clean.value, indirect>(
                             d, constants, w, rows, address, step_y, row)
                       : ssse3_rows<bits8, kind, whole.value, in_place.value, false, clean.value, indirect>(
                             d, constants, w, rows, address, step_y, row);
    };
    const std::true_type yes;
    const std::false_type no;
    if (!d.groups_in_place)
        with(no, no, no);
    else if (d.source_words == nullptr)
        with(no, yes, no);
    else if (d.no_end_code || d.clean_source)
        with(yes, yes, yes);
    else
        with(yes, yes, no);
}

}  // namespace

// (a colour table's pens are shuffled as direct ones are, then looked up by a byte shuffle)
void draw_sprite_rows_shuffled(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                               uint32_t step_y, source_row &row)
{
    if (held_fits(d)) {
        draw_held(d, w, rows, step_y);
        return;
    }
    by_sprite_kind<decode_sse2, decode_sse2>(d, [&](auto bits8, auto how, auto kind) {
        draw_shuffled_rows<bits8.value, kind.value, how.value == decode_tables>(d, w, rows, address, step_y, row);
    });
}

// ---- the groups ----------------------------------------------------------------------------

bool make_shuffle_groups(sprite_draw &d, int32_t position, int32_t step, sprite_group *groups)
{
    const int last = d.last_group - d.left, width = d.width;
    const int pixel_shift = d.bits8 ? 0 : 1;  // a pixel's byte in pixel order
    // The lowest byte of each group and the span of its bytes (pixel p lies in byte
    // (p >> pixel_shift) ^ 3: the bytes of a word are read highest first), from the pixels of
    // its first and last columns in the sprite, its lowest and highest.
    int low[sprite_groups_most];
    bool two = false;
    // (set before the groups are found: columns too far apart give up on them, and what a walk
    // keeps of them is copied all the same)
    d.two_shuffles = false;
    d.groups_in_place = false;
    int g = 0;
    for (int i = 0;; i += 8, g++) {
        const int at = i < last ? i : last;
        const int first_k = std::max(at, 0), last_k = std::min(at + 7, width - 1);
        const int from = (position + first_k * step) >> 16, to = (position + last_k * step) >> 16;
        const int a = std::min(from, to) >> pixel_shift, b = std::max(from, to) >> pixel_shift;
        low[g] = std::min(b, a | 3) ^ 3;
        const int span = (std::max(a, b & ~3) ^ 3) - low[g];
        if (span >= 32)
            return false;
        two |= span >= 16;
        if (at == last)
            break;
    }
    // Read in place, the bytes a group loads must lie in the row's words `reach`: its base is
    // moved back where they would pass their end (when they are enough).
    const int window = two ? 32 : 16, limit = static_cast<int>(d.reach) * 4 - window;
    d.groups_in_place = limit >= 0;
    const int ppw_mask = static_cast<int>(d.pixels_per_word) - 1;
    const __m128i lanes = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    const __m128i steps_low = _mm_setr_epi32(0, step, 2 * step, 3 * step);
    const __m128i steps_high = _mm_add_epi32(steps_low, _mm_set1_epi32(4 * step));
    const __m128i before = _mm_set1_epi16(-1), after = _mm_set1_epi16(static_cast<short>(width));
    const __m128i sixteen = _mm_set1_epi16(16), three = _mm_set1_epi16(3), unused = _mm_set1_epi16(0x8080);
    const __m128i low_byte = _mm_set1_epi16(static_cast<short>(0x8000)), high_byte = _mm_set1_epi16(0x0080);
    const __m128i word_end = _mm_set1_epi16(static_cast<short>(ppw_mask)), one = _mm_set1_epi16(1);
    const __m128i fifteen = _mm_set1_epi16(15);
    g = 0;
    for (int i = 0;; i += 8, g++) {
        const int at = i < last ? i : last;
        const int base = d.groups_in_place ? std::min(low[g], limit) : low[g];
        const __m128i at_position = _mm_set1_epi32(position + at * step);
        const __m128i pixel = _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(at_position, steps_low), 16),
                                              _mm_srai_epi32(_mm_add_epi32(at_position, steps_high), 16));
        const __m128i column = _mm_add_epi16(_mm_set1_epi16(static_cast<short>(at)), lanes);
        const __m128i shown = _mm_and_si128(_mm_cmpgt_epi16(column, before), _mm_cmplt_epi16(column, after));
        const __m128i byte = _mm_xor_si128(pixel_shift ? _mm_srai_epi16(pixel, 1) : pixel, three);
        const __m128i v = _mm_sub_epi16(byte, _mm_set1_epi16(static_cast<short>(base)));
        // at four bits, the byte goes in the lane's high byte, even pixels are the high nibbles
        const __m128i high = pixel_shift ? _mm_cmpeq_epi16(lanes, lanes) : _mm_setzero_si128();
        const __m128i low_nibble = _mm_and_si128(pixel, one);
        const auto control = [&](__m128i lane_shown, __m128i index) {
            const __m128i in_low = _mm_or_si128(index, low_byte), in_high = _mm_or_si128(_mm_slli_epi16(index, 8), high_byte);
            const __m128i c = _mm_or_si128(_mm_and_si128(high, in_high), _mm_andnot_si128(high, in_low));
            return _mm_or_si128(_mm_and_si128(lane_shown, c), _mm_andnot_si128(lane_shown, unused));
        };
        const __m128i first = _mm_and_si128(shown, _mm_cmplt_epi16(v, sixteen)), second = _mm_andnot_si128(first, shown);
        const __m128i in_word = _mm_and_si128(pixel, word_end);
        const __m128i edge = _mm_or_si128(_mm_cmpeq_epi16(in_word, _mm_setzero_si128()), _mm_cmpeq_epi16(in_word, word_end));
        sprite_group &group = groups[g];
        group.base = base;
        _mm_store_si128(reinterpret_cast<__m128i *>(group.control[0]), control(first, v));
        _mm_store_si128(reinterpret_cast<__m128i *>(group.control[1]), control(second, _mm_sub_epi16(v, sixteen)));
        _mm_store_si128(reinterpret_cast<__m128i *>(group.edge), _mm_and_si128(edge, shown));
        _mm_store_si128(reinterpret_cast<__m128i *>(group.nibble), _mm_add_epi16(one, _mm_mullo_epi16(low_nibble, fifteen)));
        if (at == last)
            break;
    }
    d.two_shuffles = two;
    d.groups = groups;
    return true;
}

}  // namespace zeb_video_draw

#endif
