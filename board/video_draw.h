// The video's drawing steps, shared by its files and reached by the tests: clip windows as
// per-row runs, the layers' row functions with their set-ups, the sprite list walk and the
// mixer's set-up and rows. Internal to the board (and its tests and benchmarks): the game never
// includes it, and its names live in namespace zeb_video_draw so that none meets a game name.
#pragma once

#if defined(VELMORA_GAME_LIBRARY)
#error "board/video_draw.h is the board's own: the game reaches the video through board/video.h"
#endif

#include "board/board.h"
#include "board/cpu_features.h"
#include "board/video.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zeb_video_draw {

// The video's one record.
extern zeb_video video;

// ---- register and video RAM reads --------------------------------------------------------

inline uint16_t video_register(uint32_t offset) { return read16(zeb_board.video_ram + (offset & video_ram_mask)); }
// Halfword number i of video RAM.
inline uint16_t video_halfword(uint32_t i) { return read16(zeb_board.video_ram + ((i << 1) & video_ram_mask)); }

// ---- clip windows ------------------------------------------------------------------------

// A clip window in picture columns and rows; right and bottom exclusive.
struct clip_window {
    int left, right, top, bottom;
};

// Builds the run lists and row table for one layer; returns the state of each row's first run
// (1 drawn, 0 blank). enable and outside are the layer's clip bits, select its window set.
uint8_t find_clip_runs(bool enable, bool outside, unsigned select);
void sort_by_left(const clip_window windows[clip_window_count], int order[clip_window_count]);
void merge_windows(uint16_t list[clip_run_length], const clip_window windows[clip_window_count],
                   const int order[clip_window_count], unsigned mask, int first, int end);

// ---- layers ------------------------------------------------------------------------------

// A layer's own copy of the clip runs find_clip_runs made for it, so that several layers can
// be drawn in one job.
struct layer_clips {
    uint8_t run_of_row[clip_run_lists];
    uint16_t runs[clip_run_lists][clip_run_length];
};

#if defined(__SSE2__)
// The eight 16-bit lanes in reverse order.
inline __m128i reverse_lanes16(__m128i v)
{
    return _mm_shuffle_epi32(_mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B), 0x4E);
}
#endif

// Sixteen pens of a tile row as layer pixel values: colour | pen, 0 for pen 0; in reverse
// order when reverse is set.
inline void tile_row_values_plain(uint16_t values[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
    for (int i = 0; i < 16; i++) {
        const uint16_t pen = pens[reverse ? 15 - i : i];
        values[i] = pen != 0 ? static_cast<uint16_t>(colour | pen) : 0;
    }
}

// The same, eight values a register where SSE2 is there (the compiler does not vectorise the
// reversed loop well).
inline void tile_row_values(uint16_t values[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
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
#else
    tile_row_values_plain(values, pens, colour, reverse);
#endif
}

// The eight columns of a text cell's pattern row (a nibble a column, byte j >> 1 of the row
// for column j, the high nibble first) as layer pixel values: colour | pen, 0 for pen 0; in
// reverse order when reverse is set.
inline void text_cell_values_plain(uint16_t values[8], uint32_t pattern, uint16_t colour, bool reverse)
{
    for (int j = 0; j < 8; j++) {
        const unsigned c = reverse ? 7 - j : j;
        const uint16_t pen = static_cast<uint16_t>((pattern >> (8 * (c >> 1) + (c & 1 ? 0 : 4))) & 0xF);
        values[j] = pen != 0 ? static_cast<uint16_t>(colour | pen) : 0;
    }
}

// The same, the eight columns in one register where SSE2 is there.
inline void text_cell_values(uint16_t values[8], uint32_t pattern, uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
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
#else
    text_cell_values_plain(values, pattern, colour, reverse);
#endif
}

// out[x] = values[column[x]] for the columns a to b - 1.
inline void gather_values_plain(uint16_t *out, const uint16_t *values, const uint16_t *column, int a, int b)
{
    for (int x = a; x < b; x++)
        out[x] = values[column[x]];
}

// The same, eight columns a register where SSE2 is there (each value inserted straight from
// memory), four at a time elsewhere: the loop's own count and branch cost as much as a pixel.
#if defined(__SSE2__)
// values[index[0]] to values[index[7]] in the eight lanes (SSE2 has no gather of its own).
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
#endif

inline void gather_values(uint16_t *out, const uint16_t *values, const uint16_t *column, int a, int b)
{
    int x = a;
#if defined(__SSE2__)
    const auto eight = [&](const uint16_t *c) { return gather8(values, c); };
    // sixteen a turn: the loop's count and branch shared by two registers
    for (; x + 16 <= b; x += 16) {
        const __m128i v = eight(column + x), w = eight(column + x + 8);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 8), w);
    }
    if (x + 8 <= b) {
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), eight(column + x));
        x += 8;
    }
#endif
    for (; x + 4 <= b; x += 4) {
        const uint16_t v0 = values[column[x]], v1 = values[column[x + 1]];
        const uint16_t v2 = values[column[x + 2]], v3 = values[column[x + 3]];
        out[x] = v0;
        out[x + 1] = v1;
        out[x + 2] = v2;
        out[x + 3] = v3;
    }
    gather_values_plain(out, values, column, x, b);
}

struct scrolled_setup {
    layer_buffer *destination;
    bool line_scroll, line_select;
    uint32_t table_base;  // halfwords
    uint32_t x_start, y_scroll;
    uint32_t pages[4];    // top-left, top-right, bottom-left, bottom-right
    uint32_t bank;
    uint8_t first_state;
    bool flip_x, flip_y;
    layer_clips clips;
};

struct zoomed_setup {
    layer_buffer *destination;
    uint32_t pages[4];
    uint32_t bank;
    uint8_t first_state;
    uint32_t x_start, x_step, y_start, y_step;  // 12.20 fixed point
    // The source column (0-1023) each picture column shows: the same on every row.
    uint16_t source_column[video_columns];
    // The same per group of eight picture columns (0-7, 8-15, ...) for the byte-shuffle
    // gather: the first of the sixteen source values the group's eight lie in, and the
    // shuffles that pick a lane's two bytes from the first eight and from the next (0x80
    // where the other half holds it; [half][group], so that two groups' shuffles of a half
    // lie side by side); group_kind says whether the first eight hold them all (zoomed in),
    // the sixteen do (shrunk a little), or neither (shrunk further, or the source row wraps
    // round inside the group), when the group is gathered value by value.
    uint16_t group_base[video_columns / 8];
    uint8_t group_kind[video_columns / 8];
    uint8_t group_kind_end[video_columns / 8];  // past the last group of a stretch of one kind
    alignas(16) uint8_t group_shuffle[2][video_columns / 8][16];
    layer_clips clips;
};
static_assert(video_columns % 8 == 0, "the zoomed groups of eight cover the row");
enum : uint8_t { group_in_eight, group_in_sixteen, group_gathered };

// The source row a zoomed layer's row gathers from: 64 tiles of 16 values, and room past them
// for the byte-shuffle gather, which reads the sixteen values from a group's base.
constexpr int zoomed_values_length = 1024 + 16;
// out[x] = values[s.source_column[x]] for the columns a to b - 1 (0 <= a < b <= limit <=
// video_columns), by the byte-shuffle gather where video_cpu.ssse3 allows (two groups a
// register where video_cpu.avx2 does too). That one may also
// write the columns past b - 1 to the end of its group of eight, short of limit, the same way:
// a row's runs are drawn left to right, so a later run writes over them. Columns before a are
// left alone.
void gather_zoomed(uint16_t *out, const uint16_t *values, const zoomed_setup &s, int a, int b, int limit);

struct bitmap_setup {
    bool bits8;
    uint32_t scroll_x, scroll_y, colour_base;
    uint8_t first_state;
    layer_clips clips;
};

// The set-ups from the registers (for layers 0 and 1 with the given pages and bank); each
// makes the layer's clip runs.
void prepare_scrolled(int layer, scrolled_setup &set_up);
void prepare_zoomed(int layer, const uint32_t pages[4], int bank, layer_buffer *destination, zoomed_setup &set_up);
void prepare_bitmap(bitmap_setup &set_up);
// Tile layers 2 and 3.
void draw_scrolled(int layer);
void draw_scrolled_rows(scrolled_setup *set_up, int first_row, int last_row);
// Tile layers 0 and 1, and the old picture of a tilemap fade.
void draw_zoomed_pages(int layer, const uint32_t pages[4], int bank, layer_buffer *destination);
void draw_zoomed_rows(zoomed_setup *set_up, int first_row, int last_row);
void draw_text_rows(bool *flip, int first_row, int last_row);
void draw_text(bool flip);
void draw_bitmap_rows(bitmap_setup *set_up, int first_row, int last_row);
void draw_bitmap();
void draw_background();
void draw_background_rows(void *, int first_row, int last_row);
// The layers of a frame in one job: the tile layers whose bit is set in tiles (layers 0 and 1
// from the given pages), the text and the bitmap when asked, the background always, and the
// old picture of the tilemap fade when fade is set. Work of the frame that does not need the
// layers may share their job, so that the frame waits for its workers once less: rows 0 to
// side_rows - 1 of side (at most frame_side_rows_most), row i costing side_costs[i] columns
// of layer work; none when side_rows is 0.
constexpr int frame_side_rows_most = 256;
struct frame_layers {
    unsigned tiles;
    uint32_t pages[2][4];
    int banks[2];
    bool text, text_flip, bitmap, fade;
    void (*side)(void *data, int first_row, int last_row);
    void *side_data;
    int side_rows;
    const uint32_t *side_costs;
};
void draw_frame_layers(const frame_layers &which);
// The same layers a few picture rows at a time, so that a thread can mix rows it just drew
// while they are in its cache: prepare once (side ignored), then draw picture rows first_row
// to last_row of every layer (any thread, each row once; the flipped background's rows too,
// where the picture shows them).
void prepare_frame_layer_rows(const frame_layers &which);
void draw_frame_layer_rows(int first_row, int last_row);
void observe_tilemap(int layer);

// What the video's loops may use beyond SSE2: the processor's features, found once; tests
// lower them to reach the narrower forms (every form must give the same pixels).
extern cpu_features video_cpu;

// ---- sprites -----------------------------------------------------------------------------

void draw_sprite_list(int first_entry, int first_row, int last_row);
// Set by tests to draw sprites with the plain C++ loops where SSE2 ones are built (both must
// give the same pixels).
extern bool sprite_plain_loops;
// The row-worker form: the list from first_entry, the back buffers' rows blanked first when
// erase is set.
struct sprite_list_job {
    int first_entry;
    bool erase;
};
void draw_sprite_list_rows(sprite_list_job *job, int first_row, int last_row);
// Draws the list from first_entry over the whole picture: on this thread when the sprite
// observer is set, else on the row workers.
void draw_sprite_list_all(int first_entry, bool erase = false);
// The side sprites use: 0 when latched sprite control register 6 bit 0 is set.
void set_sprite_side();

// ---- mixer -------------------------------------------------------------------------------

struct mix_layer {
    uint16_t colour_base;  // added to the colour index
    uint16_t blend_mask;   // sprite groups this layer may blend over
    uint8_t blend_over;    // bit i: may blend over layer id i
    uint8_t id;            // 0-5 layers, 6 sprites, 7 background
    uint8_t key;           // sort key
    uint8_t colour_shift;  // 0-3
    uint8_t offset_set;    // 0, 1 or 2 (none)
};

constexpr int mix_list_length = 8;  // six layers, the background and the sprites

// What a set-up's stop tables were made from.
struct mix_stop_inputs {
    bool made;
    unsigned group_mask;
    int entries;  // in each list
    int fade_id;
    bool extra;
    mix_layer lists[16][mix_list_length];
};
constexpr int fade_channel_values = 95;  // a channel 0-31 plus an offset -32 to 31

struct mix_setup {
    int screen;
    unsigned blend_ratio;
    unsigned group_shift, group_mask, group_or;
    uint16_t shadow_bit15;
    uint16_t colour_mask, shadow_colour;
    uint8_t sprite_flips;
    int colour_offsets[3][3];  // [set][red, green, blue]; set 2 all zero
    mix_layer priority_lists[16][mix_list_length];
    // Per list: for a set of ids that would stop a walk (a bit per id), the set of list
    // positions they hold (set by mix_screen); and the position of the sprite entry.
    uint8_t stop_positions[16][256];
    uint8_t sprite_position[16];
    // Each group's sprite colour shift, and the one they share unless sprite_shifts_differ.
    uint8_t group_shifts[16];
    uint8_t sprite_shift;
    bool sprite_shifts_differ;
    // The layers of the lists (the background last), largest key first; each group's sprite
    // colour base, the step from each to the next unless they do not step evenly (uneven), and
    // the sprites' offset set.
    mix_layer layer_order[mix_list_length - 1];
    int layer_count;
    uint16_t group_bases[16];
    uint16_t group_base_step;
    bool sprite_bases_uneven;
    uint8_t sprite_offset_set;
    // The finished pixel of every palette colour with each offset set the lists use (a bit
    // per set in offset_sets_used), for pixels that are neither blended, faded nor shadowed.
    unsigned offset_sets_used;
    // Per list entry: a pixel won by it needs the whole rule (it blends, is the faded layer,
    // or is a sprite in the extra-palette mode); set by mix_screen.
    uint8_t entry_needs_rule[16][mix_list_length];
    // Per pixel shade (0 or 1), list and set of stopping ids, the first stop packed for the row
    // loop (set by mix_screen): bits 0-2 its id, 3-5 its position, 8-9 its colour shift, bit 10
    // the whole rule needed (it is, for a pixel that shades, where the walk reached the sprite
    // entry), bit 12 it blends and nothing else, bits 16-29 its colour base, 30-31 its offset set
    // (so that bits 16-31 added to a colour index give the plain colour's place). And for the
    // fade's walk over the old picture: bit 0 the whole rule needed through it (the walk stops at
    // the faded layer, or a pixel that shades reached the sprite entry), bit 1 it stops at the
    // faded layer.
    uint32_t first_stop[2][16][256];
    uint8_t fade_first_stop[2][16][256];
    // Per list and set of stopping ids, for a first stop that blends: the next stop packed as
    // first_stop is, with bit 13 set when the first may blend over it (set by mix_screen).
    uint32_t second_stop[16][256];
    // Per select value of a column (bits 0-7 the ids that stop its walk, 8-11 its group, bit 12
    // the faded layer's old row has a pixel there, bit 13 it shades): where the row of colour
    // places of its first stop starts (the stop's id times video_columns), or of the rule row
    // (mix_layer_ids times video_columns) when it needs the whole rule (set by mix_screen).
    uint16_t plain_stop[4 * 16 * 256];
    // And for those that need more: when they blend and nothing else, bits 0-15 where the
    // first stop's row of places starts, bits 16-29 the next stop's, bit 30 the first blends
    // over it; 0x80000000 for the whole rule.
    uint32_t rule_stop[4 * 16 * 256];
    mix_stop_inputs stop_inputs;
    // [set x palette_colours + index]; the one past the three sets is the rule marker, a
    // colour no pixel has.
    uint32_t plain_colours[3 * palette_colours + 1];
    // The same colours before the clamps, each channel plus 32 (0-94) in bits 0, 10 and 20:
    // the form in which two colours blend with one multiply each.
    uint32_t offset_colours[3][palette_colours];
    // What the two colour tables were made from, kept from frame to frame so that an
    // unchanged palette is not worked again: the palette, each set's offsets, the sets whose
    // tables match them; and this frame's sets to make whole and rows of colours that changed.
    uint16_t palette_seen[palette_colours];
    int offsets_seen[3][3];
    unsigned sets_made, sets_to_make;
    uint8_t colour_row_changed[palette_colours / 128];
    // What each picture row cost to mix the last time (0 before the first), for the bands.
    uint32_t row_costs[video_rows];
    int fade_id;               // mixer id of the faded layer, or -1
    int64_t fade_frames_left, fade_total;
    // The fade's weighting of every pair of channel values (each -32 to 62 with its offset):
    // [old + 32][new + 32] = (old x k + new x (T - k)) / T.
    int8_t fade_mix[fade_channel_values][fade_channel_values];
};

// Fills row q of fade_mix for frames left k and total T (mix_screen does, for a fade).
void build_fade_mix_row(mix_setup *set_up, int q);

// Fills the set-up of screen s for the layers drawn (bit per id) this frame.
void build_mix_setup(mix_setup *set_up, int screen, unsigned drawn);
void mix_rows(mix_setup *set_up, int first_row, int last_row);
// The same with the plain C++ row passes in place of the SSE2 ones; and with every pixel by
// the whole rule, no layer left out (for the tests, which check the fast forms against it).
void mix_rows_plain(mix_setup *set_up, int first_row, int last_row);
void mix_rows_whole_rule(mix_setup *set_up, int first_row, int last_row);
// Fills plain_colours and offset_colours for the palette colours (first_row x 128) to
// (last_row x 128 + 127) where they are out of date.
void plain_colour_rows(mix_setup *set_up, int first_row, int last_row);
constexpr int plain_colour_rows_count = palette_colours / 128;
// Brings both colour tables up to date for the sets in use, on the row workers.
void make_colour_tables(mix_setup *set_up);
// Mixes the screen of a filled set-up into its picture, on the row workers.
void mix_screen(mix_setup *set_up);

}  // namespace zeb_video_draw
