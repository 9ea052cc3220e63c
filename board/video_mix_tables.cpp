// The tables the mixer's rows look up, remade only where what they come from changed: for each
// set of ids that stop a pixel's walk, its first stop and what more it needs (the stop tables);
// every palette colour finished with each set of offsets, and in the form two colours blend in
// (the colour tables); and the tilemap fade's weighting of every pair of channel values.
#include "board/row_workers.h"
#include "board/video_mix.h"

#include <cstring>

namespace zeb_video_draw {

// ---- the fade's weights ------------------------------------------------------------------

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

// ---- the colour tables ---------------------------------------------------------------------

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

void make_colour_tables(mix_setup *m)
{
    begin_colour_tables(m);
    zeb_workers_rows(zeb_row_job<plain_colour_rows>, m, 0, plain_colour_rows_count - 1);
    end_colour_tables(m);
}

// ---- the stop tables -----------------------------------------------------------------------

namespace {

inline bool same_entry(const mix_layer &a, const mix_layer &b)
{
    return a.colour_base == b.colour_base && a.blend_mask == b.blend_mask && a.blend_over == b.blend_over && a.id == b.id &&
           a.key == b.key && a.colour_shift == b.colour_shift && a.offset_set == b.offset_set;
}

}  // namespace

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

}  // namespace zeb_video_draw
