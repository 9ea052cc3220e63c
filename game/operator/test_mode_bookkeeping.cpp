// The bookkeeping pages of the test mode, which only read the bookkeeping block: coin and credit
// totals, games and times on the first page, a chart of how far games got and the ten course
// records on the second; and the page that resets the whole block to its defaults.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/video_setup.h"
#include "game/operator/bookkeeping.h"
#include "game/race/game_data.h"
#include "runtime/address.h"
#include "runtime/memory.h"
#include "runtime/v60_ops.h"
#include "runtime/world.h"

namespace {
namespace tl = test_mode_layout;
namespace tp = test_mode_page;
namespace bl = bookkeeping_layout;

// Game data by program address.
constexpr uint32_t time_digit_steps = 0x1E970;     // {u32 divisor, s32 cell step}, a negative divisor ends
// Four bytes of divisor followed by four of cell step.
constexpr uint32_t time_digit_step_size = 8;
constexpr uint32_t bookkeeping_first_page_text = 0x1EA5C;
constexpr uint32_t bookkeeping_second_page_text = 0x1EBB9;
constexpr uint32_t backup_data_clear_page_text = 0x1EE79;
constexpr uint32_t backup_data_clear_completed_text = 0x1EEB2;

constexpr uint32_t counts_attributes = 0x646A;  // digits 0x64, plural 'S' 0x6A

constexpr uint32_t progress_counters = 7;       // +0x24..+0x30
constexpr uint32_t progress_count_end = 0x31F29A;  // the last cell of the first count's field
// The bars begin five cells after the last digit of their count: 0x31F2A4 - 0x31F29A is 10 bytes,
// at 2 bytes a cell.
constexpr uint32_t progress_bars = 0x31F2A4;
constexpr uint32_t progress_scale = 0x50000000;  // the largest counter's bar: 20 cells
// Bar lengths are fixed point with 26 fraction bits, so progress_scale shifted down by this gives
// 20.
constexpr unsigned progress_shift = 26;
constexpr uint16_t bar_cell = 0x6403;           // a solid block of pen 3
constexpr uint32_t course_record_count = 10;
constexpr uint32_t course_record_rows = 0x31F726;
// Sharing the byte with this flag leaves models 0 to 127 for a filled record.
constexpr uint8_t empty_course_record = 0x80;   // bit of the car model byte
constexpr uint32_t colour_name_size = 6;
constexpr uint32_t record_name = 1;             // 3 characters after the car model
// Sixteen bits reach 65535, which is 655.35 seconds.
constexpr uint32_t record_time = 4;             // u16 hundredths of a second
constexpr uint32_t name_cell = 7;
constexpr uint32_t time_cell = 11;
// Character '0' (0x30) under attribute 0x64; adding a quotient of 7 gives 0x6437, the cell for
// '7'.
constexpr uint16_t time_digit = 0x6430;

constexpr uint8_t backup_clear_yes = 0;
// The two items differ in bit 0 alone, which lets the page swap them with an exclusive or.
constexpr uint8_t backup_clear_no = 1;

uint32_t book16(uint32_t offset) { return zeb_read16(bl::address + offset); }
uint32_t book32(uint32_t offset) { return zeb_read32(bl::address + offset); }

void draw_minutes_seconds(uint32_t value, uint32_t cell) { test_mode_draw_minutes_seconds(value, cell); }

// A course record's time, one digit for each divisor of the game's steps.
void draw_record_time(uint32_t value, uint32_t cell)
{
    for (uint32_t step = time_digit_steps;; step += time_digit_step_size) {
        const uint32_t divisor = data_read32(step);
        // The sign is tested before the division, so the ending entry is not used as a divisor.
        if (static_cast<int32_t>(divisor) < 0)
            return;
        uint32_t digit = value;
        uint32_t remainder = 0;
        // digit goes in as the value and comes back as the quotient; remainder goes in as 0 and
        // comes back as what is left for the smaller divisors.
        divux_pair(divisor, digit, remainder);
        test_mode_put_cell(cell, time_digit + digit);
        value = remainder;
        // The distance to the next digit comes from the table, so digits need not stand in
        // adjacent cells.
        cell += data_read32(step + 4);
    }
}

// Record r keeps row r whatever the others hold. A row has the colour name in cells 0-5, the
// player's three characters in 7-9 and the time from cell 11, with cells 6 and 10 left as the page
// text drew them.
void draw_course_records()
{
    for (uint32_t r = 0; r < course_record_count; r++) {
        const uint32_t record = bl::course_records + bl::course_record_size * r;
        const uint8_t model = zeb_read8(bl::address + record);
        // An empty record is skipped before its model byte is used as an index, and the rows below
        // it do not move up.
        if (model & empty_course_record)
            continue;
        const uint32_t row = course_record_rows + test_mode_row * r;
        // Names are packed 6 bytes apart without terminators, so model 2 starts at byte 12.
        const uint32_t name = test_mode_places.car_colour_names + colour_name_size * model;
        for (uint32_t i = 0; i < colour_name_size; i++)
            test_mode_put_cell(row + 2 * i, static_cast<uint32_t>(test_mode_number_attribute) << 8 | data_read8(name + i));
        for (uint32_t i = 0; i < 3; i++)
            test_mode_put_cell(row + 2 * (name_cell + i), static_cast<uint32_t>(test_mode_number_attribute) << 8 |
                                                     zeb_read8(bl::address + record + record_name + i));
        draw_record_time(book16(record + record_time), row + 2 * time_cell);
    }
}
}  // namespace

void test_mode_bookkeeping_start()
{
    test_mode_clear_text();
    test_mode_draw_texts(0, bookkeeping_first_page_text);
    test_mode_bookkeeping_draw_totals();
    test_mode_show_continue_prompt();
    // The button is already looked at in the frame that draws the page, so a press then goes
    // straight on without passing through the wait page.
    world->v20E704 = (test_mode_pressed() & tl::test) ? tp::bookkeeping_second_page : tp::bookkeeping_wait;
    test_mode_blink_prompt();
}

// Leaving v20E704 alone keeps this page running; the argument is unused.
void test_mode_bookkeeping_wait(uint32_t)
{
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::bookkeeping_second_page;
    else
        test_mode_blink_prompt();
}

void call_test_mode_bookkeeping_wait() { test_mode_bookkeeping_wait(0); }

void test_mode_bookkeeping_second_page_start()
{
    test_mode_clear_text();
    test_mode_draw_texts(0, bookkeeping_second_page_text);
    test_mode_bookkeeping_draw_histogram();
    test_mode_show_exit_prompt();
    world->v20E704 = (test_mode_pressed() & tl::test) ? tp::menu : tp::bookkeeping_second_page_wait;
    test_mode_blink_prompt();
}

void test_mode_bookkeeping_second_page_wait(uint32_t)
{
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::menu;
    else
        test_mode_blink_prompt();
}

void call_test_mode_bookkeeping_second_page_wait() { test_mode_bookkeeping_second_page_wait(0); }

void test_mode_bookkeeping_draw_totals()
{
    const uint32_t coins_1 = book16(bl::coin_counters);
    const uint32_t coins_2 = book16(bl::coin_counters + 4);
    test_mode_put_number(5, coins_1, 0x31F2B4);
    test_mode_put_number(5, coins_2, 0x31F334);
    // The sum is made in 32 bits and can reach 131070, hence six digits. The field starts one cell
    // further left than the five-digit ones above, which keeps the last digits aligned.
    test_mode_draw_count(coins_1 + coins_2, 6, -2, counts_attributes, 0x31F3B2);
    const uint32_t coin_credits = book16(bl::coin_credits);
    const uint32_t service_credits = book16(bl::service_credits);
    test_mode_draw_count(coin_credits, 5, -3, counts_attributes, 0x31F4B4);
    test_mode_draw_count(service_credits, 5, -3, counts_attributes, 0x31F534);
    test_mode_draw_count(coin_credits + service_credits, 6, -2, counts_attributes, 0x31F5B2);
    const uint32_t games_1 = book16(bl::games_screen_1);
    const uint32_t games_2 = book16(bl::games_screen_2);
    test_mode_draw_count(games_1, 5, -3, counts_attributes, 0x31F6B4);
    test_mode_draw_count(games_2, 5, -3, counts_attributes, 0x31F734);
    test_mode_draw_duration(book32(bl::seconds_run), 0x31F828);
    const uint32_t seconds_1 = book32(bl::seconds_screen_1);
    const uint32_t seconds_2 = book32(bl::seconds_screen_2);
    test_mode_draw_duration(seconds_1, 0x31F8A8);
    test_mode_draw_duration(seconds_2, 0x31F928);
    const uint32_t games = games_1 + games_2;
    // This return also keeps the division below from dividing by zero.
    if (games == 0)  // no games: no average, longest or shortest
        return;
    // The average drops its fraction: 500 seconds over 3 games shows as 166 seconds, or 2:46.
    draw_minutes_seconds((seconds_1 + seconds_2) / games, 0x31FA34);
    draw_minutes_seconds(book16(bl::longest_game), 0x31FAB4);
    draw_minutes_seconds(book16(bl::shortest_game), 0x31FB34);
}

// Two passes over the counters: the first finds the largest, which sets the scale, and the second
// draws each count with a bar in proportion to it.
void test_mode_bookkeeping_draw_histogram()
{
    uint32_t most = 0;
    for (uint32_t k = 0; k < progress_counters; k++) {
        const uint32_t count = book16(bl::games_ended_in_stage + 2 * k);
        if (count > most)
            most = count;
    }
    // With every counter at zero the scale is 0, which avoids the division and gives bars of no
    // length.
    const uint32_t scale = most == 0 ? 0 : progress_scale / most;
    for (uint32_t k = 0; k < progress_counters; k++) {
        const uint32_t count = book16(bl::games_ended_in_stage + 2 * k);
        // Five digits of 2 bytes each end at progress_count_end, so the field starts 8 bytes
        // before it.
        test_mode_put_number(5, count, progress_count_end + test_mode_row * k - 8);
        // No count exceeds most, so the product stays within 0x50000000 and fits 32 bits.
        const uint32_t product = count * scale;
        // The highest fraction bit is added to round to the nearest cell. With most 8 and count 3,
        // scale is 0x0A000000 and product 0x1E000000, or 7.5 cells, drawn as 8.
        const uint32_t length = (product >> progress_shift) + ((product >> (progress_shift - 1)) & 1);
        for (uint32_t i = 0; i < length; i++)
            test_mode_put_cell(progress_bars + test_mode_row * k + 2 * i, bar_cell);
    }
    draw_course_records();
}

void test_mode_backup_data_clear_start()
{
    test_mode_clear_text();
    const uint32_t attribute = test_mode_draw_texts(0, backup_data_clear_page_text);
    test_mode_draw_instructions(attribute);
    // The page opens on NO, so pressing test at once leaves the block untouched.
    world->v20E703 = backup_clear_no;
    test_mode_set_cursor(text_layer_address + read16(backup_data_clear_no_cell_data));
    world->v20E704 = tp::backup_data_clear_run;
}

void test_mode_backup_data_clear_run()
{
    // Service is handled before test, so the cursor move comes first when both are pressed in one
    // frame.
    if (test_mode_pressed() & tl::service) {
        const uint8_t item = world->v20E703 ^ 1u;
        test_mode_move_cursor(item, test_mode_table_cell(backup_data_clear_cursor_cells_data, item));
    }
    if (test_mode_pressed() & tl::test) {
        if (world->v20E703 != backup_clear_yes) {
            world->v20E704 = tp::menu;
        } else {
            test_mode_put_cell(read32(work_ram(tl::prompt)), test_mode_cursor);  // the cursor stays on YES
            bookkeeping_reset();
            test_mode_draw_texts(0, backup_data_clear_completed_text);
            // The instructions are recoloured because the wait page that follows answers to test
            // alone.
            test_mode_colour_line(test_mode_unavailable,
                                  text_layer_address + read16(test_mode_instructions_text_data));
            test_mode_show_exit_prompt();
            world->v20E704 = tp::backup_data_clear_wait;
            // Returning here skips the cursor blink, which would otherwise act on the cursor just
            // drawn on YES.
            return;
        }
    }
    test_mode_blink_cursor();
}

// The reset is already done by now; this page just holds the completed message until test returns
// to the menu.
void test_mode_backup_data_clear_wait()
{
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::menu;
    else
        test_mode_blink_prompt();
}
