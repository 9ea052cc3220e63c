// The console's own objects: their numbers reach handler n through the runtime's hook on the
// current screen and object, every other number is the runtime's fault; console_attach; the
// search of a screen's slots by handler number.
#include <gtest/gtest.h>

#include "board/video_draw.h"
#include "console/console_host.h"
#include "console/ghosts.h"
#include "console/presentation.h"
#include "console/route_race.h"
#include "console/route_select.h"
#include "console/side_map.h"
#include "console_fixture.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;

// Handlers that only record what they saw stand in for the real ones, so a test can put a number
// in and read from one shared note which handler ran, on which screen and on which object. Some
// tests pass the number straight to console_code; others store it in an object's slot, call
// console_attach and let run_objects reach the handler through the hook. A note whose handler is
// still -1 means that no test handler ran. Lists that a test installs are taken out by the base
// fixture's TearDown, which installs null again.
struct call_note {
    int handler = -1;
    uint8_t *screen_then = nullptr;
    uint8_t *object_then = nullptr;
};
// Handlers take no arguments and return nothing, so this global is their one way to report. It
// outlives a test, which is why SetUp clears it.
call_note note;

// A handler is not told its number, so the number is built in as N. It reads screen and
// current_object when it is called and so shows what the caller had made current by then.
template <int N> void noting_handler()
{
    note.handler = N;
    note.screen_then = screen;
    note.object_then = current_object;
}

// The position in the table is the handler's number: row 5 answers to 0xFE0005 and notes 5.
constexpr console_handler test_handlers[console_object_count] = {
    noting_handler<0>, noting_handler<1>, noting_handler<2>, noting_handler<3>,
    noting_handler<4>, noting_handler<5>, noting_handler<6>, noting_handler<7>,
};
constexpr console_object_list test_list = {test_handlers, console_object_count};

// The base SetUp must run first: its forget() installs null, which would take the test list out
// again.
struct console_objects : console_fixture {
    void SetUp() override
    {
        console_fixture::SetUp();
        note = {};
        console_objects_install(&test_list);
    }
};

// console_code gets nothing but the number, so the screen and the object must reach the handler
// through the globals. Screen 2 and slot 7 are used because SetUp leaves screen 1 current.
TEST_F(console_objects, each_console_number_runs_its_handler_on_the_current_screen_and_object)
{
    use_screen(1);
    uint8_t *o = work_ram(slot_address(1, 7));
    current_object = o;
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        // Screen and object are the same in all eight passes, so without this a handler that noted
        // nothing could still match on the last pass's values.
        note = {};
        EXPECT_TRUE(console_code(console_object_base + static_cast<uint32_t>(n)));
        EXPECT_EQ(note.handler, n);
        EXPECT_EQ(note.screen_then, work_ram(screen_records[1]));
        EXPECT_EQ(note.object_then, o);
    }
}

TEST_F(console_objects, numbers_outside_the_eight_are_not_served)
{
    // The first two lie just past each end of the range, as the eight numbers run from 0xFE0000 to
    // 0xFE0007. The last has the base in its low 24 bits, so it is refused only if the top byte
    // counts too.
    for (uint32_t number : {0xFE0008u, 0xFDFFFFu, 245u, 0u, 0xFFFFFFFFu, 0x01FE0000u}) {
        SCOPED_TRACE(number);
        EXPECT_FALSE(console_code(number));
        EXPECT_EQ(note.handler, -1);
    }
}

TEST_F(console_objects, a_handler_not_built_answers_false)
{
    // Rows without an initializer are null, as row 1 is here. Number 0xFE0001 is in range but has
    // no handler, so it must answer false without a call, while its neighbour 0xFE0002 still runs.
    console_handler some[console_object_count] = {noting_handler<0>, nullptr, noting_handler<2>};
    const console_object_list partly = {some, console_object_count};
    console_objects_install(&partly);
    EXPECT_FALSE(console_code(0xFE0001));
    EXPECT_EQ(note.handler, -1);
    EXPECT_TRUE(console_code(0xFE0002));
    EXPECT_EQ(note.handler, 2);
}

TEST_F(console_objects, the_console_s_own_list_holds_eight_rows_and_its_unbuilt_ones_answer_false)
{
    // Null chooses the console's own list, in place of the test list that SetUp installed.
    console_objects_install(nullptr);
    EXPECT_EQ(&console_objects_in_use(), &console_own_objects);
    EXPECT_EQ(console_own_objects.count, 8u);
    for (uint32_t n = 0; n < console_object_count; ++n) {
        // Only null rows are called, since a filled one would run its real handler here.
        if (console_own_objects.handlers[n] == nullptr) {
            EXPECT_FALSE(console_code(console_object_base + n)) << n;
        }
    }
}

// Every console object is built: a route's start line (object 2) reaching an unbuilt row
// stopped the REVERSE race as its first start line came into reach.
TEST_F(console_objects, the_console_s_own_list_has_every_handler_the_routes_and_ghosts_start)
{
    // The order is part of the check: row n answers to 0xFE0000 + n, so swapping two handlers
    // would change what an object already holding such a number runs.
    const console_handler expected[console_object_count] = {
        presentation_logo_update, presentation_car_update, presentation_start_line_update, ghost_object_update,
        route_select_car_update,  side_map_update,         side_map_car_update,            side_map_sign_update,
    };
    for (uint32_t n = 0; n < console_object_count; ++n)
        EXPECT_EQ(console_own_objects.handlers[n], expected[n]) << n;
}

TEST_F(console_objects, attach_sets_the_runtime_hook_and_the_extra_palette)
{
    // Cleared first, so that the 1 below can only come from console_attach. The hook is null at
    // this point too, because forget() ran in SetUp.
    zeb_video_draw::video.extra_palette = 0;
    console_attach();
    EXPECT_EQ(call_code_elsewhere, &console_code);
    EXPECT_EQ(zeb_video_draw::video.extra_palette, 1);
}

TEST_F(console_objects, a_slot_with_a_console_number_runs_through_run_objects)
{
    // run_objects reaches console_code only through the hook set here. Attaching leaves the
    // installed list alone, so the test handler for row 5 is the one that runs.
    console_attach();
    uint8_t *o = start_object();
    write32(o + ol::handler, 0xFE0005);
    run_objects();
    EXPECT_EQ(note.handler, 5);
    EXPECT_EQ(note.object_then, o);
}

using console_objects_death = console_objects;

// The alias gives the death tests a suite name of their own with the same set-up. In the
// threadsafe style the child process starts the test again from its beginning, so the hook and the
// slot are set there as well. The message gives the number in decimal: 0xFE0008 is 16646152.
TEST_F(console_objects_death, a_slot_with_a_number_past_the_eight_stops_the_run)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    console_attach();
    uint8_t *o = start_object();
    write32(o + ol::handler, 0xFE0008);
    EXPECT_EXIT(run_objects(), testing::ExitedWithCode(3), "No function has number 16646152");
}

// An empty row ends as an unknown number does: console_code answers false and the runtime stops
// with exit code 3. 0xFE0004 is 16646148.
TEST_F(console_objects_death, a_slot_whose_handler_is_not_built_stops_the_run)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    console_handler some[console_object_count] = {noting_handler<0>};
    const console_object_list partly = {some, console_object_count};
    console_objects_install(&partly);
    console_attach();
    uint8_t *o = start_object();
    write32(o + ol::handler, 0xFE0004);
    EXPECT_EXIT(run_objects(), testing::ExitedWithCode(3), "No function has number 16646148");
}

// The field is read both while the world is projected and after that is undone, so a change that
// the second step merely reversed would show.
TEST_F(console_objects, a_console_number_survives_the_world_s_projection)
{
    uint8_t *o = start_object();
    write32(o + ol::handler, 0xFE0003);
    world_project();
    EXPECT_EQ(read32(o + ol::handler), 0xFE0003u);
    world_unproject();
    EXPECT_EQ(read32(o + ol::handler), 0xFE0003u);
}

// Slots are 0x100 bytes apart from 0x200400 on screen 1, so slots 3 and 10 are 0x200700 and
// 0x200E00. The second argument is the slot to go on after, 0 for a search from the start, so
// feeding each result back in walks the matches until 0 comes back.
TEST_F(console_objects, find_object_walks_the_live_slots_of_the_current_screen)
{
    for (unsigned i : {3u, 10u}) {
        uint8_t *o = work_ram(slot_address(0, i));
        write8(o + ol::flags, ol::alive);
        write32(o + ol::handler, 185);
    }
    // a dead slot and another handler in between, and the same handler on screen 2
    write32(work_ram(slot_address(0, 5)) + ol::handler, 185);
    uint8_t *other = work_ram(slot_address(0, 6));
    write8(other + ol::flags, ol::alive);
    write32(other + ol::handler, 186);
    uint8_t *far = work_ram(slot_address(1, 1));
    write8(far + ol::flags, ol::alive);
    write32(far + ol::handler, 185);

    EXPECT_EQ(console_find_object(185, 0), 0x200700u);
    EXPECT_EQ(console_find_object(185, 0x200700), 0x200E00u);
    EXPECT_EQ(console_find_object(185, 0x200E00), 0u);
    EXPECT_EQ(console_find_object(186, 0), 0x200A00u);
    // use_screen empties the object area of screen 2, so the slot filled above must be filled
    // again. Slot 1 there is 0x210400 + 0x100 = 0x210500.
    use_screen(1);
    write8(far + ol::flags, ol::alive);
    write32(far + ol::handler, 185);
    EXPECT_EQ(console_find_object(185, 0), 0x210500u);
}

TEST_F(console_objects, find_object_after_an_address_that_is_no_slot_finds_nothing)
{
    // Slot 20 is 0x200400 + 20 * 0x100 = 0x201800, above most of the addresses tried. A search
    // that merely went on from a bad address could find it, so the 0 shows that the address was
    // refused.
    uint8_t *o = work_ram(slot_address(0, 20));
    write8(o + ol::flags, ol::alive);
    write32(o + ol::handler, 185);
    // inside a slot, below the first, the record itself, the other screen's slot
    for (uint32_t after : {0x200701u, 0x200300u, 0x208000u, 0x210700u, 0x1FFF00u})
        EXPECT_EQ(console_find_object(185, after), 0u) << std::hex << after;
    // Slot 0 is a proper place to go on from although no live object is in it: only the address
    // has to be that of a slot.
    EXPECT_EQ(console_find_object(185, 0x200400), 0x201800u);
    EXPECT_EQ(console_find_object(185, 0x207F00), 0u);  // the last slot: none after it
}

}  // namespace
