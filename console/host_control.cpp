// What the host asks and tells the console once a frame: menu actions, pause and RESTART,
// EXIT, the car radio's buttons, force-feedback hints, CLASSIC joining, and the two pages on
// which the host itself takes input (CONTROLS and SET UP WHEEL).
#include "console/host_control.h"

#include "console/console_host.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/menu_pages.h"
#include "console/network_menu.h"
#include "console/route_screens.h"
#include "console/routes.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"
#include "game/engine/screen_record.h"
#include "game/race/player_car_record.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "runtime/memory.h"

#include <algorithm>

uint8_t two_players_offered = 1;
radio_buttons_record radio_buttons;

namespace {

namespace pl = player_car_layout;

constexpr uint32_t radio_button_reader = 182;      // the car radio's button reader object
// The ordinary channels run from 0 to 9, so 10 lies just past the last of them.
constexpr uint8_t radio_eleventh_channel = 10;     // played when both song buttons are pressed
constexpr uint32_t first_link_lateral = 0x20FB44;  // s16 in the machine's first own link record
// The menus' actions; the host keeps pause for its own loop.
constexpr uint32_t menu_page_actions = menu_up | menu_down | menu_left | menu_right | menu_accept | menu_back | menu_start;

uint8_t *seat_record(int32_t seat) { return work_ram(screen_records[seat]); }
uint8_t *seat_car(int32_t seat) { return seat_record(seat) + pl::screen_offset; }

bool valid_seat(int32_t seat) { return seat == 0 || seat == 1; }

}  // namespace

bool console_seat_racing(int32_t seat)
{
    if (!valid_seat(seat))
        return false;
    const uint8_t *record = seat_record(seat);
    if (read8(record + game_mode_layout::game_mode) != mode_play)
        return false;
    const uint8_t step = read8(record + game_mode_layout::play_step);
    return (step >= 5 && step <= 8) || step == 11 || (step >= 23 && step <= 27);
}

// Bits are added to those already waiting, so several calls before the console takes them lose
// none. Bits outside the menu's own actions are dropped.
void console_actions(uint32_t bits) { console.actions |= bits & menu_page_actions; }

bool console_can_pause() { return console_seat_racing(0) && !console_route_select_running() && !console_network_linked(); }

// A start kind of 0 means there is no start to repeat.
bool console_can_restart() { return console_can_pause() && restart.start_kind != 0; }

void console_restart_game()
{
    if (!console_can_restart())
        return;
    // Both seats' choices are copied here, before end_game is set, so that the restart does not
    // depend on the car records outliving the game.
    for (int32_t seat = 0; seat < 2; seat++) {
        restart.cars[seat] = read8(seat_car(seat) + pl::car_model);
        restart.transmissions[seat] = read8(seat_car(seat) + pl::transmission);
    }
    restart.reverse_goal = console_reverse_goal();
    restart.keep_cars = restart.start_kind == start_two_players ? 3 : 1;
    restart.pending = 1;
    // Quitting sets the same value; restart.pending is what tells a restart from QUIT GAME.
    console.end_game = 3;
}

void console_quit_game() { console.end_game = 3; }

bool console_quit_requested() { return console.quit_requested != 0; }

bool console_right_seat_joins()
{
    return console.classic == 1 && read8(seat_record(1) + game_mode_layout::game_mode) == mode_entry_invitation;
}

// The racing check comes first because it also refuses a seat other than 0 or 1, which seat_car
// would use as an index unchecked.
bool console_tyres_sliding(int32_t seat) { return console_seat_racing(seat) && read8(seat_car(seat) + pl::sliding) != 0; }

// Takes the buttons as held or not, finds new presses by comparing with the last call, and
// rewrites the flags in place. The music button is settled first, since it may become song next
// and must then count as a song next press below.
void console_radio_buttons(int32_t seat, uint8_t *music, uint8_t *song_back, uint8_t *song_next)
{
    if (!valid_seat(seat))
        return;
    radio_buttons_record &r = radio_buttons;
    const bool racing = console_seat_racing(seat);
    uint8_t *channel = seat_car(seat) + pl::radio_channel;

    // What the button stands for is decided on the press and kept while it is held, so a channel
    // change in the meantime cannot turn song next back into music. With the reader's state above
    // 1 the channel goes to 0 and the press stays music. Otherwise a press on channel 4 becomes
    // song next, while one on channel 9 stays music.
    if (*music && !r.music[seat]) {
        r.music_is_next[seat] = 0;
        if (racing && console_window_settings.all_songs) {
            if (const uint32_t reader = console_find_object_in(screen_records[seat], radio_button_reader, 0)) {
                if (read8(work_ram(reader) + screen_object::state) > 1)
                    write8(channel, 0);
                else
                    r.music_is_next[seat] = read8(channel) != 9;
            }
        }
    }
    // Stored before *music may be cleared below; otherwise a held button would look like a new
    // press at the next call.
    r.music[seat] = *music;
    if (*music && r.music_is_next[seat]) {
        *music = 0;
        *song_next = 1;
    }

    const bool back_edge = *song_back && !r.song_back[seat];
    const bool next_edge = *song_next && !r.song_next[seat];
    // Stored before both flags may be forced on below, so the forced press of the other button is
    // not remembered as held.
    r.song_back[seat] = *song_back;
    r.song_next[seat] = *song_next;
    // Two new presses in the same call cancel out here and pass on unchanged. A single one matters
    // only at the ends of the list: next on channel 9 or back on channel 0 is reported as both
    // buttons and selects channel 10.
    if (racing && back_edge != next_edge) {
        const uint8_t now = read8(channel);
        if ((next_edge && now == 9) || (back_edge && now == 0)) {
            *song_back = 1;
            *song_next = 1;
            write8(channel, radio_eleventh_channel);
        }
    }
}

// The page is tested because wheel_step means nothing on other pages; -1 tells the host that no
// step is waiting.
int32_t console_wheel_setup_step() { return menu.page == page_wheel_setup ? menu.wheel_step : -1; }

void console_wheel_setup_took()
{
    if (menu.page != page_wheel_setup)
        return;
    if (menu.wheel_step == menu_pages::wheel_step_count - 1)
        menu_pages::set_page(page_input_test, menu_pages::line_input_test_back);
    menu.wheel_step++;
}

void console_wheel_setup_cancel()
{
    if (menu.page != page_wheel_setup)
        return;
    menu_pages::set_page(page_steering, menu_pages::line_set_up_wheel);
}

// Refuses while a control waits for its new key, and leaves *x and *y untouched then. Control 7
// falls in the second column's third row: x is 172 plus the wide screen's side, y is 118 + 10 =
// 128.
bool console_controls_place(int32_t n, int32_t *x, int32_t *y)
{
    if (menu.page != page_controls || menu.control_waiting != -1 || n < 0 || n >= menu_pages::control_count)
        return false;
    *x = controls_column_x[n >= controls_column_rows] + console_wide_side();
    *y = controls_row_y[n % controls_column_rows] + controls_keys_below;
    return true;
}

int32_t console_controls_player() { return menu.controls_player; }

int32_t console_controls_waiting() { return menu.page == page_controls ? menu.control_waiting : -1; }

void console_controls_bound() { menu.control_waiting = -1; }

// Reading the request clears it, so one request is answered with true only once.
bool console_controls_defaults()
{
    const bool requested = menu.defaults_requested != 0;
    menu.defaults_requested = 0;
    return requested;
}

bool console_manual_gears(int32_t seat)
{
    return console_seat_racing(seat) && !console_route_select_running() && read8(seat_car(seat) + pl::transmission) == 1;
}

uint16_t console_test_autopilot()
{
    // The cast makes the stored word signed: 0xFFFA is -6 and steers to 129. Steering is 128 when
    // centred and moves against the offset by a sixth of it, held within 16 to 240. An offset of
    // 300 gives 78, and -900 would give 278 but stops at 240.
    const int32_t v = static_cast<int16_t>(read16(work_ram(first_link_lateral)));
    return static_cast<uint16_t>(128 + std::clamp(-(v / 6), -112, 112));
}

void console_side_map_wanted(uint8_t flag) { console.side_map_wanted = flag; }

bool console_side_map_shown() { return console_side_map_running(); }

void console_offer_two_players(uint8_t flag) { two_players_offered = flag; }
