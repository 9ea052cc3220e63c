// The HUD meters: the time text, the speedometer with its statistics, the rev meter, the gear
// indicator with its gear changes, grinds and shift-up hint, the place count and number, the
// lap timer with its splits, and the stage indicator.
#include "game/engine/screen_record.h"
#include "game/operator/lcd.h"
#include "game/race/hud_meters.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "hud_fixture.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace lcd = screen_lcd;

constexpr uint32_t text_address = 0x20F000;

// Minutes count 6000 and seconds 100: 12345 = 2 * 6000 + 3 * 100 + 45 gives 2'03"45. The minute is
// one character, '0' plus the count, so 65535 = 10 * 6000 + 55 * 100 + 35 begins with the colon,
// ten characters after '0'.
TEST(time_text, a_time_in_hundredths_as_minutes_seconds_and_hundredths)
{
    struct time_case {
        uint32_t hundredths;
        const char *text;
    };
    // ten minutes and more show the characters after '9': kept, the race time is 16 bits
    const time_case cases[] = {
        {0, "0'00\"00"}, {6000, "1'00\"00"}, {12345, "2'03\"45"}, {5999, "0'59\"99"}, {60000, ":'00\"00"},
        {65535, ":'55\"35"},
    };
    for (const time_case &c : cases) {
        SCOPED_TRACE(c.hundredths);
        // The filler tells written bytes from leftovers: seven characters, a zero at byte 7, and
        // byte 8 must still be 0x55.
        std::memset(work_ram(text_address), 0x55, 9);
        time_to_text(c.hundredths, text_address);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(work_ram(text_address)), 7), c.text);
        EXPECT_EQ(read8(work_ram(text_address + 7)), 0);
        EXPECT_EQ(read8(work_ram(text_address + 8)), 0x55);
    }
    // The last digit is cut off, not rounded: 123456 thousandths become 12345 hundredths, so the
    // text ends in 45 and not 46.
    time_to_text_thousandths(123456, text_address);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(work_ram(text_address))), "2'03\"45");
}

struct hud : hud_fixture {
    // Sets the speed word in the car object that the speedometer reads; 136 of it make one shown
    // unit.
    static void speed_word(uint32_t v) { write16(car_object() + po::speed_copy, v); }
};

TEST_F(hud, the_speedometer_shows_the_speed_from_the_right_without_leading_zeros)
{
    long_animation(18);  // the digits' frames 0-9
    std::memset(screen + lcd::maximum_speed, 0x77, 8);  // the set-up clears the statistics
    uint8_t *o = run_as(speedometer_number);
    speed_word(13600);
    speedometer_update();
    // drawn() hands over the sprites since its last call, so the next check finds two digits and
    // not five; a bare call drops old sprites.
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 3u);
    // Units first, 8 pixels apart going left: 13600 / 136 = 100 puts 0 at 280, 0 at 272 and 1 at
    // 264.
    const int32_t xs[3] = {280, 272, 264};
    const uint32_t digits[3] = {0, 0, 1};
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(s[i].x, xs[i]);
        EXPECT_EQ(s[i].frame, digits[i]);
        EXPECT_EQ(s[i].animation, 18u);
        EXPECT_EQ(s[i].palette, 0x48u);
        EXPECT_EQ(s[i].y, 206);
    }
    EXPECT_EQ(read16(screen + lcd::speed), 100);
    EXPECT_EQ(read16(screen + lcd::maximum_speed), 100);
    EXPECT_EQ(read32(screen + lcd::speed_sum), 100u);
    EXPECT_EQ(read16(screen + lcd::speed_samples), 1);
    EXPECT_EQ(read16(o + ol::depth_layer), 414);

    // The division drops the remainder: 136 * 98 + 135 = 13463 still shows 98. The maximum stays
    // 100 while the sum grows to 100 + 98 and the samples to 2.
    speed_word(136 * 98 + 135);
    speedometer_update();
    s = drawn();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].frame, 8u);
    EXPECT_EQ(s[1].frame, 9u);
    EXPECT_EQ(read16(screen + lcd::speed), 98);
    EXPECT_EQ(read16(screen + lcd::maximum_speed), 100);
    EXPECT_EQ(read32(screen + lcd::speed_sum), 198u);
    EXPECT_EQ(read16(screen + lcd::speed_samples), 2);

    // A car standing still shows a single 0 and adds no sample, so an average from sum and count
    // leaves out the time at rest.
    speed_word(0);
    speedometer_update();
    s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x, 280);
    EXPECT_EQ(s[0].frame, 0u);
    EXPECT_EQ(read16(screen + lcd::speed), 0);
    EXPECT_EQ(read32(screen + lcd::speed_sum), 198u);
    EXPECT_EQ(read16(screen + lcd::speed_samples), 2);

    // under one unit the car shows 0 but still counts a sample
    speed_word(135);
    // Whether a step is sampled goes by the raw speed word, not by the shown number: 135 / 136 is
    // 0 and adds nothing to the sum of 198, yet the sample count goes from 2 to 3.
    speedometer_update();
    s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].frame, 0u);
    EXPECT_EQ(read16(screen + lcd::speed), 0);
    EXPECT_EQ(read16(screen + lcd::maximum_speed), 100);
    EXPECT_EQ(read32(screen + lcd::speed_sum), 198u);
    EXPECT_EQ(read16(screen + lcd::speed_samples), 3);
}

TEST_F(hud, the_rev_meter_shows_the_revs_in_32_frames)
{
    long_animation(6);
    run_as(rev_meter_number);
    // One frame covers 0x800 revs: 0xFFFF / 0x800 = 31, and the change from frame 0 to 1 lies
    // between 0x07FF and 0x0800.
    for (const auto &[revs, frame] : {std::pair<uint32_t, uint32_t>{0xFFFF, 31}, {0x0800, 1}, {0x07FF, 0}}) {
        write16(player_car + pc::revs, revs);
        rev_meter_update();
        const std::vector<sprite> s = drawn();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].frame, frame);
        EXPECT_EQ(s[0].animation, 6u);
        EXPECT_EQ(s[0].palette, 0x44u);
        EXPECT_EQ(s[0].x, 242);
        EXPECT_EQ(s[0].y, 214);
    }
}

// A car with gears 0-2, ratios 0x40, 0x80 and 0xC0, in gear 1.
struct gears : hud {
    static constexpr uint32_t gear_list = 0x170000;
    static constexpr uint32_t indicator_animations = 0x170010;
    uint8_t *indicator = nullptr;
    void SetUp() override
    {
        hud::SetUp();
        image.put_bytes(gear_list, {2, 0x40, 0x80, 0xC0});
        // Entry n is the animation for a car whose highest gear is n, so this car gets 302; the
        // frame is the current gear.
        image.put_halfwords(indicator_animations, {300, 301, 302});
        image.bind("gear_indicator_animations", indicator_animations);
        // The ratios follow a leading byte, so the car record points at gear_list + 1 and indexing
        // with the gear gives the ratio: gear 0 finds 0x40, gear 2 finds 0xC0.
        write32(player_car + pc::gear_speed_limits, gear_list + 1);
        write8(player_car + pc::highest_gear, 2);
        write8(player_car + pc::gear, 1);
        indicator = run_as(gear_indicator_number);
    }
    // Runs one indicator step with the given buttons newly pressed, then clears them so that a
    // press is seen by one step; press(0) is a plain step.
    void press(uint32_t buttons)
    {
        write32(screen + screen_layout::inputs_pressed, buttons);
        step(indicator, gear_indicator_update);
        write32(screen + screen_layout::inputs_pressed, 0);
    }
    static uint32_t gear() { return read8(player_car + pc::gear); }
    static uint32_t grind() { return read8(player_car + pc::grind_timer); }
};

TEST_F(gears, the_indicator_shows_the_gear_with_the_top_gears_animation)
{
    press(0);
    const std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].animation, 302u);
    EXPECT_EQ(s[0].frame, 1u);
    EXPECT_EQ(s[0].palette, 0x45u);
    EXPECT_EQ(s[0].x, 276);
}

// A shift down multiplies the revs by old ratio / new ratio: from 0x80 to 0x40, 0x7FFF becomes
// 0xFFFE and does not grind, 0x8000 becomes 0x10000 and does. A shift up looks at the present revs
// and grinds from 0xF000. The gear changes in both cases.
TEST_F(gears, a_shift_grinds_30_frames_up_above_0xEFFF_revs_and_down_when_the_revs_would_pass_0xFFFE)
{
    // from gear 1: up to ratio 0xC0, down to ratio 0x40, where the revs double
    struct shift_case {
        uint32_t button, revs, gear, limit, grind;
    };
    const shift_case cases[] = {
        {shift_up_button, 0xEFFF, 2, 0xC0, 0},   {shift_up_button, 0xF000, 2, 0xC0, 30},
        {shift_down_button, 0x7FFF, 0, 0x40, 0}, {shift_down_button, 0x8000, 0, 0x40, 30},
    };
    for (const shift_case &c : cases) {
        SCOPED_TRACE(c.revs);
        write8(player_car + pc::gear, 1);
        write8(player_car + pc::grind_timer, 0);
        write16(player_car + pc::revs, c.revs);
        press(c.button);
        EXPECT_EQ(gear(), c.gear);
        EXPECT_EQ(read8(player_car + pc::gear_limit), c.limit);
        EXPECT_EQ(grind(), c.grind);
        EXPECT_EQ(drawn().back().frame, c.gear);
    }
}

// At revs 0xFFFF an accepted shift up would grind, so a grind of 0 shows that a refused press
// starts nothing. Gears count from 0: first is gear 0.
TEST_F(gears, no_shift_past_the_top_or_below_first)
{
    write16(player_car + pc::revs, 0xFFFF);
    write8(player_car + pc::gear, 2);
    press(shift_up_button);
    EXPECT_EQ(gear(), 2u);
    EXPECT_EQ(grind(), 0u);
    write8(player_car + pc::gear, 0);
    press(shift_down_button);
    EXPECT_EQ(gear(), 0u);
    EXPECT_EQ(grind(), 0u);
}

TEST_F(gears, the_grind_counts_down_with_the_grind_noise_on_the_road)
{
    write8(player_car + pc::grind_timer, 2);
    press(0);
    EXPECT_EQ(grind(), 1u);
    EXPECT_EQ(zeb_board.sound_ram[0x718], 1);
    zeb_board.sound_ram[0x718] = 0;
    write8(player_car + pc::off_road, 0xFF);
    press(0);
    EXPECT_EQ(grind(), 0u);
    EXPECT_EQ(zeb_board.sound_ram[0x718], 0);  // off the road: no noise
    press(0);
    EXPECT_EQ(grind(), 0u);
}

TEST_F(gears, the_indicator_freezes_at_the_goal_and_when_the_race_is_over)
{
    press(0);
    drawn();
    for (const uint32_t flag : {pc::goal_reached, pc::race_over}) {
        SCOPED_TRACE(flag);
        // Byte 0x0C is the indicator's state: 1 running, 2 frozen. The first flag's pass leaves it
        // at 2, so it is set back before the second.
        write8(indicator + 0x0C, 1);
        write8(player_car + pc::goal_reached, 0);
        write8(player_car + pc::race_over, 0);
        write8(player_car + pc::gear, 0);
        write8(player_car + pc::grind_timer, 2);
        write8(player_car + flag, 0xFF);
        // the step that finds the flag still counts the grind and takes its shift: 0 -> 1
        press(shift_up_button);
        EXPECT_EQ(gear(), 1u);
        EXPECT_EQ(read8(player_car + pc::gear_limit), 0x80);
        EXPECT_EQ(grind(), 1u);
        EXPECT_EQ(read8(indicator + 0x0C), 2);
        EXPECT_EQ(drawn().back().frame, 1u);
        // from then on nothing: no shift, no grind count, the same frame, even with the flag gone
        write8(player_car + flag, 0);
        press(shift_up_button);
        press(shift_down_button);
        EXPECT_EQ(gear(), 1u);
        EXPECT_EQ(grind(), 1u);
        const std::vector<sprite> s = drawn();
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(s[0].frame, 1u);
        EXPECT_EQ(s[1].frame, 1u);
    }
}

TEST_F(gears, the_shift_up_hint_shows_after_150_steps_at_high_revs_and_again_only_after_a_reset)
{
    write16(player_car + pc::revs, 0xFF00);
    write16(player_car + pc::speed, 0x1000);
    for (uint32_t i = 0; i < 149; i++)
        press(0);
    EXPECT_TRUE(started(shift_up_hint_number).empty());
    press(0);
    std::vector<uint8_t *> hints = started(shift_up_hint_number);
    ASSERT_EQ(hints.size(), 1u);
    uint8_t *hint = hints[0];
    // The hint keeps the gear it began in at 0x09 and the indicator's work RAM address at 0x14. It
    // ends when the current gear differs from the first, and resets the indicator through the
    // second.
    EXPECT_EQ(read8(hint + 0x09), 1);
    EXPECT_EQ(read32(hint + 0x14), work_ram_address(indicator));
    for (uint32_t i = 0; i < 200; i++)
        press(0);
    EXPECT_EQ(started(shift_up_hint_number).size(), 1u);  // one at a time

    // blinking: drawn in steps 1-3, 8-11 of its counter, not 4-7
    drawn();
    std::vector<bool> shown;
    // The hint is visible while bit 2 of its counter is clear: 1-3 and 8-11 are shown, 4-7 and 12
    // are not.
    for (uint32_t i = 0; i < 12; i++) {
        step(hint, shift_up_hint_update);
        shown.push_back(!drawn().empty());
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false, false, false, false, true, true, true, true, false}));

    // lower revs end it and reset the indicator's count
    write16(player_car + pc::revs, 0xFBFF);
    // 0xFC00 still keeps a hint up, 0xFBFF ends it. The ending hint clears the indicator's byte
    // 0x80 and its count at 0x10; from there the next hint again needs the full 150 steps.
    step(hint, shift_up_hint_update);
    EXPECT_FALSE(alive(hint));
    EXPECT_EQ(read8(indicator + 0x80), 0);
    EXPECT_EQ(read16(indicator + 0x10), 0);
    write16(player_car + pc::revs, 0xFF00);
    for (uint32_t i = 0; i < 149; i++)
        press(0);
    hints = started(shift_up_hint_number);
    EXPECT_TRUE(hints.empty());
    press(0);
    EXPECT_EQ(started(shift_up_hint_number).size(), 1u);
}

TEST_F(gears, the_hint_counts_only_below_the_top_gear_at_speed)
{
    write16(player_car + pc::revs, 0xFF00);
    write16(player_car + pc::speed, 0);
    // 160 steps are more than the 150 a hint needs, so an empty list means the count was held
    // back, first by the zero speed, then by the top gear.
    for (uint32_t i = 0; i < 160; i++)
        press(0);
    EXPECT_TRUE(started(shift_up_hint_number).empty());
    EXPECT_EQ(read16(indicator + 0x10), 0);
    write16(player_car + pc::speed, 0x1000);
    write8(player_car + pc::gear, 2);
    for (uint32_t i = 0; i < 160; i++)
        press(0);
    EXPECT_TRUE(started(shift_up_hint_number).empty());
}

TEST_F(hud, the_hint_ends_when_the_gear_changes)
{
    uint8_t *parent = run_as(gear_indicator_number);
    write8(parent + 0x80, 0xFF);
    write16(parent + 0x10, 170);
    // The hint is made after its parent so that the direct update calls below work on the hint and
    // not on the indicator.
    uint8_t *hint = run_as(shift_up_hint_number);
    write32(hint + 0x14, work_ram_address(parent));
    write8(hint + 0x09, 1);
    write8(player_car + pc::gear, 1);
    write16(player_car + pc::revs, 0xFC00);
    shift_up_hint_update();
    EXPECT_TRUE(alive(hint));
    write8(player_car + pc::gear, 2);
    shift_up_hint_update();
    EXPECT_FALSE(alive(hint));
    EXPECT_EQ(read8(parent + 0x80), 0);
    EXPECT_EQ(read16(parent + 0x10), 0);
}

TEST_F(hud, racing_alone_shows_no_place_count_or_number)
{
    uint8_t *count = run_as(place_count_number);
    place_count_update();
    EXPECT_FALSE(alive(count));
    EXPECT_TRUE(started(place_number_number).empty());
    EXPECT_TRUE(drawn().empty());
}

TEST_F(hud, the_place_count_shows_the_cars_and_starts_the_place_number)
{
    // The list gives the seats in order of place. Seat 0 stands second, so its place is 1 counted
    // from 0; three cars give count frame 2, and place 1 gives number frame 1.
    group({3, 0, 5});
    uint8_t *count = run_as(place_count_number);
    place_count_update();
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].frame, 2u);
    EXPECT_EQ(s[0].animation, 5u);
    EXPECT_EQ(s[0].x, 42);
    EXPECT_EQ(read16(count + ol::depth_layer), 413);
    std::vector<uint8_t *> numbers = started(place_number_number);
    ASSERT_EQ(numbers.size(), 1u);
    uint8_t *number = numbers[0];
    EXPECT_EQ(read8(number + 0x09), 1);
    step(number, place_number_update);
    s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].animation, 4u);
    EXPECT_EQ(s[0].frame, 1u);
    EXPECT_EQ(s[0].palette, 0x42u);
    EXPECT_EQ(s[0].x, 28);

    group({0, 3, 5});  // this seat moves up to first
    // The count object watches the order and drives the number: it writes the new place to byte
    // 0x09 and state 2 to 0x0C, which makes the number show the change large and blinking.
    step(count, place_count_update);
    EXPECT_EQ(read8(number + 0x09), 0);
    EXPECT_EQ(read8(number + 0x0C), 2);
}

TEST_F(hud, a_new_place_shows_large_blinks_then_shrinks_back)
{
    uint8_t *number = run_as(place_number_number);
    write8(number + 0x09, 0);
    place_number_update();
    write8(number + 0x0C, 2);
    drawn();
    place_number_update();
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].x, 44);
    EXPECT_EQ(s[0].zoom_x, 0x200u);
    EXPECT_EQ(s[0].zoom_y, 0x200u);
    EXPECT_EQ(s[0].palette, 0x41u);
    // the hidden flag toggles every 4 steps, the first after 3, for 40 steps
    std::vector<uint32_t> toggles;
    bool hidden = false;
    for (uint32_t i = 1; i <= 39; i++) {
        place_number_update();
        const bool now = read8(number + ol::flags) & ol::hidden;
        if (now != hidden)
            toggles.push_back(i);
        hidden = now;
        EXPECT_EQ(drawn().empty(), now);
    }
    EXPECT_EQ(toggles, (std::vector<uint32_t>{3, 7, 11, 15, 19, 23, 27, 31, 35, 39}));
    // Shrinking takes eight steps of 2 pixels and 0x20 zoom: x from 44 to 28, zoom from 0x200 to
    // 0x100. This is the first, the six below reach 30 and 0x120, and the last sets the resting
    // values and draw mode 0.
    place_number_update();
    EXPECT_FALSE(read8(number + ol::flags) & ol::hidden);
    EXPECT_EQ(read8(number + ol::draw_mode), 10);
    EXPECT_EQ(read16(number + ol::screen_x), 42);
    EXPECT_EQ(read16(number + ol::zoom_x), 0x1E0);
    for (uint32_t i = 0; i < 6; i++)
        place_number_update();
    EXPECT_EQ(read8(number + 0x0C), 4);
    place_number_update();
    EXPECT_EQ(read8(number + 0x0C), 5);
    EXPECT_EQ(read8(number + ol::draw_mode), 0);
    EXPECT_EQ(read16(number + ol::screen_x), 28);
    EXPECT_EQ(read16(number + ol::zoom_x), 0x100);
    EXPECT_EQ(read16(number + ol::zoom_y), 0x100);
}

// The lap timer of seat 0; its checkpoint states: 2 after checkpoints 0-4, 3 after the goal.
struct lap_timer : hud {
    static constexpr uint32_t states = 0x170100;
    uint8_t *timer = nullptr;
    void SetUp() override
    {
        hud::SetUp();
        // Indexed by the number of checkpoints applied minus one: a count of 1 finds state 2, the
        // goal's count of 6 finds the sixth byte, 3.
        image.put_bytes(states, {2, 2, 2, 2, 2, 3});
        image.bind("lap_timer_checkpoint_states", states);
        timer = run_as(lap_timer_number);
    }
    std::string shown() const { return text_at(work_ram_address(timer) + 0x86); }
    uint32_t palette() const { return read16(timer + 0x84); }
    void run() { step(timer, lap_timer_update); }
    static void checkpoints(uint32_t k) { write8(screen + rs::seat_checkpoints_applied, k); }
};

TEST_F(lap_timer, it_shows_the_stage_time_since_the_last_checkpoint)
{
    // The race time is in thousandths, the checkpoint time in hundredths: 123450 / 10 - 2345 =
    // 10000 hundredths, which is 1'40"00.
    write32(player_car + pc::race_time, 123450);
    write32(player_car + pc::checkpoint_race_time, 2345);
    run();
    EXPECT_EQ(shown(), "1'40\"00");
    EXPECT_EQ(read16s(timer + 0x80), 248);
    EXPECT_EQ(read16(timer + 0x82), 14);
    EXPECT_EQ(palette(), 0x90u);
    const std::vector<sprite> s = drawn();
    ASSERT_GE(s.size(), 1u);
    EXPECT_EQ(s[0].animation, 45u);
    EXPECT_EQ(s.size(), 1u + 7u);  // the picture, then the text's seven characters
}

TEST_F(lap_timer, a_checkpoint_shows_its_split_for_180_steps)
{
    run();
    // Times lie by checkpoint, then by seat, eight halfwords to a checkpoint, in hundredths: the
    // second write is checkpoint 1, seat 0.
    write16(screen + rs::checkpoint_seat_times + 2 * (8 * 0 + 0), 5000);
    write16(screen + rs::checkpoint_seat_times + 2 * (8 * 1 + 0), 11234);
    checkpoints(1);
    run();
    EXPECT_EQ(shown(), "0'50\"00");
    EXPECT_EQ(read32(player_car + pc::checkpoint_race_time), 5000u);
    EXPECT_EQ(palette(), 0xB0u);
    EXPECT_EQ(read8(timer + 0x0C), 2);
    // The step that took the split and these 179 make the 180; the one after goes back to state 1
    // and palette 0x90.
    for (uint32_t i = 0; i < 179; i++)
        run();
    EXPECT_EQ(palette(), 0xB0u);
    EXPECT_EQ(shown(), "0'50\"00");
    run();
    EXPECT_EQ(palette(), 0x90u);
    EXPECT_EQ(read8(timer + 0x0C), 1);

    // The split is the difference to the checkpoint before, which the first split stored as 5000:
    // 11234 - 5000 = 6234, or 1'02"34.
    checkpoints(2);
    run();
    EXPECT_EQ(shown(), "1'02\"34");  // 11234 - 5000
}

TEST_F(lap_timer, the_goal_split_stays_and_other_counts_change_nothing)
{
    run();
    // Seven lies past the six entries of the state table, so the timer stays in state 1 and keeps
    // its checkpoint time of 0.
    checkpoints(7);
    write32(player_car + pc::race_time, 50000);
    run();
    EXPECT_EQ(read8(timer + 0x0C), 1);
    EXPECT_EQ(palette(), 0x90u);
    EXPECT_EQ(read32(player_car + pc::checkpoint_race_time), 0u);
    run();
    EXPECT_EQ(shown(), "0'50\"00");  // the stage time runs on

    // The goal is checkpoint 5 with a count of 6. In state 3 the split of 7000 stays on show while
    // the race time moves on to 90000.
    write16(screen + rs::checkpoint_seat_times + 2 * (8 * 5 + 0), 7000);
    checkpoints(6);
    run();
    EXPECT_EQ(read8(timer + 0x0C), 3);
    EXPECT_EQ(shown(), "1'10\"00");
    write32(player_car + pc::race_time, 90000);
    for (uint32_t i = 0; i < 300; i++)
        run();
    EXPECT_EQ(shown(), "1'10\"00");
}

TEST_F(hud, the_stage_indicator_shows_the_stages_entered)
{
    constexpr uint32_t texts = 0x170200, record = 0x170240;
    // Entry 2 of the address table, chosen by stages_opened, leads to a record of three halfwords,
    // the first being x, with the text behind them at byte 6.
    image.put32(texts + 4 * 2, record);
    image.put_halfwords(record, {100, 30, 0x10});
    image.put_text(record + 6, "L3");
    image.bind("stage_level_texts", texts);
    write8(screen + sf::stages_opened, 2);
    uint8_t *o = run_as(stage_indicator_start_number);
    stage_indicator_start();
    EXPECT_EQ(read32(o + ol::handler), stage_indicator_draw_number);
    const std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].x, 100);  // the text's characters first
    EXPECT_EQ(s[1].x, 108);
    EXPECT_EQ(s[2].animation, 46u);
    EXPECT_EQ(s[2].x, 32);
    EXPECT_EQ(s[2].y, 22);
    stage_indicator_draw();
    EXPECT_EQ(drawn().size(), 3u);
}
}  // namespace
