// The ending actors read the screen's own race copy: only the screen's own car runs the
// ending, so that copy is its car's.
#include "game/road/goal_actors.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/engine/sprite_lists.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_record.h"
#include "game/race/race_cars.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/screen_fields.h"
#include "game/screens/screen_objects.h"
#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

namespace {
namespace sl = screen_layout;
namespace ol = object_layout;
namespace lr = link_record_layout;
namespace rc = race_car_layout;
namespace ga = goal_actor_layout;
namespace eal = ending_actor_list_layout;
namespace gac = goal_actor_command;

// The handler number of goal_actor_run. begin_script stores it so that an actor's set-up handler
// runs once and the following steps go straight to the script.
constexpr uint32_t run_number = 154;
constexpr int32_t ending_column = 160;
constexpr int32_t ending_row = 222;
constexpr uint32_t mirrored_view = 0x40;     // bit of a frame's first piece word
constexpr uint32_t mirrored_places = 52;     // the places of the mirrored views follow the others'
constexpr uint32_t view_measure_step = 3;
constexpr uint32_t place_wait_unit = 8;
constexpr uint16_t car_push = 0x4000;        // half a segment on the car's way

// An animation frame record: u16 piece count, then the first piece.
constexpr uint32_t frame_flags = 2;
constexpr uint32_t frame_view_measure = 4;
constexpr uint32_t frame_y_offset = 6;
constexpr uint32_t frame_x_offset = 8;

uint8_t *car_at_address(const uint8_t *o) { return work_ram(read32(o + ga::car)); }

// The actor's own script from its first step.
void begin_script()
{
    uint8_t *o = current_object;
    write32(o + ol::handler, run_number);
    write8(o + ol::draw_mode, 0);
    goal_actor_run();
}

// Must be called with the race car as the current object: its address goes to each actor, whose
// set-up may read the car's place, zoom and riders through it.
void start_actors(uint32_t pairs, uint32_t count)
{
    const uint32_t car = work_ram_address(current_object);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t pair = pairs + eal::pair_size * k;
        const uint32_t handler = data_read32(pair + eal::handler);
        const uint32_t script = data_read32(pair + eal::script);
        uint8_t *a = start_object();
        write32(a + ol::handler, function_number(handler));   // 0 for an address that is no function
        write32(a + ga::next, script);
        write32(a + ga::car, car);
    }
}

// What a command leaves the step with.
enum class outcome { drawn, not_drawn, ended, go_on };
struct command_end {
    outcome how;
    uint32_t next;   // go_on: the command to read next, in the same step
};

// Declared ahead because run_last_again and run_command call each other. The nesting stops at one
// level: a place wait returns before it is stored as the last command, so the last command is not
// itself a place wait.
command_end run_command(uint8_t *o, uint32_t at);

// A repeat or a place wait runs the last command again while its counter is within the limit;
// with no last command yet there is nothing to repeat, so it is done at once.
bool run_last_again(uint8_t *o, uint32_t limit, command_end &end)
{
    // The sum is made in 32 bits, so a counter of 0xFFFF gives 65536 and does not wrap to 0. With
    // a limit of 3 the last command runs in three more steps; the fourth finds 4, clears the
    // counter and lets the script go on in that same step.
    const uint32_t counter = read16(o + ga::counter) + 1u;
    const uint32_t last = read32(o + ga::last);
    if (counter > limit || last == 0) {
        write16(o + ga::counter, 0);
        return false;
    }
    write16(o + ga::counter, counter);
    // Running the last command sets next to the address just behind it. When the repeat or place
    // wait stands there, it is read again in the next step.
    end = run_command(o, last);
    return true;
}

command_end run_command(uint8_t *o, uint32_t at)
{
    const uint32_t word = data_read16(at);
    uint32_t p = at + 2;
    // Each set bit takes its operands from here in turn, so the order of the tests below is the
    // script's format. For 0x0A00, move_x and move_y, x is read at at + 2, y at at + 4, and the
    // next command stands at at + 6.
    auto operand = [&p] {
        const uint32_t v = data_read16(p);
        p += 2;
        return v;
    };
    if (word & gac::advance)
        animation_advance();
    if (word & gac::set_frame)
        write8(o + ol::frame, operand() & 0xFF);
    if (word & gac::move_x)
        write16(o + ol::screen_x, read16(o + ol::screen_x) + operand());
    if (word & gac::set_x)
        write16(o + ol::screen_x, operand());
    if (word & gac::move_y)
        write16(o + ol::screen_y, read16(o + ol::screen_y) + operand());
    if (word & gac::set_y)
        write16(o + ol::screen_y, operand());
    if (word & gac::grow) {
        const uint32_t dz = operand();
        write16(o + ol::zoom_x, read16(o + ol::zoom_x) + dz);
        write16(o + ol::zoom_y, read16(o + ol::zoom_y) + dz);
    }
    if (word & gac::set_zoom)
        screen_object::zoom(o, operand());
    if (word & gac::move_layer)
        write16(o + ol::depth_layer, read16(o + ol::depth_layer) + operand());
    if (word & gac::set_layer)
        write16(o + ol::depth_layer, operand());
    if (word & gac::start_animation) {
        // unlike animation_start, the zoom stays as the script set it
        const uint32_t animation = operand();
        const uint32_t duration = data_read8(table_read32(sprite_animations_data, 4 * animation));
        write16(o + ol::animation, animation);
        write8(o + ol::frame_duration, duration);
        write8(o + ol::frame_countdown, duration);
        // A frame number from the same word's set_frame is lost here, as that bit was handled
        // earlier.
        write8(o + ol::frame, 0);
    }
    if (word & gac::set_palette)
        write16(o + ol::palette, operand());
    if (word & gac::sound)
        request_sound(operand() & 0xFF);
    bool drawn = true;
    if (word & gac::special) {
        const uint32_t k = operand();
        switch (k) {
        case goal_actor_close_ending: write8(car_at_address(o) + rc::state, race_car_ending_closing); break;
        // Leaves without a draw and before next and last are stored: the cleared flags have ended
        // the object.
        case goal_actor_end: write16(o + ol::flags, 0); return {outcome::ended, 0};
        // The script still moves on to its next command; the actor is only left out of this step's
        // drawing.
        case goal_actor_pause: drawn = false; break;
        case goal_actor_flip: write8(o + ol::flags, read8(o + ol::flags) ^ 0x40u); break;
        case goal_actor_push_car:
            // the low half of the car's distance into its segment
            write16(player_car + player_car_layout::segment_distance_fine,
                    read16(player_car + player_car_layout::segment_distance_fine) + car_push);
            break;
        default: {
            const uint32_t n = operand();
            // A table value of 2 and an n of 10 give a limit of 26 steps. The word is read again
            // in each step of the wait, so its other bits are carried out again as well.
            const uint32_t limit = table_read8(goal_actor_place_waits_data, own_seat_place()) * place_wait_unit + n;
            command_end end{};
            if (run_last_again(o, limit, end))
                return end;
            return {outcome::go_on, p};
        }
        }
    }
    write32(o + ga::last, at);
    write32(o + ga::next, p);
    return {drawn ? outcome::drawn : outcome::not_drawn, 0};
}

}  // namespace

// The first step starts the actors. The car then does nothing in the running state until a
// script's special command sets the closing state, which does its work once and goes to done.
void race_car_start_ending()
{
    uint8_t *o = current_object;
    const uint8_t *copy = own_race_copy();
    switch (read8(o + rc::state)) {
    case race_car_ending_starting:
        write8(o + rc::state, race_car_ending_running);
        // The actors' set-ups copy column and row straight into screen x and y, so the screen
        // offset is added here, and only once, as the state has already moved on.
        write16(o + rc::column, read16(o + rc::column) + static_cast<uint32_t>(ending_column));
        write16(o + rc::row, read16(o + rc::row) + static_cast<uint32_t>(ending_row));
        if (read8(copy + lr::goal_mark) == 0) {
            start_actors(address_outside(unfinished_ending_actors_data), read32(unfinished_ending_actor_count_data));
        } else {
            // Each model has two lists, the even one for place 0 and the odd one for the other
            // places: model 3 at place 2 gives index 7, byte offset 28.
            const uint32_t index = 2 * read8(o + rc::model) + (own_seat_place() != 0 ? 1 : 0);
            const uint32_t list = table_read32(ending_actor_lists_data, 4 * index);
            start_actors(list + eal::pairs, data_read32(list + eal::count));
        }
        return;
    case race_car_ending_closing: {
        write8(o + rc::state, race_car_ending_done);
        request_sound(race_car_ending_sound);
        const uint32_t flags = read32(screen + sl::update_flags);
        write32(screen + sl::update_flags, (flags | race_car_ending_closed) & ~screen_fields::race_ended);
        if (read8(copy + lr::goal_mark) == 0)
            fade_out_music();
        return;
    }
    default: return;   // the actors' script moves the ending on
    }
}

void goal_actor_car_start()
{
    uint8_t *o = current_object;
    const uint8_t *car = car_at_address(o);
    const uint8_t *copy = own_race_copy();
    // Started before the zoom is written below, because animation_start sets a zoom of its own.
    animation_start(read16(copy + lr::animation));
    write16(o + ol::palette, read16(copy + lr::palette));
    write8(o + ol::frame, read8(copy + lr::animation_frame));
    write16(o + ol::depth_layer, read16(car + rc::layer));
    write16(o + ol::screen_x, read16(car + rc::column));
    write16(o + ol::screen_y, read16(car + rc::row));
    screen_object::zoom(o, read16(car + rc::zoom));
    begin_script();
}

void goal_actor_rider_place(uint32_t rider)
{
    uint8_t *o = current_object;
    const uint8_t *car = car_at_address(o);
    const uint8_t *r = car + rider;
    const uint8_t *copy = own_race_copy();
    const uint32_t animation = table_read32(sprite_animations_data, 4 * read16(copy + lr::animation));
    const uint32_t frame = data_read32(animation + 4 + 4 * read8(copy + lr::animation_frame));
    write16(o + ol::palette, read16(r + race_car_rider_layout::palette));
    write16(o + ol::depth_layer, read16(car + rc::layer));
    // The frame's piece number, counted from the car's first body piece, tells which view is
    // showing, three to a view: a difference of 21 is view 7, or 59 if the frame is mirrored.
    const uint32_t measure = (data_read16(frame + frame_view_measure) - read16(car + rc::first_body_piece)) & 0xFFFF;
    const bool mirrored = (data_read16(frame + frame_flags) & mirrored_view) != 0;
    const uint32_t view = measure / view_measure_step + (mirrored ? mirrored_places : 0);
    const uint32_t place = read32(r + race_car_rider_layout::places) + race_car_place_size * view;
    animation_start(read16(r + race_car_rider_layout::animation) + view);
    write8(o + ol::frame, read8(r + race_car_rider_layout::frame));
    // The zoom has eight fraction bits, 256 being full size. A place of 10 plus a frame offset of
    // 30 at zoom 128 makes 5120, which shifts down to 20 pixels from the car's column.
    const uint32_t zoom = read16(car + rc::zoom);
    screen_object::zoom(o, zoom);
    // rounded to the nearest pixel
    const int32_t tx = mul32(data_read16s(place) + data_read16s(frame + frame_x_offset), static_cast<int32_t>(zoom));
    const int32_t ty = mul32(data_read16s(place + 2) + data_read16s(frame + frame_y_offset), static_cast<int32_t>(zoom));
    write16(o + ol::screen_x, read16(car + rc::column) + static_cast<uint32_t>(round_shift(tx, 8)));
    write16(o + ol::screen_y, read16(car + rc::row) + static_cast<uint32_t>(round_shift(ty, 8)));
}

void goal_actor_driver_start()
{
    goal_actor_rider_place(rc::driver);
    begin_script();
}

void goal_actor_passenger_start()
{
    goal_actor_rider_place(rc::passenger);
    begin_script();
}

// Nothing is taken from the car here, so the script's own commands have to set the look and the
// place.
void goal_actor_start() { begin_script(); }

// Reads commands from next until one uses up the step by drawing, pausing or ending. Waits and
// repeats that have run out go on to the following command in the same step.
void goal_actor_run()
{
    uint8_t *o = current_object;
    uint32_t at = read32(o + ga::next);
    for (;;) {
        const uint32_t word = data_read16(at);
        command_end end{};
        if (word & gac::wait) {
            const uint32_t counter = read16(o + ga::counter) + 1u;
            // A wait of 2 holds the actor unchanged for two steps; the third finds 3, clears the
            // counter and reads on. next is left alone while holding, so the same wait is read
            // again.
            if (counter <= data_read16(at + 2)) {
                write16(o + ga::counter, counter);
                draw_object();   // holding
                return;
            }
            write16(o + ga::counter, 0);
            end = {outcome::go_on, at + 4};
        } else if (word & gac::repeat) {
            if (!run_last_again(o, data_read16(at + 2), end))
                end = {outcome::go_on, at + 4};
        } else {
            end = run_command(o, at);
        }
        switch (end.how) {
        case outcome::drawn: draw_object(); return;
        case outcome::not_drawn:
        case outcome::ended: return;
        case outcome::go_on:
            at = end.next;
            // Stored at once, so that if the next command is a wait that holds, the following step
            // resumes there and not at the command already finished.
            write32(o + ga::next, at);
            break;
        }
    }
}
