// The road object stream: commands run once the builder has reached their position, objects
// start with their handler's function number, stage ends and forks switch streams.
//
// The streamed handlers are code addresses: the tests stream the addresses of fake_code's small
// code list (functions 1-8) and one address that list does not have. The command jump table
// holds made-up command numbers 0-5 whose values are the four actions' and one of no action.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "game/engine/objects.h"
#include "game/road/road_object_stream.h"
#include "scenery_fixture.h"

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace rd = road_object_stream_layout;

constexpr uint32_t streams = 0x158800;         // road_object_streams
constexpr uint32_t command_jumps = 0x158900;   // road_object_stream_command_jumps
enum : uint16_t { start = 0, stage_end = 1, fork = 2, end = 3, nothing = 4, start_too = 5 };
constexpr uint32_t no_function = 0x00ABCD;     // no function of the code list is there

struct road_object_stream_test : scenery_fixture {
    uint8_t *reader = nullptr;
    void SetUp() override
    {
        scenery_fixture::SetUp();
        image.bind("road_object_streams", streams);
        image.bind("road_object_stream_command_jumps", command_jumps);
        image.put_words(command_jumps, {0x12758, 0x12777, 0x12786, 0x1279C, 0x12760, 0x12758});
        reader = start_object();
        write32(reader + ol::handler, 1);
        count(-1);
    }
    // Commands from an address on.
    struct writer {
        program_image &image;
        uint32_t at;
        writer &object(int16_t position, uint32_t handler, uint32_t parameter, uint16_t command = start)
        {
            image.put_halfwords(at, {position, command});
            image.put_words(at + 4, {handler, parameter});
            at += 12;
            return *this;
        }
        writer &word(int16_t position, uint16_t command)
        {
            image.put_halfwords(at, {position, command});
            at += 4;
            return *this;
        }
        // a last command no count reaches, as a stream that goes on would have
        writer &close() { return word(0x7FFF, end); }
        writer &branches(uint32_t first, uint32_t second)
        {
            image.put_words(at, {first, second});
            at += 8;
            return *this;
        }
    };
    writer stream(uint32_t stage, uint32_t at)
    {
        image.put32(streams + 4 * stage, at);
        return {image, at};
    }
    static void count(int16_t segments) { write16(player_car + pc::stage_segment_index, static_cast<uint16_t>(segments)); }
    static void stage(uint8_t building, uint8_t next)
    {
        write8(screen + 0xA3, building);
        write8(screen + 0xA1, next);
    }
    void step()
    {
        current_object = reader;
        original_road_object_stream_read();
    }
    // The objects started by the reader: {handler, road position, parameter}.
    std::vector<std::array<uint32_t, 3>> objects() const
    {
        std::vector<std::array<uint32_t, 3>> s;
        const uint8_t *list = work_ram(read32(object_area()));
        for (uint32_t i = 0; i < read16(list); ++i) {
            const uint8_t *o = work_ram(0x200000 | read16(list + 2 + 2 * i));
            if (o != reader)
                s.push_back({read32(o + ol::handler), read16(o + 0x1C), read32(o + 0x18)});
        }
        return s;
    }
};

TEST_F(road_object_stream_test, a_command_at_position_0_waits_for_the_stages_first_segment)
{
    stage(4, 5);
    stream(4, 0x160000).object(0, fake_code::address_of(3), 0xAAAA).object(2, fake_code::address_of(4), 0xBBBB).close();
    step();   // the set-up: the stage's stream, nothing read
    EXPECT_EQ(read8(reader + rd::state), road_object_stream_reading);
    EXPECT_EQ(read32(reader + rd::next), 0x160000u);
    step();
    EXPECT_TRUE(objects().empty());   // the count is -1 until the first segment is built
    count(0);
    step();
    EXPECT_EQ(objects(), (std::vector<std::array<uint32_t, 3>>{{3, 0, 0xAAAA}}));
    count(1);
    step();
    EXPECT_EQ(objects().size(), 1u);
    count(5);
    step();
    EXPECT_EQ(objects().size(), 2u);
    EXPECT_EQ(objects()[1], (std::array<uint32_t, 3>{4, 2, 0xBBBB}));
    EXPECT_EQ(read32(reader + rd::next), 0x160018u);
}

TEST_F(road_object_stream_test, commands_at_one_position_run_in_stream_order_and_others_are_passed_over)
{
    stage(4, 5);
    stream(4, 0x160000)
        .object(3, fake_code::address_of(5), 1)
        .word(3, nothing)
        .object(3, no_function, 2)
        .object(3, fake_code::address_of(6), 3, start_too)
        .object(4, fake_code::address_of(7), 4)
        .close();
    step();
    count(3);
    step();
    // an address that is no function gives the function number 0
    EXPECT_EQ(objects(), (std::vector<std::array<uint32_t, 3>>{{5, 3, 1}, {0, 3, 2}, {6, 3, 3}}));
    EXPECT_EQ(read32(reader + rd::next), 0x160000u + 12 + 4 + 12 + 12);
}

TEST_F(road_object_stream_test, after_a_stage_end_the_next_stage_counts_from_its_own_start)
{
    stage(4, 5);
    stream(4, 0x160000).object(0, fake_code::address_of(2), 1).word(10, stage_end);
    stream(5, 0x160100).object(0, fake_code::address_of(3), 2).object(6, fake_code::address_of(4), 3).close();
    write16(player_car + pc::segments_built, 200);
    step();
    count(12);
    step();
    EXPECT_EQ(read8(reader + rd::state), road_object_stream_after_stage_end);
    EXPECT_EQ(read8(reader + rd::noted_stage), 5u);
    count(-1);   // the builder at the stage end
    step();
    stage(4, 9);
    step();
    EXPECT_EQ(read8(reader + rd::state), road_object_stream_after_stage_end);
    stage(5, 9);   // the next stage is being built
    write16(player_car + pc::segments_built, 300);
    count(0);
    step();
    EXPECT_EQ(read16(reader + rd::base), 300u);
    EXPECT_EQ(objects(), (std::vector<std::array<uint32_t, 3>>{{2, 0, 1}, {3, 300, 2}}));
    write16(player_car + pc::segments_built, 306);
    count(6);
    step();
    EXPECT_EQ(objects().back(), (std::array<uint32_t, 3>{4, 306, 3}));
}

TEST_F(road_object_stream_test, after_a_fork_the_branchs_stream_goes_on_from_the_same_base)
{
    stage(4, 4);   // the next stage is the current one until the fork's branch is decided
    writer w = stream(4, 0x160000);
    w.word(8, fork).branches(0x160100, 0x160200);
    writer{image, 0x160100}.object(9, fake_code::address_of(2), 1).close();
    writer{image, 0x160200}.object(9, fake_code::address_of(3), 2).close();
    step();
    count(8);
    step();
    EXPECT_EQ(read8(reader + rd::state), road_object_stream_after_fork);
    EXPECT_EQ(read8(reader + rd::noted_stage), 4u);
    count(9);
    step();
    EXPECT_TRUE(objects().empty());   // the branch is not decided yet
    write8(player_car + pc::branch_taken, 1);
    stage(4, 12);
    step();
    EXPECT_EQ(read8(reader + rd::state), road_object_stream_reading);
    EXPECT_EQ(objects(), (std::vector<std::array<uint32_t, 3>>{{3, 9, 2}}));
}

TEST_F(road_object_stream_test, the_end_command_ends_the_reader)
{
    stage(0, 0);
    stream(0, 0x160000).word(0, end).object(0, fake_code::address_of(2), 1);
    write8(reader + 1, 0x55);
    step();
    count(0);
    step();
    EXPECT_EQ(read16(reader + ol::flags), 0u);
    EXPECT_TRUE(objects().empty());
}

TEST_F(road_object_stream_test, the_arcade_programs_handler_106_is_the_games_own)
{
    stage(0, 0);
    stream(0, 0x160000).object(0, fake_code::address_of(2), 1).close();
    current_object = reader;
    road_object_stream_read();
    count(0);
    current_object = reader;
    road_object_stream_read();
    EXPECT_EQ(objects().size(), 1u);
}

TEST_F(road_object_stream_test, an_object_of_no_function_stops_the_arcade_program_when_it_runs)
{
    stage(0, 0);
    stream(0, 0x160000).object(0, no_function, 1).close();
    step();
    count(0);
    step();
    ASSERT_EQ(objects().size(), 1u);
    EXPECT_EXIT(run_objects(), ::testing::ExitedWithCode(3), "No function has number 0 ");
}

}  // namespace
