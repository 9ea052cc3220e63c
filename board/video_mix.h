// What the mixer's files share: a pixel's colours and the forms they blend in, the columns'
// select values and colour places, the state of a row, the passes that fill a row's select
// values and places, and the driver of the rows, which each form runs with its own passes.
// The plain form is the rule; the others must give the pixels it gives:
//   board/video_mixer.cpp       the set-up, one pixel by the whole rule, the plain passes and rows
//   board/video_mixer_sse2.cpp  the passes and the row eight columns a register (SSE2)
//   board/video_mixer_avx2.cpp  the passes sixteen columns a register (AVX2)
//   board/video_mix_tables.cpp  the stop tables and the colour tables the rows look up
//   board/video_frame.cpp       the frame's composition: its geometry, layers and set-ups
//   board/video_frame_jobs.cpp  the frame's jobs on the row workers
#pragma once

#include "board/video_draw.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace zeb_video_draw {

// The row read for a layer whose row is empty.
inline constexpr uint16_t transparent_row[video_columns] = {};

// ---- colours -------------------------------------------------------------------------------

struct rgb {
    int r, g, b;
};

inline rgb palette_rgb(const uint16_t *palette, uint32_t index, const int *offset)
{
    const uint16_t c = palette[index];
    return {static_cast<int>(colour_red(c)) + offset[0], static_cast<int>(colour_green(c)) + offset[1],
            static_cast<int>(colour_blue(c)) + offset[2]};
}

inline uint32_t colour_index(const mix_layer &e, uint32_t v)
{
    return ((v & 0xF) + e.colour_base + ((v >> e.colour_shift) & 0x3FF0)) & palette_index_mask;
}

inline int clamp_channel(int c) { return c < 0 ? 0 : c > 31 ? 31 : c; }

// The entry at or after position `from` where a walk stops, given the set of list positions
// that stop it (the background's is always there).
inline int walk_from(unsigned positions, int from) { return __builtin_ctz(positions & (~0u << from)); }

inline uint32_t pack(const rgb &k)
{
    return static_cast<uint32_t>(clamp_channel(k.r)) << 19 | static_cast<uint32_t>(clamp_channel(k.g)) << 11 |
           static_cast<uint32_t>(clamp_channel(k.b)) << 3;
}

// A colour in the blending form: its channels with their offsets, plus 32, ten bits apart.
constexpr uint32_t blend_lanes = 0x7Fu | 0x7Fu << 10 | 0x7Fu << 20;

inline uint32_t offset_form(const rgb &k)
{
    return static_cast<uint32_t>(k.r + 32) | static_cast<uint32_t>(k.g + 32) << 10 | static_cast<uint32_t>(k.b + 32) << 20;
}

// Channel c + 32 (0-127) clamped to 0-31 and shifted left by 3.
constexpr std::array<uint8_t, 128> clamped_channels = [] {
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; i++)
        t[i] = static_cast<uint8_t>((i < 32 ? 0 : i > 63 ? 31 : i - 32) << 3);
    return t;
}();

// Lower colour l over upper colour k, both in the blending form, at ratio f: each channel
// (l x (f + 1) + k x (7 - f)) >> 3, then clamped. The sums stay below 1024 in their lanes, and
// with the channels biased by 32 the shift is the same floor as on the signed values, 32 higher.
inline uint32_t blend_offset_forms(uint32_t l, uint32_t k, unsigned f)
{
    const uint32_t v = ((l * (f + 1) + k * (7 - f)) >> 3) & blend_lanes;
    return static_cast<uint32_t>(clamped_channels[v & 0x7F]) << 16 | static_cast<uint32_t>(clamped_channels[(v >> 10) & 0x7F]) << 8 |
           clamped_channels[v >> 20];
}

// Channel c + 32 (0-127) halved (rounding down), clamped to 0-31 and shifted left by 3.
constexpr std::array<uint8_t, 128> halved_channels = [] {
    std::array<uint8_t, 128> t{};
    for (int i = 0; i < 128; i++) {
        const int c = (i - 32) >> 1;
        t[i] = static_cast<uint8_t>((c < 0 ? 0 : c > 31 ? 31 : c) << 3);
    }
    return t;
}();

// A colour in the blending form, shaded: each channel halved, then clamped.
inline uint32_t shade_offset_form(uint32_t k)
{
    return static_cast<uint32_t>(halved_channels[k & 0x7F]) << 16 | static_cast<uint32_t>(halved_channels[(k >> 10) & 0x7F]) << 8 |
           halved_channels[k >> 20];
}

// ---- select values and colour places -------------------------------------------------------

// Each pixel's walk down its group's list is worked out from a set of the ids that would stop
// it: layers with a pixel, the background always, the sprite when it is opaque. The set's
// list positions (a table per list) give the first stop at once, and the later stops of the
// blend and see-through walks, without a branch per entry.
// A column's select value: the ids that stop its walk (bits 0-7), its sprite group (8-11),
// whether the faded layer's old row has a pixel there and whether it shades.
constexpr unsigned select_group_shift = 8;
constexpr uint16_t select_old_pixel = 1u << 12, select_shades = 1u << 13;
// (the sprite pass shifts a pixel's group straight to its place in the select value; and it
// finds sprite colour bases as multiples of their step over 256)
static_assert([] {
    for (const sprite_grouping &g : groupings)
        if (g.shift < select_group_shift)
            return false;
    return true;
}());
static_assert(mix_colour_base(0xFFFF) % (1u << select_group_shift) == 0 && mix_colour_base(0x0010) % (1u << select_group_shift) == 0);


// A value's palette part before the colour base: its low four bits and the rest shifted.
inline uint32_t palette_part(uint32_t v, unsigned shift) { return (v & 0xF) | ((v >> shift) & 0x3FF0); }

// Each row's entries get a row of colour places: for every column, where its colour lies in
// plain_colours (and offset_colours) should the entry win there, the offset set above the
// palette index.
inline uint16_t colour_place(uint32_t part, uint32_t base, uint32_t set)
{
    return static_cast<uint16_t>(((part + base) & palette_index_mask) | set << 14);
}

// The place the row loop finds for a column that needs more than its plain colour: its
// plain colour is the rule marker.
constexpr uint16_t rule_place = 3u << 14;
constexpr uint32_t rule_marker = 0x80000000u;

// How a row of values becomes colour places: with no colour shift and no wrap of the palette
// index, the value plus a constant.
struct place_rule {
    uint16_t value_mask;  // the value's bits (the layers' 13, the sprite colour's)
    uint16_t shift;
    uint16_t base, set_bits;
    bool plain_add;       // place = value + base + set_bits
};

inline place_rule make_place_rule(uint16_t value_mask, unsigned shift, uint16_t base, unsigned set)
{
    const bool plain_add = shift == 0 && value_mask + base <= palette_index_mask;
    return {value_mask, static_cast<uint16_t>(shift), base, static_cast<uint16_t>(set << 14), plain_add};
}

inline uint16_t place_of(const place_rule &k, uint16_t v, uint16_t base)
{
    return k.plain_add ? static_cast<uint16_t>(v + base + k.set_bits) : colour_place(palette_part(v, k.shift), base, k.set_bits >> 14);
}

// A rule_stop for a column that takes the whole rule; the mark of one that is its winner's
// colour shaded, the winner's place row below it; and the mark of one that is only faded:
// its winner's place row, then the old picture's winner's place row from bit 16, or
// rule_stop_old_row for the faded layer's old row.
constexpr uint32_t rule_stop_whole = 0x80000000u, rule_stop_shade = 0xC0000000u, rule_stop_fade = 0xA0000000u,
                   rule_stop_old_row = 1u << 28;
static_assert((mix_layer_ids - 1) * video_columns < 1 << 12);

// ---- a row ---------------------------------------------------------------------------------

// What the pixels of one row share.
struct mix_row_state {
    const mix_setup *m;
    const uint16_t *select;              // per column, as plain_stop reads it
    unsigned fade_bit;                   // the faded layer's id bit, or 0
    const uint16_t *const *rows;         // by mixer id; the sprites' is a transparent row
    const uint16_t *fade_row;            // the faded layer's old row
    const uint16_t *sprite_row;
    const uint8_t *plane_row;
    const mix_layer *fade_entry;         // the faded layer's entry, when it is listed
    bool extra, fading;
};

// One pixel, the whole rule: the walks, the extra palette, the fade, blending, see-through
// and shadow, then the clamps.
uint32_t mix_pixel(const mix_row_state &r, int x);

// What a row's passes work with: the row's state, each column's select value, each entry's
// colour places (a row by id, only the rows of entries that can win made, then the rule row),
// the layers' rows, the sprite row as the picture sees it, and the layers with pixels from the
// top; n columns (L + 1). needed: how many of its layers with pixels the last row needed.
struct mix_row_work {
    mix_setup *m;
    mix_row_state r;
    uint16_t select[video_columns];
    uint16_t places[mix_layer_ids + 1][video_columns];
    uint16_t mirrored[video_columns];
    const uint16_t *rows[mix_layer_ids];
    const uint16_t *sprites;
    const mix_layer *present[mix_list_length];
    int present_count;
    bool old_row;  // the faded layer's old row has pixels on this row
    int n;
    int needed;
};

// The work of a set-up before its first row; and row y's rows, sprite row and layers with
// pixels (board/video_mixer.cpp).
void start_row_work(mix_row_work &w, mix_setup *m);
void prepare_row_work(mix_row_work &w, int y);

// Whether a layer's pass ends the walks: no walk goes below a layer that fills the row and does
// not blend (the faded layer only when its old row fills it too), so the rest of the row's
// layers are left out; with the whole rule, none does.
inline bool ends_walks(const mix_setup *m, const mix_layer &e, bool full, bool old_full, bool whole_rule)
{
    return !whole_rule && full && e.blend_over == 0 && (e.id != m->fade_id || old_full);
}

// Mixes rows first_row to last_row of a set-up with the passes of a form: form.start(w) once,
// then for each row form.add(w) (the sprite row's, the old row's and the layers' passes from the
// top until one ends the walks; true when a column may need the whole rule or blend) and
// form.mix(w, out, rules) (the row's pixels; their cost is kept for the next frame's bands
// where Form::costs).
template <class Form> void mix_rows_with(mix_setup *m, int first_row, int last_row)
{
    Form form;
    mix_row_work w;
    start_row_work(w, m);
    form.start(w);
    for (int y = first_row; y <= last_row; y++) {
        prepare_row_work(w, y);
        // whether a column of the row may need the whole rule, or blend: there is a shade, the
        // extra palette, the faded layer's old row, or a layer that blends or is faded
        bool rules = w.r.extra || w.old_row;
        rules |= form.add(w);
        const uint32_t cost = form.mix(w, video.pictures[m->screen].pixels[y], rules);
        if constexpr (Form::costs)
            m->row_costs[y] = cost;
    }
}

// ---- the passes ----------------------------------------------------------------------------

// The plain passes (board/video_mixer.cpp): a layer's row into the select values and its colour
// places (true when every column holds a pixel); the sprite row begun into the select values and
// the sprites' places (true when some column shades); the faded layer's old row (true when every
// column holds a pixel); the columns whose colour is the rule marker.
bool add_layer_plain(const uint16_t *__restrict row, uint16_t *__restrict select, uint16_t *__restrict places, int n,
                     const mix_layer &e);
bool add_sprites_plain(const mix_setup *m, const uint16_t *__restrict sprites, uint16_t *__restrict select,
                       uint16_t *__restrict places, int n);
bool add_old_row_plain(const uint16_t *__restrict row, uint16_t *__restrict select, int n);
int marked_columns_plain(const uint32_t *out, int n, uint16_t *columns);
// The columns of a mixed row whose plain colour is the rule marker, done one by one: a blend, a
// shade or a fade by the colour forms, the rest by the whole rule. Returns the row's cost.
uint32_t mix_rule_columns(const mix_row_state &r, const uint16_t *select, const uint16_t *places, uint32_t *out,
                          const uint16_t *rule_columns, int rules);

// The plain passes' layers from present[i] on, each with add_layer, until one ends the walks
// (ended); rules gains whether a layer blends or is the faded one.
template <class Add_layer>
inline void add_layers_from(mix_row_work &w, int &i, bool &ended, bool &rules, bool old_full, bool whole_rule, Add_layer add_layer)
{
    const mix_setup *m = w.m;
    for (; i < w.present_count && !ended; i++) {
        const mix_layer &e = *w.present[i];
        rules |= e.blend_over != 0 || e.id == m->fade_id;
        ended = ends_walks(m, e, add_layer(w.rows[e.id], w.select, w.places[e.id], w.n, e), old_full, whole_rule);
    }
}

// ---- the tables (board/video_mix_tables.cpp) and the frame (board/video_frame_jobs.cpp) ----

// The stop tables of a filled set-up, kept from the last frame when what they are made from
// (the lists, the faded layer, the extra-palette mode) is the same.
void build_stop_tables(mix_setup *m);
// Before the colour rows are made (plain_colour_rows): the sets in use never made, or made with
// other offsets, to be made whole; after: where a row of colours changed, the sets not made
// this frame no longer match the palette.
void begin_colour_tables(mix_setup *m);
void end_colour_tables(mix_setup *m);
// Composes the screens of the filled set-ups with the frame's layers: the stop tables, the
// colour rows, the layers and the mixing, in one job of the row workers or (with a tile
// observer, which reads the tilemap between the layers and the mixing) in two.
void compose_screens(mix_setup *const *set_ups, int count, frame_layers &which);

#if defined(__SSE2__)
// The rows by the SSE2 passes and row (board/video_mixer_sse2.cpp), and by the AVX2 passes
// (board/video_mixer_avx2.cpp, for video_cpu.avx2 and rows of sixteen columns at least): each
// must give the pixels of mix_rows_plain, the passes the select values and places of the plain
// ones.
void mix_rows_sse2(mix_setup *m, int first_row, int last_row);
void mix_rows_avx2(mix_setup *m, int first_row, int last_row);
// The SSE2 row: the plain colours eight columns a turn, gathered into registers with their
// marks; the marked columns found by the AVX2 form when wide_marks is set.
uint32_t mix_row_sse2(const mix_row_state &r, const uint16_t *__restrict select, const uint16_t *__restrict places,
                      uint32_t *__restrict out, bool may_need_rule, bool wide_marks);
// The columns of a mixed row whose colour is the rule marker, eight at a time by their sign bits
// (AVX2; may write up to seven entries past the count).
__attribute__((target("avx2"))) int marked_columns_avx2(const uint32_t *out, int n, uint16_t *columns);
#endif

}  // namespace zeb_video_draw
