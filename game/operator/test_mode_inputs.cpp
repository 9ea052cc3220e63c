// The test mode's volume adjustment, which records the lowest and highest reading of each of the
// six analog controls as their calibration in the settings, and its input test, which shows
// each control as a calibrated position and every switch of both I/O chips as on or off.
#include "game/operator/test_mode.h"

#include "asset_system/game_tables.h"
#include "board/board.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/video_setup.h"
#include "game/operator/settings.h"
#include "game/race/game_data.h"
#include "runtime/memory.h"
#include "runtime/world.h"

namespace {
namespace tl = test_mode_layout;
namespace tp = test_mode_page;
namespace opt = settings_layout;

// Game data by program address.
constexpr uint32_t volume_adjustment_text = 0x1CF71;
constexpr uint32_t volume_adjustment_controls_text = 0x1CFA0;
constexpr uint32_t volume_adjustment_adjusting_text = 0x1D021;
constexpr uint32_t volume_adjustment_bar_rows = 0x1D030;  // six cell offsets
constexpr uint32_t volume_adjustment_bars_text = 0x1D03C;
constexpr uint32_t input_test_text = 0x1D26C;
constexpr uint32_t input_test_page_text = 0x1D30A;
constexpr uint32_t input_test_number_cells = 0x1D380;      // six cell offsets
constexpr uint32_t input_test_switches = 0x1D38C;
constexpr uint32_t input_test_marker_rows = 0x1D3D8;       // six cell offsets

constexpr uint16_t bar_cell = 0x6403;
constexpr uint16_t marker_cell = 0x6203;
constexpr uint32_t volume_column_width = 8;   // 32 columns for 0-255
constexpr uint32_t input_column_width = 16;   // 16 columns for positions 0-255
constexpr uint8_t volume_start_item = 0;
constexpr uint8_t volume_cancel_item = 1;

// A switch list entry: {port offset, bit, cell offset on the first chip, on the second}; the
// entry ending the list (bit 7 of its bit byte set) holds three cell offsets from its byte 2.
constexpr uint32_t switch_entry_size = 6;
constexpr uint32_t switch_port = 0;
constexpr uint32_t switch_bit = 1;
constexpr uint32_t switch_cells = 2;
constexpr uint8_t switch_list_end = 0x80;

uint8_t reading(uint32_t control) { return read8(work_ram(tl::analog_readings + control)); }
uint8_t *lowest(uint32_t control) { return settings_at(opt::analog_calibration + 2 * control); }
uint8_t *highest(uint32_t control) { return lowest(control) + 1; }
uint32_t row(uint32_t offsets, uint32_t control) { return text_layer_address + data_read16(offsets + 2 * control); }

void put_on_off(uint32_t cell_offset, uint32_t on)
{
    test_mode_put_on_off(input_test_on_off_cells_data, text_layer_address + cell_offset, on);
}

void draw_switches()
{
    uint32_t entry = input_test_switches;
    for (; !(data_read8(entry + switch_bit) & switch_list_end); entry += switch_entry_size) {
        const uint32_t port = data_read8(entry + switch_port);
        const uint32_t bit = data_read8(entry + switch_bit) & 31;
        for (uint32_t chip = 0; chip < 2; chip++) {
            const uint32_t value = zeb_read32(io_chip_addresses[chip] + port);
            put_on_off(data_read16(entry + switch_cells + 2 * chip), (value >> bit) & 1);
        }
    }
    // both seats' switches of port 4 bit 0 and port 5 bit 4, each seat's pair and all four
    const uint32_t r1 = zeb_read8(io_port(0, 4));
    const uint32_t r2 = zeb_read8(io_port(0, 5));
    const uint32_t r3 = zeb_read8(io_port(1, 4));
    const uint32_t r4 = zeb_read8(io_port(1, 5));
    const uint32_t cells = entry + switch_cells;
    put_on_off(data_read16(cells), (r2 & 0x10) && (r1 & 1));
    put_on_off(data_read16(cells + 2), (r4 & 0x10) && (r3 & 1));
    put_on_off(data_read16(cells + 4), (((r2 >> 4) & r1 & (r4 >> 4) & r3) >> 1) & 1);
}

void start_calibration()
{
    for (uint32_t i = 0; i < tl::analog_count; i++) {
        write8(lowest(i), reading(i) & 0xFE);
        write8(highest(i), reading(i) | 1);
    }
}
}  // namespace

void test_mode_draw_hex_number(uint32_t value, uint32_t attribute, uint32_t digits, uint32_t cell)
{
    print_hex_digits(value, (attribute & 0xFF) << 8, digits, cell);
}

void test_mode_volume_adjustment()
{
    test_mode_clear_text();
    uint32_t attribute = test_mode_draw_texts(0, volume_adjustment_text);
    attribute = test_mode_draw_texts(attribute, volume_adjustment_controls_text);
    test_mode_draw_instructions(attribute);
    world->v20E703 = volume_cancel_item;
    test_mode_set_cursor(text_layer_address + read16(volume_adjustment_cancel_cell_data));
    world->v20E704 = tp::volume_adjustment_select;
    test_mode_volume_adjustment_select(0);
}

void test_mode_volume_adjustment_select(uint32_t)
{
    test_mode_volume_adjustment_draw();
    if (test_mode_pressed() & tl::service) {
        const uint8_t item = world->v20E703 ^ 1u;
        test_mode_move_cursor(item, test_mode_table_cell(volume_adjustment_cursor_cells_data, item));
    }
    if (test_mode_pressed() & tl::test) {
        if (world->v20E703 == volume_start_item) {
            test_mode_clear_text();
            const uint32_t attribute = test_mode_draw_texts(0, volume_adjustment_adjusting_text);
            test_mode_draw_texts(attribute, volume_adjustment_controls_text);
            test_mode_show_exit_prompt();
            start_calibration();
            world->v20E704 = tp::volume_adjustment_adjust;
            return;
        }
        world->v20E704 = tp::menu;
    }
    test_mode_blink_cursor();
}

void call_test_mode_volume_adjustment_select() { test_mode_volume_adjustment_select(0); }

void test_mode_volume_adjustment_adjust()
{
    for (uint32_t i = 0; i < tl::analog_count; i++) {
        const uint8_t r = reading(i);
        if (r < read8(lowest(i)))
            write8(lowest(i), r);
        if (r > read8(highest(i)))
            write8(highest(i), r);
    }
    test_mode_volume_adjustment_draw();
    if (test_mode_pressed() & tl::test) {
        world->v20E701 |= tl::settings_changed;  // the exit saves the calibration
        world->v20E704 = tp::menu;
    }
    test_mode_blink_prompt();
}

void test_mode_volume_adjustment_draw()
{
    test_mode_draw_texts(0, volume_adjustment_bars_text);
    for (uint32_t i = 0; i < tl::analog_count; i++) {
        const uint32_t cells = row(volume_adjustment_bar_rows, i);
        for (uint32_t c = read8(lowest(i)) / volume_column_width; c <= read8(highest(i)) / volume_column_width; c++)
            test_mode_put_cell(cells + 2 * c, bar_cell);
    }
    for (uint32_t i = 0; i < tl::analog_count; i++)
        test_mode_put_cell(row(volume_adjustment_bar_rows, i) + 2 * (reading(i) / volume_column_width), marker_cell);
}

void test_mode_input_test()
{
    test_mode_clear_text();
    test_mode_draw_texts(0, input_test_text);
    test_mode_show_exit_prompt();
    world->v20E704 = tp::input_test_run;
    test_mode_input_test_draw();
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::input_test_release;
    test_mode_blink_prompt();
}

void test_mode_input_test_run(uint32_t)
{
    test_mode_input_test_draw();
    if (test_mode_pressed() & tl::test)
        world->v20E704 = tp::input_test_release;
    test_mode_blink_prompt();
}

void call_test_mode_input_test_run() { test_mode_input_test_run(0); }

void test_mode_input_test_release()
{
    test_mode_input_test_draw();
    if (world->v20E70F & tl::test)  // the release is not left for the menu to take
        world->v20E704 = tp::menu;
    test_mode_blink_prompt();
}

void test_mode_input_test_draw()
{
    test_mode_draw_texts(0, input_test_page_text);
    for (uint32_t i = 0; i < tl::analog_count; i++) {
        // an edited calibration can hold its lowest above its highest: the reading is
        // limited in that order, and the positions stay in 0-255
        const int32_t low = read8(lowest(i));
        const int32_t high = read8(highest(i));
        int32_t c = reading(i);
        if (c < low)
            c = low;
        if (c > high)
            c = high;
        const int32_t position = low == high ? 0 : (c - low) * 255 / (high - low);
        test_mode_put_cell(row(input_test_marker_rows, i) + 2 * static_cast<uint32_t>(position / input_column_width), bar_cell);
        test_mode_draw_hex_number(static_cast<uint32_t>(position), test_mode_number_attribute, 2,
                                  row(input_test_number_cells, i));
    }
    draw_switches();
}
