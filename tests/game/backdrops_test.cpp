// The backdrops: their start from a definition, the wait until first off screen, the leave
// latch, the horizontal rates, the horizon placement with the near kinds' dead band, the
// landmark's growth, the flashing palettes, the translucent kind's every other step, and the
// off-screen test.
#include <gtest/gtest.h>

#include "drawing_fixture.h"
#include "game/engine/object_drawing.h"
#include "game/race/player_car_record.h"
#include "game/road/backdrops.h"
#include "game/road/road_scene.h"

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace rl = road_screen_layout;
namespace bd = backdrop_layout;

constexpr uint32_t definition = 0x170000;
constexpr uint32_t sines = 0x100C00;         // sine_table, at its own address
constexpr uint16_t definition_palette = 0x0055;
constexpr uint16_t heading = 0x100;
constexpr uint16_t height = 50;
constexpr uint16_t half_width = 20;
constexpr uint16_t segment_offset = 20;
constexpr uint16_t car_segment = 100;

struct backdrops_test : drawing_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        drawing_fixture::SetUp();
        image.bind("sine_table", sines);
        // draw mode 10 links the backdrop without entries, so linked() counts the steps drawn
        image.put32(mode_jumps + 4 * backdrop_draw_mode, placements[no_placement]);
        // two frames, a step each, looping
        animation(1, 1, {frame({{0x0001, 0, 0, 0}}), frame({{0x0002, 0, 0, 0}}), -1});
        image.put32(definition, 1);
        image.put_halfwords(definition + 4, {definition_palette, heading, height, half_width, segment_offset});
        write16(player_car + pc::view_segment_number, car_segment);
        write16(screen + rl::road_top, 0);
        write16(screen + rl::background_scroll_y, 0);
        from_centre(0);
    }

    // The car's heading that puts a backdrop at d = 512 + by: the centre column for every kind
    // when by is 0.
    static void from_centre(int32_t by)
    {
        const uint32_t units = (heading + 512 + static_cast<uint32_t>(by)) & 0x3FF;
        const bool changing = read8(screen + rl::background_change) != 0;
        write16(player_car + pc::camera_heading, changing ? units : 4 * units);
    }
    // A started backdrop, current, before its start handler.
    uint8_t *backdrop()
    {
        o = start_object();
        write32(o + bd::parameter, definition);
        current_object = o;
        return o;
    }
    void run(void (*handler)(), unsigned steps = 1)
    {
        for (unsigned i = 0; i < steps; ++i) {
            current_object = o;
            handler();
        }
    }
    uint8_t state() const { return read8(o + bd::state); }
    int16_t x() const { return read16s(o + ol::screen_x); }
    int16_t y() const { return read16s(o + ol::screen_y); }
    bool alive() const { return read8(o + ol::flags) != 0; }
};

struct start_case {
    const char *kind;
    void (*start)();
    uint32_t update_number;
    uint16_t layer;
    uint16_t palette_after, kind_data_after;   // after the update the start runs
    uint16_t linked_after;
};

TEST_F(backdrops_test, each_start_takes_its_definition_and_runs_its_update_at_once)
{
    image.put16(sines + 2 * (segment_offset / 2), 0x1000);
    const start_case cases[] = {
        {"far", backdrop_far_start, 165, 1, definition_palette, 0, 1},
        {"near", backdrop_near_start, 167, 1, definition_palette, 0, 1},
        {"landmark", backdrop_landmark_start, 169, 2, definition_palette, car_segment - segment_offset, 1},
        // the flashing kind's first step swaps in its second palette
        {"flashing", backdrop_flashing_start, 170, 1, 0x120, definition_palette, 1},
        // the translucent kind counts its first step, an odd one, and does not draw it
        {"translucent", backdrop_translucent_start, 172, 1, definition_palette, 1, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        use_screen(0);
        write16(screen + screen_layout::objects_linked, 0);
        write8(screen + rl::backdrops_start_visible, 0xFF);
        backdrop();
        write8(o + bd::leave, 0x77);
        c.start();
        EXPECT_EQ(read32(o + ol::handler), c.update_number);
        EXPECT_EQ(state(), backdrop_shown);
        EXPECT_EQ(read8(o + bd::leave), 0u);
        EXPECT_EQ(read16(o + ol::palette), c.palette_after);
        EXPECT_EQ(read16(o + bd::heading), heading);
        EXPECT_EQ(read16(o + bd::height), height);
        EXPECT_EQ(read16(o + bd::half_width), half_width);
        EXPECT_EQ(read8(o + ol::draw_mode), backdrop_draw_mode);
        EXPECT_EQ(read16(o + ol::depth_layer), c.layer);
        EXPECT_EQ(read16(o + ol::animation), 1u);
        EXPECT_EQ(read16(o + bd::kind_data) & (c.update_number == 172 ? 0xFF : 0xFFFF), c.kind_data_after);
        EXPECT_EQ(x(), 160);
        EXPECT_EQ(linked(), c.linked_after);
    }
}

TEST_F(backdrops_test, one_started_on_screen_during_a_change_waits_until_it_has_been_off_screen)
{
    write8(screen + rl::backdrops_start_visible, 0);
    backdrop();
    backdrop_far_start();
    EXPECT_EQ(state(), backdrop_waiting);
    run(backdrop_far_update, 3);
    EXPECT_EQ(linked(), 0u);
    EXPECT_EQ(state(), backdrop_waiting);
    from_centre(-300);   // x = 460: off the right
    run(backdrop_far_update);
    EXPECT_EQ(state(), backdrop_shown);
    EXPECT_TRUE(alive());
    EXPECT_EQ(linked(), 0u);
    from_centre(0);
    run(backdrop_far_update);
    EXPECT_EQ(linked(), 1u);
}

TEST_F(backdrops_test, the_leave_flag_latches_and_ends_the_backdrop_once_it_is_off_screen)
{
    write8(screen + rl::backdrops_start_visible, 0xFF);
    backdrop();
    backdrop_near_start();
    from_centre(-300);
    run(backdrop_near_update);
    EXPECT_TRUE(alive());   // off screen without the flag: kept, not drawn
    EXPECT_EQ(linked(), 1u);
    from_centre(0);
    write8(screen + rl::backdrops_leave, 0xFF);
    run(backdrop_near_update);
    write8(screen + rl::backdrops_leave, 0);
    run(backdrop_near_update, 2);
    EXPECT_EQ(read8(o + bd::leave), 0xFFu);
    EXPECT_TRUE(alive());   // on screen: stays
    EXPECT_EQ(linked(), 4u);
    from_centre(300);       // off the left
    run(backdrop_near_update);
    EXPECT_FALSE(alive());
    EXPECT_EQ(linked(), 4u);
}

struct rate_case {
    const char *kind;
    void (*start)();
    void (*update)();
    bool changing;
    int16_t x_after;   // after 16 heading units more
};

TEST_F(backdrops_test, backdrops_move_with_the_heading_and_four_times_as_fast_during_a_change)
{
    const rate_case cases[] = {
        {"far", backdrop_far_start, backdrop_far_update, false, 156},     // a quarter of 16: 672 - 516
        {"far", backdrop_far_start, backdrop_far_update, true, 144},      // 672 - 528
        {"near", backdrop_near_start, backdrop_near_update, false, 155},  // 800 - (516 + 129)
        {"near", backdrop_near_start, backdrop_near_update, true, 140},   // 800 - (528 + 132)
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.changing);
        use_screen(0);
        write8(screen + rl::backdrops_start_visible, 0xFF);
        write8(screen + rl::background_change, c.changing ? 0xFF : 0);
        from_centre(0);
        backdrop();
        c.start();
        EXPECT_EQ(x(), 160);
        write16(player_car + pc::camera_heading, read16(player_car + pc::camera_heading) + 16u);
        run(c.update);
        EXPECT_EQ(x(), c.x_after);
    }
}

TEST_F(backdrops_test, far_kinds_sit_at_the_height_above_the_scroll)
{
    write8(screen + rl::backdrops_start_visible, 0xFF);
    write16(screen + rl::background_scroll_y, 30);
    backdrop();
    backdrop_far_start();
    EXPECT_EQ(y(), 50 - 30 + 255);
}

struct band_case {
    int16_t road_top, scroll, old_y, expected_y;
};

TEST_F(backdrops_test, the_near_kinds_y_holds_within_one_pixel)
{
    // f = min(height - road top, scroll - height - 255); y = -f unless old y + f is within -1..1
    const band_case cases[] = {
        {0, 0, 0, 305},       // f = -305
        {0, 0, 304, 304},     // 304 - 305 = -1: held
        {0, 0, 306, 306},     // +1: held
        {0, 0, 303, 305},     // -2: moved
        {0, 2, 305, 303},     // f = -303: +2, moved
        {0, 1, 305, 305},     // f = -304: +1, held
        {400, 0, 0, 350},     // f = 50 - 400 = -350, the road's top the lower
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.old_y);
        use_screen(0);
        write8(screen + rl::backdrops_start_visible, 0xFF);
        write16(screen + rl::road_top, static_cast<uint16_t>(c.road_top));
        write16(screen + rl::background_scroll_y, static_cast<uint16_t>(c.scroll));
        backdrop();
        backdrop_near_start();
        write16(o + ol::screen_y, static_cast<uint16_t>(c.old_y));
        run(backdrop_near_update);
        EXPECT_EQ(y(), c.expected_y);
    }
}

TEST_F(backdrops_test, a_landmark_grows_with_the_sine_and_stays_full_size_from_its_top)
{
    // segment s is (s - 80) / 2 entries into the sine table
    image.put16(sines + 2 * 10, 0x2000);
    image.put16(sines + 2 * 11, 0x2FC0);
    image.put16(sines + 2 * 1024, 0x4000);
    image.put16(sines + 2 * 1025, 0x3FFF);
    write8(screen + rl::backdrops_start_visible, 0xFF);
    backdrop();
    backdrop_landmark_start();
    EXPECT_EQ(read16(o + bd::kind_data), 80u);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x80u);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x80u);
    write16(player_car + pc::view_segment_number, 102);
    run(backdrop_landmark_update);
    EXPECT_EQ(read16(o + ol::zoom_x), 0xBFu);
    write16(player_car + pc::view_segment_number, 80 + 2048);
    run(backdrop_landmark_update);
    EXPECT_EQ(state(), backdrop_full_size);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100u);
    EXPECT_EQ(read16(o + ol::zoom_y), 0x100u);
    write16(player_car + pc::view_segment_number, 80 + 2050);
    run(backdrop_landmark_update);
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100u);
    EXPECT_EQ(linked(), 4u);
}

TEST_F(backdrops_test, a_landmark_waiting_to_be_off_screen_does_not_grow)
{
    image.put16(sines + 2 * 10, 0x2000);
    write8(screen + rl::backdrops_start_visible, 0);
    backdrop();
    backdrop_landmark_start();
    EXPECT_EQ(read16(o + ol::zoom_x), 0x100u);   // as the animation's start left it
}

TEST_F(backdrops_test, the_flashing_kind_swaps_its_palettes_every_step_and_advances_its_animation)
{
    write8(screen + rl::backdrops_start_visible, 0xFF);
    backdrop();
    backdrop_flashing_start();
    EXPECT_EQ(read8(o + ol::frame), 1u);
    const uint16_t palettes[] = {definition_palette, 0x120, definition_palette};
    for (uint16_t p : palettes) {
        run(backdrop_flashing_update);
        EXPECT_EQ(read16(o + ol::palette), p);
    }
    EXPECT_EQ(read8(o + ol::frame), 0u);   // two frames, looping
    EXPECT_EQ(linked(), 4u);
}

TEST_F(backdrops_test, the_translucent_kind_draws_every_other_step_in_the_arcade_program)
{
    write8(screen + rl::backdrops_start_visible, 0xFF);
    backdrop();
    backdrop_translucent_start();
    EXPECT_EQ(linked(), 0u);
    run(backdrop_translucent_update);   // 172: the game's own here
    EXPECT_EQ(linked(), 1u);
    run(backdrop_translucent_update);
    EXPECT_EQ(linked(), 1u);
    run(original_backdrop_translucent_update);
    EXPECT_EQ(linked(), 2u);
    EXPECT_EQ(read8(o + bd::kind_data), 4u);
}

struct edge_case {
    int16_t x;
    bool off;
};

TEST_F(backdrops_test, the_off_screen_test_is_the_half_width_beyond_columns_minus_161_and_160)
{
    // x' = x - 160: off when x' - 20 > 160 or x' + 19 < -161
    const edge_case cases[] = {{340, false}, {341, true}, {-20, false}, {-21, true}, {160, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.x);
        backdrop();
        write16(o + bd::half_width, half_width);
        write16(o + ol::screen_x, static_cast<uint16_t>(c.x));
        write8(o + ol::flags, ol::alive | ol::smoothed);
        EXPECT_EQ(original_backdrop_off_screen(), c.off);
        EXPECT_EQ(backdrop_off_screen(), c.off);   // the arcade program's is the game's own
        EXPECT_EQ(read8(o + ol::flags), c.off ? ol::alive : (ol::alive | ol::smoothed));
    }
}

}  // namespace
