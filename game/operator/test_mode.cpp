// The test mode's frame: entry, the controls of both seats read as one, the test sound queue,
// the menu and the exit; and the text, number and cursor helpers every page draws with.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/boot.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "game/engine/video_setup.h"
#include "game/engine/sound_requests.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "runtime/address.h"
#include "runtime/code_calls.h"
#include "runtime/memory.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

// The drawing and colour code uses these addresses without checking them, so they must be filled
// in before the test mode runs.
test_mode_data_places test_mode_places = {unknown_address, unknown_address, unknown_address,
                                          unknown_address, unknown_address, unknown_address};

namespace {
namespace tl = test_mode_layout;
namespace opt = settings_layout;
namespace sm = sound_mailbox;

constexpr uint32_t second_layouts[screen_count] = {0x608000, 0x688000};
constexpr uint32_t second_layout_colours = 0x4000;
constexpr uint16_t background_colour = 0x0733;
constexpr uint32_t palette_copies[screen_count] = {0x609E00, 0x689E00};
constexpr uint32_t second_layout_bit = 0x8000;
// The two screens' colour addresses differ only in this bit: 0x609E00 and 0x689E00.
constexpr uint32_t screen_2_palette_bit = 0x80000;
constexpr uint32_t intensity_groups = 32;
constexpr uint32_t intensity_group_size = 32;
// Each colour has five bits, so a unit times an intensity of 0-31 cannot spill into the next one:
// 0x0421 times 31 is 0x7FFF.
constexpr uint16_t intensity_units[4] = {0x0001, 0x0020, 0x0400, 0x0421};  // red, green, blue, white
constexpr uint32_t block_characters = 0x318020;  // characters 1-4, 32 bytes each
constexpr uint32_t character_size = 32;

constexpr uint32_t write_count_cell = 0x31FD36;
constexpr uint32_t write_count_digits = 5;
// The stored count stops at 10000, so "more than 9999" means that it has reached its limit.
constexpr uint32_t most_settings_writes = 9999;

constexpr uint8_t plural = 'S';
// A blink count of n lasts n + 1 frames, as the change comes when the count falls below zero.
constexpr int8_t cursor_blink_hidden = 5;
constexpr int8_t prompt_blink_shown = 20;
constexpr int8_t prompt_blink_hidden = 10;

uint8_t *cell_at(uint32_t address) { return video_ram_at(address); }
uint16_t cell_value(uint32_t address) { return read16(cell_at(address)); }

// Cells are looked for no further than the end of video RAM, so a screen without an empty cell
// cannot hold the test mode in a loop.
constexpr uint32_t video_ram_end = 0x320000;

uint8_t *sound_queue_entry(uint32_t index)
{
    return world_variable(tl::sound_queue + 2 * (index % tl::sound_queue_size));
}

void queue_entry(uint16_t entry)
{
    // v20E732 is the write position and v20E733 the read position. Equal positions mean an empty
    // queue, so callers must keep fewer than sound_queue_size entries waiting.
    const uint32_t w = world->v20E732 % tl::sound_queue_size;
    write16(sound_queue_entry(w), entry);
    world->v20E732 = static_cast<uint8_t>((w + 1) % tl::sound_queue_size);
}

uint32_t menu_cursor_cell(uint32_t item) { return test_mode_table_cell(test_mode_menu_cursor_cells_data, item); }

// The masked flag itself is the table index, so the choice of heading depends on which bit
// auto_advance is.
uint32_t menu_heading() { return table_read32(test_mode_menu_headings_data, 4 * (world->v20E701 & tl::auto_advance)); }

// Back to the game: the game's task sets the board up anew once the flag is clear.
void leave_test_mode()
{
    world->v20E700 = 0;
    write_io_controls(io_control_dark);
}

}  // namespace

uint8_t test_mode_pressed() { return world->v20E70E; }
void test_mode_put_cell(uint32_t cell, uint32_t value) { write16(cell_at(cell), value); }

void test_mode_put_on_off(const uint8_t *pairs, uint32_t cell, uint32_t on)
{
    // Each table entry packs two cells, the left one in the low halfword. Only bit 0 of the
    // argument selects the entry.
    const uint32_t cells = table_read32(pairs, 4 * (on & 1));
    test_mode_put_cell(cell, cells & 0xFFFF);
    test_mode_put_cell(cell + 2, cells >> 16);
}

void test_mode_set_up_colours()
{
    for (uint32_t s = 0; s < screen_count; s++)
        set_halfwords(second_layouts[s], second_layout_colours, background_colour);
    const uint32_t bytes_1 = read32(test_mode_palettes_1_bytes_data);
    const uint32_t bytes_2 = read32(test_mode_palettes_2_bytes_data);
    move_bytes(palette_copies[0], test_mode_places.palettes_1, bytes_1);
    move_bytes(palette_copies[1], test_mode_places.palettes_2, bytes_2);
    // red, green, blue and white ramps in the first colour layout, one group of four colours
    // per intensity, just after the palettes copied
    const uint32_t first = (palette_copies[1] + bytes_2 + 2) & ~second_layout_bit;
    for (uint32_t i = 0; i < intensity_groups; i++) {
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t address = first + intensity_group_size * i + 2 * k;
            const uint32_t colour = intensity_units[k] * i;
            zeb_write16(address, colour);
            // The same colour for screen 1: 0x681F02 becomes 0x601F02.
            zeb_write16(address & ~screen_2_palette_bit, colour);
        }
    }
    // A byte holds two 4-bit pixels, so 0x11 times k sets both to pen k; character 3 is filled
    // with 0x33.
    for (uint32_t k = 1; k <= 4; k++)  // solid blocks of pens 1-4
        set_bytes(block_characters + character_size * (k - 1), character_size, 0x11 * k);
}

void test_mode_read_controls()
{
    // A pressed control reads as 0, so the AND of the two chips shows it pressed when either seat
    // presses it.
    const uint8_t port_5 = zeb_read8(io_port(0, 5)) & zeb_read8(io_port(1, 5));
    const uint8_t port_4 = zeb_read8(io_port(0, 4)) & zeb_read8(io_port(1, 4));
    // The upper half of port 5 moves down to bits 0-3 and port 4 keeps its places. The inner casts
    // matter: the inverted value is an int with its high bits set, and without the cast the shift
    // would bring ones into bits 4-7.
    const uint8_t now = static_cast<uint8_t>((static_cast<uint8_t>(~port_5) >> 4 | static_cast<uint8_t>(~port_4)) &
                                             tl::controls_mask);
    const uint8_t last = world->v20E70C;
    world->v20E70D = last;
    world->v20E70C = now;
    // Only changes since the last frame count: with 0x01 held before and 0x03 now, pressed is 0x02
    // and released is 0.
    world->v20E70E = now & ~last;
    world->v20E70F = last & ~now;

    // the six analog channels take two frames: channels 0-3, then the two of the other bank
    const bool second_group = world->v20E701 & tl::analog_group;
    world->v20E701 ^= tl::analog_group;
    if (!second_group) {
        for (uint32_t i = 0; i < 4; i++)
            write8(work_ram(tl::analog_readings + i), read_analog_channel(analog_converter_address + 2 * i));
    } else {
        // Readings 4 and 5 come from the converter's third and fourth addresses, with the other
        // bank switched in.
        for (uint32_t i = 0; i < 2; i++)
            write8(work_ram(tl::analog_readings + 4 + i), read_analog_channel(analog_converter_address + 4 + 2 * i));
    }
    // The bank is chosen now for the next frame's readings, so it has to follow this frame's.
    zeb_write8(analog_bank_address, second_group ? 0 : 1);
}

// The controls come first so that the page sees this frame's presses. A sound the page queues is
// sent in the next frame at the earliest. A page hands over to another by storing its function in
// v20E704.
void test_mode_frame()
{
    test_mode_read_controls();
    test_mode_send_sound();
    call_function(world->v20E704);
}

void test_mode_queue_sound(uint8_t code) { queue_entry(code); }

void test_mode_queue_sound_screen_2(uint8_t code) { queue_entry(tl::sound_queue_screen_2 | code); }

void test_mode_send_sound()
{
    // At most one sound leaves the queue per call, so sounds queued together go out on successive
    // frames.
    const uint32_t r = world->v20E733 % tl::sound_queue_size;
    if (r == world->v20E732)
        return;
    const uint16_t entry = read16(sound_queue_entry(r));
    const uint32_t screen_index = (entry & tl::sound_queue_screen_2) ? 1 : 0;
    zeb_write8(sm::address + sm::stride * screen_index + sound_mailbox_field::code, entry & 0xFF);
    world->v20E733 = static_cast<uint8_t>((r + 1) % tl::sound_queue_size);
}

// A list is a run of texts, each a halfword offset into the text layer followed by characters and
// a 0; offset 0 ends the list. The attribute carries over from text to text and is returned, so a
// caller can pass it on to the next list. It sits in bits 8-15 here, while the number helpers take
// it in the low byte.
uint32_t test_mode_draw_texts(uint32_t attribute, uint32_t list)
{
    uint32_t a = attribute & 0xFF00;
    for (;;) {
        const uint16_t offset = data_read16(list);
        if (offset == 0)
            return a;
        list += 2;
        uint32_t cell = text_layer_address + offset;
        for (;;) {
            const uint8_t c = data_read8(list++);
            if (c == 0)
                break;
            if (c & 0x80) {
                // A byte with bit 7 set draws nothing and gives the attribute inverted: 0xFD
                // selects attribute 0x02.
                a = static_cast<uint32_t>(static_cast<uint8_t>(~c)) << 8;
                continue;
            }
            test_mode_put_cell(cell, a | c);
            cell += 2;
        }
    }
}

void test_mode_draw_instructions(uint32_t attribute)
{
    test_mode_draw_texts(attribute, address_outside(test_mode_instructions_text_data));
}

void test_mode_clear_text() { clear_text_layer(); }

// Draws right-aligned and hands its working values back: value keeps the digits that did not fit,
// attribute becomes the last character drawn, and cell points at the leftmost digit. For 120 in
// five digits the last three cells are filled, the first two emptied, and cell ends 4 higher.
// Callers therefore pass fresh variables for each number.
void test_mode_draw_number(uint32_t digits, uint32_t &value, uint32_t &attribute, uint32_t &cell)
{
    if (digits == 0)
        return;
    uint32_t at = cell + 2 * digits - 2;
    uint32_t left = value;
    uint32_t drawn = 0;
    uint32_t character = 0;
    // The test comes after the first digit, so zero is drawn as a single 0.
    do {
        character = '0' + left % 10;
        test_mode_put_cell(at, (attribute & 0xFF) << 8 | character);
        left /= 10;
        cell = at;
        at -= 2;
    } while (++drawn < digits && left != 0);
    // Leading cells are emptied so that nothing remains of a longer number drawn there before.
    for (; drawn < digits; drawn++, at -= 2)
        test_mode_put_cell(at, 0);
    value = left;
    attribute = character;
}

void test_mode_put_number(uint32_t digits, uint32_t value, uint32_t cell)
{
    uint32_t attribute = test_mode_number_attribute;
    test_mode_draw_number(digits, value, attribute, cell);
}

void test_mode_draw_count(uint32_t value, uint32_t digits, int32_t cell_index, uint32_t attribute_pair, uint32_t cell)
{
    // The index counts cells from the number's first cell and may be negative; the unsigned sum
    // wraps to the right address.
    const uint32_t plural_cell = cell + 2 * static_cast<uint32_t>(cell_index);
    // The low byte of the pair colours the plural letter and the high byte the number. For 0 and 1
    // the cell gets no letter, which also removes one drawn earlier.
    test_mode_put_cell(plural_cell, (attribute_pair & 0xFF) << 8 | (value >= 2 ? plural : 0));
    uint32_t attribute = (attribute_pair >> 8) & 0xFF;
    test_mode_draw_number(digits, value, attribute, cell);
}

uint32_t test_mode_draw_two_digits(uint32_t value, uint32_t cell)
{
    // The value must be below 100, because the tens are added straight to the character 0. 47
    // gives 4 and 7, while 7 gives a space and 7.
    const uint32_t tens = value / 10;
    const uint32_t digit = static_cast<uint32_t>(test_mode_selected) << 8 | '0';
    test_mode_put_cell(cell, tens != 0 ? digit + tens : ' ');
    test_mode_put_cell(cell + 2, digit + value % 10);
    return cell + 4;
}

void test_mode_colour_line(uint32_t attribute, uint32_t cell)
{
    for (; cell < video_ram_end; cell += 2) {
        const uint16_t c = cell_value(cell);
        // The mask clears bits 9-11, where the new colour goes; attribute bits outside them would
        // be mixed with the old ones.
        test_mode_put_cell(cell, (c & 0xF1FF) | (attribute & 0xFF) << 8);
        if (c == 0)
            break;
    }
}

void test_mode_set_cursor(uint32_t cell)
{
    // The same work RAM word holds the cursor's cell here and a text list's address for the
    // blinking prompts, so a page can use only one of them at a time.
    write32(work_ram(tl::prompt), cell);
    // A zero count makes the next blink call act at once, so the cursor appears without delay.
    world->v20E72F = 0;
    test_mode_colour_line(test_mode_selected, cell + 4);
}

void test_mode_clear_cursor()
{
    // This relies on test_mode_set_cursor having stored the cell, and on no prompt having replaced
    // it since.
    const uint32_t cell = read32(work_ram(tl::prompt));
    test_mode_put_cell(cell, 0);
    test_mode_colour_line(test_mode_normal, cell + 4);
}

void test_mode_blink_cursor()
{
    const int32_t count = static_cast<int8_t>(world->v20E72F) - 1;
    if (count >= 0) {
        world->v20E72F = static_cast<uint8_t>(count);
        return;
    }
    const uint32_t cell = read32(work_ram(tl::prompt));
    const uint16_t was = cell_value(cell);
    // The XOR turns an empty cell into the cursor and the cursor back into an empty cell.
    test_mode_put_cell(cell, was ^ test_mode_cursor);
    // The old value tells which phase begins: a cursor just removed stays away 6 frames, one just
    // drawn stays 11.
    world->v20E72F = was == test_mode_cursor ? cursor_blink_hidden : 2 * cursor_blink_hidden;
}

void test_mode_blink_prompt()
{
    const int32_t count = static_cast<int8_t>(world->v20E72F) - 1;
    world->v20E72F = static_cast<uint8_t>(count);
    if (count >= 0)
        return;
    const uint32_t list = read32(work_ram(tl::prompt));
    // Whether the prompt is visible is read from the screen itself, from the first cell of its
    // text.
    uint32_t cell = text_layer_address + data_read16(list);
    if (cell_value(cell) != 0) {
        // Erasing stops at the first empty cell, so only the first text of the list is removed.
        for (; cell < video_ram_end && cell_value(cell) != 0; cell += 2)
            test_mode_put_cell(cell, 0);
        world->v20E72F = prompt_blink_hidden;
    } else {
        test_mode_draw_texts(0, list);
        world->v20E72F = prompt_blink_shown;
    }
}

void test_mode_show_exit_prompt()
{
    write32(work_ram(tl::prompt), exit_prompt_text_address);
    // With the count at zero the first test_mode_blink_prompt call draws the text.
    world->v20E72F = 0;
}

void test_mode_show_continue_prompt()
{
    write32(work_ram(tl::prompt), continue_prompt_text_address);
    world->v20E72F = 0;
}

void test_mode_duration_to_seconds(uint32_t seconds, test_mode_duration &duration)
{
    // Days are the only field without an upper limit. 90061 seconds split into 1 day, 1 hour, 1
    // minute and 1 second.
    duration.seconds = seconds % 60;
    duration.minutes = seconds / 60 % 60;
    duration.hours = seconds / 3600 % 24;
    duration.days = seconds / 86400;
}

test_mode_minutes_seconds test_mode_split_minutes_seconds(uint32_t value) { return {value % 60, value / 60}; }

void test_mode_draw_duration(uint32_t seconds, uint32_t cell)
{
    test_mode_duration d{};
    test_mode_duration_to_seconds(seconds, d);
    // Each row is value, digits and byte offset from the first cell. The offsets leave one cell
    // between fields, which is not written here.
    const uint32_t fields[4][3] = {{d.days, 5, 0}, {d.hours, 2, 12}, {d.minutes, 2, 18}, {d.seconds, 2, 24}};
    for (const auto &f : fields) {
        uint32_t value = f[0];
        uint32_t attribute = test_mode_number_attribute;
        uint32_t at = cell + f[2];
        test_mode_draw_number(f[1], value, attribute, at);
    }
}

void test_mode_draw_minutes_seconds(uint32_t &value, uint32_t &cell)
{
    const test_mode_minutes_seconds split = test_mode_split_minutes_seconds(value);
    // Worked out before the minutes are drawn, because test_mode_draw_number moves cell.
    const uint32_t seconds_cell = cell + 6;
    uint32_t minutes = split.minutes;  // 100 minutes or more show their last two digits
    uint32_t attribute = test_mode_number_attribute;
    test_mode_draw_number(2, minutes, attribute, cell);
    value = split.seconds;
    cell = seconds_cell;
    attribute = test_mode_number_attribute;
    test_mode_draw_number(2, value, attribute, cell);
}

uint32_t test_mode_table_cell(const uint8_t *cells, uint32_t index)
{
    return text_layer_address + table_read16(cells, 2 * uint64_t{index});
}

void test_mode_move_cursor(uint32_t item, uint32_t cell)
{
    // The old cursor must go first: test_mode_set_cursor overwrites the only record of where it
    // is.
    test_mode_clear_cursor();
    world->v20E703 = static_cast<uint8_t>(item);
    test_mode_set_cursor(cell);
}

void test_mode_put_text(uint32_t cell, uint32_t text, uint32_t attribute)
{
    // Unlike test_mode_draw_texts this knows no attribute codes, so bytes from 0x80 up are drawn
    // as characters.
    for (uint8_t c; (c = data_read8(text)) != 0; text++, cell += 2)
        test_mode_put_cell(cell, (attribute & 0xFF) << 8 | c);
}

void test_mode_menu_show_write_count()
{
    test_mode_draw_texts(0, test_mode_places.write_count_text);
    test_mode_put_number(write_count_digits, read16(settings_at(opt::write_count)), write_count_cell);
}

void test_mode_menu()
{
    if (world->v20E702 == 0) {  // back from item 0, which redrew its heading itself
        world->v20E704 = test_mode_page::menu_run;
        test_mode_menu_run();
        return;
    }
    // Coming back from a page moves the cursor on to the next item, from the last one to item 0.
    if (world->v20E701 & tl::auto_advance)
        world->v20E702 = world->v20E702 >= test_mode_last_menu_item ? 0 : world->v20E702 + 1;
    test_mode_clear_text();
    // The write count appears only if service is held while the menu is being drawn.
    if (world->v20E70C & tl::service)
        test_mode_menu_show_write_count();
    uint32_t attribute = test_mode_draw_texts(0, test_mode_places.menu_text);
    attribute = test_mode_draw_texts(attribute, menu_heading());
    test_mode_draw_instructions(attribute);
    test_mode_set_cursor(menu_cursor_cell(world->v20E702));
    world->v20E704 = test_mode_page::menu_run;
    // Running at once draws the cursor in this same frame, since its blink count was just set to
    // zero.
    test_mode_menu_run();
}

void test_mode_menu_run()
{
    // Service is handled before test, so pressing both in one frame opens the item moved to.
    if (test_mode_pressed() & tl::service) {
        test_mode_clear_cursor();
        world->v20E702 = world->v20E702 >= test_mode_last_menu_item ? 0 : world->v20E702 + 1;
        test_mode_set_cursor(menu_cursor_cell(world->v20E702));
    }
    if (test_mode_pressed() & tl::test)
        world->v20E704 = test_mode_page_jumps[world->v20E702 % test_mode_menu_items];
    test_mode_blink_cursor();
}

void test_mode_menu_toggle_continue()
{
    world->v20E701 ^= tl::auto_advance;
    test_mode_draw_texts(0, menu_heading());
    // The selected item is still 0, so test_mode_menu goes straight to menu_run and keeps the
    // screen.
    world->v20E704 = test_mode_page::menu;
}

void test_mode_exit()
{
    const bool changed = world->v20E701 & tl::settings_changed;
    // The flag is cleared before saving, so leaving again without further changes writes nothing
    // to the EEPROM.
    world->v20E701 &= ~tl::settings_changed;
    if (changed)
        save_settings();
    // Read after the save, which has already counted itself: 9999 before the save becomes 10000
    // and brings up the caution. Without a change there is no caution, even at the limit.
    if (changed && read16(settings_at(opt::write_count)) > most_settings_writes) {
        test_mode_clear_text();
        test_mode_draw_texts(0, test_mode_places.eeprom_caution_text);
        test_mode_show_exit_prompt();
        world->v20E704 = test_mode_page::exit_caution_wait;
        return;
    }
    leave_test_mode();
}

void test_mode_exit_caution_wait()
{
    if (test_mode_pressed() & tl::test)
        leave_test_mode();
    else
        test_mode_blink_prompt();
}
