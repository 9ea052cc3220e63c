// The mixer's AVX2 form, where the processor has it (video_cpu.avx2): the passes sixteen columns
// a turn, the sprite row begun with the first layers and the old row in one pass, and the
// marked columns found eight at a time without a branch. A row's last turn ends at n and may
// overlap the one before: every pass gives the same result when it works a column twice, and
// none reads or writes past n. Must give the pixels of mix_rows_plain.
#include "board/video_mix.h"

#include <algorithm>
#include <array>
#include <utility>

#if defined(__SSE2__)

#include <immintrin.h>

namespace zeb_video_draw {

namespace {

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

}  // namespace

// marked_columns_sse2's work eight columns a turn without a branch (where the marked columns
// are scattered, the loop over each turn's marks mispredicts): the colours' sign bits pick
// the shuffle that packs their columns. It may write up to seven entries past the count.
__attribute__((target("avx2"))) int marked_columns_avx2(const uint32_t *out, int n, uint16_t *columns)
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

namespace {

struct avx2_passes {
    // what the layer passes need of each listed layer, in layer_order, and of the sprite row
    wide_layer wide_layers[mix_list_length];
    wide_sprite_rule sprite_rule;

    void start(mix_row_work &w)
    {
        const mix_setup *m = w.m;
        for (int i = 0; i < m->layer_count; i++) {
            const mix_layer &e = m->layer_order[i];
            wide_layers[i] = {nullptr, w.places[e.id], make_place_rule(0x1FFF, e.colour_shift, e.colour_base, e.offset_set),
                              static_cast<uint16_t>(e.id == mix_id_background ? 0 : 1u << e.id)};
        }
        make_wide_sprite_rule(m, sprite_rule);
    }

    bool add(mix_row_work &w)
    {
        const mix_setup *m = w.m;
        const int n = w.n;
        uint16_t *select = w.select, *sprite_places = w.places[mix_id_sprites];
        // (the sprites are added with the first layers unless their shifts differ)
        bool rules = m->sprite_shifts_differ && add_sprites_plain(m, w.sprites, select, sprite_places, n);
        bool old_full = false;
        int i = 0;
        bool ended = false;
        // the first pass takes the sprite row, as many layers as the last row needed (three at
        // most) and the old row; the rest one a pass, until one ends the walks
        while (i < w.present_count && !ended) {
            const bool first = i == 0;
            const int count = first ? std::max(1, std::min({w.present_count, 3, w.needed})) : 1;
            wide_layer pass[3];
            for (int j = 0; j < count; j++) {
                pass[j] = wide_layers[w.present[i + j] - m->layer_order];
                pass[j].row = w.rows[w.present[i + j]->id];
            }
            const bool old_here = first && w.old_row;
            const bool with_sprites = first && !m->sprite_shifts_differ;
            bool general = false;
            for (int j = 0; j < count; j++)
                general |= !pass[j].rule.plain_add;
            const unsigned full = wide_layer_passes[(count - 1) * 8 + old_here * 4 + with_sprites * 2 + general](
                pass, w.r.fade_row, &sprite_rule, w.sprites, sprite_places, select, n);
            rules |= full >> 8 & 1;
            if (old_here)
                old_full = full >> count & 1;
            for (int j = 0; j < count && !ended; j++, i++) {
                rules |= w.present[i]->blend_over != 0 || w.present[i]->id == m->fade_id;
                ended = ends_walks(m, *w.present[i], full >> j & 1, old_full, false);
            }
        }
        w.needed = i;
        return rules;
    }

    static constexpr bool costs = true;
    // (the marked columns found by the AVX2 form)
    uint32_t mix(mix_row_work &w, uint32_t *out, bool rules) { return mix_row_sse2(w.r, w.select, &w.places[0][0], out, rules, true); }
};

}  // namespace

void mix_rows_avx2(mix_setup *m, int first_row, int last_row) { mix_rows_with<avx2_passes>(m, first_row, last_row); }

}  // namespace zeb_video_draw

#endif
