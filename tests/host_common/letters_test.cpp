// Measuring and drawing the bitmap letters.
#include "host/common/letters.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

namespace {

letters_record widths_only(int width)
{
    letters_record l{};
    for (uint8_t &w : l.widths)
        w = static_cast<uint8_t>(width);
    l.widths[0] = letters_blank_width;
    return l;
}

// A font picture of the given size, black, with pixels inked by the caller.
struct font_picture {
    int width, height;
    std::vector<uint32_t> pixels;
    font_picture(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h, 0xFF000000) {}
    void ink(int glyph, int x, int y, uint32_t colour = 0xFFFFFFFF)
    {
        pixels[static_cast<size_t>(glyph / 16 * 16 + y) * width + glyph % 16 * 16 + x] = colour;
    }
};

// A software renderer over a picture of its own, black to begin with.
struct canvas {
    SDL_Surface *surface = SDL_CreateSurface(200, 80, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer *renderer = SDL_CreateSoftwareRenderer(surface);
    letters_record letters{};
    canvas()
    {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
    }
    ~canvas()
    {
        letters_free(&letters);
        SDL_DestroyRenderer(renderer);
        SDL_DestroySurface(surface);
    }
    uint32_t at(int x, int y)
    {
        SDL_FlushRenderer(renderer);
        return static_cast<const uint32_t *>(surface->pixels)[y * surface->pitch / 4 + x] & 0xFFFFFF;
    }
    // The inked pixels' bounds, or an empty rectangle.
    SDL_Rect inked()
    {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
        for (int y = 0; y < surface->h; y++)
            for (int x = 0; x < surface->w; x++)
                if (at(x, y)) {
                    left = std::min(left, x), top = std::min(top, y);
                    right = std::max(right, x), bottom = std::max(bottom, y);
                }
        return right < 0 ? SDL_Rect{0, 0, 0, 0} : SDL_Rect{left, top, right - left + 1, bottom - top + 1};
    }
};

} // namespace

TEST(letters_width, each_character_adds_its_glyph_and_two_columns)
{
    letters_record l = widths_only(5);
    l.widths['A' - letters_first] = 7;
    EXPECT_EQ(letters_width(&l, "A", 2), 14);  // (7 + 2) x 2 - 2 x 2
    EXPECT_EQ(letters_width(&l, "AB", 1), 14);  // 9 + 7 - 2
    EXPECT_EQ(letters_width(&l, "", 3), 0);
    for (int n = 1; n <= 4; n++)
        EXPECT_EQ(letters_width(&l, std::string(n, ' ').c_str(), 3), (6 * n - 2) * 3) << n;
    // a line feed and the two bytes of an accented letter neither count nor advance
    EXPECT_EQ(letters_width(&l, "A\nB", 1), 14);
    EXPECT_EQ(letters_width(&l, "A\xC3\xA9" "B", 1), 14);
    EXPECT_EQ(letters_width_of(&l, "ABC", 2, 1), 14);
}

TEST(letters_measure, one_past_the_rightmost_inked_column_of_each_cell)
{
    font_picture font(256, 96);
    font.ink('A' - 32, 6, 3);
    font.ink('A' - 32, 2, 15);
    font.ink('~' - 32, 15, 0, 0xFF000001);  // any colour but black is ink
    font.ink('!' - 32, 0, 8);
    font.ink(0, 9, 9);                        // the blank stays 4
    uint8_t widths[letters_count];
    ASSERT_TRUE(letters_measure(font.pixels.data(), 256, 96, 256 * 4, widths));
    EXPECT_EQ(widths['A' - 32], 7);
    EXPECT_EQ(widths['~' - 32], 16);
    EXPECT_EQ(widths['!' - 32], 1);
    EXPECT_EQ(widths['B' - 32], 0);
    EXPECT_EQ(widths[0], 4);
}

TEST(letters_measure, a_picture_smaller_than_its_cells_is_no_font)
{
    uint8_t widths[letters_count];
    for (auto [w, h] : {std::pair{255, 96}, std::pair{256, 95}, std::pair{16, 16}}) {
        font_picture font(w, h);
        EXPECT_FALSE(letters_measure(font.pixels.data(), w, h, w * 4, widths)) << w << "x" << h;
    }
    font_picture larger(300, 100);
    EXPECT_TRUE(letters_measure(larger.pixels.data(), 300, 100, 300 * 4, widths));
}

TEST(letters_load, a_missing_or_small_picture_is_no_font)
{
    canvas c;
    EXPECT_FALSE(letters_load(c.renderer, "/no/such/folder/", &c.letters));
    EXPECT_EQ(c.letters.texture, nullptr);

    temp_dir dir;
    SDL_Surface *small = SDL_CreateSurface(128, 96, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(SDL_SaveBMP(small, dir.file("font.bmp").c_str()));
    SDL_DestroySurface(small);
    EXPECT_FALSE(letters_load(c.renderer, (dir.path + "/").c_str(), &c.letters));
    EXPECT_EQ(c.letters.texture, nullptr);
}

TEST(letters_load, the_shipped_font_has_every_printable_character)
{
    canvas c;
    ASSERT_TRUE(letters_load(c.renderer, VELMORA_FONT_FOLDER, &c.letters));
    EXPECT_NE(c.letters.texture, nullptr);
    for (int ch = letters_first + 1; ch <= letters_last; ch++) {
        SCOPED_TRACE(static_cast<char>(ch));
        EXPECT_GT(c.letters.widths[ch - letters_first], 0);
        EXPECT_LE(c.letters.widths[ch - letters_first], 8);
    }
    EXPECT_EQ(c.letters.widths[0], 4);
    EXPECT_EQ(c.letters.widths['A' - letters_first], 5);
    EXPECT_EQ(c.letters.widths['i' - letters_first], 1);
    EXPECT_EQ(c.letters.widths['I' - letters_first], 3);
}

TEST(draw_from, a_glyph_is_drawn_scaled_in_the_colour_and_blanks_draw_nothing)
{
    canvas c;
    ASSERT_TRUE(letters_load(c.renderer, VELMORA_FONT_FOLDER, &c.letters));
    const uint32_t colour = letters_colour(255, 110, 90);
    // "I": "###" on its first row, which is the cell's row 4
    draw_from(c.renderer, &c.letters, "  \n I", 10, 5, 2, colour, nullptr);
    // two blanks and one more advance 3 x 6 x 2 = 36; the line feed nothing
    const SDL_Rect r = c.inked();
    EXPECT_EQ(r.x, 46);
    EXPECT_EQ(r.y, 5 + 4 * 2);
    EXPECT_EQ(r.w, 3 * 2);
    EXPECT_EQ(r.h, 7 * 2);
    EXPECT_EQ(c.at(46, 13), 0x00FF6E5Au);  // ARGB: red 255, green 110, blue 90
    EXPECT_EQ(c.at(46, 16), 0u);            // below the top row, the stem only
    EXPECT_EQ(c.at(48, 16), 0x00FF6E5Au);
}

TEST(draw_from, a_turned_glyph_is_mirrored_through_the_centre)
{
    canvas c;
    ASSERT_TRUE(letters_load(c.renderer, VELMORA_FONT_FOLDER, &c.letters));
    // "L": its stem on the left and its foot on the last row; turned, the stem is on the
    // right and the foot on top. Drawn at (20, 10) about (50, 40): left 100 - 20 - 5 = 75,
    // top 80 - 10 - 16 = 54; the cell's rows 4-10 turned are rows 5-11 of the turned cell.
    const SDL_Point centre = {50, 40};
    draw_from(c.renderer, &c.letters, "L", 20, 10, 1, letters_colour(255, 255, 255), &centre);
    const SDL_Rect r = c.inked();
    EXPECT_EQ(r.x, 75);
    EXPECT_EQ(r.y, 54 + 5);
    EXPECT_EQ(r.w, 5);
    EXPECT_EQ(r.h, 7);
    EXPECT_EQ(c.at(75, 59), 0xFFFFFFu);  // the foot, now on top
    EXPECT_EQ(c.at(75, 60), 0u);
    EXPECT_EQ(c.at(79, 65), 0xFFFFFFu);  // the stem, now on the right
}

TEST(letters_draw, centred_in_a_width_or_on_an_x)
{
    canvas c;
    ASSERT_TRUE(letters_load(c.renderer, VELMORA_FONT_FOLDER, &c.letters));
    // "II" is 3 + 2 + 3 = 8 wide: in 200, from (200 - 8) / 2 = 96
    letters_draw(c.renderer, &c.letters, "II", 0, 1, letters_colour(255, 255, 255), 200);
    EXPECT_EQ(c.inked().x, 96);
    EXPECT_EQ(c.inked().w, 8);
    SDL_RenderClear(c.renderer);
    letters_draw_at(c.renderer, &c.letters, "II", 40, 0, 1, letters_colour(255, 255, 255));
    EXPECT_EQ(c.inked().x, 36);
}
