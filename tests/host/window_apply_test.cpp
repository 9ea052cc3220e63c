/*
 * Checks how the host turns the display's shape and the settings record into a window. The first
 * tests call the plain sizing functions with tables of numbers. The fixture tests then run
 * follow_screen, apply_window_settings and apply_vsync on a real SDL window under the offscreen
 * driver, and read the results back from SDL. Input and results pass through shared globals:
 * console_window_settings, host_settings and wide_screen_doubles. SetUp resets these before each
 * test, and a test must put its window or renderer into host_settings before the host code can see
 * it.
 */
#include "host/settings.h"

#include "support/console_doubles/wide_screen_doubles.h"

#include <gtest/gtest.h>

#include <string>

// The rows sit on both sides of each limit, which are compared as whole-number products: 2484 x 10
// equals 1080 x 23, 1600 x 9 equals 900 x 16, and 1350 x 2 equals 900 x 3. An exact match counts
// as reaching the limit. The widest match wins: 2560x1080 meets all the limits and gives 5.
TEST(window_measure, the_display_shape_gives_the_wide_kind)
{
    struct shape_case {
        int32_t w, h, kind;
    };
    const shape_case cases[] = {
        {2560, 1080, 5},  // 25600 >= 24840
        {2484, 1080, 5},  // 24840 >= 24840
        {2483, 1080, 2},  // 24830 < 24840, 2483 >= 2160
        {2400, 1080, 2},
        {2160, 1080, 2},
        {2159, 1080, 1},  // 19431 >= 17280
        {1920, 1080, 1},
        {1600, 900, 1},   // 14400 >= 14400
        {1599, 900, 3},
        {1440, 900, 3},
        {1350, 900, 3},   // 2700 >= 2700
        {1349, 900, 0},
        {1280, 1024, 0},
        {1024, 768, 0},
        {1080, 2560, 5},  // on its side, measured the same
        {1080, 1920, 1},
        {900, 1440, 3},
        {1000, 1000, 0},
    };
    for (const shape_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(wide_kind_of_shape(c.w, c.h), c.kind);
    }
    EXPECT_STREQ(wide_kind_name(5), "21:9");
    EXPECT_STREQ(wide_kind_name(2), "20:9");
    EXPECT_STREQ(wide_kind_name(1), "16:9");
    EXPECT_STREQ(wide_kind_name(3), "16:10");
    EXPECT_STREQ(wide_kind_name(0), "OFF");
    // No shape above gives 4, and it reads as OFF just like 0.
    EXPECT_STREQ(wide_kind_name(4), "OFF");
}

TEST(window_size, one_screen_at_its_shown_width_both_screens_side_by_side_or_stacked)
{
    int32_t w = 0, h = 0;
    // One screen is 224 high whatever its width. With both screens, layout 0 doubles the width and
    // layout 1 doubles the height.
    unscaled_window_size(false, 0, 398, &w, &h);
    EXPECT_EQ(w, 398);
    EXPECT_EQ(h, 224);
    unscaled_window_size(false, 1, 536, &w, &h);  // the layout counts only with both screens
    EXPECT_EQ(w, 536);
    EXPECT_EQ(h, 224);
    unscaled_window_size(true, 0, 320, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 224);
    unscaled_window_size(true, 1, 320, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 448);
}

TEST(window_size, the_scale_is_lowered_until_the_window_fits)
{
    // The window may take the usable area less 64 in each direction, so 1440x900 leaves 1376x836.
    // The scale asked for is first held to 1-6, then lowered while either side is too large, but
    // not below 1, even if that does not fit. A usable area of 0x0 skips the lowering.
    struct fit_case {
        int32_t w, h, scale, usable_w, usable_h, expected;
    };
    const fit_case cases[] = {
        {398, 224, 6, 1440, 900, 3},   // 1194x672 in 1376x836; 4 would be 1592 wide
        {320, 224, 6, 1024, 768, 3},   // 960x672 in 960x704
        {320, 448, 6, 1024, 768, 1},   // stacked: 2 would be 896 high in 704
        {640, 224, 2, 1024, 768, 1},   // 1280 wide in 960
        {320, 224, 2, 300, 200, 1},    // stops at 1
        {320, 224, 1, 100, 100, 1},
        {398, 224, 6, 0, 0, 6},        // usable area not known
        {320, 224, 4, 4000, 3000, 4},
        {320, 224, 9, 0, 0, 6},        // out of range from the record: 1-6
        {320, 224, 0, 0, 0, 1},
    };
    for (const fit_case &c : cases) {
        // Width and scale in one number: 398 at scale 6 shows as 398006.
        SCOPED_TRACE(c.w * 1000 + c.scale);
        EXPECT_EQ(fitting_window_scale(c.w, c.h, c.scale, c.usable_w, c.usable_h), c.expected);
    }
}

namespace {

// An offscreen window (the offscreen driver has one 1024x768 display) and its renderer, the
// software one, which every machine has.
struct window_on_display : ::testing::Test {
    SDL_Window *window = nullptr;
    SDL_Renderer *renderer = nullptr;

    // The hints must be set before the window and renderer that they govern are made.
    // host_settings starts out empty, so the fixture's window stays unknown to the host code until
    // a test assigns it.
    void SetUp() override
    {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
        // no EGL: its driver keeps memory past SDL_Quit, which the leak checker counts
        SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
        ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
        console_window_settings = window_settings{};
        host_settings = settings_state{};
        wide_screen_doubles_reset();
        window = SDL_CreateWindow("Velmora", 640, 448, SDL_WINDOW_RESIZABLE);
        ASSERT_NE(window, nullptr) << SDL_GetError();
    }
    // host_settings is emptied first so that it keeps no pointer to what is destroyed next. The
    // renderer goes before the window it draws on, and SDL_Quit comes last.
    void TearDown() override
    {
        host_settings = settings_state{};
        if (renderer)
            SDL_DestroyRenderer(renderer);
        if (window)
            SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void make_renderer()
    {
        renderer = SDL_CreateRenderer(window, nullptr);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
    }
    void size(int *w, int *h)
    {
        // SDL may carry out a size change later than the call that asks for it. Without the wait
        // the old size could be read.
        SDL_SyncWindow(window);
        SDL_GetWindowSize(window, w, h);
    }
};

// Returns what one follow_screen call wrote to stderr, so that a test can compare the exact line
// or check that there was none.
std::string follow()
{
    ::testing::internal::CaptureStderr();
    follow_screen();
    return ::testing::internal::GetCapturedStderr();
}

} // namespace

TEST_F(window_on_display, follow_screen_logs_each_new_shape_once_and_marks_nothing)
{
    EXPECT_EQ(follow(), "") << "no window, no renderer: no shape";
    EXPECT_EQ(wide_screen_doubles.set_calls, 0);

    host_settings.window = window;
    // The shape is that of the 1024x768 display, not of the 640x448 window. 1024 x 2 = 2048 is
    // under 768 x 3 = 2304, so no wide kind applies.
    EXPECT_EQ(follow(), "screen 1024x768: WIDE AUTO -> OFF\n");
    EXPECT_EQ(wide_screen_doubles.set_calls, 1);
    EXPECT_EQ(wide_screen_doubles.last_set, 0);
    EXPECT_EQ(host_settings.shape_width, 1024);
    EXPECT_EQ(host_settings.shape_height, 768);
    EXPECT_EQ(follow(), "") << "the same shape again";
    EXPECT_EQ(wide_screen_doubles.set_calls, 1);

    // full screen, or no window: what the renderer draws on
    SDL_Window *wide = SDL_CreateWindow("wide", 2560, 1080, 0);
    ASSERT_NE(wide, nullptr);
    SDL_Renderer *r = SDL_CreateRenderer(wide, "software");
    ASSERT_NE(r, nullptr) << SDL_GetError();
    int rw = 0, rh = 0;
    ASSERT_TRUE(SDL_GetRenderOutputSize(r, &rw, &rh));
    host_settings.window = nullptr;
    host_settings.renderer = r;
    EXPECT_EQ(follow(), "screen 2560x1080: WIDE AUTO -> 21:9\n");
    EXPECT_EQ(rw, 2560);
    EXPECT_EQ(rh, 1080);
    EXPECT_EQ(wide_screen_doubles.last_set, 5);
    EXPECT_EQ(console_window_settings.apply_pending, 0) << "a measured kind is no settings change";
    EXPECT_FALSE(host_settings.settings_unsaved);
    // host_settings.renderer still holds this pointer until TearDown empties it, so follow_screen
    // must not be called after this.
    SDL_DestroyRenderer(r);
    SDL_DestroyWindow(wide);
}

TEST_F(window_on_display, the_window_takes_the_largest_scale_that_fits_the_display)
{
    host_settings.window = window;
    // Scale 6 is asked for, but the 1024x768 display leaves 960x704, so 320x224 gets scale 3.
    // host_settings remembers the unscaled size, not the 960x672 of the window.
    console_window_settings.window_scale = 6;
    apply_window_settings();
    int w = 0, h = 0;
    size(&w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(h, 672);
    EXPECT_EQ(host_settings.window_width, 320);
    EXPECT_EQ(host_settings.window_height, 224);

    // the same size and nothing pending: the window stays as the player dragged it
    SDL_SetWindowSize(window, 700, 500);
    // Waits until the dragged size is in force, so that the next apply meets it.
    size(&w, &h);
    apply_window_settings();
    size(&w, &h);
    EXPECT_EQ(w, 700);
    EXPECT_EQ(h, 500);
    // The unscaled size is still 320x224, so only the pending mark makes this call undo the drag.
    console_window_settings.apply_pending = 1;
    apply_window_settings();
    size(&w, &h);
    EXPECT_EQ(w, 960);
    EXPECT_EQ(console_window_settings.apply_pending, 1) << "its caller clears it";

    // a wide kind in force changes the unscaled size: applied without anything pending
    console_window_settings.apply_pending = 0;
    console_window_settings.window_scale = 2;
    // Kind 1 widens the screen from 320 to 398, which differs from the remembered width. That
    // difference alone triggers the resize, to 398 x 2 = 796.
    wide_screen_doubles.wide_in_effect = 1;
    apply_window_settings();
    size(&w, &h);
    EXPECT_EQ(w, 796);
    EXPECT_EQ(h, 448);
    EXPECT_EQ(host_settings.window_width, 398);
    int32_t want_w = 0, want_h = 0;
    wide_screen_doubles.wide_in_effect = 5;
    // This only works out the size and leaves the window alone. Kind 1 is put back afterwards so
    // that the next step starts from what was applied.
    wanted_window_size(&want_w, &want_h);
    EXPECT_EQ(want_w, 536) << "what the hook compares with the size applied";
    EXPECT_EQ(want_h, 224);
    wide_screen_doubles.wide_in_effect = 1;

    // both screens: kind 0's width whatever the kind in force
    wide_screen_doubles.both_screens = true;
    apply_window_settings();
    size(&w, &h);
    EXPECT_EQ(w, 640);  // 640 x 2 is over 960: scale 1
    EXPECT_EQ(h, 224);
    // Stacks the two screens: the unscaled size goes from 640x224 to 320x448, again enough to
    // resize with nothing pending.
    console_window_settings.two_players = 1;
    console_window_settings.window_scale = 1;
    apply_window_settings();
    size(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 448);
}

TEST_F(window_on_display, full_screen_follows_the_record_and_keeps_the_size_remembered)
{
    host_settings.window = window;
    // The unscaled size is remembered in full screen too. Leaving full screen does not change that
    // size, so the way back below needs apply_pending.
    console_window_settings.full_screen = 1;
    apply_window_settings();
    SDL_SyncWindow(window);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_EQ(host_settings.window_width, 320);
    EXPECT_EQ(host_settings.window_height, 224);

    console_window_settings.full_screen = 0;
    console_window_settings.apply_pending = 1;
    apply_window_settings();
    SDL_SyncWindow(window);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    int w = 0, h = 0;
    size(&w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 448);
}

TEST_F(window_on_display, vsync_follows_the_record_and_fast)
{
    // host_settings has no renderer yet, so the call must return without touching the flag.
    apply_vsync();
    EXPECT_FALSE(host_settings.vsync_on) << "no renderer: nothing";
    make_renderer();
    host_settings.window = window;
    host_settings.renderer = renderer;
    ::testing::internal::CaptureStderr();
    apply_vsync();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(host_settings.vsync_on) << "SDL grants it, simulated where the window has none";
    // the offscreen display tells no refresh rate: no line
    const SDL_DisplayMode *mode = SDL_GetCurrentDisplayMode(SDL_GetDisplayForWindow(window));
    // With a known refresh rate a line may be logged, and its text depends on the display, so the
    // log is checked only when the rate is unknown.
    if (!mode || mode->refresh_rate <= 0) {
        EXPECT_EQ(log, "");
    }

    // Fast turns vsync off while the record still asks for it.
    host_settings.fast = true;
    apply_vsync();
    EXPECT_FALSE(host_settings.vsync_on);
    // Starts at -1, a value that the check for 0 would reject if SDL did not fill it in. This asks
    // the renderer itself, not just the host's flag.
    int granted = -1;
    ASSERT_TRUE(SDL_GetRenderVSync(renderer, &granted));
    EXPECT_EQ(granted, 0);

    host_settings.fast = false;
    console_window_settings.vsync = 0;
    apply_window_settings();  // its last step
    EXPECT_FALSE(host_settings.vsync_on);
}
