// The tile, text and bitmap layers: clip windows turned into per-row runs, the scrolled
// layers 2 and 3 with line scroll and line select, the zoomed layers 0 and 1, the fixed text
// layer, the bitmap and the background. Each layer is drawn into its layer buffer by rows on
// the row workers; the mixer combines the buffers.
#include "board/row_workers.h"
#include "board/video_draw.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#include <tmmintrin.h>
#endif

namespace zeb_video_draw {

namespace {

const uint8_t no_pens[256] = {};

// Where a row of a tile layer reads its tiles: the row of 32 cells in each page of the pair
// side by side, the tileset, the bank and the pixel row in the tiles.
struct tile_row_source {
    const uint8_t *cells[2];
    uint64_t where;  // both rows' places in video RAM in one number, which a plan is checked by
    const uint8_t *const *tiles;  // null when no tileset supplied any tile
    uint32_t count, bank;
    unsigned pixel_row;
};

tile_row_source row_source(const uint32_t pair[2], uint32_t tile_row_of, uint32_t bank, unsigned pixel_row)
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

// Adds a step of one tile to the plan: tile t copied from back places before, or worked from
// its cell (back 0).
inline void add_step(tile_plan &plan, unsigned t, unsigned back, const uint8_t *pens = nullptr, uint16_t colour = 0,
                     bool reverse = false, bool flip_y = false)
{
    plan.step[plan.steps++] = {static_cast<uint8_t>(t), 1, static_cast<uint8_t>(back), reverse, flip_y, colour, pens};
}

// The values of count tiles at out that each repeat the one period places before them.
template <unsigned period> void repeat_tiles(uint16_t *out, unsigned count)
{
#if defined(__SSE2__)
    // the period's tiles in registers, stored over and over (two tiles a turn for a period of one)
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
#else
    for (unsigned j = 0; j < count; j++)
        std::memcpy(out + 16 * j, out + 16 * j - 16 * period, 16 * sizeof *out);
#endif
}

#if defined(__SSE2__)
// The same a tile a 256-bit register (values 32-byte aligned).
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
#endif

template <unsigned period, bool wide> [[gnu::always_inline]] inline void repeat(uint16_t *out, unsigned count)
{
#if defined(__SSE2__)
    if constexpr (wide) {
        repeat_tiles_avx2<period>(out, count);
        return;
    }
#endif
    repeat_tiles<period>(out, count);
}

// The values of count tiles at out that each repeat the one back places before them (back 1
// or more).
template <bool wide> [[gnu::always_inline]] inline void repeat_back(uint16_t *out, unsigned back, unsigned count)
{
    switch (back) {
    case 1: repeat<1, wide>(out, count); break;
    case 2: repeat<2, wide>(out, count); break;
    case 3: repeat<3, wide>(out, count); break;
    case 4: repeat<4, wide>(out, count); break;
    default:
        for (unsigned j = 0; j < count; j++)
            std::memcpy(out + 16 * j, out + 16 * j - 16 * back, 16 * sizeof *out);
        break;
    }
}

// A tile worked again over the values it gave the last time: whether they differ.
inline bool tile_row_values_differ(uint16_t out[16], const uint8_t pens[16], uint16_t colour, bool reverse)
{
#if defined(__SSE2__)
    // (the new values read back as they were stored, a half at a time)
    const __m128i *o = reinterpret_cast<const __m128i *>(out);
    const __m128i low = _mm_load_si128(o), high = _mm_load_si128(o + 1);
    tile_row_values(out, pens, colour, reverse);
    const __m128i same = _mm_and_si128(_mm_cmpeq_epi16(low, _mm_load_si128(o)), _mm_cmpeq_epi16(high, _mm_load_si128(o + 1)));
    return _mm_movemask_epi8(same) != 0xFFFF;
#else
    uint16_t before[16];
    std::memcpy(before, out, sizeof before);
    tile_row_values(out, pens, colour, reverse);
    return std::memcmp(before, out, sizeof before) != 0;
#endif
}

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

bool follow_plan(uint16_t *values, const tile_plan &plan, unsigned pixel_row) { return follow_plan_in<false>(values, plan, pixel_row); }
#if defined(__SSE2__)
__attribute__((target("avx2"))) bool follow_plan_avx2(uint16_t *values, const tile_plan &plan, unsigned pixel_row)
{
    return follow_plan_in<true>(values, plan, pixel_row);
}
#endif


// Works tiles first to end - 1 of a row into the layer pixel values they give, tile t at
// values + 16 t, noting what it did in the plan. Mirrored, the row is read the other way
// round: place t holds tile 63 - t, reversed. (Kept out of line: inlined into a row loop it
// loses its registers.)
template <bool mirror>
[[gnu::noinline]] void fetch_tile_range(uint16_t *values, const tile_row_source &s, unsigned first, unsigned end, tile_plan &plan)
{
    const uint8_t *const *tiles = s.tiles;
    const uint32_t count = s.count, bank = s.bank;
    const unsigned pixel_row = s.pixel_row;
    // A cell seen before in this row gives the same values, copied from where they were made:
    // the one as far back as the last step copies from checked first, then the one just before
    // (runs of one tile: blank areas, fills), then a small table by a hash of the cell
    // (patterns of a few tiles).
    uint32_t last_cell = 0x10000;
    uint32_t seen_cell[16];
    const uint16_t *seen_at[16];
    std::fill(seen_cell, seen_cell + 16, 0x10000u);
    // The cells by place, and how far back the last step copies from (0 when it worked a
    // cell, or before this range's first): a cell equal to the one that far back goes on with
    // that step, so that a pattern of a few tiles takes one step, not one for each copy.
    uint16_t cell_of[64];
    unsigned step_back = 0;
    for (unsigned t = first; t < end;) {
        // a page's cells at a time, in a row in memory
        const unsigned source_tile = mirror ? 63 - t : t, page_end = std::min(end, (t & 32) + 32);
        const uint8_t *cell_at = s.cells[source_tile >> 5] + 2 * (source_tile & 31);
        uint16_t *out = values + 16 * t;
        for (; t < page_end; t++, out += 16, cell_at += mirror ? -2 : 2) {
            const uint16_t cell = read16(cell_at);
            cell_of[t] = cell;
            if (step_back != 0 && cell_of[t - step_back] == cell) {
                // this tile and those after it in the page that go on with the step, the cells
                // read first and the tiles copied together (tile by tile, each copy would wait
                // for the one before it to be stored)
                unsigned n = 1;
                for (; t + n < page_end; n++) {
                    const uint16_t next = read16(cell_at + (mirror ? -2 : 2) * static_cast<int>(n));
                    if (next != cell_of[t + n - step_back])
                        break;
                    cell_of[t + n] = next;
                }
                repeat_back<false>(out, step_back, n);
                plan.step[plan.steps - 1].length = static_cast<uint8_t>(plan.step[plan.steps - 1].length + n);
                last_cell = cell_of[t + n - 1];
                t += n - 1;
                out += 16 * (n - 1);
                cell_at += (mirror ? -2 : 2) * static_cast<int>(n - 1);
                continue;
            }
            if (cell == last_cell) {
                std::memcpy(out, out - 16, 16 * sizeof *out);
                add_step(plan, t, step_back = 1);
                continue;
            }
            last_cell = cell;
            const unsigned slot = (cell ^ cell >> 6 ^ cell >> 12) & 15;
            if (seen_cell[slot] == cell) {
                std::memcpy(out, seen_at[slot], 16 * sizeof *out);
                add_step(plan, t, step_back = static_cast<unsigned>(out - seen_at[slot]) / 16);
                continue;
            }
            seen_cell[slot] = cell;
            seen_at[slot] = out;
            const uint8_t *pens = no_pens;
            if (tiles != nullptr) {
                const uint32_t index = tile_index(cell, bank);
                // (a division only for tile numbers past the count: it costs more than the tile's row)
                pens = tiles[index < count ? index : index % count];
                if (pens == nullptr)
                    pens = no_pens;
            }
            const bool flip_y = cell & tile_cell_flip_y, reverse = ((cell & tile_cell_flip_x) != 0) != mirror;
            const uint16_t colour = cell & tile_cell_colour;
            tile_row_values(out, pens + 16 * (flip_y ? 15 - pixel_row : pixel_row), colour, reverse);
            add_step(plan, t, step_back = 0, pens, colour, reverse, flip_y);
        }
    }
}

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

inline bool plan_fits(const tile_plan &plan, const tile_row_source &s, unsigned first, unsigned count, bool mirror)
{
    // (the place as one number: two pointers compared from a source just stored would be loaded
    // as one 16-byte value, which waits for both stores to reach the cache)
    return plan.made && plan.where == s.where && plan.first == first && plan.count == count && plan.mirror == mirror;
}

void copy_plan(tile_plan &to, const tile_plan &from)
{
    to.made = from.made;
    to.mirror = from.mirror;
    to.where = from.where;
    to.first = from.first;
    to.count = from.count;
    to.steps = from.steps;
    std::copy(from.step, from.step + from.steps, to.step);
}

bool follow_plan_here(uint16_t *values, const tile_plan &plan, unsigned pixel_row)
{
#if defined(__SSE2__)
    if (video_cpu.avx2)
        return follow_plan_avx2(values, plan, pixel_row);
#endif
    return follow_plan(values, plan, pixel_row);
}

// Tiles first to first + count - 1, modulo 64: as the plan says when it was made for these
// cells and tiles (the cells stay as they are while a frame is drawn), or as the shared slot's
// plan says when that one was, else worked afresh and the plan made again (and shared when
// the slot is free). False when the values are those the last row fetched with this plan left
// (the plan followed, each tile worked from its cell the same again).
bool fetch_tiles(uint16_t *values, const tile_row_source &s, unsigned first, unsigned count, bool mirror, tile_plan &plan,
                 shared_plan *shared = nullptr)
{
    if (plan_fits(plan, s, first, count, mirror))
        return follow_plan_here(values, plan, s.pixel_row);
    // (acquire: the plan the thread that made it wrote before it said so)
    if (shared != nullptr && shared->state.load(std::memory_order_acquire) == 2 && plan_fits(shared->plan, s, first, count, mirror)) {
        copy_plan(plan, shared->plan);
        follow_plan_here(values, plan, s.pixel_row);
        return true;  // (the values were another row's)
    }
    plan.made = true;
    plan.mirror = mirror;
    plan.where = s.where;
    plan.first = first;
    plan.count = count;
    plan.steps = 0;
    const auto range = mirror ? fetch_tile_range<true> : fetch_tile_range<false>;
    const unsigned end = first + count;
    range(values, s, first, std::min(end, 64u), plan);
    if (end > 64)
        range(values, s, 0, end - 64, plan);
    uint8_t free_slot = 0;
    if (shared != nullptr && shared->state.compare_exchange_strong(free_slot, 1, std::memory_order_relaxed)) {
        copy_plan(shared->plan, plan);
        shared->state.store(2, std::memory_order_release);
    }
    return true;
}

// Whether columns from to to - 1 of a row are all 0 (true when from >= to): the whole row
// when the rest is blank.
bool row_is_blank(const uint16_t *row, int from, int to)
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

#if defined(__SSE2__)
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

// n values from in to out, which do not overlap (sixteen at a time where AVX2 is there and
// the run is long enough). (The compiler makes a string move of a memcpy here, which starts
// slowly.)
void copy_columns(uint16_t *out, const uint16_t *in, uint32_t n)
{
#if defined(__SSE2__)
    if (n >= 16 && video_cpu.avx2) {
        copy_columns_avx2(out, in, n);
        return;
    }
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
#else
    std::memcpy(out, in, n * sizeof *out);
#endif
}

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

// Row y of a layer that shows what the row above shows (both read one source row through the
// same clip runs) is a copy of it.
void copy_row_above(layer_buffer *destination, int y)
{
    std::memcpy(destination->pixels[y], destination->pixels[y - 1], static_cast<size_t>(video.last_column + 1) * sizeof(uint16_t));
    destination->row_empty[y] = destination->row_empty[y - 1];
}

// The columns row y's drawn runs cover, from the first drawn one to past the last: lo >= hi
// when it has none. (The runs walk_runs hands to draw.)
void drawn_extent(const layer_clips &clips, int y, uint8_t state, int &lo, int &hi)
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
                        const zoomed_setup *zoomed = nullptr)
{
    const int last = video.last_column;
    int list_counted = -1;
    uint32_t drawn = 0;
    for (int y = 0; y < video_rows; y++) {
        if (zoomed != nullptr && y > 0 && clips.run_of_row[y] == clips.run_of_row[y - 1]) {
            const uint32_t v = static_cast<uint32_t>(y) * zoomed->y_step + zoomed->y_start;
            if (((v ^ (v - zoomed->y_step)) >> 20 & 0x1FF) == 0) {
                cost[y] += static_cast<uint32_t>(last + 1) * copied_column_cost;
                continue;
            }
        }
        // (rows mostly share their run list with the row above)
        if (clips.run_of_row[y] != list_counted) {
            list_counted = clips.run_of_row[y];
            drawn = 0;
            for_each_run(clips, y, state, [&](int a, int b, bool run_drawn) {
                if (run_drawn)
                    drawn += static_cast<uint32_t>(b - a);
            });
        }
        cost[y] += static_cast<uint32_t>(last + 1) + (drawn_cost - 1) * drawn;
    }
}

uint32_t *clip_run_costs(const layer_clips &clips, uint8_t state, uint32_t drawn_cost, const zoomed_setup *zoomed = nullptr)
{
    static uint32_t cost[video_rows];
    std::fill(cost, cost + video_rows, 0u);
    add_clip_run_costs(clips, state, drawn_cost, cost, zoomed);
    return cost;
}

// Keeps the clip runs just made for a layer with its set-up.
void keep_clips(layer_clips &clips)
{
    std::memcpy(clips.run_of_row, video.clip_run_of_row, sizeof clips.run_of_row);
    std::memcpy(clips.runs, video.clip_runs, sizeof clips.runs);
}

clip_window window_from_registers(int k)
{
    const int l = video_register(clip_window_left(k)) & 0x1FF;
    const int t = video_register(clip_window_top(k)) & 0xFF;
    const int r = video_register(clip_window_right(k)) & 0x1FF;
    const int b = video_register(clip_window_bottom(k)) & 0xFF;
    const int L = video.last_column, S = video.side;
    clip_window w;
    if (video_register(video_control) & video_control_global_flip) {
        w = {L - r, L + 1 - l, 223 - b, 224 - t};
    } else {
        if (S != 0 && l == 0 && r >= 319)
            w = {0, L + 1, t, b + 1};
        else
            w = {l + S, r + S + 1, t, b + 1};
    }
    // A window turned off the picture keeps no columns; its edges stay at or right of 0 so
    // that the run lists, which hold unsigned columns, never see a negative edge.
    w.left = std::max(w.left, 0);
    w.right = std::clamp(w.right, 0, L + 1);
    w.top = std::max(w.top, 0);
    w.bottom = std::clamp(w.bottom, 0, 224);
    return w;
}

unsigned rows_mask(const clip_window windows[clip_window_count], unsigned select, int y)
{
    unsigned m = 0;
    for (int k = 0; k < clip_window_count; k++)
        if ((select >> k & 1) && windows[k].top <= y && y < windows[k].bottom)
            m |= 1u << k;
    return m;
}

}  // namespace

// ---- clip windows ------------------------------------------------------------------------

void sort_by_left(const clip_window windows[clip_window_count], int order[clip_window_count])
{
    for (int k = 0; k < clip_window_count; k++)
        order[k] = k;
    for (int i = 1; i < clip_window_count; i++) {
        const int w = order[i];
        int j = i;
        while (j > 0 && windows[w].left < windows[order[j - 1]].left) {
            order[j] = order[j - 1];
            j--;
        }
        order[j] = w;
    }
}

void merge_windows(uint16_t list[clip_run_length], const clip_window windows[clip_window_count],
                   const int order[clip_window_count], unsigned mask, int first, int end)
{
    int n = 0;
    list[n++] = static_cast<uint16_t>(first);
    bool any = false;
    for (int i = 0; i < clip_window_count; i++) {
        const clip_window &w = windows[order[i]];
        if (!(mask >> order[i] & 1))
            continue;
        if (!any || w.left > list[n - 1]) {
            list[n++] = static_cast<uint16_t>(w.left);
            list[n++] = static_cast<uint16_t>(w.right);
            any = true;
        } else if (w.right > list[n - 1]) {
            list[n - 1] = static_cast<uint16_t>(w.right);
        }
    }
    list[n] = static_cast<uint16_t>(end);
}

uint8_t find_clip_runs(bool enable, bool outside, unsigned select)
{
    const int L = video.last_column, S = video.side;
    std::memset(video.clip_run_of_row, 0, sizeof video.clip_run_of_row);
    std::memset(video.clip_runs, 0, sizeof video.clip_runs);
    video.clip_runs[0][0] = 0;
    video.clip_runs[0][1] = static_cast<uint16_t>(L + 1);
    if (!enable)
        return 1;

    clip_window windows[clip_window_count];
    for (int k = 0; k < clip_window_count; k++)
        windows[k] = window_from_registers(k);
    int order[clip_window_count];
    sort_by_left(windows, order);
    for (unsigned m = 1; m < 32; m++)
        if (m & select)
            merge_windows(video.clip_runs[m], windows, order, m, 0, L + 1);

    const uint16_t line_control = video_register(video_line_control);
    if (!(line_control & line_control_clip_any)) {
        for (int y = 0; y < video_rows; y++)
            video.clip_run_of_row[y] = static_cast<uint8_t>(rows_mask(windows, select, y));
        return outside ? 1 : 0;
    }

    // Per-line windows: windows 2 and 3 take their columns from the line tables, row by row.
    const bool flip = video_register(video_control) & video_control_global_flip;
    const uint32_t T = line_table_base(line_control);
    for (int y = 0; y < video_rows; y++) {
        clip_window row[clip_window_count];
        std::memcpy(row, windows, sizeof row);
        bool present[clip_window_count] = {true, true, true, true, true};
        for (int k = 2; k <= 3; k++) {
            if (!(line_control & line_control_clip(k)) || !(select >> k & 1))
                continue;
            const uint32_t e = static_cast<uint32_t>(flip ? 223 - y : y);
            const uint32_t at = T + line_table_layer_step * (k - 2) + 2 * e;
            const uint16_t left_entry = read16(zeb_board.video_ram + (at & video_ram_mask));
            const uint16_t right_entry = read16(zeb_board.video_ram + ((at + line_table_vertical) & video_ram_mask));
            if (left_entry == 0xFFFF || right_entry == 0xFFFF) {
                present[k] = false;
                continue;
            }
            const int le = left_entry & 0x1FF, re = right_entry & 0x1FF;
            clip_window &w = row[k];
            if (flip) {
                w.left = L - re;
                w.right = L - le + 1;
            } else if (S != 0 && le == 0 && re >= 319) {
                w.left = 0;
                w.right = L + 1;
            } else {
                w.left = S + le;
                w.right = S + re + 1;
            }
            w.left = std::max(w.left, 0);
            w.right = std::min(w.right, L + 1);
            if (w.left >= w.right)
                present[k] = false;
        }
        unsigned m = rows_mask(row, select, y);
        for (int k = 2; k <= 3; k++)
            if (!present[k])
                m &= ~(1u << k);
        int row_order[clip_window_count];
        sort_by_left(row, row_order);
        merge_windows(video.clip_runs[clip_row_lists + y], row, row_order, m, 0, L + 1);
        video.clip_run_of_row[y] = static_cast<uint8_t>(clip_row_lists + y);
    }
    return outside ? 1 : 0;
}

// ---- scrolled layers 2 and 3 ---------------------------------------------------------------

namespace {

// (shared: the plans the frame's threads share for this layer, or none)
void draw_scrolled_rows_in(scrolled_setup *s, int first_row, int last_row, shared_plans *shared)
{
    const int L = video.last_column, S = video.side;
    alignas(32) uint16_t values[1024];  // the source row, 64 tiles (a tile a 256-bit line)
    tile_plan plan;
    plan.made = false;
    uint32_t last_v = 0, last_base = 0;
    int extent_of = -1, lo = 0, hi = 0;  // the drawn extent of run list extent_of
    for (int y = first_row; y <= last_row; y++) {
        uint16_t *out = s->destination->pixels[y];
        uint32_t r = static_cast<uint32_t>(s->flip_y ? 223 - y : y);
        uint32_t origin = s->x_start + static_cast<uint32_t>(s->flip_x ? L - 2 * S : 0);
        if (s->line_scroll)
            origin += video_halfword(s->table_base + r) & 0x3FF;
        if (s->line_select)
            r = read16(zeb_board.video_ram + ((2 * (s->table_base + r) + line_table_vertical) & 0x1FFFE));
        const uint32_t v = r + s->y_scroll;
        const uint32_t *pair = s->pages + ((v & 0x100) ? 2 : 0);
        // Column x shows source column origin + x - S, or origin + S - x flipped. A flipped row
        // is read from the source mirrored, 1023 - u, so that both run forward.
        const uint32_t base = s->flip_x ? 1023u - origin - static_cast<uint32_t>(S) : origin - static_cast<uint32_t>(S);
        // a row that reads what the one above read, through the same clip runs, is the same row
        // (line select repeats source rows)
        const uint8_t runs = s->clips.run_of_row[y];
        if (y > first_row && ((v ^ last_v) & 0x1FF) == 0 && ((base ^ last_base) & 0x3FF) == 0 &&
            runs == s->clips.run_of_row[y - 1]) {
            copy_row_above(s->destination, y);
            continue;
        }
        last_v = v;
        last_base = base;
        if (runs != extent_of) {
            extent_of = runs;
            drawn_extent(s->clips, y, s->first_state, lo, hi);
        }
        if (lo < hi) {
            const uint32_t p = (base + static_cast<uint32_t>(lo)) & 0x3FF;
            const unsigned count = std::min((p & 15) + static_cast<unsigned>(hi - lo) + 15, 1024u) >> 4;
            fetch_tiles(values, row_source(pair, ((v >> 4) & 15) << 5, s->bank, v & 15), p >> 4, count, s->flip_x, plan,
                        shared != nullptr ? &shared->slot[(v >> 4) & 31] : nullptr);
        }
        walk_runs(s->clips, out, y, s->first_state, [&](int a, int b) {
            const uint32_t p = (base + static_cast<uint32_t>(a)) & 0x3FF;
            const uint32_t n = static_cast<uint32_t>(b - a);
            // (at most two pieces: a run is shorter than the source row)
            const uint32_t piece = std::min(n, 1024 - p);
            copy_columns(out + a, values + p, piece);
            copy_columns(out + a + piece, values, n - piece);
        });
        s->destination->row_empty[y] = row_is_blank(out, lo, hi) ? 1 : 0;  // (blank outside the drawn runs)
    }
}

}  // namespace

void draw_scrolled_rows(scrolled_setup *s, int first_row, int last_row) { draw_scrolled_rows_in(s, first_row, last_row, nullptr); }

namespace {

// The flips of tile layer n from the control register.
void layer_flips(int n, bool &flip_x, bool &flip_y)
{
    const uint16_t control = video_register(video_control);
    const bool global = control & video_control_global_flip;
    if (control & video_control_own_flip(n)) {
        flip_x = !global;
        flip_y = control & video_control_own_flip_y_follows ? global : !global;
    } else {
        flip_x = flip_y = global;
    }
}

uint8_t layer_clip_runs(int n)
{
    const uint16_t enable = video_register(video_layer_enable);
    return find_clip_runs(enable & layer_enable_tile_clip_on(n), enable & layer_enable_tile_clip_outside(n),
                          clip_select_of(video_register(video_clip_select), n));
}

}  // namespace

void prepare_scrolled(int n, scrolled_setup &s)
{
    const uint16_t line_control = video_register(video_line_control);
    const bool line_clip = line_control & line_control_clip(n);
    s.destination = &video.layers[mix_id_tile_0 + n];
    s.line_scroll = (line_control & line_control_scroll(n)) && !line_clip;
    s.line_select = (line_control & line_control_select(n)) && !line_clip;
    s.table_base = (line_control & line_control_base) + 0x100u * (n - 2);
    s.x_start = (video_register(tile_scroll_x(n)) & 0x3FFu) - (video_register(tile_centre_x(n)) & 0x1FFu);
    s.y_scroll = video_register(tile_scroll_y(n)) & 0x1FF;
    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
    s.pages[0] = top & tile_page_mask;
    s.pages[1] = (top >> 8) & tile_page_mask;
    s.pages[2] = bottom & tile_page_mask;
    s.pages[3] = (bottom >> 8) & tile_page_mask;
    s.bank = tile_layer_bank(zeb_board.tile_banks, n);
    s.first_state = layer_clip_runs(n);
    keep_clips(s.clips);
    layer_flips(n, s.flip_x, s.flip_y);
}

void draw_scrolled(int n)
{
    static scrolled_setup s;
    prepare_scrolled(n, s);
    zeb_workers_rows_by_cost(zeb_row_job<draw_scrolled_rows>, &s, 0, video_rows - 1,
                             clip_run_costs(s.clips, s.first_state, scrolled_column_cost));
}

// ---- zoomed layers 0 and 1 -----------------------------------------------------------------

namespace {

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

// The same, two groups a register: each 128-bit half of a 256-bit byte shuffle picks one
// group's values from its own load. A stretch's odd last group, and groups gathered value by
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
        gather_groups_ssse3_in(out, values, s, g, end);
        g = end;
    }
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

// A zoomed set-up's column map and its groups, made for a step, a start and a side.
struct kept_column_map {
    bool made;
    uint32_t x_start, x_step;
    int side;
    uint16_t source_column[video_columns];
    uint16_t group_base[video_columns / 8];
    uint8_t group_kind[video_columns / 8];
    uint8_t group_kind_end[video_columns / 8];
    alignas(16) uint8_t group_shuffle[2][video_columns / 8][16];
};
kept_column_map kept_maps[4];  // (a frame has up to three zoomed set-ups)
unsigned next_kept_map;

template <class To, class From> void copy_column_map(To &to, const From &from)
{
    std::memcpy(to.source_column, from.source_column, sizeof to.source_column);
    std::memcpy(to.group_base, from.group_base, sizeof to.group_base);
    std::memcpy(to.group_kind, from.group_kind, sizeof to.group_kind);
    std::memcpy(to.group_kind_end, from.group_kind_end, sizeof to.group_kind_end);
    std::memcpy(to.group_shuffle, from.group_shuffle, sizeof to.group_shuffle);
}
static_assert(sizeof kept_column_map::source_column == sizeof zoomed_setup::source_column &&
              sizeof kept_column_map::group_shuffle == sizeof zoomed_setup::group_shuffle);

}  // namespace

void gather_zoomed(uint16_t *out, const uint16_t *values, const zoomed_setup &s, int a, int b, int limit)
{
#if defined(__SSE2__)
    if (video_cpu.ssse3) {
        // the columns before a's group ends one by one, then whole groups that end short of limit
        const int first_group = (a + 7) >> 3, end_group = std::min((b + 7) >> 3, limit >> 3);
        gather_values_plain(out, values, s.source_column, a, std::min(b, 8 * first_group));
        if (first_group < end_group) {
            if (video_cpu.avx2)
                gather_groups_avx2(out, values, s, first_group, end_group);
            else
                gather_groups_ssse3(out, values, s, first_group, end_group);
        }
        gather_values_plain(out, values, s.source_column, std::max(8 * first_group, 8 * end_group), b);
        return;
    }
#endif
    (void)limit;
    gather_values(out, values, s.source_column, a, b);
}

namespace {

// (shared: the plans the frame's threads share for this layer, or none)
void draw_zoomed_rows_in(zoomed_setup *s, int first_row, int last_row, shared_plans *shared)
{
    const int S = video.side;
    const uint32_t step = s->x_step;
    // each source tile is 1 << 24 of u wide; negative steps walk the source down
    const bool backward = step >= 0x80000000u;
    const uint64_t magnitude = backward ? 0u - step : step;
    alignas(32) uint16_t values[zoomed_values_length];  // the source row, 64 tiles (a tile a 256-bit line)
    tile_plan plan;
    plan.made = false;
    const int limit = video.last_column + 1;
    uint32_t last_v = 0;
    int extent_of = -1, lo = 0, hi = 0;  // the drawn extent of run list extent_of
    for (int y = first_row; y <= last_row; y++) {
        uint16_t *out = s->destination->pixels[y];
        const uint32_t v = static_cast<uint32_t>(y) * s->y_step + s->y_start;
        // a row that reads the source row the one above read, through the same clip runs, is
        // the same row (zoomed in, rows repeat)
        const uint8_t runs = s->clips.run_of_row[y];
        if (y > first_row && ((v ^ last_v) >> 20 & 0x1FF) == 0 && runs == s->clips.run_of_row[y - 1]) {
            copy_row_above(s->destination, y);
            continue;
        }
        last_v = v;
        if (runs != extent_of) {
            extent_of = runs;
            drawn_extent(s->clips, y, s->first_state, lo, hi);
        }
        if (lo < hi) {
            // the tiles from column lo's to column hi - 1's, as far as the step takes it
            const uint32_t u = static_cast<uint32_t>(lo - S) * step + s->x_start;
            const uint64_t within = backward ? 0xFFFFFF - (u & 0xFFFFFF) : u & 0xFFFFFF;
            const uint64_t reach = static_cast<uint64_t>(hi - 1 - lo) * magnitude + within;
            const unsigned count = static_cast<unsigned>(std::min<uint64_t>((reach >> 24) + 1, 64));
            const unsigned first = backward ? ((u >> 24) + 1 - count) & 63 : (u >> 24) & 63;
            const uint32_t *pair = s->pages + ((v >> 28) & 1 ? 2 : 0);
            // a row whose values are the same again (another pixel row of tiles whose rows are
            // alike: a fill, a sky, horizontal bands) is the same row as well
            if (!fetch_tiles(values, row_source(pair, ((v >> 24) & 15) << 5, s->bank, (v >> 20) & 15), first, count, false, plan,
                             shared != nullptr ? &shared->slot[(v >> 24) & 31] : nullptr) &&
                y > first_row && runs == s->clips.run_of_row[y - 1]) {
                copy_row_above(s->destination, y);
                continue;
            }
        }
        walk_runs(s->clips, out, y, s->first_state, [&](int a, int b) { gather_zoomed(out, values, *s, a, b, limit); });
        s->destination->row_empty[y] = row_is_blank(out, lo, hi) ? 1 : 0;  // (blank outside the drawn runs)
    }
}

}  // namespace

void draw_zoomed_rows(zoomed_setup *s, int first_row, int last_row) { draw_zoomed_rows_in(s, first_row, last_row, nullptr); }

void prepare_zoomed(int n, const uint32_t pages[4], int bank, layer_buffer *destination, zoomed_setup &s)
{
    const uint16_t control = video_register(video_control);
    const uint32_t zx = video_register(tile_zoom_x(n)) & tile_zoom_mask;
    const uint32_t zy = control & video_control_own_zoom_y ? video_register(tile_zoom_y(n)) & tile_zoom_mask : zx;
    s.destination = destination;
    for (int i = 0; i < 4; i++)
        s.pages[i] = pages[i];
    s.bank = static_cast<uint32_t>(bank);
    s.first_state = layer_clip_runs(n);
    keep_clips(s.clips);
    bool flip_x, flip_y;
    layer_flips(n, flip_x, flip_y);
    s.x_step = (tile_zoom_one << 20) / std::max(zx, tile_zoom_least);
    s.y_step = (tile_zoom_one << 20) / std::max(zy, tile_zoom_least);
    const uint16_t rcx = video_register(tile_centre_x(n)), rcy = video_register(tile_centre_y(n));
    const uint32_t cx = static_cast<uint32_t>(zx == tile_zoom_one ? sign_extend(rcx, 9) : sign_extend(rcx, 10));
    const uint32_t cy = static_cast<uint32_t>(zy == tile_zoom_one ? sign_extend(rcy, 9) : sign_extend(rcy, 10));
    s.x_start = ((video_register(tile_scroll_x(n)) & 0x3FFu) << 20 | (video_register(tile_scroll_x_fraction(n)) >> 8) << 12) +
                (0u - cx) * s.x_step;
    s.y_start = ((video_register(tile_scroll_y(n)) & 0x1FFu) << 20 | (video_register(tile_scroll_y_fraction(n)) & 0xFE00u) << 4) +
                (0u - cy) * s.y_step;
    if (flip_x) {
        s.x_start += static_cast<uint32_t>(video.last_column - 2 * video.side) * s.x_step;
        s.x_step = 0u - s.x_step;
    }
    if (flip_y) {
        s.y_start += 223u * s.y_step;
        s.y_step = 0u - s.y_step;
    }
    // the step is the same on every row, and so is the source column of each picture column
    // (kept from the last few zooms and scrolls, which mostly stay as they are a while)
    for (kept_column_map &k : kept_maps)
        if (k.made && k.x_start == s.x_start && k.x_step == s.x_step && k.side == video.side) {
            copy_column_map(s, k);
            return;
        }
    uint32_t u = static_cast<uint32_t>(-video.side) * s.x_step + s.x_start;
    for (int x = 0; x < video_columns; x++, u += s.x_step)
        s.source_column[x] = static_cast<uint16_t>((u >> 20) & 0x3FF);
    make_column_groups(s);
    kept_column_map &k = kept_maps[next_kept_map++ % std::size(kept_maps)];
    k.made = true;
    k.x_start = s.x_start;
    k.x_step = s.x_step;
    k.side = video.side;
    copy_column_map(k, s);
}

void draw_zoomed_pages(int n, const uint32_t pages[4], int bank, layer_buffer *destination)
{
    static zoomed_setup s;
    prepare_zoomed(n, pages, bank, destination, s);
    zeb_workers_rows_by_cost(zeb_row_job<draw_zoomed_rows>, &s, 0, video_rows - 1,
                             clip_run_costs(s.clips, s.first_state, zoomed_column_cost, &s));
}

// ---- text layer --------------------------------------------------------------------------

void draw_text_rows(bool *flip_rows, int first_row, int last_row)
{
    const uint16_t control = video_register(video_text_control);
    const uint32_t map = static_cast<uint32_t>(control & 0x1F0) << 7;  // halfwords
    const uint32_t bank = static_cast<uint32_t>(control & 7) << 9;
    const int L = video.last_column, S = video.side;
    layer_buffer &text = video.layers[mix_id_text];
    // With a side the text covers the arcade picture's columns only; outside them it is clear.
    const int from = S != 0 ? S : 0, to = S != 0 ? std::min(L, S + video_arcade_columns - 1) : L;
    const bool flip = *flip_rows;
    for (int y = first_row; y <= last_row; y++) {
        uint16_t *out = text.pixels[y];
        const uint32_t t = static_cast<uint32_t>(flip ? 255 - y : y);
        const uint32_t cells = map | ((t >> 3) << 6), pattern_row = (t & 7) << 2;
        std::fill(out, out + from, 0);
        std::fill(out + to + 1, out + L + 1, 0);
        // a cell's eight columns at a time, from the left cell of the map or flipped the right;
        // a cell equal to the one before (most of a text layer is one blank cell) gives the
        // same columns, and four such, whole, are checked and stored together
        const uint8_t *row_cells = zeb_board.video_ram + ((cells << 1) & video_ram_mask);
        uint16_t values[8];
        uint32_t last_cell = 0x10000;
        uint64_t last_four = 0;  // the last cell's bytes four times
        for (int x = from, k = 0; x <= to; x += 8, k++) {
            if (last_cell <= 0xFFFF && to - x >= 31) {
                uint64_t four;
                std::memcpy(&four, row_cells + 2 * (flip ? 60 - k : k), sizeof four);
                if (four == last_four) {
                    // and on four by four while they stay the same
                    do {
                        for (int i = 0; i < 4; i++)
                            std::memcpy(out + x + 8 * i, values, sizeof values);
                        x += 32;
                        k += 4;
                        if (to - x < 31)
                            break;
                        std::memcpy(&four, row_cells + 2 * (flip ? 60 - k : k), sizeof four);
                    } while (four == last_four);
                    x -= 8;  // (the loop's own step)
                    k--;
                    continue;
                }
            }
            const uint16_t cell = video_halfword(cells | static_cast<uint32_t>(flip ? 63 - k : k));
            if (cell != last_cell) {
                last_cell = cell;
                uint16_t bytes;
                std::memcpy(&bytes, row_cells + 2 * (flip ? 63 - k : k), sizeof bytes);
                last_four = bytes * 0x0001000100010001ull;
                const uint32_t character = (cell & text_cell_character) | bank;
                const uint32_t pattern = read32(zeb_board.video_ram + (((character << 5) | pattern_row) & video_ram_mask));
                text_cell_values(values, pattern, text_cell_colour(cell), flip);
            }
            if (to - x >= 7)
                std::memcpy(out + x, values, sizeof values);
            else
                std::memcpy(out + x, values, static_cast<size_t>(to - x + 1) * sizeof *out);
        }
        text.row_empty[y] = 0;  // the mixer always reads the text rows
    }
}

void draw_text(bool flip)
{
    static bool f;
    f = flip;
    zeb_workers_rows(zeb_row_job<draw_text_rows>, &f, 0, video_rows - 1);
}

// ---- bitmap layer ------------------------------------------------------------------------

void draw_bitmap_rows(bitmap_setup *s, int first_row, int last_row)
{
    const int S = video.side;
    layer_buffer &bitmap = video.layers[mix_id_bitmap];
    int extent_of = -1, lo = 0, hi = 0;  // the drawn extent of run list extent_of
    for (int y = first_row; y <= last_row; y++) {
        uint16_t *out = bitmap.pixels[y];
        const uint32_t w = static_cast<uint32_t>(y) + s->scroll_y;
        if (s->clips.run_of_row[y] != extent_of) {
            extent_of = s->clips.run_of_row[y];
            drawn_extent(s->clips, y, s->first_state, lo, hi);
        }
        walk_runs(s->clips, out, y, s->first_state, [&](int a, int b) {
            if (s->bits8) {
                // a byte a pixel: the run in pieces that do not wrap round the 512 of a line
                const uint8_t *line = zeb_board.video_ram + ((w & 0xFF) << 9);
                const uint16_t base = static_cast<uint16_t>(s->colour_base);
                for (int x = a; x < b;) {
                    const uint32_t u = (static_cast<uint32_t>(x - S) + s->scroll_x) & 0x1FF;
                    const int n = std::min(b - x, static_cast<int>(512 - u));
                    const uint8_t *pens = line + u;
                    uint16_t *o = out + x;
                    for (int i = 0; i < n; i++) {
                        const uint16_t pen = pens[i];
                        o[i] = static_cast<uint16_t>((pen + base) & (0u - (pen != 0)));
                    }
                    x += n;
                }
                return;
            }
            for (int x = a; x < b; x++) {
                const uint32_t u = static_cast<uint32_t>(x - S) + s->scroll_x;
                const uint16_t h = video_halfword(((u >> 2) & 0x7F) | ((w & 0x1FF) << 7));
                const uint32_t pen = (h >> (4 * (u & 3))) & 0xF;
                out[x] = pen != 0 ? static_cast<uint16_t>(pen + s->colour_base) : 0;
            }
        });
        bitmap.row_empty[y] = row_is_blank(out, lo, hi) ? 1 : 0;  // (blank outside the drawn runs)
    }
}

void prepare_bitmap(bitmap_setup &s)
{
    const uint16_t enable = video_register(video_layer_enable);
    const uint16_t colour = video_register(bitmap_colour);
    s.bits8 = video_register(video_control) & video_control_bitmap_8bit;
    s.scroll_x = video_register(bitmap_scroll_x) & 0x1FF;
    s.scroll_y = video_register(bitmap_scroll_y) & 0x1FF;
    s.colour_base = s.bits8 ? 16u * (colour & 0x1FF0) : 16u * (colour & 0x1FFF);
    s.first_state = find_clip_runs(enable & layer_enable_bitmap_clip_on, enable & layer_enable_bitmap_clip_outside,
                                   clip_select_bitmap);
    keep_clips(s.clips);
}

void draw_bitmap()
{
    static bitmap_setup s;
    prepare_bitmap(s);
    zeb_workers_rows_by_cost(zeb_row_job<draw_bitmap_rows>, &s, 0, video_rows - 1,
                             clip_run_costs(s.clips, s.first_state, bitmap_column_cost));
}

// ---- background --------------------------------------------------------------------------

void draw_background_rows(void *, int first_row, int last_row)
{
    const uint16_t R = video_register(video_background);
    const bool flip = video_register(video_control) & video_control_global_flip;
    layer_buffer &background = video.layers[mix_id_background];
    for (int y = first_row; y <= last_row; y++) {
        const uint16_t value = R & background_per_line
                                   ? static_cast<uint16_t>(((y + R) & background_line_offset) | (R & background_group))
                                   : static_cast<uint16_t>(R & background_group);
        uint16_t *out = background.pixels[flip ? 223 - y : y];
        std::fill(out, out + video.last_column + 1, value);
    }
}

void draw_background() { zeb_workers_rows(draw_background_rows, nullptr, 0, video_rows - 1); }

// ---- the layers of a frame together ------------------------------------------------------

namespace {

// Every layer's set-up of the frame, each with its clip runs, and which are drawn: one job
// draws a band of rows of all of them, so the workers are handed the layers once a frame.
struct layers_job {
    frame_layers which;
    zoomed_setup zoomed[2], fade;
    scrolled_setup scrolled[2];
    bitmap_setup bitmap;
    bool text_flip, background_flip;
    uint32_t cost[video_rows + frame_side_rows_most];
    shared_plans plans[5];  // tile layers 0-3, the fade's old picture
};

layers_job layers;

// (mirror_background: the rows are picture rows, so a flipped background row is drawn where it
// is shown; otherwise the background's rows are its own)
void draw_layer_rows(layers_job *j, int first_row, int last_row, bool mirror_background = false)
{
    for (int n = 0; n < 4; n++)
        if (j->which.tiles >> n & 1) {
            if (n < 2)
                draw_zoomed_rows_in(&j->zoomed[n], first_row, last_row, &j->plans[n]);
            else
                draw_scrolled_rows_in(&j->scrolled[n - 2], first_row, last_row, &j->plans[n]);
        }
    if (j->which.text)
        draw_text_rows(&j->text_flip, first_row, last_row);
    if (j->which.bitmap)
        draw_bitmap_rows(&j->bitmap, first_row, last_row);
    if (mirror_background)
        draw_background_rows(nullptr, video_rows - 1 - last_row, video_rows - 1 - first_row);
    else
        draw_background_rows(nullptr, first_row, last_row);
    if (j->which.fade)
        draw_zoomed_rows_in(&j->fade, first_row, last_row, &j->plans[4]);
}

// The layers' rows, then the rows of the work that shares their job.
void draw_layer_and_side_rows(layers_job *j, int first_row, int last_row)
{
    if (first_row < video_rows)
        draw_layer_rows(j, first_row, std::min(last_row, video_rows - 1));
    if (last_row >= video_rows)
        j->which.side(j->which.side_data, std::max(first_row, video_rows) - video_rows, last_row - video_rows);
}

}  // namespace

namespace {

// The set-ups of the frame's layers, and with costs the cost of each row for the bands.
void prepare_frame_layers(layers_job &j, const frame_layers &which, bool costs)
{
    j.which = which;
    // (the frame's video RAM may hold other cells: no plan of the last frame is kept)
    for (shared_plans &plans : j.plans)
        for (shared_plan &slot : plans.slot)
            slot.state.store(0, std::memory_order_relaxed);
    if (costs) {
        const uint32_t row_cost = static_cast<uint32_t>(video.last_column + 1) *
                                  (background_column_cost + (which.text ? text_column_cost : 0u));
        std::fill(j.cost, j.cost + video_rows, row_cost);
    }
    for (int n = 0; n < 4; n++) {
        if (!(which.tiles >> n & 1))
            continue;
        if (n < 2) {
            prepare_zoomed(n, which.pages[n], which.banks[n], &video.layers[mix_id_tile_0 + n], j.zoomed[n]);
            if (costs)
                add_clip_run_costs(j.zoomed[n].clips, j.zoomed[n].first_state, zoomed_column_cost, j.cost, &j.zoomed[n]);
        } else {
            prepare_scrolled(n, j.scrolled[n - 2]);
            if (costs)
                add_clip_run_costs(j.scrolled[n - 2].clips, j.scrolled[n - 2].first_state, scrolled_column_cost, j.cost);
        }
    }
    j.text_flip = which.text_flip;
    if (which.bitmap) {
        prepare_bitmap(j.bitmap);
        if (costs)
            add_clip_run_costs(j.bitmap.clips, j.bitmap.first_state, bitmap_column_cost, j.cost);
    }
    if (which.fade) {
        prepare_zoomed(video.fade_layer, video.fade_pages, video.fade_bank, &video.fade_buffer, j.fade);
        if (costs)
            add_clip_run_costs(j.fade.clips, j.fade.first_state, zoomed_column_cost, j.cost, &j.fade);
    }
    j.background_flip = video_register(video_control) & video_control_global_flip;
}

}  // namespace

void draw_frame_layers(const frame_layers &which)
{
    layers_job &j = layers;
    prepare_frame_layers(j, which, true);
    const int side_rows = which.side != nullptr ? std::min(which.side_rows, frame_side_rows_most) : 0;
    std::copy(which.side_costs, which.side_costs + side_rows, j.cost + video_rows);
    zeb_workers_rows_by_cost(zeb_row_job<draw_layer_and_side_rows>, &j, 0, video_rows + side_rows - 1, j.cost);
}

void prepare_frame_layer_rows(const frame_layers &which) { prepare_frame_layers(layers, which, false); }

void draw_frame_layer_rows(int first_row, int last_row) { draw_layer_rows(&layers, first_row, last_row, layers.background_flip); }

// ---- tile observer -----------------------------------------------------------------------

void observe_tilemap(int n)
{
    if (zeb_video_tile_observer == nullptr)
        return;
    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
    const uint32_t pages[4] = {top & tile_page_mask, (top >> 8) & tile_page_mask, bottom & tile_page_mask,
                               (bottom >> 8) & tile_page_mask};
    const uint32_t bank = tile_layer_bank(zeb_board.tile_banks, n);
    for (int p = 0; p < 4; p++) {
        bool seen = false;
        for (int q = 0; q < p; q++)
            seen |= pages[q] == pages[p];
        if (seen)
            continue;
        for (uint32_t i = 0; i < 512; i++) {
            const uint16_t cell = video_halfword((pages[p] << 9) | i);
            zeb_video_tile_observer(n, tile_index(cell, bank), (cell >> 4) & 0x1FF);
        }
    }
}

}  // namespace zeb_video_draw
