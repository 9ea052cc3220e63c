// The pages that set up the player's controls: STEERING (the wheel and force-feedback settings
// of the window settings), INPUT TEST (the steering, gas and brake as the game receives them),
// SET UP WHEEL (the host's wheel calibration, step by step) and CONTROLS (each player's ten
// bindings). On SET UP WHEEL and while a control waits for its key the host takes the input
// itself and tells the console through console_wheel_setup_took/_cancel and
// console_controls_bound.
#include "console/console_records.h"
#include "console/host_control.h"
#include "console/menu_drawing.h"
#include "console/menu_pages.h"
#include "console/settings/window_settings.h"
#include "game/engine/cabinet_inputs.h"
#include "game/engine/screen_record.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace menu_pages {

namespace {

constexpr int32_t rotation_count = static_cast<int32_t>(sizeof console_wheel_rotations / sizeof console_wheel_rotations[0]);

// A rotation's place among the seven; one that is none of them counts as the last.
int32_t rotation_position(int32_t degrees)
{
    for (int32_t i = 0; i < rotation_count; i++)
        if (console_wheel_rotations[i] == degrees)
            return i;
    return rotation_count - 1;
}

// The caller passes only lines from the dead zone to the tyre slip, so the default case is the
// tyre slip. The factors 5 and 10 turn one press into one notch of the setting.
void step_setting(int32_t line, int32_t d)
{
    window_settings &w = console_window_settings;
    switch (line) {
    case line_dead_zone: w.dead_zone = wrapped(w.dead_zone, 5 * d, 0, 50); break;
    case line_sensitivity: w.sensitivity = wrapped(w.sensitivity, d, 1, 9); break;
    // The setting holds degrees, but the step is made on the place in the table: one step up from
    // 270 gives 360, not 271.
    case line_rotation: w.wheel_rotation = console_wheel_rotations[wrapped(rotation_position(w.wheel_rotation), d, 0, rotation_count - 1)]; break;
    case line_centring: w.centring = wrapped(w.centring, 10 * d, 0, 100); break;
    case line_speed: w.steering_speed = wrapped(w.steering_speed, d, 1, 10); break;
    case line_vibration: w.vibration = wrapped(w.vibration, 10 * d, 0, 100); break;
    default: w.tyre_slip = wrapped(w.tyre_slip, 10 * d, 0, 100); break;
    }
    w.apply_pending = 1;
}

// A percent, 0 shown as OFF.
void value_percent_or_off(int32_t line, int32_t percent)
{
    if (percent == 0)
        page_value(line, "< OFF >");
    else
        value_number(line, "< %d%% >", percent);
}

constexpr int32_t controls_heading_y = 14, controls_player_y = 38, controls_last_y = 210;
constexpr uint16_t controls_chosen = page_colours[1], controls_normal = page_colours[0], controls_heading = page_colours[2];

// Controls are numbered down the left column and then down the right: the comparison picks the
// column, the remainder below picks the row.
int32_t control_x(int32_t control) { return controls_column_x[control >= controls_column_rows]; }
int32_t control_y(int32_t control) { return controls_row_y[control % controls_column_rows]; }

// The page is two columns with PLAYER above both, DEFAULTS under the left and BACK under the
// right. The top of either column leads up to PLAYER, and PLAYER wraps to DEFAULTS.
int32_t controls_up(int32_t item)
{
    switch (item) {
    case item_player: return item_defaults;
    case item_first_control:
    case item_right_top: return item_player;
    case item_defaults: return item_left_bottom;
    case item_controls_back: return item_right_bottom;
    default: return item - 1;
    }
}

int32_t controls_down(int32_t item)
{
    switch (item) {
    case item_player: return item_first_control;
    // The column ends need their own cases: item + 1 from the bottom of the left column would land
    // at the top of the right one.
    case item_left_bottom: return item_defaults;
    case item_right_bottom: return item_controls_back;
    case item_defaults:
    case item_controls_back: return item_player;
    default: return item + 1;
    }
}

// Goes to the same row of the other column. With two columns left and right mean the same, so the
// direction is not passed. PLAYER belongs to neither column and must be handled by the caller.
int32_t controls_across(int32_t item)
{
    if (item == item_defaults)
        return item_controls_back;
    if (item == item_controls_back)
        return item_defaults;
    return item < item_right_top ? item + controls_column_rows : item - controls_column_rows;
}

void controls_waiting_screen(int32_t control)
{
    centred(controls_heading_y, 2, controls_heading, "CONTROLS");
    // The test keeps the name lookup inside the table; a larger number leaves just the heading and
    // the prompt.
    if (control < control_count)
        console_text(control_x(control), control_y(control), 1, controls_chosen, control_names[control]);
    centred(controls_last_y, 1, controls_heading, "PRESS A KEY OR BUTTON");
    page_shade();
}

uint16_t controls_colour(int32_t item) { return item == menu.item ? controls_chosen : controls_normal; }

constexpr int32_t bar_x = 96, bar_cells = 16, bar_end_x = 288;
constexpr int32_t input_back_row = 4;  // INPUT TEST's BACK, a row below its three bars

}  // namespace

void steering_frame(uint32_t a)
{
    const int32_t d = page_step(a);
    if (d != 0 && menu.item >= line_dead_zone && menu.item <= line_tyre_slip)
        step_setting(menu.item, d);
    if (a & menu_accept) {
        switch (menu.item) {
        case line_set_up_wheel:
            // The step is reset on each entry, so a calibration broken off earlier starts again
            // from its first step.
            menu.wheel_step = 0;
            set_page(page_wheel_setup, 0);
            return;
        case line_input_test: set_page(page_input_test, line_input_test_back); return;
        case line_steering_back: back_to_options(); return;
        default: break;
        }
    }
    const window_settings &w = console_window_settings;
    page_heading("STEERING");
    draw_lines(steering_items, steering_item_count);
    value_number(line_dead_zone, "< %d%% >", w.dead_zone);
    value_number(line_sensitivity, "< %d >", w.sensitivity);
    value_number(line_rotation, "< %d >", w.wheel_rotation);
    value_percent_or_off(line_centring, w.centring);
    if (w.steering_speed == 10)
        page_value(line_speed, "< INSTANT >");
    else
        value_number(line_speed, "< %d >", w.steering_speed);
    value_percent_or_off(line_vibration, w.vibration);
    value_percent_or_off(line_tyre_slip, w.tyre_slip);
    page_shade();
}

// Draws value, 0 to 255, as a mark in one of 16 cells, and percent as text. The two are
// independent, so the caller must keep them in agreement.
void input_bar(int32_t row, const char *name, int32_t value, int32_t percent)
{
    const int32_t y = first_line_y + line_step * row;
    // Each cell covers 16 values: 128 falls in cell 8, and its mark is drawn at x = 96 + 8 * 9 =
    // 168, the extra one being the bracket.
    const int32_t cell = std::clamp(value, 0, 255) >> 4;
    char bar[bar_cells + 3];
    bar[0] = '[';
    std::memset(bar + 1, '-', bar_cells);
    // The marked cell is left blank because the # is drawn over it separately, in the other
    // colour.
    bar[1 + cell] = ' ';
    bar[bar_cells + 1] = ']';
    bar[bar_cells + 2] = 0;
    console_text(line_x, y, 1, colours[0], name);
    console_text(bar_x, y, 1, colours[0], bar);
    console_text(bar_x + 8 * (1 + cell), y, 1, colours[1], "#");
    char text[16];
    std::snprintf(text, sizeof text, "%d%%", percent);
    console_text(bar_end_x - console_text_width(text, 1), y, 1, colours[0], text);
}

void input_test_frame(uint32_t a)
{
    if (a & menu_accept) {
        set_page(page_steering, line_input_test);
        return;
    }
    namespace si = screen_inputs;
    // The values come from screen 1's input snapshot, not from the device, so the bars show them
    // after the host's processing.
    const uint8_t *inputs = work_ram(screen_records[0]) + screen_layout::analog_snapshot;
    // the wheel byte runs from 255 - 16 at the left lock to 15 at the right
    const int32_t raw = read8(inputs + si::wheel);
    // Turns the byte round and stretches its travel to 0 to 255: raw 239 gives 0, raw 127 gives
    // 128, and raw 15 gives 256, which the clamp cuts to 255. The clamp also holds bytes beyond
    // either lock.
    const int32_t wheel = std::clamp(((255 - raw) * 256 - 4096) / 224, 0, 255);
    // Centred on 128: 0 gives -100, 128 gives 0 and 255 gives 100.
    const int32_t wheel_percent = static_cast<int16_t>((wheel * 100 - 12800) / 127);
    // Fixed-point form of v * 100 / 255, rounded down: 255 gives 100 and 128 gives 50. The largest
    // product still fits in 32 unsigned bits.
    const auto pedal_percent = [](int32_t v) { return static_cast<int32_t>((static_cast<uint32_t>(v) * 3289700u) >> 23); };
    const int32_t gas = read8(inputs + si::gas), brake = read8(inputs + si::brake);
    page_heading("INPUT TEST");
    input_bar(0, "WHEEL", wheel, wheel_percent);
    input_bar(1, "GAS", gas, pedal_percent(gas));
    input_bar(2, "BRAKE", brake, pedal_percent(brake));
    // BACK is the page's only choice, so it always has the chosen colour, and accept needs no test
    // of the line.
    page_line_in(input_back_row, colours[1], "BACK");
    page_shade();
}

// Takes no actions and only draws where menu.wheel_step stands: earlier steps get an OK, the
// current one the chosen colour.
void wheel_setup_frame()
{
    const int32_t step = menu.wheel_step;
    page_heading("SET UP WHEEL");
    for (int32_t i = 0; i < wheel_step_count; i++) {
        page_line_in(i, i == step ? colours[1] : colours[0], wheel_step_names[i]);
        if (i < step)
            page_value_in(i, colours[0], "OK");
    }
    // A step outside the list has no hint; one past the end shows every line as OK.
    if (step >= 0 && step < wheel_step_count)
        centred(154, 1, colours[1], wheel_setup_hints[step]);
    centred(182, 1, colours[0], "ESCAPE CANCELS");
    page_shade();
}

void controls_frame(uint32_t a)
{
    // A number of 0 or more means a control is waiting for its key. Menu actions are then ignored,
    // so the key being bound cannot also move the choice.
    if (menu.control_waiting >= 0) {
        controls_waiting_screen(menu.control_waiting);
        return;
    }
    // The moves below rely on a valid item, so one outside this page's range goes to PLAYER first.
    if (menu.item < item_player || menu.item > item_controls_back)
        menu.item = item_player;
    // Only one move is made per frame: up goes before down, and both before left and right.
    if (a & menu_up) {
        menu.item = controls_up(menu.item);
    } else if (a & menu_down) {
        menu.item = controls_down(menu.item);
    } else if (const int32_t d = page_step(a); d != 0) {
        if (menu.item == item_player)
            menu.controls_player = wrapped(menu.controls_player, d, 0, 1);
        else
            menu.item = controls_across(menu.item);
    }
    // Accept acts on the item as it stands after this frame's move.
    if (a & menu_accept) {
        if (menu.item >= item_first_control && menu.item <= item_right_bottom) {
            // Stored counting from 0, as control_names is indexed. The page is not drawn in this
            // frame; the waiting screen takes over on the next call.
            menu.control_waiting = menu.item - item_first_control;
            return;
        }
        if (menu.item == item_controls_back) {
            back_to_options();
            return;
        }
        // Only raises a request and changes no binding here, so the page is drawn on as usual.
        if (menu.item == item_defaults)
            menu.defaults_requested = 1;
    }
    centred(controls_heading_y, 2, controls_heading, "CONTROLS");
    char player[24];
    std::snprintf(player, sizeof player, "< PLAYER %d >", menu.controls_player + 1);
    centred(controls_player_y, 1, controls_colour(item_player), player);
    for (int32_t c = 0; c < control_count; c++)
        console_text(control_x(c), control_y(c), 1, controls_colour(item_first_control + c), control_names[c]);
    console_text(controls_column_x[0], controls_last_y, 1, controls_colour(item_defaults), "DEFAULTS");
    console_text(controls_column_x[1], controls_last_y, 1, controls_colour(item_controls_back), "BACK");
    page_shade();
}

}  // namespace menu_pages
