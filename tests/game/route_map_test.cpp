// The route map: its close-up start, the legs the seat raced with their signs and result lines,
// the scroll limits, the zoom out to the whole map with the legs drawn, the DJ and the hand-over
// to play step 16; the car marker, signs, landmarks, result lines, leg drawings, checkpoints,
// direction sign and banners; and the depth from y.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "board/board.h"
#include "game/engine/palettes.h"
#include "game/operator/lcd.h"
#include "game/race/player_car_record.h"
#include "game/screens/route_map.h"
#include "screens_fixture.h"

namespace {
namespace ol = object_layout;
namespace rm = route_map_layout;
namespace rg = route_map_registers;
namespace rf = route_map_flags;
namespace mo = route_map_object_layout;
namespace rs = race_state_layout;
namespace lr = link_record_layout;
namespace pc = player_car_layout;

constexpr uint32_t register_sets = 0x187000;
constexpr uint32_t backgrounds = 0x187100;
constexpr uint32_t background_palette = 0x187200;
constexpr uint32_t sea_addresses = 0x187210;
constexpr uint32_t close_up_pages = 0x187220;
constexpr uint32_t routes_pages = 0x187230;
constexpr uint32_t world_pages = 0x187240;
constexpr uint32_t start_scroll_xs = 0x187250;
constexpr uint32_t whole_scroll_xs = 0x187260;
constexpr uint32_t direction_shifts = 0x187270;
constexpr uint32_t car_animations = 0x187280;
constexpr uint32_t car_palettes = 0x1872A0;
constexpr uint32_t palette_block = 0x1872F0;
constexpr uint32_t sign_animations = 0x187300;
constexpr uint32_t sign_palettes = 0x187310;
constexpr uint32_t goal_xs = 0x187320;
constexpr uint32_t landmarks = 0x187400;
constexpr uint32_t labels = 0x187800;
constexpr uint32_t places = 0x187840;
constexpr uint32_t retire = 0x187880;
constexpr uint32_t first_fork_animations = 0x187890;
constexpr uint32_t fork_animations = 0x1878A0;
constexpr uint32_t stage_xs = 0x1878C0;
constexpr uint32_t stage_ys = 0x187900;
constexpr uint32_t start_places = 0x187A00;
constexpr uint32_t first_fork_places = 0x187B00;
constexpr uint32_t fork_places = 0x187C00;
constexpr uint32_t finish_xs = 0x187E00;
constexpr uint32_t finish_ys = 0x187E10;

constexpr uint32_t sea = 0x600100;               // screen 1's sea colour
constexpr uint32_t group = 0x20FC80;             // the race copy holding the group
constexpr uint8_t seat = 3;
constexpr uint8_t model = 2;

// Screen 1's register set: slot k at 0x20E200 + 4k.
constexpr uint32_t slot_address(uint32_t k) { return 0x20E200 + 4 * k; }

struct route_map_screen : screens_fixture {
    uint8_t *map = nullptr;

    void SetUp() override
    {
        screens_fixture::SetUp();
        for (uint32_t k = 0; k < 16; ++k) {
            image.put32(register_sets + 4 * k, slot_address(k));
            image.put32(register_sets + 64 + 4 * k, 0x20E280 + 4 * k);
        }
        for (uint32_t i = 0; i < 4; ++i)
            background_record(backgrounds + 20 * i, 0xC0000000 + i);
        image.put32(background_palette, palette_block);
        image.put_words(sea_addresses, {sea, 0x680100});
        image.put_words(close_up_pages, {0xAAAA1111, 0xAAAA2222});
        image.put_words(routes_pages, {0xBBBB1111, 0xBBBB2222});
        image.put_words(world_pages, {0xCCCC1111, 0xCCCC2222});
        image.put_halfwords(start_scroll_xs, {300, 700});
        image.put_halfwords(whole_scroll_xs, {200, 600});
        image.put_halfwords(direction_shifts, {40, 80});
        for (uint32_t m = 0; m < 8; ++m) {
            image.put16(car_animations + 2 * m, 800 + m);
            image.put16(car_palettes + 2 * m, 450 + m);
        }
        image.put_halfwords(sign_animations, {810, 811});
        image.put_halfwords(sign_palettes, {460, 461});
        for (uint32_t g = 0; g < 10; ++g)
            image.put16(goal_xs + 2 * g, 100 + 10 * g);
        for (uint32_t b = 0; b < 2; ++b)
            for (uint32_t k = 0; k < 32; ++k) {
                const uint32_t r = landmarks + 512 * b + 16 * k;
                image.put_halfwords(r, {820 + k, 470 + k, 128 + k, 64 + k, 10 * k + 1000 * b, 5 * k});
                image.put8(r + 12, k == 3 ? 1 : 0);
            }
        for (uint32_t l = 0; l < 6; ++l) {
            image.put16(labels + 9 * l, 0x10 * (l + 1));
            image.put_text(labels + 9 * l + 2, (std::string("STAGE") + static_cast<char>('1' + l)).c_str());
        }
        const char *place_texts[8] = {"1ST", "2ND", "3RD", "4TH", "5TH", "6TH", "7TH", "8TH"};
        for (uint32_t p = 0; p < 8; ++p) {
            image.put16(places + 6 * p, 0xA0 + p);
            image.put_text(places + 6 * p + 2, place_texts[p]);
        }
        image.put16(retire, 0xE0);
        image.put_text(retire + 2, "OUT");
        image.put_halfwords(first_fork_animations, {830, 831});
        image.put_halfwords(fork_animations, {840, 841, 842, 843});
        for (uint32_t s = 0; s < 31; ++s) {
            image.put16(stage_xs + 2 * s, 3 * s);
            image.put16(stage_ys + 2 * s, 2 * s);
        }
        for (uint32_t m = 0; m < 12; ++m) {
            image.put_halfwords(start_places + 8 * m, {100 + m, 50 + m});
            image.put8(start_places + 8 * m + 4, 60 + m);
            for (uint32_t b = 0; b < 2; ++b) {
                if (m < 8) {   // eight places a branch on leg 1
                    image.put_halfwords(first_fork_places + 64 * b + 8 * m, {200 + 16 * b + m, 30});
                    image.put8(first_fork_places + 64 * b + 8 * m + 4, 65 + m);
                }
                for (uint32_t l = 0; l < 2; ++l) {
                    image.put_halfwords(fork_places + 192 * b + 96 * l + 8 * m, {300 + 32 * b + 16 * l + m, 20});
                    image.put8(fork_places + 192 * b + 96 * l + 8 * m + 4, 70 + m);
                }
            }
        }
        image.put_halfwords(finish_xs, {5, 6, 7, 8});
        image.put_halfwords(finish_ys, {static_cast<uint16_t>(-1), static_cast<uint16_t>(-2),
                                        static_cast<uint16_t>(-3), static_cast<uint16_t>(-4)});
        bind_tables({
            {"route_map_register_sets", register_sets}, {"route_map_backgrounds", backgrounds},
            {"route_map_background_palette", background_palette}, {"route_map_sea_colour_addresses", sea_addresses},
            {"route_map_close_up_pages", close_up_pages}, {"route_map_routes_pages", routes_pages},
            {"route_map_world_pages", world_pages}, {"route_map_start_scroll_xs", start_scroll_xs},
            {"route_map_whole_scroll_xs", whole_scroll_xs}, {"route_map_direction_x_shifts", direction_shifts},
            {"route_map_car_animations", car_animations}, {"route_map_car_palettes", car_palettes},
            {"route_map_sign_animations", sign_animations}, {"route_map_sign_palettes", sign_palettes},
            {"route_map_goal_xs", goal_xs}, {"route_map_landmarks", landmarks}, {"stage_result_labels", labels},
            {"stage_result_places", places}, {"stage_result_retire", retire},
            {"route_map_first_fork_leg_animations", first_fork_animations},
            {"route_map_fork_leg_animations", fork_animations}, {"route_map_stage_xs", stage_xs},
            {"route_map_stage_ys", stage_ys}, {"route_map_start_leg_car_places", start_places},
            {"route_map_first_fork_leg_car_places", first_fork_places},
            {"route_map_fork_leg_car_places", fork_places}, {"route_map_finish_x_offsets", finish_xs},
            {"route_map_finish_y_offsets", finish_ys},
        });

        write8(screen + screen_layout::link_seat, seat);
        write8(player_car + pc::car_model, model);
        write32(screen + rs::group_copy, group);
        write8(work_ram(group + lr::group_count), 2);
        write16(screen + screen_layout::stage_length_extra, 330);
        write8(screen + screen_layout::play_step, 13);
    }

    static int16_t reg(uint32_t k) { return read16s(work_ram(slot_address(k))); }
    static void set_reg(uint32_t k, int16_t v) { write16(work_ram(slot_address(k)), static_cast<uint16_t>(v)); }
    static uint32_t pair(uint32_t k) { return read32(work_ram(slot_address(k))); }
    static uint32_t flags() { return read32(screen + rf::address); }
    static bool flag(uint32_t bits) { return (flags() & bits) != 0; }
    static void car_segment(uint16_t d) { write16(work_ram(seat_link_records + 128 * seat + lr::car_segment), d); }
    static void stage_length(uint32_t stage, uint16_t length) { write16(screen + 0x700 + 2 * stage, length); }
    static void goal_reached() { write8(work_ram(race_copy + lr::goal_mark), 255); }

    void start_map()
    {
        map = started(route_map_number);
        step();
    }
    // Through the still start and the zoom: the legs come next.
    void to_legs()
    {
        start_map();
        while (state(map) != 4)
            step();
    }
    std::vector<uint8_t> sign_kinds() const
    {
        std::vector<uint8_t> k;
        for (uint8_t *o : objects_of(route_map_sign_number))
            k.push_back(read8(o + mo::kind));
        return k;
    }
    void run_to(uint8_t wanted, unsigned most = 400)
    {
        for (unsigned n = 0; n < most && state(map) != wanted; ++n)
            step();
        ASSERT_EQ(state(map), wanted);
    }
};

// The depth from y.

TEST(map_depth, the_layer_is_y_plus_208_over_8_within_0_to_415)
{
    struct depth_case {
        int16_t y;
        uint16_t layer;
    };
    constexpr depth_case cases[] = {{-201, 0}, {-200, 1}, {-193, 1}, {-192, 2}, {0, 26}, {3111, 414},
                                    {3119, 415}, {3120, 415}, {32559, 415}, {32560, 0}, {-32768, 0}};
    uint8_t o[256] = {};
    uint8_t *saved = current_object;
    current_object = o;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.y);
        write16(o + object_layout::screen_y, static_cast<uint16_t>(c.y));
        map_depth_from_y();
        EXPECT_EQ(read16(o + object_layout::depth_layer), c.layer);
    }
    current_object = saved;
}

// The close-up start.

TEST_F(route_map_screen, the_set_up_takes_the_register_set_and_the_background_of_the_first_branch)
{
    write32(screen + rf::address, 0xFFFFFFFF);
    write8(screen + rs::fork_side, 1);
    start_map();
    EXPECT_EQ(flags(), 0u);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(read32(map + rm::register_set + 4 * k), slot_address(k));
    EXPECT_EQ(read8(map + rm::first_branch), 1);
    EXPECT_EQ(background_marker(), 0xC0000001u);
    const auto queued = road_fixture::queued_palettes();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), palette_block);
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x5014u);
}

TEST_F(route_map_screen, the_lcd_gets_its_scrolling_text_whenever_none_runs)
{
    write32(screen + screen_lcd::text, 0x4000);
    start_map();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0u);
    write32(screen + screen_lcd::text, 0);
    step();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x5014u);
    write32(screen + screen_lcd::new_text, 0x6000);
    step();
    EXPECT_EQ(read32(screen + screen_lcd::new_text), 0x6000u);
}

TEST_F(route_map_screen, the_close_up_waits_30_steps_zooms_9_and_shows_the_start)
{
    zeb_write16(sea, 0x1234);
    write8(screen + rs::fork_side, 1);
    start_map();
    world->v20E027 = 0;
    step();
    EXPECT_EQ(zeb_read16(sea), 0);
    EXPECT_EQ(read32(map + rm::sea_colour), sea);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::centre_x), 160);
    EXPECT_EQ(reg(rg::centre_y), 112);
    EXPECT_EQ(reg(rg::scroll_x), 384);
    EXPECT_EQ(reg(rg::scroll_y), 112);
    EXPECT_EQ(static_cast<uint16_t>(reg(rg::second_scroll_x)), 0x8C00);
    EXPECT_EQ(reg(rg::second_scroll_y), 112);
    for (uint32_t k : {rg::overlay_scroll_x, rg::overlay_second_x})
        EXPECT_EQ(reg(k), 248);
    for (uint32_t k : {rg::overlay_scroll_y, rg::overlay_second_y})
        EXPECT_EQ(reg(k), 0);
    EXPECT_EQ(world->v20E027, 0xFF);
    write32(work_ram(slot_address(rg::overlay_pages)), 0x12345678);
    steps(29);
    EXPECT_EQ(pair(rg::overlay_pages), 0x12345678u);
    step();
    EXPECT_EQ(pair(rg::overlay_pages), 0u);
    EXPECT_EQ(zeb_read16(sea), 0x7EE0);
    for (int k = 1; k <= 8; ++k) {
        step();
        EXPECT_EQ(reg(rg::zoom_x), 512 + 32 * k);
    }
    EXPECT_TRUE(objects_of(route_map_car_number).empty());
    step();
    EXPECT_EQ(state(map), 4);
    EXPECT_EQ(pair(rg::map_pages), 0xAAAA1111u);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::centre_x), 0);
    EXPECT_EQ(reg(rg::centre_y), 0);
    EXPECT_EQ(reg(rg::scroll_x), 700);
    EXPECT_EQ(reg(rg::scroll_y), 140);
    EXPECT_EQ(reg(rg::second_scroll_x), 700);
    EXPECT_EQ(reg(rg::second_scroll_y), 140);
    EXPECT_EQ(read8(screen + screen_layout::skip_scroll_update), 255);
    EXPECT_TRUE(flag(rf::legs_drawn));
    EXPECT_EQ(read16s(map + rm::origin_x), 160);
    EXPECT_EQ(read16s(map + rm::origin_y), 112);
    const auto cars = objects_of(route_map_car_number);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(read8(cars[0] + mo::kind), model);
    const auto marks = objects_of(route_map_landmark_number);
    ASSERT_EQ(marks.size(), 32u);
    EXPECT_EQ(read32(marks[5] + 0x14), work_ram_address(map));
}

// The legs.

TEST_F(route_map_screen, a_race_ended_in_leg_0_shows_no_sign)
{
    stage_length(0, 100);
    car_segment(50);
    to_legs();
    step();   // the legs' start
    step();   // leg 0
    EXPECT_EQ(read8(map + rm::reached), 4);      // 50 x 8 / 100
    EXPECT_EQ(read8(map + rm::part_steps), 11);  // 50 x 22 / 100
    EXPECT_TRUE(flag(rf::last_leg));
    EXPECT_FALSE(flag(rf::legs_drawn));
    const auto lines = objects_of(stage_result_line_number);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(read8(lines[0] + mo::ended_here), 1);
    for (int n = 0; n < 11; ++n) {
        step();
        ASSERT_TRUE(flag(rf::map_up));
    }
    EXPECT_EQ(state(map), 6);
    step();
    EXPECT_EQ(state(map), 15);
    EXPECT_TRUE(flag(rf::legs_drawn));
    EXPECT_TRUE(sign_kinds().empty());
    EXPECT_EQ(read32(map + rm::leg), 0u);
    // the marker climbed the map for leg 0: from the legs' start up to the finish
    const auto cars = objects_of(route_map_car_number);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(x(cars[0]), 140 + 12);
    EXPECT_EQ(y(cars[0]), 195 - 4 * 12);
    EXPECT_EQ(layer(cars[0]), (195 - 48 + 208) >> 3);
}

TEST_F(route_map_screen, a_stage_length_of_0_leaves_the_undivided_products_in_8_bits)
{
    struct product_case {
        uint16_t d;
        uint8_t reached, steps;
    };
    for (const auto &c : {product_case{3, 24, 66}, product_case{40, 320 & 0xFF, 880 & 0xFF}}) {
        SCOPED_TRACE(c.d);
        clear_objects();
        stage_length(0, 0);
        car_segment(c.d);
        to_legs();
        steps(2);
        EXPECT_EQ(read8(map + rm::reached), c.reached);
        EXPECT_EQ(read8(map + rm::part_steps), c.steps);
    }
}

TEST_F(route_map_screen, a_race_that_reached_the_goal_shows_six_legs_five_stage_end_signs_and_the_goal_sign)
{
    goal_reached();
    write8(player_car + pc::stages_opened, 5);
    write8(screen + 0xA4, 5);
    write8(screen + 0xA6, 25);
    const uint8_t sides[5] = {0, 1, 1, 0, 1};
    const uint8_t stages[5] = {2, 5, 9, 14, 25};
    for (uint32_t f = 0; f < 5; ++f) {
        write8(screen + rs::fork_side + f, sides[f]);
        write8(screen + rs::next_stage_decided + f, stages[f]);
    }
    stage_length(25, 200);
    write16(player_car + pc::road_start_reached, 1000);
    car_segment(1200);
    to_legs();
    run_to(15);
    EXPECT_EQ(sign_kinds(), (std::vector<uint8_t>{0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(read32(map + rm::leg), 5u);
    EXPECT_EQ(read8(map + rm::reached), 12);   // 8 x 200 / 200 + 4: the whole last stage
    const auto lines = objects_of(stage_result_line_number);
    ASSERT_EQ(lines.size(), 6u);
    for (uint32_t l = 0; l < 6; ++l) {
        EXPECT_EQ(read32(lines[l] + mo::result_leg), l);
        EXPECT_EQ(read8(lines[l] + mo::ended_here), l == 5 ? 1 : 0);
    }
    // the whole map, and the legs drawn on it
    run_to(17);
    step();
    auto legs = objects_of(route_map_leg_number);
    ASSERT_EQ(legs.size(), 6u);
    std::sort(legs.begin(), legs.end(),
              [](uint8_t *a, uint8_t *b) { return read8(a + mo::leg_number) < read8(b + mo::leg_number); });
    const auto checkpoints = objects_of(route_map_checkpoint_number);
    EXPECT_EQ(checkpoints.size(), 6u);   // legs 1-5, and the finish flag on leg 5
    unsigned finish_flags = 0;
    for (uint8_t *c : checkpoints)
        finish_flags += read8(c + mo::marker) == 1;
    EXPECT_EQ(finish_flags, 1u);
    EXPECT_EQ(frame(legs[5]), 11);
    EXPECT_EQ(read8(legs[5] + mo::marker), 11);
    const auto cars = objects_of(route_map_leg_car_number);
    ASSERT_EQ(cars.size(), 1u);
    EXPECT_EQ(read32(cars[0] + 0x14), work_ram_address(legs[5]));
    for (uint32_t a = 0; a < 5; ++a)
        EXPECT_EQ(frame(legs[a]), a < 2 ? 7 : 11) << a;
}

// The leg parts after leg 0, in the leg the race ended in and in legs driven through. The road
// reached last started at segment S = 1000 and is Lk = 200 long; the fork part is F = 330.
struct leg_part_case {
    const char *what;
    uint8_t state_in, stage_left, stages_left;
    uint32_t leg;
    uint16_t car_segment;
    uint8_t reached, part_steps, state_out;
    bool ended;
    int line_ended;   // the result line started: its ended-here byte; -1 none started
};
constexpr uint8_t not_written = 0x55;
constexpr leg_part_case leg_part_cases[] = {
    // d = 1365 - (1000 + 200) = 165: 4 x 165 / 330 = 2, 6 x 165 / 330 = 3, one step taken at once
    {"leg 1 ended in its fork part", 7, 0, 0, 1, 1365, 2, 2, 8, true, 1},
    {"leg 1's fork part driven through", 7, 1, 1, 1, 1365, not_written, 5, 8, false, 0},
    // d = 1150 - 1000 = 150: 4 x 150 / 200 + 4 = 7, 11 x 150 / 200 = 8
    {"leg 1 ended in its stage", 9, 0, 0, 1, 1150, 7, 8, 10, true, -1},
    {"leg 1's stage driven through", 9, 0, 1, 1, 1150, not_written, 11, 10, false, -1},
    // 4 x 165 / 330 = 2, 10 x 165 / 330 = 5, one step taken at once
    {"leg 2 ended in its fork part", 11, 0, 0, 2, 1365, 2, 4, 12, true, 1},
    // d = 1100 - 1200 = -100: -400 / 330 = -1 and -1000 / 330 = -3, toward 0; the part has no
    // step left, so the legs end at once
    {"leg 2 ended short of its fork part", 11, 0, 0, 2, 1100, 0xFF, 0xFC, 15, true, 1},
    {"leg 3's fork part driven through", 11, 2, 2, 3, 1365, not_written, 9, 12, false, 0},
    // 8 x 150 / 200 + 4 = 10, 15 x 150 / 200 = 11
    {"leg 2 ended in its stage", 13, 0, 0, 2, 1150, 10, 11, 14, true, -1},
    {"leg 4's stage driven through", 13, 0, 2, 4, 1150, not_written, 15, 14, false, -1},
};

TEST_F(route_map_screen, a_leg_part_the_race_ended_in_takes_its_marker_and_steps_from_the_distance_into_it)
{
    for (const auto &c : leg_part_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        to_legs();
        write8(screen + 0xA6, 22);
        stage_length(22, 200);
        write16(player_car + pc::road_start_reached, 1000);
        car_segment(c.car_segment);
        write32(screen + rf::address, 0);
        write32(map + rm::leg, c.leg);
        write8(map + rm::stage, c.stage_left);
        write8(map + rm::stages_opened, c.stages_left);
        write8(map + rm::reached, not_written);
        write8(map + rm::state, c.state_in);
        step();
        EXPECT_EQ(read8(map + rm::reached), c.reached);
        EXPECT_EQ(read8(map + rm::part_steps), c.part_steps);
        EXPECT_EQ(state(map), c.state_out);
        EXPECT_EQ(flag(rf::last_leg), c.ended);
        const auto lines = objects_of(stage_result_line_number);
        if (c.line_ended < 0) {
            EXPECT_TRUE(lines.empty());
        } else {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(read32(lines[0] + mo::result_leg), c.leg);
            EXPECT_EQ(read8(lines[0] + mo::ended_here), c.line_ended);
        }
    }
}

// The last part of legs 2-5 at the scroll's limits.
TEST_F(route_map_screen, a_scroll_reaching_672_or_16_stops_the_map_and_moves_the_car_marker_7_a_step)
{
    struct limit_case {
        uint8_t branch;
        int16_t scroll_from, scroll_at_limit, car_step;
        uint8_t car_frame;
    };
    for (const auto &c : {limit_case{0, 665, 672, 7, 9}, limit_case{1, 23, 16, -7, 4}}) {
        SCOPED_TRACE(c.branch);
        clear_objects();
        write8(screen + rs::fork_side, c.branch);
        to_legs();
        uint8_t *car = objects_of(route_map_car_number)[0];
        // straight to leg 2's stage part, the race not ending in it
        write32(screen + rf::address, 0);
        write32(map + rm::leg, 2);
        write8(map + rm::stages_opened, 3);
        write8(map + rm::state, 13);
        set_reg(rg::scroll_x, c.scroll_from);
        step();   // the part's 15 steps set; the marker takes to the legs after leg 0
        EXPECT_EQ(state(map), 14);
        EXPECT_EQ(state(car), 2);
        const int16_t origin = read16s(map + rm::origin_x);
        step();
        EXPECT_EQ(reg(rg::scroll_x), c.scroll_at_limit);
        EXPECT_EQ(reg(rg::second_scroll_x), c.scroll_at_limit);
        EXPECT_EQ(read16s(map + rm::origin_x), origin - c.car_step);
        EXPECT_FALSE(flag(rf::scroll_limit));
        EXPECT_EQ(frame(car), c.car_frame);
        const int16_t car_x = x(car);
        step();
        EXPECT_EQ(reg(rg::scroll_x), c.scroll_at_limit);
        EXPECT_EQ(read16s(map + rm::origin_x), origin - c.car_step);
        EXPECT_TRUE(flag(rf::scroll_limit));
        EXPECT_EQ(x(car), car_x + c.car_step);
        step();
        EXPECT_EQ(x(car), car_x + 2 * c.car_step);
    }
}

TEST_F(route_map_screen, the_car_marker_shows_the_way_the_map_moves)
{
    struct frame_case {
        uint32_t flags;
        uint8_t frame;
    };
    constexpr frame_case cases[] = {{rf::going_right | rf::going_left | rf::map_down | rf::map_up, 9},
                                    {rf::going_left | rf::map_down | rf::map_up, 4},
                                    {rf::map_down | rf::map_up, 6},
                                    {rf::map_up, 12}};
    uint8_t *m = held();
    write32(m + rm::leg, 1);
    uint8_t *car = started(route_map_car_number, m);
    write8(car + mo::kind, 4);
    step();
    EXPECT_EQ(animation(car), 804);
    EXPECT_EQ(palette(car), 454);
    EXPECT_EQ(frame(car), 12);
    EXPECT_EQ(layer(car), 50);
    EXPECT_EQ(read16(car + ol::zoom_x), 80);
    step();
    EXPECT_EQ(state(car), 2);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.frame);
        write8(car + ol::frame, 0);
        write32(screen + rf::address, c.flags);
        step();
        EXPECT_EQ(frame(car), c.frame);
        EXPECT_EQ(linked(), 1);
    }
    write32(screen + rf::address, rf::legs_drawn | rf::going_right);
    write8(car + ol::frame, 0);
    step();
    EXPECT_EQ(frame(car), 0);   // all legs drawn: it stays as it is
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(car));
}

// The zoom out, the whole map and the hand-over.

TEST_F(route_map_screen, after_60_steps_the_map_zooms_out_to_the_whole_and_after_the_dj_hands_on_to_step_16)
{
    stage_length(0, 100);
    car_segment(50);
    to_legs();
    run_to(15);
    steps(59);
    EXPECT_EQ(state(map), 15);
    step();
    EXPECT_EQ(state(map), 16);
    EXPECT_EQ(pair(rg::map_pages), 0xBBBB1111u);
    EXPECT_EQ(reg(rg::zoom_x), 1024);
    // (300 - 384) / 2 + 464 and (140 - 247) / 2 + 163, halved arithmetically
    EXPECT_EQ(reg(rg::scroll_x), 422);
    EXPECT_EQ(reg(rg::scroll_y), 109);
    EXPECT_EQ(reg(rg::second_scroll_x), 422);
    EXPECT_EQ(reg(rg::centre_x), 160);
    EXPECT_EQ(reg(rg::centre_y), 112);
    EXPECT_EQ(read16s(map + rm::origin_x), -28);   // (200 - 422) >> 3
    EXPECT_EQ(read16s(map + rm::origin_y), 0);     // (112 - 109) >> 3
    EXPECT_TRUE(flag(rf::whole_map));
    step();   // the close-up's objects go
    EXPECT_TRUE(objects_of(route_map_car_number).empty());
    EXPECT_TRUE(objects_of(route_map_landmark_number).empty());
    EXPECT_EQ(reg(rg::zoom_x), 1024 - 64);
    EXPECT_EQ(reg(rg::scroll_x), 422 - 28);
    steps(7);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::scroll_x), 422 - 8 * 28);
    step();
    EXPECT_EQ(state(map), 17);
    EXPECT_EQ(reg(rg::zoom_x), 512);
    EXPECT_EQ(reg(rg::zoom_y), 512);
    EXPECT_EQ(reg(rg::scroll_x), 200);
    EXPECT_EQ(reg(rg::scroll_y), 112);
    EXPECT_EQ(reg(rg::second_scroll_y), 112);
    EXPECT_EQ(pair(rg::overlay_pages), 0xCCCC1111u);
    EXPECT_EQ(reg(rg::overlay_scroll_x), 64);
    EXPECT_EQ(reg(rg::overlay_scroll_y), 0);
    EXPECT_EQ(reg(rg::overlay_second_x), 64);
    EXPECT_EQ(reg(rg::overlay_second_y), 0);

    zeb_write16(sea, 0x7EE0);
    step();
    EXPECT_EQ(zeb_read16(sea), 0);
    EXPECT_EQ(objects_of(route_map_direction_sign_number).size(), 1u);
    const auto legs = objects_of(route_map_leg_number);
    ASSERT_EQ(legs.size(), 1u);   // the race ended in leg 0
    EXPECT_EQ(read8(legs[0] + mo::marker), 4);
    EXPECT_EQ(dj_text(), message_text(56));
    steps(10);
    EXPECT_EQ(state(map), 18);    // the DJ still talks
    write32(screen + screen_lcd::face_script, 0);
    step();
    EXPECT_EQ(state(map), 19);
    EXPECT_EQ(dj_text(), message_text(57));
    steps(90 - 12);
    EXPECT_EQ(read8(screen + screen_layout::play_step), 13);
    EXPECT_TRUE(objects_of(route_map_wait_banner_number).empty());
    step();
    EXPECT_EQ(read8(screen + screen_layout::play_step), 16);
    EXPECT_EQ(state(map), 20);
    EXPECT_EQ(objects_of(route_map_wait_banner_number).size(), 1u);
    step();
    EXPECT_EQ(state(map), 20);
}

// The signs and landmarks on the close-up.

TEST_F(route_map_screen, a_stage_end_sign_stays_where_the_car_was_and_the_goal_sign_blinks)
{
    uint8_t *m = held();
    write16(m + rm::origin_x, 150);
    write16(m + rm::origin_y, 100);
    uint8_t *stage_end = started(route_map_sign_number, m);
    uint8_t *goal = started(route_map_sign_number, m);
    write8(goal + mo::kind, 1);
    write8(screen + 0xA6, 23);   // goal x 120
    step();
    EXPECT_EQ(sprite_of(stage_end), (sprite_seen{810, 460, 405, 160, 104}));
    EXPECT_EQ(animation(goal), 811);
    EXPECT_EQ(palette(goal), 461);
    EXPECT_EQ(linked(), 1);   // the goal sign is not drawn in its first step
    write16(m + rm::origin_x, 142);   // the map moved 8 to the left
    std::vector<int> goal_shown;
    for (int n = 0; n < 9; ++n) {
        step();
        EXPECT_EQ(x(stage_end), 152);
        EXPECT_EQ(x(goal), 142 + 120);
        EXPECT_EQ(y(goal), 92);
        goal_shown.push_back(linked() - 1);
    }
    EXPECT_EQ(goal_shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 1}));
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(stage_end));
    EXPECT_FALSE(alive(goal));
}

TEST_F(route_map_screen, the_goal_sign_stands_at_its_goal_stage_and_a_stage_outside_21_to_30_shows_none)
{
    struct goal_case {
        uint8_t stage;
        bool shown;
        int16_t goal_x;   // route_map_goal_xs[stage - 21]: 100 + 10 per stage
    };
    constexpr goal_case cases[] = {{20, false, 0}, {21, true, 100}, {30, true, 190}, {31, false, 0}, {0, false, 0}};
    uint8_t *m = held();
    write16(m + rm::origin_x, 150);
    write16(m + rm::origin_y, 100);
    for (const goal_case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        uint8_t *goal = started(route_map_sign_number, m);
        write8(goal + mo::kind, 1);
        write8(screen + 0xA6, c.stage);
        step();   // set up, not drawn
        const int16_t set_up_x = x(goal), set_up_offset = read16s(goal + mo::offset_x);
        const uint8_t counter = read8(goal + mo::counter);
        const uint16_t before = linked();
        step();   // the blink count 255 shows it
        if (c.shown) {
            EXPECT_EQ(x(goal), 150 + c.goal_x);
            EXPECT_EQ(y(goal), 92);
            EXPECT_EQ(read16s(goal + mo::offset_x), c.goal_x);
            EXPECT_EQ(linked(), before + 1);
        } else {
            EXPECT_EQ(x(goal), set_up_x);
            EXPECT_EQ(read16s(goal + mo::offset_x), set_up_offset);
            EXPECT_EQ(read8(goal + mo::counter), counter);
            EXPECT_EQ(linked(), before);
        }
        write32(screen + rf::address, rf::whole_map);
        step();
        EXPECT_FALSE(alive(goal));   // either way it goes with the whole map
        write32(screen + rf::address, 0);
    }
}

TEST_F(route_map_screen, landmarks_stand_on_the_map_and_a_blinking_one_shows_every_other_step)
{
    write8(screen + rs::fork_side, 1);
    uint8_t *m = held();
    write16(m + rm::origin_x, 160);
    write16(m + rm::origin_y, 112);
    uint8_t *plain = started(route_map_landmark_number, m);
    write8(plain + mo::kind, 2);
    uint8_t *blinking = started(route_map_landmark_number, m);
    write8(blinking + mo::kind, 3);
    step();
    EXPECT_EQ(animation(plain), 822);
    EXPECT_EQ(palette(plain), 472);
    EXPECT_EQ(read16(plain + ol::zoom_x), 130);
    EXPECT_EQ(read16(plain + ol::zoom_y), 66);
    EXPECT_EQ(x(plain), 160 + 1020);
    EXPECT_EQ(y(plain), 112 + 10);
    EXPECT_EQ(layer(plain), (122 + 208) >> 3);
    EXPECT_EQ(read8(blinking + mo::kind), 1);
    EXPECT_EQ(read8(plain + mo::kind), 0);
    EXPECT_EQ(linked(), 2);
    write16(m + rm::origin_y, 100);
    std::vector<int> drawn;
    for (int n = 0; n < 4; ++n) {
        step();
        drawn.push_back(linked());
        EXPECT_EQ(y(plain), 110);
    }
    EXPECT_EQ(drawn, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(layer(plain), (110 + 208) >> 3);
    write32(screen + rf::address, rf::whole_map);
    step();
    EXPECT_FALSE(alive(plain));
    EXPECT_FALSE(alive(blinking));
    EXPECT_EQ(read32(plain + ol::handler), route_map_landmark_number);
}

TEST_F(route_map_screen, the_arcade_landmark_is_the_games_own)
{
    uint8_t *m = held();
    uint8_t *mark = started(route_map_landmark_number, m);
    uint8_t *saved = current_object;
    current_object = mark;
    route_map_landmark_update();
    current_object = saved;
    EXPECT_EQ(state(mark), 1);
    EXPECT_EQ(animation(mark), 820);
}

// The result lines.

TEST_F(route_map_screen, a_group_of_fewer_than_two_draws_no_result_lines)
{
    write8(work_ram(group + lr::group_count), 1);
    uint8_t *line = started(stage_result_line_number);
    step();
    EXPECT_FALSE(alive(line));
    EXPECT_TRUE(texts().empty());
    EXPECT_EQ(linked(), 0);
}

TEST_F(route_map_screen, a_completed_leg_shows_its_label_and_the_place_at_its_end)
{
    write8(screen + rs::checkpoint_seat_places + 8 * 1 + seat, 2);
    uint8_t *line = started(stage_result_line_number);
    write32(line + mo::result_leg, 1);
    for (int n = 0; n < 2; ++n) {
        step();
        const std::vector<text_drawn> shown = {{168, 80, 0x20, "STAGE2"}, {232, 80, 0xA2, "3RD"}};
        EXPECT_EQ(texts(), shown);
    }
    // a place outside the group's eight is no place to show
    write8(screen + rs::checkpoint_seat_places + 8 * 1 + seat, 8);
    step();
    const std::vector<text_drawn> label_only = {{168, 80, 0x20, "STAGE2"}};
    EXPECT_EQ(texts(), label_only);
}

TEST_F(route_map_screen, the_leg_the_race_ended_in_shows_out_or_at_the_goal_the_final_place_in_large_digits)
{
    uint8_t *retired = started(stage_result_line_number);
    write32(retired + mo::result_leg, 2);
    write8(retired + mo::ended_here, 1);
    step();
    const std::vector<text_drawn> out = {{168, 96, 0x30, "STAGE3"}, {232, 96, 0xE0, "OUT"}};
    EXPECT_EQ(texts(), out);
    EXPECT_EQ(linked(), 2);   // the two texts only

    struct place_case {
        uint8_t place;
        uint16_t palette;
    };
    for (const auto &c : {place_case{0, 65}, place_case{3, 66}}) {
        SCOPED_TRACE(c.place);
        clear_objects();
        write8(screen + rs::seat_places + seat, c.place);
        uint8_t *last = started(stage_result_line_number);
        write32(last + mo::result_leg, 5);
        write8(last + mo::ended_here, 1);
        step();
        const std::vector<text_drawn> label = {{168, 144, 0x60, "STAGE6"}};
        EXPECT_EQ(texts(), label);
        EXPECT_EQ(linked(), 2);   // the label and the digit
        EXPECT_EQ(sprite_of(last), (sprite_seen{4, c.palette, 414, 240, 176}));
        EXPECT_EQ(frame(last), c.place);
        EXPECT_EQ(read8(last + ol::draw_mode), 8);
        EXPECT_EQ(read16(last + ol::zoom_x), 352);
        EXPECT_EQ(read16(last + ol::zoom_y), 352);
    }
}

// The whole map's drawings.

struct leg_case {
    const char *what;
    uint8_t leg, marker;
    int32_t map_leg;
    bool goal;
    uint16_t animation, layer;
    int16_t x, y;
    uint8_t frame;
    unsigned checkpoints, cars;
};
// first branch 1 (shift 80), the branch at fork 1 1 and at fork 2 0; the stage after fork 1 is 9
constexpr leg_case leg_cases[] = {
    {"leg 0 driven", 0, 4, 3, false, 774, 399, -9 + 80, 43 + 107, 7, 0, 0},
    {"leg 0 the race ended in", 0, 4, 0, false, 774, 399, -9 + 80, 43 + 107, 3, 0, 1},
    {"leg 1 ended at its start", 1, 0, 1, false, 831, 398, 80, 107, 0, 1, 1},
    {"leg 1 driven", 1, 6, 6, true, 831, 398, 80, 107, 7, 1, 0},
    {"leg 3 driven", 3, 6, 6, true, 842, 401, 27 + 80, 18 + 107, 11, 1, 0},
    {"leg 3 the race ended in", 3, 6, 3, false, 842, 401, 27 + 80, 18 + 107, 5, 1, 1},
    {"leg 5 at the goal", 5, 12, 5, true, 843, 403, 0 + 80, 0 + 107, 11, 2, 1},
    {"leg 5 at time up", 5, 9, 5, false, 843, 403, 0 + 80, 0 + 107, 8, 1, 1},
};

TEST_F(route_map_screen, each_leg_drawn_on_the_whole_map_is_full_or_up_to_the_marker_with_the_car)
{
    for (uint32_t f = 0; f < 5; ++f)
        write8(screen + rs::fork_side + f, f == 0 || f == 1 || f == 4 ? 1 : 0);
    write8(screen + rs::next_stage_decided + 1, 9);
    for (const auto &c : leg_cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        write8(work_ram(race_copy + lr::goal_mark), c.goal ? 255 : 0);
        uint8_t *m = held();
        write32(m + rm::leg, static_cast<uint32_t>(c.map_leg));
        uint8_t *leg = started(route_map_leg_number, m);
        write8(leg + mo::leg_number, c.leg);
        write8(leg + mo::marker, c.marker);
        step();
        EXPECT_EQ(sprite_of(leg), (sprite_seen{c.animation, 721, c.layer, c.x, c.y}));
        EXPECT_EQ(frame(leg), c.frame);
        EXPECT_EQ(read8(leg + ol::draw_mode), 0);
        EXPECT_EQ(objects_of(route_map_checkpoint_number).size(), c.checkpoints);
        EXPECT_EQ(objects_of(route_map_leg_car_number).size(), c.cars);
        EXPECT_FALSE(drawn_in(c.layer));   // not in its set-up step
        step();
        EXPECT_TRUE(drawn_in(c.layer));
    }
}

TEST_F(route_map_screen, the_leg_car_stands_where_the_marker_says_on_its_leg)
{
    struct car_case {
        const char *what;
        uint8_t leg, marker;
        int16_t x, y;
        uint8_t frame;
    };
    // first branch 1 (shift 80); the branch at fork 2 is 1; the stage after fork 1 is 9 (27, 18)
    constexpr car_case cases[] = {
        {"leg 0", 0, 5, 105 + 80, 55 + 107, 65},
        {"leg 1", 1, 2, 216 + 2 + 80, 30 + 107, 67},
        {"leg 3", 3, 11, 300 + 32 + 16 + 11 + 27 + 80, 20 + 18 + 107, 81},
    };
    write8(screen + rs::fork_side, 1);
    write8(screen + rs::fork_side + 2, 1);
    write8(screen + rs::next_stage_decided + 1, 9);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        uint8_t *leg = held();
        write8(leg + mo::leg_number, c.leg);
        write8(leg + mo::marker, c.marker);
        uint8_t *car = started(route_map_leg_car_number, leg);
        step();
        EXPECT_EQ(sprite_of(car), (sprite_seen{800 + model, 450 + model, 404, c.x, c.y}));
        EXPECT_EQ(frame(car), c.frame);
        EXPECT_EQ(read16(car + ol::zoom_x), 64);
        EXPECT_EQ(read16(car + ol::zoom_y), 64);
        EXPECT_EQ(linked(), 1);
        step();
        EXPECT_EQ(linked(), 1);
    }
}

TEST_F(route_map_screen, a_checkpoint_sits_on_its_leg_and_the_finish_flag_blinks_beside_it)
{
    write8(screen + rs::fork_side, 1);
    write8(screen + rs::fork_side + 4, 1);   // finish offsets entry 3: (8, -4)
    uint8_t *leg = held();
    write16(leg + ol::screen_x, 100);
    write16(leg + ol::screen_y, 50);
    uint8_t *checkpoint = started(route_map_checkpoint_number, leg);
    uint8_t *finish = started(route_map_checkpoint_number, leg);
    write8(finish + mo::marker, 1);
    step();
    EXPECT_EQ(sprite_of(checkpoint), (sprite_seen{810, 460, 404, 100, 44}));
    EXPECT_EQ(sprite_of(finish), (sprite_seen{811, 461, 404, 108, 40}));
    std::vector<int> finish_shown = {linked() - 1};
    for (int n = 0; n < 8; ++n) {
        step();
        finish_shown.push_back(linked() - 1);
    }
    EXPECT_EQ(finish_shown, (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0, 1}));
}

TEST_F(route_map_screen, the_direction_sign_rises_to_222_cycling_its_colours)
{
    uint8_t *sign = started(route_map_direction_sign_number, held());
    step();
    EXPECT_EQ(linked(), 0);
    EXPECT_EQ(x(sign), 40);
    EXPECT_EQ(y(sign), 280);
    EXPECT_EQ(animation(sign), 57);
    EXPECT_EQ(layer(sign), 413);
    std::vector<uint16_t> colours;
    for (int n = 0; n < 29; ++n) {
        step();
        colours.push_back(palette(sign));
    }
    EXPECT_EQ(y(sign), 222);
    EXPECT_EQ(state(sign), 2);
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(colours[0], 103);      // count 1
    EXPECT_EQ(colours[3], 104);      // count 4
    EXPECT_EQ(colours[15], 103);     // count 16
    steps(5);
    EXPECT_EQ(y(sign), 222);
}

TEST_F(route_map_screen, the_wait_banner_waits_32_steps_grows_14_and_blinks_the_game_over_banner_grows_at_once)
{
    uint8_t *wait = started(route_map_wait_banner_number, held());
    for (int n = 0; n < 32; ++n) {
        step();
        ASSERT_EQ(linked(), 0) << n;
    }
    step();
    EXPECT_EQ(animation(wait), 653);
    EXPECT_EQ(palette(wait), 0);
    EXPECT_EQ(read16(wait + ol::zoom_x), 22);
    EXPECT_EQ(layer(wait), 415);
    EXPECT_EQ(x(wait), 160);
    EXPECT_EQ(y(wait), 112);
    steps(13);
    EXPECT_EQ(read16(wait + ol::zoom_x), 256);
    EXPECT_EQ(read16(wait + ol::zoom_y), 256);
    std::vector<int> shown;
    for (int n = 0; n < 40; ++n) {
        step();
        shown.push_back(linked());
    }
    std::vector<int> expected;
    for (int n = 0; n < 40; ++n)
        expected.push_back(n % 20 < 15 ? 1 : 0);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(read16(wait + ol::zoom_x), 256);

    clear_objects();
    uint8_t *over = started(game_over_banner_number, held());
    step();
    EXPECT_EQ(linked(), 1);
    EXPECT_EQ(animation(over), 756);
    EXPECT_EQ(palette(over), 42);
    EXPECT_EQ(layer(over), 414);
    EXPECT_EQ(read16(over + ol::zoom_x), 22);
    steps(13);
    EXPECT_EQ(read16(over + ol::zoom_x), 256);
    for (int n = 0; n < 30; ++n) {
        step();
        ASSERT_EQ(linked(), 1);
    }
    EXPECT_EQ(read16(over + ol::zoom_x), 256);
}

}  // namespace
