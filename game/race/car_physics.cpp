// Player car physics, in the order the game runs its steps: drag, slope and pedals into the
// engine, steering and curve drift into the lateral rate, the forward movement with the
// catch-up bonus along the ring's segments, the world position, then the view and camera.
#include "game/race/car_physics.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/sound_requests.h"
#include "game/race/car_setup.h"
#include "game/race/course.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/road_projection.h"
#include "game/race/screen_fields.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace seg = road_segment_layout;
namespace hl = handling_layout;
namespace lr = link_record_layout;
namespace sf = screen_fields;
namespace surface = roadside_surface_layout;

// Taken off on every moving or standing frame: where the road's sine is 0 and there is no drag, it
// alone gives -6144 >> 6 = -96 of force in player_car_engine.
constexpr int32_t slope_base = 6144;
constexpr int32_t edge_margin = 96;           // how far past the road's edge the car may go
constexpr uint32_t ring_wrap = 0xAFFF;        // the game's mask for ring positions
// The sum of the bits that wheel_1 (1) and wheel_2 (2) set.
constexpr uint8_t effect_both_wheels = 3;
constexpr uint8_t effect_grind = 0x0B;
constexpr uint8_t effect_skid = 2;
constexpr uint8_t effect_spin = 1;
constexpr uint8_t effect_slide = 3;
constexpr uint8_t noise_spin = 1;
constexpr uint8_t noise_slide = 3;

const uint8_t *segment_at(uint32_t address) { return work_ram(address); }
uint32_t yaw_of(uint32_t segment) { return read16(segment_at(segment) + seg::yaw); }
uint32_t pitch_of(uint32_t segment) { return read16(segment_at(segment) + seg::pitch); }
int32_t handling_value(uint32_t handling, uint32_t offset)
{
    return static_cast<int32_t>(data_read32(handling + offset));
}
uint8_t model_byte(const uint8_t *table) { return table_read8(table, read8(player_car + pc::car_model)); }

// Skid, spin and slide effects ask this first, so a grind or roadside surface effect set earlier
// in the same frame keeps its place. It relies on player_car_drive clearing wheel_effects at the
// start of the frame.
bool no_wheel_effect() { return read8(player_car + pc::wheel_effects) == 0; }
void both_wheel_effects(uint8_t code)
{
    write8(player_car + pc::wheel_effects, effect_both_wheels);
    write8(player_car + pc::wheel_1_effect, code);
    write8(player_car + pc::wheel_2_effect, code);
}
// The bit is ORed in, so the two wheels can carry different codes in one frame.
void wheel_effect(uint8_t bit, uint32_t code_offset, uint8_t code)
{
    write8(player_car + pc::wheel_effects, read8(player_car + pc::wheel_effects) | bit);
    write8(player_car + code_offset, code);
}
void wheel_1(uint8_t code) { wheel_effect(1, pc::wheel_1_effect, code); }
void wheel_2(uint8_t code) { wheel_effect(2, pc::wheel_2_effect, code); }
uint8_t inner_code(uint32_t record) { return data_read8(record + surface::inner_effect); }
uint8_t outer_code(uint32_t record) { return data_read8(record + surface::outer_effect); }

int32_t segment_length(uint32_t segment, int32_t lateral)
{
    // On a curve the length depends on how far out the car drives. The result has 8 fraction bits:
    // a straight gives 0x8000, which is 128 distance units, and a lateral of 256 with a sine of
    // 1024 adds 262144 >> 6 = 4096.
    const uint32_t turn = (yaw_of(segment) - yaw_of(road_ring_step(segment, 1))) & 0xFFF;
    const int32_t length = add32(0x8000, round_shift(mul32(lateral, sine(turn)), 6));
    // A lateral position far outside the road on a curve (another site's record, a very wide
    // road) gave lengths of 0 or less: the stepping below never ended, the positions between
    // segments divided by 0.
    return std::max(length, segment_length_least);
}

// Two 12-bit angles x 16, mixed by weights over n: taken unsigned when the first lies in
// 0x4000-0xBFFF and signed otherwise, so the mix never crosses the 0/4096 seam.
uint16_t mix_angles(uint32_t first, int32_t first_weight, uint32_t second, int32_t second_weight,
                    int32_t n)
{
    // With 0xFFF and 0x001 at equal weights, the first becomes 0xFFF0, is outside the unsigned
    // range and counts as -16, the second as 16, and the mix is 0 instead of half a turn. The
    // result keeps the factor 16, so callers shift it right by 4. The weights should add up to n,
    // which must not be 0.
    const uint32_t a = (first * 16) & 0xFFFF, b = (second * 16) & 0xFFFF;
    const bool unsigned_range = a >= 0x4000 && a <= 0xBFFF;
    const int32_t av = unsigned_range ? static_cast<int32_t>(a) : static_cast<int16_t>(a);
    const int32_t bv = unsigned_range ? static_cast<int32_t>(b) : static_cast<int16_t>(b);
    return static_cast<uint16_t>(div32(add32(mul32(av, first_weight), mul32(bv, second_weight)), n));
}

// A height between two segments: distance into the segment of its length.
int32_t height_between(const uint8_t *from, const uint8_t *to, int32_t distance, int32_t length)
{
    // A distance of 0 gives the first height and a distance equal to the length the second.
    // Heights of 100 and 200 at 32 of 128 give (32 * 200 + 100 * 96) / 128 = 125. The length must
    // not be 0.
    return div32(add32(mul32(distance, read32s(to + seg::y)),
                       mul32(read32s(from + seg::y), length - distance)),
                 length);
}

// Pitch (elevation) and heading of the road from one segment to another.
void road_angles(uint32_t from, uint32_t to, int32_t *pitch, int32_t *heading)
{
    const uint8_t *f = segment_at(from), *t = segment_at(to);
    int32_t h = read32s(t + seg::x), e = read32s(t + seg::y);
    // The variables h and e go in as the target's x and y and come back as the two angles, pitch
    // in h and heading in e.
    vector_angles(read32s(t + seg::z), read32s(f + seg::x), read32s(f + seg::y), read32s(f + seg::z), &h, &e);
    *pitch = h;
    *heading = e;
}

void speed_rule(int32_t force, int32_t speed_limit)
{
    // The crash change is applied before the force, and a crash that would take the speed below 0
    // stops the car instead. The result goes both to the car record and to the object, which must
    // agree.
    uint8_t *o = current_object;
    const int32_t change = read32s(o + po::crash_speed_change);
    int32_t base = add32(read16(player_car + pc::speed), change);
    if (base < 0 && change < 0)
        base = 0;
    const int32_t target = add32(base, force);
    int32_t speed;
    if (target <= speed_limit) {
        // Half the way to the target plus one unit, so a difference of 100 moves 51 and a
        // difference of 1 still arrives. A target below 0 counts as 0, so braking cannot drive the
        // car backwards.
        const int32_t difference = std::max(target, 0) - base;
        speed = base + sign_of(difference) + difference / 2;
    } else {
        // Reached when the force would carry the car past the limit, from below or from above. The
        // speed then closes on the limit by a thirtieth plus one: 300 too fast loses 11 this
        // frame.
        const int32_t difference = speed_limit - base;
        speed = base + sign_of(difference) + difference / 30;
    }
    speed = std::min(speed, 0xFFFF);
    write16(player_car + pc::speed, static_cast<uint32_t>(speed));
    write32(o + po::engine_speed, static_cast<uint32_t>(speed));
}

// The revs follow the speed through the gear's limit byte while the car moves, the gas while
// it stands; a third of the way a frame, a tenth while the wheels spin on a moving car.
void revs_rule(uint32_t limit_byte, bool spinning)
{
    // With a limit byte of 128 a speed of 16384 aims at 16384 * 256 / 128 = 32768 revs, so a lower
    // limit byte gives higher revs at the same speed. A limit byte of 0 skips the division.
    const uint32_t speed = read16(player_car + pc::speed);
    int32_t target;
    int32_t divisor = 3;
    if (speed != 0) {
        write8(player_car + pc::moving, 0xFF);
        target = static_cast<int32_t>(limit_byte != 0 ? (speed << 8) / limit_byte : speed << 8);
        if (spinning)
            divisor = 10;
    } else {
        write8(player_car + pc::moving, 0);
        target = read8(current_object + po::gas) << 8;
    }
    // The extra unit from sign_of lets the revs reach a target that the division would round away.
    // The cap is needed because a speed above the gear's limit gives a target beyond 16 bits.
    const int32_t revs = read16(player_car + pc::revs);
    const int32_t difference = target - revs;
    write16(player_car + pc::revs,
            static_cast<uint32_t>(std::min(revs + sign_of(difference) + difference / divisor, 0xFFFF)));
}
}  // namespace

// The steering reaction is chosen by the screen being run, while its strength and the tyre noise
// come from tables indexed by the car model.
void player_car_off_road_shake()
{
    const uint32_t index = screen_index();
    write8(world_variable(steering_reaction_address + index), model_byte(car_model_off_road_shakes_data));
    set_tyre_noise(model_byte(car_model_off_road_noises_data));
}

// The eight helpers differ only in the wheel they mark and in taking the inner or the outer code
// of the record passed in. player_car_road_drag calls at most one of them for each wheel in a
// frame.
void wheel_effect_1_surface_2_outer(uint32_t side_2) { wheel_1(outer_code(side_2)); }
void wheel_effect_1_surface_2_inner(uint32_t side_2) { wheel_1(inner_code(side_2)); }
void wheel_effect_1_surface_1_outer(uint32_t side_1) { wheel_1(outer_code(side_1)); }
void wheel_effect_1_surface_1_inner(uint32_t side_1) { wheel_1(inner_code(side_1)); }
void wheel_effect_2_surface_1_outer(uint32_t side_1) { wheel_2(outer_code(side_1)); }
void wheel_effect_2_surface_1_inner(uint32_t side_1) { wheel_2(inner_code(side_1)); }
void wheel_effect_2_surface_2_outer(uint32_t side_2) { wheel_2(outer_code(side_2)); }
void wheel_effect_2_surface_2_inner(uint32_t side_2) { wheel_2(inner_code(side_2)); }

// Returns the drag passed in, or the off-road drag when either side of the car is beyond the
// road's edge. On the way it advances the surface record of each side and marks the wheel effects,
// so it should run once a frame.
int32_t player_car_road_drag(int32_t drag, int32_t lateral, int32_t half_width,
                             int32_t car_half_width, uint32_t handling)
{
    uint32_t side_1 = read32(player_car + pc::surface_side_1);
    uint32_t side_2 = read32(player_car + pc::surface_side_2);
    const uint32_t segment = read16(player_car + pc::car_segment_number);
    // The next surface lists are taken only when both sides stand on their last record and the car
    // has reached the segment where those lists begin. The pointers are read again afterwards
    // because the copies held here may be out of date.
    if ((data_read16(side_1 + surface::end) & surface::last_record) &&
        (data_read16(side_2 + surface::end) & surface::last_record) &&
        read16(player_car + pc::next_surfaces_start) <= segment) {
        player_car_next_surfaces();
        side_1 = read32(player_car + pc::surface_side_1);
        side_2 = read32(player_car + pc::surface_side_2);
    }
    // At most one record a side a frame; a list's last record (bit 15 in its end) stays.
    const uint32_t start = read16(player_car + pc::surfaces_start);
    // Ends count from the list's start: with a start of 100 and an end of 20 the record is left
    // from segment 120 on. Bit 15 in a last record adds 0x8000 to the sum, which keeps it above
    // the segment number.
    if (data_read16(side_1 + surface::end) + start <= segment) {
        side_1 += surface::size;
        write32(player_car + pc::surface_side_1, side_1);
    }
    if (data_read16(side_2 + surface::end) + start <= segment) {
        side_2 += surface::size;
        write32(player_car + pc::surface_side_2, side_2);
    }

    // The handling factor counts in sixteenths, so a drag of 1000 with a factor of 32 becomes
    // 2000. The product is formed unsigned so that an overflow would wrap in a defined way.
    const int32_t off_road_drag = static_cast<int32_t>(
        (static_cast<uint32_t>(drag) * static_cast<uint32_t>(handling_value(handling, hl::off_road_drag))) >> 4);
    // The timer loses one each call. This path returns before the off_road byte is written, which
    // therefore keeps its last value, but the surface records above have already moved on.
    const uint8_t timer = read8(player_car + pc::off_road_timer);
    if (timer != 0) {
        // a fork sign was hit: off the road wherever the car is, without surface effects
        write8(player_car + pc::off_road_timer, timer - 1u);
        player_car_off_road_shake();
        return off_road_drag;
    }

    write8(player_car + pc::off_road, 0);
    const int16_t right = static_cast<int16_t>(lateral + car_half_width);
    const int16_t left = static_cast<int16_t>(lateral - car_half_width);
    const int16_t h = static_cast<int16_t>(half_width);
    // An edge of the car exactly on the road's edge still counts as on the road.
    if (right > h || left < -h) {
        write8(player_car + pc::off_road, 0xFF);
        drag = off_road_drag;
        player_car_off_road_shake();
    }

    // Boundaries are lateral positions offset by 0x8000; all compares unsigned 16-bit.
    const uint16_t r = static_cast<uint16_t>(right) ^ 0x8000;
    // Flipping the top bit maps -32768..32767 onto 0..65535 in the same order, which is what
    // allows unsigned compares. With a half width of 500, a right edge at 540 gives r_out = 0x8000
    // + 40: past an inner boundary of 0x8000 + 20 but short of an outer one of 0x8000 + 100, so
    // the inner code applies.
    const uint16_t l = static_cast<uint16_t>(left) ^ 0x8000;
    const uint16_t r_in = static_cast<uint16_t>(r + half_width), r_out = static_cast<uint16_t>(r - half_width);
    const uint16_t l_out = static_cast<uint16_t>(l - half_width), l_in = static_cast<uint16_t>(l + half_width);
    const uint16_t s1_inner = data_read16(side_1 + surface::inner_boundary);
    const uint16_t s1_outer = data_read16(side_1 + surface::outer_boundary);
    const uint16_t s2_inner = data_read16(side_2 + surface::inner_boundary);
    const uint16_t s2_outer = data_read16(side_2 + surface::outer_boundary);
    // Wheel 1 follows the car's right edge and wheel 2 its left. Each first looks at the far side
    // of the road, then the near one, and at the outer boundary before the inner, because a
    // position past the outer boundary normally passes the inner test too.
    if (r_in < s2_outer)
        wheel_effect_1_surface_2_outer(side_2);
    else if (r_in < s2_inner)
        wheel_effect_1_surface_2_inner(side_2);
    else if (s1_outer < r_out)
        wheel_effect_1_surface_1_outer(side_1);
    else if (s1_inner < r_out)
        wheel_effect_1_surface_1_inner(side_1);
    if (s1_outer < l_out)
        wheel_effect_2_surface_1_outer(side_1);
    else if (s1_inner < l_out)
        wheel_effect_2_surface_1_inner(side_1);
    else if (l_in < s2_outer)
        wheel_effect_2_surface_2_outer(side_2);
    else if (l_in < s2_inner)
        wheel_effect_2_surface_2_inner(side_2);
    return drag;
}

// Gripping is the only outcome that clears wheels_slipping, so the next frame uses the thresholds
// for starting a slip again.
void player_car_engine_grip(int32_t force, int32_t speed_limit, uint32_t limit_byte)
{
    write8(player_car + pc::wheels_slipping, 0);
    speed_rule(force, speed_limit);
    revs_rule(limit_byte, false);
}

// Leaves wheels_slipping set, so player_car_engine goes on with its thresholds for a slip under
// way; the revs also move more slowly than with grip.
void player_car_engine_wheelspin(int32_t force, int32_t speed_limit, uint32_t limit_byte)
{
    speed_rule(force, speed_limit);
    revs_rule(limit_byte, true);
}

// Turns the summed forces into one of three outcomes and passes it to the speed and rev rules. The
// brake force is added, not subtracted, so it has to arrive negative to slow the car.
void player_car_engine(int32_t slope, int32_t drive, int32_t brake_force, uint32_t handling,
                       uint32_t limit_byte)
{
    const int32_t force = add32(add32(slope, drive), brake_force) >> 6;
    write16(current_object + po::last_force, static_cast<uint32_t>(force));
    // A limit byte of 128 gives 128 * 65535 >> 8 = 32767, and 255 gives 65279.
    const int32_t speed_limit = static_cast<int32_t>((limit_byte * 65535) >> 8);
    const bool stands = read16(player_car + pc::speed) == 0;
    // This is still last frame's answer, since drive_lateral_rate sets the byte anew after the
    // engine has run. It keeps the skid and spin noises from replacing the slide noise.
    const bool slid = read8(player_car + pc::sliding) != 0;

    enum { grip, power_spin, lock } how;
    // Starting and ending a slip use different thresholds. A spin begins at spin_force and lasts
    // while the force is at least grip_force. A lock begins at -896 and lasts only below -1151, so
    // with a steady -1000 a moving car locks one frame and grips the next, as long as grip_force
    // lies above that.
    if (read8(player_car + pc::wheels_slipping) == 0) {
        if (force >= handling_value(handling, hl::spin_force)) {
            write8(player_car + pc::wheels_slipping, 0xFF);
            how = power_spin;
        } else if (force > -896 || stands) {
            how = grip;
        } else {
            write8(player_car + pc::wheels_slipping, 0xFF);  // braking hard while moving
            how = lock;
        }
    } else if (force >= handling_value(handling, hl::grip_force)) {
        how = power_spin;
    } else if (stands || force >= -1151) {
        how = grip;
    } else {
        how = lock;
    }

    switch (how) {
    case lock:
        // The wheels can lock without the pedal, for instance from drag; the skid noise and marks
        // then stay away, but the speed and revs still follow the slipping rule.
        if (read8(screen + sf::brake) != 0) {
            if (!slid)
                set_tyre_noise(model_byte(car_skid_noises_data));
            if (no_wheel_effect())
                both_wheel_effects(effect_skid);
        }
        player_car_engine_wheelspin(force, speed_limit, limit_byte);
        break;
    case power_spin:
        if (!slid)
            set_tyre_noise_on_road(noise_spin);
        if (no_wheel_effect())
            both_wheel_effects(effect_spin);
        // While the wheels spin, the handling's fixed spin_drive replaces the computed force, so
        // more gas adds no acceleration. The computed force is still what last_force holds.
        player_car_engine_wheelspin(handling_value(handling, hl::spin_drive), speed_limit, limit_byte);
        break;
    case grip:
        player_car_engine_grip(force, speed_limit, limit_byte);
        break;
    }
}

namespace {

// The road's drag at the car's speed and place on the road, 0 standing.
int32_t drive_drag(uint32_t e, uint32_t handling, uint32_t moving_speed)
{
    // A standing car skips player_car_road_drag altogether, so its surface records, its off_road
    // byte and the off-road timer all wait until it moves.
    if (moving_speed == 0)
        return 0;
    // Set before the road is looked at, so a surface effect found there can still replace the code
    // of its wheel.
    if (read8(player_car + pc::grind_timer) != 0)
        both_wheel_effects(effect_grind);
    // The drag grows with the square of the speed: 0x8000 gives 0x4000. Even 0xFFFF squared fits
    // the unsigned 32 bits; a signed product would not.
    return player_car_road_drag(static_cast<int32_t>((moving_speed * moving_speed) >> 16),
                                read16s(player_car + pc::lateral), read16(segment_at(e) + seg::half_width),
                                data_read16(handling + hl::half_width), handling);
}

// The slope's force less the drag; the road pitch goes to the own link record.
int32_t drive_slope(uint32_t e, int32_t drag)
{
    const uint32_t road_pitch = pitch_of(e);
    write16(own_link_record() + lr::road_pitch, road_pitch);
    return (sine(road_pitch) >> 1) - drag - slope_base;
}

// The pedals into the engine: braking takes the gas away.
void drive_pedals(uint8_t *o, uint32_t handling, uint32_t moving_speed, int32_t slope)
{
    // Both pedals pass through curve tables. Any brake value above 0 after the curve zeroes the
    // gas, so the two never work together.
    uint32_t gas = read8(o + po::gas);
    const uint32_t brake = table_read8(brake_pedal_curve_data, read8(o + po::brake));
    write16(player_car + pc::brake_light, brake != 0 ? 2 : 0);
    if (brake != 0)
        gas = 0;
    write16(o + po::brake_value, brake);
    const int32_t brake_force = mul32(static_cast<int32_t>(brake), handling_value(handling, hl::brake_factor));
    // The torque table belongs to the screen and has one block for each gear, with a 16-bit entry
    // for each 256 units of speed. A speed of 0x5200 reads entry 82, at byte 164 of the gear's
    // block, using the speed from before this frame's change.
    const uint8_t *torque_table = screen + pc::torque_table_screen_offset +
                                  pc::torque_gear_size * read8(player_car + pc::gear);
    const int32_t torque = read16s(torque_table + 2 * (moving_speed >> 8));
    const int32_t drive = mul32(table_read8s(gas_pedal_curve_data, gas), torque) >> 6;
    player_car_engine(slope, drive, brake_force, handling, read8(player_car + pc::gear_limit));
}

// The steering value, in three speed bands.
int32_t drive_steering(uint8_t *o, uint32_t handling, int32_t speed)
{
    // The wheel position picks an entry for each 8 steps, and the signed entry is enlarged by a
    // quarter: 100 becomes 125.
    const uint32_t steering_table = data_read32(handling + hl::steering_table);
    const int32_t v = static_cast<int8_t>(data_read8(steering_table + (read8(o + po::steering) >> 3))) * 20 / 16;
    int32_t m;
    // The bands meet without a jump. At 0x2000 the low band gives v / 2, which is where the middle
    // one starts with (0x2001 + 0x6000) / 65536, and at 0xA000 the middle one reaches the full v.
    if (speed > 0xA000)
        m = v;
    else if (speed < 0x2001)
        m = v * speed / 16384;
    else
        m = v * (speed + 0x6000) / 65536;
    write16(o + po::steering_value, static_cast<uint32_t>(m));
    return m;
}

// Curve drift from the road's turn under the car, less with the catch-up bonus.
int32_t drive_drift(const uint8_t *o)
{
    // The factor 512 moves the low seven bits of the yaw difference to the top of 16 bits, so a
    // turn of -64 to 63 keeps its sign across the 0/4096 seam. A difference of 3 gives 1536, which
    // is 6 after the shift by 8 but 0 after the shift by 12 used in a crash.
    const int32_t turn = static_cast<int16_t>((read16(o + po::previous_road_yaw) - read16(o + po::road_yaw)) * 512);
    const unsigned shift = read8(o + po::state) == po::state_crash ? 12 : 8;
    // A bonus of 0 divides by 256 and leaves the turn as it is; with 31 a turn of 6 becomes 1536 /
    // 287 = 5. Adding 256 also keeps the divisor from being 0.
    return div32(shl32(turn >> shift, 8), read16(player_car + pc::catch_up_bonus) + 256);
}

// The lateral rate from the steering and the drift, within the grip limit; at or beyond it the
// car slides (the limit itself counts as sliding).
int32_t drive_lateral_rate(uint8_t *o, uint32_t handling, int32_t speed, int32_t m, int32_t drift, const uint8_t *own)
{
    write8(player_car + pc::sliding, 0);
    const int32_t t = mul32(speed, m);
    const int32_t limit = handling_value(handling, hl::slip_limit);
    int32_t u;
    if (neg32(limit) < t && t < limit) {
        u = m + drift;
        // Outside play, in the attract mode or a demo or once the goal mark is set, the rate is
        // smoothed: a difference of 40 moves it by 11 a frame. In play the new rate applies at
        // once.
        const bool in_play = !(read8(screen + sf::flags_91) & sf::attract_or_demo) &&
                             read8(own + lr::goal_mark) == 0;
        if (!in_play) {
            const int32_t previous = read16s(o + po::lateral_rate);
            const int32_t difference = static_cast<int16_t>(u - previous);
            if (difference != 0)
                u = previous + sign_of(difference) + difference / 4;
        }
    } else {
        write8(player_car + pc::sliding, 0xFF);
        // The part beyond the limit keeps the sign of t: 100 past the limit is 100 to one side and
        // -100 to the other. With a slip factor of 8, an excess of 1048576 gives q = 2, which is
        // taken off the rate and stored negated as slide_push.
        const int32_t beyond = t >= limit ? sub32(t, limit) : add32(t, limit);
        const int32_t q = div32(mul32(beyond, handling_value(handling, hl::slip_factor)), 1 << 22);
        write16(o + po::slide_push, static_cast<uint32_t>(neg32(q)));
        u = m + drift - q;
        if (no_wheel_effect())
            both_wheel_effects(effect_slide);
        set_tyre_noise_on_road(noise_slide);
    }
    return u;
}

// The forward movement into the distance along the segment (x 256), with the catch-up: a car
// behind the car ahead gains up to 31/128 of its movement.
int32_t drive_forward(const uint8_t *o, int32_t speed, int32_t u, const uint8_t *own)
{
    // The speed acts along the car's true direction, so part of it goes sideways when u is not 0
    // and only the cosine's share moves the car forward.
    const uint32_t heading = vector_angle(shl32(u, 8), speed, 0, 0);
    const int32_t forward = mul32(speed, cosine(heading)) >> 14;
    int32_t w = add32(read32s(player_car + pc::segment_distance_fine), forward);
    if (read8(o + po::goal_sequence) == 0) {
        const uint8_t *ahead = work_ram(read32(screen + race_state_layout::race_copy_ahead));
        // The 16-bit signed difference stays right when the segment numbers wrap. A gap of 1 gives
        // a target of 0, 10 gives 9, and 32 or more gives 31.
        const int32_t gap = static_cast<int16_t>(read16(ahead + lr::car_segment) - read16(own + lr::car_segment));
        const int32_t target = gap <= 0 ? 0 : (gap < 32 ? gap - 1 : 31);
        write16(player_car + pc::catch_up_target, static_cast<uint32_t>(target));
        int32_t bonus = read16(player_car + pc::catch_up_bonus);
        // The bonus moves one step a frame towards its target, so going from 0 to 31 takes 31
        // frames and the car's movement never jumps. With a bonus of 16, a forward movement of
        // 1280 gains 160.
        bonus += sign_of(target - bonus);
        write16(player_car + pc::catch_up_bonus, static_cast<uint32_t>(bonus));
        w = add32(w, mul32(forward, bonus) >> 7);
    }
    return w;
}

// The car's place on the ring: its segment e, the distance w along it, its lateral and the
// segment's length.
struct ring_place {
    uint32_t e;
    // The distance w and the length carry 8 fraction bits, the lateral none; player_car_drive
    // shifts the first two down before passing them on.
    int32_t w, lateral, length;
};

// In ISDN mode the place comes from the own race copy.
void drive_place_from_race_copy(ring_place &p, const uint8_t *own)
{
    // Each value taken over is also written to the car record, so later steps that read the record
    // agree with the race copy. No stepping or edge limit is applied here.
    const uint32_t along = read16(own + lr::segment_distance);
    write16(player_car + pc::segment_distance, along);
    p.w = static_cast<int32_t>(along << 8);
    write32(player_car + pc::segment_distance_fine, static_cast<uint32_t>(p.w));
    const uint32_t car_segment = read16(own + lr::car_segment);
    write16(player_car + pc::car_segment_number, car_segment);
    // The ring holds 128 segments and the low seven bits of the number choose the place: segment
    // 300 lies at place 44.
    write16(player_car + pc::car_ring_position, (car_segment & 0x7F) * seg::size);
    p.lateral = read16s(own + lr::lateral);
    write16(player_car + pc::lateral, static_cast<uint32_t>(p.lateral));
    const uint32_t view_segment = read16(own + lr::view_segment);
    write16(player_car + pc::view_segment_number, view_segment);
    write16(player_car + pc::view_ring_position, (view_segment & 0x7F) * seg::size);
    p.e = road_ring_address((car_segment & 0x7F) * seg::size);
    p.length = segment_length(p.e, p.lateral);
}

// Otherwise the car moves on segment by segment while the distance covers a segment's length,
// and its lateral is held to the road's edge.
void drive_place_along_ring(ring_place &p, const uint8_t *o, int32_t u)
{
    p.lateral = static_cast<int16_t>(read16s(player_car + pc::lateral) + u + read16s(o + po::crash_lateral_push));
    p.length = segment_length(p.e, p.lateral);
    // The length is measured again for each segment because it depends on that segment's turn, and
    // the loop ends only because it is always above 0. On a straight a w of 40000 takes one step
    // and leaves 7232. The view and the car advance together, which keeps the distance between
    // them.
    while (p.w >= p.length) {
        write16(player_car + pc::view_segment_number, read16(player_car + pc::view_segment_number) + 1u);
        write16(player_car + pc::car_segment_number, read16(player_car + pc::car_segment_number) + 1u);
        write16(player_car + pc::view_ring_position,
                (read16(player_car + pc::view_ring_position) + seg::size) & ring_wrap);
        write16(player_car + pc::car_ring_position,
                (read16(player_car + pc::car_ring_position) + seg::size) & ring_wrap);
        p.w -= p.length;
        p.e = road_ring_step(p.e, 1);
        p.length = segment_length(p.e, p.lateral);
    }
    write32(player_car + pc::segment_distance_fine, static_cast<uint32_t>(p.w));
    write16(player_car + pc::segment_distance, static_cast<uint32_t>(p.w >> 8));
    // Uses the half width of the segment the car ended on, so it has to follow the stepping. A
    // half width of 500 allows laterals from -596 to 596; the length was measured with the lateral
    // before this limit.
    const int32_t edge = read16(segment_at(p.e) + seg::half_width) + edge_margin;
    p.lateral = std::clamp(p.lateral, -edge, edge);
    write16(player_car + pc::lateral, static_cast<uint32_t>(p.lateral));
}

}  // namespace

// Runs one frame of driving and hands the car's new place back through the pointers for
// player_car_place_view. On entry only *segment is read. The order matters: the engine needs the
// drag, the steering needs the new speed, and the position needs the lateral rate.
void player_car_drive(uint32_t *segment, uint32_t *next, int32_t *lateral, int32_t *distance,
                      int32_t *length)
{
    uint8_t *o = current_object;
    const uint32_t handling = read32(player_car + pc::handling);

    write8(player_car + pc::wheel_effects, 0);
    write8(player_car + pc::wheel_1_effect, 0);
    write8(player_car + pc::wheel_2_effect, 0);

    // Taken before the engine changes the speed; drag and torque both work from this value.
    const uint32_t moving_speed = read16(player_car + pc::speed);
    const int32_t slope = drive_slope(*segment, drive_drag(*segment, handling, moving_speed));
    drive_pedals(o, handling, moving_speed, slope);

    const bool isdn = isdn_mode();
    const uint8_t *own = own_race_copy();
    // The engine above has still run in ISDN mode, giving revs, noise and wheel effects, but the
    // speed in the own race copy then overrides its result for all that follows.
    if (isdn)
        write16(player_car + pc::speed, read16(own + lr::speed));
    const int32_t speed = read16(player_car + pc::speed);
    write16(o + po::speed_copy, static_cast<uint32_t>(speed));

    const int32_t m = drive_steering(o, handling, speed);
    const int32_t drift = drive_drift(o);
    write16(o + po::lateral_rate, static_cast<uint32_t>(drive_lateral_rate(o, handling, speed, m, drift, own)));
    // The computed rate is replaced in the same way; the steering and drift steps still ran for
    // the slide state and its effects.
    if (isdn)
        write16(o + po::lateral_rate, read16(own + lr::lateral_rate));
    const int32_t u = read16s(o + po::lateral_rate);

    ring_place p = {*segment, drive_forward(o, speed, u, own), 0, 0};
    if (isdn)
        drive_place_from_race_copy(p, own);
    else
        drive_place_along_ring(p, o, u);

    const uint32_t after = road_ring_step(p.e, 1);
    player_car_world_position(p.e, after, p.lateral, p.w >> 8, p.length >> 8);
    *segment = p.e;
    *next = after;
    *lateral = p.lateral;
    *distance = p.w >> 8;
    *length = p.length >> 8;
}

// Places the car object in the world and stores the road's yaw under it. Distance and length come
// without their fraction bits, and the length must not be 0.
void player_car_world_position(uint32_t segment, uint32_t next, int32_t lateral,
                               int32_t distance, int32_t length)
{
    uint8_t *o = current_object;
    const uint8_t *e = segment_at(segment), *e1 = segment_at(next);
    int32_t x, y, z;
    if (isdn_mode()) {
        const uint8_t *own = own_race_copy();
        x = read32s(own + lr::world_x);
        z = read32s(own + lr::world_z);
        y = add32(read32s(own + lr::world_y), read16s(own + lr::crash_height));
    } else {
        // The offsets go into the rotation times 128 and are doubled after it, giving the 8
        // fraction bits that the shifted segment position also has, so the sum can be shifted down
        // once.
        int32_t p = shl32(lateral, 7), q = shl32(distance, 7);
        rotate_offset(0, read16(e + seg::yaw), read16(e + seg::pitch), &p, &q);
        x = add32(shl32(read32s(e + seg::x), 8), mul32(2, p)) >> 8;
        z = add32(shl32(read32s(e + seg::z), 8), mul32(2, q)) >> 8;
        y = add32(height_between(e, e1, distance, length), read32s(o + po::crash_height));
    }
    write32(o + po::previous_y, read32(o + po::world_y));
    write32(o + po::world_x, static_cast<uint32_t>(x));
    write32(o + po::world_y, static_cast<uint32_t>(y));
    write32(o + po::world_z, static_cast<uint32_t>(z));
    write16(player_car + pc::segment_length_ahead, static_cast<uint32_t>(length - distance));

    const uint16_t yaw = mix_angles(read16(e + seg::yaw), length - distance, read16(e1 + seg::yaw),
                                    distance, length);
    // The old yaw is saved before it is replaced. drive_drift reads this pair earlier in the
    // frame, so the drift follows the turn measured in the frame before.
    write16(o + po::previous_road_yaw, read16(o + po::road_yaw));
    write16(o + po::road_yaw, yaw >> 4);
}

// Sets the view point on the road, the heading and pitch it looks along, and the camera behind it.
// It takes the values player_car_drive returned for the same frame; the next segment is found
// again here, since the view may lie on another one.
void player_car_place_view(uint32_t segment, uint32_t /*next*/, int32_t lateral, int32_t distance,
                           int32_t length)
{
    uint8_t *o = current_object;
    const int32_t n = length;
    // Offset along the road in 1/128 segment: the race opening, the speed dip, the rival and
    // fork pulls.
    const int32_t k = read16s(player_car + pc::opening_distance_offset) +
                      read16s(player_car + pc::speed_pitch_offset) +
                      std::clamp(read16s(player_car + pc::rival_distance_offset) +
                                     read16s(player_car + pc::fork_distance_offset),
                                 -192, 48);
    // The shift rounds down and the mask gives a remainder from 0 to 127, so they agree for
    // negative offsets: k = -100 means one segment back and 28 forward.
    const uint32_t q = road_ring_step(segment, k >> 7);
    const uint32_t r = road_ring_step(q, 1);
    // This sum is not carried into the next segment, so c can exceed n; the mixes below then
    // extend the line beyond r with a negative n - c.
    const int32_t c = distance + (k & 0x7F);
    const uint8_t *qs = segment_at(q), *rs_ = segment_at(r);

    int32_t p = shl32(lateral + read16s(player_car + pc::lateral_camera_offset), 7), side = shl32(c, 7);
    rotate_offset(0, read16(qs + seg::yaw), read16(qs + seg::pitch), &p, &side);
    const int32_t view_x = add32(mul32(2, p) >> 8, read32s(qs + seg::x));
    const int32_t view_z = add32(mul32(2, side) >> 8, read32s(qs + seg::z));
    const int32_t view_y = add32(height_between(qs, rs_, c, n), read16s(player_car + pc::bump_height));
    write32(o + po::view_x, static_cast<uint32_t>(view_x));
    write32(o + po::view_y, static_cast<uint32_t>(view_y));
    write32(o + po::view_z, static_cast<uint32_t>(view_z));

    // Heading and pitch of the road twelve segments ahead, mixed over the segment.
    int32_t pitch_k, heading_l, pitch_m, heading_n;
    // The road's direction is taken from q and from r, each to the segment twelve further on.
    // Mixing the two by c turns the view gradually from q's direction at 0 to r's at n.
    road_angles(q, road_ring_step(q, 12), &pitch_k, &heading_l);
    road_angles(r, road_ring_step(r, 12), &pitch_m, &heading_n);
    const uint32_t heading = mix_angles(static_cast<uint32_t>(heading_n), c,
                                        static_cast<uint32_t>(heading_l), n - c, n) >> 4;
    // both pitches signed, as 12-bit angles x 16 in 16 bits
    const int32_t pitch_ahead = sign_extend(static_cast<uint32_t>(pitch_m), 12) * 16;
    // Sign extension puts a slight descent next to a slight climb: 0xFFF becomes -1, so mixing it
    // with 1 gives about 0 and not a steep pitch.
    const int32_t pitch_here = sign_extend(static_cast<uint32_t>(pitch_k), 12) * 16;
    const uint16_t road_pitch = static_cast<uint16_t>(
        div32(add32(mul32(pitch_ahead, c), mul32(n - c, pitch_here)), n));
    write16(player_car + pc::camera_heading, heading);
    write16(player_car + pc::road_pitch, road_pitch >> 4);

    // The limits of 192 to 512 cover only these four terms. The road's pitch and the opening's
    // offset are added afterwards, so the final camera pitch may lie outside them.
    const int32_t base = std::clamp(read16s(player_car + pc::rival_pitch_offset) +
                                        read16s(player_car + pc::speed_pitch_offset_copy) +
                                        read16s(player_car + pc::fork_pitch_offset) +
                                        static_cast<int32_t>(read16(screen + sf::view_pitch)),
                                    192, 512);
    const uint32_t camera_pitch =
        static_cast<uint32_t>(base + (road_pitch >> 4) + read16s(player_car + pc::opening_pitch_offset)) & 0xFFF;
    write16(player_car + pc::camera_pitch, camera_pitch);

    // The camera stands the near depth behind the view point, along the camera's pitch.
    const int32_t back = read16(screen + sf::near_depth);
    // Flipping bit 11 turns the pitch by half of the 4096 steps, which reverses the direction, so
    // adding the near depth along it moves the camera back from the view point.
    const uint32_t flipped = camera_pitch ^ 0x800;
    const int32_t cf = cosine(flipped), sf_ = sine(flipped);
    // Sines and cosines are scaled by 16384, so each product is shifted down by 14 before the next
    // multiplication; multiplying all three first would overflow 32 bits.
    write32(player_car + pc::camera_x,
            static_cast<uint32_t>(add32(mul32(mul32(cf, sine(heading)) >> 14, back) >> 14, view_x)));
    write32(player_car + pc::camera_y, static_cast<uint32_t>(sub32(view_y, mul32(back, sf_) >> 14)));
    write32(player_car + pc::camera_z,
            static_cast<uint32_t>(add32(mul32(back, mul32(cf, cosine(heading)) >> 14) >> 14, view_z)));
}
