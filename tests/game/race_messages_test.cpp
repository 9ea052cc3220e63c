// The race messages: the start message, the time left with its rolling digits, time up and the
// revival, the extended time, the stage entry, the goal, the race result and verdict, the fork
// arrow, and the checkpoint board with its rows, gaps and blinking.
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/operator/lcd.h"
#include "game/race/hud_meters.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_messages.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "hud_fixture.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace td = time_digit_layout;
namespace cb = checkpoint_board_layout;

// Offset of the state byte in the objects tested here; what a state value means differs from
// object to object.
constexpr uint32_t state = 0x0C;
constexpr uint32_t song_title_number = 184;

// DJ message n: its text at 0x171000 + 16 n and sound 0x80 + n; the music fade byte of
// screen 1 in the shared sound RAM.
struct messages : hud_fixture {
    static constexpr uint32_t dj_table = 0x171800;
    static constexpr uint32_t dj_texts = 0x171000;
    static constexpr uint32_t fade_table = 0x171C00;
    void SetUp() override
    {
        hud_fixture::SetUp();
        // A table word packs the sound into its top byte and the text address into the lower 24
        // bits: message 0x24 is 0xA4171240, sound 0xA4 with text 0x171240.
        for (uint32_t n = 0; n < 128; n++)
            image.put32(dj_table + 4 * n, (0x80 + n) << 24 | (dj_texts + 16 * n));
        image.bind("dj_messages", dj_table);
        image.put_words(fade_table, {0x700F00, 0x700F01});
        image.bind("music_fade_addresses", fade_table);
    }
    // The text the DJ is speaking; 0 means free, as the fork arrow's test shows.
    static uint32_t dj_text() { return read32(screen + screen_lcd::face_script); }
    static uint32_t message_text(uint32_t n) { return dj_texts + 16 * n; }
    static void countdown(uint32_t left) { write16(car_object() + po::start_count, left); }
};

TEST_F(messages, the_start_message_shows_the_car_then_the_countdown_and_the_start)
{
    write8(screen + sf::entry_number, 3);
    write8(player_car + pc::car_model, 2);
    countdown(149);
    uint8_t *o = run_as(start_message_number);
    start_message_update();
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].animation, 658u);
    EXPECT_EQ(s[0].palette, 0x28Bu);
    EXPECT_EQ(s[0].x, 160);
    EXPECT_EQ(s[0].y, 128);
    EXPECT_EQ(dj_text(), message_text(0x24));
    EXPECT_EQ(sounds(), std::vector<uint8_t>{0x80 + 0x24});

    // The car picture lasts while more than 30 steps are left: 31 keeps animation 658, 30 brings
    // the countdown and its DJ message, 0 the start picture.
    countdown(31);
    start_message_update();
    EXPECT_EQ(drawn()[0].animation, 658u);
    countdown(30);
    start_message_update();
    s = drawn();
    EXPECT_EQ(s[0].animation, 49u);
    EXPECT_EQ(s[0].palette, 0x4Cu);
    EXPECT_EQ(dj_text(), message_text(0x31));
    countdown(1);
    start_message_update();
    EXPECT_EQ(drawn()[0].animation, 49u);
    countdown(0);
    start_message_update();
    s = drawn();
    EXPECT_EQ(s[0].animation, 50u);
    EXPECT_EQ(s[0].palette, 0x4Bu);
    EXPECT_EQ(dj_text(), message_text(0x32));
    // The start picture is drawn in the step that finds 0 and in these 29, 30 in all; the next
    // step ends the object without drawing.
    for (uint32_t i = 0; i < 29; i++)
        start_message_update();
    EXPECT_TRUE(alive(o));
    EXPECT_EQ(drawn().size(), 29u);
    start_message_update();
    EXPECT_FALSE(alive(o));
    EXPECT_TRUE(drawn().empty());
}

TEST_F(messages, a_start_message_begun_at_30_left_turns_to_the_countdown_at_once)
{
    countdown(30);
    run_as(start_message_number);
    // Set-up and change fall into one step, so message 0x31 is the one that stands when the step
    // is over.
    start_message_update();
    EXPECT_EQ(drawn()[0].animation, 49u);
    EXPECT_EQ(dj_text(), message_text(0x31));
}

// The time left's object, with the car object in its countdown.
struct time_left : messages {
    uint8_t *display = nullptr;
    void SetUp() override
    {
        messages::SetUp();
        long_animation(3);  // the digits' frames 0-9
        write8(car_object() + po::state, po::state_countdown);
        display = run_as(time_left_display_number);
    }
    void run() { step(display, time_left_display_update); }
    // Sets the group clock in seat 0's received record, in steps of which 30 make a second: 1500
    // is 50 seconds.
    static void group_time(int32_t steps) { write16(received(0) + lr::group_time_left, static_cast<uint32_t>(steps)); }
    static uint32_t left() { return read16(player_car + pc::time_left); }
    uint32_t display_state() const { return read8(display + state); }
    // the digits drawn this step, units first: {digit, x}
    std::vector<std::pair<uint32_t, int32_t>> digits()
    {
        std::vector<std::pair<uint32_t, int32_t>> d;
        for (const sprite &s : drawn())
            d.push_back({s.frame, s.x});
        return d;
    }
    // Runs until the digits have rolled in.
    void settle()
    {
        for (uint32_t i = 0; i < 5; i++)
            run();
        drawn();
    }
};
using digit_list = std::vector<std::pair<uint32_t, int32_t>>;

TEST_F(time_left, it_waits_for_the_group_clock_then_counts_down_in_seconds)
{
    // While the group clock is 0 the display stays in state 0 and draws nothing; the first time
    // above 0 is copied and starts the roll-in.
    run();
    EXPECT_EQ(display_state(), 0u);
    EXPECT_TRUE(drawn().empty());
    group_time(1500);
    run();
    EXPECT_EQ(display_state(), 1u);
    EXPECT_EQ(left(), 1500u);
    for (uint32_t i = 0; i < td::count; i++) {
        const uint8_t *d = display + td::first + td::size * i;
        EXPECT_EQ(read8s(d + td::phase), 1);
        EXPECT_EQ(read16(d + td::roll), 0x40);
    }
    settle();
    run();
    // 1500 / 30 = 50: the units' 0 stands at 169, the tens' 5 stands 18 pixels to its left, and
    // the hundreds' 0 is left out.
    EXPECT_EQ(digits(), (digit_list{{0, 169}, {5, 151}}));  // 50 seconds, no leading zero

    group_time(1470);  // the clock runs only once the car has started
    run();
    EXPECT_EQ(left(), 1500u);
    write8(car_object() + po::state, po::state_race);
    // This step sees the car racing and goes to state 2; the clock value is taken from the next
    // step on, hence the second run.
    run();
    EXPECT_EQ(display_state(), 2u);
    run();
    EXPECT_EQ(left(), 1470u);
}

TEST_F(time_left, time_up_with_an_extension_to_come_shows_0_and_the_group_clock_revives_the_car)
{
    group_time(60);
    run();
    write8(car_object() + po::state, po::state_race);
    run();
    group_time(0);
    run();
    // State 3 is time up: it comes with time_up set and holds while the group clock stays 0, here
    // for five more steps.
    EXPECT_EQ(display_state(), 3u);
    EXPECT_EQ(read8(player_car + pc::time_up), 0xFF);
    EXPECT_EQ(left(), 0u);
    write8(car_object() + po::state, po::state_time_up);
    // Values for the revival to clear: back in the race state, the car object must have both step
    // bytes at 0.
    write8(car_object() + po::step, 2);
    write8(car_object() + po::step + 1, 7);
    for (uint32_t i = 0; i < 5; i++)
        run();
    EXPECT_EQ(display_state(), 3u);
    EXPECT_EQ(read8(car_object() + po::state), po::state_time_up);

    group_time(300);  // another car's extension
    // A group clock above 0 takes the display from state 3 back to 2 in one step, and with it the
    // car object from time up to race.
    run();
    EXPECT_EQ(display_state(), 2u);
    EXPECT_EQ(read8(player_car + pc::time_up), 0);
    EXPECT_EQ(left(), 300u);
    EXPECT_EQ(read8(car_object() + po::state), po::state_race);
    EXPECT_EQ(read8(car_object() + po::step), 0);
    EXPECT_EQ(read8(car_object() + po::step + 1), 0);
    group_time(270);
    run();
    EXPECT_EQ(left(), 270u);
}

TEST_F(time_left, after_the_goal_the_display_no_longer_follows_the_group_clock)
{
    group_time(900);
    run();
    write8(car_object() + po::state, po::state_race);
    run();
    // The goal mark in the received record cuts the display off the clock: 900 stays although the
    // group goes on to 600.
    write8(received(0) + lr::goal_mark, 0xFF);
    group_time(600);
    for (uint32_t i = 0; i < 10; i++)
        run();
    EXPECT_EQ(left(), 900u);
    EXPECT_EQ(display_state(), 2u);
}

TEST_F(time_left, each_stage_end_decided_starts_one_extended_time_message)
{
    group_time(900);
    run();
    write8(car_object() + po::state, po::state_race);
    run();
    EXPECT_TRUE(started(extend_time_message_start_number).empty());
    // The display compares the stage ends decided with those it has announced and starts a message
    // for a difference; the second run finds 1 and 1 and starts none.
    write8(screen + rs::stage_ends_decided, 1);
    run();
    run();
    EXPECT_EQ(started(extend_time_message_start_number).size(), 1u);
    EXPECT_EQ(read8(player_car + pc::stage_ends_announced), 1);
    write8(screen + rs::stage_ends_decided, 2);
    run();
    EXPECT_EQ(started(extend_time_message_start_number).size(), 2u);
}

TEST_F(time_left, digits_roll_out_and_in_and_leading_zeros_stay_blank)
{
    time_digits_start();
    // The value is binary-coded decimal, one hexadecimal digit per place: 0x123 is 123. Zoom 0x100
    // is full size, reached in four steps of 0x40, and digits are drawn units first.
    time_digits_draw(0x123);  // the first roll-out ends at once
    EXPECT_TRUE(drawn().empty());
    for (const uint32_t roll : {0x40u, 0x80u, 0xC0u, 0x100u, 0x100u}) {
        time_digits_draw(0x123);
        const std::vector<sprite> s = drawn();
        ASSERT_EQ(s.size(), 3u);
        for (const sprite &d : s)
            EXPECT_EQ(d.zoom_x, roll);
        EXPECT_EQ(s[0].frame, 3u);
        EXPECT_EQ(s[0].x, 169);
        EXPECT_EQ(s[1].frame, 2u);
        EXPECT_EQ(s[1].x, 151);
        EXPECT_EQ(s[2].frame, 1u);
        EXPECT_EQ(s[2].x, 133);
    }
    // 3 rolls out over three steps and a blank one, then 4 rolls in
    const uint32_t rolls[] = {0xC0, 0x80, 0x40};
    // Only the changed place moves: 3 shrinks by 0x40 a step while 2 and 1 stay at full size. The
    // blank step then leaves two sprites, and 4 starts at 0x40, so a change takes eight steps
    // until the new digit stands.
    for (const uint32_t roll : rolls) {
        time_digits_draw(0x124);
        const std::vector<sprite> s = drawn();
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[0].frame, 3u);
        EXPECT_EQ(s[0].zoom_x, roll);
        EXPECT_EQ(s[1].zoom_x, 0x100u);
    }
    time_digits_draw(0x124);
    EXPECT_EQ(drawn().size(), 2u);
    time_digits_draw(0x124);
    const std::vector<sprite> s = drawn();
    EXPECT_EQ(s[0].frame, 4u);
    EXPECT_EQ(s[0].zoom_x, 0x40u);
}

TEST_F(time_left, a_leading_digit_rolls_out_as_the_value_it_belonged_to)
{
    time_digits_start();
    for (uint32_t i = 0; i < 6; i++)
        time_digits_draw(0x100);
    drawn();
    // 100 -> 99: the hundreds' 1 rolls out (its value was 100), the tens' and units' 0s too
    time_digits_draw(0x099);
    // Whether a leading zero is blank is judged by the value the digit came from. Judged by 099
    // the hundreds would vanish at once; judged by 100 its 1 still shrinks away with the others.
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[2].frame, 1u);
    EXPECT_EQ(s[2].x, 133);
    time_digits_draw(0x099);
    time_digits_draw(0x099);
    time_digits_draw(0x099);
    drawn();
    for (uint32_t i = 0; i < 4; i++) {
        time_digits_draw(0x099);
        s = drawn();
        ASSERT_EQ(s.size(), 2u);  // the hundreds now blank
        EXPECT_EQ(s[0].frame, 9u);
        EXPECT_EQ(s[1].frame, 9u);
    }

    time_digits_start();
    for (uint32_t i = 0; i < 6; i++)
        time_digits_draw(0x005);
    s = drawn();
    EXPECT_EQ(s.size(), 5u);  // the units only: four steps rolling in, one standing
}

TEST_F(messages, the_extended_time_message_blinks_90_steps_with_the_lamp)
{
    uint8_t *o = run_as(extend_time_message_start_number);
    // The start draws nothing: it sets the lamp to 16 blinks of period 16 and hands over to the
    // blink handler.
    extend_time_message_start();
    EXPECT_EQ(read32(o + ol::handler), extend_time_message_blink_number);
    EXPECT_TRUE(drawn().empty());
    const uint8_t *lamp = work_ram(blink_unit_addresses[0]);
    EXPECT_EQ(read8(lamp + blink_unit::blinks_left), 16);
    EXPECT_EQ(read8(lamp + blink_unit::period), 16);
    EXPECT_EQ(read8(lamp + blink_unit::countdown), 16);
    std::vector<bool> shown;
    // Visible while bit 2 of the steps left is clear: 89 and 88 have it clear, 87 to 84 set, 83
    // and 82 clear again.
    for (uint32_t i = 0; i < 8; i++) {
        extend_time_message_blink();
        const std::vector<sprite> s = drawn();
        shown.push_back(!s.empty());
        if (!s.empty()) {
            EXPECT_EQ(s[0].animation, 51u);
            EXPECT_EQ(s[0].palette, 0x3Fu);
            EXPECT_EQ(s[0].y, 48);
        }
    }
    // steps 89 and 88 left show, 87-84 not, 83 and 82 show
    EXPECT_EQ(shown, (std::vector<bool>{true, true, false, false, false, false, true, true}));
    // These bring the blink steps to 89 with the object alive; the 90th ends it.
    for (uint32_t i = 8; i < 89; i++)
        extend_time_message_blink();
    EXPECT_TRUE(alive(o));
    extend_time_message_blink();
    EXPECT_FALSE(alive(o));
}

TEST_F(messages, a_stage_entry_takes_the_new_roads_fields_when_the_car_reaches_it)
{
    uint8_t *o = run_as(stage_entry_number);
    write16(o + ol::road_segment, 500);
    write8(screen + sf::road_start_first, 4);
    write8(screen + sf::road_number, 12);
    write16(player_car + pc::road_start_segment, 480);
    write16(player_car + pc::car_segment_number, 499);
    stage_entry_update();
    EXPECT_TRUE(alive(o));
    EXPECT_EQ(read8(screen + sf::stage_level), 0);
    write16(player_car + pc::car_segment_number, 500);
    // On arrival at segment 500 the road's start values move to the reached ones: level 4, stage
    // 12, start segment 480. With that copy made the object ends.
    stage_entry_update();
    EXPECT_FALSE(alive(o));
    EXPECT_EQ(read8(screen + sf::stage_level), 4);
    EXPECT_EQ(read8(screen + sf::stage_reached), 12);
    EXPECT_EQ(read16(player_car + pc::road_start_reached), 480);

    write8(screen + sf::flags_91, sf::attract_or_demo);
    write8(screen + sf::road_start_first, 9);
    uint8_t *demo = run_as(stage_entry_number);
    // Far ahead of the car, so the object cannot have ended by arrival; in the attract mode or
    // demo it ends at once and the level stays 4 instead of 9.
    write16(demo + ol::road_segment, 9000);
    stage_entry_update();
    EXPECT_FALSE(alive(demo));
    EXPECT_EQ(read8(screen + sf::stage_level), 4);
}

// The goal at segment 700; this seat's goal time 4567.
struct goal : messages {
    static constexpr uint32_t caption = 0xD08E;
    uint8_t *object = nullptr;
    void SetUp() override
    {
        messages::SetUp();
        image.put_halfwords(caption, {60, 80, 0x20});
        image.put_text(caption + 6, "G");
        // Halfword 40 is 8 * 5 + 0: checkpoint 5, the goal, for seat 0.
        write16(screen + rs::checkpoint_seat_times + 2 * 40, 4567);
        object = run_as(goal_number);
        write16(object + ol::road_segment, 700);
    }
    void run() { step(object, goal_update); }
    // Two steps bring the goal to its picture: reaching the segment gives state 1, and the goal
    // mark in the own record gives state 2. The goal time has to be in place before the mark, as
    // the picture shows it.
    void to_picture()
    {
        write16(player_car + pc::car_segment_number, 700);
        run();
        write8(work_ram(own_record) + lr::goal_mark, 0xFF);
        run();
    }
};

TEST_F(goal, the_goal_waits_for_the_car_then_for_the_goal_time)
{
    write16(player_car + pc::car_segment_number, 699);
    run();
    EXPECT_EQ(read8(player_car + pc::goal_reached), 0);
    write16(player_car + pc::car_segment_number, 700);
    run();
    EXPECT_EQ(read8(player_car + pc::goal_reached), 0xFF);
    // Without the goal mark the object waits in state 1 and draws nothing, though the car has
    // reached the goal.
    run();
    EXPECT_EQ(read8(object + state), 1u);
    EXPECT_TRUE(drawn().empty());
    write8(work_ram(own_record) + lr::goal_mark, 0xFF);
    run();
    EXPECT_EQ(read8(object + state), 2u);
    EXPECT_EQ(text_at(work_ram_address(object) + 0x86), "0'45\"67");
    EXPECT_EQ(dj_text(), message_text(0x34));
    EXPECT_EQ(zeb_board.sound_ram[0xF00], 0x7F);
    const std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u + 1u + 7u);  // the picture, the caption, the time
    EXPECT_EQ(s[0].animation, 757u);
    EXPECT_EQ(s[0].palette, 0x4Cu);
    EXPECT_EQ(s[0].y, 144);
    EXPECT_EQ(s[1].x, 60);
    EXPECT_EQ(s[2].x, 176);
    EXPECT_EQ(s[2].y, 48);
}

TEST_F(goal, racing_alone_the_picture_stays_239_steps_and_no_result_follows)
{
    write8(screen + rs::own_place, 1);
    to_picture();
    EXPECT_EQ(dj_text(), message_text(0x35));
    // With the picture's first step these make 119; by then the song title and sound 16 have been
    // started.
    for (uint32_t i = 0; i < 118; i++)
        run();
    EXPECT_TRUE(started(song_title_number).size() == 1u);
    EXPECT_EQ(sounds().back(), 16);
    EXPECT_TRUE(started(race_result_start_number).empty());
    drawn();
    size_t sprites = 0;
    for (uint32_t i = 0; i < 238; i++) {
        run();
        sprites += drawn().size();
    }
    EXPECT_TRUE(alive(object));
    EXPECT_EQ(sprites, 238u * 9u);
    run();
    EXPECT_FALSE(alive(object));
}

TEST_F(goal, in_a_group_the_race_result_takes_the_pictures_place)
{
    group({0, 4});
    to_picture();
    for (uint32_t i = 0; i < 118; i++)
        run();
    EXPECT_EQ(started(race_result_start_number).size(), 1u);
    drawn();
    // From the step after the result is started the goal leaves out its own picture: one caption
    // character and seven of the time remain.
    run();
    EXPECT_EQ(drawn().size(), 8u);  // the caption and the time only
}

TEST_F(messages, the_race_result_holds_240_steps_and_the_winners_verdict_blinks)
{
    for (const uint32_t place : {0u, 2u}) {
        SCOPED_TRACE(place);
        write8(screen + rs::own_place, place);
        uint8_t *result = run_as(race_result_start_number);
        race_result_start();
        EXPECT_EQ(read32(result + ol::handler), race_result_hold_number);
        const std::vector<uint8_t *> verdicts = started(race_result_verdict_start_number);
        ASSERT_EQ(verdicts.size(), 1u);
        uint8_t *verdict = verdicts[0];
        step(verdict, race_result_verdict_start);
        // First place gets the blinking handler; a later place shares the hold handler with the
        // result itself, which is why the loop below calls one or the other.
        EXPECT_EQ(read32(verdict + ol::handler), place == 0 ? race_result_verdict_blink_number : race_result_hold_number);
        drawn();
        step(result, race_result_hold);
        std::vector<sprite> s = drawn();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].animation, 760u);
        EXPECT_EQ(s[0].frame, place);
        EXPECT_EQ(s[0].palette, place == 0 ? 0x41u : 0x42u);
        EXPECT_EQ(s[0].y, 200);
        uint32_t verdict_drawn = 0;
        for (uint32_t i = 0; i < 239; i++) {
            current_object = verdict;
            if (place == 0)
                race_result_verdict_blink();
            else
                race_result_hold();
            s = drawn();
            verdict_drawn += static_cast<uint32_t>(s.size());
            if (!s.empty()) {
                EXPECT_EQ(s[0].animation, place == 0 ? 758u : 759u);
                EXPECT_EQ(s[0].y, 112);
            }
        }
        // the winner's is drawn while bit 2 of its count is set: 120 of the 239 steps
        EXPECT_EQ(verdict_drawn, place == 0 ? 120u : 239u);
        for (uint32_t i = 1; i < 239; i++)
            step(result, race_result_hold);
        EXPECT_TRUE(alive(result));
        step(result, race_result_hold);
        EXPECT_FALSE(alive(result));
        // Stepping stopped after 239 steps, so the verdict's first byte is cleared by hand and the
        // second pass starts without it.
        write8(verdict, 0);
    }
}

// The fork arrow with its palette list 0x10, 0x11, 0x12, then back 8 bytes.
struct arrow : messages {
    uint8_t *object = nullptr;
    void SetUp() override
    {
        messages::SetUp();
        // The jump counts from behind the mark: four halfwords are 8 bytes, so after 0x12 the list
        // goes on with 0x10.
        image.put_halfwords(0xD0A0, {0x10, 0x11, 0x12, -8});
        write16(received(0) + lr::car_segment, 300);
        object = run_as(branch_arrow_number);
    }
    void run() { step(object, branch_arrow_update); }
};

TEST_F(arrow, the_arrow_shows_the_side_taken_and_slides_off_after_57_segments)
{
    run();
    std::vector<sprite> s = drawn();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].animation, 52u);
    EXPECT_EQ(s[0].palette, 0x10u);
    EXPECT_EQ(s[0].y, 208);
    EXPECT_EQ(read16(object + ol::depth_layer), 413);
    EXPECT_EQ(dj_text(), message_text(0x33));
    EXPECT_EQ(read32(screen + screen_lcd::new_text), fork_left_lcd_text_address);
    std::vector<uint32_t> palettes;
    for (uint32_t i = 0; i < 5; i++) {
        run();
        palettes.push_back(drawn()[0].palette);
    }
    EXPECT_EQ(palettes, (std::vector<uint32_t>{0x11, 0x12, 0x10, 0x11, 0x12}));
    // The arrow stays until the car is 57 segments past the 300 where it began: 356 is still state
    // 1, 357 starts the slide.
    write16(received(0) + lr::car_segment, 356);
    run();
    EXPECT_EQ(read8(object + state), 1u);
    write16(received(0) + lr::car_segment, 357);
    run();
    EXPECT_EQ(read8(object + state), 2u);
    EXPECT_EQ(read8(object + ol::draw_mode), 10);
    // A slide step adds 3 to y and 6 to the zoom: 208 + 3 * 37 = 319. One more would give 322, and
    // that step ends the object.
    for (uint32_t i = 0; i < 37; i++)
        run();
    EXPECT_EQ(read16(object + ol::screen_y), 319);
    EXPECT_EQ(read16(object + ol::zoom_x), 0x100 + 6 * 37);
    EXPECT_EQ(read16(object + ol::zoom_y), 0x100 + 6 * 37);
    EXPECT_TRUE(alive(object));
    run();
    EXPECT_FALSE(alive(object));
}

TEST_F(arrow, the_other_side_and_a_later_place_and_a_busy_dj)
{
    write8(player_car + pc::branch_taken, 1);
    write8(screen + rs::own_place, 3);
    // A face script other than 0 means the DJ is busy; the arrow and the LCD text come all the
    // same, but the running message is kept.
    write32(screen + screen_lcd::face_script, 0x1234);
    run();
    EXPECT_EQ(drawn()[0].animation, 53u);
    EXPECT_EQ(read32(screen + screen_lcd::new_text), fork_right_lcd_text_address);
    EXPECT_EQ(dj_text(), 0x1234u);  // the DJ was talking: no message
    write32(screen + screen_lcd::face_script, 0);
    uint8_t *again = run_as(branch_arrow_number);
    branch_arrow_update();
    EXPECT_EQ(dj_text(), message_text(0x3A));
    write8(player_car + pc::race_over, 0xFF);
    branch_arrow_update();
    EXPECT_FALSE(alive(again));
}

// A gap under 6000 blanks the minute, its mark and a leading zero of the seconds: 525 is three
// spaces and 5"25. From 6000 on the zeros stay, so 6100 is 1'01"00.
TEST(checkpoint_board_gaps, a_gap_shows_seconds_and_hundredths_and_minutes_from_60_seconds)
{
    struct gap_case {
        uint32_t gap;
        const char *text;
    };
    const gap_case cases[] = {
        {0, "   0\"00"},     {525, "   5\"25"},    {999, "   9\"99"}, {1000, "  10\"00"}, {5999, "  59\"99"},
        {6000, "1'00\"00"},  {6100, "1'01\"00"},   {6500, "1'05\"00"}, {12345, "2'03\"45"}, {60000, ":'00\"00"},
    };
    for (const gap_case &c : cases) {
        SCOPED_TRACE(c.gap);
        // A piece of game memory filled with 0x55 stands for the board. Seat 3's text begins at 8
        // * 3 = 24; seven characters and the zero fill its eight bytes, and byte 23, the last of
        // seat 2, must keep the filler.
        std::memset(game + 0x1000, 0x55, 0x100);
        current_object = game + 0x1000;
        checkpoint_board_gap_time(c.gap, 3);
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(game + 0x1000 + cb::texts + 24)), c.text);
        EXPECT_EQ(read8(game + 0x1000 + cb::texts + 16 + 7), 0x55);  // the seat before untouched
        current_object = nullptr;
    }
}

// The board of seat 0 at checkpoint 0, which seats 2, 0 and 5 passed in that order.
struct board : messages {
    static constexpr uint32_t sprites = 0x172000, numbers = 0x172040;
    static constexpr uint32_t number_places = 0x172100, car_places = 0x172140, time_places = 0x172180,
                              behind_places = 0x1721C0;
    uint8_t *object = nullptr;
    void SetUp() override
    {
        messages::SetUp();
        // The upper halfword is the palette, the lower the animation: model 1 gives palette 0x101
        // and animation 0x201.
        for (uint32_t m = 0; m < 8; m++)
            image.put32(sprites + 4 * m, (0x100 + m) << 16 | (0x200 + m));
        for (uint32_t e = 0; e < 8; e++)
            image.put16(numbers + 2 * e, 0x300 + e);
        for (uint32_t r = 0; r < 8; r++) {
            image.put_halfwords(number_places + 4 * r, {200, 50 + 20 * r});
            image.put_halfwords(car_places + 4 * r, {150, 50 + 20 * r});
            image.put_halfwords(time_places + 4 * r, {230, 50 + 20 * r});
            image.put_halfwords(behind_places + 4 * r, {140, 55 + 20 * r});
        }
        image.bind("checkpoint_board_car_sprites", sprites);
        image.bind("checkpoint_board_number_animations", numbers);
        image.bind("checkpoint_board_number_places", number_places);
        image.bind("checkpoint_board_car_places", car_places);
        image.bind("checkpoint_board_time_places", time_places);
        image.bind("checkpoint_board_behind_places", behind_places);
        group({2, 0, 5});
        const uint32_t models[8] = {3, 0, 1, 0, 0, 4, 0, 0};
        // Seat s gets entry number 7 - s, so a row that used the seat for its number would show:
        // seat 2 must draw 0x300 + 5.
        for (uint32_t s = 0; s < 8; s++) {
            write8(received(s) + lr::car_model, models[s]);
            *world_variable(seat_entry_numbers_address + s) = static_cast<uint8_t>(7 - s);
        }
        write16(player_car + pc::car_segment_number, 1000);
        object = run_as(checkpoint_board_number);
        run();  // the set-up
    }
    void run() { step(object, checkpoint_board_update); }
    // Lets the given seats pass checkpoint c in order, behind those already through: the place
    // list and the times are filled, then the count of cars is raised.
    void pass(std::initializer_list<std::pair<uint32_t, uint32_t>> seats_and_times, uint32_t c = 0)
    {
        uint32_t p = read8(screen + rs::checkpoint_cars + c);
        for (const auto &[seat, time] : seats_and_times) {
            write8(screen + rs::checkpoint_place_seats + 8 * c + p, seat);
            write16(screen + rs::checkpoint_seat_times + 2 * (8 * c + seat), time);
            p++;
        }
        write8(screen + rs::checkpoint_cars + c, p);
    }
    uint32_t phase(uint32_t seat) const { return read8(object + cb::phases + seat); }
    int32_t offset(uint32_t seat) const { return read16s(object + cb::offsets + 2 * seat); }
    std::string text(uint32_t seat) const { return text_at(work_ram_address(object) + cb::texts + 8 * seat); }
};

TEST_F(board, rows_of_cars_already_through_appear_at_once_and_this_seats_slides_in)
{
    EXPECT_EQ(read32(object + cb::car_sprites + 4 * 5), (0x104u << 16) | 0x204u);
    pass({{2, 3000}, {0, 3500}});
    run();
    EXPECT_TRUE(drawn().empty());  // not this seat's checkpoint yet
    write8(screen + rs::seat_checkpoints_applied, 1);
    run();
    EXPECT_EQ(read8(object + state), 2u);
    // The board lasts 192 segments from where it opened: 1000 + 192.
    EXPECT_EQ(read16(object + cb::expiry), 1192);
    drawn();
    run();
    // Seat 2 was through before this seat, so its row stands at offset 0 (phase 2) at once; this
    // seat's own slides in from 0x100 (phase 1).
    EXPECT_EQ(phase(2), 2u);
    EXPECT_EQ(offset(2), 0);
    EXPECT_EQ(phase(0), 1u);
    EXPECT_EQ(offset(0), 0x100);
    // The first row shows the leader's full time, the others the gap to it: 3500 - 3000 = 500, or
    // 5"00.
    EXPECT_EQ(text(2), "0'30\"00");
    EXPECT_EQ(text(0), "   5\"00");
    const std::vector<sprite> s = drawn();
    // the leader's row: its number, its car, its time; this seat's adds its behind mark
    ASSERT_EQ(s.size(), (1u + 1u + 7u) + (1u + 1u + 7u + 1u));
    EXPECT_EQ(s[0].animation, 0x300u + 5);
    EXPECT_EQ(s[0].palette, 0x27u);
    EXPECT_EQ(s[0].x, 200);
    EXPECT_EQ(s[1].animation, 0x201u);
    EXPECT_EQ(s[1].palette, 0x101u);
    EXPECT_EQ(s[1].frame, 4u);
    EXPECT_EQ(s[1].zoom_x, 0x40u);
    EXPECT_EQ(s[2].x, 230);
    // Sprites 0-8 are the leader's row, 9-18 this seat's: row 1 gives y 70, and the slide offset
    // 0x100 is added to the x of number and behind mark alike.
    EXPECT_EQ(s[9].animation, 0x300u + 7);
    EXPECT_EQ(s[9].x, 200 + 0x100);
    EXPECT_EQ(s[9].y, 70);
    EXPECT_EQ(s[18].animation, 54u);
    EXPECT_EQ(s[18].x, 140 + 0x100);

    // a car passing after this seat slides in too, with a gap in minutes
    pass({{5, 9600}});
    run();
    EXPECT_EQ(phase(5), 1u);
    EXPECT_EQ(text(5), "1'06\"00");
    // A slide moves 0x10 a step. Seat 0 needs 16 steps from 0x100 and has had them after this
    // loop; seat 5 began one step later and has 0x10 to go.
    for (uint32_t i = 0; i < 15; i++)
        run();
    EXPECT_EQ(phase(0), 2u);
    EXPECT_EQ(offset(0), 0);
    EXPECT_EQ(offset(5), 0x10);
}

TEST_F(board, this_seats_row_blinks_8_shown_4_hidden_and_the_board_slides_off_when_it_expires)
{
    pass({{2, 3000}, {0, 3500}});
    write8(screen + rs::seat_checkpoints_applied, 1);
    run();
    for (uint32_t i = 0; i < 17; i++)
        run();
    ASSERT_EQ(phase(0), 2u);
    drawn();
    std::vector<bool> shown;
    for (uint32_t i = 0; i < 24; i++) {
        run();
        // Nine sprites of the leader's row and ten of this seat's; a smaller count is a hidden
        // step.
        shown.push_back(drawn().size() == 9u + 10u);
    }
    std::vector<bool> expected;
    for (uint32_t cycle = 0; cycle < 2; cycle++) {
        expected.insert(expected.end(), 8, true);
        expected.insert(expected.end(), 4, false);
    }
    EXPECT_EQ(shown, expected);

    // Reaching the expiry segment sets the expiry to 0 in one step, and the next puts the rows in
    // phase 3, sliding left by 0x10 a step. After -0xF0 one more step puts the rows in phase 0 and
    // the board back in state 1.
    write16(player_car + pc::car_segment_number, 1192);
    run();
    EXPECT_EQ(read16(object + cb::expiry), 0);
    run();
    EXPECT_EQ(phase(2), 3u);
    EXPECT_EQ(phase(0), 3u);
    for (uint32_t i = 0; i < 15; i++)
        run();
    EXPECT_EQ(offset(2), -0xF0);
    EXPECT_EQ(read8(object + state), 2u);
    run();
    EXPECT_EQ(read8(object + state), 1u);
    EXPECT_EQ(phase(2), 0u);
    EXPECT_EQ(phase(0), 0u);
}

TEST_F(board, the_end_of_the_race_takes_the_board_away_and_gaps_are_never_negative)
{
    pass({{2, 3000}, {0, 2900}});  // a time below the leader's: shown as no gap
    write8(screen + rs::seat_checkpoints_applied, 1);
    run();
    run();
    // 2900 - 3000 would wrap round as an unsigned number, so the gap is held at 0.
    EXPECT_EQ(text(0), "   0\"00");
    for (uint32_t i = 0; i < 16; i++)
        run();
    // The end of the race sends the rows off in this very step, without the extra step an expiry
    // takes.
    write8(player_car + pc::race_over, 0xFF);
    run();
    EXPECT_EQ(phase(2), 3u);
}

TEST_F(board, a_full_group_of_eight_keeps_every_row_inside_the_slot)
{
    group({7, 6, 5, 4, 3, 2, 1, 0});
    uint8_t *next_slot = object + 0x100;
    // Slot 1 must be free and lie right behind the board's 0x100 bytes, so that the filler there
    // shows a write past the end.
    ASSERT_EQ(slot_use(1), 0);
    ASSERT_EQ(next_slot, slot(1));
    std::memset(next_slot, 0xA5, 0x100);
    // State 0 runs the set-up again, now with eight seats in the group instead of three.
    write8(object + state, 0);
    run();
    // Seat 1 is 7100 - 1000 = 6100 behind the leader, so the form of the text with minutes is also
    // written while the board is full.
    pass({{7, 1000}, {6, 1100}, {5, 1200}, {4, 1300}, {3, 1400}, {2, 1500}, {1, 7100}, {0, 1700}});
    write8(screen + rs::seat_checkpoints_applied, 1);
    run();
    run();
    for (uint32_t s = 0; s < 8; s++)
        EXPECT_NE(phase(s), 0u) << s;
    EXPECT_EQ(text(7), "0'10\"00");
    EXPECT_EQ(text(1), "1'01\"00");
    EXPECT_EQ(read8(object + cb::rows_active), 8);
    for (uint32_t i = 0; i < 0x100; i++)
        ASSERT_EQ(read8(next_slot + i), 0xA5) << i;
}
}  // namespace
