// The bar picture that nothing starts: its bars fly from the centre to their places.
#include <gtest/gtest.h>

#include <vector>

#include "board/board.h"
#include "game/screens/bar_picture.h"
#include "attract_fixture.h"

namespace {
namespace bp = bar_picture_layout;

constexpr uint32_t start_number = 3, fly_number = 4, draw_number = 5;

struct bar_picture_test : attract_fixture {
    static constexpr uint32_t bars = 0x1B1000;

    void SetUp() override
    {
        attract_fixture::SetUp();
        // two bars, one with its place left of the screen; the end: a negative first word
        image.put_halfwords(bars, {170, 100, 200, 210, -5, 120, 256, 256, 0, -1, 0, 0});
        image.bind("bar_picture_bars", bars);
    }
    static int16_t velocity(uint32_t seed)
    {
        return static_cast<int16_t>(static_cast<int8_t>(zeb_random_value(seed) & 0xFF) >> 4);
    }
};

TEST_F(bar_picture_test, the_start_makes_one_bar_an_entry_up_to_the_negative_first_word)
{
    bar_picture_start();
    const auto started = objects_of(start_number);
    ASSERT_EQ(started.size(), 2u);
    EXPECT_EQ(read32(started[0] + bp::bar), bars);
    EXPECT_EQ(read32(started[1] + bp::bar), bars + 8);
}

TEST_F(bar_picture_test, a_bar_starts_at_the_centre_with_random_velocities)
{
    zeb_board.random_seed = 0x12345678;
    const uint32_t first = zeb_random_step(0x12345678), second = zeb_random_step(first);
    uint8_t *o = start(start_number);
    write32(o + bp::bar, bars);
    step();
    EXPECT_EQ(read32(o + object_layout::handler), fly_number);
    EXPECT_EQ(x_of(o), 160);
    EXPECT_EQ(y_of(o), 112);
    EXPECT_EQ(zoom_x_of(o), 200);
    EXPECT_EQ(zoom_y_of(o), 210);
    EXPECT_EQ(palette_of(o), 37);
    EXPECT_EQ(layer_of(o), 3);
    EXPECT_EQ(animation_of(o), 0);
    EXPECT_EQ(mode_of(o), 0);
    EXPECT_EQ(read16s(o + bp::velocity_x), velocity(first));
    EXPECT_EQ(read16s(o + bp::velocity_y), velocity(second));
}

TEST_F(bar_picture_test, each_axis_speeds_toward_its_target_until_it_lands_there_exactly)
{
    uint8_t *o = start(start_number);
    write32(o + bp::bar, bars);  // to (170, 100)
    step();
    write16(o + bp::velocity_x, 0);
    write16(o + bp::velocity_y, static_cast<uint16_t>(-3));
    // x: speeds 1, 2, 3, then 166 + 3 misses 170, so 4 and it is there;
    // y: 112 - 3 misses 100, the speed turns toward it step by step and overshoots, until
    // 101 - 1 lands on it in step 15
    const int16_t xs[] = {161, 163, 166, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170, 170};
    const int16_t ys[] = {108, 103, 99, 96, 94, 93, 93, 94, 96, 99, 101, 102, 102, 101, 100};
    for (int k = 0; k < 15; ++k) {
        SCOPED_TRACE(k + 1);
        EXPECT_EQ(read32(o + object_layout::handler), fly_number);
        step();
        EXPECT_EQ(x_of(o), xs[k]);
        EXPECT_EQ(y_of(o), ys[k]);
        const auto d = drawn_in(37);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, xs[k]);
        EXPECT_EQ(d[0].y, ys[k]);
    }
    EXPECT_EQ(read32(o + object_layout::handler), draw_number);
    EXPECT_EQ(frame_of(o), 13);
    step();
    const auto d = drawn_in(37);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].frame, 13);
    EXPECT_EQ(d[0].x, 170);
    EXPECT_EQ(d[0].y, 100);
}

}  // namespace
