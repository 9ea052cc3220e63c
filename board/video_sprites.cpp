// The sprite chip: at each sprite event it erases and swaps the double-buffered sprite
// pictures and walks the sprite_entry list in sprite RAM, drawing each command with zoom,
// flips, clipping, indirect colours and shadows into the buffer that is not shown. Every
// row band walks the whole list and draws only its own rows.
#include "board/row_workers.h"
#include "board/video_draw.h"

#include <algorithm>
#include <cstring>

namespace {

// What one walk keeps from command to command.
struct sprite_walk {
    int first_row, last_row;
    int last_column;                  // Ls
    int left, right, top, bottom;     // clip window, inclusive
    int ex_left, ex_right, ex_top, ex_bottom;  // exclusion window, inclusive
    int origin_x, origin_y;
    bool wide_clip;                   // Wf: a whole-arcade clip becomes the whole picture
};

inline uint16_t sprite_word_of(uint32_t entry, int word)
{
    return read16(zeb_board.sprite_ram + (entry & sprite_entry_mask) * sprite_entry_bytes + 2u * word);
}

// One drawn sprite, worked out from its command.
struct sprite_draw {
    int screen;
    uint32_t bank;
    bool bits8, from_sprite_ram, no_end_code, shadow, indirect;
    unsigned pixels_per_word, pen_bits, end_code;
    uint32_t row_words;
    uint16_t colour_bits;      // M
    uint16_t table[16];
    uint16_t transparent;      // T
    uint8_t plane;
    uint32_t step_x;           // 16.16
    int start_column, end_column, column_step;
    int first_n, last_n;       // the columns (counted from the start) inside the clip
    // the colour of each pen, or -1 where it is not drawn: at either end of a word (where the
    // end code is skipped) and in its middle (where pen 0 is skipped)
    int32_t edge_colour[256], middle_colour[256];
    uint16_t *buffer;          // the back buffer of the screen
    uint8_t *planes;           // its see-through plane, or null outside the extra-palette mode
};

inline uint32_t fetch_word(const sprite_draw &d, uint32_t address)
{
    if (d.from_sprite_ram) {
        const uint8_t *p = zeb_board.sprite_ram + 4u * (address & 0x7FFF);
        return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
               static_cast<uint32_t>(p[2]) << 8 | p[3];
    }
    return video.sprite_word((d.bank << 20) | (address & 0xFFFFF));
}

// The colour of pen value v, or -1 when it is not drawn.
inline int sprite_colour(const sprite_draw &d, unsigned v)
{
    if (d.indirect) {
        const uint16_t c = d.bits8 ? static_cast<uint16_t>(d.table[v >> 4] | (v & 0xF)) : d.table[v];
        return (c & d.transparent) == d.transparent ? -1 : c;
    }
    return v == 0 ? -1 : static_cast<int>(v | d.colour_bits);
}

// One source row as colours, source pixel by source pixel (-1 not drawn), and how many of its
// pixels the row shows before an end code ends it.
struct source_row {
    uint32_t address;
    int length;
    int last_n;  // the sprite's last column that still has a pixel of this row
    int32_t colours[63 * 8];
};

// Decodes the words of a source row that hold the pixels from `first` to `needed`; the words
// before them are read only for the end code that would end the row early. A pixel equal to
// its skip value (the end code at either end of a word, 0 in the middle; 0 everywhere without
// end codes) is not drawn; a word ending in the end code ends the row.
// Direct colours at 8 bits a pixel are worked out as they are decoded, v | M or -1 where v is
// the skip value, rather than from tables of 256 that a sprite would fill for a few rows.
inline int32_t direct_colour(unsigned v, unsigned skip, uint32_t colour_bits)
{
    return static_cast<int32_t>((v | colour_bits) | (0u - static_cast<uint32_t>(v == skip)));
}

template <bool bits8, bool direct>
void decode_row(const sprite_draw &d, uint32_t address, int first, int needed, source_row &row)
{
    constexpr unsigned ppw = bits8 ? 4 : 8, bits = bits8 ? 8 : 4, mask = (1u << bits) - 1;
    row.address = address;
    row.length = static_cast<int>(d.row_words * ppw);
    const uint32_t first_word = static_cast<uint32_t>(first) / ppw;
    const uint32_t last_word = std::min(d.row_words - 1, static_cast<uint32_t>(needed) / ppw);
    const unsigned edge_skip = d.no_end_code ? 0 : d.end_code;
    for (uint32_t k = 0; k <= last_word; k++) {
        const uint32_t word = fetch_word(d, address + k);
        if (k >= first_word) {
            int32_t *out = row.colours + k * ppw;
            if (direct) {
                out[0] = direct_colour(word >> (32 - bits), edge_skip, d.colour_bits);
                for (unsigned j = 1; j < ppw - 1; j++)
                    out[j] = direct_colour((word >> (32 - bits * (j + 1))) & mask, 0, d.colour_bits);
                out[ppw - 1] = direct_colour(word & mask, edge_skip, d.colour_bits);
            } else {
                out[0] = d.edge_colour[word >> (32 - bits)];
                for (unsigned j = 1; j < ppw - 1; j++)
                    out[j] = d.middle_colour[(word >> (32 - bits * (j + 1))) & mask];
                out[ppw - 1] = d.edge_colour[word & mask];
            }
        }
        if (!d.no_end_code && (word & mask) == d.end_code) {
            row.length = static_cast<int>((k + 1) * ppw);
            return;
        }
    }
}

// Column n of the sprite (counted from its start column) shows source pixel n x Sx >> 16:
// the 16.16 accumulator walk of the chip, one column after another. Transparent pixels keep
// what the buffer holds, without a branch.
template <bool shadow, bool planes, bool exclusion>
void put_row(const sprite_draw &d, const sprite_walk &w, int r, const source_row &row)
{
    uint16_t *line = d.buffer + static_cast<size_t>(r) * video_columns;
    uint8_t *plane_line = planes ? d.planes + static_cast<size_t>(r) * video_columns : nullptr;
    const int last = row.last_n;
    uint64_t position = static_cast<uint64_t>(d.first_n) * d.step_x;
    int c = d.start_column + d.first_n * d.column_step;
    for (int n = d.first_n; n <= last; n++, c += d.column_step, position += d.step_x) {
        const int32_t colour = row.colours[position >> 16];
        if (exclusion && c >= w.ex_left && c <= w.ex_right)
            continue;
        // all ones where the pixel is not drawn: the buffer keeps what it holds
        const uint32_t keep = static_cast<uint32_t>(colour >> 31);
        const uint16_t old = line[c];
        if (shadow) {
            line[c] = static_cast<uint16_t>((old & keep) | (old & 0x7FFF & ~keep));
        } else {
            line[c] = static_cast<uint16_t>((old & keep) | (static_cast<uint32_t>(colour) & ~keep));
            if (planes)
                plane_line[c] = static_cast<uint8_t>((plane_line[c] & keep) | (d.plane & ~keep));
        }
    }
}

void draw_sprite_row(const sprite_draw &d, const sprite_walk &w, int r, const source_row &row)
{
    const bool exclusion = r >= w.ex_top && r <= w.ex_bottom && w.ex_left <= w.ex_right;
    const bool planes = d.planes != nullptr;
    if (d.shadow)
        exclusion ? put_row<true, false, true>(d, w, r, row) : put_row<true, false, false>(d, w, r, row);
    else if (planes)
        exclusion ? put_row<false, true, true>(d, w, r, row) : put_row<false, true, false>(d, w, r, row);
    else
        exclusion ? put_row<false, false, true>(d, w, r, row) : put_row<false, false, false>(d, w, r, row);
}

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

// The destination rows of a sprite inside the clip rows (first > last when none): row i is
// start_row + i, or start_row - i when flipped.
struct sprite_rows {
    int start_row, first_i, last_i;
    bool flip_y;
};

sprite_rows rows_of(const sprite_walk &w, uint16_t w0, uint16_t w2, uint16_t w4)
{
    const int Hd = w2 & sprite_size_mask;
    int y = sext12(w4) + (w0 & sprite_add_origin_y ? w.origin_y : 0);
    switch (sprite_anchor_y(w0)) {
    case sprite_anchor_far: y -= Hd - 1; break;
    case sprite_anchor_near: break;
    default: y -= (Hd - 1) >> 1; break;
    }
    sprite_rows r;
    r.flip_y = w0 & sprite_flip_y;
    r.start_row = r.flip_y ? y + Hd - 1 : y;
    if (r.flip_y) {
        r.first_i = std::max(0, r.start_row - w.bottom);
        r.last_i = std::min(Hd - 1, r.start_row - w.top);
    } else {
        r.first_i = std::max(0, w.top - r.start_row);
        r.last_i = std::min(Hd - 1, w.bottom - r.start_row);
    }
    return r;
}

void draw_sprite(const sprite_walk &w, uint32_t entry)
{
    const uint16_t w0 = sprite_word_of(entry, 0), w2 = sprite_word_of(entry, 2), w4 = sprite_word_of(entry, 4);
    // Every band walks the whole list: a sprite wholly outside its rows is passed over first
    // (unless the observer wants every sprite reported, drawn or not).
    const sprite_rows rows = rows_of(w, w0, w2, w4);
    if (rows.first_i > rows.last_i && zeb_video_sprite_observer == nullptr)
        return;
    const uint16_t w1 = sprite_word_of(entry, 1), w3 = sprite_word_of(entry, 3), w5 = sprite_word_of(entry, 5),
                   w6 = sprite_word_of(entry, 6), w7 = sprite_word_of(entry, 7);
    sprite_draw d;  // (not zeroed: its colour tables are filled below when it is drawn)
    d.transparent = 0;
    const uint32_t banks = video.sprite_bank_count != 0 ? video.sprite_bank_count : 1;
    d.bank = sprite_bank(w3) % banks;
    d.screen = static_cast<int>(sprite_screen(w3));
    if (!(video.shown_screens >> d.screen & 1))
        return;
    d.bits8 = w0 & sprite_8bit;
    d.pixels_per_word = d.bits8 ? 4 : 8;
    d.pen_bits = d.bits8 ? 8 : 4;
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
    d.step_x = (static_cast<uint32_t>(P * d.pixels_per_word) << 16) / static_cast<uint32_t>(Wd);
    const uint32_t step_y = (Hs << 16) / static_cast<uint32_t>(Hd);

    const uint32_t address = (static_cast<uint32_t>(sprite_address_high(w2)) << 16) | w6;
    if (zeb_video_sprite_observer != nullptr && !d.from_sprite_ram)
        report_sprite(d, address, P, Hs);

    int x = sext12(w5) + video.sprite_side + (w0 & sprite_add_origin_x ? w.origin_x : 0);
    switch (sprite_anchor_x(w0)) {
    case sprite_anchor_far: x -= Wd - 1; break;
    case sprite_anchor_near: break;
    default: x -= (Wd - 1) >> 1; break;
    }

    // Columns: the end is cut to the clip edge it passes; the start is not cut.
    if (w0 & sprite_flip_x) {
        d.start_column = x + Wd - 1;
        d.column_step = -1;
        d.end_column = d.start_column - Wd;
        if (d.end_column < w.left - 1) {
            if (d.start_column < w.left)
                return;
            d.end_column = w.left - 1;
        }
    } else {
        d.start_column = x;
        d.column_step = 1;
        d.end_column = d.start_column + Wd;
        if (d.end_column > w.right + 1) {
            if (d.start_column > w.right)
                return;
            d.end_column = w.right + 1;
        }
    }

    // Rows: destination row i is start + i x step and reads source row floor(i x Sy / 0x10000),
    // so the rows outside the clip (and this band) are stepped over at once.
    const bool flip_y = rows.flip_y;
    const int start_row = rows.start_row, first_i = rows.first_i, last_i = rows.last_i;
    if (first_i > last_i)
        return;
    d.buffer = &video.sprites[d.screen][video.displayed_sprite_buffer ^ 1][0][0];
    d.planes = video.extra_palette ? &video.see_through[d.screen][video.displayed_sprite_buffer ^ 1][0][0] : nullptr;

    // The columns inside the clip; those outside it are stepped over.
    const int count = (d.end_column - d.start_column) * d.column_step;
    if (d.column_step > 0) {
        d.first_n = std::max(0, w.left - d.start_column);
        d.last_n = std::min(count - 1, w.right - d.start_column);
    } else {
        d.first_n = std::max(0, d.start_column - w.right);
        d.last_n = std::min(count - 1, d.start_column - w.left);
    }
    if (d.first_n > d.last_n)
        return;
    const int first = static_cast<int>(static_cast<uint64_t>(d.first_n) * d.step_x >> 16);
    const int needed = static_cast<int>(static_cast<uint64_t>(d.last_n) * d.step_x >> 16);
    const bool direct8 = d.bits8 && !d.indirect;
    const unsigned pens = direct8 ? 0 : d.bits8 ? 256 : 16;
    const unsigned edge_skip = d.no_end_code ? 0 : d.end_code;
    for (unsigned v = 0; v < pens; v++) {
        const int32_t colour = sprite_colour(d, v);
        d.edge_colour[v] = v == edge_skip ? -1 : colour;
        d.middle_colour[v] = v == 0 ? -1 : colour;
    }

    // Destination row i reads source row i x Sy >> 16 (the chip's vertical accumulator), so
    // the rows outside the clip and this band are stepped over at once; a source row shown on
    // several rows is decoded once.
    static thread_local source_row row;
    bool decoded = false;
    for (int i = first_i; i <= last_i; i++) {
        const int r = flip_y ? start_row - i : start_row + i;
        const uint64_t source = static_cast<uint64_t>(i) * step_y >> 16;
        const uint32_t at = static_cast<uint32_t>(address + P * source);
        if (!decoded || at != row.address) {
            if (direct8)
                decode_row<true, true>(d, at, first, needed, row);
            else if (d.bits8)
                decode_row<true, false>(d, at, first, needed, row);
            else
                decode_row<false, false>(d, at, first, needed, row);
            const uint64_t shown = ((static_cast<uint64_t>(row.length) << 16) - 1) / d.step_x;
            row.last_n = static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(d.last_n), shown));
            decoded = true;
        }
        draw_sprite_row(d, w, r, row);
    }
}

}  // namespace

void set_sprite_side()
{
    video.sprite_side = zeb_board.sprite_latched[sprite_control_wide] & 1 ? 0 : video.wide_side;
}

void draw_sprite_list(int first_entry, int first_row, int last_row)
{
    sprite_walk w;
    const bool wide = zeb_board.sprite_latched[sprite_control_wide] & 1;
    w.first_row = first_row;
    w.last_row = last_row;
    w.last_column = wide ? video_wide_mode_last_column : 319 + 2 * video.sprite_side;
    w.left = 0;
    w.right = w.last_column;
    w.top = first_row;
    w.bottom = last_row;
    w.ex_top = 0;
    w.ex_bottom = -1;
    w.ex_left = 0;
    w.ex_right = -1;
    w.origin_x = w.origin_y = 0;
    w.wide_clip = video.wide_side != 0 && !wide;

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
                w.top = std::max(first_row, sext12(w0));
                w.bottom = std::min(last_row, sext12(sprite_word_of(e, 1)));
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
            draw_sprite(w, e);
            e += (w0 & (sprite_indirect | sprite_table_follows)) == (sprite_indirect | sprite_table_follows) ? 3 : 1;
            break;
        }
    }
}

namespace {

// Blanks rows of both screens' sprite buffers at one index, and their see-through planes as the
// extra-palette mode asks (screen 1's when the mode is exactly 1, screen 2's when its bit 0 is set).
void erase_sprite_rows(int buffer, int first_row, int last_row)
{
    if (first_row > last_row)
        return;
    const size_t rows = static_cast<size_t>(last_row - first_row + 1);
    for (int s = 0; s < 2; s++)
        std::fill(video.sprites[s][buffer][first_row], video.sprites[s][buffer][first_row] + rows * video_columns,
                  sprite_pixel_none);
    if (video.extra_palette == 1)
        std::memset(video.see_through[0][buffer][first_row], 0, rows * video_columns);
    if (video.extra_palette & 1)
        std::memset(video.see_through[1][buffer][first_row], 0, rows * video_columns);
}

}  // namespace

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
        zeb_workers_rows(zeb_row_job<draw_sprite_list_rows>, &job, 0, video_rows - 1);
}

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
