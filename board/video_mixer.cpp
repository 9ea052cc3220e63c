// Frame composition: once a frame the layers common to both screens are drawn, and each
// shown screen's mixer combines them with that screen's sprite buffer by priority, with
// colour offsets, blending, shadows, the extra palette, see-through sprites and the tilemap
// crossfade, into the screen's picture.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "runtime/checksums.h"

#include <algorithm>
#include <array>
#include <utility>
#include <atomic>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#include <immintrin.h>
#endif

namespace zeb_video_draw {

namespace {

const uint16_t transparent_row[video_columns] = {};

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

}  // namespace

void build_mix_setup(mix_setup *m, int s, unsigned drawn)
{
    const uint16_t *mixer = zeb_board.mixer[s];
    const uint16_t select = mixer[mixer_offset_select / 2];
    const bool global = select & offset_select_global;
    const uint16_t blend_control = mixer[mixer_blend_control / 2];
    const uint16_t sprite_control = mixer[mixer_sprite_control / 2];

    m->screen = s;
    m->blend_ratio = mix_blend_ratio(blend_control);
    const sprite_grouping &grouping = groupings[sprite_control & sprite_control_grouping];
    m->group_shift = grouping.shift;
    m->group_mask = grouping.mask;
    m->group_or = grouping.group_or;
    m->shadow_bit15 = sprite_control & sprite_control_shadow_bit15 ? 0x8000 : 0;
    m->colour_mask = static_cast<uint16_t>(((1u << grouping.shift) - 1) & 0x3FFF);
    m->shadow_colour = m->colour_mask & 0x3FFE;
    m->sprite_flips = zeb_board.sprite_latched[sprite_control_flips];
    for (int set = 0; set < 2; set++)
        for (int c = 0; c < 3; c++)
            m->colour_offsets[set][c] = colour_offset(mixer[mixer_offsets(set) / 2 + c]);
    for (int c = 0; c < 3; c++)
        m->colour_offsets[colour_offset_none][c] = 0;

    m->offset_sets_used = 0;
    mix_layer sorted[mix_list_length];
    int n = 0;
    for (int i = mix_id_text; i <= mix_id_bitmap; i++) {
        const uint16_t reg = mixer[mixer_layer(i) / 2];
        const unsigned priority = mix_priority(reg);
        if (!(drawn >> i & 1) || priority == 0)
            continue;
        const uint16_t blend = mixer[mixer_blend(i) / 2];
        mix_layer &e = sorted[n++];
        e.colour_base = mix_colour_base(reg);
        e.colour_shift = mix_colour_shift(reg);
        e.key = static_cast<uint8_t>(8 * priority + (6 - i));
        e.id = static_cast<uint8_t>(i);
        e.blend_mask = mix_blend_mask(blend);
        e.blend_over = blend_control & blend_control_on ? mix_blend_over(blend) : 0;
        e.offset_set = colour_offset_set(select & offset_select_layer(i), global, blend & mix_blend_offset_choice);
    }
    const uint16_t background = mixer[mixer_background / 2];
    sorted[n++] = {mix_colour_base(background), 0, 0, mix_id_background, 8, mix_colour_shift(background),
                   colour_offset_set(select & offset_select_background, global, select & offset_select_background_choice)};
    // Largest key first (the keys all differ).
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && sorted[j].key > sorted[j - 1].key; j--)
            std::swap(sorted[j], sorted[j - 1]);

    for (int i = 0; i < n; i++)
        m->layer_order[i] = sorted[i];
    m->layer_count = n;

    const bool own_bank = (sprite_control & sprite_control_own_bank) == sprite_control_own_bank;
    const uint8_t sprite_offset =
        colour_offset_set(select & offset_select_layer(mix_id_sprites), global, sprite_control & sprite_control_offset_choice);
    m->sprite_offset_set = sprite_offset;
    for (unsigned g = 0; g <= m->group_mask; g++) {
        const uint16_t G = mixer[g | m->group_or];
        const mix_layer sprite = {mix_colour_base(own_bank ? sprite_control : G), 0, 0, mix_id_sprites,
                                  static_cast<uint8_t>(8 * mix_priority(G) + 7), mix_colour_shift(G), sprite_offset};
        mix_layer *list = m->priority_lists[g];
        int k = 0, placed = 0;
        for (int i = 0; i < n; i++) {
            if (!placed && sorted[i].key < sprite.key) {
                list[k++] = sprite;
                placed = 1;
            }
            list[k++] = sorted[i];
        }
        if (!placed)
            list[k++] = sprite;
        for (int i = 0; i < k; i++) {
            if (list[i].id == mix_id_sprites)
                m->sprite_position[g] = static_cast<uint8_t>(i);
            m->offset_sets_used |= 1u << list[i].offset_set;
        }
        m->group_shifts[g] = sprite.colour_shift;
        m->group_bases[g] = sprite.colour_base;
    }
    m->sprite_shift = m->group_shifts[0];
    m->sprite_shifts_differ = false;
    m->sprite_bases_uneven = false;
    m->group_base_step = static_cast<uint16_t>(m->group_bases[1 & m->group_mask] - m->group_bases[0]);
    for (unsigned g = 1; g <= m->group_mask; g++) {
        m->sprite_shifts_differ |= m->group_shifts[g] != m->sprite_shift;
        m->sprite_bases_uneven |= m->group_bases[g] != static_cast<uint16_t>(m->group_bases[0] + g * m->group_base_step);
    }
}

void build_fade_mix_row(mix_setup *m, int q)
{
    // Each entry is ((q - 32) k + (c - 32) (t - k)) / t, rounded toward zero. 64-bit: the frame
    // count of a fade has no upper limit. The numerator steps by t - k from one c to the next,
    // so the quotient is carried as a floor and a remainder in [0, t) rather than divided out
    // ninety-five times a row (a 64-bit divide is slow, and a fade redoes the table each frame).
    const int64_t k = m->fade_frames_left, t = m->fade_total, d = t - k;
    const auto floor_divide = [t](int64_t a, int64_t *r) {
        int64_t f = a / t;
        *r = a - f * t;
        if (*r < 0) {
            f--;
            *r += t;
        }
        return f;
    };
    int64_t d_rest, rest;
    const int64_t d_whole = floor_divide(d, &d_rest);
    int64_t whole = floor_divide((q - 32) * k - 32 * d, &rest);
    for (int c = 0; c < fade_channel_values; c++) {
        // (whole < 0 exactly when the numerator is, since 0 <= rest < t)
        m->fade_mix[q][c] = static_cast<int8_t>(whole + (whole < 0 && rest != 0));
        whole += d_whole;
        rest += d_rest;
        if (rest >= t) {
            rest -= t;
            whole++;
        }
    }
}

// Each pixel's walk down its group's list is worked out from a set of the ids that would stop
// it: layers with a pixel, the background always, the sprite when it is opaque. The set's
// list positions (a table per list) give the first stop at once, and the later stops of the
// blend and see-through walks, without a branch per entry.
namespace {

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
[[gnu::noinline]] uint32_t mix_pixel(const mix_row_state &r, int x)
{
    const mix_setup *m = r.m;
    const int s = m->screen, L = video.last_column;
    const uint16_t *palette = zeb_board.palette_ram[s];
    const int f = static_cast<int>(m->blend_ratio);
    const int sx = m->sprite_flips & 1 ? L - x : x;
    const uint16_t p = r.sprite_row[sx];
    const unsigned g = (p >> m->group_shift) & m->group_mask;
    const mix_layer *list = m->priority_lists[g];
    const uint8_t *positions = m->stop_positions[g];
    const uint32_t c = p & m->colour_mask;
    const bool empty = (p & 0x7FFF) == 0x7FFF;
    const bool shadow_colour_pixel = !empty && (c & 0x3FFE) == m->shadow_colour;
    const bool shadowed = shadow_colour_pixel || (m->shadow_bit15 && !(p & 0x8000));
    const int sprite_at = m->sprite_position[g];
    const auto value_at = [&](int i) -> uint32_t {
        const uint8_t id = list[i].id;
        return id == mix_id_sprites ? c : r.rows[id][x] & 0x1FFFu;
    };

    // (the select value holds the sprite's stop bit: set when it is neither empty nor a shadow)
    const unsigned stops = r.select[x] & 0xFFu;
    const unsigned here = positions[stops];
    const int wi = walk_from(here, 0);
    // the furthest entry a walk of this pixel reached: the sprite's shadow counts when a walk
    // passed the sprite entry or stopped at it
    int reached = wi;
    const mix_layer &W = list[wi];
    const uint32_t index = colour_index(W, value_at(wi));
    const uint8_t plane = r.extra && W.id == mix_id_sprites ? r.plane_row[sx] : 0;
    const int *offset = m->colour_offsets[W.offset_set];
    rgb k = plane & 1 && video.extra_colour_set[s][index] ? palette_rgb(video.extra_colours[s], index, offset)
                                                          : palette_rgb(palette, index, offset);

    if (r.fading) {
        // the old picture's walk: it changes the colour only where either picture shows the
        // faded layer
        const unsigned old_stops = (stops & ~r.fade_bit) | (r.select[x] & select_old_pixel ? r.fade_bit : 0);
        const int xi = walk_from(positions[old_stops], 0);
        reached = std::max(reached, xi);
        const mix_layer &X = list[xi];
        const bool old_layer = X.id == m->fade_id;
        if (old_layer || W.id == m->fade_id) {
            const uint16_t *q_palette = old_layer ? video.fade_palette : palette;
            const uint32_t w = old_layer ? r.fade_row[x] & 0x1FFFu : value_at(xi);
            const rgb q = palette_rgb(q_palette, colour_index(X, w), m->colour_offsets[X.offset_set]);
            k.r = m->fade_mix[q.r + 32][k.r + 32];
            k.g = m->fade_mix[q.g + 32][k.g + 32];
            k.b = m->fade_mix[q.b + 32][k.b + 32];
        }
    }

    if (W.blend_over != 0) {
        const int li = walk_from(here, wi + 1);
        reached = std::max(reached, li);
        const mix_layer &B = list[li];
        if ((W.blend_over >> B.id & 1) && (B.id != mix_id_sprites || (W.blend_mask >> g & 1))) {
            const rgb l = palette_rgb(palette, colour_index(B, value_at(li)), m->colour_offsets[B.offset_set]);
            k.r = (l.r * (f + 1) + k.r * (7 - f)) >> 3;
            k.g = (l.g * (f + 1) + k.g * (7 - f)) >> 3;
            k.b = (l.b * (f + 1) + k.b * (7 - f)) >> 3;
        }
    }

    if (plane & 2) {
        const int li = walk_from(here, wi + 1);
        const mix_layer &B = list[li];
        const rgb l = palette_rgb(palette, colour_index(B, value_at(li)), m->colour_offsets[B.offset_set]);
        k.r = (l.r + k.r) / 2;
        k.g = (l.g + k.g) / 2;
        k.b = (l.b + k.b) / 2;
    }

    if (shadowed && sprite_at <= reached) {
        k.r >>= 1;
        k.g >>= 1;
        k.b >>= 1;
    }
    return pack(k);
}

// The colour of the faded layer's old row at column x, in the blending form: through the
// palette as it was when the fade began.
inline uint32_t old_offset_form(const mix_row_state &r, size_t x)
{
    const mix_layer &e = *r.fade_entry;
    const uint16_t c = video.fade_palette[colour_index(e, r.fade_row[x] & 0x1FFFu)];
    const int *offset = r.m->colour_offsets[e.offset_set];
    return offset_form({static_cast<int>(colour_red(c)) + offset[0], static_cast<int>(colour_green(c)) + offset[1],
                        static_cast<int>(colour_blue(c)) + offset[2]});
}

// The old picture's colour q faded into the new picture's k (both in the blending form),
// then clamped.
inline uint32_t fade_offset_forms(const mix_setup *m, uint32_t q, uint32_t k)
{
    const auto channel = [&](int shift) {
        return static_cast<uint32_t>(clamped_channels[static_cast<unsigned>(m->fade_mix[q >> shift & 0x7F][k >> shift & 0x7F] + 32)]);
    };
    return channel(0) << 16 | channel(10) << 8 | channel(20);
}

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

// A layer's row: its stop bit into each column's select value and each column's colour
// place. Returns whether every column holds a pixel.
bool add_layer_plain(const uint16_t *__restrict row, uint16_t *__restrict select, uint16_t *__restrict places, int n,
                     const mix_layer &e)
{
    const uint16_t bit = static_cast<uint16_t>(e.id == mix_id_background ? 0 : 1u << e.id);
    const place_rule k = make_place_rule(0x1FFF, e.colour_shift, e.colour_base, e.offset_set);
    bool holes = false;
    for (int x = 0; x < n; x++) {
        const uint16_t v = row[x] & 0x1FFF;
        select[x] = static_cast<uint16_t>(select[x] | (v != 0 ? bit : 0));
        places[x] = place_of(k, v, k.base);
        holes |= v == 0;
    }
    return !holes;
}

// The sprite row: each column's select value begins with the sprite's part (its stop bit, its
// group, whether it shades) and the background's stop bit; and the sprites' colour places,
// each with its group's colour base and shift. Returns whether any column shades.
bool add_sprites_plain(const mix_setup *m, const uint16_t *__restrict sprites, uint16_t *__restrict select,
                       uint16_t *__restrict places, int n)
{
    bool any_shade = false;
    for (int x = 0; x < n; x++) {
        const uint16_t p = sprites[x];
        const uint16_t c = p & m->colour_mask;
        const bool empty = (p & 0x7FFF) == 0x7FFF;
        const bool shadow_colour_pixel = !empty && (c & 0x3FFE) == m->shadow_colour;
        const unsigned g = (p >> m->group_shift) & m->group_mask;
        const bool shade = shadow_colour_pixel || (m->shadow_bit15 && !(p & 0x8000));
        select[x] = static_cast<uint16_t>((shade ? select_shades : 0) | g << select_group_shift |
                                          (empty || shadow_colour_pixel ? 0 : 1u << mix_id_sprites) | 1u << mix_id_background);
        const place_rule k = make_place_rule(m->colour_mask, m->group_shifts[g], m->group_bases[g], m->sprite_offset_set);
        places[x] = place_of(k, c, k.base);
        any_shade |= shade;
    }
    return any_shade;
}

// The faded layer's old row: whether it has a pixel, into each column's select value.
// Returns whether every column holds one.
bool add_old_row_plain(const uint16_t *__restrict row, uint16_t *__restrict select, int n)
{
    bool holes = false;
    for (int x = 0; x < n; x++) {
        const bool pixel = (row[x] & 0x1FFF) != 0;
        select[x] = static_cast<uint16_t>(select[x] | (pixel ? select_old_pixel : 0));
        holes |= !pixel;
    }
    return !holes;
}

// The columns of a mixed row whose plain colour is the rule marker, in order; returns their count.
int marked_columns_plain(const uint32_t *out, int n, uint16_t *columns)
{
    int count = 0;
    for (int x = 0; x < n; x++)
        if (out[x] & rule_marker)
            columns[count++] = static_cast<uint16_t>(x);
    return count;
}

#if defined(__SSE2__)
// The same passes eight columns at a time. (They and the row loop are kept out of line: inlined
// into the loop over rows they are left short of registers.) They may work up to seven columns past n (the
// rows are video_columns long, a multiple of eight), whose results nothing reads.
static_assert(video_columns % 8 == 0);

inline __m128i splat(unsigned v) { return _mm_set1_epi16(static_cast<short>(v)); }

// Eight columns of a layer row: their select values gain `bit` where the row holds a value.
// Gives the values and returns the lanes that hold none.
[[gnu::always_inline]] inline __m128i mark_values8(const uint16_t *row, uint16_t *select, __m128i bit, __m128i *values)
{
    const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(row)), splat(0x1FFF));
    const __m128i none = _mm_cmpeq_epi16(v, _mm_setzero_si128());
    __m128i *s = reinterpret_cast<__m128i *>(select);
    _mm_storeu_si128(s, _mm_or_si128(_mm_loadu_si128(s), _mm_andnot_si128(none, bit)));
    *values = v;
    return none;
}

inline __m128i places_of(const place_rule &k, __m128i v, __m128i base)
{
    if (k.plain_add)
        return _mm_add_epi16(v, _mm_add_epi16(base, splat(k.set_bits)));
    const __m128i part = _mm_or_si128(_mm_and_si128(v, splat(0xF)),
                                      _mm_and_si128(_mm_srl_epi16(v, _mm_cvtsi32_si128(k.shift)), splat(0x3FF0)));
    return _mm_or_si128(_mm_and_si128(_mm_add_epi16(part, base), splat(palette_index_mask)), splat(k.set_bits));
}

[[gnu::noinline]] bool add_layer_sse2(const uint16_t *__restrict row, uint16_t *__restrict select, uint16_t *__restrict places, int n,
                    const mix_layer &e)
{
    const __m128i bit = splat(e.id == mix_id_background ? 0 : 1u << e.id);
    const place_rule k = make_place_rule(0x1FFF, e.colour_shift, e.colour_base, e.offset_set);
    const __m128i base = splat(k.base);
    __m128i holes = _mm_setzero_si128(), v;
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i none = mark_values8(row + x, select + x, bit, &v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(places + x), places_of(k, v, base));
        holes = _mm_or_si128(holes, none);
    }
    bool any_hole = _mm_movemask_epi8(holes) != 0;
    if (x < n) {
        const __m128i none = mark_values8(row + x, select + x, bit, &v);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(places + x), places_of(k, v, base));
        // only the columns before n count
        any_hole |= (_mm_movemask_epi8(none) & ((1 << 2 * (n - x)) - 1)) != 0;
    }
    return !any_hole;
}

// Several layers' rows in one pass, each taking its places by an add (place_rule.plain_add),
// and with old the faded layer's old row (add_old_row's work): the select values are read and
// written once for all. Returns a bit per layer (then one for the old row), set when every
// column holds a pixel.
template <int count, bool old>
[[gnu::noinline]] unsigned add_layers_sse2(const mix_layer *const *layers, const uint16_t *const *layer_rows, uint16_t *const *layer_places,
                                           const uint16_t *old_row, uint16_t *__restrict select, int n)
{
    const __m128i value_mask = splat(0x1FFF), zero = _mm_setzero_si128();
    __m128i bits[count], adds[count], holes[count];
    // (the pointers copied, so that the stores cannot be taken to change them)
    const uint16_t *rows[count];
    uint16_t *places[count];
    for (int j = 0; j < count; j++) {
        const mix_layer &e = *layers[j];
        const place_rule k = make_place_rule(0x1FFF, e.colour_shift, e.colour_base, e.offset_set);
        bits[j] = splat(e.id == mix_id_background ? 0 : 1u << e.id);
        adds[j] = splat(static_cast<uint16_t>(k.base + k.set_bits));
        holes[j] = zero;
        rows[j] = layer_rows[j];
        places[j] = layer_places[j];
    }
    const __m128i old_bit = splat(select_old_pixel);
    __m128i old_holes = zero;
    const auto eight = [&](int x, __m128i counted) {
        __m128i *s = reinterpret_cast<__m128i *>(select + x);
        __m128i v_select = _mm_loadu_si128(s);
        if (old) {
            const __m128i none = _mm_cmpeq_epi16(_mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(old_row + x)), value_mask), zero);
            v_select = _mm_or_si128(v_select, _mm_andnot_si128(none, old_bit));
            old_holes = _mm_or_si128(old_holes, _mm_and_si128(none, counted));
        }
        for (int j = 0; j < count; j++) {
            const __m128i v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[j] + x)), value_mask);
            const __m128i none = _mm_cmpeq_epi16(v, zero);
            v_select = _mm_or_si128(v_select, _mm_andnot_si128(none, bits[j]));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(places[j] + x), _mm_add_epi16(v, adds[j]));
            holes[j] = _mm_or_si128(holes[j], _mm_and_si128(none, counted));
        }
        _mm_storeu_si128(s, v_select);
    };
    int x = 0;
    for (; x + 8 <= n; x += 8)
        eight(x, _mm_cmpeq_epi16(zero, zero));
    // the last eight may pass n: its columns from n on count as holding a pixel
    if (x < n)
        eight(x, _mm_cmplt_epi16(_mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0), splat(static_cast<unsigned>(n - x))));
    unsigned full = 0;
    for (int j = 0; j < count; j++)
        full |= static_cast<unsigned>(_mm_movemask_epi8(holes[j]) == 0) << j;
    if (old)
        full |= static_cast<unsigned>(_mm_movemask_epi8(old_holes) == 0) << count;
    return full;
}

// groups: 0 when the groups' colour bases step evenly from group 0's (a multiply finds
// them), else the count of groups (each base picked by a compare, with no gather).
template <unsigned groups>
[[gnu::noinline]] bool add_sprites_sse2(const mix_setup *m, const uint16_t *__restrict sprites, uint16_t *__restrict select,
                      uint16_t *__restrict places, int n)
{
    const __m128i colour_mask = splat(m->colour_mask), shadow_colour = splat(m->shadow_colour);
    // the group straight into its place in the select value
    const __m128i shadow_bit15 = splat(m->shadow_bit15), group_bits = splat(m->group_mask << select_group_shift);
    const __m128i group_shift = _mm_cvtsi32_si128(static_cast<int>(m->group_shift - select_group_shift));
    const __m128i empty_bits = splat(0x7FFF), shadow_bits = splat(0x3FFE);
    const __m128i sprite_bit = splat(1u << mix_id_sprites), background_bit = splat(1u << mix_id_background);
    const __m128i shade_for_stop = splat(select_shades ^ 1u << mix_id_sprites);
    // (the sprite shifts all alike; no wrap for the largest base means none for any)
    const uint16_t top_base = *std::max_element(m->group_bases, m->group_bases + m->group_mask + 1);
    const place_rule k = make_place_rule(m->colour_mask, m->sprite_shift, top_base, m->sprite_offset_set);
    __m128i bases[groups > 0 ? groups : 1];
    for (unsigned g = 0; g < groups; g++)
        bases[g] = splat(m->group_bases[g]);
    // (the bases are multiples of 0x400, and so is their step)
    const __m128i base_0 = splat(m->group_bases[0]), base_step = splat(static_cast<uint16_t>(m->group_base_step >> select_group_shift));
    __m128i any_shade = _mm_setzero_si128();
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sprites + x));
        const __m128i c = _mm_and_si128(p, colour_mask);
        const __m128i empty = _mm_cmpeq_epi16(_mm_and_si128(p, empty_bits), empty_bits);
        const __m128i shadow_colour_pixel = _mm_andnot_si128(empty, _mm_cmpeq_epi16(_mm_and_si128(c, shadow_bits), shadow_colour));
        const __m128i g = _mm_and_si128(_mm_srl_epi16(p, group_shift), group_bits);  // the group, times 256
        // the sprite's stop bit where it is not empty, traded for the shade bit where it is the
        // shadow colour; (~p & shadow_bit15) is 0x8000 or 0, two places down the shade bit
        const __m128i stop_or_shade = _mm_xor_si128(_mm_andnot_si128(empty, sprite_bit), _mm_and_si128(shadow_colour_pixel, shade_for_stop));
        const __m128i v = _mm_or_si128(_mm_or_si128(stop_or_shade, _mm_srli_epi16(_mm_andnot_si128(p, shadow_bit15), 2)),
                                       _mm_or_si128(g, background_bit));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(select + x), v);
        __m128i base = _mm_add_epi16(base_0, _mm_mullo_epi16(g, base_step));
        if (groups > 0) {
            base = _mm_setzero_si128();
            for (unsigned j = 0; j < groups; j++)
                base = _mm_or_si128(base, _mm_and_si128(_mm_cmpeq_epi16(g, splat(j << select_group_shift)), bases[j]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i *>(places + x), places_of(k, c, base));
        any_shade = _mm_or_si128(any_shade, v);
    }
    bool shades_seen = _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(any_shade, splat(select_shades)), _mm_setzero_si128())) != 0xFFFF;
    // the columns past the last eight done one by one (the shade bits of those past n would count)
    if (x < n)
        shades_seen |= add_sprites_plain(m, sprites + x, select + x, places + x, n - x);
    return shades_seen;
}

[[gnu::noinline]] bool add_old_row_sse2(const uint16_t *__restrict row, uint16_t *__restrict select, int n)
{
    const __m128i old = splat(select_old_pixel);
    __m128i holes = _mm_setzero_si128(), v;
    int x = 0;
    for (; x + 8 <= n; x += 8)
        holes = _mm_or_si128(holes, mark_values8(row + x, select + x, old, &v));
    bool full = _mm_movemask_epi8(holes) == 0;
    if (x < n)
        full &= add_old_row_plain(row + x, select + x, n - x);
    return full;
}

int marked_columns_sse2(const uint32_t *out, int n, uint16_t *columns)
{
    // sixteen columns a turn, their sign bits narrowed into one mask (the signed packs keep
    // the sign)
    int count = 0, x = 0;
    const auto load = [out](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + i)); };
    for (; x + 16 <= n; x += 16) {
        const __m128i low = _mm_packs_epi32(load(x), load(x + 4)), high = _mm_packs_epi32(load(x + 8), load(x + 12));
        for (unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(low, high))); bits != 0; bits &= bits - 1)
            columns[count++] = static_cast<uint16_t>(x + __builtin_ctz(bits));
    }
    for (; x < n; x++)
        if (out[x] & rule_marker)
            columns[count++] = static_cast<uint16_t>(x);
    return count;
}

// The same passes sixteen columns a turn where the processor has AVX2 (video_cpu.avx2). A
// row's last turn ends at n and may overlap the one before: every pass gives the same result
// when it works a column twice, and none reads or writes past n.
__attribute__((target("avx2"))) inline __m256i splat16(unsigned v) { return _mm256_set1_epi16(static_cast<short>(v)); }
__attribute__((target("avx2"))) inline __m256i load16(const uint16_t *p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p)); }
__attribute__((target("avx2"))) inline void store16(uint16_t *p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i *>(p), v); }

__attribute__((target("avx2"))) inline __m256i places_of16(const place_rule &k, __m256i v, __m256i base)
{
    if (k.plain_add)
        return _mm256_add_epi16(v, _mm256_add_epi16(base, splat16(k.set_bits)));
    const __m256i part = _mm256_or_si256(_mm256_and_si256(v, splat16(0xF)),
                                         _mm256_and_si256(_mm256_srl_epi16(v, _mm_cvtsi32_si128(k.shift)), splat16(0x3FF0)));
    return _mm256_or_si256(_mm256_and_si256(_mm256_add_epi16(part, base), splat16(palette_index_mask)), splat16(k.set_bits));
}

// add_sprites_sse2's work for sixteen columns, each group's colour base looked up by a byte
// shuffle (whether the bases step evenly or not): what it needs, made once a pass, and a turn.
struct wide_sprite_rule {
    __m256i colour_mask, shadow_colour, shadow_bit15, group_bits, empty_bits, shadow_bits, sprite_bit, background_bit,
        shade_for_stop, bases, low_byte_zero;
    __m128i group_shift;
    place_rule k;
};

[[gnu::noinline]] __attribute__((target("avx2"))) void make_wide_sprite_rule(const mix_setup *m, wide_sprite_rule &w)
{
    w.colour_mask = splat16(m->colour_mask);
    w.shadow_colour = splat16(m->shadow_colour);
    w.shadow_bit15 = splat16(m->shadow_bit15);
    w.group_bits = splat16(m->group_mask << select_group_shift);
    w.group_shift = _mm_cvtsi32_si128(static_cast<int>(m->group_shift - select_group_shift));
    w.empty_bits = splat16(0x7FFF);
    w.shadow_bits = splat16(0x3FFE);
    w.sprite_bit = splat16(1u << mix_id_sprites);
    w.background_bit = splat16(1u << mix_id_background);
    w.shade_for_stop = splat16(select_shades ^ 1u << mix_id_sprites);
    const uint16_t top_base = *std::max_element(m->group_bases, m->group_bases + m->group_mask + 1);
    w.k = make_place_rule(m->colour_mask, m->sprite_shift, top_base, m->sprite_offset_set);
    // each group's base over 256 (it is a multiple of 256): the shuffle puts it in the high byte
    // of the lanes whose group it is, a zero in the low byte
    alignas(16) uint8_t base_bytes[16] = {};
    for (unsigned g = 0; g <= m->group_mask; g++)
        base_bytes[g] = static_cast<uint8_t>(m->group_bases[g] >> select_group_shift);
    w.bases = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i *>(base_bytes)));
    w.low_byte_zero = splat16(0x0080);
}

// Sixteen columns from at: stores their sprite places and gives their select values.
[[gnu::always_inline]] __attribute__((target("avx2"))) inline __m256i sprite_turn(const wide_sprite_rule &w, const uint16_t *sprites,
                                                                                  uint16_t *places, int at)
{
    const __m256i p = load16(sprites + at);
    const __m256i c = _mm256_and_si256(p, w.colour_mask);
    const __m256i empty = _mm256_cmpeq_epi16(_mm256_and_si256(p, w.empty_bits), w.empty_bits);
    const __m256i shadow_colour_pixel =
        _mm256_andnot_si256(empty, _mm256_cmpeq_epi16(_mm256_and_si256(c, w.shadow_bits), w.shadow_colour));
    const __m256i g = _mm256_and_si256(_mm256_srl_epi16(p, w.group_shift), w.group_bits);
    const __m256i stop_or_shade =
        _mm256_xor_si256(_mm256_andnot_si256(empty, w.sprite_bit), _mm256_and_si256(shadow_colour_pixel, w.shade_for_stop));
    const __m256i v = _mm256_or_si256(_mm256_or_si256(stop_or_shade, _mm256_srli_epi16(_mm256_andnot_si256(p, w.shadow_bit15), 2)),
                                      _mm256_or_si256(g, w.background_bit));
    const __m256i base = _mm256_shuffle_epi8(w.bases, _mm256_or_si256(g, w.low_byte_zero));
    store16(places + at, places_of16(w.k, c, base));
    return v;
}

// What a layer pass needs of each layer.
struct wide_layer {
    const uint16_t *row;
    uint16_t *places;
    place_rule rule;
    uint16_t bit;  // its stop bit (0 for the background)
};

// add_layers_sse2's work for one to three layers; with general, any of them with a colour
// shift or a wrap (then every place is made the long way); with old, add_old_row's too; with
// sprites, the select values begun from the sprite row first (add_sprites_sse2's work, into
// sprite_places), bit 8 of the result set when a column shades. (Whether a row fills every
// column is read from the select values it made, all of a pass's turns and-ed together: a
// layer's stop bit, and the old row's bit, are set by its own pass alone.)
template <int count, bool old, bool sprites, bool general>
[[gnu::noinline]] __attribute__((target("avx2"))) unsigned add_layers_avx2(const wide_layer *layers, const uint16_t *old_row,
                                                                           const wide_sprite_rule *sprite_rule, const uint16_t *sprite_row,
                                                                           uint16_t *__restrict sprite_places, uint16_t *__restrict select, int n)
{
    const wide_sprite_rule &w = *sprite_rule;
    __m256i any_shade = _mm256_setzero_si256();
    const __m256i value_mask = splat16(0x1FFF), zero = _mm256_setzero_si256();
    __m256i bits[count], bases[count], adds[count];
    const uint16_t *rows[count];
    uint16_t *places[count];
    for (int j = 0; j < count; j++) {
        const wide_layer &e = layers[j];
        bits[j] = splat16(e.bit);
        bases[j] = splat16(e.rule.base);
        adds[j] = splat16(static_cast<uint16_t>(e.rule.base + e.rule.set_bits));
        rows[j] = e.row;
        places[j] = e.places;
    }
    const __m256i old_bit = splat16(select_old_pixel);
    __m256i all_selects = _mm256_cmpeq_epi16(zero, zero);
    for (int x = 0; x < n; x += 16) {
        const int at = std::min(x, n - 16);
        __m256i v_select = sprites ? sprite_turn(w, sprite_row, sprite_places, at) : load16(select + at);
        if (sprites)
            any_shade = _mm256_or_si256(any_shade, v_select);
        if (old) {
            const __m256i none = _mm256_cmpeq_epi16(_mm256_and_si256(load16(old_row + at), value_mask), zero);
            v_select = _mm256_or_si256(v_select, _mm256_andnot_si256(none, old_bit));
        }
        for (int j = 0; j < count; j++) {
            const __m256i v = _mm256_and_si256(load16(rows[j] + at), value_mask);
            const __m256i none = _mm256_cmpeq_epi16(v, zero);
            v_select = _mm256_or_si256(v_select, _mm256_andnot_si256(none, bits[j]));
            store16(places[j] + at, general ? places_of16(layers[j].rule, v, bases[j]) : _mm256_add_epi16(v, adds[j]));
        }
        all_selects = _mm256_and_si256(all_selects, v_select);
        store16(select + at, v_select);
    }
    unsigned full = 0;
    // (the background's stop bit is none: its row is taken as full, and it ends every walk anyway)
    for (int j = 0; j < count; j++)
        full |= static_cast<unsigned>(layers[j].bit == 0 || _mm256_testc_si256(all_selects, bits[j])) << j;
    if (old)
        full |= static_cast<unsigned>(_mm256_testc_si256(all_selects, old_bit)) << count;
    if (sprites)
        full |= static_cast<unsigned>(!_mm256_testz_si256(any_shade, splat16(select_shades))) << 8;
    return full;
}

// The passes by their form: (layers - 1) x 8, with the old row x 4, with the sprite row x 2,
// any layer's places made the long way.
using wide_layer_pass = unsigned (*)(const wide_layer *, const uint16_t *, const wide_sprite_rule *, const uint16_t *, uint16_t *, uint16_t *,
                                     int);
template <int... k>
constexpr std::array<wide_layer_pass, sizeof...(k)> wide_layer_pass_table(std::integer_sequence<int, k...>)
{
    return {add_layers_avx2<k / 8 + 1, (k >> 2 & 1) != 0, (k >> 1 & 1) != 0, (k & 1) != 0>...};
}
constexpr auto wide_layer_passes = wide_layer_pass_table(std::make_integer_sequence<int, 24>());

// For a byte of lane bits, the byte shuffle that packs the 16-bit lanes whose bit is set to
// the front, in order; and how many there are.
struct lane_packing {
    std::array<std::array<uint8_t, 16>, 256> shuffles;
    std::array<uint8_t, 256> counts;
};
constexpr lane_packing lane_packings = [] {
    lane_packing t{};
    for (unsigned b = 0; b < 256; b++) {
        unsigned k = 0;
        for (unsigned i = 0; i < 8; i++)
            if (b >> i & 1) {
                t.shuffles[b][2 * k] = static_cast<uint8_t>(2 * i);
                t.shuffles[b][2 * k + 1] = static_cast<uint8_t>(2 * i + 1);
                k++;
            }
        for (unsigned j = 2 * k; j < 16; j++)
            t.shuffles[b][j] = 0x80;
        t.counts[b] = static_cast<uint8_t>(k);
    }
    return t;
}();

// marked_columns_sse2's work eight columns a turn without a branch (where the marked columns
// are scattered, the loop over each turn's marks mispredicts): the colours' sign bits pick
// the shuffle that packs their columns. It may write up to seven entries past the count.
[[gnu::noinline]] __attribute__((target("avx2"))) int marked_columns_avx2(const uint32_t *out, int n, uint16_t *columns)
{
    int count = 0, x = 0;
    const __m128i lanes = _mm_set_epi16(7, 6, 5, 4, 3, 2, 1, 0);
    for (; x + 8 <= n; x += 8) {
        const unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(_mm256_loadu_ps(reinterpret_cast<const float *>(out + x))));
        const __m128i at = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(x)));
        const __m128i packing = _mm_loadu_si128(reinterpret_cast<const __m128i *>(lane_packings.shuffles[bits].data()));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(columns + count), _mm_shuffle_epi8(at, packing));
        count += lane_packings.counts[bits];
    }
    for (; x < n; x++)
        if (out[x] & rule_marker)
            columns[count++] = static_cast<uint16_t>(x);
    return count;
}
#endif

// A rule_stop for a column that takes the whole rule; the mark of one that is its winner's
// colour shaded, the winner's place row below it; and the mark of one that is only faded:
// its winner's place row, then the old picture's winner's place row from bit 16, or
// rule_stop_old_row for the faded layer's old row.
constexpr uint32_t rule_stop_whole = 0x80000000u, rule_stop_shade = 0xC0000000u, rule_stop_fade = 0xA0000000u,
                   rule_stop_old_row = 1u << 28;
static_assert((mix_layer_ids - 1) * video_columns < 1 << 12);

// Mixing cost of a row, in eighths of a plain pixel: what a blend and the whole rule add.
constexpr uint32_t plain_pixel_cost = 8, blend_cost = 6, whole_rule_cost = 40;

// The walks of a row whose select values and colour places are made. Every pixel first takes
// its winner's colour from the plain colour table, with no branch: a column that needs more
// (a blend, a fade, a shadow, the extra palette) is sent to the rule row, whose places give
// the rule marker. Those columns are found afterwards and done one by one, so that the plain
// columns flow without a mispredicted branch where such pixels are scattered among them.
// (wide: the marked columns found by the AVX2 form)
template <bool sse2, bool wide = false>
[[gnu::noinline]] uint32_t mix_row(const mix_row_state &r, const uint16_t *__restrict select, const uint16_t *__restrict places,
                 uint32_t *__restrict out, bool may_need_rule)
{
    const mix_setup *m = r.m;
    const int L = video.last_column;
    const uint16_t *plain_stop = m->plain_stop;
    const uint32_t *plain = m->plain_colours;
    // eight columns a turn: the loop's own count and jump weigh on a loop this short; with the
    // places read through a pointer that moves with the column, a column's place is one load
    const size_t n = static_cast<size_t>(L) + 1;
    size_t x = 0;
    const uint16_t *column_places = places;
#if defined(__SSE2__)
    // (the colours gathered into vectors as they are read: left to itself the compiler
    // gathers them through the general registers, at a cost; and their sign bits with them, so
    // that a row with no column marked is not searched for marks. The loop is bound by its
    // loads: the select values are read four to a load and split in the general registers,
    // the first in the low bits on this little-endian processor.)
    __m128i marks = _mm_setzero_si128();
    if (sse2)
        for (; x + 8 <= n; x += 8, column_places += 8) {
            uint32_t e[8];
            uint64_t four_selects[2];
            std::memcpy(four_selects, select + x, sizeof four_selects);
            for (int i = 0; i < 8; i += 4) {
                const uint32_t low = static_cast<uint32_t>(four_selects[i >> 2]), high = static_cast<uint32_t>(four_selects[i >> 2] >> 32);
                e[i] = plain_stop[low & 0xFFFF];
                e[i + 1] = plain_stop[low >> 16];
                e[i + 2] = plain_stop[high & 0xFFFF];
                e[i + 3] = plain_stop[high >> 16];
            }
            const auto colour = [&](int i) { return _mm_cvtsi32_si128(static_cast<int>(plain[column_places[e[i] + i]])); };
            const auto four = [&](int i) {
                return _mm_unpacklo_epi64(_mm_unpacklo_epi32(colour(i), colour(i + 1)), _mm_unpacklo_epi32(colour(i + 2), colour(i + 3)));
            };
            const __m128i low = four(0), high = four(4);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), low);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x + 4), high);
            marks = _mm_or_si128(marks, _mm_or_si128(low, high));
        }
#endif
    for (; x + 8 <= n; x += 8, column_places += 8) {
        uint32_t e[8];
        for (int i = 0; i < 8; i++)
            e[i] = plain_stop[select[x + i]];
        for (int i = 0; i < 8; i++)
            out[x + i] = plain[column_places[e[i] + i]];
    }
    for (; x < n; x++) {
        out[x] = plain[places[plain_stop[select[x]] + x]];
#if defined(__SSE2__)
        marks = _mm_or_si128(marks, _mm_cvtsi32_si128(static_cast<int>(out[x])));
#endif
    }
#if defined(__SSE2__)
    if (sse2 && _mm_movemask_ps(_mm_castsi128_ps(marks)) == 0)
        may_need_rule = false;
#endif
    // (a row with no column that may need more has no rule marker to look for)
    uint16_t rule_columns[video_columns + 8];  // (the AVX2 form may write past its count)
    int rules = 0;
    if (may_need_rule) {
#if defined(__SSE2__)
        rules = wide   ? marked_columns_avx2(out, L + 1, rule_columns)
                : sse2 ? marked_columns_sse2(out, L + 1, rule_columns)
                       : marked_columns_plain(out, L + 1, rule_columns);
#else
        rules = marked_columns_plain(out, L + 1, rule_columns);
#endif
    }
    const uint32_t *offset_colours = &m->offset_colours[0][0];
    const unsigned f = m->blend_ratio;
    uint32_t cost = plain_pixel_cost * static_cast<uint32_t>(L + 1);
    for (int i = 0; i < rules; i++) {
        const size_t x = rule_columns[i];
        const uint32_t t = m->rule_stop[select[x]];
        if (t < rule_stop_whole) {
            // the winner's plain colour unless it may blend over the next stop
            cost += blend_cost;
            const uint16_t place = places[(t & 0xFFFF) + x];
            out[x] = t >> 30 ? blend_offset_forms(offset_colours[places[(t >> 16 & 0x3FFF) + x]], offset_colours[place], f) : plain[place];
        } else if (t == rule_stop_whole) {
            out[x] = mix_pixel(r, static_cast<int>(x));
            cost += whole_rule_cost;
        } else if (t >> 29 == rule_stop_shade >> 29) {
            cost += blend_cost;
            out[x] = shade_offset_form(offset_colours[places[(t & 0xFFFF) + x]]);
        } else {
            cost += blend_cost;
            const uint32_t old = t & rule_stop_old_row ? old_offset_form(r, x) : offset_colours[places[(t >> 16 & 0xFFF) + x]];
            out[x] = fade_offset_forms(m, old, offset_colours[places[(t & 0xFFF) + x]]);
        }
    }
    return cost;
}

}  // namespace

void plain_colour_rows(mix_setup *m, int first_row, int last_row)
{
    // The fade's weights share the job: row q of the table with colour row q.
    if (m->fade_id >= 0)
        for (int q = first_row; q <= last_row && q < fade_channel_values; q++)
            build_fade_mix_row(m, q);
    const uint16_t *palette = zeb_board.palette_ram[m->screen];
    for (int q = first_row; q <= last_row; q++) {
        // A row of colours unchanged since the tables were made is made again only for the
        // sets whose offsets changed.
        const size_t first = static_cast<size_t>(q) * 128;
        const bool changed = std::memcmp(palette + first, m->palette_seen + first, 128 * sizeof *palette) != 0;
        if (changed)
            std::memcpy(m->palette_seen + first, palette + first, 128 * sizeof *palette);
        m->colour_row_changed[q] = changed;
        for (int set = 0; set < 3; set++) {
            if (!(m->offset_sets_used >> set & 1) || !(changed || (m->sets_to_make >> set & 1)))
                continue;
            const int *offset = m->colour_offsets[set];
            for (size_t i = first; i < first + 128; i++) {
                const rgb k = palette_rgb(palette, static_cast<uint32_t>(i), offset);
                m->plain_colours[set * palette_colours + i] = pack(k);
                m->offset_colours[set][i] = offset_form(k);
            }
        }
    }
}

namespace {

// The rows of a mix in either form of the row passes; with whole_rule, every pixel by the
// whole rule and no layer left out (the form the fast ones are checked against).
template <bool sse2, bool whole_rule, bool wide = false>
void mix_rows_in(mix_setup *m, int first_row, int last_row)
{
    const bool fading = m->fade_id >= 0;
    const int s = m->screen, shown = video.displayed_sprite_buffer, L = video.last_column, n = L + 1;
    uint16_t select[video_columns];
    // each entry's colour places, a row by id (only the rows of entries that can win are
    // made), then the rule row
    uint16_t places[mix_layer_ids + 1][video_columns];
    std::fill(places[mix_layer_ids], places[mix_layer_ids] + video_columns, rule_place);
    uint16_t mirrored[video_columns];
    const uint16_t *rows[mix_layer_ids];
    mix_row_state r;
    r.m = m;
    r.select = select;
    r.rows = rows;
    r.fade_bit = fading ? 1u << m->fade_id : 0;
    r.extra = video.extra_palette != 0;
    r.fading = fading;
    r.fade_entry = nullptr;
    for (int i = 0; i < m->layer_count; i++)
        if (m->layer_order[i].id == m->fade_id)
            r.fade_entry = &m->layer_order[i];
    rows[mix_id_sprites] = transparent_row;
#if defined(__SSE2__)
    const unsigned groups = m->sprite_bases_uneven ? m->group_mask + 1 : 0;
    // how many of its layers with pixels the last row needed
    int needed = mix_list_length;
    // what the AVX2 layer passes need of each listed layer, in layer_order
    wide_layer wide_layers[mix_list_length];
    if (wide)
        for (int i = 0; i < m->layer_count; i++) {
            const mix_layer &e = m->layer_order[i];
            wide_layers[i] = {nullptr, places[e.id], make_place_rule(0x1FFF, e.colour_shift, e.colour_base, e.offset_set),
                              static_cast<uint16_t>(e.id == mix_id_background ? 0 : 1u << e.id)};
        }
    // and of the sprite row, once for all the rows
    wide_sprite_rule sprite_rule;
    if (wide)
        make_wide_sprite_rule(m, sprite_rule);
#endif
    for (int y = first_row; y <= last_row; y++) {
        const int sprite_y = m->sprite_flips & 2 ? 223 - y : y;
        r.sprite_row = video.sprites[s][shown][sprite_y];
        r.plane_row = video.see_through[s][shown][sprite_y];
        // The sprite row as the picture sees it (mirrored when the sprite picture is).
        const uint16_t *sprites = r.sprite_row;
        if (m->sprite_flips & 1) {
            for (int x = 0; x <= L; x++)
                mirrored[x] = r.sprite_row[L - x];
            sprites = mirrored;
        }
        uint16_t *sprite_places = places[mix_id_sprites];
        // whether a column of the row may need the whole rule, or blend: there is a shade, the
        // extra palette, the faded layer's old row, or a layer that blends or is faded
        bool rules = r.extra;
#if defined(__SSE2__)
        // (the AVX2 form adds the sprites with its first layers)
        if (wide)
            rules |= m->sprite_shifts_differ && add_sprites_plain(m, sprites, select, sprite_places, n);
        else if (sse2 && !m->sprite_shifts_differ)
            switch (groups) {
            case 0: rules |= add_sprites_sse2<0>(m, sprites, select, sprite_places, n); break;
            case 4: rules |= add_sprites_sse2<4>(m, sprites, select, sprite_places, n); break;
            case 8: rules |= add_sprites_sse2<8>(m, sprites, select, sprite_places, n); break;
            default: rules |= add_sprites_sse2<16>(m, sprites, select, sprite_places, n); break;
            }
        else
#endif
            rules |= add_sprites_plain(m, sprites, select, sprite_places, n);

        // the faded layer's old row, done with the first layers or apart
        const bool old_row = fading && !video.fade_buffer.row_empty[y];
        r.fade_row = old_row ? video.fade_buffer.pixels[y] : transparent_row;
        rules |= old_row;
        bool old_full = false, old_done = !old_row;

        for (int id = 0; id < mix_layer_ids; id++)
            if (id != mix_id_sprites)
                rows[id] = id != mix_id_background && video.layers[id].row_empty[y] ? transparent_row : video.layers[id].pixels[y];
        // The layers from the top: below one that fills the row and does not blend (the faded
        // layer only when its old row fills it too) no walk goes, so the rest of the row's
        // layers are left out.
        const mix_layer *present[mix_list_length];
        int present_count = 0;
        for (int i = 0; i < m->layer_count; i++)
            if (rows[m->layer_order[i].id] != transparent_row)
                present[present_count++] = &m->layer_order[i];
        const auto ends_walks = [&](const mix_layer &e, bool full) {
            return !whole_rule && full && e.blend_over == 0 && (e.id != m->fade_id || old_full);
        };
        int i = 0;
        bool ended = false;
#if defined(__SSE2__)
        if (wide) {
            // the first pass takes the sprite row, as many layers as the last row needed (three at
            // most) and the old row; the rest one a pass, until one ends the walks
            uint32_t *out = video.pictures[s].pixels[y];
            while (i < present_count && !ended) {
                const bool first = i == 0;
                const int count = first ? std::max(1, std::min({present_count, 3, needed})) : 1;
                wide_layer pass[3];
                for (int j = 0; j < count; j++) {
                    pass[j] = wide_layers[present[i + j] - m->layer_order];
                    pass[j].row = rows[present[i + j]->id];
                }
                const bool old_here = first && old_row;
                const uint16_t *o = r.fade_row;
                const bool with_sprites = first && !m->sprite_shifts_differ;
                bool general = false;
                for (int j = 0; j < count; j++)
                    general |= !pass[j].rule.plain_add;
                const unsigned full =
                    wide_layer_passes[(count - 1) * 8 + old_here * 4 + with_sprites * 2 + general](pass, o, &sprite_rule, sprites, sprite_places,
                                                                                                  select, n);
                rules |= full >> 8 & 1;
                if (old_here)
                    old_full = full >> count & 1;
                for (int j = 0; j < count && !ended; j++, i++) {
                    rules |= present[i]->blend_over != 0 || present[i]->id == m->fade_id;
                    ended = ends_walks(*present[i], full >> j & 1);
                }
            }
            needed = i;
            m->row_costs[y] = mix_row<true, true>(r, select, &places[0][0], out, rules);
            continue;
        }
        if (sse2 && !whole_rule) {
            // the first layers in one pass, as many as the last row needed (three at most),
            // while each takes its places by an add
            int together = 0;
            while (together < std::min({present_count, 3, needed}) &&
                   make_place_rule(0x1FFF, present[together]->colour_shift, present[together]->colour_base,
                                   present[together]->offset_set).plain_add)
                together++;
            if (together >= 2) {
                const uint16_t *layer_rows[3];
                uint16_t *layer_places[3];
                for (int j = 0; j < together; j++) {
                    layer_rows[j] = rows[present[j]->id];
                    layer_places[j] = places[present[j]->id];
                }
                const uint16_t *o = r.fade_row;
                unsigned full;
                if (together == 2)
                    full = old_row ? add_layers_sse2<2, true>(present, layer_rows, layer_places, o, select, n)
                                   : add_layers_sse2<2, false>(present, layer_rows, layer_places, o, select, n);
                else
                    full = old_row ? add_layers_sse2<3, true>(present, layer_rows, layer_places, o, select, n)
                                   : add_layers_sse2<3, false>(present, layer_rows, layer_places, o, select, n);
                old_full = full >> together & 1;
                old_done = true;
                for (; i < together && !ended; i++) {
                    rules |= present[i]->blend_over != 0 || present[i]->id == m->fade_id;
                    ended = ends_walks(*present[i], full >> i & 1);
                }
            }
        }
#endif
        if (!old_done) {
#if defined(__SSE2__)
            old_full = sse2 ? add_old_row_sse2(r.fade_row, select, n) : add_old_row_plain(r.fade_row, select, n);
#else
            old_full = add_old_row_plain(r.fade_row, select, n);
#endif
        }
        for (; i < present_count && !ended; i++) {
            const mix_layer &e = *present[i];
            rules |= e.blend_over != 0 || e.id == m->fade_id;
#if defined(__SSE2__)
            const bool full = sse2 ? add_layer_sse2(rows[e.id], select, places[e.id], n, e)
                                   : add_layer_plain(rows[e.id], select, places[e.id], n, e);
#else
            const bool full = add_layer_plain(rows[e.id], select, places[e.id], n, e);
#endif
            ended = ends_walks(e, full);
        }
#if defined(__SSE2__)
        needed = i;  // just past the one that ended the walks, or all
#endif
        uint32_t *out = video.pictures[s].pixels[y];
        if (whole_rule) {
            for (int x = 0; x <= L; x++)
                out[x] = mix_pixel(r, x);
            continue;
        }
        // what the row cost, for the next frame's bands
        m->row_costs[y] = mix_row<sse2>(r, select, &places[0][0], out, rules);
    }
}

}  // namespace

#if defined(__SSE2__)
void mix_rows(mix_setup *m, int first_row, int last_row)
{
    // (the AVX2 passes want a row of sixteen columns at least; every picture is wider)
    if (video_cpu.avx2 && video.last_column >= 15)
        mix_rows_in<true, false, true>(m, first_row, last_row);
    else
        mix_rows_in<true, false>(m, first_row, last_row);
}
#else
void mix_rows(mix_setup *m, int first_row, int last_row) { mix_rows_in<false, false>(m, first_row, last_row); }
#endif
void mix_rows_plain(mix_setup *m, int first_row, int last_row) { mix_rows_in<false, false>(m, first_row, last_row); }
void mix_rows_whole_rule(mix_setup *m, int first_row, int last_row) { mix_rows_in<false, true>(m, first_row, last_row); }

namespace {

// Before the colour rows are made: sets in use that were never made, or were made with other
// offsets, are to be made whole.
void begin_colour_tables(mix_setup *m)
{
    m->sets_to_make = 0;
    for (int set = 0; set < 3; set++) {
        if (!(m->offset_sets_used >> set & 1))
            continue;
        if (!(m->sets_made >> set & 1) || std::memcmp(m->offsets_seen[set], m->colour_offsets[set], sizeof m->offsets_seen[set]) != 0) {
            m->sets_to_make |= 1u << set;
            std::memcpy(m->offsets_seen[set], m->colour_offsets[set], sizeof m->offsets_seen[set]);
        }
    }
}

// After: where a row of colours changed, the sets not made this frame no longer match the
// palette.
void end_colour_tables(mix_setup *m)
{
    bool any_changed = false;
    for (int q = 0; q < plain_colour_rows_count; q++)
        any_changed |= m->colour_row_changed[q] != 0;
    m->sets_made = any_changed ? m->offset_sets_used : m->sets_made | m->offset_sets_used;
}

inline bool same_entry(const mix_layer &a, const mix_layer &b)
{
    return a.colour_base == b.colour_base && a.blend_mask == b.blend_mask && a.blend_over == b.blend_over && a.id == b.id &&
           a.key == b.key && a.colour_shift == b.colour_shift && a.offset_set == b.offset_set;
}

// The stop tables of a filled set-up; kept from the last frame when what they are made from
// (the lists, the faded layer, the extra-palette mode) is the same.
void build_stop_tables(mix_setup *m)
{
    const bool extra = video.extra_palette != 0;
    m->plain_colours[3 * palette_colours] = rule_marker;
    mix_stop_inputs &seen = m->stop_inputs;
    const int entries = m->layer_count + 1;
    bool same = seen.made && seen.group_mask == m->group_mask && seen.entries == entries && seen.fade_id == m->fade_id &&
                seen.extra == extra;
    for (unsigned g = 0; same && g <= m->group_mask; g++)
        for (int i = 0; same && i < entries; i++)
            same = same_entry(seen.lists[g][i], m->priority_lists[g][i]);
    if (same)
        return;
    seen.made = true;
    seen.group_mask = m->group_mask;
    seen.entries = entries;
    seen.fade_id = m->fade_id;
    seen.extra = extra;
    for (unsigned g = 0; g <= m->group_mask; g++)
        for (int i = 0; i < entries; i++)
            seen.lists[g][i] = m->priority_lists[g][i];

    for (unsigned g = 0; g <= m->group_mask; g++)
        for (unsigned ids = 0; ids < 256; ids++) {
            uint8_t positions = 0;
            for (int i = 0; i < entries; i++)
                if (ids >> m->priority_lists[g][i].id & 1)
                    positions |= static_cast<uint8_t>(1u << i);
            m->stop_positions[g][ids] = positions;
        }
    for (unsigned g = 0; g <= m->group_mask; g++)
        for (int i = 0; i < mix_list_length; i++) {
            const mix_layer &e = m->priority_lists[g][i];
            m->entry_needs_rule[g][i] = e.blend_over != 0 || (extra && e.id == mix_id_sprites) ||
                                        (m->fade_id >= 0 && e.id == m->fade_id);
        }
    for (unsigned g = 0; g <= m->group_mask; g++)
        for (unsigned ids = 0; ids < 256; ids++) {
            // (every set holds the background's bit in use: a list's positions are never empty)
            const unsigned positions = m->stop_positions[g][ids | 1u << mix_id_background];
            const int wi = walk_from(positions, 0);
            const mix_layer &e = m->priority_lists[g][wi];
            const bool rule = m->entry_needs_rule[g][wi];
            const bool reached_sprite = m->sprite_position[g] <= wi;
            const bool blend_only = e.blend_over != 0 && !(extra && e.id == mix_id_sprites) &&
                                    !(m->fade_id >= 0 && e.id == m->fade_id);
            const uint32_t packed = static_cast<uint32_t>(e.id) | static_cast<uint32_t>(wi) << 3 |
                                    static_cast<uint32_t>(e.colour_shift) << 8 | static_cast<uint32_t>(blend_only) << 12 |
                                    static_cast<uint32_t>(e.colour_base) << 16 | static_cast<uint32_t>(e.offset_set) << 30;
            m->first_stop[0][g][ids] = packed | static_cast<uint32_t>(rule) << 10;
            m->first_stop[1][g][ids] = packed | static_cast<uint32_t>(rule || reached_sprite) << 10;
            const bool at_faded = m->fade_id >= 0 && e.id == m->fade_id;
            m->fade_first_stop[0][g][ids] = static_cast<uint8_t>((at_faded ? 3 : 0));
            m->fade_first_stop[1][g][ids] = static_cast<uint8_t>((at_faded ? 3 : 0) | (reached_sprite ? 1 : 0));
            uint32_t second = 0;
            if (e.blend_over != 0) {
                // (a layer that blends is never the background, the last entry)
                const int li = walk_from(positions, wi + 1);
                const mix_layer &B = m->priority_lists[g][li];
                const bool blends = (e.blend_over >> B.id & 1) && (B.id != mix_id_sprites || (e.blend_mask >> g & 1));
                second = static_cast<uint32_t>(B.id) | static_cast<uint32_t>(li) << 3 |
                         static_cast<uint32_t>(B.colour_shift) << 8 | static_cast<uint32_t>(blends) << 13 |
                         static_cast<uint32_t>(B.colour_base) << 16 | static_cast<uint32_t>(B.offset_set) << 30;
            }
            m->second_stop[g][ids] = second;
        }
    // The row loop's table: the old row's bit only matters in a fade.
    const bool fading = m->fade_id >= 0;
    const unsigned fade_bit = fading ? 1u << m->fade_id : 0;
    for (unsigned shade = 0; shade < 2; shade++)
        for (unsigned old = 0; old < (fading ? 2u : 1u); old++)
            for (unsigned g = 0; g <= m->group_mask; g++)
                for (unsigned ids = 0; ids < 256; ids++) {
                    const uint32_t e = m->first_stop[shade][g][ids];
                    unsigned rule = e >> 10 & 1;
                    if (fading)
                        rule |= m->fade_first_stop[shade][g][(ids & ~fade_bit) | (old ? fade_bit : 0)] & 1u;
                    const unsigned v = shade * select_shades | old * select_old_pixel | g << select_group_shift | ids;
                    // blending alone: no shade, and the fade's old picture not at the faded layer
                    const bool only_blend =
                        (e >> 12 & 1) && !shade && !(fading && (m->fade_first_stop[0][g][(ids & ~fade_bit) | (old ? fade_bit : 0)] >> 1 & 1));
                    const uint32_t n = m->second_stop[g][ids];
                    // (a winner that may blend but not over the next stop gives its plain colour:
                    // no need to send it to the rule row)
                    if (only_blend && !(n >> 13 & 1))
                        rule = 0;
                    m->plain_stop[v] = static_cast<uint16_t>((rule ? mix_layer_ids : e & 7) * video_columns);
                    // shading alone: the winner needs nothing more, lies at or below the sprite
                    // entry, and the fade's old picture does not stop at the faded layer
                    const bool only_shade = shade && !(m->first_stop[0][g][ids] >> 10 & 1) && (e >> 10 & 1) &&
                                            !(fading && (m->fade_first_stop[0][g][(ids & ~fade_bit) | (old ? fade_bit : 0)] & 1));
                    // fading alone: no shade, a winner that neither blends nor takes the extra
                    // palette, and the faded layer the winner of either picture
                    const unsigned old_ids = (ids & ~fade_bit) | (old ? fade_bit : 0) | 1u << mix_id_background;
                    const mix_layer &W = m->priority_lists[g][e >> 3 & 31];
                    const mix_layer &X = m->priority_lists[g][walk_from(m->stop_positions[g][old_ids], 0)];
                    const bool only_fade = fading && !shade && W.blend_over == 0 && !(extra && W.id == mix_id_sprites) &&
                                           (W.id == m->fade_id || X.id == m->fade_id);
                    m->rule_stop[v] = only_blend   ? (e & 7) * video_columns | (n & 7) * video_columns << 16 | (n >> 13 & 1) << 30
                                      : only_shade ? (e & 7) * video_columns | rule_stop_shade
                                      : only_fade  ? (e & 7) * video_columns | rule_stop_fade |
                                                        (X.id == m->fade_id ? rule_stop_old_row : X.id * video_columns << 16)
                                                   : rule_stop_whole;
                }
}

// Both shown screens composed at once: both screens' colour rows are made in the layers' job
// (they do not need the layers), and one job mixes both pictures, screen 1's rows first, each
// thread taking the next few rows until none are left: a thread that the machine holds back
// leaves its rows to the others rather than keeping them all waiting for its band.
//
// Without a tile observer (which reads the tilemap between the layers and the mixing) the two
// jobs are one: each thread takes colour rows until none are left, then a few picture rows at
// a time, draws every layer's rows of them and mixes both screens' rows while they are still
// in its cache. The mixing waits until every colour row is made; a thread waits only once it
// holds no colour row that is not done, so the wait ends. The main thread alone takes all
// the rows at once: chunks would only cost it the rows that copy the row above.
struct screens_job {
    mix_setup *set_ups[2];
    int count;
    std::atomic<int> next_row;
    uint32_t colour_row_costs[2 * plain_colour_rows_count];
    std::atomic<int> next_colour_row, colour_rows_done;
    int rows_taken;
};
constexpr int mix_rows_taken = 4;
constexpr int frame_colour_rows_taken = 4, frame_rows_taken = 8;
static_assert(2 * plain_colour_rows_count <= frame_side_rows_most);

void screens_colour_rows(screens_job *j, int first_row, int last_row)
{
    for (int k = 0; k < j->count; k++) {
        const int a = std::max(first_row, k * plain_colour_rows_count), b = std::min(last_row, (k + 1) * plain_colour_rows_count - 1);
        if (a <= b)
            plain_colour_rows(j->set_ups[k], a - k * plain_colour_rows_count, b - k * plain_colour_rows_count);
    }
}

void screens_mix_rows(screens_job *j, int first_row, int last_row)
{
    for (int k = 0; k < j->count; k++) {
        const int a = std::max(first_row, k * video_rows), b = std::min(last_row, (k + 1) * video_rows - 1);
        if (a <= b)
            mix_rows(j->set_ups[k], a - k * video_rows, b - k * video_rows);
    }
}

// (its rows are ignored: the job is one call a thread)
void screens_mix_taken_rows(screens_job *j, int, int)
{
    const int rows = j->count * video_rows;
    for (;;) {
        const int a = j->next_row.fetch_add(mix_rows_taken, std::memory_order_relaxed);
        if (a >= rows)
            return;
        screens_mix_rows(j, a, std::min(a + mix_rows_taken, rows) - 1);
    }
}

// (its rows are ignored: the job is one call a thread)
void screens_frame_rows(screens_job *j, int, int)
{
    const int colour_rows = j->count * plain_colour_rows_count;
    int made = 0;
    for (;;) {
        const int q = j->next_colour_row.fetch_add(frame_colour_rows_taken, std::memory_order_relaxed);
        if (q >= colour_rows)
            break;
        const int last = std::min(q + frame_colour_rows_taken, colour_rows) - 1;
        screens_colour_rows(j, q, last);
        made += last - q + 1;
    }
    // (release: the colour tables this thread made, to every thread that sees the count)
    if (made > 0)
        j->colour_rows_done.fetch_add(made, std::memory_order_release);
    bool colours_ready = false;
    for (;;) {
        const int a = j->next_row.fetch_add(j->rows_taken, std::memory_order_relaxed);
        if (a >= video_rows)
            return;
        const int b = std::min(a + j->rows_taken, video_rows) - 1;
        draw_frame_layer_rows(a, b);
        while (!colours_ready) {
            colours_ready = j->colour_rows_done.load(std::memory_order_acquire) >= colour_rows;
            if (!colours_ready)
                zeb_workers_pause();
        }
        for (int k = 0; k < j->count; k++)
            mix_rows(j->set_ups[k], a, b);
    }
}

screens_job screens;

// Before the layers: the stop tables, and what the colour rows are to make. Their cost, in
// the layers' units (about half an instruction), from what changed the last frame: a row
// compared and kept is about 60 instructions, a row of the fade's weights about 1,400 and
// each set made again about 2,300.
void begin_screens(mix_setup *const *set_ups, int count)
{
    screens_job &j = screens;
    j.count = count;
    for (int k = 0; k < count; k++) {
        mix_setup *m = set_ups[k];
        j.set_ups[k] = m;
        build_stop_tables(m);
        begin_colour_tables(m);
        const unsigned sets_used = static_cast<unsigned>(__builtin_popcount(m->offset_sets_used));
        const unsigned sets_to_make = static_cast<unsigned>(__builtin_popcount(m->sets_to_make & m->offset_sets_used));
        for (int q = 0; q < plain_colour_rows_count; q++)
            j.colour_row_costs[k * plain_colour_rows_count + q] =
                120 + (m->fade_id >= 0 && q < fade_channel_values ? 2800 : 0) + 4600 * (m->colour_row_changed[q] ? sets_used : sets_to_make);
    }
}

// After the layers and the colour rows: the pictures.
void finish_screens()
{
    screens_job &j = screens;
    for (int k = 0; k < j.count; k++)
        end_colour_tables(j.set_ups[k]);
    // (the job's start orders this store before every thread's first take)
    j.next_row.store(0, std::memory_order_relaxed);
    zeb_workers_rows(zeb_row_job<screens_mix_taken_rows>, &j, 0, zeb_workers_count());
}

// The whole composition in one job (begin_screens first).
void compose_screens(const frame_layers &which)
{
    screens_job &j = screens;
    prepare_frame_layer_rows(which);
    // (the job's start orders these stores before every thread's first take)
    j.next_colour_row.store(0, std::memory_order_relaxed);
    j.colour_rows_done.store(0, std::memory_order_relaxed);
    j.next_row.store(0, std::memory_order_relaxed);
    const int workers = zeb_workers_count();
    j.rows_taken = workers > 0 ? frame_rows_taken : video_rows;
    zeb_workers_rows(zeb_row_job<screens_frame_rows>, &j, 0, workers);
    for (int k = 0; k < j.count; k++)
        end_colour_tables(j.set_ups[k]);
}

}  // namespace

void make_colour_tables(mix_setup *m)
{
    begin_colour_tables(m);
    zeb_workers_rows(zeb_row_job<plain_colour_rows>, m, 0, plain_colour_rows_count - 1);
    end_colour_tables(m);
}

void mix_screen(mix_setup *m)
{
    build_stop_tables(m);
    make_colour_tables(m);
    // Bands by what each row cost the last time: rows with blends or shadows cost more.
    zeb_workers_rows_by_cost(zeb_row_job<mix_rows>, m, 0, video_rows - 1, m->row_costs);
}

}  // namespace zeb_video_draw

using namespace zeb_video_draw;

void zeb_video_show_screens(uint32_t bits) { video.shown_screens = bits & 3; }

void zeb_video_draw_frame()
{
    const uint16_t control = video_register(video_control);
    if (control & video_control_wide) {
        video.last_column = video_wide_mode_last_column;
        video.side = 0;
    } else {
        video.last_column = 319 + 2 * video.wide_side;
        video.side = video.wide_side;
    }
    video.first_column = 0;
    video.first_row = 0;
    video.last_row = video_rows - 1;
    const int L = video.last_column;

    unsigned used = 0;
    for (int s = 0; s < 2; s++) {
        if (!(video.shown_screens >> s & 1) || !zeb_display_enabled(static_cast<unsigned>(s)))
            continue;
        for (int i = mix_id_text; i <= mix_id_bitmap; i++)
            if (mix_priority(zeb_board.mixer[s][mixer_layer(i) / 2]) != 0)
                used |= 1u << i;
    }

    bool layers_chosen = false;
    unsigned drawn = 0;
    frame_layers which{};
    // one set-up a screen: its colour tables are kept for the next frame
    static mix_setup set_ups[2];
    mix_setup *mixed[2];
    int mixed_count = 0;
    bool fade_mixed_here = false;
    for (int s = 0; s < 2; s++) {
        if (!(video.shown_screens >> s & 1))
            continue;
        if (!zeb_display_enabled(static_cast<unsigned>(s))) {
            for (int y = 0; y < video_rows; y++)
                std::fill(video.pictures[s].pixels[y], video.pictures[s].pixels[y] + L + 1, 0u);
            continue;
        }
        if (!layers_chosen) {
            layers_chosen = true;
            const uint16_t enable = video_register(video_layer_enable);
            const uint16_t off = video_register(video_layer_off);
            for (int n = 0; n < 4; n++) {
                const int id = mix_id_tile_0 + n;
                const bool switched_off = (enable & layer_enable_tile_off(n)) || (off & layer_off_tile(n)) ||
                                          (n == 2 && (control & video_control_layer_2_off)) ||
                                          (n == 3 && (control & video_control_layer_3_off));
                if (!(used >> id & 1) || switched_off)
                    continue;
                if (n < 2) {
                    const uint16_t top = video_register(tile_pages_top(n)), bottom = video_register(tile_pages_bottom(n));
                    const uint32_t pages[4] = {top & tile_page_mask, (top >> 8) & tile_page_mask, bottom & tile_page_mask,
                                               (bottom >> 8) & tile_page_mask};
                    std::copy(pages, pages + 4, which.pages[n]);
                    which.banks[n] = static_cast<int>(tile_layer_bank(zeb_board.tile_banks, n));
                }
                which.tiles |= 1u << n;
                drawn |= 1u << id;
            }
            if ((used & 1u << mix_id_text) && !(enable & layer_enable_text_off) && !(off & layer_off_text)) {
                which.text = true;
                which.text_flip = control & video_control_global_flip;
                drawn |= 1u << mix_id_text;
            }
            if ((used & 1u << mix_id_bitmap) && !(enable & layer_enable_bitmap_off) && !(off & layer_off_bitmap)) {
                which.bitmap = true;
                drawn |= 1u << mix_id_bitmap;
            }
            // the fade's old picture, when its screen is composed and the faded layer drawn
            const int f = video.fade_screen;
            which.fade = video.fade_frames_left > 0 && (video.shown_screens >> f & 1) &&
                         zeb_display_enabled(static_cast<unsigned>(f)) && (drawn >> (video.fade_layer + 1) & 1);
        }

        const bool fade_here = video.fade_frames_left > 0 && video.fade_screen == s;
        const bool fade_mixed = fade_here && (drawn >> (video.fade_layer + 1) & 1);

        // one set-up a screen: its colour tables are kept for the next frame
        mix_setup &m = set_ups[s];
        build_mix_setup(&m, s, drawn);
        m.fade_id = fade_mixed ? video.fade_layer + 1 : -1;
        m.fade_frames_left = video.fade_frames_left;
        m.fade_total = static_cast<int64_t>(video.fade_frames) + 1;  // no overflow at the largest count
        mixed[mixed_count++] = &m;
        fade_mixed_here |= fade_here;
    }
    if (mixed_count > 0 && zeb_video_tile_observer == nullptr) {
        begin_screens(mixed, mixed_count);
        compose_screens(which);
    } else if (mixed_count > 0) {
        // the layers, with both screens' colour rows in their job
        begin_screens(mixed, mixed_count);
        which.side = zeb_row_job<screens_colour_rows>;
        which.side_data = &screens;
        which.side_rows = mixed_count * plain_colour_rows_count;
        which.side_costs = screens.colour_row_costs;
        draw_frame_layers(which);
        if (zeb_video_tile_observer != nullptr)
            for (int n = 0; n < 4; n++)
                if (which.tiles >> n & 1)
                    observe_tilemap(n);
        finish_screens();
    }
    if (fade_mixed_here)
        video.fade_frames_left--;
}

screen_picture *zeb_video_frame(int screen, int *width)
{
    if (width != nullptr)
        *width = video.last_column + 1;
    return &video.pictures[screen & 1];
}

uint64_t zeb_video_frame_hash()
{
    uint64_t h = fnv1a64_basis;
    const int L = video.last_column;
    for (int s = 0; s < 2; s++)
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x <= L; x++) {
                const uint32_t p = video.pictures[s].pixels[y][x];
                h = fnv1a64_byte(h, static_cast<uint8_t>(p));
                h = fnv1a64_byte(h, static_cast<uint8_t>(p >> 8));
                h = fnv1a64_byte(h, static_cast<uint8_t>(p >> 16));
            }
    return h;
}
