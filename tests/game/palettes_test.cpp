// Palette uploads and the palette queue, the screen fade, palette fades and the background
// fade watcher.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/game_functions.h"
#include "game/engine/palettes.h"
#include "runtime/code_calls.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace qu = palette_queue_layout;
namespace pf = palette_fade_layout;
namespace fw = fade_watcher_layout;

// The builders hand out addresses from here upwards. gtest makes a new fixture object for each
// test, so next_data starts again at this value every time.
constexpr uint32_t data = 0x140000;

// Base fixture for the tests here. The builders write source data into the image at next_data and
// return its address. The static readers then look at the two places a palette can end up: the
// board's palette RAM after an upload, or the queue in the current screen's memory before one.
struct palettes : engine_fixture {
    uint32_t next_data = data;

    void SetUp() override
    {
        engine_fixture::SetUp();
        game_code_install(&game_own_code);
    }
    // Moves on by a fixed 0x100 bytes, so one call has room for 128 halfwords; a longer list would
    // run into whatever is built next.
    uint32_t put(std::initializer_list<int64_t> halfwords)
    {
        const uint32_t at = next_data;
        image.put_halfwords(at, halfwords);
        next_data += 0x100;
        return at;
    }
    // 16 colours from first on, stepping by step.
    uint32_t colours(uint32_t first, uint32_t step)
    {
        const uint32_t at = next_data;
        // With first 0x200 and step 1 the last colour is 0x200 + 15 = 0x20F. A step of 0 gives 16
        // equal colours, which is handy when only the place or the order of an upload matters.
        for (uint32_t k = 0; k < 16; ++k)
            image.put16(at + 2 * k, first + step * k);
        next_data += 0x100;
        return at;
    }
    // A palette list: {length, {colours, offset, groups}...}.
    struct list_entry { uint32_t colours; uint16_t offset, groups; };
    // Each entry takes 8 bytes after the length word: the address of its colours, then offset and
    // groups as halfwords.
    uint32_t palette_list(std::initializer_list<list_entry> entries)
    {
        const uint32_t at = next_data;
        // The length is in bytes, not entries: two entries give 16, and an empty list is a single
        // zero word.
        image.put32(at, 8 * static_cast<uint32_t>(entries.size()));
        uint32_t e = at + 4;
        for (const list_entry &x : entries) {
            image.put32(e, x.colours);
            image.put_halfwords(e + 4, {x.offset, x.groups});
            e += 8;
        }
        // Rounds the end up to the next 0x100. A list of two entries at 0x140200 ends at 0x140214,
        // so the next data goes to 0x140300.
        next_data = (e + 0xFF) & ~0xFFu;
        return at;
    }
    // The offset is in bytes as in the palette data, while palette_ram is indexed by colour, so
    // 0x3E reads element 31 of screen s.
    static uint16_t colour(unsigned s, uint32_t offset) { return zeb_board.palette_ram[s][offset / 2]; }
    static uint32_t queued() { return read32(screen + qu::count); }
    static uint32_t queued_entry(uint32_t k) { return read32(screen + qu::entries + 4 * k); }
};

TEST_F(palettes, a_block_goes_to_the_current_screens_palette_at_its_offset)
{
    const uint32_t block = next_data;
    // The header holds the offset and the length in bytes. 64 bytes are 32 colours, so the last
    // one, 0x100 + 31 = 0x11F, lands at 0x40 + 62.
    image.put_halfwords(block, {0x40, 64});
    for (uint32_t k = 0; k < 32; ++k)
        image.put16(block + 4 + 2 * k, 0x100 + k);
    upload_palette(block);
    // Offsets 0x3E and 0x40 + 64 are the neighbours just before and just after the block; both
    // staying 0 shows that exactly 32 colours were written.
    EXPECT_EQ(colour(0, 0x3E), 0);
    EXPECT_EQ(colour(0, 0x40), 0x100);
    EXPECT_EQ(colour(0, 0x40 + 62), 0x11F);
    EXPECT_EQ(colour(0, 0x40 + 64), 0);
    // The block carries no screen number, so the same data goes to the other palette once the
    // current screen changes.
    use_screen(1);
    upload_palette(block);
    EXPECT_EQ(colour(1, 0x40), 0x100);
}

TEST_F(palettes, a_list_uploads_every_entry_at_its_own_offset)
{
    const uint32_t a = colours(0x200, 1), b = next_data;
    for (uint32_t k = 0; k < 32; ++k)
        image.put16(b + 2 * k, 0x300 + k);
    next_data += 0x100;
    // groups counts sets of 16 colours: one group fills 32 bytes from 0x1000, two fill 64 bytes
    // from 0x2000. The checks at + 32 and + 64 read the first colour past each entry.
    const uint32_t list = palette_list({{a, 0x1000, 1}, {b, 0x2000, 2}});
    upload_palette_list(list);
    EXPECT_EQ(colour(0, 0x1000), 0x200);
    EXPECT_EQ(colour(0, 0x1000 + 30), 0x20F);
    EXPECT_EQ(colour(0, 0x1000 + 32), 0);
    EXPECT_EQ(colour(0, 0x2000), 0x300);
    EXPECT_EQ(colour(0, 0x2000 + 62), 0x31F);
    EXPECT_EQ(colour(0, 0x2000 + 64), 0);
    // screen 2's palette: the entry's offset replaces the low half of its base 0x680000
    use_screen(1);
    upload_palette_list(list);
    EXPECT_EQ(colour(1, 0x2000), 0x300);
}

TEST_F(palettes, blocks_and_lists_of_nothing_upload_nothing)
{
    // A length of 16 bytes is half a group of 16 colours, too little for an upload. The other two
    // cases are a list with length 0 and an entry with 0 groups.
    const uint32_t short_block = put({0x40, 16, 0x7FFF, 0x7FFF});
    upload_palette(short_block);
    upload_palette_list(palette_list({}));
    const uint32_t white = colours(0x7FFF, 0);
    upload_palette_list(palette_list({{white, 0x40, 0}}));
    // 64 colours are the bytes 0 to 0x7F, which takes in offset 0x40, where both the short block
    // and the white entry would have shown up.
    for (uint32_t k = 0; k < 64; ++k)
        ASSERT_EQ(zeb_board.palette_ram[0][k], 0) << k;
}

TEST_F(palettes, a_block_and_a_list_queued_in_one_pass_upload_in_queue_order)
{
    const uint32_t block = next_data;
    image.put_halfwords(block, {0x80, 32});
    for (uint32_t k = 0; k < 16; ++k)
        image.put16(block + 4 + 2 * k, 0x1111);
    next_data += 0x100;
    const uint32_t grey = colours(0x2222, 0);
    // The list aims at the same offset 0x80 as the block, so the colour left there tells which of
    // the two was uploaded last.
    const uint32_t list = palette_list({{grey, 0x80, 1}});

    queue_palette(block);
    queue_palette_list(list);
    EXPECT_EQ(queued(), 2u);
    EXPECT_EQ(queued_entry(0), block);
    // Bit 31 marks an entry as a list; a plain block is queued as its bare address. Data addresses
    // such as 0x140000 leave that bit free.
    EXPECT_EQ(queued_entry(1), list | 0x80000000u);
    EXPECT_EQ(colour(0, 0x80), 0);  // nothing until the vertical blank uploads them
    // Uploading also empties the queue, so the second half of the test starts from a count of 0.
    upload_queued_palettes();
    EXPECT_EQ(colour(0, 0x80), 0x2222);  // the list came second
    EXPECT_EQ(queued(), 0u);

    // The same pair the other way round, which rules out that lists simply go after blocks.
    queue_palette_list(list);
    queue_palette(block);
    upload_queued_palettes();
    EXPECT_EQ(colour(0, 0x80), 0x1111);
}

TEST_F(palettes, a_full_queue_drops_a_further_entry)
{
    // Marks the 16 bytes behind the queue, so that an entry written past the end would be seen.
    std::memset(screen + 0xB00, 0xA5, 16);
    // Queueing stores the address and reads no colours yet, so made-up addresses will do. Each is
    // different, so entry 126 can be told from one that was overwritten.
    for (uint32_t k = 0; k < qu::capacity; ++k)
        queue_palette(0x140000 + k);
    EXPECT_EQ(queued(), 127u);
    // Blocks and lists share the queue, so both ways of queueing have to respect the limit of 127
    // entries.
    queue_palette(0x150000);
    queue_palette_list(0x150000);
    EXPECT_EQ(queued(), 127u);
    EXPECT_EQ(queued_entry(126), 0x140000u + 126);
    for (uint32_t k = 0; k < 16; ++k)
        EXPECT_EQ(screen[0xB00 + k], 0xA5) << k;  // the unpack queue after it
}

TEST_F(palettes, the_stage_load_queues_the_stages_scene_palettes)
{
    image.bind("scene_palettes", 0x130000);
    // One block address for each scene, indexed by the stage: stage 3 takes the fourth word,
    // 0x131300. Bit 31 is clear in the queued entry, so it will be uploaded as a block and not as
    // a list.
    image.put_words(0x130000, {0x131000, 0x131100, 0x131200, 0x131300});
    write8(screen + sl::current_stage, 3);
    queue_stage_load();
    ASSERT_EQ(queued(), 1u);
    EXPECT_EQ(queued_entry(0), 0x131300u);  // a palette block
}

// Adds the table of fade starts and a way to set a fade off. Only step_screen_fade moves the fade
// on, so a test decides how many steps it takes.
struct screen_fade : palettes {
    void SetUp() override
    {
        palettes::SetUp();
        image.bind("screen_fade_starts");
        // kinds 0-5: {brightness, step, target, layer mask}
        image.put_bytes(0x1173A, {32, 1, 0, 0xE0, 0, 3, 32, 0xE0, 0, 2, 6, 0x60});
    }
    static void start(uint8_t kind)
    {
        write8(screen + sl::fade_kind, kind);
        // The running bit is added to the word, so other update flags that are already set stay as
        // they are.
        write32(screen + sl::update_flags, read32(screen + sl::update_flags) | sl::screen_fade_running);
    }
    static bool running() { return read32(screen + sl::update_flags) & sl::screen_fade_running; }
};

TEST_F(screen_fade, a_step_that_misses_the_target_wraps_round_until_it_lands)
{
    start(1);  // from 0 by 3 towards 32
    unsigned steps = 0;
    bool wrapped = false;
    uint32_t last = 0;
    // The limit of 200 ends the loop if the brightness never lands on its target. The brightness
    // only rises within a round, so a value below the last one means it has wrapped: 21 steps give
    // 63, and the 22nd gives 66 - 64 = 2.
    while (running() && steps < 200) {
        step_screen_fade();
        ++steps;
        const uint32_t b = read8(screen + sl::fade_brightness);
        wrapped |= b < last;
        last = b;
    }
    // 3 x 32 = 96 = 64 + 32: once round
    EXPECT_EQ(steps, 32u);
    EXPECT_TRUE(wrapped);
    EXPECT_EQ(read8(screen + sl::fade_brightness), 32);
    // The kind byte does not keep the 1 written by start; the fade replaces it with its started
    // mark.
    EXPECT_EQ(read8(screen + sl::fade_kind), screen_fade_started);
}

TEST_F(screen_fade, the_brightness_goes_to_one_register_for_each_mask_bit)
{
    write16(screen + 0x19E, 0x1234);
    // A marker in the third register: a mask with two bits must fill two registers and leave this
    // one alone.
    write16(screen + 0x1A4, 0x7777);
    start(2);  // by 2 towards 6, mask bits 6 and 5
    step_screen_fade();
    // The mask 0x60 appears one bit further left in the high byte, as 0xC0, while the low byte
    // 0x34 is kept.
    EXPECT_EQ(read16(screen + 0x19E), 0xC034);
    EXPECT_EQ(read16(screen + 0x1A0), 2);
    EXPECT_EQ(read16(screen + 0x1A2), 2);
    EXPECT_EQ(read16(screen + 0x1A4), 0x7777);
    // Steps two and three give 4 and 6. Landing on the target 6 is what clears the running bit.
    step_screen_fade();
    step_screen_fade();
    EXPECT_EQ(read16(screen + 0x1A0), 6);
    EXPECT_FALSE(running());
    // with all three bits the brightness fills +0x1A0, +0x1A2 and +0x1A4
    start(0);
    // Kind 0 starts at 32 and steps by 1, so its first step shows 33, although its target is 0: it
    // gets there by wrapping at 64.
    step_screen_fade();
    EXPECT_EQ(read16(screen + 0x1A4), 33);
}

// Adds fade lists and a way to watch fade objects at work. A fade keeps its own working colours
// and a palette list with one entry that points at them, and it shows its progress by queueing
// that list.
struct palette_fades : palettes {
    // A palette fade list: {length, {source, target, offset, groups, period}...}.
    struct fade { uint32_t source, target; uint16_t offset; uint8_t groups, period; };
    uint32_t fade_list(std::initializer_list<fade> fades)
    {
        const uint32_t at = next_data;
        // The length is in bytes here too, 12 for each fade, so two fades give 24.
        image.put32(at, 12 * static_cast<uint32_t>(fades.size()));
        uint32_t e = at + 4;
        for (const fade &f : fades) {
            image.put32(e, f.source);
            image.put32(e + 4, f.target);
            image.put16(e + 8, f.offset);
            // groups and period are single bytes at + 10 and + 11, unlike the halfword groups of a
            // palette list.
            image.put_bytes(e + 10, {f.groups, f.period});
            e += 12;
        }
        next_data = (e + 0xFF) & ~0xFFu;
        return at;
    }
    // The passes in which a fade object queued its colours, counted from 1.
    static std::vector<unsigned> steps_of(const uint8_t *fade, unsigned passes)
    {
        std::vector<unsigned> seen;
        // The fade queues the address of the list inside its own object with the list bit set, so
        // this value belongs to one fade and finds it among other entries.
        const uint32_t entry = (work_ram_address(fade) + pf::list) | 0x80000000u;
        for (unsigned pass = 1; pass <= passes; ++pass) {
            // Emptying the queue before each pass ties what is found to that pass, and keeps a
            // long run from filling the queue and losing entries.
            write32(screen + qu::count, 0);
            run_objects();
            for (uint32_t k = 0; k < read32(screen + qu::count); ++k)
                if (read32(screen + qu::entries + 4 * k) == entry)
                    seen.push_back(pass);
        }
        return seen;
    }
};

TEST_F(palette_fades, a_fade_prepares_its_16_colours_then_steps_each_component_towards_the_target)
{
    // red 10 towards 7, green 3 towards 5, blue unchanged
    const uint32_t source = colours(10 | 3 << 5 | 9 << 10, 0), target = colours(7 | 5 << 5 | 9 << 10, 0);
    // The arguments are groups, period, source, target and palette offset. With period 1 the fade
    // steps on every pass once it is prepared.
    uint8_t *o = start_palette_fade(1, 1, source, target, 0x60);
    // Handler 174 prepares the fade and 175 steps it. The list is already complete at this point:
    // one entry of 8 bytes that points at the object's own colours.
    EXPECT_EQ(read32(o + ol::handler), 174u);
    EXPECT_EQ(read32(o + pf::list), 8u);
    EXPECT_EQ(read32(o + pf::list + 4), work_ram_address(o) + pf::colours);
    EXPECT_EQ(read16(o + pf::list + 8), 0x60);
    EXPECT_EQ(read16(o + pf::list + 10), 1);
    // One colour is prepared in each pass, so after 15 passes one of the 16 is left and the
    // handler is still the preparing one.
    for (unsigned pass = 0; pass < 15; ++pass)
        run_objects();
    EXPECT_EQ(read32(o + ol::handler), 174u);
    EXPECT_EQ(read8(o + pf::to_prepare), 1);
    run_objects();  // the 16th colour, and the first step in the same pass
    EXPECT_EQ(read32(o + ol::handler), 175u);
    // Colours hold red in bits 0 to 4, green in 5 to 9 and blue in 10 to 14. The first step takes
    // red from 10 to 9 and green from 3 to 4. Offset 30 is the last colour, number 15.
    EXPECT_EQ(read16(o + pf::colours + 30), 9 | 4 << 5 | 9 << 10);
    // Three signed bytes a colour, source minus target, so colour 15 starts at 3 x 15 = 45. Each
    // step brings a difference one nearer to 0, and a component at 0 rests: green is done after
    // two steps, red after three.
    EXPECT_EQ(read8s(o + pf::differences + 45), 2);   // red: 3, one taken
    EXPECT_EQ(read8s(o + pf::differences + 46), -1);  // green: -2
    run_objects();
    run_objects();
    EXPECT_EQ(read16(o + pf::colours), 7 | 5 << 5 | 9 << 10);
    run_objects();  // the target reached: it stays there, still queued
    EXPECT_EQ(read16(o + pf::colours + 30), 7 | 5 << 5 | 9 << 10);
    EXPECT_EQ(read32(screen + qu::entries + 4 * (queued() - 1)), (work_ram_address(o) + pf::list) | 0x80000000u);
    // The queue was not emptied between passes, but each entry is the address of the same list, so
    // whichever is uploaded last shows the final colours.
    upload_queued_palettes();
    EXPECT_EQ(colour(0, 0x60), 7 | 5 << 5 | 9 << 10);
}

TEST_F(palette_fades, fades_started_together_step_at_staggered_passes)
{
    write8(screen + sl::palette_fades_started, 5);
    const uint32_t c = colours(31, 0);
    // first countdowns (5 mod 4) + 1 = 2, then 3 and 4
    uint8_t *a = start_palette_fade(1, 4, c, c, 0);
    uint8_t *b = start_palette_fade(1, 4, c, c, 0x20);
    uint8_t *d = start_palette_fade(1, 4, c, c, 0x40);
    // The start counter goes up by one with each fade: 5, 6 and 7 give the remainders 1, 2 and 3
    // by the period 4, plus 1. That spreads the work of fades started together over different
    // passes.
    EXPECT_EQ(read8(a + pf::countdown), 2);
    EXPECT_EQ(read8(b + pf::countdown), 3);
    EXPECT_EQ(read8(d + pf::countdown), 4);
    EXPECT_EQ(read8(screen + sl::palette_fades_started), 8);
    std::vector<unsigned> steps[3];
    const uint32_t entries[3] = {(work_ram_address(a) + pf::list) | 0x80000000u,
                                 (work_ram_address(b) + pf::list) | 0x80000000u,
                                 (work_ram_address(d) + pf::list) | 0x80000000u};
    for (unsigned pass = 1; pass <= 24; ++pass) {
        write32(screen + qu::count, 0);
        run_objects();
        for (uint32_t k = 0; k < queued(); ++k)
            for (unsigned f = 0; f < 3; ++f)
                if (queued_entry(k) == entries[f])
                    steps[f].push_back(pass);
    }
    // Pass 16 finishes the preparation and already counts down once, so a countdown of 2 gives the
    // first step at 17 and the next 4 passes later at 21. The one after that, 25, is beyond the 24
    // passes run.
    EXPECT_EQ(steps[0], (std::vector<unsigned>{17, 21}));
    EXPECT_EQ(steps[1], (std::vector<unsigned>{18, 22}));
    EXPECT_EQ(steps[2], (std::vector<unsigned>{19, 23}));
}

TEST_F(palette_fades, a_period_of_0_steps_every_256_passes)
{
    const uint32_t c = colours(31, 0);
    uint8_t *o = start_palette_fade(1, 0, c, c, 0);  // the counter at 0: first countdown 1
    // A period of 0 in the byte counter goes round through 255, which makes 256 passes between
    // steps. The run lasts 273 passes, one more than the second step at 272 needs.
    EXPECT_EQ(steps_of(o, 16 + 256 + 1), (std::vector<unsigned>{16, 16 + 256}));
}

TEST_F(palette_fades, a_list_starts_one_fade_an_entry_and_the_fade_back_swaps_its_ends)
{
    const uint32_t s = colours(1, 0), t = colours(2, 0);
    const uint32_t list = fade_list({{s, t, 0x20, 1, 3}, {t, s, 0x40, 1, 5}});
    start_palette_fades(list);
    // 0xFF marks a slot in use and 0 a free one, so two entries made exactly two objects, in slots
    // 0 and 1.
    EXPECT_EQ(slot_use(1), 0xFF);
    EXPECT_EQ(slot_use(2), 0);
    EXPECT_EQ(read32(slot(0) + pf::next_source), s);
    EXPECT_EQ(read32(slot(0) + pf::next_target), t);
    EXPECT_EQ(read8(slot(0) + pf::period), 3);
    EXPECT_EQ(read16(slot(1) + pf::list + 8), 0x40);
    // Reads the same list but takes each entry's target as source and its source as target. The
    // first two fades still hold their slots, so these go to slots 2 and 3.
    road_surface_fade_back(list);
    EXPECT_EQ(read32(slot(2) + pf::next_source), t);
    EXPECT_EQ(read32(slot(2) + pf::next_target), s);
    EXPECT_EQ(read32(slot(3) + pf::next_source), s);
}

TEST_F(palette_fades, a_screen_fade_of_an_even_kind_waiting_to_start_ends_the_fades)
{
    struct kind_case { uint8_t kind; bool running, ends; };
    // Kinds 0, 2, 4 and 0xFE end the fade while a screen fade is running. Kind 6 is even and does
    // not, so parity alone does not decide, and kind 2 does nothing with the running bit clear.
    const kind_case cases[] = {{0, true, true}, {2, true, true}, {4, true, true}, {1, true, false},
                               {6, true, false}, {2, false, false}, {0xFE, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int{c.kind});
        use_screen(0);
        const uint32_t colours_at = colours(5, 0);
        uint8_t *o = start_palette_fade(1, 1, colours_at, colours_at, 0);
        // Puts the fade straight into its stepping state, so that one direct call of
        // palette_fade_step on current_object reaches the check without 16 passes of preparation.
        write32(o + ol::handler, 175);
        write8(screen + sl::fade_kind, c.kind);
        write32(screen + sl::update_flags, c.running ? 1 : 0);
        current_object = o;
        palette_fade_step();
        // An object whose flags byte is 0 has ended.
        EXPECT_EQ(read8(o + ol::flags) == 0, c.ends);
    }
}

TEST_F(palette_fades, an_empty_background_list_clears_the_flag_and_starts_no_watcher)
{
    write8(screen + sl::background_fade_running, 0xFF);
    // The two zero halfwords form the 32-bit length 0. The flag has to be cleared right here,
    // because no watcher will be there to do it later.
    race_background_fade_palettes(put({0, 0}));
    EXPECT_EQ(read8(screen + sl::background_fade_running), 0);
    EXPECT_EQ(slot_use(0), 0);
}

TEST_F(palette_fades, the_watcher_lists_32_of_33_fades_and_all_33_start)
{
    const uint32_t c = colours(1, 0);
    std::vector<fade> many(33, fade{c, c, 0, 1, 1});
    const uint32_t list = next_data;
    image.put32(list, 12 * 33);
    // Entry k starts at list + 4 + 12k, so its source is at + 4, its target at + 8, and its groups
    // and period at + 14 from the list's start.
    for (uint32_t k = 0; k < 33; ++k) {
        image.put32(list + 4 + 12 * k, c);
        image.put32(list + 8 + 12 * k, c);
        image.put_bytes(list + 14 + 12 * k, {1, 1});
    }
    // The list takes 4 + 12 x 33 = 400 bytes, more than the usual step of 0x100.
    next_data += 0x400;
    // The starter takes slot 0 and is the current object during the call. The watcher therefore
    // gets slot 1 and remembers the starter, and the fades follow from slot 2.
    uint8_t *starter = start_object();
    current_object = starter;
    race_background_fade_palettes(list);
    uint8_t *watcher = slot(1);
    EXPECT_EQ(read32(watcher + ol::handler), 173u);
    EXPECT_EQ(read32(watcher + fw::starter), work_ram_address(starter));
    // The watcher has room for 32 fade addresses. The 33rd fade, in slot 34, is started but not
    // listed.
    EXPECT_EQ(read32(watcher + fw::fade_count), 32u);
    for (uint32_t k = 0; k < 32; ++k)
        ASSERT_EQ(read32(watcher + fw::fades + 4 * k), work_ram_address(slot(2 + k))) << k;
    EXPECT_EQ(slot_use(2 + 32), 0xFF);  // the 33rd fade runs too
    EXPECT_EQ(read32(slot(2) + ol::handler), 174u);  // the slot after the watcher is its own
}

TEST_F(palette_fades, the_watcher_ends_with_its_last_fade)
{
    const uint32_t c = colours(1, 0);
    const uint32_t list = fade_list({{c, c, 0, 1, 1}, {c, c, 0x20, 1, 1}});
    write8(screen + sl::background_fade_running, 0xFF);
    race_background_fade_palettes(list);
    uint8_t *watcher = slot(0);
    // Zeroing the flags ends a fade by hand. The watcher sits in slot 0 and its two fades in slots
    // 1 and 2.
    write8(slot(1) + ol::flags, 0);
    current_object = watcher;
    race_background_fade_watch_update();
    // An ended fade's address is replaced by 0 and the others keep their places. While one address
    // is left, the running flag stays at 255 and the watcher stays alive.
    EXPECT_EQ(read32(watcher + fw::fades), 0u);  // the ended one is crossed off
    EXPECT_EQ(read32(watcher + fw::fades + 4), work_ram_address(slot(2)));
    EXPECT_EQ(read8(screen + sl::background_fade_running), 0xFF);
    EXPECT_TRUE(read8(watcher + ol::flags) & ol::alive);
    write8(slot(2) + ol::flags, 0);
    // With the last fade gone, one update both clears the running flag and ends the watcher
    // itself.
    race_background_fade_watch_update();
    EXPECT_EQ(read8(screen + sl::background_fade_running), 0);
    EXPECT_EQ(read8(watcher + ol::flags), 0);
}

}  // namespace
