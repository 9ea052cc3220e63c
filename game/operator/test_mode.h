// The operator's test mode: entered with the cabinet's test switch, it takes the machine over,
// draws its own text screen and runs one page a frame by function number: a menu of thirteen
// items, the hardware tests, the assignment pages that change the settings, the bookkeeping
// pages and the clearing of the backup data. The game's boot task enters it and runs one test
// mode frame per frame wait until its exit clears the test mode flag; nothing here depends on
// `screen`.
#pragma once

#include <cstdint>

#include "game/engine/text.h"

// Work RAM of the test mode. The variables that runtime/world_fields.def lists are world
// variables (world->v20E700 ...); these live in work RAM only.
namespace test_mode_layout {
constexpr uint32_t prompt = 0x20E708;         // u32: blinking cursor cell, or the prompt's text list
constexpr uint32_t analog_readings = 0x20E710;  // 6 raw analog channels
constexpr uint32_t analog_count = 6;
constexpr uint32_t memory_results = 0x20E716;  // 25 memory test items
constexpr uint32_t memory_result_count = 25;
// world variables: 0x20E701 flags
constexpr uint8_t auto_advance = 0x01;
constexpr uint8_t settings_changed = 0x02;
constexpr uint8_t analog_group = 0x04;
// world variables: 0x20E70C-0x20E70F controls
constexpr uint8_t service = 0x01;
constexpr uint8_t test = 0x02;
constexpr uint8_t controls_mask = 0x33;
// the test sound queue: entries from 0x20E734, indices 0x20E732 (write) and 0x20E733 (read)
constexpr uint32_t sound_queue = 0x20E734;
constexpr uint32_t sound_queue_size = 16;
constexpr uint16_t sound_queue_screen_2 = 0xFF00;
}  // namespace test_mode_layout

// The text screen: the text layer's 64 x 30 cells of attribute << 8 | character from 0x31F000;
// the game data gives cells as offsets from text_layer_address (game/engine/text.h).
constexpr uint32_t test_mode_row = 0x80;  // bytes from a cell to the one below
constexpr uint16_t test_mode_cursor = 0x6A7F;
constexpr uint8_t test_mode_number_attribute = 0x64;
constexpr uint8_t test_mode_selected = 0x6A;
constexpr uint8_t test_mode_normal = 0x60;
constexpr uint8_t test_mode_unavailable = 0x6E;

// Page function numbers.
namespace test_mode_page {
constexpr uint32_t menu = 204;
constexpr uint32_t menu_run = 205;
constexpr uint32_t toggle_continue = 206;
constexpr uint32_t memory_test = 207;
constexpr uint32_t memory_test_run = 208;
constexpr uint32_t volume_adjustment = 209;
constexpr uint32_t volume_adjustment_select = 210;
constexpr uint32_t volume_adjustment_adjust = 211;
constexpr uint32_t input_test = 212;
constexpr uint32_t input_test_run = 213;
constexpr uint32_t input_test_release = 214;
constexpr uint32_t output_test = 215;
constexpr uint32_t output_test_run = 216;
constexpr uint32_t sound_test = 217;
constexpr uint32_t sound_test_run = 218;
constexpr uint32_t crt_test = 219;
constexpr uint32_t crt_test_bars_run = 220;
constexpr uint32_t crt_test_grid = 221;
constexpr uint32_t crt_test_grid_run = 222;
constexpr uint32_t game_assignments = 223;
constexpr uint32_t game_assignments_run = 224;
constexpr uint32_t coin_assignments = 225;
constexpr uint32_t coin_assignments_show = 226;
constexpr uint32_t coin_assignments_run = 227;
constexpr uint32_t coin_assignments_manual_run = 228;
constexpr uint32_t network_assignments = 229;
constexpr uint32_t network_assignments_run = 230;
constexpr uint32_t bookkeeping = 231;
constexpr uint32_t bookkeeping_wait = 232;
constexpr uint32_t bookkeeping_second_page = 233;
constexpr uint32_t bookkeeping_second_page_wait = 234;
constexpr uint32_t backup_data_clear = 235;
constexpr uint32_t backup_data_clear_run = 236;
constexpr uint32_t backup_data_clear_wait = 237;
constexpr uint32_t exit = 238;
constexpr uint32_t exit_caution_wait = 239;
}  // namespace test_mode_page

// The menu's items, by the page each one starts.
constexpr uint32_t test_mode_menu_items = 13;
inline constexpr uint32_t test_mode_page_jumps[test_mode_menu_items] = {
    test_mode_page::toggle_continue, test_mode_page::memory_test,        test_mode_page::volume_adjustment,
    test_mode_page::input_test,      test_mode_page::output_test,        test_mode_page::sound_test,
    test_mode_page::crt_test,        test_mode_page::game_assignments,   test_mode_page::coin_assignments,
    test_mode_page::network_assignments, test_mode_page::bookkeeping,   test_mode_page::backup_data_clear,
    test_mode_page::exit,
};

constexpr uint8_t test_mode_last_menu_item = test_mode_menu_items - 1;

// Game data the test mode reads by program address.
constexpr uint32_t exit_prompt_text_address = 0x1F2BC;
constexpr uint32_t continue_prompt_text_address = 0x1F2DE;

// Game data read by program address whose address is not known yet: reading one at
// unknown_address is the runtime's data fault. Tests place their own.
struct test_mode_data_places {
    uint32_t menu_text;
    uint32_t write_count_text;
    uint32_t eeprom_caution_text;
    uint32_t palettes_1;         // the palette data of test_mode_palettes_1_bytes
    uint32_t palettes_2;
    uint32_t car_colour_names;   // 8 x 6 characters, by car model
};
extern test_mode_data_places test_mode_places;

// A time split for drawing.
struct test_mode_duration {
    uint32_t seconds, minutes, hours, days;  // days fit 16 bits
};
struct test_mode_minutes_seconds {
    uint32_t seconds, minutes;
};

// Entry and the frame step, called by the task that runs the test mode. The entry returns the
// controls it read last, which the game keeps in r12.
uint32_t test_mode_start();
void test_mode_set_up_colours();
void test_mode_read_controls();
void test_mode_frame();

// Helpers of the pages.
uint8_t test_mode_pressed();  // the controls pressed this frame (0x20E70E)
void test_mode_put_cell(uint32_t cell, uint32_t value);  // a text cell at its board address
// An on or off indicator from cell: the two cells of entry on & 1 of a table of {off, on} pairs.
void test_mode_put_on_off(const uint8_t *pairs, uint32_t cell, uint32_t on);
uint32_t test_mode_draw_texts(uint32_t attribute, uint32_t list);  // attribute << 8 in and out
void test_mode_draw_instructions(uint32_t attribute);
void test_mode_clear_text();
// The value in decimal, right-aligned in a field of digits cells from cell; the field's other
// cells 0. Out: the value left when the field was too small, the character of the last digit
// drawn, the cell it went to.
void test_mode_draw_number(uint32_t digits, uint32_t &value, uint32_t &attribute, uint32_t &cell);
// The same in the number attribute, for the pages that want none of its outputs.
void test_mode_put_number(uint32_t digits, uint32_t value, uint32_t cell);
// The number with a plural 'S' cell (or character 0 below 2) at cell index cells from cell;
// pair: digits' attribute << 8 | the plural cell's attribute.
void test_mode_draw_count(uint32_t value, uint32_t digits, int32_t cell_index, uint32_t attribute_pair,
                          uint32_t cell);
uint32_t test_mode_draw_two_digits(uint32_t value, uint32_t cell);  // returns cell + 4
void test_mode_colour_line(uint32_t attribute, uint32_t cell);
void test_mode_set_cursor(uint32_t cell);
void test_mode_clear_cursor();
void test_mode_blink_cursor();
void test_mode_blink_prompt();
void test_mode_draw_duration(uint32_t seconds, uint32_t cell);
void test_mode_draw_minutes_seconds(uint32_t &value, uint32_t &cell);
// Splits a count of seconds into days, hours, minutes and seconds (the name reads the other way).
void test_mode_duration_to_seconds(uint32_t seconds, test_mode_duration &duration);
test_mode_minutes_seconds test_mode_split_minutes_seconds(uint32_t value);
// Entry index of a cursor cell table (offsets from 0x310000) as a cell address.
uint32_t test_mode_table_cell(const uint8_t *cells, uint32_t index);
// The page cursor (0x20E703) taken to item, whose cell is cell: the old cursor cleared.
void test_mode_move_cursor(uint32_t item, uint32_t cell);
// Characters of a 0-ended text of the game data from cell on, with the attribute.
void test_mode_put_text(uint32_t cell, uint32_t text, uint32_t attribute);
void test_mode_queue_sound(uint8_t code);
void test_mode_queue_sound_screen_2(uint8_t code);
void test_mode_send_sound();

// Menu and exit.
void test_mode_menu();                  // function number 204
void test_mode_menu_show_write_count();
void test_mode_menu_run();              // 205
void test_mode_menu_toggle_continue();  // 206
void test_mode_exit();                  // 238
void test_mode_exit_caution_wait();     // 239

// Assignment pages. The game passes 0 to a routine its call_ row runs, and the routine does
// not look at it.
void test_mode_game_assignments();                 // 223
void test_mode_game_assignments_run();             // 224
void test_mode_coin_assignments();                 // 225
void test_mode_coin_assignments_show();            // 226
void test_mode_coin_assignments_run(uint32_t);
void call_test_mode_coin_assignments_run();        // 227
void test_mode_coin_assignments_manual_run();      // 228
void test_mode_network_assignments_start();        // 229
void test_mode_network_assignments_run();          // 230
void test_mode_game_assignments_draw();
void test_mode_coin_assignments_draw();
void test_mode_coin_assignments_manual_draw();
void test_mode_network_assignments_draw();

// Bookkeeping pages and the backup data clear.
void test_mode_bookkeeping_start();                     // 231
void test_mode_bookkeeping_wait(uint32_t);
void call_test_mode_bookkeeping_wait();                 // 232
void test_mode_bookkeeping_second_page_start();         // 233
void test_mode_bookkeeping_second_page_wait(uint32_t);
void call_test_mode_bookkeeping_second_page_wait();     // 234
void test_mode_backup_data_clear_start();               // 235
void test_mode_backup_data_clear_run();                 // 236
void test_mode_backup_data_clear_wait();                // 237
void test_mode_bookkeeping_draw_totals();
void test_mode_bookkeeping_draw_histogram();

// The exit and continue prompts blinked from their first frame.
void test_mode_show_exit_prompt();
void test_mode_show_continue_prompt();

// Memory test.
void test_mode_memory_test();                 // 207
void test_mode_memory_test_run(uint32_t);
void call_test_mode_memory_test_run();        // 208
// The checksum words of the program ROM pair from start (below 0x100000, else the data pair).
void test_mode_memory_test_checksum(uint32_t start, uint32_t &first, uint32_t &second);
// The lane sums of a ROM pair itself, which nothing calls.
void original_test_mode_memory_test_checksum(uint32_t start, uint32_t &first, uint32_t &second);
// Pattern tests over count bytes from address; each returns its failure mask.
uint32_t test_mode_memory_test_nibbles(uint32_t count, uint32_t address);
uint32_t test_mode_memory_test_halfwords(uint32_t count, uint32_t address);
uint32_t test_mode_memory_test_words(uint32_t count, uint32_t address);
uint32_t test_mode_memory_test_bytes(uint32_t count, uint32_t address);
void test_mode_memory_test_draw();
void test_mode_memory_test_blink();

// Volume adjustment and input test.
void test_mode_volume_adjustment();             // 209
void test_mode_volume_adjustment_select(uint32_t);
void call_test_mode_volume_adjustment_select(); // 210
void test_mode_volume_adjustment_adjust();      // 211
void test_mode_input_test();                    // 212
void test_mode_input_test_run(uint32_t);
void call_test_mode_input_test_run();           // 213
void test_mode_input_test_release();            // 214
void test_mode_volume_adjustment_draw();
void test_mode_input_test_draw();
// The value's hexadecimal digits right-aligned in digits cells from cell, leading zeros blank.
void test_mode_draw_hex_number(uint32_t value, uint32_t attribute, uint32_t digits, uint32_t cell);

// Output, sound and CRT tests.
void test_mode_output_test();                   // 215
void test_mode_output_test_run();               // 216
void test_mode_sound_test();                    // 217
void test_mode_sound_test_run();                // 218
void test_mode_crt_test();                      // 219
void test_mode_crt_test_bars_run(uint32_t);
void call_test_mode_crt_test_bars_run();        // 220
void test_mode_crt_test_grid();                 // 221
void test_mode_crt_test_grid_run(uint32_t);
void call_test_mode_crt_test_grid_run();        // 222
void test_mode_crt_test_draw_bars();
void test_mode_crt_test_draw_bar(uint32_t first_value, uint32_t cell);
void test_mode_crt_test_draw_grid();
