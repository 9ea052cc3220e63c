// The car select object: its set-up, the zoom, turning the turntable with the wheel, the
// confirmations and the time, the wait for the race group, the floor and sky line tables, and
// the turntable projection.
#include <gtest/gtest.h>

#include "car_select_fixture.h"

namespace {
namespace cs = car_select_layout;
namespace cc = car_select_screen;
namespace ol = object_layout;
namespace lr = link_record_layout;

// Nothing is added to the fixture: each test starts the object itself, either fresh or already
// taken on to the choice of the car.
struct car_select_core : car_select_fixture {};

TEST_F(car_select_core, the_start_sets_the_time_limit_and_sets_the_screen_up_in_the_same_step)
{
    start_car_select();
    // what the set-up must overwrite
    for (uint32_t page = 0; page < 4; ++page)
        for (uint32_t n = 0; n < 224; ++n)
            write16(zeb_board.video_ram + (line_scrolls & 0x1FFFF) + 0x800 * page + 2 * n, 0x1234);
    // This is the last of 224 halfwords, so finding it cleared shows that the set-up's clearing
    // runs to the end.
    write16(screen + cc::floor_accumulators + 2 * 223, 0x4321);
    step();
    EXPECT_EQ(read32(select + ol::handler), 42u);
    EXPECT_EQ(time_left(), 629);  // 630, and this step's count
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(read32(select + cs::background_scroll), background_scroll);
    EXPECT_EQ(read32(select + cs::second_scroll), second_scroll);
    EXPECT_EQ(read32(select + cs::panel_scroll_x), panel_x);
    EXPECT_EQ(read32(select + cs::panel_scroll_y), panel_y);
    EXPECT_EQ(read32(select + cs::line_scrolls), line_scrolls);
    EXPECT_EQ(read32(select + cs::line_selects), line_selects);
    EXPECT_EQ(halfword(panel_y), 224);  // the transmission layer starts scrolled away
    EXPECT_EQ(halfword(layer_shadow), layer_bits);
    EXPECT_NE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow, 0u);
    for (uint32_t page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(line(line_selects + 0x800 * page, 0), 152);
        EXPECT_EQ(line(line_selects + 0x800 * page, 223), 152 + 223);
        EXPECT_EQ(line(line_scrolls + 0x800 * page, 0), 0);
        EXPECT_EQ(line(line_scrolls + 0x800 * page, 223), 0);
    }
    EXPECT_EQ(read16(screen + cc::floor_accumulators + 2 * 223), 0);
    // the welcome letters: object 46 and the seven it started, all letters now
    EXPECT_EQ(objects_of(47).size(), 8u);
    // The turntable's pieces and the time's digits are not started yet: they come only when the
    // object leaves state 1.
    EXPECT_TRUE(objects_of(43).empty());
    EXPECT_FALSE(digits_started());
}

TEST_F(car_select_core, without_the_keep_sound_flag_the_set_up_starts_the_music_the_dj_and_the_song_title)
{
    // The mark shows whether the set-up blanks the display: here all 16 places must become spaces,
    // while with the keep-sound flag it must survive.
    write8(screen + screen_lcd::shadow, 'X');
    start_car_select();
    step();
    EXPECT_EQ(lcd(), std::string(16, ' '));
    EXPECT_EQ(read8(screen + screen_lcd::face_on), 255);
    // The music is requested first and the spoken message after it, as 0x80 plus the message's
    // number. The same number 59 picks the text.
    EXPECT_EQ(requested(), (std::vector<uint8_t>{15, 0x80 + 59}));
    EXPECT_EQ(dj_text(), message_text(59));
    ASSERT_EQ(objects_of(184).size(), 1u);
}

TEST_F(car_select_core, with_the_keep_sound_flag_the_invitations_music_and_lcd_run_on)
{
    write8(screen + game_mode_layout::keep_sound, 255);
    write8(screen + screen_lcd::shadow, 'X');
    start_car_select();
    step();
    EXPECT_EQ(read8(screen + screen_lcd::shadow), 'X');
    EXPECT_TRUE(requested().empty());
    EXPECT_TRUE(objects_of(184).empty());
}

TEST_F(car_select_core, while_the_unpack_queue_is_pending_the_object_waits_in_state_1)
{
    start_car_select();
    step();
    // Anything but 0 in the queue keeps the object in state 1, so neither the cars nor the digits
    // may appear however many steps pass.
    write16(screen + screen_layout::unpack_queue, 0xFF);
    for (int k = 0; k < 5; ++k)
        step();
    EXPECT_EQ(state(), 1);
    EXPECT_TRUE(objects_of(44).empty());
    EXPECT_FALSE(digits_started());
    // the welcome letters still run
    EXPECT_GT(linked(), 0);
}

TEST_F(car_select_core, once_the_graphics_are_in_the_turntable_starts_on_the_default_car_of_the_seats_place)
{
    write8(screen + race_state_layout::seat_places + own_seat, 4);  // the default car of place 4 is 3
    start_car_select();
    step();
    step();
    EXPECT_EQ(model(), 3);
    EXPECT_EQ(transmission(), 0);
    EXPECT_EQ(angle(), 3 * 512);
    // The background scrolls back by a quarter of the angle: 3 * 512 / 4 = 3 * 128 = 384.
    EXPECT_EQ(halfword(background_scroll), static_cast<uint16_t>(-3 * 128));
    EXPECT_EQ(halfword(second_scroll), 0);
    EXPECT_EQ(read32s(screen + cc::camera_offset), -768);
    EXPECT_EQ(read32s(screen + cc::radius_offset), 0);
    EXPECT_TRUE(digits_started());
    const auto palettes = queued_palettes();
    EXPECT_NE(std::find(palettes.begin(), palettes.end(), select_palette_block), palettes.end());
    // the still picture's 30 steps began in this step
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(read16(select + cs::steps), 29);
    // 628 steps: 20 seconds, the digits rolled to 2 and 0
    EXPECT_EQ(digit(1), 2);
    // A second is 30 steps: 628 / 30 is 20.9, shown as 20.
    EXPECT_EQ(digit(0), 0);

    // each piece with the car select as its parent, in this order
    std::vector<std::pair<uint32_t, uint8_t>> started;
    // Going through the slots from the first one up gives the pieces in the order they were
    // started. The four handler numbers leave out the welcome letters and whatever else is
    // running.
    for (unsigned i = 0; i < object_area_layout::slot_count; ++i) {
        const uint32_t f = read32(slot(i) + ol::handler);
        if (slot_use(i) && alive(slot(i)) && (f == 43 || f == 44 || f == 45 || f == 60)) {
            EXPECT_EQ(read32(slot(i) + car_select_piece_layout::parent), work_ram_address(select));
            started.emplace_back(f, read8(slot(i) + ol::list_index));
        }
    }
    std::vector<std::pair<uint32_t, uint8_t>> expected = {{43, 0}, {60, 0}};
    // Cars and scenery groups are started from the highest index down to 0.
    for (int m = 7; m >= 0; --m)
        expected.emplace_back(44, m);
    for (int g = 11; g >= 0; --g)
        expected.emplace_back(45, g);
    EXPECT_EQ(started, expected);
}

TEST_F(car_select_core, a_still_picture_of_30_steps_then_a_zoom_of_12_brings_the_camera_in_and_the_captions)
{
    start_car_select();
    step();
    step();
    // One of the 30 steps was spent in the step that entered state 2, so 29 remain.
    EXPECT_EQ(until_state(3), 29u);
    EXPECT_EQ(until_state(4), 12u);
    EXPECT_EQ(read32s(screen + cc::camera_offset), 0);
    EXPECT_EQ(objects_of(48).size(), 1u);
    EXPECT_EQ(objects_of(57).size(), 1u);
    EXPECT_EQ(objects_of(58).size(), 1u);
    // 43 steps of the 630: 19 whole seconds left
    EXPECT_EQ(time_left(), 630 - 43);
    EXPECT_EQ(digit(1), 1);
    EXPECT_EQ(digit(0), 9);
}

// `at` is the time left in the confirming step after its own count, `expected` what the
// confirmation leaves. Less than 180 is raised to 180, and more is kept.
struct confirm_time_case {
    uint16_t at, expected;
};
constexpr confirm_time_case confirm_time_cases[] = {
    {100, 180},
    {179, 180},
    {180, 180},
    {200, 200},
};

TEST_F(car_select_core, confirming_the_car_leaves_at_least_180_steps_for_the_transmission)
{
    for (const auto &c : confirm_time_cases) {
        SCOPED_TRACE(c.at);
        // Each case starts a car select of its own, so the objects of the case before have to go
        // first.
        clear_objects();
        to_choosing_car();
        set_time_left(c.at + 1);  // this step counts one off first
        step_pressing_start();
        EXPECT_EQ(state(), 5);
        EXPECT_EQ(time_left(), c.expected);
    }
}

TEST_F(car_select_core, confirming_the_car_publishes_it_and_starts_the_transmission_choice)
{
    write8(screen + race_state_layout::seat_places + own_seat, 4);  // car 3
    to_choosing_car();
    // Without this, the list would also hold the requests made on the way here, and the car's
    // sound could not be shown to be the only one.
    forget_requests();
    step_pressing_start();
    EXPECT_EQ(read8(select + cs::car_confirmed), 255);
    // The published halfword has the car in its high byte and one more than the car in its low
    // byte: car 3 gives 0x0304.
    EXPECT_EQ(read16(work_ram(own_record) + lr::chosen_car), 0x0304);
    EXPECT_EQ(read8(select + cs::lock_out), 30);
    EXPECT_EQ(requested(), std::vector<uint8_t>{car_sound(3)});
    EXPECT_EQ(objects_of(50).size(), 1u);
    EXPECT_EQ(state(), 5);
}

struct nearest_case {
    uint16_t angle;
    uint8_t model;
};
// The car is the angle plus 256, divided by 512, taken modulo 8. 255 gives 511 / 512 = 0 and 256
// gives 1. 3840 gives 8 and so car 0 again, and 4608, past a full turn, gives 9 and so car 1.
constexpr nearest_case nearest_cases[] = {
    {0, 0}, {255, 0}, {256, 1}, {767, 1}, {768, 2}, {3839, 7}, {3840, 0}, {4096 + 512, 1},
};

TEST_F(car_select_core, the_model_is_the_car_nearest_the_front)
{
    to_choosing_car();
    for (const auto &c : nearest_cases) {
        SCOPED_TRACE(c.angle);
        write16(select + cs::angle, c.angle);
        step();
        EXPECT_EQ(model(), c.model);
        EXPECT_EQ(state(), 4);
    }
}

TEST_F(car_select_core, time_running_out_takes_the_car_nearest_the_front_and_still_gives_the_transmission_180_steps)
{
    to_choosing_car();
    write16(select + cs::angle, 1000);   // between cars 1 and 2, nearer 2
    // The step counts this 1 down to 0, which confirms the car just as a press would, and the time
    // is then raised to 180. The car is (1000 + 256) / 512 = 2.
    set_time_left(1);
    step();
    EXPECT_EQ(state(), 5);
    EXPECT_EQ(model(), 2);
    EXPECT_EQ(read16(work_ram(own_record) + lr::chosen_car), 0x0203);
    EXPECT_EQ(time_left(), 180);
}

TEST_F(car_select_core, time_running_out_while_choosing_the_transmission_keeps_the_one_read_the_step_before)
{
    to_choosing_car();
    step_pressing_start();
    wheel(255);
    step();
    EXPECT_EQ(transmission(), 1);
    // The wheel now asks for automatic in the same step in which the time runs out. The time is
    // what counts, so the manual choice of the step before stands.
    wheel(0);
    set_time_left(1);
    step();
    EXPECT_EQ(transmission(), 1);
    EXPECT_EQ(read8(select + cs::transmission_confirmed), 255);
    EXPECT_EQ(objects_of(59).size(), 1u);
    EXPECT_EQ(state(), 7);
}

TEST_F(car_select_core, a_turn_is_16_steps_of_32_to_the_next_car)
{
    to_choosing_car();
    const uint16_t start = angle();
    wheel(0);
    // turn() holds the steps still to go, and its sign is the direction. The step that sets it to
    // 16 leaves the angle alone, so the car arrives in the seventeenth step from here.
    step();   // the turn begins: nothing moves yet
    EXPECT_EQ(turn(), 16);
    EXPECT_EQ(angle(), start);
    for (int k = 1; k <= 16; ++k) {
        step();
        EXPECT_EQ(angle(), start + 32 * k);
    }
    // a zone of 15 turns on at once
    EXPECT_EQ(turn(), 16);
    EXPECT_EQ(halfword(background_scroll), static_cast<uint16_t>(-((start + 512) >> 2)));
}

TEST_F(car_select_core, the_wheel_past_its_centre_turns_the_other_way)
{
    to_choosing_car();
    const uint16_t start = angle();
    wheel(255);
    step();
    EXPECT_EQ(turn(), -16);
    for (int k = 0; k < 16; ++k)
        step();
    // The angle is a 16-bit value that goes below 0 by wrapping, and the cast makes the expected
    // value wrap the same way.
    EXPECT_EQ(angle(), static_cast<uint16_t>(start - 512));
}

TEST_F(car_select_core, a_zone_whose_delay_is_0_never_turns)
{
    to_choosing_car();
    const uint16_t start = angle();
    // The delay table has eight entries for the wheel's 256 positions, 32 to a zone, so 128 falls
    // in zone 4.
    wheel(128);
    for (int k = 0; k < 50; ++k)
        step();
    EXPECT_EQ(angle(), start);
    EXPECT_EQ(turn(), 0);
}

TEST_F(car_select_core, the_first_turn_starts_as_soon_as_the_wheel_leaves_a_zero_delay_zone)
{
    // A delay of 1 needs 15 steps to fill the wait between turns. A turn in the very first step at
    // this end therefore shows that the wait had run out while the wheel was resting.
    image.put8(turn_delays + 0, 1);
    to_choosing_car();
    for (int k = 0; k < 20; ++k)
        step();
    wheel(0);
    step();
    EXPECT_EQ(turn(), 16);
}

// The delay is added up until it reaches 15. With 4 that takes four steps (4, 8, 12, 16), the
// first of them being the last step of the turn before, so three idle steps remain.
struct delay_case {
    uint8_t delay;
    unsigned gap;   // ceil(15 / d) - 1, none from 15 on
};
constexpr delay_case delay_cases[] = {
    {1, 14}, {2, 7}, {3, 4}, {4, 3}, {5, 2}, {7, 2}, {8, 1}, {14, 1}, {15, 0}, {40, 0},
};

TEST_F(car_select_core, a_held_zone_of_delay_d_starts_the_next_turn_ceil_15_over_d_less_1_steps_after_the_last)
{
    for (const auto &c : delay_cases) {
        SCOPED_TRACE(static_cast<int>(c.delay));
        clear_objects();
        image.put8(turn_delays + 0, c.delay);
        to_choosing_car();
        const uint16_t start = angle();
        wheel(0);
        step();
        ASSERT_EQ(turn(), 16);
        while (angle() != start + 512)
            step();
        unsigned gap = 0;
        // The longest gap expected is 14, so the limit of 20 ends the loop if no turn ever comes.
        // With a delay of 15 or more, the next turn has already begun here and the gap stays 0.
        while (turn() == 0 && gap < 20) {
            step();
            ++gap;
        }
        EXPECT_EQ(gap, c.gap);
        // The step that begins the next turn does not move the turntable, so the angle is still
        // that of the car just reached.
        EXPECT_EQ(angle(), start + 512);
    }
}

// The direction is 1 for turns begun at wheel 0 and -1 for those begun at 255. The wheel comes
// back to a position on the far side of its centre, after steps_done steps of the turn.
struct reverse_case {
    uint8_t wheel_from, wheel_back;
    int direction;
    int steps_done;
};
constexpr reverse_case reverse_cases[] = {
    {0, 200, 1, 1}, {0, 200, 1, 5}, {0, 160, 1, 15}, {255, 64, -1, 5}, {255, 95, -1, 12},
};

TEST_F(car_select_core, reversing_the_wheel_mid_turn_turns_back_to_the_car_it_left)
{
    // turns start from the two ends of the wheel only, so that none follows the way back
    image.put_bytes(turn_delays, {15, 15, 0, 0, 0, 0, 0, 15});
    for (const auto &c : reverse_cases) {
        SCOPED_TRACE(c.steps_done);
        SCOPED_TRACE(c.direction);
        clear_objects();
        to_choosing_car();
        const uint16_t start = angle();
        wheel(c.wheel_from);
        step();
        for (int k = 0; k < c.steps_done; ++k)
            step();
        const int left = 16 - c.steps_done;
        ASSERT_EQ(turn(), c.direction * left);
        wheel(c.wheel_back);
        step();
        // the reversing step moves back at once and leaves 16 - k - 1 steps, k the steps left
        EXPECT_EQ(turn(), -c.direction * (16 - left - 1));
        // With 5 steps done, 11 are left and the angle is 160 on. Reversing gives 16 - 11 = 5
        // steps back, one of them taken at once: 4 remain and the angle is 128 on. With 1 step
        // done, the reversing step already ends at the start.
        EXPECT_EQ(angle(), static_cast<uint16_t>(start + c.direction * 32 * (c.steps_done - 1)));
        for (int k = 0; k < 16 - left - 1; ++k)
            step();
        EXPECT_EQ(angle(), start);
    }
}

TEST_F(car_select_core, holding_the_pedal_confirms_the_car_once_and_the_transmission_needs_a_new_press)
{
    to_choosing_car();
    pedal(255);
    step();
    EXPECT_EQ(state(), 5);
    // Sixty steps are well past the lock-out of 30, so it is the pedal never having been released
    // that keeps the choice open.
    for (int k = 0; k < 60; ++k)
        step();
    EXPECT_EQ(state(), 5);
    pedal(63);  // released
    step();
    EXPECT_EQ(state(), 5);
    pedal(192);
    step();
    EXPECT_EQ(state(), 7);
}

TEST_F(car_select_core, the_pedal_counts_as_released_only_under_64_and_as_pressed_only_above_191)
{
    to_choosing_car();
    pedal(255);
    step();
    // The lock-out must be over before the pedal's limits are tried, or it would refuse the
    // presses whatever their strength.
    for (int k = 0; k < 40; ++k)
        step();
    pedal(64);
    step();
    pedal(255);
    step();
    EXPECT_EQ(state(), 5);   // 64 was no release
    pedal(0);
    step();
    pedal(191);
    step();
    EXPECT_EQ(state(), 5);   // 191 is no press
    pedal(192);
    step();
    EXPECT_EQ(state(), 7);
}

TEST_F(car_select_core, no_confirmation_is_taken_until_the_30th_step_after_the_last)
{
    to_choosing_car();
    step_pressing_start();
    ASSERT_EQ(state(), 5);
    // The first confirmation sets the lock-out to 30. The 29 presses here are refused, and the
    // next one is the 30th.
    for (int k = 1; k < 30; ++k) {
        step_pressing_start();
        ASSERT_EQ(state(), 5) << k;
    }
    step_pressing_start();
    EXPECT_EQ(state(), 7);
}

TEST_F(car_select_core, a_confirmation_between_two_cars_turns_onto_the_nearer_one)
{
    to_choosing_car();
    // 1088 is 64 past car 2. The confirming step goes to 1056 and the next one to 1024, and only
    // the step after that finds the car in place and sets choice_turn to 2.
    write16(select + cs::angle, 2 * 512 + 64);
    step_pressing_start();
    EXPECT_EQ(model(), 2);
    EXPECT_EQ(angle(), 2 * 512 + 32);   // the same step turns once
    step();
    EXPECT_EQ(angle(), 2 * 512);
    EXPECT_EQ(read8(select + cs::choice_turn), 1);
    step();
    EXPECT_EQ(read8(select + cs::choice_turn), 2);
    EXPECT_EQ(halfword(background_scroll), static_cast<uint16_t>(-(2 * 512 >> 2)));
}

TEST_F(car_select_core, the_turn_onto_the_choice_takes_the_short_way_round)
{
    to_choosing_car();
    // The nearest car is (4000 + 256) / 512 = 8, which is car 0 again. The way ahead is 96, three
    // steps of 32 (4032, 4064, 4096), against 4000 going back to 0.
    write16(select + cs::angle, 4000);  // nearest car 0, ahead over the turn
    step_pressing_start();
    EXPECT_EQ(model(), 0);
    step();
    step();
    EXPECT_EQ(angle(), 4096);           // the angle is not wrapped
    EXPECT_EQ(read8(select + cs::choice_turn), 1);
    step();
    EXPECT_EQ(read8(select + cs::choice_turn), 2);
    EXPECT_EQ(angle(), 4096);
}

TEST_F(car_select_core, the_entry_over_byte_is_set_once_the_masters_countdown_is_0)
{
    start_car_select();
    step();
    EXPECT_EQ(read8(select + cs::entry_over), 0);
    write16(work_ram(master_countdown), 0);
    step();
    EXPECT_EQ(read8(select + cs::entry_over), 255);
}

// Through both confirmations to the wait for the entry to close.
struct car_select_waiting : car_select_fixture {
    void SetUp() override
    {
        car_select_fixture::SetUp();
        // The race group is this seat and seat 5, and the wait ends only when both are ready.
        group({own_seat, 5});
        to_choosing_car();
        step_pressing_start();
        // The first 29 presses fall in the lock-out after the car's confirmation, and the
        // thirtieth confirms the transmission.
        for (int k = 0; k < 30; ++k)
            step_pressing_start();
        ASSERT_EQ(state(), 7);
    }
    // The object announces itself in its own record, while the received records are what it
    // checks. The tests play the link by writing the latter, for their own seat too.
    static void ready(uint32_t seat) { write8(received(seat) + lr::ready, 255); }
};

TEST_F(car_select_waiting, the_play_step_never_advances_while_the_entry_countdown_runs)
{
    // Both seats are ready from the start, so only the running countdown can be holding the object
    // in state 7. It does not announce itself as ready either.
    ready(own_seat);
    ready(5);
    const auto digits = digit_records();
    for (int k = 0; k < 100; ++k)
        step();
    EXPECT_EQ(state(), 7);
    EXPECT_EQ(digit_records(), digits);   // no time shown from the wait on
    EXPECT_EQ(read8(work_ram(own_record) + lr::ready), 0);
    EXPECT_EQ(read8(screen + screen_layout::play_step), 3);
}

TEST_F(car_select_waiting, the_play_step_advances_in_the_60th_step_from_the_one_that_finds_the_group_ready)
{
    write32(screen + screen_lcd::face_script, 0);   // the DJ is quiet
    write16(work_ram(master_countdown), 0);
    step();
    EXPECT_EQ(state(), 8);
    EXPECT_EQ(read8(work_ram(own_record) + lr::ready), 255);
    ready(own_seat);
    for (int k = 0; k < 10; ++k)
        step();
    EXPECT_EQ(state(), 8);   // seat 5 is not ready
    forget_requests();
    ready(5);
    unsigned steps = 0;
    // The limit of 100 ends the loop if the play step never advances. The step that finds the
    // group ready counts as the first.
    while (read8(screen + screen_layout::play_step) == 3 && steps < 100) {
        step();
        ++steps;
        // The closing message is requested at once, in the first of the 60 steps. The music's fade
        // waits for the last, together with the play step.
        if (steps == 1) {
            EXPECT_EQ(requested(), std::vector<uint8_t>{0x80 + 60});
        }
        if (steps < 60) {
            EXPECT_EQ(read8(work_ram(music_fade_byte)), 0);
        }
    }
    EXPECT_EQ(steps, 60u);
    EXPECT_EQ(read8(screen + screen_layout::play_step), 4);
    EXPECT_EQ(read8(work_ram(music_fade_byte)), 32);
    EXPECT_EQ(state(), 10);
    // One step more shows that the play step is advanced once and not in each step after that.
    step();
    EXPECT_EQ(read8(screen + screen_layout::play_step), 4);
}

// The floor line tables, run on the car select object.
struct car_select_floor : car_select_fixture {
    void SetUp() override
    {
        car_select_fixture::SetUp();
        start_car_select();
        step();
        // The floor functions are called directly and work on the current object, which a running
        // step would otherwise choose.
        current_object = select;
    }
    static void accumulator(uint32_t i, uint16_t v) { write16(screen + cc::floor_accumulators + 2 * i, v); }
    static uint16_t accumulator(uint32_t i) { return read16(screen + cc::floor_accumulators + 2 * i); }
    static uint32_t page(uint32_t p) { return line_scrolls + 0x800 * p; }
};

TEST_F(car_select_floor, a_skew_writes_each_floor_line_ahead_by_d_and_2d_times_its_line_number)
{
    accumulator(0, 1000);
    accumulator(119, 1000);
    car_select_skew_floor_next();
    // layer page 0: the next page gets acc + 6 (i + 1), the one after acc + 12 (i + 1), in pixels
    EXPECT_EQ(line(page(1), 104), (1000 + 6) >> 6);
    EXPECT_EQ(line(page(2), 104), (1000 + 12) >> 6);
    EXPECT_EQ(accumulator(0), 1012);
    // The last line moves 120 times as far as one unit: 1000 + 6 * 120 = 1720 for the first table
    // and 1000 + 12 * 120 = 2440 for the second, whose value the accumulator keeps.
    EXPECT_EQ(line(page(1), 223), 26);    // 1720 / 64
    EXPECT_EQ(line(page(2), 223), 38);    // 2440 / 64
    EXPECT_EQ(accumulator(119), 2440);
    EXPECT_EQ(read8(select + cs::floor_copies), 3);
}

TEST_F(car_select_floor, a_skew_back_from_0_wraps_into_the_10_bits_of_the_scroll)
{
    car_select_skew_floor_previous();
    // -6 / 64 rounds down to -1, which is 0x3FF in 10 bits. The accumulator itself keeps all 16
    // bits, so -12 stays 0xFFF4.
    EXPECT_EQ(line(page(1), 104), 0x3FF);
    EXPECT_EQ(line(page(2), 104), 0x3FF);
    EXPECT_EQ(accumulator(0), 0xFFF4);
    EXPECT_EQ(line(page(1), 223), 1012);  // -720 / 64 rounded down, in 10 bits
    EXPECT_EQ(line(page(2), 223), 1001);  // -1440 / 64
    EXPECT_EQ(accumulator(119), 0x10000 - 1440);
}

TEST_F(car_select_floor, the_tables_written_are_the_two_after_the_layers_page)
{
    for (uint32_t p = 0; p < 4; ++p) {
        SCOPED_TRACE(p);
        // The layer's page number sits in the shadow from bit 10 on. With page 3 the two tables
        // after it are 0 and 1, as the four pages follow one another in a ring.
        write16(work_ram(layer_shadow), p << 10);
        for (uint32_t k = 0; k < 4; ++k)
            write16(zeb_board.video_ram + (page(k) & 0x1FFFF) + 2 * 223, 0xAAAA);
        car_select_skew_floor(64);
        for (uint32_t k = 0; k < 4; ++k) {
            const bool written = k == (p + 1) % 4 || k == (p + 2) % 4;
            EXPECT_EQ(line(page(k), 223) != 0xAAAA, written) << k;
        }
    }
}

TEST_F(car_select_floor, the_row_scroll_drifts_the_sky_and_copies_the_floor_in_the_two_steps_after_a_skew)
{
    write16(select + cs::sky_drift, 5);
    accumulator(0, 0xFFF4);
    accumulator(119, 2440);
    // The skew leaves 3 here. The first update only counts down to 2, the next two copy the floor
    // into both tables, and at 0 the floor is left alone.
    write8(select + cs::floor_copies, 3);
    car_select_update_rowscroll();
    for (uint32_t p : {1u, 2u}) {
        EXPECT_EQ(line(page(p), 0), 6);
        EXPECT_EQ(line(page(p), 103), 6);
        EXPECT_EQ(line(page(p), 104), 0);   // not yet
    }
    EXPECT_EQ(read8(select + cs::floor_copies), 2);
    for (uint8_t left : {1, 0}) {
        car_select_update_rowscroll();
        for (uint32_t p : {1u, 2u}) {
            EXPECT_EQ(line(page(p), 104), 0xFFF4 >> 6);
            EXPECT_EQ(line(page(p), 223), 38);
        }
        EXPECT_EQ(read8(select + cs::floor_copies), left);
    }
    // The mark survives the fourth update, so no floor is written any more. The sky still drifts:
    // 5 + 4 updates = 9 on its lines.
    write16(zeb_board.video_ram + (page(1) & 0x1FFFF) + 2 * 104, 0xAAAA);
    car_select_update_rowscroll();
    EXPECT_EQ(line(page(1), 104), 0xAAAA);
    EXPECT_EQ(line(page(1), 0), 9);
}

// The turntable projection on a drawn object of full size.
struct turntable_projection : car_select_fixture {
    uint8_t *o = nullptr;
    void SetUp() override
    {
        car_select_fixture::SetUp();
        o = object(10, 0);
        write32(o + ol::handler, 69);   // a handler that does nothing
        write16(o + car_select_piece_layout::size, 256);
        step();   // the sprite list started afresh, nothing else runs
        // turntable_draw works on the current object, so this has to come after the step, which
        // runs the objects itself.
        current_object = o;
    }
    bool drawn_now() const { return linked() != 0; }
};

TEST_F(turntable_projection, a_point_at_256_is_drawn_at_full_scale_in_layer_240)
{
    // The viewer is 256 in front of the point: 0x100000 / 256 = 4096 is full scale, and the layer
    // is 256 - 256 / 16 = 240.
    EXPECT_EQ(turntable_draw(0, 0, 0), 4096);
    EXPECT_EQ(read16(o + ol::depth_layer), 240);
    EXPECT_EQ(x_of(o), 160);
    EXPECT_EQ(y_of(o), 96);
    EXPECT_EQ(read16(o + ol::zoom_x), 256);
    EXPECT_EQ(read16(o + ol::zoom_y), 256);
    EXPECT_TRUE(drawn_now());
    EXPECT_TRUE(placed(o));
}

TEST_F(turntable_projection, the_camera_offset_moves_the_point_and_positions_round_half_up)
{
    write32(screen + cc::camera_offset, static_cast<uint32_t>(-768));
    write16(o + car_select_piece_layout::size, 192);
    // e = 1024 - 768 + 256 = 512: scale 2048, layer 256 - 32
    EXPECT_EQ(turntable_draw(3, 5, 1024), 2048);
    EXPECT_EQ(read16(o + ol::depth_layer), 224);
    EXPECT_EQ(x_of(o), 162);   // 1.5 up
    EXPECT_EQ(y_of(o), 99);    // 2.5 up
    EXPECT_EQ(read16(o + ol::zoom_x), 96);
    // At half scale -1 becomes -0.5, which rounds up to 0, and -3 becomes -1.5, which rounds up to
    // -1: 160 and 95.
    turntable_draw(-1, -3, 1024);
    EXPECT_EQ(x_of(o), 160);   // -0.5 up
    EXPECT_EQ(y_of(o), 95);    // -1.5 up
}

TEST_F(turntable_projection, a_point_at_or_behind_the_viewer_clears_the_placed_bit_and_draws_nothing)
{
    // The bit is set beforehand, and again before the second call, so that its clearing can be
    // seen.
    write8(o, read8(o) | ol::smoothed);
    EXPECT_EQ(turntable_draw(0, 0, -256), 0);
    EXPECT_FALSE(placed(o));
    EXPECT_FALSE(drawn_now());
    write8(o, read8(o) | ol::smoothed);
    // e = 15: a scale, but no layer
    EXPECT_EQ(turntable_draw(0, 0, -241), 0x100000 / 15);
    EXPECT_FALSE(placed(o));
    EXPECT_FALSE(drawn_now());
}

// The place on the screen is 160 + x at full scale. A margin moves its own edge only: with 8 on
// the left the limit is -48, so -200 is drawn and -208 is not.
struct bound_case {
    int32_t x;
    int32_t more_left, more_right;
    bool drawn;
};
constexpr bound_case bound_cases[] = {
    {-200, 0, 0, false},   // -40
    {-199, 0, 0, true},
    {200, 0, 0, false},    // 360
    {199, 0, 0, true},
    {-200, 8, 0, true},
    {-208, 8, 0, false},
    {200, 0, 8, true},
    {208, 0, 8, false},
};

TEST_F(turntable_projection, objects_are_drawn_strictly_between_minus_40_and_360_widened_by_the_margins)
{
    for (const auto &c : bound_cases) {
        SCOPED_TRACE(c.x);
        screen_more_left = c.more_left;
        screen_more_right = c.more_right;
        // The step begins a new sprite list, so the object drawn in the case before is not counted
        // again. It runs the objects as well, which is why current_object is set afresh after it.
        step();
        current_object = o;
        write8(o, read8(o) | ol::smoothed);
        EXPECT_EQ(turntable_draw(c.x, 0, 0), 4096);
        EXPECT_EQ(drawn_now(), c.drawn);
        EXPECT_EQ(placed(o), c.drawn);
    }
}
}  // namespace
