// The mixer's SSE2 form: the passes that fill a row's select values and colour places eight
// columns a register (the first layers together, while each takes its places by an add), and
// the row's plain colours gathered eight columns a turn. Must give the pixels of
// mix_rows_plain.
#include "board/video_mix.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)

#include <emmintrin.h>

namespace zeb_video_draw {

namespace {

// The plain passes eight columns at a time. (They and the row loop are kept out of line:
// inlined into the loop over rows they are left short of registers.) They may work up to seven
// columns past n (the rows are video_columns long, a multiple of eight), whose results nothing
// reads.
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

}  // namespace

uint32_t mix_row_sse2(const mix_row_state &r, const uint16_t *__restrict select, const uint16_t *__restrict places,
                      uint32_t *__restrict out, bool may_need_rule, bool wide_marks)
{
    const mix_setup *m = r.m;
    const uint16_t *plain_stop = m->plain_stop;
    const uint32_t *plain = m->plain_colours;
    const size_t n = static_cast<size_t>(video.last_column) + 1;
    size_t x = 0;
    const uint16_t *column_places = places;
    // (the colours gathered into vectors as they are read: left to itself the compiler
    // gathers them through the general registers, at a cost; and their sign bits with them, so
    // that a row with no column marked is not searched for marks. The loop is bound by its
    // loads: the select values are read four to a load and split in the general registers,
    // the first in the low bits on this little-endian processor.)
    __m128i marks = _mm_setzero_si128();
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
    for (; x < n; x++) {
        out[x] = plain[places[plain_stop[select[x]] + x]];
        marks = _mm_or_si128(marks, _mm_cvtsi32_si128(static_cast<int>(out[x])));
    }
    // (a row with no column marked has no rule marker to look for)
    if (_mm_movemask_ps(_mm_castsi128_ps(marks)) == 0)
        may_need_rule = false;
    uint16_t rule_columns[video_columns + 8];  // (the AVX2 form may write past its count)
    int rules = 0;
    if (may_need_rule)
        rules = wide_marks ? marked_columns_avx2(out, static_cast<int>(n), rule_columns)
                           : marked_columns_sse2(out, static_cast<int>(n), rule_columns);
    return mix_rule_columns(r, select, places, out, rule_columns, rules);
}

namespace {

struct sse2_passes {
    unsigned groups;  // see add_sprites_sse2

    void start(mix_row_work &w) { groups = w.m->sprite_bases_uneven ? w.m->group_mask + 1 : 0; }

    bool add(mix_row_work &w)
    {
        const mix_setup *m = w.m;
        const int n = w.n;
        uint16_t *select = w.select, *sprite_places = w.places[mix_id_sprites];
        bool rules;
        if (m->sprite_shifts_differ)
            rules = add_sprites_plain(m, w.sprites, select, sprite_places, n);
        else
            switch (groups) {
            case 0: rules = add_sprites_sse2<0>(m, w.sprites, select, sprite_places, n); break;
            case 4: rules = add_sprites_sse2<4>(m, w.sprites, select, sprite_places, n); break;
            case 8: rules = add_sprites_sse2<8>(m, w.sprites, select, sprite_places, n); break;
            default: rules = add_sprites_sse2<16>(m, w.sprites, select, sprite_places, n); break;
            }
        bool old_full = false, old_done = !w.old_row;
        int i = 0;
        bool ended = false;
        // the first layers in one pass, as many as the last row needed (three at most), while
        // each takes its places by an add
        const mix_layer *const *present = w.present;
        int together = 0;
        while (together < std::min({w.present_count, 3, w.needed}) &&
               make_place_rule(0x1FFF, present[together]->colour_shift, present[together]->colour_base,
                               present[together]->offset_set).plain_add)
            together++;
        if (together >= 2) {
            const uint16_t *layer_rows[3];
            uint16_t *layer_places[3];
            for (int j = 0; j < together; j++) {
                layer_rows[j] = w.rows[present[j]->id];
                layer_places[j] = w.places[present[j]->id];
            }
            const uint16_t *o = w.r.fade_row;
            unsigned full;
            if (together == 2)
                full = w.old_row ? add_layers_sse2<2, true>(present, layer_rows, layer_places, o, select, n)
                                 : add_layers_sse2<2, false>(present, layer_rows, layer_places, o, select, n);
            else
                full = w.old_row ? add_layers_sse2<3, true>(present, layer_rows, layer_places, o, select, n)
                                 : add_layers_sse2<3, false>(present, layer_rows, layer_places, o, select, n);
            old_full = full >> together & 1;
            old_done = true;
            for (; i < together && !ended; i++) {
                rules |= present[i]->blend_over != 0 || present[i]->id == m->fade_id;
                ended = ends_walks(m, *present[i], full >> i & 1, old_full, false);
            }
        }
        if (!old_done)
            old_full = add_old_row_sse2(w.r.fade_row, select, n);
        add_layers_from(w, i, ended, rules, old_full, false, add_layer_sse2);
        w.needed = i;  // just past the one that ended the walks, or all
        return rules;
    }

    static constexpr bool costs = true;
    uint32_t mix(mix_row_work &w, uint32_t *out, bool rules) { return mix_row_sse2(w.r, w.select, &w.places[0][0], out, rules, false); }
};

}  // namespace

void mix_rows_sse2(mix_setup *m, int first_row, int last_row) { mix_rows_with<sse2_passes>(m, first_row, last_row); }

}  // namespace zeb_video_draw

#endif
