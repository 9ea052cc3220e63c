// The sprite chip: at each sprite event it erases and swaps the double-buffered sprite
// pictures and walks the sprite_entry list in sprite RAM, drawing each command with zoom,
// flips, clipping, indirect colours and shadows into the buffer that is not shown. Every
// row band (of one screen's rows or of both) walks the whole list and draws only its own rows.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "board/video_sse2.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace zeb_video_draw {

bool sprite_plain_loops = false;

namespace {

// What one walk keeps from command to command. The walk draws rows first_row to last_row of
// each screen (none of a screen where first > last); the clip rows are cut to them.
struct sprite_walk {
    int first_row[2], last_row[2];
    int last_column;                  // Ls
    int left, right;                  // clip columns, inclusive
    int top[2], bottom[2];            // clip rows of each screen, inclusive
    int ex_left, ex_right, ex_top, ex_bottom;  // exclusion window, inclusive
    int origin_x, origin_y;
    bool wide_clip;                   // Wf: a whole-arcade clip becomes the whole picture
    uint8_t bank_of[4];               // the bank each bank number of a command reads
};

// Sprite steps are (pixels or rows << 16) / size for sizes 1 to 1023 and numerators below 2^25:
// floor(n x m / 2^35) with m = floor(2^35 / size) + 1 gives exactly that (its error n x (m x
// size - 2^35) / 2^35 stays below 1 / size), in a few cycles where a division takes dozens.
constexpr int step_shift = 35;
constexpr uint32_t step_numerator_limit = 1u << 25;
constexpr std::array<uint64_t, sprite_size_mask + 1> step_reciprocals = [] {
    std::array<uint64_t, sprite_size_mask + 1> r{};
    for (uint32_t size = 1; size <= sprite_size_mask; size++)
        r[size] = (uint64_t{1} << step_shift) / size + 1;
    return r;
}();
static_assert(uint64_t{step_numerator_limit} * sprite_size_mask <= uint64_t{1} << step_shift);
static_assert(static_cast<uint64_t>(63 * 8) << 16 < step_numerator_limit && uint64_t{255} << 16 < step_numerator_limit);

// numerator / size for a size of 1 to 1023 and a numerator below step_numerator_limit.
inline uint32_t sprite_step(uint32_t numerator, uint32_t size)
{
    return static_cast<uint32_t>(numerator * step_reciprocals[size] >> step_shift);
}

inline uint16_t sprite_word_of(uint32_t entry, int word)
{
    return read16(zeb_board.sprite_ram + (entry & sprite_entry_mask) * sprite_entry_bytes + 2u * word);
}

constexpr int row_pixels_max = 63 * 8;  // the longest source row: 63 words of 8 pixels
// The source pixel index that stands for "not drawn": its colour is always the none code.
constexpr uint16_t none_pixel = row_pixels_max;

// A group of eight columns of the byte-shuffle form: its lanes are the shuffles by control[0] of
// the sixteen bytes of the source row from `base` and by control[1] of the sixteen after them
// (0x80 in a byte for none).
struct sprite_group {
    alignas(16) uint16_t control[2][8];
    uint16_t edge[8];  // 0xFFFF in the lanes that show a pixel at either end of its word
    // At four bits a pixel: 16 where a lane's pixel is its byte's low nibble, 1 where the high.
    uint16_t nibble[8];
    int base;
};
constexpr int sprite_groups_most = (video_columns + 7) / 8 + 1;

// One drawn sprite, worked out from its command.
struct sprite_draw {
    int screen;
    uint32_t bank;
    bool bits8, from_sprite_ram, no_end_code, shadow, indirect;
    unsigned pixels_per_word, end_code;
    uint32_t row_words;
    uint16_t colour_bits;      // M
    uint16_t table[16];
    uint16_t transparent;      // T
    uint8_t plane;
    uint32_t step_x;           // 16.16
    // The colour code of a pixel that is not drawn: 0 with direct colours (they all have bit
    // 15 set), 0xFFFF with a table (it holds every bit of any T, so no drawn colour is it).
    uint16_t none;
    // The words of a source row that hold the pixels shown (those before them are still read
    // for an end code that would end the row early).
    uint32_t first_word, last_word;
    // The picture columns drawn, left to right, and the exclusion columns among them
    // (ex_left > ex_right when none are).
    int left, width;
    int last_group;            // the first column of the last eight written together
    int ex_left, ex_right;
    // the colour of each pen (none where it is not drawn): at either end of a word (where the
    // end code is skipped) and in its middle (where pen 0 is skipped)
    uint16_t edge_colour[256], middle_colour[256];
    // The source pixel each column from `left` - 8 shows (column n of the sprite counted from
    // its start shows pixel n x Sx >> 16, the chip's 16.16 walk): none_pixel left of `left`
    // and from `width` on to a multiple of 8.
    uint16_t source_of[8 + video_columns + 8];
    // 0xFFFF where those columns are exclusion columns, 0 elsewhere (filled when there are any)
    uint16_t excluded[8 + video_columns + 8];
    // The groups of the byte-shuffle form, from the sprite's first column, eight columns on to
    // the last group; and whether some group needs two shuffles.
    const sprite_group *groups;  // own_groups, or those a walk kept from an earlier sprite
    sprite_group own_groups[sprite_groups_most];
    bool two_shuffles;
    bool groups_in_place;  // their loads lie inside the words `reach` of a row read in place
    // The words from a row's start that its groups may load from in place: the whole row when the
    // whole source is in place, else up to its last shown word (all a run of the row holds).
    uint32_t reach;
    // The whole source is in place and no word of it starts or ends with the end code.
    bool clean_source;
    // The sprite's whole source in place when it lies in one block of the graphics (null
    // otherwise), and the address it starts at.
    const uint32_t *source_words;
    uint32_t source_address;
    uint16_t *buffer;          // the back buffer of the screen
    uint8_t *planes;           // its see-through plane, or null outside the extra-palette mode
};

// What is kept from sprite to sprite for the byte shuffles (sprites are often drawn at the same
// sizes from the same graphics): the groups of recent column walks of a few groups (by each
// thread, from walk to walk: they follow from the walk alone), and whether the recent whole
// sources of one walk are clean (see clean_source).
constexpr int kept_groups_most = 4;  // columns up to 32
// Kept in sets of four ways (a scene's few hundred walks then seldom push each other out), the
// keys of a set in one cache line.
constexpr int kept_sets = 128, kept_ways = 4;
struct alignas(64) kept_set {
    // the key of each way: position, step, and the shape (width, last group, reach and pixel
    // size; 0 when the way is empty), looked at for all four ways at once
    alignas(16) int32_t position[kept_ways];
    alignas(16) int32_t step[kept_ways];
    alignas(16) uint32_t shape[kept_ways];
    // what make_shuffle_groups found for each way (kept here, in the line looked at already)
    bool fits[kept_ways], two[kept_ways], in_place[kept_ways];
    uint8_t next;  // the way filled next
};
struct kept_walks {
    kept_set sets[kept_sets];
    sprite_group groups[kept_sets][kept_ways][kept_groups_most];
};
struct kept_source {
    const uint32_t *words;
    uint32_t count, end_code;
    bool clean;
};
thread_local kept_walks kept_column_walks;
// The runs of the graphics a walk was given lately (sprites are often drawn from the same).
struct kept_run {
    uint32_t index, count;  // count 0 when empty
    const uint32_t *words;
};
struct sprite_walk_memory {
    kept_walks *walks;  // kept_column_walks
    kept_source sources[4];
    unsigned next_source;
    kept_run runs[4];
    unsigned next_run;
};

// video.sprite_run(index, count), kept for the sprites after it.
const uint32_t *sprite_source_run(sprite_walk_memory &memory, uint32_t index, uint32_t count)
{
    for (const kept_run &k : memory.runs)
        if (k.index == index && k.count == count)
            return k.words;
    kept_run &k = memory.runs[memory.next_run++ % 4];
    k = {index, count, video.sprite_run(index, count)};
    return k.words;
}

// The colour of pen value v, or d.none when it is not drawn.
inline uint16_t sprite_colour(const sprite_draw &d, unsigned v)
{
    if (d.indirect) {
        const uint16_t c = d.bits8 ? static_cast<uint16_t>(d.table[v >> 4] | (v & 0xF)) : d.table[v];
        return (c & d.transparent) == d.transparent ? d.none : c;
    }
    return v == 0 ? d.none : static_cast<uint16_t>(v | d.colour_bits);
}

// The words of one source row and its colours source pixel by source pixel (with the SSE2
// direct decode, its pens: see direct_pens); colours[none_pixel] is always the none code.
struct source_row {
    uint32_t address;
    uint32_t words[64 + 8];  // (room for the byte shuffles' loads past the last word)
    alignas(16) uint16_t colours[row_pixels_max + 8];
};

// Words 0 to count - 1 of a row, word k from word_at(k), up to and with the first that ends in
// `end`; returns how many were read.
template <class Word>
inline uint32_t read_row_words(Word word_at, uint32_t count, uint32_t mask, uint32_t end, uint32_t *words)
{
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t word = word_at(k);
        words[k] = word;
        if ((word & mask) == end)
            return k + 1;
    }
    return count;
}

// The graphics words of a row through the hook, kept apart so that little is live across
// the calls.
template <uint32_t mask>
[[gnu::noinline]] uint32_t fetch_graphics_words(uint32_t (*sprite_word)(uint32_t), uint32_t bank, uint32_t address,
                                                uint32_t count, uint32_t end, uint32_t *words)
{
    return read_row_words([&](uint32_t k) { return sprite_word(bank | ((address + k) & 0xFFFFF)); }, count, mask, end, words);
}

// The graphics words of the row at `address` in place, up to its last shown word, when they lie
// in one block of the graphics; null when they wrap at the end of the bank or cross blocks (they
// are read word by word then).
inline const uint32_t *row_in_place(const sprite_draw &d, uint32_t address)
{
    const uint32_t first = address & 0xFFFFF;
    return d.source_words != nullptr ? d.source_words + (address - d.source_address)
           : video.sprite_run != nullptr && first + d.last_word < 0x100000
               ? video.sprite_run(d.bank << 20 | first, d.last_word + 1)
               : nullptr;
}

// Reads the words of the row at `address` up to the last one that holds a shown pixel, the
// words before the first shown one only for an end code that would end the row early; a word
// ending in the end code ends the row. Returns the number of words read.
inline uint32_t fetch_row(const sprite_draw &d, uint32_t address, source_row &row)
{
    const uint32_t mask = d.bits8 ? 0xFF : 0xF, end = d.no_end_code ? 0x100 : d.end_code;
    const uint32_t last = d.last_word;
    if (d.from_sprite_ram) {
        const auto word_at = [address](uint32_t k) {
            const uint8_t *p = zeb_board.sprite_ram + 4u * ((address + k) & 0x7FFF);
            return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
        };
        return read_row_words(word_at, last + 1, mask, end, row.words);
    }
    if (const uint32_t *run = row_in_place(d, address))
        return read_row_words([run](uint32_t k) { return run[k]; }, last + 1, mask, end, row.words);
    return d.bits8 ? fetch_graphics_words<0xFF>(video.sprite_word, d.bank << 20, address, last + 1, end, row.words)
                   : fetch_graphics_words<0xF>(video.sprite_word, d.bank << 20, address, last + 1, end, row.words);
}

enum decode_kind {
    decode_tables,  // looked up in edge_colour and middle_colour
    decode_direct,  // v | M worked out pixel by pixel (8 bits a pixel, plain loops)
    decode_sse2,    // pens kept as they are (direct_pens), four words at a time
};

// What the SSE2 loops keep in registers over a sprite.
struct sprite_constants {
#if defined(__SSE2__)
    __m128i edge_skip, colour_bits, none;
    __m128i pen_mask, end_code;  // a word's last pen, and the end code (one no pen has without end codes)
    __m128i plane;               // the plane byte in every lane
    __m128i end_pen;             // the end code in every 16-bit lane (for the byte shuffles)
    // For the byte shuffles of a table: the low and high bytes of its 16 colours, T, and the
    // skip value at a word's ends in every 16-bit lane.
    __m128i table_low, table_high, transparent, edge_pen;
#endif
};

#if defined(__SSE2__)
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
#endif

// Fetches and decodes the row at `address` into row.colours, from the first shown word to the
// last. A pixel equal to its skip value (the end code at either end of a word, 0 in the middle;
// 0 everywhere without end codes) is not drawn, nor is a direct pen 0; the pixels after a word
// that ends the row are none.
template <bool bits8, decode_kind how>
[[gnu::always_inline]] inline void decode_row(const sprite_draw &d, const sprite_constants &constants, uint32_t address,
                                              source_row &row)
{
    constexpr unsigned ppw = bits8 ? 4 : 8, bits = bits8 ? 8 : 4, mask = (1u << bits) - 1;
    row.address = address;
#if defined(__SSE2__)
    if (how == decode_sse2 && !d.from_sprite_ram)
        if (const uint32_t *run = row_in_place(d, address)) {
            decode_in_place<bits8>(constants, run, d.first_word, d.last_word, d.no_end_code ? 0x100 : d.end_code, row);
            return;
        }
#endif
    const uint32_t read = fetch_row(d, address, row);
    uint32_t k = d.first_word;
#if defined(__SSE2__)
    if (how == decode_sse2) {
        if (k < read)
            decode_reversed<bits8, false>(row.words, k, read - 1, constants, row.colours);
        k = std::max(read, d.first_word);
    }
#endif
    (void)constants;
    const unsigned edge_skip = d.no_end_code ? 0 : d.end_code;
    for (; k < read; k++) {
        const uint32_t word = row.words[k];
        uint16_t *out = row.colours + k * ppw;
        if (how == decode_direct) {
            for (unsigned j = 0; j < ppw; j++) {
                const unsigned v = (word >> (32 - bits * (j + 1))) & mask;
                const bool skipped = v == 0 || ((j == 0 || j == ppw - 1) && v == edge_skip);
                out[j] = skipped ? d.none : static_cast<uint16_t>(v | d.colour_bits);
            }
        } else {
            out[0] = d.edge_colour[word >> (32 - bits)];
            for (unsigned j = 1; j < ppw - 1; j++)
                out[j] = d.middle_colour[(word >> (32 - bits * (j + 1))) & mask];
            out[ppw - 1] = d.edge_colour[word & mask];
        }
    }
    if (read <= d.last_word)
        std::fill(row.colours + std::max(read, d.first_word) * ppw, row.colours + (d.last_word + 1) * ppw, d.none);
}

enum write_kind {
    write_colours,
    write_shadow,  // clears bit 15 of what the buffer holds
    write_planes,  // colours, and the plane byte beside them
};

// Draws row r from the decoded source row: a column whose colour is none, or that lies in the
// exclusion columns of an excluded row, keeps what the buffer holds.
template <write_kind kind>
void put_row_plain(const sprite_draw &d, int r, const source_row &row, bool exclusion)
{
    uint16_t *line = d.buffer + static_cast<size_t>(r) * video_columns;
    uint8_t *plane_line = kind == write_planes ? d.planes + static_cast<size_t>(r) * video_columns : nullptr;
    for (int k = 0; k < d.width; k++) {
        const int c = d.left + k;
        const uint16_t colour = row.colours[d.source_of[8 + k]];
        if (colour == d.none || (exclusion && c >= d.ex_left && c <= d.ex_right))
            continue;
        if (kind == write_shadow) {
            line[c] &= 0x7FFF;
        } else {
            line[c] = colour;
            if (kind == write_planes)
                plane_line[c] = d.plane;
        }
    }
}

#if defined(__SSE2__)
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
#endif

// The destination rows of a sprite inside the clip rows (first > last when none): row i is
// start_row + i, or start_row - i when flipped.
struct sprite_rows {
    int start_row, first_i, last_i;
    bool flip_y;
};

#if defined(__SSE2__)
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

// The rows of draw_rows with the SSE2 loops, the sprite's rows read from its whole source in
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
                decode_row<bits8, how>(d, constants, address + row_words * at, row);
        }
        uint16_t *const line = p.line0 + n * p.line_step;
        uint8_t *const plane_line = kind == write_planes ? p.planes0 + n * p.line_step : nullptr;
        if (static_cast<unsigned>(n - p.ex_first) < p.ex_rows)
            put_row_sse2<kind, true, how == decode_sse2>(constants, row.colours, source_of, excluded, last, line, plane_line);
        else
            put_row_sse2<kind, false, how == decode_sse2>(constants, row.colours, source_of, excluded, last, line, plane_line);
    }
}

// ---- the SSSE3 form for direct colours ----
// Each group of eight columns takes its pens straight from the bytes of the source row's words
// by one (or two) byte shuffles of the sixteen (or thirty-two) bytes from `base`, each byte
// landing in its 16-bit lane: in the low byte at eight bits a pixel, in the high byte at four
// (times 16 where the lane wants the byte's low nibble, its pen is then the lane's top four
// bits). Rows that end early are copied with the words after their end cleared.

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
// (nibbles widened by the multipliers), drawn over the buffer's.
template <bool bits8, write_kind kind, bool exclusion>
[[gnu::target("ssse3"), gnu::always_inline]] inline void held_group(const sprite_constants &k, const uint8_t *from, __m128i control,
                                                                   __m128i nibble, const uint16_t *excluded, uint16_t *out,
                                                                   uint8_t *plane_out)
{
    const __m128i lanes = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)), control);
    const __m128i pen = bits8 ? lanes : _mm_srli_epi16(_mm_mullo_epi16(lanes, nibble), 12);
    blend8<kind, exclusion>(k, _mm_or_si128(pen, k.colour_bits), _mm_cmpeq_epi16(pen, _mm_setzero_si128()), excluded, out, plane_out);
}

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

// ---- the AVX2 form of clean_rows_held (direct colours, no see-through plane) ----
// Two neighbouring groups of eight columns are drawn by one 256-bit step: the sixteen source bytes
// of each fill one half (each half shuffles its own bytes), and the sixteen columns are one load
// and one store. The last group, moved back at the picture's right edge, or left alone by an odd
// count, is drawn by itself.

// The pairs and single groups of a sprite of `count` groups, `apart` when the last is moved back.
template <int count, bool apart>
struct held_pairs {
    static constexpr int pairs = apart ? (count - 1) / 2 : count / 2, singles = count - 2 * pairs;
    __m256i control[pairs == 0 ? 1 : pairs], nibble[pairs == 0 ? 1 : pairs];
    __m128i single_control[singles == 0 ? 1 : singles], single_nibble[singles == 0 ? 1 : singles];
    int base[count], at[count];
};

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
            const __m256i pen = bits8 ? lanes : _mm256_srli_epi16(_mm256_mullo_epi16(lanes, h.nibble[q]), 12);
            __m256i keep = _mm256_cmpeq_epi16(pen, _mm256_setzero_si256());
            if (exclusion)
                keep = _mm256_or_si256(keep, _mm256_loadu_si256(reinterpret_cast<const __m256i *>(excluded + h.at[g])));
            const __m256i colour = _mm256_or_si256(pen, colour_bits);
            __m256i *out = reinterpret_cast<__m256i *>(line + h.at[g]);
            _mm256_storeu_si256(out, _mm256_xor_si256(colour, _mm256_and_si256(_mm256_xor_si256(colour, _mm256_loadu_si256(out)), keep)));
        }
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
    const auto group_vector = [&](int g, int which) {
        return _mm_load_si128(reinterpret_cast<const __m128i *>(which == 0 ? d.groups[g].control[0] : d.groups[g].nibble));
    };
    for (int g = 0; g < count; g++) {
        h.base[g] = d.groups[g].base;
        h.at[g] = g < count - 1 ? 8 * g : last;
    }
    for (int q = 0; q < pairs::pairs; q++) {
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
    const uint16_t *const excluded = d.excluded + 8;
    const uint32_t *const whole = d.source_words;
    const uint32_t row_words = d.row_words;
    const uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    const auto [ex_from, ex_to] = exclusion_run(p);
    held_rows_avx2<bits8, false>(colour_bits, k, h, whole, row_words, source, step_y, excluded, p, 0, ex_from);
    held_rows_avx2<bits8, true>(colour_bits, k, h, whole, row_words, source + static_cast<uint64_t>(ex_from) * step_y,
                                step_y, excluded, p, ex_from, ex_to);
    held_rows_avx2<bits8, false>(colour_bits, k, h, whole, row_words, source + static_cast<uint64_t>(ex_to) * step_y,
                                 step_y, excluded, p, ex_to, p.count);
}

template <bool bits8>
void draw_held_avx2(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    const int last = d.last_group - d.left;
    switch (last > 0 ? (last + 7) / 8 + 1 : 1) {
    case 1: clean_rows_held_avx2<bits8, 1, false>(d, w, rows, step_y); break;
    case 2:
        last == 8 ? clean_rows_held_avx2<bits8, 2, false>(d, w, rows, step_y)
                  : clean_rows_held_avx2<bits8, 2, true>(d, w, rows, step_y);
        break;
    case 3: clean_rows_held_avx2<bits8, 3, false>(d, w, rows, step_y); break;
    default:
        last == 24 ? clean_rows_held_avx2<bits8, 4, false>(d, w, rows, step_y)
                   : clean_rows_held_avx2<bits8, 4, true>(d, w, rows, step_y);
        break;
    }
}

// The rows of a sprite that held_fits, with clean_rows_held (or its AVX2 form).
void draw_held(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t step_y)
{
    if (d.planes != nullptr)
        d.bits8 ? draw_held_of_kind<true, write_planes>(d, w, rows, step_y)
                : draw_held_of_kind<false, write_planes>(d, w, rows, step_y);
    else if (video_cpu.avx2)
        d.bits8 ? draw_held_avx2<true>(d, w, rows, step_y) : draw_held_avx2<false>(d, w, rows, step_y);
    else
        d.bits8 ? draw_held_of_kind<true, write_colours>(d, w, rows, step_y)
                : draw_held_of_kind<false, write_colours>(d, w, rows, step_y);
}
#endif

// Destination row i reads source row i x Sy >> 16 (the chip's vertical accumulator), so the
// rows outside the clip and this band are stepped over at once; a source row shown on several
// rows is decoded once.
template <bool bits8, decode_kind how, write_kind kind, bool sse2>
void draw_rows(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address, uint32_t step_y,
               source_row &row)
{
    sprite_constants constants;
#if defined(__SSE2__)
    const short e = static_cast<short>(d.no_end_code ? 0 : d.end_code);
    constants.edge_skip = bits8 ? _mm_setr_epi16(e, 0, 0, e, e, 0, 0, e) : _mm_setr_epi16(e, 0, 0, 0, 0, 0, 0, e);
    constants.colour_bits = _mm_set1_epi16(static_cast<short>(d.colour_bits));
    constants.none = _mm_set1_epi16(static_cast<short>(d.none));
    constants.pen_mask = _mm_set1_epi32(bits8 ? 0xFF : 0xF);
    constants.end_code = _mm_set1_epi32(d.no_end_code ? 0x100 : static_cast<int>(d.end_code));
#endif
    const bool excluded_columns = d.ex_left <= d.ex_right;
    uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    const int row_step = rows.flip_y ? -1 : 1;
    int r = rows.start_row + rows.first_i * row_step;
#if defined(__SSE2__)
    if (sse2) {
        if (how == decode_sse2 && d.source_words != nullptr)
            sse2_rows<bits8, how, kind, true>(d, constants, w, rows, address, step_y, row);
        else
            sse2_rows<bits8, how, kind, false>(d, constants, w, rows, address, step_y, row);
        return;
    }
#endif
    bool decoded = false;
    for (int i = rows.first_i; i <= rows.last_i; i++, r += row_step, source += step_y) {
        const uint32_t at = static_cast<uint32_t>(address + d.row_words * (source >> 16));
        if (!decoded || at != row.address) {
            decode_row<bits8, how>(d, constants, at, row);
            decoded = true;
        }
        const bool exclusion = excluded_columns && r >= w.ex_top && r <= w.ex_bottom;
        put_row_plain<kind>(d, r, row, exclusion);
    }
}

template <bool bits8, decode_kind how, bool sse2>
void draw_rows_of_kind(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                       uint32_t step_y, source_row &row)
{
    if (d.shadow)
        draw_rows<bits8, how, write_shadow, sse2>(d, w, rows, address, step_y, row);
    else if (d.planes != nullptr)
        draw_rows<bits8, how, write_planes, sse2>(d, w, rows, address, step_y, row);
    else
        draw_rows<bits8, how, write_colours, sse2>(d, w, rows, address, step_y, row);
}

#if defined(__SSE2__)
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

// words_clean for a sprite's whole source of `count` words, kept for the sprites after it.
bool source_clean(sprite_walk_memory &memory, const sprite_draw &d, uint32_t count)
{
    for (const kept_source &k : memory.sources)
        if (k.words == d.source_words && k.count == count && k.end_code == d.end_code)
            return k.clean;
    kept_source &k = memory.sources[memory.next_source++ % 4];
    k = {d.source_words, count, d.end_code, words_clean(d.source_words, count, d.bits8 ? 8 : 4, d.end_code)};
    return k.clean;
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

// The byte-shuffle form of draw_rows_of_kind.
template <bool bits8, bool indirect>
void draw_shuffled_rows_of_kind(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                                uint32_t step_y, source_row &row)
{
    if (d.shadow)
        draw_shuffled_rows<bits8, write_shadow, indirect>(d, w, rows, address, step_y, row);
    else if (d.planes != nullptr)
        draw_shuffled_rows<bits8, write_planes, indirect>(d, w, rows, address, step_y, row);
    else
        draw_shuffled_rows<bits8, write_colours, indirect>(d, w, rows, address, step_y, row);
}

// Fills the groups of the byte-shuffle form for the columns whose source pixel is
// (position + k x step) >> 16 for column k of 0 to width - 1; false when some group's bytes
// span more than two shuffles reach.
bool make_shuffle_groups(sprite_draw &d, int32_t position, int32_t step, sprite_group *groups)
{
    const int last = d.last_group - d.left, width = d.width;
    const int pixel_shift = d.bits8 ? 0 : 1;  // a pixel's byte in pixel order
    // The lowest byte of each group and the span of its bytes (pixel p lies in byte
    // (p >> pixel_shift) ^ 3: the bytes of a word are read highest first), from the pixels of
    // its first and last columns in the sprite, its lowest and highest.
    int low[sprite_groups_most];
    bool two = false;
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

// The groups of make_shuffle_groups, kept by the walk for columns of a few groups.
bool shuffle_groups(sprite_walk_memory &memory, sprite_draw &d, int32_t position, int32_t step)
{
    const int last = d.last_group - d.left;
    if ((last > 0 ? (last + 7) / 8 : 0) + 1 > kept_groups_most)
        return make_shuffle_groups(d, position, step, d.own_groups);
    // (never 0: the width is at least 1)
    const uint32_t shape = static_cast<uint32_t>(d.width) | static_cast<uint32_t>(last + 8) << 11 | d.reach << 22 |
                           static_cast<uint32_t>(d.bits8) << 28;
    static_assert(video_columns < 2048 && video_columns + 8 < 2048 && 63 < 64);
    // (the high bits of the products mix all of the inputs)
    uint32_t hash = static_cast<uint32_t>(position) * 0x9E3779B1u + static_cast<uint32_t>(step);
    hash = (hash ^ hash >> 16) * 0x85EBCA77u + shape;
    static_assert(kept_sets == 128);
    const unsigned set_index = (hash * 0x27D4EB2Fu) >> 25;
    kept_set &set = memory.walks->sets[set_index];
    static_assert(kept_ways == 4);
    const auto same = [](const auto &keys, int32_t key) {
        return _mm_cmpeq_epi32(_mm_load_si128(reinterpret_cast<const __m128i *>(keys)), _mm_set1_epi32(key));
    };
    const int found = _mm_movemask_ps(_mm_castsi128_ps(_mm_and_si128(
        _mm_and_si128(same(set.position, position), same(set.step, step)), same(set.shape, static_cast<int32_t>(shape)))));
    int way;
    if (found != 0) {
        way = __builtin_ctz(static_cast<unsigned>(found));
    } else {
        way = set.next++ % kept_ways;
        set.position[way] = position;
        set.step[way] = step;
        set.shape[way] = shape;
        set.fits[way] = make_shuffle_groups(d, position, step, memory.walks->groups[set_index][way]);
        set.two[way] = d.two_shuffles;
        set.in_place[way] = d.groups_in_place;
    }
    d.groups = memory.walks->groups[set_index][way];
    d.two_shuffles = set.two[way];
    d.groups_in_place = set.in_place[way];
    return set.fits[way];
}
#endif

void report_sprite(const sprite_draw &d, uint32_t address, unsigned row_words, unsigned height)
{
    uint16_t colours[256];
    const unsigned n = d.bits8 ? 256 : 16;
    for (unsigned v = 0; v < n; v++)
        colours[v] = d.indirect ? (d.bits8 ? static_cast<uint16_t>(d.table[v >> 4] | (v & 0xF)) : d.table[v])
                                : static_cast<uint16_t>(v | d.colour_bits);
    zeb_video_sprite_observer(d.screen, (d.bank << 20) | address, static_cast<int>(row_words),
                              static_cast<int>(height), d.bits8, d.no_end_code, colours);
}

sprite_rows rows_of(const sprite_walk &w, unsigned screen, uint16_t w0, uint16_t w2, uint16_t w4)
{
    const int top = w.top[screen], bottom = w.bottom[screen];
    const int Hd = w2 & sprite_size_mask;
    int y = sext12(w4) + (w0 & sprite_add_origin_y ? w.origin_y : 0);
    switch (sprite_anchor_y(w0)) {
    case sprite_anchor_far: y -= Hd - 1; break;
    case sprite_anchor_near: break;
    default: y -= (Hd - 1) >> 1; break;
    }
    // The rows y to y + Hd - 1 inside the clip, counted from the start row (worked out without
    // branches: flips come at random)
    sprite_rows r;
    r.flip_y = w0 & sprite_flip_y;
    const int shown_top = std::max(y, top), shown_bottom = std::min(y + Hd - 1, bottom);
    r.start_row = r.flip_y ? y + Hd - 1 : y;
    r.first_i = r.flip_y ? r.start_row - shown_bottom : shown_top - y;
    r.last_i = r.flip_y ? r.start_row - shown_top : shown_bottom - y;
    return r;
}

void draw_sprite(const sprite_walk &w, sprite_walk_memory &memory, uint32_t entry)
{
    const uint16_t w3 = sprite_word_of(entry, 3);
    const unsigned screen = sprite_screen(w3);
    // Every band walks the whole list: a sprite of a screen the band has no rows of, or wholly
    // outside its rows, is passed over first (unless the observer wants every sprite reported,
    // drawn or not).
    const bool observed = zeb_video_sprite_observer != nullptr;
    if (w.top[screen] > w.bottom[screen] && !observed)
        return;
    const uint16_t w0 = sprite_word_of(entry, 0), w2 = sprite_word_of(entry, 2), w4 = sprite_word_of(entry, 4);
    const sprite_rows rows = rows_of(w, screen, w0, w2, w4);
    if (rows.first_i > rows.last_i && !observed)
        return;
    const uint16_t w1 = sprite_word_of(entry, 1), w5 = sprite_word_of(entry, 5), w6 = sprite_word_of(entry, 6),
                   w7 = sprite_word_of(entry, 7);
    sprite_draw d;  // (not zeroed: its colour tables are filled below when it is drawn)
    d.transparent = 0;
    d.bank = w.bank_of[sprite_bank(w3)];
    d.screen = static_cast<int>(screen);
    if (!(video.shown_screens >> d.screen & 1))
        return;
    d.bits8 = w0 & sprite_8bit;
    d.pixels_per_word = d.bits8 ? 4 : 8;
    d.end_code = d.bits8 ? 255 : 15;
    const unsigned P = sprite_row_words(w1, d.bits8);
    d.row_words = P;
    const int Wd = w3 & sprite_size_mask, Hd = w2 & sprite_size_mask;
    const unsigned Hs = sprite_source_height(w1);
    if (Wd == 0 || P == 0 || Hs == 0 || Hd == 0)
        return;
    d.from_sprite_ram = w0 & sprite_from_sprite_ram;
    if (!d.from_sprite_ram && video.sprite_word == nullptr)
        return;
    d.no_end_code = w0 & sprite_no_end_code;
    d.colour_bits = static_cast<uint16_t>(0x8000 | (w7 & (d.bits8 ? sprite_colour_8bit : sprite_colour_4bit)));
    d.indirect = w0 & sprite_indirect;
    const uint8_t *latched = zeb_board.sprite_latched;
    if (d.indirect) {
        const uint32_t table_entry = w0 & sprite_table_follows ? entry + 1 : (w7 & sprite_table_entry);
        const uint16_t top_bit = static_cast<uint16_t>((latched[sprite_control_pattern_column] & 1) << 15);
        for (int i = 0; i < 16; i++) {
            const uint16_t h = sprite_word_of(table_entry + i / 8, i % 8);
            d.table[i] = static_cast<uint16_t>((h & (d.bits8 ? 0xFFF0 : 0xFFFF)) | top_bit);
        }
        d.transparent = transparent_bits[latched[sprite_control_pattern_row] & 3][latched[sprite_control_pattern_column] & 3];
        if (d.bits8)
            d.transparent &= 0xFFF0;
    }
    d.plane = static_cast<uint8_t>((w1 & sprite_extra_colours ? 1 : 0) | (w7 & sprite_see_through ? 2 : 0));
    d.shadow = (w0 & sprite_shadow) && (latched[sprite_control_pattern_column] & 1);
    d.step_x = sprite_step(static_cast<uint32_t>(P * d.pixels_per_word) << 16, static_cast<uint32_t>(Wd));
    const uint32_t step_y = sprite_step(Hs << 16, static_cast<uint32_t>(Hd));

    const uint32_t address = (static_cast<uint32_t>(sprite_address_high(w2)) << 16) | w6;
    if (zeb_video_sprite_observer != nullptr && !d.from_sprite_ram)
        report_sprite(d, address, P, Hs);

    int x = sext12(w5) + video.sprite_side + (w0 & sprite_add_origin_x ? w.origin_x : 0);
    switch (sprite_anchor_x(w0)) {
    case sprite_anchor_far: x -= Wd - 1; break;
    case sprite_anchor_near: break;
    default: x -= (Wd - 1) >> 1; break;
    }

    // Columns: those of x to x + Wd - 1 inside the clip, the sprite's column n at its start column
    // + n x step (its right end when flipped); those outside the clip are stepped over. (Worked
    // out without branches: flips come at random.)
    const bool flip_x = w0 & sprite_flip_x;
    const int column_step = flip_x ? -1 : 1;
    const int start_column = flip_x ? x + Wd - 1 : x;
    const int shown_left = std::max(x, w.left), shown_right = std::min(x + Wd - 1, w.right);
    if (shown_left > shown_right || rows.first_i > rows.last_i)
        return;
    d.buffer = &video.sprites[d.screen][video.displayed_sprite_buffer ^ 1][0][0];
    d.planes = video.extra_palette ? &video.see_through[d.screen][video.displayed_sprite_buffer ^ 1][0][0] : nullptr;
    const int first_n = flip_x ? start_column - shown_right : shown_left - x;
    const int last_n = flip_x ? start_column - shown_left : shown_right - x;
    const unsigned word_shift = d.bits8 ? 18 : 19;  // 16.16 to words of 4 or 8 pixels
    d.first_word = static_cast<uint32_t>(static_cast<uint64_t>(first_n) * d.step_x >> word_shift);
    d.last_word = std::min(P - 1, static_cast<uint32_t>(static_cast<uint64_t>(last_n) * d.step_x >> word_shift));
    // The columns left to right.
    d.width = shown_right - shown_left + 1;
    d.left = shown_left;
    d.last_group = std::min(d.left + ((d.width - 1) & ~7), video_columns - 8);
#if defined(__SSE2__)
    const bool sse2 = !sprite_plain_loops;
#else
    const bool sse2 = false;
    (void)memory;
#endif
    // Where the processor has SSSE3 the byte shuffles take each group's pixels straight from the
    // source words (see make_shuffle_groups); the SSE2 loops decode direct rows with the pixels of
    // each word last to first (the order they lie in memory): the columns read them there.
    bool pen_form = sse2 && video_cpu.ssse3;

    // Rows are read at address + P x (source row), source rows 0 to Hs - 1: in place at once when
    // they all lie in one block and do not wrap round the bank.
    d.source_address = address;
    d.source_words = nullptr;
    if (!d.from_sprite_ram && video.sprite_run != nullptr && (address & 0xFFFFF) + P * Hs <= 0x100000)
        d.source_words = sprite_source_run(memory, d.bank << 20 | (address & 0xFFFFF), P * Hs);
    d.reach = d.source_words != nullptr ? P : d.last_word + 1;
#if defined(__SSE2__)
    // (positions stay below 2^31: at most 504 source pixels, and a few columns past either end)
    if (pen_form)
        pen_form = shuffle_groups(memory, d, static_cast<int32_t>((flip_x ? last_n : first_n) * d.step_x),
                                  flip_x ? -static_cast<int32_t>(d.step_x) : static_cast<int32_t>(d.step_x));
    // (too far apart for the shuffles: the SSE2 loops draw it)
    const uint16_t reversed_pixels = sse2 && !d.indirect ? (d.bits8 ? 3 : 7) : 0;
#else
    const uint16_t reversed_pixels = 0;
#endif
    if (!pen_form) {
        std::fill(d.source_of, d.source_of + 8, none_pixel);
        uint16_t *source_of = d.source_of + 8;
        if (column_step > 0) {
            uint64_t position = static_cast<uint64_t>(first_n) * d.step_x;
            for (int k = 0; k < d.width; k++, position += d.step_x)
                source_of[k] = static_cast<uint16_t>(position >> 16 ^ reversed_pixels);
        } else {
            uint64_t position = static_cast<uint64_t>(last_n) * d.step_x;
            for (int k = 0; k < d.width; k++, position -= d.step_x)
                source_of[k] = static_cast<uint16_t>(position >> 16 ^ reversed_pixels);
        }
        std::fill(source_of + d.width, source_of + ((d.width + 7) & ~7), none_pixel);
    }
    d.ex_left = std::max(w.ex_left, d.left);
    d.ex_right = std::min(w.ex_right, d.left + d.width - 1);
    if (d.ex_left <= d.ex_right) {
        uint16_t *excluded = d.excluded + 8 - d.left;  // by picture column
        std::fill(d.excluded, d.excluded + 8 + ((d.width + 7) & ~7), uint16_t{0});
        std::fill(excluded + d.ex_left, excluded + d.ex_right + 1, uint16_t{0xFFFF});
    }

#if defined(__SSE2__)
    d.clean_source = pen_form && d.source_words != nullptr && !d.no_end_code && source_clean(memory, d, P * Hs);
#endif
    source_row row;  // (not zeroed: every colour shown is decoded first)
    d.none = d.indirect ? 0xFFFF : 0;
    row.colours[none_pixel] = d.none;
    // Colour tables for the table decode; direct colours are worked out as they are decoded
    // (at 8 bits always: a table of 256 would be filled for a few rows).
    if ((d.indirect && !pen_form) || (!sse2 && !d.bits8)) {
        const unsigned pens = d.bits8 ? 256 : 16;
        const unsigned edge_skip = d.no_end_code ? 0 : d.end_code;
        for (unsigned v = 0; v < pens; v++) {
            const uint16_t colour = sprite_colour(d, v);
            d.edge_colour[v] = v == edge_skip ? d.none : colour;
            d.middle_colour[v] = v == 0 ? d.none : colour;
        }
    }
#if defined(__SSE2__)
    if (pen_form) {
        if (held_fits(d))
            draw_held(d, w, rows, step_y);
        else if (d.indirect)
            d.bits8 ? draw_shuffled_rows_of_kind<true, true>(d, w, rows, address, step_y, row)
                    : draw_shuffled_rows_of_kind<false, true>(d, w, rows, address, step_y, row);
        else
            d.bits8 ? draw_shuffled_rows_of_kind<true, false>(d, w, rows, address, step_y, row)
                    : draw_shuffled_rows_of_kind<false, false>(d, w, rows, address, step_y, row);
        return;
    }
    if (sse2) {
        if (d.indirect)
            d.bits8 ? draw_rows_of_kind<true, decode_tables, true>(d, w, rows, address, step_y, row)
                    : draw_rows_of_kind<false, decode_tables, true>(d, w, rows, address, step_y, row);
        else
            d.bits8 ? draw_rows_of_kind<true, decode_sse2, true>(d, w, rows, address, step_y, row)
                    : draw_rows_of_kind<false, decode_sse2, true>(d, w, rows, address, step_y, row);
        return;
    }
#endif
    if (d.bits8)
        d.indirect ? draw_rows_of_kind<true, decode_tables, false>(d, w, rows, address, step_y, row)
                   : draw_rows_of_kind<true, decode_direct, false>(d, w, rows, address, step_y, row);
    else
        draw_rows_of_kind<false, decode_tables, false>(d, w, rows, address, step_y, row);
}

}  // namespace

void set_sprite_side()
{
    video.sprite_side = zeb_board.sprite_latched[sprite_control_wide] & 1 ? 0 : video.wide_side;
}

namespace {

// Walks the list from first_entry, drawing rows first_row[s] to last_row[s] of screen s.
void walk_sprite_list(int first_entry, const int (&first_row)[2], const int (&last_row)[2])
{
    sprite_walk w;
    sprite_walk_memory memory;
    memory.walks = &kept_column_walks;
    for (kept_source &k : memory.sources)
        k.words = nullptr;
    memory.next_source = 0;
    for (kept_run &k : memory.runs)
        k = {};  // (count 0: empty; the index is compared too, so it is set as well)
    memory.next_run = 0;
    const bool wide = zeb_board.sprite_latched[sprite_control_wide] & 1;
    for (int s = 0; s < 2; s++) {
        w.first_row[s] = w.top[s] = first_row[s];
        w.last_row[s] = w.bottom[s] = last_row[s];
    }
    w.last_column = wide ? video_wide_mode_last_column : 319 + 2 * video.sprite_side;
    w.left = 0;
    w.right = w.last_column;
    w.ex_top = 0;
    w.ex_bottom = -1;
    w.ex_left = 0;
    w.ex_right = -1;
    w.origin_x = w.origin_y = 0;
    w.wide_clip = video.wide_side != 0 && !wide;
    const uint32_t banks = video.sprite_bank_count != 0 ? video.sprite_bank_count : 1;
    for (uint32_t b = 0; b < 4; b++)
        w.bank_of[b] = static_cast<uint8_t>(b % banks);

    uint32_t e = static_cast<uint32_t>(first_entry);
    for (int n = 0; n < sprite_walk_limit; n++) {
        const uint16_t w0 = sprite_word_of(e, 0);
        switch (sprite_command(w0)) {
        case sprite_command_end:
            return;
        case sprite_command_jump:
            if (w0 & sprite_jump_sets_origin) {
                w.origin_y = sext12(sprite_word_of(e, 1));
                w.origin_x = sext12(sprite_word_of(e, 2));
            }
            e = w0 & sprite_jump_target;
            break;
        case sprite_command_clip:
            if (w0 & sprite_set_clip) {
                const int left = sext12(sprite_word_of(e, 2)), right = sext12(sprite_word_of(e, 3));
                if (w.wide_clip && left <= 0 && right >= 319) {
                    w.left = 0;
                    w.right = w.last_column;
                } else {
                    w.left = std::max(0, left + video.sprite_side);
                    w.right = std::min(w.last_column, right + video.sprite_side);
                }
                const int top = sext12(w0), bottom = sext12(sprite_word_of(e, 1));
                for (int s = 0; s < 2; s++) {
                    w.top[s] = std::max(w.first_row[s], top);
                    w.bottom[s] = std::min(w.last_row[s], bottom);
                }
            }
            if (w0 & sprite_set_exclusion) {
                w.ex_top = sext12(sprite_word_of(e, 4));
                w.ex_bottom = sext12(sprite_word_of(e, 5));
                w.ex_left = sext12(sprite_word_of(e, 6)) + video.sprite_side;
                w.ex_right = sext12(sprite_word_of(e, 7)) + video.sprite_side;
            }
            e++;
            break;
        default:
            draw_sprite(w, memory, e);
            e += (w0 & (sprite_indirect | sprite_table_follows)) == (sprite_indirect | sprite_table_follows) ? 3 : 1;
            break;
        }
    }
}

// Blanks rows of one screen's sprite buffer at one index, and its see-through plane as the
// extra-palette mode asks (screen 1's when the mode is exactly 1, screen 2's when its bit 0 is set).
void erase_screen_rows(int screen, int buffer, int first_row, int last_row)
{
    if (first_row > last_row)
        return;
    const size_t rows = static_cast<size_t>(last_row - first_row + 1);
    std::fill(video.sprites[screen][buffer][first_row], video.sprites[screen][buffer][first_row] + rows * video_columns,
              sprite_pixel_none);
    if (screen == 0 ? video.extra_palette == 1 : (video.extra_palette & 1) != 0)
        std::memset(video.see_through[screen][buffer][first_row], 0, rows * video_columns);
}

// The same for both screens.
void erase_sprite_rows(int buffer, int first_row, int last_row)
{
    for (int s = 0; s < 2; s++)
        erase_screen_rows(s, buffer, first_row, last_row);
}

// The row-worker form over both screens' rows one after the other: rows 0 to video_rows - 1 are
// screen 1's, the next video_rows screen 2's. A band then holds rows of one screen, or the end
// of one and the start of the other, and passes over the other screen's sprites at once; fewer
// sprites straddle two bands, each set up again by both.
void draw_sprite_list_screen_rows(sprite_list_job *job, int first_row, int last_row)
{
    const int first[2] = {first_row, std::max(first_row, video_rows) - video_rows};
    const int last[2] = {std::min(last_row, video_rows - 1), last_row - video_rows};
    if (job->erase)
        for (int s = 0; s < 2; s++)
            erase_screen_rows(s, video.displayed_sprite_buffer ^ 1, first[s], last[s]);
    walk_sprite_list(job->first_entry, first, last);
}

}  // namespace

void draw_sprite_list(int first_entry, int first_row, int last_row)
{
    const int first[2] = {first_row, first_row}, last[2] = {last_row, last_row};
    walk_sprite_list(first_entry, first, last);
}

void draw_sprite_list_rows(sprite_list_job *job, int first_row, int last_row)
{
    // An erase asked for with the draw is done by each band on its own rows, just before it
    // draws them: the list lands in the buffer that was shown, freshly blanked.
    if (job->erase)
        erase_sprite_rows(video.displayed_sprite_buffer ^ 1, first_row, last_row);
    draw_sprite_list(job->first_entry, first_row, last_row);
}

void draw_sprite_list_all(int first_entry, bool erase)
{
    static sprite_list_job job;
    job = {first_entry, erase};
    if (zeb_video_sprite_observer != nullptr)
        draw_sprite_list_rows(&job, 0, video_rows - 1);
    else
        zeb_workers_rows(zeb_row_job<draw_sprite_list_screen_rows>, &job, 0, 2 * video_rows - 1);
}

}  // namespace zeb_video_draw

using namespace zeb_video_draw;

void zeb_video_sprites(bool erase, bool draw)
{
    if (!draw) {
        if (erase)
            erase_sprite_rows(video.displayed_sprite_buffer, 0, video_rows - 1);
        return;
    }
    video.displayed_sprite_buffer ^= 1;
    set_sprite_side();
    draw_sprite_list_all(0, erase);
}
