// The player car object. Each frame: the places, the controls and the hit boxes, then the
// state. A frame is one screen step.
#include "game/race/player_car.h"

#include "asset_system/game_tables.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/video_setup.h"
#include "game/race/car_physics.h"
#include "game/race/car_setup.h"
#include "game/race/course.h"
#include "game/race/game_data.h"
#include "game/race/hit_checks.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/published_car.h"
#include "game/race/race_copies.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/road_projection.h"
#include "game/race/screen_fields.h"
#include "game/road/car_radio.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <algorithm>

namespace {
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace ol = object_layout;
namespace cen = crash_entry_layout;
namespace cp = crash_physics_layout;
namespace gs = goal_stop_layout;
namespace seg = road_segment_layout;

constexpr int16_t opening_distance = -1440;   // the race opening's camera, brought back by 146
constexpr int16_t opening_pitch = 240;
constexpr uint32_t grid_segments_on = 16;     // the grid stands this far into the course
constexpr int32_t car_segment_distance = 128;
constexpr uint8_t place_sound_close = 55;     // a car passed or passing within reach
constexpr uint8_t place_sound_far = 58;
constexpr int32_t place_sound_reach = 351;
constexpr uint8_t place_blinks = 2;
constexpr uint8_t place_blink_period = 16;
constexpr uint8_t fork_sign_off_road_frames = 15;
constexpr int32_t crash_entry_most = 496;     // entry 31 x 16
constexpr uint8_t crash_steering_reaction = 16;
constexpr uint8_t later_sound_frames = 10;
constexpr uint8_t landing_sound = 49;
constexpr uint16_t time_up_frames = 180;
constexpr uint16_t race_over_frames = 60;
constexpr uint32_t race_over_alone_number = 40;  // the play sequence's objects after time up
constexpr uint32_t race_over_group_number = 99;
constexpr uint8_t dj_time_up = 54;
constexpr uint8_t dj_time_up_later_stage = 55;
constexpr uint8_t later_stage_road_first = 3;
constexpr uint8_t goal_gas = 64;
constexpr uint8_t goal_brake = 0x80;
constexpr uint8_t centre = 128;
constexpr uint16_t goal_hold_frames = 89;
constexpr uint8_t goal_wheel_effect = 2;
constexpr int32_t time_left_base = 1200;      // screen steps: 40 seconds
constexpr int32_t steps_a_second = 30;
constexpr uint32_t time_setting_address = seat_link_records + lr::time_adjustments;  // seat 0's

// The two sequences share the object's step byte. race_state changes the state without writing the
// step, so both count on it being 0 when they begin.
enum : uint8_t { time_up_begin = 0, time_up_rolling = 1, time_up_over = 2, time_up_done = 3 };
enum : uint8_t { goal_begin = 0, goal_wait_time = 1, goal_run_on = 2, goal_arrive = 3, goal_hold = 4, goal_done = 5 };

bool demo() { return read8(screen + sf::flags_91) & sf::attract_or_demo; }
uint32_t model() { return read8(player_car + pc::car_model); }
// A received count; the lists by group size start at a group of one.
uint32_t group_size() { return std::max<uint32_t>(read8(group_copy() + lr::group_count), 1); }
// One byte for each screen. player_car_update zeroes it at the start of every frame and a crash
// step raises it again, so the crash value lasts no longer than the crash.
uint8_t *steering_reaction() { return world_variable(steering_reaction_address + screen_index()); }

void set_flag(uint8_t bit) { write8(current_object + po::flags, read8(current_object + po::flags) | bit); }
void clear_flag(uint8_t bit) { write8(current_object + po::flags, read8(current_object + po::flags) & ~bit); }
void set_race_ended() { write32(screen + sf::update_flags, read32(screen + sf::update_flags) | sf::race_ended); }

// A new animation from its first frame; its first byte is the frame duration.
void choose_animation(uint32_t animation)
{
    uint8_t *o = current_object;
    // The animation, its control word and both frame counters are written together: changing the
    // number alone would leave the new animation running on the old one's control and countdown.
    // player_car_steer_frame does write the first two directly, since it sets the control word to
    // the exact frame to show.
    write16(o + po::animation, animation);
    write16(o + po::animation_control, 0);
    const uint8_t duration = data_read8(table_read32(sprite_animations_data, 4 * (animation & 0xFFFF)));
    write8(o + po::frame_duration, duration);
    write8(o + po::frame_countdown, duration);
}

// The player's time follows the group's only in frames that call this. Frames that leave it out
// freeze the shown time, as after time up once the car stands still, and at the goal, where the
// arrival time replaces it.
void take_race_time() { write32(player_car + pc::race_time, read32(group_copy() + lr::group_race_time)); }

// Clears the whole crash block, byte by byte up to crash_state_end. player_car_clear_hit clears
// only the first part, before the lateral push.
void clear_crash_state()
{
    for (uint32_t at = po::crash_speed_change; at < po::crash_state_end; at++)
        write8(current_object + at, 0);
}

// Returns to racing with the hit flag clear but the unhittable flag still set: race_state drops
// that one when the cool-down written here has run out.
void end_crash()
{
    write8(current_object + po::state, po::state_race);
    clear_flag(po::hit);
    write8(current_object + po::hit_cool_down, crash_cool_down_frames);
    clear_crash_state();
}

uint32_t car_segment() { return road_ring_address(read16(player_car + pc::car_ring_position)); }

// Drive and place the view: the first half of every moving frame.
void drive_and_place_view(bool goal_effects)
{
    uint32_t segment = car_segment(), next = 0;
    // player_car_drive fills in all five values, and the view is placed from the same five, so the
    // car and its view agree on the segment and the distance along it.
    int32_t lateral = 0, distance = 0, length = 0;
    player_car_drive(&segment, &next, &lateral, &distance, &length);
    // Written after the drive and before the caller publishes the car, so the published state of
    // this frame has the effects already.
    if (goal_effects) {
        write8(player_car + pc::wheel_effects, 3);
        write8(player_car + pc::wheel_1_effect, goal_wheel_effect);
        write8(player_car + pc::wheel_2_effect, goal_wheel_effect);
        write16(player_car + pc::brake_light, 2);
    }
    player_car_place_view(segment, next, lateral, distance, length);
}

// The view, the published car and the road after the car has moved.
void view_publish_and_road()
{
    player_car_move_view();
    player_car_set_horizon();
    player_car_publish();
    player_car_extend_course();
    player_car_project_road();
    player_car_engine_sound();
}

// The goal's last steps run on without choosing a new sprite.
void goal_frame(bool goal_effects)
{
    // Unlike player_car_move this leaves out player_car_animate, which would replace the arrival
    // animation with a steering, skid or wheelspin one. The animation is only advanced.
    drive_and_place_view(goal_effects);
    view_publish_and_road();
    animation_advance();
}

// Closes a sixteenth of the gap and one unit more each frame. The extra unit gets the speed to the
// target when the division gives 0: from 100 towards 0 the next speed is 100 - 1 - 6 = 93, and
// from 5 it is 4. It stops exactly on the target, where both terms are 0.
uint32_t speed_toward(uint32_t speed, uint32_t target)
{
    const int32_t difference = static_cast<int32_t>(target) - static_cast<int32_t>(speed);
    return static_cast<uint32_t>(static_cast<int32_t>(speed) + sign_of(difference) + difference / 16);
}

// Picks the crash entry for a severity in sixteenths of an entry, raised by an offset for the
// car's place in the race. A severity of 100 with an offset of 40 gives 140 >> 4, entry 8. The cap
// at 496 holds the result to entry 31, the last one this can reach. The table address comes from
// player_car_load_crash_physics, which has to run before any crash.
const uint8_t *crash_entry(int32_t index)
{
    const int32_t offset = table_read16(crash_place_offsets_data, 2 * own_seat_place());
    const uint32_t k = static_cast<uint32_t>(std::min(index + offset, crash_entry_most)) >> 4;
    return data_span(read32(player_car + pc::crash_entries) + cen::size * k, cen::size);
}

// The crash a hit of kind 0-2 (or a kind the game does not know) starts.
void start_crash(uint8_t kind)
{
    uint8_t *o = current_object;
    const uint32_t weight = table_read16(car_weights_data, 2 * model());
    const uint8_t *entry;
    uint32_t animation;
    if (kind == po::hit_scenery) {
        // The cap at 0xFFFF keeps the severity g >> 7 at 511 or less, and the cap in crash_entry
        // then brings that down to 496.
        const int32_t g = std::min(read32s(o + po::engine_speed), 0xFFFF);
        entry = crash_entry(g >> 7);
        // The product is negated before the signed shift, so scenery always takes speed off for a
        // positive g: g 32768 with a loss of 64 gives -2097152 >> 8 = -8192.
        write32(o + po::crash_speed_change,
                static_cast<uint32_t>(neg32(mul32(g, read16(entry + cen::speed_loss))) >> 8));
        // The sign of the lateral position says which side of the road the car is on, and picks
        // both the push and the matching animation. A lateral of exactly 0 counts as the right
        // side.
        const bool left = read16s(player_car + pc::lateral) < 0;
        write16(o + po::crash_lateral_push, read16(entry + (left ? cen::lateral_push_left : cen::lateral_push)));
        write16(o + po::crash_vertical_speed, read16(entry + cen::vertical_speed));
        animation = read16(entry + (left ? cen::animation_left : cen::animation));
    } else {
        // own speed e and lateral rate v, own lateral E; the other's weight d, half speed F,
        // lateral w and lateral rate D
        int32_t e = 0, f = 0, d = 0, own_lateral = 0, their_rate = 0, their_lateral = 0, own_rate = 0;
        // The two kinds use different scales, each consistent within itself: traffic takes the
        // full own speed and doubles every lateral value, while a linked car halves both speeds
        // and leaves the laterals as they are. Changing one term's scale means changing its
        // partners too. A kind that matches neither leaves all the terms 0, so the speed change
        // and the push come out 0.
        if (kind == po::hit_traffic) {
            // hit_what holds only the low 16 bits of the traffic object's address. The upper part
            // is taken from the current screen's address, so the object must lie in the same 64 KB
            // block as the screen.
            const uint8_t *t = work_ram((work_ram_address(screen) & 0xFF0000) | read16(o + po::hit_what));
            const int32_t half_width = read16(work_ram(car_segment()) + seg::half_width);
            e = read16(player_car + pc::speed);
            f = shl32(read16(t + hit_object_layout::speed), 8);
            d = read16(t + hit_object_layout::weight);
            own_lateral = 2 * read16s(player_car + pc::lateral);
            their_rate = 2 * read16s(t + hit_object_layout::lateral_rate);
            // The traffic's lateral position is worked out from its base plus its signed share of
            // the road's half width, taken at the player's segment.
            their_lateral = 2 * (read16s(t + hit_object_layout::lateral_base) +
                                 read8s(t + hit_object_layout::side_factor) * half_width);
            own_rate = 2 * read16s(o + po::lateral_rate);
        } else if (kind == po::hit_car) {
            const uint8_t *r = work_ram(received_record_address(read16(o + po::hit_what)));
            e = read16(player_car + pc::speed) / 2;
            f = read16(r + lr::speed) / 2;
            d = table_read16(car_weights_data, 2 * read8(r + lr::car_model));
            own_lateral = read16s(player_car + pc::lateral);
            their_rate = read16s(r + lr::lateral_rate);
            their_lateral = read16s(r + lr::lateral);
            own_rate = read16s(o + po::lateral_rate);
        }
        const int32_t l = static_cast<int32_t>(weight);
        // Running into something slower counts double compared with being struck by something
        // faster. With own speed 0x3000 and the other's 0x2000 this is 2 x 0x1000 = 0x2000.
        // Shifted down by 8 that is 32, and between equal weights with no place offset it selects
        // entry 2.
        const int32_t closing = f >= e ? f - e : 2 * (e - f);
        entry = crash_entry(div32(mul32(closing >> 8, d), l));
        // The sign follows f - e: the faster car loses speed and the slower one is pushed on. A
        // difference of -4096 with a factor of 128 and a weight of 256 gives -2048 after each of
        // the two shifts.
        write32(o + po::crash_speed_change,
                static_cast<uint32_t>(mul32(d, mul32(f - e, read16(entry + cen::hit_speed_loss)) >> 8) >> 8));
        // The lateral gap between the cars, moved on by twice the difference of their lateral
        // rates. Its sign gives the push its direction and chooses the animation: own lateral 100
        // against 40 with equal rates gives 60, which takes the left animation. Here the entry's
        // left push serves as the factor for both sides.
        const int32_t t = own_lateral + 2 * their_rate - their_lateral - 2 * own_rate;
        write16(o + po::crash_lateral_push,
                static_cast<uint32_t>(div32(mul32(d, mul32(t, read16s(entry + cen::lateral_push_left)) >> 7), l)));
        write16(o + po::crash_vertical_speed, read16(entry + cen::vertical_speed));
        animation = read16(entry + (t > 0 ? cen::animation_left : cen::animation));
    }

    // The hit flag stays set for the whole crash. player_car_animate tests it to keep the crash
    // animation running, and end_crash clears it.
    write8(o + po::state, po::state_crash);
    set_flag(po::unhittable);
    write8(player_car + pc::crash_sound, read8(entry + cen::later_sound));
    // The later sound waits ten crash steps. The call at the end of this method is the first of
    // them, so the sound comes nine frames after this one.
    write8(player_car + pc::crash_sound_delay, later_sound_frames);
    request_sound(read8(entry + cen::sound));
    // The height step, 0 to 5, is added to the animation number, so each crash animation in the
    // tables needs six consecutive numbers, one for each view height.
    const uint32_t step = player_car_view_height();
    write8(o + po::pitch_step, step);
    choose_animation(animation + step);
    write8(player_car + pc::crash_started, 0xFF);
    player_car_crash_step();
}

void start_state()
{
    uint8_t *o = current_object;
    namespace vw = screen_view_layout;
    write8(screen + sf::stage_reached, read8(screen + sf::road_number));
    // The count picks a halfword in the view's distance record, so the view distance depends on
    // the size of the group. ISDN mode takes the first entry whatever the count.
    const uint32_t cars = isdn_mode() ? 0 : read8(group_copy() + lr::group_count);
    const uint8_t *view = screen_view_defaults_data;
    write16(screen + sf::view_distance, data_read16(read32(view + vw::distance_record) + 2 * cars));
    write16(screen + sf::near_depth, read16(view + vw::default_10));
    write16(screen + screen_layout::view_x_offset, read16(view + vw::x_offset));
    write16(screen + sf::horizon_row, read16(view + vw::y_offset));
    write16(screen + sf::view_pitch, table_read16(model_view_pitch_bases_data, 2 * model()));
    player_car_set_horizon();
    write8(o + po::state, po::state_countdown);

    write32(player_car + pc::object, work_ram_address(o));
    player_car_start_course();
    write32(player_car + pc::view_segment_address, road_ring_address(0));
    write16(player_car + pc::view_segment_number, 0);

    // The grid: each place's segment and lateral position by the group's size.
    const uint32_t lists = demo() ? 0 : group_size() - 1;
    // The demo uses list 0, the one for a group of one. For the others group_size is at least 1,
    // which keeps the list index from going below 0 when no count has been received.
    const uint32_t place = own_seat_place();
    // The lists hold distances from the start of the grid: an entry of 4 puts the car on segment
    // 20.
    const uint32_t start = data_read16(table_read32(grid_segment_lists_data, 4 * lists) + 2 * place) + grid_segments_on;
    const uint32_t lateral = data_read32(table_read32(grid_road_place_lists_data, 4 * lists) + 4 * place);
    write16(player_car + pc::car_segment_number, start);
    // The ring position is a byte offset, the segment number times the record size, cut to 16 bits
    // by the store. car_segment turns it back into an address.
    write16(player_car + pc::car_ring_position, start * seg::size);
    write32(player_car + pc::lateral, lateral);  // a 32-bit store, over +0x3A too
    const uint8_t *s = work_ram(road_ring_address(start * seg::size));
    write16(o + po::road_yaw, read16(s + seg::yaw));
    write16(o + po::road_pitch, read16(s + seg::pitch));
    write32(o + po::world_x, read32(s + seg::x) + lateral);
    write32(o + po::world_z, read32(s + seg::z));
    write32(o + po::world_y, read32(s + seg::y));

    write16(o + po::palette, table_read16(player_car_palettes_data, 2 * model()));
    // The demo has its own countdown length and leaves the opening camera offsets unwritten.
    if (demo()) {
        write16(o + po::start_count, demo_countdown_frames);
    } else {
        write16(o + po::start_count, countdown_frames);
        write16(player_car + pc::opening_distance_offset, static_cast<uint16_t>(opening_distance));
        write16(player_car + pc::opening_pitch_offset, static_cast<uint16_t>(opening_pitch));
    }

    player_car_load_gears();
    player_car_build_torque_curves();
    // Reads the ring position and the world x written above, so it has to come after the grid
    // set-up.
    player_car_place_on_road();
    player_car_set_horizon();
    player_car_extend_course();
    write32(screen + sf::camera_record, view_ring_record(0));
    player_car_project_road();
    player_car_load_crash_physics();

    // Only the handling seat writes the group's time, into its own record. With the base of 1200
    // steps, an adjustment of -5 gives 1050 steps (35 seconds) and +5 gives 1350 (45 seconds).
    if (read8(screen + rs::is_handling_seat) != 0) {
        // the time setting is a signed adjustment of -5..+5 seconds
        const int32_t adjustment = read8s(work_ram(time_setting_address));
        write16(own_link_record() + lr::group_time_left, static_cast<uint32_t>(adjustment * steps_a_second + time_left_base));
    }
    player_car_start_engine_sound();
    player_car_animate();
    player_car_publish();
}

// Declared ahead because countdown_state goes straight on into the race in the frame its count
// ends.
void race_state();

void countdown_state()
{
    uint8_t *o = current_object;
    if (screen_object::count_down(o + po::start_count) != 0) {
        // The brake and the wheel read earlier in this frame are overwritten, but the gas is kept
        // as it was read. The car still goes through a full move, so the view, the road and the
        // engine sound are kept up during the countdown.
        write8(o + po::brake, 0xFF);
        write8(o + po::steering, centre);
        player_car_move();
        return;
    }
    write8(o + po::state, po::state_race);
    write8(player_car + pc::moving, 0xFF);
    // The demo neither marks a start in the link record nor starts the clock.
    if (!demo()) {
        write8(own_link_record() + lr::started, 0xFF);
        write8(screen + rs::clock_runs, 0xFF);
    }
    race_state();
}

void time_up_state()
{
    uint8_t *o = current_object;
    // The gas and brake are overwritten in every frame of this state, so the driver keeps only the
    // steering. The brake table has two entries for each model, chosen by the transmission: model
    // 3 with transmission 1 reads entry 7.
    write8(o + po::gas, 0);
    write8(o + po::brake, table_read8(player_car_time_up_brakes_data, model() * 2 + read8(player_car + pc::transmission)));
    switch (read8(o + po::step)) {
    case time_up_begin:
        write8(o + po::step, time_up_rolling);
        write16(o + po::start_count, time_up_frames);
        player_car_clear_hit();
        break;
    case time_up_rolling:
        if (screen_object::count_down(o + po::start_count) != 0) {
            // The race time is taken only while the car still rolls. Once it stands,
            // player_car_steer_frame runs after the move so that the steering picture replaces
            // whatever the move chose.
            if (read8(player_car + pc::moving) != 0) {
                take_race_time();
                player_car_move();
            } else {
                player_car_move();
                player_car_steer_frame(model());
            }
            break;
        }
        write8(o + po::step, time_up_over);
        write16(o + po::start_count, race_over_frames);
        write8(player_car + pc::race_over, 0xFF);
        // A count of 0 or 1 is a player alone, and takes the first object.
        start_object_numbered(read8(group_copy() + lr::group_count) < 2 ? race_over_alone_number
                                                                        : race_over_group_number);
        break;
    case time_up_over:
        if (screen_object::count_down(o + po::start_count) != 0)
            break;
        // The last count of this step ends the race for the screen. player_car_move is not called
        // during the step, and starts again with the next one.
        write8(o + po::step, time_up_done);
        set_race_ended();
        // The comparison is strict: a stage level of 3 still takes the first message, and 4 is the
        // first to take the later one.
        start_dj_message(read8(screen + sf::stage_level) > later_stage_road_first ? dj_time_up_later_stage
                                                                                      : dj_time_up);
        break;
    case time_up_done:
        player_car_move();
        player_car_steer_frame(model());
        break;
    }
}

// Has to be repeated in every frame of the hold, because player_car_update reads the controls
// again before each state step.
void hold_goal_inputs()
{
    write8(current_object + po::gas, 0);
    write8(current_object + po::brake, goal_brake);
    write8(current_object + po::steering, centre);
}

void goal_state()
{
    uint8_t *o = current_object;
    switch (read8(o + po::step)) {
    case goal_begin:
        write8(o + po::step, goal_wait_time);
        write8(o + po::goal_sequence, 0xFF);
        count_up(own_link_record() + lr::checkpoints);
        // For now this is the segment where the goal was reached. The next step adds the stopping
        // distance to it once the arrival time is known.
        write16(o + po::stop_segment, read16(player_car + pc::car_segment_number));
        clear_crash_state();
        player_car_clear_hit();
        // Nothing in the goal state clears this flag again. Only race_state does, and the goal
        // never returns to it.
        set_flag(po::unhittable);
        player_car_move();
        break;
    case goal_wait_time: {
        // The times are halfwords in rows of eight seats, one row for each checkpoint. A time of 0
        // means this seat's arrival has not been recorded yet, and until it is the player goes on
        // driving with the controls as read.
        const uint32_t time = read16(screen + rs::checkpoint_seat_times + 2 * (8 * rs::goal_checkpoint + own_seat()));
        if (time != 0) {
            write16(own_link_record() + lr::goal_time, time);
            // The recorded time is in units ten times as large as the race time's: 6000 is shown
            // as 60000. From here on the goal no longer follows the group's running time.
            write32(player_car + pc::race_time, time * 10);
            write8(own_link_record() + lr::goal_mark, 0xFF);
            write8(o + po::step, goal_run_on);
            const uint8_t *stop = table_span(goal_stops_data, uint64_t{gs::size} * own_seat_place(), gs::size);
            write16(o + po::stop_segment, read16(o + po::stop_segment) + read16(stop + gs::segments));
            write16(o + po::stop_lateral, read16(stop + gs::lateral));
            write16(o + po::stop_speed, read16(stop + gs::speed));
            // The run to the stopping place turns the wheel on from where the player held it.
            write8(o + po::stop_steering, read8(o + po::steering));
            write8(o + po::goal_gas, read8(o + po::gas));
        }
        player_car_move();
        break;
    }
    case goal_run_on:
        if (read16(player_car + pc::car_segment_number) < read16(o + po::stop_segment)) {
            player_car_steer_to_stop();
            player_car_move();
            break;
        }
        write8(o + po::step, goal_arrive);
        // A target of 0 makes player_car_steer_to_stop bring the speed down to a standstill. The
        // car is not driven in this frame; the slowing starts with the next.
        write16(o + po::stop_speed, 0);
        choose_animation(table_read16(player_car_arrival_animations_data, 2 * model()));
        break;
    case goal_arrive: {
        // The brake is released because the slowing comes from the speed player_car_steer_to_stop
        // writes directly.
        write8(o + po::brake, 0);
        player_car_steer_to_stop();
        set_tyre_noise(table_read8(car_skid_noises_data, model()));
        // the frame that finds the car standing only turns to the hold
        if (read16(player_car + pc::speed) != 0) {
            goal_frame(true);
            break;
        }
        write8(o + po::step, goal_hold);
        hold_goal_inputs();
        write16(o + po::start_count, goal_hold_frames);
        break;
    }
    case goal_hold:
        hold_goal_inputs();
        // The race is marked as ended once, when the 89 frames have run out, but the goal frames
        // go on in the last step so that the view and the road stay alive.
        if (screen_object::count_down(o + po::start_count) == 0) {
            write8(o + po::step, goal_done);
            set_race_ended();
        }
        goal_frame(false);
        break;
    case goal_done:
        hold_goal_inputs();
        goal_frame(false);
        break;
    }
}

void race_state()
{
    uint8_t *o = current_object;
    // Time up is tested before the goal, so it wins when both are set. Each goes into its new
    // state in this same frame, without losing one.
    if (read8(player_car + pc::time_up) != 0) {
        write8(o + po::state, po::state_time_up);
        time_up_state();
        return;
    }
    if (read8(player_car + pc::goal_reached) != 0) {
        write8(o + po::state, po::state_goal);
        goal_state();
        return;
    }
    // A cool-down of 3 counts 3 to 2, 2 to 1, and in the third race frame ends and clears the
    // unhittable flag. This comes before the check for car hits, so that the check already finds
    // the flag clear in that frame.
    const uint8_t cool_down = read8(o + po::hit_cool_down);
    if (cool_down == 0 || cool_down == 1) {
        write8(o + po::hit_cool_down, 0);
        clear_flag(po::unhittable);
    } else {
        write8(o + po::hit_cool_down, cool_down - 1u);
    }
    player_car_check_car_hits();
    if (!(read8(o + po::flags) & po::hit)) {
        take_race_time();
        player_car_move();
        return;
    }
    const uint8_t kind = read8(o + po::hit_kind);
    // The fork sign starts no crash. It drops the hit at once, so player_car_animate does not take
    // it for a running crash, and sets the off-road timer for 15 frames before the normal move.
    if (kind == po::hit_fork_sign) {
        clear_flag(po::hit);
        write8(player_car + pc::off_road_timer, fork_sign_off_road_frames);
        take_race_time();
        player_car_move();
        return;
    }
    start_crash(kind);
}
}  // namespace

void player_car_check_place()
{
    uint8_t *o = current_object;
    const uint32_t seat = own_seat();
    if (demo()) {
        // The demo has no rivals: the leader, the last car and both neighbours are all the seat
        // itself, so readers of these fields always find a valid race copy.
        const uint32_t own = read32(screen + sf::own_race_copy);
        for (uint32_t field : {rs::leader_race_copy, rs::last_race_copy, rs::race_copy_ahead, rs::race_copy_behind})
            write32(screen + field, own);
        for (uint32_t field : {rs::seat_leader, rs::seat_last, rs::seat_ahead, rs::seat_behind})
            write8(screen + field, seat);
    } else {
        const uint8_t *g = group_copy();
        const uint32_t n = group_size();
        const auto at_place = [&](uint32_t p) -> uint32_t { return read8(g + lr::group_seats + p); };
        const uint32_t p = own_seat_place();
        uint8_t *blink = work_ram(blink_unit_addresses[2 + screen_index()]);
        // The leader's blink starts again each time its two blinks have run out, so it goes on for
        // as long as the car leads.
        if (p == 0 && read8(blink + blink_unit::blinks_left) == 0) {
            write8(blink + blink_unit::blinks_left, place_blinks);
            write8(blink + blink_unit::period, place_blink_period);
            write8(blink + blink_unit::countdown, place_blink_period);
        }
        const uint32_t last = read8(o + po::last_place);
        if (p != last) {
            write8(o + po::last_place, p);
            // The first frame only stores the place. The state is still the start state then,
            // since this check runs before start_state, and no sound is asked for.
            if (read8(o + po::state) != po::state_start) {
                // the car it changed places with: last frame's car ahead when it moved up
                const uint8_t *other = work_ram(read32(screen + (p < last ? rs::race_copy_ahead : rs::race_copy_behind)));
                const int32_t apart = read16s(other + lr::lateral) - read16s(own_race_copy() + lr::lateral);
                request_sound(std::abs(apart) <= place_sound_reach ? place_sound_close : place_sound_far);
            }
        }
        // These are stored only after the sound above has used last frame's neighbours; storing
        // them earlier would compare with the wrong car. At the ends the seat stands in for the
        // missing neighbour: in a group of three, the car in place 2 has place 1 ahead and itself
        // behind.
        const uint32_t seats[4] = {at_place(0), at_place(n - 1), p == 0 ? seat : at_place(p - 1),
                                   p + 1 >= n ? seat : at_place(p + 1)};
        const uint32_t copies[4] = {rs::leader_race_copy, rs::last_race_copy, rs::race_copy_ahead, rs::race_copy_behind};
        const uint32_t seat_fields[4] = {rs::seat_leader, rs::seat_last, rs::seat_ahead, rs::seat_behind};
        for (uint32_t i = 0; i < 4; i++) {
            write32(screen + copies[i], race_copy_address(seats[i]));
            write8(screen + seat_fields[i], seats[i]);
        }
    }
    const uint8_t *leader = work_ram(read32(screen + rs::leader_race_copy));
    write16(screen + rs::leader_view_segment, read16(leader + lr::view_segment));
    write8(screen + rs::leader_stage, read8(leader + lr::stage));
}

void player_car_place_on_road()
{
    const uint8_t *o = current_object;
    write16(player_car + pc::segment_distance, 0);
    // The lateral position is taken from the low 16 bits of the world x, which start_state set to
    // the segment's x plus the grid's lateral. The two agree when those bits of the segment's x
    // are 0.
    const int32_t lateral = read16s(o + po::world_x);
    write16(player_car + pc::lateral, static_cast<uint32_t>(lateral));
    const uint32_t segment = car_segment(), next = road_ring_step(segment, 1);
    player_car_world_position(segment, next, lateral, 0, car_segment_distance);
    player_car_place_view(segment, next, lateral, 0, car_segment_distance);
}

void player_car_load_crash_physics()
{
    const uint32_t physics = table_read32(car_crash_physics_data, 4 * model());
    write16(player_car + pc::crash_bounce, data_read16(physics + cp::bounce));
    write16(player_car + pc::crash_speed_loss_decay, data_read16(physics + cp::speed_loss_decay));
    write16(player_car + pc::crash_push_decay, data_read16(physics + cp::push_decay));
    write16(player_car + pc::crash_fall, data_read16(physics + cp::fall));
    // The entries follow the four header values in the same record, and only their address is
    // kept.
    write32(player_car + pc::crash_entries, physics + cp::entries);
}

uint32_t player_car_view_height()
{
    // Works in sixteenths of a pitch unit cut to 16 bits, so the pitch difference wraps every 4096
    // units. A camera pitch of 300 over a level road gives 4800 - 2816 = 1984, and 1984 / 768 is
    // step 2. The bands are 768 wide, with 0 below the first and 5 from 3840 up.
    const int32_t d = static_cast<int16_t>(read16(player_car + pc::camera_pitch) * 16u - 2816u -
                                           read16(own_race_copy() + lr::road_pitch) * 16u);
    if (d < 0)
        return 0;
    if (d > 3839)
        return 5;
    return static_cast<uint32_t>(d / 768);
}

void player_car_steer_frame(uint32_t model)
{
    uint8_t *o = current_object;
    const uint32_t step = player_car_view_height();
    write16(o + po::animation, table_read16(player_car_steer_animations_data, 2 * model) + step);
    write8(o + po::pitch_step, step);
    // The table is indexed by the steering value plus 64, so a value of -64 reads entry 0 and no
    // lower value may come here.
    const uint8_t target = table_read8(steer_frames_by_steering_data, (read16s(o + po::steering_value) + 64));
    const uint8_t shown = read8(o + po::steer_frame);
    uint32_t control = target;
    // The picture moves at most one frame at a time towards the target. From 3 with target 6 it
    // stores 4 and the control word 4; from 6 with target 3 it stores 5 and the control word
    // 0xFF05, whose high byte marks the way back.
    if (shown < target) {
        control = shown + 1u;
        write8(o + po::steer_frame, control);
    } else if (shown > target) {
        write8(o + po::steer_frame, shown - 1u);
        control = 0xFF00u | (shown - 1u);  // turning back
    }
    write16(o + po::animation_control, control);
}

void player_car_animate()
{
    uint8_t *o = current_object;
    // A hit being handled keeps its crash animation running.
    if (read8(o + po::flags) & po::hit) {
        animation_advance();
        return;
    }
    uint32_t animation;
    // Sliding comes before wheelspin, and wheelspin before plain steering. The last sets its
    // picture frame directly and returns without advancing the animation.
    if (read8(player_car + pc::sliding) != 0) {
        const uint8_t *table = read8(o + po::steering) >= centre ? player_car_skid_animations_wheel_high_data
                                                                 : player_car_skid_animations_wheel_low_data;
        const uint32_t slide = static_cast<uint32_t>(std::abs(static_cast<int32_t>(read8s(o + po::slide_push))));
        // Each model has 16 entries, one for each strength of slide whatever its direction: model
        // 2 with a slide of -5 reads entry 37. The mask keeps the index within 256 entries.
        animation = table_read16(table, 2 * ((model() * 16 + slide) & 0xFF));
    } else if (read16s(o + po::last_force) > 0 && read8(player_car + pc::wheels_slipping) != 0) {
        animation = table_read16(player_car_wheelspin_animations_data, 2 * model());
    } else {
        player_car_steer_frame(model());
        return;
    }
    const uint32_t step = player_car_view_height();
    write8(o + po::pitch_step, step);
    animation = (animation + step) & 0xFFFF;
    // Started only when the number changes. Doing it in every frame would hold the animation on
    // its first picture.
    if (animation != read16(o + po::animation))
        choose_animation(animation);
    animation_advance();
}

void player_car_move()
{
    drive_and_place_view(false);
    // Cleared between the drive and the publishing, so a crashing car is published without wheel
    // effects. When end_crash has run earlier in the frame the state is the race again, and the
    // effects stay.
    if (read8(current_object + po::state) == po::state_crash)
        write8(player_car + pc::wheel_effects, 0);
    view_publish_and_road();
    player_car_animate();
}

void player_car_clear_hit()
{
    // Stops before the lateral push, so the rest of the crash block stays as it is. The goal calls
    // clear_crash_state as well, to clear all of it.
    for (uint32_t at = po::crash_speed_change; at < po::crash_lateral_push; at++)
        write8(current_object + at, 0);
    clear_flag(po::hit);
    write8(player_car + pc::sliding, 0);
    write8(player_car + pc::wheels_slipping, 0);
}

void player_car_steer_to_stop()
{
    uint8_t *o = current_object;
    write8(o + po::gas, goal_gas);
    write16(player_car + pc::speed, speed_toward(read16(player_car + pc::speed), read16(o + po::stop_speed)));
    const int32_t d = read16s(player_car + pc::lateral) - read16s(o + po::stop_lateral);
    const uint32_t g = read8(o + po::stop_steering);
    uint32_t steering = centre;
    // Within 8 units of the stopping line, either way, the wheel is centred. Beyond that it jumps
    // to at least 144, or at most 111 on the other side, then turns one unit a frame up to 207 or
    // down to 16. From 128 with the car too far over it gives 144, 145 and so on. A wheel still
    // well over to the opposite side goes straight to the far end.
    if (d > 8)
        steering = std::max(g >= 127 && g <= 205 ? g + 1 : 207u, 144u);
    else if (d <= -9)
        steering = std::min(g >= 18 && g <= 128 ? g - 1 : 16u, 111u);
    write8(o + po::stop_steering, steering);
    write8(o + po::steering, steering);
}

void player_car_crash_step()
{
    uint8_t *o = current_object;
    // Reaching the goal cuts a crash short: the state returns to the race here, and race_state
    // finds the goal in the next frame.
    if (read8(player_car + pc::goal_reached) != 0) {
        end_crash();
    } else {
        write8(steering_reaction(), crash_steering_reaction);
        const uint8_t delay = read8(player_car + pc::crash_sound_delay);
        if (delay != 0) {
            write8(player_car + pc::crash_sound_delay, delay - 1u);
            if (delay == 1 && read8(player_car + pc::crash_sound) != 0)
                request_sound(read8(player_car + pc::crash_sound));
        }
        // The crash lasts as long as its animation: a frame duration of 0 marks the end.
        if (read8(o + po::frame_duration) != 0) {
            write8(o + po::gas, 0);
            write8(o + po::steering, centre);
            // The push and the speed change shrink each frame by a factor in 256ths: a push of 200
            // with a decay of 240 becomes 187.
            write16(o + po::crash_lateral_push,
                    static_cast<uint32_t>(div32(mul32(read16s(o + po::crash_lateral_push), read16s(player_car + pc::crash_push_decay)), 256)));
            write32(o + po::crash_speed_change,
                    static_cast<uint32_t>(div32(mul32(read16s(player_car + pc::crash_speed_loss_decay), read32s(o + po::crash_speed_change)), 256)));
            const int32_t vertical = read16s(o + po::crash_vertical_speed);
            const int32_t height = read32s(o + po::crash_height);
            int32_t v = vertical - read16s(player_car + pc::crash_fall);
            int32_t h = add32(height, v);
            // A change of sign in the height means the car has come through the road. Falling from
            // height 10 at -20 with a fall of 5 gives -15, so it lands. With a bounce of 128 the
            // rebound is -2560 / -256 = 10, from height 0. A car lying on the road with no speed
            // lands again each frame and stays at 0.
            if ((h < 0) != (height < 0)) {
                // it lands, and bounces when it came down hard enough
                const int32_t b = mul32(vertical, read16s(player_car + pc::crash_bounce));
                v = 0;
                // Products from -255 to 255 would give a rebound of 0, so the sound is asked for
                // only when the car really leaves the road again.
                if (b < -255 || b >= 256) {
                    request_sound(landing_sound);
                    v = div32(b, -256);
                }
                h = 0;
            }
            write16(o + po::crash_vertical_speed, static_cast<uint32_t>(v));
            write32(o + po::crash_height, static_cast<uint32_t>(h));
        } else {
            end_crash();
        }
    }
    // Runs in the frame that ends the crash too, so the car is driven in every frame and never
    // pauses between crash and race.
    take_race_time();
    player_car_move();
}

void player_car_update()
{
    uint8_t *o = current_object;
    // Has to come before the state step, since a crash step writes its own value there.
    write8(steering_reaction(), 0);
    player_car_check_place();
    player_car_read_controls();
    player_car_build_hit_boxes();
    switch (read8(o + po::state)) {
    case po::state_start:
        start_state();
        break;
    case po::state_countdown:
        countdown_state();
        break;
    case po::state_race:
        race_state();
        break;
    case po::state_time_up:
        time_up_state();
        break;
    case po::state_goal:
        goal_state();
        break;
    case po::state_crash:
        player_car_crash_step();
        break;
    }
}
