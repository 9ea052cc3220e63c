// The REVERSE route select: its set-up, the marker's moves and glides, the map's scroll under
// it, the texts, the result after the fade and the car marker object.
#include <gtest/gtest.h>

#include "game/engine/palettes.h"
#include "route_screens_fixture.h"

namespace {
using namespace route_map_fixture;

constexpr uint32_t up = 1, down = 2, left = 4, right = 8, accept = 16, back = 32, start = 64;
constexpr uint32_t marker_number = console_object_base + 4;

struct route_select : route_screens {
    // The select started with the goal marked and its set-up frame run; the fade in ended.
    void open(uint32_t goal, uint32_t car = 5)
    {
        pick.goal = goal;
        console_route_select_start(car);
        ASSERT_EQ(console_route_select_frame(0), 0u);
        fade_ends();
    }
};

TEST_F(route_select, sets_up_the_whole_map_on_its_first_frame)
{
    zeb_write16(0x600100, 0x1234);
    console_route_select_start(13);
    EXPECT_TRUE(console_route_select_running());
    EXPECT_EQ(pick.car, 5u);   // 13 & 7
    pick.goal = 2;             // the right column: half 0
    EXPECT_EQ(console_route_select_frame(0), 0u);
    EXPECT_EQ(background_marker(), 0xC0000010u);
    EXPECT_EQ(read8(screen + race_state_layout::fork_side), 0);
    EXPECT_EQ(pair(rg::map_pages), 0xBBBB1111u);
    EXPECT_EQ(pair(rg::overlay_pages), 0xCCCC1111u);
    for (const auto &[k, v] : std::initializer_list<std::pair<uint32_t, int16_t>>{
             {3, 0x200}, {4, 0x200}, {5, 0xA0}, {6, 0x70}, {2, 0x70}, {8, 0x70}, {12, 0}, {14, 0},
             {1, 620}, {7, 620}, {11, 484}, {13, 484}}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(reg(k), v);
    }
    EXPECT_EQ(pick.scroll, 620);
    EXPECT_EQ(pick.marker_x, 812);   // goal 2's place (802, 109), 10 to the right
    EXPECT_EQ(pick.marker_y, 109);
    ASSERT_EQ(count_of(route_map_direction_sign_number), 1u);
    EXPECT_EQ(x(objects_of(route_map_direction_sign_number)[0]), 544 - 620);
    EXPECT_EQ(count_of(marker_number), 1u);
    EXPECT_EQ(read8(screen + screen_layout::fade_kind), 1);
    EXPECT_TRUE(fading());
    EXPECT_EQ(zeb_read16(0x600100), 0);   // the sea
}

TEST_F(route_select, the_left_column_sets_up_half_1)
{
    pick.goal = 7;
    console_route_select_start(0);
    console_route_select_frame(0);
    EXPECT_EQ(background_marker(), 0xC0000011u);
    EXPECT_EQ(read8(screen + race_state_layout::fork_side), 1);
    EXPECT_EQ(pick.scroll, 100);
    EXPECT_EQ(pick.marker_x, 275);   // goal 7's place (285, 109), 10 to the left
}

struct move_case {
    uint32_t from, actions, to;
    int32_t glide;
};
constexpr move_case move_cases[] = {
    {4, up, 0, 8},      // the top of the right column wraps to its bottom
    {0, down, 4, 8},
    {0, up, 1, 8},
    {9, down, 5, 8},    // the bottom of the left column wraps to its top
    {5, up, 9, 8},
    {6, down, 7, 8},
    {2, left, 7, 24},   // across, at the same height
    {2, right, 7, 24},
    {7, right, 2, 24},
    {2, up, 3, 8},
    {2, 0, 2, 0},
};

TEST_F(route_select, moves_the_mark_within_and_across_the_columns)
{
    for (const move_case &c : move_cases) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(c.actions);
        forget();
        open(c.from);
        forget_requests();
        EXPECT_EQ(console_route_select_frame(c.actions), 0u);
        EXPECT_EQ(console_route_select_goal(), c.to);
        EXPECT_EQ(pick.glide_length, c.glide);
        EXPECT_EQ(pick.glide_left, c.glide == 0 ? 0 : c.glide - 1);
        EXPECT_EQ(requested(), c.glide == 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>{78});
    }
}

TEST_F(route_select, glides_truncate_toward_zero_and_end_on_the_place)
{
    open(2);
    console_route_select_frame(up);   // to goal 3 at (823, 68) from (812, 109) in 8 frames
    EXPECT_EQ(pick.marker_x, 813);    // 812 + 11 / 8
    EXPECT_EQ(pick.marker_y, 104);    // 109 - 41 / 8, not 103
    for (int f = 2; f <= 8; ++f)
        console_route_select_frame(0);
    EXPECT_EQ(pick.marker_x, 823);
    EXPECT_EQ(pick.marker_y, 68);
    EXPECT_EQ(pick.glide_left, 0);

    console_route_select_frame(left);   // to goal 6 at (287, 68) in 24 frames
    EXPECT_EQ(console_route_select_goal(), 6u);
    EXPECT_EQ(pick.marker_x, 823 - 536 / 24);   // 801: -22.33 truncated
    for (int f = 2; f <= 23; ++f)
        console_route_select_frame(0);
    EXPECT_EQ(pick.marker_x, 823 - 536 * 23 / 24);
    console_route_select_frame(0);
    EXPECT_EQ(pick.marker_x, 287);
}

struct scroll_case {
    int32_t wide, marker_x, right_scroll, scroll;
};
constexpr scroll_case scroll_cases[] = {
    {0, 812, 620, 584},    // 652, held to 584 - 0
    {5, 812, 620, 476},    // 584 - 108
    {0, 812, 560, 560},    // the right column's scroll is the lower of the two limits
    {0, 500, 620, 340},
    {0, 275, 620, 115},
    {0, 230, 620, 100},    // 70, raised to the left column's scroll
    {5, 230, 620, 100},
};

TEST_F(route_select, the_scroll_follows_the_marker_within_its_limits)
{
    for (const scroll_case &c : scroll_cases) {
        SCOPED_TRACE(c.marker_x);
        SCOPED_TRACE(c.wide);
        forget();
        image.put16(route_map_fixture::whole_scroll_xs, c.right_scroll);
        console_window_settings.wide = c.wide;
        open(2);
        pick.marker_x = c.marker_x;
        console_route_select_frame(0);
        EXPECT_EQ(pick.scroll, c.scroll);
        EXPECT_EQ(reg(1), c.scroll);
        EXPECT_EQ(reg(11), c.scroll - 136);
        EXPECT_EQ(world->v20E027, 0xFF);
        EXPECT_EQ(read8(work_ram(0x20E027)), 0xFF);
    }
}

TEST_F(route_select, shows_the_title_and_the_marked_goal_centred)
{
    open(5);
    write32(screen + screen_layout::sprite_position, list_start);
    console_route_select_frame(0);
    const auto seen = texts();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "REVERSE");
    EXPECT_EQ(seen[0].x, (320 - 7 * 16) / 2);
    EXPECT_EQ(seen[0].y, 12);
    EXPECT_EQ(seen[1].text, "NORTHERN EUROPE");
    EXPECT_EQ(seen[1].x, (320 - 15 * 8) / 2);
    EXPECT_EQ(seen[1].y, 30);
}

TEST_F(route_select, hands_the_result_back_once_the_fade_out_has_ended)
{
    open(3);
    forget_requests();
    EXPECT_EQ(console_route_select_frame(accept | back), 0u);
    EXPECT_EQ(pick.result, 2u);   // back wins
    EXPECT_EQ(requested(), std::vector<uint8_t>{78});
    EXPECT_EQ(read8(screen + screen_layout::fade_kind), 0);
    ASSERT_TRUE(fading());
    // keys in the fade out change nothing
    EXPECT_EQ(console_route_select_frame(up), 0u);
    EXPECT_EQ(console_route_select_frame(accept), 0u);
    EXPECT_EQ(console_route_select_goal(), 3u);
    EXPECT_EQ(pick.result, 2u);
    fade_ends();
    set_reg(5, 7);
    set_reg(6, 7);
    EXPECT_EQ(console_route_select_frame(0), 2u);
    EXPECT_FALSE(console_route_select_running());
    EXPECT_EQ(reg(5), 0);
    EXPECT_EQ(reg(6), 0);
    EXPECT_EQ(count_of(marker_number), 0u);   // the screen's objects cleared
    EXPECT_EQ(console_route_select_goal(), 3u);   // kept for the next select
}

TEST_F(route_select, accept_or_start_accepts)
{
    for (const uint32_t key : {accept, start, accept | start}) {
        SCOPED_TRACE(key);
        forget();
        open(1);
        console_route_select_frame(key);
        fade_ends();
        EXPECT_EQ(console_route_select_frame(0), 1u);
    }
}

TEST_F(route_select, the_car_marker_stands_at_the_marker_on_the_map)
{
    open(2, 6);
    step();   // the objects run: the marker's first frame
    const uint8_t *m = objects_of(marker_number).at(0);
    EXPECT_EQ(animation(m), 806);
    EXPECT_EQ(palette(m), 456);
    EXPECT_EQ(read16(m + object_layout::zoom_x), 0x50);
    EXPECT_EQ(read16(m + object_layout::zoom_y), 0x50);
    EXPECT_EQ(frame(m), 12);
    EXPECT_EQ(x(m), 812 - 620);
    EXPECT_EQ(y(m), 109);
    EXPECT_EQ(layer(m), (109 + 208) >> 3);
    pick.marker_x = 700;
    pick.marker_y = 40;
    step();
    EXPECT_EQ(x(m), 700 - 620);
    EXPECT_EQ(y(m), 40);
    EXPECT_EQ(layer(m), (40 + 208) >> 3);
}

// Register addresses from game data at video RAM's and sprite RAM's last bytes: each halfword
// goes on at the board's next address (the RAM's first byte), as the bus takes it.
TEST_F(route_select, a_register_at_a_rams_last_byte_goes_on_as_on_the_bus)
{
    image.put32(register_sets + 4 * rg::map_pages, 0x31FFFF);
    image.put32(register_sets + 4 * rg::zoom_x, 0x41FFFF);
    const uint16_t first_colour = zeb_board.palette_ram[0][0];
    pick.goal = 2;
    console_route_select_start(0);
    console_route_select_frame(0);
    EXPECT_EQ(zeb_read16(0x31FFFF), 0x1111);   // the map's page word 0xBBBB1111, low half first
    EXPECT_EQ(zeb_read16(0x320001), 0xBBBB);
    EXPECT_EQ(zeb_read16(0x41FFFF), 0x200);
    EXPECT_EQ(zeb_board.palette_ram[0][0], first_colour);   // nothing past the sprite RAM
}

TEST_F(route_select, a_register_set_cut_after_four_entries_is_the_data_fault)
{
    // screen 1's set holds four of its register addresses when the game data ends; the set-up
    // reads the rest
    constexpr uint32_t cut_table = 0x1FF000;
    for (uint32_t k = 0; k < 4; ++k)
        image.put32(cut_table + 4 * k, slot_address(k));
    image.bind("route_map_register_sets", cut_table);
    image.end_data_at(cut_table + 4 * 4);
    pick.goal = 2;
    console_route_select_start(0);
    EXPECT_EXIT(console_route_select_frame(0), testing::ExitedWithCode(3),
                "Game data read at 1FF010, where no asset has data");
}

}  // namespace
