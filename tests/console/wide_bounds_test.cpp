// The game's bounds follow the sides console_set_sides gives: road objects are placed out to
// 416 + the side's columns and race cars drawn out to 288 + them, and both screens in use
// bring the arcade's bounds back.
#include <gtest/gtest.h>

#include "console/console_host.h"
#include "console/console_records.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"
#include "game/drawing_fixture.h"
#include "game/engine/object_drawing.h"
#include "game/race_cars_fixture.h"

namespace {
namespace ol = object_layout;

// The console's part of the state, put back after each test.
void forget_sides()
{
    console_window_settings = {};
    console = {};
    screen_more_left = 0;
    screen_more_right = 0;
}

struct wide_objects : drawing_fixture {
    static constexpr uint16_t view_base = 100;

    void SetUp() override
    {
        drawing_fixture::SetUp();
        forget_sides();
        animation(0, 1, {frame({{0x0001, 0, 0, 0}})});
        palette(0, {0x0777});
        write16(work_ram(race_copy + 0x46), view_base);
        write16(player_car + 0x42, 90);
    }
    void TearDown() override
    {
        forget_sides();
        drawing_fixture::TearDown();
    }
    // An object on the road at the view's segment, scale 0x1000: it shows at its own lateral.
    bool placed_at(int16_t x)
    {
        use_screen(0);
        write32(screen + screen_layout::sprite_position, list_start);
        clear_sprite_group_count();
        uint8_t *p = screen + 0x3000;
        write16(p + 0, 0x1000);
        write16(p + 4, 0);
        write16(p + 6, 0);
        write16(p + 8, 9);
        uint8_t *o = object(at_segment, 0);
        write16(o + ol::road_segment, view_base);
        write16(o + ol::lateral, static_cast<uint16_t>(x));
        draw_object();
        return linked() == 1 && position() == list_start + 32;
    }
};

TEST_F(wide_objects, road_objects_are_placed_out_to_the_side_set_at_21_9)
{
    console_window_settings.wide = 5;
    console_set_sides();
    EXPECT_TRUE(placed_at(520));
    EXPECT_FALSE(placed_at(525));
    EXPECT_TRUE(placed_at(-524));
    EXPECT_FALSE(placed_at(-525));
    console.both_screens = 1;
    console_set_sides();
    EXPECT_TRUE(placed_at(416));
    EXPECT_FALSE(placed_at(417));
    EXPECT_FALSE(placed_at(520));
    console.both_screens = 0;
    console_window_settings.wide = 3;
    console_set_sides();
    EXPECT_TRUE(placed_at(448));
    EXPECT_FALSE(placed_at(449));
}

struct wide_cars : cars {
    void SetUp() override
    {
        cars::SetUp();
        forget_sides();
    }
    void TearDown() override
    {
        forget_sides();
        cars::TearDown();
    }
    bool drawn_at(int32_t x)
    {
        place(0, 105, x, 0, 500);
        uint8_t *car = start_cars()[0];
        const std::vector<sprite> s = draw(car);
        const bool visible = !s.empty() && read16(car + race_car_layout::layer) != race_car_hidden_layer;
        write8(car, 0);
        return visible;
    }
};

TEST_F(wide_cars, race_cars_are_drawn_out_to_the_side_set)
{
    EXPECT_FALSE(drawn_at(300));
    console_window_settings.wide = 5;
    console_set_sides();
    EXPECT_TRUE(drawn_at(300));
    EXPECT_TRUE(drawn_at(396));
    EXPECT_FALSE(drawn_at(397));
    console.both_screens = 1;
    console_set_sides();
    EXPECT_FALSE(drawn_at(300));
}

}  // namespace
