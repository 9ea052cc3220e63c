// The other players of the race group on the car select screen: their entry numbers on the
// LCD, and a flag with each one's number over the car that player took, stacked when several
// took the same car. The seats, entry numbers and choices come from the link records.
#include "game/screens/car_select.h"

#include "asset_system/game_tables.h"
#include "game/engine/object_drawing.h"
#include "game/engine/objects.h"
#include "game/engine/screen_record.h"
#include "game/engine/sprite_lists.h"
#include "game/operator/lcd.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/race_copies.h"
#include "game/race/race_math.h"
#include "game/race/race_state.h"
#include "game/race/road_projection.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

namespace {
namespace ol = object_layout;
namespace cs = car_select_layout;
namespace pp = car_select_piece_layout;
namespace en = car_select_entries_layout;
namespace cf = choice_flag_layout;
namespace lr = link_record_layout;
namespace sl = screen_layout;

constexpr uint32_t function_flag = 61;
constexpr uint32_t function_flag_follow = 62;
constexpr uint32_t function_stacked_flag = 63;
constexpr uint32_t function_stacked_flag_follow = 64;
constexpr uint32_t function_flag_number = 65;
constexpr uint32_t function_flag_number_follow = 66;

enum : uint8_t { set_up = 0, wait_for_lcd = 1, listing = 2 };

constexpr uint16_t flag_layer = 238;
constexpr uint16_t flag_number_layer = 239;
constexpr uint16_t flag_animation = 27;
constexpr uint16_t flag_number_palette = 39;
constexpr int32_t flag_height = 68;
constexpr int32_t flag_distance = 576;         // the flags stand further back than the cars
constexpr int16_t stacked_x = 3;
constexpr int16_t stacked_y = -20;
constexpr int16_t number_x = 19;
constexpr int16_t number_y = -16;

constexpr uint32_t first_text_column = 2;
constexpr uint32_t text_columns = 6;
constexpr uint32_t first_seat_column = 8;
constexpr uint8_t unchosen = '_';
constexpr uint8_t first_digit = '1';           // entry number 0 shows as 1
constexpr uint8_t first_toggle = 7;
constexpr uint8_t toggle_period = 8;
constexpr uint32_t blink_entries = 16;

using screen_object::parent_of;
using screen_object::place;
using screen_object::placed;
using screen_object::set_state;
using screen_object::start_child;
using screen_object::state_of;
uint8_t *lcd_column(uint32_t column) { return screen + screen_lcd::shadow + column; }
void hide(uint8_t *o) { screen_object::unplace(o); }

void flag_look(uint8_t *o, uint16_t layer, uint16_t animation, uint16_t palette)
{
    screen_object::set_look(o, screen_object::smoothed_mode, layer, animation, palette);
}

// The LCD once no scrolling text runs: the label, a "_" for every seat of the link, and the own
// entry number set to alternate with its "_".
void list_seats(uint8_t *o)
{
    for (uint32_t c = 0; c < text_columns; ++c)
        write8(lcd_column(first_text_column + c), data_read8(car_select_entries_text + c));
    const uint32_t seats = world->v20E041;
    for (uint32_t s = 0; s < seats && s < link_seat_count; ++s)
        write8(lcd_column(first_seat_column + entry_number_of(s)), unchosen);
    const uint8_t own = entry_number_of(own_seat());
    write8(o + en::own_entry, own);
    write8(o + en::digit_toggle, static_cast<uint8_t>((own + first_digit) ^ unchosen));
    write8(o + en::toggle_countdown, first_toggle);
    set_state(o, listing);
}

void toggle_own_digit(uint8_t *o)
{
    const uint8_t left = static_cast<uint8_t>(read8(o + en::toggle_countdown) - 1);
    write8(o + en::toggle_countdown, left);
    if (left != 0)
        return;
    uint8_t *c = lcd_column(first_seat_column + read8(o + en::own_entry));
    write8(c, read8(c) ^ read8(o + en::digit_toggle));
    write8(o + en::toggle_countdown, toggle_period);
}

// Every other player of the group gets their digit, and a flag once they have chosen a car.
void flag_group(uint8_t *o)
{
    const uint8_t *group = work_ram(read32(o + en::group));
    const uint32_t count = read8(group);
    const uint32_t this_seat = own_seat();
    for (uint32_t i = 0; i < count && i < race_state_layout::group_most; ++i) {
        const uint32_t d = read8(group + 1 + i);
        // a seat of 8 or more would shift the mask by 32 or more: it is no seat of the link
        if (d >= link_seat_count || d == this_seat || (read32(o + en::flagged) >> d) & 1)
            continue;
        const uint8_t entry = entry_number_of(d);
        write8(lcd_column(first_seat_column + entry), first_digit + entry);
        const uint32_t chosen = read8(work_ram(received_record_address(d)) + lr::chosen_car);
        if (chosen == 0)
            continue;
        const uint32_t m = chosen - 1;
        if (m > 7)
            continue;   // no car of the turntable
        uint8_t *first = o + en::car_flags + 4 * m;
        uint8_t *flag;
        if (read32(first) == 0) {
            flag = start_child(function_flag, o);
            write32(flag + cf::top, work_ram_address(flag));
            write32(first, work_ram_address(flag));
        } else {
            uint8_t *bottom = work_ram(read32(first));
            flag = start_child(function_stacked_flag, work_ram(read32(bottom + cf::top)));
            write32(bottom + cf::top, work_ram_address(flag));
        }
        write8(flag + cf::seat, d);
        write8(flag + cf::model, m);
        write32(o + en::flagged, read32(o + en::flagged) | 1u << d);
    }
}

// Shown like a stacked flag, this far from the flag below.
void follow(uint8_t *o, int16_t dx, int16_t dy)
{
    const uint8_t *below = parent_of(o);
    if (placed(below)) {
        write8(o + cf::blink, read8(below + cf::blink));
        if (read8(o + cf::blink) != 0) {
            place(o, read16s(below + ol::screen_x) + dx, read16s(below + ol::screen_y) + dy);
            draw_object();
            return;
        }
    }
    hide(o);
}

void flag_start(uint8_t *o, uint32_t follow_function)
{
    const uint32_t m = read8(o + cf::model);
    flag_look(o, flag_layer, flag_animation, screen_object::table_u16(choice_flag_palettes_data, m));
    start_child(function_flag_number, o);
    write32(o + ol::handler, follow_function);
}

}  // namespace

// Object 60: the entries of the race group on the LCD and their choice flags.
void car_select_entries_run()
{
    uint8_t *o = current_object;
    switch (state_of(o)) {
    case set_up:
        write32(o + en::group, read32(screen + race_state_layout::group_copy) + lr::group_count);
        write32(o + en::flagged, 0);
        write16(o + en::counter, 0);
        set_state(o, wait_for_lcd);
        break;
    case wait_for_lcd:
        if (read32(screen + screen_lcd::text) != 0)
            return;   // a scrolling text has the LCD
        list_seats(o);
        flag_group(o);
        break;
    case listing:
        toggle_own_digit(o);
        flag_group(o);
        break;
    default: break;
    }
    const uint16_t counter = static_cast<uint16_t>(read16(o + en::counter) + 1);
    write16(o + en::counter, counter);
    write8(o + en::blink, table_read8(car_select_entries_flag_blink_data, ((counter >> 1) & (blink_entries - 1))));
}

// Object 61: the first flag over a car, standing over it as the turntable turns.
void choice_flag_start()
{
    uint8_t *o = current_object;
    write16(o + cf::angle, read8(o + cf::model) * turntable_car_angle);
    flag_start(o, function_flag_follow);
}

void choice_flag_follow()
{
    uint8_t *o = current_object;
    const uint8_t *entries = parent_of(o);
    const uint8_t *select = parent_of(entries);
    write8(o + cf::blink, read8(entries + en::blink));
    if (read8(o + cf::blink) == 0) {
        hide(o);
        return;
    }
    const int32_t r = add32(turntable_radius, read32s(screen + car_select_screen::radius_offset));
    const uint32_t a = (read16(o + cf::angle) - uint32_t{read16(select + cs::angle)}) & 0xFFF;
    const int32_t h = add32(add32(read32s(screen + car_select_screen::camera_offset), neg32(mul32(r, cosine(a))) >> 14),
                            flag_distance);
    if (h <= 0) {
        hide(o);
        return;
    }
    const int32_t s = 0x100000 / h;
    place(o, add32(round_shift(mul32(mul32(r, sine(a)) >> 14, s), 12), 160),
          add32(round_shift(mul32(flag_height, s), 12), 96));
    draw_object();
}

// Object 63: a flag on top of another over the same car.
void stacked_choice_flag_start() { flag_start(current_object, function_stacked_flag_follow); }
void stacked_choice_flag_follow() { follow(current_object, stacked_x, stacked_y); }

// Object 65: the player's number on a flag.
void choice_flag_number_start()
{
    uint8_t *o = current_object;
    const uint8_t seat = read8(parent_of(o) + cf::seat);
    flag_look(o, flag_number_layer,
              screen_object::table_u16(choice_flag_number_animations_data, entry_number_of(seat)), flag_number_palette);
    write32(o + ol::handler, function_flag_number_follow);
}

void choice_flag_number_follow() { follow(current_object, number_x, number_y); }
