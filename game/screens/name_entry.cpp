// The record check after a race and the name entry (13) with its wheel of letters (14), the
// LCD copy of the name (15) and the certificate: the car (16), its drivers (17) and the
// course (18).
#include "game/screens/name_entry.h"

#include "asset_system/game_tables.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/operator/lcd.h"
#include "game/race/course_records.h"
#include "game/race/game_data.h"
#include "game/race/hud_meters.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/race_messages.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/road/race_background.h"
#include "game/screens/game_modes.h"
#include "game/screens/object_lists.h"
#include "game/screens/screen_objects.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace so = screen_object;
namespace sl = screen_layout;
namespace ol = object_layout;
namespace ne = name_entry_layout;
namespace nw = name_wheel;
namespace nle = name_letter_layout;
namespace cr = course_record_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace tr = text_sprite_record_layout;

// Decides whether a race beat the course record, lets the player spell a name on a turning ring of
// letters, and stores the result in the seat's link record. The entry object holds the wheel
// angle, the letter pointed at, the name and a running byte; the ring letters and the LCD object
// read these from their parent and end once running is 0. A wheel step turns, then chooses, then
// draws. An end sign, a full name or a spent timer finishes the name, and after a short delay the
// record is written and the play step moves on.
enum : uint8_t { entry_set_up = 0, entry_intro = 1, entry_wheel = 2, entry_store = 3, entry_done = 4 };
// The letter objects keep their state at ne::state, the same offset as in their parent.
enum : uint8_t { letter_set_up = 0, letter_rising = 1, letter_turning = 2 };

constexpr uint8_t entry_running = 255;
constexpr uint16_t entry_steps = 600;            // 20 seconds
constexpr uint16_t intro_steps = 40;
constexpr uint16_t end_delay = 60;
constexpr uint16_t wheel_step = 0x20;            // a quarter letter
constexpr int8_t move_forward = 4;
constexpr int8_t move_backward = -4;
constexpr int8_t repeat_steps = 15;
constexpr uint32_t backward_zones = 4;           // steering zones from here on turn backward
constexpr uint8_t zone_backward = 255;           // what the switches stand for
constexpr uint8_t zone_forward = 0;
// Two thresholds far apart, so a pedal resting halfway neither arms nor enters a letter.
constexpr uint8_t pedal_released = 0x40;
constexpr uint8_t pedal_pressed = 0xC0;
constexpr uint32_t switch_select = 1u << 8;      // of the newly pressed inputs, beside the start button
constexpr uint32_t switch_backward = 1u << 9;
constexpr uint32_t switch_forward = 1u << 10;
constexpr uint32_t start_button_bit = 1u << 6;
constexpr uint32_t blink_bit = 0x04;             // of the step counter
constexpr uint8_t rejected_shown = '-';

constexpr int16_t name_x = 248, time_x = 168, texts_y = 84;
constexpr uint16_t texts_palette = 240;

// The letters stand on a ring seen from the front: rising 39 steps, then turning with the wheel.
constexpr int16_t letter_start_height = -4;
constexpr uint16_t letter_rise_steps = 39;
constexpr int32_t ring_centre_x = 224, ring_centre_y = 64;
constexpr uint16_t palette_pointed = 48, palette_front = 52, palette_back = 39;
// Set above zero, so a letter turns its back before it is level with the ring's centre.
constexpr int32_t back_half = 0x2000;            // cosine below this: the letter is behind
constexpr uint8_t flip_x = 0x40;               // of the flags

constexpr uint8_t lcd_face_on = 255;
constexpr uint32_t lcd_time_first = 3;           // LCD characters 3-9 the time, 12-14 the name
constexpr uint32_t lcd_name_first = 12;
constexpr uint8_t lcd_bar = 127;                 // the LCD's own codes for what its font lacks
constexpr uint8_t lcd_highest = 126;
constexpr uint8_t lcd_backslash = 101;

// The seat's goal time as the race progress took it (1/100 s).
uint16_t goal_time()
{
    // The table holds u16 times, eight seats to a checkpoint.
    return read16(screen + rs::checkpoint_seat_times + 2 * (8 * rs::goal_checkpoint + own_seat()));
}
// The result is unsigned: a road number below the first goal stage wraps to a huge value, so one
// comparison with the record count catches both ends.
uint32_t course_index() { return read8(screen + screen_fields::road_number) - record_screen_layout::goal_stage_first; }
uint8_t letter(uint32_t i) { return table_read8(name_entry_letters_data, (i & (nw::letter_count - 1))); }

// Fills a text record that lies inside the object, at offset o + at; only x differs between the
// two texts.
void text_record(uint8_t *o, uint32_t at, int16_t x)
{
    write16(o + at + tr::x, static_cast<uint16_t>(x));
    write16(o + at + tr::y, static_cast<uint16_t>(texts_y));
    write16(o + at + tr::palette, texts_palette);
}

void draw_texts(uint8_t *o)
{
    draw_text(work_ram_address(o) + ne::time_record);
    draw_text(work_ram_address(o) + ne::name_record);
}

void set_up(uint8_t *o)
{
    write16(screen + sl::button_lamp, 0xFFFF);
    write16(variable_at(lcd_reinit_address), 0);
    so::start_child(name_entry_lcd_number, o);
    set_up_background(table_span(name_entry_backgrounds_data, uint64_t{so::background_setup_size} * screen_index(), so::background_setup_size));
    start_palette_fades(address_outside(name_entry_palette_fades_data));
    time_digits_start();
    start_named_object_list(name_entry_objects);  // the passing traffic and the certificate
    for (uint32_t k = nw::letter_count; k-- > 0;)
        so::start_child(name_entry_letter_number, o, k);
    write8(o + ne::running, entry_running);
    // 0xFF matches no letter's index, so nothing on the ring blinks until the first choice step
    // has found the letter pointed at.
    write8(o + ne::letter, 0xFF);
    write16(o + ne::time_out, entry_steps);
    write16(o + ne::intro, intro_steps);
    write16(o + ne::wheel_angle, nw::first_angle);
    text_record(o, ne::name_record, name_x);
    text_record(o, ne::time_record, time_x);
    time_to_text(goal_time(), work_ram_address(o) + ne::time);
    write8(o + ne::state, entry_intro);
}

void turn(uint8_t *o, int32_t by)
{
    // The angle is stored as 16 bits and wraps; its readers mask it, so it may run on in either
    // direction.
    write16(o + ne::wheel_angle, static_cast<uint32_t>(read16(o + ne::wheel_angle) + by));
}

// A new move after the repeat delay: forward from the zones below 4, backward from the rest.
void count_to_move(uint8_t *o, int32_t rate, uint32_t zone)
{
    // The rate is how fast the delay runs out: from 15, a rate of 1 gives a move on the 15th call
    // and a rate of 5 on the third.
    const int32_t delay = read8s(o + ne::repeat_delay) - rate;
    if (static_cast<int8_t>(delay) > 0) {
        write8(o + ne::repeat_delay, static_cast<uint32_t>(delay));
        return;
    }
    write8(o + ne::repeat_delay, repeat_steps);
    write8(o + ne::move, static_cast<uint8_t>(zone < backward_zones ? move_forward : move_backward));
}

bool step_blink_on() { return (world->v20E026 & blink_bit) != 0; }

}  // namespace

// Returns 0 when the record is beaten and 1 when it is not, the reverse of what the name suggests.
// A seat without a goal mark, a course out of range, a place other than 0 and a time merely equal
// to the record all give 1.
uint32_t original_course_record_beaten()
{
    const uint8_t *own = own_race_copy();
    if (read8(own + lr::goal_mark) == 0)
        return 1;
    const uint32_t c = course_index();
    // the game took any road number here: one outside the goal stages read past the ten
    // records and went out as a course index the other machines reject
    if (c >= cr::count)
        return 1;
    // Stored before the place is checked, so the slot is set for a seat that did not come first
    // too.
    write8(screen + record_screen_layout::course_slot, c);
    if (read8(screen + rs::seat_places + own_seat()) != 0)
        return 1;
    const uint16_t record = read16(work_ram(cr::working_table + cr::size * c + cr::time));
    return goal_time() < record ? 0 : 1;
}

void name_entry_draw_time()
{
    // The timer counts 30 steps to the second, and BCD gives one digit per nibble: 600 steps
    // become 20 and are passed as 0x20. The last 29 steps show 0.
    time_digits_draw(binary_to_bcd(read16(current_object + ne::time_out) / 30u));
}

// Turns the wheel by whole letters, a quarter per step, and takes up a new move only when the last
// has ended. The quarters turned plus the move left stay a multiple of four, even when the player
// reverses, so the wheel comes to rest on a letter.
void name_entry_read_wheel()
{
    uint8_t *o = current_object;
    const uint8_t steering = read8(screen + screen_fields::steering);
    int8_t move = read8s(o + ne::move);
    if (move > 0) {
        if (steering < 0xA0) {
            turn(o, wheel_step);
            move -= 1;
        } else {
            // Steering hard the other way reverses a move under way. From 4 the move runs 1, -2,
            // -1, 0 with four backward turns, one letter back; from 3, after one forward turn, it
            // reaches 0 with one backward turn, back where it began.
            turn(o, -wheel_step);
            move -= 3;
        }
    } else if (move < 0) {
        if (steering < 0x60) {
            turn(o, wheel_step);
            move += 3;
        } else {
            turn(o, -wheel_step);
            move += 1;
        }
    }
    write8(o + ne::move, static_cast<uint8_t>(move));
    if (move != 0)
        return;
    const uint32_t zone = steering >> 4;
    const int8_t rate = table_read8s(name_entry_turn_rates_data, zone);
    if (rate != 0) {
        count_to_move(o, rate, zone);
        return;
    }
    // The wheel near its centre: the two switches turn it a letter at a time.
    const uint32_t pressed = read32(screen + sl::inputs_pressed) & (switch_backward | switch_forward);
    // A rate equal to the full delay brings it to 0 or below, so a switch acts on the step it is
    // pressed. Both switches pressed together match no branch and leave the delay alone.
    if (pressed == switch_backward)
        count_to_move(o, repeat_steps, zone_backward);
    else if (pressed == switch_forward)
        count_to_move(o, repeat_steps, zone_forward);
    else if (pressed == 0)
        write8(o + ne::repeat_delay, 1);  // the next turn acts at once
}

// Finds the letter nearest the pointer and enters it when the pedal or a button asks. An entry
// needs the pedal armed first, and each one disarms it, so a held pedal enters a single letter.
void name_entry_choose()
{
    uint8_t *o = current_object;
    // Half a letter is added to round to the nearest: angle 0x3F still gives letter 0, 0x40 gives
    // letter 1.
    const uint32_t i = ((read16(o + ne::wheel_angle) + nw::letter_angle / 2) >> 7) & (nw::letter_count - 1);
    write8(o + ne::letter, i);
    const uint8_t gas = read8(screen + screen_fields::gas);
    if (read8(o + ne::pedal_armed) == 0 && gas < pedal_released)
        write8(o + ne::pedal_armed, 1);
    // The buttons wait for this as well: with the gas held down from the start, neither the start
    // button nor the select switch enters anything.
    if (read8(o + ne::pedal_armed) == 0)
        return;
    const uint32_t pressed = read32(screen + sl::inputs_pressed);
    if (gas < pedal_pressed && (pressed & (start_button_bit | switch_select)) == 0)
        return;
    uint32_t n = read8(o + ne::entered);
    if (i == nw::end) {
        name_entry_finish(n);
        return;
    }
    if (i == nw::delete_letter) {
        if (n == 0) {
            write8(o + ne::pedal_armed, 0);
            return;
        }
        // Position n holds the blinking cursor, not an entered letter. It is cleared before
        // stepping back, because the finish compares the name as a whole word and a leftover
        // letter would spoil the match.
        write8(o + ne::name + n, 0);
        n -= 1;
    } else {
        request_sound(table_read8(name_entry_place_sounds_data, n));
        write8(o + ne::name + n, i == nw::space ? ' ' : letter(i));
        // The last letter finishes the name at once, and the entered count is not stored on this
        // path.
        if (++n == ne::name_size) {
            name_entry_finish(n);
            return;
        }
    }
    write8(o + ne::entered, n);
    write8(o + ne::pedal_armed, read8(o + ne::pedal_armed) - 1u);
}

// Closes the name at the given length and moves to the store state. It must run once per entry,
// since it adds 1 to the state instead of setting it.
void name_entry_finish(uint32_t length)
{
    uint8_t *o = current_object;
    write8(o + ne::running, 0);
    // Also wipes the cursor letter when the time runs out. A full name puts this byte just past
    // its last letter, so the field needs one byte more than the name size.
    write8(o + ne::name + length, 0);
    // The letters and their closing 0 are compared as one 32-bit word; a word of 0 is an empty
    // name, which is rejected like the listed ones.
    const uint32_t name = read32(o + ne::name);
    bool rejected = name == 0;
    // The list ends at the first word that is negative as a signed number.
    for (uint64_t at = 0; !rejected && table_read32s(name_entry_rejected_names_data, at) >= 0; at += 4)
        rejected = table_read32(name_entry_rejected_names_data, at) == name;
    if (rejected) {
        for (uint32_t k = 0; k < ne::name_size; ++k)
            write8(o + ne::name + k, rejected_shown);
        write8(o + ne::name + ne::name_size, 0);
    }
    write8(o + ne::state, read8(o + ne::state) + 1u);
    // The entry timer is used again as the delay before the record is stored.
    write16(o + ne::time_out, end_delay);
}

void name_entry_store_record()
{
    uint8_t *o = current_object;
    // Until the delay has run out nothing is written, so the finished name stays on the screen
    // meanwhile.
    if (so::count_down(o + ne::time_out) != 0)
        return;
    write16(screen + sl::button_lamp, 0);
    write8(screen + sl::play_step, so::play_step_players_ready);
    uint8_t *r = own_link_record();
    write8(r + lr::record_serial, read8(r + lr::record_serial) + 1u);
    write16(r + lr::goal_time, goal_time());
    write8(r + lr::record_car_model, so::player_car_model());
    for (uint32_t k = 0; k < lr::record_name_size; ++k)
        write8(r + lr::record_name + k, read8(o + ne::name + k));
    write8(r + lr::record_course, course_index());
    write8(o + ne::state, entry_done);
}

void name_entry_update()
{
    uint8_t *o = current_object;
    switch (read8(o + ne::state)) {
    case entry_set_up:
        set_up(o);
        [[fallthrough]];
    case entry_intro: {
        // Forty intro steps of a quarter letter bring the wheel on by ten whole letters, so it
        // stops on a letter. The entry timer does not run yet.
        turn(o, wheel_step);
        if (so::count_down(o + ne::intro) != 0) {
            name_entry_draw_time();
            draw_texts(o);
            return;
        }
        write8(o + ne::state, entry_wheel);
        [[fallthrough]];
    }
    case entry_wheel: {
        name_entry_read_wheel();
        name_entry_choose();
        // The choice may just have finished the name. Going on would write the cursor over its
        // last letter and could finish it a second time.
        if (read8(o + ne::state) != entry_wheel)
            return;
        // the cursor: the letter under the pointer blinking at the next position
        const uint32_t n = read8(o + ne::entered);
        // In the dark half of the blink a 0 stands here and ends the text before the cursor.
        write8(o + ne::name + n, step_blink_on() ? letter(read8(o + ne::letter)) : 0);
        if (so::count_down(o + ne::time_out) == 0) {
            name_entry_finish(n);
            return;
        }
        name_entry_draw_time();
        draw_texts(o);
        return;
    }
    case entry_store:
        name_entry_store_record();
        draw_texts(o);
        return;
    default:
        draw_texts(o);
        return;
    }
}

void name_entry_letter_update()
{
    uint8_t *o = current_object;
    const uint8_t *p = so::parent_of(o);
    if (read8(p + ne::running) == 0) {
        so::end(o);
        return;
    }
    const uint8_t k = read8(o + ol::list_index);
    switch (read8(o + ne::state)) {
    case letter_set_up:
        so::set_look(o, so::smoothed_mode, 0, nw::animation, palette_front);
        write8(o + ol::frame, letter(k));
        write16(o + nle::angle, k * nw::letter_angle);
        write16(o + ol::height, static_cast<uint16_t>(letter_start_height));
        write16(o + nle::rise, letter_rise_steps);
        write8(o + ne::state, letter_rising);
        break;
    case letter_rising:
        write16(o + ol::height, read16(o + ol::height) + 1u);
        if (so::count_down(o + nle::rise) == 0)
            write8(o + ne::state, letter_turning);
        break;
    default:
        break;
    }
    // The letter whose own angle equals the wheel's comes to 0, the front of the ring; this is the
    // same letter the choice step finds by rounding.
    const uint32_t a = (read16(o + nle::angle) - uint32_t{read16(p + ne::wheel_angle)}) & nw::angle_mask;
    const int32_t s = table_read16s(sine_table_data, 2 * a);
    const int32_t c = table_read16s(cosine_table_data, 2 * a);
    write16(o + ol::lateral, static_cast<uint32_t>(s >> 7));
    write16(o + ol::fraction, static_cast<uint32_t>(neg32(c >> 7)));
    const bool pointed = read8(p + ne::letter) == k;
    uint8_t flags = read8(o + ol::flags);
    // Uses the same blink as the cursor in the name, so both go dark together.
    if (pointed && !step_blink_on()) {
        so::unplace(o);
        return;
    }
    uint16_t palette = pointed ? palette_pointed : palette_front;
    int32_t d;
    if (c < back_half) {
        flags |= flip_x;  // seen from behind: mirrored
        d = back_half - c;
        palette = palette_back;
    } else {
        flags &= ~flip_x;
        // The front slope is three times the back one because the front covers a smaller range of
        // cosines: 0x4000 and -0x4000 both give 0x6000. At back_half d is 0, so the letter is
        // edge-on just as it flips.
        d = 3 * c - 3 * back_half;
    }
    write8(o + ol::flags, flags);
    write16(o + ol::palette, palette);
    const int32_t nearness = (3 * d) >> 8;
    write16(o + nle::depth, static_cast<uint32_t>(nearness));
    // Perspective scale with 12 fraction bits: a cosine of 0 gives 4096, or 1.0, and 0x4000 gives
    // 8192, or 2.0. A 16-bit cosine shifted by 7 is at most 255, so the divisor cannot reach 0.
    const int32_t m = 0x100000 / (256 - (c >> 7));
    const int32_t x = round_shift(mul32(s >> 7, m), 12) + ring_centre_x;
    const int32_t y = round_shift(mul32(read16s(o + ol::height), m), 12) + ring_centre_y;
    so::place(o, x, y);
    write16(o + ol::depth_layer, static_cast<uint32_t>(y));
    const int32_t zoom_y = round_shift(m, 4);
    write16(o + ol::zoom_y, static_cast<uint32_t>(zoom_y));
    // Only the width follows the nearness, which makes the letter seem to turn: at cosine 0x4000
    // nearness is 288 and zoom_y 512, so zoom_x is 576.
    write16(o + ol::zoom_x, static_cast<uint32_t>((nearness * zoom_y) >> 8));
    draw_object();
}

void name_entry_lcd_update()
{
    uint8_t *o = current_object;
    const uint8_t *p = so::parent_of(o);
    if (read8(o + ne::state) == 0) {
        clear_lcd();
        write8(screen + screen_lcd::face_on, lcd_face_on);
        // The time is copied once, as it no longer changes; the name is copied every step, cursor
        // included.
        for (uint32_t k = 0; k < ne::time_size; ++k)
            write8(screen + screen_lcd::shadow + lcd_time_first + k, read8(p + ne::time + k));
        write8(o + ne::state, 1);
    }
    for (uint32_t k = 0; k < ne::name_size; ++k) {
        uint8_t ch = read8(p + ne::name + k);
        // The cap comes first and the bar's code, 127, is set in a later branch, so the cap does
        // not lower it to 126.
        if (ch >= lcd_highest)
            ch = lcd_highest;
        else if (ch == '|')
            ch = lcd_bar;
        else if (ch == '\\')
            ch = lcd_backslash;
        write8(screen + screen_lcd::shadow + lcd_name_first + k, ch);
    }
    // Tested after the copy, so the finished name, or the dashes put in its place, reaches the LCD
    // before the object ends.
    if (read8(p + ne::running) == 0)
        so::end(o);
}

namespace {
// A certificate piece: set up once from its two tables, then drawn every step.
void certificate(const uint8_t *animations, const uint8_t *palettes, uint32_t index, uint16_t layer, int16_t x,
                 int16_t y)
{
    uint8_t *o = current_object;
    if (read8(o + ne::state) == 0) {
        // The index is used as it comes, so the caller must pass one that both tables hold.
        so::set_look(o, so::smoothed_mode, layer, so::table_u16(animations, index),
                     so::table_u16(palettes, index));
        so::place(o, x, y);
        write8(o + ne::state, 1);
    }
    draw_object();
}
}  // namespace

void name_entry_car_update()
{
    certificate(certificate_car_animations_data, car_model_palettes_data, so::player_car_model(), 412, 64, 192);
}

void name_entry_drivers_update()
{
    certificate(certificate_driver_animations_data, certificate_driver_palettes_data,
                so::player_car_model(), 413, 96, 200);
}

void name_entry_course_name_update()
{
    // The course index fits these tables only while the road number is a goal stage; an earlier
    // road would wrap to a huge index.
    certificate(certificate_course_animations_data, certificate_course_palettes_data, course_index(), 412, 224, 64);
}
