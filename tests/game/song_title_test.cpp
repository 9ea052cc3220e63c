// The DJ's messages and the song titles that slide in, hold and leave.
#include <gtest/gtest.h>

#include "radio_fixture.h"

namespace {
namespace st = song_title_layout;

struct dj_messages : radio_fixture {};

TEST_F(dj_messages, a_message_puts_its_text_on_the_lcd_and_requests_its_sound)
{
    start_dj_message(42);
    EXPECT_EQ(dj_text(), message_text(42));
    // The sound code is 0x80 plus the message number, so message 42 requests 0xAA.
    EXPECT_EQ(requested(), std::vector<uint8_t>{0x80 + 42});
}

TEST_F(dj_messages, a_message_replaces_the_text_still_showing)
{
    start_dj_message(3);
    start_dj_message(9);
    EXPECT_EQ(dj_text(), message_text(9));
    // Replacing the text does not withdraw the first message's sound: both codes stay requested,
    // in call order.
    EXPECT_EQ(requested(), (std::vector<uint8_t>{0x83, 0x89}));
}

TEST_F(dj_messages, a_message_if_quiet_waits_for_no_text_showing)
{
    // A nonzero face script counts as a text still showing. The refused message must leave this
    // value as it is and request no sound, so a text and its sound go together.
    write32(screen + screen_lcd::face_script, 0x123456);
    start_dj_message_if_quiet(5);
    EXPECT_EQ(dj_text(), 0x123456u);
    EXPECT_TRUE(requested().empty());
    write32(screen + screen_lcd::face_script, 0);
    start_dj_message_if_quiet(5);
    EXPECT_EQ(dj_text(), message_text(5));
    EXPECT_EQ(requested(), std::vector<uint8_t>{0x85});
}

// Each test begins with one title that is started but not yet stepped, so the test's own first
// step is the title's step 1.
struct song_titles : radio_fixture {
    uint32_t record = 0;
    uint8_t *shown = nullptr;

    void SetUp() override
    {
        radio_fixture::SetUp();
        record = title(0, 4, "AB");
        start_song_title(record);
        // With no title started, at(0) throws here, so the tests never read through a null
        // pointer.
        shown = objects_of(184).at(0);
    }
    // This is the sliding position alone. The drawn x adds the record's offset, 4 in this fixture.
    int16_t x() const { return read16s(shown + st::x); }
    uint8_t state() const { return read8(shown + st::state); }
    bool alive() const { return read8(shown) & object_layout::alive; }
    // Steps until the title has slid in: 20 steps, the last at x 0.
    void slide_in()
    {
        for (int k = 0; k < 20; ++k)
            step();
    }
};

TEST_F(song_titles, a_title_starts_with_its_record_and_a_hold_of_60)
{
    EXPECT_EQ(objects_of(184).size(), 1u);
    // The field holds the record's own address until the first step moves it 2 bytes on, past the
    // offset, to the characters.
    EXPECT_EQ(read32(shown + st::text), record);
    EXPECT_EQ(read16(shown + st::hold), 60);
    EXPECT_EQ(state(), 0);
}

TEST_F(song_titles, its_first_step_puts_the_text_on_the_lcd_and_draws_at_190)
{
    step();
    EXPECT_EQ(read32(shown + st::text), record + 2);
    EXPECT_EQ(lcd_text(), record + 2);
    const auto d = drawn();
    EXPECT_EQ(d.text, "AB");
    EXPECT_EQ(d.x, 190 + 4);  // 210 less a speed of 20, plus the record's offset
    EXPECT_EQ(d.y, 200);
}

TEST_F(song_titles, x_slides_from_210_to_0_in_20_steps_slowing_by_one_each)
{
    int expected = 210;
    for (int k = 0; k < 20; ++k) {
        SCOPED_TRACE(k);
        // The speeds 20, 19, ... 1 add up to 210, which is why the slide ends exactly at 0.
        expected -= 20 - k;
        step();
        EXPECT_EQ(x(), expected);
        EXPECT_EQ(drawn().x, expected + 4);
    }
    EXPECT_EQ(x(), 0);
    // the step that reaches 0 begins the hold at once
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(read16(shown + st::hold), 59);
}

TEST_F(song_titles, the_colour_changes_every_second_step_through_eight_colours)
{
    // step n draws with colour ((n >> 1) & 7): 0, 1, 1, 2, 2, ... 7, 7, 0
    for (uint32_t n = 1; n <= 17; ++n) {
        SCOPED_TRACE(n);
        step();
        // Step 2 gives index 1 and so 0x20; step 16 wraps to index 0 and 0x10 again.
        EXPECT_EQ(drawn().colour, (0x10 * (((n >> 1) & 7) + 1)) | palette_word);
    }
}

TEST_F(song_titles, a_full_list_draws_nothing_but_the_colour_goes_on_counting)
{
    // The limit lies one 16-byte entry past the list's start, which leaves no room for the text.
    // The title still moves from 210 to 190.
    write32(screen + screen_layout::sprite_limit, list_start + 16);
    step();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(x(), 190);
    write32(screen + screen_layout::sprite_limit, list_limit);
    step();  // the second step drawn: colour 1
    EXPECT_EQ(drawn().colour, 0x20 | palette_word);
}

TEST_F(song_titles, after_its_hold_a_title_slides_out_speeding_up_and_ends_below_minus_209)
{
    slide_in();
    // the hold step of step 20 leaves 59; steps 21-78 hold at 0
    for (int k = 21; k <= 78; ++k) {
        step();
        ASSERT_EQ(x(), 0);
        ASSERT_EQ(state(), 2);
    }
    // With 1 left, the next step both ends the hold and makes the first move out, to -1, so there
    // is no extra step at 0.
    EXPECT_EQ(read16(shown + st::hold), 1);
    // out at speeds 1, 2, 3, ...: x = -m (m + 1) / 2 after m steps
    for (int m = 1; m <= 19; ++m) {
        SCOPED_TRACE(m);
        step();
        EXPECT_EQ(state(), 3);
        EXPECT_EQ(x(), -m * (m + 1) / 2);
        EXPECT_EQ(drawn().x, -m * (m + 1) / 2 + 4);
        EXPECT_TRUE(alive());
    }
    // The twentieth step out would reach -(20 * 21) / 2 = -210, below the bound of -209, so the
    // title ends in that step without being drawn.
    step();  // -210
    EXPECT_FALSE(alive());
    EXPECT_EQ(linked(), 0);
}

TEST_F(song_titles, a_hold_set_to_0_leaves_at_40_pixels_a_step)
{
    slide_in();
    // A hold written as 0 leads to state 4 and a steady 40 a step, while a hold that counts down
    // from 1 leads to state 3 and the accelerating exit.
    write16(shown + st::hold, 0);
    for (int x_now : {-40, -80, -120, -160, -200}) {
        step();
        EXPECT_EQ(state(), 4);
        EXPECT_EQ(x(), x_now);
        EXPECT_EQ(drawn().x, x_now + 4);
    }
    step();  // -240 < -209
    EXPECT_FALSE(alive());
    EXPECT_EQ(linked(), 0);
}

TEST_F(song_titles, a_hold_set_to_0_while_sliding_in_leaves_at_once)
{
    for (int k = 0; k < 5; ++k)
        step();
    EXPECT_EQ(x(), 210 - 20 - 19 - 18 - 17 - 16);
    write16(shown + st::hold, 0);
    // The quick exit cuts the slide short: x goes straight from 120 to 80, with neither the next
    // slide speed of 15 nor any hold step.
    step();
    EXPECT_EQ(state(), 4);
    EXPECT_EQ(x(), 120 - 40);
    EXPECT_EQ(drawn().x, 80 + 4);
}

TEST_F(song_titles, a_title_ends_once_x_is_below_minus_209_not_at_it)
{
    slide_in();
    // from x 11 the quick exit passes -29, -69, -109, -149, -189 and then -229
    write16(shown + st::x, 11);
    write16(shown + st::hold, 0);
    for (int k = 0; k < 5; ++k)
        step();
    EXPECT_EQ(x(), -189);
    EXPECT_TRUE(alive());
    // at exactly -209 a title is still drawn
    write16(shown + st::x, static_cast<uint16_t>(-169));
    // The title is already in its quick exit, so changing x alone is enough: -169 less 40 lands
    // exactly on the bound.
    step();
    EXPECT_EQ(x(), -209);
    EXPECT_TRUE(alive());
    EXPECT_EQ(drawn().x, -205);
    // From -209 this step goes to -249, the first value below the bound.
    step();
    EXPECT_FALSE(alive());
}

}  // namespace
