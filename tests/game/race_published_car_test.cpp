// The published car and the view ring, the horizon, the view's speed dip and bump, the rival
// check and the rival view, the rival warning and alarm, and clearing the published car.
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/published_car.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace vr = view_ring_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace sl = screen_layout;

// Stands for the record this screen sends out. It is separate from own_copy, which stands for the
// same seat's data as it comes back, so a test must write the echo into own_copy itself to play
// the part of the link.
constexpr uint32_t own_record = 0x20FB00;
constexpr uint32_t own_copy = 0x20FC00;    // seat 0
// The copies lie 0x80 bytes apart by seat number, so seat 1 is at 0x20FC00 + 0x80 and seat 2 at
// 0x20FC00 + 0x100.
constexpr uint32_t ahead_copy = 0x20FC80;  // seat 1
constexpr uint32_t behind_copy = 0x20FD00;  // seat 2
// A work RAM address, not a host pointer: camera_record holds addresses of this kind, so the tests
// can compare it with ring + 32 x index directly, and go through work_ram() to reach the bytes.
constexpr uint32_t ring = 0x208000 + vr::screen_offset;

// Gives the publishing code a place to send to and a place to receive from, with current_object as
// the car. Nothing moves data from link() to copy(), so the delay of the link is whatever the test
// makes it.
struct published_fixture : race_fixture {
    published_fixture()
    {
        write32(screen + sf::own_link_record, own_record);
        write32(screen + sf::own_race_copy, own_copy);
        clear_objects();
        // Follows clear_objects so that a reset of the object area cannot undo the mark in entry
        // 123 of the slot-use table.
        write8(screen - object_area_below + object_area_layout::slot_use + 123, 0xFF);
    }
    static uint8_t *car() { return current_object; }
    static uint8_t *link() { return work_ram(own_record); }
    static uint8_t *copy() { return work_ram(own_copy); }
    static std::vector<uint32_t> started() { return started_objects(); }
    static std::vector<uint8_t> sounds() { return queued_sounds(); }
};

// The first four offsets are summed and held between limits before the opening pitch is added, and
// the order matters: in the second case 200 + 100 + 150 + 150 = 600 is cut to 512, then 512 - 256
// = 256. In the third, 100 is raised to 192, then 192 + 64 = 256. Adding the opening pitch before
// clamping would give 344 and 164 instead.
TEST(horizon, the_pitch_offsets_clamped_then_the_opening_pitch_give_the_horizon_line)
{
    // The inputs in the order they are combined; opening stands apart because it is added after
    // the clamp.
    struct horizon_case {
        int32_t view_pitch, rival, dip, fork, opening;
    };
    // each comes to angle 256: o = sin 256 x 4096 / cos 256 = 1696, then 1696 x 512 / 4608 = 188;
    // 188 - row 100 + 256
    for (const horizon_case c : {horizon_case{256, 0, 0, 0, 0}, {200, 100, 150, 150, -256}, {100, 0, 0, 0, 64}}) {
        SCOPED_TRACE(c.view_pitch);
        published_fixture f;
        write16(screen + sf::view_pitch, static_cast<uint32_t>(c.view_pitch));
        write16(player_car + pc::rival_pitch_offset, static_cast<uint32_t>(c.rival));
        write16(player_car + pc::speed_pitch_offset_copy, static_cast<uint32_t>(c.dip));
        // A value big enough to push the sum to its upper limit in the first case, so reading this
        // field in place of its copy would change the result.
        write16(player_car + pc::speed_pitch_offset, 999);  // not this one
        write16(player_car + pc::fork_pitch_offset, static_cast<uint32_t>(c.fork));
        write16(player_car + pc::opening_pitch_offset, static_cast<uint32_t>(c.opening));
        // With the near depth of 512 these give the divisor 4096 + 512 = 4608 used in the worked
        // sum above.
        write16(screen + sf::view_distance, 4096);
        write16(screen + sf::near_depth, 512);
        write16(screen + sf::horizon_row, 100);
        player_car_set_horizon();
        EXPECT_EQ(read16(screen + sf::horizon_value), 344);
    }
}

// An angle of 1024 is a quarter turn, where the tangent has no value. The division by the cosine
// is then left out and the bare sine goes on through the rest of the sum, so the result is large
// but defined.
TEST(horizon, a_cosine_of_0_divides_nothing)
{
    // 512 + 512 = 1024: sin 16384, cos 0; 16384 x 64 x 16 / 80 = 209715, as 16 bits
    published_fixture f;
    // 600 is cut to 512 first; without the clamp the angle would be 1112 and the cosine would not
    // be 0.
    write16(screen + sf::view_pitch, 600);
    write16(player_car + pc::opening_pitch_offset, 512);
    write16(screen + sf::view_distance, 64);
    write16(screen + sf::near_depth, 16);
    write16(screen + sf::horizon_row, 100);
    player_car_set_horizon();
    // 209871 does not fit the 16-bit field, so the stored value is 209871 - 3 x 65536 = 13263.
    EXPECT_EQ(read16(screen + sf::horizon_value), (209715 - 100 + 256) & 0xFFFF);
}

// A frame's camera is stored in the ring and its index sent out; the camera shown is the one whose
// index has come back. The picture therefore lags by the link's delay, yet stays in step with the
// car data that made the same trip.
TEST(view_ring, each_frame_writes_the_next_record_and_shows_the_one_echoed_back)
{
    // Seven frames is the longest delay eight records can bear: the echoed record is then the next
    // to be overwritten. At eight the frame would write over the very record it is about to show.
    for (uint32_t late : {1u, 2u, 3u, 7u}) {
        SCOPED_TRACE(late);
        published_fixture f;
        std::vector<uint8_t> sent;
        for (uint32_t n = 0; n < 20; n++) {
            write32(player_car + pc::camera_x, 1000 + n);
            write16(player_car + pc::camera_pitch, 100 + n);
            // Until the first echo the copy holds no index sent by this loop, so the camera is
            // checked from frame number late onward.
            if (n >= late)
                write8(f.copy() + lr::view_ring_index, sent[n - late]);
            player_car_publish();
            sent.push_back(read8(f.link() + lr::view_ring_index));
            EXPECT_EQ(read8(screen + sf::view_ring_index), sent.back());
            // The index is advanced before the record is written: frame 0 uses record 1, and frame
            // 7 wraps round to record 0.
            EXPECT_EQ(sent.back(), (n + 1) & 7);
            if (n >= late) {
                // publish replaces the camera in the player record with the older one, which is
                // why the loop sets camera_x and camera_pitch afresh each frame.
                EXPECT_EQ(read32(player_car + pc::camera_x), 1000 + n - late);
                EXPECT_EQ(read16(player_car + pc::camera_pitch), 100 + n - late);
                EXPECT_EQ(read32(screen + sf::camera_record), ring + 32 * sent[n - late]);
            }
        }
    }
}

// The index from the link is cut to three bits before use: 0x0D and 0xFD both become 5. Unmasked,
// 0xFD would point 253 x 32 bytes past the start of the ring.
TEST(view_ring, an_index_never_echoed_keeps_its_record_and_a_received_index_is_masked)
{
    for (uint8_t received : {5, 0x0D, 0xFD}) {
        SCOPED_TRACE(static_cast<int>(received));
        published_fixture f;
        write8(f.copy() + lr::view_ring_index, received);
        // Ten frames write records 1 to 7, then 0, 1 and 2, so record 5 is filled once, at n = 4
        // with 1000 + 4, and must keep that value through the five frames after it.
        for (uint32_t n = 0; n < 10; n++) {
            write32(player_car + pc::camera_x, 1000 + n);
            player_car_publish();
            EXPECT_EQ(read32(screen + sf::camera_record), ring + 32 * 5);
        }
        // ring record 5 was last written at the 5th frame
        EXPECT_EQ(read32(player_car + pc::camera_x), 1004u);
    }
}

// The record written (1) and the record shown (6) are kept apart and given different values, so a
// field stored in the wrong record or loaded from the wrong one shows up at once.
TEST(view_ring, the_record_written_holds_the_camera_view_segment_and_horizon)
{
    published_fixture f;
    write32(player_car + pc::camera_x, 11);
    write32(player_car + pc::camera_y, static_cast<uint32_t>(-22));
    write32(player_car + pc::camera_z, 33);
    write16(player_car + pc::camera_pitch, 44);
    write16(player_car + pc::camera_heading, 55);
    write16(player_car + pc::view_ring_position, 0x660);
    write16(player_car + pc::segment_length_ahead, 77);
    write16(screen + sf::horizon_value, 88);
    // Any index but 1 would do; with 1 the record would be read back just after being written and
    // the two halves of the test could not be told apart.
    write8(f.copy() + lr::view_ring_index, 6);
    uint8_t *r6 = work_ram(ring + 32 * 6);
    write32(r6 + vr::x, 1);
    write32(r6 + vr::y, 2);
    write32(r6 + vr::z, 3);
    write16(r6 + vr::pitch, 4);
    write16(r6 + vr::yaw, 5);
    write16(r6 + vr::horizon, 6);
    player_car_publish();
    // The index starts at 0 and is advanced first, so the first publish writes record 1.
    const uint8_t *w = work_ram(ring + 32 * 1);
    EXPECT_EQ(read32(w + vr::x), 11u);
    EXPECT_EQ(read32s(w + vr::y), -22);
    EXPECT_EQ(read32(w + vr::z), 33u);
    EXPECT_EQ(read16(w + vr::pitch), 44);
    EXPECT_EQ(read16(w + vr::yaw), 55);
    EXPECT_EQ(read16(w + vr::ring_position), 0x660);
    EXPECT_EQ(read16(w + vr::horizon), 88);
    EXPECT_EQ(read16(w + vr::segment_length_ahead), 77);
    // the camera and horizon of the echoed record
    EXPECT_EQ(read32(player_car + pc::camera_x), 1u);
    EXPECT_EQ(read32(player_car + pc::camera_y), 2u);
    EXPECT_EQ(read32(player_car + pc::camera_z), 3u);
    EXPECT_EQ(read16(player_car + pc::camera_pitch), 4);
    EXPECT_EQ(read16(player_car + pc::camera_heading), 5);
    EXPECT_EQ(read16(screen + sf::horizon_value), 6);
    EXPECT_EQ(read16(player_car + pc::view_ring_position), 0x660);  // the car's own stays
}

// With this setting on there is no echo to wait for: the camera goes into record 0 and is shown in
// the same frame, and the link record is left as it was.
TEST(view_ring, isdn_mode_uses_record_0_and_publishes_nothing)
{
    published_fixture f;
    write8(work_ram(settings_layout::address + settings_layout::isdn_mode), 1);
    // Both indexes are set away from 0 so that a choice of record 0 cannot come from either of
    // them by chance.
    write8(screen + sf::view_ring_index, 3);
    write8(f.copy() + lr::view_ring_index, 6);
    write32(player_car + pc::camera_x, 123);
    write32(f.car() + po::world_x, 456);
    player_car_publish();
    EXPECT_EQ(read32(screen + sf::camera_record), ring);
    EXPECT_EQ(read32(work_ram(ring) + vr::x), 123u);
    // The camera of this very frame, not the contents of record 6 that the received index names.
    EXPECT_EQ(read32(player_car + pc::camera_x), 123u);
    EXPECT_EQ(read8(screen + sf::view_ring_index), 3);
    EXPECT_EQ(read8(f.link() + lr::view_ring_index), 0);
    EXPECT_EQ(read32(f.link() + lr::world_x), 0u);
    EXPECT_EQ(read8(f.link() + lr::published), 0);
}

// Each field gets its own value, so that two swapped sources cannot pass. The wider fields are cut
// down on the way: the link record takes part of the animation control and of the crash height.
TEST(published_car, the_link_record_takes_the_car_state_of_the_frame)
{
    published_fixture f;
    uint8_t *o = f.car();
    write32(o + po::world_x, 0x11111111);
    write32(o + po::world_y, 0x22222222);
    write32(o + po::world_z, 0x33333333);
    write16(o + po::animation, 0x4444);
    write16(o + po::palette, 0x5555);
    // The low byte, 7, is the frame that is sent; the high byte is filled to show that it is
    // dropped.
    write16(o + po::animation_control, 0xFF07);
    write16(o + po::speed_copy, 0x6666);
    write16(o + po::lateral_rate, 0x7777);
    // Only the low half, 0x1234, fits the 16-bit field of the link record.
    write32(o + po::crash_height, 0xABCD1234);
    write8(o + po::flags, 0x0D);
    // The byte after the flags travels with them: 0x0D and 0x20, read together as a little-endian
    // halfword, are 0x200D.
    write8(o + 1, 0x20);
    write16(player_car + pc::segment_distance, 99);
    write16(player_car + pc::car_segment_number, 1234);
    write16(player_car + pc::lateral, static_cast<uint32_t>(-300));
    write16(player_car + pc::view_segment_number, 1230);
    write8(player_car + pc::wheel_effects, 3);
    write8(player_car + pc::wheel_1_effect, 0x0B);
    write8(player_car + pc::wheel_2_effect, 2);
    write8(player_car + pc::hard_acceleration, 0xFF);
    write8(screen + sf::road_number, 17);
    player_car_publish();
    const uint8_t *l = f.link();
    EXPECT_EQ(read32(l + lr::world_x), 0x11111111u);
    EXPECT_EQ(read32(l + lr::world_y), 0x22222222u);
    EXPECT_EQ(read32(l + lr::world_z), 0x33333333u);
    EXPECT_EQ(read16(l + lr::animation), 0x4444);
    EXPECT_EQ(read16(l + lr::palette), 0x5555);
    EXPECT_EQ(read16(l + lr::segment_distance), 99);
    EXPECT_EQ(read16(l + lr::car_segment), 1234);
    EXPECT_EQ(read16s(l + lr::lateral), -300);
    EXPECT_EQ(read16(l + lr::view_segment), 1230);
    EXPECT_EQ(read8(l + lr::animation_frame), 7);
    EXPECT_EQ(read16(l + lr::speed), 0x6666);
    EXPECT_EQ(read16(l + lr::lateral_rate), 0x7777);
    EXPECT_EQ(read8(l + lr::wheel_effects), 3);
    EXPECT_EQ(read8(l + lr::wheel_1_effect), 0x0B);
    EXPECT_EQ(read8(l + lr::wheel_2_effect), 2);
    EXPECT_EQ(read8(l + lr::hard_acceleration), 0xFF);
    EXPECT_EQ(read16(l + lr::crash_height), 0x1234);
    EXPECT_EQ(read16(l + lr::object_flags), 0x200D);
    EXPECT_EQ(read8(l + lr::published), 0xFF);
    EXPECT_EQ(read8(l + lr::stage), 17);
}

// One frame of the dip: the speeds before and after, what else bears on it, the dip it starts from
// and the one it must end at. The last member tells whether the frame counts as hard acceleration.
struct dip_case {
    uint32_t previous, speed;
    uint16_t brake;
    bool slipping, hit;
    int32_t dip, expected;
    bool hard;
};

// Slowing under the brake counts from 288 upward: 20000 - 19000 = 1000, less 288 is 712, and a
// fifth of that is the dip aimed at. The view moves towards it in small steps, so a sudden stop
// does not jerk the camera. Speeding up by more than 160 lifts the view instead, unless the wheels
// are slipping.
TEST(view_motion, the_speed_dip_follows_a_fifth_of_the_slowing_within_minus_256_and_24)
{
    const dip_case cases[] = {
        {20000, 19000, 1, false, false, 0, 6, false},    // 712 / 5 = 142: a step of at most 6
        {20000, 19000, 0, false, false, 10, 8, false},   // no brake: back by -10 >> 3
        {20000, 19700, 1, false, false, 0, 1, false},    // 12 / 5 = 2: a step of 1
        {20000, 19711, 1, false, false, 0, 0, false},    // 1 / 5 = 0
        {20000, 20161, 0, false, false, 0, -4, true},    // pulling away hard: -32 >> 3
        {20000, 20160, 0, false, false, 0, 0, false},
        {20000, 20500, 0, true, false, 0, 0, false},     // spinning wheels do not lift it
        {20000, 15000, 1, false, false, 24, 24, false},  // at most 24
        {20000, 23000, 0, false, false, -250, -256, true},  // a step of -32 past -255
        {20000, 15000, 1, false, true, 0, 0, false},     // a hit this frame
        {0xA000, 0x9C00, 1, false, false, 0, 6, false},  // the slowing in 16 bits
        {20000, 20000, 0, false, false, 6, 5, false},
    };
    for (const dip_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " -> " << c.speed << " from " << c.dip);
        published_fixture f;
        uint8_t *o = f.car();
        // State 1 is the waiting state of the rival view, which makes no rival check and so leaves
        // the dip as the one thing that moves here.
        write8(o + po::rival_view_state, 1);
        // The last speed is stored negated, so adding the new speed gives the change: for 20000
        // then 19000, 45536 + 19000 = 64536, which is -1000 in 16 bits. This is also why 0xA000 to
        // 0x9C00 comes out as a slowing of 0x400 though both have the top bit set.
        write16(o + po::minus_last_speed, 0u - c.previous);
        write16(o + po::speed_copy, c.speed);
        write16(o + po::brake_value, c.brake);
        write8(player_car + pc::wheels_slipping, c.slipping ? 0xFF : 0);
        write8(o + po::flags, c.hit ? po::hit : 0);
        write16(o + po::pitch_dip, static_cast<uint32_t>(c.dip));
        // Neither of the two possible results, so the check below also proves that the flag is
        // written when the car does not accelerate hard.
        write8(player_car + pc::hard_acceleration, 0x55);
        player_car_move_view();
        EXPECT_EQ(read16s(o + po::pitch_dip), c.expected);
        // The dip lives in the car object from frame to frame; the player record gets it twice,
        // and player_car_set_horizon reads the second of these.
        EXPECT_EQ(read16s(player_car + pc::speed_pitch_offset), c.expected);
        EXPECT_EQ(read16s(player_car + pc::speed_pitch_offset_copy), c.expected);
        EXPECT_EQ(read8(player_car + pc::hard_acceleration), c.hard ? 0xFF : 0);
        // The new speed, negated, is left for the next frame to compare with.
        EXPECT_EQ(read16(o + po::minus_last_speed), (0u - c.speed) & 0xFFFF);
    }
}

// The bump depends on the change of height since the last frame and on its own value before. On
// level ground it shrinks towards 0, from 7 to 5 or from -7 to -5. Small changes such as 1 or -13
// do not start one, and a rise of 40 stops at the limit of 8.
TEST(view_motion, the_bump_follows_a_rise_or_a_drop_and_settles_within_8)
{
    // dy is the change of the car's height in this frame; before and after are the bump height
    // around the call.
    struct bump_case {
        int32_t dy, before, after;
    };
    const bump_case cases[] = {
        {-20, 0, -1}, {-13, -1, -1}, {-13, 0, 0},   {-40, -8, -8}, {-12, 4, 3}, {0, 7, 5},
        {0, -7, -5},  {1, 0, 0},     {5, 0, 1},     {5, 5, 5},     {40, 0, 8},
    };
    for (const bump_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dy << " " << c.before);
        published_fixture f;
        write8(f.car() + po::rival_view_state, 1);
        // The base height of 1000 has no effect on the result, which comes from the difference to
        // world_y.
        write32(f.car() + po::previous_y, 1000);
        write32(f.car() + po::world_y, static_cast<uint32_t>(1000 + c.dy));
        write16(player_car + pc::bump_height, static_cast<uint32_t>(c.before));
        player_car_move_view();
        EXPECT_EQ(read16s(player_car + pc::bump_height), c.after);
    }
}

// The rival check: this screen's seat 0 at segment 100 with the car ahead (seat 1) and the car
// behind (seat 2), or its own seat in their place.
struct rival_fixture : published_fixture {
    // Both neighbours are present by default. A test removes one by writing this screen's own
    // seat, 0, in its place, since a car is not its own rival.
    rival_fixture()
    {
        write32(screen + rs::race_copy_ahead, ahead_copy);
        write32(screen + rs::race_copy_behind, behind_copy);
        write8(screen + rs::seat_ahead, 1);
        write8(screen + rs::seat_behind, 2);
        place(own_copy, 100, 0, 0);
    }
    // Writes the received copies, including the one for this screen's own car, so the gaps and
    // speed differences compare data from the same source. A segment is 128 units of distance
    // long: 64 is half a segment.
    static void place(uint32_t copy, uint32_t segment, uint32_t distance, uint32_t speed)
    {
        write16(work_ram(copy) + lr::car_segment, segment);
        write16(work_ram(copy) + lr::segment_distance, distance);
        write16(work_ram(copy) + lr::speed, speed);
    }
    static bool near() { return read8(current_object + po::rival_near) != 0; }
    // The number of checks the flag still has to run; it is set when a rival is found and counted
    // down from then on.
    static uint8_t hold() { return read8(current_object + po::rival_hold); }
};

// The state before the check, then the two neighbours relative to this car, then the state after
// it. Gaps are in segments, negative for the car behind, and a speed difference is the rival's
// speed minus this car's.
struct rival_case {
    bool near;
    uint8_t hold;
    uint32_t speed;
    bool ahead;
    int32_t ahead_segments, ahead_distance, ahead_speed;  // gap and speed difference
    bool behind;
    int32_t behind_segments, behind_speed;
    bool near_after;
    uint8_t hold_after;
};

// Finding a rival takes stricter limits than keeping one: this car needs a speed of 0x6000 to set
// the flag, but 0x5000 is enough in the cases that keep it. The looser second set stops the flag
// from flickering when a car sits right at a limit.
TEST(rivals, a_close_slower_car_ahead_or_a_faster_car_behind_sets_and_keeps_the_flag)
{
    // A gap counts 0x10000 for a segment and 0x200 for a unit of distance: 1 segment and 64 units
    // are 0x10000 + 0x8000 = 0x18000, the farthest that sets the flag ahead, and 65 units give
    // 0x18200. A new hold is 30, and the same call counts it down, hence 29. A rival that still
    // qualifies does not renew it: 10 becomes 9 either way.
    const rival_case cases[] = {
        // set by the car ahead: 0x18000 and 1 slower, at 0x6000
        {false, 0, 0x6000, true, 1, 64, -1, false, 0, 0, true, 29},
        {false, 0, 0x6000, true, 1, 65, -1, false, 0, 0, false, 0},  // 0x18200 is too far
        {false, 0, 0x6000, true, 1, 0, 0, false, 0, 0, false, 0},    // not slower
        {false, 0, 0x6000, true, 1, 0, -256, false, 0, 0, true, 29},
        {false, 0, 0x6000, true, 1, 0, -257, false, 0, 0, false, 0},
        {false, 0, 0x5FFF, true, 1, 0, -1, false, 0, 0, false, 0},
        // kept by the car ahead, the hold counting down
        {true, 10, 0x5000, true, 2, 0, -512, false, 0, 0, true, 9},
        {true, 10, 0x5000, true, 2, 0, -513, false, 0, 0, true, 9},  // not kept: the hold runs on
        {true, 1, 0x5000, true, 2, 0, -513, false, 0, 0, false, 0},
        {true, 0, 0x4FFF, true, 1, 0, -1, false, 0, 0, false, 0},
        // the car behind
        {false, 0, 0x6000, false, 0, 0, 0, true, -3, 0, true, 29},
        {false, 0, 0x6000, false, 0, 0, 0, true, -3, 0x2001, false, 0},
        {false, 0, 0x6000, false, 0, 0, 0, true, -4, 0x100, false, 0},
        {true, 5, 0x5000, false, 0, 0, 0, true, -4, 0x3000, true, 4},
        {true, 5, 0x5000, false, 0, 0, 0, true, -4, -0x1001, true, 4},  // not kept, hold 4
        // the car ahead fails, the one behind sets it
        {false, 0, 0x6000, true, 1, 0, 0, true, -1, 0x100, true, 29},
    };
    for (const rival_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.near << " " << static_cast<int>(c.hold) << " " << c.speed << " "
                                        << c.ahead_segments << "/" << c.ahead_distance << "/" << c.ahead_speed << " "
                                        << c.behind_segments << "/" << c.behind_speed);
        rival_fixture f;
        // Replaces the speed of 0 from the fixture; the rivals' speeds below are built from it, so
        // each case needs just the differences.
        rival_fixture::place(own_copy, 100, 0, c.speed);
        if (!c.ahead)
            write8(screen + rs::seat_ahead, 0);
        if (!c.behind)
            write8(screen + rs::seat_behind, 0);
        rival_fixture::place(ahead_copy, static_cast<uint32_t>(100 + c.ahead_segments), static_cast<uint32_t>(c.ahead_distance),
                             static_cast<uint32_t>(static_cast<int32_t>(c.speed) + c.ahead_speed));
        rival_fixture::place(behind_copy, static_cast<uint32_t>(100 + c.behind_segments), 0,
                             static_cast<uint32_t>(static_cast<int32_t>(c.speed) + c.behind_speed));
        // The earlier state decides which limits apply, so it has to be in place before the call.
        write8(f.car() + po::rival_near, c.near ? 0xFF : 0);
        write8(f.car() + po::rival_hold, c.hold);
        player_car_check_rivals();
        EXPECT_EQ(rival_fixture::near(), c.near_after);
        EXPECT_EQ(rival_fixture::hold(), c.hold_after);
    }
}

// The call that sets the flag leaves a hold of 29. The next 28 calls bring it to 1 with the flag
// still set, and the one after reaches 0 and clears it: 29 frames in total, the first included.
TEST(rivals, a_flag_once_set_stays_29_frames)
{
    rival_fixture f;
    rival_fixture::place(own_copy, 100, 0, 0x6000);
    rival_fixture::place(ahead_copy, 101, 0, 0x6000 - 1);
    write8(screen + rs::seat_behind, 0);
    player_car_check_rivals();
    ASSERT_TRUE(rival_fixture::near());
    // Twenty segments are beyond every gap that the table above accepts, so from here on nothing
    // but the hold keeps the flag up.
    rival_fixture::place(ahead_copy, 120, 0, 0x6000 - 1);  // gone far ahead
    for (uint32_t frame = 1; frame < 29; frame++) {
        player_car_check_rivals();
        EXPECT_TRUE(rival_fixture::near()) << frame;
    }
    player_car_check_rivals();
    EXPECT_FALSE(rival_fixture::near());
}

// The states run 0 to 1 (waiting), 2 (pulling back) and 3 (coming back), then 1 again. The change
// of state takes a frame of its own, in which the distance stays as it is, so the counts below are
// one frame longer than the movement.
TEST(rival_view, the_camera_pulls_back_while_a_rival_is_near_and_comes_back)
{
    rival_fixture f;
    uint8_t *o = f.car();
    write8(screen + rs::seat_ahead, 0);
    write8(screen + rs::seat_behind, 0);  // the check only counts the hold down
    // The first call just takes the car from state 0 to 1; the second shows that it waits there
    // without a rival.
    player_car_move_view();
    EXPECT_EQ(read8(o + po::rival_view_state), 1);
    player_car_move_view();
    EXPECT_EQ(read8(o + po::rival_view_state), 1);
    EXPECT_EQ(f.started(), std::vector<uint32_t>{});

    // The flag and hold are set by hand because the waiting state reads the flag but does not look
    // for rivals itself.
    write8(o + po::rival_near, 0xFF);
    // Enough for the 19 calls made in state 2: 16 to pull back, 2 to hold still and 1 in which the
    // count reaches 0. The call that enters state 2 makes no check and uses none of it.
    write8(o + po::rival_hold, 19);
    player_car_move_view();
    EXPECT_EQ(read8(o + po::rival_view_state), 2);
    EXPECT_EQ(f.started(), std::vector<uint32_t>{rival_warning_number});
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), 0);
    for (uint32_t frame = 1; frame <= 16; frame++)
        player_car_move_view();
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), -256);
    // The view tilts as it backs away; at the full distance of -256 the pitch offset is 128, half
    // as much with the other sign.
    EXPECT_EQ(read16s(player_car + pc::rival_pitch_offset), 128);
    player_car_move_view();
    player_car_move_view();
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), -256);  // held there
    EXPECT_EQ(read8(o + po::rival_view_state), 2);
    player_car_move_view();  // the hold runs out: the flag clears
    EXPECT_FALSE(rival_fixture::near());
    EXPECT_EQ(read8(o + po::rival_view_state), 3);
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), -256);
    for (uint32_t frame = 1; frame <= 16; frame++)
        player_car_move_view();
    // The way back takes 16 frames like the way out, and state 3 lasts until a further call finds
    // the distance at 0.
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), 0);
    EXPECT_EQ(read16s(player_car + pc::rival_pitch_offset), 0);
    EXPECT_EQ(read8(o + po::rival_view_state), 3);
    player_car_move_view();
    EXPECT_EQ(read8(o + po::rival_view_state), 1);
}

// Turning round halfway must not make the camera jump: the distance reached so far is kept and the
// pull starts again from there. The check that finds the rival is made by state 3 itself.
TEST(rival_view, a_rival_found_again_while_the_camera_comes_back_pulls_it_back_again)
{
    rival_fixture f;
    uint8_t *o = f.car();
    write8(o + po::rival_view_state, 3);
    write16(player_car + pc::rival_distance_offset, static_cast<uint32_t>(-128));
    rival_fixture::place(own_copy, 100, 0, 0x6000);
    rival_fixture::place(ahead_copy, 101, 0, 0x6000 - 1);
    write8(screen + rs::seat_behind, 0);
    player_car_move_view();
    EXPECT_EQ(read8(o + po::rival_view_state), 2);
    // Still -128, as the frame that changes the state does not move the camera.
    EXPECT_EQ(read16s(player_car + pc::rival_distance_offset), -128);
}

TEST(rival_view, waiting_it_does_not_look_for_rivals)
{
    // kept as the game has it: only the pulling and returning states check
    rival_fixture f;
    // The cars below would set the flag on the first check, as in the 29-frame test, so a flag
    // still clear after five frames shows that no check was made.
    write8(f.car() + po::rival_view_state, 1);
    rival_fixture::place(own_copy, 100, 0, 0x6000);
    rival_fixture::place(ahead_copy, 101, 0, 0x6000 - 1);
    for (uint32_t frame = 0; frame < 5; frame++)
        player_car_move_view();
    EXPECT_FALSE(rival_fixture::near());
    EXPECT_EQ(read8(f.car() + po::rival_view_state), 1);
    EXPECT_EQ(f.started(), std::vector<uint32_t>{});
}

// The warning and the alarm as objects of their own, with the sprite list open for the text.
struct rival_objects_fixture : published_fixture {
    uint8_t *object = nullptr;
    rival_objects_fixture()
    {
        for (const char *name : {"text_sprite_words_0_1", "text_sprite_size", "text_sprite_font", "text_sprite_palette"})
            image.bind(name);
        // Three halfwords take 6 bytes, which is why the text itself is put at offset 6.
        image.put_halfwords(rival_warning_text_address, {100, 50, 0x20});
        image.put_text(rival_warning_text_address + 6, "RIVAL");
        // The list needs a write position below its limit before a handler may add sprites; this
        // leaves 0x2F00 bytes, far more than one short text takes.
        write32(screen + sl::sprite_position, 0x404000);
        write32(screen + sl::sprite_limit, 0x406F00);
        object = start_object();
    }
    // Runs the object once; the text drawings it made.
    uint32_t run(void (*handler)())
    {
        // Handlers work on current_object, so the object takes the car's place for the call. The
        // car is put back afterwards, because car() and the other helpers read the same pointer.
        uint8_t *car = current_object;
        current_object = object;
        // Drawings are counted as the growth of the screen's linked-object count, so what earlier
        // runs have added does not matter.
        const uint32_t before = read16(screen + sl::objects_linked);
        handler();
        current_object = car;
        return read16(screen + sl::objects_linked) - before;
    }
    bool alive() const { return read8(object + object_layout::flags) != 0; }
};

// The first run sets things up and draws nothing. Two spells of 12 frames follow, 1 to 12 and 18
// to 29, with frames 13 to 17 between them; the last frame of a spell is already blank, so the
// text is seen in 1 to 11 and 18 to 28.
TEST(rival_objects, the_warning_shows_twice_for_11_of_12_frames_five_apart_and_starts_the_alarm)
{
    rival_objects_fixture f;
    EXPECT_EQ(f.run(rival_warning_update), 0u);
    const std::vector<uint32_t> started = f.started();
    ASSERT_EQ(started.size(), 2u);
    // Entry 0 is the object the fixture started for itself; the alarm comes second, in the
    // warning's first run.
    EXPECT_EQ(started[1], rival_alarm_number);
    for (uint32_t frame = 1; frame <= 29; frame++) {
        SCOPED_TRACE(frame);
        // Checked before each run, so the object has to live up to frame 29 and end in that run,
        // not earlier.
        ASSERT_TRUE(f.alive());
        const bool shown = (frame >= 1 && frame <= 11) || (frame >= 18 && frame <= 28);
        EXPECT_EQ(f.run(rival_warning_update), shown ? 1u : 0u);
    }
    EXPECT_FALSE(f.alive());
}

// The first run plays the sound at once. Runs 1 to 14 are silent, and run 15 plays it again and
// ends the object in the same call.
TEST(rival_objects, the_alarm_sounds_twice_15_frames_apart)
{
    rival_objects_fixture f;
    f.run(rival_alarm_update);
    EXPECT_EQ(f.sounds(), std::vector<uint8_t>{rival_alarm_sound});
    for (uint32_t frame = 1; frame < 15; frame++)
        f.run(rival_alarm_update);
    EXPECT_EQ(f.sounds().size(), 1u);
    EXPECT_TRUE(f.alive());
    f.run(rival_alarm_update);
    EXPECT_EQ(f.sounds(), (std::vector<uint8_t>{rival_alarm_sound, rival_alarm_sound}));
    EXPECT_FALSE(f.alive());
}

// Everything that could still show or send the old car is filled with a pattern first, so a field
// left out of the clearing shows as 0x5A5A. Neighbours that belong to others are filled too, to
// prove that the clearing does not simply wipe whole blocks.
TEST(published_car, clearing_zeroes_the_car_in_the_record_ring_and_link)
{
    published_fixture f;
    uint8_t *o = f.car();
    // Starts away from 0 so that the return to ring record 0 can be seen in the index and in
    // camera_record.
    write8(screen + sf::view_ring_index, 7);
    write8(f.link() + lr::published, 0xFF);
    // The 0x20 bytes cover road_pitch as well as the camera fields, which gives the later check on
    // road_pitch its meaning.
    std::memset(player_car + pc::camera_x, 0x5A, 0x20);
    for (uint32_t field : {pc::view_segment_number, pc::car_segment_number, pc::view_ring_position})
        write16(player_car + field, 0x5A5A);
    std::memset(player_car + pc::wheel_effects, 0x5A, 6);
    write16(screen + sf::horizon_value, 0x5A5A);
    std::memset(work_ram(ring), 0x5A, 0x20);
    std::memset(f.link() + lr::world_x, 0x5A, 0x30);
    write32(o + po::crash_height, 0x12345678);
    clear_published_car();

    EXPECT_EQ(read8(screen + sf::view_ring_index), 0);
    EXPECT_EQ(read8(f.link() + lr::view_ring_index), 0);
    EXPECT_EQ(read32(screen + sf::camera_record), ring);
    EXPECT_EQ(read8(f.link() + lr::published), 0);
    for (uint32_t field : {pc::camera_x, pc::camera_y, pc::camera_z})
        EXPECT_EQ(read32(player_car + field), 0u);
    for (uint32_t field : {pc::camera_pitch, pc::camera_heading, pc::segment_distance, pc::lateral,
                           pc::segment_length_ahead, pc::view_segment_number, pc::car_segment_number,
                           pc::view_ring_position})
        EXPECT_EQ(read16(player_car + field), 0) << field;
    EXPECT_EQ(read16(player_car + pc::road_pitch), 0x5A5A);  // not the car's to clear
    for (uint32_t field : {pc::wheel_effects, pc::wheel_1_effect, pc::wheel_2_effect, pc::hard_acceleration})
        EXPECT_EQ(read8(player_car + field), 0) << field;
    EXPECT_EQ(read16(screen + sf::horizon_value), 0);
    // Covers the first 0x16 bytes of record 0, the record that camera_record now points to, so the
    // next picture cannot use an old camera.
    for (uint32_t at = 0; at < 0x16; at += 2)
        EXPECT_EQ(read16(work_ram(ring) + at), 0) << at;
    for (uint32_t field : {lr::world_x, lr::world_y, lr::world_z})
        EXPECT_EQ(read32(f.link() + field), 0u) << field;
    for (uint32_t field : {lr::segment_distance, lr::car_segment, lr::lateral, lr::view_segment, lr::crash_height})
        EXPECT_EQ(read16(f.link() + field), 0) << field;
    for (uint32_t field : {lr::wheel_effects, lr::wheel_1_effect, lr::wheel_2_effect, lr::hard_acceleration})
        EXPECT_EQ(read8(f.link() + field), 0) << field;
    EXPECT_EQ(read16(f.link() + lr::animation), 0x5A5A);  // the rest stays
    // The height is cleared in its low 16 bits, the half that is published; the upper half,
    // 0x1234, stays in the object.
    EXPECT_EQ(read32(o + po::crash_height), 0x12340000u);
}
}  // namespace
