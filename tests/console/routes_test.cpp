// The REVERSE and FULL builders on the synthetic route tree (routes_fixture.h): the built
// bytes against tables worked by hand from the tree, the served part of the buffer, each
// part built once, a full buffer, and a jump cycle.
#include "routes_fixture.h"

#include <gtest/gtest.h>

namespace {

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> b;
    for (const auto &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
std::vector<uint8_t> fork_bytes(uint32_t position, uint32_t s0, uint32_t s1)
{
    std::vector<uint8_t> b;
    le16(b, position);
    le16(b, 3);
    le32(b, s0);
    le32(b, s1);
    return b;
}
// A stage's copied course: road start (0, n) and the 10-segment piece.
std::vector<uint8_t> stage_copy(uint8_t n) { return {0xFC, 0xFF, 0x00, n, 0x0A, 0x00, 1, 2, 3, 4}; }
std::vector<uint8_t> stage_end(uint8_t p0, uint8_t p1, uint32_t s0, uint32_t s1)
{
    std::vector<uint8_t> b = {0xFE, 0xFF, p0, p1};
    le32(b, s0);
    le32(b, s1);
    return b;
}
// branch_road of branch b of stage n, ending in a jump to target.
std::vector<uint8_t> branch_copy(uint8_t n, uint8_t b, uint32_t target)
{
    std::vector<uint8_t> r = {static_cast<uint8_t>(5 + n), 0, 0, 0, 2, b, 0xFB, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF};
    le32(r, target);
    return r;
}

TEST_F(routes_fixture, the_shared_streams_are_stage_1s_fork_branches_128_segments_on_and_the_hooks_serve_them)
{
    build_shared();
    EXPECT_EQ(data_elsewhere, &route_data);
    EXPECT_EQ(address_elsewhere, &route_address);
    EXPECT_EQ(routes.shared_streams[0], 0x900000u);
    EXPECT_EQ(routes.shared_streams[1], 0x900010u);
    ASSERT_EQ(routes.length, 20u);
    std::vector<uint8_t> tail;
    le16(tail, 148);
    le16(tail, 1);
    le16(tail, 158);
    le16(tail, 2);
    EXPECT_EQ(built(0x900000, 20), cat({start_bytes(138, handler(3), 0x77), tail}));
}

TEST_F(routes_fixture, the_served_part_is_the_written_length_and_nothing_around_it)
{
    build_shared();
    EXPECT_EQ(route_data(0x8FFFFF), nullptr);
    EXPECT_EQ(route_data(0x900000), routes.buffer);
    EXPECT_EQ(route_data(0x900000 + 19), routes.buffer + 19);
    EXPECT_EQ(route_data(0x900000 + 20), nullptr);
    EXPECT_EQ(route_address(routes.buffer), 0x900000u);
    EXPECT_EQ(route_address(routes.buffer + 19), 0x900013u);
    EXPECT_EQ(route_address(routes.buffer + 20), 0u);
    const uint8_t elsewhere = 0;
    EXPECT_EQ(route_address(&elsewhere), 0u);
    EXPECT_EQ(route_address(&routes.length), 0u);
}

TEST_F(routes_fixture, reverse_courses_end_stage_0_on_the_goal_and_fork_each_stage_to_its_predecessors)
{
    console_reverse_start(0);
    // predecessors: 1 <- 0, 2 <- 0, 3 <- 1 then 2, 21 <- 1, 22 <- 3 twice; the rest none
    for (uint32_t s = 0; s < 31; s++) {
        SCOPED_TRACE(s);
        const uint8_t want[31][2] = {{0, 0}, {0, 0}, {0, 0}, {1, 2}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                                     {},     {},     {},     {},     {}, {1, 1}, {3, 3}};
        EXPECT_EQ(routes.predecessors[s][0], want[s][0]);
        EXPECT_EQ(routes.predecessors[s][1], want[s][1]);
    }
    EXPECT_EQ(routes.reverse_courses[0], 0x900014u);
    EXPECT_EQ(built(0x900014, 20),
              cat({stage_copy(0), {0xFA, 0xFF, 0x00, 0x40, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00}}));

    // stage s's copy at 0x900028 + 22 (s - 1), its room 10 on; its branch roads from 0x9002BC,
    // 36 bytes a stage, all of them stage 1's
    for (uint32_t s = 1; s < 31; s++)
        EXPECT_EQ(routes.reverse_courses[s], 0x900028u + 22 * (s - 1)) << s;
    EXPECT_EQ(built(0x900054, 22), cat({stage_copy(3), stage_end(1, 2, 0x900304, 0x900316)}));
    EXPECT_EQ(built(0x900304, 36), cat({branch_copy(1, 0, 0x900028), branch_copy(1, 1, 0x90003E)}));
    // a single predecessor fills both bytes, and both branches lead to its course
    EXPECT_EQ(built(0x900028, 22), cat({stage_copy(1), stage_end(0, 0, 0x9002BC, 0x9002CE)}));
    EXPECT_EQ(built(0x9002BC, 36), cat({branch_copy(1, 0, 0x900014), branch_copy(1, 1, 0x900014)}));
    // stage 7 reaches its piece through a jump: the piece is copied, the jump is not
    EXPECT_EQ(built(0x9000AC, 22), cat({stage_copy(7), stage_end(0, 0, 0x900394, 0x9003A6)}));
}

TEST_F(routes_fixture, a_reverse_goal_stream_takes_stage_0s_start_line_before_its_entries_then_the_approach_and_fork)
{
    console_reverse_start(0);
    EXPECT_EQ(routes.reverse_goal_streams[0], 0x9006F4u);
    EXPECT_EQ(built(0x9006F4, 108),
              cat({start_bytes(39, handler(1), 0x100), start_bytes(40, 0xFE0002, 0x10),
                   start_bytes(40, 0xFE0002, 0x11), start_bytes(40, handler(1), 0x101),
                   start_bytes(60, 0xFE0002, 0x10), start_bytes(1699, handler(1), 0x102),
                   start_bytes(1536, handler(2), 0), start_bytes(1728, handler(2), 0x2D900),
                   fork_bytes(1792, 0x900000, 0x900010)}));
    ASSERT_EQ(routes.start_line_count, 2u);
    EXPECT_EQ(routes.start_line_map[0].parameter, 0x10u);
    EXPECT_EQ(routes.start_line_map[0].function, 5u);
    EXPECT_EQ(routes.start_line_map[1].parameter, 0x11u);
    EXPECT_EQ(routes.start_line_map[1].function, 6u);
    // a goal stage without start entries: the approach and the fork alone
    for (uint32_t k = 1; k < 10; k++)
        EXPECT_EQ(routes.reverse_goal_streams[k], 0x900760u + 36 * (k - 1)) << k;
    EXPECT_EQ(built(0x900760, 36), cat({start_bytes(1536, handler(2), 0), start_bytes(1728, handler(2), 0x2D900),
                                        fork_bytes(1792, 0x900000, 0x900010)}));

    // the final stream: stage 0's entries 84-453, then goal 21's past its goal line, 1082 back
    EXPECT_EQ(routes.reverse_final_stream, 0x9008A4u);
    std::vector<uint8_t> end;
    le16(end, 718);
    le16(end, 2);
    EXPECT_EQ(built(0x9008A4, 40), cat({start_bytes(84, handler(5), 0x20), start_bytes(453, handler(6), 0x21),
                                        start_bytes(618, handler(1), 0x103), end}));
    EXPECT_EQ(routes.length, 0x8CCu);
}

TEST_F(routes_fixture, full_courses_fork_every_stage_to_the_next_and_keep_stage_30s_own)
{
    console_full_start();
    EXPECT_EQ(routes.mode, routes_full);
    // shared 20 bytes, courses 0-29 from 0x900014, 22 bytes each; branch roads from 0x9002A8
    for (uint32_t i = 0; i < 30; i++)
        EXPECT_EQ(routes.full_courses[i], 0x900014u + 22 * i) << i;
    EXPECT_EQ(routes.full_courses[30], course(30));
    EXPECT_EQ(built(0x900014, 22), cat({stage_copy(0), stage_end(1, 1, 0x9002A8, 0x9002BA)}));
    EXPECT_EQ(built(0x9002A8, 36), cat({branch_copy(0, 0, 0x90002A), branch_copy(0, 1, 0x90002A)}));
    // a goal stage forks on through stage 1's branch roads; the goal command is not copied
    const uint32_t course_25 = 0x900014 + 22 * 25, roads_25 = 0x9002A8 + 36 * 25;
    EXPECT_EQ(built(course_25, 22), cat({stage_copy(25), stage_end(26, 26, roads_25, roads_25 + 18)}));
    EXPECT_EQ(built(roads_25, 36), cat({branch_copy(1, 0, course_25 + 22), branch_copy(1, 1, course_25 + 22)}));
    const uint32_t course_29 = 0x900014 + 22 * 29, roads_29 = 0x9002A8 + 36 * 29;
    EXPECT_EQ(built(course_29 + 10, 12), stage_end(30, 30, roads_29, roads_29 + 18));
    EXPECT_EQ(built(roads_29 + 14, 4), std::vector<uint8_t>({0x00, 0x1E, 0x04, 0x00}));   // course(30)

    // goal streams of 21-29 without the start line; 30 keeps its own
    const uint32_t goals = 0x9002A8 + 36 * 30;
    EXPECT_EQ(routes.full_goal_streams[0], goals);
    EXPECT_EQ(built(goals, 72), cat({start_bytes(39, handler(1), 0x100), start_bytes(40, handler(1), 0x101),
                                     start_bytes(1699, handler(1), 0x102), start_bytes(1536, handler(2), 0),
                                     start_bytes(1728, handler(2), 0x2D900), fork_bytes(1792, 0x900000, 0x900010)}));
    EXPECT_EQ(routes.full_goal_streams[8], goals + 72 + 36 * 7);
    EXPECT_EQ(routes.full_goal_streams[9], 0u);
    EXPECT_EQ(routes.start_line_count, 0u);
    EXPECT_EQ(routes.length, goals + 72 + 36 * 8 - 0x900000);
}

TEST_F(routes_fixture, reverse_full_reverse_builds_each_part_once_and_the_third_start_only_sets_the_race)
{
    console_reverse_start(0);
    const uint32_t after_reverse = routes.length;
    EXPECT_EQ(after_reverse, 0x8CCu);
    EXPECT_EQ(routes.mode, routes_reverse);
    EXPECT_TRUE(console_routes_running());
    routes.reverse_goal = 24;
    EXPECT_EQ(console_reverse_goal(), 24);

    routes.last_stage = 9;
    routes.total_time = 1234;
    routes.total_shown = 1;
    console_full_start();
    // the FULL part after the REVERSE part: 660 + 1080 + 72 + 288 bytes, no second shared part
    EXPECT_EQ(routes.length, after_reverse + 660 + 1080 + 72 + 288);
    EXPECT_EQ(routes.full_courses[0], 0x900000u + after_reverse);
    EXPECT_EQ(routes.shared_streams[0], 0x900000u);
    EXPECT_EQ(routes.last_stage, 0u);
    EXPECT_EQ(routes.total_time, 0u);
    EXPECT_EQ(routes.total_shown, 0);
    EXPECT_EQ(console_reverse_goal(), 0);   // not a REVERSE race now

    const uint32_t after_full = routes.length;
    const uint32_t reverse_0 = routes.reverse_courses[0];
    routes.start_time_restored = 0;
    console_reverse_start(27);
    EXPECT_EQ(routes.length, after_full);
    EXPECT_EQ(routes.reverse_courses[0], reverse_0);
    EXPECT_EQ(routes.preselected_goal, 27u);
    EXPECT_EQ(routes.start_time_restored, 1);
    EXPECT_EQ(routes.reverse_goal, 0u);
    EXPECT_EQ(routes.mode, routes_reverse);
    routes.mode = routes_none;
    EXPECT_FALSE(console_routes_running());
}

TEST_F(routes_fixture, the_start_line_map_holds_at_most_16_parameters_each_once)
{
    // stage 0: 20 start entries at 0-19, parameters 0x40 + (i % 18): 18 distinct
    uint32_t s0 = stream(0);
    for (uint32_t i = 0; i < 20; i++)
        s0 = start_entry(s0, i, handler(1 + i % 8), 0x40 + i % 18);
    image.put_halfwords(s0, {500, 1});
    build_shared();
    goal_stream(21, true);
    ASSERT_EQ(routes.start_line_count, 16u);
    for (uint32_t i = 0; i < 16; i++) {
        EXPECT_EQ(routes.start_line_map[i].parameter, 0x40u + i) << i;
        EXPECT_EQ(routes.start_line_map[i].function, 1u + i % 8) << i;
    }
}

TEST_F(routes_fixture, a_full_buffer_drops_bytes_serves_nothing_past_its_length_and_leaves_far_rooms_unwritten)
{
    build_shared();
    routes.length = routes_size - 5;
    const uint32_t room = fork_room();
    EXPECT_EQ(room, 0x91FFFBu);
    EXPECT_EQ(routes.length, routes_size);
    const uint32_t past = fork_room();
    EXPECT_EQ(past, 0x920000u);
    EXPECT_EQ(route_data(past), nullptr);
    EXPECT_EQ(route_data(0x91FFFF), routes.buffer + routes_size - 1);

    const uint8_t next_stages[2] = {7, 8};
    const uint32_t streams[2] = {0x11223344, 0x55667788};
    fork_write(room, next_stages, streams);   // its first 5 bytes fit
    EXPECT_EQ(built(room, 5), std::vector<uint8_t>({0xFE, 0xFF, 7, 8, 0x44}));
    EXPECT_EQ(routes.length, routes_size);
    fork_write(past, next_stages, streams);
    for (const uint8_t b : routes.past_end)
        EXPECT_EQ(b, 0);

    // a room in the buffer is written in place and the length stays
    routes.length = 100;
    fork_write(0x900010, next_stages, streams);
    EXPECT_EQ(routes.length, 100u);
    EXPECT_EQ(built(0x900010, 12), stage_end(7, 8, 0x11223344, 0x55667788));
}

using routes_death = routes_fixture;

TEST_F(routes_death, a_course_stream_that_jumps_to_itself_is_a_fatal_data_fault)
{
    image.put_bytes(course(5) + 4, {0xFF, 0xFF});
    image.put32(course(5) + 6, course(5) + 4);
    EXPECT_EXIT(course_end(course(5), true), testing::ExitedWithCode(3),
                "The routes' walk of a course stream from 040500 read 65536 commands without an end");
}

TEST_F(routes_death, a_road_object_stream_without_an_end_is_a_fatal_data_fault)
{
    // 65537 start entries at position 0 (the image's zeros), then the end: a goal stream's walk
    // of the goal stage's entries, and its one pass through stage 0's start line
    constexpr uint32_t flood = 0x100000;
    struct flood_case {
        uint32_t stage;
        bool reverse;
    };
    for (const flood_case c : {flood_case{21, false}, flood_case{0, true}}) {
        SCOPED_TRACE(c.stage);
        EXPECT_EXIT(
            {
                image.put32(streams_table + 4 * c.stage, flood);
                image.put_halfwords(flood + 12 * 65537, {500, 1});
                goal_stream(21, c.reverse);
            },
            testing::ExitedWithCode(3),
            "The routes' walk of a road object stream from 100000 read 65536 commands without an end");
    }
}

TEST_F(routes_death, a_stage_table_cut_short_is_the_data_fault)
{
    // the table's first entries, moved to the end of the game data and bound there
    constexpr uint32_t cut_table = 0x1FF000;
    struct cut_case {
        const char *table;
        uint32_t from, kept;
        void (*build)();
        const char *fault;
    };
    const cut_case cases[] = {
        {"stage_courses", stage_courses, 4 * 10, console_full_start,
         "Game data read at 1FF028, where no asset has data"},
        {"fork_next_stages", next_table, 2 * 10, [] { console_reverse_start(0); },
         "Game data read at 1FF014, where no asset has data"},
    };
    for (const cut_case &c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EXIT(
            {
                std::memcpy(image.at(cut_table), image.at(c.from), c.kept);
                image.bind(c.table, cut_table);
                image.end_data_at(cut_table + c.kept);
                c.build();
            },
            testing::ExitedWithCode(3), c.fault);
    }
}
}  // namespace
