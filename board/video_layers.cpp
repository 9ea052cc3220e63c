// The zoomed tile layers 0 and 1 (with independent zoom about a centre point), the fixed text
// layer, the bitmap layer and the background, each drawn into its layer buffer by rows on the
// row workers; the mixer combines the buffers.
#include "board/row_workers.h"
#include "board/video_layers.h"

#include <algorithm>
#include <cstring>

namespace zeb_video_draw {

// ---- zoomed layers 0 and 1 -----------------------------------------------------------------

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

void draw_zoomed_rows_sharing(zoomed_setup *s, int first_row, int last_row, shared_plans *shared)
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

void draw_zoomed_rows(zoomed_setup *s, int first_row, int last_row) { draw_zoomed_rows_sharing(s, first_row, last_row, nullptr); }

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
    if (take_kept_column_map(s))
        return;
    uint32_t u = static_cast<uint32_t>(-video.side) * s.x_step + s.x_start;
    for (int x = 0; x < video_columns; x++, u += s.x_step)
        s.source_column[x] = static_cast<uint16_t>((u >> 20) & 0x3FF);
    make_column_groups(s);
    keep_column_map(s);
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

}  // namespace zeb_video_draw
