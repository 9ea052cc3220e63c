// Player car physics: the engine's speed and revs, grip, spin and lock, the steering bands,
// the grip limit, the catch-up bonus, segment stepping, road drag and wheel effects, the
// world position's yaw across the seam, the view and camera, and the ISDN replacements.
#include "board/board.h"
#include "game/race/car_physics.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace rs = road_segment_layout;
namespace hl = handling_layout;
namespace lr = link_record_layout;
namespace sf = screen_fields;

// The spacing keeps the tables apart: each pedal curve takes 256 bytes, each of the three
// per-model tables 8 bytes, and a surface record 8 bytes. A table that outgrows its gap would
// overwrite the next one.
constexpr uint32_t handling = 0x121000;
constexpr uint32_t steering_table = 0x121100;
constexpr uint32_t gas_curve = 0x121200;
constexpr uint32_t brake_curve = 0x121300;
constexpr uint32_t skid_noises = 0x121400;
constexpr uint32_t off_road_noises = 0x121410;
constexpr uint32_t off_road_shakes = 0x121420;
constexpr uint32_t surface_lists = 0x121500;
constexpr uint32_t surfaces = 0x121600;
constexpr uint32_t own_record = 0x20FB00;
constexpr uint32_t own_copy = 0x20FC00;    // seat 0's race copy
constexpr uint32_t ahead_copy = 0x20FC80;  // seat 1's
constexpr uint32_t tyre_noise = 0x700718;  // screen 1's mailbox

// A car on a straight ring of 4-lane segments (z = 128 (k + 1)), gear 0 with limit byte
// 0xFF, a handling record whose thresholds stay out of the way unless a test sets them, flat
// pedal curves (gas 127 for every input but 0, no brake), no torque, race copies of its own
// seat, and roadside surfaces whose bands lie beyond both wheels.
struct car_fixture : race_fixture {
    // Everything a frame of driving reads is given a neutral value here, so a test has to change
    // only the fields it is about, and must do so after construction, since these writes would
    // replace its own.
    car_fixture()
    {
        put32(handling + hl::steering_table, steering_table);
        put32(handling + hl::off_road_drag, 32);   // drag x 2
        // The engine compares these with the force after its division by 64, so at 100000 a
        // flat-road test neither starts nor keeps a wheelspin by accident.
        put32(handling + hl::spin_force, 100000);
        put32(handling + hl::grip_force, 100000);
        put32(handling + hl::spin_drive, 640);
        put16(handling + hl::half_width, 100);
        put32(handling + hl::brake_factor, 0);
        // A slide starts when speed x steering value reaches this limit. The largest product these
        // tests make is 0xC000 x 80 = 3932160, so no car slides until a test lowers the limit.
        put32(handling + hl::slip_limit, 0x7FFFFFFF);
        // The push of a slide is the excess over the limit x this factor / 2^22, so 0x4000 makes
        // it the excess / 256.
        put32(handling + hl::slip_factor, 0x4000);
        for (uint32_t i = 1; i < 256; i++)
            put8(gas_curve + i, 127);
        for (uint32_t m = 0; m < 8; m++) {
            // The low digit is the car model and the high digit the table, so an expected code
            // such as 0x42 shows both that the skid table was read and that model 2 was the index.
            put8(skid_noises + m, 0x40 + m);
            put8(off_road_noises + m, 0x50 + m);
            put8(off_road_shakes + m, 0x60 + m);
        }
        // one surface record a side covering the whole course, boundaries far outside
        put16(surfaces + 0, 0x8000 | 0x7000);
        // A wheel is over side 1 when its edge less the road's half width lies above a boundary,
        // and over side 2 when its edge plus the half width lies below one. So 0xFFFF is the far
        // end for side 1 and 0 the far end for side 2.
        put16(surfaces + 2, 0xFFFF);
        put16(surfaces + 4, 0xFFFF);
        // Bit 15 marks the last record of a side, which is never stepped past; the low bits are
        // the segment where the record ends, counted from the surfaces' start.
        put16(surfaces + 8, 0x8000 | 0x7000);
        put16(surfaces + 10, 0x0000);
        put16(surfaces + 12, 0x0000);
        bind({{"gas_pedal_curve", gas_curve},
              {"brake_pedal_curve", brake_curve},
              {"car_skid_noises", skid_noises},
              {"car_model_off_road_noises", off_road_noises},
              {"car_model_off_road_shakes", off_road_shakes},
              {"stage_roadside_surface_lists", surface_lists}});

        write32(player_car + pc::handling, handling);
        write8(player_car + pc::gear_limit, 0xFF);
        write32(player_car + pc::surface_side_1, surfaces);
        write32(player_car + pc::surface_side_2, surfaces + 8);
        // Both sides already stand at their last record, so reaching this segment number would
        // load the next surfaces from surface_lists, which the fixture leaves unfilled. 0x7FFF
        // lies beyond the segments these tests drive on.
        write16(player_car + pc::next_surfaces_start, 0x7FFF);
        write32(screen + sf::own_link_record, own_record);
        write32(screen + sf::own_race_copy, own_copy);
        // With its own copy as the car ahead the gap is 0, so the catch-up target is 0 and the
        // movement is the plain speed.
        write32(screen + race_state_layout::race_copy_ahead, own_copy);
        for (uint32_t k = 0; k < 128; k++)
            place(k, 0, 0, 0);
        // Any nonzero input reads 127 from the gas curve, which is the drive factor that
        // hold_speed counts on.
        write8(current_object + po::gas, 0x80);
    }
    // The mask wraps the byte offset: 128 segments of 32 bytes fill the ring, so segment(128) is
    // segment(0) again. Ring positions in the car record are the same byte offsets, for example 5
    // x 32 for segment 5.
    static uint8_t *segment(uint32_t k)
    {
        return screen + road_ring_layout::screen_offset + ((k * rs::size) & road_ring_layout::mask);
    }
    static uint32_t segment_address(uint32_t k) { return work_ram_address(segment(k)); }
    // Rewrites a whole segment, so a test can call it again to bend or raise a piece of the
    // straight ring. The yaw is in 4096ths of a turn, and a curve is the difference between one
    // segment's yaw and the next.
    static void place(uint32_t k, uint32_t yaw, uint32_t pitch, int32_t y)
    {
        uint8_t *s = segment(k);
        write16(s + rs::yaw, yaw);
        write16(s + rs::pitch, pitch);
        write32(s + rs::x, 0);
        write32(s + rs::y, static_cast<uint32_t>(y));
        // The z values do not close the ring: segment 127 lies at 16384 and segment 0 at 128.
        // Tests that take positions or pitches from the segments therefore use ones well away from
        // that seam.
        write32(s + rs::z, 128 * (k + 1));
        write16(s + rs::width, 704);
        write16(s + rs::half_width, 352);
        write8(s + rs::lanes, 4);
    }
    static void set_speed(uint32_t speed) { write16(player_car + pc::speed, speed); }
    static uint32_t speed() { return read16(player_car + pc::speed); }
    // The torque that keeps the speed as it is on a flat road: the drive, 127 x torque >> 6,
    // cancels the slope base and the speed's drag to within the force's lost bits.
    static void hold_speed(uint32_t speed)
    {
        set_speed(speed);
        const uint32_t cancel = 6144 + ((speed * speed) >> 16);
        // Adding 126 rounds the torque up, so the drive exceeds the drag by 0 or 1 and the final
        // >> 6 gives force 0. At 0x4000 the drag is 6144 + 4096 = 10240, the torque 5161 and the
        // drive 10241. Rounded down, the sum could be -1, which >> 6 keeps at -1, and the speed
        // would creep down. Just the table word for this speed's high byte is filled, so the speed
        // must not leave its band of 256.
        write16(screen + pc::torque_table_screen_offset + 2 * (speed >> 8), (cancel * 64 + 126) / 127);
    }
    void steering_byte(int8_t value)
    {
        // All 32 entries get the same value, so whichever one the steering input and speed select,
        // a change in the result comes from the later scaling by speed.
        for (uint32_t i = 0; i < 32; i++)
            put8(steering_table + i, static_cast<uint8_t>(value));
    }
    // Gathers what player_car_drive hands back through its pointers. The segment goes in as the
    // car's present one and comes back as the one it ends the frame on; the distance and length
    // are in whole units, 1/256 of the fine ones.
    struct drive_result { uint32_t segment, next; int32_t lateral, distance, length; };
    static drive_result drive(uint32_t k = 0)
    {
        drive_result r{segment_address(k), 0, 0, 0, 0};
        player_car_drive(&r.segment, &r.next, &r.lateral, &r.distance, &r.length);
        return r;
    }
    // The sound RAM is indexed by the low 13 bits of the board address, so mailbox 0x700718 is
    // byte 0x718.
    static uint8_t tyre_noise_code() { return zeb_board.sound_ram[tyre_noise & 0x1FFF]; }
};
}  // namespace

TEST(player_car_engine, speed_rule)
{
    // The target is speed + crash change + force, held to 0 or more, and a step is 1 plus half the
    // remaining gap. From 501 with force 1000 the target is 1501, giving 501 + 1 + 500 = 1002. The
    // extra 1 closes gaps that the division would round to nothing.
    struct speed_case { const char *name; uint32_t speed; int32_t change, force; uint8_t limit; uint32_t expected; };
    const speed_case cases[] = {
        {"from standstill, half-way to the force", 0, 0, 1000, 0xFF, 501},
        {"second frame", 501, 0, 1000, 0xFF, 1002},
        {"third frame", 1002, 0, 1000, 0xFF, 1503},
        {"above the limit byte's speed: a thirtieth toward it", 30000, 0, 5000, 0x80, 30093},
        {"at the target: nothing moves", 700, 0, 0, 0xFF, 700},
        {"a negative target moves toward 0", 1000, 0, -3000, 0xFF, 499},
        {"a crash change below the speed counts from 0", 100, -200, 0, 0xFF, 0},
        {"a crash change adds to the base", 1000, 500, 0, 0xFF, 1500},
        {"never above 0xFFFF", 0xFFFF, 0x10000, -0x10000, 0xFF, 0xFFFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        car_fixture f;
        f.set_speed(c.speed);
        write32(current_object + po::crash_speed_change, static_cast<uint32_t>(c.change));
        // The second argument is the top speed belonging to the limit byte: 0x80 gives 32767. In
        // the 30000 case the target 35000 is cut to that and the step becomes a thirtieth: 30000 +
        // 1 + 2767 / 30 = 30093. In the last case the crash change lifts the base to 0x1FFFF and
        // the force takes back only part of it, so the result still has to be cut to 0xFFFF.
        player_car_engine_grip(c.force, (c.limit * 65535) >> 8, c.limit);
        EXPECT_EQ(f.speed(), c.expected);
        EXPECT_EQ(read32(current_object + po::engine_speed), c.expected);
    }
}

TEST(player_car_engine, revs_follow_the_gas_standing_and_the_speed_moving)
{
    car_fixture f;
    write8(current_object + po::gas, 0x60);
    // toward 0x6000: 0 + 1 + 8192, 8193 + 1 + 16383 / 3, 13655 + 1 + 10921 / 3
    for (uint32_t revs : {8193u, 13655u, 17296u}) {
        // With force 0 the car stays at speed 0, so the revs aim at the gas byte << 8 and close a
        // third of the gap plus 1 each frame. 65279 is the top speed for limit byte 0xFF.
        player_car_engine_grip(0, 65279, 0xFF);  // stays standing
        EXPECT_EQ(read16(player_car + pc::revs), revs);
        EXPECT_EQ(read8(player_car + pc::moving), 0u);
    }

    // moving: toward (speed << 8) / limit byte
    write16(player_car + pc::revs, 0);
    // The speed is stepped before the revs, so the rev target comes from the new speed: (501 << 8)
    // / 255 = 502.
    player_car_engine_grip(1000, 65279, 0xFF);  // speed 501, target 502
    EXPECT_EQ(read8(player_car + pc::moving), 0xFFu);
    EXPECT_EQ(read16(player_car + pc::revs), 1u + 502 / 3);
    // spinning while moving: a tenth
    write16(player_car + pc::revs, 0);
    f.set_speed(0x2800);
    // Force 0 puts the target at the present speed, so the speed stays 0x2800 and the rev target
    // is exactly (0x2800 << 8) / 0x80 = 0x5000. The slower tenth step is what tells this rule from
    // the gripping one.
    player_car_engine_wheelspin(0, 65279, 0x80);  // speed 0x2800: target 0x5000
    EXPECT_EQ(read16(player_car + pc::revs), 1u + 0x5000 / 10);
    // a limit byte of 0 takes speed << 8, capped at 0xFFFF
    write16(player_car + pc::revs, 0xFFF0);
    f.set_speed(0x1000);
    // The cap falls on the result, not on the target: a third of the way from 0xFFF0 to the huge
    // target already passes 0xFFFF. A target capped first would give 0xFFF0 + 1 + 15 / 3 = 0xFFF6.
    player_car_engine_grip(0, 0, 0);
    EXPECT_EQ(read16(player_car + pc::revs), 0xFFFFu);
}

TEST(player_car_engine, grip_spin_and_lock)
{
    // Each threshold depends on the present state, so the car does not flicker between states. A
    // spin starts at 2000 but holds down to 1500; a lock starts at -896 but holds only at -1152 or
    // below. A standing car cannot lock, whatever the braking force.
    struct state_case {
        const char *name;
        uint8_t slipping;
        uint32_t speed;
        int32_t force;
        uint8_t slipping_after;
    };
    const state_case cases[] = {
        {"gripping, -895 grips", 0, 1000, -895, 0},
        {"gripping, -896 while moving locks", 0, 1000, -896, 0xFF},
        {"gripping, standing never locks", 0, 0, -5000, 0},
        {"spinning, -1151 grips", 0xFF, 1000, -1151, 0},
        {"spinning, -1152 stays locked", 0xFF, 1000, -1152, 0xFF},
        {"spinning, standing grips", 0xFF, 0, -5000, 0},
        {"gripping, at the spin force spins", 0, 1000, 2000, 0xFF},
        {"spinning, at the grip force keeps spinning", 0xFF, 1000, 1500, 0xFF},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        car_fixture f;
        f.put32(handling + hl::spin_force, 2000);
        f.put32(handling + hl::grip_force, 1500);
        write8(player_car + pc::wheels_slipping, c.slipping);
        f.set_speed(c.speed);
        // The engine divides the sum of its inputs by 64 to get the force, so multiplying here
        // puts the exact threshold value into the comparison. last_force stores that quotient
        // whichever state is chosen.
        player_car_engine(c.force * 64, 0, 0, handling, 0xFF);
        EXPECT_EQ(read8(player_car + pc::wheels_slipping), c.slipping_after);
        EXPECT_EQ(read16s(current_object + po::last_force), c.force);
    }
}

// The lock itself depends on force and speed alone. The brake byte decides just whether it shows
// and sounds: effect 2 on both wheels and the car model's skid noise, 0x40 + 2 for model 2.
TEST(player_car_engine, a_lock_skids_only_while_the_brake_is_pressed)
{
    for (uint8_t brake : {0, 0x40}) {
        SCOPED_TRACE(int(brake));
        car_fixture f;
        write8(player_car + pc::car_model, 2);
        write8(screen + sf::brake, brake);
        f.set_speed(1000);
        player_car_engine(-2000 * 64, 0, 0, handling, 0xFF);
        EXPECT_EQ(read8(player_car + pc::wheels_slipping), 0xFFu);
        // Bit 0 of the flags stands for wheel 1 and bit 1 for wheel 2, so 3 means both wheels
        // carry an effect.
        EXPECT_EQ(read8(player_car + pc::wheel_effects), brake ? 3u : 0u);
        EXPECT_EQ(read8(player_car + pc::wheel_1_effect), brake ? 2u : 0u);
        EXPECT_EQ(read8(player_car + pc::wheel_2_effect), brake ? 2u : 0u);
        EXPECT_EQ(f.tyre_noise_code(), brake ? 0x42u : 0u);
        // the lock runs the wheelspin rule with the force itself: half-way toward 0
        EXPECT_EQ(f.speed(), 499u);
    }
}

TEST(player_car_engine, a_power_spin_drives_with_the_spin_force)
{
    car_fixture f;
    f.put32(handling + hl::spin_force, 2000);
    // 3000 is above the spin force of 2000, so the car spins from standstill. The speed then aims
    // at the handling's 640 instead of 3000: 0 + 1 + 320 = 321.
    player_car_engine(3000 * 64, 0, 0, handling, 0xFF);
    EXPECT_EQ(read8(player_car + pc::wheels_slipping), 0xFFu);
    EXPECT_EQ(read8(player_car + pc::wheel_effects), 3u);
    EXPECT_EQ(read8(player_car + pc::wheel_1_effect), 1u);
    EXPECT_EQ(f.tyre_noise_code(), 1u);
    EXPECT_EQ(f.speed(), 1u + 640 / 2);  // the handling's spin drive, not the force

    // a car that slid this frame makes no spin noise; set effects stay
    car_fixture g;
    g.put32(handling + hl::spin_force, 2000);
    write8(player_car + pc::sliding, 0xFF);
    // A nonzero flag byte means something earlier in the frame has claimed the wheels. The spin
    // must leave both the flags and the codes alone, so the 9 has to survive.
    write8(player_car + pc::wheel_effects, 1);
    write8(player_car + pc::wheel_1_effect, 9);
    player_car_engine(3000 * 64, 0, 0, handling, 0xFF);
    EXPECT_EQ(g.tyre_noise_code(), 0u);
    EXPECT_EQ(read8(player_car + pc::wheel_1_effect), 9u);
}

// Up to 0x2000 the value grows in proportion to the speed, reaching half of 80. From there to
// 0xA000 it rises linearly to the full 80, so 0x6000, half-way, gives 60. Above that it stays
// full. The pairs one apart check that the bands meet without a step.
TEST(player_car_drive, steering_value_by_speed_band)
{
    struct band_case { uint32_t speed; int16_t value; };
    const band_case cases[] = {{0x2000, 40}, {0x2001, 40}, {0xA000, 80}, {0xA001, 80}, {0x1000, 20}, {0x6000, 60}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.speed);
        car_fixture f;
        f.steering_byte(64);  // v = 64 x 20 / 16 = 80
        f.hold_speed(c.speed);
        f.drive();
        // Confirms that hold_speed balanced the forces; otherwise the steering value could belong
        // to a different speed than the case names.
        EXPECT_EQ(f.speed(), c.speed);
        EXPECT_EQ(read16s(current_object + po::steering_value), c.value);
    }
}

// The product is compared by size, so left and right behave alike, and equality already counts as
// a slide, though with a push of 0. Beyond the limit the push works against the steering: 80 - 10
// = 70.
TEST(player_car_drive, the_grip_limit_itself_slides)
{
    // speed 0xC000 and steering value 80: t = 3932160
    struct limit_case { int8_t steering; int32_t limit; bool slides; int16_t push; };
    const limit_case cases[] = {
        {64, 3932160, true, 0},
        {-64, 3932160, true, 0},
        {64, 3932161, false, 0},
        {-64, 3932161, false, 0},
        {64, 3932160 - 2560, true, -10},   // q = 2560 x 0x4000 / 2^22 = 10
        {-64, 3932160 - 2560, true, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.steering) << " " << c.limit);
        car_fixture f;
        f.steering_byte(c.steering);
        f.put32(handling + hl::slip_limit, static_cast<uint32_t>(c.limit));
        f.hold_speed(0xC000);
        // A marker value: a car that grips must leave the old slide push in place, so a later
        // reader cannot take the field alone as a sign of sliding.
        write16(current_object + po::slide_push, 0x1234);
        f.drive();
        EXPECT_EQ(read8(player_car + pc::sliding), c.slides ? 0xFFu : 0u);
        const int32_t m = c.steering > 0 ? 80 : -80;
        EXPECT_EQ(read16s(current_object + po::lateral_rate), m + c.push);
        if (c.slides) {
            EXPECT_EQ(read16s(current_object + po::slide_push), c.push);
            EXPECT_EQ(read8(player_car + pc::wheel_effects), 3u);
            EXPECT_EQ(read8(player_car + pc::wheel_1_effect), 3u);
            EXPECT_EQ(f.tyre_noise_code(), 3u);
        } else {
            EXPECT_EQ(read16(current_object + po::slide_push), 0x1234u);
            EXPECT_EQ(read8(player_car + pc::wheel_effects), 0u);
        }
    }
}

TEST(player_car_drive, the_demo_smooths_the_lateral_rate)
{
    // The smoothed rate moves a quarter of the gap plus 1. The extra 1 closes a gap of 1 to 3,
    // which the division would turn into 0, and it cannot overshoot because 1 + gap / 4 is at most
    // the gap.
    struct smooth_case { uint8_t demo; uint8_t goal; int16_t previous; int16_t expected; };
    const smooth_case cases[] = {
        {0, 0, 0, 80},      // a seat in play takes it at once
        {1, 0, 0, 21},      // 0 + 1 + 80 / 4
        {0, 0xFF, 0, 21},   // after the goal too
        {1, 0, 100, 94},    // 100 - 1 + (-20) / 4
        {1, 0, 80, 80},     // equal: unchanged
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.demo) << " " << int(c.goal) << " " << c.previous);
        car_fixture f;
        f.steering_byte(64);
        f.hold_speed(0xC000);
        write8(screen + sf::flags_91, c.demo);
        // The goal mark is read from the seat's race copy, not from the car object, so either this
        // byte or the demo flag is enough to turn the smoothing on.
        write8(work_ram(own_copy) + lr::goal_mark, c.goal);
        write16(current_object + po::lateral_rate, static_cast<uint16_t>(c.previous));
        f.drive();
        EXPECT_EQ(read16s(current_object + po::lateral_rate), c.expected);
    }
}

// The steering table is left at 0 here, so the lateral rate is the drift alone. Its sign is the
// previous yaw less the present one. The larger shift while crashing cuts the drift from 20 to 1
// for the same turn.
TEST(player_car_drive, curve_drift_follows_the_road_yaw_change)
{
    struct drift_case { uint16_t previous, now; uint8_t state; uint16_t bonus; int16_t rate; };
    const drift_case cases[] = {
        {10, 0, 2, 0, 20},      // (10 x 512 >> 8) << 8 / 256 = 20
        {0, 10, 2, 0, -20},
        {10, 0, 5, 0, 1},       // crashing: >> 12 gives 1, << 8 / 256 = 1
        {10, 0, 2, 256, 10},    // the bonus divides: 5120 / 512
        {0, 1, 2, 0, -2},       // -512 >> 8 = -2
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.previous << " " << c.now << " " << int(c.state));
        car_fixture f;
        f.hold_speed(0x4000);
        // The drive takes both yaws as it finds them; player_car_world_position is what moves the
        // present yaw into the previous field and computes the new one. Setting both by hand
        // stands for that earlier call.
        write16(current_object + po::previous_road_yaw, c.previous);
        write16(current_object + po::road_yaw, c.now);
        write8(current_object + po::state, c.state);
        write16(player_car + pc::catch_up_bonus, c.bonus);
        write8(current_object + po::goal_sequence, 0xFF);  // the bonus stays as set
        f.drive();
        EXPECT_EQ(read16s(current_object + po::lateral_rate), c.rate);
    }
}

// The target is the gap in segments less 1, held between 0 and 31, so a car that is level, one
// segment behind or in front gets none. The bonus itself moves by just 1 a frame toward the
// target, which keeps the speed from jumping when the gap changes suddenly.
TEST(player_car_drive, catch_up_target_and_bonus)
{
    struct gap_case { int32_t gap; uint16_t target; };
    const gap_case cases[] = {{0, 0}, {1, 0}, {2, 1}, {31, 30}, {32, 31}, {1000, 31}, {-5, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.gap);
        car_fixture f;
        f.hold_speed(0x4000);  // straight: the forward movement is the speed
        write32(screen + race_state_layout::race_copy_ahead, ahead_copy);
        write16(work_ram(own_copy) + lr::car_segment, 2000);
        write16(work_ram(ahead_copy) + lr::car_segment, static_cast<uint32_t>(2000 + c.gap));
        write16(player_car + pc::catch_up_bonus, 5);
        f.drive();
        EXPECT_EQ(read16(player_car + pc::catch_up_target), c.target);
        const uint32_t bonus = c.target > 5 ? 6 : (c.target < 5 ? 4 : 5);
        EXPECT_EQ(read16(player_car + pc::catch_up_bonus), bonus);
        // The bonus is stepped before it is used, and counts in 128ths of the speed: with 6, the
        // movement is 16384 + 768 = 17152. That is below the segment length 0x8000, so the fine
        // distance is still the whole movement.
        EXPECT_EQ(read32s(player_car + pc::segment_distance_fine), 0x4000 + ((0x4000 * static_cast<int32_t>(bonus)) >> 7));
    }
    // once the goal sequence runs, no bonus
    car_fixture f;
    f.hold_speed(0x4000);
    write32(screen + race_state_layout::race_copy_ahead, ahead_copy);
    // The gap of 100 would set the target to 31 and raise the bonus to 6. The goal sequence stops
    // both, and the 5 left in the field no longer adds to the movement.
    write16(work_ram(ahead_copy) + lr::car_segment, 100);
    write16(player_car + pc::catch_up_bonus, 5);
    write8(current_object + po::goal_sequence, 0xFF);
    f.drive();
    EXPECT_EQ(read16(player_car + pc::catch_up_bonus), 5u);
    EXPECT_EQ(read16(player_car + pc::catch_up_target), 0u);
    EXPECT_EQ(read32s(player_car + pc::segment_distance_fine), 0x4000);
}

// 0x7F00 + 0x200 = 0x8100 passes the segment's 0x8000, leaving 0x100. The ring positions go on by
// 32 bytes and wrap at 0x1000, while the segment numbers count on from 127 to 128. The car and the
// view advance together, which keeps their separation.
TEST(player_car_drive, steps_through_segments_and_round_the_ring)
{
    car_fixture f;
    f.hold_speed(0x200);
    write32(player_car + pc::segment_distance_fine, 0x7F00);
    write16(player_car + pc::car_ring_position, 0xFE0);
    write16(player_car + pc::view_ring_position, 0x20);
    write16(player_car + pc::car_segment_number, 127);
    write16(player_car + pc::view_segment_number, 129);
    // The segment passed in has to agree with the ring position 0xFE0 = 127 x 32 set above, as the
    // drive advances the two side by side.
    const auto r = f.drive(127);
    EXPECT_EQ(read16(player_car + pc::car_ring_position), 0u);
    EXPECT_EQ(read16(player_car + pc::view_ring_position), 0x40u);
    EXPECT_EQ(read16(player_car + pc::car_segment_number), 128u);
    EXPECT_EQ(read16(player_car + pc::view_segment_number), 130u);
    EXPECT_EQ(read32s(player_car + pc::segment_distance_fine), 0x100);
    EXPECT_EQ(read16(player_car + pc::segment_distance), 1u);
    EXPECT_EQ(r.segment, f.segment_address(0));
    EXPECT_EQ(r.next, f.segment_address(1));
    EXPECT_EQ(r.distance, 1);
    EXPECT_EQ(r.length, 128);
    EXPECT_EQ(read16(player_car + pc::segment_length_ahead), 127u);
}

TEST(player_car_drive, a_curve_lengthens_the_outer_side)
{
    // the road turns by 1024 from segment 0 to segment 1: sine 16384, so the length is
    // 0x8000 + round(lateral x 16384 / 64)
    struct curve_case { int16_t lateral; int32_t length; };
    const curve_case cases[] = {{64, 0x8000 + 16384}, {-64, 0x8000 - 16384}, {0, 0x8000}, {1, 0x8000 + 256}};
    for (const auto &c : cases) {
        car_fixture f;
        // A yaw of 0xC00 is 1024 back from 0 in a circle of 4096, a quarter turn, which gives the
        // sine its full 16384. At lateral 64 the length is 49152 >> 8 = 192, at -64 it is 64, and
        // at 1 it is 129.
        f.place(1, 0xC00, 0, 0);
        f.hold_speed(0x100);
        write16(player_car + pc::lateral, static_cast<uint16_t>(c.lateral));
        const auto r = f.drive();
        EXPECT_EQ(r.length, c.length >> 8) << c.lateral;
    }
}

// The crash push is added first and the sum then held to 448 either way: 400 + 100 is cut to 448,
// while 100 + 50 stays. A car exactly at 448 is not moved.
TEST(player_car_drive, the_lateral_position_stays_near_the_road)
{
    struct edge_case { int16_t lateral, push, expected; };
    const edge_case cases[] = {{400, 100, 448}, {-400, -100, -448}, {100, 50, 150}, {448, 0, 448}};
    for (const auto &c : cases) {
        car_fixture f;
        f.hold_speed(0x100);
        write16(player_car + pc::lateral, static_cast<uint16_t>(c.lateral));
        write16(current_object + po::crash_lateral_push, static_cast<uint16_t>(c.push));
        const auto r = f.drive();
        EXPECT_EQ(read16s(player_car + pc::lateral), c.expected) << c.lateral;
        EXPECT_EQ(r.lateral, c.expected);
    }
}

TEST(player_car_drive, a_lateral_far_outside_a_curve_still_ends_the_frame)
{
    // Every segment turns by 1024 to the next, and a crash pushes the car 30000 to the left:
    // without a least segment length the stepping loop would never end.
    car_fixture f;
    for (uint32_t k = 0; k < 128; k++)
        f.place(k, (4096 - 1024 * k) & 0xFFF, 0, 0);
    f.hold_speed(0x100);
    // At -30000 the length rule gives 0x8000 - 7680000, far below 0. Subtracting such a length
    // would add to the distance left over, so the 256 minimum is what lets the loop finish.
    write16(current_object + po::crash_lateral_push, static_cast<uint16_t>(-30000));
    const auto r = f.drive();
    EXPECT_EQ(r.segment, f.segment_address(1));  // 256 of movement: one segment of 256
    EXPECT_EQ(r.length, 1);
    EXPECT_EQ(read16s(player_car + pc::lateral), -448);
}

TEST(player_car_drive, isdn_takes_the_car_from_its_race_copy)
{
    car_fixture f;
    // This byte switches the drive to the linked game, where speed, place and world position come
    // from the seat's race copy instead of being computed.
    write8(work_ram(0x20E623), 1);
    // segment 5 turns by 1024 to segment 6, and the copy's car stands far outside on it
    f.place(5, 1024, 0, 0);
    f.place(6, 0, 0, 0);
    uint8_t *copy = work_ram(own_copy);
    write16(copy + lr::speed, 0x3456);
    write16(copy + lr::lateral_rate, static_cast<uint16_t>(-7));
    write16(copy + lr::segment_distance, 90);
    // The copy holds running segment numbers. The ring position uses the number modulo 128, so 133
    // becomes segment 5 at byte 160, even though the drive is called with segment 0.
    write16(copy + lr::car_segment, 128 + 5);
    write16(copy + lr::lateral, static_cast<uint16_t>(-30000));
    write16(copy + lr::view_segment, 128 + 9);
    write32(copy + lr::world_x, 111);
    write32(copy + lr::world_y, 222);
    write32(copy + lr::world_z, 333);
    write16(copy + lr::crash_height, static_cast<uint16_t>(-2));
    f.set_speed(0x100);
    const auto r = f.drive(0);
    EXPECT_EQ(f.speed(), 0x3456u);
    EXPECT_EQ(read16(current_object + po::speed_copy), 0x3456u);
    EXPECT_EQ(read16s(current_object + po::lateral_rate), -7);
    EXPECT_EQ(read16(player_car + pc::segment_distance), 90u);
    EXPECT_EQ(read32s(player_car + pc::segment_distance_fine), 90 << 8);
    EXPECT_EQ(read16(player_car + pc::car_segment_number), 133u);
    EXPECT_EQ(read16(player_car + pc::car_ring_position), 5u * 32);
    EXPECT_EQ(read16s(player_car + pc::lateral), -30000);  // no edge clamp
    EXPECT_EQ(read16(player_car + pc::view_segment_number), 137u);
    EXPECT_EQ(read16(player_car + pc::view_ring_position), 9u * 32);
    EXPECT_EQ(r.segment, f.segment_address(5));
    EXPECT_EQ(r.length, 1);  // the length used is 256
    EXPECT_EQ(read32s(current_object + po::world_x), 111);
    // The copy's crash height is signed and added to its world y: 222 - 2 = 220.
    EXPECT_EQ(read32s(current_object + po::world_y), 220);
    EXPECT_EQ(read32s(current_object + po::world_z), 333);
    // the view between segments divides by that length too
    player_car_place_view(r.segment, r.next, r.lateral, r.distance, r.length);
}

TEST(player_car_drive, slope_pedals_and_the_brake_light)
{
    car_fixture f;
    f.place(0, 0, 0x40, 0);
    f.put8(brake_curve + 0x30, 5);
    // The factor is negative because the brake term is added to the force: curve value 5 x -640 =
    // -3200.
    f.put32(handling + hl::brake_factor, static_cast<uint32_t>(-64 * 10));
    write8(current_object + po::brake, 0x30);
    f.set_speed(0x1000);
    // The fixture still holds the gas at 0x80, yet the expected force has no term from this
    // torque. While the brake is pressed the engine's drive is left out, and a value this large
    // would show if it were not.
    write16(screen + pc::torque_table_screen_offset + 2 * 0x10, 30000);  // unused: no gas
    f.drive();
    EXPECT_EQ(read16(work_ram(own_record) + lr::road_pitch), 0x40u);
    EXPECT_EQ(read16(player_car + pc::brake_light), 2u);
    EXPECT_EQ(read16(current_object + po::brake_value), 5u);
    // force = (sine(0x40) / 2 - (0x1000^2 >> 16) - 6144 + 5 x -640) >> 6
    const int32_t force = ((f.sine_of(0x40) >> 1) - 256 - 6144 - 3200) >> 6;
    EXPECT_EQ(read16s(current_object + po::last_force), force);

    write8(current_object + po::brake, 0);
    f.drive();
    EXPECT_EQ(read16(player_car + pc::brake_light), 0u);
}

// Near the seam the yaws are mixed as signed angles, so 4090 counts as -6 and half-way to 6 is 0.
// Around half a turn they are mixed unsigned, because there the signed form would jump from 2040
// to -2040 and give a heading close to 0 instead of 2048.
TEST(player_car_world_position, yaw_mixes_without_crossing_the_seam)
{
    struct yaw_case { uint16_t from, to; int32_t distance, length; uint16_t yaw; };
    const yaw_case cases[] = {
        {4090, 6, 64, 128, 0},        // across the seam: no jump
        {6, 4090, 32, 128, 3},        // a quarter of the way from 6 down to -6
        {100, 200, 64, 128, 150},
        {2040, 2056, 64, 128, 2048},  // around half a turn: taken unsigned
        {1000, 1100, 0, 128, 1000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.to);
        car_fixture f;
        f.place(0, c.from, 0, 0);
        f.place(1, c.to, 0, 0);
        // The old yaw has to move to the previous field before the new one is stored; the curve
        // drift is worked out from that pair.
        write16(current_object + po::road_yaw, 777);
        player_car_world_position(f.segment_address(0), f.segment_address(1), 0, c.distance, c.length);
        EXPECT_EQ(read16(current_object + po::road_yaw), c.yaw);
        EXPECT_EQ(read16(current_object + po::previous_road_yaw), 777u);
    }
}

TEST(player_car_world_position, between_two_segments)
{
    car_fixture f;
    f.place(0, 0, 0, -100);
    f.place(1, 0, 0, -300);
    write32(current_object + po::world_y, 55);
    write32(current_object + po::crash_height, 7);
    player_car_world_position(f.segment_address(0), f.segment_address(1), 40, 32, 128);
    // straight along z: x = lateral, z = the segment's z + distance
    EXPECT_EQ(read32s(current_object + po::world_x), 40);
    EXPECT_EQ(read32s(current_object + po::world_z), 128 + 32);
    // Each height is weighted by the distance to the other segment: (-9600 - 9600) / 128 = -150,
    // and the crash height of 7 makes it -143. The 55 set above must reach previous_y before it is
    // replaced.
    EXPECT_EQ(read32s(current_object + po::world_y), (32 * -300 + -100 * 96) / 128 + 7);
    EXPECT_EQ(read32s(current_object + po::previous_y), 55);
    EXPECT_EQ(read16(player_car + pc::segment_length_ahead), 96u);
}

// The car leaves the road when its outer edge does: 252 + 100 = 352 is still on, 253 + 100 is off.
// Off the road, the drag doubles, and the shake and noise come from the tables at the model's
// index, 3.
TEST(player_car_road_drag, on_and_off_the_road)
{
    struct drag_case { int16_t lateral; bool off; };
    const drag_case cases[] = {{0, false}, {252, false}, {253, true}, {-252, false}, {-253, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lateral);
        car_fixture f;
        write8(player_car + pc::car_model, 3);
        const int32_t drag = player_car_road_drag(1000, c.lateral, 352, 100, handling);
        EXPECT_EQ(drag, c.off ? 2000 : 1000);
        EXPECT_EQ(read8(player_car + pc::off_road), c.off ? 0xFFu : 0u);
        EXPECT_EQ(world->v20E0D0, c.off ? 0x63u : 0u);
        EXPECT_EQ(f.tyre_noise_code(), c.off ? 0x53u : 0u);
    }
}

// While the timer runs, each call takes 1 off it and applies the off-road drag and shake even at
// lateral 0. It skips the surface step, so the off-road flag keeps its old 0x77.
TEST(player_car_road_drag, a_fork_sign_drags_as_off_the_road_without_surface_effects)
{
    car_fixture f;
    write8(player_car + pc::off_road_timer, 5);
    write8(player_car + pc::off_road, 0x77);
    // boundaries that would give the wheels effects
    f.put16(surfaces + 4, 0x7000);
    f.put16(surfaces + 2, 0x7000);
    const int32_t drag = player_car_road_drag(1000, 0, 352, 100, handling);
    EXPECT_EQ(drag, 2000);
    EXPECT_EQ(read8(player_car + pc::off_road_timer), 4u);
    EXPECT_EQ(read8(player_car + pc::wheel_effects), 0u);
    EXPECT_EQ(read8(player_car + pc::off_road), 0x77u);
    EXPECT_EQ(world->v20E0D0, 0x60u);

    // through the drive, a running gear-change grind keeps its effects
    car_fixture g;
    write8(player_car + pc::off_road_timer, 5);
    // The grind puts effect 0x0B on both wheels, and the fork sign's early way out of the surface
    // code must not clear it.
    write8(player_car + pc::grind_timer, 30);
    g.hold_speed(0x100);
    g.drive();
    EXPECT_EQ(read8(player_car + pc::wheel_effects), 3u);
    EXPECT_EQ(read8(player_car + pc::wheel_1_effect), 0x0Bu);
    EXPECT_EQ(read8(player_car + pc::wheel_2_effect), 0x0Bu);
}

// If a wheel is over both of a side's boundaries, the outer band wins: 32516 is above 32450 and
// 32400, giving 0x12, but with the outer at 32600 it gives 0x11. Where both sides match, wheel 1
// takes side 2 and wheel 2 takes side 1, as the sixth case shows.
TEST(player_car_road_drag, wheel_effects_from_the_surface_bands)
{
    // lateral 0, car half width 100, road half width 352: right edge r = 0x8064 (r + h =
    // 33220, r - h = 32516), left edge l = 0x7F9C (l + h = 33020, l - h = 32316)
    struct wheel_case {
        const char *name;
        uint16_t s1_inner, s1_outer, s2_inner, s2_outer;
        uint8_t flags, wheel_1, wheel_2;
    };
    const wheel_case cases[] = {
        {"none", 32600, 32600, 33000, 33000, 0, 0, 0},
        {"right wheel alone over side 1's outer band", 32450, 32400, 33010, 33000, 1, 0x12, 0},
        {"right wheel alone over side 1's inner band", 32450, 32600, 33010, 33000, 1, 0x11, 0},
        {"left wheel alone over side 2's outer band", 32700, 32600, 33150, 33100, 2, 0, 0x22},
        {"left wheel alone over side 2's inner band", 32700, 32600, 33150, 33000, 2, 0, 0x21},
        {"right wheel over side 2's inner band, left over side 1's outer", 32000, 32000, 33300, 33100, 3, 0x21, 0x12},
        {"both over side 2's outer band", 32700, 32600, 33400, 33300, 3, 0x22, 0x22},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        car_fixture f;
        f.put16(surfaces + 2, c.s1_inner);
        f.put16(surfaces + 4, c.s1_outer);
        // The last two bytes of a record are the inner and outer effect codes. The high digit here
        // names the side and the low digit the band, so a mixed-up choice can be read from the
        // value.
        f.put8(surfaces + 6, 0x11);
        f.put8(surfaces + 7, 0x12);
        f.put16(surfaces + 10, c.s2_inner);
        f.put16(surfaces + 12, c.s2_outer);
        f.put8(surfaces + 14, 0x21);
        f.put8(surfaces + 15, 0x22);
        player_car_road_drag(1000, 0, 352, 100, handling);
        EXPECT_EQ(read8(player_car + pc::wheel_effects), c.flags);
        EXPECT_EQ(read8(player_car + pc::wheel_1_effect), c.wheel_1);
        EXPECT_EQ(read8(player_car + pc::wheel_2_effect), c.wheel_2);
    }
}

TEST(player_car_road_drag, surfaces_step_one_record_a_frame_and_reload_at_the_end)
{
    car_fixture f;
    constexpr uint32_t list_1 = 0x122000, list_2 = 0x122100;
    // side 1: records ending at 10, 20, then the last; side 2: one last record
    f.put16(list_1 + 0, 10);
    f.put16(list_1 + 8, 20);
    f.put16(list_1 + 16, 0x8000 | 30);
    f.put16(list_2 + 0, 0x8000 | 30);
    write32(player_car + pc::surface_side_1, list_1);
    write32(player_car + pc::surface_side_2, list_2);
    // Record ends are relative to this start, so 10 and 20 mean segments 110 and 120. The car at
    // 125 is past both, but a call moves on by one 8-byte record at most, so catching up takes two
    // calls.
    write16(player_car + pc::surfaces_start, 100);
    write16(player_car + pc::next_surfaces_start, 130);
    write16(player_car + pc::car_segment_number, 125);  // past both ends 110 and 120
    player_car_road_drag(0, 0, 352, 100, handling);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), list_1 + 8);
    player_car_road_drag(0, 0, 352, 100, handling);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), list_1 + 16);
    player_car_road_drag(0, 0, 352, 100, handling);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), list_1 + 16);  // the last record stays
    EXPECT_EQ(read32(player_car + pc::surface_side_2), list_2);

    // both at their last record and the car at the next surfaces' start: the next road's
    write8(screen + sf::road_number, 2);
    f.put32(surface_lists + 16, 0x123000);
    f.put32(surface_lists + 20, 0x123100);
    f.put16(0x123000, 0x8000 | 5);
    f.put16(0x123100, 0x8000 | 5);
    write16(player_car + pc::car_segment_number, 130);
    player_car_road_drag(0, 0, 352, 100, handling);
    EXPECT_EQ(read32(player_car + pc::surface_side_1), 0x123000u);
    EXPECT_EQ(read32(player_car + pc::surface_side_2), 0x123100u);
    EXPECT_EQ(read16(player_car + pc::surfaces_start), 130u);
}

TEST(player_car_place_view, view_point_and_camera_on_a_straight_road)
{
    car_fixture f;
    write16(screen + sf::view_pitch, 300);
    write16(screen + sf::near_depth, 1000);
    write16(player_car + pc::bump_height, 3);
    player_car_place_view(f.segment_address(20), f.segment_address(21), 40, 32, 128);
    // q = segment 20: x = lateral, z = its z + distance, y = 0 + bump
    EXPECT_EQ(read32s(current_object + po::view_x), 40);
    EXPECT_EQ(read32s(current_object + po::view_z), 21 * 128 + 32);
    EXPECT_EQ(read32s(current_object + po::view_y), 3);
    EXPECT_EQ(read16(player_car + pc::camera_heading), 0u);
    EXPECT_EQ(read16(player_car + pc::road_pitch), 0u);
    EXPECT_EQ(read16(player_car + pc::camera_pitch), 300u);
    // Turning the pitch by half a turn reverses the direction of view, so the camera is set back
    // from the view point by the near depth: its z is smaller by about 896 of the 1000.
    const uint32_t flipped = 300 ^ 0x800;
    // The trailing underscore keeps the name apart from the namespace alias sf.
    const int32_t cf = f.cosine_of(flipped), sf_ = f.sine_of(flipped);
    EXPECT_EQ(read32s(player_car + pc::camera_x), 40);
    EXPECT_EQ(read32s(player_car + pc::camera_y), 3 - ((1000 * sf_) >> 14));
    // The inner product is the heading's cosine, 16384 for heading 0. The shifts stay in this
    // order because each one drops bits, and merging them could change the result by 1.
    EXPECT_EQ(read32s(player_car + pc::camera_z), ((1000 * ((cf * 16384) >> 14)) >> 14) + 21 * 128 + 32);
}

// An offset splits into whole segments, offset >> 7, and a rest, offset & 0x7F. The shift rounds
// down, so the rest is never negative: -192 becomes 2 segments back and 64 forward. On this
// straight road the view z is just 2720 plus the offset, as -1440 gives 9 x 128 + 128 = 1280.
TEST(player_car_place_view, offsets_move_the_view_along_the_road)
{
    struct offset_case { int16_t opening, speed, rival, fork; uint32_t segment; int32_t c; };
    const offset_case cases[] = {
        {-1440, 0, 0, 0, 8, 32 + 96},   // -1440 >> 7 = -12, -1440 & 0x7F = 96
        {0, 0, -300, 0, 18, 32 + 64},   // the rival and fork pull stops at -192
        {0, 0, 100, 0, 20, 32 + 48},    // and at 48
        {0, 10, 0, 20, 20, 32 + 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.opening << " " << c.rival);
        car_fixture f;
        write16(player_car + pc::opening_distance_offset, static_cast<uint16_t>(c.opening));
        write16(player_car + pc::speed_pitch_offset, static_cast<uint16_t>(c.speed));
        write16(player_car + pc::rival_distance_offset, static_cast<uint16_t>(c.rival));
        write16(player_car + pc::fork_distance_offset, static_cast<uint16_t>(c.fork));
        player_car_place_view(f.segment_address(20), f.segment_address(21), 0, 32, 128);
        EXPECT_EQ(read32s(current_object + po::view_z), static_cast<int32_t>(128 * (c.segment + 1)) + c.c);
    }
}

TEST(player_car_place_view, a_falling_road_pitches_without_a_jump)
{
    // y rises by 16 a segment: ratio round(1024 x 192 / 1536) = 128, pitch 4096 - atan
    car_fixture f;
    for (uint32_t k = 0; k < 128; k++)
        f.place(k, 0, 0, static_cast<int32_t>(16 * k));
    write16(screen + sf::view_pitch, 300);
    const uint32_t pitch = 4096 - f.arctangent_of(128);
    // On an even slope the pitch must not depend on the place within the segment, so the start,
    // middle and last unit have to agree. The camera's sum wraps at 4096, because a road pitch
    // just below a full turn is a small negative angle.
    for (int32_t distance : {0, 64, 127}) {
        SCOPED_TRACE(distance);
        player_car_place_view(f.segment_address(20), f.segment_address(21), 0, distance, 128);
        EXPECT_EQ(read16(player_car + pc::road_pitch), pitch);
        EXPECT_EQ(read16(player_car + pc::camera_pitch), (300 + pitch) & 0xFFF);
    }
}
