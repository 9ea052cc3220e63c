// The route map's wait banner and the game over banner.
#include <gtest/gtest.h>

#include "route_map_fixture.h"

namespace {
using namespace route_map_fixture;

// The zoom starts at 22 and reaches 256 after 13 more steps, which is 18 a step: 22 + 13 * 18 =
// 256. It must then stay there while the wait banner blinks.
TEST_F(route_map_screen, the_wait_banner_waits_32_steps_grows_14_and_blinks_the_game_over_banner_grows_at_once)
{
    uint8_t *wait = started(route_map_wait_banner_number, held());
    for (int n = 0; n < 32; ++n) {
        step();
        ASSERT_EQ(linked(), 0) << n;
    }
    step();
    EXPECT_EQ(animation(wait), 653);
    EXPECT_EQ(palette(wait), 0);
    EXPECT_EQ(read16(wait + ol::zoom_x), 22);
    EXPECT_EQ(layer(wait), 415);
    EXPECT_EQ(x(wait), 160);
    EXPECT_EQ(y(wait), 112);
    steps(13);
    EXPECT_EQ(read16(wait + ol::zoom_x), 256);
    EXPECT_EQ(read16(wait + ol::zoom_y), 256);
    std::vector<int> shown;
    for (int n = 0; n < 40; ++n) {
        step();
        shown.push_back(linked());
    }
    // The blink has a cycle of 20 steps, counted from the first step after full size: steps 0 to
    // 14 are shown, 15 to 19 are not, and step 20 is shown again.
    std::vector<int> expected;
    for (int n = 0; n < 40; ++n)
        expected.push_back(n % 20 < 15 ? 1 : 0);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(read16(wait + ol::zoom_x), 256);

    // The wait banner has to go first, or its links would be counted with those of the game over
    // banner.
    clear_objects();
    uint8_t *over = started(game_over_banner_number, held());
    step();
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(animation(over), 756);
    EXPECT_EQ(palette(over), 42);
    EXPECT_EQ(layer(over), 414);
    EXPECT_EQ(read16(over + ol::zoom_x), 22);
    steps(13);
    EXPECT_EQ(read16(over + ol::zoom_x), 256);
    for (int n = 0; n < 30; ++n) {
        step();
        ASSERT_EQ(linked(), 1);
    }
    EXPECT_EQ(read16(over + ol::zoom_x), 256);
}

}  // namespace
