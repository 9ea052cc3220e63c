// The car select object: the screen's set-up, the zoom onto the turntable, turning it with the
// wheel, the confirmations of the car and the transmission, the wait for the race group, and
// the turntable floor and sky drawn through the line-scroll tables.
#include "game/screens/car_select.h"

#include "asset_system/game_tables.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/palettes.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/text.h"
#include "game/operator/coins.h"
#include "game/operator/lcd.h"
#include "game/race/course.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_math.h"
#include "game/race/race_messages.h"
#include "game/race/race_progress.h"
#include "game/race/race_state.h"
#include "game/road/car_radio.h"
#include "game/road/race_background.h"
#include "game/road/road_surface.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_steps.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;
namespace cs = car_select_layout;
namespace css = car_select_screen;
namespace tm = car_select_tilemap_layout;
namespace sl = screen_layout;
namespace si = screen_inputs;
namespace pc = player_car_layout;
namespace lr = link_record_layout;

// These numbers go to start_child or into the handler field, so each has to agree with the
// function number that car_select.h gives for that handler.
constexpr uint32_t function_run = 42;
constexpr uint32_t function_attendant = 43;
constexpr uint32_t function_turntable_car = 44;
constexpr uint32_t function_scenery = 45;
constexpr uint32_t function_welcome_letters = 46;
constexpr uint32_t function_heading = 48;
constexpr uint32_t function_transmission_choice = 50;
constexpr uint32_t function_car_caption = 57;
constexpr uint32_t function_waiting_banner = 59;
constexpr uint32_t function_entries = 60;

// car_select_start does not write the state, so the slot has to hold 0 there for the set-up to run
// first. Several states run the next state's step in the same call, so a state can pass without a
// step of its own.
enum : uint8_t {
    set_up = 0,
    wait_for_graphics = 1,
    still_picture = 2,
    zoom_in = 3,
    choose_car = 4,
    choose_transmission = 5,
    confirmed_elsewhere = 6,   // never entered by the screen itself
    wait_for_entry = 7,
    wait_for_group = 8,
    leave = 9,
    left = 10,
};

// Counted in steps of 1/30 second. car_select_start writes 630 and runs a step at once, which
// leaves 629.
constexpr uint16_t time_limit = 630;                  // 21 seconds
constexpr uint16_t transmission_time = 180;           // at least 6 seconds after the car
constexpr uint8_t confirm_lock_out = 30;
constexpr uint16_t still_steps = 30;
constexpr uint16_t leave_steps = 60;
constexpr int32_t camera_start = -768;
constexpr int32_t zoom_step = 64;
// The gap between 64 and 191 keeps a pedal held near one threshold from counting as several
// presses.
constexpr uint8_t pedal_released = 64;                // the latch counts down under this
constexpr uint8_t pedal_pressed = 191;                // and is set above this
constexpr uint8_t wheel_centre = 128;
constexpr uint8_t wheel_back_left = 96;               // a turn to the left reverses under this
constexpr uint8_t wheel_back_right = 160;             // a turn to the right at this or more
// 16 steps of angle_step make 512, the angle between two neighbouring cars, so a full turn ends
// exactly on a car.
constexpr int8_t turn_steps = 16;
constexpr int8_t turn_reversed = 15;
constexpr int8_t turn_delay_restart = 15;
constexpr uint16_t angle_step = 32;
constexpr int32_t skew_step = 6;
constexpr uint16_t panel_layer_away = 224;
constexpr uint8_t music_car_select = 15;
constexpr uint8_t dj_welcome = 59;
constexpr uint8_t dj_group_ready = 60;
constexpr uint8_t flag_on = 255;
constexpr uint8_t turntable_cars = 8;
constexpr uint8_t scenery_groups = 12;

// Screen lines: the sky above, the turntable floor below.
constexpr uint32_t screen_lines = 224;
constexpr uint32_t sky_lines = 104;
constexpr uint32_t floor_lines = screen_lines - sky_lines;
constexpr uint16_t first_line_select = 152;
// The masked value takes the four offsets 0, 0x800, 0x1000 and 0x1800, one for each line table
// page.
constexpr uint32_t line_table_mask = 0x1800;          // the layer control's page, times 2
constexpr uint32_t next_line_page = road_line_table_page_size;
constexpr uint32_t second_line_page = 2 * road_line_table_page_size;
constexpr uint32_t floor_shift = 6;                   // the accumulators count 1/64 pixel
constexpr uint32_t floor_scroll_mask = 0x3FF;

enum : uint8_t { choice_idle = 0, choice_turning = 1, choice_done = 2 };

uint8_t wheel() { return read8(screen + sl::analog_snapshot + si::wheel); }
uint8_t gas() { return read8(screen + sl::analog_snapshot + si::gas); }
bool start_pressed() { return (read32(screen + sl::inputs_pressed) & start_button) != 0; }

// The background follows the turntable, a quarter of its angle.
void scroll_background(uint8_t *o)
{
    // The scroll runs against the angle: angle 512 gives -128. start_turntable writes the same
    // relation directly as -128 for each car.
    put_halfword_at(o, cs::background_scroll, 0u - (uint32_t{read16(o + cs::angle)} >> 2));
}

// Angle and floor move together here, so a change of angle during play should come through this
// function. The skew works on current_object, so o has to be that object. The angle is not reduced
// to one turn; its halfword wraps at 65536, which is 16 whole turns.
void turn_by(uint8_t *o, int32_t direction)
{
    write16(o + cs::angle, read16(o + cs::angle) + static_cast<uint32_t>(direction * angle_step));
    car_select_skew_floor(direction * skew_step);
}

// The two line tables written ahead of the page the video shows: the next one and the one
// after it.
struct line_tables {
    uint32_t a, b;
};
line_tables next_line_tables(const uint8_t *o)
{
    // With pages of 0x800 bytes, shown page 3 gives pages 0 and 1: the addition wraps through the
    // mask, and the XOR flips the page's upper bit, which equals going two pages on.
    const uint32_t s = read16(variable_at(road_page_shadow));
    const uint32_t t = read32(o + cs::line_scrolls);
    return {t + ((s * 2 + next_line_page) & line_table_mask), t + (((s * 2) & line_table_mask) ^ second_line_page)};
}
void write_line(uint32_t table, uint32_t line, uint32_t value) { ram_write16(table + 2 * line, value); }
uint8_t *floor_accumulator(uint32_t i) { return screen + css::floor_accumulators + 2 * i; }

// Lock-out and pedal latch, as in every step from the still picture on.
void upkeep(uint8_t *o)
{
    // This repeats the counting of car_select_wait_confirm without giving a result. A step should
    // call one or the other, as both would count the lock-out down twice. A pedal already held
    // during the picture or the zoom sets the latch here, so it does not confirm a car when the
    // choice opens.
    if (read8(o + cs::lock_out) != 0)
        write8(o + cs::lock_out, read8(o + cs::lock_out) - 1u);
    if (read8(o + cs::gas_latch) != 0) {
        if (gas() < pedal_released)
            write8(o + cs::gas_latch, read8(o + cs::gas_latch) - 1u);
    } else if (gas() > pedal_pressed) {
        write8(o + cs::gas_latch, 1);
    }
}

// Whole seconds, rounded down: 180 steps show 6 and 179 show 5.
void show_time(uint8_t *o) { time_digits_draw(binary_to_bcd(read16(o + cs::time_left) / 30u)); }

void still_picture_step(uint8_t *o)
{
    upkeep(o);
    if (screen_object::count_down(o + cs::steps) == 0)
        write8(o + cs::state, zoom_in);
    show_time(o);
}

void set_up_screen(uint8_t *o)
{
    // With the flag set, the LCD, the song title, the music and the DJ message are all left as
    // they are.
    if (read8(screen + game_mode_layout::keep_sound) == 0) {
        clear_lcd();
        write8(screen + screen_lcd::face_on, flag_on);
        start_song_title(car_select_song_title);
        request_sound(music_car_select);
        start_dj_message(dj_welcome);
    }
    // The record's addresses are copied into the object first, because the panel scroll and the
    // line table fills below, and the later steps, reach the layers through these fields.
    const uint8_t *r = table_span(car_select_tilemap_setups_data, uint64_t{tm::size} * screen_index(), tm::size);
    write32(o + cs::background_scroll, read32(r + tm::background_scroll));
    write32(o + cs::second_scroll, read32(r + tm::second_scroll));
    write32(o + cs::panel_scroll_x, read32(r + tm::panel_scroll_x));
    write32(o + cs::panel_scroll_y, read32(r + tm::panel_scroll_y));
    write32(o + cs::line_scrolls, read32(r + tm::line_scrolls));
    write32(o + cs::line_selects, read32(r + tm::line_selects));
    set_up_background(rom_pointer(read32(r + tm::background)));
    uint8_t *layers = variable_at(road_page_shadow);
    // ORed in, so the bits already set in the layer control shadow survive.
    write16(layers, read16(layers) | read16(r + tm::layer_bits));
    // 224 is the full height of the screen in lines, which moves the transmission panel's layer
    // out of the way.
    put_halfword_at(o, cs::panel_scroll_y, panel_layer_away);
    screen_object::start_child(function_welcome_letters, nullptr);
    write8(o + cs::state, wait_for_graphics);
    const uint32_t selects = read32(o + cs::line_selects);
    const uint32_t scrolls = read32(o + cs::line_scrolls);
    for (uint32_t page = 0; page < road_line_table_pages; ++page) {
        for (uint32_t n = 0; n < screen_lines; ++n)
            write_line(selects + road_line_table_page_size * page, n, first_line_select + n);
    }
    // All pages start unscrolled, and the accumulators are cleared with them, so that the first
    // skew starts from what the tables show.
    for (uint32_t page = 0; page < road_line_table_pages; ++page)
        move_halfwords(scrolls + road_line_table_page_size * page, zero_block_address, screen_lines);
    move_halfwords(work_ram_address(screen) + css::floor_accumulators, zero_block_address, screen_lines);
}

// Runs once, when the graphics queue is empty. The object's fields get their starting values here
// and not in the set-up, so the states before this one must not rely on them.
void start_turntable(uint8_t *o)
{
    screen_object::start_child(function_attendant, o, 0);
    screen_object::start_child(function_entries, o, 0);
    // The index goes down, so car 7 is started first and car 0 last; the scenery groups follow the
    // same order.
    for (uint32_t m = turntable_cars; m-- > 0;)
        screen_object::start_child(function_turntable_car, o, static_cast<uint8_t>(m));
    for (uint32_t g = scenery_groups; g-- > 0;)
        screen_object::start_child(function_scenery, o, static_cast<uint8_t>(g));
    const uint32_t seat = own_seat();
    // The car offered first depends on the place held for the own seat, looked up in the table of
    // default cars.
    const uint8_t m = table_read8(car_select_default_cars_data, read8(screen + race_state_layout::seat_places + seat));
    write8(player_car + pc::car_model, m);
    write8(player_car + pc::transmission, 0);
    write8(o + cs::car_confirmed, 0);
    write8(o + cs::transmission_confirmed, 0);
    // Angle and background have to agree from the start. For car 3 the angle is 1536 and the
    // scroll -384, just what scroll_background would give.
    put_halfword_at(o, cs::background_scroll, 0u - m * 128u);
    put_halfword_at(o, cs::second_scroll, 0);
    write16(o + cs::angle, m * turntable_car_angle);
    write16(o + cs::sky_drift, 0);
    write8(o + cs::turn, 0);
    // With the delay at 1, a table value of 1 is enough for new_turn to start the first turn
    // without the usual wait.
    write8(o + cs::turn_delay, 1);
    write8(o + cs::gas_latch, 0);
    write8(o + cs::floor_copies, 0);
    write8(o + cs::lock_out, confirm_lock_out);
    time_digits_start();
    write32(screen + css::camera_offset, static_cast<uint32_t>(camera_start));
    write32(screen + css::radius_offset, 0);
    write16(o + cs::steps, still_steps);
    write8(o + cs::state, still_picture);
    queue_palette(read32(car_select_palette_data));
}

// From -768 in steps of 64 the camera reaches 0 in the twelfth call. Only then do the heading and
// the caption start and the choice open.
void zoom_in_step(uint8_t *o)
{
    upkeep(o);
    const int32_t camera = add32(read32s(screen + css::camera_offset), zoom_step);
    write32(screen + css::camera_offset, static_cast<uint32_t>(camera));
    if (camera >= 0) {
        write8(o + cs::state, choose_car);
        screen_object::start_child(function_heading, o, 0);
        screen_object::start_child(function_car_caption, o, 0);
    }
    show_time(o);
}

// One step of a turn under way; reversing the wheel turns back to the car it left.
void turn_step(uint8_t *o)
{
    // The sign is the direction and the size is the steps left. Reversing at 10 means 6 steps were
    // made (+192): 10 - 15 leaves -5, this step takes 32 back, and five more reach 0 again.
    // Whichever way the wheel goes, the count reaches 0 only with the angle on a multiple of 512.
    const int8_t t = read8s(o + cs::turn);
    const uint8_t w = wheel();
    if (t < 0) {
        if (w < wheel_back_left) {
            write8(o + cs::turn, static_cast<uint8_t>(t + turn_reversed));
            turn_by(o, 1);
        } else {
            write8(o + cs::turn, static_cast<uint8_t>(t + 1));
            turn_by(o, -1);
        }
    } else if (w >= wheel_back_right) {
        write8(o + cs::turn, static_cast<uint8_t>(t - turn_reversed));
        turn_by(o, -1);
    } else {
        write8(o + cs::turn, static_cast<uint8_t>(t - 1));
        turn_by(o, 1);
    }
    scroll_background(o);
}

// The wheel's eight zones of 32 values each take their own amount off the delay, so the table sets
// how soon a turn repeats. With 5 a step, 15 goes to 10, 5 and 0, and the turn starts on the third
// step. A zone with 0 never starts one.
void new_turn(uint8_t *o)
{
    const uint8_t w = wheel();
    const int8_t delay = static_cast<int8_t>(read8(o + cs::turn_delay) - table_read8(car_select_turn_delays_data, w / 32));
    write8(o + cs::turn_delay, static_cast<uint8_t>(delay));
    if (delay > 0)
        return;
    write8(o + cs::turn_delay, turn_delay_restart);
    // A wheel left of centre gives a positive count, which raises the angle towards the next
    // higher car number. The turn's first movement comes with turn_step in the next step.
    write8(o + cs::turn, static_cast<uint8_t>(w < wheel_centre ? turn_steps : -turn_steps));
}

void confirm_car(uint8_t *o)
{
    const uint8_t m = screen_object::player_car_model();
    write8(o + cs::car_confirmed, flag_on);
    // The high byte is the car and the low byte the car plus 1: car 2 gives 0x0203. Car 0 gives
    // 0x0001, so a published choice is never 0.
    write16(own_link_record() + lr::chosen_car, m * 256u + m + 1u);
    // The new lock-out keeps start from confirming the transmission straight after the car.
    write8(o + cs::lock_out, confirm_lock_out);
    request_sound(table_read8(car_select_car_sounds_data, m));
    // Time is only ever raised here. After a time-out it goes from 0 back to 180, so the
    // transmission still gets its 6 seconds.
    if (read16(o + cs::time_left) < transmission_time)
        write16(o + cs::time_left, transmission_time);
    screen_object::start_child(function_transmission_choice, o, 0);
    write8(o + cs::state, choose_transmission);
}

void choose_car_step(uint8_t *o)
{
    // When time is up the wheel is no longer read, and a turn under way is left where it stands;
    // car_select_turn_to_choice finishes it.
    const bool timed_out = read16(o + cs::time_left) == 0;
    if (!timed_out) {
        bool turning = false;
        if (read8(o + cs::turn) != 0) {
            turn_step(o);
            turning = read8(o + cs::turn) != 0;
        }
        // A turn that ended in this very step may be followed at once by the countdown to the
        // next, so a held wheel keeps the turntable going.
        if (!turning)
            new_turn(o);
    }
    // the car nearest the front
    write8(player_car + pc::car_model, ((read16(o + cs::angle) + 256u) >> 9) & 7u);
    // The wait function also counts the lock-out and sets the latch, so it is called once a step;
    // on a time-out it is skipped altogether.
    if (timed_out || !car_select_wait_confirm())
        confirm_car(o);
    // The order matters: the confirmation above lets the turn begin in the same step, and the
    // scroll update has to follow any skew because it moves floor_copies on from 3.
    car_select_turn_to_choice();
    car_select_update_rowscroll();
    show_time(o);
}

void turn_and_scroll()
{
    car_select_turn_to_choice();
    car_select_update_rowscroll();
}

// From the waiting banner on the time is no longer shown.
void leave_step(uint8_t *o)
{
    // The state changes to left together with the play step, so the screen's play step is advanced
    // just once.
    if (screen_object::count_down(o + cs::steps) == 0) {
        fade_out_music();
        write8(screen + sl::play_step, read8(screen + sl::play_step) + 1u);
        write8(o + cs::state, left);
    }
    turn_and_scroll();
}

void wait_for_group_step(uint8_t *o)
{
    // Only the value 1 keeps the screen waiting; with any other the leave countdown has its first
    // step right away.
    if (players_not_ready() == 1) {
        turn_and_scroll();
        return;
    }
    start_dj_message_if_quiet(dj_group_ready);
    write8(o + cs::state, leave);
    leave_step(o);
}

void wait_for_entry_step(uint8_t *o)
{
    // Until the entry period is over the turntable still finishes its turn and the sky keeps
    // drifting.
    if (read8(o + cs::entry_over) == 0) {
        turn_and_scroll();
        return;
    }
    // Reached once, since the state moves on in the same step.
    set_player_ready();
    write8(o + cs::state, wait_for_group);
    wait_for_group_step(o);
}

void wait_from_now(uint8_t *o)
{
    // The count is set here but starts to run only in leave_step; the two waiting states between
    // do not touch it.
    write16(o + cs::steps, leave_steps);
    write8(o + cs::state, wait_for_entry);
    wait_for_entry_step(o);
}

void choose_transmission_step(uint8_t *o)
{
    // when the time runs out the transmission read in the step before stands
    if (read16(o + cs::time_left) != 0) {
        // The transmission is stored on every step, so the value read last is already in place
        // when the choice is confirmed or the time runs out.
        write8(player_car + pc::transmission, table_read8(car_select_wheel_transmissions_data, wheel() / 32));
        if (car_select_wait_confirm()) {
            turn_and_scroll();
            show_time(o);
            return;
        }
    }
    // The confirmation and the time-out both end up here, and only once, as the state changes
    // below.
    screen_object::start_child(function_waiting_banner, o, 0);
    write8(o + cs::transmission_confirmed, flag_on);
    wait_from_now(o);
}

}  // namespace

// Object 41: the time limit, then the state machine from this step on.
void car_select_start()
{
    write16(current_object + cs::time_left, time_limit);
    // The handler is switched to the running function, which is then called directly so that the
    // starting step does its work too.
    write32(current_object + ol::handler, function_run);
    car_select_run();
}

void original_car_select_run()
{
    uint8_t *o = current_object;
    // Nothing in this object clears the flag again, so it stands even if the countdown later
    // leaves 0.
    if (read16(work_ram(seat_link_records + lr::entry_countdown)) == 0)
        write8(o + cs::entry_over, flag_on);
    // Every state uses up time, the wait for the graphics included. The count does not stop at 0
    // but wraps to 65535, so the two choosing states have to act in the very step that reads 0;
    // the states after them do not look at it.
    write16(o + cs::time_left, read16(o + cs::time_left) - 1u);
    switch (read8(o + cs::state)) {
    case set_up: set_up_screen(o); break;
    case wait_for_graphics:
        // the background's graphics are still being unpacked
        if (read16(screen + sl::unpack_queue) != 0)
            break;
        start_turntable(o);
        still_picture_step(o);
        break;
    case still_picture: still_picture_step(o); break;
    case zoom_in: zoom_in_step(o); break;
    case choose_car: choose_car_step(o); break;
    case choose_transmission: choose_transmission_step(o); break;
    // Goes straight to the waiting states, without the banner and without setting
    // transmission_confirmed.
    case confirmed_elsewhere: wait_from_now(o); break;
    case wait_for_entry: wait_for_entry_step(o); break;
    case wait_for_group: wait_for_group_step(o); break;
    case leave: leave_step(o); break;
    case left: turn_and_scroll(); break;
    default:
        break;
    }
}

// The pedal confirms once when pressed; after that only a release under 64 and a new press
// above 191 confirm again. The start button confirms whenever no lock-out runs.
bool car_select_wait_confirm()
{
    // Returns true while there is no confirmation. The lock-out is counted down before it is
    // tested, so with 30 the thirtieth call can already confirm.
    uint8_t *o = current_object;
    if (read8(o + cs::lock_out) != 0)
        write8(o + cs::lock_out, read8(o + cs::lock_out) - 1u);
    const bool locked = read8(o + cs::lock_out) != 0;
    bool confirmed;
    if (read8(o + cs::gas_latch) != 0) {
        if (gas() < pedal_released)
            write8(o + cs::gas_latch, read8(o + cs::gas_latch) - 1u);
        confirmed = !locked && start_pressed();
    } else if (gas() > pedal_pressed) {
        // The latch is set even under a lock-out: a press made then is used up, and the pedal has
        // to be released before it counts again.
        write8(o + cs::gas_latch, 1);
        confirmed = !locked;
    } else {
        confirmed = !locked && start_pressed();
    }
    return !confirmed;
}

// The floor lines slide by delta a line further down the screen (twice as much in the table
// after next), so that the floor seems to turn with the turntable.
void car_select_skew_floor(int32_t delta)
{
    // Line i moves by (i + 1) times delta, so lines lower on the screen move faster. From 0 with
    // delta 6, the lowest line (i = 119) gets 720 / 64 = 11 pixels in the next table and 1440 / 64
    // = 22 in the one after. The accumulator keeps the further place. Its wrap at 65536 is 1024
    // pixels, the range of the mask, so no jump shows, and negative deltas work as well.
    uint8_t *o = current_object;
    const line_tables t = next_line_tables(o);
    const uint32_t d = static_cast<uint32_t>(delta);
    for (uint32_t i = 0; i < floor_lines; ++i) {
        const uint32_t acc = read16(floor_accumulator(i));
        write_line(t.a, sky_lines + i, ((acc + d * (i + 1)) >> floor_shift) & floor_scroll_mask);
        write_line(t.b, sky_lines + i, ((acc + 2 * d * (i + 1)) >> floor_shift) & floor_scroll_mask);
        write16(floor_accumulator(i), acc + 2 * d * (i + 1));
    }
    // 3 marks a skew made in this step. car_select_update_rowscroll then leaves the floor alone
    // once, since copying now would overwrite the halfway place in the next table.
    write8(o + cs::floor_copies, 3);
}

void car_select_skew_floor_previous() { car_select_skew_floor(-skew_step); }
void car_select_skew_floor_next() { car_select_skew_floor(skew_step); }

// The sky drifts a pixel a step; the floor's final place reaches both tables in the two steps
// after its last skew.
void car_select_update_rowscroll()
{
    uint8_t *o = current_object;
    // The same drift goes to all 104 sky lines of both tables, whether or not the turntable moves.
    const uint16_t drift = static_cast<uint16_t>(read16(o + cs::sky_drift) + 1);
    write16(o + cs::sky_drift, drift);
    const line_tables t = next_line_tables(o);
    for (uint32_t n = 0; n < sky_lines; ++n) {
        write_line(t.a, n, drift);
        write_line(t.b, n, drift);
    }
    // After the last skew the count goes 3, 2, 1, 0: the first step only counts, the next two copy
    // the floor, and at 0 the floor lines stay untouched. A new skew starts it again at 3.
    const uint8_t copies = read8(o + cs::floor_copies);
    if (copies == 3) {
        write8(o + cs::floor_copies, 2);
        return;
    }
    if (copies != 1 && copies != 2)
        return;
    for (uint32_t i = 0; i < floor_lines; ++i) {
        // A halfword shifted right by 6 is at most 1023, so no mask is needed here.
        const uint32_t scroll = uint32_t{read16(floor_accumulator(i))} >> floor_shift;
        write_line(t.a, sky_lines + i, scroll);
        write_line(t.b, sky_lines + i, scroll);
    }
    write8(o + cs::floor_copies, copies - 1u);
}

// Once the car is confirmed the turntable turns the short way onto it.
void car_select_turn_to_choice()
{
    uint8_t *o = current_object;
    if (read8(o + cs::car_confirmed) == 0)
        return;
    // start_turntable does not set choice_turn, so the slot has to hold 0 there when the object
    // starts.
    if (read8(o + cs::choice_turn) == choice_idle)
        write8(o + cs::choice_turn, choice_turning);
    if (read8(o + cs::choice_turn) != choice_turning)
        return;
    // Both angles are scaled so that one turn fills 16 bits, and the signed difference then gives
    // the short way. For car 0 at angle 4000, 0 - 64000 wraps to 1536, so the turntable goes
    // forward and three steps of 32 reach 4096. Angles are multiples of 32, so the target is
    // always met exactly.
    const uint16_t target = static_cast<uint16_t>(uint32_t{screen_object::player_car_model()} << 13);
    const uint16_t at = static_cast<uint16_t>(read16(o + cs::angle) * 16u);
    if (at == target) {
        write8(o + cs::choice_turn, choice_done);
        return;
    }
    turn_by(o, static_cast<int16_t>(target - at) < 0 ? -1 : 1);
    scroll_background(o);
}

// e is the distance from the viewer, and f = 0x100000 / e the scale: 256 gives 4096, or 1, and 512
// gives half. At the zoom's start, with the camera at -768, points with z up to 512 count as
// behind. Each exit before the drawing clears the smoothed flag.
int32_t turntable_draw(int32_t x, int32_t y, int32_t z)
{
    uint8_t *o = current_object;
    const int32_t e = add32(add32(z, read32s(screen + car_select_screen::camera_offset)), 256);
    if (e <= 0) {
        write8(o + ol::flags, read8(o + ol::flags) & ~ol::smoothed);
        return 0;
    }
    const int32_t f = 0x100000 / e;
    const uint32_t g = (static_cast<uint32_t>(e) >> 4) & 0xFFF;
    // Distances 1 to 15 end here too: the point is in front, so its scale is returned, but nothing
    // is drawn.
    if (g == 0) {
        write8(o + ol::flags, read8(o + ol::flags) & ~ol::smoothed);
        return f;
    }
    // Nearer pieces get the higher layer value: distance 256 gives 240 and distance 512 gives 224.
    write16(o + ol::depth_layer, 256 - g);
    // With x = 100 at distance 512, 100 * 2048 / 4096 + 160 puts the piece at 210. screen_x is
    // written even when the test below rejects the piece.
    const int32_t sx = add32(round_shift(mul32(x, f), 12), 160);
    write16(o + ol::screen_x, static_cast<uint32_t>(sx));
    if (sx <= turntable_left - screen_more_left || sx >= turntable_right + screen_more_right) {
        write8(o + ol::flags, read8(o + ol::flags) & ~ol::smoothed);
        return f;
    }
    write16(o + ol::screen_y, static_cast<uint32_t>(add32(round_shift(mul32(y, f), 12), 96)));
    // The size factor is scaled like the position: a piece of size 256 at distance 512 is drawn
    // with zoom 128.
    const int32_t zoom = round_shift(mul32(f, read16(o + car_select_piece_layout::size)), 12);
    write16(o + ol::zoom_x, static_cast<uint32_t>(zoom));
    write16(o + ol::zoom_y, static_cast<uint32_t>(zoom));
    draw_object();
    return f;
}
