// The road surface: its set-up, the full and halfway line table pages from the segment
// projections, the page-word pair, the attribute events and the tile page changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "road_fixture.h"

namespace {
namespace rs = road_surface_layout;
namespace tc = road_tiles_change_layout;
namespace ol = object_layout;

// The two tested shadow values fit full = (p + 2) & 3 and halfway = (p + 1) & 3, where p is the
// page number in bits 10 and 11 of the shadow: 0 gives 2 and 1, while 0x0C00 has p = 3 and gives 1
// and 0.
constexpr uint32_t full = 2, halfway = 1;   // the pages written while the page shadow is 0

struct road_surface_lines_test : road_fixture {};

// A segment list is its first segment's number, then 6 bytes per visible segment (width index,
// line scroll, line), then 0xFFFF. The selectors used are 0 and 0x60; 8 x 0x60 is 0x300, so the
// two lists start at 0x3800 and 0x3B00 and each has 0x300 bytes of room.
uint16_t list_halfword(uint32_t selector, uint32_t offset) { return read16(screen + 0x3800 + 8 * selector + offset); }

TEST_F(road_surface_lines_test, nearest_segment_below_the_picture_fills_down_from_row_223)
{
    uint8_t *o = road_surface(road_surface_steady);
    write16(screen + screen_layout::view_y_offset, 8);
    view_segment(4);
    no_projection(0);                          // segment 4 not visible: the nearest is 5
    projection(1, 1, 400, -20, 222, 4, 7);     // line 230, below the picture
    projection(2, 1, 200, -10, 192);           // line 200
    projection(3, 1, 100, 0, 182);             // line 190
    no_projection(4);
    road_surface_lines();

    // 230 -> 200 over 30 rows: 23 rows on the picture, from 7 rows above 230
    EXPECT_EQ(scroll_row(full, 223), 18);      // 20 - 7/3 + 0.5
    // The 0x100 bit is the stripe, set when bit 1 of the segment number is set. Rows between two
    // segments take the farther one's stripe: these lie between 5 (binary 101) and 6 (binary 110),
    // so 6 sets it.
    EXPECT_EQ(select_row(full, 223), 0x100 + 88);   // 100 - 70/6 + 0.5, segment 6's stripe
    EXPECT_EQ(scroll_row(full, 201), 10);
    EXPECT_EQ(select_row(full, 201), 0x100 + 52);
    EXPECT_EQ(scroll_row(full, 200), 10);
    EXPECT_EQ(select_row(full, 200), 0x100 + 50);
    // 200 -> 190 over 10 rows
    EXPECT_EQ(scroll_row(full, 199), 9);
    EXPECT_EQ(select_row(full, 199), 0x100 + 48);
    EXPECT_EQ(scroll_row(full, 191), 1);
    EXPECT_EQ(select_row(full, 191), 0x100 + 28);
    EXPECT_EQ(scroll_row(full, 190), 0);
    EXPECT_EQ(select_row(full, 190), 0x100 + 25);

    EXPECT_EQ(read16(o + rs::nearest_segment), 5);
    EXPECT_EQ(read8(o + rs::nearest_lanes), 4);
    EXPECT_EQ(read8(o + rs::nearest_attribute), 7);
    // The bottom scroll is the one written to row 223, already interpolated, and not the nearest
    // segment's own 20.
    EXPECT_EQ(read16s(o + rs::bottom_scroll), 18);
    // The nearest segment's line, 230, is below the picture, so there are no rows under it to
    // extend the road into, and the line stays 0.
    EXPECT_EQ(read32(o + rs::below_line), 0u);
    EXPECT_EQ(read16s(screen + road_screen_layout::road_top), 190);
    // The list starts with the first visible segment, 5, and keeps lines that are off the picture,
    // such as 230. The halfway page is later averaged from these numbers, so they are stored
    // before any capping or clipping.
    const std::vector<uint16_t> list = {5, 100, 20, 230, 50, 10, 200, 25, 0, 190, 0xFFFF};
    for (uint32_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(list_halfword(0, 2 * i), list[i]) << i;
}

// Clearing goes up from the road's top in pairs of an even row and the odd row above it in number,
// and stops at the first pair that is already 0. It relies on whatever lies beyond such a pair
// having been cleared before, which saves clearing the whole page at each step. Here 100 and 101
// stop it, so the marks in rows 0 to 99 survive.
TEST_F(road_surface_lines_test, rows_above_the_road_are_cleared_until_a_clear_pair)
{
    road_surface(road_surface_steady);
    mark_page(full, 0x77);
    write16(select_at(full, 100), 0);
    write16(select_at(full, 101), 0);
    write16(select_at(full, 104), 0);   // alone, so its pair is cleared
    view_segment(0);
    projection(0, 1, 400, 0, 230);
    projection(1, 1, 200, 0, 190);
    no_projection(2);
    road_surface_lines();
    EXPECT_EQ(select_row(full, 190), 50u);
    for (int row = 102; row < 190; ++row)
        EXPECT_EQ(select_row(full, row), 0u) << row;
    for (int row = 0; row < 100; ++row)
        EXPECT_EQ(select_row(full, row), 0x77u) << row;
    EXPECT_EQ(scroll_row(full, 150), 0x77);   // the line scroll above the road stays

    // an odd top clears its first row alone
    mark_page(full, 0x77);
    // With the top at row 189, row 188 is cleared by itself to get back to an even boundary. The
    // next pair is 186 and 187, which these two writes make clear, so row 185 must keep its mark.
    write16(select_at(full, 187), 0);
    write16(select_at(full, 186), 0);
    projection(1, 1, 200, 0, 189);
    road_surface_lines();
    EXPECT_EQ(select_row(full, 189), 50u);
    EXPECT_EQ(select_row(full, 188), 0u);
    EXPECT_EQ(select_row(full, 185), 0x77u);
}

TEST_F(road_surface_lines_test, wide_rows_show_255_and_the_stripe_turns_every_two_segments)
{
    road_surface(road_surface_steady);
    view_segment(0);
    // Six segments on six neighbouring rows, so each row shows one segment's own width: 0x3F8 / 4
    // = 254, 8 / 4 = 2, 4 / 4 = 1. The first, 0x400 / 4 = 256, does not fit the 8 bits below the
    // stripe bit and is shown as 255; spilling over would turn the stripe instead.
    const uint16_t widths[] = {0x400, 0x3F8, 8, 4, 12, 16};
    for (uint32_t r = 0; r < 6; ++r)
        projection(r, 1, widths[r], 0, static_cast<int16_t>(223 - r));
    no_projection(6);
    road_surface_lines();
    EXPECT_EQ(select_row(full, 223), 255u);          // a width over 0x3FF
    EXPECT_EQ(select_row(full, 222), 254u);
    EXPECT_EQ(select_row(full, 221), 0x100u + 2);    // segments 2 and 3
    EXPECT_EQ(select_row(full, 220), 0x100u + 1);
    EXPECT_EQ(select_row(full, 219), 3u);            // 4 and 5
    EXPECT_EQ(select_row(full, 218), 4u);
    EXPECT_EQ(list_halfword(0, 2), 0x100u);          // the list keeps the width uncapped
}

// The rows under the nearest segment have no nearer segment to interpolate towards, so the slope
// of the first fill is carried on downwards from the nearest line. Row 153, for example, gets
// scroll 0 + 3 x 1 = 3 and width index 200 + 3 x 10 = 230.
TEST_F(road_surface_lines_test, rows_below_a_nearest_segment_on_the_picture_follow_the_first_slope)
{
    uint8_t *o = road_surface(road_surface_steady);
    view_segment(10);
    projection(0, 1, 800, 0, 150);    // width index 200
    projection(1, 1, 400, 10, 140);   // 100: 10 a row, and the centre 1 a row
    no_projection(2);
    road_surface_lines();
    EXPECT_EQ(read32(o + rs::below_line), 150u);
    EXPECT_EQ(scroll_row(full, 150), 0);
    EXPECT_EQ(select_row(full, 150), 0x100u + 200);
    // Rounding goes down for negative scrolls too: -1 + 0.5 = -0.5 gives -1. Cutting towards zero
    // would give 0 here and shift rows on one side of the centre only.
    EXPECT_EQ(scroll_row(full, 149), -1);
    EXPECT_EQ(scroll_row(full, 141), -9);
    EXPECT_EQ(scroll_row(full, 140), -10);
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(scroll_row(full, 150 + k), k) << k;
        EXPECT_EQ(select_row(full, 150 + k), 0x100u + 200 + 10 * k) << k;
    }
    // past the width index 255 the centre stands still
    for (int row = 156; row < 224; ++row) {
        // Row 155 has index 250 and row 156 would have 260, so the scroll stops at row 155's
        // value, 5, and the width is held at 255 under the stripe bit, which is 0x1FF.
        EXPECT_EQ(scroll_row(full, row), 5) << row;
        EXPECT_EQ(select_row(full, row), 0x1FFu) << row;
    }
    EXPECT_EQ(read16s(o + rs::bottom_scroll), 5);
}

// Going down, the scroll would grow by 2 a row and the index shrink by 1, reaching 300 - 45 = 255
// at row 195. The hold on the centre is not lifted there: testing each row's width on its own
// would make the scroll jump from 0 at that row.
TEST_F(road_surface_lines_test, once_past_the_widest_row_the_centre_stands_still_though_the_road_narrows_below)
{
    road_surface(road_surface_steady);
    view_segment(10);
    projection(0, 1, 1200, 0, 150);   // width index 300
    projection(1, 1, 1240, 20, 140);  // 310: below row 150 the road narrows 1 a row, the centre -2
    no_projection(2);
    road_surface_lines();
    // row 151 is already past 255 (299): the centre stays where the nearest row has it, also
    // from row 195 on, where the width index is back to 255 and below
    for (int row = 151; row < 224; ++row) {
        EXPECT_EQ(scroll_row(full, row), 0) << row;
        EXPECT_EQ(select_row(full, row), 0x100u + std::min(255, 300 - (row - 150))) << row;
    }
}

// Segment 1 lies on row 210, lower than the row 200 already written, so nothing is filled towards
// it. It still becomes the starting point for segment 2, which keeps the visible slope beyond the
// crest right: 11 rows above 210 the scroll is 30 - 11 = 19 and the width index 60 - 11 = 49.
TEST_F(road_surface_lines_test, a_segment_behind_a_crest_writes_nothing_and_the_next_is_filled_from_it)
{
    road_surface(road_surface_steady);
    view_segment(0);
    projection(0, 1, 400, 0, 200);    // row 200
    projection(1, 1, 240, -30, 210);  // below the rows written: hidden
    projection(2, 1, 120, 0, 180);
    no_projection(3);
    road_surface_lines();
    EXPECT_EQ(scroll_row(full, 200), 0);
    EXPECT_EQ(select_row(full, 200), 100u);
    // row 210 is one of the rows below the nearest segment, not the hidden one's
    EXPECT_EQ(scroll_row(full, 210), 10);
    EXPECT_EQ(select_row(full, 210), 110u);
    // 210 -> 180, from 11 rows above 210: only rows above 200
    EXPECT_EQ(scroll_row(full, 199), 19);
    EXPECT_EQ(select_row(full, 199), 0x100u + 49);
    EXPECT_EQ(scroll_row(full, 181), 1);
    EXPECT_EQ(select_row(full, 181), 0x100u + 31);
    EXPECT_EQ(scroll_row(full, 180), 0);
    EXPECT_EQ(select_row(full, 180), 0x100u + 30);
    EXPECT_EQ(read16s(screen + road_screen_layout::road_top), 180);
}

// A fill is cut off at row 0, but its slope is still taken over the full 120 lines: the index at
// row 0 is 50 - 40 x 100 / 120 + 0.5, which gives 17. Segments farther on have no row left to
// write, yet they are listed and they still move the road's top, which can therefore be negative.
TEST_F(road_surface_lines_test, a_segment_above_the_picture_fills_down_to_row_0_and_stops)
{
    road_surface(road_surface_steady);
    mark_page(full, 0x77);
    view_segment(0);
    projection(0, 1, 400, 0, 230);
    projection(1, 1, 200, 0, 100);
    projection(2, 1, 40, -50, -20);   // 100 -> -20: rows 99..0
    projection(3, 1, 20, 0, -40);     // only listed
    no_projection(4);
    road_surface_lines();
    EXPECT_EQ(scroll_row(full, 99), 0);   // (50 / 120) + 0.5
    EXPECT_EQ(scroll_row(full, 0), 42);   // 50 x 100 / 120 + 0.5
    EXPECT_EQ(select_row(full, 0), 0x100u + 17);
    EXPECT_EQ(read16s(screen + road_screen_layout::road_top), -40);
    EXPECT_EQ(list_halfword(0, 2 + 6 * 4), 0xFFFF);
}

// With nothing visible the walk gives up after 128 projections. The nearest segment keeps its old
// value of 33, while the list's first number is left at the last segment looked at, 40 + 127, with
// the end mark straight after it.
TEST_F(road_surface_lines_test, a_road_with_no_visible_segment_clears_the_page_and_lists_nothing)
{
    uint8_t *o = road_surface(road_surface_steady);
    write16(o + rs::nearest_segment, 33);
    mark_page(full, 0x77);
    view_segment(40);
    // Every projection the walk can reach has to be switched off, otherwise one left visible would
    // end the search early.
    for (uint32_t r = 0; r < 128; ++r)
        no_projection(r);
    road_surface_lines();
    for (int row = 0; row < 224; ++row)
        EXPECT_EQ(select_row(full, row), 0u) << row;
    EXPECT_EQ(read16(o + rs::nearest_segment), 33u);
    EXPECT_EQ(list_halfword(0, 0), 40u + 127);
    EXPECT_EQ(list_halfword(0, 2), 0xFFFF);
}

TEST_F(road_surface_lines_test, the_walk_lists_at_most_127_segments)
{
    road_surface(road_surface_steady);
    view_segment(0);
    for (uint32_t r = 0; r < 128; ++r)
        projection(r, 1, 8, 0, static_cast<int16_t>(300 - r));
    write16(screen + 0x3B00, 0x1234);   // the other list, just after this one's room
    road_surface_lines();
    // 127 entries end at 2 + 6 x 127 = 764, and the end mark takes the halfword up to 766 of the
    // 768 bytes of room. One more entry would reach 2 + 6 x 128 = 770 and overwrite the other
    // list's first segment number, which the marker at 0x3B00 would show.
    EXPECT_EQ(list_halfword(0, 2 + 6 * 127), 0xFFFF);
    EXPECT_EQ(read16(screen + 0x3B00), 0x1234u);
    EXPECT_EQ(read16s(screen + road_screen_layout::road_top), 300 - 126);
}

TEST_F(road_surface_lines_test, the_page_shadow_picks_the_pages_written)
{
    road_surface(road_surface_steady);
    view_segment(0);
    projection(0, 1, 400, 0, 200);
    no_projection(1);
    // The shadow has to be set before the lines are drawn, because the pages are chosen from it
    // during that call.
    write16(work_ram(road_page_shadow), 0x0C00);   // page 3 next: full page 1, halfway page 0
    road_surface_lines();
    EXPECT_EQ(select_row(1, 200), 100u);
    EXPECT_EQ(select_row(2, 200), 0u);
}

TEST_F(road_surface_lines_test, a_fill_divides_safely_at_its_edges)
{
    uint8_t *o = road_surface(road_surface_steady);
    road_surface_drawing d;
    d.page = {scroll_end, select_end};
    d.top = 100;
    d.steps_wanted = true;
    // the most negative quotient's dividend over -1 rows stays itself, as the processor leaves it
    d.previous = {50, 0x80000, 0};
    EXPECT_FALSE(road_surface_fill_lines(d, {51, 0, 0}, 0));
    EXPECT_EQ(read32(o + rs::below_scroll_step), 0x80000000u);
    EXPECT_EQ(read32(o + rs::below_width_step), 0u);
    // no rows between: no division, no steps
    d.steps_wanted = true;
    d.previous = {50, 10, 20};
    EXPECT_FALSE(road_surface_fill_lines(d, {50, 0, 0}, 0));
    // The earlier fill left 0x80000000 here, so reading 0 shows that a fill over no rows stores
    // zero steps and does not leave the old ones for the rows below the road.
    EXPECT_EQ(read32(o + rs::below_scroll_step), 0u);
    EXPECT_EQ(read32(o + rs::below_width_step), 0u);
}

struct road_surface_halfway_test : road_fixture {
    // A segment list at a selector: its first segment, then {width, scroll, line} entries.
    static void list(uint32_t selector, uint16_t first, std::initializer_list<std::array<int16_t, 3>> entries)
    {
        uint8_t *l = screen + 0x3800 + 8 * selector;
        write16(l, first);
        uint32_t at = 2;
        for (const auto &e : entries) {
            for (uint32_t k = 0; k < 3; ++k)
                write16(l + at + 2 * k, static_cast<uint16_t>(e[k]));
            at += 6;
        }
        write16(l + at, 0xFFFF);
    }
};

// The current list starts at segment 11 and the previous one at 10, so the previous list's first
// entry is skipped before pairing. Segment 11 then averages to (100 + 50) / 2 = 75, (10 + 20) / 2
// = 15 and line (150 + 160) / 2 = 155. Pairing by place in the list would mix different segments
// and bend the road.
TEST_F(road_surface_halfway_test, lists_are_aligned_and_averaged)
{
    uint8_t *o = road_surface(road_surface_steady);
    write8(o + rs::list_selector, 0x60);   // the list just written
    list(0x60, 11, {{100, 10, 150}, {40, 0, 120}});
    list(0x00, 10, {{120, 30, 170}, {50, 20, 160}, {20, -20, 110}});
    mark_page(halfway, 0x55);
    mark_page(full, 0x77);
    road_surface_halfway_lines();
    // The selector swaps between 0 and 0x60 after use, so the next step overwrites the older list
    // and finds the one just written as its previous list.
    EXPECT_EQ(read8(o + rs::list_selector), 0u);
    // segment 11: width 100 and 50 give 75, line 155, scroll 15
    EXPECT_EQ(scroll_row(halfway, 155), 15);
    EXPECT_EQ(select_row(halfway, 155), 0x100u + 75);
    // segment 12: (30, -10, 115)
    EXPECT_EQ(scroll_row(halfway, 154), 14);
    EXPECT_EQ(select_row(halfway, 154), 74u);
    EXPECT_EQ(scroll_row(halfway, 116), -9);
    EXPECT_EQ(select_row(halfway, 116), 31u);
    EXPECT_EQ(scroll_row(halfway, 115), -10);
    EXPECT_EQ(select_row(halfway, 115), 30u);
    // the rows below segment 11
    EXPECT_EQ(scroll_row(halfway, 156), 16);
    EXPECT_EQ(select_row(halfway, 156), 0x100u + 76);
    EXPECT_EQ(scroll_row(halfway, 160), 18);
    EXPECT_EQ(select_row(halfway, 160), 0x100u + 81);
    for (int row = 0; row < 115; ++row)
        EXPECT_EQ(select_row(halfway, row), 0u) << row;
    EXPECT_EQ(select_row(full, 155), 0x77u);
    EXPECT_EQ(read16s(screen + road_screen_layout::road_top), 0);   // the halfway page keeps none
}

// The mirror case: the current list holds segment 20, which the previous one lacks, so it is
// dropped. The previous list ends after segment 21, which ends the averaging too. With a single
// averaged segment there is no slope to fill along, and row 174 stays clear.
TEST_F(road_surface_halfway_test, a_previous_list_starting_later_skips_the_current_list_forward)
{
    road_surface(road_surface_steady);
    list(0x00, 20, {{10, 0, 200}, {100, 40, 180}});
    list(0x60, 21, {{60, 20, 170}});
    road_surface_halfway_lines();
    // segment 21 alone: (80, 30, 175), stripe 0 (21: bit 1 clear)
    EXPECT_EQ(scroll_row(halfway, 175), 30);
    EXPECT_EQ(select_row(halfway, 175), 80u);
    EXPECT_EQ(select_row(halfway, 174), 0u);
}

struct road_surface_states_test : road_fixture {
    static constexpr uint32_t fades = 0x150300;
    static constexpr uint32_t from = 0x170000, to = 0x171000;
    uint8_t *o = nullptr;
    void SetUp() override
    {
        road_fixture::SetUp();
        o = road_surface(road_surface_first_step);
        write32(o + rs::page_select, 0x20E250);
        write32(screen + road_screen_layout::road_palette_fades, fades);
        image.put_words(fades, {12, from, to});   // one fade
        image.put16(fades + 12, 0x40);
        image.put_bytes(fades + 14, {1, 2});
        view_segment(0);
        projection(0, 1, 400, 0, 200, 4);
        no_projection(1);
    }
    // The source colours of the fades started so far: the road's fade list, or the same back.
    std::vector<uint32_t> fades_started() const
    {
        std::vector<uint32_t> f;
        for (const uint8_t *p : started())
            if (p != o) {
                EXPECT_EQ(read32(p + ol::handler), 174u);
                f.push_back(fade_source(p));
            }
        return f;
    }
};

// In the first step there is no previous list to average with, so the halfway page is skipped, but
// the selector still swaps from 0 to 0x60. The second step can then average both lists; they are
// equal here, so the halfway row shows the same index, 100.
TEST_F(road_surface_states_test, the_first_step_writes_no_halfway_page)
{
    mark_page(halfway, 0x55);
    road_surface_update();
    EXPECT_EQ(select_row(full, 200), 100u);
    for (int row = 0; row < 224; ++row)
        EXPECT_EQ(select_row(halfway, row), 0x55u) << row;
    EXPECT_EQ(read8(o + rs::list_selector), 0x60u);
    EXPECT_EQ(read8(o + rs::state), road_surface_steady);
    EXPECT_TRUE(fades_started().empty());

    road_surface_update();   // now with the previous list
    EXPECT_EQ(select_row(halfway, 200), 100u);
    EXPECT_EQ(read8(o + rs::list_selector), 0u);
}

// A lane count of 0 on the nearest segment marks the width change. One fade starts on entering
// that state and one on leaving it, and none while it lasts, so four steps give three fades. The
// way back starts from the target colours, hence from, to, from. The new lane count is taken over
// only when the state ends.
TEST_F(road_surface_states_test, the_road_palette_fades_while_the_width_changes)
{
    projection(0, 1, 400, 0, 200, 0);   // lanes 0: the width changes
    road_surface_update();
    EXPECT_EQ(read8(o + rs::state), road_surface_width_changing);
    road_surface_update();
    EXPECT_EQ(read8(o + rs::state), road_surface_width_changing);
    projection(0, 1, 400, 0, 200, 5);
    road_surface_update();
    EXPECT_EQ(read8(o + rs::state), road_surface_steady);
    EXPECT_EQ(read8(o + rs::lanes_in_use), 5u);
    projection(0, 1, 400, 0, 200, 0);
    road_surface_update();
    EXPECT_EQ(read8(o + rs::state), road_surface_width_changing);
    EXPECT_EQ(fades_started(), (std::vector<uint32_t>{from, to, from}));
}

struct page_position_case {
    int16_t bottom_scroll;
    uint8_t lanes;
    uint32_t pair;
};
// The expected pairs fit (scroll + 1279) / 512 rounded down and held within 0 to 4, plus 5 x
// (lanes - 3). For example, -768 gives 511 / 512 = 0 and -767 gives 512 / 512 = 1, so with 4 lanes
// the pair moves from 5 to 6. A scroll of 1281 gives 5, which is held at 4 so that it does not run
// into the next lane count's pairs.
constexpr page_position_case page_position_cases[] = {
    {-1279, 4, 5}, {-768, 4, 5}, {-767, 4, 6}, {0, 4, 7}, {1280, 4, 9},
    {-1280, 4, 5},   // the game's index would be 127
    {1281, 4, 9},    // and 5
    {0, 3, 2}, {0, 5, 12},
    {0, 0, 2}, {1280, 9, 14},   // lane counts outside 3-5 held at the ends
};

TEST_F(road_surface_states_test, the_bottom_rows_line_scroll_picks_the_page_words)
{
    for (uint32_t j = 0; j < 30; ++j)
        write16(o + rs::page_words + 2 * j, 0x1000 + j);
    for (const auto &c : page_position_cases) {
        SCOPED_TRACE(c.bottom_scroll);
        write8(o + rs::state, road_surface_steady);
        write8(o + rs::lanes_in_use, c.lanes);
        // Both segments have the same centre, so the interpolated scroll of row 223 is exactly the
        // case's value. Their lane count of 4 keeps the state steady without replacing the lane
        // count under test.
        projection(0, 1, 400, static_cast<int16_t>(-c.bottom_scroll), 230, 4);
        projection(1, 1, 400, static_cast<int16_t>(-c.bottom_scroll), 100, 4);
        road_surface_update();
        EXPECT_EQ(read16s(o + rs::bottom_scroll), c.bottom_scroll);
        EXPECT_EQ(read16(work_ram(0x20E250)), 0x1000 + 2 * c.pair);
        EXPECT_EQ(read16(work_ram(0x20E252)), 0x1000 + 2 * c.pair + 1);
    }
}

struct road_surface_events_test : road_surface_states_test {
    void SetUp() override
    {
        road_surface_states_test::SetUp();
        image.bind("road_tiles_change_first_data");
        image.bind("road_tiles_change_second_data");
        write8(o + rs::state, road_surface_steady);
        write8(o + rs::hold_off, road_event_hold_off);
    }
    // A step whose nearest segment is the given one, with an attribute.
    void step(uint16_t segment, uint8_t attribute)
    {
        view_segment(segment);
        projection(0, 1, 400, 0, 200, 4, attribute);
        current_object = o;
        road_surface_update();
    }
    uint16_t request() const { return read16(screen + road_screen_layout::background_request); }
    static uint32_t objects() { return read16(work_ram(read32(object_area()))); }   // the current run list's count
    // Counts on slots being filled in order with none freed so far, so the last object started is
    // in the last used slot.
    static uint8_t *newest() { return slot(objects() - 1); }
};

TEST_F(road_surface_events_test, nothing_counts_during_the_first_30_new_segments)
{
    for (uint16_t s = 1; s <= 30; ++s)
        step(s, s & 1 ? 4 : 5);
    EXPECT_EQ(request(), 0u);
    // The hold-off is over by now, but attributes are noted while it runs. Segment 30 had 5 as
    // well, so this one is a repeat and requests nothing; the change to 4 on segment 32 is the
    // first to count.
    step(31, 5);   // as the 30th
    EXPECT_EQ(request(), 0u);
    step(32, 4);
    EXPECT_EQ(request(), 0x00FFu);
}

TEST_F(road_surface_events_test, an_attribute_counts_once_for_consecutive_new_segments)
{
    write8(o + rs::hold_off, 0);
    step(1, 5);
    EXPECT_EQ(request(), 0x01FFu);
    write16(screen + road_screen_layout::background_request, 0);
    step(2, 5);
    EXPECT_EQ(request(), 0u);
    step(2, 4);   // not a new segment
    EXPECT_EQ(request(), 0u);
    step(1, 4);   // nor a lower one
    EXPECT_EQ(request(), 0u);
    // If 6 were not noted, the last attribute known would still be 5 and segment 4 would be taken
    // for a repeat.
    step(3, 6);   // nothing, but noted
    step(4, 5);
    EXPECT_EQ(request(), 0x01FFu);
}

TEST_F(road_surface_events_test, attribute_1_starts_a_tile_change_and_1_again_ends_it)
{
    write8(o + rs::hold_off, 0);
    const uint32_t before = objects();
    step(1, 1);
    ASSERT_EQ(objects(), before + 1);
    uint8_t *c = newest();
    EXPECT_EQ(read8(o + rs::first_toggle), 0xFFu);
    EXPECT_EQ(read32(c + ol::handler), 156u);
    EXPECT_EQ(read8(c + tc::page_word_byte), 0u);
    EXPECT_EQ(read32(c + tc::road_surface), work_ram_address(o));
    EXPECT_EQ(read32(c + tc::toggle), work_ram_address(o) + rs::first_toggle);
    EXPECT_EQ(read32(c + tc::data), 0x17444u);
    // The 0 in between is needed: a 1 straight after a 1 is a repeat and would not flip the
    // toggle. Flipping it off starts no second object, since the one already running watches the
    // toggle through its address.
    step(2, 0);
    step(3, 1);
    EXPECT_EQ(read8(o + rs::first_toggle), 0u);   // the change object undoes its change
    EXPECT_EQ(objects(), before + 1);
}

TEST_F(road_surface_events_test, attribute_3_toggles_both_changes_first_then_second)
{
    write8(o + rs::hold_off, 0);
    const uint32_t before = objects();
    step(1, 3);
    ASSERT_EQ(objects(), before + 2);
    EXPECT_EQ(read32(slot(before) + tc::data), 0x17444u);
    EXPECT_EQ(read32(slot(before + 1) + tc::data), 0x174B4u);
    EXPECT_EQ(read8(slot(before + 1) + tc::page_word_byte), 1u);
    EXPECT_EQ(read32(slot(before + 1) + tc::toggle), work_ram_address(o) + rs::second_toggle);
    step(2, 2);   // the second toggles back alone
    EXPECT_EQ(read8(o + rs::first_toggle), 0xFFu);
    EXPECT_EQ(read8(o + rs::second_toggle), 0u);
    EXPECT_EQ(objects(), before + 2);
}

struct road_surface_start_test : road_fixture {};

TEST_F(road_surface_start_test, the_set_up_takes_the_screens_record_tables_and_palette)
{
    image.bind("road_surface_layer_setups");
    image.bind("road_surface_page_words");
    image.bind("stage_road_page_sets", 0x150000);
    image.bind("stage_road_palettes", 0x150100);
    // A screen's record is 32 bytes: two halfwords, then seven addresses. The two records fill
    // 0x40 bytes, so the page words follow at 0x1710C + 0x40 = 0x1714C.
    const uint32_t setup = 0x1710C + 32;   // screen 2's
    image.put_halfwords(setup, {0xF3FF, 0x0400});
    image.put_words(setup + 4, {0x21E240, 0x21E242, 0x21E244, 0x21E246, 0x21E250, scroll_end, select_end});
    for (uint32_t j = 0; j < 30; ++j)
        image.put16(0x1714C + 2 * j, 0x4000 + j);
    for (uint32_t row = 0; row < 224; ++row)
        image.put16(0x100800 + 2 * row, 0x300 + row);
    image.put8(0x150000 + 2, 4);
    image.put32(0x150100 + 8, 0x150200);
    image.put32(0x150200, 0x150300);
    use_screen(1);
    write8(screen + 0xA0, 2);
    write16(work_ram(0x20E204), 0xFFFF);
    write16(work_ram(0x21E240), 0x1111);
    write16(work_ram(0x21E242), 0x2222);
    write8(work_ram(0x21E244), 0x33);
    write16(work_ram(0x21E250), 0x1237);
    uint8_t *o = start_object();
    current_object = o;
    // Left-over values from an earlier use of the object, put here to show that the set-up resets
    // them.
    write8(o + rs::list_selector, 0x60);
    write8(o + rs::first_toggle, 0xFF);
    write16(o + rs::highest_segment, 99);

    road_surface_update();
    // The record's first halfword is a mask and its second the bits to set: 0xFFFF & 0xF3FF |
    // 0x0400 = 0xF7FF.
    EXPECT_EQ(read16(work_ram(0x20E204)), 0xF7FFu);
    EXPECT_EQ(read16(work_ram(0x21E240)), 0x160u);
    EXPECT_EQ(read16(work_ram(0x21E242)), 0u);
    EXPECT_EQ(read8(work_ram(0x21E244)), 0u);
    EXPECT_EQ(world->v20E027, 0xFF);
    EXPECT_EQ(read16(work_ram(0x21E250)), 0x1238u);
    EXPECT_TRUE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow);
    EXPECT_EQ(read32(o + rs::page_select), 0x21E246u);
    EXPECT_EQ(read32(o + rs::scroll_table_end), scroll_end);
    EXPECT_EQ(read32(o + rs::select_table_end), select_end);
    for (uint32_t page = 0; page < 4; ++page) {
        EXPECT_EQ(select_row(page, 0), 0x300u) << page;
        EXPECT_EQ(select_row(page, 223), 0x300u + 223) << page;
    }
    EXPECT_EQ(read8(o + rs::lanes_in_use), 4u);
    EXPECT_EQ(read8(o + rs::list_selector), 0u);
    EXPECT_EQ(read8(o + rs::first_toggle), 0u);
    EXPECT_EQ(read16(o + rs::highest_segment), 0u);
    EXPECT_EQ(read16(o + rs::page_words), 0x4000u);
    EXPECT_EQ(read16(o + rs::page_words + 58), 0x4000u + 29);
    EXPECT_EQ(read32(screen + road_screen_layout::road_palette_fades), 0x150300u);
    // The stage's palette block starts with the address of the fade list, so the palette itself is
    // queued from 4 bytes further on, 0x150204, with the top bit set.
    EXPECT_EQ(queued_palettes(), std::vector<uint32_t>{0x80150204});
    EXPECT_EQ(read8(o + rs::hold_off), road_event_hold_off);
    EXPECT_EQ(read8(o + rs::state), road_surface_first_step);
    EXPECT_EQ(select_row(full, 100), 0x300u + 100);   // nothing drawn in the set-up step
}

struct road_tiles_change_test : road_fixture {
    static constexpr uint32_t data = 0x17444;
    uint8_t *surface = nullptr, *change = nullptr;

    static uint32_t page(uint32_t p) { return 0x300000 + 0x400 * p; }
    // A tile page is 0x400 bytes, which is 512 halfwords.
    static uint16_t halfword(uint32_t p, uint32_t h) { return read16(pointer_to(page(p) + 2 * h)); }

    void SetUp() override
    {
        road_fixture::SetUp();
        image.bind("road_tiles_change_first_data");
        // lane counts 3, 4, 5: normal pages 0x10.., 0x14.., 0x18..; changed 0x20.., 0x24.., 0x28..
        for (uint32_t l = 0; l < 3; ++l)
            for (uint32_t i = 0; i < 4; ++i) {
                image.put8(data + 4 * l + i, 0x10 + 4 * l + i);
                image.put8(data + 12 + 4 * l + i, 0x20 + 4 * l + i);
            }
        for (uint32_t i = 0; i < 4; ++i) {
            image.put8(data + 24 + i, 0x30 + i);   // screen 1's destinations
            image.put8(data + 28 + i, 0x34 + i);   // screen 2's
        }
        for (uint32_t j = 0; j < 10; ++j) {
            image.put8(data + 32 + j, 0xA0 + j);
            image.put8(data + 42 + j, 0xB0 + j);
        }
        for (uint32_t j = 0; j < 30; ++j) {
            image.put8(data + 52 + j, 0xC0 + j);
            image.put8(data + 82 + j, 0xE0 + j);
        }
        // Each source halfword holds its page number and index, so a copied value tells where it
        // came from: 0x1607 is halfword 7 of page 0x16.
        for (uint32_t p = 0x10; p < 0x2C; ++p)
            for (uint32_t h = 0; h < 512; ++h)
                write16(pointer_to(page(p) + 2 * h), (p << 8) + h);
    }

    void start(uint8_t lanes, uint8_t which)
    {
        surface = road_surface(road_surface_steady);
        write8(surface + rs::lanes_in_use, lanes);
        write8(surface + rs::first_toggle, 0xFF);
        change = start_object();
        write8(change + tc::page_word_byte, which);
        write32(change + tc::road_surface, work_ram_address(surface));
        write32(change + tc::toggle, work_ram_address(surface) + rs::first_toggle);
        write32(change + tc::data, data);
    }
    void steps(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            current_object = change;
            road_tiles_change_update();
        }
    }
    uint8_t page_byte(uint32_t j, uint32_t which) const { return read8(surface + rs::page_words + 2 * j + which); }
};

// The whole normal pages are copied first, one a step, so the picture does not change when the
// page words switch to the copies. Then 16 steps of 16 halfwords change the first 256 halfwords of
// all four copies little by little, and the page words move on to the changed pages. Undoing
// follows the same path with the two page sets exchanged.
TEST_F(road_tiles_change_test, a_change_copies_pages_overwrites_them_and_undoes_itself)
{
    start(4, 0);
    steps(1);   // normal page 0 of lane count 4 to destination 0
    EXPECT_EQ(halfword(0x30, 0), 0x1400u);
    EXPECT_EQ(halfword(0x30, 511), 0x1400u + 511);
    EXPECT_EQ(halfword(0x31, 0), 0u);
    steps(2);
    EXPECT_EQ(halfword(0x32, 7), 0x1607u);
    EXPECT_EQ(page_byte(0, 0), 0u);
    steps(1);   // the fourth page, then the bytes while the destinations are in use
    EXPECT_EQ(halfword(0x33, 7), 0x1707u);
    for (uint32_t j = 0; j < 30; ++j) {
        // There are 10 of these bytes for 30 page words, so they repeat for each of the three lane
        // counts, as the same four copies serve all of them.
        EXPECT_EQ(page_byte(j, 0), 0xA0u + j % 10) << j;
        EXPECT_EQ(page_byte(j, 1), 0u) << j;
    }
    EXPECT_EQ(read8(change + tc::state), 2u);
    steps(1);   // 16 halfwords of each changed page
    EXPECT_EQ(halfword(0x30, 15), 0x2400u + 15);
    EXPECT_EQ(halfword(0x30, 16), 0x1400u + 16);
    EXPECT_EQ(halfword(0x33, 0), 0x2700u);
    steps(15);
    EXPECT_EQ(halfword(0x30, 255), 0x2400u + 255);
    EXPECT_EQ(halfword(0x30, 256), 0x1400u + 256);
    for (uint32_t j = 0; j < 30; ++j)
        EXPECT_EQ(page_byte(j, 0), 0xC0u + j) << j;
    EXPECT_EQ(read8(change + tc::state), 3u);

    steps(5);   // changed while the toggle stays on
    EXPECT_EQ(read8(change + tc::state), 3u);
    EXPECT_EQ(halfword(0x30, 256), 0x1400u + 256);
    write8(surface + rs::first_toggle, 0);
    steps(1);   // the changed page 0, whole
    EXPECT_EQ(halfword(0x30, 256), 0x2400u + 256);
    steps(3);
    EXPECT_EQ(page_byte(3, 0), 0xA3u);
    EXPECT_EQ(read8(change + tc::state), 5u);
    steps(16);   // the normal pages back, 16 halfwords a step
    EXPECT_EQ(halfword(0x30, 0), 0x1400u);
    EXPECT_EQ(halfword(0x30, 255), 0x1400u + 255);
    // The second half of a copy is never overwritten bit by bit, so it still holds what the last
    // whole-page copy put there.
    EXPECT_EQ(halfword(0x30, 256), 0x2400u + 256);
    for (uint32_t j = 0; j < 30; ++j)
        EXPECT_EQ(page_byte(j, 0), 0xE0u + j) << j;
    EXPECT_EQ(read8(change + ol::flags), 0u);
}

TEST_F(road_tiles_change_test, the_second_data_writes_the_high_bytes_on_screen_2s_pages)
{
    use_screen(1);
    write32(screen + screen_layout::own_race_copy, race_copy);
    // Lane count 5 has the third group of four pages, so the normal pages start at 0x10 + 8 = 0x18
    // and the fourth changed page is 0x20 + 8 + 3 = 0x2B. Without the limit, 9 would index past
    // the lists into other data.
    start(9, 1);   // a lane count past 5 takes 5's pages
    steps(1);
    EXPECT_EQ(halfword(0x34, 3), 0x1803u);
    steps(3);
    for (uint32_t j = 0; j < 30; ++j) {
        EXPECT_EQ(page_byte(j, 1), 0xB0u + j % 10) << j;
        EXPECT_EQ(page_byte(j, 0), 0u) << j;
    }
    steps(1);
    EXPECT_EQ(halfword(0x37, 0), 0x2B00u);
}

}  // namespace
