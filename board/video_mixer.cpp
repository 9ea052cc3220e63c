// Frame composition: once a frame the layers common to both screens are drawn, and each
// shown screen's mixer combines them with that screen's sprite buffer by priority, with
// colour offsets, blending, shadows, the extra palette, see-through sprites and the tilemap
// crossfade, into the screen's picture.
#include "board/row_workers.h"
#include "board/video_draw.h"
#include "runtime/checksums.h"

#include <algorithm>
#include <cstring>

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

// How the sprite pixel takes part in a walk down its group's list.
enum sprite_class : uint8_t { sprite_empty, sprite_shadow_colour, sprite_opaque };

struct pixel_walk {
    const mix_layer *list;
    const uint16_t *const *rows;  // by mixer id
    int x;
    sprite_class kind;
    uint32_t sprite_value;        // c
    uint8_t shadow_value;         // what the shadow flag becomes at the sprite entry
};

// Walks down the list from entry i; returns the entry it stops at and its value.
inline int walk(const pixel_walk &p, int i, uint32_t &value, uint8_t &shadow)
{
    for (;; i++) {
        const mix_layer &e = p.list[i];
        if (e.id == mix_id_sprites) {
            shadow = p.shadow_value;
            if (p.kind == sprite_opaque) {
                value = p.sprite_value;
                return i;
            }
            continue;
        }
        const uint32_t v = p.rows[e.id][p.x] & 0x1FFF;
        if (v != 0 || e.id == mix_id_background) {
            value = v;
            return i;
        }
    }
}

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

    const bool own_bank = (sprite_control & sprite_control_own_bank) == sprite_control_own_bank;
    const uint8_t sprite_offset =
        colour_offset_set(select & offset_select_layer(mix_id_sprites), global, sprite_control & sprite_control_offset_choice);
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
    }
}

void mix_rows(mix_setup *m, int first_row, int last_row)
{
    const int s = m->screen, L = video.last_column;
    const uint16_t *palette = zeb_board.palette_ram[s];
    const int shown = video.displayed_sprite_buffer;
    const bool extra = video.extra_palette != 0;
    const bool fading = m->fade_id >= 0;
    const int f = static_cast<int>(m->blend_ratio);
    for (int y = first_row; y <= last_row; y++) {
        const uint16_t *rows[mix_layer_ids], *fade_rows[mix_layer_ids];
        for (int id = 0; id < mix_layer_ids; id++) {
            const layer_buffer &layer = video.layers[id];
            rows[id] = layer.row_empty[y] ? transparent_row : layer.pixels[y];
            fade_rows[id] = rows[id];
        }
        if (fading)
            fade_rows[m->fade_id] = video.fade_buffer.row_empty[y] ? transparent_row : video.fade_buffer.pixels[y];
        const int sprite_y = m->sprite_flips & 2 ? 223 - y : y;
        const uint16_t *sprite_row = video.sprites[s][shown][sprite_y];
        const uint8_t *plane_row = video.see_through[s][shown][sprite_y];
        uint32_t *out = video.pictures[s].pixels[y];

        for (int x = 0; x <= L; x++) {
            const int sx = m->sprite_flips & 1 ? L - x : x;
            const uint16_t p = sprite_row[sx];
            const unsigned g = (p >> m->group_shift) & m->group_mask;
            pixel_walk pw;
            pw.list = m->priority_lists[g];
            pw.rows = rows;
            pw.x = x;
            pw.sprite_value = p & m->colour_mask;
            if ((p & 0x7FFF) == 0x7FFF)
                pw.kind = sprite_empty;
            else if ((pw.sprite_value & 0x3FFE) == m->shadow_colour)
                pw.kind = sprite_shadow_colour;
            else
                pw.kind = sprite_opaque;
            const uint8_t own_shadow = m->shadow_bit15 && !(p & 0x8000) ? 1 : 0;
            pw.shadow_value = pw.kind == sprite_shadow_colour ? 1 : own_shadow;
            uint8_t shadow = 0;

            uint32_t v;
            const int wi = walk(pw, 0, v, shadow);
            const mix_layer &W = pw.list[wi];
            const uint32_t index = colour_index(W, v);
            uint8_t plane = 0;
            if (extra && W.id == mix_id_sprites)
                plane = plane_row[sx];
            const int *offset = m->colour_offsets[W.offset_set];
            rgb k = plane & 1 && video.extra_colour_set[s][index]
                        ? palette_rgb(video.extra_colours[s], index, offset)
                        : palette_rgb(palette, index, offset);

            if (fading) {
                pixel_walk old = pw;
                old.rows = fade_rows;
                uint32_t w;
                const int xi = walk(old, 0, w, shadow);
                const mix_layer &X = pw.list[xi];
                const uint16_t *q_palette = nullptr;
                if (X.id == m->fade_id)
                    q_palette = video.fade_palette;
                else if (W.id == m->fade_id)
                    q_palette = palette;
                if (q_palette != nullptr) {
                    const rgb q = palette_rgb(q_palette, colour_index(X, w), m->colour_offsets[X.offset_set]);
                    const int kf = m->fade_frames_left, t = m->fade_total;
                    k.r = (q.r * kf + k.r * (t - kf)) / t;
                    k.g = (q.g * kf + k.g * (t - kf)) / t;
                    k.b = (q.b * kf + k.b * (t - kf)) / t;
                }
            }

            if (W.blend_over != 0) {
                uint32_t vl;
                const int li = walk(pw, wi + 1, vl, shadow);
                const mix_layer &B = pw.list[li];
                if ((W.blend_over >> B.id & 1) && (B.id != mix_id_sprites || (W.blend_mask >> g & 1))) {
                    const rgb l = palette_rgb(palette, colour_index(B, vl), m->colour_offsets[B.offset_set]);
                    k.r = (l.r * (f + 1) + k.r * (7 - f)) >> 3;
                    k.g = (l.g * (f + 1) + k.g * (7 - f)) >> 3;
                    k.b = (l.b * (f + 1) + k.b * (7 - f)) >> 3;
                }
            }

            if (plane & 2) {
                uint32_t v2;
                const int li = walk(pw, wi + 1, v2, shadow);
                const mix_layer &B = pw.list[li];
                const rgb l = palette_rgb(palette, colour_index(B, v2), m->colour_offsets[B.offset_set]);
                k.r = (l.r + k.r) / 2;
                k.g = (l.g + k.g) / 2;
                k.b = (l.b + k.b) / 2;
            }

            if (shadow) {
                k.r >>= 1;
                k.g >>= 1;
                k.b >>= 1;
            }
            out[x] = static_cast<uint32_t>(clamp_channel(k.r)) << 19 | static_cast<uint32_t>(clamp_channel(k.g)) << 11 |
                     static_cast<uint32_t>(clamp_channel(k.b)) << 3;
        }
    }
}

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

    bool layers_drawn = false;
    unsigned drawn = 0;
    for (int s = 0; s < 2; s++) {
        if (!(video.shown_screens >> s & 1))
            continue;
        if (!zeb_display_enabled(static_cast<unsigned>(s))) {
            for (int y = 0; y < video_rows; y++)
                std::fill(video.pictures[s].pixels[y], video.pictures[s].pixels[y] + L + 1, 0u);
            continue;
        }
        if (!layers_drawn) {
            layers_drawn = true;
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
                    draw_zoomed_pages(n, pages, static_cast<int>(tile_layer_bank(zeb_board.tile_banks, n)), &video.layers[id]);
                } else {
                    draw_scrolled(n);
                }
                drawn |= 1u << id;
                if (zeb_video_tile_observer != nullptr)
                    observe_tilemap(n);
            }
            if ((used & 1u << mix_id_text) && !(enable & layer_enable_text_off) && !(off & layer_off_text)) {
                draw_text(control & video_control_global_flip);
                drawn |= 1u << mix_id_text;
            }
            if ((used & 1u << mix_id_bitmap) && !(enable & layer_enable_bitmap_off) && !(off & layer_off_bitmap)) {
                draw_bitmap();
                drawn |= 1u << mix_id_bitmap;
            }
            draw_background();
        }

        const bool fade_here = video.fade_frames_left > 0 && video.fade_screen == s;
        const bool fade_mixed = fade_here && (drawn >> (video.fade_layer + 1) & 1);
        if (fade_mixed)
            draw_zoomed_pages(video.fade_layer, video.fade_pages, video.fade_bank, &video.fade_buffer);

        static mix_setup m;
        build_mix_setup(&m, s, drawn);
        m.fade_id = fade_mixed ? video.fade_layer + 1 : -1;
        m.fade_frames_left = video.fade_frames_left;
        m.fade_total = video.fade_frames + 1;
        zeb_workers_rows(zeb_row_job<mix_rows>, &m, 0, video_rows - 1);
        if (fade_here)
            video.fade_frames_left--;
    }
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
