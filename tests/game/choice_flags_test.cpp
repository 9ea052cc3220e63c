// The entries of the race group on the car select screen: the LCD's digits and the choice flags
// over the cars the other players took, for a full group of eight.
#include <gtest/gtest.h>

#include "car_select_fixture.h"

namespace {
namespace cs = car_select_layout;
namespace ol = object_layout;
namespace pp = car_select_piece_layout;
namespace en = car_select_entries_layout;
namespace cf = choice_flag_layout;
namespace lr = link_record_layout;

// The race group runs here under a car select that stands still, with the own player in seat 3. A
// test writes the other players' choices, starts the entries object and steps it; the entries then
// fill the LCD and start the flags. These are found again through their parent addresses: a flag
// of handler 62 stands over the car, flags of handler 64 stack above it, and a number of handler
// 66 belongs to each flag.
struct choice_flags : car_select_fixture {
    uint8_t *parent = nullptr;
    uint8_t *entries = nullptr;

    void SetUp() override
    {
        car_select_fixture::SetUp();
        parent = start_object();
        write32(parent + ol::handler, 69);   // the car select, standing still
        group({0, 1, 2, 3, 4, 5, 6, 7});
    }
    void start_entries()
    {
        entries = start_object();
        write32(entries + ol::handler, 60);
        write32(entries + pp::parent, work_ram_address(parent));
    }
    // The record holds the model plus one: car 5 is stored as 6, which keeps car 0 apart from a
    // record left at zero.
    static void chooses(uint32_t seat, uint32_t model) { write8(received(seat) + lr::chosen_car, model + 1); }
    uint32_t flagged() const { return read32(entries + en::flagged); }
    // The flags over car m, from the bottom up.
    std::vector<uint8_t *> flags_over(uint32_t m) const
    {
        std::vector<uint8_t *> stack;
        uint8_t *f = work_ram(read32(entries + en::car_flags + 4 * m));
        if (read32(entries + en::car_flags + 4 * m) == 0)
            return stack;
        stack.push_back(f);
        // Each round looks for the stacked flag whose parent is the current flag and moves up to
        // it. The walk ends at the flag that is no other flag's parent, the top one.
        for (uint8_t *above = nullptr;; f = above) {
            above = nullptr;
            for (uint8_t *s : objects_of(64))
                if (read32(s + pp::parent) == work_ram_address(f))
                    above = s;
            if (!above)
                return stack;
            stack.push_back(above);
        }
    }
    static uint8_t *number_on(const uint8_t *flag)
    {
        for (uint8_t *n : objects_of(66))
            if (read32(n + pp::parent) == work_ram_address(flag))
                return n;
        return nullptr;
    }
};

TEST_F(choice_flags, while_a_scrolling_text_runs_nothing_is_written_to_the_lcd_and_no_flag_appears)
{
    // Neither the label nor the digits contain this letter, so even a single write to the LCD
    // would show.
    for (uint32_t c = 0; c < 16; ++c)
        write8(screen + screen_lcd::shadow + c, 'x');
    write32(screen + screen_lcd::text, 0x123456);
    chooses(0, 5);
    start_entries();
    for (int k = 0; k < 10; ++k)
        step();
    EXPECT_EQ(lcd(), std::string(16, 'x'));
    EXPECT_TRUE(objects_of(62).empty());
    EXPECT_EQ(read8(entries + 0x0C), 1);
}

TEST_F(choice_flags, once_the_lcd_is_free_it_shows_the_label_and_every_players_digit)
{
    for (uint32_t c = 0; c < 16; ++c)
        write8(screen + screen_lcd::shadow + c, ' ');
    write32(screen + screen_lcd::text, 0x123456);
    start_entries();
    step();
    step();
    write32(screen + screen_lcd::text, 0);
    step();
    // columns 8-15 by entry number: the others' digits, the own one still "_"
    EXPECT_EQ(lcd(), std::string("  PLAYER123_5678"));
    EXPECT_EQ(read8(entries + en::own_entry), 3);
}

TEST_F(choice_flags, the_own_digit_alternates_with_its_underscore_every_8_steps)
{
    start_entries();
    step();
    step();   // listed
    std::string own;
    for (int k = 1; k <= 24; ++k) {
        step();
        // Column 8 + 3 belongs to the own entry. One sample a step gives underscores for samples 1
        // to 6, the digit for 7 to 14, the underscore again for 15 to 22 and the digit from 23.
        own.push_back(static_cast<char>(read8(screen + screen_lcd::shadow + 8 + 3)));
    }
    // 7 steps after the listing, then every 8
    EXPECT_EQ(own, std::string("______44444444________44"));
}

TEST_F(choice_flags, a_seat_of_the_link_outside_the_group_shows_its_underscore_only)
{
    // Seat 5 puts its 6 in column 5 of the digit part. Column 3, the own one, is an underscore
    // because two steps are too few for its first change.
    group({3, 5});
    start_entries();
    step();
    step();
    EXPECT_EQ(lcd().substr(8), std::string("_____6__"));
}

TEST_F(choice_flags, a_car_taken_by_three_others_carries_three_flags_20_pixels_apart_each_with_its_number)
{
    chooses(0, 5);
    chooses(1, 5);
    chooses(2, 5);
    chooses(3, 5);   // the own seat: never a flag
    chooses(4, 2);
    chooses(7, 7);
    // The eight cars stand 512 apart on a full turn of 4096, so this angle brings car 5 to the
    // front.
    write16(parent + cs::angle, 5 * 512);
    start_entries();
    step();
    step();   // the flags start and set up
    // One bit for each flagged seat: 0x97 is bits 0, 1, 2, 4 and 7, without bit 3 of the own seat.
    EXPECT_EQ(flagged(), 0x97u);
    step();
    const auto stack = flags_over(5);
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_EQ(read32(stack[0] + ol::handler), 62u);
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read8(stack[k] + cf::seat), k);
        EXPECT_EQ(read8(stack[k] + cf::model), 5);
        EXPECT_EQ(read16(stack[k] + ol::palette), flag_palette(5));
        EXPECT_EQ(read16(stack[k] + ol::depth_layer), 238);
        // the car in front: the flag at distance 256, full scale, 68 up
        EXPECT_EQ(x_of(stack[k]), 160 + 3 * static_cast<int>(k));
        EXPECT_EQ(y_of(stack[k]), 164 - 20 * static_cast<int>(k));
        const uint8_t *n = number_on(stack[k]);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(read16(n + ol::animation), flag_number(k));
        EXPECT_EQ(read16(n + ol::palette), 39);
        EXPECT_EQ(read16(n + ol::depth_layer), 239);
        EXPECT_EQ(x_of(n), x_of(stack[k]) + 19);
        EXPECT_EQ(y_of(n), y_of(stack[k]) - 16);
    }
    // the first flag's top is the last flag stacked
    EXPECT_EQ(read32(stack[0] + cf::top), work_ram_address(stack[2]));
    EXPECT_EQ(flags_over(2).size(), 1u);
    EXPECT_EQ(flags_over(7).size(), 1u);
    EXPECT_TRUE(flags_over(3).empty());
    // Cars 5, 2 and 7 have one bottom flag each and car 5 has two more above its own; five flags
    // with five numbers make the 10 linked below.
    EXPECT_EQ(objects_of(62).size(), 3u);
    EXPECT_EQ(objects_of(64).size(), 2u);
    EXPECT_EQ(objects_of(66).size(), 5u);
    EXPECT_EQ(linked(), 10);
}

TEST_F(choice_flags, a_player_who_chooses_later_gets_a_flag_then_and_only_once)
{
    start_entries();
    step();
    step();
    EXPECT_EQ(flagged(), 0u);
    chooses(6, 1);
    step();
    EXPECT_EQ(flagged(), 1u << 6);
    step();
    step();
    EXPECT_EQ(objects_of(62).size(), 1u);
    EXPECT_EQ(objects_of(64).size(), 0u);
}

TEST_F(choice_flags, the_flags_turn_with_the_turntable)
{
    chooses(0, 1);
    write16(parent + cs::angle, 0);
    start_entries();
    step();
    step();
    step();
    const uint8_t *f = flags_over(1).at(0);
    // a quarter of a car round: a = 512, x 226, depth 256 - 320 cos a / 16384 = 576 - 227 = 349
    EXPECT_EQ(read16(f + cf::angle), 512);
    // Depth 256 is full scale, so at depth 349 the offsets shrink by 256 / 349, which is about
    // 3004 / 4096.
    EXPECT_EQ(x_of(f), 160 + 166);   // 226 x 3004 / 4096, rounded
    EXPECT_EQ(y_of(f), 96 + 50);     // 68 x 3004 / 4096, rounded
    // Turning by 512 brings car 1 to the front, where the sideways offset is 0; the same flag
    // object moves there.
    write16(parent + cs::angle, 512);
    step();
    EXPECT_EQ(x_of(f), 160);
}

TEST_F(choice_flags, the_flags_and_their_numbers_blink_together_by_the_shared_table)
{
    chooses(0, 5);
    chooses(1, 5);
    write16(parent + cs::angle, 5 * 512);
    start_entries();
    for (unsigned step_count = 1; step_count <= 40; ++step_count) {
        step();
        const uint32_t counter = read16(entries + en::counter);
        EXPECT_EQ(counter, step_count);
        // Each table entry lasts two counts, so counts 12 to 15 and 28 to 31 are hidden and the
        // flags return at 16 and 32.
        const bool shown = ((counter >> 1) & 7) < 6;   // the table: 6 on, 2 off, twice
        // The flags and their numbers take the first steps to start and set up, so they are
        // compared from step 4 on.
        if (step_count > 3) {
            EXPECT_EQ(linked(), shown ? 4 : 0) << step_count;
            for (const uint8_t *f : flags_over(5))
                EXPECT_EQ(placed(f), shown) << step_count;
        }
    }
}

TEST_F(choice_flags, a_seat_of_8_or_more_in_the_group_and_a_car_above_7_are_left_out)
{
    // Seats 8 and 200 stand before 5 and 6, so the list has to go on past a seat it leaves out.
    group({3, 8, 200, 5, 6});
    chooses(5, 8);   // a choice of 9: no car of the turntable
    chooses(6, 2);
    start_entries();
    step();
    step();
    step();
    EXPECT_EQ(flagged(), 1u << 6);
    EXPECT_EQ(objects_of(62).size(), 1u);
    // The choice of 9 means car 8, one past the last of these eight slots, so the slot of car 2
    // alone may be filled.
    for (uint32_t m = 0; m < 8; ++m)
        EXPECT_EQ(read32(entries + en::car_flags + 4 * m) != 0, m == 2) << m;
    // seat 5 still shows its digit
    EXPECT_EQ(lcd().substr(8), std::string("_____67_"));
}
}  // namespace
