// Sprites whose sources hold no end code at either end of a word, read in place: the byte
// shuffles then draw them with each group's controls held over all the rows when they have one
// to four groups (columns up to 32), two groups a step where the processor has AVX2, and with
// the loop over the groups otherwise. Every form must draw them as the plain loops do: both pixel sizes, flips, every width of one to five
// groups, zoom both ways, the last group moved back at the picture's right edge, sprites cut at
// either edge, exclusion rows, see-through planes and shadows among them.
#include "support/video_scene.h"
#include "video_fixture.h"

#include <array>
#include <vector>

namespace {

uint32_t seed;
uint32_t next(uint32_t n)
{
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
}

const uint32_t *words_in_place(uint32_t index, uint32_t count)
{
    const std::vector<uint32_t> &w = video_graphics::sprite_words();
    return static_cast<uint64_t>(index) + count <= w.size() ? w.data() + index : nullptr;
}

struct drawn {
    std::vector<uint16_t> pixels;
    std::vector<uint8_t> planes;
};

// The forms of the loops: plain C++, SSE2, the SSSE3 byte shuffles, and those with AVX2.
enum loops_form { plain_loops, sse2_loops, ssse3_loops, avx2_loops };
constexpr const char *form_names[] = {"plain", "SSE2", "SSSE3", "AVX2"};

// The sprite event into the same back buffer from the same erased state, with one form of the
// loops.
drawn draw_with(loops_form form)
{
    const cpu_features saved = video_cpu;
    sprite_plain_loops = form == plain_loops;
    video_cpu.ssse3 = form >= ssse3_loops;
    video_cpu.avx2 = form == avx2_loops;
    zeb_video_sprites(true, true);
    video.displayed_sprite_buffer ^= 1;
    sprite_plain_loops = false;
    video_cpu = saved;
    drawn d;
    d.pixels.assign(&video.sprites[0][0][0][0], &video.sprites[0][0][0][0] + sizeof video.sprites / 2);
    d.planes.assign(&video.see_through[0][0][0][0], &video.see_through[0][0][0][0] + sizeof video.see_through);
    return d;
}

// Draws with every form the processor has and expects the plain loops' buffers; returns how many
// pixels those show.
size_t expect_every_form_alike()
{
    const drawn plain = draw_with(plain_loops);
    size_t shown = 0;
    for (uint16_t p : plain.pixels)
        shown += p != sprite_pixel_none;
    const cpu_features cpu = cpu_features_detected();
    for (loops_form form : {sse2_loops, ssse3_loops, avx2_loops}) {
        if ((form == ssse3_loops && !cpu.ssse3) || (form == avx2_loops && !(cpu.ssse3 && cpu.avx2)))
            continue;
        const drawn vector = draw_with(form);
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < vector.pixels.size(); i++)
            if (vector.pixels[i] != plain.pixels[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << form_names[form] << ": first at row " << first / video_columns % video_rows
                                 << ", column " << first % video_columns;
        EXPECT_TRUE(vector.planes == plain.planes) << form_names[form];
    }
    return shown;
}

struct clean_sprites : video_fixture {
    static void entry8(uint32_t e, const std::array<uint16_t, 8> &w)
    {
        for (int i = 0; i < 8; i++)
            write16(zeb_board.sprite_ram + e * 16 + 2 * i, w[i]);
    }

    // Words with pens 0 often (not drawn) and never the end code of either pixel size at the
    // ends of a word.
    static void clean_graphics()
    {
        for (uint32_t &word : video_graphics::sprite_words()) {
            word = 0;
            for (int j = 0; j < 8; j++)
                word = word << 4 | (next(3) == 0 ? 0 : next(16));
            word = (word & 0x0FFFFFF0) | (1 + next(14)) << 28 | (1 + next(14));
        }
    }
};

}  // namespace

TEST_F(clean_sprites, every_width_of_a_clean_source_draws_as_the_plain_loops)
{
    struct variant {
        int side;
        uint8_t extra_palette;
    };
    static constexpr variant variants[] = {{108, 0}, {0, 3}, {48, 1}};
    seed = 5;
    video.sprite_run = words_in_place;
    zeb_board.sprite_latched[sprite_control_pattern_column] = 1;  // shadows allowed
    for (const variant &v : variants) {
        zeb_video_set_wide_side(v.side);
        zeb_video_use_extra_palette(v.extra_palette);
        clean_graphics();
        const int last_column = 319 + 2 * v.side;
        uint32_t e = 0;
        // an exclusion window over rows 100 to 139 for the second half of the list
        for (int width = 1; width <= 40; width++)
            for (int f = 0; f < 8; f++) {
                if (width == 20 && f == 0)
                    entry8(e++, {0x7000, 223, 0, 319, 100, 139, static_cast<uint16_t>(next(200)),
                                 static_cast<uint16_t>(200 + next(200))});
                const bool bits8 = f & 1, flip_x = f & 2;
                // x at the sprite's left end (anchor near), y flipped or not
                uint16_t w0 = static_cast<uint16_t>(sprite_anchor_near | (flip_x ? sprite_flip_x : 0) | next(2) << 7);
                if (bits8)
                    w0 |= sprite_8bit;
                if (next(5) == 0)
                    w0 |= sprite_no_end_code;
                if (next(40) == 0)
                    w0 |= sprite_shadow;
                // from a few pixels a column to an enlargement: row words 1 to 8
                const unsigned row_words = 1 + next(8), source_height = 1 + next(30), height = 1 + next(40);
                const uint16_t w1 = static_cast<uint16_t>(source_height << 8 | (bits8 ? row_words : row_words << 1) |
                                                          (next(2) ? sprite_extra_colours : 0));
                // at the right edge (the last group moved back) or cut there (rows then shown up to
                // a word before their last), cut at the left edge, or anywhere
                const int place = f >> 2 ? static_cast<int>(next(3)) : 2;
                const int x = place == 0   ? last_column - width - 1 + static_cast<int>(next(static_cast<uint32_t>(width)))
                              : place == 1 ? -static_cast<int>(next(static_cast<uint32_t>(width)))
                                           : static_cast<int>(next(static_cast<uint32_t>(last_column - width)));
                const int y = static_cast<int>(next(240)) - 10;
                const uint16_t w7 = static_cast<uint16_t>(next(2) ? sprite_see_through : 0) | static_cast<uint16_t>(next(0x400));
                entry8(e++, {w0, w1, static_cast<uint16_t>(height), static_cast<uint16_t>(width | next(2) << 11),
                             static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>((x - v.side) & 0xFFF),
                             static_cast<uint16_t>(next(0xF000)), w7});
            }
        entry8(e, {0xC000});
        EXPECT_GT(expect_every_form_alike(), 20000u) << "side " << v.side;
    }
}

TEST_F(clean_sprites, the_busy_scene_draws_as_the_plain_loops_in_every_form)
{
    for (uint8_t extra_palette : {0, 3}) {
        video_scene::build();
        zeb_video_use_extra_palette(extra_palette);
        EXPECT_GT(expect_every_form_alike(), 100000u) << "extra palette " << int{extra_palette};
    }
}
