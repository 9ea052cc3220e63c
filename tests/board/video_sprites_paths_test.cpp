// The sprite drawing's SSE2 loops against its plain C++ ones: every sprite buffer pixel and
// see-through plane byte the same, over lists made to reach the corners of both (groups of
// eight columns cut at the picture's right edge, exclusion columns, shadows, planes, 8-bit
// rows decoded two words at a time, rows ended early, tables, zoom both ways).
#include "board/video_sprites.h"
#include "support/video_scene.h"
#include "video_fixture.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

struct sprite_buffers {
    std::vector<uint16_t> pixels;
    std::vector<uint8_t> planes;
};

// The forms of the drawing loops: the plain C++ ones, the SSE2 ones, and the byte-shuffle ones
// for direct colours where the processor has SSSE3.
enum loops_form { plain_loops, sse2_loops, ssse3_loops };
constexpr const char *form_names[] = {"plain", "SSE2", "SSSE3"};

// The vector forms this processor can run.
std::vector<loops_form> vector_forms()
{
    std::vector<loops_form> forms = {sse2_loops};
    if (cpu_features_detected().ssse3)
        forms.push_back(ssse3_loops);
    return forms;
}

// The sprite event drawn with one form of the loops into the same back buffer, from the same
// erased state.
sprite_buffers draw_with(loops_form form)
{
    const cpu_features saved = video_cpu;
    sprite_plain_loops = form == plain_loops;
    video_cpu.ssse3 = form == ssse3_loops;
    zeb_video_sprites(true, true);
    video.displayed_sprite_buffer ^= 1;  // the next event draws into this buffer again
    sprite_plain_loops = false;
    video_cpu = saved;
    sprite_buffers b;
    b.pixels.assign(&video.sprites[0][0][0][0], &video.sprites[0][0][0][0] + sizeof video.sprites / 2);
    b.planes.assign(&video.see_through[0][0][0][0], &video.see_through[0][0][0][0] + sizeof video.see_through);
    return b;
}

// Draws with every vector form and the plain loops, expects the same buffers, and returns how
// many pixels the list drew.
size_t expect_both_ways_alike(const char *what)
{
    const sprite_buffers plain = draw_with(plain_loops);
    size_t drawn = 0;
    for (uint16_t p : plain.pixels)
        drawn += p != sprite_pixel_none;
    for (loops_form form : vector_forms()) {
        const sprite_buffers vector = draw_with(form);
        size_t differing = 0, first = 0;
        for (size_t i = 0; i < vector.pixels.size(); i++)
            if (vector.pixels[i] != plain.pixels[i] && differing++ == 0)
                first = i;
        EXPECT_EQ(differing, 0u) << what << ", " << form_names[form] << ": first at pixel " << first << " (row "
                                 << first / video_columns % video_rows << ", column " << first % video_columns << ")";
        EXPECT_TRUE(vector.planes == plain.planes) << what << ", " << form_names[form] << ": the see-through planes differ";
    }
    return drawn;
}

uint32_t seed;
uint32_t next(uint32_t n)
{
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
}

struct sprite_paths : video_fixture {
    static void entry8(uint32_t e, const std::array<uint16_t, 8> &w)
    {
        for (int i = 0; i < 8; i++)
            write16(zeb_board.sprite_ram + e * 16 + 2 * i, w[i]);
    }

    // Graphics words whose pens are often 0 or an end code, so that rows end early and pixels
    // are skipped at either end of words and in their middles.
    static void random_graphics()
    {
        std::vector<uint32_t> &words = video_graphics::sprite_words();
        for (uint32_t &word : words) {
            const bool bits8 = next(2) != 0;
            word = 0;
            for (int j = 0; j < (bits8 ? 4 : 8); j++) {
                const uint32_t roll = next(10), pen_mask = bits8 ? 0xFF : 0xF;
                const uint32_t pen = roll < 3 ? 0 : roll < 4 ? pen_mask : 1 + next(pen_mask);
                word = bits8 ? word << 8 | (pen & 0xFF) : word << 4 | (pen & 0xF);
            }
        }
    }

    // A list of `count` sprites of every kind over the whole picture and past its edges, with
    // clip and exclusion windows changing along it.
    static void random_list(int count)
    {
        uint32_t e = 0;
        for (int i = 0; i < count; i++) {
            if (i % 40 == 0) {
                const int top = static_cast<int>(next(120)) - 10, left = static_cast<int>(next(200)) - 20;
                const std::array<uint16_t, 8> clip = {
                    static_cast<uint16_t>(0x7000 | (top & 0xFFF)), static_cast<uint16_t>(top + 40 + next(200)),
                    static_cast<uint16_t>(left & 0xFFF), static_cast<uint16_t>(left + 100 + next(450)),
                    static_cast<uint16_t>(next(224)), static_cast<uint16_t>(next(224)),
                    static_cast<uint16_t>(next(400)), static_cast<uint16_t>(next(500))};
                entry8(e++, clip);
            }
            const bool bits8 = next(3) == 0, indirect = next(6) == 0;
            uint16_t w0 = static_cast<uint16_t>(next(4) << 6 | next(16));  // flips and anchors
            if (bits8)
                w0 |= sprite_8bit;
            if (next(8) == 0)
                w0 |= sprite_no_end_code;
            if (next(12) == 0)
                w0 |= sprite_shadow;
            if (indirect)
                w0 |= sprite_indirect | sprite_table_follows;
            if (next(30) == 0)
                w0 |= sprite_from_sprite_ram;
            const unsigned row_words = 1 + next(bits8 ? 9 : 6), source_height = 1 + next(40);
            const uint16_t w1 = static_cast<uint16_t>(source_height << 8 | (bits8 ? row_words : row_words << 1) |
                                                      (next(2) ? sprite_extra_colours : 0));
            const unsigned width = 1 + next(next(4) == 0 ? 200 : 60), height = 1 + next(70);
            const uint32_t address = next(0xF000);
            const uint16_t w2 = static_cast<uint16_t>(height);
            const uint16_t w3 = static_cast<uint16_t>(width | (next(2) << 11));
            const int x = static_cast<int>(next(640)) - 100, y = static_cast<int>(next(300)) - 40;
            const uint16_t w7 = static_cast<uint16_t>(next(0x10000));
            entry8(e++, {w0, w1, w2, w3, static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>(x & 0xFFF),
                         static_cast<uint16_t>(address & 0xFFFF), w7});
            if (indirect) {
                for (int k = 0; k < 16; k++)
                    write16(zeb_board.sprite_ram + e * 16 + 2 * k, static_cast<uint16_t>(next(0x10000)));
                e += 2;
            }
        }
        entry8(e, {0xC000});
        // sprite RAM graphics for the few that take them (word 0x4000 on)
        for (uint32_t b = 0x10000; b < 0x20000; b++)
            zeb_board.sprite_ram[b] = static_cast<uint8_t>(next(4) == 0 ? 0 : next(256));
    }
};

}  // namespace

TEST_F(sprite_paths, random_lists_draw_alike_both_ways)
{
    struct variant {
        int side;
        uint8_t extra_palette;
        uint8_t pattern_row, pattern_column;  // latched sprite control registers 4 and 5
    };
    static constexpr variant variants[] = {
        {108, 0, 0, 1}, {108, 3, 3, 1}, {0, 1, 1, 2}, {48, 2, 2, 3},
    };
    seed = 99;
    for (const variant &v : variants) {
        zeb_video_set_wide_side(v.side);
        zeb_video_use_extra_palette(v.extra_palette);
        zeb_board.sprite_latched[sprite_control_pattern_row] = v.pattern_row;
        zeb_board.sprite_latched[sprite_control_pattern_column] = v.pattern_column;
        random_graphics();
        random_list(600);
        EXPECT_GT(expect_both_ways_alike("random list"), 20000u) << "side " << v.side;
    }
}

TEST_F(sprite_paths, sprites_at_the_right_edge_draw_alike_both_ways)
{
    // Widths of 1 to 24 ending at the last column and one to the left of it, flipped and not,
    // against a row already drawn: the last group of eight moves back over columns drawn or
    // left of the sprite. Half of the rows have exclusion columns near the edge.
    zeb_video_set_wide_side(108);
    video_graphics::sprite_words()[0] = 0x12345678;
    video_graphics::sprite_words()[1] = 0x9ABC0E1F;
    uint32_t e = 0;
    entry8(e++, {0x0000 | sprite_8bit, 0x0101, 1, 536, 0, 0, 0, 0x0500});  // row 0 filled
    entry8(e++, {0x0000 | sprite_8bit, 0x0101, 1, 536, 1, 0, 0, 0x0500});
    entry8(e++, {0x0000 | sprite_8bit, 0x0101, 100, 536, 2, 0, 0, 0x0500});
    entry8(e++, {0x7000, 223, 0, 319, 50, 223, 530 - 108, 533 - 108});
    for (int width = 1; width <= 24; width++)
        for (int f = 0; f < 4; f++) {
            const int row = 2 + (width - 1) * 4 + f, end = 535 - (f >> 1);
            const uint16_t flags = static_cast<uint16_t>(0x000A | (f & 1 ? sprite_flip_x : 0));
            entry8(e++, {flags, 0x0104, 1, static_cast<uint16_t>(width), static_cast<uint16_t>(row),
                         static_cast<uint16_t>((end - width + 1 - 108) & 0xFFF), 0, 0x0010});
        }
    entry8(e, {0xC000});
    EXPECT_GT(expect_both_ways_alike("right edge"), 1500u);
}

TEST_F(sprite_paths, the_busy_scene_draws_alike_both_ways)
{
    for (int side : {video_widest_side, 0}) {
        video_scene::build(side);
        expect_both_ways_alike("busy scene");
        video_scene::build(side);
        zeb_video_use_extra_palette(3);
        EXPECT_GT(expect_both_ways_alike("busy scene, extra palette"), 100000u);
    }
}

namespace {

// Runs of the fixture's words in place, only inside one chunk of `run_chunk` words (so that
// rows crossing a chunk's end are read word by word), and none past the words' end.
uint32_t run_chunk;
const uint32_t *fixture_run(uint32_t index, uint32_t count)
{
    const std::vector<uint32_t> &w = video_graphics::sprite_words();
    if (static_cast<uint64_t>(index) + count > w.size() || index / run_chunk != (index + count - 1) / run_chunk)
        return nullptr;
    return w.data() + index;
}

}  // namespace

TEST_F(sprite_paths, rows_read_in_place_draw_as_rows_read_word_by_word)
{
    seed = 7;
    zeb_video_set_wide_side(108);
    zeb_board.sprite_latched[sprite_control_pattern_column] = 1;
    random_graphics();
    random_list(600);
    for (loops_form form : vector_forms()) {
        video.sprite_run = nullptr;
        const sprite_buffers by_word = draw_with(form);
        for (uint32_t chunk : {8u, 64u, 0x10000u}) {
            run_chunk = chunk;
            video.sprite_run = fixture_run;
            const sprite_buffers in_place = draw_with(form);
            EXPECT_TRUE(in_place.pixels == by_word.pixels) << form_names[form] << ", runs inside " << chunk << " words";
            EXPECT_TRUE(in_place.planes == by_word.planes) << form_names[form] << ", runs inside " << chunk << " words";
        }
    }
}

// Sources that start just before the end of bank 0 go on at its start: the words past the end
// in the fixture (bank 1's) must never be read in place, whole source or row by row.
TEST_F(sprite_paths, sources_wrapping_at_the_bank_end_read_in_place_as_word_by_word)
{
    seed = 11;
    zeb_video_set_wide_side(108);
    video_graphics::sprite_words().assign(0x200000, 0);
    random_graphics();
    uint32_t e = 0;
    for (int i = 0; i < 80; i++) {
        const bool bits8 = i % 2 != 0;
        uint16_t w0 = static_cast<uint16_t>(next(4) << 6 | next(16));
        if (bits8)
            w0 |= sprite_8bit;
        if (next(6) == 0)
            w0 |= sprite_no_end_code;
        const unsigned row_words = 1 + next(bits8 ? 30 : 20), source_height = 1 + next(60);
        const uint16_t w1 = static_cast<uint16_t>(source_height << 8 | (bits8 ? row_words : row_words << 1));
        const unsigned width = 1 + next(200), height = 1 + next(120);
        // from a few words to a few rows before the end
        const uint32_t address = 0x100000 - 1 - next(i % 3 == 0 ? 8 : row_words * source_height);
        const uint16_t w2 = static_cast<uint16_t>((address >> 16) << 12 | height);
        const uint16_t w3 = static_cast<uint16_t>(width | (next(2) << 11));
        const int x = static_cast<int>(next(500)) - 60, y = static_cast<int>(next(260)) - 20;
        entry8(e++, {w0, w1, w2, w3, static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>(x & 0xFFF),
                     static_cast<uint16_t>(address & 0xFFFF), static_cast<uint16_t>(next(0x10000))});
    }
    entry8(e, {0xC000});
    video.sprite_run = nullptr;
    EXPECT_GT(expect_both_ways_alike("word by word"), 10000u);
    for (loops_form form : vector_forms()) {
        video.sprite_run = nullptr;
        const sprite_buffers by_word = draw_with(form);
        run_chunk = 0x1000000;  // any run inside the fixture's words is given
        video.sprite_run = fixture_run;
        const sprite_buffers in_place = draw_with(form);
        EXPECT_TRUE(in_place.pixels == by_word.pixels) << form_names[form];
        EXPECT_TRUE(in_place.planes == by_word.planes) << form_names[form];
    }
    expect_both_ways_alike("in place");
}

// Sprites (a few with colour tables) zoomed by factors in bands from strong enlargement to strong shrinking
// (source pixels a column): the eight columns of a group then take their pixels from under
// sixteen source bytes, from up to thirty-two, or from more (which the byte shuffles leave to
// the SSE2 loops). Their right ends lie near the last column of each width of the picture; their
// sources are read word by word and in place, with end codes in them or (when a sprite's row
// words hold no pen the end code at all) without.
TEST_F(sprite_paths, zoomed_sprites_draw_alike_in_every_form)
{
    struct zoom_band {
        const char *name;
        unsigned least, most;  // source pixels a column, in 1/16
    };
    static constexpr zoom_band bands[] = {
        {"enlarged", 2, 16}, {"shrunk a little", 16, 30}, {"shrunk", 36, 66}, {"shrunk much", 76, 160}};
    seed = 21;
    for (int side : {0, 48, 108}) {
        zeb_video_set_wide_side(side);
        zeb_video_use_extra_palette(side == 48 ? 3 : 0);
        zeb_board.sprite_latched[sprite_control_pattern_column] = 1;
        zeb_board.sprite_latched[sprite_control_pattern_row] = static_cast<uint8_t>(next(4));
        const int last_column = 319 + 2 * side;
        for (const zoom_band &band : bands) {
            random_graphics();
            // no end code at the ends of the words below 0x7800
            std::vector<uint32_t> &words = video_graphics::sprite_words();
            for (size_t k = 0; k < std::min<size_t>(words.size(), 0x7800); k++)
                words[k] = (words[k] & 0x0FFFFFF0) | 0x20000002;
            uint32_t e = 0;
            entry8(e++, {0x7000, 223, 0, 319, static_cast<uint16_t>(next(224)), static_cast<uint16_t>(next(224)),
                         static_cast<uint16_t>(next(400)), static_cast<uint16_t>(next(500))});
            // Sources many sprites share, with rows of different lengths and counts: some of
            // those before 0x7800 run past it (kept facts about a source must not be reused
            // for one that reads more).
            static constexpr uint16_t shared[] = {0x7700, 0x77C0, 0x7790, 0x7600, 0x2000, 0x6000};
            for (int i = 0; i < 160; i++) {
                const bool bits8 = next(2) != 0;
                uint16_t w0 = static_cast<uint16_t>(next(4) << 6);  // flips
                if (bits8)
                    w0 |= sprite_8bit;
                if (next(6) == 0)
                    w0 |= sprite_no_end_code;
                if (next(16) == 0)
                    w0 |= sprite_shadow;
                if (next(30) == 0)
                    w0 |= sprite_from_sprite_ram;
                const bool indirect = next(5) == 0;
                if (indirect)
                    w0 |= sprite_indirect | sprite_table_follows;
                const unsigned row_words = 1 + next(bits8 ? 24 : 12), source_height = 1 + next(40);
                const unsigned pixels = row_words * (bits8 ? 4 : 8);
                const unsigned step = band.least + next(band.most - band.least + 1);
                const unsigned width = std::clamp(pixels * 16 / step, 1u, 600u), height = 1 + next(60);
                const uint16_t w1 = static_cast<uint16_t>(source_height << 8 | (bits8 ? row_words : row_words << 1) |
                                                          (next(2) ? sprite_extra_colours : 0));
                // ending from a few columns left of the last to a few past it, or anywhere
                const int right = next(3) != 0 ? last_column - 12 + static_cast<int>(next(20)) : static_cast<int>(next(600));
                const int x = right - static_cast<int>(width) + 1 - side, y = static_cast<int>(next(260)) - 20;
                const uint16_t w7 = static_cast<uint16_t>(next(0x10000));
                entry8(e++, {w0, w1, static_cast<uint16_t>(height), static_cast<uint16_t>(width | (next(2) << 11)),
                             static_cast<uint16_t>(y & 0xFFF), static_cast<uint16_t>(x & 0xFFF),
                             static_cast<uint16_t>(next(3) != 0 ? next(0xF000) : shared[next(6)]), w7});
                if (indirect) {
                    for (int k = 0; k < 16; k++)
                        write16(zeb_board.sprite_ram + e * 16 + 2 * k, static_cast<uint16_t>(next(0x10000)));
                    e += 2;
                }
            }
            entry8(e, {0xC000});
            // read word by word, in place in runs of 64 words (rows across their ends word by
            // word), and all in place
            video.sprite_run = nullptr;
            EXPECT_GT(expect_both_ways_alike(band.name), 20000u) << "side " << side;
            video.sprite_run = fixture_run;
            for (uint32_t chunk : {64u, 0x1000000u}) {
                run_chunk = chunk;
                EXPECT_GT(expect_both_ways_alike(band.name), 20000u) << "side " << side << ", runs inside " << chunk;
            }
        }
    }
}

#if defined(__SSE2__)
// A sprite whose columns lie too far apart in its source for the byte shuffles (sixteen source
// pixels a column at four bits: a group of eight spans 56 bytes, past the 32 two shuffles
// reach) is left to the SSE2 loops; what the walk keeps of it must still be whole flags, made
// and then found again, whatever the record held before (it is not zeroed: here a stack's
// leftovers).
TEST(sprite_groups, columns_too_far_apart_for_the_shuffles_keep_defined_flags)
{
    static sprite_draw d;
    std::memset(&d, 0xD0, sizeof d);
    d.bits8 = false;
    d.pixels_per_word = 8;
    d.left = 40;
    d.width = 8;
    d.last_group = 40;
    d.reach = 16;
    sprite_walk_memory memory;
    start_walk_memory(memory);
    const int32_t position = 0x00012340, step = 16 << 16;  // (a walk no other test keeps)
    for (const char *look : {"made", "kept"}) {
        EXPECT_FALSE(shuffle_groups(memory, d, position, step)) << look;
        uint8_t two, in_place;
        std::memcpy(&two, &d.two_shuffles, 1);
        std::memcpy(&in_place, &d.groups_in_place, 1);
        EXPECT_LE(two, 1) << look;
        EXPECT_LE(in_place, 1) << look;
    }
}
#endif
