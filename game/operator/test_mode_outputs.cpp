// The test mode's output test (each lamp or output on while the test button is held), sound test
// (the game's sounds by number on either seat's speakers) and CRT test (colour bars, then a
// grid for adjusting the monitors).
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/sound_requests.h"
#include "game/engine/video_setup.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {
namespace tl = test_mode_layout;
namespace tp = test_mode_page;

// Game data by program address.
constexpr uint32_t output_test_text = 0x1D4F8;
constexpr uint32_t sound_test_text = 0x1D788;
constexpr uint32_t crt_test_bars_text = 0x1D9C7;
constexpr uint32_t crt_test_grid_text = 0x1D9DC;

// Output test: records {u16 cell offset, output word offset, bit}, a cell offset of 0 ending.
constexpr uint32_t output_record_size = 4;
constexpr uint32_t output_record_word = 2;
constexpr uint32_t output_record_bit = 3;
constexpr uint32_t output_words = 0x20E000;
constexpr uint8_t output_items = 10;
// Items 0 to 9 are outputs and 10, the value after the last of them, is the exit, so this constant
// and output_items have to change together.
constexpr uint8_t output_exit_item = 10;
constexpr uint32_t lamp_outputs = seat_lamp_addresses[0];           // halfword: both seats' lamps and meters
// A set bit is one to keep: 0xE0E1 clears bits 1 to 4 and 8 to 12 of the halfword and leaves the
// others as they are.
constexpr uint32_t lamp_outputs_kept = 0xE0E1;
constexpr uint32_t button_outputs = button_lamp_bits_addresses[0];  // halfword: both seats' button lamps
// Clears bits 0, 1 and 10.
constexpr uint32_t button_outputs_kept = 0xFBFC;

// Sound test.
constexpr uint8_t sound_items = 3;
constexpr uint8_t sound_exit_item = 2;
constexpr uint32_t selection_cells[2] = {0x31F5B8, 0x31F6B8};
constexpr uint8_t first_voice_selection = 64;   // from here a code to prepare the voice first
// These two are the first selections of the next set: 64 to 101 use the first preparing code, 102
// to 106 the second, and 107 onwards the third.
constexpr uint8_t voice_set_1_end = 102;
constexpr uint8_t voice_set_2_end = 107;
constexpr uint8_t prepare_voice_set_1 = 0xD6;
constexpr uint8_t prepare_voice_set_2 = 0xDA;
constexpr uint8_t prepare_voice_set_3 = 0xD8;

// CRT test: the text layer as 40 columns of 28 rows.
constexpr uint32_t crt_last_row = 27;
constexpr uint32_t crt_last_column = 39;
constexpr uint32_t crt_palette_entries[2] = {0x609C00, 0x689C00};
constexpr uint16_t crt_palette_after = 0x0733;
constexpr uint32_t bar_rows = 5;
constexpr uint32_t bar_columns = 32;
constexpr uint32_t bar_column_step = 0x200;
// The starts lie bar_rows apart, so the four bars touch without overlapping: rows 4 to 8, 9 to 13,
// 14 to 18 and 19 to 23.
constexpr uint32_t bar_first_rows[4] = {4, 9, 14, 19};
constexpr uint32_t bar_first_column = 4;
constexpr uint16_t bar_first_values[4] = {0x8001, 0x8002, 0x8003, 0x8004};
enum : uint16_t {
    frame_horizontal = 0x6C15, frame_vertical = 0x6C16,
    corner_top_left = 0x6C17, corner_top_right = 0x6C18, corner_bottom_left = 0x6C19, corner_bottom_right = 0x6C1A,
    grid_left = 0x6C1B, grid_right = 0x6C1C, grid_top = 0x6C1D, grid_bottom = 0x6C1E, grid_inside = 0x6C1F,
};
constexpr uint32_t grid_gap_row = 25;
constexpr uint32_t grid_gap_column = 32;

// A cell is two bytes and test_mode_row is the byte step between rows, so row 4, column 4 lies 4 *
// test_mode_row + 8 bytes into the layer.
uint32_t crt_cell(uint32_t row, uint32_t column) { return text_cells_shown + test_mode_row * row + 2 * column; }

// The offset is multiplied in 64 bits so that a large index cannot wrap round to the table's
// beginning before table_span receives it.
const uint8_t *output_record(uint32_t index)
{
    return table_span(output_test_outputs_data, uint64_t{output_record_size} * index, output_record_size);
}

// An output word can hold a world variable beside plain work RAM bytes: it is read and written
// with every byte at its home, inside a world span.
uint32_t output_word(uint32_t offset)
{
    world_ram_begin();
    const uint32_t value = read32(work_ram(output_words + offset));
    world_ram_end();
    return value;
}

// Reads the state back from the output words on each call, so the on and off texts follow the
// words themselves and no copy has to be kept in step.
void test_mode_output_test_draw()
{
    for (uint32_t index = 0;; ++index) {
        const uint8_t *record = output_record(index);
        if (read16(record) == 0)
            break;
        // The mask keeps the shift count below 32, the width of the word; a larger count would be
        // undefined.
        const uint32_t bit = read8(record + output_record_bit) & 31;
        const uint32_t on = (output_word(read8(record + output_record_word)) >> bit) & 1;
        test_mode_put_on_off(output_test_on_off_cells_data, text_layer_address + read16(record), on);
    }
}

// Flips one bit and leaves the rest of the word alone, so a second call with the same item
// restores it. The item must be below output_items, which the caller checks.
void test_mode_output_test_toggle(uint32_t item)
{
    const uint8_t *record = output_record(item);
    const uint32_t bit = read8(record + output_record_bit) & 31;
    world_ram_begin();
    uint8_t *word = work_ram(output_words + read8(record + output_record_word));
    write32(word, read32(word) ^ (1u << bit));
    world_ram_end();
}

// One halfword covers both seats, so a single masked write each is enough for the lamps and for
// the button lamps.
void test_mode_output_test_exit()
{
    uint8_t *lamps = work_ram(lamp_outputs);
    write16(lamps, read16(lamps) & lamp_outputs_kept);
    uint8_t *buttons = work_ram(button_outputs);
    write16(buttons, read16(buttons) & button_outputs_kept);
    world->v20E704 = tp::menu;
}

// The exit's place is a single offset from the text layer, held apart from the other items' cells,
// so item 10 does not index their table.
uint32_t output_cursor_cell(uint32_t item)
{
    return item == output_exit_item ? text_layer_address + read16(output_test_exit_cell_data)
                                    : test_mode_table_cell(output_test_cursor_cells_data, item);
}

uint8_t *selection(uint32_t screen_index) { return screen_index ? &world->v20E731 : &world->v20E730; }

void test_mode_sound_test_draw()
{
    for (uint32_t s = 0; s < 2; s++) {
        uint32_t value = *selection(s), attribute = test_mode_number_attribute, cell = selection_cells[s];
        test_mode_draw_number(3, value, attribute, cell);
    }
}

// The next sound of the list on one screen; at the list's end only the list starts again.
void play_next(uint32_t screen_index, void (*queue)(uint8_t))
{
    // Selection 30 queues its table code alone; 101 queues 0xD6 and then its code, 102 queues 0xDA
    // first and 107 queues 0xD8 first. The preparing code has to enter the queue ahead of the
    // voice it prepares.
    const uint8_t s = *selection(screen_index);
    if (s >= first_voice_selection)
        queue(s < voice_set_1_end ? prepare_voice_set_1 : s < voice_set_2_end ? prepare_voice_set_2 : prepare_voice_set_3);
    const uint8_t code = table_read8(sound_test_codes_data, s);
    // A zero entry ends the list: that press plays nothing from the table and puts the selection
    // back to 0, and the next press plays entry 0.
    if (code != 0) {
        queue(code);
        *selection(screen_index) = s + 1u;
    } else {
        *selection(screen_index) = 0;
    }
}

void test_mode_sound_test_play_a() { play_next(0, test_mode_queue_sound); }
void test_mode_sound_test_play_b() { play_next(1, test_mode_queue_sound_screen_2); }
void test_mode_sound_test_exit() { world->v20E704 = tp::menu; }

uint32_t sound_cursor_cell(uint32_t item)
{
    return item == sound_exit_item ? text_layer_address + read16(sound_test_exit_cell_data)
                                   : test_mode_table_cell(sound_test_cursor_cells_data, item);
}

void set_crt_palette_entries(uint16_t value)
{
    for (uint32_t entry : crt_palette_entries)
        zeb_write16(entry, value);
}

// The two palette entries have held 0 since test_mode_crt_test began, so they get their value for
// afterwards before the menu becomes the page.
void leave_crt_test()
{
    test_mode_clear_text();
    set_crt_palette_entries(crt_palette_after);
    world->v20E704 = tp::menu;
}
}  // namespace

// The page number is stored before the run step is called in the same frame, because the run step
// may replace it: the cursor starts on the exit, so a press still reported in this frame goes
// straight to the menu.
void test_mode_output_test()
{
    test_mode_clear_text();
    const uint32_t attribute = test_mode_draw_texts(0, output_test_text);
    test_mode_draw_instructions(attribute);
    world->v20E703 = output_exit_item;
    test_mode_set_cursor(output_cursor_cell(output_exit_item));
    test_mode_output_test_draw();
    world->v20E704 = tp::output_test_run;
    test_mode_output_test_run();
}

// A press of test flips the chosen output's bit, and the frame that has the test bit in v20E70F
// flips it back. The branches exclude each other, so one frame toggles, leaves, moves the cursor
// or blinks it.
void test_mode_output_test_run()
{
    const uint8_t item = world->v20E703;
    if (test_mode_pressed() & tl::test) {
        if (item < output_items)
            test_mode_output_test_toggle(item);
        else
            test_mode_output_test_exit();
        test_mode_output_test_draw();
    } else if ((world->v20E70F & tl::test) && item < output_items) {
        test_mode_output_test_toggle(item);  // an output is on only while the button is held
        test_mode_output_test_draw();
    } else if ((test_mode_pressed() & tl::service) && !(world->v20E70C & tl::test)) {
        // The cursor stays put while v20E70C holds the test bit; if it could move then, the second
        // flip would hit another output and leave the first one on. After item 10 comes item 0.
        const uint8_t next = item >= output_exit_item ? 0 : item + 1u;
        test_mode_move_cursor(next, output_cursor_cell(next));
    } else {
        test_mode_blink_cursor();
    }
}

void test_mode_sound_test()
{
    test_mode_clear_text();
    const uint32_t attribute = test_mode_draw_texts(0, sound_test_text);
    test_mode_draw_instructions(attribute);
    world->v20E703 = sound_exit_item;
    test_mode_set_cursor(sound_cursor_cell(sound_exit_item));
    // Both lists restart at entry 0 on each visit, and this has to precede the draw, which shows
    // the two selections.
    world->v20E730 = 0;
    world->v20E731 = 0;
    test_mode_sound_test_draw();
    world->v20E704 = tp::sound_test_run;
    test_mode_sound_test_run();
}

// The buttons are handled one after the other here, not as alternatives: with both pressed in one
// frame the service button's move comes first, and test then reads v20E703 afresh.
void test_mode_sound_test_run()
{
    if (test_mode_pressed() & tl::service) {
        const uint8_t next = world->v20E703 + 1u >= sound_items ? 0 : world->v20E703 + 1u;
        test_mode_move_cursor(next, sound_cursor_cell(next));
    }
    if (test_mode_pressed() & tl::test) {
        // the code a seat's sound is reset with, on both seats, before every sound
        test_mode_queue_sound(sound_code_stop);
        test_mode_queue_sound_screen_2(sound_code_stop);
        // The stop codes are already queued at this point, so choosing the exit stops the sound on
        // both seats as well.
        switch (world->v20E703) {
        case 0: test_mode_sound_test_play_a(); break;
        case 1: test_mode_sound_test_play_b(); break;
        default: test_mode_sound_test_exit(); break;
        }
        test_mode_sound_test_draw();
    }
    test_mode_blink_cursor();
}

void test_mode_crt_test()
{
    test_mode_clear_text();
    set_crt_palette_entries(0);
    test_mode_draw_texts(0, crt_test_bars_text);
    test_mode_crt_test_draw_bars();
    test_mode_show_continue_prompt();
    // A press already reported in this first frame makes the grid the next page at once; otherwise
    // the bars stay up and test_mode_crt_test_bars_run waits for the press.
    world->v20E704 = (test_mode_pressed() & tl::test) ? tp::crt_test_grid : tp::crt_test_bars_run;
    test_mode_blink_prompt();
}

// The argument is not read; call_test_mode_crt_test_bars_run passes 0 and so offers the same step
// as a function without arguments.
void test_mode_crt_test_bars_run(uint32_t)
{
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::crt_test_grid;
    test_mode_blink_prompt();
}

void call_test_mode_crt_test_bars_run() { test_mode_crt_test_bars_run(0); }

void test_mode_crt_test_grid()
{
    // The text is not cleared first: the grid writes over every cell but the four corners, where
    // the corner pieces of the bars page stay. The texts and the prompt must follow it, or the
    // grid would cover them.
    test_mode_crt_test_draw_grid();
    test_mode_draw_texts(0, crt_test_grid_text);
    test_mode_show_exit_prompt();
    // Stored before the press is checked, since leave_crt_test puts the menu in the same variable.
    world->v20E704 = tp::crt_test_grid_run;
    if (test_mode_pressed() & tl::test)
        leave_crt_test();
    test_mode_blink_prompt();
}

void test_mode_crt_test_grid_run(uint32_t)
{
    if (test_mode_pressed() & tl::test)
        leave_crt_test();
    test_mode_blink_prompt();
}

void call_test_mode_crt_test_grid_run() { test_mode_crt_test_grid_run(0); }

void test_mode_crt_test_draw_bars()
{
    // The edges run from 1 to one before the last, leaving the four corner cells to their own
    // pieces below.
    for (uint32_t column = 1; column < crt_last_column; column++) {
        test_mode_put_cell(crt_cell(0, column), frame_horizontal);
        test_mode_put_cell(crt_cell(crt_last_row, column), frame_horizontal);
    }
    for (uint32_t row = 1; row < crt_last_row; row++) {
        test_mode_put_cell(crt_cell(row, 0), frame_vertical);
        test_mode_put_cell(crt_cell(row, crt_last_column), frame_vertical);
    }
    test_mode_put_cell(crt_cell(0, 0), corner_top_left);
    test_mode_put_cell(crt_cell(0, crt_last_column), corner_top_right);
    test_mode_put_cell(crt_cell(crt_last_row, 0), corner_bottom_left);
    test_mode_put_cell(crt_cell(crt_last_row, crt_last_column), corner_bottom_right);
    for (uint32_t k = 0; k < 4; k++)
        test_mode_crt_test_draw_bar(bar_first_values[k], crt_cell(bar_first_rows[k], bar_first_column));
}

// Each column adds 0x200 to the value and the rows repeat it, so the first bar runs from 0x8001 to
// 0x8001 + 31 * 0x200 = 0xBE01 and stays within 16 bits.
void test_mode_crt_test_draw_bar(uint32_t first_value, uint32_t cell)
{
    for (uint32_t row = 0; row < bar_rows; row++)
        for (uint32_t column = 0; column < bar_columns; column++)
            test_mode_put_cell(cell + test_mode_row * row + 2 * column, first_value + bar_column_step * column);
}

void test_mode_crt_test_draw_grid()
{
    for (uint32_t row = 1; row < crt_last_row; row++) {
        test_mode_put_cell(crt_cell(row, 0), grid_left);
        test_mode_put_cell(crt_cell(row, crt_last_column), grid_right);
    }
    for (uint32_t column = 1; column < crt_last_column; column++) {
        test_mode_put_cell(crt_cell(0, column), grid_top);
        test_mode_put_cell(crt_cell(crt_last_row, column), grid_bottom);
        for (uint32_t row = 1; row < crt_last_row; row++)
            test_mode_put_cell(crt_cell(row, column), grid_inside);
    }
    // This has to come after the loops, which fill the same cell with the inside piece.
    test_mode_put_cell(crt_cell(grid_gap_row, grid_gap_column), 0);
}
