// Coins and service credits at the vertical blank, the coin meters and the credit words in the
// bookkeeping block, and the start check of each screen.
#include "game/operator/coins.h"

#include "board/board.h"
#include "game/operator/bookkeeping.h"
#include "cabinet_fixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The two seats' blocks are 8 bytes apart, with credits at +0 and bonus coins at +2. The coin
// count between them is reached through world->v20E0A1 and world->v20E0A9.
constexpr uint32_t seat_states[2] = {0x20E0A0, 0x20E0A8};
// Each address is planted at +0x24 of its screen's record. The start tests then look at +0x19 and
// +0x30 of these records to see what a start changed.
constexpr uint32_t own_link_records[2] = {0x20FB00, 0x20FB80};
// The offsets given to book16 count from here: the checksum at 0, credits from coins at 0x02,
// service credits at 0x04, and the five chute counters at 0x06 to 0x0E.
constexpr uint32_t book = 0x701F00;

struct coins_fixture : cabinet_fixture {
    coins_fixture()
    {
        // The four chute records of the game data. Chute k of seat s: switch bit 2 + 2s + k;
        // the coin value is coin multiplier k (settings +0x11, +0x12); sub-record 0 counts the
        // coin on meter k and bookkeeping counter 2s + k, sub-record 1 (both chutes alike) on
        // meter 0 and counter 4.
        constexpr uint32_t records[4] = {0x114D4, 0x11504, 0x11534, 0x11564};
        for (unsigned s = 0; s < 2; s++) {
            for (unsigned k = 0; k < 2; k++) {
                const uint32_t r = records[2 * s + k];
                // This gives the masks the tests pass as released switches: 0x04 and 0x08 for the
                // first seat's chutes, 0x10 and 0x20 for the second's.
                image.put8(r, 2 + 2 * s + k);
                image.put32(r + 4, 0x20E08C + s);
                for (unsigned mode = 0; mode < 2; mode++) {
                    const uint32_t sub = r + 8 + 20 * mode;
                    const unsigned meter = mode ? 0 : k;
                    // The second address is the meter's count of pending pulses. Seat 0 gets
                    // 0x20E082 and 0x20E085, seat 1 gets 0x20E088 and 0x20E08B. Counter n sits at
                    // book + 0x06 + 2n, so the shared counter 4 is at 0x0E.
                    image.put_words(sub, {seat_states[s], 0x20E080 + 6 * s + 3 * meter + 2,
                                          book + 0x06 + 2 * (mode ? 4 : 2 * s + k), 0x20E611 + k});
                    image.put8(sub + 16, 0x40 + mode);
                }
            }
        }
        image.put_words(0x150000, {seat_states[0], seat_states[1]});
        image.bind("seat_credits_addresses", 0x150000);
        for (unsigned s = 0; s < 2; s++) {
            write32(record(s) + 0x24, own_link_records[s]);
            write32(record(s) + 0x80, 2);  // title
        }
        // One coin per credit, both chutes worth one coin and no bonus. Tests that don't call
        // settings themselves rely on these values.
        settings(1, 1, 1, 0);
        // 0 selects sub-record 0 of a chute. The other value used here, 20, equals the distance in
        // bytes from one sub-record to the next.
        world->v20E091 = 0;
    }
    static void settings(uint8_t coins_to_credit, uint8_t multiplier, uint8_t second_multiplier, uint8_t bonus)
    {
        write8(work_ram(0x20E610), coins_to_credit);
        write8(work_ram(0x20E611), multiplier);
        write8(work_ram(0x20E612), second_multiplier);
        write8(work_ram(0x20E613), bonus);
    }
    static void set_free_play(bool on) { write8(work_ram(0x20E615), on ? 1 : 0); }
    // A seat's credit state {credits, coins, bonus coins}, each byte from its home.
    struct state {
        uint8_t credits, coins, bonus;
        bool operator==(const state &) const = default;
    };
    static state seat(unsigned s)
    {
        // Coins come from the world field, so a test that prepares or clears a seat has to set
        // this count apart from the bytes in work RAM.
        const uint8_t coins = s ? world->v20E0A9 : world->v20E0A1;
        return {read8(work_ram(seat_states[s])), coins, read8(work_ram(seat_states[s] + 2))};
    }
    static void set_credits(unsigned s, uint8_t credits) { write8(work_ram(seat_states[s]), credits); }
    // One vertical blank with these switches newly released (coin switches) and pressed.
    static void vertical_blank(uint8_t released, uint8_t pressed = 0)
    {
        // Both switch bytes are overwritten on each call, so a switch given for one blank is not
        // still set in the next, and vertical_blank(0) is a frame without input.
        world->v20E103 = released;
        world->v20E102 = pressed;
        update_coins();
    }
    static uint16_t book16(uint32_t offset) { return static_cast<uint16_t>(zeb_read16(book + offset)); }
    static uint8_t ram(uint32_t address) { return read8(work_ram(address)); }
    // A screen's sound queue has its length at +0x801 and the sound numbers from +0x802 on.
    static uint8_t queued_sounds(unsigned s) { return read8(record(s) + 0x801); }
    static uint8_t queued_sound(unsigned s, unsigned i) { return read8(record(s) + 0x802 + i); }
};

// Lets a failed EXPECT_EQ print a readable state. It stands in the same namespace as coins_fixture
// so that argument-dependent lookup finds it from inside gtest.
std::ostream &operator<<(std::ostream &o, const coins_fixture::state &s)
{
    // Without the casts the uint8_t members would be written as characters instead of numbers.
    return o << "{" << int(s.credits) << ", " << int(s.coins) << ", " << int(s.bonus) << "}";
}

TEST(coins, two_coins_make_a_credit_at_coins_to_credit_2)
{
    coins_fixture f;
    f.settings(2, 1, 1, 0);
    f.vertical_blank(0x04);
    EXPECT_EQ(f.seat(0), (coins_fixture::state{0, 1, 0}));
    EXPECT_EQ(f.book16(0x02), 0);
    // A frame without a coin must keep the odd coin, or the next one could not complete the
    // credit.
    f.vertical_blank(0);
    f.vertical_blank(0x04);
    EXPECT_EQ(f.seat(0), (coins_fixture::state{1, 0, 0}));
    EXPECT_EQ(f.book16(0x02), 1);
    EXPECT_EQ(f.book16(0x06), 2);  // seat 1's first chute counted twice
    EXPECT_EQ(f.seat(1), (coins_fixture::state{0, 0, 0}));
}

TEST(coins, a_bonus_coin_every_third_coin_at_bonus_adder_3)
{
    coins_fixture f;
    f.settings(1, 1, 1, 3);
    // With the adder at 3 the third coin brings the bonus count to 3, which goes back to 0 and
    // adds one coin: 2 credits + 1 + 1 = 4. The fourth coin starts a new round.
    constexpr coins_fixture::state after[4] = {{1, 0, 1}, {2, 0, 2}, {4, 0, 0}, {5, 0, 1}};
    for (unsigned i = 0; i < 4; i++) {
        f.vertical_blank(0x10);  // seat 2's first chute
        EXPECT_EQ(f.seat(1), after[i]) << i;
    }
    // The word at 0x02 counts credits, not coins: four coins and one bonus coin made 5.
    EXPECT_EQ(f.book16(0x02), 5);
}

TEST(coins, a_coin_worth_two_credits_stops_at_9)
{
    coins_fixture f;
    f.settings(1, 1, 2, 0);
    f.set_credits(0, 8);
    // The bonus count starts at 1 so that the expected 0 shows it is cleared when the seat reaches
    // 9.
    write8(work_ram(0x20E0A2), 1);
    f.vertical_blank(0x08);  // seat 1's second chute, two coins' worth
    EXPECT_EQ(f.seat(0), (coins_fixture::state{9, 0, 0}));
    // Only the step from 8 to 9 is counted. The second coin's worth is lost and does not stay
    // behind as a coin.
    EXPECT_EQ(f.book16(0x02), 1);
}

TEST(coins, at_coins_to_credit_0_one_coin_fills_the_seat)
{
    // a settings image may hold 0 with a right CRC; the credit loop then ends only at the cap
    coins_fixture f;
    f.settings(0, 1, 1, 0);
    f.set_credits(1, 2);
    f.vertical_blank(0x20);
    EXPECT_EQ(f.seat(1), (coins_fixture::state{9, 0, 0}));
    // Going from 2 credits to the cap takes 7 rounds of the loop, and each is counted.
    EXPECT_EQ(f.book16(0x02), 7);
}

TEST(coins, a_coin_at_9_credits_is_counted_but_gives_nothing)
{
    coins_fixture f;
    f.set_credits(0, 9);
    f.vertical_blank(0x04);
    EXPECT_EQ(f.seat(0), (coins_fixture::state{9, 0, 0}));
    EXPECT_EQ(f.book16(0x06), 1);   // the chute's counter
    EXPECT_EQ(f.book16(0x02), 0);   // no credit
    EXPECT_EQ(f.ram(0x20E08C), 0);  // no sound to come
    EXPECT_EQ(f.ram(0x20E092) & 1, 1);  // the meter still pulses
    // A pending sound would be queued one blank later, so this extra frame is needed to show that
    // none was left.
    f.vertical_blank(0);
    EXPECT_EQ(f.queued_sounds(0), 0);
}

TEST(coins, a_coin_brings_a_screen_showing_attract_to_the_title_but_leaves_play_alone)
{
    struct mode_case {
        uint32_t mode_word, expected;
    };
    // The low byte is the mode and the bytes above it are steps. Modes 5, 1 and 3 give way to the
    // title with the whole word rewritten; 6, 0 and 7 keep even their steps.
    constexpr mode_case cases[] = {
        {0x00000305, 2},           // ranking: title, both steps 0
        {0x00000201, 2},           // restart
        {0x00000003, 2},
        {0x00030206, 0x00030206},  // play
        {0x00000100, 0x00000100},  // power on
        {0x00000407, 0x00000407},  // entry invitation
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode_word);
        coins_fixture f;
        write32(f.record(1) + 0x80, c.mode_word);
        // Mode 5 would itself give way to a coin, so its survival shows that only the paying
        // seat's screen is changed.
        write32(f.record(0) + 0x80, 5);
        f.vertical_blank(0x10);
        EXPECT_EQ(read32(f.record(1) + 0x80), c.expected);
        EXPECT_EQ(read32(f.record(0) + 0x80), 5u);  // the other seat's screen keeps its mode
    }
}

TEST(coins, each_coin_plays_one_sound_a_frame_on_its_seats_screen)
{
    coins_fixture f;
    f.settings(1, 1, 1, 0);
    // The other seat's screen is made current, so the sound has to go to the paying seat's record
    // and the current screen has to be restored afterwards.
    f.use_screen(1);
    f.vertical_blank(0x04 | 0x08);  // both of seat 1's chutes in one frame
    EXPECT_EQ(f.ram(0x20E08C), 2);
    // Nothing is queued in the coins' own frame because pending sounds are served before new coins
    // are counted. The two sounds then go out one per blank.
    EXPECT_EQ(f.queued_sounds(0), 0);
    f.vertical_blank(0);
    EXPECT_EQ(f.queued_sounds(0), 1);
    EXPECT_EQ(f.queued_sound(0, 0), 78);
    f.vertical_blank(0);
    EXPECT_EQ(f.queued_sounds(0), 2);
    f.vertical_blank(0);
    EXPECT_EQ(f.queued_sounds(0), 2);
    EXPECT_EQ(f.queued_sounds(1), 0);
    EXPECT_EQ(screen, f.record(1));  // the interrupted screen is given back
}

TEST(coins, a_service_press_gives_a_credit_up_to_9_and_then_counts_nothing)
{
    coins_fixture f;
    f.set_credits(1, 7);
    // Loose coins and bonus coins outlast a service credit that ends below 9, giving {8, 1, 2};
    // the credit that makes 9 clears both.
    world->v20E0A9 = 1;
    write8(work_ram(0x20E0AA), 2);
    f.vertical_blank(0, 0x02);
    EXPECT_EQ(f.seat(1), (coins_fixture::state{8, 1, 2}));
    EXPECT_EQ(f.book16(0x04), 1);
    EXPECT_EQ(f.ram(0x20E08F), 1);
    f.vertical_blank(0, 0x02);  // the sound of the first, and a credit that makes 9
    EXPECT_EQ(f.seat(1), (coins_fixture::state{9, 0, 0}));
    EXPECT_EQ(f.book16(0x04), 2);
    EXPECT_EQ(f.queued_sound(1, 0), 80);
    // A coin placed on a full seat is gone after the next press, although that press adds no
    // credit and no count.
    world->v20E0A9 = 1;
    f.vertical_blank(0, 0x02);  // at 9: nothing counted, no sound; the sound of the second plays
    EXPECT_EQ(f.seat(1), (coins_fixture::state{9, 0, 0}));
    EXPECT_EQ(f.book16(0x04), 2);
    EXPECT_EQ(f.ram(0x20E08F), 0);
    f.vertical_blank(0);
    EXPECT_EQ(f.queued_sounds(1), 2);
    EXPECT_EQ(f.seat(0), (coins_fixture::state{0, 0, 0}));
}

TEST(coins, free_play_skips_the_coin_work)
{
    coins_fixture f;
    f.set_free_play(true);
    // One sound is already pending. It must stay unplayed, which shows that free play skips the
    // sounds as well as the switches.
    write8(work_ram(0x20E08C), 1);
    f.vertical_blank(0x3C, 0x03);
    EXPECT_EQ(f.seat(0), (coins_fixture::state{0, 0, 0}));
    EXPECT_EQ(f.seat(1), (coins_fixture::state{0, 0, 0}));
    EXPECT_EQ(f.queued_sounds(0), 0);
    EXPECT_EQ(f.book16(0x06), 0);
}

TEST(coin_meters, a_pulse_holds_6_frames_and_the_next_starts_13_frames_after)
{
    coins_fixture f;
    write8(work_ram(0x20E085), 2);  // two pulses pending on seat 1's meter 1
    std::vector<int> on;
    // A pulse is 6 frames on and 7 off. A third would start at frame 26, inside the 30 frames
    // watched, so its absence proves that exactly two were sent.
    for (int frame = 0; frame < 30; frame++) {
        f.vertical_blank(0);
        if (f.ram(0x20E092) & 2)
            on.push_back(frame);
    }
    const std::vector<int> expected = {0, 1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18};
    EXPECT_EQ(on, expected);
    EXPECT_EQ(f.ram(0x20E085), 0);
}

TEST(coin_meters, with_the_second_chutes_in_use_meter_1_stays_still)
{
    coins_fixture f;
    world->v20E091 = 20;
    f.vertical_blank(0x08);  // seat 1's second chute counts on meter 0 and counter 4
    EXPECT_EQ(f.ram(0x20E082), 0);  // pulsed at once
    EXPECT_EQ(f.ram(0x20E092), 0x01);
    EXPECT_EQ(f.book16(0x0E), 1);
    EXPECT_EQ(f.book16(0x08), 0);
    // Pulses are left pending on meter 1 of both seats. The 20 blanks that follow are longer than
    // a whole 13-frame pulse cycle, so a meter in use would have taken them.
    write8(work_ram(0x20E085), 1);
    write8(work_ram(0x20E08B), 1);
    for (int i = 0; i < 20; i++)
        f.vertical_blank(0);
    EXPECT_EQ(f.ram(0x20E085), 1);
    EXPECT_EQ(f.ram(0x20E08B), 1);
}

TEST(coin_meters, every_pulse_call_rewrites_the_credit_words_and_their_mirror)
{
    coins_fixture f;
    f.set_credits(0, 3);
    world->v20E0A1 = 1;
    write8(work_ram(0x20E0A4), 0x11);
    write8(work_ram(0x20E0A5), 0x22);
    f.set_credits(1, 5);
    world->v20E0A9 = 2;
    write8(work_ram(0x20E0AC), 0x33);
    f.vertical_blank(0);
    // Each word holds two neighbouring bytes, the lower address in the low half: 3 credits and 1
    // coin give 0x0103, and 0x11 with 0x22 gives 0x2211.
    EXPECT_EQ(f.book16(0x74), 0x0103);
    EXPECT_EQ(f.book16(0x76), 0x2211);
    EXPECT_EQ(f.book16(0x78), 0x0205);
    EXPECT_EQ(f.book16(0x7A), 0x0033);
    // The mirror lies 0x7C bytes further on, so the word at 0x74 is repeated at 0xF0.
    for (uint32_t o = 0x74; o < 0x7C; o += 2)
        EXPECT_EQ(f.book16(o + 0x7C), f.book16(o)) << o;
    EXPECT_EQ(f.book16(0), bookkeeping_checksum(book + 2));

    // start-up brings back the credit bytes only
    std::memset(game + 0xE0A0, 0, 16);
    // The coin counts are cleared separately, so that whatever init_coins brings back can only
    // have come from the bookkeeping words.
    world->v20E0A1 = 0;
    world->v20E0A9 = 0;
    init_coins();
    EXPECT_EQ(f.seat(0), (coins_fixture::state{3, 0, 0}));
    EXPECT_EQ(f.seat(1), (coins_fixture::state{5, 0, 0}));
    EXPECT_EQ(f.ram(0x20E0A4), 0x11);
    // Only the low byte of each word returns: 0x11 is back, but 0x22 from the high half of the
    // same word is not.
    EXPECT_EQ(f.ram(0x20E0A5), 0);
    EXPECT_EQ(f.ram(0x20E0AC), 0x33);
}

TEST(coins, init_coins_chooses_the_chute_mode_and_keeps_the_dip_nibble)
{
    struct chute_case {
        bool free_play;
        uint8_t multiplier, second_multiplier, mode;
    };
    // Of these cases only equal multipliers outside free play give 20; unequal ones, or free play,
    // give 0.
    constexpr chute_case cases[] = {{false, 2, 2, 20}, {false, 1, 2, 0}, {true, 2, 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.free_play << " " << int(c.multiplier) << " " << int(c.second_multiplier));
        coins_fixture f;
        f.set_free_play(c.free_play);
        f.settings(1, c.multiplier, c.second_multiplier, 0);
        f.hold(1, 5, 0x05);
        init_coins();
        EXPECT_EQ(world->v20E091, c.mode);
        EXPECT_EQ(world->v20E104, 0x05);
    }
}

struct start_fixture : coins_fixture {
    static uint8_t step(unsigned s, uint8_t pressed_low)
    {
        use_screen(s);
        // The 0x03 in the second byte is present on each step and must not act as a start. Only
        // 0x40 in the low byte does, as the lamp test shows by stepping with 0 while a credit
        // waits.
        write32(screen + 0x118, 0x0300u | pressed_low);
        return check_game_start(read8(screen + 0x80), 0);
    }
    // The lamp is bit 2 of the byte whose bits 0 and 1 drive the seat's coin meters, so the start
    // check may change that bit alone.
    static bool lamp(unsigned s) { return ram(0x20E092 + s) & 4; }
};

TEST(start_check, the_start_lamp_blinks_8_steps_on_and_8_off_while_a_credit_waits)
{
    start_fixture f;
    f.set_credits(1, 1);
    write8(work_ram(0x20E093), 0x03);
    std::vector<bool> lamp;
    for (int i = 0; i < 20; i++) {
        EXPECT_EQ(f.step(1, 0), 2);
        lamp.push_back(f.lamp(1));
    }
    std::vector<bool> expected(20, false);
    // Step i leaves the counter at i + 1, so the lamp is first lit at i = 7 and goes dark again at
    // i = 15.
    for (int i = 7; i < 15; i++)
        expected[i] = true;  // counter 8..15
    EXPECT_EQ(lamp, expected);
    EXPECT_EQ(f.ram(0x20E093) & 3, 3);  // the meter bits stay
}

TEST(start_check, a_start_takes_a_credit_and_puts_the_screen_into_play)
{
    start_fixture f;
    f.set_credits(0, 2);
    world->v20E0A1 = 1;
    write8(work_ram(0x20E0A2), 1);
    write32(f.record(0) + 0x80, 0x00000305);
    write8(work_ram(0x20E092), 0x04);
    write8(work_ram(own_link_records[0] + 0x30), 0x77);
    EXPECT_EQ(f.step(0, 0x40), 6);
    // A start costs one credit and clears the bonus count but keeps the loose coin: {2, 1, 1}
    // becomes {1, 1, 0}.
    EXPECT_EQ(f.seat(0), (coins_fixture::state{1, 1, 0}));
    EXPECT_EQ(read32(f.record(0) + 0x80), 6u);
    EXPECT_EQ(read8(f.record(0) + 0x40), 1);
    EXPECT_EQ(read8(f.record(0) + 0xE1), 0);
    EXPECT_FALSE(f.lamp(0));
    EXPECT_EQ(f.ram(own_link_records[0] + 0x19), 255);
    EXPECT_EQ(f.ram(own_link_records[0] + 0x30), 0);  // the race part cleared
    EXPECT_EQ(f.ram(own_link_records[1] + 0x19), 0);
}

TEST(start_check, power_on_and_play_pass_unchanged_and_no_credit_leaves_the_lamp)
{
    struct pass_case {
        uint8_t mode, credits, lamp;
        bool lamp_after;
    };
    // Modes 0 and 6 ignore the start button even with 5 credits. Modes 2 and 3 have no credit to
    // take, and their lamp stays as it was, lit or dark.
    constexpr pass_case cases[] = {{0, 5, 4, true}, {6, 5, 0, false}, {2, 0, 4, true}, {3, 0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << int(c.credits));
        start_fixture f;
        f.set_credits(0, c.credits);
        write32(f.record(0) + 0x80, c.mode);
        write8(work_ram(0x20E092), c.lamp);
        // A start would set this byte to 0 and clear the 0x77 below, so both values surviving
        // shows that no part of the start ran.
        write8(f.record(0) + 0xE1, 7);
        write8(work_ram(own_link_records[0] + 0x30), 0x77);
        EXPECT_EQ(f.step(0, 0x40), c.mode);
        EXPECT_EQ(f.lamp(0), c.lamp_after);
        EXPECT_EQ(read8(f.record(0) + 0xE1), 7);
        EXPECT_EQ(f.seat(0).credits, c.credits);
        EXPECT_EQ(f.ram(own_link_records[0] + 0x30), 0x77);  // the race part kept
    }
}

TEST(start_check, in_free_play_the_lamp_blinks_outside_play_and_a_start_takes_nothing)
{
    // Modes 0 and 6 are left out because the start check passes them through unchanged.
    for (uint8_t mode : {1, 2, 3, 4, 5, 7, 8}) {
        SCOPED_TRACE(int(mode));
        start_fixture f;
        f.set_free_play(true);
        write32(f.record(1) + 0x80, mode);
        write8(f.record(1) + 0xE1, 7);
        write8(work_ram(own_link_records[1] + 0x30), 0x77);
        EXPECT_EQ(f.step(1, 0), mode);
        // One step is enough to light the lamp here, whereas with a waiting credit it first lights
        // on the eighth.
        EXPECT_TRUE(f.lamp(1));
        EXPECT_EQ(f.step(1, 0x40), 6);
        // The seat has no credits, so taking one would wrap the byte to 255.
        EXPECT_EQ(f.seat(1).credits, 0);
        EXPECT_EQ(f.ram(own_link_records[1] + 0x30), 0);
    }
}

}  // namespace
