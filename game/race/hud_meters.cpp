// The HUD meters. Each sets itself up in its first step and draws from then on; a frame is
// one screen step.
#include "game/race/hud_meters.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/objects.h"
#include "game/engine/object_drawing.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>

namespace {
namespace ol = object_layout;
namespace pc = player_car_layout;
namespace po = player_car_object_layout;
namespace lr = link_record_layout;
namespace rs = race_state_layout;
namespace sf = screen_fields;
namespace tr = text_sprite_record_layout;
namespace dm = race_draw_mode;

// The meters' own fields.
constexpr uint32_t state = 0x0C;
// Its meaning depends on the object: steps at high revs for the gear indicator, blink steps for
// the shift hint, and a countdown for the place number and the lap timer.
constexpr uint32_t counter = 0x10;           // u16
constexpr uint32_t second_counter = 0x12;    // u16
// The place count keeps its place number here, and the shift hint keeps the gear indicator that
// started it.
constexpr uint32_t related = 0x14;           // u32 board address of the parent or child
// The place count also uses it as the last place seen, and writes each new place into the same
// field of its place number.
constexpr uint32_t remembered = 0x09;        // the place or gear the object was started with
constexpr uint32_t checkpoints_seen = 0x0A;  // the lap timer's
// Stops the gear indicator from starting a second hint; the hint clears it when it ends.
constexpr uint32_t hint_shown = 0x80;        // the gear indicator's: 255 while its hint runs
constexpr uint32_t lap_text = 0x80;          // the lap timer's text sprite record
constexpr uint32_t lap_text_characters = lap_text + tr::text;

constexpr uint16_t hud_layer = 414;

// Only the gear indicator uses frozen.
enum : uint8_t { set_up = 0, running = 1, frozen = 2 };
// A change of place runs through changed, blinking, shrinking and settled. The place count can
// send the number back to changed from any of them.
enum : uint8_t { place_normal = 0, place_changed = 2, place_blinking = 3, place_shrinking = 4, place_settled = 5 };
// The split state returns to running after its countdown, while the kept state has no way out in
// lap_timer_update.
enum : uint8_t { lap_running = 1, lap_split = 2, lap_kept = 3 };

constexpr int16_t digit_spacing = 8;
constexpr int16_t speed_digits_x = 280;
// A speed word of 27200 shows as 200, and anything under 136 shows as 0.
constexpr uint32_t speed_word_per_unit = 136;
constexpr uint16_t revs_grind = 0xEFFF;       // a shift up above these revs grinds
constexpr uint32_t revs_grind_down = 0xFFFE;
constexpr uint16_t revs_hint = 0xFF00;
// Lower than the value that starts the hint, so a small dip in revs does not end it at once.
constexpr uint16_t revs_hint_ends = 0xFC00;
constexpr uint8_t grind_noise = 1;
constexpr uint16_t place_change_frames = 40;
constexpr uint16_t place_blink_first = 3;
constexpr uint16_t place_blink_period = 4;
constexpr uint16_t place_shrink_frames = 7;
constexpr int16_t place_x = 28;
constexpr int16_t place_changed_x = 44;
constexpr uint16_t place_changed_zoom = 0x200;
// The end of the blinking takes one such step and the shrinking seven more: 0x200 less 8 times
// 0x20 is 0x100, and x goes from 44 to 28, which is place_x.
constexpr uint16_t place_shrink_zoom = 0x20;
constexpr uint16_t lap_palette = 0x90;
constexpr uint16_t lap_split_palette = 0xB0;

uint8_t *object_at(uint32_t address) { return work_ram(address); }
uint32_t own_place() { return read8(screen + rs::own_place); }
bool race_finished() { return read8(player_car + pc::goal_reached) != 0 || read8(player_car + pc::race_over) != 0; }

void set_up_meter(uint32_t palette, uint32_t layer, uint8_t mode, int32_t x, int32_t y, uint32_t animation)
{
    show_picture(animation, palette);
    place_object(mode, layer, x, y);
}

void show_frame(uint32_t frame)
{
    // The frame is stored and drawn at once, so one object can be drawn several times in a step,
    // as the speedometer does for its digits.
    write8(current_object + ol::frame, frame);
    draw_object();
}

// The gear list's bytes after its count: each gear's ratio, which is also its speed limit byte.
uint32_t gear_ratio(uint32_t gear) { return data_read8(read32(player_car + pc::gear_speed_limits) + gear); }

// Takes this frame's shift, starts a grind if the revs do not suit it, and runs the shift hint's
// counter. The revs are read once, before the shift, so both directions are judged on the old
// revs.
void change_gear()
{
    uint8_t *o = current_object;
    const uint32_t top = read8(player_car + pc::highest_gear);
    const uint32_t revs = read16(player_car + pc::revs);
    const uint32_t pressed = read32(screen + screen_layout::inputs_pressed);
    uint32_t gear = read8(player_car + pc::gear);
    // Counted down before the shifts are looked at, so a grind started in this frame keeps its
    // full length and makes its first noise in the next.
    if (read8(player_car + pc::grind_timer) != 0) {
        write8(player_car + pc::grind_timer, read8(player_car + pc::grind_timer) - 1u);
        set_tyre_noise_on_road(grind_noise);
    }
    if ((pressed & shift_up_button) && gear != top) {
        gear++;
        if (revs > revs_grind)
            write8(player_car + pc::grind_timer, grind_frames);
    }
    if ((pressed & shift_down_button) && gear != 0) {
        const uint32_t from = gear_ratio(gear);
        gear--;
        const uint32_t to = gear_ratio(gear);
        // Estimates the revs in the lower gear from the two ratios: at revs 49152, going from
        // ratio 180 to 120 gives 73728, above the limit, so it grinds. The test for 0 avoids a
        // division by zero.
        const uint32_t revs_after = to != 0 ? revs * from / to : revs * from;
        if (revs_after > revs_grind_down)
            write8(player_car + pc::grind_timer, grind_frames);
    }
    write8(player_car + pc::gear, gear);
    // The limit and the picture's frame are written every time, so they follow the gear even when
    // no shift was made.
    write8(player_car + pc::gear_limit, gear_ratio(gear));
    write8(o + ol::frame, gear);

    if (gear < top) {
        // The high revs must last without a break: one frame below the threshold, or with the car
        // standing, starts the count again.
        if (revs >= revs_hint && read16(player_car + pc::speed) != 0)
            write16(o + counter, read16(o + counter) + 1u);
        else
            write16(o + counter, 0);
        if (read16(o + counter) >= shift_hint_frames && read8(o + hint_shown) == 0) {
            write8(o + hint_shown, 0xFF);
            uint8_t *hint = start_object_numbered(shift_up_hint_number);
            // The hint needs its parent, to reset it at the end, and the gear it was started for,
            // to notice the shift.
            write32(hint + related, work_ram_address(o));
            write8(hint + remembered, gear);
        }
    }
}

// Place 0 has a palette of its own; the other places share one.
void place_palette(uint32_t place) { write16(current_object + ol::palette, place == 0 ? 0x41 : 0x42); }
// The place number a step smaller and 2 pixels to the left.
void shrink_place(uint8_t *o)
{
    write16(o + ol::screen_x, read16(o + ol::screen_x) - 2u);
    write16(o + ol::zoom_x, read16(o + ol::zoom_x) - place_shrink_zoom);
    write16(o + ol::zoom_y, read16(o + ol::zoom_y) - place_shrink_zoom);
}
}  // namespace

// Writes m'ss"ff and a closing 0, eight bytes in all, so the target needs room for them. 8345
// hundredths is 1 minute, 23 seconds and 45, written 1'23"45. The minutes get a single character,
// so the time must be under 60000, ten minutes.
void time_to_text(uint32_t hundredths, uint32_t address)
{
    const uint32_t minutes = hundredths / 6000, rest = hundredths % 6000;
    const uint32_t seconds = rest / 100, fraction = rest % 100;
    const uint8_t text[8] = {static_cast<uint8_t>('0' + minutes), '\'', static_cast<uint8_t>('0' + seconds / 10),
                             static_cast<uint8_t>('0' + seconds % 10), '"', static_cast<uint8_t>('0' + fraction / 10),
                             static_cast<uint8_t>('0' + fraction % 10), 0};
    for (uint32_t i = 0; i < 8; i++)
        write8(pointer_to(address + i), text[i]);
}

// The last digit is cut off, not rounded: 12349 gives 1234, shown as 0'12"34.
void time_to_text_thousandths(uint32_t milliseconds, uint32_t address) { time_to_text(milliseconds / 10, address); }

void rev_meter_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        set_up_meter(0x44, hud_layer, dm::sprite, 242, 214, 6);
        write8(o + state, running);
    }
    // The top five bits of the revs choose one of 32 frames: 0x8000 gives 16 and 0xFFFF gives 31.
    show_frame(read16(player_car + pc::revs) >> 11);
}

void speedometer_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        set_up_meter(0x48, hud_layer, dm::sprite, speed_digits_x, 206, 18);
        // Clears each byte from the maximum to the end of the 16-bit sample count, so the result
        // depends on the order of these fields in the screen record.
        for (uint32_t at = screen_lcd::maximum_speed; at < screen_lcd::speed_samples + 2; at++)
            write8(screen + at, 0);
        write8(o + state, running);
    }
    // a car barely moving still counts as a sample, of speed 0
    const uint32_t word = read16(player_car_object() + po::speed_copy);
    uint32_t v = word / speed_word_per_unit;
    write16(screen + screen_lcd::speed, v);
    // A standing car adds no sample, so time spent at rest does not weigh on the sum and its
    // count.
    if (word != 0) {
        write32(screen + screen_lcd::speed_sum, read32(screen + screen_lcd::speed_sum) + v);
        write16(screen + screen_lcd::speed_samples, read16(screen + screen_lcd::speed_samples) + 1u);
        write16(screen + screen_lcd::maximum_speed,
                static_cast<uint32_t>(std::max<int32_t>(read16s(screen + screen_lcd::maximum_speed), static_cast<int32_t>(v))));
    }
    // from the right, no leading zeros, at least one digit
    int32_t x = speed_digits_x;
    // The same object is moved and drawn once a digit: 207 puts 7 at 280, 0 at 272 and 2 at 264.
    // Testing at the end is what shows a single 0 at rest. The loop uses up v, so the speed is
    // stored before it.
    do {
        write16(o + ol::screen_x, static_cast<uint32_t>(x));
        show_frame(v % 10);
        x -= digit_spacing;
        v /= 10;
    } while (v != 0);
}

void speed_unit_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        set_up_meter(0x47, hud_layer, dm::sprite, 295, 206, 16);
        write8(o + state, running);
    }
    show_frame(0);
}

void gear_indicator_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        // The highest gear chooses the animation from a table of 16-bit numbers: a car whose
        // highest gear is 3 reads the entry at offset 6.
        set_up_meter(0x45, hud_layer, dm::sprite, 276, 216,
                     table_read16(gear_indicator_animations_data, 2 * read8(player_car + pc::highest_gear)));
        write8(o + ol::frame, read8(player_car + pc::gear));
        write8(o + state, running);
    }
    // Once frozen, change_gear is no longer called: shifts are ignored, the grind timer stops and
    // the last gear stays on show, since the drawing below still runs.
    if (read8(o + state) == running) {
        // the step that finds the goal still takes its shift; the indicator holds from the next
        change_gear();
        if (race_finished())
            write8(o + state, frozen);
    }
    draw_object();
}

void shift_up_hint_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        set_up_meter(0x46, hud_layer, dm::sprite, 160, 216, 14);
        write8(o + state, running);
    }
    // The hint ends when the driver has left the gear it was started for, in either direction, or
    // when the revs have fallen.
    if (read8(player_car + pc::gear) != read8(o + remembered) || read16(player_car + pc::revs) < revs_hint_ends) {
        // Clearing both fields makes the parent count the full delay again before another hint. It
        // returns without drawing, as the object has just been ended.
        uint8_t *parent = object_at(read32(o + related));
        write8(parent + hint_shown, 0);
        write16(parent + counter, 0);
        end_object();
        return;
    }
    const uint16_t steps = static_cast<uint16_t>(read16(o + counter) + 1u);
    write16(o + counter, steps);
    // Bit 2 of the count makes the blink: steps 1 to 3 are drawn, 4 to 7 are not, 8 to 11 are
    // drawn again.
    if (!(steps & 4))
        draw_object();
}

void place_count_update()
{
    uint8_t *o = current_object;
    if (read8(o + state) == set_up) {
        const uint32_t cars = read8(group_copy() + lr::group_count);
        // racing alone: no place display
        if (cars <= 1) {
            end_object();
            return;
        }
        set_up_meter(0x43, 413, dm::sprite, 42, 216, 5);
        // Frames count from 0, so a group of 2 cars shows frame 1.
        write8(o + ol::frame, cars - 1);
        write8(o + remembered, own_place());
        // The number is a separate object. Both start with the present place, so the test below
        // sees no change in this step and the number does not blink at the start.
        uint8_t *number = start_object_numbered(place_number_number);
        write8(number + remembered, own_place());
        write32(o + related, work_ram_address(number));
        write8(o + state, running);
    }
    const uint32_t place = own_place();
    // Only a change is passed on. Setting the state restarts the whole sequence, even if the
    // number is still blinking from the change before.
    if (place != read8(o + remembered)) {
        write8(o + remembered, place);
        uint8_t *number = object_at(read32(o + related));
        write8(number + remembered, place);
        write8(number + state, place_changed);
    }
    draw_object();
}

void place_number_update()
{
    uint8_t *o = current_object;
    const uint32_t place = read8(o + remembered);
    switch (read8(o + state)) {
    // Nothing in this state moves it on, so the number is set up again each step until the place
    // count reports a change.
    case place_normal:
        set_up_meter(0, hud_layer, dm::plain, place_x, 216, 4);
        place_palette(place);
        write8(o + ol::frame, place);
        break;
    case place_changed:
        write8(o + ol::frame, place);
        place_palette(place);
        write16(o + ol::screen_x, place_changed_x);
        screen_object::zoom(o, place_changed_zoom);
        // The two countdowns run side by side: one for the length of the blinking, one for the
        // next toggle. The first toggle has a shorter wait than the later ones.
        write16(o + counter, place_change_frames);
        write16(o + second_counter, place_blink_first);
        write8(o + state, place_blinking);
        break;
    case place_blinking:
        if (screen_object::count_down(o + second_counter) == 0) {
            write8(o + ol::flags, read8(o + ol::flags) ^ ol::hidden);
            write16(o + second_counter, place_blink_period);
        }
        if (screen_object::count_down(o + counter) == 0) {
            // The blinking may stop while the number is hidden, so it is made visible here
            // whatever the last toggle did.
            write8(o + ol::flags, read8(o + ol::flags) & ~ol::hidden);
            write8(o + ol::draw_mode, dm::smoothed);
            shrink_place(o);
            write16(o + counter, place_shrink_frames);
            write8(o + state, place_shrinking);
        }
        break;
    case place_shrinking:
        shrink_place(o);
        if (screen_object::count_down(o + counter) == 0) {
            write8(o + ol::draw_mode, dm::plain);
            write8(o + state, place_settled);
        }
        break;
    // A settled number keeps its place, size and frame and is only drawn.
    default:
        break;
    }
    draw_object();
}

void lap_timer_update()
{
    uint8_t *o = current_object;
    const uint32_t seat = own_seat();
    if (read8(o + state) == set_up) {
        set_up_meter(0x4A, hud_layer, dm::sprite, 224, 22, 45);
        // The text record lies inside the object itself, and draw_text is given its address at the
        // end of each step.
        write16(o + lap_text + tr::x, 248);
        write16(o + lap_text + tr::y, 14);
        write16(o + lap_text + tr::palette, lap_palette);
        // An empty text until the first time is written.
        write8(o + lap_text_characters, 0);
        write8(o + checkpoints_seen, read8(own_race_copy() + lr::checkpoints));
        write8(o + state, lap_running);
    }
    const uint32_t text = work_ram_address(o) + lap_text_characters;
    switch (read8(o + state)) {
    case lap_running: {
        const uint32_t k = read8(screen + rs::seat_checkpoints_applied + seat);
        if (k == read8(o + checkpoints_seen)) {
            // The race time is divided by 10 to match the checkpoint time's hundredths: 65430 with
            // a last checkpoint at 4000 leaves 2543, shown as 0'25"43.
            time_to_text(read32(player_car + pc::race_time) / 10 - read32(player_car + pc::checkpoint_race_time), text);
            break;
        }
        // Stored before the range test, so a count outside the six checkpoints is met once and not
        // again in every step.
        write8(o + checkpoints_seen, k);
        // the stage times are kept for the six checkpoints
        if (k < 1 || k > rs::checkpoint_count)
            break;
        write8(o + state, table_read8(lap_timer_checkpoint_states_data, (k - 1)));
        // Eight 16-bit times a checkpoint, one for each seat: checkpoint 2 and seat 3 are at
        // offset 22.
        const uint32_t time = read16(screen + rs::checkpoint_seat_times + 2 * (8 * (k - 1) + seat));
        // The stage's time has to be worked out before the checkpoint time is replaced on the next
        // line; the other way round it would show zero.
        time_to_text(time - read32(player_car + pc::checkpoint_race_time), text);
        write32(player_car + pc::checkpoint_race_time, time);
        write16(o + lap_text + tr::palette, lap_split_palette);
        write16(o + counter, lap_timer_split_frames);
        const uint32_t index = screen_index();
        // Bit 0 is the stage level's low bit inverted, bit 1 up is the screen index, and 8 is
        // added: screen 1 at level 0 writes 11, screen 0 at level 1 writes 8.
        zeb_write8(lap_timer_output_address, (((read8(screen + sf::stage_level) & 1) | 2 * index) ^ 1) + 8);
        break;
    }
    case lap_split:
        // The text is not rewritten during the countdown, so the stage time stands still in its
        // own palette. The clock runs on meanwhile, and the display resumes with the time since
        // the checkpoint.
        if (screen_object::count_down(o + counter) == 0) {
            write16(o + lap_text + tr::palette, lap_palette);
            write8(o + state, lap_running);
        }
        break;
    // A kept time is left as it is and only drawn.
    default:
        break;
    }
    draw_object();
    draw_text(work_ram_address(o) + lap_text);
}

void stage_indicator_start()
{
    set_up_meter(0x4A, hud_layer, dm::sprite, 32, 22, 46);
    // Replaces the object's handler, so the set-up runs once and later steps go straight to the
    // drawing. The call below draws in this step too.
    write32(current_object + ol::handler, stage_indicator_draw_number);
    stage_indicator_draw();
}

void original_stage_indicator_draw()
{
    // The table holds 32-bit text addresses, so 3 stages opened reads the one at offset 12.
    draw_text(table_read32(stage_level_texts_data, 4 * read8(screen + sf::stages_opened)));
    draw_object();
}
