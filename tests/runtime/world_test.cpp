/*
 * Checks how the fixed variables and the handler words pass between the world record and the work
 * RAM image. Tests put values on one side through small helpers, call world_project or
 * world_unproject, and read the other side. The field table drives the loops, so a variable is
 * reached both by its board address and by its offset in the record. The fixture clears the image,
 * the record and the span depth before each test, because all three outlive a test, and installs a
 * fake function list whose numbers and code addresses the handler tests rely on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/fake_code.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {

uint32_t ram(uint32_t address, unsigned width)
{
    const uint8_t *p = work_ram(address);
    return width == 1 ? read8(p) : width == 2 ? read16(p) : read32(p);
}

// A value of the field's width that differs from field to field.
uint32_t pattern(const world_field &f)
{
    // The OR keeps every byte nonzero, so a field left at the zero of a cleared record or image
    // can't pass for a written one.
    const uint32_t v = (f.address * 0x9E3779B1u) | 0x01010101u;
    // Width 4 is a case of its own because a shift by 32 is undefined. For the byte at 0x20E030
    // the mask is 0xFF and the value 0x31.
    return f.width == 4 ? v : v & ((1u << (8 * f.width)) - 1);
}

uint32_t field(const world_field &f)
{
    // Goes by the table's offset, not by the member's name, so a wrong offset shows only where a
    // test also names the member.
    const uint8_t *p = reinterpret_cast<const uint8_t *>(world) + f.offset;
    return f.width == 1 ? read8(p) : f.width == 2 ? read16(p) : read32(p);
}

void set_field(const world_field &f, uint32_t v)
{
    uint8_t *p = reinterpret_cast<uint8_t *>(world) + f.offset;
    if (f.width == 1)
        write8(p, v);
    else if (f.width == 2)
        write16(p, v);
    else
        write32(p, v);
}

uint32_t slot_handler(unsigned screen, unsigned k)
{
    // Slots run from 0 to 123 on a screen; a k of 124 gives the first word past them, which one
    // test uses on purpose.
    return world_slot_handlers[screen] + world_slot_size * k;
}

struct world_fixture : ::testing::Test {
    void SetUp() override
    {
        fake_code::install();
        std::memset(game, 0, work_ram_size);
        world_clear();
        world_ram_depth = 0;
    }
    void TearDown() override
    {
        // A test that stops inside a span would leave the depth above 0, and a world_ram_begin in
        // a later test without this fixture would then project nothing.
        world_ram_depth = 0;
        game_code_install(nullptr);
    }
};

TEST_F(world_fixture, the_field_table_covers_the_fixed_variables)
{
    ASSERT_EQ(world_field_count, 116u);
    EXPECT_EQ(world_fields[0].address, 0x20E004u);
    EXPECT_EQ(world_fields[0].width, 4);
    EXPECT_EQ(world_fields[world_field_count - 1].address, 0x20E754u);
    EXPECT_EQ(world_fields[world_field_count - 1].width, 1);
    // Indexed by the width itself, so 0 and 3 stay unused; the counts checked below add up to the
    // 116 fields: 3 + 23 + 90.
    unsigned widths[5] = {};
    for (const world_field &f : world_fields)
        ++widths[f.width];
    EXPECT_EQ(widths[4], 3u);   // 0x20E004, 0x20E060, 0x20E704
    EXPECT_EQ(widths[2], 23u);  // 0x20E00A, 0x20E020, 0x20E038/3A, 0x20E046/48, 0x20E3F0, 16 queue entries
    EXPECT_EQ(widths[1], 90u);
}

TEST_F(world_fixture, projection_writes_every_field_little_endian_at_its_address)
{
    for (const world_field &f : world_fields)
        set_field(f, pattern(f));
    // The pattern in the code variable at 0x20E704 is at least 0x01010101, so it is taken for no
    // function number and must go out unchanged.
    world_project();
    for (const world_field &f : world_fields) {
        SCOPED_TRACE(f.address);
        EXPECT_EQ(ram(f.address, f.width), pattern(f));
    }
    world->v20E004 = 0x11223344;
    world_project();
    EXPECT_EQ(read8(work_ram(0x20E004)), 0x44);
    EXPECT_EQ(read8(work_ram(0x20E007)), 0x11);
}

TEST_F(world_fixture, unprojection_reads_every_field_back)
{
    for (const world_field &f : world_fields) {
        uint8_t *p = work_ram(f.address);
        const uint32_t v = pattern(f);
        f.width == 1 ? write8(p, v) : f.width == 2 ? write16(p, v) : write32(p, v);
    }
    world_unproject();
    for (const world_field &f : world_fields) {
        SCOPED_TRACE(f.address);
        EXPECT_EQ(field(f), pattern(f));
    }
    // Entry 81 is the word at 0x20E3F0. The loop reads through the table's offsets alone; naming
    // the member ties one of them to its real place.
    EXPECT_EQ(world->v20E3F0, pattern(world_fields[81]));
}

TEST_F(world_fixture, bytes_between_the_variables_stay_in_work_ram)
{
    // The token cell, the frame flag and the machines byte are not world variables.
    write32(work_ram(0x20E000), 0xFF000005);
    write8(work_ram(0x20E023), 0xFF);
    write8(work_ram(0x20E040), 3);
    write8(work_ram(0x20E755), 0x77);
    // All bits set in every field make a store that is too wide show up in the neighbouring bytes.
    for (const world_field &f : world_fields)
        set_field(f, 0xFFFFFFFF);
    world_project();
    EXPECT_EQ(read32(work_ram(0x20E000)), 0xFF000005u);
    EXPECT_EQ(read8(work_ram(0x20E023)), 0xFF);
    EXPECT_EQ(read8(work_ram(0x20E040)), 3);
    EXPECT_EQ(read8(work_ram(0x20E755)), 0x77);
    EXPECT_EQ(read16(work_ram(0x20E008)), 0);  // gap after 0x20E004's word
    EXPECT_EQ(read8(work_ram(0x20E00F)), 0);   // after the byte at 0x20E00E
}

TEST_F(world_fixture, handler_words_hold_code_addresses_only_while_projected)
{
    struct handler_case { uint32_t number, projected; };
    const handler_case cases[] = {
        {7, fake_code::address_of(7)},
        {1, fake_code::address_of(1)},
        {8, fake_code::address_of(8)},
        {0, 0},                    // an empty slot
        {0xFE0002, 0xFE0002},      // a console handler
        {9, 9},                    // no such game function in the list in use
        {0x1234, 0x1234},          // a code address stored while projected: its number after
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.number);
        const uint32_t words[] = {world_object_areas[0], world_object_areas[1], slot_handler(0, 0),
                                  slot_handler(0, 123), slot_handler(1, 0), slot_handler(1, 61),
                                  slot_handler(1, 123)};
        for (uint32_t w : words)
            write32(work_ram(w), c.number);
        world_project();
        for (uint32_t w : words)
            EXPECT_EQ(read32(work_ram(w)), c.projected) << std::hex << w;
        world_unproject();
        // 0x1234 is no function number, so it goes out as it is, but on the way back it is the
        // code address of function 3 and comes in as 3.
        for (uint32_t w : words)
            EXPECT_EQ(read32(work_ram(w)), c.number == 0x1234 ? 3u : c.number) << std::hex << w;
    }
}

TEST_F(world_fixture, only_the_handler_words_are_translated)
{
    // A number just beside a handler word, and one in a slot's other words, stay as they are.
    write32(work_ram(0x200400), 7);
    write32(work_ram(0x200408), 7);
    write32(work_ram(0x200100), 7);
    write32(work_ram(slot_handler(0, 124)), 7);  // past the last slot
    world_project();
    EXPECT_EQ(read32(work_ram(0x200400)), 7u);
    EXPECT_EQ(read32(work_ram(0x200408)), 7u);
    EXPECT_EQ(read32(work_ram(0x200100)), 7u);
    EXPECT_EQ(read32(work_ram(slot_handler(0, 124))), 7u);
}

TEST_F(world_fixture, the_code_variable_is_translated_both_ways)
{
    world->v20E704 = 3;
    world_project();
    EXPECT_EQ(read32(work_ram(0x20E704)), 0x001234u);
    world_unproject();
    EXPECT_EQ(world->v20E704, 3u);

    world->v20E704 = 0xFE0001;  // carried unchanged
    world_project();
    EXPECT_EQ(read32(work_ram(0x20E704)), 0xFE0001u);

    // The game stored a code address there while the variables were in work RAM.
    write32(work_ram(0x20E704), 0x005000);
    // 0x5000 is where the fake list puts function 7, so unprojection turns the address into 7.
    world_unproject();
    EXPECT_EQ(world->v20E704, 7u);
}

TEST_F(world_fixture, a_cycle_without_changes_leaves_both_sides_unchanged)
{
    for (const world_field &f : world_fields)
        set_field(f, pattern(f));
    world->v20E704 = 4;
    write32(work_ram(slot_handler(1, 5)), 2);
    write32(work_ram(slot_handler(0, 9)), 0xFE0002);
    world_record before;
    // memcpy takes over any padding bytes too, which memcmp compares as well; a plain assignment
    // need not copy them.
    std::memcpy(&before, world, sizeof before);
    world_project();
    world_unproject();
    EXPECT_EQ(std::memcmp(&before, world, sizeof before), 0);
    EXPECT_EQ(read32(work_ram(slot_handler(1, 5))), 2u);
    EXPECT_EQ(read32(work_ram(slot_handler(0, 9))), 0xFE0002u);
}

TEST_F(world_fixture, nested_spans_project_once_and_unproject_once)
{
    world->v20E030 = 5;
    world_ram_begin();
    EXPECT_EQ(world_ram_depth, 1u);
    EXPECT_EQ(read8(work_ram(0x20E030)), 5);
    // Written through the record inside a span: not in work RAM until the next projection.
    world->v20E030 = 6;
    // The depth goes from 1 to 2, and only the step from 0 projects; a second projection would
    // overwrite what the span has written to work RAM.
    world_ram_begin();
    EXPECT_EQ(read8(work_ram(0x20E030)), 5);
    write8(work_ram(0x20E031), 9);
    world_ram_end();
    EXPECT_EQ(world->v20E031, 0);  // the inner end only counts
    EXPECT_EQ(world_ram_depth, 1u);
    world_ram_end();
    EXPECT_EQ(world_ram_depth, 0u);
    EXPECT_EQ(world->v20E031, 9);
    EXPECT_EQ(world->v20E030, 5);  // the span's work RAM image wins
}

TEST_F(world_fixture, clear_zeroes_every_field)
{
    for (const world_field &f : world_fields)
        set_field(f, pattern(f));
    world_clear();
    for (const world_field &f : world_fields)
        EXPECT_EQ(field(f), 0u) << std::hex << f.address;
}

TEST_F(world_fixture, variables_are_found_by_exact_address)
{
    EXPECT_EQ(world_variable(0x20E030), reinterpret_cast<uint8_t *>(&world->v20E030));
    EXPECT_EQ(world_variable(0x20E030 + 3), reinterpret_cast<uint8_t *>(&world->v20E033));
    EXPECT_EQ(world_variable(0x20E734 + 2 * 15), reinterpret_cast<uint8_t *>(&world->v20E752));
    EXPECT_EQ(world_variable(0x20E023), nullptr);  // the frame flag lives in work RAM
    EXPECT_EQ(world_variable(0x20E005), nullptr);  // inside a word, not its start
    EXPECT_EQ(world_variable(0x20E000), nullptr);
    EXPECT_EQ(world_variable(0x20E755), nullptr);
    // The pointer leads into the record itself, so a write through it changes the member.
    write16(world_variable(0x20E3F0), 0xABCD);
    EXPECT_EQ(world->v20E3F0, 0xABCD);
}

} // namespace
