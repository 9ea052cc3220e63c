// The coin prompt with its car, message and key pieces, and the credit display.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/operator/settings.h"
#include "game/screens/coin_prompt.h"
#include "runtime/world.h"
#include "attract_fixture.h"

namespace {
namespace cp = coin_prompt_layout;
namespace pm = coin_prompt_message_layout;
namespace kp = ignition_key_prompt_layout;

// The handler numbers by which start() makes an object and objects_of() finds it again.
constexpr uint32_t prompt_number = 197, car_number = 198, message_number = 199, key_number = 200, display_number = 201;

// The image gets small tables with made-up values in place of the game's, and a test starts one
// object, steps it and compares what it drew or wrote to the LCD. The prompt works in cycles of 30
// steps: at the start of each it picks its kind from credits, coins and free play, then starts a
// car and either a message or two key pieces. A message keeps watching its parent's prompt byte,
// so tests that start one alone have to supply that byte themselves.
struct coin_prompt_test : attract_fixture {
    static constexpr uint32_t lcd_texts = 0x190000;
    static constexpr uint32_t lcd_text[3] = {0x191000, 0x191100, 0x191200};
    // A table of eight colours takes 16 bytes and these tables start 0x20 apart, so they don't
    // overlap.
    static constexpr uint32_t car_animations = 0x190100, car_palettes = 0x190120;
    static constexpr uint32_t message_animations = 0x190140, message_palettes = 0x190160;
    static constexpr uint32_t key_pieces = 0x190200;
    static constexpr uint32_t display_animations = 0x190300, display_palettes = 0x190310, digits = 0x190320;
    static constexpr uint32_t parent = 0x20F000;  // a stand-in coin prompt for a message alone

    void SetUp() override
    {
        attract_fixture::SetUp();
        // The table is indexed by the prompt's kind. The tests compare the address handed to the
        // LCD, not the characters behind it.
        image.put_words(lcd_texts, {lcd_text[0], lcd_text[1], lcd_text[2]});
        image.bind("coin_prompt_lcd_texts", lcd_texts);
        // colour c: car animation 300 + c, palette 400 + c, message palette 510 + c
        for (uint32_t c = 0; c < 8; ++c) {
            // The bases lie far enough apart for a palette to tell which object drew: 516 can only
            // be a message in colour 6. The car draws with its table's palette plus 4, so colour 5
            // appears as 409.
            image.put16(car_animations + 2 * c, 300 + c);
            image.put16(car_palettes + 2 * c, 400 + c);
            image.put16(message_palettes + 2 * c, 510 + c);
        }
        image.bind("coin_prompt_car_animations", car_animations);
        image.bind("coin_prompt_car_palettes", car_palettes);
        image.put_halfwords(message_animations, {500, 501});
        image.bind("coin_prompt_message_animations", message_animations);
        image.bind("coin_prompt_message_palettes", message_palettes);
        // Two records of eight halfwords, chosen by the piece's parameter: animation, palette,
        // zoom x, zoom y, x, y, layer and life in steps. Piece 1 thus has animation 521, palette
        // 531, zoom 120 by 130, position 70, 160, layer 412 and a life of 25.
        image.put_halfwords(key_pieces, {520, 530, 100, 110, 60, 150, 411, 20, 521, 531, 120, 130, 70, 160, 412, 25});
        image.bind("ignition_key_prompt_pieces", key_pieces);
        image.put_halfwords(display_animations, {540, 541, 542});
        image.put_halfwords(display_palettes, {550, 551, 552});
        // The credit count goes through this table, digit d giving character 20 + d, while the
        // counted coins use the number itself as the frame.
        image.put_bytes(digits, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
        image.bind("credit_display_animations", display_animations);
        image.bind("credit_display_palettes", display_palettes);
        image.bind("credit_digit_characters", digits);
        text_record(credit_display_layout::free_play_text, 100, 200, "FREE PLAY");
        text_record(credit_display_layout::one_credit_text, 110, 207, "CREDIT");
        text_record(credit_display_layout::credits_text, 110, 207, "CREDITS");
        // The tests treat modes 6 and 7 as play, so the default has to be another mode for the
        // prompt to run.
        set_mode(2);
    }

    static void set_mode(uint8_t mode) { write8(screen + screen_layout::game_mode, mode); }
    static void set_setting(uint32_t offset, uint8_t value)
    {
        write8(variable_at(settings_layout::address + offset), value);
    }
    static void set_credits(uint8_t credits, uint8_t coins)
    {
        write8(variable_at(seat_credit_state::addresses[0] + seat_credit_state::credits), credits);
        write8(variable_at(seat_credit_state::addresses[0] + seat_credit_state::coins), coins);
    }
    static uint32_t lcd_new_text() { return read32(screen + screen_lcd::new_text); }
};

TEST_F(coin_prompt_test, in_play_the_prompt_deletes_itself_and_starts_nothing)
{
    set_mode(6);
    uint8_t *o = start(prompt_number);
    step();
    EXPECT_FALSE(alive(o));
    EXPECT_TRUE(objects_of(car_number).empty());
    EXPECT_TRUE(objects_of(message_number).empty());
    EXPECT_EQ(lcd_new_text(), 0u);
}

TEST_F(coin_prompt_test, each_cycle_of_30_steps_sends_a_car_in_the_next_colour_from_the_entry_number)
{
    // The colour counts up from the entry number and wraps after 7, hence 0 in the third cycle.
    write8(screen + 0x02, 6);  // entry number 6: colours 6, 7, 0, 1
    start(prompt_number);
    for (uint8_t colour : {6, 7, 0, 1}) {
        SCOPED_TRACE(colour);
        step();  // the cycle's first step starts its car, which draws at once
        const auto cars = objects_of(car_number);
        // A car is gone by its 23rd step, seven steps before the next one starts, so two never
        // meet.
        ASSERT_EQ(cars.size(), 1u);  // the last cycle's car has crossed and gone
        uint8_t *car = cars[0];
        EXPECT_EQ(read8(car + coin_prompt_car_layout::animation_index), colour);
        EXPECT_EQ(read8(car + coin_prompt_car_layout::palette_index), colour);
        EXPECT_EQ(animation_of(car), 300 + colour);
        EXPECT_EQ(palette_of(car), 400 + colour + 4);
        EXPECT_EQ(read8(objects_of(prompt_number).at(0) + cp::colour), colour);
        unsigned new_messages = 0;
        // The message of the cycle before is still alive here. The new one is told from it by its
        // wait count, which is still full.
        for (uint8_t *m : objects_of(message_number))
            if (read16(m + pm::count) == pm::wait_steps) {
                ++new_messages;
                EXPECT_EQ(read8(m + pm::colour), colour);
            }
        EXPECT_EQ(new_messages, 1u);
        for (int k = 1; k < 30; ++k)
            step();
    }
}

struct prompt_case {
    uint8_t credits, coins, free_play;
    uint8_t prompt;
};
// A credit outranks counted coins, as {3, 1, 0} gives the key, and free play gives the key without
// a credit. With neither, a single counted coin is enough to change the message.
constexpr prompt_case prompt_cases[] = {
    {0, 0, 0, cp::insert_coin},
    {0, 2, 0, cp::coins_counted},
    {1, 0, 0, cp::ignition_key},
    {3, 1, 0, cp::ignition_key},
    {0, 0, 1, cp::ignition_key},
};

TEST_F(coin_prompt_test, the_prompt_is_the_coin_message_the_counted_coins_message_or_the_key)
{
    for (const prompt_case &c : prompt_cases) {
        SCOPED_TRACE(testing::Message() << int{c.credits} << " credits, " << int{c.coins} << " coins, free play "
                                        << int{c.free_play});
        // The counts below hold only if no piece of the case before is left when a case starts.
        use_screen(0);
        write8(screen + 0x02, 5);  // entry number 5: the first cycle's colour
        set_credits(c.credits, c.coins);
        set_setting(settings_layout::free_play, c.free_play);
        // The last three cases expect the same text, so an address left from the case before would
        // pass unnoticed.
        write32(screen + screen_lcd::new_text, 0);
        uint8_t *o = start(prompt_number);
        step();
        EXPECT_EQ(read8(o + cp::prompt), c.prompt);
        EXPECT_EQ(lcd_new_text(), lcd_text[c.prompt]);
        if (c.prompt == cp::ignition_key) {
            EXPECT_TRUE(objects_of(message_number).empty());
            const auto keys = objects_of(key_number);
            ASSERT_EQ(keys.size(), 2u);
            EXPECT_EQ(parameter_of(keys[0]), 0);
            EXPECT_EQ(parameter_of(keys[1]), 1);
            EXPECT_EQ(read8(keys[1] + kp::colour), 5);
        } else {
            EXPECT_TRUE(objects_of(key_number).empty());
            const auto messages = objects_of(message_number);
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(parameter_of(messages[0]), c.prompt);
            EXPECT_EQ(read32(messages[0] + 0x14), work_ram_address(o));
            EXPECT_EQ(read8(messages[0] + pm::colour), 5);
        }
    }
}

TEST_F(coin_prompt_test, the_lcd_text_is_written_again_each_step_unless_a_text_scrolls_or_the_seat_plays)
{
    start(prompt_number);
    step();
    EXPECT_EQ(lcd_new_text(), lcd_text[0]);
    // Cleared by hand, so that the address read after the next step must have been written in that
    // step.
    write32(screen + screen_lcd::new_text, 0);
    step();
    EXPECT_EQ(lcd_new_text(), lcd_text[0]);

    write32(screen + screen_lcd::new_text, 0);
    write32(screen + screen_lcd::text, 0x123456);  // a scrolling text runs
    for (int k = 0; k < 30; ++k)
        step();  // through a cycle's start too
    EXPECT_EQ(lcd_new_text(), 0u);
    EXPECT_EQ(read32(screen + screen_lcd::text), 0x123456u);

    write32(screen + screen_lcd::text, 0);
    for (uint8_t mode : {6, 7}) {
        set_mode(mode);
        for (int k = 0; k < 30; ++k)
            step();
        EXPECT_EQ(lcd_new_text(), 0u) << int{mode};
    }
    // The text comes back, so a prompt that was already running lives through play and is merely
    // silent, unlike one that is started during play.
    set_mode(4);
    step();
    EXPECT_EQ(lcd_new_text(), lcd_text[0]);
}

TEST_F(coin_prompt_test, a_coin_that_makes_a_credit_switches_the_next_cycle_to_the_key)
{
    set_credits(0, 1);
    uint8_t *o = start(prompt_number);
    step();
    uint8_t *message = objects_of(message_number).at(0);
    EXPECT_EQ(read8(o + cp::prompt), cp::coins_counted);
    // The credit arrives in the middle of a cycle. The prompt's kind is chosen at a cycle's start,
    // so the change waits for step 31.
    set_credits(1, 0);
    for (int k = 1; k < 30; ++k)
        step();
    EXPECT_TRUE(alive(message));  // the cycle keeps its prompt to its end
    EXPECT_TRUE(objects_of(key_number).empty());
    step();  // the next cycle
    EXPECT_EQ(read8(o + cp::prompt), cp::ignition_key);
    EXPECT_EQ(objects_of(key_number).size(), 2u);
    EXPECT_EQ(lcd_new_text(), lcd_text[2]);
    // Left alone the message would have been drawn up to its 55th step; the changed prompt byte
    // ends it at the 31st.
    EXPECT_FALSE(alive(message));  // it saw the prompt change in the same step
    EXPECT_TRUE(objects_of(message_number).empty());
}

TEST_F(coin_prompt_test, messages_of_one_prompt_overlap_into_the_next_cycle)
{
    start(prompt_number);
    for (int k = 0; k < 31; ++k)
        step();
    // Step 31 starts the second message while the first still has steps to go. The prompt's kind
    // is the same in both cycles, so the first one isn't deleted early.
    EXPECT_EQ(objects_of(message_number).size(), 2u);
}

TEST_F(coin_prompt_test, the_car_crosses_in_22_steps_from_306_and_is_deleted_when_x_is_minus_2)
{
    uint8_t *car = start(car_number);
    // The two indices differ to show that each is looked up in its own table: animation 300 + 3,
    // palette 400 + 5 and the added 4.
    write8(car + coin_prompt_car_layout::animation_index, 3);
    write8(car + coin_prompt_car_layout::palette_index, 5);
    for (int k = 0; k < 22; ++k) {
        SCOPED_TRACE(k);
        step();
        const auto d = drawn_in(405 + 4);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 306 - 14 * k);
        EXPECT_EQ(d[0].y, 192);
        EXPECT_EQ(d[0].frame, 4);
        EXPECT_EQ(d[0].layer, 414);
    }
    EXPECT_EQ(animation_of(car), 303);
    EXPECT_EQ(zoom_x_of(car), 64);
    EXPECT_EQ(zoom_y_of(car), 64);
    EXPECT_EQ(mode_of(car), 10);
    EXPECT_EQ(x_of(car), 12);
    step();
    // The position can still be read after the deletion: 306 - 14 x 22 = -2.
    EXPECT_EQ(x_of(car), -2);
    EXPECT_FALSE(alive(car));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(coin_prompt_test, with_wide_screen_columns_the_car_starts_further_right)
{
    screen_more_right = 54;
    start(car_number);
    step();
    // Put back before the assertion, because a failing ASSERT leaves the test at once and the
    // global would carry over into later tests. The start is 306 + 54 = 360.
    screen_more_right = 0;
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(drawn()[0].x, 360);
}

TEST_F(coin_prompt_test, a_message_waits_5_steps_shows_22_in_front_and_29_behind)
{
    // The parent's prompt byte has to equal the message's parameter, here 1, or the message
    // deletes itself. Parent and colour are then set by hand, as no prompt has started this
    // message.
    write8(work_ram(parent + cp::prompt), 1);
    uint8_t *m = start(message_number, 1);
    write32(m + 0x14, parent);
    write8(m + pm::colour, 6);
    std::vector<uint16_t> layers;  // the layer drawn in each step, 0 when not drawn
    for (int k = 1; k <= 56; ++k) {
        step();
        const auto d = drawn_in(516);
        layers.push_back(d.empty() ? 0 : d[0].layer);
        if (!d.empty()) {
            EXPECT_EQ(d[0].x, 160);
            EXPECT_EQ(d[0].y, 192);
        }
    }
    // 5 steps of waiting, 21 in front, 29 behind and the last one without a drawing make the 56.
    // The step that changes the layer already draws behind, so the front layer shows one time
    // fewer than the 22 of the test's name.
    std::vector<uint16_t> expected(5, 0);
    expected.insert(expected.end(), 21, 413);  // steps 6-26
    expected.insert(expected.end(), 29, 412);  // steps 27-55, the step of the change in the back
    expected.push_back(0);                     // step 56: gone
    EXPECT_EQ(layers, expected);
    EXPECT_EQ(animation_of(m), 501);
    EXPECT_FALSE(alive(m));
}

TEST_F(coin_prompt_test, a_message_deletes_itself_when_its_prompt_is_no_longer_the_parents)
{
    write8(work_ram(parent + cp::prompt), 0);
    uint8_t *m = start(message_number, 0);
    write32(m + 0x14, parent);
    // Eight steps go past the wait of 5, so the message is visibly drawn before its prompt
    // changes.
    for (int k = 0; k < 8; ++k)
        step();
    EXPECT_EQ(drawn_in(510).size(), 1u);
    // The message compares the byte before it draws, so the step that sees the change leaves no
    // drawing.
    write8(work_ram(parent + cp::prompt), 2);
    step();
    EXPECT_FALSE(alive(m));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(coin_prompt_test, a_key_piece_takes_its_record_and_is_deleted_before_drawing_at_the_end_of_its_life)
{
    // Parameter 1 selects the second record, whose life is 25: 24 steps draw and the 25th only
    // deletes.
    uint8_t *key = start(key_number, 1);
    for (int k = 1; k < 25; ++k) {
        SCOPED_TRACE(k);
        step();
        const auto d = drawn_in(531);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 70);
        EXPECT_EQ(d[0].y, 160);
        EXPECT_EQ(d[0].layer, 412);
    }
    EXPECT_EQ(animation_of(key), 521);
    EXPECT_EQ(zoom_x_of(key), 120);
    EXPECT_EQ(zoom_y_of(key), 130);
    EXPECT_EQ(mode_of(key), 0);
    step();  // the 25th step of a life of 25
    EXPECT_FALSE(alive(key));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(coin_prompt_test, the_key_prompt_starter_numbers_its_pieces_from_the_first)
{
    // The arguments are the number of pieces and the first parameter, and the last piece started
    // is returned. No step follows here: the fixture's table has records for pieces 0 and 1 only,
    // and 4 to 6 would read beyond them.
    uint8_t *last = coin_prompt_start_key_prompt(3, 4);
    const auto keys = objects_of(key_number);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(parameter_of(keys[0]), 4);
    EXPECT_EQ(parameter_of(keys[1]), 5);
    EXPECT_EQ(parameter_of(keys[2]), 6);
    EXPECT_EQ(last, keys[2]);
}

struct credit_display_test : coin_prompt_test {
    // The display's drawings of the step: its text, then its elements in the order drawn.
    static std::vector<sprite> display_step()
    {
        step();
        return drawn();
    }
};

TEST_F(credit_display_test, with_free_play_the_free_play_text_shows_every_step)
{
    set_setting(settings_layout::free_play, 1);
    // With 3 credits present, a single drawing shows that free play hides the count too.
    set_credits(3, 0);
    uint8_t *o = start(display_number);
    for (int k = 0; k < 3; ++k) {
        const auto d = display_step();
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].text, "FREE PLAY");
        EXPECT_EQ(d[0].x, 100);
        EXPECT_EQ(d[0].y, 200);
    }
    EXPECT_EQ(state_of(o), 1);
}

struct credit_case {
    uint8_t credits;
    const char *text;
    std::vector<std::pair<int16_t, uint16_t>> digits;  // x, frame
};

TEST_F(credit_display_test, the_credits_show_in_the_singular_below_two_with_their_digits)
{
    // The ones digit stands at x 180 and a tens digit 8 to its left, without a leading zero. So 12
    // is frame 20 + 1 at 172 and 20 + 2 at 180, while 9 is frame 29 alone.
    const credit_case cases[] = {
        {0, "CREDIT", {{180, 20}}},
        {1, "CREDIT", {{180, 21}}},
        {2, "CREDITS", {{180, 22}}},
        {9, "CREDITS", {{180, 29}}},
        // kept as the game draws it: a tens digit from 10 on, though credits stop at 9
        {12, "CREDITS", {{172, 21}, {180, 22}}},
        {99, "CREDITS", {{172, 29}, {180, 29}}},
    };
    for (const credit_case &c : cases) {
        SCOPED_TRACE(int{c.credits});
        use_screen(0);
        set_credits(c.credits, 0);
        uint8_t *o = start(display_number);
        const auto d = display_step();
        // The text is the first drawing, so digit k is drawing 1 + k.
        ASSERT_EQ(d.size(), 1 + c.digits.size());
        EXPECT_EQ(d[0].text, c.text);
        for (size_t k = 0; k < c.digits.size(); ++k) {
            EXPECT_EQ(d[1 + k].x, c.digits[k].first);
            EXPECT_EQ(d[1 + k].frame, c.digits[k].second);
            EXPECT_EQ(d[1 + k].y, 207);
            EXPECT_EQ(d[1 + k].layer, 414);
            EXPECT_EQ(d[1 + k].palette, 550);
        }
        EXPECT_EQ(state_of(o), 2);
        EXPECT_EQ(animation_of(o), 540);
    }
}

TEST_F(credit_display_test, counted_coins_show_with_the_coins_per_credit_beside_the_count)
{
    set_setting(settings_layout::coins_to_credit, 3);
    set_credits(1, 2);
    start(display_number);
    // One text and three elements: the credit at 180, the 2 counted coins at 192 and the 3 coins a
    // credit costs at 200. Each element has its own palette, 550 to 552.
    const auto d = display_step();
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].text, "CREDIT");
    EXPECT_EQ(d[1].x, 180);
    EXPECT_EQ(d[1].frame, 21);
    EXPECT_EQ(d[2].x, 192);
    EXPECT_EQ(d[2].frame, 2);
    EXPECT_EQ(d[2].palette, 551);
    EXPECT_EQ(d[3].x, 200);
    EXPECT_EQ(d[3].frame, 3);
    EXPECT_EQ(d[3].palette, 552);
    // the count follows the seat from step to step
    set_credits(2, 0);
    // With no counted coins left, both coin elements disappear and the text turns plural in the
    // same step.
    const auto e = display_step();
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].text, "CREDITS");
    EXPECT_EQ(e[1].frame, 22);
}

TEST_F(credit_display_test, in_play_the_display_draws_once_and_is_deleted)
{
    set_mode(6);
    set_credits(2, 0);
    uint8_t *o = start(display_number);
    // Deletion doesn't hold back the drawing of that step, so the text and digit still appear
    // once; the step after it is empty.
    const auto d = display_step();
    EXPECT_FALSE(alive(o));
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].text, "CREDITS");
    EXPECT_TRUE(display_step().empty());

    // The mode is still 6, so the free play text must follow the same rule as the credits.
    set_setting(settings_layout::free_play, 1);
    uint8_t *f = start(display_number);
    const auto e = display_step();
    EXPECT_FALSE(alive(f));
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].text, "FREE PLAY");
}

TEST_F(credit_display_test, the_digit_helper_draws_an_element_with_its_frame)
{
    uint8_t *o = start(0);
    // The helper works on the current object, which a step would otherwise set. Element 2 selects
    // the third animation and palette, 542 and 552, and frame 7 is drawn as it stands, without the
    // digit table.
    current_object = o;
    write8(o + credit_display_layout::element, 2);
    write8(o + credit_display_layout::element_frame, 7);
    write16(o + object_layout::screen_x, 33);
    write16(o + object_layout::screen_y, 44);
    write16(o + object_layout::depth_layer, 300);
    credit_display_digit();
    const auto d = drawn();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].frame, 7);
    EXPECT_EQ(d[0].palette, 552);
    EXPECT_EQ(d[0].x, 33);
    EXPECT_EQ(d[0].layer, 300);
    EXPECT_EQ(animation_of(o), 542);
    write8(o, 0);
}

}  // namespace
