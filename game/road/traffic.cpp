// The traffic spawner, its view zones, and the traffic cars, convoys, stopping cars and
// teams of figures.
#include "game/road/traffic.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/race/road_layout.h"
#include "game/race/screen_fields.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace ol = object_layout;
namespace trt = traffic_layout;
namespace tsp = traffic_spawner_layout;
namespace hs = traffic_hit_sound_layout;
namespace ts = traffic_screen;
namespace le = traffic_list_entry_layout;
namespace tde = traffic_definition_layout;
namespace vd = vehicle_description_layout;
namespace gd = traffic_group_layout;
namespace lr = link_record_layout;
namespace pc = player_car_layout;
namespace sf = screen_fields;
namespace seg = road_segment_layout;

// Function numbers as they are written into an object's handler field, not addresses.
constexpr uint32_t function_follower = 135;
constexpr uint32_t function_pulled_vehicle = 136;
constexpr uint32_t function_car = 134;
constexpr uint32_t function_figure = 139;
constexpr uint32_t function_hit_sound = 140;

enum : uint8_t { spawner_set_up = 0, spawner_running = 1 };
enum : uint8_t { traffic_set_up = 0, traffic_running = 1 };

// Has to stay a power of two and agree with the shifts by 7: the steps below take the remainder
// with a mask of segment_units - 1.
constexpr uint32_t segment_units = 128;        // a fraction of 128 is one segment
constexpr uint32_t figure_run_limit = 32640;   // kept: a figure's move runs only below this
constexpr int16_t goal_margin = 8;             // after the goal traffic this near the view ends
constexpr uint8_t car_draw_mode = 11;
constexpr uint8_t figure_draw_mode = 5;
constexpr uint8_t tall_figure_draw_mode = 4;
constexpr uint8_t car_zoom_shift = 0xFF;
constexpr uint16_t tall_figure_animation = 357;
constexpr int16_t tall_figure_height = -704;
constexpr uint16_t small_figure_animations[] = {389, 600};
constexpr int32_t first_column = 4;
constexpr int32_t last_column = 27;
constexpr int32_t column_centre = 16;
constexpr int32_t frame_rows = 32;             // frames a row of the picture set
constexpr int32_t last_row = 3;
constexpr uint8_t no_side = 0;
constexpr uint8_t player_ahead = 0xFF;
constexpr uint8_t flag_set = 0xFF;
constexpr uint8_t revived = ol::alive;

int16_t spawn_distance() { return read16s(screen + ts::spawn_distance); }

// The count goes up when a traffic object starts or a follower is revived, and down in
// end_traffic. spawn stops starting traffic when it reaches most_live, so an unpaired change would
// shift that limit.
void count_live_car() { write8(screen + ts::live_count, read8(screen + ts::live_count) + 1u); }
void count_down() { write8(screen + ts::live_count, read8(screen + ts::live_count) - 1u); }

// Call it once for an object's life and return straight after. Clearing the flags is also the sign
// follow looks for, both on the object followed and on the member itself.
void end_traffic(uint8_t *o)
{
    count_down();
    write8(o + ol::flags, 0);
}

// A start that found no free slot gets the spare, which never runs and so never ends: it is
// not counted (the game counted it, and the count never came down again).
uint8_t *start_traffic_object()
{
    uint8_t *t = start_object();
    // The spare is still returned, so callers fill it in like any other slot.
    if (t != object_area() + object_area_layout::spare_slot)
        count_live_car();
    return t;
}

uint32_t stage_list_address(uint32_t stage) { return table_read32(stage_road_object_lists_data, 4 * stage); }

// The stage's list from the base; traffic comes into range as the leader nears its place.
void spawn(uint8_t *o)
{
    // The walk stops at the first entry still out of range and takes it up again next step, so
    // entries must be in order of position. With base 1000, position 200 and distance 40, the
    // entry starts once the leader reaches 1160. A negative place also stops the walk.
    const int32_t leader = read16s(race_copy_at(race_state_layout::leader_race_copy) + lr::view_segment);
    const int32_t distance = spawn_distance();
    const uint16_t base = read16(o + tsp::base);
    uint32_t e = read32(o + tsp::next_entry);
    for (;; e += le::size) {
        const int16_t place = sign_extend16(base + uint32_t{data_read16(e + le::position)});
        if (place < 0 || leader < place - distance)
            break;
        // An entry passed over here is gone for good: the walk moves on, and it is not tried again
        // when the count falls.
        if (read16(o + tsp::level) < data_read16(e + le::minimum_level) ||
            read8(screen + ts::live_count) >= ts::most_live)
            continue;
        uint8_t *t = start_traffic_object();
        write16(t + trt::position, static_cast<uint16_t>(place));
        write32(t + ol::handler, function_number(data_read32(e + le::handler)));
        write16(t + trt::segments_to_stop, data_read16(e + le::value));
        // For a convoy or team leader this is the group's list, which start_group later replaces
        // with the leader's own definition.
        write32(t + trt::definition, data_read32(e + le::parameter));
    }
    write32(o + tsp::next_entry, e);
}

// The zones of the road some car of the race group sees, from the leader back: cars within
// 2 x spawn distance + 1 of each other share one.
void build_view_zones()
{
    // The table is a count, then a top and a bottom for each zone. The seats must come in order
    // from the leader back. With distance 40 and cars at 500, 450 and 300, the first opens a zone
    // with top 540; the second shares it and lowers its bottom to 410; the third opens one from
    // 340 down to 260.
    const uint8_t *group = work_ram(read32(screen + ts::group_count));
    const uint32_t seats = std::min<uint32_t>(read8(group), ts::most_zones);
    const uint32_t distance = static_cast<uint16_t>(spawn_distance());
    uint8_t *w = screen + ts::view_zones;
    uint32_t zones = 0;
    uint16_t below = 0xFFFF;
    for (uint32_t i = 0; i < seats; ++i) {
        const uint32_t seat = read8(group + 1 + i);
        const uint32_t c = read16(work_ram(seat_link_records + lr::size * seat + lr::view_segment));
        if (static_cast<uint16_t>(c + distance + 1) < below) {
            // Closes the zone before with its bottom. For the first zone this lands in the count's
            // place, which the last write of the function fills.
            write16(w, below);
            write16(w + 2, c + distance);
            w += 4;
            ++zones;
        }
        below = static_cast<uint16_t>(c - distance);
    }
    write16(w, below);
    write16(screen + ts::view_zones, zones);
}

// The goal rule: after the goal, traffic less than 8 segments ahead of the view ends.
bool ended_at_goal(uint8_t *o)
{
    // With the view at 1000, traffic at 1007 or behind ends and traffic at 1008 stays. After a
    // true result the object has already been ended and counted down, so the caller must do
    // nothing more with it.
    if (read8(player_car + pc::goal_reached) == 0 ||
        sign_extend16(read16(o + trt::position) - uint32_t{goal_margin}) >= sign_extend16(own_view_segment()))
        return false;
    end_traffic(o);
    return true;
}

// Once a stopping vehicle has driven its segments it slows by one each segment, to a stop.
void stop_rule(uint8_t *o)
{
    // From 3, the count goes 2, 1, 0 and sets the flag on the third segment; the slowing begins on
    // the fourth. A count that starts at 0 wraps to 65535 and so puts the stop 65536 segments off.
    if (read8(o + trt::stopping) == 0) {
        const uint16_t left = read16(o + trt::segments_to_stop) - 1u;
        write16(o + trt::segments_to_stop, left);
        if (left == 0)
            write8(o + trt::stopping, flag_set);
        return;
    }
    const uint16_t speed = read16(o + trt::speed);
    write16(o + trt::speed, speed < 2 ? 0 : speed - 1u);
}

void advance(uint8_t *o, uint32_t segments)
{
    write16(o + trt::position, read16(o + trt::position) + segments);
}

// The window belongs to this screen's own view and takes in nothing behind it. Traffic outside it
// can still be inside a view zone, where it keeps moving without being drawn or hit.
bool in_car_window(int16_t position)
{
    const int16_t view = sign_extend16(own_view_segment());
    return view <= position && position < sign_extend16(view + uint32_t(spawn_distance()));
}

const uint8_t *ring_segment(uint32_t ring_position)
{
    // The position is a byte offset, and the mask wraps it, so a caller need not bring it into the
    // ring first.
    return screen + road_ring_layout::screen_offset + (ring_position & road_ring_layout::mask);
}

// The picture set is 4 rows of 32 frames: the column from the turn of the road between the
// camera and the car and from where the car stood on the screen, the row from the pitch.
uint8_t car_frame(uint8_t *o, int16_t position)
{
    const uint8_t *camera = ring_segment(read16(player_car + pc::car_ring_position));
    const uint8_t *own = ring_segment((uint32_t(position) & (road_ring_layout::count - 1)) * seg::size);
    // Multiplying by 16 drops all but the low 12 bits of the difference and puts their sign in bit
    // 15, so angles wrap cleanly: camera 0x010 and car 0xFF0 differ by 32, which gives 512 >> 6 =
    // 8.
    const int32_t turn = sign_extend16((read16(camera + seg::yaw) - uint32_t{read16(own + seg::yaw)}) * 16u) >> 6;
    uint32_t sum = (uint32_t(turn) & 0xFFFF) + (uint32_t(read16s(o + ol::screen_x) >> 2) & 0xFFFF);
    // With a turn of 8 and a screen x of -16, the sum is 8 + 0xFFFC = 0x10004. Adding the carry
    // makes it 5, and the column 21; dropping it would pick column 20.
    sum = (sum & 0xFFFF) + (sum >> 16);  // kept: the carry goes in again
    const int32_t column = std::clamp<int32_t>(static_cast<int8_t>(sum + column_centre), first_column, last_column);
    const uint32_t pitch = read16(player_car + pc::camera_pitch) & 0xFFF;
    // Sign-extends the 12-bit pitch: 0xFFF becomes -1 and 0x800 becomes -2048.
    const int32_t camera_pitch = static_cast<int32_t>(pitch ^ 0x800) - 0x800;
    const int16_t v = sign_extend16(uint32_t(camera_pitch) * 4u +
                          (read16(camera + seg::pitch) - uint32_t{read16(own + seg::pitch)}) * 16u);
    // Divides by 1024 and rounds by adding bit 9: 1500 gives row 1, 1536 gives row 2. Negative
    // rows use row 0 and rows past 3 use row 3, so row 2 with column 21 is frame 85.
    const int32_t row = (v >> 10) + ((v >> 9) & 1);
    return static_cast<uint8_t>(row < 0 ? column : std::min(row, last_row) * frame_rows + column);
}

// Step 0 means no shake. Step n adds the table's entry n - 1 and moves on, and the last step goes
// back to 0, so the table must hold shake_steps entries.
uint8_t shaken(uint8_t *o, uint8_t frame)
{
    const uint8_t step = read8(o + trt::shake_step);
    if (step == 0)
        return frame;
    write8(o + trt::shake_step, step >= trt::shake_steps ? 0 : step + 1u);
    return static_cast<uint8_t>(frame + table_read8(traffic_shake_frame_offsets_data, (step - 1u)));
}

// side remembers who was ahead, so the sound is requested once for each change of order, whichever
// of the two does the passing. Level positions change nothing, which keeps two cars side by side
// from repeating it.
void passing_sound(uint8_t *o, int16_t position)
{
    const int16_t player = read16s(own_race_copy() + lr::car_segment);
    const uint8_t side = read8(o + trt::side);
    if ((side == no_side && position < player) || (side != no_side && player < position)) {
        write8(o + trt::side, side == no_side ? player_ahead : no_side);
        request_sound(read8(o + trt::passing_sound));
    }
}

// The set-up every traffic object shares: from its definition and vehicle description.
void set_up_from_definition(uint8_t *o)
{
    // The definition field must already point at a single vehicle's definition; for a group
    // leader, start_group sees to that before the set-up runs.
    const uint32_t definition = read32(o + trt::definition);
    const uint32_t vehicle = data_read32(definition + tde::vehicle);
    write16(o + ol::palette, data_read16(vehicle + vd::palette));
    write8(o + trt::passing_sound, data_read8(vehicle + vd::passing_sound));
    write8(o + trt::hit_sound, data_read8(vehicle + vd::hit_sound));
    write16(o + trt::weight, data_read16(vehicle + vd::weight));
    // Keeps the address of the extents, not their values; the figure's update reads them through
    // it.
    write32(o + trt::extents, vehicle + vd::extents);
    write8(o + trt::lateral_scale, data_read8(definition + tde::lateral_scale));
    write32(o + trt::lateral, static_cast<uint32_t>(int32_t{sign_extend16(data_read16(definition + tde::lateral))}));
    write16(o + trt::speed, data_read16(definition + tde::speed));
    write8(o + trt::side, no_side);
}

uint16_t vehicle_animation(const uint8_t *o)
{
    return data_read16(data_read32(read32(o + trt::definition) + tde::vehicle) + vd::animation);
}

void car_step(uint8_t *o)
{
    if (ended_at_goal(o))
        return;
    // A fraction of 100 and a speed of 300 make 400: (272 >> 7) + 1 = 3 segments, with 16 left
    // over. The remainder is stored by traffic_car_draw.
    uint32_t n = read16(o + trt::fraction) + uint32_t{read16(o + trt::speed)};
    if (n >= segment_units) {
        advance(o, ((n - segment_units) >> 7) + 1);
        n &= segment_units - 1;
    }
    traffic_car_draw(n);
}

void stopping_car_step(uint8_t *o)
{
    if (ended_at_goal(o))
        return;
    uint32_t n = read16(o + trt::fraction) + uint32_t{read16(o + trt::speed)};
    if (n >= segment_units) {
        advance(o, 1);
        // Runs once a step, however many segments the car crosses in it. The speed it lowers
        // counts from the next step, since n already holds this step's.
        stop_rule(o);
        n -= segment_units;
        advance(o, n >> 7);
        n &= segment_units - 1;
    }
    traffic_car_draw(n);
}

void car_update(void (*step)(uint8_t *))
{
    uint8_t *o = current_object;
    // The first step does the set-up alone; moving and drawing begin with the next.
    if (read8(o + trt::state) == traffic_set_up) {
        traffic_car_start();
        return;
    }
    step(o);
}

// A member keeps coming back, counted again, as long as the object it follows lives.
void follow(void (*update)())
{
    // Each member follows the one before it, so the end of a leader passes down the line link by
    // link.
    uint8_t *o = current_object;
    if (read8(work_ram(read32(o + trt::followed)) + ol::flags) == 0) {
        end_traffic(o);
        return;
    }
    update();
    // The update ends a member that is out of view, as one far behind its leader may be at first.
    // Setting the flags again and counting it again undoes both halves of end_traffic, while the
    // position it moved to is kept.
    if (!(read8(o + ol::flags) & ol::alive)) {
        write8(o + ol::flags, revived);
        count_live_car();
    }
}

// Members start behind the leader, each behind the one before; then the leader takes its own
// definition and runs as a car or a figure.
void start_group(uint32_t member_function, uint32_t leader_function, void (*leader_update)())
{
    // The list holds the spacing, the addresses of the member definitions, a zero, and then the
    // leader's own definition in place. With the leader at 1000 and a spacing of 3, members start
    // at 997, 994 and so on.
    uint8_t *o = current_object;
    uint32_t at = read32(o + trt::definition);
    const uint32_t spacing = data_read32(at + gd::spacing);
    at += gd::members;
    uint8_t *previous = o;
    for (uint32_t member; (member = data_read32(at)) != 0; at += 4) {
        uint8_t *m = start_traffic_object();
        write16(m + trt::position, read16(previous + trt::position) - spacing);
        // Copied down the line, so a pulled vehicle drives as many segments before slowing as its
        // leader was given.
        write16(m + trt::segments_to_stop, read16(previous + trt::segments_to_stop));
        write32(m + trt::definition, member);
        write32(m + trt::followed, work_ram_address(previous));
        write32(m + ol::handler, member_function);
        previous = m;
    }
    // The leader's definition starts right after the zero. This and the new handler must be in
    // place before leader_update, which sets the leader up from them in this same step.
    write32(o + trt::definition, at + 4);
    write32(o + ol::handler, leader_function);
    leader_update();
}

}  // namespace

void traffic_spawner_update()
{
    uint8_t *o = current_object;
    if (read8(o + tsp::state) == spawner_set_up) {
        const uint32_t stage = read8(screen + sf::road_number);
        const uint32_t group = read32(screen + race_state_layout::group_copy);
        write16(o + tsp::base, 0);
        write8(o + tsp::stage, stage);
        write32(o + tsp::next_entry, stage_list_address(stage));
        const uint32_t difficulty = setting_byte(settings_layout::difficulty);
        // A smaller group gets a higher level and so passes more entries' minimum: difficulty 2
        // gives level 9 with one car and 6 with four.
        write16(o + tsp::level, (difficulty - read8(work_ram(group) + lr::group_count) + 8) & 0xFF);
        write16(screen + ts::spawn_distance, read16(screen + sf::view_distance) >> 7);
        // Stores the address of the group's count byte, not the count, so build_view_zones reads
        // the group as it stands in each step.
        write32(screen + ts::group_count, group + lr::group_count);
        write8(screen + ts::live_count, 0);
        write8(o + tsp::state, spawner_running);
        return;
    }
    // The leader's stage and base, except in attract and demo, which keep their first list.
    if (!(read8(screen + sf::flags_91) & sf::attract_or_demo) &&
        read8(screen + race_state_layout::leader_stage) != read8(o + tsp::stage)) {
        const uint32_t stage = read8(screen + race_state_layout::leader_stage);
        // The new list's positions count from where the leader is now. Entries of the old list
        // that were not reached are dropped with it.
        write16(o + tsp::base, read16(screen + race_state_layout::leader_view_segment));
        write8(o + tsp::stage, stage);
        write32(o + tsp::next_entry, stage_list_address(stage));
    }
    spawn(o);
    build_view_zones();
}

uint32_t traffic_out_of_view(int32_t position)
{
    const uint8_t *z = screen + ts::view_zones;
    const uint32_t zones = std::min<uint32_t>(read16(z), ts::most_zones);
    const int16_t x = sign_extend16(static_cast<uint32_t>(position));
    // Zones run from far to near, and one holds bottom < x <= top. With zones 540 to 410 and 340
    // to 260, 300 is in the second; 375 falls between them and is out, as it lies above the second
    // top. With no zones everything is out.
    for (uint32_t i = 0; i < zones; ++i) {
        if (read16s(z + 2 + 4 * i) < x)
            return 1;
        if (read16s(z + 4 + 4 * i) < x)
            return 0;
    }
    return 1;
}

void traffic_car_start()
{
    uint8_t *o = current_object;
    write8(o + ol::draw_mode, car_draw_mode);
    set_up_from_definition(o);
    write8(o + ol::zoom_shift, car_zoom_shift);
    write8(o + trt::state, traffic_running);
    animation_start(vehicle_animation(o));
}

void traffic_car_draw(uint32_t fraction)
{
    uint8_t *o = current_object;
    // Stored before the tests below, so a car that is not drawn keeps its part of a segment.
    write16(o + trt::fraction, fraction);
    const int16_t position = read16s(o + trt::position);
    if (traffic_out_of_view(position)) {
        end_traffic(o);
        return;
    }
    passing_sound(o, position);
    if (!in_car_window(position))
        return;
    write8(o + ol::frame, shaken(o, car_frame(o, position)));
    if (traffic_hit_check()) {
        traffic_start_hit_sound();
        // The frame for this step is already chosen, so the shake shows from the next drawn step;
        // another hit during it starts it over.
        write8(o + trt::shake_step, 1);
    }
    draw_object();
}

void traffic_start_hit_sound()
{
    const uint8_t code = read8(current_object + trt::hit_sound);
    if (code == 0)
        return;
    // Started with start_object and freed by clearing its flags, so the sound object stays out of
    // the live traffic count at both ends.
    uint8_t *s = start_object();
    write32(s + ol::handler, function_hit_sound);
    write8(s + hs::countdown, hs::steps);
    write8(s + hs::code, code);
}

// It first runs in the step of the hit: the code goes out 15 steps after it.
void traffic_hit_sound_wait()
{
    uint8_t *o = current_object;
    const uint8_t left = read8(o + hs::countdown);
    if (left != 0) {
        write8(o + hs::countdown, left - 1u);
        return;
    }
    write8(o + ol::flags, 0);
    request_sound(read8(o + hs::code));
}

void traffic_car_update() { car_update(car_step); }
void traffic_stopping_car_update() { car_update(stopping_car_step); }
// A convoy member drives as a plain car, without the stop rule; a pulled vehicle uses the stopping
// step, to slow as the figure ahead of it does.
void traffic_follower_update() { follow(traffic_car_update); }
void pulled_vehicle_update() { follow(traffic_stopping_car_update); }

void traffic_car_start_convoy() { start_group(function_follower, function_car, traffic_car_update); }
void traffic_figure_start_team() { start_group(function_pulled_vehicle, function_figure, traffic_figure_update); }

void traffic_figure_update()
{
    uint8_t *o = current_object;
    if (read8(o + trt::state) == traffic_set_up) {
        set_up_from_definition(o);
        const uint16_t animation = vehicle_animation(o);
        if (animation == tall_figure_animation) {
            write8(o + ol::zoom_shift, 2);
            write8(o + ol::draw_mode, tall_figure_draw_mode);
            write16(o + trt::height, static_cast<uint16_t>(tall_figure_height));
        } else {
            const bool small = std::find(std::begin(small_figure_animations), std::end(small_figure_animations),
                                         animation) != std::end(small_figure_animations);
            write8(o + ol::zoom_shift, small ? 0 : 1);
            write8(o + ol::draw_mode, figure_draw_mode);
        }
        write8(o + trt::state, traffic_running);
        animation_start(animation);
        return;
    }
    if (ended_at_goal(o))
        return;
    uint32_t n = read16(o + trt::fraction) + uint32_t{read16(o + trt::speed)};
    // Unlike the stopping car, a figure goes through the stop rule for every segment it crosses in
    // a step.
    while (n >= segment_units && n < figure_run_limit) {
        stop_rule(o);
        advance(o, 1);
        n -= segment_units;
    }
    write16(o + trt::fraction, n);
    const int16_t position = read16s(o + trt::position);
    if (traffic_out_of_view(position)) {
        end_traffic(o);
        return;
    }
    if (!in_car_window(position))
        return;
    const uint32_t extents = read32(o + trt::extents);
    // Extents whose first two halfwords are both zero mark a figure that cannot be hit. A hit
    // figure makes its sound but does not shake.
    if ((data_read16(extents) != 0 || data_read16(extents + 2) != 0) && traffic_hit_check())
        traffic_start_hit_sound();
    draw_object();
    // Advancing after the draw lets the animation's starting frame be shown first. Out of the
    // window the function returns earlier, so the animation waits.
    animation_advance();
}
