// The title screen: its set-up with the register set and the attract car, the scrolls, the
// palms, the cars with their riders, the logo and its pieces, and the shine.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "game/engine/object_drawing.h"
#include "game/screens/title_screen.h"
#include "attract_fixture.h"

namespace {
namespace ts = title_screen_layout;
namespace tf = title_screen_fields;
namespace tc = title_car_layout;
namespace tr = title_rider_layout;
namespace sg = title_seagull_layout;

constexpr uint32_t title_number = 185, car_number = 186, driver_number = 187, passenger_number = 188,
                   palm_number = 189, logo_number = 190, copy_number = 191, logo_car_number = 192,
                   stripe_number = 193, board_palms_number = 194, seagull_number = 195, picture_number = 196,
                   coin_prompt_number = 197, credit_display_number = 201;

struct title_screen_test : attract_fixture {
    static constexpr uint32_t layer_setups = 0x1C0000;
    // screen s's register k: 0x20E230 + 0x20 s + 2 k
    static constexpr uint32_t register_of(unsigned s, unsigned k) { return 0x20E230 + 0x20 * s + 2 * k; }
    static constexpr uint32_t backgrounds = 0x1C0100;
    static constexpr uint32_t background_palettes[2] = {0x1C1000, 0x1C1100};
    static constexpr uint32_t car_records = 0x1C0200;
    static constexpr uint32_t car_animations = 0x1C0300, car_screen_offsets = 0x1C0320;
    static constexpr uint32_t rider_tables = 0x1C0400;  // eight tables of 8 halfwords, 16 bytes apart
    static constexpr uint32_t rider_scales = 0x1C0500;
    static constexpr uint32_t logo_car_palettes = 0x1C0600;
    static constexpr uint32_t logo_car_places = 0x1C0700, stripe_places = 0x1C0720, seagull_places = 0x1C0740;
    static constexpr uint32_t wave_frames = 0x1C0760;
    static constexpr uint32_t pictures = 0x1C0800;

    void SetUp() override
    {
        attract_fixture::SetUp();
        bind_overlay_tables();
        text_record(0x1AB72, 0, 0, "C");  // the credit display's text
        for (unsigned s = 0; s < 2; ++s)
            for (unsigned k = 0; k < 8; ++k)
                image.put32(layer_setups + 32 * s + 4 * k, register_of(s, k));
        image.bind("title_screen_layer_setups", layer_setups);
        background_record(backgrounds, background_palettes[0]);
        background_record(backgrounds + 20, background_palettes[1]);
        image.bind("title_background_setups", backgrounds);
        // car k: animation index 7 - k, palette 200 + k, zoom 150 + k by 160 + k, at 100 k,
        // y 120 + k, speed 10 + k, depth offset k
        for (uint32_t k = 0; k < 8; ++k)
            image.put_halfwords(car_records + 16 * k, {7 - k, 200 + k, 150 + k, 160 + k, 100 * k, 120 + k, 10 + k, k});
        // The animation index runs against the car number, so a lookup by the wrong one of the two
        // gives a wrong result. Car 3 has index 4: animation 254, palette 203, start 300, speed
        // 13, and driver and passenger animations 264 and 284.
        image.bind("title_car_records", car_records);
        for (uint32_t i = 0; i < 8; ++i) {
            image.put16(car_animations + 2 * i, 250 + i);
            image.put16(car_screen_offsets + 2 * i, 40 * i);
            image.put16(rider_scales + 2 * i, 180 + i);
            image.put16(logo_car_palettes + 2 * i, 300 + i);
        }
        image.bind("title_car_animations", car_animations);
        image.bind("title_car_screen_offsets", car_screen_offsets);
        image.bind("title_rider_scales", rider_scales);
        image.bind("title_logo_car_palettes", logo_car_palettes);
        // by animation index i: driver animation 260 + i, palette 270 + i, offsets (i - 3, -20 - i);
        // passenger 280 + i, 290 + i, (5 + i, -15 - i)
        const char *riders[8] = {"title_driver_animations",    "title_driver_palettes",
                                 "title_driver_x_offsets",     "title_driver_y_offsets",
                                 "title_passenger_animations", "title_passenger_palettes",
                                 "title_passenger_x_offsets",  "title_passenger_y_offsets"};
        // Entry i of table t is base[t] + per[t] * i, in the order of the names above. Index 4
        // gives the driver the offsets -3 + 4 = 1 and -20 - 4 = -24, the passenger 9 and -19.
        const int32_t base[8] = {260, 270, -3, -20, 280, 290, 5, -15};
        const int32_t per[8] = {1, 1, 1, -1, 1, 1, 1, -1};
        for (uint32_t t = 0; t < 8; ++t) {
            for (uint32_t i = 0; i < 8; ++i)
                image.put16(rider_tables + 16 * t + 2 * i, static_cast<uint32_t>(base[t] + per[t] * static_cast<int32_t>(i)));
            image.bind(riders[t], rider_tables + 16 * t);
        }
        image.put_halfwords(logo_car_places, {-40, 130, -30, 140, -20, 150});
        image.bind("title_logo_car_places", logo_car_places);
        image.put_halfwords(stripe_places, {50, 60, 70, 68, 90, 76});
        image.bind("title_logo_stripe_places", stripe_places);
        image.put_halfwords(seagull_places, {100, 40, 220, 44});
        image.bind("title_seagull_places", seagull_places);
        // Step counts at which further waves start, ended by 0xFFFF. The first wave has no entry;
        // it comes with the logo.
        image.put_halfwords(wave_frames, {30, 90, 0xFFFF});
        image.bind("title_logo_car_wave_frames", wave_frames);
        for (uint32_t p = 0; p < 3; ++p)
            image.put_halfwords(pictures + 16 * p, {320 + p, 330 + p, 120 + p, 130 + p, 40 + p, 180 + p, 405 + p, 0});
        image.bind("title_pictures", pictures);
        image.put_halfwords(title_logo_layout::logo_palettes, {611, 612, 613, 614, 615});
        image.put_halfwords(title_logo_layout::copy_palettes, {631, 632, 633, 634, 635});
    }

    static uint16_t shadow(unsigned s, unsigned k) { return read16(work_ram(register_of(s, k))); }
    static std::vector<uint8_t> parameters(uint32_t number)
    {
        std::vector<uint8_t> p;
        for (uint8_t *o : objects_of(number))
            p.push_back(parameter_of(o));
        std::sort(p.begin(), p.end());
        return p;
    }
    static uint8_t *one(uint32_t number, uint8_t parameter = 0)
    {
        for (uint8_t *o : objects_of(number))
            if (parameter_of(o) == parameter)
                return o;
        ADD_FAILURE() << "no object " << number << " with " << int{parameter};
        return nullptr;
    }
    // Runs the title to its step n (its first step is step 1).
    void run_title_to(int n)
    {
        // The count is kept between calls, so a call runs the difference to n, and one with a
        // smaller n does nothing. It knows nothing of step() called directly, so a test should use
        // one way or the other for the title.
        for (; title_steps < n; ++title_steps)
            step();
    }
    int title_steps = 0;
};

TEST_F(title_screen_test, the_set_up_writes_the_registers_and_starts_the_overlays_and_eight_cars)
{
    write8(screen + 0x02, 1);  // entry number 1
    // The registers and the two flags start with foreign values, so what the set-up writes can be
    // told from register 6, which keeps its 0x1111.
    for (unsigned k = 0; k < 8; ++k)
        write16(work_ram(register_of(0, k)), 0x1111);
    write8(screen + tf::cleared, 7);
    write8(screen + tf::shine, 1);
    uint8_t *o = start(title_number);
    step();
    for (unsigned k = 0; k < 8; ++k)
        EXPECT_EQ(read32(o + ts::registers + 4 * k), register_of(0, k));
    EXPECT_EQ(shadow(0, 7), 0xFFF0);
    EXPECT_EQ(shadow(0, 2), 864 + 320);
    EXPECT_EQ(shadow(0, 3), 114);
    EXPECT_EQ(shadow(0, 6), 0x1111);  // the near scroll starts where it was
    EXPECT_EQ(read8(screen + tf::cleared), 0);
    EXPECT_EQ(read8(screen + tf::shine), 0);
    EXPECT_EQ(queued_palettes().at(0), palette_queue_layout::list_bit | background_palettes[0]);
    EXPECT_EQ(objects_of(credit_display_number).size(), 1u);
    EXPECT_EQ(objects_of(coin_prompt_number).size(), 1u);
    EXPECT_EQ(parameters(car_number), (std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(objects_of(palm_number).empty());
    EXPECT_EQ(read8(o + ts::countdown), 45);
    EXPECT_EQ(state_of(o), 1);
}

TEST_F(title_screen_test, consecutive_titles_choose_attract_cars_0_to_7_and_0_and_send_each)
{
    for (uint8_t expected : {0, 1, 2, 3, 4, 5, 6, 7, 0}) {
        SCOPED_TRACE(int{expected});
        // The screen is taken up again for a new title, but the next car's number at + 0x9E has to
        // survive that, as it is the state the rotation runs on. The & 7 below brings car 7 back
        // to 0.
        use_screen(0);
        write8(screen + screen_layout::link_message, 0);
        write8(screen + screen_layout::link_message + 1, 0xEE);
        start(title_number);
        step();
        EXPECT_EQ(read8(screen + 0x9C), expected);
        EXPECT_EQ(read8(screen + 0x9E), (expected + 1) & 7);
        EXPECT_EQ(read8(screen + screen_layout::link_message), 5);
        EXPECT_EQ(read8(screen + screen_layout::link_message + 1), expected);
    }
}

TEST_F(title_screen_test, seats_with_entry_numbers_0_and_1_scroll_320_apart_and_both_layers_move_each_step)
{
    for (unsigned s = 0; s < 2; ++s) {
        use_screen(s);
        write8(screen + 0x02, static_cast<uint8_t>(s));
        // The set-up leaves register 6 alone, so both seats start their near scroll from this 500,
        // and screen 0 goes on from there: after three steps it is 560, while register 2 has gone
        // from 864 to 888.
        write16(work_ram(register_of(s, 6)), 500);
        start(title_number);
        step();
        EXPECT_EQ(queued_palettes().at(0), palette_queue_layout::list_bit | background_palettes[s]);
    }
    EXPECT_EQ(shadow(0, 2), 864);
    EXPECT_EQ(shadow(1, 2), 1184);
    // after the set-up step, 8 and 20 a step
    use_screen(0);
    start(title_number);
    step();
    for (int k = 1; k <= 3; ++k) {
        step();
        EXPECT_EQ(shadow(0, 2), 864 + 8 * k);
        EXPECT_EQ(shadow(0, 6), 500 + 20 * k);
    }
}

TEST_F(title_screen_test, every_8_steps_three_small_palms_and_one_large)
{
    start(title_number);
    step();
    std::vector<int> started;  // per step from step 2: -1 none, else the kind
    for (int k = 2; k <= 17; ++k) {
        const auto before = objects_of(palm_number).size();
        step();
        const auto palms = objects_of(palm_number);
        if (palms.size() == before) {
            started.push_back(-1);
            continue;
        }
        ASSERT_EQ(palms.size(), before + 1);
        // the newest palm has run once: its x is one speed from the start
        int kind = -1;
        // A new palm runs in the step that starts it, so its x is 320 for a large one and 350 for
        // a small one. Older palms cannot be confused with it, because no 368 - 18 n equals 320
        // and no 368 - 48 n equals 350.
        for (uint8_t *p : palms)
            if (x_of(p) == 368 - 48 || x_of(p) == 368 - 18)
                kind = parameter_of(p);
        started.push_back(kind);
    }
    // the counter before its increment is 0, 1, 2, ...: odd small, 7 and 15 large
    EXPECT_EQ(started, (std::vector<int>{-1, 1, -1, 1, -1, 1, -1, 0, -1, 1, -1, 1, -1, 1, -1, 0}));
}

TEST_F(title_screen_test, the_logo_and_its_cars_and_stripes_start_45_steps_after_the_title)
{
    uint8_t *o = start(title_number);
    run_title_to(45);
    EXPECT_TRUE(objects_of(logo_number).empty());
    // The set-up loads 45 in step 1 and step 45 leaves 1, so the count runs out in step 46 and the
    // logo starts then.
    EXPECT_EQ(read8(o + ts::countdown), 1);
    run_title_to(46);
    EXPECT_EQ(objects_of(logo_number).size(), 1u);
    EXPECT_EQ(objects_of(copy_number).size(), 1u);
    EXPECT_EQ(parameters(logo_car_number), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(parameters(stripe_number), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(read32(o + ts::next_wave), wave_frames);
    EXPECT_EQ(read16(o + ts::step_count), 0);
    EXPECT_EQ(state_of(o), 2);
    // the logo is drawn in the step it starts, 16 in from 322
    const auto d = drawn_in(618);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].x, 306);
}

TEST_F(title_screen_test, waves_of_three_logo_cars_follow_at_the_listed_step_counts)
{
    uint8_t *o = start(title_number);
    run_title_to(46);
    std::vector<int> wave_steps;
    for (int s = 47; s <= 140; ++s) {
        // The pointer moves by one halfword when a wave starts, which makes the start visible
        // without counting cars. Count 30 falls in step 46 + 30 = 76 and count 90 in step 136;
        // then the pointer rests on the 0xFFFF.
        const auto before = read32(o + ts::next_wave);
        run_title_to(s);
        if (read32(o + ts::next_wave) != before)
            wave_steps.push_back(s);
    }
    // counts 30 and 90 after step 46
    EXPECT_EQ(wave_steps, (std::vector<int>{76, 136}));
    EXPECT_EQ(read32(o + ts::next_wave), wave_frames + 4);
}

TEST_F(title_screen_test, the_logo_slides_to_162_then_starts_its_pieces_and_takes_its_palettes)
{
    uint8_t *logo = start(logo_number);
    std::vector<int16_t> xs;
    std::vector<uint16_t> palettes;
    for (int k = 1; k <= 18; ++k) {
        step();
        const auto d = drawn();
        // One logo through step 10, then six more sprites: the palms, two gulls and three
        // pictures, drawn in the step that starts them. The layer picks out the logo, as the
        // pieces use 405 to 408.
        ASSERT_EQ(d.size(), 1u + (k >= 11 ? 6u : 0u)) << k;  // with the palms, gulls and pictures from step 11
        for (const sprite &s : d)
            if (s.layer == 409) {
                xs.push_back(s.x);
                palettes.push_back(s.palette);
                EXPECT_EQ(s.y, 71);
            }
        if (k == 10) {
            EXPECT_TRUE(objects_of(board_palms_number).empty());
        }
    }
    EXPECT_EQ(xs, (std::vector<int16_t>{306, 290, 274, 258, 242, 226, 210, 194, 178, 162, 162, 162, 162, 162, 162, 162,
                                        162, 162}));
    // The slide ends in step 10 at 322 - 160 = 162, step 11 starts the pieces, steps 12 to 16 take
    // the five listed palettes, and from step 17 on the palette is 617.
    EXPECT_EQ(palettes, (std::vector<uint16_t>{618, 618, 618, 618, 618, 618, 618, 618, 618, 618, 618, 611, 612, 613,
                                               614, 615, 617, 617}));
    EXPECT_EQ(objects_of(board_palms_number).size(), 1u);
    EXPECT_EQ(parameters(seagull_number), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(parameters(picture_number), (std::vector<uint8_t>{0, 1, 2}));
    EXPECT_EQ(animation_of(logo), 605);
    EXPECT_EQ(mode_of(logo), 10);
}

TEST_F(title_screen_test, the_logo_copy_slides_in_from_the_left_and_goes_after_its_palettes)
{
    uint8_t *copy = start(copy_number);
    std::vector<int16_t> xs;
    std::vector<uint16_t> palettes;
    for (int k = 1; k <= 17; ++k) {
        step();
        for (const sprite &s : drawn()) {
            xs.push_back(s.x);
            palettes.push_back(s.palette);
            EXPECT_EQ(s.layer, 409);
        }
    }
    // The copy mirrors the logo: 2 + 16 k against 322 - 16 k, both at 162 after ten steps. It has
    // 16 positions for 17 steps because it is freed in the last one without being drawn.
    EXPECT_EQ(xs, (std::vector<int16_t>{18, 34, 50, 66, 82, 98, 114, 130, 146, 162, 162, 162, 162, 162, 162, 162}));
    EXPECT_EQ(palettes, (std::vector<uint16_t>{621, 621, 621, 621, 621, 621, 621, 621, 621, 621, 621, 631, 632, 633,
                                               634, 635}));
    // in the sixth step after the slide it goes, not drawn
    EXPECT_FALSE(alive(copy));
    EXPECT_EQ(animation_of(copy), 606);
}

TEST_F(title_screen_test, the_shine_is_seen_once_by_each_shining_piece_per_pass_of_the_leading_car)
{
    start(title_number);
    run_title_to(45);
    // a restart leaves the shine's frame with its countdown one step on
    std::map<int, std::vector<int>> seen;  // by piece kind: the steps a restart was seen
    auto note = [&](int s) {
        // A restart is recognised by the values one step after it: frame and countdown, for the
        // stripes also the duration. The stripes' keys are 1930 to 1932, clear of the 190 and 194
        // used for the logo and the board palms.
        if (const auto logos = objects_of(logo_number); !logos.empty() && frame_of(logos[0]) == 1 &&
                                                         read8(logos[0] + object_layout::frame_countdown) == 1)
            seen[logo_number].push_back(s);
        for (uint8_t *o : objects_of(stripe_number))
            if (frame_of(o) == 0 && read8(o + object_layout::frame_duration) == 2 &&
                read8(o + object_layout::frame_countdown) == 1)
                seen[stripe_number * 10 + parameter_of(o)].push_back(s);
        if (const auto palms = objects_of(board_palms_number); !palms.empty() && frame_of(palms[0]) == 0 &&
                                                                 read8(palms[0] + object_layout::frame_countdown) == 5)
            seen[board_palms_number].push_back(s);
    };
    std::vector<int> flag_steps;
    for (int s = 46; s <= 100; ++s) {
        run_title_to(s);
        note(s);
        if (read8(screen + tf::shine))
            flag_steps.push_back(s);
    }
    // the leader of the first wave sets out from -40 at step 46 and passes 328 in step 69; the
    // second wave's at step 76 passes in step 99; the flag stands from each pass until the
    // leader runs in the next step. Who runs after the leader sees it in the step of the pass,
    // who runs before it in the next.
    EXPECT_EQ(flag_steps, (std::vector<int>{69, 99}));
    EXPECT_EQ(seen[logo_number], (std::vector<int>{70, 100}));
    // The stripes' step depends on where the leader runs among the objects. They run after the
    // first wave's leader and see the flag in the same step, 69, but before the second wave's, so
    // there they see it one step late, 100. Changing the order in which objects are placed can
    // change these numbers.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(seen[stripe_number * 10 + p], (std::vector<int>{69, 100})) << p;
    EXPECT_EQ(seen[board_palms_number], (std::vector<int>{69, 100}));
}

TEST_F(title_screen_test, a_logo_car_waits_4_steps_a_piece_takes_a_random_colour_and_leaves_past_328)
{
    // Car 0 is the leader and raises the shine flag; car 2, a follower, must leave it down. Car 2
    // waits 4 * 2 = 8 steps undrawn and then first appears at -20 + 16 = -4.
    for (uint8_t p : {0, 2}) {
        SCOPED_TRACE(int{p});
        use_screen(0);
        write8(screen + tf::shine, 0);
        uint8_t *o = start(logo_car_number, p);
        for (int k = 0; k < 4 * p; ++k) {
            step();
            EXPECT_TRUE(drawn().empty());
        }
        step();
        const int16_t x0 = static_cast<int16_t>(-40 + 10 * p + 16);
        EXPECT_EQ(x_of(o), x0);
        EXPECT_EQ(y_of(o), 130 + 10 * p);
        // The colour is random, so the test checks that the same r went into both lookups: 300 + r
        // for the palette and 250 + r for the animation. Two separate draws would usually differ.
        EXPECT_EQ(palette_of(o) - 300, animation_of(o) - 250);  // one colour r for both
        EXPECT_LT(palette_of(o) - 300, 8);
        EXPECT_EQ(zoom_x_of(o), 64);
        EXPECT_EQ(zoom_y_of(o), 64);
        EXPECT_EQ(frame_of(o), 9);
        EXPECT_EQ(layer_of(o), 410);
        EXPECT_EQ(mode_of(o), 10);
        int steps = 1;
        while (x_of(o) <= 328) {
            step();
            ++steps;
            ASSERT_EQ(drawn().size(), 1u);
        }
        EXPECT_EQ(x_of(o), x0 + 16 * (steps - 1));
        // The step that passes 328 raises the flag and still draws the car; the next step frees it
        // and lowers the flag. That gives the flag a life of one full round of objects, so pieces
        // running before and after the leader both get to see it.
        EXPECT_EQ(read8(screen + tf::shine), p == 0 ? 1 : 0);
        EXPECT_TRUE(alive(o));
        step();
        EXPECT_FALSE(alive(o));
        EXPECT_EQ(read8(screen + tf::shine), 0);
    }
}

TEST_F(title_screen_test, with_wide_screen_columns_the_logo_car_turns_further_right)
{
    screen_more_right = 40;
    uint8_t *o = start(logo_car_number, 0);
    // The limit moves with the extra columns, 328 + 40 = 368, and the rising flag marks the
    // passing, at -40 + 16 * 26 = 376. The bound of 40 steps keeps a car that fails to pass from
    // hanging the test.
    for (int k = 0; k < 40 && alive(o) && read8(screen + tf::shine) == 0; ++k)
        step();
    screen_more_right = 0;
    EXPECT_GT(x_of(o), 368);
    EXPECT_LE(x_of(o), 368 + 16);
}

TEST_F(title_screen_test, a_stripe_waits_then_moves_19_times_16_from_its_place_and_stays)
{
    uint8_t *o = start(stripe_number, 1);
    for (int k = 0; k < 4; ++k) {
        step();
        EXPECT_TRUE(drawn().empty());
    }
    std::vector<int16_t> xs;
    for (int k = 0; k < 21; ++k) {
        step();
        const auto d = drawn_in(624);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].y, 68);
        EXPECT_EQ(d[0].layer, 408);
        xs.push_back(d[0].x);
    }
    std::vector<int16_t> expected;
    // Stripe 1 starts at (70, 68) after 4 steps of waiting and ends at 70 + 16 * 19 = 374. Two
    // steps more show that it then stands still and is still drawn.
    for (int m = 1; m <= 19; ++m)
        expected.push_back(static_cast<int16_t>(70 + 16 * m));
    expected.insert(expected.end(), {70 + 16 * 19, 70 + 16 * 19});
    EXPECT_EQ(xs, expected);
    EXPECT_EQ(animation_of(o), 607);
}

TEST_F(title_screen_test, the_board_palms_grow_to_full_size_in_8_steps_and_shine_only_then)
{
    uint8_t *o = start(board_palms_number);
    // The flag is up from the start and no leading car is there to take it down, so the palms find
    // it in the ninth step, once they are full size. A duration of 0 until then shows that the
    // growing steps do not act on it.
    write8(screen + tf::shine, 1);
    for (int k = 1; k <= 8; ++k) {
        step();
        EXPECT_EQ(zoom_x_of(o), 192 + 8 * k);
        EXPECT_EQ(zoom_y_of(o), 192 + 8 * k);
        EXPECT_EQ(read8(o + object_layout::frame_duration), 0);  // no shine while it grows
        const auto d = drawn_in(626);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 226);
        EXPECT_EQ(d[0].y, 78);
        EXPECT_EQ(d[0].layer, 408);
    }
    step();
    EXPECT_EQ(zoom_x_of(o), 256);
    EXPECT_EQ(frame_of(o), 0);
    EXPECT_EQ(read8(o + object_layout::frame_duration), 3);
    EXPECT_EQ(read8(o + object_layout::frame_countdown), 5);  // 6, then advanced once
    EXPECT_EQ(animation_of(o), 602);
}

TEST_F(title_screen_test, a_seagull_approaches_in_8_steps_then_circles_its_last_place)
{
    // sine with 14 fraction bits at the angles the two birds take
    image.put16(sine + 2 * 32, 4096);       // >> 9: 8
    // Angle 64 serves both waves: x shifts the sine by 9, giving 32, and y by 12, giving 4. The x
    // angle grows by 32 a step and the y angle by 64, so bird 0 uses entries 32 and 64 in its
    // first circling step, then 64 and 128. Bird 1 starts half a turn on, at 2048, and uses 2080
    // and 2112.
    image.put16(sine + 2 * 64, 0x4000);     // >> 9: 32; >> 12: 4
    image.put16(sine + 2 * 128, 0xC000);    // -16384 >> 12: -4
    image.put16(sine + 2 * 2080, 0xF000);   // -4096 >> 9: -8
    image.put16(sine + 2 * 2112, 0xE000);   // -8192 >> 12: -2
    uint8_t *gulls[2] = {start(seagull_number, 0), start(seagull_number, 1)};
    for (int k = 1; k <= 8; ++k) {
        step();
        EXPECT_EQ(x_of(gulls[0]), 100 - k);
        EXPECT_EQ(y_of(gulls[0]), 40 - 5 * k);
        EXPECT_EQ(zoom_x_of(gulls[0]), 192 + 8 * k);
        EXPECT_EQ(drawn_in(626).size(), 2u);
    }
    EXPECT_EQ(read32(gulls[0] + sg::centre_x), 92u);
    EXPECT_EQ(read32s(gulls[0] + sg::centre_y), 0);
    EXPECT_EQ(read32(gulls[1] + sg::angle_1), 2048u);
    EXPECT_EQ(read32(gulls[1] + sg::angle_2), 2048u);
    step();
    // The angles advance before the lookup, so the first circling step already uses 32 and 64, not
    // 0. The centre is the last place of the approach: (100 - 8, 40 - 40) for bird 0 and (220 - 8,
    // 44 - 40) for bird 1.
    EXPECT_EQ(x_of(gulls[0]), 92 + 8);
    EXPECT_EQ(y_of(gulls[0]), 0 + 4);
    EXPECT_EQ(x_of(gulls[1]), 212 - 8);
    EXPECT_EQ(y_of(gulls[1]), 4 - 2);
    step();
    EXPECT_EQ(x_of(gulls[0]), 92 + 32);
    EXPECT_EQ(y_of(gulls[0]), 0 - 4);
    EXPECT_EQ(animation_of(gulls[0]), 603);
    EXPECT_EQ(layer_of(gulls[0]), 408);
}

TEST_F(title_screen_test, the_angles_wrap_in_12_bits)
{
    uint8_t *o = start(seagull_number, 1);
    for (int k = 0; k < 8; ++k)
        step();
    write32(o + sg::angle_1, 4090);
    write32(o + sg::angle_2, 4090);
    step();
    // 4096 units make a full turn and the mask keeps the sine index inside it: 4122 becomes 26 and
    // 4154 becomes 58.
    EXPECT_EQ(read32(o + sg::angle_1), (4090u + 32) & 0xFFF);
    EXPECT_EQ(read32(o + sg::angle_2), (4090u + 64) & 0xFFF);
}

TEST_F(title_screen_test, a_picture_takes_its_record_and_is_drawn_every_step)
{
    uint8_t *o = start(picture_number, 2);
    for (int k = 0; k < 3; ++k) {
        step();
        const auto d = drawn_in(332);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].x, 42);
        EXPECT_EQ(d[0].y, 182);
        EXPECT_EQ(d[0].layer, 407);
    }
    EXPECT_EQ(animation_of(o), 322);
    EXPECT_EQ(zoom_x_of(o), 122);
    EXPECT_EQ(zoom_y_of(o), 132);
    EXPECT_EQ(mode_of(o), 0);
}

struct palm_case {
    uint8_t kind;
    // Extra screen columns on the two sides: the palm starts at 368 + right and has to reach -48 -
    // left before it goes.
    int32_t left, right;
    uint16_t zoom, layer;
    int16_t y, speed;
};

TEST_F(title_screen_test, a_palm_rushes_left_from_368_and_is_freed_at_minus_48_or_less)
{
    const palm_case cases[] = {
        {0, 0, 0, 256, 404, 240, 48},
        {1, 0, 0, 96, 389, 150, 18},
        {0, 30, 40, 256, 404, 240, 48},
    };
    for (const palm_case &c : cases) {
        SCOPED_TRACE(testing::Message() << int{c.kind} << " " << c.left << " " << c.right);
        use_screen(0);
        screen_more_left = c.left;
        screen_more_right = c.right;
        uint8_t *o = start(palm_number, c.kind);
        std::vector<int16_t> xs;
        for (int k = 0; k < 40 && alive(o); ++k) {
            step();
            for (const sprite &s : drawn_in(109)) {
                xs.push_back(s.x);
                EXPECT_EQ(s.y, c.y);
                EXPECT_EQ(s.layer, c.layer);
            }
        }
        screen_more_left = 0;
        screen_more_right = 0;
        std::vector<int16_t> expected;
        // The loop repeats the palm's rule: the first place at or past the edge is still drawn,
        // and the palm goes after it. A large palm ends at 368 - 9 * 48 = -64; with 30 and 40
        // extra columns it starts from 408 and ends at -120, since -72 is still above -78.
        for (int32_t x = 368 + c.right; x > -48 - c.left;) {
            x -= c.speed;
            expected.push_back(static_cast<int16_t>(x));
        }
        EXPECT_EQ(xs, expected);
        EXPECT_FALSE(alive(o));
        EXPECT_EQ(zoom_x_of(o), c.zoom);
        EXPECT_EQ(zoom_y_of(o), c.zoom);
        EXPECT_EQ(animation_of(o), 89);
    }
}

// Starts car 3 alone and runs its first step, so a test's own first step() is the car's second.
// That matters for the bob and the riders: the count is then 1, and the riders, placed in the
// first step, are drawn for the first time.
struct title_car_test : title_screen_test {
    uint8_t *car = nullptr;
    void SetUp() override
    {
        title_screen_test::SetUp();
        write8(screen + 0x02, 2);  // entry number 2: the cars 80 to the left
        car = start(car_number, 3);
        step();
    }
};

TEST_F(title_car_test, a_car_takes_its_record_and_starts_its_passenger_and_driver)
{
    // car 3: animation index 4, palette 203, zoom 153 by 163, from 300 at speed 13, y 123, layer 402
    EXPECT_EQ(animation_of(car), 254);
    EXPECT_EQ(palette_of(car), 203);
    EXPECT_EQ(zoom_x_of(car), 153);
    EXPECT_EQ(zoom_y_of(car), 163);
    EXPECT_EQ(layer_of(car), 402);
    EXPECT_EQ(frame_of(car), 9);
    EXPECT_EQ(mode_of(car), 10);
    EXPECT_EQ(read16(car + tc::road_position), 313);
    EXPECT_EQ(x_of(car), 313 - 80);
    const auto d = drawn_in(203);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].y, 122);  // count 0, even: a pixel higher
    // The bob goes into the drawing alone; the stored y stays 123, so the bob cannot add up from
    // step to step.
    EXPECT_EQ(y_of(car), 123);
    const auto passengers = objects_of(passenger_number), drivers = objects_of(driver_number);
    ASSERT_EQ(passengers.size(), 1u);
    ASSERT_EQ(drivers.size(), 1u);
    EXPECT_LT(passengers[0], drivers[0]);  // the passenger first
    for (uint8_t *r : {passengers[0], drivers[0]}) {
        EXPECT_EQ(read32(r + 0x14), work_ram_address(car));
        // A rider takes the animation index 4, not the car number 3, as its parameter, and holds
        // the car's address at + 0x14. It needs both: the index picks the entries of its tables
        // and the address lets it follow the car.
        EXPECT_EQ(parameter_of(r), 4);
        EXPECT_EQ(layer_of(r), 403);
        EXPECT_EQ(mode_of(r), 10);
    }
    EXPECT_EQ(animation_of(drivers[0]), 264);
    EXPECT_EQ(palette_of(drivers[0]), 274);
    EXPECT_EQ(animation_of(passengers[0]), 284);
    EXPECT_EQ(palette_of(passengers[0]), 294);
    EXPECT_TRUE(drawn_in(274).empty());  // not drawn in their first step
    EXPECT_TRUE(drawn_in(294).empty());
}

TEST_F(title_car_test, the_car_and_its_riders_bob_a_pixel_every_other_step)
{
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE(k);
        step();
        // The set-up step used count 0, so k is also the count in this step, and the even counts
        // lift the car. At k = 2, x is 313 + 26 - 80 = 259 and y is 122, with the driver at (260,
        // 98).
        const int bob = (k % 2 == 0) ? 1 : 0;  // counts 1, 2, 3, 4 before their increments
        const int16_t x = static_cast<int16_t>(313 + 13 * k - 80);
        const auto c = drawn_in(203);
        ASSERT_EQ(c.size(), 1u);
        EXPECT_EQ(c[0].x, x);
        EXPECT_EQ(c[0].y, 123 - bob);
        const auto d = drawn_in(274), p = drawn_in(294);
        ASSERT_EQ(d.size(), 1u);
        ASSERT_EQ(p.size(), 1u);
        // driver offsets (1, -24), passenger (9, -19), both with the car's bob
        EXPECT_EQ(d[0].x, x + 1);
        EXPECT_EQ(d[0].y, 123 - 24 - bob);
        EXPECT_EQ(p[0].x, x + 9);
        EXPECT_EQ(p[0].y, 123 - 19 - bob);
    }
    for (uint8_t *r : {objects_of(driver_number)[0], objects_of(passenger_number)[0]}) {
        EXPECT_EQ(zoom_x_of(r), 184);
        EXPECT_EQ(zoom_y_of(r), 184);
    }
}

TEST_F(title_car_test, a_car_passing_4095_wraps_to_the_start_without_a_smoothed_jump)
{
    step();  // a normal step: the copy lies halfway from the last place
    const auto normal = drawn_in(203).at(0);
    // The second copy of the sprite lies between the last place and this one: 233 and 246 give
    // 239, the shift rounding down.
    EXPECT_EQ(normal.copy_x, (normal.x + (normal.x - 13)) >> 1);
    write16(car + tc::road_position, 4090);
    step();
    EXPECT_EQ(read16(car + tc::road_position), (4090 + 13) & 0xFFF);
    const auto wrapped = drawn_in(203).at(0);
    EXPECT_EQ(wrapped.x, 7 - 80);
    // The wrap takes the road position from 4090 to 7. A midpoint would put the copy far from the
    // car for one step, so copy and car coincide here; the flag checked below shows that later
    // steps can blend again.
    EXPECT_EQ(wrapped.copy_x, wrapped.x);  // no blend with the old place at the far right
    EXPECT_EQ(wrapped.copy_y, wrapped.y);
    EXPECT_TRUE(read8(car) & object_layout::smoothed);  // placed again
    // 4082 + 13 is exactly 4095, the last position before the wrap; 4096 would be masked to 0.
    write16(car + tc::road_position, 4095 - 13);
    step();
    EXPECT_EQ(read16(car + tc::road_position), 4095);  // 4095 is still on the road
}

}  // namespace
