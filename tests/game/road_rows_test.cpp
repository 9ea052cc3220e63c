// Road rows: the repeats a step draws, their entries, bounds and twins, the rows' ends, a full
// sprite list, and the mirrored pairs.
#include <gtest/gtest.h>

#include <vector>

#include "scenery_fixture.h"

namespace {
namespace ol = object_layout;
namespace rr = road_row_layout;
namespace sm = road_row_smoothing_layout;
using words = std::vector<uint16_t>;

struct road_rows_test : scenery_fixture {
    uint8_t *o = nullptr;
    // A row started at a segment, with a definition of its own.
    uint8_t *row(uint16_t segment, uint8_t flags, int8_t factor, int16_t lateral, int16_t height, uint16_t step,
                 uint16_t repeats, uint8_t size_list = 0)
    {
        const uint32_t d = row_definition(definitions, flags, size_list, 0, factor, lateral, height, step, repeats);
        o = streamed(108, segment, d);
        road_row_start();
        return o;
    }
    void draw()
    {
        current_object = o;
        road_row_draw();
    }
    void draw_pair()
    {
        current_object = o;
        road_row_pair_draw();
    }
    // The sprite entries of this step in list order, link entries passed over.
    static std::vector<words> entries(uint32_t from, uint32_t n, uint32_t stride = 32)
    {
        std::vector<words> e;
        for (uint32_t k = 0; k < n; ++k)
            e.push_back(entry(from + 16 + stride * k));
        return e;
    }
    static uint16_t x_of(const words &w) { return w[5]; }
    static uint16_t y_of(const words &w) { return w[4]; }
};

TEST_F(road_rows_test, the_start_takes_the_definition)
{
    image.put_halfwords(definitions + 16, {3, 0, 0, 0});   // collision extents
    const uint32_t d = row_definition(definitions, 0x40, 2, -1, 3, -50, 60, 4, 5, {3, 0, 0, 0});
    uint8_t *r = streamed(108, 100, d);
    road_row_start();
    EXPECT_EQ(read16(r + ol::animation), row_animation);
    EXPECT_EQ(read16(r + ol::palette), row_palette);
    EXPECT_EQ(read8(r + ol::flags), 0x41u);
    EXPECT_EQ(read8(r + rr::size_list), 2u);
    EXPECT_EQ(read8s(r + ol::zoom_shift), -1);
    EXPECT_EQ(read8s(r + ol::edge_factor), 3);
    EXPECT_EQ(read16s(r + ol::lateral), -50);
    EXPECT_EQ(read16s(r + ol::height), 60);
    EXPECT_EQ(read16(r + rr::step), 4u);
    EXPECT_EQ(read16(r + rr::repeats), 5u);
    EXPECT_EQ(read32(r + rr::extents), d + 16);
    EXPECT_EQ(read16(r + rr::first_ahead), 100u);
    EXPECT_EQ(read16(r + rr::after_last), 117u);   // 100 + 4 x 4 + 1
    EXPECT_EQ(read8(r + rr::state), 1u);           // with extents: the hit check's state

    const uint32_t plain = row_definition(definitions + 0x40, 0, 0, 0, 0, 0, 0, 1, 1, {0, 0, 9, 9});
    uint8_t *q = streamed(108, 100, plain);
    road_row_start();
    EXPECT_EQ(read8(q + rr::state), 2u);   // its first two extents are 0: none
}

TEST_F(road_rows_test, an_entry_is_projected_sized_and_linked)
{
    row(10, 0x40, 2, 5, -8, 1, 1, 1);
    half_width(10, 100);
    camera(10);
    projection(0, 0x100, 30, 40, 9);
    const uint32_t p = position();
    draw();
    // x = (5 + 2 x 100) x 0x100 >> 12 + 30 = 12 + 30; y = -8 x 0x100 >> 12 + 40 = -1 + 40
    // zoom 0x100: size step 1, zoom halved to 0x80; picture 0 at step 1 is 0x40 x 0x20
    const words expected = {0x41, 0x0506, 0x3000 | 0x20, 0x4000 | 0x10, 39, 42, 0x0708, 0x0555};
    EXPECT_EQ(entry(p + 16), expected);
    EXPECT_EQ(entry(p + 16 + 0x3000), expected);   // no earlier record of the same picture
    EXPECT_EQ(head(9), 0x8000 | ((p + 16) >> 4 & 0xFFFF));
    EXPECT_EQ(tail(9), (p + 32) & 0xFFFF);
    EXPECT_EQ(sprite_word(p + 32), 0u);            // the link entry: the chain was empty
    EXPECT_EQ(sprite_word(p + 32 + 0x3000), 0x300u);
    EXPECT_EQ(linked(), 1u);
    EXPECT_EQ(position(), p + 48);                 // kept: after the link entry
    EXPECT_EQ(read8(o + ol::size_step), 1u);
    // its smoothing record, then the blank one, and the ring's position after both
    EXPECT_EQ(read32(o + ol::smoothing_record), ring());
    EXPECT_EQ(read16(record(0) + sm::height), 0x20u);
    EXPECT_EQ(read16(record(0) + sm::width), 0x10u);
    EXPECT_EQ(read16s(record(0) + sm::y), 39);
    EXPECT_EQ(read16s(record(0) + sm::x), 42);
    EXPECT_EQ(read16(record(0) + sm::tag), 0x0708u);
    for (uint32_t k = 0; k < 16; k += 4)
        EXPECT_EQ(read32(record(1) + k), 0x00200040u) << k;
    EXPECT_EQ(read32(screen + screen_layout::smoothing_position), ring() + 32);
    EXPECT_TRUE(read8(o + ol::flags) & ol::smoothed);
}

struct bound_case {
    int16_t column, row;
    uint16_t scale;
    bool drawn;
};

TEST_F(road_rows_test, repeats_are_drawn_only_within_the_bounds)
{
    for (int32_t side : {0, 108}) {
        SCOPED_TRACE(side);
        screen_more_left = screen_more_right = side;
        const int16_t s = static_cast<int16_t>(side);
        const bound_case cases[] = {
            {static_cast<int16_t>(480 + s), 0, 0x1000, true}, {static_cast<int16_t>(481 + s), 0, 0x1000, false},
            {static_cast<int16_t>(-480 - s), 0, 0x1000, true}, {static_cast<int16_t>(-481 - s), 0, 0x1000, false},
            {0, 128, 0x1000, true}, {0, 129, 0x1000, false}, {0, -352, 0x1000, true}, {0, -353, 0x1000, false},
            {0, 0, 0x1200, true}, {0, 0, 0x1201, false}, {0, 0, 0, false},
        };
        const uint32_t n = sizeof cases / sizeof cases[0];
        fresh_pass();
        for (uint32_t k = 0; k < 8 * n; ++k)
            write16(record(0) + 2 * k, 0x5A5A);
        row(20, 0, 0, 0, 0, 1, n);
        camera(20);
        for (uint32_t r = 0; r < n; ++r)
            projection(r, cases[r].scale, cases[r].column, cases[r].row);
        draw();
        std::vector<words> drawn;
        for (uint32_t r = 0; r < n; ++r)
            if (cases[r].drawn)
                drawn.push_back({static_cast<uint16_t>(cases[r].row), static_cast<uint16_t>(cases[r].column)});
        const auto e = entries(list_start, static_cast<uint32_t>(drawn.size()));
        for (uint32_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(y_of(e[k]), drawn[k][0]) << k;
            EXPECT_EQ(x_of(e[k]), drawn[k][1]) << k;
        }
        EXPECT_EQ(linked(), drawn.size());
        // outside the bounds the record is marked off the screen; a scale of 0 or above 0x1200
        // leaves it as it was
        for (uint32_t r = 0; r < n; ++r) {
            const uint16_t y = read16(record(r) + sm::y), x = read16(record(r) + sm::x);
            if (cases[r].drawn) {
                EXPECT_EQ(x, static_cast<uint16_t>(cases[r].column)) << r;
            } else if (cases[r].scale == 0 || cases[r].scale > 0x1200) {
                EXPECT_EQ(y, 0x5A5Au) << r;
                EXPECT_EQ(x, 0x5A5Au) << r;
            } else {
                EXPECT_EQ(y, 0xF800u) << r;
                EXPECT_EQ(x, 0xF800u) << r;
            }
        }
    }
}

TEST_F(road_rows_test, a_row_ends_once_the_camera_is_beyond_its_last_repeat)
{
    row(10, 0, 0, 0, 0, 2, 3);   // repeats at 10, 12 and 14
    for (uint32_t r = 0; r < 16; ++r)
        projection(r, 0x1000, static_cast<int16_t>(r), 0);
    camera(11);
    draw();
    EXPECT_EQ(read16(o + rr::first_ahead), 12u);   // the first repeat at or beyond the camera
    EXPECT_EQ(linked(), 2u);
    camera(14);
    draw();
    EXPECT_EQ(linked(), 3u);                       // 14 still drawn while the camera is on it
    EXPECT_NE(read8(o + ol::flags), 0u);
    camera(15);
    draw();
    EXPECT_EQ(read16(o + ol::flags), 0u);          // ended: the flags and the byte after
    EXPECT_EQ(linked(), 3u);
}

TEST_F(road_rows_test, only_the_repeats_within_the_view_are_drawn)
{
    for (uint32_t r = 0; r < 20; ++r)
        projection(r, 0x1000, static_cast<int16_t>(r), 0);
    camera(10);
    row(26, 0, 0, 0, 0, 1, 3);   // the view ends at 10 + 16
    draw();
    EXPECT_EQ(linked(), 0u);
    EXPECT_FALSE(read8(o + ol::flags) & ol::smoothed);
    row(24, 0, 0, 0, 0, 1, 5);
    draw();
    EXPECT_EQ(linked(), 2u);     // 24 and 25
    EXPECT_EQ(x_of(entry(list_start + 16)), 14u);
}

TEST_F(road_rows_test, a_step_of_0_draws_only_the_first_repeat)
{
    for (uint32_t r = 0; r < 16; ++r)
        projection(r, 0x1000, 0, 0);
    row(12, 0, 0, 0, 0, 0, 5);
    EXPECT_EQ(read16(o + rr::after_last), 13u);
    camera(12);
    draw();
    EXPECT_EQ(linked(), 1u);
    camera(13);
    draw();
    EXPECT_EQ(read16(o + ol::flags), 0u);
}

TEST_F(road_rows_test, the_first_step_compares_against_the_blank_place)
{
    image.put16(blank + 8, 0x0304);   // the tag of picture 0 at size step 0
    row(10, 0, 0, 0, 0, 1, 1);
    camera(10);
    projection(0, 0x1000, 100, 50);
    const uint32_t p = position();
    draw();
    // now: 0x200 x 0x100 at (100, 50); the blank place 0x40 x 0x20 at (20, 10)
    EXPECT_EQ(entry(p + 16)[2], 0x1000 | 0x200);
    EXPECT_EQ(entry(p + 16 + 0x3000)[2], 0x1000 | 0x120);
    EXPECT_EQ(entry(p + 16 + 0x3000)[3], 0x2000 | 0x90);
    EXPECT_EQ(y_of(entry(p + 16 + 0x3000)), 30u);
    EXPECT_EQ(x_of(entry(p + 16 + 0x3000)), 60u);
}

TEST_F(road_rows_test, twins_are_averaged_against_the_records_of_the_same_repeats)
{
    row(10, 0, 0, 0, 0, 1, 8);
    write16(screen + screen_layout::view_distance, 4 << 7);
    camera(10);
    for (uint32_t r = 0; r < 4; ++r)
        projection(r, 0x1000, static_cast<int16_t>(100 + 10 * r), 0);
    draw();   // 10-13 at 100, 110, 120, 130
    const uint32_t first_records = read32(o + ol::smoothing_record);
    // the next step: two repeats dropped behind the camera, the rest moved on by 100
    camera(12);
    for (uint32_t r = 0; r < 4; ++r)
        projection(r, 0x1000, static_cast<int16_t>(200 + 10 * r), -(10 * static_cast<int16_t>(r)));
    write32(screen + screen_layout::sprite_position, list_start + 0x400);
    draw();
    const auto e = entries(list_start + 0x400, 4);
    EXPECT_EQ(x_of(e[0]), 200u);
    EXPECT_EQ(x_of(entry(list_start + 0x400 + 16 + 0x3000)), 160u);   // with 12's record of 120
    EXPECT_EQ(x_of(entry(list_start + 0x400 + 48 + 0x3000)), 170u);   // 13: (210 + 130) / 2
    EXPECT_EQ(y_of(entry(list_start + 0x400 + 48 + 0x3000)), static_cast<uint16_t>(-5));
    // 14 and 15 had no record: they meet the blank record and the records after it
    EXPECT_EQ(x_of(entry(list_start + 0x400 + 80 + 0x3000)), 220u);
    EXPECT_EQ(read32(o + ol::smoothing_record), first_records + 16 * 5);
}

TEST_F(road_rows_test, a_full_list_stops_the_repeats_and_writes_nothing_at_its_limit)
{
    for (uint32_t r = 0; r < 16; ++r)
        projection(r, 0x1000, 0, 0);
    row(10, 0, 0, 0, 0, 1, 5);
    camera(10);
    const uint32_t p = position();
    write32(screen + screen_layout::sprite_limit, p + 80);   // room for two repeats and their links
    for (uint32_t a = p + 80; a < p + 160; a += 2)
        write16(sprite_list_at(a), 0xEEEE);
    draw();
    EXPECT_EQ(linked(), 2u);
    for (uint32_t a = p + 80; a < p + 160; a += 2)
        EXPECT_EQ(sprite_word(a), 0xEEEEu) << std::hex << a;
    EXPECT_EQ(position(), p + 80);
    EXPECT_EQ(read32(screen + screen_layout::smoothing_position), ring() + 16 * 6);   // the records still go on
    EXPECT_NE(read8(o + ol::flags), 0u);
}

TEST_F(road_rows_test, a_pair_draws_both_sides_without_lateral_bounds)
{
    row(10, 0x40, 1, 600, 0, 1, 1);
    half_width(10, 0);
    camera(10);
    projection(0, 0x1000, 20, 30, 11);
    const uint32_t p = position();
    draw_pair();
    const words first = entry(p + 16), second = entry(p + 32);
    EXPECT_EQ(first[0], 0x41u);
    EXPECT_EQ(x_of(first), 620u);      // past 480: pairs have no bounds
    EXPECT_EQ(second[0], 0x41u ^ 0x43);
    EXPECT_EQ(x_of(second), static_cast<uint16_t>(20 - 600));
    EXPECT_EQ(y_of(second), 30u);
    EXPECT_EQ(second[2], first[2]);
    EXPECT_EQ(sprite_word(p + 48), 0u);  // the link entry after both
    EXPECT_EQ(head(11), 0x8000 | ((p + 16) >> 4 & 0xFFFF));
    EXPECT_EQ(tail(11), (p + 48) & 0xFFFF);
    EXPECT_EQ(linked(), 2u);
    EXPECT_EQ(position(), p + 64);
    EXPECT_EQ(read16s(record(0) + sm::x), 620);
    EXPECT_EQ(read16s(record(0) + sm::mirrored_x), 20 - 600);

    // the next step averages each side against its own x
    projection(0, 0x1000, 40, 30, 11);
    write32(screen + screen_layout::sprite_position, p + 0x400);
    draw_pair();
    EXPECT_EQ(x_of(entry(p + 0x400 + 16 + 0x3000)), 630u);
    EXPECT_EQ(x_of(entry(p + 0x400 + 32 + 0x3000)), static_cast<uint16_t>(30 - 600));
}

TEST_F(road_rows_test, a_pair_needs_room_for_both_entries_and_its_link)
{
    row(10, 0, 0, 0, 0, 1, 2);
    camera(10);
    projection(0, 0x1000, 0, 0);
    projection(1, 0x1000, 0, 0);
    const uint32_t p = position();
    write32(screen + screen_layout::sprite_limit, p + 96);   // one pair: entries at +16, +32, link at +48
    draw_pair();
    EXPECT_EQ(linked(), 2u);
    EXPECT_EQ(position(), p + 64);
}

}  // namespace
