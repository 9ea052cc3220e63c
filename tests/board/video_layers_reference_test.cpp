// The layers' row drawing against a pixel-at-a-time reference: random video RAM, registers,
// tiles and clip windows, every picture width, and each layer's rows compared whole. The row
// functions work tiles and cells a row at a time; the reference walks the source one pixel
// at a time from the same set-ups.
#include "video_fixture.h"

#include "board/cpu_features.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct random_bits {
    uint32_t seed;
    uint32_t next(uint32_t n)
    {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % n;
    }
    bool chance(uint32_t in) { return next(in) == 0; }
};

// Random tiles with transparent pens, some tile numbers without a tileset entry, and a count
// that is no power of two, so that tile numbers past it wrap.
struct random_graphics {
    static constexpr uint32_t count = 1000;
    std::vector<uint8_t> pens;
    std::vector<const uint8_t *> tiles;
    graphics_source source;

    explicit random_graphics(random_bits &bits) : pens(64 * 256), tiles(count)
    {
        for (uint8_t &p : pens)
            p = bits.chance(4) ? 0 : static_cast<uint8_t>(1 + bits.next(15));
        for (uint32_t t = 0; t < count; t++)
            tiles[t] = t % 29 == 5 ? nullptr : &pens[(t % 64) * 256];
        source = {tiles.data(), count, video_graphics::sprite_word_of, 4, nullptr};
    }
};

// The picture widths: the arcade's, the wide mode's and two sides.
struct geometry {
    int last_column, side;
};
constexpr geometry geometries[] = {{319, 0}, {415, 0}, {319 + 2 * 48, 48}, {319 + 2 * 108, 108}};

// Whether column x of row y is drawn by these clip runs. A window whose left edge is right of
// its right edge makes a list that steps back; the runs are taken in order, the last run over
// a column deciding.
bool drawn(const layer_clips &clips, uint8_t state, int y, int x)
{
    const uint16_t *list = clips.runs[clips.run_of_row[y]];
    bool d = false;
    for (int i = 1; i < clip_run_length; i++, state ^= 1) {
        if (list[i - 1] <= x && x < list[i])
            d = state != 0;
        if (list[i] > video.last_column)
            break;
    }
    return d;
}

// The layer value of source column u (0-1023) and row v (0-511) of a page set, a pixel at a time.
uint16_t source_pixel(const uint32_t pages[4], uint32_t bank, uint32_t u, uint32_t v)
{
    const uint32_t page = pages[(v >> 8 & 1) * 2 + (u >> 9 & 1)];
    const uint16_t cell = video_halfword(page << 9 | (v >> 4 & 15) << 5 | (u >> 4 & 31));
    const uint8_t *pens = video.tile_pens[tile_index(cell, bank) % video.tile_count];
    if (pens == nullptr)
        return 0;
    const uint32_t r = cell & tile_cell_flip_y ? 15 - (v & 15) : v & 15;
    const uint32_t c = cell & tile_cell_flip_x ? 15 - (u & 15) : u & 15;
    const uint16_t pen = pens[r * 16 + c];
    return pen != 0 ? static_cast<uint16_t>((cell & tile_cell_colour) | pen) : 0;
}

uint16_t zoomed_pixel(const zoomed_setup &s, int y, int x)
{
    const uint32_t u = static_cast<uint32_t>(x - video.side) * s.x_step + s.x_start;
    const uint32_t v = static_cast<uint32_t>(y) * s.y_step + s.y_start;
    return source_pixel(s.pages, s.bank, u >> 20 & 0x3FF, v >> 20 & 0x1FF);
}

uint16_t scrolled_pixel(const scrolled_setup &s, int y, int x)
{
    const int L = video.last_column, S = video.side;
    uint32_t r = static_cast<uint32_t>(s.flip_y ? 223 - y : y);
    uint32_t origin = s.x_start + static_cast<uint32_t>(s.flip_x ? L - 2 * S : 0);
    if (s.line_scroll)
        origin += video_halfword(s.table_base + r) & 0x3FF;
    if (s.line_select)
        r = read16(zeb_board.video_ram + ((2 * (s.table_base + r) + line_table_vertical) & 0x1FFFE));
    const uint32_t u = s.flip_x ? origin + static_cast<uint32_t>(S - x) : origin + static_cast<uint32_t>(x - S);
    return source_pixel(s.pages, s.bank, u & 0x3FF, (r + s.y_scroll) & 0x1FF);
}

uint16_t bitmap_pixel(const bitmap_setup &s, int y, int x)
{
    const uint32_t u = static_cast<uint32_t>(x - video.side) + s.scroll_x, w = static_cast<uint32_t>(y) + s.scroll_y;
    uint32_t pen;
    if (s.bits8) {
        pen = zeb_board.video_ram[(u & 0x1FF) | (w & 0xFF) << 9];
    } else {
        const uint16_t h = video_halfword((u >> 2 & 0x7F) | (w & 0x1FF) << 7);
        pen = h >> (4 * (u & 3)) & 0xF;
    }
    return pen != 0 ? static_cast<uint16_t>(pen + s.colour_base) : 0;
}

// The text layer's value at column x of row y: clear outside the arcade picture's columns.
uint16_t text_pixel(bool flip, int y, int x)
{
    const int L = video.last_column, S = video.side;
    const int from = S, to = S != 0 ? std::min(L, S + video_arcade_columns - 1) : L;
    if (x < from || x > to)
        return 0;
    const uint16_t control = video_register(video_text_control);
    const uint32_t t = static_cast<uint32_t>(flip ? 255 - y : y);
    const uint32_t a = static_cast<uint32_t>(flip ? 511 - (x - from) : x - from);
    const uint16_t cell = video_halfword(static_cast<uint32_t>(control & 0x1F0) << 7 | (t >> 3) << 6 | a >> 3);
    const uint32_t character = (cell & text_cell_character) | static_cast<uint32_t>(control & 7) << 9;
    const uint8_t byte = zeb_board.video_ram[(character << 5 | (t & 7) << 2 | (a & 7) >> 1) & video_ram_mask];
    const uint16_t pen = a & 1 ? byte & 15 : byte >> 4;
    return pen != 0 ? static_cast<uint16_t>(text_cell_colour(cell) | pen) : 0;
}

// The zoomed gather's forms this processor can run: by byte shuffles a group or two groups a
// register where it has them, and the value-by-value one (SSE2 or plain, as built) always.
struct gather_form {
    const char *name;
    cpu_features cpu;
};
std::vector<gather_form> gather_forms()
{
    const cpu_features has = cpu_features_detected();
    std::vector<gather_form> forms = {{"value by value", {false, false}}};
    if (has.ssse3)
        forms.push_back({"byte shuffles", {true, false}});
    if (has.ssse3 && has.avx2)
        forms.push_back({"256-bit byte shuffles", {true, true}});
    return forms;
}

// Lowers what the video's loops may use for as long as it lives.
struct lowered_cpu {
    cpu_features saved = video_cpu;
    explicit lowered_cpu(cpu_features cpu)
    {
        video_cpu.ssse3 = cpu.ssse3 && saved.ssse3;
        video_cpu.avx2 = cpu.avx2 && saved.avx2;
    }
    ~lowered_cpu() { video_cpu = saved; }
    lowered_cpu(const lowered_cpu &) = delete;
    lowered_cpu &operator=(const lowered_cpu &) = delete;
};

struct layers_reference : video_fixture {
    static constexpr uint16_t unwritten = 0xDEAD;

    static void scribble(layer_buffer &buffer)
    {
        for (auto &row : buffer.pixels)
            std::fill(std::begin(row), std::end(row), unwritten);
        std::fill(std::begin(buffer.row_empty), std::end(buffer.row_empty), uint8_t{2});
    }

    // Draws the rows of a set-up in two bands, as two workers would.
    template <class Setup> static void draw_in_bands(void (*rows)(Setup *, int, int), Setup *s, int split)
    {
        rows(s, 0, split - 1);
        rows(s, split, video_rows - 1);
    }

    // Compares a drawn buffer with the reference, clipped as the set-up says; one failure a
    // row at most.
    template <class Pixel>
    static void expect_layer(const layer_buffer &buffer, const layer_clips *clips, uint8_t state, Pixel pixel)
    {
        for (int y = 0; y < video_rows; y++) {
            bool blank = true, fine = true;
            for (int x = 0; x <= video.last_column && fine; x++) {
                const uint16_t want = clips == nullptr || drawn(*clips, state, y, x) ? pixel(y, x) : 0;
                blank &= want == 0;
                if (buffer.pixels[y][x] != want) {
                    ADD_FAILURE() << "row " << y << " column " << x << ": " << buffer.pixels[y][x] << " not " << want;
                    fine = false;
                }
            }
            if (fine && clips != nullptr) {
                EXPECT_EQ(buffer.row_empty[y], blank ? 1 : 0) << "row " << y;
            }
        }
    }

    // Random video RAM (tile pages, line tables, bitmap, text) and layer registers.
    static void randomise(random_bits &bits)
    {
        for (uint32_t i = 0; i < zeb_video_ram_size - 0x100; i++)
            zeb_board.video_ram[i] = static_cast<uint8_t>(bits.next(256));
        // or in runs of one halfword, as the blank and filled areas of a map are (tile and
        // text cells equal to the one before), or of a few halfwords mixed, as a pattern of a
        // few tiles is (cells seen before in the row, some sharing a hash slot)
        const uint32_t kind = bits.next(3);
        uint16_t few[6];
        for (uint16_t &f : few)
            f = static_cast<uint16_t>(bits.next(0x10000));
        few[1] = static_cast<uint16_t>(few[0] ^ 0x0041);  // the same hash slot as few[0]
        for (uint32_t i = 2; kind != 0 && i < zeb_video_ram_size - 0x100; i += 2) {
            if (kind == 1 && !bits.chance(6))
                write16(zeb_board.video_ram + i, read16(zeb_board.video_ram + i - 2));
            else if (kind == 2)
                write16(zeb_board.video_ram + i, few[bits.next(6)]);
        }
        static constexpr uint16_t zooms[] = {0x200, 0x080, 0x000, 0x081, 0x1FF, 0x201, 0x400, 0xFFF, 0x280, 0x180};
        const auto zoom = [&] { return bits.chance(2) ? zooms[bits.next(10)] : static_cast<uint16_t>(bits.next(0x1000)); };
        for (int n = 0; n < 4; n++) {
            if (n < 2) {
                reg(tile_zoom_x(n), zoom());
                reg(tile_zoom_y(n), zoom());
                reg(tile_scroll_x_fraction(n), static_cast<uint16_t>(bits.next(0x10000)));
                reg(tile_scroll_y_fraction(n), static_cast<uint16_t>(bits.next(0x10000)));
            }
            reg(tile_centre_x(n), static_cast<uint16_t>(bits.next(0x400)));
            reg(tile_centre_y(n), static_cast<uint16_t>(bits.next(0x400)));
            reg(tile_scroll_x(n), static_cast<uint16_t>(bits.next(0x10000)));
            reg(tile_scroll_y(n), static_cast<uint16_t>(bits.next(0x10000)));
            reg(tile_pages_top(n), static_cast<uint16_t>(bits.next(0x10000)));
            reg(tile_pages_bottom(n), static_cast<uint16_t>(bits.next(0x10000)));
        }
        for (int k = 0; k < clip_window_count; k++) {
            reg(clip_window_left(k), static_cast<uint16_t>(bits.next(0x200)));
            reg(clip_window_right(k), static_cast<uint16_t>(bits.chance(3) ? 319 : bits.next(0x200)));
            reg(clip_window_top(k), static_cast<uint16_t>(bits.next(0x100)));
            reg(clip_window_bottom(k), static_cast<uint16_t>(bits.next(0x100)));
        }
        reg(video_control, static_cast<uint16_t>(bits.next(0x10000) & ~video_control_wide));
        reg(video_layer_enable, static_cast<uint16_t>(bits.chance(4) ? 0 : bits.next(0x10000)));
        reg(video_clip_select, static_cast<uint16_t>(bits.next(0x10000)));
        // line tables somewhere, some entries of 0xFFFF for the per-line windows
        reg(video_line_control, static_cast<uint16_t>(bits.next(0x10000) & (bits.chance(2) ? 0xFC0F : 0xFC3F)));
        const uint32_t tables = line_table_base(video_register(video_line_control));
        for (uint32_t e = 0; e < 0x800; e += 2)
            if (bits.chance(8))
                vram16((tables + e) & 0x1FEFE, 0xFFFF);
        // or tables that repeat rows: each scroll and select entry twice or more
        if (bits.chance(2))
            for (uint32_t e = 0, span = 2 + bits.next(3); e < 0x400; e += 2) {
                const uint16_t scroll = static_cast<uint16_t>((e / 2 / span) * 3), select = static_cast<uint16_t>(e / 2 / span);
                vram16((tables + e) & 0x1FFFE, scroll);
                vram16((tables + 0x400 + e) & 0x1FFFE, select);
            }
        reg(video_text_control, static_cast<uint16_t>(bits.next(0x10000)));
        reg(bitmap_scroll_x, static_cast<uint16_t>(bits.next(0x10000)));
        reg(bitmap_scroll_y, static_cast<uint16_t>(bits.next(0x10000)));
        reg(bitmap_colour, static_cast<uint16_t>(bits.next(0x10000)));
        zeb_board.tile_banks = static_cast<uint8_t>(bits.next(256));
    }

    // randomise, then the width and side of g.
    static void randomise(random_bits &bits, const geometry &g)
    {
        randomise(bits);
        video.last_column = g.last_column;
        video.side = g.side;
    }
};

layer_buffer drawn_zoomed;
zoomed_setup zoomed, zoomed_before;
scrolled_setup scrolled;
bitmap_setup bitmap;

// The zoomed layer drawn in two bands split at `split` in every gather form, each against the
// walk.
void expect_zoomed_in_every_form(int split)
{
    using f = layers_reference;
    for (const gather_form form : gather_forms()) {
        SCOPED_TRACE(form.name);
        const lowered_cpu lowered(form.cpu);
        f::scribble(drawn_zoomed);
        f::draw_in_bands(draw_zoomed_rows, &zoomed, split);
        f::expect_layer(drawn_zoomed, &zoomed.clips, zoomed.first_state, [](int y, int x) { return zoomed_pixel(zoomed, y, x); });
    }
}

}  // namespace

TEST_F(layers_reference, every_layer_row_matches_the_pixel_at_a_time_walk)
{
    random_bits bits{20261219};
    random_graphics tiles(bits);
    zeb_video_init_graphics(&tiles.source);
    for (int trial = 0; trial < 48; trial++) {
        const geometry g = geometries[trial % 4];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", last column " + std::to_string(g.last_column));
        randomise(bits, g);
        const int split = 1 + static_cast<int>(bits.next(video_rows - 1));

        for (int n = 0; n < 2; n++) {
            SCOPED_TRACE("zoomed layer " + std::to_string(n));
            uint32_t pages[4];
            for (uint32_t &p : pages)
                p = bits.next(128);
            prepare_zoomed(n, pages, static_cast<int>(bits.next(4)), &drawn_zoomed, zoomed);
            expect_zoomed_in_every_form(split);
        }
        for (int n = 2; n < 4; n++) {
            SCOPED_TRACE("scrolled layer " + std::to_string(n));
            prepare_scrolled(n, scrolled);
            scribble(*scrolled.destination);
            draw_in_bands(draw_scrolled_rows, &scrolled, split);
            expect_layer(*scrolled.destination, &scrolled.clips, scrolled.first_state,
                         [](int y, int x) { return scrolled_pixel(scrolled, y, x); });
        }
        {
            SCOPED_TRACE("bitmap");
            prepare_bitmap(bitmap);
            scribble(video.layers[mix_id_bitmap]);
            draw_in_bands(draw_bitmap_rows, &bitmap, split);
            expect_layer(video.layers[mix_id_bitmap], &bitmap.clips, bitmap.first_state,
                         [](int y, int x) { return bitmap_pixel(bitmap, y, x); });
        }
        for (bool flip : {false, true}) {
            SCOPED_TRACE(flip ? "text flipped" : "text");
            scribble(video.layers[mix_id_text]);
            draw_in_bands(draw_text_rows, &flip, split);
            expect_layer(video.layers[mix_id_text], nullptr, 1, [flip](int y, int x) { return text_pixel(flip, y, x); });
        }
    }
}

TEST_F(layers_reference, the_sixteen_values_of_a_tile_row_match_the_plain_loop)
{
    random_bits bits{7};
    for (int trial = 0; trial < 2000; trial++) {
        uint8_t pens[16];
        for (uint8_t &p : pens)
            p = bits.chance(3) ? 0 : static_cast<uint8_t>(bits.next(256));
        const uint16_t colour = static_cast<uint16_t>(bits.next(0x10000));
        for (bool reverse : {false, true}) {
            uint16_t fast[16], plain[16];
            tile_row_values(fast, pens, colour, reverse);
            tile_row_values_plain(plain, pens, colour, reverse);
            for (int i = 0; i < 16; i++)
                ASSERT_EQ(fast[i], plain[i]) << "trial " << trial << " column " << i << (reverse ? " reversed" : "");
        }
    }
}

TEST_F(layers_reference, the_eight_values_of_a_text_cell_match_the_plain_loop)
{
    random_bits bits{11};
    for (int trial = 0; trial < 2000; trial++) {
        const uint32_t pattern = bits.next(0x10000) << 16 | bits.next(0x10000);
        const uint16_t colour = static_cast<uint16_t>(bits.next(0x10000) & 0xFFF0);
        for (bool reverse : {false, true}) {
            uint16_t fast[8], plain[8];
            text_cell_values(fast, pattern, colour, reverse);
            text_cell_values_plain(plain, pattern, colour, reverse);
            for (int i = 0; i < 8; i++)
                ASSERT_EQ(fast[i], plain[i]) << "trial " << trial << " column " << i << (reverse ? " reversed" : "");
        }
    }
}

TEST_F(layers_reference, a_gather_through_a_column_map_matches_the_plain_loop)
{
    random_bits bits{5};
    uint16_t values[1024], column[video_columns];
    for (uint16_t &v : values)
        v = static_cast<uint16_t>(bits.next(0x10000));
    for (int trial = 0; trial < 200; trial++) {
        for (uint16_t &c : column)
            c = static_cast<uint16_t>(bits.next(1024));
        // every start and length near the register width, and whole rows
        const int a = static_cast<int>(bits.next(20)), b = trial % 2 ? video_columns : a + static_cast<int>(bits.next(20));
        uint16_t fast[video_columns + 1] = {}, plain[video_columns + 1] = {};
        gather_values(fast, values, column, a, b);
        gather_values_plain(plain, values, column, a, b);
        for (int x = 0; x <= video_columns; x++)
            ASSERT_EQ(fast[x], plain[x]) << "trial " << trial << " column " << x;
    }
}

// Zooms from strong enlargement to strong shrinking, either way round, at every picture width
// (one not a whole number of groups of eight): each form of the zoomed gather draws what the
// pixel-at-a-time walk does, and between them the zooms reach every kind of group of eight.
TEST_F(layers_reference, zoomed_rows_match_the_walk_at_every_zoom_in_every_gather_form)
{
    random_bits bits{20261220};
    random_graphics tiles(bits);
    zeb_video_init_graphics(&tiles.source);
    static constexpr uint16_t zooms[] = {0xFFF, 0x800, 0x400, 0x281, 0x201, 0x200, 0x1FF, 0x180,
                                         0x140, 0x100, 0x0F0, 0x0EF, 0x0C0, 0x0A0, 0x080, 0x000};
    static constexpr geometry widths[] = {{319, 0}, {415, 0}, {319 + 2 * 108, 108}, {319 + 2 * 3, 3}};
    int kinds_seen[3] = {};
    for (int trial = 0; trial < 64; trial++) {
        const uint16_t zoom = zooms[trial % 16];
        const geometry g = widths[trial / 16];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", zoom " + std::to_string(zoom) + ", last column " +
                     std::to_string(g.last_column));
        randomise(bits, g);
        reg(tile_zoom_x(0), zoom);
        // half the trials mirrored; a clip window or none
        reg(video_control, static_cast<uint16_t>(video_control_own_zoom_y | (trial % 2 ? video_control_global_flip : 0)));
        reg(video_layer_enable, static_cast<uint16_t>(trial % 3 == 0 ? layer_enable_tile_clip_on(0) : 0));
        uint32_t pages[4];
        for (uint32_t &p : pages)
            p = bits.next(128);
        prepare_zoomed(0, pages, static_cast<int>(bits.next(4)), &drawn_zoomed, zoomed);
        for (int k = 0; k < video_columns / 8; k++)
            if (8 * k + 8 <= video.last_column + 1)
                kinds_seen[zoomed.group_kind[k]]++;
        const int split = 1 + static_cast<int>(bits.next(video_rows - 1));
        expect_zoomed_in_every_form(split);
    }
    EXPECT_GT(kinds_seen[group_in_eight], 0);
    EXPECT_GT(kinds_seen[group_in_sixteen], 0);
    EXPECT_GT(kinds_seen[group_gathered], 0);
}

// Rows of one tile row read the same cells, so the tiles' work is planned on the first and
// followed on the rest; maps whose rows repeat a pattern of one to seven cells (random flips
// and colours, some past the tile count) give plans of long steps copied from that far back.
// Zoomed and scrolled layers, mirrored or not, at every width must still match the walk.
TEST_F(layers_reference, maps_of_repeating_patterns_match_the_walk)
{
    random_bits bits{77};
    random_graphics tiles(bits);
    zeb_video_init_graphics(&tiles.source);
    static constexpr unsigned periods[] = {1, 2, 3, 4, 5, 7};
    for (int trial = 0; trial < 48; trial++) {
        const unsigned period = periods[trial % 6];
        const geometry g = geometries[trial / 6 % 4];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", period " + std::to_string(period) + ", last column " +
                     std::to_string(g.last_column));
        randomise(bits, g);
        for (uint32_t page = 0; page < 4; page++)
            for (uint32_t row = 0; row < 16; row++) {
                uint16_t pattern[8];
                for (uint16_t &c : pattern)
                    c = static_cast<uint16_t>(bits.next(0x10000));
                // now and then a row starts elsewhere in its pattern, or breaks it once
                const uint32_t shift = bits.next(period), broken = bits.chance(4) ? bits.next(32) : 32;
                for (uint32_t column = 0; column < 32; column++)
                    cell(page, row, column, column == broken ? static_cast<uint16_t>(bits.next(0x10000)) : pattern[(column + shift) % period]);
            }
        reg(video_control, static_cast<uint16_t>(video_control_own_zoom_y | (trial / 24 ? video_control_global_flip : 0)));
        reg(video_line_control, 0);
        reg(tile_zoom_x(0), static_cast<uint16_t>(0x100 + bits.next(0x300)));
        reg(tile_zoom_y(0), static_cast<uint16_t>(0x200 + bits.next(0xE00)));  // rows of one tile row together
        reg(tile_pages_top(2), 0x0100);
        reg(tile_pages_bottom(2), 0x0302);
        const uint32_t pages[4] = {0, 1, 2, 3};
        const int split = 1 + static_cast<int>(bits.next(video_rows - 1));
        prepare_zoomed(0, pages, static_cast<int>(bits.next(4)), &drawn_zoomed, zoomed);
        expect_zoomed_in_every_form(split);
        SCOPED_TRACE("scrolled layer 2");
        prepare_scrolled(2, scrolled);
        // (the plans followed with the tiles' copies 128 or 256 bits at a time)
        for (const gather_form form : gather_forms()) {
            SCOPED_TRACE(form.name);
            const lowered_cpu lowered(form.cpu);
            scribble(*scrolled.destination);
            draw_in_bands(draw_scrolled_rows, &scrolled, split);
            expect_layer(*scrolled.destination, &scrolled.clips, scrolled.first_state,
                         [](int y, int x) { return scrolled_pixel(scrolled, y, x); });
        }
    }
}

// Tiles whose pixel rows come in bands of alike rows, so that a row often fetches the very
// values the row before it fetched: a zoomed row then copies the row above where the two
// share their clip runs. Each is drawn over what another layer's set-up drew there, not over
// a scribbled buffer, so that the rows above hold what another zoom gave until they are drawn.
// Every form must match the walk, and the trials must give rows that are alike although they
// read another source row.
TEST_F(layers_reference, rows_that_fetch_the_values_of_the_row_before_match_the_walk)
{
    random_bits bits{4242};
    random_graphics tiles(bits);
    for (size_t t = 0; t < tiles.pens.size() / 256; t++)
        for (size_t r = 1; r < 16; r++)
            if (!bits.chance(3))
                std::copy_n(&tiles.pens[256 * t + 16 * (r - 1)], 16, &tiles.pens[256 * t + 16 * r]);
    zeb_video_init_graphics(&tiles.source);
    static constexpr uint16_t zooms_y[] = {0x800, 0x400, 0x280, 0x201, 0x200, 0x1C0, 0x180, 0x100};
    int alike_rows = 0;
    for (int trial = 0; trial < 32; trial++) {
        const geometry g = geometries[trial % 4];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", last column " + std::to_string(g.last_column));
        randomise(bits, g);
        reg(video_control, static_cast<uint16_t>(video_control_own_zoom_y | (trial % 2 ? video_control_global_flip : 0)));
        reg(tile_zoom_y(0), zooms_y[trial % 8]);
        uint32_t pages[4], pages_before[4];
        for (int k = 0; k < 4; k++) {
            pages[k] = bits.next(128);
            pages_before[k] = bits.next(128);
        }
        prepare_zoomed(1, pages_before, static_cast<int>(bits.next(4)), &drawn_zoomed, zoomed_before);
        prepare_zoomed(0, pages, static_cast<int>(bits.next(4)), &drawn_zoomed, zoomed);
        for (int y = 1; y < video_rows; y++) {
            const uint32_t v = static_cast<uint32_t>(y) * zoomed.y_step + zoomed.y_start;
            if (zoomed.clips.run_of_row[y] != zoomed.clips.run_of_row[y - 1] || ((v ^ (v - zoomed.y_step)) >> 20 & 0x1FF) == 0)
                continue;
            bool alike = true;
            for (int x = 0; x <= video.last_column && alike; x++)
                alike = zoomed_pixel(zoomed, y, x) == zoomed_pixel(zoomed, y - 1, x);
            alike_rows += alike;
        }
        const int split = 1 + static_cast<int>(bits.next(video_rows - 1));
        for (const gather_form form : gather_forms()) {
            SCOPED_TRACE(form.name);
            const lowered_cpu lowered(form.cpu);
            scribble(drawn_zoomed);
            draw_zoomed_rows(&zoomed_before, 0, video_rows - 1);
            draw_in_bands(draw_zoomed_rows, &zoomed, split);
            expect_layer(drawn_zoomed, &zoomed.clips, zoomed.first_state, [](int y, int x) { return zoomed_pixel(zoomed, y, x); });
        }
    }
    EXPECT_GT(alike_rows, 100);
}

// The zoomed gather over any stretch of a row: the columns asked for hold their source values,
// those before are left alone, and past the end it writes only what the row would hold there
// (to the end of the group of eight, short of the limit).
TEST_F(layers_reference, the_zoomed_gather_writes_its_columns_and_nothing_else)
{
    random_bits bits{31};
    alignas(16) uint16_t values[zoomed_values_length];
    for (uint16_t &v : values)
        v = static_cast<uint16_t>(bits.next(0xFFFF));
    static constexpr uint16_t zooms[] = {0xFFF, 0x400, 0x201, 0x200, 0x180, 0x0F0, 0x0EF, 0x080};
    constexpr uint16_t untouched = 0xFFFF;
    for (int trial = 0; trial < 400; trial++) {
        video.last_column = 319 + 2 * static_cast<int>(bits.next(video_widest_side + 1));
        video.side = (video.last_column - 319) / 2;
        reg(tile_zoom_x(1), zooms[trial % 8]);
        reg(tile_scroll_x(1), static_cast<uint16_t>(bits.next(0x400)));
        reg(video_control, static_cast<uint16_t>(trial % 2 ? video_control_global_flip : 0));
        const uint32_t pages[4] = {};
        prepare_zoomed(1, pages, 0, &drawn_zoomed, zoomed);
        const int limit = video.last_column + 1;
        const int a = static_cast<int>(bits.next(static_cast<uint32_t>(limit)));
        const int b = a + 1 + static_cast<int>(bits.next(static_cast<uint32_t>(std::min(limit - a, trial % 4 ? 40 : limit))));
        for (const gather_form form : gather_forms()) {
            SCOPED_TRACE(std::string(form.name) + ", trial " + std::to_string(trial) + ", columns " + std::to_string(a) +
                         " to " + std::to_string(b) + " of " + std::to_string(limit));
            const lowered_cpu lowered(form.cpu);
            uint16_t out[video_columns];
            std::fill(std::begin(out), std::end(out), untouched);
            gather_zoomed(out, values, zoomed, a, b, limit);
            const int spill_end = std::min((b + 7) / 8 * 8, limit);
            for (int x = 0; x < video_columns; x++) {
                const uint16_t want = values[zoomed.source_column[x]];
                if (x >= a && x < b)
                    ASSERT_EQ(out[x], want) << "column " << x;
                else if (x >= b && x < spill_end)
                    ASSERT_TRUE(out[x] == untouched || out[x] == want) << "column " << x << ": " << out[x];
                else
                    ASSERT_EQ(out[x], untouched) << "column " << x;
            }
        }
    }
}

// Rows that read the same source row as the row above are copied from it; where a clip
// window starts or ends between two such rows, each must still take its own runs.
TEST_F(layers_reference, repeated_source_rows_still_follow_the_clip_windows)
{
    fill_page(0, 0x0005);  // solid pen 5 everywhere
    reg(video_line_control, 0xF004);  // tables at 0x1E000, line select of layer 2
    for (uint32_t y = 0; y < 224; y++)
        vram16(0x1E000 + 0x400 + 2 * y, 7);  // every row shows source row 7
    reg(video_control, video_control_own_zoom_y);
    reg(tile_zoom_x(0), 0x200);
    reg(tile_zoom_y(0), 0xFFF);  // a source row for some eight picture rows
    reg(clip_window_left(0), 10);
    reg(clip_window_right(0), 20);
    reg(clip_window_top(0), 51);
    reg(clip_window_bottom(0), 58);
    for (int n : {0, 2}) {
        SCOPED_TRACE(n);
        const int id = mix_id_tile_0 + n;
        reg(video_layer_enable, layer_enable_tile_clip_on(n));
        reg(video_clip_select, static_cast<uint16_t>(1u << (4 * n)));  // window 0
        std::memset(zeb_board.mixer[0], 0, sizeof zeb_board.mixer[0]);
        mixer(0, mixer_layer(id), 1);
        zeb_video_draw_frame();
        for (int y = 48; y <= 61; y++)
            for (int x : {9, 10, 20, 21})
                EXPECT_EQ(layer(id, y, x), y >= 51 && y <= 58 && x >= 10 && x <= 20 ? 5 : 0) << "row " << y << " column " << x;
    }
}

// A frame's layers drawn a chunk of rows at a time, the chunks in any order (as the frame's
// threads take them, each chunk's first rows following the plans another chunk made for their
// tile rows), against the same layers drawn in one piece: every layer buffer the same. Maps of
// one tile row of cells in each page, so that tile rows give the same plans again, and maps of
// random cells; orders from last to first, and shuffled.
TEST_F(layers_reference, the_layers_drawn_a_chunk_at_a_time_in_any_order_match_one_piece)
{
    random_bits bits{909};
    random_graphics tiles(bits);
    zeb_video_init_graphics(&tiles.source);
    static constexpr int chunk_rows[] = {8, 3, 16, 1};
    layer_buffer *const buffers[] = {&video.layers[mix_id_tile_0],     &video.layers[mix_id_tile_0 + 1],
                                     &video.layers[mix_id_tile_0 + 2], &video.layers[mix_id_tile_0 + 3],
                                     &video.layers[mix_id_text],       &video.layers[mix_id_bitmap],
                                     &video.layers[mix_id_background], &video.fade_buffer};
    static std::vector<uint16_t> whole;
    for (int trial = 0; trial < 24; trial++) {
        const geometry g = geometries[trial % 4];
        const int rows = chunk_rows[trial / 4 % 4];
        SCOPED_TRACE("trial " + std::to_string(trial) + ", chunks of " + std::to_string(rows) + " rows");
        randomise(bits, g);
        if (trial % 2 == 0)
            for (uint32_t page = 0; page < 128; page++)
                for (uint32_t row = 1; row < 16; row++)
                    for (uint32_t column = 0; column < 32; column++)
                        cell(page, row, column, read16(zeb_board.video_ram + page * 0x400 + column * 2));
        frame_layers which = {};
        which.tiles = 0xF;
        for (auto &pages : which.pages)
            for (uint32_t &p : pages)
                p = bits.next(128);
        which.banks[0] = static_cast<int>(bits.next(4));
        which.banks[1] = static_cast<int>(bits.next(4));
        which.text = which.bitmap = which.fade = true;
        which.text_flip = bits.chance(2);
        video.fade_layer = static_cast<int>(bits.next(2));
        for (uint32_t &p : video.fade_pages)
            p = bits.next(128);
        video.fade_bank = static_cast<int>(bits.next(4));

        prepare_frame_layer_rows(which);
        draw_frame_layer_rows(0, video_rows - 1);
        whole.clear();
        for (const layer_buffer *b : buffers) {
            whole.insert(whole.end(), &b->pixels[0][0], &b->pixels[0][0] + video_rows * video_columns);
            whole.insert(whole.end(), std::begin(b->row_empty), std::end(b->row_empty));
        }
        std::vector<int> order;
        for (int a = 0; a < video_rows; a += rows)
            order.push_back(a);
        if (trial % 3 == 0)
            std::reverse(order.begin(), order.end());
        else
            for (size_t i = order.size() - 1; i > 0; i--)
                std::swap(order[i], order[bits.next(static_cast<uint32_t>(i + 1))]);
        for (layer_buffer *b : buffers)
            scribble(*b);
        prepare_frame_layer_rows(which);
        for (int a : order)
            draw_frame_layer_rows(a, std::min(a + rows, video_rows) - 1);
        size_t at = 0;
        for (size_t k = 0; k < std::size(buffers); k++) {
            SCOPED_TRACE("buffer " + std::to_string(k));
            for (int y = 0; y < video_rows; y++)
                for (int x = 0; x <= video.last_column; x++)
                    ASSERT_EQ(buffers[k]->pixels[y][x], whole[at + static_cast<size_t>(y) * video_columns + x]) << "row " << y << " column " << x;
            at += static_cast<size_t>(video_rows) * video_columns;
            for (int y = 0; y < video_rows && buffers[k] != &video.layers[mix_id_background]; y++)  // (not kept for it)
                ASSERT_EQ(buffers[k]->row_empty[y], whole[at + static_cast<size_t>(y)]) << "row " << y;
            at += video_rows;
        }
    }
}

// A zoomed set-up's column map and groups are kept for the last few zooms and scrolls: set-ups
// prepared again for a zoom, scroll and side seen before (into another set-up, after others
// have pushed some of them out) hold what the first one made, and every map holds the source
// columns the walk reads. Two of the registers differ only in the side.
TEST_F(layers_reference, column_maps_kept_for_a_zoom_and_scroll_match_those_first_made)
{
    random_bits bits{321};
    struct registers {
        uint16_t zoom, scroll, fraction, centre, control;
        int side;
    };
    static constexpr int sides[] = {0, 3, 48, 108};
    registers seen[7];
    for (registers &r : seen)
        r = {static_cast<uint16_t>(bits.next(0x1000)), static_cast<uint16_t>(bits.next(0x400)),
             static_cast<uint16_t>(bits.next(0x10000)), static_cast<uint16_t>(bits.next(0x400)),
             static_cast<uint16_t>(bits.chance(2) ? video_control_global_flip : 0), sides[bits.next(4)]};
    seen[6] = seen[0];
    seen[6].side = seen[0].side == 48 ? 108 : 48;
    static zoomed_setup first[7];
    const uint32_t pages[4] = {};
    for (int pass = 0; pass < 4; pass++)
        for (int i = 0; i < 7; i++) {
            const int k = pass == 0 ? i : static_cast<int>(bits.next(7));
            SCOPED_TRACE("pass " + std::to_string(pass) + ", registers " + std::to_string(k));
            const registers &r = seen[k];
            reg(tile_zoom_x(1), r.zoom);
            reg(tile_scroll_x(1), r.scroll);
            reg(tile_scroll_x_fraction(1), r.fraction);
            reg(tile_centre_x(1), r.centre);
            reg(video_control, r.control);
            video.side = r.side;
            video.last_column = 319 + 2 * r.side;
            zoomed_setup &s = pass == 0 ? first[k] : zoomed;
            prepare_zoomed(1, pages, 0, &drawn_zoomed, s);
            for (int x = 0; x < video_columns; x++)
                ASSERT_EQ(s.source_column[x], (static_cast<uint32_t>(x - r.side) * s.x_step + s.x_start) >> 20 & 0x3FF) << "column " << x;
            if (pass == 0)
                continue;
            const zoomed_setup &f = first[k];
            EXPECT_EQ(std::memcmp(s.group_base, f.group_base, sizeof s.group_base), 0);
            EXPECT_EQ(std::memcmp(s.group_kind, f.group_kind, sizeof s.group_kind), 0);
            EXPECT_EQ(std::memcmp(s.group_kind_end, f.group_kind_end, sizeof s.group_kind_end), 0);
            EXPECT_EQ(std::memcmp(s.group_shuffle, f.group_shuffle, sizeof s.group_shuffle), 0);
        }
}
