// The entry invitation screen: the countdown with its LCD seconds, the banner, the car ring and
// the traffic crossing the screen.
#include <gtest/gtest.h>

#include <functional>

#include "car_select_fixture.h"
#include "game/engine/sound_requests.h"
#include "game/screens/entry_invitation.h"

namespace {
namespace ol = object_layout;
namespace ec = entry_countdown_layout;
namespace er = entry_car_ring_layout;
namespace et = entry_traffic_layout;

// Runs the invitation's objects against made-up tables and reads back what they leave in work,
// sprite and sound RAM. A test starts an object by its function number, sets the master countdown
// or the screen's random seed, calls step(), and then compares object fields, the LCD string, the
// sprite list and the sound requests. The current screen, its random seed and its object area are
// shared by all the objects of a test, so a seed must be written just before the step meant to use
// it. Tests of the count first start the countdown and its ring together and remove the other
// objects, which keeps the number of linked objects predictable.
struct entry_invitation : car_select_fixture {
    static constexpr uint32_t backgrounds = 0x192000;
    static constexpr uint32_t fades = 0x192040;
    static constexpr uint32_t lcd_texts = 0x192060;
    static constexpr uint32_t texts = 0x192080;     // 16 bytes a text
    static constexpr uint32_t path = 0x192200;
    static constexpr uint32_t pass_sounds = 0x192400;
    static constexpr uint32_t tyre_noise = sound_mailbox::address + sound_mailbox_field::tyre_code;

    void SetUp() override
    {
        car_select_fixture::SetUp();
        for (uint32_t s = 0; s < 2; ++s)
            image.put_words(backgrounds + 20 * s + 12, {no_tile_pages, no_palettes});
        // one fade of one colour group
        image.put_words(fades, {12, 0x192100, 0x192120});
        image.put_halfwords(fades + 12, {0x40});
        image.put_bytes(fades + 14, {1, 1});
        // text k: fourteen times the letter a + k
        for (uint32_t k = 0; k < 7; ++k) {
            // The table holds addresses, 4 bytes each, of texts 16 bytes apart. Since each text
            // repeats its own letter, the LCD string tells which text was chosen: f is text 5, g
            // is text 6.
            image.put32(lcd_texts + 4 * k, texts + 16 * k);
            for (uint32_t c = 0; c < 14; ++c)
                image.put8(texts + 16 * k + c, 'a' + k);
        }
        // Triples of zoom, x and y, one taken a step; a zoom of 0 ends the path. A car on it is
        // therefore shown for three steps and leaves on the fourth.
        image.put_halfwords(path, {256, 10, 100, 200, 20, 90, 128, 30, 80, 0});
        for (uint32_t m = 0; m < 8; ++m)
            image.put8(pass_sounds + m, 0x60 + m);
        image.bind("entry_countdown_backgrounds", backgrounds);
        image.bind("entry_countdown_palette_fades", fades);
        image.bind("entry_countdown_lcd_texts", lcd_texts);
        image.bind("traffic_path", path);
        image.bind("car_pass_sounds", pass_sounds);
    }

    static void countdown(uint16_t t) { write16(work_ram(master_countdown), t); }
    static uint8_t *started(uint32_t function)
    {
        // The object only gets its function number here; nothing of it runs before the next
        // step().
        uint8_t *o = start_object();
        write32(o + ol::handler, function);
        return o;
    }
    // The invitation as the game mode starts it, then only the countdown and the ring.
    uint8_t *counter = nullptr;
    uint8_t *ring = nullptr;
    void start_countdown_and_ring()
    {
        // The caller must set the master countdown first, because this step already counts with
        // it. The same step starts the ring, whose address can be read only afterwards.
        counter = started(67);
        step();
        ring = work_ram(read32(counter + ec::ring));
        for (uint32_t f : {71u, 74u, 75u})
            for (uint8_t *o : objects_of(f))
                write8(o, 0);
    }
    // A seed whose next random number meets the condition, and that number.
    static std::pair<uint32_t, uint32_t> seed_for(const std::function<bool(uint32_t)> &wanted)
    {
        // The search overwrites the screen's seed, so the old one is put back at the end. The
        // caller has to write the returned seed itself.
        const uint32_t kept = read32(screen + screen_layout::random_seed);
        // There is no upper bound: a condition that no random number meets would loop forever. The
        // odd multiplier gives a different seed for each s and spreads them over 32 bits.
        for (uint32_t s = 1;; ++s) {
            write32(screen + screen_layout::random_seed, s * 0x9E3779B1u);
            const uint32_t r = random_number();
            if (wanted(r)) {
                write32(screen + screen_layout::random_seed, kept);
                return {s * 0x9E3779B1u, r};
            }
        }
    }
    static uint8_t noise() { return zeb_board.sound_ram[tyre_noise & 0x1FFF]; }
    // Cleared before a step, so that a code found afterwards was written by that step.
    static void quiet() { zeb_board.sound_ram[tyre_noise & 0x1FFF] = 0; }
};

TEST_F(entry_invitation, the_countdown_sets_the_screen_up_and_keeps_the_sound_for_the_car_select)
{
    countdown(300);
    uint8_t *o = started(67);
    step();
    EXPECT_NE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow, 0u);
    EXPECT_EQ(objects_of(174).size() + objects_of(175).size(), 1u);
    EXPECT_EQ(read8(screen + screen_lcd::face_on), 255);
    EXPECT_EQ(requested(), (std::vector<uint8_t>{15, 0x80 + 59}));
    EXPECT_EQ(dj_text(), message_text(59));
    EXPECT_EQ(read8(screen + game_mode_layout::keep_sound), 255);
    EXPECT_EQ(objects_of(71).size(), 1u);
    ASSERT_EQ(objects_of(73).size(), 1u);
    EXPECT_EQ(objects_of(74).size(), 1u);
    // The link is kept as a work RAM address, not as a host pointer, hence the conversion.
    EXPECT_EQ(read32(o + ec::ring), work_ram_address(objects_of(73)[0]));
    // the count ran in the same step: 294 counts shown are 9 seconds and 24
    EXPECT_EQ(read32(o + ol::handler), 68u);
    EXPECT_EQ(read8(o + ol::frame), 9);
    // The countdown hands over the whole fraction; the limit of 16 is applied by the ring when it
    // draws. Drawing also sets the field to 0, so 24 here means the ring has not drawn yet.
    EXPECT_EQ(read16(objects_of(73)[0] + er::cars), 24);
    EXPECT_EQ(lcd(), std::string("  fffffff9ffffff"));
    EXPECT_EQ(x_of(o), 160);
    EXPECT_EQ(y_of(o), 122);
    EXPECT_EQ(read16(o + ol::palette), 78);
    EXPECT_EQ(read16(o + ol::animation), 623);
}

// With n = t - 6, not below 0, the seconds are n / 30 and the fraction f is n % 30. The ring shows
// the smaller of f and 16, and the text is (f + 2) / 5. For t = 275, n is 269: 8 seconds, f = 29,
// 16 cars and text 6, the letter g.
struct count_case {
    uint16_t t;
    uint8_t seconds;
    uint32_t ring_cars;
    const char *lcd;   // columns 2-15
};
// The counts jump up and down on purpose of the check: each row must follow from its t alone,
// whatever was shown before.
constexpr count_case count_cases[] = {
    {35, 0, 16, "ggggggg0gggggg"},     // 29 counts: 0 seconds, a full ring
    {306, 10, 0, "aaaaaa10aaaaaa"},    // two digits from 10 seconds
    {36, 1, 0, "aaaaaaa1aaaaaa"},
    {275, 8, 16, "ggggggg8gggggg"},    // one digit under 10
    {6, 0, 0, "aaaaaaa0aaaaaa"},       // the last six counts show 0
    {1, 0, 0, "aaaaaaa0aaaaaa"},
    {7, 0, 1, "aaaaaaa0aaaaaa"},
    {8, 0, 2, "aaaaaaa0aaaaaa"},       // (2 + 2) / 5: text 0
    {9, 0, 3, "bbbbbbb0bbbbbb"},       // (3 + 2) / 5: text 1
    {28, 0, 16, "eeeeeee0eeeeee"},     // (22 + 2) / 5: text 4
    {29, 0, 16, "fffffff0ffffff"},
    {20, 0, 14, "ddddddd0dddddd"},     // 14 counts: 14 cars
};

TEST_F(entry_invitation, each_count_shows_its_seconds_less_the_last_six_counts_and_the_text_of_its_fraction)
{
    countdown(300);
    start_countdown_and_ring();
    for (const auto &c : count_cases) {
        SCOPED_TRACE(c.t);
        countdown(c.t);
        step();
        EXPECT_EQ(read8(counter + ol::frame), c.seconds);
        EXPECT_EQ(lcd().substr(2), std::string(c.lcd));
        EXPECT_EQ(linked(), 1 + c.ring_cars);   // the countdown and the ring's cars
    }
}

TEST_F(entry_invitation, at_a_count_of_0_the_keep_sound_flag_is_cleared_and_the_music_fades)
{
    countdown(300);
    start_countdown_and_ring();
    const std::string shown = lcd();
    countdown(0);
    step();
    EXPECT_EQ(read8(screen + game_mode_layout::keep_sound), 0);
    EXPECT_EQ(read8(work_ram(music_fade_byte)), 32);
    EXPECT_EQ(read32(counter + ol::handler), 69u);
    EXPECT_EQ(lcd(), shown);
    // The step before switched the object to function 69; this one runs that function, which must
    // leave the LCD as it is too.
    step();
    EXPECT_EQ(lcd(), shown);
}

TEST_F(entry_invitation, the_ring_shows_16_cars_until_the_fraction_falls_under_16_then_one_fewer_a_step)
{
    countdown(65);
    start_countdown_and_ring();
    // The fraction runs from 28 down to 0 at t = 36, then from 29 down to 1. The loop stops at 7
    // because below 6 the unsigned t - 6u would wrap.
    for (uint16_t t = 64; t >= 7; --t) {
        SCOPED_TRACE(t);
        const uint32_t f = (t - 6u) % 30;
        const uint16_t model_before = read16(ring + er::model);
        countdown(t);
        step();
        EXPECT_EQ(linked(), 1 + std::min(f, 16u));
        // the next car at the start of each second
        EXPECT_EQ(read16(ring + er::model), f == 0 ? (model_before + 1) & 7 : model_before);
    }
}

TEST_F(entry_invitation, the_banner_blinks_16_steps_shown_and_16_hidden)
{
    uint8_t *b = started(70);
    step();
    EXPECT_EQ(x_of(b), 160);
    EXPECT_EQ(y_of(b), 112);
    EXPECT_EQ(read16(b + ol::palette), 647);
    EXPECT_EQ(read16(b + ol::animation), 647);
    EXPECT_EQ(read16(b + ol::depth_layer), 414);
    // The step above set the banner up, so j = 1 to 15 are shown, 16 to 31 hidden, 32 to 47 shown,
    // 48 to 63 hidden, and 64 shown again.
    for (unsigned j = 1; j <= 64; ++j) {
        step();
        EXPECT_EQ(linked(), (j & 16) == 0 ? 1 : 0) << j;
    }
}

TEST_F(entry_invitation, the_car_ring_draws_its_cars_on_a_circle_of_80_from_the_top_round)
{
    // One frame with a single piece at offset 0, so each sprite entry holds the car's own
    // position.
    animation(car_animation(0), 0, {static_cast<int64_t>(frame({{0, 0, 0, 0}}))});
    uint8_t *r = started(72);
    step();
    EXPECT_EQ(read16(r + ol::zoom_x), 64);
    EXPECT_EQ(read16(r + ol::zoom_y), 64);
    EXPECT_EQ(read16(r + ol::palette), car_palette(0) + 4);
    EXPECT_EQ(read16(r + ol::depth_layer), 411);
    write16(r + er::cars, 20);   // at most 16
    step();
    EXPECT_EQ(linked(), 16);
    // The number is used up by drawing, so it has to be written again for every step that shows
    // cars.
    EXPECT_EQ(read16(r + er::cars), 0);
    struct at {
        unsigned draw;
        int16_t x, y;
    };
    // car k of 16 down to 1 at (k AND 15) x 256
    for (const at &p : {at{0, 160, 32}, at{4, 80, 112}, at{8, 160, 192}, at{12, 240, 112}, at{14, 217, 55},
                        at{15, 191, 38}}) {
        SCOPED_TRACE(p.draw);
        // Each car takes 32 bytes of the list, the first starting 16 bytes in, with the row at
        // offset 8 and the column at 10. Draw 4 is car 12, at 12 x 256 = 3072 of 4096, three
        // quarters round: x = 160 - 80 = 80, y = 112. Draw 0 is car 16, whose angle wraps to 0,
        // the top.
        const uint32_t entry = list_start + 16 + 32 * p.draw;
        EXPECT_EQ(static_cast<int16_t>(sprite_word(entry + 10)), p.x);
        EXPECT_EQ(static_cast<int16_t>(sprite_word(entry + 8)), p.y);
    }
}

TEST_F(entry_invitation, with_no_cars_to_draw_the_ring_takes_the_next_model_and_draws_nothing)
{
    uint8_t *r = started(72);
    step();
    // The first step left model 0 in place; each further step without cars moves on by one, and 7
    // wraps to 0.
    for (uint32_t m : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 0u}) {
        step();
        EXPECT_EQ(read16(r + er::model), m);
        EXPECT_EQ(read16(r + ol::animation), car_animation(m));
        EXPECT_EQ(read16(r + ol::palette), car_palette(m) + 4);
        EXPECT_EQ(read16(r + ol::zoom_x), 64);
        EXPECT_EQ(linked(), 0);
    }
}

TEST_F(entry_invitation, traffic_starts_a_car_when_the_random_numbers_low_four_bits_are_0_then_pauses_10_steps)
{
    const auto [no_seed, no_car] = seed_for([](uint32_t r) { return (r & 15) != 0; });
    write32(screen + screen_layout::random_seed, no_seed);
    uint8_t *t = started(74);
    step();
    EXPECT_TRUE(objects_of(75).empty());
    EXPECT_EQ(read8(t + et::state), 0);
    const auto [seed, r] = seed_for([](uint32_t v) { return (v & 15) == 0; });
    // The step before drew a number and so moved the seed on, which is why a new one is written
    // here.
    write32(screen + screen_layout::random_seed, seed);
    step();
    EXPECT_EQ(objects_of(75).size(), 1u);
    EXPECT_EQ(read8(t + et::state), 1);
    for (int k = 1; k <= 10; ++k) {
        const uint32_t seed_now = read32(screen + screen_layout::random_seed);
        step();
        // The car may reach the end of the short path during the pause, so one or none is right.
        EXPECT_LE(objects_of(75).size(), 1u);
        EXPECT_EQ(read8(t + et::state), k < 10 ? 1 : 0) << k;
        // A live car may draw random numbers of its own, so the seed is compared only once it has
        // gone. That includes the tenth step, where the state is back to 0 but no number is drawn
        // yet.
        if (objects_of(75).empty()) {
            EXPECT_EQ(read32(screen + screen_layout::random_seed), seed_now);   // no number drawn while paused
        }
    }
    (void)no_car;
    (void)r;
}

struct drive_case {
    const char *name;
    bool (*wanted)(uint32_t);
    uint8_t state, frame;
    int16_t first_x;
};
// Bit 7 of the random number picks the mirrored drive, where x becomes 150 - x: 10 gives 140 and
// 20 gives 130. Both conditions keep bits 24 to 30 from being all 0, since that would make the car
// spin.
const drive_case drive_cases[] = {
    {"plain", [](uint32_t r) { return !(r & 0x80) && ((r >> 24) & 0x7F) != 0; }, 1, 6, 10},
    {"mirrored", [](uint32_t r) { return (r & 0x80) && ((r >> 24) & 0x7F) != 0; }, 2, 7, 140},
};

TEST_F(entry_invitation, a_traffic_car_of_a_random_model_drives_the_path_and_sounds_as_it_leaves)
{
    for (const auto &c : drive_cases) {
        SCOPED_TRACE(c.name);
        clear_objects();
        const auto [seed, r] = seed_for(c.wanted);
        const uint32_t m = r & 7;
        write32(screen + screen_layout::random_seed, seed);
        uint8_t *car = started(75);
        // Drops the sound requested by the previous case, so the check for an empty queue below
        // sees this car alone.
        forget_requests();
        step();
        EXPECT_EQ(read8(car + et::model), m);
        EXPECT_EQ(read16(car + ol::animation), car_animation(m));
        EXPECT_EQ(read16(car + ol::palette), car_palette(m));
        EXPECT_EQ(read16(car + ol::depth_layer), 3);
        EXPECT_EQ(read8(car + et::state), c.state);
        EXPECT_EQ(read8(car + ol::frame), c.frame);
        EXPECT_EQ(read16(car + ol::zoom_x), 256);
        EXPECT_EQ(x_of(car), c.first_x);
        EXPECT_EQ(y_of(car), 100);
        step();
        EXPECT_EQ(read16(car + ol::zoom_y), 200);
        EXPECT_EQ(x_of(car), c.state == 2 ? 130 : 20);
        step();
        EXPECT_EQ(y_of(car), 80);
        EXPECT_TRUE(requested().empty());
        // The fourth step meets the path's 0: the car is removed, draws nothing and requests the
        // sound of its model.
        step();
        EXPECT_FALSE(alive(car));
        EXPECT_EQ(requested(), std::vector<uint8_t>{static_cast<uint8_t>(0x60 + m)});
        EXPECT_EQ(linked(), 0);
    }
}

TEST_F(entry_invitation, one_car_in_128_spins_with_a_screech_from_45_steps_after_it_appeared)
{
    // a long path, and animations whose frames step on
    uint32_t p = path;
    // Sixty points outlast the 46 steps run below, so the car cannot leave before it spins. At 6
    // bytes each they end at 0x192368, short of the pass sounds at 0x192400.
    for (int k = 0; k < 60; ++k, p += 6)
        image.put_halfwords(p, {256, 10, 100});
    image.put16(p, 0);
    const uint32_t f = frame({{0, 0, 0, 0}});
    // Twenty-four frames leave room for the spin, which reaches frame 16 or 17 from a start at 6
    // or 7.
    for (uint32_t m = 0; m < 8; ++m)
        animation(car_animation(m), 1, {f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f, f});
    const auto [seed, r] = seed_for([](uint32_t v) { return ((v >> 24) & 0x7F) == 0; });
    write32(screen + screen_layout::random_seed, seed);
    uint8_t *car = started(75);
    const uint8_t first_frame = (r & 0x80) ? 7 : 6;
    for (unsigned j = 1; j <= 46; ++j) {
        // Cleared each time round, so the code read after the loop comes from step 46 itself and
        // not from step 45.
        quiet();
        step();
        if (j == 1) {
            EXPECT_EQ(read8(car + et::state), (r & 0x80) ? 4 : 3);
        }
        if (j < 45) {
            EXPECT_EQ(noise(), 0) << j;
            EXPECT_EQ(read8(car + ol::frame), first_frame) << j;
        }
    }
    // steps 45 and 46: five frames each, and the screech
    EXPECT_EQ(noise(), 4);
    // From frame 6, step 45 leads to 11 and step 46 to 16.
    EXPECT_EQ(read8(car + ol::frame), first_frame + 10);
}
}  // namespace
