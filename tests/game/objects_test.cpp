// The object system: slots, run lists, the order objects run in, and the screen's random
// numbers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine_fixture.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/fake_code.h"

namespace {
namespace al = object_area_layout;
namespace ol = object_layout;

// Handlers note the slot they ran for; some also do what a test asks of them.
std::string ran;
void (*also)(uint8_t *self);

void noting_handler()
{
    ran += std::to_string(read8(current_object + ol::slot_number)) + " ";
    if (also)
        also(current_object);
}

constexpr uint32_t noting = 1;

struct objects : engine_fixture {
    void SetUp() override
    {
        engine_fixture::SetUp();
        fake_code::set(noting, noting_handler);
        ran.clear();
        also = nullptr;
    }

    static uint8_t *start(uint32_t handler = noting)
    {
        uint8_t *o = start_object();
        write32(o + ol::handler, handler);
        return o;
    }
    static uint8_t *spare() { return object_area() + al::spare_slot; }
    static uint16_t list_count(uint32_t offset) { return read16(object_area() + offset); }
};

TEST_F(objects, a_started_object_is_a_cleared_listed_live_slot)
{
    std::memset(slot(0), 0x5A, al::slot_size);  // what an earlier object left there
    uint8_t *o = start_object();
    ASSERT_EQ(o, slot(0));
    EXPECT_EQ(slot_use(0), 0xFF);
    EXPECT_EQ(read8(o + ol::flags), ol::alive);
    EXPECT_EQ(read8(o + ol::slot_number), 0);
    for (uint32_t k = 0x09; k < al::slot_size; ++k)
        ASSERT_EQ(o[k], 0) << k;
    // listed in the current list (at +0x200 after clear_objects) by the low half of its address
    EXPECT_EQ(list_count(al::run_lists), 1);
    EXPECT_EQ(read16(object_area() + al::run_lists + 2), 0x0400);
    EXPECT_EQ(start_object(), slot(1));
    EXPECT_EQ(read16(object_area() + al::run_lists + 4), 0x0500);
}

TEST_F(objects, objects_run_in_start_order_and_one_started_in_the_pass_runs_in_it)
{
    start();
    start();
    also = [](uint8_t *self) {
        if (self == slot(0))
            start();  // slot 2, listed after slot 1
    };
    run_objects();
    EXPECT_EQ(ran, "0 1 2 ");
    ran.clear();
    also = nullptr;
    run_objects();
    EXPECT_EQ(ran, "0 1 2 ");
}

TEST_F(objects, the_lists_trade_places_after_every_pass)
{
    const uint32_t area = work_ram_address(object_area());
    start();
    start();
    run_objects();
    EXPECT_EQ(read32(object_area() + al::current_list), area + 0x300);
    EXPECT_EQ(read32(object_area() + al::next_list), area + 0x200);
    EXPECT_EQ(read32(object_area() + al::current_first), area + 0x302);
    EXPECT_EQ(read32(object_area() + al::current_end), area + 0x306);
    EXPECT_EQ(list_count(0x300), 2);
    // the walked list is cleared, terminator and all
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(read8(object_area() + 0x200 + k), 0) << k;
    run_objects();
    EXPECT_EQ(read32(object_area() + al::current_list), area + 0x200);
    EXPECT_EQ(read32(object_area() + al::current_first), area + 0x202);
    EXPECT_EQ(list_count(0x200), 2);
}

TEST_F(objects, an_object_that_ends_itself_is_freed_on_the_next_pass)
{
    start();
    start();
    also = [](uint8_t *self) {
        if (self == slot(0))
            write8(self + ol::flags, 0);
    };
    run_objects();
    EXPECT_EQ(ran, "0 1 ");
    EXPECT_EQ(slot_use(0), 0xFF);  // still listed for one more pass
    ran.clear();
    run_objects();
    EXPECT_EQ(ran, "1 ");
    EXPECT_EQ(slot_use(0), 0);
    EXPECT_EQ(list_count(0x200), 1);
}

TEST_F(objects, a_slot_found_dead_is_reused_by_a_later_start_in_the_same_pass)
{
    start();
    start();
    write8(slot(0) + ol::flags, 0);  // ended in an earlier pass
    also = [](uint8_t *self) {
        if (self == slot(1) && read8(self + 0x80) == 0) {
            write8(self + 0x80, 1);
            start();
        }
    };
    run_objects();
    // freed when the walk met it, then started again by slot 1: it runs after slot 1
    EXPECT_EQ(ran, "1 0 ");
    EXPECT_EQ(slot_use(0), 0xFF);
    EXPECT_EQ(list_count(0x300), 2);
}

TEST_F(objects, the_125th_object_gets_the_spare_slot_and_never_runs)
{
    for (unsigned i = 0; i < al::slot_count; ++i)
        ASSERT_EQ(start(), slot(i));
    std::memset(spare() + 0x20, 0x77, 16);
    uint8_t *extra = start_object();
    EXPECT_EQ(extra, spare());
    EXPECT_EQ(read8(spare() + 0x20), 0x77);  // handed out as it is
    write32(extra + ol::handler, noting);
    write8(extra + ol::slot_number, 200);
    run_objects();
    EXPECT_EQ(ran.find("200"), std::string::npos);
    EXPECT_EQ(list_count(0x300), al::slot_count);
}

TEST_F(objects, a_start_that_would_make_a_127th_entry_gets_the_spare_slot)
{
    for (unsigned i = 0; i < al::slot_count; ++i)
        start();
    for (unsigned i = 0; i < 3; ++i)
        write8(slot(i) + ol::flags, 0);  // three found dead in this pass, listed still
    static uint8_t *third;
    also = [](uint8_t *self) {
        if (self != slot(3))
            return;
        start();  // the 125th and 126th entries of the list
        start();
        third = start_object();
    };
    run_objects();
    EXPECT_EQ(third, spare());
    EXPECT_EQ(slot_use(2), 0);  // left free
    // the two that fit ran at the end of the pass; the walk ended at the list's terminator
    std::string expected;
    for (unsigned i = 3; i < al::slot_count; ++i)
        expected += std::to_string(i) + " ";
    EXPECT_EQ(ran, expected + "0 1 ");
    EXPECT_EQ(list_count(0x300), 123);
    EXPECT_EQ(read16(object_area() + 0x300 + 2 * 124), 0);
}

TEST_F(objects, clear_objects_frees_every_slot_without_clearing_it)
{
    start();
    start();
    run_objects();
    write32(screen + screen_layout::palette_queue, 0x00050007);
    write8(slot(1) + 0x40, 0x99);
    clear_objects();
    const uint32_t area = work_ram_address(object_area());
    EXPECT_EQ(slot_use(0), 0);
    EXPECT_EQ(slot_use(1), 0);
    EXPECT_EQ(read32(object_area() + al::current_list), area + 0x200);
    EXPECT_EQ(read32(object_area() + al::current_first), area + 0x202);
    EXPECT_EQ(read32(object_area() + al::next_list), area + 0x300);
    EXPECT_EQ(read32(object_area() + al::current_end), area + 0x202);
    EXPECT_EQ(list_count(0x300), 0);
    EXPECT_EQ(read16(object_area() + 0x302), 0);
    EXPECT_EQ(read32(screen + screen_layout::palette_queue), 0x00050000u);  // the low halfword only
    EXPECT_EQ(read8(slot(1) + 0x40), 0x99);
    ran.clear();
    run_objects();
    EXPECT_EQ(ran, "");
}

TEST_F(objects, an_object_list_starts_one_object_per_number_with_its_index)
{
    image.put_words(0x130000, {3, noting, 5, 6});
    uint8_t *first = start_object_list(0x130000);
    EXPECT_EQ(first, slot(0));
    for (unsigned i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read8(slot(i) + ol::list_index), i);
    }
    EXPECT_EQ(read32(slot(0) + ol::handler), noting);
    EXPECT_EQ(read32(slot(2) + ol::handler), 6u);
    // a count below 1 starts one all the same
    image.put_words(0x130100, {0, 7});
    EXPECT_EQ(start_object_list(0x130100), slot(3));
    EXPECT_EQ(read32(slot(3) + ol::handler), 7u);
    EXPECT_EQ(slot_use(4), 0);
}

TEST_F(objects, each_screen_has_its_own_objects)
{
    start();
    use_screen(1);
    EXPECT_EQ(start(), game + 0x10400);
    EXPECT_EQ(read16(game + 0x10202), 0x0400);  // the low half, in screen 2's page
    run_objects();
    EXPECT_EQ(ran, "0 ");
    EXPECT_EQ(current_object, game + 0x10400);
}

struct random_case {
    uint32_t seed, value, next_seed;
};
// b = seed x 41, lo = (b + (b >> 16)) & 0xFFFF, next = ((seed x 0x290000) | lo) turned by 16,
// value = the seed's high half and lo; a seed whose low half is 0 is first mixed with
// 0x2A6D365B.
constexpr random_case random_cases[] = {
    {0x00000000, 0x2A6D8010, 0x8010B493},  // b = 0xCB7DB493: 0xB493 + 0xCB7D = 0x18010
    {0x8010B493, 0x80106E37, 0x6E37EB8B},  // b = 0x82ACEB8B
    {0x12340001, 0x1234EA7D, 0xEA7D0029},  // b = 0xEA540029: no mixing
};

TEST_F(objects, random_numbers_follow_the_screens_seed)
{
    for (const auto &c : random_cases) {
        SCOPED_TRACE(c.seed);
        write32(screen + screen_layout::random_seed, c.seed);
        EXPECT_EQ(random_number(), c.value);
        EXPECT_EQ(read32(screen + screen_layout::random_seed), c.next_seed);
    }
    // the other screen's seed is its own
    EXPECT_EQ(read32(work_ram(screen_records[1]) + screen_layout::random_seed), 0u);
}

}  // namespace
