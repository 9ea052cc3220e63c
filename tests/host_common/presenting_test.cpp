// What both programs' presentation shares: the fit in whole numbers, the smooth filters'
// pre-scale, the late-frame test and the resting pointer.
#include "host/common/pacing.h"
#include "host/common/presenting.h"

#include <gtest/gtest.h>

namespace {

struct fit_case {
    int output_width, output_height, texture_width, texture_height;
    SDL_Rect place;
    int times;
};
constexpr fit_case fit_cases[] = {
    // s = min(4.824, 5.357): 1920 x 1080.6, the rows cut to 1080 and 60 black rows each side
    // (in doubles, 4.824... x 398 came to 1919.99 and left a column black)
    {1920, 1200, 398, 224, {0, 60, 1920, 1080}, 4},
    // s = min(4.824, 4.821): 1918.9 columns, cut to 1918, one black column each side
    {1920, 1080, 398, 224, {1, 0, 1918, 1080}, 4},
    // two 398-column screens: 2.412 times, 540.3 rows; in doubles 1919 columns again
    {1920, 1080, 796, 224, {0, 270, 1920, 540}, 2},
    {2560, 1440, 640, 224, {0, 272, 2560, 896}, 4},
    // stacked screens, 320 x 448: the height rules, 480 columns each side
    {1280, 448, 320, 448, {480, 0, 320, 448}, 1},
    {1280, 448, 320, 224, {320, 0, 640, 448}, 2},
    // wide OFF at 3840 x 2160: 9.64 times, 3085.7 columns; a pre-scale of 9
    {3840, 2160, 320, 224, {377, 0, 3085, 2160}, 9},
    // smaller than the picture: 0.446 times, never a pre-scale below 1
    {200, 100, 320, 224, {29, 0, 142, 100}, 1},
    {0, 0, 320, 224, {0, 0, 0, 0}, 1},
};

} // namespace

TEST(host_picture_fit, scaled_to_fit_whole_and_centred_in_whole_numbers)
{
    for (const fit_case &c : fit_cases) {
        SCOPED_TRACE(testing::Message() << c.output_width << " x " << c.output_height << " for "
                                        << c.texture_width << " x " << c.texture_height);
        const SDL_Rect r = host_picture_fit(c.output_width, c.output_height, c.texture_width, c.texture_height);
        EXPECT_EQ(r.x, c.place.x);
        EXPECT_EQ(r.y, c.place.y);
        EXPECT_EQ(r.w, c.place.w);
        EXPECT_EQ(r.h, c.place.h);
        EXPECT_EQ(host_fit_times(c.output_width, c.output_height, c.texture_width, c.texture_height), c.times);
    }
}

namespace {

// A clock that stands still where the test puts it: 60,000 counts a second, 1,000 a frame.
uint64_t clock_now;
uint64_t standing_counter() { return clock_now; }
uint64_t sixty_thousand() { return 60000; }
void no_sleep(uint32_t) {}

struct clock_fixture : testing::Test {
    void SetUp() override { host_clock = {standing_counter, sixty_thousand, no_sleep}; }
    void TearDown() override { host_clock = host_sdl_clock; }
};

} // namespace

TEST_F(clock_fixture, a_frame_is_late_once_the_counter_is_more_than_a_frame_past_its_time)
{
    struct late_case {
        uint64_t next_frame, now;
        bool late;
    };
    for (const late_case &c : {late_case{5000, 5999, false}, late_case{5000, 6000, false},
                               late_case{5000, 6001, true}, late_case{0, 0, false}, late_case{0, 90000, true}}) {
        SCOPED_TRACE(c.now);
        clock_now = c.now;
        EXPECT_EQ(host_frame_late(c.next_frame), c.late);
    }
}

TEST_F(clock_fixture, the_shutdown_line_gives_the_rate_since_the_first_frames_end)
{
    // 121 frames ended, the first at 0 and now two seconds on: 120 frames in 2 s
    clock_now = 120000;
    testing::internal::CaptureStderr();
    host_log_vsync_rate(true, 3, 121, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vsync: 3 of 121 frames left out, behind the game's pace; 60.000 frames a second\n");
    // 31 frames in 0.75 s after the first at 15000: 40 a second
    clock_now = 60000;
    testing::internal::CaptureStderr();
    host_log_vsync_rate(true, 0, 31, 15000);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vsync: 0 of 31 frames left out, behind the game's pace; 40.000 frames a second\n");
    // without vsync, or with one frame, no line
    testing::internal::CaptureStderr();
    host_log_vsync_rate(false, 3, 121, 0);
    host_log_vsync_rate(true, 0, 1, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(host_pointer_event, mouse_motion_presses_and_the_wheel_wake_the_pointer_and_nothing_else)
{
    SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    struct event_case {
        SDL_EventType type;
        bool wakes;
    };
    const event_case cases[] = {
        {SDL_EVENT_MOUSE_MOTION, true}, {SDL_EVENT_MOUSE_BUTTON_DOWN, true}, {SDL_EVENT_MOUSE_WHEEL, true},
        {SDL_EVENT_MOUSE_BUTTON_UP, false}, {SDL_EVENT_KEY_DOWN, false}, {SDL_EVENT_GAMEPAD_AXIS_MOTION, false},
    };
    for (const event_case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        SDL_Event event{};
        event.type = c.type;
        uint64_t moved = 0;
        const uint64_t before = SDL_GetTicks();
        EXPECT_EQ(host_pointer_event(event, &moved), c.wakes);
        if (c.wakes)
            EXPECT_GE(moved, before);
        else
            EXPECT_EQ(moved, 0u);
    }
    SDL_Quit();
}

TEST(host_window_key_of, f11_and_return_with_either_alt_are_full_screen_and_f3_the_filter)
{
    struct key_case {
        SDL_Scancode code;
        SDL_Keymod mod;
        host_window_key key;
    };
    constexpr key_case cases[] = {
        {SDL_SCANCODE_F11, SDL_KMOD_NONE, host_full_screen_key},
        {SDL_SCANCODE_F11, SDL_KMOD_LSHIFT, host_full_screen_key},
        {SDL_SCANCODE_RETURN, SDL_KMOD_LALT, host_full_screen_key},
        {SDL_SCANCODE_RETURN, SDL_KMOD_RALT, host_full_screen_key},
        {SDL_SCANCODE_RETURN, SDL_KMOD_NONE, host_no_window_key},
        {SDL_SCANCODE_RETURN, SDL_KMOD_LCTRL, host_no_window_key},
        {SDL_SCANCODE_KP_ENTER, SDL_KMOD_LALT, host_no_window_key},
        {SDL_SCANCODE_F3, SDL_KMOD_NONE, host_filter_key},
        {SDL_SCANCODE_F3, SDL_KMOD_LALT, host_filter_key},
        {SDL_SCANCODE_F10, SDL_KMOD_NONE, host_no_window_key},
        {SDL_SCANCODE_ESCAPE, SDL_KMOD_LALT, host_no_window_key},
    };
    for (const key_case &c : cases) {
        SCOPED_TRACE(testing::Message() << SDL_GetScancodeName(c.code) << " with mod " << c.mod);
        SDL_KeyboardEvent key{};
        key.scancode = c.code;
        key.mod = c.mod;
        EXPECT_EQ(host_window_key_of(key), c.key);
    }
}

TEST(host_toggle_full_screen, turns_the_windows_own_state_over_or_the_given_one_without_a_window)
{
    EXPECT_TRUE(host_toggle_full_screen(nullptr, false));
    EXPECT_FALSE(host_toggle_full_screen(nullptr, true));

    SDL_SetHint(SDL_HINT_EGL_LIBRARY, "no-egl-in-these-tests");
    ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
    SDL_Window *window = SDL_CreateWindow("full screen", 320, 224, 0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    // the window's state rules, not the one given
    EXPECT_TRUE(host_toggle_full_screen(window, true));
    SDL_SyncWindow(window);
    EXPECT_NE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    EXPECT_FALSE(host_toggle_full_screen(window, false));
    SDL_SyncWindow(window);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN, 0u);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
