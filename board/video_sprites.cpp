// The sprite chip: at each sprite event (board/video_sprite_jobs.cpp) it walks the sprite_entry
// list in sprite RAM, drawing each command with zoom, flips, clipping, indirect colours and
// shadows into the buffer that is not shown. A walk draws only the rows it is given; on the row
// workers the list is walked once into bins, and each band draws the binned sprites that reach
// its rows. This file holds the walk and the bins, one sprite's set-up from its command and the
// plain form of its rows; the faster forms (board/video_sprites.h) draw the same pixels.
#include "board/video_sprites.h"

#include "board/row_workers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace zeb_video_draw {

bool sprite_plain_loops = false;

namespace {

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

inline uint16_t sprite_word_of(const uint8_t *ram, uint32_t entry, int word)
{
    return read16(ram + (entry & sprite_entry_mask) * sprite_entry_bytes + 2u * word);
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

// The plain form: source row by source row decoded into its colours, then every column of the
// destination row written one by one.
template <bool bits8, decode_kind how, write_kind kind>
void draw_rows(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address, uint32_t step_y,
               source_row &row)
{
    const bool excluded_columns = d.ex_left <= d.ex_right;
    uint64_t source = static_cast<uint64_t>(rows.first_i) * step_y;
    const int row_step = rows.flip_y ? -1 : 1;
    int r = rows.start_row + rows.first_i * row_step;
    bool decoded = false;
    for (int i = rows.first_i; i <= rows.last_i; i++, r += row_step, source += step_y) {
        const uint32_t at = static_cast<uint32_t>(address + d.row_words * (source >> 16));
        if (!decoded || at != row.address) {
            decode_row<bits8, how>(d, at, row);
            decoded = true;
        }
        const bool exclusion = excluded_columns && r >= w.ex_top && r <= w.ex_bottom;
        put_row_plain<kind>(d, r, row, exclusion);
    }
}

}  // namespace

// (direct colours at 4 bits through the tables: they are filled for sixteen pens)
void draw_sprite_rows_plain(const sprite_draw &d, const sprite_walk &w, const sprite_rows &rows, uint32_t address,
                            uint32_t step_y, source_row &row)
{
    by_sprite_kind<decode_tables, decode_direct>(d, [&](auto bits8, auto how, auto kind) {
        draw_rows<bits8.value, how.value, kind.value>(d, w, rows, address, step_y, row);
    });
}

namespace {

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

[[gnu::always_inline]] inline sprite_rows rows_of(const sprite_walk &w, unsigned screen, uint16_t w0, uint16_t w2, uint16_t w4)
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
    const sprite_list_inputs &in = *w.in;
    const uint16_t w3 = sprite_word_of(in.ram, entry, 3);
    const unsigned screen = sprite_screen(w3);
    // A sprite of a screen the walk has no rows of, or wholly outside its rows, is passed over
    // first (unless the observer wants every sprite reported, drawn or not).
    const bool observed = in.observed;
    if (w.top[screen] > w.bottom[screen] && !observed)
        return;
    const uint16_t w0 = sprite_word_of(in.ram, entry, 0), w2 = sprite_word_of(in.ram, entry, 2), w4 = sprite_word_of(in.ram, entry, 4);
    const sprite_rows rows = rows_of(w, screen, w0, w2, w4);
    if (rows.first_i > rows.last_i && !observed)
        return;
    const uint16_t w1 = sprite_word_of(in.ram, entry, 1), w5 = sprite_word_of(in.ram, entry, 5), w6 = sprite_word_of(in.ram, entry, 6),
                   w7 = sprite_word_of(in.ram, entry, 7);
    sprite_draw d;  // (not zeroed: its colour tables are filled below when it is drawn)
    d.transparent = 0;
    d.bank = w.bank_of[sprite_bank(w3)];
    d.screen = static_cast<int>(screen);
    if (!(in.shown_screens >> d.screen & 1))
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
    const uint8_t *latched = in.latched;
    if (d.indirect) {
        const uint32_t table_entry = w0 & sprite_table_follows ? entry + 1 : (w7 & sprite_table_entry);
        const uint16_t top_bit = static_cast<uint16_t>((latched[sprite_control_pattern_column] & 1) << 15);
        for (int i = 0; i < 16; i++) {
            const uint16_t h = sprite_word_of(in.ram, table_entry + i / 8, i % 8);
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
    if (in.observed && !d.from_sprite_ram)
        report_sprite(d, address, P, Hs);

    int x = sext12(w5) + in.side + (w0 & sprite_add_origin_x ? w.origin_x : 0);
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
    d.ram = in.ram;
    d.buffer = &video.sprites[d.screen][in.buffer][0][0];
    d.planes = in.extra_palette ? &video.see_through[d.screen][in.buffer][0][0] : nullptr;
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
        draw_sprite_rows_shuffled(d, w, rows, address, step_y, row);
        return;
    }
    if (sse2) {
        draw_sprite_rows_sse2(d, w, rows, address, step_y, row);
        return;
    }
#endif
    draw_sprite_rows_plain(d, w, rows, address, step_y, row);
}

}  // namespace

void set_sprite_side()
{
    video.sprite_side = zeb_board.sprite_latched[sprite_control_wide] & 1 ? 0 : video.wide_side;
}

sprite_list_inputs sprite_inputs_now()
{
    sprite_list_inputs in;
    in.ram = zeb_board.sprite_ram;
    std::copy(std::begin(zeb_board.sprite_latched), std::end(zeb_board.sprite_latched), in.latched);
    in.buffer = video.displayed_sprite_buffer ^ 1;
    in.shown_screens = video.shown_screens;
    in.side = video.sprite_side;
    in.wide_side = video.wide_side;
    in.extra_palette = video.extra_palette;
    in.observed = zeb_video_sprite_observer != nullptr;
    return in;
}

namespace {

// A walk's state at the list's start, drawing rows first_row to last_row of both screens.
sprite_walk start_walk(const sprite_list_inputs &in, int first_row, int last_row)
{
    sprite_walk w;
    w.in = &in;
    const bool wide = in.latched[sprite_control_wide] & 1;
    for (int s = 0; s < 2; s++) {
        w.first_row[s] = w.top[s] = first_row;
        w.last_row[s] = w.bottom[s] = last_row;
    }
    w.last_column = wide ? video_wide_mode_last_column : 319 + 2 * in.side;
    w.left = 0;
    w.right = w.last_column;
    w.ex_top = 0;
    w.ex_bottom = -1;
    w.ex_left = 0;
    w.ex_right = -1;
    w.origin_x = w.origin_y = 0;
    w.wide_clip = in.wide_side != 0 && !wide;
    const uint32_t banks = video.sprite_bank_count != 0 ? video.sprite_bank_count : 1;
    for (uint32_t b = 0; b < 4; b++)
        w.bank_of[b] = static_cast<uint8_t>(b % banks);
    w.changes = 0;
    return w;
}

// Follows the list's commands from first_entry, calling draw(w, entry) for each draw command
// with the clip, exclusion and origin then in effect.
template <class Draw> void walk_commands(int first_entry, sprite_walk &w, Draw draw)
{
    uint32_t e = static_cast<uint32_t>(first_entry);
    const uint8_t *ram = w.in->ram;
    const int side = w.in->side;
    for (int n = 0; n < sprite_walk_limit; n++) {
        const uint16_t w0 = sprite_word_of(ram, e, 0);
        switch (sprite_command(w0)) {
        case sprite_command_end:
            return;
        case sprite_command_jump:
            if (w0 & sprite_jump_sets_origin) {
                w.origin_y = sext12(sprite_word_of(ram, e, 1));
                w.origin_x = sext12(sprite_word_of(ram, e, 2));
                w.changes++;
            }
            e = w0 & sprite_jump_target;
            break;
        case sprite_command_clip:
            if (w0 & sprite_set_clip) {
                const int left = sext12(sprite_word_of(ram, e, 2)), right = sext12(sprite_word_of(ram, e, 3));
                if (w.wide_clip && left <= 0 && right >= 319) {
                    w.left = 0;
                    w.right = w.last_column;
                } else {
                    w.left = std::max(0, left + side);
                    w.right = std::min(w.last_column, right + side);
                }
                const int top = sext12(w0), bottom = sext12(sprite_word_of(ram, e, 1));
                for (int s = 0; s < 2; s++) {
                    w.top[s] = std::max(w.first_row[s], top);
                    w.bottom[s] = std::min(w.last_row[s], bottom);
                }
            }
            if (w0 & sprite_set_exclusion) {
                w.ex_top = sext12(sprite_word_of(ram, e, 4));
                w.ex_bottom = sext12(sprite_word_of(ram, e, 5));
                w.ex_left = sext12(sprite_word_of(ram, e, 6)) + side;
                w.ex_right = sext12(sprite_word_of(ram, e, 7)) + side;
            }
            w.changes++;
            e++;
            break;
        default:
            draw(w, e);
            e += (w0 & (sprite_indirect | sprite_table_follows)) == (sprite_indirect | sprite_table_follows) ? 3 : 1;
            break;
        }
    }
}

}  // namespace

void draw_sprite_list(const sprite_list_inputs &in, int first_entry, int first_row, int last_row)
{
    sprite_walk w = start_walk(in, first_row, last_row);
    sprite_walk_memory memory;
    start_walk_memory(memory);
    walk_commands(first_entry, w, [&memory](const sprite_walk &at, uint32_t e) { draw_sprite(at, memory, e); });
}

void draw_sprite_list(int first_entry, int first_row, int last_row)
{
    draw_sprite_list(sprite_inputs_now(), first_entry, first_row, last_row);
}

void bin_sprite_list(const sprite_list_inputs &in, int first_entry, sprite_bins &bins)
{
    // (the walks kept in the bins read the bins' own copy of the inputs)
    bins.in = in;
    sprite_walk w = start_walk(bins.in, 0, video_rows - 1);
    const uint8_t *ram = bins.in.ram;
    int count = 0, states = 0;
    uint32_t state_changes = 0;
    walk_commands(first_entry, w, [&](const sprite_walk &at, uint32_t e) {
        // (the same tests draw_sprite makes first: a sprite that no band draws is left out)
        const unsigned screen = sprite_screen(sprite_word_of(ram, e, 3));
        if (at.top[screen] > at.bottom[screen] || !(bins.in.shown_screens >> screen & 1))
            return;
        const sprite_rows rows = rows_of(at, screen, sprite_word_of(ram, e, 0), sprite_word_of(ram, e, 2), sprite_word_of(ram, e, 4));
        if (rows.first_i > rows.last_i)
            return;
        if (states == 0 || at.changes != state_changes) {
            bins.walks[states++] = at;
            state_changes = at.changes;
        }
        sprite_bin &b = bins.bins[count++];
        b.entry = static_cast<uint16_t>(e & sprite_entry_mask);
        b.state = static_cast<uint16_t>(states - 1);
        const int step = rows.flip_y ? -1 : 1;
        const int a = rows.start_row + step * rows.first_i, z = rows.start_row + step * rows.last_i;
        b.first_row = static_cast<int16_t>(std::min(a, z));
        b.last_row = static_cast<int16_t>(std::max(a, z));
        // (release: the bins and their walks, to every band that sees the count)
        if (count % sprite_bins_handed_at_once == 0)
            bins.published.store(count, std::memory_order_release);
    });
    bins.published.store(count, std::memory_order_release);
    bins.walked.store(true, std::memory_order_release);
}

void draw_sprite_bins(const sprite_bins &bins, int first_row, int last_row)
{
    sprite_walk w;
    sprite_walk_memory memory;
    start_walk_memory(memory);
    int state = -1;
    for (int i = 0;;) {
        // (the flag first: once the walk is done, the count read after it is the last)
        const bool walked = bins.walked.load(std::memory_order_acquire);
        const int ready = bins.published.load(std::memory_order_acquire);
        if (i == ready) {
            if (walked)
                return;
            zeb_workers_pause();
            continue;
        }
        for (; i < ready; i++) {
            const sprite_bin &b = bins.bins[i];
            if (b.first_row > last_row || b.last_row < first_row)
                continue;
            if (b.state != state) {
                // the clip rows of the whole picture cut to the band's
                state = b.state;
                w = bins.walks[state];
                for (int s = 0; s < 2; s++) {
                    w.first_row[s] = first_row;
                    w.last_row[s] = last_row;
                    w.top[s] = std::max(w.top[s], first_row);
                    w.bottom[s] = std::min(w.bottom[s], last_row);
                }
            }
            draw_sprite(w, memory, b.entry);
        }
    }
}

}  // namespace zeb_video_draw
