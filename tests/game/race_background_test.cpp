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

// Made-up places of the tables that have no known address, and of their data.
constexpr uint32_t stage_backgrounds = 0x150000;         // a byte a stage
// A byte for each stage: the test that sets entry 3 to 0x21 expects that byte in the bank shadow
// after the set-up.
constexpr uint32_t stage_tile_banks = 0x150040;
constexpr uint32_t background_tile_banks = 0x150080;     // a byte a background
constexpr uint32_t tile_page_lists = 0x150100;           // u32 a background
constexpr uint32_t no_background_pages = 0x150200;
constexpr uint32_t palettes = 0x150300;
constexpr uint32_t palette_fades = 0x150400;
// Read with the index of the background that comes in: the fork from background 12 to 9 starts the
// fades of entry 9.
constexpr uint32_t leaving_fades = 0x150500;
constexpr uint32_t road_palettes = 0x150600;
constexpr uint32_t object_lists = 0x150700;              // u32 a stage
constexpr uint32_t lower_tile_pages = 0x150800;
constexpr uint32_t upper_tile_pages = 0x150820;
constexpr uint32_t lower_pairs = 0x150840;
constexpr uint32_t upper_pairs = 0x150860;
constexpr uint32_t register_lists = 0x150900;
// Records of 16 bytes, four page-word pairs each. Record 2 x bank + variant serves a change, so
// bank 2 with variant 1 reads from byte 80.
constexpr uint32_t page_words = 0x17AE0;
// Five shadow addresses a screen, so screen 2's setup begins 20 bytes in.
constexpr uint32_t layer_setups = 0x17A50;
constexpr uint32_t no_background_palettes = 0x13F9D4;
// Set in a palette queue entry that points to a palette list, so expected entries are written as
// this bit or'ed with the list's address.
constexpr uint32_t list_bit = palette_queue_layout::list_bit;

// The shadows screen 1's layer set-up names.
constexpr uint32_t scroll_x = 0x20E230, scroll_y = 0x20E232, bank_byte = 0x20E234, pair = 0x20E238,
                   control = 0x20E23C;

// Background b's tile page list, its sources (each a packed stream of the byte 16 b + k), its
// palette list and its fade lists (empty unless a test fills them).
uint32_t sources_of(uint32_t b) { return 0x180000 + 0x40 * b; }
// Nine sources of 16 bytes take 0x90 of the 0x100 bytes a background has, so neighbouring
// backgrounds do not overlap.
uint32_t source(uint32_t b, uint32_t k) { return 0x190000 + 0x100 * b + 0x10 * k; }
// Tells page contents apart by background and entry: background 12, entry 4 gives 0xC4. From
// background 16 on the value wraps to 8 bits and repeats.
uint8_t source_byte(uint32_t b, uint32_t k) { return static_cast<uint8_t>(16 * b + k); }
// One byte apart is enough, because the tests compare the queued addresses and put no palette data
// there.
uint32_t palettes_of(uint32_t b) { return 0x1A0000 + b; }
// A list made by fade_list takes 16 bytes, so the 0x20 stride leaves room for one in each
// background's place.
uint32_t fades_of(uint32_t b) { return 0x1B0000 + 0x20 * b; }
uint32_t leaving_of(uint32_t b) { return 0x1C0000 + 0x20 * b; }

// Drives one background object through its states: background() makes it, step() runs one update
// on it, and the tests then read its fields, the register shadows, the queues and the started
// objects.
struct race_background_test : road_fixture {
    // The background under test. It is null until background() is called, so that call has to come
    // before step().
    uint8_t *o = nullptr;

    void SetUp() override
    {
        road_fixture::SetUp();
        // These four are bound by name alone. The tests write their data at the addresses in the
        // constants above, and the sine table's at 0x100C00; the other tables get made-up
        // addresses below.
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
        // Gives each of 64 backgrounds complete, distinct data, so a wrong index shows up as a
        // wrong address or byte. The highest one a test reaches is 37.
        for (uint32_t b = 0; b < 64; ++b) {
            image.put32(tile_page_lists + 4 * b, sources_of(b));
            for (uint32_t k = 0; k < 9; ++k) {
                image.put32(sources_of(b) + 4 * k, source(b, k));
                put_packed_byte(source(b, k), source_byte(b, k));
            }
            // Differs from the stage's own bank byte, so a test can tell which table was used:
            // background 9 gives 0x49.
            image.put8(background_tile_banks + b, 0x40 + b);
            image.put32(palettes + 4 * b, palettes_of(b));
            image.put32(palette_fades + 4 * b, fades_of(b));
            image.put32(leaving_fades + 4 * b, leaving_of(b));
        }
        // The four plain pages unpack to 0xE0 to 0xE3, told apart from each other by their low
        // bits.
        for (uint32_t k = 0; k < 4; ++k) {
            image.put32(no_background_pages + 4 * k, 0x1D0000 + 0x10 * k);
            put_packed_byte(0x1D0000 + 0x10 * k, static_cast<uint8_t>(0xE0 + k));
        }
        // screen 1: horizontal, vertical scroll, tile bank byte, page-word pair, layer control
        image.put_words(layer_setups, {scroll_x, scroll_y, bank_byte, pair, control});
        image.put_words(layer_setups + 20, {0x20E240, 0x20E242, 0x20E244, 0x20E248, 0x20E24C});
        // The low half belongs to the first page word: the pair shadow becomes 0xAAAA and the
        // halfword after it 0xBBBB.
        image.put32(page_words, 0xBBBBAAAA);
        image.put32(page_words + 32, 0xDDDDCCCC);   // screen 2's first record
        // Bit 2 is clear here and the other bits are a pattern, so the set-up must turn 0x1230
        // into 0x1234 and leave the rest alone.
        write16(work_ram(control), 0x1230);
    }

    // A fade list of one fade from source to target colours.
    void fade_list(uint32_t at, uint32_t from, uint32_t to)
    {
        // The leading 12 is the number of bytes that follow: two addresses of 4, a halfword of 2
        // and two single bytes.
        image.put_words(at, {12, from, to});
        image.put16(at + 12, 0x40);
        image.put_bytes(at + 14, {1, 2});
    }
    // A tile page list of one page.
    void tile_page_list(uint32_t at, uint32_t page, uint32_t from) { image.put_words(at, {page << 24 | from, -1}); }

    uint8_t *background(uint8_t stage)
    {
        // The stage has to be in the screen record before the first step, since that step picks
        // the background from it. The new object also becomes the current one, which the animation
        // tests rely on when they call a starter directly.
        write8(screen + 0xA0, stage);
        o = start_object();
        current_object = o;
        return o;
    }
    void step()
    {
        // The update works on current_object, which may point elsewhere after other objects have
        // been handled, so it is set again before each call.
        current_object = o;
        original_race_background_update();
    }
    static uint16_t shadow(uint32_t address) { return read16(work_ram(address)); }
    // Keeps the low 16 bits, so a negative heading is stored in two's complement: -96 becomes
    // 0xFFA0.
    void heading(int32_t h) { write16(player_car + pc::camera_heading, static_cast<uint32_t>(h) & 0xFFFF); }
    // The objects started after the background, by handler; a fade by its source colours.
    std::vector<uint32_t> objects_started() const
    {
        std::vector<uint32_t> h;
        // Handler 174 is the palette fade. All fades share that number, so they are listed by
        // source address instead, which tells which list they came from.
        for (const uint8_t *p : started())
            if (p != o)
                h.push_back(read32(p + ol::handler) == 174 ? fade_source(p) : read32(p + ol::handler));
        return h;
    }
};

TEST_F(race_background_test, the_set_up_loads_the_stages_background)
{
    image.put8(stage_backgrounds + 3, 12);
    image.put8(stage_tile_banks + 3, 0x21);
    image.put32(object_lists + 4 * 3, 0x160000);
    // The leading 16 is the size in bytes of two entries, each a handler address and a parameter.
    // No function lies at 0x7777, which covers an entry whose handler cannot be resolved.
    image.put_words(0x160000, {16, fake_code::address_of(3), 0x1111, 0x7777, 0x2222});
    fade_list(fades_of(12), 0x170012, 0x171012);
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
    for (uint32_t k = 0; k < 4; ++k) {
        // Each entry keeps the page number in its top byte and the source address in the low 24
        // bits. Page 1 of background 12 comes from entry 4 and so holds the byte 0xC4.
        EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (k + 1) << 24 | source(12, 4 + k)) << k;
        EXPECT_EQ(tile_page_byte(k + 1), source_byte(12, 4 + k)) << k;
    }
    // The list of pages ends with all ones, straight after the four entries in use.
    EXPECT_EQ(read32(o + bg::tile_pages + 16), 0xFFFFFFFFu);
    EXPECT_TRUE(queued_tile_pages().empty());
    // The stage's bank byte is used at the set-up; the background's own would have been 0x40 + 12
    // = 0x4C.
    EXPECT_EQ(read8(work_ram(bank_byte)), 0x21u);
    EXPECT_EQ(read8(screen + rl::background_change), 0u);
    EXPECT_EQ(read8(screen + rl::background_request), 0u);
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0u);
    EXPECT_EQ(read8(screen + rl::palette_change), 0xFFu);   // until the watcher sees the fades end
    EXPECT_EQ(read8(screen + rl::backdrops_start_visible), 0xFFu);
    EXPECT_EQ(queued_palettes(), std::vector<uint32_t>{list_bit | palettes_of(12)});
    // the stage's objects by the handler's function number (0 where no function is there),
    // then the palette fades with their watcher
    EXPECT_EQ(objects_started(), (std::vector<uint32_t>{3, 0, 173, 0x170012}));
    const auto s = started();
    // s[0] is the background itself, so the stage's two objects are s[1] and s[2]. Each has its
    // list parameter at 0x80, and s[1] is also checked for a link back to the background at 0x14.
    EXPECT_EQ(read32(s[1] + 0x80), 0x1111u);
    EXPECT_EQ(read32(s[1] + 0x14), work_ram_address(o));
    EXPECT_EQ(read32(s[2] + 0x80), 0x2222u);
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
}

// Covers two ways to have no background: stage 0, which ends with 0xFF, and a stage whose table
// byte is 0x80, which is kept as it is. Both run on screen index 1, so its own shadows and pages
// are checked too.
TEST_F(race_background_test, a_stage_without_a_background_takes_the_plain_pages_and_palettes)
{
    image.put8(stage_backgrounds + 5, 0x80);
    for (uint8_t stage : {0, 5}) {
        SCOPED_TRACE(stage);
        use_screen(1);
        // Dropped before each round, because the check below expects exactly one queued palette
        // list.
        empty_palette_queue();
        background(stage);
        step();
        EXPECT_EQ(read8(o + bg::background), stage == 0 ? 0xFFu : 0x80u);
        EXPECT_EQ(shadow(0x20E248), 0xCCCCu);
        for (uint32_t k = 0; k < 4; ++k) {
            // The second screen's pages start at 11 where the first screen's start at 1, so the
            // two do not overwrite each other.
            EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (11 + k) << 24 | (0x1D0000 + 0x10 * k)) << k;
            EXPECT_EQ(tile_page_byte(11 + k), 0xE0u + k) << k;
        }
        EXPECT_EQ(queued_palettes(), std::vector<uint32_t>{list_bit | no_background_palettes});
        EXPECT_TRUE(objects_started().empty());   // no fades
        EXPECT_EQ(read8(screen + rl::palette_change), 0xFFu);
    }
}

// One stage on one screen, with the animation it must start: 158 for the lower pages, 160 for the
// upper ones.
struct animation_start_case {
    uint8_t stage;
    uint8_t screen;
    uint32_t tile_pages_entry;   // the entry queued
    uint32_t number;
    uint8_t period;
};
// The page list entry is twice the variant plus the screen index. Stage 28 uses variant 1, so
// screen index 1 takes entry 2 x 1 + 1 = 3.
constexpr animation_start_case animation_start_cases[] = {
    {6, 0, 0, 158, 2}, {6, 1, 1, 158, 2},
    {8, 0, 0, 160, 3}, {8, 1, 1, 160, 3},
    {28, 0, 2, 160, 3}, {28, 1, 3, 160, 3},
};

TEST_F(race_background_test, three_start_stages_start_a_tile_page_animation)
{
    for (uint32_t k = 0; k < 4; ++k) {
        image.put32(lower_tile_pages + 4 * k, 0x1E0000 + 0x10 * k);
        tile_page_list(0x1E0000 + 0x10 * k, 0x30 + k, 0x1D8000);
        image.put32(upper_tile_pages + 4 * k, 0x1E0100 + 0x10 * k);
        tile_page_list(0x1E0100 + 0x10 * k, 0x38 + k, 0x1D9000);
    }
    for (const auto &c : animation_start_cases) {
        // Stage and screen in one number: 281 is stage 28 on screen index 1.
        SCOPED_TRACE(c.stage * 10 + c.screen);
        use_screen(c.screen);
        empty_unpack_queue();
        background(c.stage);
        step();
        const auto s = started();
        // The background and its animation, nothing else: the fade lists are empty here, so
        // neither fades nor their watcher start.
        ASSERT_EQ(s.size(), 2u);
        EXPECT_EQ(read32(s[1] + ol::handler), c.number);
        EXPECT_EQ(read8(s[1] + 0x10), c.period);
        EXPECT_EQ(read8(s[1] + 0x12), c.screen);
        EXPECT_EQ(read32(s[1] + 0x20), c.screen ? 0x20E248u : pair);
        const bool lower = c.number == 158;
        // Entry k of the lower table unpacks to page 0x30 + k and of the upper table to 0x38 + k,
        // so the target page proves both the table and the entry.
        const unpack_job job = {lower ? 0x1D8000u : 0x1D9000u,
                                tile_pages_address + tile_page_size * ((lower ? 0x30 : 0x38) + c.tile_pages_entry)};
        EXPECT_EQ(queued_tile_pages(), std::vector<unpack_job>{job});
    }
}

// Walks one change from its trigger to its end. Each step number waits for a heading range, and
// passing it swaps in the next page-word pair while palettes, fades and objects follow at fixed
// steps. The headings are chosen on both sides of the limits 672, 96 and 0.
TEST_F(race_background_test, a_fork_changes_the_background_as_the_heading_swings)
{
    image.put8(stage_backgrounds + 3, 12);
    // The four pairs of record 5, one for each swap. The low half goes to the first shadow, so the
    // first swap gives 0x2222 and then 0x1111.
    image.put_words(page_words + 16 * 5, {0x11112222, 0x33334444, 0x55556666, 0x77778888});
    fade_list(leaving_of(9), 0x170001, 0x171001);
    // The road's palette record starts with an address that is passed on through the screen
    // record; the fade list follows 4 bytes in.
    image.put32(road_palettes + 4 * 9, 0x1C8000);
    image.put32(0x1C8000, 0x1C9000);
    fade_list(0x1C8004, 0x170002, 0x171002);
    fade_list(fades_of(9), 0x170003, 0x171003);
    image.put32(object_lists + 4 * 7, 0x160000);
    image.put_words(0x160000, {8, fake_code::address_of(5), 0x5555});
    background(3);
    step();
    // Removes what the set-up queued, so that the later checks see the palette list of the change
    // alone.
    empty_palette_queue();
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
    // pages 21-29 of the bank not shown, from entries 0-8, queued
    std::vector<unpack_job> jobs;
    // A change loads nine pages from entry 0 on, where the set-up loaded four from entry 4. They
    // go to another bank and through the queue, while the old pages are still shown.
    for (uint32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(read32(o + bg::tile_pages + 4 * k), (21 + k) << 24 | source(9, k)) << k;
        jobs.push_back({source(9, k), tile_pages_address + tile_page_size * (21 + k)});
    }
    EXPECT_EQ(read32(o + bg::tile_pages + 36), 0xFFFFFFFFu);
    EXPECT_EQ(queued_tile_pages(), jobs);
    EXPECT_EQ(read32(o + bg::next_pair), page_words + 16 * 5);
    EXPECT_EQ(read8(o + bg::state), race_background_changing);

    step();   // no heading yet: the change waits, scrolling at the full heading
    EXPECT_EQ(read8(o + bg::step), 0u);
    EXPECT_EQ(shadow(scroll_x), 0x1000u - 160);

    // The smallest heading other than 0 is enough to leave step 0. The palettes, the bank byte and
    // the first pair are then switched together.
    heading(1);
    step();
    EXPECT_EQ(read8(o + bg::step), 1u);
    EXPECT_EQ(read8(screen + rl::palette_change), 0xFFu);
    EXPECT_EQ(queued_palettes(), std::vector<uint32_t>{list_bit | palettes_of(9)});
    EXPECT_EQ(read8(work_ram(bank_byte)), 0x40u + 9);
    EXPECT_EQ(shadow(pair), 0x2222u);
    EXPECT_EQ(shadow(pair + 2), 0x1111u);
    // One short of the limit: the step holds at 671 and passes at -672, so the size of the heading
    // counts and not its side.
    heading(671);
    step();
    EXPECT_EQ(read8(o + bg::step), 1u);
    heading(-672);
    step();
    EXPECT_EQ(read8(o + bg::step), 2u);
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0xFFu);
    EXPECT_EQ(read32(screen + rl::road_palette_fades), 0x1C9000u);
    EXPECT_EQ(shadow(pair), 0x4444u);
    EXPECT_EQ(objects_started(), (std::vector<uint32_t>{0x170001, 0x170002}));   // leaving, then the road's
    step();   // step 2, then step 3 waits
    EXPECT_EQ(read8(screen + rl::backdrops_leave), 0u);
    EXPECT_EQ(read8(screen + rl::backdrops_start_visible), 0u);
    EXPECT_EQ(read8(o + bg::step), 3u);
    EXPECT_EQ(objects_started(), (std::vector<uint32_t>{0x170001, 0x170002, 5}));   // the next stage's objects
    // Now the heading must come back towards 0: 352 is near enough to pass step 3, and the new
    // background's own fades start here with their watcher.
    heading(352);
    step();
    EXPECT_EQ(read8(o + bg::step), 4u);
    EXPECT_EQ(shadow(pair), 0x6666u);
    EXPECT_EQ(objects_started(), (std::vector<uint32_t>{0x170001, 0x170002, 5, 173, 0x170003}));
    // One above the limit of 96, so step 4 holds; -96 on the other side passes.
    heading(97);
    step();
    EXPECT_EQ(read8(o + bg::step), 4u);
    heading(-96);
    step();
    EXPECT_EQ(read8(o + bg::step), 5u);
    EXPECT_EQ(shadow(pair), 0x8888u);
    EXPECT_EQ(shadow(pair + 2), 0x7777u);
    // The change is not over until the heading is exactly 0; at 1 the state stays as it is.
    heading(1);
    step();
    EXPECT_EQ(read8(o + bg::state), race_background_changing);
    heading(0);
    step();
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
    EXPECT_EQ(read8(screen + rl::background_change), 0u);
    // The palette list was queued once in the whole change, at step 0.
    EXPECT_EQ(queued_palettes().size(), 1u);
    EXPECT_EQ(queued_tile_pages().size(), 9u);   // background 9 has no animation
}

// The same change, but asked for by the road instead of a fork: the background number, the object
// list and the stage_opened flag are handled differently, while the heading steps are the same.
TEST_F(race_background_test, the_roads_request_changes_to_its_own_background)
{
    image.put_words(page_words + 16 * 5, {1, 2, 3, 4});
    // Entry 4 is 2 x variant 2 + screen index 0.
    image.put32(upper_tile_pages + 4 * 4, 0x1E0200);
    tile_page_list(0x1E0200, 0x3C, 0x1DA000);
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
    // Traced: 10 leaves step 0, the first 700 passes the 672 limit, the second runs step 2 and
    // waits in step 3, 300 passes step 3, 50 passes step 4 and 0 ends the change.
    const int32_t headings[] = {10, 700, 700, 300, 50, 0};
    for (int32_t h : headings) {
        heading(h);
        step();
    }
    EXPECT_EQ(read8(o + bg::state), race_background_watching);
    EXPECT_EQ(read16(screen + rl::background_change), 0u);
    // background 37: the upper animation, variant 2
    EXPECT_EQ(objects_started(), (std::vector<uint32_t>{6, 160}));
    const auto jobs = queued_tile_pages();
    // Nine pages of the new background, then the animation's page, which is queued last because
    // the animation starts when the change has ended.
    ASSERT_EQ(jobs.size(), 10u);
    EXPECT_EQ(jobs[9], (unpack_job{0x1DA000, tile_pages_address + tile_page_size * 0x3C}));
}

// One frame's input and the scroll it must give. The sine, horizon and top are signed; x and y are
// the 16-bit shadow values.
struct scroll_case {
    uint16_t heading;
    bool changing;
    int16_t sine, horizon, top;
    uint16_t x, y;
};
// x is the heading less 160, with the heading divided by 4 unless a change runs: 0x800 gives
// 0x200. y is sine / 64 + horizon - 1, held between 0 and 384 - top: 640 / 64 + 20 - 1 = 29.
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
    // The pitch carries a bit above the 12 that count, so the sine must be read from entry 0x010;
    // each round writes its value there.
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

// Runs an animation object on its own, without the background's updates. start() creates it
// through the real starter, and run() calls whichever function its handler number names at that
// time.
struct background_animation_test : race_background_test {
    uint8_t *animation = nullptr;
    void start(void (*starter)(), uint8_t screen_index)
    {
        use_screen(screen_index);
        background(0);
        // The background has not been stepped, so its pair address is not set up yet. It must be
        // written before the starter runs, because the animation takes its target address from
        // there.
        write32(o + bg::page_pair, 0x20E260);
        starter();
        animation = started().back();
        current_object = animation;
    }
    void run()
    {
        current_object = animation;
        // The number is read afresh in each run, since the wait function replaces it with that of
        // the cycle.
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
    // Four pairs of halfwords; the screen index picks the half. Screen index 0 sees 0x100, 0x102,
    // 0x104 and 0x106, and the odd values must not appear.
    image.put_halfwords(lower_pairs, {0x100, 0x101, 0x102, 0x103, 0x104, 0x105, 0x106, 0x107});
    start(race_background_start_lower_animation, 0);
    write16(screen + screen_layout::unpack_queue, 0x00FF);   // still unpacking
    run();
    EXPECT_EQ(read32(animation + ol::handler), 158u);
    write16(screen + screen_layout::unpack_queue, 0);
    run();
    EXPECT_EQ(read32(animation + ol::handler), 159u);
    // The step that sees the empty queue only changes the handler; the page word is not written
    // until the next one.
    EXPECT_EQ(shadow(0x20E262), 0u);
    // The cycle starts with the second pair, holds each value for two steps and wraps from 0x106
    // to 0x100.
    const uint16_t expected[] = {0x102, 0x102, 0x104, 0x104, 0x106, 0x106, 0x100, 0x100, 0x102};
    for (uint16_t e : expected) {
        run();
        EXPECT_EQ(shadow(0x20E262), e);
    }
    // The lower animation writes the second halfword of the pair; the first belongs to the upper
    // animation and stays untouched.
    EXPECT_EQ(shadow(0x20E260), 0u);
    write8(screen + rl::background_change, 0xFF);
    run();
    EXPECT_EQ(read8(animation + ol::flags), 0u);
}

TEST_F(background_animation_test, the_upper_animation_steps_the_upper_pages_every_third_step)
{
    image.put_halfwords(upper_pairs, {0x200, 0x201, 0x202, 0x203, 0x204, 0x205});
    start([] { race_background_start_upper_animation(1); }, 1);
    empty_unpack_queue();   // its pages unpacked
    run();
    EXPECT_EQ(read32(animation + ol::handler), 161u);
    // Screen index 1 takes the odd halves. The first cycle step writes nothing yet, then each
    // value holds for three steps, and 0x205 wraps to 0x201.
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
    // Builds the cycle's record: delay and run as halfwords, the list address at 4 and the period
    // at 8. The object gets the record's address at 0x80.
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
            // Emptied before each step, so whatever is queued afterwards came from that step.
            empty_palette_queue();
            current_object = cycle;
            palette_cycle_update();
            const auto q = queued_palettes();
            EXPECT_LE(q.size(), 1u);
            queued.push_back(q.empty() ? 0 : q[0] & ~list_bit);
        }
        return queued;
    }
    bool alive() const { return read8(cycle + ol::flags) != 0; }
};

TEST_F(palette_cycle_test, an_endless_cycle_runs_until_a_palette_change)
{
    // The negative word is a jump in bytes, counted from just after itself: 12 + 4 - 16 = 0, back
    // to 0xA.
    image.put_words(list, {0xA, 0xB, 0xC, -16});
    // A run of 0 means no end. With a period of 2 the first list comes in the second step and then
    // one in every other step.
    start(1, 0, 2);
    EXPECT_EQ(steps(9), (std::vector<uint32_t>{0, 0xA, 0, 0xB, 0, 0xC, 0, 0xA, 0}));
    write8(screen + rl::palette_change, 0xFF);
    steps(1);
    EXPECT_FALSE(alive());
}

TEST_F(palette_cycle_test, a_delay_of_1_cycles_in_the_first_step_and_a_run_ends_it)
{
    image.put_words(list, {0xA, 0xB, 0xC, 0xD});
    // The run of 3 counts steps: the third still queues 0xC, then the object ends and 0xD is not
    // reached.
    start(1, 3, 1);
    EXPECT_EQ(steps(3), (std::vector<uint32_t>{0xA, 0xB, 0xC}));
    EXPECT_FALSE(alive());
}

TEST_F(palette_cycle_test, the_cycle_waits_for_a_palette_change_to_end_before_it_starts)
{
    image.put_words(list, {0xA, 0xB});
    // The delay of 3 runs out during the five blocked steps, so 0xA comes in the very step that
    // sees the change ended. A cycle still waiting survives the change, where a running one is
    // stopped by it.
    start(3, 0, 1);
    write8(screen + rl::palette_change, 0xFF);
    EXPECT_EQ(steps(5), (std::vector<uint32_t>{0, 0, 0, 0, 0}));
    EXPECT_TRUE(alive());
    write8(screen + rl::palette_change, 0);
    EXPECT_EQ(steps(2), (std::vector<uint32_t>{0xA, 0xB}));
}

TEST_F(palette_cycle_test, a_jump_onto_a_jump_is_taken_as_a_list)
{
    // The jump leads to 4 - 4 = 0, onto itself. It is followed once, and the word found there is
    // queued as it is, so there is no endless loop.
    image.put_words(list, {-4});
    start(1, 0, 1);
    EXPECT_EQ(steps(1), (std::vector<uint32_t>{0x7FFFFFFC}));   // queued with bit 31 set, as every list
}

struct sunset_fade_test : race_background_test {
    static constexpr uint32_t record = 0x160000, list = 0x160100;
    uint8_t *sunset = nullptr;
    // Builds the record of delay and list address, then a list led by its size in bytes. Each
    // 12-byte entry has source, target, offset, groups and period, with values that depend on k so
    // that mixed-up entries show.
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
            // The start function sets handler 164 once the fades are running, so the number tells
            // which of the two functions is due.
            if (read32(sunset + ol::handler) == 164)
                sunset_fade_wait();
            else
                sunset_fade_start();
        }
    }
    // The sunset object keeps the addresses of its fades from 0x18 on, 4 bytes each.
    uint8_t *fade(uint32_t k) const { return work_ram(read32(sunset + 0x18 + 4 * k)); }
    // Leaves out the sunset object itself.
    uint32_t fades() const { return static_cast<uint32_t>(started().size()) - 1; }
};

TEST_F(sunset_fade_test, the_fades_start_after_the_delay_and_the_wait_ends_with_them)
{
    start(2, 2);
    // A delay of 2 lets two steps pass without a fade; both fades start in the third.
    steps(2);
    EXPECT_EQ(fades(), 0u);
    steps(1);
    ASSERT_EQ(fades(), 2u);
    const uint8_t *f = fade(1);
    EXPECT_EQ(read32(f + ol::handler), 174u);
    EXPECT_EQ(fade_source(f), 0x170001u);
    EXPECT_EQ(fade_target(f), 0x171001u);
    EXPECT_EQ(read16(f + palette_fade_layout::list + 4 + palette_list_layout::offset), 0x20u);
    EXPECT_EQ(read16(f + palette_fade_layout::list + 4 + palette_list_layout::groups), 2u);
    EXPECT_EQ(read8(f + palette_fade_layout::period), 4u);
    EXPECT_EQ(read32(sunset + ol::handler), 164u);
    EXPECT_EQ(read32(sunset + 0x10), 2u);
    uint8_t *first = fade(0);
    steps(1);
    EXPECT_NE(read8(sunset + ol::flags), 0u);
    // Ends a fade by hand. The wait clears the slot of a fade that has ended, and the sunset
    // object lives on until the second one has ended too.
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
    ASSERT_EQ(fades(), 3u);
    uint8_t *second = fade(1);
    // With the fades running, a palette change ends them and the sunset object in the same step,
    // unlike a change that comes before they start.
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
    EXPECT_EQ(fades(), 0u);
    EXPECT_NE(read8(sunset + ol::flags), 0u);
    write8(screen + rl::palette_change, 0);
    steps(1);
    EXPECT_EQ(fades(), 1u);
}

TEST_F(sunset_fade_test, a_list_shorter_than_one_entry_ends_at_once)
{
    start(0, 0);
    // One byte less than an entry, so the size holds no whole entry and the object ends without
    // starting a fade.
    image.put32(list, 11);
    steps(1);
    EXPECT_EQ(read8(sunset + ol::flags), 0u);
    EXPECT_EQ(fades(), 0u);
}

TEST_F(sunset_fade_test, a_list_of_60_entries_starts_58)
{
    start(0, 60);
    steps(1);
    // The slots start at 0x18 and the object has 0x100 bytes, which leaves room for (0x100 - 0x18)
    // / 4 = 58. The remaining entries are dropped.
    EXPECT_EQ(fades(), 58u);
    EXPECT_EQ(read32(sunset + 0x10), 58u);
    EXPECT_NE(read32(sunset + 0x18 + 4 * 57), 0u);
    // The ninth slot lies at 0x18 + 4 x 8 = 0x38, the place that also holds the list address while
    // the list is read.
    EXPECT_NE(read32(sunset + 0x38), list);   // the ninth fade's address, once the list is read
    EXPECT_EQ(read32(sunset + 0x100), 1u);   // the next slot, the first fade: alive, nothing else
}

struct set_up_background_test : race_background_test {
    // Twelve words a screen, so the second screen's list starts 48 bytes in.
    static constexpr uint32_t r = register_lists + 48;   // screen 2's
    static constexpr uint8_t record[20] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA,
                                           0xFB, 0x0C, 0x00, 0x01, 0x16, 0x00, 0x00, 0x02, 0x16, 0x00};
    void SetUp() override
    {
        race_background_test::SetUp();
        use_screen(1);
        // Ten shadow addresses, then a mask and one more address. The mask clears bits 10 and 11
        // of the halfword at 0x20E204, which turns 0xFFFF into 0xF3FF.
        image.put_words(r, {0x20E2C0, 0x20E2D0, 0x20E2E0, 0x20E2E2, 0x20E2E4, 0x20E2E6, 0x20E2E8, 0x20E2EA,
                            0x20E2EC, 0x20E2EE, 0xFFFFF3FF, 0x20E2F0});
        tile_page_list(0x160100, 7, 0x1DA000);
        // A pattern in place of 0, so that the registers expected to be 0 prove they were written.
        for (uint32_t a = 0x20E2E0; a < 0x20E2F0; a += 2)
            write16(work_ram(a), 0x5555);
        write16(work_ram(0x20E204), 0xFFFF);
        write16(work_ram(0x20E2F0), 0x1237);
        write16(work_ram(0x20E2F4), 0x4561);
    }
    // Shared by both tests, because a full palette queue must not change any of these results.
    void expect_set_up() const
    {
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
        // The low four bits are replaced and the upper twelve kept: 0x1237 becomes 0x123B, and the
        // halfword 4 bytes on goes from 0x4561 to 0x456C.
        EXPECT_EQ(shadow(0x20E2F0), 0x123Bu);
        EXPECT_EQ(shadow(0x20E2F4), 0x456Cu);
        EXPECT_TRUE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow);
        EXPECT_EQ(queued_tile_pages(), (std::vector<unpack_job>{{0x1DA000, tile_pages_address + tile_page_size * 7}}));
    }
};

TEST_F(set_up_background_test, the_registers_tiles_and_palettes_are_set_up)
{
    set_up_background(record);
    expect_set_up();
    EXPECT_EQ(queued_palettes(), std::vector<uint32_t>{list_bit | 0x160200});
}

TEST_F(set_up_background_test, a_full_palette_queue_still_sets_up_the_registers_and_tiles)
{
    // The count is set to the capacity without filling the entries. The palette list then has no
    // place and is dropped, and the count must stay where it is.
    write32(screen + palette_queue_layout::count, palette_queue_layout::capacity);
    set_up_background(record);
    expect_set_up();
    EXPECT_EQ(read32(screen + palette_queue_layout::count), palette_queue_layout::capacity);
}

}  // namespace
