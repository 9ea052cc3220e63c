// The mixer's fast row forms against the whole rule: random mixer registers, palettes, layer
// rows (empty, full, with holes, sparse, in runs), sprite rows with shadows and empty pixels,
// see-through planes, the extra palette, a fade, mirrored sprites and several picture widths
// (320, 336, 416, 536 and 326 columns: rows that end on and off a sixteen- or eight-column
// turn). Every pixel
// of the AVX2 form (where the processor has it), the SSE2 form (where built) and the plain C++
// form must equal the one the whole rule gives with no layer left out.
#include "support/video_scene.h"
#include "video_fixture.h"

#include <cstdio>
#include <random>

namespace {

constexpr int rows_checked = 8;

struct mixer_forms : video_fixture {
    std::mt19937 random{1};

    unsigned below(unsigned n) { return static_cast<unsigned>(random() % n); }

    // A row of layer values of one kind; returns whether it is empty.
    bool fill_row(uint16_t *row)
    {
        const unsigned kind = below(6);
        uint16_t run_value = 0;
        for (int x = 0; x < video_columns; x++) {
            const uint16_t v = static_cast<uint16_t>(random());
            switch (kind) {
            case 0: row[x] = 0; break;                                       // empty
            case 1: row[x] = static_cast<uint16_t>(v | (1u << below(13)));   // full
                break;
            case 2: row[x] = below(40) == 0 ? static_cast<uint16_t>(v & 0xE000) : static_cast<uint16_t>(v | 1); break;  // holes
            case 3: row[x] = below(4) == 0 ? v : 0; break;                   // sparse
            case 4:                                                          // runs
                if (x == 0 || below(12) == 0)
                    run_value = below(3) == 0 ? 0 : v;
                row[x] = run_value;
                break;
            default: row[x] = v; break;
            }
        }
        if (kind == 0)
            return true;
        for (int x = 0; x < video_columns; x++)
            if ((row[x] & 0x1FFF) != 0)
                return false;
        return true;
    }

    // Sprite pixels: empty, the shadow colour, runs of one colour, anything; in some rows
    // nothing that shades (bit 15 set, no shadow colour).
    void fill_sprite_row(uint16_t *row, uint16_t colour_mask)
    {
        const bool shades = below(3) != 0;
        uint16_t run_value = 0;
        for (int x = 0; x < video_columns; x++) {
            uint16_t v = static_cast<uint16_t>(random());
            switch (below(6)) {
            case 0: v = static_cast<uint16_t>(0x7FFF | (v & 0x8000)); break;
            case 1: v = static_cast<uint16_t>((v & ~colour_mask) | (colour_mask & 0x3FFE) | (v & 1)); break;
            case 2:
                if (below(4) == 0)
                    run_value = v;
                v = run_value;
                break;
            default: break;
            }
            if (!shades) {
                v |= 0x8000;
                if ((v & colour_mask & 0x3FFE) == (colour_mask & 0x3FFE))
                    v = 0xFFFF;
            }
            row[x] = v;
        }
    }

    // One random case on screen 0: the registers, palettes and rows; returns the set-up mixed.
    mix_setup &make_case()
    {
        uint16_t *mixer = zeb_board.mixer[0];
        for (int i = 0; i < 64; i++)
            mixer[i] = static_cast<uint16_t>(random());
        for (int id = 0; id < 6; id++) {
            // most layers shown, colour shifts and banks now and then
            const uint16_t r = mixer[mixer_layer(id) / 2];
            mixer[mixer_layer(id) / 2] = static_cast<uint16_t>((below(8) == 0 ? r : r & 0xF) | (below(6) == 0 ? 0 : 1));
            if (below(2) == 0)
                mixer[mixer_blend(id) / 2] = 0;
        }
        if (below(3) == 0)
            mixer[mixer_background / 2] &= 0x00FF;
        if (below(2) == 0) {
            // group registers that differ only in priority, or step evenly through the banks
            const uint16_t g0 = mixer[0], step = static_cast<uint16_t>(below(4) << 4);
            for (int g = 0; g < 16; g++)
                mixer[g] = static_cast<uint16_t>(((g0 + g * step) & 0x3F0) | (mixer[g] & 0xF));
        }
        if (below(3) == 0)
            mixer[mixer_offset_select / 2] = 0;
        for (int i = 0; i < palette_colours; i++)
            zeb_board.palette_ram[0][i] = static_cast<uint16_t>(random());
        zeb_video_use_extra_palette(below(4) == 0 ? 1 : 0);
        for (int k = 0; k < 64; k++)
            zeb_video_extra_colour(0, static_cast<int>(0x4000 | below(palette_colours)), static_cast<uint16_t>(random()));
        zeb_board.sprite_latched[sprite_control_flips] = static_cast<uint16_t>(below(4) == 0 ? below(4) : 0);
        static constexpr int widths[] = {319, 335, 415, 535, 325};
        video.last_column = widths[below(5)];

        static mix_setup m;
        build_mix_setup(&m, 0, 0x3F);
        const int shown = video.displayed_sprite_buffer;
        for (int y = 0; y < video_rows; y++) {
            if (y >= rows_checked && y < video_rows - rows_checked)
                continue;
            fill_sprite_row(video.sprites[0][shown][y], m.colour_mask);
            for (int x = 0; x < video_columns; x++)
                video.see_through[0][shown][y][x] = static_cast<uint8_t>(below(4));
        }
        for (int y = 0; y < rows_checked; y++) {
            for (int id = 0; id <= mix_id_bitmap; id++)
                video.layers[id].row_empty[y] = fill_row(video.layers[id].pixels[y]);
            fill_row(video.layers[mix_id_background].pixels[y]);
            video.fade_buffer.row_empty[y] = fill_row(video.fade_buffer.pixels[y]);
        }
        m.fade_id = below(3) == 0 ? static_cast<int>(mix_id_tile_0 + below(4)) : -1;
        m.fade_frames_left = 1 + below(24);
        m.fade_total = m.fade_frames_left + 1 + below(24);
        return m;
    }

    // The fast form mix_screen takes with the processor's wider instructions allowed or not.
    static std::vector<uint32_t> mixed_rows(mix_setup &m, bool wide)
    {
        const cpu_features saved = video_cpu;
        video_cpu.avx2 = saved.avx2 && wide;
        mix_screen(&m);
        video_cpu = saved;
        return picture_rows();
    }

    static std::vector<uint32_t> picture_rows()
    {
        std::vector<uint32_t> p;
        for (int y = 0; y < rows_checked; y++)
            p.insert(p.end(), video.pictures[0].pixels[y], video.pictures[0].pixels[y] + video.last_column + 1);
        return p;
    }
};

}  // namespace

TEST_F(mixer_forms, the_fast_forms_give_what_the_whole_rule_gives)
{
    int uneven_bases = 0, shifts_differ = 0, fades = 0, full_layers = 0, shade_only = 0, fade_only = 0, fade_old_row = 0;
    int long_way_places = 0;
    for (int c = 0; c < 150; c++) {
        mix_setup &m = make_case();
        // (mix_screen makes the set-up's tables too)
        const std::vector<uint32_t> wide = mixed_rows(m, true), fast = mixed_rows(m, false);
        mix_rows_plain(&m, 0, rows_checked - 1);
        const std::vector<uint32_t> plain = picture_rows();
        mix_rows_whole_rule(&m, 0, rows_checked - 1);
        const std::vector<uint32_t> whole = picture_rows();
        ASSERT_EQ(fast.size(), whole.size());
        for (size_t i = 0; i < whole.size(); i++) {
            const int x = static_cast<int>(i) % (video.last_column + 1), y = static_cast<int>(i) / (video.last_column + 1);
            ASSERT_EQ(plain[i], whole[i]) << "case " << c << " column " << x << " row " << y;
            ASSERT_EQ(fast[i], whole[i]) << "case " << c << " column " << x << " row " << y;
            ASSERT_EQ(wide[i], whole[i]) << "case " << c << " column " << x << " row " << y << " (AVX2)";
        }
        uneven_bases += m.sprite_bases_uneven;
        // a listed layer whose places are not its values plus a constant (a colour shift, or
        // an index that wraps)
        for (int i = 0; i < m.layer_count; i++)
            long_way_places += m.layer_order[i].colour_shift != 0 || 0x1FFFu + m.layer_order[i].colour_base > palette_index_mask;
        shifts_differ += m.sprite_shifts_differ;
        fades += m.fade_id >= 0;
        // select values whose columns are only shaded (the rule row's short ways)
        // and only faded (with the old picture's colour from a place row or the old row)
        for (uint32_t t : m.rule_stop) {
            shade_only += t >> 30 == 3;
            fade_only += t >> 29 == 5 && !(t >> 28 & 1);
            fade_old_row += t >> 29 == 5 && (t >> 28 & 1);
        }
        for (int y = 0; y < rows_checked; y++)
            for (int i = 0; i + 1 < m.layer_count; i++) {
                const mix_layer &e = m.layer_order[i];
                bool full = !video.layers[e.id].row_empty[y];
                for (int x = 0; full && x <= video.last_column; x++)
                    full = (video.layers[e.id].pixels[y][x] & 0x1FFF) != 0;
                full_layers += full && e.blend_over == 0 && e.id != m.fade_id;
            }
    }
    // the cases reach the special forms: groups' bases by compare, sprite places by group,
    // layers' places the long way, the fade, layers left out below a full one, and columns
    // only shaded or faded
    EXPECT_GT(uneven_bases, 0);
    EXPECT_GT(long_way_places, 0);
    EXPECT_GT(shifts_differ, 0);
    EXPECT_GT(fades, 0);
    EXPECT_GT(full_layers, 0);
    EXPECT_GT(shade_only, 0);
    EXPECT_GT(fade_only, 0);
    EXPECT_GT(fade_old_row, 0);
}

// The stop tables are kept from frame to frame while what they are made from stays: a change
// of the faded layer alone, of the extra-palette mode alone or of one mixer register must
// still give what the whole rule gives.
TEST_F(mixer_forms, tables_kept_between_frames_follow_what_they_are_made_from)
{
    for (int c = 0; c < 40; c++) {
        mix_setup &m = make_case();
        const bool wide = c % 2 == 0;
        mixed_rows(m, wide);
        for (int change = 0; change < 4; change++) {
            switch (change) {
            case 0: m.fade_id = m.fade_id >= 0 ? -1 : static_cast<int>(mix_id_tile_0 + below(4)); break;
            case 1: zeb_video_use_extra_palette(video.extra_palette != 0 ? 0 : 1); break;
            case 2:
            case 3: {
                // a group's or a layer's priority, or a layer's blending
                uint16_t *mixer = zeb_board.mixer[0];
                const uint32_t reg = change == 2 ? mixer_group(static_cast<int>(below(16)))
                                                 : below(2) == 0 ? mixer_layer(static_cast<int>(below(6))) : mixer_blend(static_cast<int>(below(6)));
                mixer[reg / 2] = static_cast<uint16_t>(mixer[reg / 2] ^ (1u << below(change == 2 ? 4 : 12)));
                const int fade_id = m.fade_id;
                build_mix_setup(&m, 0, 0x3F);
                m.fade_id = fade_id;
                break;
            }
            }
            const std::vector<uint32_t> fast = mixed_rows(m, wide);
            mix_rows_whole_rule(&m, 0, rows_checked - 1);
            const std::vector<uint32_t> whole = picture_rows();
            for (size_t i = 0; i < whole.size(); i++)
                ASSERT_EQ(fast[i], whole[i]) << "case " << c << " change " << change << " at " << i;
        }
    }
}

// The busy scene (every layer, sprites in groups, blending, shadows and a tilemap fade), as
// built, with mirrored sprite pictures, with the extra palette, and 320 and 416 columns wide:
// each frame composed with the AVX2 passes must be the picture the SSE2 ones give.
TEST(mixer_forms_scene, the_busy_scene_is_the_same_with_and_without_the_avx2_passes)
{
    if (!video_cpu.avx2)
        GTEST_SKIP() << "no AVX2 here";
    const cpu_features saved = video_cpu;
    for (int variant = 0; variant < 5; variant++) {
        std::vector<uint64_t> hashes[2];
        for (int wide = 0; wide < 2; wide++) {
            video_cpu.avx2 = wide != 0;
            video_scene::build(variant == 3 ? 0 : variant == 4 ? 48 : video_widest_side);
            if (variant == 1)
                zeb_board.sprite_latched[sprite_control_flips] = 3;
            if (variant == 2) {
                zeb_video_use_extra_palette(3);
                for (int s = 0; s < 2; s++)
                    for (int i = 0; i < 0x300; i += 3)
                        zeb_video_extra_colour(s, 0x100 + i, video_scene::colour5(31, static_cast<unsigned>(i) & 31, 0));
            }
            video_scene::start_fade();
            for (int f = 0; f < 3; f++) {
                video_scene::frame();
                hashes[wide].push_back(zeb_video_frame_hash());
            }
        }
        EXPECT_EQ(hashes[0], hashes[1]) << "variant " << variant;
    }
    video_cpu = saved;
}
