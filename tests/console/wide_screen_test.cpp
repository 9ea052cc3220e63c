// Wide screen: the kinds' columns from one table, AUTO's measured kind, the sides the video and
// the game's bounds take each frame, none while both screens are in use.
#include <gtest/gtest.h>

#include "board/video_draw.h"
#include "console/console_host.h"
#include "console_fixture.h"

namespace {

using wide_screen = console_fixture;

// One row gives a kind's columns per side, drawn and shown, and the whole shown width, which is
// 320 plus the shown columns on both sides: kind 1 gives 320 + 2 * 39 = 398.
struct kind_case {
    int32_t kind, drawn, shown, width;
};
// Kind 4 has no row because it is AUTO, which has no columns of its own.
constexpr kind_case kind_cases[] = {
    {1, 48, 39, 398}, {2, 88, 88, 496}, {3, 32, 19, 358}, {5, 108, 108, 536}, {0, 0, 0, 320},
};

TEST_F(wide_screen, each_kind_draws_and_shows_its_columns)
{
    for (const kind_case &c : kind_cases) {
        SCOPED_TRACE(c.kind);
        console_window_settings.wide = c.kind;
        EXPECT_EQ(console_wide_in_effect(), c.kind);
        EXPECT_EQ(console_wide_side(), c.drawn);
        EXPECT_EQ(console_wide_shown_side(), c.shown);
        EXPECT_EQ(console_wide_shown_width(c.kind), c.width);
    }
}

TEST_F(wide_screen, auto_takes_the_measured_kind)
{
    console_window_settings.wide = 4;
    EXPECT_EQ(console_wide_in_effect(), 0);
    EXPECT_EQ(console_wide_side(), 0);
    console_set_screen_wide(2);
    EXPECT_EQ(console_wide_in_effect(), 2);
    EXPECT_EQ(console_wide_side(), 88);
    // a setting out of range is OFF
    console_window_settings.wide = 7;
    // The measured kind is still 2 here, so 0 shows that a bad setting does not fall back to it as
    // AUTO does.
    EXPECT_EQ(console_wide_in_effect(), 0);
    console_window_settings.wide = -1;
    EXPECT_EQ(console_wide_in_effect(), 0);
}

TEST_F(wide_screen, a_measured_kind_without_a_shape_stores_0)
{
    for (int32_t kind : {4, 6, -3, 0}) {
        SCOPED_TRACE(kind);
        // Storing 5 first makes sure the 0 comes from the second call and is not left over from
        // the turn before.
        console_set_screen_wide(5);
        console_set_screen_wide(kind);
        EXPECT_EQ(screen_wide, 0);
    }
    for (int32_t kind : {1, 2, 3, 5}) {
        console_set_screen_wide(kind);
        EXPECT_EQ(screen_wide, kind);
    }
}

TEST_F(wide_screen, the_shown_width_is_the_kind_s_whatever_the_screens)
{
    console.both_screens = 1;
    EXPECT_EQ(console_wide_shown_width(5), 536);
    // The width goes by the kind passed in, and AUTO is not resolved to a measured kind here, so 4
    // gets the plain 320.
    EXPECT_EQ(console_wide_shown_width(4), 320);
    EXPECT_EQ(console_wide_shown_width(0), 320);
    EXPECT_EQ(console_wide_shown_width(6), 320);
    EXPECT_EQ(console_wide_shown_width(-1), 320);
}

TEST_F(wide_screen, both_screens_give_no_sides)
{
    console_window_settings.wide = 5;
    console.both_screens = 1;
    EXPECT_TRUE(console_both_screens());
    // Both screens leave the kind in effect alone and only take the sides away, so 108 returns
    // below without setting the kind again.
    EXPECT_EQ(console_wide_in_effect(), 5);
    EXPECT_EQ(console_wide_side(), 0);
    EXPECT_EQ(console_wide_shown_side(), 0);
    console.both_screens = 0;
    EXPECT_FALSE(console_both_screens());
    EXPECT_EQ(console_wide_side(), 108);
}

TEST_F(wide_screen, set_sides_gives_the_video_and_the_game_the_drawn_columns)
{
    console_window_settings.wide = 5;
    console_set_sides();
    EXPECT_EQ(zeb_video_draw::video.wide_side, 108);
    EXPECT_EQ(screen_more_left, 108);
    EXPECT_EQ(screen_more_right, 108);
    console_window_settings.wide = 1;
    console_set_sides();
    // Kind 1 tells the two counts apart: the bounds take the 48 drawn columns, not the 39 shown,
    // while kind 5 has 108 for both.
    EXPECT_EQ(screen_more_left, 48);
    EXPECT_EQ(screen_more_right, 48);
    console.both_screens = 1;
    console_set_sides();
    EXPECT_EQ(zeb_video_draw::video.wide_side, 0);
    EXPECT_EQ(screen_more_left, 0);
    EXPECT_EQ(screen_more_right, 0);
}

}  // namespace
