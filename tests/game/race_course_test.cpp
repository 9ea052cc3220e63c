// Course building: course commands into ring segments, width changes, turning and climbing,
// the stage-end wait for the branch, the goal and the end of the course.
#include "game/race/course.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {
namespace pc = player_car_layout;
namespace rs = road_segment_layout;
namespace sf = screen_fields;
namespace rsl = race_state_layout;

constexpr uint32_t stage_courses_address = 0x03CC00;
constexpr uint32_t own_record = 0x20FB00;
constexpr uint32_t streams = 0x140000;
constexpr uint32_t scene_palettes_address = 0x130000;  // made up: stage k's palette block at 0x130800 + 0x40 k

// A screen about to start its course: stage_courses bound, the outgoing link record set.
struct course_fixture : race_fixture {
    course_writer stream{*this, streams};

    course_fixture()
    {
        bind({{"stage_courses", stage_courses_address}, {"scene_palettes", scene_palettes_address}});
        for (uint32_t k = 0; k < 31; ++k)
            put32(scene_palettes_address + 4 * k, scene_palette(k));
        write32(screen + sf::own_link_record, own_record);
        clear_objects();
    }
    static uint32_t scene_palette(uint32_t stage) { return 0x130800 + 0x40 * stage; }
    // The screen's palette queue: its count and entries.
    static uint32_t palettes_queued() { return read32(screen + palette_queue_layout::count); }
    static uint32_t queued_palette(uint32_t k) { return read32(screen + palette_queue_layout::entries + 4 * k); }
    // The objects started on the screen since its objects were cleared: its current run list.
    static uint32_t objects_started() { return read16(work_ram(read32(object_area()))); }
    static uint8_t *started_object(uint32_t k)
    {
        const uint32_t list = read32(object_area());
        return work_ram((list & 0xFFFF0000u) | read16(work_ram(list + 2 + 2 * k)));
    }
    void stage(uint8_t number, uint32_t address) { put32(stage_courses_address + 4 * number, address); }
    // Starts the course of stage 0 with a view of the given number of segments.
    void start(uint32_t segments_in_view)
    {
        write16(screen + sf::view_distance, segments_in_view << 7);
        original_player_car_start_course();
    }
    static const uint8_t *segment(uint32_t k)
    {
        return screen + road_ring_layout::screen_offset + ((k * rs::size) & road_ring_layout::mask);
    }
    static uint32_t u16(uint32_t offset) { return read16(player_car + offset); }
    static int32_t s32(uint32_t offset) { return read32s(player_car + offset); }
};
}  // namespace

TEST(course_building, straight_piece_segments_lie_one_after_another_on_z)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(5, 7));
    f.stream.piece(200, 0, 0, 2, 0x11);
    write8(screen + sf::current_stage, 12);
    f.start(10);

    for (uint32_t k = 0; k < 10; k++) {
        SCOPED_TRACE(k);
        const uint8_t *s = f.segment(k);
        EXPECT_EQ(read32s(s + rs::z), static_cast<int32_t>(128 * (k + 1)));
        EXPECT_EQ(read32s(s + rs::x), 0);
        EXPECT_EQ(read32s(s + rs::y), 0);
        EXPECT_EQ(read16(s + rs::yaw), 0u);
        EXPECT_EQ(read16(s + rs::width), 352u);
        EXPECT_EQ(read16(s + rs::half_width), 176u);
        EXPECT_EQ(read8(s + rs::lanes), 2u);
        EXPECT_EQ(read8(s + rs::attribute), 0x11u);
    }
    EXPECT_EQ(read32s(f.segment(10) + rs::z), 0);  // only the view's segments are built
    EXPECT_EQ(f.u16(pc::segments_built), 10u);
    EXPECT_EQ(f.u16(pc::write_ring_position), 10u * 32);
    EXPECT_EQ(read16s(player_car + pc::stage_segment_index), 9);  // the road start set -1
    EXPECT_EQ(f.u16(pc::road_start_segment), 0u);
    EXPECT_EQ(f.u16(pc::commands_read), 2u);
    EXPECT_EQ(read16s(player_car + pc::piece_segments_left), 190);
    EXPECT_EQ(f.s32(pc::last_z), 1280);
    EXPECT_EQ(f.s32(pc::z_accumulator), 1280 * 256);
    EXPECT_EQ(read8(screen + sf::road_start_first), 5u);
    EXPECT_EQ(read8(screen + sf::road_number), 7u);
    EXPECT_EQ(read8(screen + sf::stage_level), 5u);
    EXPECT_EQ(read8(player_car + pc::stage_history), 12u);
}

TEST(course_building, start_clears_the_first_32_ring_segments)
{
    course_fixture f;
    std::memset(screen + road_ring_layout::screen_offset, 0xAB, road_ring_layout::size);
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(100, 0, 0, 1, 0);
    f.start(0);
    for (uint32_t i = 0; i < 1024; i++)
        ASSERT_EQ(read8(screen + road_ring_layout::screen_offset + i), 0u) << i;
    EXPECT_EQ(read8(screen + road_ring_layout::screen_offset + 1024), 0xABu);
    EXPECT_EQ(f.u16(pc::road_width), 176u);  // from the first piece's lane count
}

TEST(course_building, width_steps_toward_a_new_lane_count)
{
    struct width_case { uint8_t from, to; int step; uint32_t reached_on; };
    const width_case cases[] = {
        {2, 3, 2, 88},   // one lane wider: +2 a segment, 176 / 2 = 88 segments
        {3, 2, -3, 59},  // one lane narrower: -3 a segment, reached on the 59th
        {2, 4, 5, 71},   // 352 >> 6 = 5
        {2, 2, 0, 1},    // the same count: its lanes from the first segment on
        // narrowing to no lanes ends at 0 too: -176 >> 6 = -3, -352 >> 6 = -6, -528 >> 6 = -9,
        // each reaching or passing 0 on the 59th segment (176 - 3 x 59 = -1)
        {1, 0, -3, 59},
        {2, 0, -6, 59},
        {3, 0, -9, 59},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.from) << " to " << int(c.to));
        course_fixture f;
        f.stage(0, f.stream.road_start(0, 0));
        f.stream.piece(1, 0, 0, c.from, 0);
        f.stream.piece(200, 0, 0, c.to, 0);
        f.start(1);
        const int32_t from = c.from * 176, to = c.to * 176;
        for (uint32_t j = 1; j <= 100; j++) {
            ASSERT_TRUE(player_car_build_segment(0xFFF));
            const uint8_t *s = f.segment(j);
            const int32_t expected = j >= c.reached_on ? to : from + c.step * static_cast<int32_t>(j);
            ASSERT_EQ(read16(s + rs::width), static_cast<uint32_t>(expected)) << j;
            ASSERT_EQ(read16(s + rs::half_width), static_cast<uint32_t>(expected / 2)) << j;
            ASSERT_EQ(read8(s + rs::lanes), j >= c.reached_on ? c.to : 0u) << j;
        }
        EXPECT_EQ(read16s(player_car + pc::width_step), 0);
        EXPECT_EQ(read8(player_car + pc::width_changing), 0u);
    }
}

TEST(course_building, pitch_and_yaw_bytes_turn_the_accumulators)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(3, 0x03, 0xFE, 1, 0);  // climbs by 3, turns back by 2 angle units a segment
    f.start(3);
    for (uint32_t k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(read16(f.segment(k) + rs::pitch), 3 * (k + 1));
        EXPECT_EQ(read16(f.segment(k) + rs::yaw), 0x1000 - 2 * (k + 1));
    }
    // (256 - 0xFE) x 65536 a segment, kept to 28 bits
    EXPECT_EQ(read32(player_car + pc::yaw_accumulator), 0x10000000u - 3 * 2 * 65536u);
    EXPECT_EQ(read32(player_car + pc::pitch_accumulator), 3 * 3 * 65536u);
    EXPECT_EQ(read16s(player_car + pc::yaw_step), -512);

    // Position: x += s(yaw) c(pitch) >> 13, y -= 2 s(pitch), z += c(yaw) c(pitch) >> 13.
    int32_t x = 0, y = 0, z = 0;
    for (uint32_t k = 0; k < 3; k++) {
        const uint32_t pitch = 3 * (k + 1), yaw = 0x1000 - 2 * (k + 1);
        const int32_t cp = f.cosine_of(pitch);
        x += (f.sine_of(yaw) * cp) >> 13;
        y -= 2 * f.sine_of(pitch);
        z += (f.cosine_of(yaw) * cp) >> 13;
        EXPECT_EQ(read32s(f.segment(k) + rs::x), x >> 8) << k;
        EXPECT_EQ(read32s(f.segment(k) + rs::y), y >> 8) << k;
        EXPECT_EQ(read32s(f.segment(k) + rs::z), z >> 8) << k;
    }
    EXPECT_LT(x, 0);  // turning left
    EXPECT_LT(y, 0);
}

TEST(course_building, resets_keep_the_position_accumulators)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(2, 0x10, 0x10, 1, 0);
    f.stream.reset_pitch();
    f.stream.reset_yaw();
    f.stream.piece(5, 0, 0, 1, 0);
    f.start(2);
    const int32_t x = f.s32(pc::x_accumulator), y = f.s32(pc::y_accumulator);
    const int32_t z = f.s32(pc::z_accumulator);
    ASSERT_NE(x, 0);
    ASSERT_TRUE(player_car_build_segment(0xFFF));
    EXPECT_EQ(read32(player_car + pc::pitch_accumulator), 0u);
    EXPECT_EQ(read32(player_car + pc::yaw_accumulator), 0u);
    EXPECT_EQ(f.s32(pc::x_accumulator), x);
    EXPECT_EQ(f.s32(pc::y_accumulator), y);
    EXPECT_EQ(f.s32(pc::z_accumulator), z + 32768);
}

TEST(course_building, a_jump_changes_only_the_read_position)
{
    // The same two pieces, once back to back and once with a jump between them.
    std::array<uint8_t, 0xD8> straight{}, jumped{};
    for (int with_jump = 0; with_jump < 2; with_jump++) {
        course_fixture f;
        f.stage(0, f.stream.road_start(3, 4));
        f.stream.piece(3, 0x02, 0x05, 2, 7);
        if (with_jump) {
            f.stream.jump(0x150000);
            f.stream.at = 0x150000;
        }
        f.stream.piece(4, 0x01, 0xF0, 3, 9);
        f.start(6);
        std::memcpy(with_jump ? jumped.data() : straight.data(), player_car, 0xD8);
    }
    for (uint32_t i = 0x80; i < 0xD8; i++) {
        if (i >= pc::course_read && i < pc::course_read + 4)
            continue;
        if (i == pc::commands_read) {
            EXPECT_EQ(jumped[i], straight[i] + 1);  // the jump itself was read
            continue;
        }
        EXPECT_EQ(jumped[i], straight[i]) << std::hex << i;
    }
    EXPECT_EQ(read32(jumped.data() + pc::course_read), 0x150006u);
}

TEST(course_building, a_stage_end_waits_for_the_branch)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(1, 2));
    f.stream.piece(3, 0, 0, 2, 0);
    const uint32_t table = f.stream.stage_end(4, 9, 0x150000, 0x160000) + 2;
    course_writer branch_0{f, 0x150000}, branch_1{f, 0x160000};
    branch_0.road_start(0x40, 0x41);
    branch_0.piece(500, 0, 0, 3, 0);
    branch_1.road_start(0x50, 0x51);
    branch_1.piece(500, 0, 0, 4, 0);
    write8(screen + sf::current_stage, 0);
    f.start(10);  // the stage end comes after three segments

    EXPECT_EQ(f.u16(pc::segments_built), 3u);
    EXPECT_EQ(read8(player_car + pc::waiting_at_stage_end), 0xFFu);
    EXPECT_EQ(read8(player_car + pc::stage_ends_reached), 1u);
    EXPECT_EQ(read8(work_ram(own_record) + link_record_layout::checkpoints), 1u);
    EXPECT_EQ(read32(player_car + pc::course_read), table);

    // However far the view moves, nothing is built before the decision.
    for (uint32_t view : {0x000u, 0x400u, 0x800u}) {
        write16(player_car + pc::view_ring_position, view);
        player_car_extend_course();
        EXPECT_EQ(f.u16(pc::segments_built), 3u);
    }
    EXPECT_EQ(f.palettes_queued(), 0u);

    write8(screen + rsl::stage_ends_decided, 1);
    write8(screen + rsl::stage_ends_decided + 1, 1);  // branch 1
    player_car_extend_course();
    EXPECT_EQ(read8(player_car + pc::branch_taken), 1u);
    EXPECT_EQ(read8(screen + sf::current_stage), 9u);
    EXPECT_EQ(read8(player_car + pc::stage_opened), 0xFFu);
    EXPECT_EQ(read8(screen + sf::stages_opened), 1u);
    EXPECT_EQ(read8(player_car + pc::stages_opened), 1u);
    EXPECT_EQ(read8(player_car + pc::branch_history), 1u);
    EXPECT_EQ(read8(player_car + pc::stage_history + 1), 9u);
    EXPECT_EQ(read8(player_car + pc::waiting_at_stage_end), 0u);
    ASSERT_EQ(f.palettes_queued(), 1u);
    EXPECT_EQ(f.queued_palette(0), course_fixture::scene_palette(9));  // the new stage's
    ASSERT_EQ(f.objects_started(), 1u);
    EXPECT_EQ(read32(f.started_object(0) + 4), 103u);  // the branch arrow
    // exactly one segment, from branch 1's stream
    EXPECT_EQ(f.u16(pc::segments_built), 4u);
    EXPECT_EQ(read8(screen + sf::road_number), 0x51u);
    EXPECT_EQ(read16(f.segment(3) + rs::width), 2u * 176 + (176 * 2 >> 6));
    EXPECT_EQ(f.u16(pc::road_start_segment), 3u);

    // The next frame builds up to 104 segments ahead of the view again.
    write16(player_car + pc::view_ring_position, 0);
    player_car_extend_course();
    EXPECT_EQ(f.u16(pc::write_ring_position), 0xD00u);
    EXPECT_EQ(f.u16(pc::segments_built), 104u);
    EXPECT_EQ(f.palettes_queued(), 1u);
}

TEST(course_building, the_builder_takes_the_decision_of_its_own_stage_end)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(2, 0, 0, 1, 0);
    f.stream.stage_end(4, 9, 0x150000, 0x160000);
    course_writer{f, 0x150000}.piece(10, 0, 0, 1, 0);
    course_writer{f, 0x160000}.piece(10, 0, 0, 1, 0);
    f.start(5);
    // two decisions already in: the first stage end went to branch 0, the second to 1
    write8(screen + rsl::stage_ends_decided, 2);
    write8(screen + rsl::stage_ends_decided + 1, 0);
    write8(screen + rsl::stage_ends_decided + 2, 1);
    player_car_extend_course();
    EXPECT_EQ(read8(player_car + pc::branch_taken), 0u);
    EXPECT_EQ(read8(screen + sf::current_stage), 4u);
}

TEST(course_building, the_stage_history_never_reaches_the_camera_matrix)
{
    course_fixture f;
    // A route of seven stage ends, each branch going on to the next stage end.
    uint32_t at = streams;
    f.stage(0, at);
    for (uint8_t k = 0; k < 7; k++) {
        course_writer w{f, at};
        w.piece(1, 0, 0, 1, 0);
        const uint32_t next = at + 0x100;
        w.stage_end(static_cast<uint8_t>(10 + k), static_cast<uint8_t>(20 + k), next, next);
        at = next;
    }
    course_writer{f, at}.piece(100, 0, 0, 1, 0);
    for (uint32_t i = 0; i < 36; i++)
        write8(player_car + pc::camera_matrix + i, 0x5A);
    write8(screen + sf::current_stage, 3);
    f.start(1);

    for (uint8_t k = 0; k < 7; k++) {
        player_car_extend_course();  // reaches the stage end
        write8(screen + rsl::stage_ends_decided, k + 1);
        write8(screen + rsl::stage_ends_decided + k + 1, k & 1);
        player_car_extend_course();  // takes the branch
    }
    EXPECT_EQ(read8(player_car + pc::stages_opened), 7u);
    EXPECT_EQ(read8(player_car + pc::stage_history), 3u);
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(read8(player_car + pc::branch_history + i), i & 1) << i;
        EXPECT_EQ(read8(player_car + pc::stage_history + i + 1), (i & 1 ? 20u : 10u) + i) << i;
    }
    for (uint32_t i = 0; i < 36; i++)
        ASSERT_EQ(read8(player_car + pc::camera_matrix + i), 0x5Au) << i;
    EXPECT_EQ(read8(screen + sf::current_stage), 16u);  // the stage itself still changes
}

TEST(course_building, extending_keeps_104_segments_ahead_of_the_view)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(1000, 0, 0, 1, 0);
    f.start(10);
    write16(player_car + pc::view_ring_position, 0);
    player_car_extend_course();
    EXPECT_EQ(f.u16(pc::built_ring_position), 0xD00u);
    EXPECT_EQ(f.u16(pc::write_ring_position), 0xD00u);
    EXPECT_EQ(f.u16(pc::segments_built), 104u);
    EXPECT_EQ(read32(player_car + pc::view_segment_address), 0x20A000u);

    // The view moved on by two segments: two more are built.
    write16(player_car + pc::view_ring_position, 0x40);
    player_car_extend_course();
    EXPECT_EQ(f.u16(pc::segments_built), 106u);
    EXPECT_EQ(read32(player_car + pc::view_segment_address), 0x20A040u);

    // Round the ring: the write position wraps, the 24 segments behind the view stay.
    write16(player_car + pc::view_ring_position, 0x400);
    player_car_extend_course();
    EXPECT_EQ(f.u16(pc::write_ring_position), 0x100u);
    EXPECT_EQ(f.u16(pc::segments_built), 136u);
    EXPECT_EQ(read32s(f.segment(135) + rs::z), 136 * 128);
    EXPECT_EQ(read32s(f.segment(8) + rs::z), 9 * 128);  // 24 behind the view: not rebuilt
}

TEST(course_building, screen_2_builds_into_its_own_ring)
{
    course_fixture f;
    screen = work_ram(sf::addresses[1]);
    player_car = screen + pc::screen_offset;
    write32(screen + sf::own_link_record, own_record + 0x80);
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(100, 0, 0, 1, 0);
    f.start(2);
    write16(player_car + pc::view_ring_position, 0x20);
    player_car_extend_course();
    EXPECT_EQ(read32(player_car + pc::view_segment_address), 0x21A020u);
    EXPECT_EQ(read32s(work_ram(0x21A000) + rs::z), 128);
    EXPECT_EQ(read32s(work_ram(0x20A000) + rs::z), 0);
}

TEST(course_building, a_goal_command_starts_the_goal_at_the_next_segment)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(5, 0, 0, 1, 0);
    f.stream.goal();
    f.stream.piece(5, 0, 0, 1, 0);
    f.start(7);
    ASSERT_EQ(f.objects_started(), 1u);
    EXPECT_EQ(read32(f.started_object(0) + 4), 98u);
    EXPECT_EQ(read16(f.started_object(0) + 0x1C), 5u);
    EXPECT_EQ(f.u16(pc::segments_built), 7u);
}

TEST(course_building, the_end_of_the_course_puts_the_car_into_time_up)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(2, 0, 0, 1, 0);
    const uint32_t end = f.stream.end();
    f.start(10);  // stops at the end instead of calling on forever
    EXPECT_EQ(f.u16(pc::segments_built), 2u);
    EXPECT_EQ(read8(current_object + player_car_object_layout::state), 3u);
    EXPECT_EQ(read32(player_car + pc::course_read), end);

    write8(current_object + player_car_object_layout::state, 2);
    EXPECT_FALSE(player_car_build_segment(0xFFF));
    EXPECT_EQ(read32(player_car + pc::course_read), end);
    EXPECT_EQ(read8(current_object + player_car_object_layout::state), 3u);
    write16(player_car + pc::view_ring_position, 0x200);
    player_car_extend_course();
    EXPECT_EQ(f.u16(pc::segments_built), 2u);
}

TEST(course_building_death, a_command_below_goal_is_fatal)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(1, 0, 0, 1, 0);
    f.stream.word(-7, 2);
    EXPECT_EXIT(f.start(4), testing::ExitedWithCode(3), "Unknown course command -7 at 14000A");
}

TEST(course_building_death, a_stream_jumping_in_a_circle_is_fatal)
{
    course_fixture f;
    f.stage(0, f.stream.road_start(0, 0));
    f.stream.piece(1, 0, 0, 1, 0);
    const uint32_t loop = f.stream.at;
    f.stream.jump(loop);
    EXPECT_EXIT(f.start(4), testing::ExitedWithCode(3), "read 65536 commands without a piece");
}
