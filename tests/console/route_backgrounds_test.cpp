// The race background on the routes: the palettes written forward to a stage, the walk for a
// background change within a stage, both bounded against cycles in the data; the background
// object's route stage change, whole page word and crossfade; the wide sides' held page word;
// and the road object reader pointed at the routes' own streams.
#include <gtest/gtest.h>

#include <array>

#include "game/engine/game_functions.h"
#include "runtime/game_code.h"

#include "game/race/screen_fields.h"
#include "game/road/race_background.h"
#include "game/road/road_object_stream.h"
#include "game/road/road_scene.h"
#include "route_screens_fixture.h"
#include "support/road_scene_image.h"

namespace {
using namespace route_map_fixture;
namespace sf = screen_fields;
namespace bg = race_background_layout;

constexpr uint32_t backgrounds = 0x189000;      // stage_backgrounds, a byte a stage
// 64 words of 4 bytes take up 0x100 bytes, so this table ends exactly where the next begins at
// 0x189200. A longer table would run into the leaving fades.
constexpr uint32_t palettes = 0x189100;         // background_palettes, 4 x 64
constexpr uint32_t leaving = 0x189200;          // background_leaving_fades
constexpr uint32_t road_palettes = 0x189300;    // background_road_palettes
constexpr uint32_t fades = 0x189400;            // background_palette_fades
constexpr uint32_t stage_road = 0x189500;       // stage_road_palettes
constexpr uint32_t page_words = 0x189600;       // background_page_words
constexpr uint32_t tile_lists = 0x189700;       // background_tile_page_lists
// Lists are handed out upward from here through next_list. The road palette list of SetUp sits at
// lists + 0xF00, so a test can take 0xF00 / 0x40 = 60 lists before it would overwrite that one.
constexpr uint32_t lists = 0x18A000;            // the lists, 0x40 apart
constexpr uint32_t colours = 0x18C000;          // colour blocks, 0x40 apart
constexpr uint32_t courses = 0x18E000;          // course streams
constexpr uint32_t base_list = 0x13F9D4;
constexpr uint32_t stage_courses_at = 0x03CC00;
constexpr uint32_t page_at = 0x20F500;             // the background's page words
constexpr uint32_t held_pairs = 0x17AE4;        // set-up records whose changes wait at the wide sides

// A block is sixteen 32-bit colours, 0x40 bytes. The 32 blocks end at 0x18C800, below the course
// streams.
uint32_t colour_block(uint32_t k) { return colours + 0x40 * k; }

// Builds a small set of background data in the game image, where every stage has a plain course
// and no background until a test writes one. Tests then call the console's wrappers and read back
// palette RAM, page words or object fields.
struct route_backgrounds : route_screens {
    uint32_t next_list = lists;

    void SetUp() override
    {
        route_screens::SetUp();
        // Mode 6 is the one in which the routes apply. The tests for play off the route write 5
        // instead.
        write8(screen + screen_layout::game_mode, 6);
        for (uint32_t k = 0; k < 32; ++k)
            for (uint32_t w = 0; w < 16; ++w)
                image.put32(colour_block(k) + 4 * w, 0x01010101u * (k + 1) + w);
        // every stage a road start, a piece of attribute 0 and the end
        image.put_bytes(courses, {0xFC, 0xFF, 0, 0, 10, 0, 0, 0, 1, 0, 0, 0});
        // Stages 0 to 30 share the plain course, so a test replaces only the pointer of the stage
        // it needs. Stage 31 is left without one and serves as the stage that does not exist.
        for (uint32_t s = 0; s < 31; ++s)
            image.put32(stage_courses_at + 4 * s, courses);
        // The first word of a list is the length in bytes of the entries after it, so 0 makes an
        // empty list.
        image.put32(base_list, 0);
        // The record starts with the road palette word and its list follows. With an empty list it
        // changes no colours, but 0xAD00 is still what forward_palettes gives when no background
        // adds a word of its own.
        image.put32(stage_road, lists + 0xF00);
        image.put_words(lists + 0xF00, {0x0000AD00, 0});
        image.bind("stage_courses");
        image.bind("no_background_palettes");
        image.bind("sine_table");
        bind_tables({{"stage_backgrounds", backgrounds}, {"background_palettes", palettes},
                     {"background_leaving_fades", leaving}, {"background_road_palettes", road_palettes},
                     {"background_palette_fades", fades}, {"stage_road_palettes", stage_road},
                     {"background_page_words", page_words}, {"background_tile_page_lists", tile_lists},
                     {"background_tile_banks", tile_lists + 0x100}});
    }
    // A palette list of one entry: a block of colours at the palette offset.
    uint32_t palette_list(uint32_t block, uint32_t offset)
    {
        // The entry is a block address and two halfwords, 8 bytes in all, which is the length
        // written first. The whole list is 12 bytes and fits the 0x40 step.
        const uint32_t at = next_list;
        next_list += 0x40;
        image.put32(at, 8);
        image.put32(at + 4, colour_block(block));
        image.put_halfwords(at + 8, {offset, 1});
        return at;
    }
    // A fade list of one entry whose target is the block.
    uint32_t fade_list(uint32_t block, uint32_t offset, uint32_t at = 0)
    {
        // With no address given the list takes the next free place. A road palette record passes
        // its own address plus 4, because its fade list must follow the palette word directly.
        if (at == 0) {
            at = next_list;
            next_list += 0x40;
        }
        image.put32(at, 12);
        // The first address is where the fade starts and the second its target. Block 31 is a
        // target in no test, so reading its colours back would show that the start was written in
        // place of the target.
        image.put_words(at + 4, {colour_block(31), colour_block(block)});
        image.put_halfwords(at + 12, {offset});
        image.put_bytes(at + 14, {1, 4});
        return at;
    }
    // The second screen's palette RAM lies 1 << 19 = 0x80000 above the first's, so offset 0x20 is
    // read at 0x600020 or 0x680020.
    static uint32_t colour_at(uint32_t offset, uint32_t s = 0) { return zeb_read32(0x600000 | s << 19 | offset); }
    // k + 1 keeps the blocks clear of 0, which is how untouched palette RAM reads here. Block 3,
    // word 2 is 0x04040406. The word number reaches 15 at most, so it never carries out of the low
    // byte and the upper bytes still name the block.
    static uint32_t block_word(uint32_t k, uint32_t w = 0) { return 0x01010101u * (k + 1) + w; }

    // The background object in state `state`, step `step`, its page words at page_at.
    static uint8_t *background(uint8_t state, uint8_t step, uint32_t record)
    {
        // The object also becomes current_object, since race_background_update takes no argument.
        // Tests keep the returned pointer to set the step or state again between calls.
        uint8_t *o = start_object();
        write32(o + object_layout::handler, 157);
        write8(o + bg::state, state);
        write8(o + bg::step, step);
        write32(o + bg::page_pair, page_at);
        write32(o + bg::scroll_x, page_at + 0x10);
        write32(o + bg::scroll_y, page_at + 0x12);
        write32(o + bg::tile_bank_byte, page_at + 0x20);
        // Step 3 of a change copies the word at this address to the page words, so tests put a
        // recognisable value there.
        write32(o + bg::next_pair, record);
        current_object = o;
        return o;
    }
    static uint32_t page() { return read32(work_ram(page_at)); }
    // Headings are kept in 12 bits, so a left or right turn wraps: -300 is stored as 0xED4, or
    // 4096 - 300 = 3796.
    static void heading(int32_t h) { write16(player_car + pc::camera_heading, static_cast<uint32_t>(h) & 0xFFF); }
};

TEST_F(route_backgrounds, palette_blocks_are_written_at_once)
{
    // A count of 2 covers sixteen words, 0x100 to 0x13F. The check at 0x140 shows that the write
    // stops there.
    palette_blocks_now(colour_block(3), 0x100, 2);
    for (uint32_t w = 0; w < 16; ++w)
        EXPECT_EQ(colour_at(0x100 + 4 * w), 0x01010101u * 4 + w) << w;
    EXPECT_EQ(colour_at(0x140), 0u);
    // The same call now has to reach only the second screen's palette RAM, and the first screen's
    // word at that offset stays 0.
    use_screen(1);
    palette_blocks_now(colour_block(5), 0x20, 1);
    EXPECT_EQ(colour_at(0x20, 1), block_word(5));
    EXPECT_EQ(colour_at(0x20, 0), 0u);
}

TEST_F(route_backgrounds, a_change_within_is_a_piece_of_attribute_4_or_5)
{
    // road start, a pitch reset, a jump, then a piece of attribute 4
    image.put_bytes(courses + 0x100, {0xFC, 0xFF, 0, 0, 0xFD, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF, 0x00, 0xE2, 0x18, 0x00});
    // The jump's last four bytes, low byte first, are 0x0018E200, which is this address. The walk
    // must therefore follow the jump, then step over a 6-byte command before it meets the piece.
    image.put_bytes(courses + 0x200, {0xFB, 0xFF, 0, 0, 0, 0, 5, 0, 0, 0, 1, 4});
    image.put32(stage_courses_at + 4 * 3, courses + 0x100);
    EXPECT_TRUE(background_change_within(3));
    // Byte 11 is the attribute: 6 bytes of command, then the last byte of a 6-byte piece.
    image.put8(courses + 0x200 + 11, 5);
    EXPECT_TRUE(background_change_within(3));
    image.put8(courses + 0x200 + 11, 6);
    EXPECT_FALSE(background_change_within(3));   // then the end
    EXPECT_FALSE(background_change_within(0));
    EXPECT_FALSE(background_change_within(31));  // no such stage
}

TEST_F(route_backgrounds, a_jump_cycle_in_a_course_stops_the_walk)
{
    // The target is 0x0018E300, the jump itself, so the walk would never meet a piece or an end.
    // It gives up after 65536 commands and leaves with code 3. EXPECT_EXIT runs this in a child
    // process, so the test program carries on.
    image.put_bytes(courses + 0x300, {0xFF, 0xFF, 0x00, 0xE3, 0x18, 0x00});
    image.put32(stage_courses_at + 4 * 4, courses + 0x300);
    EXPECT_EXIT(background_change_within(4), testing::ExitedWithCode(3), "18E300 read 65536 commands");
}

TEST_F(route_backgrounds, palettes_go_forward_along_the_arcade_route)
{
    // stage 5's background 7 (stage 3, which changes within), stage 3's 2 (stage 1), stage 1's 1
    image.put_bytes(backgrounds + 1, {1, 0, 2, 0, 7});
    // A background number is twice its stage plus the branch, so 7 is stage 3, branch 1. The
    // attribute 4 piece here gives stage 3 a change within, and this is why 45 is noted for it.
    image.put_bytes(courses + 0x100, {0xFC, 0xFF, 0, 0, 3, 0, 0, 0, 1, 4, 0, 0});
    image.put32(stage_courses_at + 4 * 3, courses + 0x100);
    image.put32(base_list, 8);
    image.put32(base_list + 4, colour_block(0));
    image.put_halfwords(base_list + 8, {0x000, 1});
    image.put_words(lists + 0xF00, {0x0000AD00, 8, colour_block(1)});
    image.put_halfwords(lists + 0xF0C, {0x040, 1});
    // noted: 45 (the change within stage 3), 2, 1; applied from the last noted on
    for (const uint32_t n : {1u, 2u, 45u}) {
        // Gives 45 a small number for choosing blocks and offsets, as 4 x 45 would be far past the
        // 32 blocks. The three backgrounds use blocks 4 to 7, 8 to 11 and 12 to 15.
        const uint32_t k = n == 45 ? 3 : n;
        if (n != 2)
            image.put32(palettes + 4 * n, palette_list(4 * k, 0x200 + 0x40 * k));
        // Leaving fades and palette fades of all three backgrounds aim at the same offset, 0x1000.
        // The colour left there tells which was applied last.
        image.put32(leaving + 4 * n, fade_list(4 * k + 1, 0x1000));
        image.put32(fades + 4 * n, fade_list(4 * k + 2, 0x1000));
        // 45 gets no road palette record, so the word returned at the end has to be the one kept
        // from background 2, applied just before it.
        if (n != 45) {
            const uint32_t r = next_list;
            next_list += 0x40;
            image.put32(r, 0x11110000u * n);
            fade_list(4 * k + 3, 0x400 + 0x40 * k, r + 4);
            image.put32(road_palettes + 4 * n, r);
        }
    }
    EXPECT_EQ(forward_palettes(5), 0x22220000u);   // the last road palette word applied: 2's
    EXPECT_EQ(colour_at(0x000), block_word(0));
    // Offset 0x040 comes from the stage's road palette list and 0x000 from the base list, so both
    // were applied as well as those of the backgrounds.
    EXPECT_EQ(colour_at(0x040), block_word(1));
    EXPECT_EQ(colour_at(0x200 + 0x40), block_word(4));
    EXPECT_EQ(colour_at(0x200 + 0x80), 0u);          // 2 has no palette list
    EXPECT_EQ(colour_at(0x200 + 0xC0), block_word(12));
    EXPECT_EQ(colour_at(0x440), block_word(7));
    EXPECT_EQ(colour_at(0x480), block_word(11));
    // Block 14 is 4 x 3 + 2, the palette fade of 45. Block 13 here would mean that the leaving
    // fade came after it, and 6 or 10 that the backgrounds were taken in the wrong order.
    EXPECT_EQ(colour_at(0x1000), block_word(14));    // 45's fades were the last
    EXPECT_EQ(colour_at(0x101C), block_word(14, 7));
}

TEST_F(route_backgrounds, a_stage_with_no_background_gives_the_road_palette_word)
{
    // Stage 9's byte in stage_backgrounds is 0, so there is nothing to walk back to.
    EXPECT_EQ(forward_palettes(9), 0x0000AD00u);
}

TEST_F(route_backgrounds, a_cycle_of_stage_backgrounds_stops)
{
    // 4 is 2 x 2 + 0, so the walk from stage 2 comes straight back to stage 2.
    image.put8(backgrounds + 2, 4);   // stage 2's background is stage 2's
    EXPECT_EXIT(forward_palettes(2), testing::ExitedWithCode(3), "stage backgrounds from stage 2 run in a cycle");
}

TEST_F(route_backgrounds, stage_backgrounds_cut_after_ten_stages_are_the_data_fault)
{
    // the table's first ten bytes end the game data; stage 20's background lies past them
    constexpr uint32_t cut_table = 0x1FF000;
    image.bind("stage_backgrounds", cut_table);
    image.end_data_at(cut_table + 10);
    // The fault names the first address without data, 0x1FF000 + 10, and not stage 20's own byte
    // at 0x1FF014.
    EXPECT_EXIT(forward_palettes(20), testing::ExitedWithCode(3), "Game data read at 1FF00A, where no asset has data");
}

TEST_F(route_backgrounds, a_route_stage_opens_the_arcade_background_of_its_stage)
{
    routes.mode = routes_full;
    // 9 is 2 x 4 + 1. Without the route the game would take its number from stage 6 itself.
    image.put8(backgrounds + 6, 9);   // stage 6: stage 4's background, branch 1
    image.put32(page_words + 16 * (2 * 2 + 1) + 12, 0xCAFE0001);
    write8(screen + sf::current_stage, 6);
    write8(screen + sf::road_number, 6);
    write8(player_car + pc::branch_taken, 0);
    // 0xFF makes a watching background open the stage. With 0 it goes on watching, as later tests
    // use it.
    write8(player_car + pc::stage_opened, 0xFF);
    uint8_t *o = background(race_background_watching, 0, 0);
    race_background_update();
    EXPECT_EQ(read8(o + bg::background), 9);
    EXPECT_EQ(read8(o + bg::state), race_background_changing);
    // The background was chosen as for stage 4, branch 1, yet the road number and the branch taken
    // still read 6 and 0. Other code that uses these two must not see the arcade stage.
    EXPECT_EQ(read8(screen + sf::road_number), 6);
    EXPECT_EQ(read8(player_car + pc::branch_taken), 0);
    EXPECT_EQ(whole_page_word, 0xCAFE0001u);
}

// A background object the game has just started holds no page word address until its set-up:
// the console's update of it must not read one there, but let the game set it up.
TEST_F(route_backgrounds, a_fresh_background_is_set_up_before_its_page_words_are_read)
{
    constexpr uint32_t setups = 0x189800;  // race_background_layer_setups, five words a screen
    // The order is the scroll x, scroll y, tile bank and page word addresses, then a fifth. The
    // set-up copies the fourth to page_pair, which is checked below.
    image.put_words(setups, {page_at + 0x10, page_at + 0x12, page_at + 0x20, page_at, page_at + 0x30});
    constexpr uint32_t object_lists = 0x189900;  // stage_background_object_lists: an empty list
    image.put_words(object_lists, {object_lists + 0x80});
    image.put32(object_lists + 0x80, 0);
    bind_tables({{"race_background_layer_setups", setups}, {"stage_background_object_lists", object_lists},
                 {"stage_tile_banks", object_lists + 0x100}, {"no_background_tile_pages", object_lists + 0x180}});
    image.put32(page_words, 0x00C100B2);
    for (const uint32_t mode : {routes_none, routes_full}) {
        SCOPED_TRACE(mode);
        routes.mode = mode;
        write8(screen + sf::start_stage, 0);
        uint8_t *o = background(race_background_setting_up, 0, 0);
        // background() has filled in the address, so it is cleared to match an object that has
        // only just been started.
        write32(o + bg::page_pair, 0);
        // Clears what the previous mode wrote, so the second pass cannot succeed on a leftover
        // page word.
        write32(work_ram(page_at), 0);
        race_background_update();
        EXPECT_EQ(read32(o + bg::page_pair), page_at);
        EXPECT_EQ(page(), 0x00C100B2u);  // the screen's first pair of page words
    }
}

TEST_F(route_backgrounds, off_the_route_the_game_changes_as_it_would)
{
    image.put8(backgrounds + 6, 9);
    struct context {
        uint32_t mode;
        unsigned screen_index;
        uint8_t game_mode;
    };
    // Each context breaks one condition: no route, the second screen, or a game mode other than 6.
    // Any one of them must be enough to leave stage 6's byte, 9, unused.
    for (const context &c : {context{routes_none, 0, 6}, context{routes_full, 1, 6}, context{routes_full, 0, 5}}) {
        SCOPED_TRACE(c.screen_index);
        SCOPED_TRACE(c.mode);
        routes.mode = c.mode;
        // The writes below go through screen and player_car, so the screen has to be chosen before
        // them.
        use_screen(c.screen_index);
        write8(screen + screen_layout::game_mode, c.game_mode);
        write8(screen + sf::current_stage, 6);
        write8(screen + sf::road_number, 6);
        write8(player_car + pc::branch_taken, 1);
        write8(player_car + pc::stage_opened, 0xFF);
        uint8_t *o = background(race_background_watching, 0, 0);
        race_background_update();
        EXPECT_EQ(read8(o + bg::background), 13);   // 2 x 6 + 1
        EXPECT_EQ(whole_page_word, 0u);
    }
}

// A background just started has no page words yet (its set-up names them): the first step,
// on either screen and with wide screen, sets it up without reading through the empty address.
TEST_F(route_backgrounds, a_new_background_is_set_up_before_its_page_words_are_read)
{
    namespace ls = background_layer_setup_layout;
    road_scene_image::build(image);
    console_window_settings.wide = 5;
    for (const unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        use_screen(s);
        write8(screen + screen_layout::game_mode, 4);
        clear_objects();
        uint8_t *o = start_object();
        write32(o + object_layout::handler, 157);
        current_object = o;
        // The case only means something if a started object really holds address 0 here, so the
        // test stops if it does not.
        ASSERT_EQ(read32(o + bg::page_pair), 0u);
        race_background_update();
        // The set-up records lie one after another, one for each screen. The second screen must
        // get its own address and not the first's.
        EXPECT_EQ(read32(o + bg::page_pair), read32(image.at(0x17A50 + ls::size * s + ls::page_pair)));
        EXPECT_EQ(read8(o + bg::state), race_background_watching);
    }
}

// A background object begins with no page words (its set-up gives them): the wrapper reads
// none at address 0, on the route or off it, at the wide sides or not.
TEST_F(route_backgrounds, an_object_without_its_page_words_yet_runs_as_the_game)
{
    for (const int32_t wide : {0, 5})
    for (const uint32_t mode : {routes_none, routes_full}) {
        SCOPED_TRACE(wide);
        SCOPED_TRACE(mode);
        routes.mode = mode;
        console_window_settings.wide = wide;
        write8(screen + sf::current_stage, 0);
        write8(player_car + pc::stage_opened, 0);
        uint8_t *o = background(race_background_watching, 0, 0);
        write32(o + bg::page_pair, 0);
        race_background_update();
        EXPECT_EQ(read8(o + bg::state), race_background_watching);
        EXPECT_EQ(read32(o + bg::page_pair), 0u);
        // An object of 0 marks that no page word is being held. A hold taken here would later be
        // written through the empty address.
        EXPECT_EQ(wide_page_words[0].object, 0u);
    }
}

TEST_F(route_backgrounds, the_whole_page_word_holds_through_the_change_and_crossfades)
{
    routes.mode = routes_reverse;
    image.put32(held_pairs + 8, 0xAAAABBBB);
    whole_page_word = 0x12345678;
    // Step 3 would put 0xAAAABBBB on the page. While whole_page_word is set, the wrapper writes
    // that word over it in the same call.
    background(race_background_changing, 3, held_pairs + 8);
    write32(work_ram(page_at), 0x11112222);
    heading(300);
    race_background_update();
    EXPECT_EQ(page(), 0x12345678u);   // over the game's page_at

    zeb_video_draw::video.fade_frames = 0;
    uint8_t *o = background(race_background_changing, 0, held_pairs);
    heading(0);
    race_background_update();
    EXPECT_EQ(zeb_video_draw::video.fade_frames, 0);   // no heading: no crossfade
    // The call before has moved the step on. The crossfade and the palettes belong to step 0, so
    // it is set back for each further check.
    write8(o + bg::step, 0);
    heading(5);
    // Stage 5 has no background in this data, so taking the palettes forward gives the plain word
    // 0xAD00, looked for below.
    write8(screen + sf::current_stage, 5);
    write32(screen + road_screen_layout::road_palette_fades, 0);
    race_background_update();
    EXPECT_EQ(zeb_video_draw::video.fade_frames, 24);
    // the change's first step taken: the palettes forward to the stage, its road palette word kept
    EXPECT_EQ(read8(o + bg::step), 1);
    EXPECT_EQ(read32(screen + road_screen_layout::road_palette_fades), 0x0000AD00u);
    write8(o + bg::step, 0);
    write32(screen + road_screen_layout::road_palette_fades, 0);
    // With a request set, the change is not one for a new stage, so the palettes are not taken
    // forward and the cleared word stays 0.
    write8(screen + road_screen_layout::background_request, 0xFF);   // the road's own change
    race_background_update();
    EXPECT_EQ(read32(screen + road_screen_layout::road_palette_fades), 0u);
    write8(screen + road_screen_layout::background_request, 0);

    write8(o + bg::state, race_background_watching);
    write8(player_car + pc::stage_opened, 0);
    race_background_update();
    EXPECT_EQ(whole_page_word, 0u);   // the change over
}

// Each case calls the update twice, once at each heading. held_1 and held_2 tell whether the old
// page word is still shown after each call.
struct hold_case {
    int32_t wide, heading_1, heading_2;
    bool held_1, held_2;
};
// A hold lasts while the heading is more than 244 to either side: 245 keeps it, 244 and -244
// release it.
constexpr hold_case hold_cases[] = {
    {0, 300, 300, false, false},   // no wide sides: never held
    {5, 300, 300, true, true},     // 352 - 108 = 244
    {5, 300, 245, true, true},
    {5, 300, 244, true, false},
    {5, -300, -244, true, false},
    {5, 240, 240, false, false},   // the game's step and the release in the same call
};

TEST_F(route_backgrounds, at_the_wide_sides_a_change_waits_for_the_heading)
{
    for (const hold_case &c : hold_cases) {
        SCOPED_TRACE(c.wide);
        SCOPED_TRACE(c.heading_2);
        forget();
        clear_objects();
        console_window_settings.wide = c.wide;
        image.put32(held_pairs + 8, 0xAAAABBBB);
        uint8_t *o = background(race_background_changing, 3, held_pairs + 8);
        write32(work_ram(page_at), 0x11112222);
        heading(c.heading_1);
        race_background_update();
        EXPECT_EQ(page(), c.held_1 ? 0x11112222u : 0xAAAABBBBu);
        // The object goes on to step 4 whether or not the word is held. Only the page word shown
        // waits; the game's own change is not delayed.
        EXPECT_EQ(read8(o + bg::step), 4);
        heading(c.heading_2);
        race_background_update();
        EXPECT_EQ(page(), c.held_2 ? 0x11112222u : 0xAAAABBBBu);
        EXPECT_EQ(wide_page_words[0].object != 0, c.held_2);
    }
}

TEST_F(route_backgrounds, the_wide_hold_lets_go_when_the_change_ends_or_the_sides_go)
{
    console_window_settings.wide = 5;
    image.put32(held_pairs + 8, 0xAAAABBBB);
    uint8_t *o = background(race_background_changing, 3, held_pairs + 8);
    write32(work_ram(page_at), 0x11112222);
    heading(300);
    race_background_update();
    ASSERT_EQ(page(), 0x11112222u);
    // The heading is still 300, so only the loss of the wide sides can release the word.
    console_window_settings.wide = 0;
    race_background_update();
    EXPECT_EQ(page(), 0xAAAABBBBu);

    forget();
    console_window_settings.wide = 5;
    // The first part has already moved the object on, so the step, the record and the old page
    // word are all put back to take a second hold.
    write8(o + bg::step, 3);
    write32(o + bg::next_pair, held_pairs + 8);
    write32(work_ram(page_at), 0x11112222);
    race_background_update();
    ASSERT_EQ(page(), 0x11112222u);
    write8(o + bg::state, race_background_watching);
    race_background_update();
    EXPECT_EQ(page(), 0xAAAABBBBu);
}

TEST_F(route_backgrounds, other_set_up_records_are_never_held)
{
    console_window_settings.wide = 5;
    // Wide sides and a heading of 300 are just what holds the word at held_pairs + 8. Neither
    // another word of the same record nor a record further on may be held, so the new word shows
    // at once.
    for (const uint32_t record : {held_pairs + 4, held_pairs + 0x80 + 8}) {
        SCOPED_TRACE(record);
        image.put32(record, 0xAAAABBBB);
        background(race_background_changing, 3, record);
        write32(work_ram(page_at), 0x11112222);
        heading(300);
        race_background_update();
        EXPECT_EQ(page(), 0xAAAABBBBu);
    }
}

struct reader_case {
    uint32_t mode;
    uint8_t state, stage, noted;
    uint32_t stream;   // 0: left to the game
};

TEST_F(route_backgrounds, the_reader_takes_the_routes_streams)
{
    constexpr uint32_t waiting = 0x18F000;   // a stream whose first entry is far ahead
    // An entry at 0x7FFF is not due yet, so the reader opens the stream and reads no further. The
    // stream address in the object then still equals the start, which the checks rely on.
    image.put_halfwords(waiting, {0x7FFF, 0});
    for (uint32_t k = 0; k < 10; ++k) {
        // The tables start at goal 21, so stage 24 uses entry 3, at waiting + 0x40, and stage 23
        // entry 2. Separate addresses for every entry show which one was taken.
        routes.reverse_goal_streams[k] = waiting + 0x10 * (k + 1);
        routes.full_goal_streams[k] = waiting + 0x100 + 0x10 * k;
        image.put_halfwords(waiting + 0x10 * (k + 1), {0x7FFF, 0});
        image.put_halfwords(waiting + 0x100 + 0x10 * k, {0x7FFF, 0});
    }
    routes.reverse_final_stream = waiting + 0x200;
    image.put_halfwords(waiting + 0x200, {0x7FFF, 0});
    const reader_case cases[] = {
        {routes_reverse, 0, 24, 0, waiting + 0x40},
        {routes_reverse, 0, 20, 0, 0},
        {routes_full, 0, 24, 0, 0},
        {routes_reverse, 2, 0, 0, waiting + 0x200},
        {routes_reverse, 2, 0, 1, 0},            // its stage end not reached
        {routes_full, 2, 23, 23, waiting + 0x120},
        {routes_full, 2, 30, 30, 0},             // stage 30 keeps its own
        {routes_full, 2, 20, 20, 0},
    };
    for (const reader_case &c : cases) {
        SCOPED_TRACE(c.stage);
        SCOPED_TRACE(c.mode);
        clear_objects();
        routes.mode = c.mode;
        write8(screen + sf::road_number, c.stage);
        // An object that goes on to another stream from state 2 takes the count of segments built,
        // 77, as its new base. One that starts from state 0 keeps the 5 it had.
        write16(player_car + pc::segments_built, 77);
        write16(player_car + pc::stage_segment_index, 0);
        uint8_t *o = start_object();
        write32(o + object_layout::handler, 106);
        write8(o + 0x0C, c.state);
        write8(o + 0x86, c.noted);
        write32(o + 0x80, waiting);
        write16(o + 0x84, 5);
        current_object = o;
        if (c.stream == 0) {
            write8(o + 0x0C, 9);   // the game's own then does nothing
            road_object_stream_read();
            EXPECT_EQ(read32(o + 0x80), waiting);
            EXPECT_EQ(read8(o + 0x0C), 9);
            continue;
        }
        road_object_stream_read();
        EXPECT_EQ(read8(o + 0x0C), 1);
        EXPECT_EQ(read32(o + 0x80), c.stream);
        EXPECT_EQ(read16(o + 0x84), c.state == 2 ? 77 : 5);
    }
}

TEST_F(route_backgrounds, off_the_route_the_reader_takes_the_game_stream)
{
    constexpr uint32_t streams = 0x18F400, game_stream = 0x18F500, route_stream = 0x18F600;
    image.put32(streams + 4 * 24, game_stream);
    image.bind("road_object_streams", streams);
    image.put_halfwords(game_stream, {0x7FFF, 0});
    image.put_halfwords(route_stream, {0x7FFF, 0});
    // All ten entries are the same, so a route stream taken for whichever goal would show in the
    // check.
    for (uint32_t k = 0; k < 10; ++k)
        routes.reverse_goal_streams[k] = route_stream;
    for (const auto &[screen_index, game_mode] : std::initializer_list<std::pair<unsigned, uint8_t>>{{1, 6}, {0, 5}}) {
        SCOPED_TRACE(screen_index);
        routes.mode = routes_reverse;
        use_screen(screen_index);
        write8(screen + screen_layout::game_mode, game_mode);
        write8(screen + sf::road_number, 24);
        uint8_t *o = start_object();
        write32(o + object_layout::handler, 106);
        current_object = o;
        road_object_stream_read();
        EXPECT_EQ(read8(o + 0x0C), 1);
        EXPECT_EQ(read32(o + 0x80), game_stream);
    }
}

TEST_F(route_backgrounds, objects_of_no_known_handler_become_start_lines_on_either_screen)
{
    for (unsigned s : {0u, 1u}) {
        SCOPED_TRACE(s);
        use_screen(s);
        uint8_t *o = start_object();
        write32(o + object_layout::handler, 106);
        // In state 9 the reader has no work of its own, so what happens to the other objects comes
        // from the wrapper alone.
        write8(o + 0x0C, 9);
        uint8_t *unknown = start_object();   // handler 0
        uint8_t *other = start_object();
        write32(other + object_layout::handler, 108);
        current_object = o;
        road_object_stream_read();
        // 0xFE0002 is the handler of a start line, as the next test uses it. Handler 108 is known
        // to the reader's wrapper and must be left as it is.
        EXPECT_EQ(read32(unknown + object_layout::handler), 0xFE0002u);
        EXPECT_EQ(read32(other + object_layout::handler), 108u);
        EXPECT_EQ(read32(o + object_layout::handler), 106u);
    }
}

TEST_F(route_backgrounds, a_start_line_runs_its_mapped_handler_see_through)
{
    routes.start_line_map[0] = {0x2D900, 105};   // a handler that only draws
    routes.start_line_count = 1;
    uint8_t *o = start_object();
    write32(o + object_layout::handler, 0xFE0002);
    // The word at 0x18 is looked up in start_line_map, and the entry that matches it names the
    // handler to run.
    write32(o + 0x18, 0x2D900);
    write32(screen + screen_layout::sprite_position, list_start);
    current_object = o;
    presentation_start_line_update();
    // Something must have been added to the sprite list, or the bytes read below would say nothing
    // about the drawing.
    ASSERT_GT(position(), list_start);
    EXPECT_EQ(zeb_board.sprite_ram[(list_start + 16 + 15) & 0x1FFFF] & 0x80, 0x80);   // see-through
    EXPECT_EQ(zeb_board.sprite_ram[(list_start + 15) & 0x1FFFF] & 0x80, 0);
    write32(o + 0x18, 0x2D901);   // not in the map: nothing
    const uint32_t before = position();
    presentation_start_line_update();
    EXPECT_EQ(position(), before);
}

// The replacement handlers below capture nothing, so they reach the record of calls through this
// function and not through a local of the test.
std::vector<uint32_t> &handlers_run()
{
    static std::vector<uint32_t> run;
    return run;
}

TEST_F(route_backgrounds, a_reverse_race_from_goal_21_runs_the_single_sceneries)
{
    std::array<game_function, game_function_count> functions{};
    for (uint32_t n = 0; n < game_function_count; n++)
        functions[n] = game_functions[n];
    functions[108] = [] { handlers_run().push_back(108); };
    functions[110] = [] { handlers_run().push_back(110); };
    functions[114] = [] { handlers_run().push_back(114); };
    functions[115] = [] { handlers_run().push_back(115); };
    // Every other entry is copied from the game, so only the four scenery handlers are replaced.
    // The list points into a local array, so it must not stay installed after the test.
    const game_code_list list = {game_code, game_code_count, functions.data(), game_function_count};
    game_code_install(&list);
    routes.start_line_map[0] = {0x2D900, 110};
    routes.start_line_map[1] = {0x2D901, 115};
    routes.start_line_map[2] = {0x2D902, 108};
    routes.start_line_count = 3;
    uint8_t *o = start_object();
    current_object = o;
    struct swap_case {
        uint32_t mode, goal;
        std::vector<uint32_t> run;
    };
    // The map gives 110, 115 and 108 in turn. In a reverse race from goal 21, 110 becomes 108 and
    // 115 becomes 114, while 108 stays. Goal 22 and the other modes run the handlers as mapped.
    const swap_case cases[] = {
        {routes_reverse, 21, {108, 114, 108}},
        {routes_reverse, 22, {110, 115, 108}},
        {routes_full, 0, {110, 115, 108}},
        {routes_none, 0, {110, 115, 108}},
    };
    for (const swap_case &c : cases) {
        SCOPED_TRACE(c.goal);
        routes.mode = c.mode;
        routes.reverse_goal = c.goal;
        // The record is shared by all the cases, so it is emptied or the calls of one case would
        // be counted in the next.
        handlers_run().clear();
        for (const uint32_t parameter : {0x2D900u, 0x2D901u, 0x2D902u}) {
            write32(o + 0x18, parameter);
            presentation_start_line_update();
        }
        EXPECT_EQ(handlers_run(), c.run);
    }
    // The checks in the loop are EXPECT and not ASSERT, so a failed case still gets here. Without
    // this, later tests would run the recording handlers.
    game_code_install(&game_own_code);
}

}  // namespace
