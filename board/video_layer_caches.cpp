// What the layers keep to do less work: a tile row's plan (which tiles of the row repeat an
// earlier one, which are worked from their cells), made once and followed by the other pixel
// rows of the tile row and shared between the frame's threads; and the zoomed layers' column
// maps, kept from frame to frame while the zoom and scroll stay.
#include "board/video_layers.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>

namespace zeb_video_draw {

// ---- tile plans --------------------------------------------------------------------------

namespace {

const uint8_t no_pens[256] = {};

// Adds a step of one tile to the plan: tile t copied from back places before, or worked from
// its cell (back 0).
inline void add_step(tile_plan &plan, unsigned t, unsigned back, const uint8_t *pens = nullptr, uint16_t colour = 0,
                     bool reverse = false, bool flip_y = false)
{
    plan.step[plan.steps++] = {static_cast<uint8_t>(t), 1, static_cast<uint8_t>(back), reverse, flip_y, colour, pens};
}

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
    return follow_plan_in<false>(values, plan, pixel_row);
}

}  // namespace

bool fetch_tiles(uint16_t *values, const tile_row_source &s, unsigned first, unsigned count, bool mirror, tile_plan &plan,
                 shared_plan *shared)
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

// ---- the zoomed layers' column maps ------------------------------------------------------

namespace {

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

bool take_kept_column_map(zoomed_setup &s)
{
    for (const kept_column_map &k : kept_maps)
        if (k.made && k.x_start == s.x_start && k.x_step == s.x_step && k.side == video.side) {
            copy_column_map(s, k);
            return true;
        }
    return false;
}

void keep_column_map(const zoomed_setup &s)
{
    kept_column_map &k = kept_maps[next_kept_map++ % std::size(kept_maps)];
    k.made = true;
    k.x_start = s.x_start;
    k.x_step = s.x_step;
    k.side = video.side;
    copy_column_map(k, s);
}

}  // namespace zeb_video_draw
