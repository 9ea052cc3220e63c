// The race messages and the time left, the goal, the result, the fork arrow and the
// checkpoint board. A frame is one screen step.
#include "game/race/race_messages.h"

#include "asset_system/game_tables.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/engine/text.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/hud_meters.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/object_steps.h"
#include "game/race/player_car_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/road/car_radio.h"
#include "game/screens/screen_steps.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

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
namespace td = time_digit_layout;
namespace cb = checkpoint_board_layout;

// The messages' own fields.
constexpr uint32_t state = 0x0C;
// Most objects here count frames in it; the branch arrow keeps a road segment in it instead.
constexpr uint32_t counter = 0x10;       // u16
constexpr uint32_t palette_list = 0x18;  // u32: the branch arrow's place in its palette list

constexpr uint16_t text_palette = 0x90;
// Times left are held in screen steps, so the division in show_time drops the part second: 59
// steps show as 1.
constexpr uint16_t steps_a_second = 30;

bool leading() { return read8(screen + rs::own_place) == 0; }
int32_t group_time_left() { return read16s(group_copy() + lr::group_time_left); }
uint32_t group_cars() { return read8(group_copy() + lr::group_count); }
// The table has eight u16 a checkpoint, so checkpoint 2 and seat 3 read byte 38. Only the seat is
// masked: the caller must keep the checkpoint inside the table.
uint16_t checkpoint_time(uint32_t checkpoint, uint32_t seat)
{
    return read16(screen + rs::checkpoint_seat_times + 2 * (8 * checkpoint + (seat & 7)));
}

// Counts the object's frames down and ends it at 0; till then it shows in the frames whose
// count has bit 2 as asked, blinking every 4 frames.
void blink_to_the_end(bool shown_with_bit_2)
{
    // Counts 7 to 4 have bit 2 set and 3 to 1 have it clear. Asked with false, the object is thus
    // visible just before it ends; with true it is hidden then.
    const uint16_t left = screen_object::count_down(current_object + counter);
    if (left == 0) {
        end_object();
        return;
    }
    if (((left & 4) != 0) == shown_with_bit_2)
        draw_object();
}

// The time left.
enum : uint8_t { time_waiting = 0, time_countdown = 1, time_running = 2, time_out = 3 };

// The digits are drawn from BCD, one nibble each, so the seconds are converted first: 45 becomes
// 0x45.
void show_time(uint32_t steps) { time_digits_draw(binary_to_bcd(steps / steps_a_second)); }

// When another car's extension has brought the group's clock back, the car drives on.
void revival_test()
{
    // Runs in the frame the time reaches 0, from check_time, and then in each frame of time_out.
    // While the group's clock is still 0 it just keeps the zero on show.
    uint8_t *o = current_object;
    const int32_t left = group_time_left();
    if (left == 0) {
        show_time(0);
        return;
    }
    write16(player_car + pc::time_left, static_cast<uint32_t>(left));
    // One state down undoes the step up that check_time made, so time_out goes back to
    // time_running.
    write8(o + state, read8(o + state) - 1u);
    write8(player_car + pc::time_up, 0);
    uint8_t *car = player_car_object();
    // The car object is put back in its race state from the first step; the step field is cleared
    // as two bytes.
    write8(car + po::state, po::state_race);
    write8(car + po::step, 0);
    write8(car + po::step + 1, 0);
    show_time(read16(player_car + pc::time_left));
}

void check_time()
{
    uint8_t *o = current_object;
    if (read16(player_car + pc::time_left) != 0) {
        show_time(read16(player_car + pc::time_left));
        return;
    }
    // The state must go up before revival_test runs, because that takes it down again if the
    // group's clock has time left. Both can happen in one frame, and time_up is then set and
    // cleared at once.
    write8(o + state, read8(o + state) + 1u);
    write8(player_car + pc::time_up, 0xFF);
    time_left_display_check_extension();
    revival_test();
}

// The rolling digits.
void draw_digit(uint32_t digit, uint32_t roll, int32_t x)
{
    // The object is shared by all the digits, so position, digit and size are written anew before
    // each drawing. Only zoom_x takes the roll, which squeezes the digit along one axis.
    uint8_t *o = current_object;
    write16(o + ol::screen_x, static_cast<uint32_t>(x));
    write8(o + ol::frame, digit);
    write16(o + ol::zoom_x, roll);
    draw_object();
}

// The checkpoint board's row phases.
enum : uint8_t { row_new = 0, row_sliding_in = 1, row_shown = 2, row_sliding_out = 3, row_gone = 4 };
enum : uint8_t { board_set_up = 0, board_waiting = 1, board_showing = 2 };
constexpr int16_t row_slide = 0x100;
// A slide takes 16 steps of 0x10. The phases end on an exact match with 0 or -row_slide, so
// row_slide must stay a multiple of this step.
constexpr int16_t row_slide_step = 0x10;
constexpr uint8_t row_blink_shown = 8;
constexpr uint8_t row_blink_hidden = 4;
// The board stays for a distance, not a time: its rows begin to leave once the car is this many
// segments beyond where the board opened.
constexpr uint16_t board_segments = 192;

int16_t row_offset(uint32_t seat) { return read16s(current_object + cb::offsets + 2 * seat); }
void set_row_offset(uint32_t seat, int32_t offset) { write16(current_object + cb::offsets + 2 * seat, static_cast<uint32_t>(offset)); }
// Eight bytes a seat, the terminating 0 included. This is a board address, as the text routines
// take; checkpoint_board_gap_time turns it into a pointer to write through.
uint32_t text_of(uint32_t seat) { return work_ram_address(current_object) + cb::texts + 8 * seat; }

struct row_place {
    int32_t x, y;
};
row_place place_of(const uint8_t *table, uint32_t row)
{
    // Each row is an x and a y of two bytes, so row 3 is read at bytes 12 and 14.
    return {table_read16s(table, 4 * uint64_t{row}), table_read16s(table, 4 * uint64_t{row} + 2)};
}
void draw_part(uint8_t mode, uint32_t layer, row_place at, int32_t offset, uint32_t animation, uint32_t palette,
               uint32_t frame, uint32_t zoom)
{
    // One object draws every part of the board in turn, so each call sets the place, picture,
    // palette, frame and zoom again and leaves nothing from the part before.
    uint8_t *o = current_object;
    place_object(mode, layer, at.x + offset, at.y);
    write16(o + ol::animation, animation);
    write16(o + ol::palette, palette);
    write8(o + ol::frame, frame);
    screen_object::zoom(o, zoom);
    draw_object();
}

// One row of the board at checkpoint c: its phase moved on, true while it is on the board.
bool step_row(uint32_t seat, uint32_t row, uint32_t c)
{
    // The phase belongs to the seat, while the row is its place at this checkpoint. False means
    // only that nothing is drawn this step: the own row returns it in its hidden blink steps too,
    // though rows_active still counts it.
    uint8_t *o = current_object;
    const uint32_t own = own_seat();
    uint8_t *phase = o + cb::phases + seat;
    switch (read8(phase)) {
    case row_new: {
        // Counted up once here and down once when the row has slid out; the board closes when the
        // count is back at 0.
        write8(o + cb::rows_active, read8(o + cb::rows_active) + 1u);
        const uint32_t time = checkpoint_time(c, seat);
        // Row 0 has to be stepped first, since it stores the leader's time from which the later
        // rows take their gaps. With a leader at 6100, a car at 6250 gets a gap of 150; a time
        // below the leader's gives 0.
        if (row == 0)
            checkpoint_board_leader_time(time, seat);
        else
            checkpoint_board_gap_time(static_cast<uint32_t>(std::max<int32_t>(static_cast<int32_t>(time) - read16(o + cb::leader_time), 0)),
                                      seat);
        // Rows are stepped from the leader down, so cars ahead of the own car find its phase still
        // row_new and stand in place at once. The own row slides in, and so do the rows stepped
        // after it, including cars that arrive later.
        if (seat == own || read8(o + cb::phases + own) != row_new) {
            set_row_offset(seat, row_slide);
            write8(phase, row_sliding_in);
            if (seat == own) {
                write8(o + cb::blink_shown, row_blink_shown);
                write8(o + cb::blink_hidden, row_blink_hidden);
            }
        } else {
            set_row_offset(seat, 0);
            write8(phase, row_shown);
        }
        return true;
    }
    case row_sliding_in:
        // The offset runs from 0x100 down to 0 here and on down to -0x100 when leaving, so a row
        // crosses the screen in one direction.
        set_row_offset(seat, row_offset(seat) - row_slide_step);
        if (row_offset(seat) == 0)
            write8(phase, row_shown);
        return true;
    case row_shown:
        // An expiry of 0 is the signal to leave, set by checkpoint_board_update; the end of the
        // race has the same effect. The row keeps its place for this step and moves from the next.
        if (read16(o + cb::expiry) == 0 || read8(player_car + pc::race_over) != 0)
            write8(phase, row_sliding_out);
        if (seat == own) {
            // shown 8 steps, hidden 4
            if (read8(o + cb::blink_shown) != 0) {
                write8(o + cb::blink_shown, read8(o + cb::blink_shown) - 1u);
                return true;
            }
            write8(o + cb::blink_hidden, read8(o + cb::blink_hidden) - 1u);
            if (read8(o + cb::blink_hidden) == 0) {
                write8(o + cb::blink_shown, row_blink_shown);
                write8(o + cb::blink_hidden, row_blink_hidden);
            }
            return false;
        }
        return true;
    case row_sliding_out:
        set_row_offset(seat, row_offset(seat) - row_slide_step);
        if (row_offset(seat) == -row_slide) {
            // row_gone falls to the default case, so the row is not counted down twice and stays
            // off until the whole board has closed.
            write8(phase, row_gone);
            write8(o + cb::rows_active, read8(o + cb::rows_active) - 1u);
            return false;
        }
        return true;
    default:
        return false;
    }
}
}  // namespace

void start_message_update()
{
    uint8_t *o = current_object;
    const uint32_t entry = read8(screen + sf::entry_number);
    switch (read8(o + state)) {
    case 0:
        place_object(dm::plain, 414, 160, 128);
        // The entry number picks both the picture and the announcement: entry 2 shows picture 657
        // and plays message 0x23.
        show_picture(655 + entry, 0x289 + read8(player_car + pc::car_model));
        start_dj_message(static_cast<uint8_t>(0x21 + entry));
        write8(o + state, 1);
        // Falling through lets a start count that is already at 30 be seen in this same frame; the
        // test is for exactly 30.
        [[fallthrough]];
    case 1:
        if (read16(player_car_object() + po::start_count) == 30) {
            show_picture(49, 0x4C);
            start_dj_message(0x31);
            write8(o + state, 2);
        }
        break;
    case 2:
        if (read16(player_car_object() + po::start_count) == 0) {
            show_picture(50, 0x4B);
            start_dj_message(0x32);
            // The last picture has a countdown of its own, because the start count it waited for
            // has run out.
            write16(o + counter, 30);
            write8(o + state, 3);
        }
        break;
    default:
        if (screen_object::count_down(o + counter) == 0) {
            end_object();
            return;
        }
        break;
    }
    draw_object();
}

void time_digits_start()
{
    uint8_t *o = current_object;
    for (uint32_t i = 0; i < td::count; i++) {
        uint8_t *d = o + td::first + td::size * i;
        // With phase 1 and a roll of 0x40, the first drawing closes the digit to 0 at once and
        // takes in the real one, so the digits open up from nothing.
        write8(d + td::phase, 1);
        write8(d + td::shown, 0);
        write16(d + td::roll, 0x40);
        write32(d + td::value, 0);
    }
    // The place of the units digit; each higher digit stands 18 further left.
    write16(o + td::base_x, 169);
    place_object(dm::plain, 414, 169, 17);
    show_picture(3, 0x40);
}

void time_digits_draw(uint32_t bcd)
{
    uint8_t *o = current_object;
    const int32_t base = read16s(o + td::base_x);
    for (uint32_t i = 0; i < td::count; i++) {
        uint8_t *d = o + td::first + td::size * i;
        const int32_t x = base - 18 * static_cast<int32_t>(i);
        const uint32_t digit = (bcd >> (4 * i)) & 0xF;
        // leading zeros are blank: a digit shows while the value from it up is not 0
        const auto shows = [&](uint32_t value) { return i == 0 || (value >> (4 * i)) != 0; };
        // Phase 0 is at rest, 1 closes the old digit and -1 opens the new one. From a roll of
        // 0x100 a change takes eight frames: 0xC0, 0x80, 0x40, then 0 where the digit is swapped,
        // then 0x40 up to 0x100.
        int8_t phase = read8s(d + td::phase);
        if (phase == 0) {
            if (digit == read8(d + td::shown)) {
                if (shows(bcd))
                    draw_digit(digit, read16(d + td::roll), x);
                continue;
            }
            // A changed digit goes straight on to its first closing step, so no frame is lost at
            // the old size.
            phase = 1;
            write8(d + td::phase, 1);
        }
        if (phase == 1) {
            const int32_t roll = read16s(d + td::roll) - 0x40;
            write16(d + td::roll, static_cast<uint32_t>(roll));
            if (roll > 0) {
                // The closing digit is blanked by the value it was taken from, not by the new one.
                // Going from 10 to 09, the tens digit 1 still shows while it closes, although the
                // new value has no tens.
                if (shows(read32(d + td::value)))
                    draw_digit(read8(d + td::shown), static_cast<uint32_t>(roll), x);
            } else {
                write8(d + td::phase, static_cast<uint8_t>(-1));
                write8(d + td::shown, digit);
                write32(d + td::value, bcd);
            }
            continue;
        }
        // A digit that changes again while opening is not taken up here: it opens fully first, and
        // phase 0 then finds the difference and rolls once more.
        const uint32_t roll = (read16(d + td::roll) + 0x40u) & 0xFFFF;
        write16(d + td::roll, roll);
        if (shows(bcd))
            draw_digit(read8(d + td::shown), roll, x);
        if ((roll & 0xFF) == 0)
            write8(d + td::phase, 0);
    }
}

void time_left_display_check_extension()
{
    // The last announced count is kept, so further calls in the same frame start nothing. If the
    // count rises by two at once, one message covers both.
    const uint8_t decided = read8(screen + rs::stage_ends_decided);
    if (decided > read8(player_car + pc::stage_ends_announced)) {
        write8(player_car + pc::stage_ends_announced, decided);
        start_object_numbered(extend_time_message_start_number);
    }
}

void time_left_display_update()
{
    uint8_t *o = current_object;
    switch (read8(o + state)) {
    case time_waiting:
        // Nothing is shown until the group's clock has arrived; a zero here would otherwise be
        // taken as time run out.
        if (group_time_left() != 0) {
            write16(player_car + pc::time_left, static_cast<uint32_t>(group_time_left()));
            time_digits_start();
            write8(o + state, time_countdown);
        }
        break;
    case time_countdown:
        // During the countdown the time left is not refreshed from the group, so the digits hold
        // the starting time until the car leaves its countdown state.
        if (read8(player_car_object() + po::state) != po::state_countdown)
            write8(o + state, time_running);
        check_time();
        break;
    case time_running:
        time_left_display_check_extension();
        // after the goal the time stays as it was
        if (read8(own_race_copy() + lr::goal_mark) == 0)
            write16(player_car + pc::time_left, static_cast<uint32_t>(group_time_left()));
        // This follows the refresh, so a group clock that has just reached 0 ends the time in this
        // same frame.
        check_time();
        break;
    default:
        time_left_display_check_extension();
        revival_test();
        break;
    }
}

void extend_time_message_start()
{
    uint8_t *o = current_object;
    place_object(dm::sprite, 415, 160, 48);
    show_picture(51, 0x3F);
    // 90 frames are three seconds at 30 steps a second.
    write16(o + counter, 90);
    // The blink unit belongs to this screen, and it is set going once here; the message's own
    // blinking is counted separately.
    uint8_t *lamp = work_ram(blink_unit_addresses[screen_index()]);
    write8(lamp + blink_unit::blinks_left, 16);
    write8(lamp + blink_unit::period, 16);
    write8(lamp + blink_unit::countdown, 16);
    switch_to(extend_time_message_blink_number);
}

void extend_time_message_blink() { blink_to_the_end(false); }

void stage_entry_update()
{
    // In attract mode or a demo the object just ends, leaving the stage fields as they are. In a
    // race it waits until the car reaches the segment the object stands on.
    if (!(read8(screen + sf::flags_91) & sf::attract_or_demo)) {
        if (read16(player_car + pc::car_segment_number) < read16(current_object + ol::road_segment))
            return;
        write8(screen + sf::stage_level, read8(screen + sf::road_start_first));
        write8(screen + sf::stage_reached, read8(screen + sf::road_number));
        write16(player_car + pc::road_start_reached, read16(player_car + pc::road_start_segment));
    }
    end_object();
}

void goal_update()
{
    uint8_t *o = current_object;
    switch (read8(o + state)) {
    case 0:
        // Crossing the goal's segment only marks the goal as reached. The picture waits in the
        // next state for the goal mark in the link record.
        if (read16(player_car + pc::car_segment_number) >= read16(o + ol::road_segment)) {
            write8(player_car + pc::goal_reached, 0xFF);
            write8(o + state, 1);
        }
        return;
    case 1: {
        if (read8(own_link_record() + lr::goal_mark) == 0)
            return;
        write8(player_car + pc::goal_reached, 0xFF);
        place_object(dm::sprite, 412, 160, 144);
        show_picture(757, 0x4C);
        write16(o + goal_time_record + tr::x, 176);
        write16(o + goal_time_record + tr::y, 48);
        write16(o + goal_time_record + tr::palette, text_palette);
        // The finishing time is turned into text once and kept in the object's own text record,
        // which is then drawn each frame.
        time_to_text(checkpoint_time(rs::goal_checkpoint, own_seat()), work_ram_address(o) + goal_time_record + tr::text);
        start_dj_message(leading() ? 0x34 : 0x35);
        fade_out_music_at(0x7F);
        write16(o + counter, 59);
        write8(o + state, 2);
        break;
    }
    case 2:
        // This count and the next, 59 each, hold the goal picture for about four seconds before
        // the song title and the result.
        if (screen_object::count_down(o + counter) == 0) {
            write16(o + counter, 59);
            write8(o + state, 3);
        }
        break;
    case 3:
        if (screen_object::count_down(o + counter) == 0) {
            start_song_title(goal_song_title_address);
            request_sound(16);
            // With other cars in the group, state 5 hands the picture's place to the race result;
            // a car alone keeps its goal picture in state 4. Both run out through the same count
            // of 239.
            if (group_cars() > 1) {
                start_object_numbered(race_result_start_number);
                write8(o + state, 5);
            } else {
                write8(o + state, 4);
            }
            write16(o + counter, 239);
        }
        break;
    default:
        if (screen_object::count_down(o + counter) == 0) {
            end_object();
            return;
        }
        break;
    }
    // the race result takes the goal picture's place
    if (read8(o + state) != 5)
        draw_object();
    // The caption and time are drawn in state 5 as well, so they stay on screen beside the race
    // result.
    draw_text(goal_caption_text_address);
    draw_text(work_ram_address(o) + goal_time_record);
}

void race_result_start()
{
    uint8_t *o = current_object;
    // The verdict is an object of its own, shown with the place picture; both count from 240.
    start_object_numbered(race_result_verdict_start_number);
    const uint32_t place_now = read8(screen + rs::own_place);
    place_object(dm::sprite, 412, 160, 200);
    show_picture(760, place_now == 0 ? 0x41 : 0x42);
    // The place is the picture's frame, counted from 0 for the winner.
    write8(o + ol::frame, place_now);
    write16(o + counter, 240);
    switch_to(race_result_hold_number);
}

void race_result_hold()
{
    if (screen_object::count_down(current_object + counter) == 0) {
        end_object();
        return;
    }
    draw_object();
}

void race_result_verdict_start()
{
    uint8_t *o = current_object;
    const uint32_t place_now = read8(screen + rs::own_place);
    place_object(dm::sprite, 412, 160, 112);
    if (place_now == 0) {
        show_picture(758, 0x41);
        // Only the winner's verdict blinks; the others share the steady hold of the place picture.
        switch_to(race_result_verdict_blink_number);
    } else {
        show_picture(759, 0x42);
        switch_to(race_result_hold_number);
    }
    write8(o + ol::frame, place_now);
    write16(o + counter, 240);
}

// Counting from 240, the first count left is 239, which has bit 2 set, so the verdict begins
// visible.
void race_result_verdict_blink() { blink_to_the_end(true); }

void branch_arrow_update()
{
    uint8_t *o = current_object;
    switch (read8(o + state)) {
    case 0: {
        start_dj_message_if_quiet(leading() ? 0x33 : 0x3A);
        const bool right = read8(player_car + pc::branch_taken) != 0;
        place_object(dm::sprite, 413, 160, 208);
        animation_start(right ? 53 : 52);
        write32(screen + screen_lcd::new_text, right ? fork_right_lcd_text_address : fork_left_lcd_text_address);
        write32(o + palette_list, branch_arrow_palettes_address);
        // Here the counter is the segment at which the arrow starts to leave, 57 beyond the car's
        // present one, so a slow car sees it longer.
        write16(o + counter, read16(own_race_copy() + lr::car_segment) + 57u);
        write8(o + state, 1);
        break;
    }
    case 1:
        if (read8(player_car + pc::race_over) != 0) {
            end_object();
            return;
        }
        if (read16(own_race_copy() + lr::car_segment) >= read16(o + counter)) {
            write8(o + ol::draw_mode, dm::smoothed);
            write8(o + state, 2);
        }
        break;
    default: {
        // The arrow drops 3 rows a frame from 208 while it grows. After 37 steps it is at 319 and
        // still drawn; the next gives 322 and ends it.
        const int32_t y = read16s(o + ol::screen_y) + 3;
        if (y > 320) {
            end_object();
            return;
        }
        write16(o + ol::screen_y, static_cast<uint32_t>(y));
        screen_object::zoom(o, read16(o + ol::zoom_x) + 6u);
        break;
    }
    }
    // the palette steps along its list; a negative word jumps back that many bytes
    uint32_t at = read32(o + palette_list);
    int32_t value = static_cast<int16_t>(data_read16(at));
    // The jump counts from just after the negative word: with three palettes and then -8, the word
    // at byte 6 leads to 6 + 2 - 8 = 0, the start. Only one jump is followed, so it must land on a
    // palette.
    if (value < 0) {
        at = at + 2 + static_cast<uint32_t>(value);
        value = static_cast<int16_t>(data_read16(at));
    }
    write32(o + palette_list, at + 2);
    write16(o + ol::palette, static_cast<uint32_t>(value));
    draw_object();
}

void checkpoint_board_leader_time(uint32_t time, uint32_t seat)
{
    time_to_text(time, text_of(seat & 7));
    // Kept for the rows behind, whose gaps are measured from it.
    write16(current_object + cb::leader_time, time);
}

void checkpoint_board_gap_time(uint32_t gap, uint32_t seat)
{
    // The gap is in hundredths of a second. 7345 is 1 minute, 13 seconds and 45, written 1'13"45;
    // 150 leaves the front blank and reads 1"50.
    const uint32_t minutes = gap / 6000, rest = gap % 6000;
    const uint32_t seconds = rest / 100, fraction = rest % 100;
    uint8_t text[8] = {' ', ' ', ' ', static_cast<uint8_t>('0' + seconds % 10), '"',
                       static_cast<uint8_t>('0' + fraction / 10), static_cast<uint8_t>('0' + fraction % 10), 0};
    // The test is on the whole gap, so with minutes the tens of seconds are written even when 0:
    // 6150 reads 1'01"50.
    if (gap >= 1000)
        text[2] = static_cast<uint8_t>('0' + seconds / 10);
    if (minutes != 0) {
        text[0] = static_cast<uint8_t>('0' + minutes);
        text[1] = '\'';
    }
    uint8_t *at = work_ram(text_of(seat & 7));
    for (uint32_t i = 0; i < 8; i++)
        write8(at + i, text[i]);
}

void checkpoint_board_draw_row(uint32_t seat, uint32_t row)
{
    uint8_t *o = current_object;
    seat &= 7;
    const int32_t offset = row_offset(seat);
    const uint32_t entry = read8(world_variable(seat_entry_numbers_address + seat));
    draw_part(dm::sprite, 414, place_of(checkpoint_board_number_places_data, row), offset,
              table_read16(checkpoint_board_number_animations_data, 2 * entry), 0x27, 0, 0x100);
    // The low half of the word is the car's animation and the high half its palette.
    const uint32_t sprite = read32(o + cb::car_sprites + 4 * seat);
    draw_part(dm::plain, 413, place_of(checkpoint_board_car_places_data, row), offset, sprite & 0xFFFF, sprite >> 16,
              4, 0x40);
    const row_place text_at = place_of(checkpoint_board_time_places_data, row);
    // The y goes in the high 16 bits. The x is cut to 16 so that a negative one does not spill
    // into y: 100 less 0x100 is -156, passed as 0xFF64.
    draw_text_at(static_cast<uint32_t>(text_at.y) << 16 | (static_cast<uint32_t>(text_at.x + offset) & 0xFFFF),
                 row == 0 ? 0xC0 : text_palette, text_of(seat));
    if (row != 0)
        draw_part(dm::sprite, 414, place_of(checkpoint_board_behind_places_data, row), offset, 54, 0x4A, 0, 0x100);
}

void checkpoint_board_update()
{
    uint8_t *o = current_object;
    const uint32_t own = own_seat();
    switch (read8(o + state)) {
    case board_set_up: {
        const uint8_t *group = group_copy();
        const uint32_t cars = std::min<uint32_t>(group_cars(), cb::seats);
        for (uint32_t i = 0; i < cars; i++) {
            const uint32_t seat = read8(group + lr::group_seats + i) & 7;
            const uint32_t model = read8(work_ram(race_copy_address(seat)) + lr::car_model) & 7;
            // Stored by seat because the row a car takes can differ from one checkpoint to the
            // next.
            write32(o + cb::car_sprites + 4 * seat, table_read32(checkpoint_board_car_sprites_data, 4 * model));
        }
        // Checkpoints already applied count as seen, so the board opens only for the next one.
        write8(o + cb::count_seen, read8(screen + rs::seat_checkpoints_applied + own));
        write8(o + cb::rows_active, 0);
        write8(o + state, board_waiting);
        break;
    }
    case board_waiting: {
        const uint32_t count = read8(screen + rs::seat_checkpoints_applied + own);
        if (count == read8(o + cb::count_seen))
            break;
        write8(o + cb::count_seen, count);
        // The count is one more than the index of the checkpoint just applied, so a count of 1
        // opens the board for checkpoint 0.
        write8(o + cb::checkpoint, count - 1u);
        write16(o + cb::expiry, read16(player_car + pc::car_segment_number) + board_segments);
        write8(o + state, board_showing);
        break;
    }
    default: {
        // a checkpoint the race state has no table for shows no rows
        const uint32_t c = read8(o + cb::checkpoint);
        // The number of cars is read again each step, so a car that gets to the checkpoint while
        // the board is up gains a row.
        const uint32_t rows = c < rs::checkpoint_count ? std::min<uint32_t>(read8(screen + rs::checkpoint_cars + c), cb::seats) : 0;
        for (uint32_t row = 0; row < rows; row++) {
            const uint32_t seat = read8(screen + rs::checkpoint_place_seats + 8 * c + row) & 7;
            if (step_row(seat, row, c))
                checkpoint_board_draw_row(seat, row);
        }
        // Setting 0 makes the expiry last: each row that is in place, or comes into place later,
        // finds it and slides out.
        if (read16(player_car + pc::car_segment_number) >= read16(o + cb::expiry))
            write16(o + cb::expiry, 0);
        // This comes after the loop, when new rows have been counted. The phases go back to
        // row_new only once all rows are gone; resetting a single row sooner would make it slide
        // in again.
        if (read8(o + cb::rows_active) == 0) {
            for (uint32_t s = 0; s < cb::seats; s++)
                write8(o + cb::phases + s, row_new);
            write8(o + state, board_waiting);
        }
        break;
    }
    }
}
