// Hit boxes from the received link records and the player car, the row checks of scenery and
// fork signs (stepping to the box, pairs, a step of 0), traffic, and car-on-car hits.
#include "game/race/hit_checks.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {
namespace hb = hit_box_layout;
namespace hl = hit_boxes_layout;
namespace ho = hit_object_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace sf = screen_fields;

constexpr uint32_t screen_address = 0x208000;
constexpr uint32_t list_address = screen_address + hl::list;
// Works out to 0x200900; its low half, 0x0900, is what a traffic hit is expected to leave in
// hit_what.
constexpr uint32_t row_slot = 0x200400 + 5 * 0x100;
constexpr uint32_t extents_address = 0x122000;
constexpr uint32_t group_record = 0x20FD00;  // seat 2's received record holds the group

uint32_t link_of(uint32_t seat) { return seat_link_records + lr::size * seat; }
uint8_t *box_at(uint32_t i) { return work_ram(list_address + hb::size * i); }

// Model 3's box spans -300..300 along the road and -100..100 across it; model 1's 0..50 and
// 0..10. Every ring segment is 704 wide (half width 352). Screen 1's seat is 0.
struct hit_fixture : race_fixture {
    hit_fixture()
    {
        // A model's entry takes 8 bytes: four signed halfwords for along min, along max, lateral
        // min and lateral max, which are added to a car's position to give its box.
        image.put_halfwords(car_hit_box_sizes_address + 8 * 3, {-300, 300, -100, 100});
        image.put_halfwords(car_hit_box_sizes_address + 8 * 1, {0, 50, 0, 10});
        // With one half width everywhere, an item's lateral position does not depend on its
        // segment. It is the side factor times 352 plus the base, so a factor of 1 with a base of
        // -352 puts the item at 0, the road's centre.
        for (uint32_t k = 0; k < road_ring_layout::count; k++)
            write16(screen + road_ring_layout::screen_offset + road_segment_layout::size * k +
                        road_segment_layout::half_width,
                    352);
        write8(screen + sf::link_seat, 0);
        // The boxes are built from the group found through this pointer, so group() and publish()
        // have to run before player_car_build_hit_boxes().
        write32(screen + race_state_layout::group_copy, group_record);
    }
    // Gives whatever current_object is at the moment, so hit(), kind() and what() speak of the
    // player car only while no row has taken its place.
    static uint8_t *car_object() { return current_object; }
    // Fills the received record from which a seat's box in the list is built. A negative lateral
    // is kept as its low 16 bits, -40 as 0xFFD8, and read back as signed.
    static void publish(uint32_t seat, uint32_t segment, uint32_t distance, int32_t lateral, uint32_t model = 3)
    {
        uint8_t *r = work_ram(link_of(seat));
        write16(r + lr::car_segment, segment);
        write16(r + lr::segment_distance, distance);
        write16(r + lr::lateral, static_cast<uint32_t>(lateral));
        write8(r + lr::car_model, model);
    }
    static void group(std::initializer_list<uint8_t> seats)
    {
        // The list shares seat 2's record with the car fields that publish(2, ...) writes, so a
        // test can use both calls without one undoing the other.
        uint8_t *g = work_ram(group_record);
        write8(g + lr::group_count, static_cast<uint32_t>(seats.size()));
        uint32_t i = 0;
        for (uint8_t s : seats)
            write8(g + lr::group_seats + i++, s);
    }
    static bool hit() { return read8(car_object() + po::flags) & po::hit; }
    static uint8_t kind() { return read8(car_object() + po::hit_kind); }
    static uint16_t what() { return read16(car_object() + po::hit_what); }
};

TEST(hit_boxes, a_box_takes_the_model_sizes_around_the_position)
{
    hit_fixture f;
    // Model 0x83 must give the same box as model 3, so the top bit of the model byte plays no part
    // in choosing the sizes.
    for (uint32_t model : {3u, 0x83u}) {
        SCOPED_TRACE(model);
        write16(box_at(0) + hb::seat, 0x55);
        // The returned address is that of the next box, which lets a caller write boxes one after
        // another.
        EXPECT_EQ(player_car_write_hit_box(70, model, 0x20FD00, list_address, 40, static_cast<uint32_t>(-20)),
                  list_address + hb::size);
        const uint8_t *b = box_at(0);
        EXPECT_EQ(read16(b + hb::seat), 0x55);  // the caller's
        EXPECT_EQ(read32(b + hb::link_record), 0x20FD00u);
        EXPECT_EQ(read16(b + hb::segment), 70);
        // A box covers four segments from the car's own, the end not included: 70 to 73 here. The
        // spans are position plus size: 40 - 300 = -260 and 40 + 300 = 340 along, -20 - 100 = -120
        // and -20 + 100 = 80 across.
        EXPECT_EQ(read16(b + hb::segment_end), 74);
        EXPECT_EQ(read16s(b + hb::distance_min), -260);
        EXPECT_EQ(read16s(b + hb::distance_max), 340);
        EXPECT_EQ(read16s(b + hb::lateral_min), -120);
        EXPECT_EQ(read16s(b + hb::lateral_max), 80);
    }
}

TEST(hit_boxes, one_box_per_group_member_in_group_order_then_the_live_box)
{
    hit_fixture f;
    f.group({2, 0, 5});
    f.publish(2, 100, 10, 30);
    f.publish(0, 98, 20, -40);
    f.publish(5, 97, 30, 50, 1);
    // The live state differs from what seat 0 published (segment 99 against 98, model 1 against
    // 3), so a live box taken from the link record by mistake would show.
    write16(player_car + pc::car_segment_number, 99);
    write8(player_car + pc::car_model, 1);
    write16(player_car + pc::segment_distance, 64);
    write16(player_car + pc::lateral, static_cast<uint32_t>(-7));
    player_car_build_hit_boxes();

    EXPECT_EQ(read32(screen + hl::count), 3u);
    // Seat 0, the screen's own, is second in the group, so own_box points at the second box rather
    // than the first.
    EXPECT_EQ(read32(screen + hl::own_box), list_address + hb::size);
    const uint32_t seats[3] = {2, 0, 5}, segments[3] = {100, 98, 97};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(read16(box_at(i) + hb::seat), seats[i]);
        EXPECT_EQ(read32(box_at(i) + hb::link_record), link_of(seats[i]));
        EXPECT_EQ(read16(box_at(i) + hb::segment), segments[i]);
    }
    EXPECT_EQ(read16s(box_at(1) + hb::distance_min), 20 - 300);
    EXPECT_EQ(read16s(box_at(1) + hb::lateral_max), -40 + 100);
    EXPECT_EQ(read16s(box_at(2) + hb::distance_max), 30 + 50);  // model 1

    // The live box: the player car's own state, the last member's record, no seat.
    const uint8_t *live = screen + hl::live_box;
    EXPECT_EQ(read16(live + hb::seat), 0);
    EXPECT_EQ(read32(live + hb::link_record), link_of(5));
    EXPECT_EQ(read16(live + hb::segment), 99);
    EXPECT_EQ(read16s(live + hb::distance_min), 64);
    EXPECT_EQ(read16s(live + hb::distance_max), 64 + 50);
    EXPECT_EQ(read16s(live + hb::lateral_min), -7);
    EXPECT_EQ(read16s(live + hb::lateral_max), 3);
}

TEST(hit_boxes, a_demo_screen_has_its_own_box_only_and_tests_no_car_hits)
{
    hit_fixture f;
    write8(screen + sf::flags_91, sf::attract_or_demo);
    write8(screen + sf::link_seat, 1);
    // Both cars share a segment and would collide in a race. On a demo screen the group is
    // ignored: seat 1, the own seat, gets the single box and the check finds no hit.
    f.group({0, 1});
    f.publish(1, 50, 0, 0);
    f.publish(0, 50, 0, 0);  // right on top of it
    player_car_build_hit_boxes();
    EXPECT_EQ(read32(screen + hl::count), 1u);
    EXPECT_EQ(read32(screen + hl::own_box), list_address);
    EXPECT_EQ(read16(box_at(0) + hb::seat), 1);
    EXPECT_EQ(read32(box_at(0) + hb::link_record), link_of(1));
    player_car_check_car_hits();
    EXPECT_FALSE(f.hit());
}

TEST(hit_boxes, a_group_count_above_eight_writes_eight_boxes_and_keeps_the_live_box)
{
    hit_fixture f;
    uint8_t *g = work_ram(group_record);
    // The count byte claims nine seats where the list holds eight. If it were followed, the 0xEE
    // after the seats would be taken for a ninth seat.
    write8(g + lr::group_count, 9);
    for (uint32_t i = 0; i < 8; i++)
        write8(g + lr::group_seats + i, 7 - i);
    write8(g + lr::group_seats + 8, 0xEE);  // the byte after the seats
    f.publish(0, 300, 0, 0);
    write16(player_car + pc::car_segment_number, 1234);
    write8(player_car + pc::car_model, 3);
    player_car_build_hit_boxes();
    EXPECT_EQ(read32(screen + hl::count), 8u);
    EXPECT_EQ(read16(box_at(7) + hb::seat), 0);
    // Seats are listed from 7 down to 0, so the own seat 0 falls in the last allowed box and has
    // to be found there.
    EXPECT_EQ(read32(screen + hl::own_box), list_address + 7 * hb::size);
    // Still reads the player car's 1234 because no ninth box has been written over the live one.
    EXPECT_EQ(read16(screen + hl::live_box + hb::segment), 1234);
}

// Car-on-car: the own car at segment 50, distance 0, lateral 0; the other (seat 3) placed by
// the case. Boxes of model 3 span 600 along the road, so at 3 and 4 segments apart (384 and 512
// units) the along spans still overlap: only the segment test tells them apart.
struct car_case {
    int32_t segments_ahead;
    int32_t lateral;
    bool hits;
};
// Across the road the own box spans -100..100. At lateral 199 the other spans 99..299 and overlaps
// by one unit; at 200 it spans 100..300 and only touches, which is no hit. The negative cases
// mirror this.
constexpr car_case car_cases[] = {
    {3, 0, true},    {-3, 0, true},  {0, 0, true},     {4, 0, false}, {-4, 0, false},
    {3, 199, true},  {3, 200, false},  // lateral spans that only touch
    {-2, -199, true}, {-2, -200, false},
};

TEST(car_hits, boxes_fewer_than_four_segments_apart_with_overlapping_spans_hit)
{
    for (const car_case &c : car_cases) {
        SCOPED_TRACE(testing::Message() << c.segments_ahead << " " << c.lateral);
        hit_fixture f;
        f.group({0, 3});
        f.publish(0, 50, 0, 0);
        f.publish(3, static_cast<uint32_t>(50 + c.segments_ahead), 0, c.lateral);
        player_car_build_hit_boxes();
        player_car_check_car_hits();
        EXPECT_EQ(f.hit(), c.hits);
        if (c.hits) {
            EXPECT_EQ(f.kind(), po::hit_car);
            // For a car hit, hit_what holds the other car's seat number.
            EXPECT_EQ(f.what(), 3);
        }
    }
}

TEST(car_hits, along_the_road_the_spans_must_overlap_strictly)
{
    // Model 1 spans 0..50 along the road: in one segment, distances 50 apart only touch.
    struct along_case {
        uint32_t own_distance, other_distance;
        bool hits;
    };
    // With the own car at 0 and the other at 49, the spans 0..50 and 49..99 share one unit. At 50
    // the other spans 50..100 and the ends only meet. The swapped cases show that it makes no
    // difference which car is ahead. Lateral spans are equal, so the distance alone decides.
    for (const along_case c : {along_case{0, 49, true}, {0, 50, false}, {50, 0, false}, {49, 0, true}}) {
        hit_fixture f;
        f.group({0, 3});
        f.publish(0, 50, c.own_distance, 0, 1);
        f.publish(3, 50, c.other_distance, 0, 1);
        player_car_build_hit_boxes();
        player_car_check_car_hits();
        EXPECT_EQ(f.hit(), c.hits) << c.own_distance << " " << c.other_distance;
    }
}

TEST(car_hits, a_crashing_car_is_passed_through_and_a_crashing_player_car_hits_nothing)
{
    hit_fixture f;
    f.group({0, 3, 4});
    f.publish(0, 50, 0, 0);
    f.publish(3, 51, 0, 0);
    f.publish(4, 52, 0, 0);
    // The flag is read from the other car's link record. Seat 3 is skipped, not treated as the end
    // of the search, so seat 4 behind it is still found.
    write16(work_ram(link_of(3)) + lr::object_flags, po::unhittable | 1);
    player_car_build_hit_boxes();
    player_car_check_car_hits();
    EXPECT_TRUE(f.hit());
    EXPECT_EQ(f.what(), 4);

    // Writing the whole flag byte also drops the hit mark left by the first check. Seat 3 is made
    // hittable again and hit_what is zeroed, so the player car's own flag is the one thing that
    // can prevent a hit now.
    write8(f.car_object() + po::flags, 1 | po::unhittable);
    write16(work_ram(link_of(3)) + lr::object_flags, 1);
    write16(f.car_object() + po::hit_what, 0);
    player_car_check_car_hits();
    EXPECT_EQ(f.what(), 0);
    EXPECT_FALSE(f.hit());
}

TEST(car_hits, the_last_hit_found_wins)
{
    hit_fixture f;
    // Both other cars overlap the own box, one segment ahead and one behind. Seat 3 comes later in
    // the group and overwrites seat 6, so list order decides, not distance. The own box between
    // them is passed over.
    f.group({6, 0, 3});
    f.publish(0, 50, 0, 0);
    f.publish(6, 51, 0, 0);
    f.publish(3, 49, 0, 0);
    player_car_build_hit_boxes();
    player_car_check_car_hits();
    EXPECT_EQ(f.what(), 3);
}

// A row of items; the own box (model 3, own seat 0) at segment 20, distance 0, lateral L.
struct row_fixture : hit_fixture {
    uint8_t *row = work_ram(row_slot);
    // Builds the own box once, so a test has only extents and items left to set. A box lateral of
    // L gives a box across from L - 100 to L + 100, over segments 20 to 23.
    row_fixture(int32_t box_lateral = 0)
    {
        group({0});
        publish(0, 20, 0, box_lateral);
        player_car_build_hit_boxes();
        write32(row + ho::extents, extents_address);
    }
    // The row runs from first up to but not including after, so 20 and 21 describe a single item.
    // A side factor of 0 leaves the base alone as the lateral position.
    void items(uint32_t first, uint32_t after, uint32_t step, int32_t side, int32_t base, uint32_t offset = 0)
    {
        write16(row + ho::first_item, first);
        write16(row + ho::after_last_item, after);
        write8(row + ho::step, step);
        write8(row + ho::side_factor, static_cast<uint32_t>(side));
        write16(row + ho::lateral_base, static_cast<uint32_t>(base));
        write16(row + ho::along_offset, offset);
    }
    // Stores along min, along max, lateral min and lateral max in the image at the address the
    // row's extents field was given, so the change takes effect without touching the row.
    void extents(int32_t along_min, int32_t along_max, int32_t lateral_min, int32_t lateral_max)
    {
        image.put_halfwords(extents_address, {along_min, along_max, lateral_min, lateral_max});
    }
    // Runs a check with the row as the current object; the player car object stays reachable
    // through the player car record.
    template <typename check>
    void run(check c)
    {
        uint8_t *car = current_object;
        current_object = row;
        c();
        // Put back before returning, because the tests ask hit(), kind() and what() about the car
        // right after a run.
        current_object = car;
    }
};

TEST(row_checks, items_before_the_box_are_stepped_over_by_whole_steps)
{
    // An item spans 200..400 units on from its segment; the box -300..300. Stepping by 3 from
    // 12 gives 21 (328..528): no hit, though the item at 18 (-56..144) would reach in. Stepping
    // by 2 gives 20 (200..400), which hits.
    struct step_case {
        uint32_t first, step;
        bool hits;
    };
    // From 13 by 4 the items are 17 and then 21, which spans 328..528 and misses. From 16 by 4 the
    // next is 20, at 200..400, which reaches the box.
    for (const step_case c : {step_case{12, 3, false}, {12, 2, true}, {13, 4, false}, {16, 4, true}}) {
        SCOPED_TRACE(testing::Message() << c.first << " by " << c.step);
        row_fixture f;
        f.extents(200, 400, -50, 50);
        f.items(c.first, 40, c.step, 1, -352);
        int32_t value = 0x1234;
        uint32_t box = 0;
        f.run([&] { road_row_crash_check(&value, &box); });
        EXPECT_EQ(f.hit(), c.hits);
        // The box address comes back as the one just past the own box, whether or not there was a
        // hit.
        EXPECT_EQ(box, list_address + hb::size);
    }
}

TEST(row_checks, a_scenery_hit_marks_the_car_and_keeps_half_the_overlap_terms)
{
    row_fixture f(-30);
    f.extents(-100, 250, -50, 60);
    // Both car and item are at segment 20, so no segment distance enters the sums. The box across
    // is -30 - 100 = -130 to 70, and the item's lateral is 352 - 352 + 40 = 40.
    f.items(20, 21, 1, 1, -352 + 40, 16);  // one item at segment 20, J = 40
    int32_t value = 0;
    uint32_t box = 0;
    f.run([&] { road_row_crash_check(&value, &box); });
    ASSERT_TRUE(f.hit());
    EXPECT_EQ(f.kind(), po::hit_scenery);
    // along: 16 + 250 - (-300); across: 40 + 60 - (-130)
    EXPECT_EQ(read16s(player_car + pc::scenery_hit_y), 566 >> 1);
    EXPECT_EQ(read16s(player_car + pc::scenery_hit_x), 230 >> 1);
    EXPECT_EQ(value, 566);
}

TEST(row_checks, a_fork_sign_hit_has_kind_three)
{
    row_fixture f;
    f.extents(0, 10, -10, 10);
    // At segment 21 the sign is 128 units on, spanning 128..138 along and -10..10 across, well
    // inside the box. The kind is what sets this apart from a scenery hit.
    f.items(21, 22, 1, 0, 0);
    int32_t value = 0;
    uint32_t box = 0;
    f.run([&] { fork_sign_hit_check(&value, &box); });
    EXPECT_TRUE(f.hit());
    EXPECT_EQ(f.kind(), po::hit_fork_sign);
}

TEST(row_checks, rows_that_only_touch_the_box_segments_are_not_tested)
{
    // The box spans segments [20, 24).
    struct span_case {
        uint32_t first, after;
        bool hits;
    };
    // The row's end is exclusive, so 10..20 stops at item 19, and 24 is the first segment past the
    // box. With extents of 2000 units either way, item 24 would overlap by distance; the segment
    // test alone rules it out.
    for (const span_case c : {span_case{10, 20, false}, {24, 30, false}, {10, 21, true}, {23, 30, true}}) {
        SCOPED_TRACE(testing::Message() << c.first << ".." << c.after);
        row_fixture f;
        f.extents(-2000, 2000, -50, 50);  // an item anywhere near reaches the box
        f.items(c.first, c.after, 1, 1, -352);
        int32_t value = 0;
        uint32_t box = 0;
        f.run([&] { road_row_crash_check(&value, &box); });
        EXPECT_EQ(f.hit(), c.hits);
    }
}

TEST(row_checks, a_row_step_of_zero_tests_the_first_item_only)
{
    // Its first item at 16 reaches 88 units into the box (-512 + 600): tested once, and the
    // check ends.
    int32_t value = 0;
    uint32_t box = 0;
    {
        row_fixture f;
        f.extents(0, 600, -50, 50);
        // Adding 0 would never bring item 16 up to segment 20, so the check must not try to step
        // there. It tests this item where it stands, four segments or 512 units behind the box's
        // own segment.
        f.items(16, 40, 0, 1, -352);
        f.run([&] { road_row_crash_check(&value, &box); });
        EXPECT_TRUE(f.hit());
    }
    row_fixture g;
    g.extents(0, 100, -50, 50);  // the item at 16 falls short; nothing further is tried
    g.items(16, 40, 0, 1, -352);
    value = 0x77;
    g.run([&] { road_row_crash_check(&value, &box); });
    EXPECT_FALSE(g.hit());
    // The item ends at -412, short of the box's start at -300, which gives -112. The value is
    // written on a miss too, replacing the 0x77.
    EXPECT_EQ(value, -512 + 100 + 300);
}

TEST(row_checks, pairs_test_each_item_mirrored_about_the_road_centre)
{
    // J = 200, extents across -10..90: the item spans 190..290, mirrored -290..-190, and the
    // unflipped mirror -210..-110. The box (lateral -50) spans -150..50.
    int32_t value = 0;
    uint32_t box = 0;
    {
        // The two checks expected to miss run first, so hit() still reads false until the
        // unflipped one finds the span -210..-110 reaching into -150..50. The term across is 40,
        // kept as 20.
        row_fixture f(-50);
        f.extents(-10, 10, -10, 90);
        f.items(20, 21, 1, 1, 200 - 352);
        f.run([&] { road_row_crash_check(&value, &box); });
        EXPECT_FALSE(f.hit());
        f.run([&] { road_row_pair_crash_check(&value, &box); });
        EXPECT_FALSE(f.hit());
        f.run([&] { road_row_pair_crash_check_unflipped(&value, &box); });
        ASSERT_TRUE(f.hit());
        EXPECT_EQ(f.kind(), po::hit_scenery);
        EXPECT_EQ(read16s(player_car + pc::scenery_hit_x), (-110 + 150) >> 1);
    }
    // The item itself at 190..290 is far from this box, so the plain check misses. The mirrored
    // span -290..-190 lies inside it, giving a term of 160, kept as 80.
    row_fixture g(-250);  // the box at -350..-150 meets the mirrored item
    g.extents(-10, 10, -10, 90);
    g.items(20, 21, 1, 1, 200 - 352);
    g.run([&] { road_row_crash_check(&value, &box); });
    EXPECT_FALSE(g.hit());
    g.run([&] { road_row_pair_crash_check(&value, &box); });
    ASSERT_TRUE(g.hit());
    EXPECT_EQ(read16s(player_car + pc::scenery_hit_x), (-190 + 350) >> 1);
}

TEST(row_checks, a_car_that_cannot_be_hit_is_passed_through)
{
    row_fixture f;
    f.extents(-2000, 2000, -50, 50);
    f.items(20, 21, 1, 1, -352);
    write8(f.car_object() + po::flags, 1 | po::unhittable);
    // Unlike an ordinary miss, a car that cannot be hit ends the check before either output is
    // written, so both starting values must survive.
    int32_t value = 0x1234;
    uint32_t box = 0x5678;
    f.run([&] { road_row_crash_check(&value, &box); });
    f.run([&] { road_row_pair_crash_check(&value, &box); });
    EXPECT_FALSE(f.hit());
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(box, 0x5678u);
}

TEST(traffic_checks, a_traffic_car_over_the_box_marks_a_traffic_hit)
{
    struct traffic_case {
        uint32_t segment;
        uint32_t offset;
        int32_t side, base;
        bool hits;
    };
    // Extents -40..40 along, -60..60 across; the box spans -300..300 and -100..100.
    const traffic_case cases[] = {
        {22, 0, 0, 0, true},      // 256 units on
        {22, 100, 0, 0, false},   // 356 - 40 = 316: beyond the box
        {18, 0, 0, 0, true},      // 256 back
        {20, 0, 1, -352 + 159, true},
        {20, 0, 1, -352 + 160, false},  // spans that only touch
        {20, 0, -1, 352 - 159, true},
    };
    for (const traffic_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.segment << " " << c.offset << " " << c.base);
        row_fixture f;
        f.extents(-40, 40, -60, 60);
        // The row's memory serves as a traffic object here: it stands at one segment instead of a
        // range of items and uses the extents pointer set by row_fixture.
        uint8_t *t = f.row;
        write16(t + ho::segment, c.segment);
        write16(t + ho::along_offset, c.offset);
        write8(t + ho::side_factor, static_cast<uint32_t>(c.side));
        write16(t + ho::lateral_base, static_cast<uint32_t>(c.base));
        // Starts at 9, which is neither answer, so a 0 or 1 must have come from the check.
        uint32_t result = 9;
        f.run([&] { result = traffic_hit_check(); });
        EXPECT_EQ(result, c.hits ? 1u : 0u);
        EXPECT_EQ(f.hit(), c.hits);
        if (c.hits) {
            EXPECT_EQ(f.kind(), po::hit_traffic);
            // For traffic, hit_what names the object by the low 16 bits of its address, 0x0900
            // here, rather than by a seat.
            EXPECT_EQ(f.what(), row_slot & 0xFFFF);
        }
    }
}

TEST(traffic_checks, a_car_that_cannot_be_hit_meets_no_traffic)
{
    row_fixture f;
    f.extents(-40, 40, -60, 60);
    write16(f.row + ho::segment, 20);
    write8(f.car_object() + po::flags, 1 | po::unhittable);
    uint32_t result = 9;
    f.run([&] { result = traffic_hit_check(); });
    // The return value has to agree with the car's mark: 0 goes with no hit, also when the car's
    // own flag is the reason.
    EXPECT_EQ(result, 0u);
    EXPECT_FALSE(f.hit());
}
}  // namespace
