// The mixer: each shown screen's layers and sprite buffer combined by priority, with colour
// offsets, blending, shadows, the extra palette, see-through sprites and the tilemap crossfade,
// into the screen's picture. This file holds the set-up from the mixer registers, the whole
// rule for one pixel and the plain form of the rows: each pixel takes its winner's plain colour
// from a table, and the columns that need more are done by the colour forms or the whole rule.
// The faster forms (board/video_mix.h) give the same pixels.
#include "board/video_mix.h"

#include <algorithm>
#include <utility>

namespace zeb_video_draw {

// ---- the set-up --------------------------------------------------------------------------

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

// ---- one pixel -----------------------------------------------------------------------------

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

namespace {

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

// Mixing cost of a row, in eighths of a plain pixel: what a blend and the whole rule add.
constexpr uint32_t plain_pixel_cost = 8, blend_cost = 6, whole_rule_cost = 40;

}  // namespace

// ---- the plain passes ----------------------------------------------------------------------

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

// ---- the rows ------------------------------------------------------------------------------

uint32_t mix_rule_columns(const mix_row_state &r, const uint16_t *select, const uint16_t *places, uint32_t *out,
                          const uint16_t *rule_columns, int rules)
{
    const mix_setup *m = r.m;
    const uint32_t *plain = m->plain_colours;
    const int L = video.last_column;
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
    return cost;
}

namespace {

// The walks of a row whose select values and colour places are made. Every pixel first takes
// its winner's colour from the plain colour table, with no branch: a column that needs more
// (a blend, a fade, a shadow, the extra palette) is sent to the rule row, whose places give
// the rule marker. Those columns are found afterwards and done one by one, so that the plain
// columns flow without a mispredicted branch where such pixels are scattered among them.
[[gnu::noinline]] uint32_t mix_row_plain(const mix_row_state &r, const uint16_t *__restrict select, const uint16_t *__restrict places,
                                         uint32_t *__restrict out, bool may_need_rule)
{
    const size_t n = static_cast<size_t>(video.last_column) + 1;
    const uint16_t *plain_stop = r.m->plain_stop;
    const uint32_t *plain = r.m->plain_colours;
    // eight columns a turn: the loop's own count and jump weigh on a loop this short; with the
    // places read through a pointer that moves with the column, a column's place is one load
    const uint16_t *column_places = places;
    size_t x = 0;
    for (; x + 8 <= n; x += 8, column_places += 8) {
        uint32_t e[8];
        for (int i = 0; i < 8; i++)
            e[i] = plain_stop[select[x + i]];
        for (int i = 0; i < 8; i++)
            out[x + i] = plain[column_places[e[i] + i]];
    }
    for (; x < n; x++)
        out[x] = plain[places[plain_stop[select[x]] + x]];
    // (a row with no column that may need more has no rule marker to look for)
    uint16_t rule_columns[video_columns];
    const int rules = may_need_rule ? marked_columns_plain(out, static_cast<int>(n), rule_columns) : 0;
    return mix_rule_columns(r, select, places, out, rule_columns, rules);
}

// The plain form's passes: the sprite row, the old row, then each layer from the top until one
// ends the walks; with the whole rule, every layer and every pixel by the whole rule (the form
// the others are checked against).
template <bool whole_rule> struct plain_passes {
    void start(mix_row_work &) {}
    bool add(mix_row_work &w)
    {
        bool rules = add_sprites_plain(w.m, w.sprites, w.select, w.places[mix_id_sprites], w.n);
        const bool old_full = w.old_row && add_old_row_plain(w.r.fade_row, w.select, w.n);
        int i = 0;
        bool ended = false;
        add_layers_from(w, i, ended, rules, old_full, whole_rule, add_layer_plain);
        w.needed = i;
        return rules;
    }
    static constexpr bool costs = !whole_rule;
    uint32_t mix(mix_row_work &w, uint32_t *out, bool rules)
    {
        if (!whole_rule)
            return mix_row_plain(w.r, w.select, &w.places[0][0], out, rules);
        for (int x = 0; x < w.n; x++)
            out[x] = mix_pixel(w.r, x);
        return 0;
    }
};

}  // namespace

void start_row_work(mix_row_work &w, mix_setup *m)
{
    const bool fading = m->fade_id >= 0;
    w.m = m;
    w.n = video.last_column + 1;
    std::fill(w.places[mix_layer_ids], w.places[mix_layer_ids] + video_columns, rule_place);
    mix_row_state &r = w.r;
    r.m = m;
    r.select = w.select;
    r.rows = w.rows;
    r.fade_bit = fading ? 1u << m->fade_id : 0;
    r.extra = video.extra_palette != 0;
    r.fading = fading;
    r.fade_entry = nullptr;
    for (int i = 0; i < m->layer_count; i++)
        if (m->layer_order[i].id == m->fade_id)
            r.fade_entry = &m->layer_order[i];
    w.rows[mix_id_sprites] = transparent_row;
    w.needed = mix_list_length;
}

void prepare_row_work(mix_row_work &w, int y)
{
    const mix_setup *m = w.m;
    const int s = m->screen, shown = video.displayed_sprite_buffer, L = video.last_column;
    mix_row_state &r = w.r;
    const int sprite_y = m->sprite_flips & 2 ? 223 - y : y;
    r.sprite_row = video.sprites[s][shown][sprite_y];
    r.plane_row = video.see_through[s][shown][sprite_y];
    // The sprite row as the picture sees it (mirrored when the sprite picture is).
    w.sprites = r.sprite_row;
    if (m->sprite_flips & 1) {
        for (int x = 0; x <= L; x++)
            w.mirrored[x] = r.sprite_row[L - x];
        w.sprites = w.mirrored;
    }
    w.old_row = r.fading && !video.fade_buffer.row_empty[y];
    r.fade_row = w.old_row ? video.fade_buffer.pixels[y] : transparent_row;
    for (int id = 0; id < mix_layer_ids; id++)
        if (id != mix_id_sprites)
            w.rows[id] = id != mix_id_background && video.layers[id].row_empty[y] ? transparent_row : video.layers[id].pixels[y];
    w.present_count = 0;
    for (int i = 0; i < m->layer_count; i++)
        if (w.rows[m->layer_order[i].id] != transparent_row)
            w.present[w.present_count++] = &m->layer_order[i];
}

void mix_rows_plain(mix_setup *m, int first_row, int last_row) { mix_rows_with<plain_passes<false>>(m, first_row, last_row); }
void mix_rows_whole_rule(mix_setup *m, int first_row, int last_row) { mix_rows_with<plain_passes<true>>(m, first_row, last_row); }

void mix_rows(mix_setup *m, int first_row, int last_row)
{
#if defined(__SSE2__)
    // (the AVX2 passes want a row of sixteen columns at least; every picture is wider)
    if (video_cpu.avx2 && video.last_column >= 15)
        mix_rows_avx2(m, first_row, last_row);
    else
        mix_rows_sse2(m, first_row, last_row);
#else
    mix_rows_plain(m, first_row, last_row);
#endif
}

}  // namespace zeb_video_draw
