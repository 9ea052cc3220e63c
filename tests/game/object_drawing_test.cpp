// draw_object's placements: on the road from the segment projections with their culling, on
// the screen, ready-made entries, smoothed between the screen's two vertical blanks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "drawing_fixture.h"
#include "game/engine/game_functions.h"
#include "game/engine/object_drawing.h"
#include "game/engine/sprite_lists.h"
#include "runtime/code_calls.h"

namespace {
namespace ol = object_layout;
using words = std::vector<uint16_t>;

constexpr uint16_t view_base = 100;       // the view's segment (own race copy +0x46)
constexpr uint16_t window_base = 90;      // the car window segment (player car +0x42)

struct object_drawing : drawing_fixture {
    void SetUp() override
    {
        drawing_fixture::SetUp();
        animation(0, 1, {frame({{0x0001, 0, 0, 0}})});
        palette(0, {0x0777});
        write16(work_ram(race_copy + 0x46), view_base);
        write16(player_car + 0x42, window_base);
        screen_more_left = 0;
        screen_more_right = 0;
    }
    void TearDown() override
    {
        screen_more_left = 0;
        screen_more_right = 0;
        drawing_fixture::TearDown();
    }

    // Segment projection record r of the current screen.
    static void projection(uint32_t r, uint16_t scale, int16_t column, int16_t row, uint16_t layer)
    {
        uint8_t *p = screen + 0x3000 + 16 * r;
        write16(p + 0, scale);
        write16(p + 4, static_cast<uint16_t>(column));
        write16(p + 6, static_cast<uint16_t>(row));
        write16(p + 8, layer);
    }
    // A road object at a segment, lateral position and height.
    uint8_t *road_object(uint8_t mode, int16_t segment, int16_t lateral, int16_t height)
    {
        uint8_t *o = object(mode, 0);
        write16(o + ol::road_segment, static_cast<uint16_t>(segment));
        write16(o + ol::lateral, static_cast<uint16_t>(lateral));
        write16(o + ol::height, static_cast<uint16_t>(height));
        return o;
    }
    // A fresh pass: no objects, nothing linked, the list at its start.
    static void start_afresh()
    {
        use_screen(0);
        write32(screen + screen_layout::sprite_position, list_start);
        clear_sprite_group_count();
    }
    static bool drew() { return linked() == 1 && position() == list_start + 32; }
    static int16_t stored_x(const uint8_t *o) { return read16s(o + ol::screen_x); }
    static int16_t stored_y(const uint8_t *o) { return read16s(o + ol::screen_y); }
};

struct cull_case {
    int16_t x, y;
    int32_t more_left, more_right;
    bool drawn;
};
// Scale 0x1000 places the object at its own lateral and height.
constexpr cull_case cull_cases[] = {
    {0, 128, 0, 0, true},      {0, 129, 0, 0, false},     {0, -352, 0, 0, true},
    {0, -353, 0, 0, false},    {416, 0, 0, 0, true},      {417, 0, 0, 0, false},
    {-416, 0, 0, 0, true},     {-417, 0, 0, 0, false},    {520, 0, 108, 108, true},
    {525, 0, 108, 108, false}, {-524, 0, 108, 108, true}, {-525, 0, 108, 108, false},
    {520, 0, 0, 0, false},     {525, 0, 0, 0, false},  // the arcade program culls both
    {-500, 0, 108, 0, true},   {500, 0, 108, 0, false},  // each side has its own width
};

TEST_F(object_drawing, road_objects_are_culled_by_the_screen_bounds_and_keep_their_place)
{
    for (const auto &c : cull_cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y << " sides " << c.more_left << ", " << c.more_right);
        start_afresh();
        screen_more_left = c.more_left;
        screen_more_right = c.more_right;
        projection(0, 0x1000, 0, 0, 9);
        uint8_t *o = road_object(at_segment, view_base, c.x, c.y);
        draw_object();
        EXPECT_EQ(drew(), c.drawn);
        EXPECT_EQ(stored_x(o), c.x);
        EXPECT_EQ(stored_y(o), c.y);
    }
}

TEST_F(object_drawing, an_object_behind_the_base_or_without_a_scale_is_culled_unplaced)
{
    projection(0, 0x1000, 0, 0, 9);
    projection(1, 0, 0, 0, 9);
    uint8_t *behind = road_object(at_segment, view_base - 1, 5, 5);
    draw_object();
    EXPECT_EQ(stored_x(behind), 0);
    uint8_t *unseen = road_object(at_segment, view_base + 1, 5, 5);
    draw_object();
    EXPECT_EQ(stored_x(unseen), 0);
    // the interpolating placements need the next segment's scale too
    uint8_t *edge = road_object(from_road_edge, view_base, 5, 5);
    draw_object();
    EXPECT_EQ(stored_x(edge), 0);
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(position(), list_start);
    // the one-record placements do not look at it
    road_object(at_segment, view_base, 5, 5);
    draw_object();
    EXPECT_TRUE(drew());
}

TEST_F(object_drawing, a_hidden_object_draws_nothing_and_changes_nothing)
{
    projection(0, 0x1000, 0, 0, 9);
    uint8_t *o = road_object(at_segment, view_base, 30, 20);
    write8(o + ol::flags, ol::alive | ol::hidden);
    draw_object();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(stored_x(o), 0);
    EXPECT_EQ(read16(o + ol::depth_layer), 0);
}

TEST_F(object_drawing, at_a_segment_the_object_is_scaled_from_its_projection)
{
    // scale 0x800: lateral 100 -> 50, height -40 -> -20; zoom 0x800 << 1 >> 4 = 0x100
    projection(0, 0x1000, 0, 0, 1);
    projection(2, 0x800, 10, 5, 12);
    uint8_t *o = road_object(at_segment, view_base + 2, 100, -40);
    write8(o + ol::zoom_shift, 1);
    draw_object();
    ASSERT_TRUE(drew());
    EXPECT_EQ(stored_x(o), 60);
    EXPECT_EQ(stored_y(o), -15);
    EXPECT_EQ(read16(o + ol::depth_layer), 12);
    EXPECT_EQ(head(12), 0x8401);
    EXPECT_EQ(entry(list_start + 16), (words{0x0001, 0x0102, 0x1020, 0x2010, 0xFFF1, 60, 0x0304, 0x0777}));
}

TEST_F(object_drawing, a_negative_zoom_shift_shifts_right)
{
    projection(0, 0x800, 0, 0, 1);
    uint8_t *o = road_object(at_segment, view_base, 0, 0);
    write8(o + ol::zoom_shift, 0xFE);  // -2: 0x800 >> 2 >> 4 = 0x20
    draw_object();
    EXPECT_EQ(sprite_word(list_start + 16 + 4), 0x1000 | 0x04);  // height 0x20 x 0x20 >> 8
}

TEST_F(object_drawing, the_car_window_placements_count_from_the_car_window_segment)
{
    projection(3, 0x1000, 7, -30, 4);
    uint8_t *o = road_object(at_car_window_segment, window_base + 3, 20, 10);
    draw_object();
    EXPECT_EQ(stored_x(o), 27);
    EXPECT_EQ(stored_y(o), -20);
    // on the road: the record's own row, the height left out
    uint8_t *r = road_object(at_car_window_segment_on_road, window_base + 3, 20, 10);
    draw_object();
    EXPECT_EQ(stored_x(r), 27);
    EXPECT_EQ(stored_y(r), -30);
    EXPECT_EQ(read16(r + ol::depth_layer), 4);
}

struct edge_case {
    uint8_t mode;
    uint16_t zoom;  // of the entry: height 0x20 x zoom >> 8 in word 2
};
// f = 32 of 128: (0x1000 x 96 + 0x800 x 32) = 458752; >> 7 = 3584, zoom shift -1 and >> 4 = 112;
// >> 11 = 224 with no shift; >> 10 = 448
constexpr edge_case edge_cases[] = {
    {drawing_fixture::from_road_edge, 112},
    {drawing_fixture::from_road_edge_unshifted, 224},
    {drawing_fixture::from_road_edge_doubled, 448},
};

TEST_F(object_drawing, from_the_road_edge_the_place_is_interpolated_towards_the_next_segment)
{
    for (const auto &c : edge_cases) {
        SCOPED_TRACE(int{c.mode});
        start_afresh();
        projection(0, 0x1000, 10, 40, 20);
        projection(1, 0x800, 20, 8, 21);
        write16(screen + 0x2000 + 32 * (view_base & 0x7F) + 0x12, 200);  // the segment's half width
        uint8_t *o = road_object(c.mode, view_base, 50, 0);
        write8(o + ol::edge_factor, 0xFF);  // -1: lateral 50 - 200 = -150
        write16(o + ol::fraction, 32);
        write8(o + ol::zoom_shift, 0xFF);
        draw_object();
        ASSERT_TRUE(drew());
        // x0 = 10 - 150, x1 = 20 - 75: (96 x -140 + 32 x -55) >> 7 = -15200 >> 7 = -119
        EXPECT_EQ(stored_x(o), -119);
        EXPECT_EQ(stored_y(o), 32);  // (96 x 40 + 32 x 8) >> 7
        EXPECT_EQ(read16(o + ol::depth_layer), 20);
        EXPECT_EQ(sprite_word(list_start + 16 + 4), 0x1000 | ((0x20 * c.zoom) >> 8 & 0x3FF));
    }
}

TEST_F(object_drawing, between_segments_interpolates_and_scales_by_the_games_product)
{
    projection(0, 0x1000, 10, 30, 6);
    projection(1, 0x800, 20, 50, 7);
    uint8_t *o = road_object(between_segments, view_base, 100, 40);
    write16(o + ol::fraction, 32);
    draw_object();
    ASSERT_TRUE(drew());
    // x: (96 x 110 + 32 x 70) >> 7 = 100; y: (96 x 70 + 32 x 70) >> 7 = 70
    EXPECT_EQ(stored_x(o), 100);
    EXPECT_EQ(stored_y(o), 70);
    // zoom (32 x 70 x 0x1000 + 32 x 70 x 0x800) >> 7 = 0x1A400 for both axes
    EXPECT_EQ(sprite_word(list_start + 16 + 4), 0x1000 | ((0x20 * 0x1A400) >> 8 & 0x3FF));
    EXPECT_EQ(sprite_word(list_start + 16 + 6), 0x2000 | ((0x10 * 0x1A400) >> 8 & 0x3FF));
}

TEST_F(object_drawing, between_segments_keeps_the_games_bit_rule_for_negative_terms)
{
    projection(0, 0x1000, 200, 30, 6);
    projection(1, 0x800, 200, 50, 7);
    uint8_t *o = road_object(between_segments, view_base, -100, -40);
    write16(o + ol::fraction, 32);
    draw_object();
    // x: the carries out of the low halves weigh 128 x 0x10000 >> 7 and fall out of the low
    // 16 bits: (96 x 100 + 32 x 150) >> 7 = 112, as plain interpolation gives
    EXPECT_EQ(stored_x(o), 112);
    // y: the first term keeps 0x7F of its high half -0x1: (96 x 0x7FFFF6 + 32 x 0xFFFF001E)
    // >> 7 = 0x5FC000, far off the screen
    EXPECT_EQ(read16(o + ol::screen_y), 0xC000);
    EXPECT_EQ(linked(), 0);
}

TEST_F(object_drawing, on_the_screen_the_view_offsets_are_taken_off_and_nothing_is_culled)
{
    write16(screen + screen_layout::view_x_offset, 10);
    write16(screen + screen_layout::view_y_offset, 20);
    uint8_t *o = object(on_screen, 300);
    write16(o + ol::screen_x, 1000);
    write16(o + ol::screen_y, 50);
    write16(o + ol::zoom_x, 0x80);
    write16(o + ol::zoom_y, 0x200);
    draw_object();
    ASSERT_TRUE(drew());
    EXPECT_EQ(head(300), 0x8401);
    EXPECT_EQ(entry(list_start + 16), (words{0x0001, 0x0102, 0x1040, 0x2008, 30, 990, 0x0304, 0x0777}));
    EXPECT_EQ(read16(o + ol::screen_x), 1000);  // its own place is kept
}

TEST_F(object_drawing, one_piece_draws_the_first_piece_unscaled_and_unflipped)
{
    animation(1, 1, {frame({{0x0005, 0, -8, 12}, {0x0006, 0, 0, 0}})});
    palette(1, {0x0ABC, 0x0DEF});
    write16(screen + screen_layout::entry_bits, 0x4000);
    write16(screen + screen_layout::view_x_offset, 2);
    write16(screen + screen_layout::view_y_offset, 3);
    uint8_t *o = object(one_piece, 8, 1, 1);
    write8(o + ol::flags, ol::alive | 0xC0);
    write16(o + ol::zoom_x, 0x40);
    write16(o + ol::screen_x, 100);
    write16(o + ol::screen_y, 50);
    draw_object();
    ASSERT_TRUE(drew());
    EXPECT_EQ(entry(list_start + 16), (words{0x0005, 0x0102, 0x1020, 0x6010, 50 - 8 - 3, 100 + 12 - 2, 0x0304, 0x0ABC}));
    EXPECT_EQ(entry(list_start + 16 + 0x3000), entry(list_start + 16));
}

TEST_F(object_drawing, one_piece_of_a_frame_cut_short_by_the_end_of_its_piece_is_the_data_fault)
{
    // the frame's count and the first half of its piece, then no more game data
    image.put_halfwords(0x170000, {1, 0x0005, 0});
    animation(1, 1, {0x170000});
    palette(1, {0x0ABC});
    image.end_data_at(0x170006);
    object(one_piece, 8, 1, 1);
    EXPECT_EXIT(draw_object(), ::testing::ExitedWithCode(3), "Game data read at 170006, where no asset has data");
}

TEST_F(object_drawing, the_entry_modes_copy_a_ready_made_entry)
{
    image.put_halfwords(0x170000, {1, 2, 3, 0x0100, 5, 6, 7, 8});
    write16(screen + screen_layout::entry_bits, 0x4000);
    uint8_t *e = object(entry_mode, 8);
    write32(e + ol::animation, 0x170000);
    draw_object();
    EXPECT_EQ(entry(list_start + 16), (words{1, 2, 3, 0x4100, 5, 6, 7, 8}));
    EXPECT_EQ(entry(list_start + 16 + 0x3000), entry(list_start + 16));
    // the command mode leaves it as it is; the entry may lie in work RAM
    for (uint32_t k = 0; k < 8; ++k)
        write16(work_ram(0x20F000 + 2 * k), 0x10 + k);
    uint8_t *c = object(command_mode, 8);
    write32(c + ol::animation, 0x20F000);
    draw_object();
    EXPECT_EQ(entry(list_start + 48), (words{0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17}));
    EXPECT_EQ(linked(), 2);
}

TEST_F(object_drawing, a_smoothed_object_draws_its_copy_halfway_from_its_last_place)
{
    animation(1, 1, {frame({{0x0001, 0, 8, 8}})});
    write16(screen + screen_layout::view_x_offset, 4);
    uint8_t *o = object(smoothed_mode, 10, 1);
    write16(o + ol::screen_x, 104);
    write16(o + ol::screen_y, 50);
    draw_object();
    // the first draw: both copies alike, the place kept in the ring
    EXPECT_EQ(entry(list_start + 16), (words{0x0001, 0x0102, 0x1020, 0x2010, 58, 108, 0x0304, 0x0777}));
    EXPECT_EQ(entry(list_start + 16 + 0x3000), entry(list_start + 16));
    EXPECT_TRUE(read8(o + ol::flags) & ol::smoothed);
    const uint32_t ring = screen_records[0] + 0x4000;
    EXPECT_EQ(read32(o + ol::smoothing_record), ring);
    EXPECT_EQ(read32(screen + screen_layout::smoothing_position), ring + 16);
    EXPECT_EQ(read16(work_ram(ring + 0)), 0x100);  // zoom y, zoom x, y, x
    EXPECT_EQ(read16(work_ram(ring + 2)), 0x100);
    EXPECT_EQ(read16(work_ram(ring + 4)), 50);
    EXPECT_EQ(read16(work_ram(ring + 6)), 100);

    // moved on: the copy at the midpoints of place and zoom; flip bit 6 turns both offsets
    write16(o + ol::screen_x, 124);
    write16(o + ol::screen_y, 40);
    write16(o + ol::zoom_x, 0x200);
    write16(o + ol::zoom_y, 0x200);
    write8(o + ol::flags, read8(o + ol::flags) | 0x40);
    draw_object();
    const uint32_t second = list_start + 48;
    EXPECT_EQ(entry(second), (words{0x0041, 0x0102, 0x1040, 0x2020, 40 - 16, 120 - 16, 0x0304, 0x0777}));
    // halfway: x 110, y 45, zoom 0x180
    EXPECT_EQ(entry(second + 0x3000), (words{0x0041, 0x0102, 0x1030, 0x2018, 45 - 12, 110 - 12, 0x0304, 0x0777}));
    EXPECT_EQ(read32(o + ol::smoothing_record), ring + 16);
}

TEST_F(object_drawing, the_smoothing_ring_wraps_within_its_4_kb)
{
    const uint32_t ring = screen_records[0] + 0x4000;
    write32(screen + screen_layout::smoothing_position, ring + 0xFF0);
    object(smoothed_mode, 10);
    draw_object();
    EXPECT_EQ(read32(current_object + ol::smoothing_record), ring + 0xFF0);
    EXPECT_EQ(read32(screen + screen_layout::smoothing_position), ring);
}

TEST_F(object_drawing, a_mode_without_a_placement_links_an_empty_object)
{
    std::memset(zeb_board.sprite_ram, 0x5A, zeb_sprite_ram_size);
    object(no_placement, 5);
    draw_object();
    EXPECT_EQ(position(), list_start + 16);
    EXPECT_EQ(head(5), 0x8401);
    EXPECT_EQ(sprite_word(list_start + 16), 0);  // its link entry, and nothing before it
    EXPECT_EQ(sprite_word(list_start + 20), 0x5A5A);
    EXPECT_EQ(linked(), 1);
}

TEST_F(object_drawing, function_105_is_the_handler_that_only_draws)
{
    game_code_install(&game_own_code);
    uint8_t *o = object(on_screen, 5);
    write32(o + ol::handler, 105);
    run_objects();
    EXPECT_TRUE(drew());
}

}  // namespace
