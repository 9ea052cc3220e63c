// Both screens side by side: where the picture goes in the window, and what the window shows,
// read back from an offscreen window drawn by the software renderer.
#include "arcade/host/arcade_host.h"

#include "board/video.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct place_case {
    int output_width, output_height, picture_width;
    SDL_Rect place;
};
constexpr place_case place_cases[] = {
    {2560, 1440, 640, {0, 272, 2560, 896}},   // 4 times: the height has room to spare
    {1280, 448, 640, {0, 0, 1280, 448}},      // the window as it opens
    {1920, 1080, 640, {0, 204, 1920, 672}},   // 3 times
    {1000, 1000, 640, {0, 325, 1000, 350}},   // 1.5625 times
    {1280, 300, 640, {211, 0, 857, 300}},     // 1.339 times: the width has room, (1280 - 857) / 2 each side
    {641, 225, 640, {0, 0, 641, 224}},        // 224.35 rows cut to 224, half of the row left over is 0
};

// Frozen clock for the late-frame test.
uint64_t counter_now;
uint64_t frozen_counter() { return counter_now; }
uint64_t thousand_a_second() { return 60000; }
void no_sleep(uint32_t) {}

constexpr uint32_t red = 0xF80000, green = 0x00F800, blue = 0x0000F8;

struct window_fixture : testing::Test {
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        arcade_host = {};
        arcade_controls_reset();
        const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
        zeb_video_init_graphics(&none);
        ASSERT_TRUE(arcade_open_window()) << SDL_GetError();
    }
    void TearDown() override
    {
        arcade_clock = arcade_sdl_clock;
        if (arcade_controls.scaled)
            SDL_DestroyTexture(arcade_controls.scaled);
        arcade_controls.scaled = nullptr;
        SDL_DestroyTexture(arcade_host.texture);
        SDL_DestroyRenderer(arcade_host.renderer);
        SDL_DestroyWindow(arcade_host.window);
        arcade_host = {};
        SDL_Quit();
    }
    // Screen 1 red, screen 2 green, each with its last column blue.
    static int paint_pictures()
    {
        int widths[2] = {};
        for (int screen = 0; screen < 2; screen++) {
            screen_picture *p = zeb_video_frame(screen, &widths[screen]);
            for (int y = 0; y < video_rows; y++)
                for (int x = 0; x < video_columns; x++)
                    p->pixels[y][x] = x == widths[screen] - 1 ? blue : screen == 0 ? red : green;
        }
        EXPECT_EQ(widths[0], widths[1]);
        return widths[0];
    }
    // The frame drawn, held back from the window by a late clock under vsync, read back.
    std::vector<uint32_t> drawn(int *width, int *height)
    {
        arcade_host.vsync_on = true;
        arcade_clock = {frozen_counter, thousand_a_second, no_sleep};
        arcade_host.next_frame = 0;
        counter_now = 1001;
        const uint32_t left_out = arcade_host.frames_left_out;
        arcade_show_pictures();
        EXPECT_EQ(arcade_host.frames_left_out, left_out + 1);
        SDL_Surface *read = SDL_RenderReadPixels(arcade_host.renderer, nullptr);
        SDL_Surface *argb = read ? SDL_ConvertSurface(read, SDL_PIXELFORMAT_ARGB8888) : nullptr;
        std::vector<uint32_t> pixels;
        if (argb) {
            *width = argb->w;
            *height = argb->h;
            for (int y = 0; y < argb->h; y++)
                for (int x = 0; x < argb->w; x++)
                    pixels.push_back(static_cast<const uint32_t *>(argb->pixels)[y * argb->pitch / 4 + x] & 0xFFFFFF);
        }
        SDL_DestroySurface(argb);
        SDL_DestroySurface(read);
        return pixels;
    }
};

} // namespace

TEST(arcade_picture_place, scaled_to_fit_whole_and_centred)
{
    for (const place_case &c : place_cases) {
        SCOPED_TRACE(testing::Message() << c.output_width << " x " << c.output_height);
        const SDL_Rect r = arcade_picture_place(c.output_width, c.output_height, c.picture_width);
        EXPECT_EQ(r.x, c.place.x);
        EXPECT_EQ(r.y, c.place.y);
        EXPECT_EQ(r.w, c.place.w);
        EXPECT_EQ(r.h, c.place.h);
    }
}

TEST_F(window_fixture, the_window_opens_at_1280_x_448_with_a_texture_for_two_wide_screens)
{
    int w = 0, h = 0;
    ASSERT_TRUE(SDL_GetWindowSize(arcade_host.window, &w, &h));
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 448);
    EXPECT_STREQ(SDL_GetWindowTitle(arcade_host.window), "Velmora Arcade");
    EXPECT_NE(SDL_GetWindowFlags(arcade_host.window) & SDL_WINDOW_RESIZABLE, 0u);
    float tw = 0, th = 0;
    ASSERT_TRUE(SDL_GetTextureSize(arcade_host.texture, &tw, &th));
    EXPECT_EQ(tw, 1072);
    EXPECT_EQ(th, 448);
}

TEST_F(window_fixture, screen_2_is_shown_right_of_screen_1_in_a_2560_x_1440_window)
{
    ASSERT_TRUE(SDL_SetWindowSize(arcade_host.window, 2560, 1440));
    SDL_SyncWindow(arcade_host.window);
    const int w0 = paint_pictures();
    // the software renderer takes the window's new size at the frame after the resize
    int width = 0, height = 0;
    drawn(&width, &height);
    ASSERT_EQ(w0, 320);
    for (bool smooth : {false, true}) {
        SCOPED_TRACE(smooth ? "smooth" : "sharp");
        arcade_controls.smooth = smooth;
        const std::vector<uint32_t> p = drawn(&width, &height);
        ASSERT_EQ(width, 2560);
        ASSERT_EQ(height, 1440);
        auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * width + x]; };
        // 4 times: screen 1 at x 0-1279, screen 2 at 1280-2559, both at y 272-1167
        EXPECT_EQ(at(640, 271), 0u);
        EXPECT_EQ(at(640, 272), red);
        EXPECT_EQ(at(640, 1167), red);
        EXPECT_EQ(at(640, 1168), 0u);
        EXPECT_EQ(at(1275, 700), red);
        EXPECT_EQ(at(1278, 700), blue);   // screen 1's last column, x 1276-1279
        EXPECT_EQ(at(1300, 700), green);
        EXPECT_EQ(at(2558, 700), blue);
        EXPECT_EQ(at(2000, 1300), 0u);
        if (smooth) {
            EXPECT_EQ(arcade_controls.scaled_times, 4);
        }
    }
}

TEST_F(window_fixture, the_smooth_filter_remakes_its_picture_only_when_the_factor_changes)
{
    paint_pictures();
    arcade_controls.smooth = true;
    int width = 0, height = 0;
    drawn(&width, &height);
    EXPECT_EQ(arcade_controls.scaled_times, 2);
    SDL_Texture *made = arcade_controls.scaled;
    ASSERT_NE(made, nullptr);
    drawn(&width, &height);
    EXPECT_EQ(arcade_controls.scaled, made);
    ASSERT_TRUE(SDL_SetWindowSize(arcade_host.window, 1920, 1080));
    SDL_SyncWindow(arcade_host.window);
    drawn(&width, &height);
    const std::vector<uint32_t> p = drawn(&width, &height);
    EXPECT_EQ(arcade_controls.scaled_times, 3);
    float tw = 0, th = 0;
    ASSERT_TRUE(SDL_GetTextureSize(arcade_controls.scaled, &tw, &th));
    EXPECT_EQ(tw, 3 * 1072);
    EXPECT_EQ(th, 3 * 448);
    ASSERT_EQ(width, 1920);
    EXPECT_EQ(p[static_cast<size_t>(540) * width + 400], red);
}

TEST_F(window_fixture, under_vsync_only_a_frame_past_its_time_is_left_out)
{
    paint_pictures();
    arcade_host.vsync_on = true;
    arcade_clock = {frozen_counter, thousand_a_second, no_sleep};
    arcade_host.next_frame = 5000;
    counter_now = 6000;  // due at 5000, a frame is 1000 counts: on time still
    arcade_show_pictures();
    EXPECT_EQ(arcade_host.frames_left_out, 0u);
    counter_now = 6001;
    arcade_show_pictures();
    EXPECT_EQ(arcade_host.frames_left_out, 1u);
    arcade_host.vsync_on = false;  // without vsync every frame is shown
    arcade_show_pictures();
    EXPECT_EQ(arcade_host.frames_left_out, 1u);
}
