// The car presentation: the picture with its palette cycle, the name flying in letter by
// letter, and the staff credits code with its control bits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "game/screens/car_presentation.h"
#include "game/screens/game_modes.h"
#include "game/screens/object_lists.h"
#include "attract_fixture.h"
#include "support/flow_image.h"

namespace {
namespace cp = car_presentation_layout;
namespace sc = staff_credits_code_layout;
namespace ctl = staff_credits_controls;
namespace nl = car_name_letter_layout;

constexpr uint32_t presentation_number = 6, code_watch_number = 8, code_show_number = 9,
                   code_done_number = 10, name_number = 11, letter_number = 12;

struct car_presentation_test : attract_fixture {
    static constexpr uint32_t backgrounds = 0x1A0000;        // car_presentation_backgrounds
    static constexpr uint32_t background_palettes[2] = {0x1A1000, 0x1A1100};
    static constexpr uint32_t picture_animations = 0x1A0100;
    static constexpr uint32_t palette_cycle = 0x1A0200;
    static constexpr uint32_t cycle[3] = {0x1A2000, 0x1A2010, 0x1A2020};
    static constexpr uint32_t names = 0x1A0300;
    static constexpr uint32_t sequence = 0x1A0500;
    // the code: gas, brake, wheel left, wheel right, both shifters at once
    static constexpr uint8_t code[] = {ctl::gas, ctl::brake, ctl::wheel_left, ctl::wheel_right,
                                       ctl::shift_1 | ctl::shift_2};

    void SetUp() override
    {
        attract_fixture::SetUp();
        background_record(backgrounds, background_palettes[0]);
        background_record(backgrounds + 20, background_palettes[1]);
        image.bind("car_presentation_backgrounds", backgrounds);
        for (uint32_t car = 0; car < 8; ++car) {
            image.put16(picture_animations + 2 * car, 700 + car);
            image.put32(names + 4 * car, names + 0x40 + 0x20 * car);
        }
        image.bind("attract_car_picture_animations", picture_animations);
        image.put_text(names + 0x40 + 0x20 * 3, "ABC");
        image.put_text(names + 0x40 + 0x20 * 5, "Z");
        image.bind("attract_car_names", names);
        image.put_words(palette_cycle, {cycle[0], cycle[1], cycle[2], 0});
        image.bind("car_presentation_palette_cycle", palette_cycle);
        for (uint32_t k = 0; k < sizeof code; ++k)
            image.put8(sequence + k, code[k]);
        image.bind("staff_credits_code_sequence", sequence);
        // the credit texts, ended by a record whose first halfword has bit 15 set
        uint32_t at = text_record(sc::texts, 100, 50, "STAFF");
        at = text_record(at, 110, 60, "CREW");
        image.put16(at, 0x8000);
        // the letters' palettes: 640, 641, 642, then back to the start
        image.put_halfwords(nl::palette_steps, {640, 641, 642, -8});
        write8(screen + 0x9C, 3);  // the attract car
        release_all();
    }

    static void set_inputs(uint8_t wheel, uint8_t gas, uint8_t brake, uint32_t buttons)
    {
        write8(screen + screen_layout::analog_snapshot, wheel);
        write8(screen + screen_layout::analog_snapshot + 1, gas);
        write8(screen + screen_layout::analog_snapshot + 2, brake);
        write32(screen + screen_layout::inputs_current, buttons);
    }
    static void release_all() { set_inputs(128, 0, 0, 0); }
    // The inputs that give control bits b, at their full travel.
    static void press(uint8_t b)
    {
        set_inputs((b & ctl::wheel_left) ? 0 : (b & ctl::wheel_right) ? 255 : 128, (b & ctl::gas) ? 255 : 0,
                   (b & ctl::brake) ? 255 : 0, static_cast<uint32_t>(b & 3) << 4);
    }
    // An entry: pressed for a step, released for a step.
    static void enter(uint8_t b)
    {
        press(b);
        step();
        release_all();
        step();
    }
    static uint16_t mode_timer() { return read16(screen + 0x88); }
    uint8_t *code_object() { return objects_of(code_watch_number).empty() ? nullptr : objects_of(code_watch_number)[0]; }
};

TEST_F(car_presentation_test, the_first_step_starts_the_name_and_the_code_and_shows_the_attract_car)
{
    uint8_t *o = start(presentation_number);
    step();
    EXPECT_EQ(state_of(o), 1);
    const auto codes = objects_of(code_watch_number);  // the code became the watcher at once
    ASSERT_EQ(codes.size(), 1u);
    EXPECT_EQ(read32(codes[0] + sc::presentation), work_ram_address(o));
    EXPECT_EQ(read32(o + cp::code_object), work_ram_address(codes[0]));
    EXPECT_TRUE(objects_of(name_number).empty());  // the name started its letters and went
    EXPECT_EQ(objects_of(letter_number).size(), 3u);
    EXPECT_EQ(animation_of(o), 703);
    const auto d = drawn_in(629);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].x, 160);
    EXPECT_EQ(d[0].y, 96);
    EXPECT_EQ(d[0].layer, 0);
    EXPECT_EQ(mode_of(o), 0);
    // the background first, then the cycle's first palettes
    EXPECT_EQ(queued_palettes(), (std::vector<uint32_t>{palette_queue_layout::list_bit | background_palettes[0],
                                                        palette_queue_layout::list_bit | cycle[0]}));
}

TEST_F(car_presentation_test, the_palettes_cycle_one_a_step_starting_over_at_the_0_entry)
{
    use_screen(1);
    write8(screen + 0x9C, 5);
    start(presentation_number);
    step();
    EXPECT_EQ(queued_palettes().front(), palette_queue_layout::list_bit | background_palettes[1]);
    std::vector<uint32_t> taken = {queued_palettes().back()};
    for (int k = 0; k < 6; ++k) {
        forget_palettes();
        step();
        ASSERT_EQ(queued_palettes().size(), 1u);
        taken.push_back(queued_palettes()[0]);
    }
    const uint32_t b = palette_queue_layout::list_bit;
    EXPECT_EQ(taken, (std::vector<uint32_t>{b | cycle[0], b | cycle[1], b | cycle[2], b | cycle[0], b | cycle[1],
                                            b | cycle[2], b | cycle[0]}));
}

TEST_F(car_presentation_test, letter_k_appears_15_plus_2k_steps_after_the_start_and_slides_to_its_place)
{
    start(presentation_number);
    // per letter: the steps drawn and the x of each
    std::vector<std::vector<std::pair<int, int16_t>>> shown(3);
    std::vector<std::vector<uint16_t>> palettes(3);
    for (int s = 1; s <= 125; ++s) {
        step();
        for (const sprite &d : drawn())
            if (d.layer == 414 && d.text.empty() && d.frame >= 'A' && d.frame <= 'C') {
                shown[d.frame - 'A'].push_back({s, d.x});
                palettes[d.frame - 'A'].push_back(d.palette);
            }
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ASSERT_FALSE(shown[k].empty());
        const int first = 15 + 2 * k;
        EXPECT_EQ(shown[k].front().first, first);
        const int16_t start_x = static_cast<int16_t>(360 + 18 * k + 8);
        // 14 slide steps of 24, the first in the step it appears
        for (int m = 0; m < 14; ++m)
            EXPECT_EQ(shown[k][m].second, start_x - 24 * (m + 1));
        const int16_t place = static_cast<int16_t>(32 + 18 * k);
        // it stands until all letters leave together from step 119
        const int stand = 118 - (first + 13);
        for (int m = 14; m < 14 + stand; ++m)
            EXPECT_EQ(shown[k][m].second, place);
        std::vector<int16_t> leaving;
        for (size_t m = 14 + stand; m < shown[k].size(); ++m)
            leaving.push_back(shown[k][m].second);
        std::vector<int16_t> expected_leaving;
        for (int16_t x = static_cast<int16_t>(place - 24); x >= 0; x = static_cast<int16_t>(x - 24))
            expected_leaving.push_back(x);
        EXPECT_EQ(leaving, expected_leaving);
        EXPECT_EQ(shown[k].back().first, 118 + static_cast<int>(expected_leaving.size()));
        // its palettes step along the list from its first shown step
        for (size_t m = 0; m < palettes[k].size(); ++m)
            EXPECT_EQ(palettes[k][m], 640 + m % 3);
    }
    EXPECT_TRUE(objects_of(letter_number).empty());
}

TEST_F(car_presentation_test, a_letter_takes_its_look_in_its_first_step_and_hides_while_it_waits)
{
    write8(screen + 0x9C, 5);  // the name "Z"
    start(presentation_number);
    step();
    const auto letters = objects_of(letter_number);
    ASSERT_EQ(letters.size(), 1u);
    uint8_t *l = letters[0];
    EXPECT_EQ(parameter_of(l), 'Z');
    EXPECT_EQ(frame_of(l), 'Z');
    EXPECT_EQ(animation_of(l), 838);
    EXPECT_EQ(mode_of(l), 10);
    EXPECT_EQ(layer_of(l), 414);
    EXPECT_EQ(x_of(l), 368);
    EXPECT_EQ(y_of(l), 20);
    EXPECT_EQ(zoom_x_of(l), 160);
    EXPECT_EQ(zoom_y_of(l), 160);
    EXPECT_EQ(read8(l + nl::delay), 14);  // its first step counted
    EXPECT_EQ(drawn_in(640).size(), 0u);
}

TEST_F(car_presentation_test, the_control_bits_keep_each_analog_input_until_it_drops_below_its_lower_threshold)
{
    struct reading {
        uint8_t wheel, gas, brake;
        uint32_t buttons;
        uint8_t bits, newly;
    };
    const reading readings[] = {
        {128, 223, 191, 0, 0, 0},                          // at the upper thresholds: nothing
        {128, 224, 0, 0, ctl::gas, ctl::gas},               // gas above 223
        {128, 192, 0, 0, ctl::gas, 0},                      // held above 191: kept, not new
        {128, 255, 0, 0, ctl::gas, 0},                      // up again without dropping: not new
        {128, 191, 224, 0, ctl::brake, ctl::brake},         // gas dropped, brake new
        {31, 0, 192, 0, ctl::wheel_left | ctl::brake, ctl::wheel_left},
        {63, 0, 191, 0, ctl::wheel_left, 0},                // the wheel kept below 64
        {64, 0, 0, 0, 0, 0},
        {32, 0, 0, 0, 0, 0},                                // 32 does not set it
        {224, 0, 0, 0, ctl::wheel_right, ctl::wheel_right},
        {192, 0, 0, 0, ctl::wheel_right, 0},
        {191, 0, 0, 0, 0, 0},
        {223, 0, 0, 0, 0, 0},
        {128, 0, 0, 0x10, ctl::shift_1, ctl::shift_1},      // the shifters as they are
        {128, 0, 0, 0x30 | 0x40, ctl::shift_1 | ctl::shift_2, ctl::shift_2},
        {128, 0, 0, 0x0F, 0, 0},
    };
    uint8_t *o = start(0);
    current_object = o;
    for (const reading &r : readings) {
        SCOPED_TRACE(testing::Message() << int{r.wheel} << " " << int{r.gas} << " " << int{r.brake} << " " << r.buttons);
        set_inputs(r.wheel, r.gas, r.brake, r.buttons);
        EXPECT_EQ(staff_credits_code_read_controls(), r.newly);
        EXPECT_EQ(read8(o + sc::controls), r.bits);
    }
    write8(o, 0);
}

TEST_F(car_presentation_test, a_pedal_bit_is_set_above_223_and_kept_above_191)
{
    for (uint8_t bit : {ctl::gas, ctl::brake, ctl::wheel_right}) {
        EXPECT_EQ(staff_credits_code_control_bit(224, 0, bit), bit);
        EXPECT_EQ(staff_credits_code_control_bit(223, 0, bit), 0);
        EXPECT_EQ(staff_credits_code_control_bit(192, bit, bit), bit);
        EXPECT_EQ(staff_credits_code_control_bit(191, bit, bit), 0);
        EXPECT_EQ(staff_credits_code_control_bit(200, static_cast<uint8_t>(0xFF ^ bit), bit), 0);  // other bits do not count
    }
}

TEST_F(car_presentation_test, the_code_entered_shows_the_credits_for_1200_steps_and_adds_1200_to_the_mode_timer)
{
    write16(screen + 0x88, 180);
    start(presentation_number);
    step();
    for (size_t k = 0; k + 1 < sizeof code; ++k)
        enter(code[k]);
    EXPECT_TRUE(requested().empty());
    forget_palettes();
    press(code[sizeof code - 1]);
    step();
    EXPECT_EQ(requested(), std::vector<uint8_t>{9});
    EXPECT_EQ(mode_timer(), 180 + 1200);
    const auto shows = objects_of(code_show_number);
    ASSERT_EQ(shows.size(), 1u);
    uint8_t *show = shows[0];
    EXPECT_EQ(texts_drawn(), (std::vector<std::string>{"STAFF", "CREW"}));  // at once
    release_all();
    int shown_steps = 1;
    for (int s = 2; s <= 1200; ++s) {
        step();
        if (texts_drawn().size() == 2)
            ++shown_steps;
        if (alive(show) && read32(show + object_layout::handler) == code_done_number) {
            EXPECT_EQ(s, 1200);
            break;
        }
    }
    EXPECT_EQ(shown_steps, 1199);
    EXPECT_EQ(read32(show + object_layout::handler), code_done_number);
    EXPECT_TRUE(texts_drawn().empty());
    EXPECT_EQ(zeb_read8(music_fade_bytes[0]), 32);
    // the code works once: entered again, nothing happens
    forget_requests();
    for (uint8_t b : code)
        enter(b);
    EXPECT_TRUE(requested().empty());
    EXPECT_EQ(mode_timer(), 180 + 1200);
}

TEST_F(car_presentation_test, a_held_input_counts_once)
{
    start(presentation_number);
    step();
    press(ctl::gas);
    step();
    step();  // still held: the same entry
    set_inputs(128, 200, 0, 0);
    step();  // let off to 200: still held
    press(ctl::gas);
    step();
    // the gas counted once: after the brake the code stands at its third entry
    release_all();
    step();
    enter(ctl::brake);
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence + 2);
    // dropping below 192 lets it count again: here a wrong entry, back to the start
    enter(ctl::gas);
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence);
}

TEST_F(car_presentation_test, inputs_held_when_the_code_starts_are_not_new)
{
    press(ctl::gas);
    start(presentation_number);
    step();
    step();
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence);
    release_all();
    step();
    enter(ctl::gas);
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence + 1);
}

TEST_F(car_presentation_test, a_wrong_input_restarts_the_sequence_without_counting_as_its_first_entry)
{
    start(presentation_number);
    step();
    enter(ctl::gas);
    enter(ctl::gas);  // wrong at the second entry, though it is the first
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence);
    for (size_t k = 1; k < sizeof code; ++k)
        enter(code[k]);
    EXPECT_TRUE(requested().empty());
    EXPECT_EQ(objects_of(code_show_number).size(), 0u);
    for (uint8_t b : code)
        enter(b);
    EXPECT_EQ(requested(), std::vector<uint8_t>{9});
}

TEST_F(car_presentation_test, inputs_pressed_in_one_step_make_one_combined_entry)
{
    start(presentation_number);
    step();
    for (size_t k = 0; k + 1 < sizeof code; ++k)
        enter(code[k]);
    // the two shifters one after the other are two wrong entries
    enter(ctl::shift_1);
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence);
    for (size_t k = 0; k + 1 < sizeof code; ++k)
        enter(code[k]);
    // gas and brake together are neither
    enter(ctl::gas | ctl::brake);
    EXPECT_EQ(read32(code_object() + sc::next_entry), sequence);
}

TEST_F(car_presentation_test, a_full_sprite_list_shows_no_credits_but_the_show_goes_on)
{
    start(presentation_number);
    step();
    for (uint8_t b : code)
        enter(b);
    uint8_t *show = objects_of(code_show_number).at(0);
    const uint16_t left = read16(show + sc::show_left);
    write32(screen + screen_layout::sprite_limit, list_start + 16);
    step();
    write32(screen + screen_layout::sprite_limit, list_limit);
    EXPECT_EQ(read16(show + sc::show_left), left - 1);
    step();
    EXPECT_EQ(texts_drawn(), (std::vector<std::string>{"STAFF", "CREW"}));
}

// The presentation under its game mode, whose timer starts when the fade-in has ended.
struct presentation_mode_test : car_presentation_test {
    void SetUp() override
    {
        car_presentation_test::SetUp();
        flow_image::build(image);
        bind_overlay_tables();
        text_record(0x1AB72, 0, 0, "C");
        write8(screen + game_mode_layout::game_mode, mode_car_presentation);
    }
    void TearDown() override
    {
        object_lists_install(nullptr);
        car_presentation_test::TearDown();
    }
    static void end_fade()
    {
        write32(screen + game_mode_layout::update_flags,
                read32(screen + game_mode_layout::update_flags) & ~game_mode_layout::fade_busy);
    }
    static bool fading() { return read32(screen + game_mode_layout::update_flags) & game_mode_layout::fade_busy; }
    // A screen step as the screen pass makes it: the mode's step, then the objects.
    static void screen_step()
    {
        if (read8(screen + game_mode_layout::game_mode) == mode_car_presentation)
            game_mode_car_presentation();
        step();
    }
    // Screen steps with the code entered (each entry pressed one step, released the next).
    static void enter_code_in_steps()
    {
        for (uint8_t b : code) {
            press(b);
            screen_step();
            release_all();
            screen_step();
        }
    }
    // Steps until the mode asks for its fade-out; how many.
    static unsigned steps_to_fade_out()
    {
        unsigned n = 0;
        while (!fading() && n < 5000) {
            screen_step();
            ++n;
        }
        return n;
    }
};

TEST_F(presentation_mode_test, with_the_code_entered_after_the_fade_in_the_presentation_lasts_180_and_1200_steps)
{
    screen_step();  // set up, fading in
    screen_step();
    end_fade();
    screen_step();  // the timer of 180 starts
    ASSERT_EQ(read16(screen + game_mode_layout::mode_timer), 180);
    enter_code_in_steps();
    EXPECT_EQ(requested(), std::vector<uint8_t>{9});
    EXPECT_EQ(steps_to_fade_out() + 2 * sizeof code, 180u + 1200u);
}

TEST_F(presentation_mode_test, a_code_completed_during_the_fade_in_does_not_lengthen_it_and_its_credits_are_cut_off)
{
    screen_step();
    enter_code_in_steps();  // still fading in
    EXPECT_EQ(requested(), std::vector<uint8_t>{9});
    end_fade();
    screen_step();
    EXPECT_EQ(read16(screen + game_mode_layout::mode_timer), 180);
    EXPECT_EQ(steps_to_fade_out(), 180u);
    uint8_t *show = objects_of(code_show_number).at(0);
    EXPECT_GT(read16(show + sc::show_left), 1000);
    end_fade();
    screen_step();  // the presentation ends: on to the demo race, which clears the screen
    EXPECT_EQ(read8(screen + game_mode_layout::game_mode), mode_demo_race);
    game_mode_demo_race();
    EXPECT_TRUE(objects_of(code_show_number).empty());
}

}  // namespace
