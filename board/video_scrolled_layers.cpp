// Clip windows turned into per-row runs, and the scrolled tile layers 2 and 3 with line scroll
// and line select, drawn by rows on the row workers; and the walk that reports a tile layer's
// tiles to the tile observer.
#include "board/row_workers.h"
#include "board/video_layers.h"

#include <algorithm>
#include <cstring>

namespace zeb_video_draw {

// ---- clip windows ------------------------------------------------------------------------

namespace {

// Register edges are inclusive and the result is half-open, hence the added ones: rows 10 to 20
// become top 10, bottom 21. Under the global flip both axes are mirrored and the edges trade
// places, giving top 203, bottom 214.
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
        // A window spanning all 320 arcade columns is widened to take in the side columns as well;
        // a narrower one only shifts right by the side.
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

// Bit k is set when window k is selected and covers row y. A window whose top is not above its
// bottom covers no row and so never sets its bit.
unsigned rows_mask(const clip_window windows[clip_window_count], unsigned select, int y)
{
    unsigned m = 0;
    for (int k = 0; k < clip_window_count; k++)
        if ((select >> k & 1) && windows[k].top <= y && y < windows[k].bottom)
            m |= 1u << k;
    return m;
}


}  // namespace

// find_clip_runs rewrites the shared tables in video on every call, so a layer that draws later
// needs its own copy, taken before the next call.
void keep_clips(layer_clips &clips)
{
    std::memcpy(clips.run_of_row, video.clip_run_of_row, sizeof clips.run_of_row);
    std::memcpy(clips.runs, video.clip_runs, sizeof clips.runs);
}

// Insertion sort of window numbers; the windows themselves stay put, so mask bits still match
// them. Equal left edges keep number order.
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

// Writes the union of the masked windows as ascending boundaries between alternating outside and
// inside runs. Windows 10-50, 40-80 and 100-120 with first 0 and end 320 give 0, 10, 80, 100, 120,
// 320. The order must be by left edge, since each window is compared only with the last right
// edge. Five separate windows need 12 entries; an empty mask leaves just first and end.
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
        // The any test makes the first window open a pair even when its left edge equals first;
        // otherwise its right edge would overwrite the leading entry. Windows that merely touch
        // are joined.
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

// Fills video.clip_run_of_row with a list number for each row and video.clip_runs with the lists.
// The result is the state of a row's first run, 1 for drawn and 0 for skipped, and it flips at
// each boundary. List 0 is a single full-width run, so it means all drawn or nothing drawn
// depending on that state.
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
    // The list number is the window mask itself, so a row finds its list straight from rows_mask.
    // Rows outside every selected window get mask 0 and fall to list 0.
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
    // Each row gets a list of its own here. Its number is stored in a uint8_t, so clip_row_lists
    // plus 223 must not exceed 255.
    for (int y = 0; y < video_rows; y++) {
        clip_window row[clip_window_count];
        std::memcpy(row, windows, sizeof row);
        bool present[clip_window_count] = {true, true, true, true, true};
        for (int k = 2; k <= 3; k++) {
            // A window without its line clip bit keeps the columns from its registers.
            if (!(line_control & line_control_clip(k)) || !(select >> k & 1))
                continue;
            const uint32_t e = static_cast<uint32_t>(flip ? 223 - y : y);
            // Entries are two bytes: for window 3 on row 5 the left edge is at T + 0x20A and the
            // right edge at T + 0x60A. Both offsets are masked, so a table near the end of video
            // RAM wraps round.
            const uint32_t at = T + line_table_layer_step * (k - 2) + 2 * e;
            const uint16_t left_entry = read16(zeb_board.video_ram + (at & video_ram_mask));
            const uint16_t right_entry = read16(zeb_board.video_ram + ((at + line_table_vertical) & video_ram_mask));
            // 0xFFFF in either table removes the window from this row only.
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
            // merge_windows expects left before right, so a window left without columns is dropped
            // from the mask instead.
            if (w.left >= w.right)
                present[k] = false;
        }
        // The line tables replace only columns; the top and bottom registers still decide which
        // rows a window covers.
        unsigned m = rows_mask(row, select, y);
        for (int k = 2; k <= 3; k++)
            if (!present[k])
                m &= ~(1u << k);
        // The line's columns can change which window comes first, so the order is worked out again
        // for each row.
        int row_order[clip_window_count];
        sort_by_left(row, row_order);
        merge_windows(video.clip_runs[clip_row_lists + y], row, row_order, m, 0, L + 1);
        video.clip_run_of_row[y] = static_cast<uint8_t>(clip_row_lists + y);
    }
    return outside ? 1 : 0;
}

// ---- scrolled layers 2 and 3 ---------------------------------------------------------------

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

// Draws rows first_row to last_row inclusive. Each row's tiles are expanded into values at their
// source columns, then the drawn runs are copied out of it. The map is 1024 by 512 pixels and
// wraps both ways, so positions are unsigned and masked only at use.
void draw_scrolled_rows_sharing(scrolled_setup *s, int first_row, int last_row, shared_plans *shared)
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
        // Both line tables are indexed by the screen row, so the scroll must be read before line
        // select replaces r.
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
        // The row above may be copied only if this call handled it, hence y > first_row. Per-line
        // clipping gives every row a different list number, so no row is copied then.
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
            // Counts the tiles touched, including partial ones at both ends: p & 15 of 13 and 320
            // columns give 348 >> 4, or 21 tiles. The cap stops at the 64 tiles of a source row.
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

void draw_scrolled_rows(scrolled_setup *s, int first_row, int last_row) { draw_scrolled_rows_sharing(s, first_row, last_row, nullptr); }

// Valid for layers 2 and 3 only, as the line control shifts and the table offset use n - 2.
void prepare_scrolled(int n, scrolled_setup &s)
{
    const uint16_t line_control = video_register(video_line_control);
    // Line clipping reads its edges from the same table addresses as line scroll and line select,
    // so it turns both off for this layer.
    const bool line_clip = line_control & line_control_clip(n);
    s.destination = &video.layers[mix_id_tile_0 + n];
    s.line_scroll = (line_control & line_control_scroll(n)) && !line_clip;
    s.line_select = (line_control & line_control_select(n)) && !line_clip;
    // Counted in halfwords, not bytes: line control 0x8000 and layer 3 give 0x8100, which is byte
    // offset 0x10200.
    s.table_base = (line_control & line_control_base) + 0x100u * (n - 2);
    // May go below zero and wrap; the later 0x3FF mask still gives the right column, for example 0
    // - 0x10 becomes 0x3F0.
    s.x_start = (video_register(tile_scroll_x(n)) & 0x3FFu) - (video_register(tile_centre_x(n)) & 0x1FFu);
    s.y_scroll = video_register(tile_scroll_y(n)) & 0x1FF;
    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
    s.pages[0] = top & tile_page_mask;
    s.pages[1] = (top >> 8) & tile_page_mask;
    s.pages[2] = bottom & tile_page_mask;
    s.pages[3] = (bottom >> 8) & tile_page_mask;
    s.bank = tile_layer_bank(zeb_board.tile_banks, n);
    // Must come directly before keep_clips, which copies the tables this call has just filled.
    s.first_state = layer_clip_runs(n);
    keep_clips(s.clips);
    layer_flips(n, s.flip_x, s.flip_y);
}

void draw_scrolled(int n)
{
    // One static setup serves every call, so two calls must not overlap.
    static scrolled_setup s;
    prepare_scrolled(n, s);
    zeb_workers_rows_by_cost(zeb_row_job<draw_scrolled_rows>, &s, 0, video_rows - 1,
                             clip_run_costs(s.clips, s.first_state, scrolled_column_cost));
}

// ---- tile observer -----------------------------------------------------------------------

void observe_tilemap(int n)
{
    if (zeb_video_tile_observer == nullptr)
        return;
    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
    const uint32_t pages[4] = {top & tile_page_mask, (top >> 8) & tile_page_mask, bottom & tile_page_mask,
                               (bottom >> 8) & tile_page_mask};
    const uint32_t bank = tile_layer_bank(zeb_board.tile_banks, n);
    // The four slots may name the same page; each distinct page is reported once, so 5, 5, 7, 5
    // reports pages 5 and 7.
    for (int p = 0; p < 4; p++) {
        bool seen = false;
        for (int q = 0; q < p; q++)
            seen |= pages[q] == pages[p];
        if (seen)
            continue;
        // Reports all 512 cells of the page, on screen or not. Shifting the page by 9 gives a
        // halfword index, equal to 0x400 bytes a page.
        for (uint32_t i = 0; i < 512; i++) {
            const uint16_t cell = video_halfword((pages[p] << 9) | i);
            zeb_video_tile_observer(n, tile_index(cell, bank), (cell >> 4) & 0x1FF);
        }
    }
}

}  // namespace zeb_video_draw
