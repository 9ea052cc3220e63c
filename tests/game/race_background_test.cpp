// The race background: its set-up by stage, the changes at a fork or at the road's request, the
// scroll, the tile-page animations, palette cycles, sunset fades and set_up_background.
#include <gtest/gtest.h>

#include <vector>

#include "game/road/race_background.h"
#include "road_fixture.h"

namespace {
namespace bg = race_background_layout;
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace rl = road_screen_layout;
using call = palette_doubles_record::call;

// Made-up places of the tables that have no known address, and of their data.
constexpr uint32_t stage_backgrounds = 0x150000;         // a byte a stage
constexpr uint32_t stage_tile_banks = 0x150040;
constexpr uint32_t background_tile_banks = 0x150080;     // a byte a background
constexpr uint32_t tile_page_lists = 0x150100;           // u32 a background
constexpr uint32_t no_background_pages = 0x150200;
constexpr uint32_t palettes = 0x150300;
constexpr uint32_t palette_fades = 0x150400;
constexpr uint32_t leaving_fades = 0x150500;
constexpr uint32_t road_palettes = 0x150600;
constexpr uint32_t object_lists = 0x150700;              // u32 a stage
constexpr uint32_t lower_tile_pages = 0x150800;
constexpr uint32_t upper_tile_pages = 0x150820;
constexpr uint32_t lower_pairs = 0x150840;
constexpr uint32_t upper_pairs = 0x150860;
constexpr uint32_t register_lists = 0x150900;
constexpr uint32_t page_words = 0x17AE0;
constexpr uint32_t layer_setups = 0x17A50;
constexpr uint32_t no_background_palettes = 0x13F9D4;

// The shadows screen 1's layer set-up names.
constexpr uint32_t scroll_x = 0x20E230, scroll_y = 0x20E232, bank_byte = 0x20E234, pair = 0x20E238,
                   control = 0x20E23C;

uint32_t sources_of(uint32_t background) { return 0x180000 + 0x100 * background; }
uint32_t source(uint32_t background, uint32_t k) { return 0x190000 + 0x1000 * background + 0x10 * k; }

struct race_background_test : road_fixture {
    uint8_t *o = nullptr;

    void SetUp() override
    {
        road_fixture::SetUp();
        image.bind("race_background_layer_setups");
        image.bind("background_page_words");
        image.bind("no_background_palettes");
        image.bind("sine_table");
        struct table_at {
            const char *name;
            uint32_t address;
        };
        const table_at tables[] = {
            {"stage_backgrounds", stage_backgrounds}, {"stage_tile_banks", stage_tile_banks},
            {"background_tile_banks", background_tile_banks}, {"background_tile_page_lists", tile_page_lists},
            {"no_background_tile_pages", no_background_pages}, {"background_palettes", palettes},
            {"background_palette_fades", palette_fades}, {"background_leaving_fades", leaving_fades},
            {"background_road_palettes", road_palettes}, {"stage_background_object_lists", object_lists},
            {"background_lower_animation_tile_pages", lower_tile_pages},
            {"background_upper_animation_tile_pages", upper_tile_pages},
            {"background_lower_animation_page_pairs", lower_pairs},
            {"background_upper_animation_page_pairs", upper_pairs}, {"background_register_lists", register_lists},
        };
        for (const auto &t : tables)
            image.bind(t.name, t.address);
        // each background's lists: tile page sources, palettes and fades at addresses of its own
        for (uint32_t b = 0; b < 64; ++b) {
            image.put32(tile_page_lists + 4 * b, sources_of(b));
            for (uint32_t k = 0; k < 9; ++k)
                image.put32(sources_of(b) + 4 * k, source(b, k));
            image.put8(background_tile_banks + b, 0x40 + b);
            image.put32(palettes + 4 * b, 0x1A0000 + b);
            image.put32(palette_fades + 4 * b, 0x1B0000 + b);
            image.put32(leaving_fades + 4 * b, 0x1C0000 + b);
        }
        for (uint32_t k = 0; k < 4; ++k)
            image.put32(no_background_pages + 4 * k, 0x1D0000 + k);
        // screen 1: horizontal, vertical scroll, tile bank byte, page-word pair, layer control
        image.put_words(layer_setups, {scroll_x, scroll_y, bank_byte, pair, control});
        image.put_words(layer_setups + 20, {0x20E240, 0x20E242, 0x20E244, 0x20E248, 0x20E24C});
        image.put32(page_words, 0xBBBBAAAA);
        image.put32(page_words + 32, 0xDDDDCCCC);   // screen 2's first record
        write16(work_ram(control), 0x1230);
    }

    uint8_t *background(uint8_t stage)
    {
        write8(screen + 0xA0, stage);
        o = start_object();
        current_object = o;
        return o;
    }
    void step()
    {
        current_object = o;
        original_race_background_update();
    }
    // The objects of the current run list after the first.
    static std::vector<uint8_t *> started()
    {
        std::vector<uint8_t *> s;
        const uint8_t *list = work_ram(read32(object_area()));
        for (uint32_t i = 1; i < read16(list); ++i)
            s.push_back(work_ram((screen_records[read8(screen)] & 0xFF0000) | read16(list + 2 + 2 * i)));
        return s;
    }
    static std::vector<call> calls() { return {palette_doubles.calls, palette_doubles.calls + palette_doubles.count}; }
    static uint16_t shadow(uint32_t address) { return read16(work_ram(address)); }
    void heading(int32_t h) { write16(player_car + pc::camera_heading, static_cast<uint32_t>(h) & 0xFFFF); }
};

TEST_F(race_background_test, the_set_up_loads_the_stages_background)
{
    image.put8(stage_backgrounds + 3, 12);
    image.put8(stage_tile_banks + 3, 0x21);
    image.put32(object_lists + 4 * 3, 0x160000);
    image.put_words(0x160000, {16, fake_code::address_of(3), 0x1111, 0x7777, 0x2222});
    background(3);
    step();

    EXPECT_EQ(read8(o + bg::tile_bank), 0u);
    EXPECT_EQ(read8(o + bg::background), 12u);
    EXPECT_EQ(read32(o + bg::scroll_x), scroll_x);
    EXPECT_EQ(read32(o + bg::scroll_y), scroll_y);
    EXPECT_EQ(read32(o + bg::page_pair), pair);
    EXPECT_EQ(read32(o + bg::tile_bank_byte), bank_byte);
    EXPECT_EQ(shadow(pair), 0xAAAAu);
    EXPECT_EQ(shadow(pair + 2), 0xBBBBu);
    EXPECT_EQ(shadow(control), 0x1234u);
    EXPECT_TRUE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow);
    // pages 1-4 from entries 4-7 of the background's list, unpacked at once
    const uint32_t list = work_ram_address(o) + bg::tile_pages;
    for (uint32_t k = 0; k < 4; ++k)
        EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (k + 1) << 24 | source(12, 4 + k)) << k;
    EXPECT_EQ(read32(o + bg::tile_pages + 16), 0xFFFFFFFFu);
    EXPECT_EQ(read8(work_ram(bank_byte)), 0x21u);
    EXPECT_EQ(read8(screen + rl::background_change), 0u);
    EXPECT_EQ(read8(screen + rl::background_request), 0u);
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0u);
    EXPECT_EQ(read8(screen + rl::palette_change), 0xFFu);
    EXPECT_EQ(read8(screen + rl::backdrops_start_visible), 0xFFu);
    const auto c = calls();
    ASSERT_EQ(c.size(), 3u);
    EXPECT_EQ(c[0].what, call::unpack_tiles);
    EXPECT_EQ(c[0].list, list);
    EXPECT_EQ(c[1].what, call::background_fades);
    EXPECT_EQ(c[1].list, 0x1B0000u + 12);
    EXPECT_EQ(c[2].what, call::queue_list);
    EXPECT_EQ(c[2].list, 0x1A0000u + 12);
    // the stage's objects: by the handler's function number, 0 where no function is there
    const auto s = started();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(read32(s[0] + ol::handler), 3u);
    EXPECT_EQ(read32(s[0] + 0x80), 0x1111u);
    EXPECT_EQ(read32(s[0] + 0x14), work_ram_address(o));
    EXPECT_EQ(read32(s[1] + ol::handler), 0u);
    EXPECT_EQ(read32(s[1] + 0x80), 0x2222u);
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
}

TEST_F(race_background_test, a_stage_without_a_background_takes_the_plain_pages_and_palettes)
{
    image.put8(stage_backgrounds + 5, 0x80);
    for (uint8_t stage : {0, 5}) {
        SCOPED_TRACE(stage);
        palette_doubles_reset();
        use_screen(1);
        background(stage);
        step();
        EXPECT_EQ(read8(o + bg::background), stage == 0 ? 0xFFu : 0x80u);
        EXPECT_EQ(shadow(0x20E248), 0xCCCCu);
        for (uint32_t k = 0; k < 4; ++k)
            EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (11 + k) << 24 | (0x1D0000 + k)) << k;
        const auto c = calls();
        ASSERT_EQ(c.size(), 2u);
        EXPECT_EQ(c[0].what, call::unpack_tiles);
        EXPECT_EQ(c[1].what, call::queue_list);
        EXPECT_EQ(c[1].list, no_background_palettes);
    }
}

struct animation_start_case {
    uint8_t stage;
    uint8_t screen;
    uint32_t tile_pages_entry;   // the entry queued
    uint32_t number;
    uint8_t period;
};
constexpr animation_start_case animation_start_cases[] = {
    {6, 0, 0, 158, 2}, {6, 1, 1, 158, 2},
    {8, 0, 0, 160, 3}, {8, 1, 1, 160, 3},
    {28, 0, 2, 160, 3}, {28, 1, 3, 160, 3},
};

TEST_F(race_background_test, three_start_stages_start_a_tile_page_animation)
{
    for (uint32_t k = 0; k < 4; ++k) {
        image.put32(lower_tile_pages + 4 * k, 0x1E0000 + k);
        image.put32(upper_tile_pages + 4 * k, 0x1F0000 + k);
    }
    for (const auto &c : animation_start_cases) {
        SCOPED_TRACE(c.stage * 10 + c.screen);
        palette_doubles_reset();
        use_screen(c.screen);
        background(c.stage);
        step();
        const auto s = started();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(read32(s[0] + ol::handler), c.number);
        EXPECT_EQ(read8(s[0] + 0x10), c.period);
        EXPECT_EQ(read8(s[0] + 0x12), c.screen);
        EXPECT_EQ(read32(s[0] + 0x20), c.screen ? 0x20E248u : pair);
        const auto q = calls();
        ASSERT_EQ(q.size(), 4u);
        EXPECT_EQ(q[3].what, call::queue_tiles);
        EXPECT_EQ(q[3].list, (c.number == 158 ? 0x1E0000u : 0x1F0000u) + c.tile_pages_entry);
    }
}

TEST_F(race_background_test, a_fork_changes_the_background_as_the_heading_swings)
{
    image.put8(stage_backgrounds + 3, 12);
    image.put_words(page_words + 16 * 5, {0x11112222, 0x33334444, 0x55556666, 0x77778888});
    image.put32(road_palettes + 4 * 9, 0x1C8000);
    image.put32(0x1C8000, 0x1C9000);
    image.put32(object_lists + 4 * 7, 0x160000);
    image.put_words(0x160000, {8, fake_code::address_of(5), 0x5555});
    background(3);
    step();
    palette_doubles_reset();
    write8(screen + 0xA3, 4);
    write8(screen + 0xA1, 7);
    write8(player_car + pc::branch_taken, 1);
    write8(player_car + pc::stage_opened, 0xFF);
    heading(0x1000);   // a whole turn: 0 as a 12-bit angle
    step();
    EXPECT_EQ(read8(player_car + pc::stage_opened), 0u);
    EXPECT_EQ(read8(screen + rl::background_change), 0xFFu);
    EXPECT_EQ(read8(o + bg::background), 9u);   // 2 x 4 + 1
    EXPECT_EQ(read8(o + bg::tile_bank), 2u);
    for (uint32_t k = 0; k < 9; ++k)
        EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (21 + k) << 24 | source(9, k)) << k;
    EXPECT_EQ(read32(o + bg::tile_pages + 36), 0xFFFFFFFFu);
    EXPECT_EQ(read32(o + bg::next_pair), page_words + 16 * 5);
    ASSERT_EQ(palette_doubles.count, 1u);
    EXPECT_EQ(palette_doubles.calls[0].what, call::queue_tiles);
    EXPECT_EQ(read8(o + bg::state), race_background_changing);

    step();   // no heading yet: the change waits, scrolling at the full heading
    EXPECT_EQ(read8(o + bg::step), 0u);
    EXPECT_EQ(shadow(scroll_x), 0x1000u - 160);

    heading(1);
    step();
    EXPECT_EQ(read8(o + bg::step), 1u);
    EXPECT_EQ(read8(screen + rl::palette_change), 0xFFu);
    EXPECT_EQ(read8(work_ram(bank_byte)), 0x40u + 9);
    EXPECT_EQ(shadow(pair), 0x2222u);
    EXPECT_EQ(shadow(pair + 2), 0x1111u);
    heading(671);
    step();
    EXPECT_EQ(read8(o + bg::step), 1u);
    heading(-672);
    step();
    EXPECT_EQ(read8(o + bg::step), 2u);
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0xFFu);
    EXPECT_EQ(read32(screen + rl::road_palette_fades), 0x1C9000u);
    EXPECT_EQ(shadow(pair), 0x4444u);
    step();   // step 2, then step 3 waits
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0u);
    EXPECT_EQ(read8(screen + rl::backdrops_start_visible), 0u);
    EXPECT_EQ(read8(o + bg::step), 3u);
    ASSERT_EQ(started().size(), 1u);
    EXPECT_EQ(read32(started()[0] + ol::handler), 5u);   // the next stage's objects
    heading(352);
    step();
    EXPECT_EQ(read8(o + bg::step), 4u);
    EXPECT_EQ(shadow(pair), 0x6666u);
    heading(97);
    step();
    EXPECT_EQ(read8(o + bg::step), 4u);
    heading(-96);
    step();
    EXPECT_EQ(read8(o + bg::step), 5u);
    EXPECT_EQ(shadow(pair), 0x8888u);
    EXPECT_EQ(shadow(pair + 2), 0x7777u);
    heading(1);
    step();
    EXPECT_EQ(read8(o + bg::state), race_background_changing);
    heading(0);
    step();
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
    EXPECT_EQ(read8(screen + rl::background_change), 0u);

    const auto c = calls();
    const std::vector<std::pair<call::kind, uint32_t>> expected = {
        {call::queue_tiles, work_ram_address(o) + bg::tile_pages}, {call::queue_list, 0x1A0000 + 9},
        {call::fades, 0x1C0000 + 9}, {call::fades, 0x1C8004}, {call::background_fades, 0x1B0000 + 9},
    };
    ASSERT_EQ(c.size(), expected.size());
    for (uint32_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].what, expected[i].first) << i;
        EXPECT_EQ(c[i].list, expected[i].second) << i;
    }
}

TEST_F(race_background_test, the_roads_request_changes_to_its_own_background)
{
    image.put_words(page_words + 16 * 5, {1, 2, 3, 4});
    image.put32(upper_tile_pages + 4 * 4, 0x1F0004);
    image.put32(object_lists + 4 * 36, 0x160000);   // stage 5 + 31
    image.put_words(0x160000, {8, fake_code::address_of(6), 0});
    background(0);
    step();
    write8(screen + 0xA3, 251);
    write8(screen + 0xA1, 5);
    write16(screen + rl::background_request, 0x01FF);
    write8(player_car + pc::stage_opened, 0xFF);
    step();
    EXPECT_EQ(read8(player_car + pc::stage_opened), 0xFFu);   // left for later
    EXPECT_EQ(read8(o + bg::background), 37u);                 // (251 + 42) mod 256
    EXPECT_EQ(read32(o + bg::next_pair), page_words + 16 * 5); // bank 2, variant 1
    const int32_t headings[] = {10, 700, 700, 300, 50, 0};
    for (int32_t h : headings) {
        heading(h);
        step();
    }
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
    EXPECT_EQ(read16(screen + rl::background_change), 0u);
    const auto s = started();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(read32(s[0] + ol::handler), 6u);
    EXPECT_EQ(read32(s[1] + ol::handler), 160u);   // background 37: the upper animation, variant 2
    EXPECT_EQ(palette_doubles.calls[palette_doubles.count - 1].list, 0x1F0004u);
}

struct scroll_case {
    uint16_t heading;
    bool changing;
    int16_t sine, horizon, top;
    uint16_t x, y;
};
constexpr scroll_case scroll_cases[] = {
    {0x800, false, 640, 20, 100, 0x200 - 160, 29},      // 10 + 20 - 1
    {0x800, true, 640, 20, 100, 0x800 - 160, 29},
    {0xFFC, false, -6400, 20, 100, 0x3FF - 160, 0},     // -100 + 19: negative
    {0, false, 32767, 100, 250, 0xFFFF - 159, 134},     // 511 + 99 is above 384 - 250
    {4, false, 64, 1, 384, 0xFF61, 0},                   // 1 - 160; 1 + 1 - 1, at most 0
};

TEST_F(race_background_test, the_layer_scrolls_with_the_heading_and_the_pitch)
{
    background(0);
    step();
    write16(player_car + pc::road_pitch, 0x1010);   // a 12-bit angle: 0x010
    for (const auto &c : scroll_cases) {
        SCOPED_TRACE(c.heading);
        write16(player_car + pc::camera_heading, c.heading);
        write8(screen + rl::background_change, c.changing ? 0xFF : 0);
        image.put16(0x100C00 + 2 * 0x010, static_cast<uint16_t>(c.sine));
        write16(screen + rl::horizon_row, static_cast<uint16_t>(c.horizon));
        write16(screen + rl::road_top, static_cast<uint16_t>(c.top));
        write8(o + bg::state, 9);   // scroll only
        step();
        EXPECT_EQ(shadow(scroll_x), c.x);
        EXPECT_EQ(shadow(scroll_y), c.y);
        EXPECT_EQ(read16(screen + rl::background_scroll_y), c.y);
    }
}

struct background_animation_test : race_background_test {
    uint8_t *animation = nullptr;
    void start(void (*starter)(), uint8_t screen_index)
    {
        use_screen(screen_index);
        background(0);
        write32(o + bg::page_pair, 0x20E260);
        starter();
        animation = started().back();
        current_object = animation;
    }
    void run()
    {
        current_object = animation;
        call_function_of(read32(animation + ol::handler));
    }
    static void call_function_of(uint32_t number)
    {
        switch (number) {
        case 158: background_lower_animation_wait(); break;
        case 159: background_lower_animation_cycle(); break;
        case 160: background_upper_animation_wait(); break;
        case 161: background_upper_animation_cycle(); break;
        default: ADD_FAILURE() << number;
        }
    }
};

TEST_F(background_animation_test, the_lower_animation_steps_the_lower_pages_every_second_step)
{
    image.put_halfwords(lower_pairs, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107});
    start(race_background_start_lower_animation, 0);
    write16(screen + screen_layout::unpack_queue, 0x00FF);   // still unpacking
    run();
    EXPECT_EQ(read32(animation + ol::handler), 158u);
    write16(screen + screen_layout::unpack_queue, 0);
    run();
    EXPECT_EQ(read32(animation + ol::handler), 159u);
    EXPECT_EQ(shadow(0x20E262), 0u);
    const uint16_t expected[] = {0x102, 0x102, 0x104, 0x104, 0x106, 0x106, 0x100, 0x100, 0x102};
    for (uint16_t e : expected) {
        run();
        EXPECT_EQ(shadow(0x20E262), e);
    }
    EXPECT_EQ(shadow(0x20E260), 0u);
    write8(screen + rl::background_change, 0xFF);
    run();
    EXPECT_EQ(read8(animation + ol::flags), 0u);
}

TEST_F(background_animation_test, the_upper_animation_steps_the_upper_pages_every_third_step)
{
    image.put_halfwords(upper_pairs, {0x200, 0x201, 0x202, 0x203, 0x204, 0x205});
    start([] { race_background_start_upper_animation(1); }, 1);
    run();   // nothing to unpack: cycles at once
    EXPECT_EQ(read32(animation + ol::handler), 161u);
    const uint16_t expected[] = {0, 0x203, 0x203, 0x203, 0x205, 0x205, 0x205, 0x201};
    for (uint16_t e : expected) {
        run();
        EXPECT_EQ(shadow(0x20E260), e);
    }
    EXPECT_EQ(shadow(0x20E262), 0u);
}

struct palette_cycle_test : race_background_test {
    static constexpr uint32_t record = 0x160000, list = 0x160100;
    uint8_t *cycle = nullptr;
    void start(int16_t delay, int16_t run, int16_t period)
    {
        image.put_halfwords(record, {delay, run});
        image.put32(record + 4, list);
        image.put16(record + 8, static_cast<uint16_t>(period));
        cycle = start_object();
        write32(cycle + 0x80, record);
    }
    // The palette lists queued in each of n steps (0 for none).
    std::vector<uint32_t> steps(unsigned n)
    {
        std::vector<uint32_t> queued;
        for (unsigned i = 0; i < n; ++i) {
            palette_doubles_reset();
            current_object = cycle;
            palette_cycle_update();
            queued.push_back(palette_doubles.count ? palette_doubles.calls[0].list : 0);
        }
        return queued;
    }
    bool alive() const { return read8(cycle + ol::flags) != 0; }
};

TEST_F(palette_cycle_test, an_endless_cycle_runs_until_a_palette_change)
{
    image.put_words(list, {0xA, 0xB, 0xC, -16});
    start(1, 0, 2);
    EXPECT_EQ(steps(9), (std::vector<uint32_t>{0, 0xA, 0, 0xB, 0, 0xC, 0, 0xA, 0}));
    write8(screen + rl::palette_change, 0xFF);
    steps(1);
    EXPECT_FALSE(alive());
}

TEST_F(palette_cycle_test, a_delay_of_1_cycles_in_the_first_step_and_a_run_ends_it)
{
    image.put_words(list, {0xA, 0xB, 0xC, 0xD});
    start(1, 3, 1);
    EXPECT_EQ(steps(3), (std::vector<uint32_t>{0xA, 0xB, 0xC}));
    EXPECT_FALSE(alive());
}

TEST_F(palette_cycle_test, the_cycle_waits_for_a_palette_change_to_end_before_it_starts)
{
    image.put_words(list, {0xA, 0xB});
    start(3, 0, 1);
    write8(screen + rl::palette_change, 0xFF);
    EXPECT_EQ(steps(5), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(alive());
    write8(screen + rl::palette_change, 0);
    EXPECT_EQ(steps(2), (std::vector<uint32_t>{0xA, 0xB}));
}

TEST_F(palette_cycle_test, a_jump_onto_a_jump_is_taken_as_a_list)
{
    image.put_words(list, {-4});
    start(1, 0, 1);
    EXPECT_EQ(steps(1), (std::vector<uint32_t>{0xFFFFFFFC}));
}

struct sunset_fade_test : race_background_test {
    static constexpr uint32_t record = 0x160000, list = 0x160100;
    uint8_t *sunset = nullptr;
    void start(uint32_t delay, uint32_t entries)
    {
        image.put_words(record, {delay, list});
        image.put32(list, 12 * entries);
        for (uint32_t k = 0; k < entries; ++k) {
            const uint32_t e = list + 4 + 12 * k;
            image.put_words(e, {0x170000 + k, 0x171000 + k});
            image.put16(e + 8, 0x20 * k);
            image.put8(e + 10, 1 + k % 3);
            image.put8(e + 11, 4);
        }
        sunset = start_object();
        write32(sunset + 0x80, record);
    }
    void steps(unsigned n)
    {
        for (unsigned i = 0; i < n; ++i) {
            current_object = sunset;
            if (read32(sunset + ol::handler) == 164)
                sunset_fade_wait();
            else
                sunset_fade_start();
        }
    }
    uint8_t *fade(uint32_t k) const { return work_ram(read32(sunset + 0x18 + 4 * k)); }
};

TEST_F(sunset_fade_test, the_fades_start_after_the_delay_and_the_wait_ends_with_them)
{
    start(2, 2);
    steps(2);
    EXPECT_EQ(palette_doubles.count, 0u);
    steps(1);
    ASSERT_EQ(palette_doubles.count, 2u);
    const auto &f = palette_doubles.calls[1];
    EXPECT_EQ(f.what, call::fade);
    EXPECT_EQ(f.list, 0x170001u);
    EXPECT_EQ(f.target, 0x171001u);
    EXPECT_EQ(f.offset, 0x20u);
    EXPECT_EQ(f.groups, 2u);
    EXPECT_EQ(f.period, 4u);
    EXPECT_EQ(read32(sunset + ol::handler), 164u);
    EXPECT_EQ(read32(sunset + 0x10), 2u);
    uint8_t *first = fade(0);
    steps(1);
    EXPECT_NE(read8(sunset + ol::flags), 0u);
    write8(first + ol::flags, 0);
    steps(1);
    EXPECT_EQ(read32(sunset + 0x18), 0u);
    EXPECT_NE(read8(sunset + ol::flags), 0u);
    write8(fade(1) + ol::flags, 0);
    steps(1);
    EXPECT_EQ(read8(sunset + ol::flags), 0u);
}

TEST_F(sunset_fade_test, a_palette_change_stops_the_fades)
{
    start(0x10000, 3);   // low half 0: no delay
    steps(1);
    ASSERT_EQ(palette_doubles.count, 3u);
    uint8_t *second = fade(1);
    write8(screen + rl::palette_change, 0xFF);
    steps(1);
    EXPECT_EQ(read8(second + ol::flags), 0u);
    EXPECT_EQ(read8(sunset + ol::flags), 0u);
}

TEST_F(sunset_fade_test, the_fades_wait_for_a_palette_change_to_end)
{
    start(0, 1);
    write8(screen + rl::palette_change, 0xFF);
    steps(3);
    EXPECT_EQ(palette_doubles.count, 0u);
    EXPECT_NE(read8(sunset + ol::flags), 0u);
    write8(screen + rl::palette_change, 0);
    steps(1);
    EXPECT_EQ(palette_doubles.count, 1u);
}

TEST_F(sunset_fade_test, a_list_shorter_than_one_entry_ends_at_once)
{
    start(0, 0);
    image.put32(list, 11);
    steps(1);
    EXPECT_EQ(read8(sunset + ol::flags), 0u);
    EXPECT_EQ(palette_doubles.count, 0u);
}

TEST_F(sunset_fade_test, a_list_of_60_entries_starts_58)
{
    start(0, 60);
    steps(1);
    EXPECT_EQ(palette_doubles.count, 58u);
    EXPECT_EQ(read32(sunset + 0x10), 58u);
    EXPECT_NE(read32(sunset + 0x18 + 4 * 57), 0u);
    EXPECT_NE(read32(sunset + 0x38), list);   // the ninth fade's address, once the list is read
    EXPECT_EQ(read32(sunset + 0x100), 1u);   // the next slot, the first fade: alive, nothing else
}

TEST_F(race_background_test, set_up_background_sets_the_registers_tiles_and_palettes)
{
    use_screen(1);
    const uint32_t r = register_lists + 48;
    image.put_words(r, {0x20E2C0, 0x20E2D0, 0x20E2E0, 0x20E2E2, 0x20E2E4, 0x20E2E6, 0x20E2E8, 0x20E2EA, 0x20E2EC,
                        0x20E2EE, 0xFFFFF3FF, 0x20E2F0});
    for (uint32_t a = 0x20E2E0; a < 0x20E2F0; a += 2)
        write16(work_ram(a), 0x5555);
    write16(work_ram(0x20E204), 0xFFFF);
    write16(work_ram(0x20E2F0), 0x1237);
    write16(work_ram(0x20E2F4), 0x4561);
    const uint8_t record[20] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xFB, 0x0C,
                                0x00, 0x01, 0x16, 0x00, 0x00, 0x02, 0x16, 0x00};
    set_up_background(record);
    EXPECT_EQ(read32(work_ram(0x20E2C0)), 0x44332211u);
    EXPECT_EQ(read32(work_ram(0x20E2C8)), 0x88776655u);
    EXPECT_EQ(read8(work_ram(0x20E2D0)), 0x99u);
    EXPECT_EQ(read8(work_ram(0x20E2D2)), 0xAAu);
    EXPECT_EQ(shadow(0x20E2E0), 0x200u);
    EXPECT_EQ(shadow(0x20E2E2), 0x200u);
    for (uint32_t a = 0x20E2E4; a <= 0x20E2EE; a += 2)
        EXPECT_EQ(shadow(a), 0u) << std::hex << a;
    EXPECT_EQ(shadow(0x20E204), 0xF3FFu);
    EXPECT_EQ(world->v20E027, 0xFF);
    EXPECT_EQ(shadow(0x20E2F0), 0x123Bu);
    EXPECT_EQ(shadow(0x20E2F4), 0x456Cu);
    EXPECT_TRUE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow);
    const auto c = calls();
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].what, call::queue_tiles);
    EXPECT_EQ(c[0].list, 0x160100u);
    EXPECT_EQ(c[1].what, call::queue_list);
    EXPECT_EQ(c[1].list, 0x160200u);
}

}  // namespace
