// The published car, the view ring, the view's motion and the rival view. All run on the
// current screen with the player car object as the current object.
#include "game/race/published_car.h"

#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/object_steps.h"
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

#include <algorithm>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace vr = view_ring_layout;
namespace sf = screen_fields;
namespace rs = race_state_layout;
namespace ol = object_layout;

// Rival view states.
constexpr uint8_t rival_view_begin = 0;
constexpr uint8_t rival_view_waiting = 1;
constexpr uint8_t rival_view_pulling = 2;
constexpr uint8_t rival_view_returning = 3;
// The limit is tested by equality, so it has to stay a whole multiple of the step. 16 steps of 16
// reach -256, and the pitch has then moved 16 * 8 = 128.
constexpr int32_t rival_pull_most = -256;
constexpr int32_t rival_pull_step = 16;
constexpr int32_t rival_pitch_step = 8;
// Counted once per call of player_car_check_rivals, also while a rival is still in range. After 29
// such calls the first call with no rival in range drops the flag.
constexpr uint8_t rival_hold_frames = 29;

// Speed dip and bump limits.
constexpr int32_t dip_most = 24;
constexpr int32_t dip_least = -256;
constexpr int32_t bump_most = 8;

// The rival objects' own fields.
constexpr uint32_t state = 0x0C;
// Both the warning and the alarm object use this offset, each with its own set of values.
constexpr uint32_t timer = 0x10;
constexpr uint32_t showings_left = 0x11;
constexpr uint8_t warning_showings = 2;
constexpr uint8_t warning_showing_frames = 12;
constexpr uint8_t warning_gap_frames = 5;
constexpr uint8_t alarm_repeat_frames = 15;
enum : uint8_t { set_up = 0, showing = 1, between = 2 };
enum : uint8_t { first_alarm = 0, second_alarm = 1 };

// Takes far * tan(angle) and scales it by near / (far + near). With a tangent product of 600, far
// 1000 and near 200 the result is 600 * 200 / 1200 = 100. The scale of the sine table cancels in
// the first division.
int32_t horizon_of(int32_t pitch_offsets)
{
    // The clamp comes before the opening offset is added, so that offset can still carry the angle
    // outside 192..512. The mask then wraps the sum to 12 bits.
    const int32_t s = std::clamp(pitch_offsets + static_cast<int32_t>(read16(screen + sf::view_pitch)), 192, 512);
    const uint32_t a = static_cast<uint32_t>(s + read16s(player_car + pc::opening_pitch_offset)) & 0xFFF;
    // Both are read unsigned, so their sum is zero only when both are zero. That case skips the
    // second division.
    const int32_t far = read16(screen + sf::view_distance), near = read16(screen + sf::near_depth);
    int32_t o = mul32(sine(a), far);
    if (cosine(a) != 0)
        o = div32(o, cosine(a));
    if (far + near != 0)
        o = div32(mul32(o, near), far + near);
    return o;
}

// A course position: the segment in the high half, the distance in 1/128 segment below it.
uint32_t course_position(const uint8_t *copy)
{
    // One segment is 128 * 512 = 0x10000, so segment 5 at distance 64 gives 0x58000. The distance
    // is added, so a value of 128 or more carries into the segment.
    return (static_cast<uint32_t>(read16(copy + lr::car_segment)) << 16) + read16(copy + lr::segment_distance) * 512u;
}

// One state is handled per call. Begin leads to waiting, waiting to pulling, and pulling and
// returning change into each other with the near flag. Returning goes back to waiting once the
// pull is 0. A frame that changes state moves nothing.
void move_rival_view()
{
    uint8_t *o = current_object;
    const int32_t pull = read16s(player_car + pc::rival_distance_offset);
    // Distance and pitch move together in fixed proportion, so bringing the distance back to 0
    // also takes back the pitch added on the way out.
    const auto pull_by = [](int32_t distance, int32_t pitch) {
        write16(player_car + pc::rival_distance_offset,
                static_cast<uint32_t>(read16s(player_car + pc::rival_distance_offset) + distance));
        write16(player_car + pc::rival_pitch_offset, static_cast<uint32_t>(read16s(player_car + pc::rival_pitch_offset) + pitch));
    };
    switch (read8(o + po::rival_view_state)) {
    case rival_view_begin:
        write8(o + po::rival_view_state, rival_view_waiting);
        break;
    case rival_view_waiting:
        // kept: only the pulling and returning states check the rivals, so from here the
        // warning never starts unless something else sets the flag
        if (read8(o + po::rival_near) != 0) {
            // The warning starts on leaving the waiting state. A rival that comes near again
            // during the return resumes the pull from where it stands, without a second warning.
            start_object_numbered(rival_warning_number);
            write8(o + po::rival_view_state, rival_view_pulling);
        }
        break;
    case rival_view_pulling:
        // The check runs before the flag is tested, so a rival that has gone turns the view back
        // in this same frame.
        player_car_check_rivals();
        if (read8(o + po::rival_near) == 0)
            write8(o + po::rival_view_state, rival_view_returning);
        else if (pull != rival_pull_most)
            pull_by(-rival_pull_step, rival_pitch_step);
        break;
    case rival_view_returning:
        player_car_check_rivals();
        if (read8(o + po::rival_near) != 0)
            write8(o + po::rival_view_state, rival_view_pulling);
        else if (pull != 0)
            pull_by(rival_pull_step, -rival_pitch_step);
        else
            write8(o + po::rival_view_state, rival_view_waiting);
        break;
    }
}

// The camera dips when the car brakes hard and lifts when it pulls away hard.
void move_pitch_dip()
{
    uint8_t *o = current_object;
    // Cleared first and set again below, so the flag describes this frame's speed change alone.
    // player_car_publish sends it to the other machines.
    write8(player_car + pc::hard_acceleration, 0);
    const uint32_t speed = read16(o + po::speed_copy);
    // +0xB2 holds minus last frame's speed: the difference in 16 bits is the slowing.
    const int32_t a = static_cast<int16_t>(0u - read16(o + po::minus_last_speed) - speed);
    // Stored negated for the next call's subtraction. With 1000 last frame and 600 now, a = 1000 -
    // 600 = 400. This also runs while the car is hit, so the first frame afterwards compares with
    // a current speed.
    write16(o + po::minus_last_speed, 0u - speed);
    int32_t q = 0;
    if (!(read8(o + po::flags) & po::hit)) {
        if (a >= 0) {
            // Just the excess over 288 counts, and only with the brake on. A slowing of 400 gives
            // q = 112 and a target dip of 112 / 5 = 22.
            if (a > 288 && read16(o + po::brake_value) != 0)
                q = a - 288;
        } else if (read8(player_car + pc::wheels_slipping) == 0 && a <= -161) {
            // Acceleration counts whole once past the threshold, so -161 already gives a target of
            // -32. Slipping wheels suppress both the lift and the flag.
            q = a;
            write8(player_car + pc::hard_acceleration, 0xFF);
        }
    }
    int32_t c = read16s(o + po::pitch_dip);
    const int32_t q5 = q / 5;
    const int32_t e = q5 - c;
    // The dip moves by an eighth of the gap, between -32 and 6 per frame. A gap of 22 gives 2, and
    // a gap of 80 gives 10, cut to 6. Gaps of 1 to 7 would shift to 0 and stall short of the
    // target, so they step by 1. Small negative gaps already shift to -1.
    const int32_t f = std::max(e >> 3, -32);
    const int32_t step = q5 == c ? 0 : (e >= 0 && e <= 7 ? 1 : std::min(f, 6));
    c = std::min(c + step, dip_most);
    if (c < dip_least + 1)
        c = dip_least;
    write16(o + po::pitch_dip, static_cast<uint32_t>(c));
    write16(player_car + pc::speed_pitch_offset, static_cast<uint32_t>(c));
    // player_car_set_horizon reads this copy, not the field above.
    write16(player_car + pc::speed_pitch_offset_copy, static_cast<uint32_t>(c));
}

// The view rises over a bump and falls after a drop, and settles back.
void move_bump()
{
    const uint8_t *o = current_object;
    // The change of height since the previous position selects the case. Changes from -12 to 0
    // count as level ground.
    const int32_t dy = sub32(read32s(o + po::world_y), read32s(o + po::previous_y));
    int32_t g = read16s(player_car + pc::bump_height);
    if (dy <= -13) {
        // The 12 units of tolerance are taken off the drop. A fall of 20 aims at -8, and from 0
        // the first step is (-8 >> 2) + 1 = -1.
        if (g != dy + 12)
            g = g + ((dy + 12 - g) >> 2) + 1;
    } else if (dy >= 1) {
        if (g != dy)
            g = g + ((dy - g) >> 2);
    } else {
        // Division truncates toward zero, so the height dies out completely: 8, 6, 4, 3, 2, 1, 0.
        // A shift would leave a negative height stuck at -1.
        g = 3 * g / 4;
    }
    // The stored value is the clamped one, so after a very deep drop the next frame starts from -8
    // and recovers quickly.
    write16(player_car + pc::bump_height, static_cast<uint32_t>(std::clamp(g, -bump_most, bump_most)));
}

void set_rival(uint8_t *o)
{
    // Flag and hold are set together. Without the hold, the first check that found no rival in
    // range would clear the flag at once.
    write8(o + po::rival_near, 0xFF);
    write8(o + po::rival_hold, rival_hold_frames);
}
void count_rival_hold(uint8_t *o)
{
    // Stops at 0. Wrapping to 255 would keep the near flag up for another 255 checks.
    if (read8(o + po::rival_hold) != 0)
        write8(o + po::rival_hold, read8(o + po::rival_hold) - 1u);
}
}  // namespace

// Returns a board address, which callers turn into a pointer with work_ram. The mask wraps the
// index, so 9 gives record 1, and it needs the count to be a power of two.
uint32_t view_ring_record(uint32_t i)
{
    return work_ram_address(screen) + vr::screen_offset + vr::size * (i & (vr::count - 1));
}

// Has to run before player_car_publish, which stores the horizon value in the ring and then
// replaces it with the one from the record in use.
void player_car_set_horizon()
{
    const int32_t offsets = read16s(player_car + pc::rival_pitch_offset) + read16s(player_car + pc::speed_pitch_offset_copy) +
                            read16s(player_car + pc::fork_pitch_offset);
    const int32_t o = horizon_of(offsets);
    write16(screen + sf::horizon_value, static_cast<uint32_t>(o - read16s(screen + sf::horizon_row) + 256));
}

void player_car_publish()
{
    const uint8_t *o = current_object;
    uint8_t *link = own_link_record();
    const bool isdn = isdn_mode();
    // In ISDN mode record 0 is both written and used, so the camera is shown without delay and the
    // ring index stays as it is.
    uint32_t written = view_ring_record(0), used = written;
    if (!isdn) {
        // The index goes from 7 back to 0. It is sent in the link record, and the index that has
        // come back in the race copy picks the record to show. If that is three behind, the camera
        // is three frames old.
        const uint32_t i = (read8(screen + sf::view_ring_index) + 1u) & (vr::count - 1);
        write8(screen + sf::view_ring_index, i);
        write8(link + lr::view_ring_index, i);
        written = view_ring_record(i);
        // a received byte: the ring has eight records
        used = view_ring_record(read8(own_race_copy() + lr::view_ring_index));
    }
    write32(screen + sf::camera_record, used);

    uint8_t *w = work_ram(written);
    // The write comes before the read below. When both addresses are the same record, the camera
    // must come back as this frame's, not as the record's old content.
    write32(w + vr::x, read32(player_car + pc::camera_x));
    write32(w + vr::y, read32(player_car + pc::camera_y));
    write32(w + vr::z, read32(player_car + pc::camera_z));
    write16(w + vr::pitch, read16(player_car + pc::camera_pitch));
    write16(w + vr::yaw, read16(player_car + pc::camera_heading));
    write16(w + vr::ring_position, read16(player_car + pc::view_ring_position));
    write16(w + vr::horizon, read16(screen + sf::horizon_value));
    write16(w + vr::segment_length_ahead, read16(player_car + pc::segment_length_ahead));
    const uint8_t *r = work_ram(used);
    // From here the player car's camera fields hold the view being shown, not the one just
    // computed. Ring position and segment length ahead are stored in the record but not read back.
    write32(player_car + pc::camera_x, read32(r + vr::x));
    write32(player_car + pc::camera_y, read32(r + vr::y));
    write32(player_car + pc::camera_z, read32(r + vr::z));
    write16(player_car + pc::camera_pitch, read16(r + vr::pitch));
    write16(player_car + pc::camera_heading, read16(r + vr::yaw));
    write16(screen + sf::horizon_value, read16(r + vr::horizon));
    if (isdn)
        return;

    write32(link + lr::world_x, read32(o + po::world_x));
    write32(link + lr::world_y, read32(o + po::world_y));
    write32(link + lr::world_z, read32(o + po::world_z));
    write16(link + lr::animation, read16(o + po::animation));
    write16(link + lr::palette, read16(o + po::palette));
    // Segment and distance belong together: course_position joins them again from the race copies
    // to measure the gap between cars.
    write16(link + lr::segment_distance, read16(player_car + pc::segment_distance));
    write16(link + lr::car_segment, read16(player_car + pc::car_segment_number));
    write16(link + lr::lateral, read16(player_car + pc::lateral));
    write16(link + lr::view_segment, read16(player_car + pc::view_segment_number));
    write8(link + lr::animation_frame, read8(o + po::animation_control));
    write16(link + lr::speed, read16(o + po::speed_copy));
    write16(link + lr::lateral_rate, read16(o + po::lateral_rate));
    write8(link + lr::wheel_effects, read8(player_car + pc::wheel_effects));
    write8(link + lr::wheel_1_effect, read8(player_car + pc::wheel_1_effect));
    write8(link + lr::wheel_2_effect, read8(player_car + pc::wheel_2_effect));
    write8(link + lr::hard_acceleration, read8(player_car + pc::hard_acceleration));
    write16(link + lr::crash_height, read16(o + po::crash_height));
    write16(link + lr::object_flags, read16(o + po::flags));
    write8(link + lr::published, 0xFF);
    write8(link + lr::stage, read8(screen + sf::road_number));
}

// Has to run before player_car_set_horizon for the horizon to include this frame's pull and dip.
void player_car_move_view()
{
    move_rival_view();
    move_pitch_dip();
    move_bump();
}

// Works from the race copies, for the own car too, not from the live player car. The limits for
// becoming near are tighter than those for staying near, so a rival at the edge doesn't switch the
// flag back and forth.
void player_car_check_rivals()
{
    uint8_t *o = current_object;
    const uint32_t this_seat = own_seat();
    const uint8_t *own = own_race_copy();
    const uint32_t own_position = course_position(own);
    const int32_t s = read16(own + lr::speed);
    const bool near = read8(o + po::rival_near) != 0;
    // Positive when the other car is further along the course. 0x10000 is one segment.
    const auto gap = [&](const uint8_t *other) { return static_cast<int32_t>(course_position(other) - own_position); };
    const auto speed_difference = [&](const uint8_t *other) { return read16(other + lr::speed) - s; };

    // The own seat number in this field means there is no other car to test on this side.
    if (read8(screen + rs::seat_ahead) != this_seat) {
        const uint8_t *ahead = race_copy_at(rs::race_copy_ahead);
        const int32_t v = gap(ahead), x = speed_difference(ahead);
        // The car ahead must be slower by 1 to 512, so the player is closing in. A near rival is
        // kept up to 2 segments, while a new one must be within 1.5 and slower by at most 256.
        if (near && s >= 0x5000 && v <= 0x20000 && x >= -512 && x <= -1) {
            count_rival_hold(o);
            return;
        }
        if (!near && s >= 0x6000 && v <= 0x18000 && x >= -256 && x <= -1) {
            set_rival(o);
            return;
        }
    }
    if (read8(screen + rs::seat_behind) != this_seat) {
        const uint8_t *behind = race_copy_at(rs::race_copy_behind);
        const int32_t v = gap(behind), x = speed_difference(behind);
        // Behind, the gap is negative. A near rival is kept up to 4 segments back even when
        // somewhat slower, but a new one must be within 3 and at least as fast as the player.
        if (near && s >= 0x5000 && v >= -0x40000 && x >= -0x1000 && x <= 0x3000) {
            count_rival_hold(o);
            return;
        }
        if (!near && s >= 0x6000 && v >= -0x30000 && x >= 0 && x <= 0x2000) {
            set_rival(o);
            return;
        }
    }
    // Reached when neither side holds or sets a rival. The flag outlasts the rival until the hold
    // has run out.
    count_rival_hold(o);
    if (read8(o + po::rival_hold) == 0)
        write8(o + po::rival_near, 0);
}

void rival_warning_update()
{
    uint8_t *o = current_object;
    switch (read8(o + state)) {
    case set_up:
        // The alarm is an object of its own, so its two sounds keep their timing apart from the
        // text's.
        start_object_numbered(rival_alarm_number);
        write8(o + showings_left, warning_showings);
        write8(o + timer, warning_showing_frames);
        write8(o + state, showing);
        break;
    case showing:
        // The text is drawn on each step that leaves time on the counter. The step that runs it
        // out draws nothing and chooses between the gap and the end.
        if (count_down8(o + timer) != 0) {
            draw_text(rival_warning_text_address);
        } else if (count_down8(o + showings_left) == 0) {
            end_object();
        } else {
            write8(o + timer, warning_gap_frames);
            write8(o + state, between);
        }
        break;
    case between:
        if (count_down8(o + timer) == 0) {
            write8(o + timer, warning_showing_frames);
            write8(o + state, showing);
        }
        break;
    }
}

void rival_alarm_update()
{
    uint8_t *o = current_object;
    switch (read8(o + state)) {
    case first_alarm:
        // Sounds on the object's first step and once more when the timer runs out, after which the
        // object ends itself.
        request_sound(rival_alarm_sound);
        write8(o + timer, alarm_repeat_frames);
        write8(o + state, second_alarm);
        break;
    case second_alarm:
        if (count_down8(o + timer) == 0) {
            request_sound(rival_alarm_sound);
            end_object();
        }
        break;
    }
}

void clear_published_car()
{
    uint8_t *link = own_link_record();
    write8(link + lr::published, 0);
    // Moves on as publishing does, but the screen is pointed straight at the new record, without
    // waiting for the index to come back. Only this record of the ring is zeroed.
    const uint32_t i = (read8(screen + sf::view_ring_index) + 1u) & (vr::count - 1);
    write8(screen + sf::view_ring_index, i);
    write8(link + lr::view_ring_index, i);
    write32(screen + sf::camera_record, view_ring_record(i));
    uint8_t *r = work_ram(view_ring_record(i));

    for (uint32_t field : {pc::camera_x, pc::camera_y, pc::camera_z})
        write32(player_car + field, 0);
    for (uint32_t field : {pc::camera_pitch, pc::camera_heading, pc::segment_distance, pc::car_segment_number, pc::lateral,
                           pc::view_segment_number, pc::view_ring_position, pc::segment_length_ahead})
        write16(player_car + field, 0);
    for (uint32_t field : {pc::wheel_effects, pc::wheel_1_effect, pc::wheel_2_effect, pc::hard_acceleration})
        write8(player_car + field, 0);
    write16(screen + sf::horizon_value, 0);

    for (uint32_t field : {vr::x, vr::y, vr::z})
        write32(r + field, 0);
    for (uint32_t field : {vr::pitch, vr::yaw, vr::ring_position, vr::horizon, vr::segment_length_ahead})
        write16(r + field, 0);

    for (uint32_t field : {lr::world_x, lr::world_y, lr::world_z})
        write32(link + field, 0);
    // Animation, palette, speed and object flags in the link record keep their last values. The
    // cleared published byte is what marks the record as not in use.
    for (uint32_t field : {lr::segment_distance, lr::car_segment, lr::lateral, lr::view_segment})
        write16(link + field, 0);
    for (uint32_t field : {lr::wheel_effects, lr::wheel_1_effect, lr::wheel_2_effect, lr::hard_acceleration})
        write8(link + field, 0);
    // The object's own value is cleared as well, because the next player_car_publish outside ISDN
    // mode copies it into the link record again.
    write16(current_object + po::crash_height, 0);
    write16(link + lr::crash_height, 0);
}
