// The seats' LCDs: an HD44780-style controller per seat in 4-bit mode on port 6 of the seat's
// I/O chip. The screens write a shadow text; the vertical blank copies both shadows for the
// transfer and the timer-0 interrupt sends them, 34 nibbles a frame, to both controllers at
// once. Every 3600 frames both controllers are set up again.
#include "game/operator/lcd.h"

#include "asset_system/assets.h"
#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/race/game_data.h"
#include "game/race/link_record.h"
#include "game/race/player_car_object.h"
#include "game/race/player_car_record.h"
#include "game/race/race_state.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"
#include "runtime/registers.h"
#include "runtime/world.h"

#include <cstring>
#include <initializer_list>

// Every write to the LCD ports goes through this pointer, so replacing it redirects the whole
// transfer.
lcd_port_calls lcd_port = {zeb_write8};

namespace {
namespace lf = screen_lcd;
namespace ri = lcd_race_info;
namespace pc = player_car_layout;

// These are the numbers that switch_to takes for the handlers below; they must match the function
// numbers noted at each handler.
constexpr uint32_t function_update = 177;
constexpr uint32_t function_finish = 178;
constexpr uint32_t function_paused = 179;

constexpr uint8_t space = ' ';
constexpr uint8_t text_area = 2;  // the race info pages write characters 2..15
constexpr uint32_t text_area_size = lf::shadow_size - text_area;
constexpr uint16_t finish_hold_steps = 149;

// These three enumerations and the pages number their values from 0 independently. The info and
// finish states share one field of the object, so whoever changes the handler must set the state
// too.
enum : uint8_t { scroll_enter = 0, scroll_wait_enter = 1, scroll_leave = 2, scroll_wait_leave = 3 };
enum : uint8_t { info_before_start = 0, info_back_from_pause = 1, info_pages = 2 };
enum : uint8_t { finish_label = 0, finish_wait_text = 1, finish_wait_text_end = 2, finish_hold = 3 };
enum : uint8_t { page_time = 0, page_order = 1, page_speed = 2, page_maximum = 3, page_average = 4 };

// The button lamps sit on the same port as the LCD, so each write there also sets them.
uint8_t lamp_bits(unsigned chip) { return read8(work_ram(button_lamp_bits_addresses[chip])) & lcd_lamp_bits; }

// One nibble to one chip: written with the strobe clear, then set.
void write_pair(unsigned chip, uint8_t value)
{
    // Both writes carry the same data and differ in the strobe bit alone. The value passed in must
    // have that bit clear, or there is no edge to take the nibble.
    lcd_port.write(io_port(chip, 6), value);
    lcd_port.write(io_port(chip, 6), value | lcd_strobe);
}

uint8_t nibble_value(uint8_t nibble, bool command)
{
    // The nibble goes out inverted in the upper four bits: 3 becomes 0xC0, with the command bit
    // added for commands.
    return static_cast<uint8_t>(((nibble ^ 0xF) & 0xF) << 4 | (command ? lcd_command : 0));
}

// A nibble to both chips, each with its seat's button lamps.
void send_with_lamps(uint8_t nibble_chip_1, uint8_t nibble_chip_2, bool command)
{
    // The lamps are merged into each nibble, since leaving them out would switch them off during
    // the transfer.
    write_pair(0, nibble_value(nibble_chip_1, command) | lamp_bits(0));
    write_pair(1, nibble_value(nibble_chip_2, command) | lamp_bits(1));
}

void write_command_byte(uint8_t byte)
{
    // The upper nibble goes first, as the controller expects in 4-bit mode.
    lcd_write_command_nibble(byte >> 4);
    lcd_write_command_nibble(byte & 0xF);
}

uint8_t *shadow(uint8_t *record) { return record + lf::shadow; }

void copy_text(uint8_t *to, const uint8_t *from, uint32_t count) { std::memcpy(to, table_span(from, 0, count), count); }

// Characters 2..15 from a 14-character text of the game data at a board address.
void show_text_at(uint32_t address)
{
    for (uint32_t i = 0; i < text_area_size; i++)
        write8(shadow(screen) + text_area + i, data_read8(address + i));
}

void show_label(const uint8_t *label) { copy_text(shadow(screen) + text_area, label, text_area_size); }

// While a text enters, this field holds the address of its next character; while it leaves, the
// number of shifts still to do. Nonzero means running in both cases.
bool text_running() { return read32(screen + lf::text) != 0; }

// The scrolling area: characters 2..15 beside the DJ face, else the whole line.
uint32_t area_start() { return read8(screen + lf::face_on) ? lf::face_characters : 0; }

void shift_area(uint8_t character)
{
    // Moves the area one place left and puts the character at the right end. Beside the face, 13
    // characters move and the 14th is written. The source and destination overlap, hence memmove.
    uint8_t *area = shadow(screen) + area_start();
    const uint32_t size = lf::shadow_size - area_start();
    std::memmove(area, area + 1, size - 1);
    write8(area + size - 1, character);
}

void run_face()
{
    if (!read8(screen + lf::face_on))
        return;
    const uint32_t script = read32(screen + lf::face_script);
    if (script != 0) {
        // A step is due when the timer reads 1. The idle branch sets it back to 3 on each step, so
        // a new script shows its first face on the third step after it is set.
        const uint8_t timer = read8(screen + lf::face_timer);
        write8(screen + lf::face_timer, timer - 1u);
        if (timer != 1)
            return;
        // Script bytes below 0x80 are face numbers, each shown for 3 steps; a byte of 0x80 or
        // above ends the script and face 0 comes back in the same step.
        const uint8_t step = data_read8(script);
        if (step < 0x80) {
            // A face is two characters, kept as one halfword, so the table offset is twice its
            // number.
            const uint16_t face = table_read16(dj_face_characters_data, 2 * step);
            write16(shadow(screen), face);
            write32(screen + lf::face_script, script + 1);
            write8(screen + lf::face_timer, 3);
            return;
        }
        write32(screen + lf::face_script, 0);
    }
    write16(shadow(screen), read16(dj_face_characters_data));
    write8(screen + lf::face_timer, 3);
}

// Each character moves in (or out) with a shift, then waits 4 steps.
void shift_then_wait(uint8_t character, uint8_t waiting_state)
{
    // While characters enter, a shift comes every 5 steps: one for the shift itself, then 4 of
    // waiting, the last of which changes the state back.
    shift_area(character);
    write8(screen + lf::scroll_state, waiting_state);
    write8(screen + lf::scroll_timer, 4);
}

bool scroll_wait_over()
{
    // True on the step that finds the timer at 1, so a timer set to 4 ends its wait on the fourth
    // call.
    const uint8_t timer = read8(screen + lf::scroll_timer);
    write8(screen + lf::scroll_timer, timer - 1u);
    return timer == 1;
}

void run_scroll()
{
    const uint32_t position = read32(screen + lf::text);
    if (position == 0)
        return;
    switch (read8(screen + lf::scroll_state)) {
    case scroll_enter: {
        const uint8_t c = data_read8(position);
        write32(screen + lf::text, position + 1);
        shift_then_wait(c == 0x60 ? 7 : c, scroll_wait_enter);  // the LCD's character 7 is 0x60
        break;
    }
    case scroll_wait_enter:
        if (!scroll_wait_over())
            break;
        // The position is already past the character just shown, so this looks ahead at the next
        // one. A zero there ends the text and the first space is shifted in without losing a step.
        if (data_read8(position) != 0) {
            write8(screen + lf::scroll_state, scroll_enter);
            break;
        }
        // the text is in: it leaves at the same pace, one shift per position of the area
        write32(screen + lf::text, lf::shadow_size - area_start());
        // From here on the text field is a count of shifts and must not be read as an address.
        write8(screen + lf::scroll_state, scroll_leave);
        [[fallthrough]];
    case scroll_leave:
        shift_then_wait(space, scroll_wait_leave);
        break;
    case scroll_wait_leave:
        if (scroll_wait_over()) {
            // With the face on, the count runs from 14 to 0, enough shifts to push the last
            // character out. At 0 the text counts as finished, and the leave state left behind has
            // no effect, because run_scroll returns first.
            write32(screen + lf::text, read32(screen + lf::text) - 1);
            write8(screen + lf::scroll_state, scroll_leave);
        }
        break;
    default:
        break;
    }
}

void set_character(uint32_t index, uint8_t c) { write8(shadow(screen) + index, c); }

void show_race_time()
{
    // A time of 83450 becomes 8345 hundredths and is shown as 1, 23 and 45. Positions 10 and 13
    // are not written, so what the label put there stays. There is one character for the minutes.
    const uint32_t h = read32(player_car + pc::race_time) / 10;
    set_character(15, static_cast<uint8_t>('0' + h % 10));
    set_character(14, static_cast<uint8_t>('0' + h / 10 % 10));
    set_character(12, static_cast<uint8_t>('0' + h / 100 % 10));
    set_character(11, static_cast<uint8_t>('0' + h / 1000 % 6));
    set_character(9, static_cast<uint8_t>('0' + h / 6000));
}

uint32_t average_speed()
{
    const uint32_t sum = read32(screen + lf::speed_sum);
    const uint16_t samples = read16(screen + lf::speed_samples);
    // Without samples the sum itself is returned, which avoids a division by zero.
    return samples ? sum / samples : sum;
}

void show_average()
{
    show_label(lcd_average_label_data);
    lcd_race_info_write_number(average_speed());
}

void show_time_page()
{
    show_label(lcd_time_label_data);
    show_race_time();
}

// Each page writes its label at page step 0 and its figure at every step from then on.
bool page_label_step(uint8_t *o, const uint8_t *label)
{
    // Step 0 marks a label that still has to be written. Anything that spoils the line, such as a
    // scrolled text or a change of page, sets the step back to 0. The result is true just on the
    // step that wrote the label.
    if (read8(o + ri::page_step) != 0)
        return false;
    show_label(label);
    write8(o + ri::page_step, 1);
    return true;
}

void show_order(uint8_t *o)
{
    // Restarting the counter with the label makes the seat's own number visible for the first 8
    // steps, after which it blinks 8 off and 8 on.
    if (page_label_step(o, lcd_order_label_data))
        write16(o + ri::counter, 0);
    const uint16_t counter = read16(o + ri::counter);
    const uint32_t list = read32(o + ri::seat_list);
    // the group's count comes from another machine's link record: 8 seats fill characters
    // 8..15, and a larger count shows no more
    uint32_t count = read8(o + ri::group_size);
    if (count > ri::most_seats_shown)
        count = ri::most_seats_shown;
    const uint8_t this_seat = own_seat();
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t seat = read8(work_ram(list + i));
        // Entry numbers count from 0, so entry 4 is shown as 5.
        uint8_t c = static_cast<uint8_t>('1' + read8(variable_at(seat_entry_numbers_address + seat)));
        if (seat == this_seat && (counter & 8))
            c = space;
        set_character(8 + i, c);
    }
    write16(o + ri::counter, counter + 1u);
}

void show_page(uint8_t *o)
{
    switch (read8(o + ri::page)) {
    case page_time:
        page_label_step(o, lcd_time_label_data);
        show_race_time();
        break;
    case page_order:
        // Moves on to the speed page and draws it in the same step, so no empty order page
        // appears. The call goes one level deep, since the page is no longer this one.
        if (read8(o + ri::group_size) == 1) {
            // a car racing alone has no order to show
            write8(o + ri::page, page_speed);
            write8(o + ri::page_step, 0);
            show_page(o);
            break;
        }
        show_order(o);
        break;
    case page_speed:
        page_label_step(o, lcd_speed_label_data);
        lcd_race_info_write_number(read16(screen + lf::speed));
        break;
    case page_maximum:
        page_label_step(o, lcd_maximum_label_data);
        lcd_race_info_write_number(read16(screen + lf::maximum_speed));
        break;
    case page_average:
        page_label_step(o, lcd_average_label_data);
        lcd_race_info_write_number(average_speed());
        break;
    default:
        break;
    }
}

}  // namespace

void lcd_write_command_nibble(uint8_t nibble)
{
    // Set-up commands go out without the lamp bits, unlike the nibbles of the frame transfer.
    write_pair(0, nibble_value(nibble, true));
    write_pair(1, nibble_value(nibble, true));
}

// The controller wants time after some set-up commands; the board takes none.
void lcd_command_nibble_after_pause(uint8_t nibble) { lcd_write_command_nibble(nibble); }

void lcd_write_data_nibble(uint8_t nibble)
{
    write_pair(0, nibble_value(nibble, false));
    write_pair(1, nibble_value(nibble, false));
}

void lcd_write_character(uint8_t character)
{
    // Bit 7 is dropped, so just character codes or pattern bytes below 0x80 can be sent.
    lcd_write_data_nibble((character >> 4) & 7);
    lcd_write_data_nibble(character & 0xF);
}

void lcd_start()
{
    // The transfer state is shared with lcd_refresh and lcd_send_next_nibble: v20E3F0 counts
    // frames to the next set-up, v20E3F2 the nibbles sent this frame, and v20E3F3 is nonzero while
    // a send is under way. A fourth, v20E3F4, counts the set-up nibbles still to go.
    world->v20E3F0 = lcd_reinit_period;
    world->v20E3F2 = 0;
    world->v20E3F3 = 0;
    for (unsigned s = 0; s < 2; s++)
        write16(screen_record_of(s) + screen_layout::button_lamp, 0);
    // 4-bit mode, then display on without a cursor
    for (uint8_t n : {3, 3, 3, 2})
        lcd_command_nibble_after_pause(n);
    // Whole bytes can be sent from here on, because the nibbles above have put the controller into
    // 4-bit mode.
    write_command_byte(0x0C);
    for (unsigned s = 0; s < 2; s++)
        copy_text(shadow(screen_record_of(s)), lcd_boot_text_data, lf::shadow_size);
    // the custom character patterns from pattern address 0
    write_command_byte(0x40);
    // The first byte with bit 7 set ends the table and is not sent. Data written now lands in
    // pattern memory; the address command that opens each frame's transfer turns the controller
    // back to the display.
    for (uint32_t i = 0; !(table_read8(lcd_custom_characters_data, i) & 0x80); i++)
        lcd_write_character(table_read8(lcd_custom_characters_data, i));
}

void lcd_reset()
{
    world->v20E3F0 = 0;  // set up again at the next vertical blank
    for (unsigned s = 0; s < 2; s++) {
        write16(screen_record_of(s) + screen_layout::button_lamp, 0);
        copy_text(shadow(screen_record_of(s)), lcd_boot_text_data, lf::shadow_size);
    }
}

void lcd_refresh()
{
    const uint16_t due = world->v20E3F0;
    world->v20E3F0 = static_cast<uint16_t>(due - 1u);
    // A countdown of 0, as left by lcd_reset, counts as due just like 1. On such a frame the
    // set-up is queued and the shadows are not copied.
    if (due <= 1) {
        world->v20E3F4 = lcd_reinit_nibbles;
        world->v20E3F0 = lcd_reinit_period;
        return;
    }
    // The sender has been interrupted in the middle of a nibble or has not finished a set-up, so
    // its count and its copy of the text must stay as they are.
    if (world->v20E3F3 != 0)
        return;
    // a byte left half sent gets its second nibble, so the controllers stay in step
    const uint8_t sent = world->v20E3F2;
    if (sent & 1)
        send_with_lamps(0, 0, sent == 3);
    world->v20E3F2 = 0;
    // The sender works from this copy, so a screen that changes its shadow during the frame does
    // not mix old and new text on the display.
    for (unsigned s = 0; s < 2; s++)
        for (uint32_t i = 0; i < lf::shadow_size; i++)
            write8(variable_at(lcd_transfer_addresses[s] + i), read8(shadow(screen_record_of(s)) + i));
}

void lcd_send_next_nibble()
{
    // A queued set-up takes precedence over the text, and its table is read from the highest index
    // down to 1; entry 0 is not sent.
    const uint8_t n = world->v20E3F4;
    if (n != 0) {
        // Stays set between calls until the last set-up nibble is out, which holds lcd_refresh off
        // for the whole sequence.
        world->v20E3F3 = 0xFF;
        // the table holds whole port values, strobe and command bits included
        const uint8_t value = static_cast<uint8_t>(~table_read8(lcd_restart_nibbles_data, n));
        // One write per table entry, not a pair: the strobe changes are in the table, so each
        // takes an entry of its own.
        lcd_port.write(io_port(0, 6), value | lamp_bits(0));
        lcd_port.write(io_port(1, 6), value | lamp_bits(1));
        world->v20E3F4 = static_cast<uint8_t>(n - 1u);
        if (n == 1) {
            world->v20E3F2 = lcd_frame_nibbles;  // nothing more this frame
            world->v20E3F3 = 0;
        }
        return;
    }
    const uint8_t c = world->v20E3F2;
    // Two nibbles of address command and 32 for 16 characters make a full frame; later interrupts
    // do nothing until lcd_refresh sets the count back to 0.
    if (c >= lcd_frame_nibbles)
        return;
    world->v20E3F3 = 0xFF;
    world->v20E3F2 = static_cast<uint8_t>(c + 1u);
    if (c < 2) {
        // set the display address to 0: command byte 0x80
        const uint8_t nibble = c == 0 ? 8 : 0;
        send_with_lamps(nibble, nibble, true);
    } else {
        // Counts 2 and 3 send the upper and lower nibble of character 0, and counts 32 and 33
        // those of character 15.
        const uint32_t k = (c - 2u) / 2;
        const unsigned shift = (c & 1) ? 0 : 4;
        const uint8_t a = read8(variable_at(lcd_transfer_addresses[0] + k)) >> shift;
        const uint8_t b = read8(variable_at(lcd_transfer_addresses[1] + k)) >> shift;
        send_with_lamps(a & 0xF, b & 0xF, false);
    }
    world->v20E3F3 = 0;
}

void lcd_update()
{
    run_face();
    // A new text is picked up here once and cleared from the request field. It replaces a running
    // text at once, and the area is blanked so that nothing of the old one remains.
    const uint32_t fresh = read32(screen + lf::new_text);
    if (fresh != 0) {
        write32(screen + lf::text, fresh);
        write32(screen + lf::new_text, 0);
        write8(screen + lf::scroll_state, scroll_enter);
        std::memset(shadow(screen) + area_start(), space, lf::shadow_size - area_start());
    }
    // Runs in the same step, so the first character of a new text appears without delay.
    run_scroll();
}

void clear_lcd()
{
    std::memset(shadow(screen), space, lf::shadow_size);
    write32(screen + lf::face_script, 0);
    // The timer must not be left at 0: the decrement would wrap and hold the first face back for
    // 256 steps.
    write8(screen + lf::face_timer, 3);
    write8(screen + lf::face_on, 0);
    write32(screen + lf::new_text, 0);
    write32(screen + lf::text, 0);
}

void lcd_race_info_write_number(uint32_t value)
{
    // Right-aligned in characters 9 to 11 for values up to 999. The blanks depend on the whole
    // value, not the digit, so 42 gets a leading space while 305 keeps its inner zero.
    set_character(11, static_cast<uint8_t>('0' + value % 10));
    set_character(10, value < 10 ? space : static_cast<uint8_t>('0' + value / 10 % 10));
    set_character(9, value < 100 ? space : static_cast<uint8_t>('0' + value / 10 / 10));
}

void lcd_race_info_start()  // function number 176
{
    clear_lcd();
    // Has to follow clear_lcd, which turns the face off.
    write8(screen + lf::face_on, 0xFF);
    switch_to(function_update);
    lcd_race_info_update();
}

void lcd_race_info_update()  // function number 177
{
    uint8_t *o = current_object;
    if (read8(player_car + pc::goal_reached)) {
        // The finish handler reads the same state field, so it must be set before the switch.
        // Calling that handler directly puts the finish label up in this step.
        write8(o + ri::state, finish_label);
        switch_to(function_finish);
        lcd_race_info_finish();
        return;
    }
    // The race ended without the goal: the object ends and the average stays on the display.
    if (read8(player_car + pc::race_over)) {
        screen_object::end(current_object);
        show_average();
        return;
    }
    // A scrolling text uses the same characters as the pages, so the pages give way. The state set
    // here makes the label be written again afterwards.
    if (text_running()) {
        write8(o + ri::state, info_back_from_pause);
        switch_to(function_paused);
        return;
    }
    switch (read8(o + ri::state)) {
    case info_back_from_pause:
        write8(o + ri::page_step, 0);
        write8(o + ri::state, info_pages);
        break;
    case info_before_start: {
        const uint16_t t = read16(player_car_object() +
                                  player_car_object_layout::start_count);
        if (t != 0) {
            // Each count of 30 runs through table entries 6 down to 0, four bytes each: t = 75
            // gives (15 + 2) / 5 = 3.
            show_text_at(table_read32(lcd_countdown_bars_data, 4 * ((t % 30 + 2) / 5)));
            // Written after the bar text, which would otherwise cover it; t = 75 gives 3, and the
            // last 30 counts show 1.
            set_character(9, static_cast<uint8_t>('1' + t / 30));
            return;
        }
        const uint32_t group = read32(screen + race_state_layout::group_copy);
        write8(o + ri::group_size, read8(work_ram(group + link_record_layout::group_count)));
        // The group size is copied once at the start, but the seat list is an address, so the
        // order page reads the list afresh at each step.
        write32(o + ri::seat_list, group + link_record_layout::group_seats);
        write16(o + ri::page_timer, ri::page_steps);
        write8(o + ri::page_step, 0);
        write8(o + ri::state, info_pages);
        break;
    }
    default:
        break;
    }
    const uint16_t timer = read16(o + ri::page_timer);
    write16(o + ri::page_timer, timer - 1u);
    // The timer runs just while pages are shown, so a page interrupted by a text gets the rest of
    // its time afterwards. After the last page the count returns to page 0.
    if (timer == 1) {
        const uint8_t next = static_cast<uint8_t>(read8(o + ri::page) + 1u);
        write8(o + ri::page, next >= ri::pages ? 0 : next);
        write8(o + ri::page_step, 0);
        write16(o + ri::page_timer, ri::page_steps);
    }
    show_page(o);
}

void lcd_race_info_finish()  // function number 178
{
    uint8_t *o = current_object;
    switch (read8(o + ri::state)) {
    case finish_label:
        show_label(lcd_finish_label_data);
        // If a text is already running, just its end is awaited; otherwise one has to start first,
        // and until it does the finish label stays.
        write8(o + ri::state, text_running() ? finish_wait_text_end : finish_wait_text);
        break;
    case finish_wait_text:
        if (text_running())
            write8(o + ri::state, finish_wait_text_end);
        break;
    case finish_wait_text_end:
        if (text_running())
            break;
        // The text has scrolled the label away by now, so the average is written onto a blank
        // area.
        show_average();
        write8(o + ri::page_step, read8(o + ri::page_step) + 1u);
        write8(o + ri::state, finish_hold);
        write16(o + ri::counter, finish_hold_steps);
        break;
    case finish_hold: {
        const uint16_t counter = read16(o + ri::counter);
        write16(o + ri::counter, counter - 1u);
        // A hold of 149 means the average is replaced by the race time on the 149th step after it
        // appeared. The object ends there, and the time stays on the display.
        if (counter == 1) {
            screen_object::end(current_object);
            show_time_page();
        }
        break;
    }
    default:
        break;
    }
}

void lcd_race_info_paused()  // function number 179
{
    // Nothing is written while the text scrolls. On the step that finds it finished, the update
    // handler runs at once and redraws the page with its label.
    if (text_running())
        return;
    switch_to(function_update);
    lcd_race_info_update();
}
