// What the layer files share (and the layer tests reach): the clip windows as per-row runs,
// the walk over a row's runs, the layers' set-ups and row functions, the rows' costs for the
// bands, the tile plans that carry a tile row's work from row to row, and each small loop in
// its plain form with the faster forms that must give the same values.
//   board/video_scrolled_layers.cpp  clip windows, the scrolled layers 2 and 3, the tile observer
//   board/video_layers.cpp           the zoomed layers 0 and 1, the text, the bitmap, the background
//   board/video_layer_caches.cpp     tile plans and the zoomed layers' kept column maps
//   board/video_layers_sse2.h        the SSE2 forms of the small loops (inline)
//   board/video_layers_ssse3.cpp, board/video_layers_avx2.cpp  the wider forms, chosen at run time
//   board/video_frame_jobs.cpp       the rows' costs and the frame's layers in one job
#pragma once

#include "board/video_draw.h"
#include "board/video_layers_sse2.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

namespace zeb_video_draw {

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

// A layer's own copy of the clip runs find_clip_runs made for it, so that several layers can
// be drawn in one job.
struct layer_clips {
    uint8_t run_of_row[clip_run_lists];
    uint16_t runs[clip_run_lists][clip_run_length];
};
// Keeps the clip runs just made for a layer with its set-up.
void keep_clips(layer_clips &clips);
// The clip runs of tile layer n (find_clip_runs with its bits); and its flips.
uint8_t layer_clip_runs(int n);
void layer_flips(int n, bool &flip_x, bool &flip_y);

// ---- a row's runs ------------------------------------------------------------------------

// Hands each of row y's clip runs that holds columns to run(a, b, drawn), for the columns a to
// b - 1 (all below 536), drawn or blank.
template <class Run> void for_each_run(const layer_clips &clips, int y, uint8_t state, Run run)
{
    const uint16_t *list = clips.runs[clips.run_of_row[y]];
    const int last = video.last_column;
    int a = list[0];
    if (a > last)
        return;
    for (int i = 1; i < clip_run_length; i++) {
        const int b = list[i];
        const int to = std::min(b, video_columns);
        if (to > a)
            run(a, to, state != 0);
        if (b > last)
            return;
        a = b;
        state ^= 1;
    }
}

// Walks row y's clip runs: blank runs are written 0, drawn runs handed to draw(a, b).
template <class Draw> void walk_runs(const layer_clips &clips, uint16_t *row, int y, uint8_t state, Draw draw)
{
    for_each_run(clips, y, state, [&](int a, int b, bool drawn) {
        if (drawn)
            draw(a, b);
        else
            std::fill(row + a, row + b, 0);
    });
}

// The columns row y's drawn runs cover, from the first drawn one to past the last: lo >= hi
// when it has none. (The runs walk_runs hands to draw.)
inline void drawn_extent(const layer_clips &clips, int y, uint8_t state, int &lo, int &hi)
{
    lo = video_columns;
    hi = 0;
    for_each_run(clips, y, state, [&](int a, int b, bool drawn) {
        if (drawn) {
            lo = std::min(lo, a);
            hi = std::max(hi, b);
        }
    });
}

// Whether columns from to to - 1 of a row are all 0 (true when from >= to): the whole row
// when the rest is blank.
inline bool row_is_blank(const uint16_t *row, int from, int to)
{
    int x = from;
    // 64 columns at a time: a row with anything in it mostly stops at the first
    for (; x + 64 <= to; x += 64) {
        uint16_t any = 0;
        for (int i = 0; i < 64; i++)
            any |= row[x + i];
        if (any != 0)
            return false;
    }
    uint16_t any = 0;
    for (; x < to; x++)
        any |= row[x];
    return any == 0;
}

// Row y of a layer that shows what the row above shows (both read one source row through the
// same clip runs) is a copy of it.
inline void copy_row_above(layer_buffer *destination, int y)
{
    std::memcpy(destination->pixels[y], destination->pixels[y - 1], static_cast<size_t>(video.last_column + 1) * sizeof(uint16_t));
    destination->row_empty[y] = destination->row_empty[y - 1];
}

// ---- the small loops: plain forms, and the form in use -----------------------------------

// Sixteen pens of a tile row as layer pixel values: colour | pen, 0 for pen 0; in reverse
// order when reverse is set.
inline void tile_row_values_plain(uint16_t values[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
    for (int i = 0; i < 16; i++) {
        const uint16_t pen = pens[reverse ? 15 - i : i];
        values[i] = pen != 0 ? static_cast<uint16_t>(colour | pen) : 0;
    }
}

// The same worked again over the values it gave the last time: whether they differ.
inline bool tile_row_values_differ_plain(uint16_t out[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
    uint16_t before[16];
    std::memcpy(before, out, sizeof before);
    tile_row_values_plain(out, pens, colour, reverse);
    return std::memcmp(before, out, sizeof before) != 0;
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

// out[x] = values[column[x]] for the columns a to b - 1.
inline void gather_values_plain(uint16_t *out, const uint16_t *values, const uint16_t *column, int a, int b)
{
    for (int x = a; x < b; x++)
        out[x] = values[column[x]];
}

// n values from in to out, which do not overlap.
inline void copy_columns_plain(uint16_t *out, const uint16_t *in, uint32_t n) { std::memcpy(out, in, n * sizeof *out); }

// The values of count tiles at out that each repeat the one period places before them.
template <unsigned period> void repeat_tiles_plain(uint16_t *out, unsigned count)
{
    for (unsigned j = 0; j < count; j++)
        std::memcpy(out + 16 * j, out + 16 * j - 16 * period, 16 * sizeof *out);
}

#if defined(__SSE2__)
// The AVX2 forms (board/video_layers_avx2.cpp), for video_cpu.avx2: copy_columns_avx2 must copy
// what copy_columns_plain copies (n at least 16), repeat_tiles_avx2 give what repeat_tiles_plain
// gives (values 32-byte aligned).
__attribute__((target("avx2"))) void copy_columns_avx2(uint16_t *out, const uint16_t *in, uint32_t n);
template <unsigned period> __attribute__((target("avx2"))) void repeat_tiles_avx2(uint16_t *out, unsigned count);
#endif

inline void tile_row_values(uint16_t values[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
    tile_row_values_sse2(values, pens, colour, reverse);
#else
    tile_row_values_plain(values, pens, colour, reverse);
#endif
}

inline bool tile_row_values_differ(uint16_t out[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
    return tile_row_values_differ_sse2(out, pens, colour, reverse);
#else
    return tile_row_values_differ_plain(out, pens, colour, reverse);
#endif
}

inline void text_cell_values(uint16_t values[8], uint32_t pattern, uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
    text_cell_values_sse2(values, pattern, colour, reverse);
#else
    text_cell_values_plain(values, pattern, colour, reverse);
#endif
}

// Eight columns a register where SSE2 is there, four at a time elsewhere: the loop's own count
// and branch cost as much as a pixel.
inline void gather_values(uint16_t *out, const uint16_t *values, const uint16_t *column, int a, int b)
{
    int x = a;
#if defined(__SSE2__)
    x = gather_values_sse2(out, values, column, x, b);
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

// Sixteen at a time where AVX2 is there and the run is long enough.
inline void copy_columns(uint16_t *out, const uint16_t *in, uint32_t n)
{
#if defined(__SSE2__)
    if (n >= 16 && video_cpu.avx2)
        copy_columns_avx2(out, in, n);
    else
        copy_columns_sse2(out, in, n);
#else
    copy_columns_plain(out, in, n);
#endif
}

template <unsigned period, bool wide> [[gnu::always_inline]] inline void repeat_tiles(uint16_t *out, unsigned count)
{
#if defined(__SSE2__)
    if constexpr (wide)
        repeat_tiles_avx2<period>(out, count);
    else
        repeat_tiles_sse2<period>(out, count);
#else
    repeat_tiles_plain<period>(out, count);
#endif
}

// The values of count tiles at out that each repeat the one back places before them (back 1
// or more), with 256-bit stores when wide.
template <bool wide> [[gnu::always_inline]] inline void repeat_back(uint16_t *out, unsigned back, unsigned count)
{
    switch (back) {
    case 1: repeat_tiles<1, wide>(out, count); break;
    case 2: repeat_tiles<2, wide>(out, count); break;
    case 3: repeat_tiles<3, wide>(out, count); break;
    case 4: repeat_tiles<4, wide>(out, count); break;
    default:
        for (unsigned j = 0; j < count; j++)
            std::memcpy(out + 16 * j, out + 16 * j - 16 * back, 16 * sizeof *out);
        break;
    }
}

// ---- tile plans (board/video_layer_caches.cpp) -------------------------------------------

// Where a row of a tile layer reads its tiles: the row of 32 cells in each page of the pair
// side by side, the tileset, the bank and the pixel row in the tiles.
struct tile_row_source {
    const uint8_t *cells[2];
    uint64_t where;  // both rows' places in video RAM in one number, which a plan is checked by
    const uint8_t *const *tiles;  // null when no tileset supplied any tile
    uint32_t count, bank;
    unsigned pixel_row;
};

inline tile_row_source row_source(const uint32_t pair[2], uint32_t tile_row_of, uint32_t bank, unsigned pixel_row)
{
    tile_row_source s;
    uint32_t at[2];
    for (int k = 0; k < 2; k++) {
        at[k] = ((pair[k] << 9 | tile_row_of) << 1) & video_ram_mask;
        s.cells[k] = zeb_board.video_ram + at[k];
    }
    s.where = static_cast<uint64_t>(at[0]) << 32 | at[1];
    s.tiles = video.tile_count != 0 ? video.tile_pens : nullptr;
    s.count = video.tile_count;
    s.bank = bank;
    s.pixel_row = pixel_row;
    return s;
}

// What working a row's tiles did, kept so that a later row that reads the same cells over the
// same tiles (another pixel row of the same tile row) does the same with its own pixel row:
// steps of tiles each copied from the tile so many places before, and tiles worked from their
// cells, in place order (at most 64 steps: each takes a tile or more).
struct tile_step {
    uint8_t start, length, back;  // back 0: one tile worked from its cell
    bool reverse, flip_y;
    uint16_t colour;
    const uint8_t *pens;
};
struct tile_plan {
    bool made;
    bool mirror;
    uint64_t where;  // tile_row_source::where
    unsigned first, count;
    int steps;
    tile_step step[64];
};

// A frame's plans handed from thread to thread: the rows of one tile row fall in several of
// the frame's chunks, each drawn by whichever thread takes it, and the first row of a chunk has
// no plan of its own yet. A slot for each tile row of a layer's source (its first plan),
// free (0), being written (1) or made (2); freed when the frame's layers are prepared.
struct shared_plan {
    std::atomic<uint8_t> state;
    tile_plan plan;
};
struct shared_plans {
    shared_plan slot[32];
};

// Tiles first to first + count - 1, modulo 64, into values (tile t at values + 16 t): as the
// plan says when it was made for these cells and tiles (the cells stay as they are while a
// frame is drawn), or as the shared slot's plan says when that one was, else worked afresh and
// the plan made again (and shared when the slot is free). Mirrored, the row is read the other
// way round: place t holds tile 63 - t, reversed. False when the values are those the last row
// fetched with this plan left (the plan followed, each tile worked from its cell the same again).
bool fetch_tiles(uint16_t *values, const tile_row_source &s, unsigned first, unsigned count, bool mirror, tile_plan &plan,
                 shared_plan *shared = nullptr);

// Does a plan's steps again for another pixel row (the repeats a tile a 256-bit store when
// wide). The values are those of the last row worked by this plan (or made it) unless some
// tile worked from its cell gives others, since each copy repeats tiles before it: it says so.
template <bool wide> [[gnu::always_inline]] inline bool follow_plan_in(uint16_t *values, const tile_plan &plan, unsigned pixel_row)
{
    bool changed = false;
    for (int k = 0; k < plan.steps; k++) {
        const tile_step &step = plan.step[k];
        uint16_t *out = values + 16 * step.start;
        if (step.back == 0)
            changed |= tile_row_values_differ(out, step.pens + 16 * (step.flip_y ? 15 - pixel_row : pixel_row), step.colour,
                                              step.reverse);
        else
            repeat_back<wide>(out, step.back, step.length);
    }
    return changed;
}
#if defined(__SSE2__)
// Must do what follow_plan_in<false> does (board/video_layers_avx2.cpp).
__attribute__((target("avx2"))) bool follow_plan_avx2(uint16_t *values, const tile_plan &plan, unsigned pixel_row);
#endif

// ---- the layers' set-ups and rows ---------------------------------------------------------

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

// The groups of eight of the column map: where each one's values start and how the byte
// shuffles pick them (board/video_layers_ssse3.cpp).
void make_column_groups(zoomed_setup &s);
// The column map and its groups kept for the set-up's step, start and side, copied into it:
// false when none is (board/video_layer_caches.cpp); and the set-up's map and groups kept.
bool take_kept_column_map(zoomed_setup &s);
void keep_column_map(const zoomed_setup &s);
#if defined(__SSE2__)
// The byte-shuffle forms of the zoomed gather for groups first_group to end_group - 1 (SSSE3,
// and two groups a register with AVX2): each must give what gather_values_plain gives over the
// groups' columns.
__attribute__((target("ssse3"))) void gather_groups_ssse3(uint16_t *out, const uint16_t *values, const zoomed_setup &s,
                                                          int first_group, int end_group);
__attribute__((target("avx2"))) void gather_groups_avx2(uint16_t *out, const uint16_t *values, const zoomed_setup &s,
                                                        int first_group, int end_group);
#endif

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
// Tile layers 2 and 3; with shared, the plans the frame's threads share for the layer.
void draw_scrolled(int layer);
void draw_scrolled_rows(scrolled_setup *set_up, int first_row, int last_row);
void draw_scrolled_rows_sharing(scrolled_setup *set_up, int first_row, int last_row, shared_plans *shared);
// Tile layers 0 and 1, and the old picture of a tilemap fade.
void draw_zoomed_pages(int layer, const uint32_t pages[4], int bank, layer_buffer *destination);
void draw_zoomed_rows(zoomed_setup *set_up, int first_row, int last_row);
void draw_zoomed_rows_sharing(zoomed_setup *set_up, int first_row, int last_row, shared_plans *shared);
void draw_text_rows(bool *flip, int first_row, int last_row);
void draw_text(bool flip);
void draw_bitmap_rows(bitmap_setup *set_up, int first_row, int last_row);
void draw_bitmap();
void draw_background();
void draw_background_rows(void *, int first_row, int last_row);

// ---- the rows' costs, for the bands (board/video_frame_jobs.cpp) --------------------------

// What a drawn column of each kind of layer costs to draw against a blank (cleared) one, as
// the rows of a busy frame measure: a zoomed column is a gather with its share of the tiles
// worked, a scrolled one mostly a copy, a bitmap one a pixel worked alone; the text and the
// background cost so much on every column of every row, and a zoomed row that repeats the
// one above is a copy. (A unit, a cleared column, is about half an instruction; the work that
// shares the layers' job is weighed in the same units.)
constexpr uint32_t zoomed_column_cost = 5, scrolled_column_cost = 3, bitmap_column_cost = 16;
constexpr uint32_t text_column_cost = 4, background_column_cost = 1, copied_column_cost = 1;

// Adds what each row of a layer costs to draw with these clip runs, a drawn column costing
// drawn_cost; for a zoomed layer, rows that it copies from the row above cost a copy.
void add_clip_run_costs(const layer_clips &clips, uint8_t state, uint32_t drawn_cost, uint32_t cost[video_rows],
                        const zoomed_setup *zoomed = nullptr);
// The same into a row of costs of its own, cleared first.
uint32_t *clip_run_costs(const layer_clips &clips, uint8_t state, uint32_t drawn_cost, const zoomed_setup *zoomed = nullptr);

}  // namespace zeb_video_draw
