// Sprites whose sources hold no end code at either end of a word, read in place: the byte
// shuffles then draw them with each group's controls held over all the rows when they have one
// to four groups (columns up to 32), and with the loop over the groups otherwise. Every form
// must draw them as the plain loops do: both pixel sizes, flips, every width of one to five
// groups, zoom both ways, the last group moved back at the picture's right edge, sprites cut at
// either edge, exclusion rows, see-through planes and shadows among them.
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

// The sprite event into the same back buffer from the same erased state, with the plain loops,
// the SSE2 ones or (where the processor has it) the SSSE3 byte shuffles.
drawn draw_with(bool plain, bool ssse3)
{
    const cpu_features saved = video_cpu;
    sprite_plain_loops = plain;
    video_cpu.ssse3 = ssse3;
    zeb_video_sprites(true, true);
    video.displayed_sprite_buffer ^= 1;
    sprite_plain_loops = false;
    video_cpu = saved;
    drawn d;
    d.pixels.assign(&video.sprites[0][0][0][0], &video.sprites[0][0][0][0] + sizeof video.sprites / 2);
    d.planes.assign(&video.see_through[0][0][0][0], &video.see_through[0][0][0][0] + sizeof video.see_through);
    return d;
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
        const drawn plain = draw_with(true, false);
        size_t shown = 0;
        for (uint16_t p : plain.pixels)
            shown += p != sprite_pixel_none;
        EXPECT_GT(shown, 20000u) << "side " << v.side;
        for (bool ssse3 : {false, true}) {
            if (ssse3 && !cpu_features_detected().ssse3)
                continue;
            const drawn vector = draw_with(false, ssse3);
            size_t differing = 0, first = 0;
            for (size_t i = 0; i < vector.pixels.size(); i++)
                if (vector.pixels[i] != plain.pixels[i] && differing++ == 0)
                    first = i;
            EXPECT_EQ(differing, 0u) << (ssse3 ? "SSSE3" : "SSE2") << ", side " << v.side << ": first at row "
                                     << first / video_columns % video_rows << ", column " << first % video_columns;
            EXPECT_TRUE(vector.planes == plain.planes) << (ssse3 ? "SSSE3" : "SSE2") << ", side " << v.side;
        }
    }
}
