// The moving scenery handlers (116-131). Their screen x is known only once they are drawn: the
// bound tests of 116-119 take the x drawn in the same step, the turning tests of the sleigh and
// the parade figures the x of the previous step's drawing. The waits take the camera segment
// from the own race copy, the moves from the player car, which copies it every step.
#include "game/road/moving_scenery.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/hit_checks.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/road/road_rows.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace msc = moving_scenery_layout;

constexpr uint8_t on_screen_mode = 9;     // the flagmen's and the balloon's draw mode
constexpr uint8_t panel_mode = 10;
constexpr uint16_t panel_layer = 413;
constexpr int16_t panel_x = 160, panel_low = 280, panel_high = 220;
constexpr uint16_t panel_palette = 103, panel_animation = 57;
constexpr uint16_t low_figure = 0x3A0, lower_figure = 0x3A2, crossing_figure = 0x165;
constexpr uint8_t flip_x = 0x40;
constexpr uint32_t row_sound_period = 60;
constexpr uint32_t sleigh_first_sound = 10, sleigh_sound_period = 15;

uint8_t state() { return read8(current_object + msc::state); }
void set_state(uint8_t s) { write8(current_object + msc::state, s); }
// Ends the current object, clearing its flags and the byte after them.
void clear_flag_halfword() { write16(current_object + ol::flags, 0); }
// Unlike clear_flag_halfword, this leaves the byte after the flags as it was.
void end_flags_only() { write8(current_object + ol::flags, 0); }

int16_t position() { return read16s(current_object + ol::road_segment); }
int16_t view_segment() { return static_cast<int16_t>(own_view_segment()); }
// The waits: the camera has not passed the segment in the field yet.
bool camera_short_of(uint32_t field) { return view_segment() <= read16s(current_object + field); }
int16_t window_segment() { return read16s(player_car + pc::view_segment_number); }
int16_t car_segment() { return read16s(player_car + pc::car_segment_number); }
uint32_t start_count() { return read16(player_car_object() + player_car_object_layout::start_count); }
// The stored distance has seven more bits than a segment number: 5120 gives 40 segments.
uint32_t view_of_screen() { return read16(screen + sl::view_distance) >> 7; }

void add16(uint32_t field, int32_t v)
{
    write16(current_object + field, static_cast<uint32_t>(read16s(current_object + field) + v));
}
// A countdown of the field; true in the step it was 1.
bool count_down(uint32_t field) { return screen_object::count_down(current_object + field) == 0; }

// The definition's fields into the object.
struct definition {
    // Both members are taken on construction, so a definition serves one object within one step.
    const uint32_t d = read32(current_object + msc::parameter);
    uint8_t *o = current_object;
    uint32_t animation(uint32_t at) const
    {
        const uint32_t n = data_read16(d + at);
        animation_start(n);
        return n;
    }
    void halfword(uint32_t at, uint32_t field) const { write16(o + field, data_read16(d + at)); }
    void byte(uint32_t at, uint32_t field) const { write8(o + field, data_read8(d + at)); }
    // Added to the bits already set, so the flags the object has are kept.
    void flags(uint32_t at) const { write8(o + ol::flags, read8(o + ol::flags) | data_read8(d + at)); }
};

// The set-up common to most: the object comes into view when the camera passes +0x56.
void note_view()
{
    uint8_t *o = current_object;
    const uint32_t view = view_of_screen();
    write16(o + msc::view, view);
    // At road segment 500 with a view of 40 the field is 460. camera_short_of still holds at 460,
    // so the object comes into view at camera segment 461.
    write16(o + msc::comes_into_view, read16(o + ol::road_segment) - view);
}

// The difference is cut to a signed halfword, like the positions it is compared with. An object at
// 540 with a view of 40 is beyond it while the window's segment is 500 or less.
bool beyond_view() { return sign_extend16(read16(current_object + ol::road_segment) - read16(current_object + msc::view)) >= window_segment(); }

int32_t drawn_x() { return read16s(current_object + ol::screen_x); }
bool sideways_out()
{
    const int32_t x = drawn_x();
    return x < moving_scenery_left - screen_more_left || x > moving_scenery_right + screen_more_right;
}
void advance_draw_and_bound()
{
    animation_advance();
    // The draw comes before the bound test because it sets the screen x the test reads. An object
    // that has gone out is therefore still drawn in its last step.
    draw_object();
    if (sideways_out())
        clear_flag_halfword();
}

// The head that layouts 2 and 3 share with the start gate's: the figure and where it stands.
void take_placement(const definition &d)
{
    // Takes the first twelve bytes of the definition, which is why take_mover's own fields begin
    // at 0x0C.
    d.animation(0);
    d.halfword(2, ol::palette);
    d.flags(4);
    d.byte(5, ol::draw_mode);
    d.byte(6, ol::zoom_shift);
    d.byte(7, ol::edge_factor);
    d.halfword(8, ol::lateral);
    d.halfword(0x0A, ol::height);
}

// Layouts 2 and 3 (118, 119).
void take_mover(bool swoops)
{
    const definition d;
    take_placement(d);
    // Sixteen segments are added to the distance given: 100 at road segment 1000 puts
    // starts_moving at 884, and the wait is over at camera segment 885.
    write16(d.o + msc::start_distance, data_read16(d.d + 0x0C) + 16u);
    d.halfword(0x0E, msc::lateral_step);
    d.halfword(0x10, msc::height_step);
    d.halfword(0x12, msc::road_step);
    if (swoops) {
        d.byte(0x14, msc::swoop_steps);
        // A halfword at an odd offset: the layout is packed, with the one-byte step count just
        // before it.
        d.halfword(0x15, msc::swoop_height_step);
    }
    note_view();
    write16(d.o + msc::starts_moving, read16(d.o + ol::road_segment) - read16(d.o + msc::start_distance));
    set_state(1);
}

// 118's move: passed, or beyond the view, ends it.
void move_by_steps()
{
    // Tested before the move, so an object the camera has reached ends without another draw.
    if (window_segment() >= position()) {
        clear_flag_halfword();
        return;
    }
    add16(ol::lateral, read16s(current_object + msc::lateral_step));
    add16(ol::height, read16s(current_object + msc::height_step));
    add16(ol::road_segment, read16s(current_object + msc::road_step));
    // Tested after the move, as the road step may have carried the object out of the view
    // distance.
    if (beyond_view()) {
        clear_flag_halfword();
        return;
    }
    advance_draw_and_bound();
}

// Both crossers share the states: set up, wait unseen, stand until the car is near, then cross.
// Only the pace along the road in state 3 differs.
void crosser(bool kangaroo)
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0: {
        const definition d;
        // This layout has no height field, so the one figure that needs its own height gets it
        // here.
        if (d.animation(0) == crossing_figure)
            write32(o + ol::height, static_cast<uint32_t>(-256));
        d.halfword(2, msc::second_animation);
        d.halfword(4, ol::palette);
        d.flags(6);
        d.byte(7, ol::edge_factor);
        d.halfword(8, ol::lateral);
        d.halfword(0x0A, msc::trigger_distance);
        d.halfword(0x0C, msc::crossing_step);
        d.byte(0x0E, ol::draw_mode);
        d.byte(0x0F, ol::zoom_shift);
        note_view();
        write16(o + msc::starts_moving, read16(o + ol::road_segment) - read16(o + msc::trigger_distance));
        set_state(1);
        return;
    }
    case 1:
        if (camera_short_of(msc::comes_into_view))
            return;
        set_state(2);
        [[fallthrough]];
    case 2:
        // The start is measured from the car and not the camera: at segment 800 with a trigger
        // distance of 60, the figure stands until the car reaches 740.
        if (car_segment() < read16s(o + msc::starts_moving)) {
            draw_object();   // standing
            return;
        }
        set_state(3);
        animation_start(read16(o + msc::second_animation));
        [[fallthrough]];
    case 3: {
        if (window_segment() >= position()) {
            clear_flag_halfword();
            return;
        }
        add16(ol::lateral, read16s(o + msc::crossing_step));
        bool moved = true;
        if (!kangaroo) {
            add16(ol::road_segment, 1);
        } else {
            // its pace follows the player car's speed
            const uint32_t f = read16(o + ol::fraction) + (read16(player_car + pc::speed) >> 9);
            // A segment is 128 parts here. The speed is a halfword, so at most 127 parts are
            // added; from a fraction below 128 the sum stays below 256, so one segment a step is
            // enough and the remainder is below 128 again. A speed of 0x8000 adds 64, a segment
            // every second step.
            moved = f >= 128;
            write16(o + ol::fraction, moved ? f - 128 : f);
            if (moved)
                add16(ol::road_segment, 1);
        }
        if (moved && beyond_view()) {
            clear_flag_halfword();
            return;
        }
        advance_draw_and_bound();
        return;
    }
    default: return;
    }
}

// The flagmen's and the balloon's layouts 5 and 6.
void take_figure(bool second_animation)
{
    const definition d;
    d.animation(0);
    // The second animation moves the later fields on by two: palette, edge factor, lateral and
    // height stand at 4, 6, 7 and 9 with it, and at 2, 4, 5 and 7 without.
    uint32_t at = 2;
    if (second_animation) {
        d.halfword(2, msc::second_animation);
        at = 4;
    }
    d.halfword(at, ol::palette);
    d.byte(at + 2, ol::edge_factor);
    d.halfword(at + 3, ol::lateral);
    d.halfword(at + 5, ol::height);
    write8(d.o + ol::draw_mode, on_screen_mode);
    write8(d.o + ol::zoom_shift, 1);
    set_state(1);
}

// The flagmen's wave, until the camera passes them.
void wave()
{
    if (position() > window_segment()) {
        animation_advance();
        draw_object();
    } else {
        clear_flag_halfword();
    }
}

void panel_blink_and_draw()
{
    uint8_t *o = current_object;
    const uint32_t b = read8(o + msc::blink) + 1u;
    write8(o + msc::blink, b);
    // Goes through four neighbouring palettes, four steps each: blink 4 to 7 gives base + 1, and
    // the round repeats after 16 steps. The mask makes a sum of 256 count as 0, like the stored
    // byte. The base has its own field because the palette is overwritten here.
    write16(o + ol::palette, read16(o + msc::base_palette) + ((b & 0xFF) >> 2 & 3));
    draw_object();
}

// Sinking: y + 2 a step, ending at its starting line.
void panel_sink()
{
    uint8_t *o = current_object;
    const int32_t y = read16s(o + ol::screen_y) + 2;
    write16(o + ol::screen_y, static_cast<uint32_t>(y));
    // At panel_low the panel ends without a draw; from 220 the sinking takes 30 steps.
    if (y >= panel_low)
        clear_flag_halfword();
    else
        panel_blink_and_draw();
}

bool race_over_for_panel()
{
    const uint8_t *group = work_ram(read32(screen + race_state_layout::group_copy));
    // The cast makes the segment comparison unsigned, so a car segment of 0x8000 or more counts as
    // far along the road and not as negative.
    return read16(group + link_record_layout::group_time_left) == 0 ||
           static_cast<uint16_t>(car_segment()) > panel_segment;
}

// Layout 8 (128, 130, 131).
void take_parade(bool lower)
{
    const definition d;
    // The left operand also starts the animation, so it has to stay first: with the flag tested
    // before it, a call with lower false would start no animation.
    if (d.animation(0) == lower_figure && lower)
        write16(d.o + ol::height, static_cast<uint32_t>(-384));
    d.halfword(2, ol::palette);
    d.flags(4);
    d.byte(5, ol::edge_factor);
    d.halfword(6, ol::lateral);
    d.halfword(8, msc::parade_step);
    d.byte(0x0A, ol::draw_mode);
    d.byte(0x0B, ol::zoom_shift);
    note_view();
    set_state(1);
}

// Going to and fro: state 2 one way, state 3 back, turning on the previous step's x; the flip
// bit says which way the figure faces.
struct to_and_fro {
    // The offset of the object field that holds the lateral step; state 2 adds that step and state
    // 3 takes it away. Each of the two tests gets the last drawn x and ends its own state.
    uint32_t step;
    bool (*leaves_2)(int32_t x);
    bool flipped_in_3;
    bool (*leaves_3)(int32_t x);
};
// The turning points move out with the extra columns, so a wider picture widens the path as well.
bool left_of_sleigh_turn(int32_t x) { return x < sleigh_turn_left - screen_more_left; }
bool right_of_sleigh_turn(int32_t x) { return x > sleigh_turn_right + screen_more_right; }
bool right_of_parade_turn(int32_t x) { return x > parade_turn_right + screen_more_right; }
bool left_of_parade_turn(int32_t x) { return x < parade_turn_left - screen_more_left; }
constexpr to_and_fro sleigh_way = {msc::lateral_step, left_of_sleigh_turn, true, right_of_sleigh_turn};
constexpr to_and_fro leftward_way = {msc::parade_step, left_of_sleigh_turn, true, right_of_sleigh_turn};
constexpr to_and_fro rightward_way = {msc::parade_step, right_of_parade_turn, false, left_of_parade_turn};

void set_flip(bool on)
{
    uint8_t *o = current_object;
    write8(o + ol::flags, on ? read8(o + ol::flags) | flip_x : read8(o + ol::flags) & ~flip_x);
}

void go_to_and_fro(const to_and_fro &w)
{
    uint8_t *o = current_object;
    const int32_t step = read16s(o + w.step);
    if (state() == 2) {
        add16(ol::lateral, step);
        animation_advance();
        // A turn runs on into the way back in the same step, so the step just added is taken off
        // again and the animation advances twice. With a step of -6, lateral goes from 100 to 94
        // and back to 100.
        if (!w.leaves_2(drawn_x()))
            return;
        set_state(3);
        set_flip(w.flipped_in_3);
    }
    add16(ol::lateral, -step);
    animation_advance();
    if (w.leaves_3(drawn_x())) {
        // At this end the turn only changes state and flip; the move the other way begins in the
        // next step.
        set_state(2);
        set_flip(!w.flipped_in_3);
    }
}

// Waits until the camera is within view of it; then moves in the same step. False while waiting.
bool parade_in_view()
{
    if (state() == 1) {
        if (camera_short_of(msc::comes_into_view))
            return false;
        set_state(2);
    }
    return state() == 2 || state() == 3;
}

void parade(bool lower, const to_and_fro &way, bool dragon)
{
    if (state() == 0) {
        take_parade(lower);
        return;
    }
    if (!parade_in_view())
        return;
    go_to_and_fro(way);
    // The dragon flag is tested first, so the other figures use up no random numbers. The dragon
    // sounds in a step whose low two random bits are 0, one value in four.
    if (dragon && (random_number() & 3) == 0)
        request_sound(dragon_sound);
    draw_object();
}

}  // namespace

void road_crosser_update() { crosser(false); }

void kangaroo_update() { crosser(true); }

void moving_scenery_update()
{
    switch (state()) {
    case 0: take_mover(false); return;
    case 1:
        // Nothing is drawn while waiting; the step that ends the wait already moves the object.
        if (camera_short_of(msc::starts_moving))
            return;
        set_state(2);
        [[fallthrough]];
    case 2: move_by_steps(); return;
    default: return;
    }
}

void swooping_helicopter_update()
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0: take_mover(true); return;
    case 1:
        if (camera_short_of(msc::starts_moving))
            return;
        set_state(2);
        write16(o + msc::count, read8(o + msc::swoop_steps));
        draw_object();   // in place
        return;
    case 2:
        add16(ol::height, read16s(o + msc::swoop_height_step));
        // During the swoop the height and the road position change but not the lateral place. When
        // the count runs out, move_by_steps follows at once, so that step takes both the swoop's
        // height step and the ordinary one.
        if (!count_down(msc::count)) {
            add16(ol::road_segment, read16s(o + msc::road_step));
            if (beyond_view()) {
                clear_flag_halfword();
                return;
            }
            advance_draw_and_bound();
            return;
        }
        set_state(3);
        move_by_steps();
        return;
    case 3: move_by_steps(); return;
    default: return;
    }
}

void start_gate_update()
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0: {
        const definition d;
        take_placement(d);
        road_row_take_repeats(read32(o + msc::parameter), scenery_row_fields);
        return;
    }
    case 1: {
        int32_t value = 0;
        uint32_t box = 0;
        road_row_crash_check(&value, &box);
        draw_object();
        return;
    }
    case 2: {
        // the lights change every 30 steps, a second of the screen's steps
        const uint32_t t = (start_count() + 29) & 0xFFFF;
        // The count is rounded up to whole thirties: 61 to 90 give entry 3, 1 to 30 give entry 1,
        // and 0 gives entry 0, after which the gate stops following the count.
        write16(o + ol::palette, table_read16(start_gate_light_palettes_data, 2 * (t / 30)));
        if (t <= 29)
            set_state(3);
        draw_object();
        return;
    }
    case 3: draw_object(); return;
    default: return;
    }
}

void start_flagman_update()
{
    switch (state()) {
    case 0: take_figure(true); return;
    case 1:
        if (start_count() != 0) {
            draw_object();
            return;
        }
        // The step that finds the count at 0 draws nothing; the wave is drawn from the next step
        // on.
        set_state(2);
        animation_start(read16(current_object + msc::second_animation));
        return;
    case 2: wave(); return;
    default: return;
    }
}

void flagman_update()
{
    switch (state()) {
    case 0:
        take_figure(true);
        // State 1 waits on the segment set here; take_figure does not work it out.
        note_view();
        return;
    case 1:
        if (camera_short_of(msc::comes_into_view))
            return;
        set_state(2);
        animation_start(read16(current_object + msc::second_animation));
        return;
    case 2: wave(); return;
    default: return;
    }
}

void start_balloon_update()
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0: take_figure(false); return;
    case 1:
        if (start_count() == 0)
            set_state(2);
        return;
    case 2:
        // Heights fall in number as the balloon rises, so a value at or below balloon_highest
        // means it has gone high enough to end.
        if (position() <= window_segment() || read16s(o + ol::height) <= balloon_highest) {
            end_flags_only();
            return;
        }
        animation_advance();
        write16(o + msc::count, read16(o + msc::count) + 1u);
        // The count grows by one a step and half of it comes off the height, so the rise gathers
        // speed: from a count of 0 the first five steps take off 0, 1, 1, 2 and 2.
        add16(ol::height, -static_cast<int32_t>(read16(o + msc::count) >> 1));
        add16(ol::lateral, 8);
        draw_object();
        return;
    default: return;
    }
}

void ambient_sound_update()
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0:
        // The parameter is a length in segments here, not the address of a definition.
        write16(o + msc::end_segment, static_cast<uint32_t>(car_segment()) + read32(o + msc::parameter));
        set_state(1);
        request_sound(ambient_sound);
        return;
    case 1:
        // Gives 15 to 78 steps. This step adds one more, so the sounds come 16 to 79 steps apart.
        write16(o + msc::count, (random_number() & 0x3F) + 15);
        set_state(2);
        return;
    case 2:
        // Tested before the countdown, so no sound is requested in the step that ends the object.
        if (car_segment() >= read16s(o + msc::end_segment)) {
            end_flags_only();
            return;
        }
        if (count_down(msc::count)) {
            set_state(1);
            request_sound(ambient_sound);
        }
        return;
    default: return;
    }
}

void one_shot_sound_update()
{
    end_flags_only();
    request_sound(one_shot_sound);
}

void west_east_panel_update()
{
    uint8_t *o = current_object;
    switch (state()) {
    case 0:
        write8(o + ol::draw_mode, panel_mode);
        write16(o + ol::depth_layer, panel_layer);
        write16(o + ol::screen_x, static_cast<uint16_t>(panel_x));
        write16(o + ol::screen_y, static_cast<uint16_t>(panel_low));
        write16(o + msc::base_palette, panel_palette);
        animation_start(panel_animation);
        set_state(1);
        return;
    case 1: {
        // Rising 2 a step, the panel takes 30 steps from 280 to 220. The case then falls through,
        // so a rising panel blinks, draws and watches for the race's end like one at rest.
        const int32_t y = read16s(o + ol::screen_y) - 2;
        write16(o + ol::screen_y, static_cast<uint32_t>(y));
        if (y <= panel_high)
            set_state(2);
        [[fallthrough]];
    }
    case 2:
        if (race_over_for_panel()) {
            // A panel still on its way up goes from state 1 to 2 here, not to 3. It sinks in this
            // step all the same, and if the test holds again in the next step, that one takes it
            // to 3.
            set_state(state() + 1);
            panel_sink();
        } else {
            panel_blink_and_draw();
        }
        return;
    case 3: panel_sink(); return;
    default: return;
    }
}

void santa_sleigh_update()
{
    uint8_t *o = current_object;
    if (state() == 0) {
        const definition d;
        const uint32_t figure = d.animation(0);
        // The layout has no height field, so these two figures get theirs by animation number.
        if (figure == lower_figure)
            write16(o + ol::height, static_cast<uint32_t>(-384));
        else if (figure == low_figure)
            write16(o + ol::height, static_cast<uint32_t>(-256));
        d.halfword(2, ol::palette);
        d.flags(4);
        d.byte(5, ol::edge_factor);
        d.halfword(6, ol::lateral);
        d.halfword(8, msc::lateral_step);
        d.byte(0x0A, msc::sleigh_sound);
        d.byte(0x0C, ol::draw_mode);
        d.byte(0x0D, ol::zoom_shift);
        note_view();
        // The countdown runs only once the sleigh is in view. With 10 first and 15 after that, the
        // sounds come in steps 10, 25 and 40 of its being in view.
        write16(o + msc::count, sleigh_first_sound);
        set_state(1);
        return;
    }
    if (!parade_in_view())
        return;
    if (count_down(msc::count)) {
        write16(o + msc::count, sleigh_sound_period);
        request_sound(read8(o + msc::sleigh_sound));
    }
    go_to_and_fro(sleigh_way);
    draw_object();
}

void goal_parade_rightward_update() { parade(true, rightward_way, false); }

void sounding_scenery_update()
{
    uint8_t *o = current_object;
    if (state() == 0) {
        // a row whose sound code stands where a row's collision extents would: it has none
        road_row_start();
        const uint32_t sound = read32(o + msc::parameter) + scenery_row_definition_layout::extents;
        write16(o + msc::row_sound, data_read16(sound));
        write16(o + msc::row_sound_count, row_sound_period);
        write32(o + msc::extents, sound);
        // Written after road_row_start, so that whatever state the row's set-up leaves, the next
        // step runs the sounding part below.
        set_state(1);
        return;
    }
    // No view test stands before the countdown, so the sound comes every 60 steps from the set-up
    // on, whether or not the row shows.
    if (count_down(msc::row_sound_count)) {
        write16(o + msc::row_sound_count, row_sound_period);
        request_sound(read8(o + msc::row_sound));
    }
    animation_advance();
    road_row_draw();
}

void goal_parade_leftward_update() { parade(true, leftward_way, false); }

void goal_parade_dragon_update() { parade(false, leftward_way, true); }
