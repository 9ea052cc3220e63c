// What the window shows: the screens uploaded by the shown width, the four picture modes, the
// frame-rate counter and title, read back from an offscreen window drawn by the software
// renderer; and the plain numbers behind them.
#include "host/presentation.h"

#include "host/common/pacing.h"
#include "host/common/presenting.h"
#include "host/settings.h"
#include "host/velmora_host.h"
#include "support/console_doubles/console_control_doubles.h"
#include "support/console_doubles/wide_screen_doubles.h"
#include "support/picture_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A clock the test moves; at frame 0 and a counter far past it, every frame is late.
uint64_t counter_now;
uint64_t frequency_now = 60000;
uint64_t test_counter() { return counter_now; }
uint64_t test_frequency() { return frequency_now; }
void no_sleep(uint32_t) {}

struct screens_fixture : testing::Test {
    SDL_Window *window = nullptr;

    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        wide_screen_doubles_reset();
        console_control_doubles_reset();
        console_window_settings = window_settings{};
        console_window_settings.wide = 0;
        presentation_reset();
        velmora_host = {};
        const graphics_source none = {nullptr, 0, nullptr, 0, nullptr};
        zeb_video_init_graphics(&none);
        zeb_video_set_wide_side(0);
        host_settings.window = nullptr;
        host_settings.renderer = nullptr;
        host_settings.vsync_on = true;
        host_clock = {test_counter, test_frequency, no_sleep};
        counter_now = 1u << 30;  // late: the frame is drawn and held back, so it can be read
        frequency_now = 60000;
    }
    void TearDown() override
    {
        if (presentation.scaled)
            SDL_DestroyTexture(presentation.scaled);
        if (presentation.crt_overlay)
            SDL_DestroyTexture(presentation.crt_overlay);
        if (presentation.texture)
            SDL_DestroyTexture(presentation.texture);
        if (presentation.prompt_sheet)
            SDL_DestroySurface(presentation.prompt_sheet);
        if (host_settings.renderer)
            SDL_DestroyRenderer(host_settings.renderer);
        if (window)
            SDL_DestroyWindow(window);
        presentation_reset();
        host_settings.window = nullptr;
        host_settings.renderer = nullptr;
        host_clock = host_sdl_clock;
        SDL_Quit();
    }
    void open(int w, int h)
    {
        window = SDL_CreateWindow("Velmora", w, h, 0);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        host_settings.window = window;
        ASSERT_TRUE(host_make_renderer(window, &host_settings.renderer, &presentation.texture)) << SDL_GetError();
    }
    // Screen s painted: a colour per screen, column x's blue its number (0-255 wrapping), row y
    // its green, a white first and last column.
    static void paint(int s, int width)
    {
        int w = 0;
        screen_picture *p = zeb_video_frame(s, &w);
        for (int y = 0; y < video_rows; y++)
            for (int x = 0; x < video_columns; x++) {
                const uint32_t red = s == 0 ? 0xC00000u : 0x400000u;
                p->pixels[y][x] = x == 0 || x == width - 1 ? 0xF8F8F8u : red | (y & 0xFFu) << 8 | (x & 0xFFu);
            }
    }
    std::vector<uint32_t> drawn(int *width, int *height)
    {
        const uint32_t left_out = velmora_host.frames_left_out;
        show_screens();
        EXPECT_EQ(velmora_host.frames_left_out, left_out + 1);
        SDL_Surface *read = SDL_RenderReadPixels(host_settings.renderer, nullptr);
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

// The picture's width as zeb_video_frame reports it: the video's side as a composition (of no
// screen) takes it.
int frame_width()
{
    zeb_video_show_screens(0);
    zeb_video_draw_frame();
    int w = 0;
    zeb_video_frame(0, &w);
    return w;
}

} // namespace

TEST(screens_numbers, the_smooth_pre_scale_is_lowered_to_the_largest_texture)
{
    struct times_case {
        int ow, oh, tw, th;
        int64_t most;
        int32_t times;
    };
    const times_case cases[] = {
        {1920, 1080, 398, 224, 0, 4},     // s = 4.821
        {3840, 2160, 320, 224, 0, 9},     // s = 9.64: 9 x 1072 = 9648 columns
        {3840, 2160, 320, 224, 8192, 7},  // 8 x 1072 = 8576 does not fit, 7 x 1072 = 7504 does
        {3840, 2160, 320, 224, 16384, 9},
        {640, 448, 320, 224, 1000, 1},    // even 2 x 1072 is too wide: 1 stays
        {300, 200, 320, 224, 0, 1},       // under 1: 1
    };
    for (const times_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.ow << "x" << c.oh << " most " << c.most);
        EXPECT_EQ(screens_scale_times(c.ow, c.oh, c.tw, c.th, c.most), c.times);
    }
}

TEST(screens_numbers, the_crt_overlay_dims_row_edges_and_corners_and_stripes_the_columns)
{
    // 960 x 672 over 224 rows: three destination rows a source row
    EXPECT_EQ(crt_overlay_pixel(480, 1, 960, 672, 224), 0xFFFFCCCCu);  // mid-row, mid-screen: 255, 204, 204
    EXPECT_EQ(crt_overlay_pixel(0, 0, 960, 672, 224), 0xFFA28181u);    // 0.82 x 0.775 x 255 = 162.05
    EXPECT_EQ(crt_overlay_pixel(481, 1, 960, 672, 224), 0xFFCBFECBu);  // green's column: v = 254.9998
    EXPECT_EQ(crt_overlay_pixel(482, 1, 960, 672, 224), 0xFFCBCBFEu);  // blue's
}

TEST(screens_numbers, the_rate_text_is_capped_at_999_and_sits_at_the_top_right)
{
    const SDL_Rect to = {1, 0, 1918, 1080};  // k = 1080 / 224 = 4
    SDL_FRect squares[105];
    // "999 FPS": 9 has 12 lit pixels, the blank none, F 8, P 8, S 7
    const int n = fps_text_squares(1000, to, squares, 105);
    EXPECT_EQ(n, 3 * 12 + 8 + 8 + 7);
    EXPECT_EQ(fps_text_squares(999, to, squares, 105), n);
    // x0 = 1 + 1918 - (4 x 7 + 3) x 4 = 1795, y0 = 16: the first 9's top row is lit whole
    EXPECT_EQ(squares[0].x, 1795);
    EXPECT_EQ(squares[0].y, 16);
    EXPECT_EQ(squares[0].w, 4);
    EXPECT_EQ(squares[1].x, 1799);
    // "60 FPS" is shorter: x0 = 1 + 1918 - (4 x 6 + 3) x 4 = 1811
    fps_text_squares(60, to, squares, 105);
    EXPECT_EQ(squares[0].x, 1811);
    // a small window draws single pixels
    fps_text_squares(5, SDL_Rect{0, 0, 320, 100}, squares, 105);
    EXPECT_EQ(squares[0].w, 1);
    EXPECT_EQ(squares[0].x, 320 - (4 * 5 + 3));
}

TEST_F(screens_fixture, a_wider_picture_shows_its_middle_and_a_narrower_one_gets_black_sides)
{
    // the video draws 398 columns (a side of 39) while the shown width is the arcade's 320
    zeb_video_set_wide_side(39);
    open(320, 224);
    paint(0, frame_width());
    ASSERT_EQ(frame_width(), 398);
    int w = 0, h = 0;
    std::vector<uint32_t> p = drawn(&w, &h);
    ASSERT_EQ(w, 320);
    auto at = [&](int x, int y) { return p[static_cast<size_t>(y) * w + x]; };
    EXPECT_EQ(at(0, 5), 0xC00500u | 39);     // the picture's column 39
    EXPECT_EQ(at(319, 5), 0xC00500u | 102);  // its column 358 (358 & 0xFF)

    // the video's arcade 320 in a shown width of 398: 39 black columns each side
    zeb_video_set_wide_side(0);
    wide_screen_doubles.wide_in_effect = 1;
    SDL_SetWindowSize(window, 398, 224);
    SDL_SyncWindow(window);
    paint(0, frame_width());
    drawn(&w, &h);  // the software renderer takes a new size at the next frame
    p = drawn(&w, &h);
    ASSERT_EQ(w, 398);
    EXPECT_EQ(at(38, 5), 0u);
    EXPECT_EQ(at(39, 5), 0xF8F8F8u);  // the picture's first column
    EXPECT_EQ(at(40, 5), 0xC00500u | 1);
    EXPECT_EQ(at(358, 5), 0xF8F8F8u);  // its last
    EXPECT_EQ(at(359, 5), 0u);
    EXPECT_EQ(at(397, 5), 0u);
}

TEST_F(screens_fixture, stacked_screens_put_screen_2_under_screen_1)
{
    wide_screen_doubles.both_screens = true;
    console_window_settings.two_players = 1;
    open(320, 448);
    paint(0, 320);
    paint(1, 320);
    int w = 0, h = 0;
    const std::vector<uint32_t> p = drawn(&w, &h);
    ASSERT_EQ(w, 320);
    ASSERT_EQ(h, 448);
    EXPECT_EQ(p[static_cast<size_t>(223) * w + 5], 0xC0DF05u);  // screen 1's last row
    EXPECT_EQ(p[static_cast<size_t>(224) * w + 5], 0x400005u);  // screen 2's first, at (0, 224)
    EXPECT_EQ(p[static_cast<size_t>(447) * w + 5], 0x40DF05u);
}

TEST_F(screens_fixture, the_pause_shows_the_frozen_pictures_with_their_widths)
{
    open(320, 224);
    paint(0, 320);
    presentation.pause_shown = true;
    presentation.pause_widths[0] = 320;
    for (auto &row : presentation.pause_pixels[0].pixels)
        for (uint32_t &px : row)
            px = 0xFF2C2C2C;
    int w = 0, h = 0;
    const std::vector<uint32_t> p = drawn(&w, &h);
    EXPECT_EQ(p[5], 0x2C2C2Cu);
    presentation.pause_shown = false;
    EXPECT_EQ(drawn(&w, &h)[5], 0xC00005u);
}

TEST_F(screens_fixture, each_picture_mode_draws_one_screen_scaled_into_the_window)
{
    struct mode_case {
        int32_t pixels;
        const char *name;
        uint64_t hash;
    };
    const mode_case cases[] = {
        {pixels_sharp, "screens_sharp", 676145910683218336u},
        {pixels_smooth, "screens_smooth", 9543624564428161725u},
        {pixels_bilinear, "screens_bilinear", 5179284586072278903u},
        {pixels_crt, "screens_crt", 17870034290806400940u},
    };
    open(700, 500);  // s = min(2.1875, 2.232) = 2.1875: 700 x 490 at (0, 5)
    paint(0, 320);
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.name);
        console_window_settings.pixels = c.pixels;
        int w = 0, h = 0;
        const std::vector<uint32_t> p = drawn(&w, &h);
        ASSERT_EQ(w, 700);
        ASSERT_EQ(h, 500);
        EXPECT_EQ(p[static_cast<size_t>(4) * w + 350], 0u);  // above the picture: black
        EXPECT_NE(p[static_cast<size_t>(5) * w + 350], 0u);
        EXPECT_EQ(p[static_cast<size_t>(495) * w + 350], 0u);  // below it
        keep_picture(c.name, p, w, h);
        EXPECT_EQ(picture_hash(p, w, h), c.hash);
    }
    EXPECT_EQ(presentation.scaled_times, 2);
    EXPECT_EQ(presentation.overlay_width, 700);
    EXPECT_EQ(presentation.overlay_height, 490);
    EXPECT_EQ(presentation.overlay_rows, 224);
}

TEST_F(screens_fixture, the_rate_is_drawn_over_the_picture_and_said_in_the_title)
{
    open(640, 448);
    paint(0, 320);
    console_window_settings.fps = 1;
    frequency_now = 60000;  // a thousand counts a frame at 60 a second
    int w = 0, h = 0;
    for (int frame = 0; frame <= 30; frame++) {
        EXPECT_EQ(presentation.fps_counted, -1) << frame;
        drawn(&w, &h);
        counter_now += 1000;
    }
    // 30 frames in half a second
    EXPECT_EQ(presentation.fps_counted, 60);
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Velmora - 60 FPS");
    const std::vector<uint32_t> p = drawn(&w, &h);
    keep_picture("screens_fps", p, w, h);
    EXPECT_EQ(picture_hash(p, w, h), 6412679316464536048u);
    // k = 2, x0 = 640 - (4 x 6 + 3) x 2 = 586, y0 = 8: the 6's top left, then its shadow
    EXPECT_EQ(p[static_cast<size_t>(8) * w + 586], 0xFFE000u);
    EXPECT_EQ(p[static_cast<size_t>(10) * w + 592], 0u);

    // off: the title goes back once, and is then left alone
    console_window_settings.fps = 0;
    for (int frame = 0; frame < 30; frame++) {
        counter_now += 1000;
        drawn(&w, &h);
    }
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Velmora");
    SDL_SetWindowTitle(window, "left alone");
    for (int frame = 0; frame < 31; frame++) {
        counter_now += 1000;
        drawn(&w, &h);
    }
    EXPECT_STREQ(SDL_GetWindowTitle(window), "left alone");
    EXPECT_EQ(drawn(&w, &h)[static_cast<size_t>(8) * w + 586], 0xC00000u | 4 << 8 | 37);  // no text: the picture's (293, 4)
}

TEST_F(screens_fixture, a_frame_on_time_is_presented)
{
    open(320, 224);
    counter_now = 500;
    velmora_host.next_frame = 0;
    show_screens();
    EXPECT_EQ(velmora_host.frames_left_out, 0u);
}
