// The ranking: three courses of 60 steps each over their backgrounds, continuing after slot 9
// with slot 0, the background's load, fades and scroll, the titles, banners, the record's
// letters flying in and out and the record holder's car; and the passing traffic.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/unpacker.h"
#include "game/race/course_records.h"
#include "game/screens/name_entry.h"
#include "game/screens/ranking.h"
#include "screens_fixture.h"

namespace {
namespace ol = object_layout;
namespace rk = ranking_layout;
namespace rb = ranking_background_layout;
namespace rr = ranking_record_layout;
namespace rc = ranking_character_layout;
namespace pt = passing_traffic_layout;
namespace cr = course_record_layout;

// Two sets of twelve longword addresses, 48 bytes a set; the background copies the set of its
// screen into itself.
constexpr uint32_t register_sets = 0x183000;   // ranking_background_register_sets
constexpr uint32_t course_backgrounds = 0x183100;
constexpr uint32_t tile_banks = 0x183120;
constexpr uint32_t page_lists = 0x183200;       // background_tile_page_lists
constexpr uint32_t page_numbers = 0x183300;
constexpr uint32_t background_palettes = 0x183400;
constexpr uint32_t palette_fades = 0x183500;
constexpr uint32_t scroll_xs = 0x183600;
constexpr uint32_t mixer_addresses = 0x183610;
constexpr uint32_t banner_animations = 0x183620;
constexpr uint32_t banner_palettes = 0x183640;
constexpr uint32_t character_xs = 0x183660;
constexpr uint32_t character_ys = 0x183680;
constexpr uint32_t character_palettes = 0x1836A0;
constexpr uint32_t turn_animations = 0x1836C0;
constexpr uint32_t model_palettes = 0x1836E0;
constexpr uint32_t path = 0x183700;
constexpr uint32_t pass_sounds = 0x183740;
constexpr uint32_t empty_fades = 0x186000;

// Screen 1's register set: the tile bank byte, the page word, then halfwords.
constexpr uint32_t bank_byte = 0x20E260, page_word = 0x20E262, scroll_x = 0x20E266, scroll_y = 0x20E268,
                   zoom_x = 0x20E26A, zoom_y = 0x20E26C, first_cleared = 0x20E26E;
// The background replaces just the low four bits of the word here and clears those of the byte at
// +4, so tests put a pattern in both beforehand.
constexpr uint32_t mixer = 0x208160;            // screen 1's mixer shadow

// The lists are 0x40 bytes apart, the unpack sources 0x100 per background and 0x10 per page, and
// the palettes 0x10 apart. No two backgrounds share an address, so a queued address tells which
// background and page it came from.
uint32_t list_of(uint32_t b) { return 0x184000 + 0x40 * b; }
uint32_t source(uint32_t b, uint32_t i) { return 0x1A0000 + 0x100 * b + 0x10 * i; }
uint32_t palettes_of(uint32_t b) { return 0x185000 + 0x10 * b; }

// Builds the ranking's tables in the program image with values that carry their own index, so that
// an expected number shows which entry was read: palette 506 can only be the character palette of
// car model 6.
struct ranking_screen : screens_fixture {
    void SetUp() override
    {
        screens_fixture::SetUp();
        const uint32_t set[12] = {bank_byte, page_word, scroll_x, scroll_y, zoom_x, zoom_y,
                                  0x20E26E, 0x20E270, 0x20E272, 0x20E274, 0x20E276, 0x20E278};
        // The second set lies 48 bytes on and points 0x40 higher, so a register set taken for the
        // wrong screen would write to other addresses.
        for (uint32_t k = 0; k < 12; ++k) {
            image.put32(register_sets + 4 * k, set[k]);
            image.put32(register_sets + 48 + 4 * k, set[k] + 0x40);
        }
        // Course slot s gets background 10 + s, which keeps the two numbers apart: slot 4 must
        // load background 14, not 4.
        for (uint32_t s = 0; s < 10; ++s) {
            image.put8(course_backgrounds + s, 10 + s);
            image.put16(banner_animations + 2 * s, 700 + s);
            image.put16(banner_palettes + 2 * s, 400 + s);
        }
        for (uint32_t b = 0; b < 32; ++b) {
            image.put8(tile_banks + b, 0x40 + b);
            image.put32(page_lists + 4 * b, list_of(b));
            // The four page sources begin 16 bytes into the list; the first 16 bytes are left
            // unset here.
            for (uint32_t i = 0; i < 4; ++i)
                image.put32(list_of(b) + 16 + 4 * i, source(b, i));
            image.put32(background_palettes + 4 * b, palettes_of(b));
            image.put32(palette_fades + 4 * b, empty_fades);
        }
        // Four page numbers to a longword, one per byte. The tests' screen takes the first
        // longword, as it takes 500 from the scroll table and the first mixer address.
        image.put_words(page_numbers, {0x11223344, 0x55667788});
        image.put_halfwords(scroll_xs, {500, 600});
        image.put_words(mixer_addresses, {mixer, 0x218160});
        // Eleven characters: three of the name, a gap and seven of the time. Their x positions are
        // 16 apart, and each has a y of its own.
        for (uint32_t i = 0; i < 11; ++i) {
            image.put16(character_xs + 2 * i, static_cast<uint16_t>(16 * i));
            image.put16(character_ys + 2 * i, 100 + i);
        }
        for (uint32_t m = 0; m < 8; ++m) {
            image.put16(character_palettes + 2 * m, 500 + m);
            image.put16(turn_animations + 2 * m, 640 + m);
            image.put16(model_palettes + 2 * m, 300 + m);
            image.put8(pass_sounds + m, 0x70 + m);
        }
        // Points of three halfwords: zoom, x, y. The zoom of 0 ends the list, so this path has
        // three points, and cars run it from the last (300, 50, 60) to the first.
        image.put_halfwords(path, {100, 10, 20, 200, 30, 40, 300, 50, 60, 0});
        bind_tables({
            {"ranking_background_register_sets", register_sets}, {"course_backgrounds", course_backgrounds},
            {"ranking_background_tile_banks", tile_banks}, {"background_tile_page_lists", page_lists},
            {"ranking_background_page_numbers", page_numbers}, {"background_palettes", background_palettes},
            {"background_palette_fades", palette_fades}, {"ranking_background_scroll_xs", scroll_xs},
            {"ranking_mixer_addresses", mixer_addresses}, {"ranking_course_banner_animations", banner_animations},
            {"ranking_course_banner_palettes", banner_palettes}, {"ranking_record_character_xs", character_xs},
            {"ranking_record_character_ys", character_ys},
            {"ranking_record_character_palettes", character_palettes},
            {"car_model_turn_animations", turn_animations}, {"car_model_palettes", model_palettes},
            {"traffic_path", path}, {"car_pass_sounds", pass_sounds},
        });
        // Mode 5 is the one in which the background goes through its load and fades; in mode 7 it
        // only scrolls.
        write8(screen + screen_layout::game_mode, 5);
        zeb_board.io_control[0] = 0;
    }

    // The fade the screen was asked for in the steps since the last call, or -1.
    static int fade_requested()
    {
        // Only the running flag decides; nothing here clears it, so a fade keeps being reported
        // until fade_ends is called. The kind alone would not do, as it keeps a value after the
        // fade.
        const bool running = (read32(screen + screen_layout::update_flags) & screen_layout::screen_fade_running) != 0;
        return running ? read8(screen + screen_layout::fade_kind) : -1;
    }
    // The fade's end, as the vertical blank's fade step makes it.
    static void fade_ends()
    {
        // Only the running bit is dropped, because the same word holds other requests such as the
        // mixer upload.
        write32(screen + screen_layout::update_flags,
                read32(screen + screen_layout::update_flags) & ~screen_layout::screen_fade_running);
        write8(screen + screen_layout::fade_kind, screen_fade_started);
    }
    // The background's pages unpacked, as the frame waits do it.
    static void unpacked() { road_fixture::empty_unpack_queue(); }
    static uint16_t shadow(uint32_t address) { return read16(work_ram(address)); }
    static void record(uint32_t slot, uint8_t model, const char *name, uint16_t time)
    {
        // The name must have at least three characters, as exactly three are copied without a
        // terminator. The time is in hundredths of a second: 12345 is 2'03"45.
        uint8_t *r = work_ram(cr::working_table + cr::size * slot);
        write8(r + cr::car_model, model);
        for (uint32_t k = 0; k < 3; ++k)
            write8(r + cr::name + k, static_cast<uint8_t>(name[k]));
        write16(r + cr::time, time);
    }
    static uint8_t course_slot() { return read8(screen + record_screen_layout::course_slot); }
    // The banner started last: the one with the most steps left.
    static uint8_t *newest_banner()
    {
        // Two banners can be alive at once: a banner shows for 89 steps, but in the run of three
        // courses the next one starts 63 steps later. Returns null when there is no banner, so
        // callers must have started a course.
        uint8_t *found = nullptr;
        for (uint8_t *o : objects_of(ranking_course_banner_number))
            if (!found || read16(o + rk::steps_left) > read16(found + rk::steps_left))
                found = o;
        return found;
    }
};

// The ranking's run.

TEST_F(ranking_screen, the_first_course_fades_in_at_once_and_shows_once_the_fade_has_ended)
{
    // A slot other than 0 proves that the banner below takes its course from the screen and not
    // from a default.
    write8(screen + record_screen_layout::course_slot, 4);
    uint8_t *ranking = started(ranking_screen_number);
    step();
    EXPECT_EQ(fade_requested(), 1);
    EXPECT_EQ(zeb_board.io_control[0], 6);
    ASSERT_EQ(objects_of(ranking_background_number).size(), 1u);
    EXPECT_EQ(objects_of(ranking_title_left_number).size(), 1u);
    EXPECT_EQ(objects_of(ranking_title_right_number).size(), 1u);
    uint8_t *background = objects_of(ranking_background_number)[0];
    // The background keeps the work RAM address of the ranking that started it, and finds the
    // ranking's requests through it. Tests that start a background by hand pass a held object for
    // this.
    EXPECT_EQ(read32(background + 0x14), work_ram_address(ranking));
    EXPECT_EQ(state(background), 1);   // waiting for its pages
    // While the fade flag is set the ranking waits, however many steps pass; the first course
    // starts on the step after the flag is cleared.
    steps(3);
    EXPECT_TRUE(objects_of(ranking_course_banner_number).empty());
    fade_ends();
    step();
    ASSERT_EQ(objects_of(ranking_course_banner_number).size(), 1u);
    EXPECT_EQ(read8(objects_of(ranking_course_banner_number)[0] + ol::list_index), 4);
    EXPECT_EQ(objects_of(ranking_record_character_number).size(), 11u);
    EXPECT_TRUE(objects_of(ranking_record_start_number).empty());   // it deleted itself
    EXPECT_EQ(read8(ranking + rk::courses_shown), 1);
    EXPECT_EQ(fade_requested(), -1);
}

// Follows the handshake between ranking and background: the ranking counts the course's steps and
// requests a change, the background fades out, loads the next pages and fades in, and the ranking
// goes on once the fade has ended.
TEST_F(ranking_screen, three_courses_of_60_steps_each_continue_after_slot_9_with_slot_0)
{
    // Starting at slot 8 makes the three courses 8, 9 and 0, so the wrap falls inside the run.
    write8(screen + record_screen_layout::course_slot, 8);
    uint8_t *ranking = started(ranking_screen_number);
    step();
    fade_ends();
    unpacked();
    std::vector<uint8_t> shown;
    for (int course = 0; course < 3; ++course) {
        SCOPED_TRACE(course);
        step();   // the course starts
        shown.push_back(read8(newest_banner() + ol::list_index));
        // The first course has its background loaded and faded in before the loop. Later ones load
        // while the course is already counting, so those steps are part of its 60.
        if (course > 0) {
            step();   // the next background loads; its fade-in waits for the pages
            steps(3);
            EXPECT_EQ(fade_requested(), -1);
            unpacked();
            step();
            EXPECT_EQ(fade_requested(), 3);
            fade_ends();
            // Since the starting step, 1 + 3 + 1 steps have run; 54 more make 59, the same count
            // as the first course reaches in the other branch.
            steps(60 - 6);
        } else {
            steps(59);
        }
        EXPECT_EQ(fade_requested(), -1);
        step();   // the 60th step of the course
        // Fade kind 2 leads on to another course, while kind 0 closes the last one; the fade-ins
        // were kind 1 for the first background and kind 3 for the later ones.
        EXPECT_EQ(fade_requested(), course < 2 ? 2 : 0);
        EXPECT_TRUE(read8(ranking + rk::requests) & rk::change_requested);
        steps(2);
        EXPECT_TRUE(alive(ranking));   // waiting for the fade
        fade_ends();
    }
    EXPECT_EQ(shown, (std::vector<uint8_t>{8, 9, 0}));
    // The slot is moved on after each course, the last included, so the next ranking would begin
    // with slot 1.
    EXPECT_EQ(course_slot(), 1);
    step();
    EXPECT_FALSE(alive(ranking));
    EXPECT_EQ(read8(ranking + rk::courses_shown), 3);
}

// Checks what the loading step writes, with the registers and the mixer filled beforehand so that
// a missing write or a missing clear shows.
TEST_F(ranking_screen, the_background_loads_its_registers_pages_and_palettes)
{
    write8(screen + record_screen_layout::course_slot, 4);   // background 14
    world->v20E027 = 0;
    for (uint32_t a = first_cleared; a <= 0x20E278; a += 2)
        write16(work_ram(a), 0x5555);
    write16(work_ram(mixer), 0xABCD);
    write8(work_ram(mixer + 4), 0x5A);
    uint8_t *ranking = held();
    uint8_t *background = started(ranking_background_number, ranking);
    step();
    // The twelve register addresses are copied into the object, and the later scroll steps depend
    // on them.
    for (uint32_t k = 0; k < 12; ++k)
        EXPECT_EQ(read32(background + rb::register_set + 4 * k), read32(image.at(register_sets + 4 * k)));
    EXPECT_EQ(world->v20E027, 0xFF);
    EXPECT_EQ(read8(work_ram(bank_byte)), 0x40 + 14);
    const uint32_t pages[4] = {0x11, 0x22, 0x33, 0x44};
    std::vector<road_fixture::unpack_job> jobs;
    // Source i goes to the tile page named by byte i of the page numbers, so the third source, at
    // 0x1A0E20, is unpacked to page 0x33.
    for (uint32_t i = 0; i < 4; ++i)
        jobs.push_back({source(14, i), tile_pages_address + tile_page_size * pages[i]});
    EXPECT_EQ(road_fixture::queued_tile_pages(), jobs);
    EXPECT_EQ(road_fixture::queued_palettes(), std::vector<uint32_t>{palette_queue_layout::list_bit | palettes_of(14)});
    EXPECT_EQ(shadow(page_word), 0x2211);       // the page numbers in reverse byte order
    EXPECT_EQ(shadow(page_word + 2), 0x4433);
    // The scroll moves 3 to the left a step, and the loading step already counts: 500 becomes 497.
    EXPECT_EQ(shadow(scroll_x), 500 - 3);       // and scrolled in the same step
    EXPECT_EQ(shadow(scroll_y), 96);
    EXPECT_EQ(shadow(zoom_x), 512);
    EXPECT_EQ(shadow(zoom_y), 512);
    for (uint32_t a = first_cleared; a <= 0x20E278; a += 2)
        EXPECT_EQ(shadow(a), 0) << std::hex << a;
    // Only the low four bits change, to 1 in the word and to 0 in the byte at +4; the rest of both
    // must survive. The upload flag below passes the change on.
    EXPECT_EQ(shadow(mixer), 0xABC1);
    EXPECT_EQ(read8(work_ram(mixer + 4)), 0x50);
    EXPECT_TRUE(read32(screen + screen_layout::update_flags) & screen_layout::upload_mixer_shadow);
}

// The scroll must not depend on the game mode, while the fades and the change request must.
TEST_F(ranking_screen, the_background_scrolls_every_step_and_outside_the_ranking_does_nothing_else)
{
    uint8_t *ranking = held();
    uint8_t *background = started(ranking_background_number, ranking);
    step();
    unpacked();
    step();
    EXPECT_EQ(state(background), 2);
    EXPECT_EQ(shadow(scroll_x), 500 - 6);
    write8(screen + screen_layout::game_mode, 7);
    // In mode 5 this request would start the fade-out; here it has to be left unanswered, with the
    // state still 2 and no new fade.
    write8(ranking + rk::requests, rk::change_requested);
    steps(2);
    EXPECT_EQ(state(background), 2);
    EXPECT_EQ(shadow(scroll_x), 500 - 12);
    EXPECT_EQ(fade_requested(), 1);   // only the first course's fade-in

    // Started outside the ranking it has no register set to scroll yet.
    clear_objects();
    // The mode is still 7 from above, so the new background stays in state 0 and waits instead of
    // loading or deleting itself.
    uint8_t *early = started(ranking_background_number, ranking);
    step();
    EXPECT_EQ(state(early), 0);
    EXPECT_TRUE(alive(early));
}

TEST_F(ranking_screen, the_titles_stand_at_the_top)
{
    uint8_t *left = started(ranking_title_left_number);
    uint8_t *right = started(ranking_title_right_number);
    // Two steps, because a title has to link its sprite again on each step, not only on the one
    // that sets it up.
    for (int n = 0; n < 2; ++n) {
        step();
        EXPECT_EQ(linked(), 2);
    }
    EXPECT_EQ(sprite_of(left), (sprite_seen{722, 690, 414, 0, 48}));
    EXPECT_EQ(sprite_of(right), (sprite_seen{723, 691, 413, 319, 48}));
    EXPECT_EQ(read8(right + ol::draw_mode), 10);
}

// The 89 steps include the set-up step; on the 90th the banner deletes itself without drawing.
TEST_F(ranking_screen, a_banner_shows_89_steps)
{
    uint8_t *banner = started(ranking_course_banner_number, held());
    write8(banner + ol::list_index, 2);
    for (int n = 0; n < 89; ++n) {
        step();
        ASSERT_EQ(linked(), 1) << n;
    }
    EXPECT_EQ(sprite_of(banner), (sprite_seen{702, 402, 412, 160, 80}));
    step();
    EXPECT_FALSE(alive(banner));
    EXPECT_EQ(linked(), 0);
}

// The record's letters.

TEST_F(ranking_screen, the_record_shows_dashes_as_dots_and_its_time_as_minutes_seconds_and_hundredths)
{
    // The dash tests the replacement by a dot. The time divides as 12345 = 2 * 6000 + 3 * 100 +
    // 45, and the seconds keep their leading zero.
    record(2, 3, "A-B", 12345);
    uint8_t *r = started(ranking_record_start_number);
    write8(r + rr::slot, 2);
    step();
    EXPECT_FALSE(alive(r));
    const std::string text = "A.B";
    const char *time = "2'03\"45";
    std::string written;
    // The start object has already deleted itself, but its text is still in its memory, where the
    // characters look it up. The twelve bytes are three letters, a zero, seven characters of time
    // and a closing zero.
    for (uint32_t k = 0; k < 12; ++k)
        written.push_back(static_cast<char>(read8(r + rr::text + k)));
    EXPECT_EQ(written, text + std::string(1, '\0') + time + std::string(1, '\0'));
    const auto characters = objects_of(ranking_record_character_number);
    ASSERT_EQ(characters.size(), 11u);
    // Index 3 is the zero between name and time: it gets an object too, with frame 0. The closing
    // zero gets none. Palette 39 is what a character shows until its turn for the holder's colour.
    for (uint32_t i = 0; i < 11; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read8(characters[i] + rc::index), i);
        EXPECT_EQ(read8(characters[i] + rc::slot), 2);
        EXPECT_EQ(frame(characters[i]), static_cast<uint8_t>(written[i]));   // read in the same step
        EXPECT_EQ(layer(characters[i]), i);
        EXPECT_EQ(y(characters[i]), static_cast<int16_t>(100 + i));
        EXPECT_EQ(palette(characters[i]), 39);
        EXPECT_EQ(animation(characters[i]), 734);
    }
}

// Runs the first and the eleventh character side by side: they slide and leave together, and only
// the moment of the colour change depends on the index.
TEST_F(ranking_screen, each_character_slides_in_sends_a_car_takes_the_holders_colour_in_turn_and_leaves)
{
    record(5, 6, "XYZ", 100);
    uint8_t *r = held();
    // Byte 10 is the last character of the time, so it must turn up as the frame of the character
    // with index 10.
    write8(r + rr::text + 10, 'Q');
    uint8_t *first = started(ranking_record_character_number, r);
    uint8_t *last = started(ranking_record_character_number, r);
    write8(last + rc::index, 10);
    for (uint8_t *c : {first, last})
        write8(c + rc::slot, 5);
    step();
    // The set-up step already moves 32 to the right of the table's x, which is 0 for index 0 and
    // 160 for index 10. Six more slides end 224 to the right of it.
    EXPECT_EQ(x(first), 0 + 32);
    EXPECT_EQ(x(last), 160 + 32);
    EXPECT_EQ(frame(last), 'Q');
    steps(5);
    EXPECT_EQ(x(first), 32 * 6);
    EXPECT_TRUE(objects_of(ranking_record_car_number).empty());
    step();   // the sixth slide: in place, and each sends its car
    EXPECT_EQ(x(first), 224);
    EXPECT_EQ(x(last), 384);
    const auto cars = objects_of(ranking_record_car_number);
    ASSERT_EQ(cars.size(), 2u);
    // The character hands its course slot on, and the car looks up the holder's model with it.
    EXPECT_EQ(read8(cars[0] + ol::list_index), 5);
    step();
    EXPECT_EQ(palette(first), 506);   // the holder's car model 6
    EXPECT_EQ(palette(last), 39);
    // A character changes colour index + 1 steps after its last slide: the first after one step,
    // the eleventh after eleven.
    steps(9);
    EXPECT_EQ(palette(last), 39);
    step();   // eleven steps after the slide for the eleventh character
    EXPECT_EQ(palette(last), 506);
    EXPECT_EQ(x(first), 224);
    // 58 steps of life from the set-up, then 16 to the left a step
    steps(57 - 18);
    // 18 steps had been run before, so this is step 57, the last at rest; the next one starts the
    // way out.
    EXPECT_EQ(x(first), 224);
    step();
    EXPECT_EQ(state(first), 4);
    EXPECT_EQ(x(first), 208);
    // From 224 it takes 16 steps of 16 to reach -32: one is done, these 14 lead to -16, and the
    // last deletes the character.
    steps(14);
    EXPECT_EQ(x(first), -16);
    EXPECT_TRUE(alive(first));
    step();   // on -32
    EXPECT_FALSE(alive(first));
}

// The end is a comparison for exactly -32, not for anything below it. A change to the x table must
// therefore keep the resting place a multiple of 16 away from -32.
TEST_F(ranking_screen, a_character_that_never_lands_on_minus_32_keeps_going)
{
    // From -161 the slide ends at 63, and the way out passes -17 and -33 without touching -32.
    // After 120 steps the character is at -945 and still alive.
    image.put16(character_xs, static_cast<uint16_t>(-161));
    record(0, 0, "AAA", 100);
    uint8_t *c = started(ranking_record_character_number, held());
    steps(120);
    EXPECT_TRUE(alive(c));
    EXPECT_LT(x(c), -32);
}

// Walks through the car's states: 16 a step to the right up to 272, five steps of turning, 15
// steps of waiting, and the same way back.
TEST_F(ranking_screen, the_record_car_drives_across_turns_waits_and_drives_back)
{
    record(1, 3, "CAR", 100);
    uint8_t *car = started(ranking_record_car_number);
    write8(car + ol::list_index, 1);
    step();
    // Model 3 of the record in slot 1 selects animation 640 + 3 and palette 300 + 3.
    EXPECT_EQ(sprite_of(car), (sprite_seen{643, 303, 414, 16, 136}));
    EXPECT_EQ(frame(car), 9);
    EXPECT_EQ(read16(car + ol::zoom_x), 80);
    EXPECT_EQ(read16(car + ol::zoom_y), 80);
    steps(15);
    EXPECT_EQ(x(car), 256);
    EXPECT_EQ(state(car), 1);
    step();
    EXPECT_EQ(x(car), 272);
    EXPECT_EQ(state(car), 2);
    steps(5);
    // Five steps take the frame from 9 to 4, which finishes the turn and starts the wait.
    EXPECT_EQ(frame(car), 4);
    EXPECT_EQ(state(car), 3);
    steps(14);
    EXPECT_EQ(state(car), 3);
    step();
    EXPECT_EQ(state(car), 4);
    EXPECT_EQ(x(car), 272);
    steps(16);
    // Back at the x it started from, the car is still drawn once; the step after that deletes it.
    EXPECT_EQ(x(car), 16);
    EXPECT_EQ(linked(), 1);
    step();
    EXPECT_FALSE(alive(car));
    EXPECT_EQ(linked(), 0);
}

// The passing traffic.

struct passing_traffic : ranking_screen {
    // A seed for the screen's generator whose next number passes the test.
    static void seed_for(const std::function<bool(uint32_t)> &wanted)
    {
        // Drawing a number advances the seed, so the seed that passed is written back and the next
        // draw in the game code gives the same number. Only that first draw is settled. The
        // condition must be one the generator can meet, as the search has no other end.
        for (uint32_t seed = 0x10001;; seed += 0x10003) {
            write32(screen + screen_layout::random_seed, seed);
            if (wanted(random_number())) {
                write32(screen + screen_layout::random_seed, seed);
                return;
            }
        }
    }
    uint8_t *traffic = nullptr;
    void start_traffic()
    {
        traffic = started(passing_traffic_start_number);
        // Low bits other than 0 keep a car from starting, so a test begins with an empty road
        // whatever the seed was.
        seed_for([](uint32_t v) { return (v & 15) != 0; });
        step();
    }
};

TEST_F(passing_traffic, the_start_counts_the_path_and_becomes_the_traffic)
{
    start_traffic();
    // The start counts the points up to the closing zero. It then changes its own handler, so the
    // same object carries on as the traffic.
    EXPECT_EQ(read8(traffic + pt::points), 3);
    EXPECT_EQ(read32(traffic + ol::handler), passing_traffic_update_number);
    EXPECT_TRUE(objects_of(passing_car_number).empty());
}

TEST_F(passing_traffic, a_car_starts_on_a_number_ending_in_four_zero_bits_and_none_in_the_next_ten_steps)
{
    start_traffic();
    seed_for([](uint32_t v) { return (v & 15) != 0; });
    step();
    EXPECT_TRUE(objects_of(passing_car_number).empty());
    seed_for([](uint32_t v) { return (v & 15) == 0; });
    step();
    ASSERT_EQ(objects_of(passing_car_number).size(), 1u);
    // Every one of these steps is offered a number that would start a car, so only the wait can
    // hold it back. The tenth step ends the wait without starting one, which makes 11 steps the
    // shortest distance between two cars.
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        seed_for([](uint32_t v) { return (v & 15) == 0; });
        step();
        EXPECT_EQ(state(traffic), n < 9 ? 1 : 0);
    }
    EXPECT_TRUE(objects_of(passing_car_number).empty());   // the first ran its three points
    seed_for([](uint32_t v) { return (v & 15) == 0; });
    step();
    EXPECT_EQ(objects_of(passing_car_number).size(), 1u);
}

TEST_F(passing_traffic, over_a_long_run_no_two_cars_start_within_ten_steps)
{
    // From here on the seed is left to run freely, so the starts fall where the generator puts
    // them.
    start_traffic();
    std::vector<int> starts;
    uint8_t last_state = state(traffic);
    for (int n = 0; n < 600; ++n) {
        step();
        // A start is seen as the change from state 0 to 1; state 1 by itself lasts through the
        // whole wait.
        if (last_state == 0 && state(traffic) == 1)
            starts.push_back(n);
        last_state = state(traffic);
    }
    // Without enough starts the comparison below would have little or nothing to check.
    ASSERT_GE(starts.size(), 5u);
    for (size_t k = 1; k < starts.size(); ++k)
        EXPECT_GT(starts[k] - starts[k - 1], 10);
}

TEST_F(passing_traffic, a_car_runs_the_path_from_its_last_point_and_may_run_it_mirrored)
{
    struct car_case {
        const char *what;
        bool mirrored;
        int16_t xs[3];
        uint8_t frame;
    };
    // Mirroring turns x into 150 - x, so 50, 30, 10 become 100, 120, 140; y and zoom stay the
    // same, and the frame changes from 12 to 1.
    const car_case cases[] = {{"straight", false, {50, 30, 10}, 12}, {"mirrored", true, {100, 120, 140}, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        clear_objects();
        // The sound requests are checked as a whole list, so those of the previous case must be
        // gone.
        forget_requests();
        uint8_t *car = started(passing_car_number, held());
        // Points are counted from 1 and run downwards, so 3 is the last triple of the path.
        write16(car + pt::point, 3);
        // One number decides both things: its low three bits give car model 2, and bit 31 mirrors
        // the path.
        seed_for([&](uint32_t v) { return (v & 7) == 2 && ((v >> 31) != 0) == c.mirrored; });
        const int16_t ys[3] = {60, 40, 20};
        const uint16_t zooms[3] = {300, 200, 100};
        for (int k = 0; k < 3; ++k) {
            step();
            EXPECT_EQ(x(car), c.xs[k]);
            EXPECT_EQ(y(car), ys[k]);
            EXPECT_EQ(read16(car + ol::zoom_x), zooms[k]);
            EXPECT_EQ(read16(car + ol::zoom_y), zooms[k]);
            EXPECT_EQ(linked(), 1);
        }
        EXPECT_EQ(animation(car), 642);
        EXPECT_EQ(palette(car), 302);
        EXPECT_EQ(layer(car), 3);
        EXPECT_EQ(frame(car), c.frame);
        // The model's sound, 0x70 + 2, is requested once in the three steps, not at each point.
        EXPECT_EQ(requested(), std::vector<uint8_t>{0x72});
        step();
        EXPECT_FALSE(alive(car));
        EXPECT_EQ(linked(), 0);
    }
}

}  // namespace
