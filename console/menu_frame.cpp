// The menus' frame on screen 1: the title page with PRESS START, the main page, & BRAMBLE, the
// menu music, the shared up/down moves and the hand-over to every other page.
#include "console/menu_frame.h"

#include "asset_system/game_tables.h"
#include "console/console_objects.h"
#include "console/console_records.h"
#include "console/host_control.h"
#include "console/menu_drawing.h"
#include "console/menu_pages.h"
#include "console/network_menu.h"
#include "console/settings/window_settings.h"
#include "console/wide_screen.h"
#include "game/engine/screen_record.h"
#include "game/engine/sound_requests.h"
#include "game/race/game_data.h"
#include "game/screens/game_modes.h"
#include "game/screens/screen_objects.h"
#include "game/screens/title_screen.h"
#include "runtime/memory.h"
#include "runtime/registers.h"

#include <algorithm>
#include <cstring>

namespace menu_pages {

int32_t menu_lines[menu_item_count];
int32_t menu_line_count;
int32_t network_lines[network_item_count];
int32_t network_line_count;

namespace {

namespace gm = game_mode_layout;
namespace ol = object_layout;
namespace so = screen_object;

constexpr uint32_t title_object = 185;
constexpr uint32_t title_picture_object = 196;
constexpr uint8_t title_state_logo = 2;         // the title object's state once the logo comes
constexpr uint8_t title_mode_step_running = 2;  // the title mode's step while it shows
constexpr uint8_t title_held_countdown = 16;
constexpr uint8_t menu_sound = 78;
constexpr uint8_t sound_stop = 31;
constexpr int32_t credit_rows_below = 6;

constexpr uint16_t list_chosen = 240, list_normal = 144;
constexpr int32_t list_top = 124, list_step = 13;

constexpr uint32_t moves_sounding = menu_up | menu_down | menu_accept | menu_back | menu_start;  // 0x73

// The main lines: all six while 2 PLAYERS is offered, else without it.
void rebuild_lines()
{
    menu_line_count = 0;
    for (int32_t i = 0; i < menu_item_count; i++)
        if (i != main_two_players || two_players_offered)
            menu_lines[menu_line_count++] = i;
    network_line_count = 0;
    for (int32_t i = 0; i < network_item_count; i++)
        if (i != network_players || two_players_offered)
            network_lines[network_line_count++] = i;
}

// The lines of a page for the shared up/down moves; 0 for the pages that move on their own.
int32_t page_line_count(int32_t page)
{
    switch (page) {
    case page_main: return menu_line_count;
    case page_bramble: return deluxe_item_count;
    case page_options: return options_item_count;
    case page_time: return time_item_count;
    case page_sound_test: return sound_test_item_count;
    case page_video: return video_item_count;
    case page_steering: return steering_item_count;
    case page_input_test: return input_test_item_count;
    case page_network: return network_line_count;
    // One line beyond the rooms heard, so the count is 1 even with no room and the cursor has a
    // place to stand.
    case page_join: return console_network_room_count() + 1;
    case page_room: return console_network_hosting() ? 2 : 1;
    case page_sound: return sound_item_count;
    default: return 0;
    }
}

bool network_page(int32_t page) { return page >= page_network && page <= page_room; }
bool credit_page(int32_t page) { return page == page_title || page == page_main || page == page_bramble || network_page(page); }

// The enhanced program's line under the first of the title's pictures, once it shows.
void draw_credit()
{
    // The search goes on from the picture last found, 0 meaning from the start, until one has list
    // index 0 and a state other than 0. Running out leaves picture at 0 and nothing is drawn.
    uint32_t picture = 0;
    while ((picture = console_find_object(title_picture_object, picture)) != 0) {
        const uint8_t *o = work_ram(picture);
        if (read8(o + ol::list_index) == 0 && so::state_of(o) != 0)
            break;
    }
    if (picture == 0)
        return;
    const uint8_t *o = work_ram(picture);
    const int32_t x = read16s(o + ol::screen_x) - console_text_width(credit_text, 1) / 2;
    console_text(x, read16s(o + ol::screen_y) + credit_rows_below, 1, list_normal, credit_text);
}

uint8_t *title_object_slot()
{
    const uint32_t title = console_find_object(title_object, 0);
    return title ? work_ram(title) : nullptr;
}

int32_t bramble_frame(uint32_t a)
{
    hold_title(false);
    const bool accept = (a & menu_accept) != 0;
    if (a & menu_back || (accept && menu.item == deluxe_back)) {
        to_main(main_bramble);
        return 0;
    }
    if (accept || a & menu_start) {
        // the start kind of each line above BACK
        constexpr int32_t kinds[deluxe_back] = {start_classic, start_time_attack, start_full, start_reverse};
        // The range check keeps the index inside kinds, which has no entry for BACK. The page goes
        // back to the title before the kind is returned, so the menu next begins at PRESS START.
        if (menu.item >= deluxe_classic && menu.item < deluxe_back) {
            const int32_t kind = kinds[menu.item];
            set_page(page_title, 0);
            return kind;
        }
    }
    list_frame(deluxe_items, nullptr, deluxe_item_count);
    return 0;
}

int32_t main_frame(uint32_t a)
{
    hold_title(false);
    if (a & menu_back) {
        set_page(page_title, 0);
        fade_out_music();
        // Cleared so that the menu music is queued again the next time the menu is opened from the
        // title.
        menu.music_started = 0;
        return 0;
    }
    if (a & (menu_accept | menu_start)) {
        const int32_t line = menu.item >= 0 && menu.item < menu_line_count ? menu_lines[menu.item] : -1;
        switch (line) {
        case main_arcade: set_page(page_title, 0); return start_arcade;
        case main_two_players: set_page(page_title, 0); return start_two_players;
        // The page is changed first, then the screen is sent back to its title unless that is
        // still opening, so the page can hold the title object before its logo. OPTIONS does the
        // same; & BRAMBLE, which does not hold the object, opens at once.
        case main_network: set_page(page_network, 0); return title_opening() ? 0 : menu_to_title;
        case main_bramble: set_page(page_bramble, 0); return 0;
        case main_options: set_page(page_options, 0); return title_opening() ? 0 : menu_to_title;
        case main_exit: console.quit_requested = 1; return 0;
        default: break;
        }
    }
    list_frame(menu_items, menu_lines, menu_line_count);
    return 0;
}

void other_page_frame(uint32_t a)
{
    const int32_t page = menu.page;
    hold_title(true);
    std::memcpy(colours, network_page(page) ? network_colours : page_colours, sizeof colours);
    // The network pages return from this switch. NAME, JOIN and the room page get menu_back with
    // their actions; only NETWORK's own back is settled here.
    switch (page) {
    case page_network:
        if (a & menu_back)
            leave_network();
        else
            network_frame(a);
        return;
    case page_name: name_frame(a); return;
    case page_join: rooms_frame(a); return;
    case page_room: room_frame(a); return;
    default: break;
    }
    if (a & menu_back) {
        switch (page) {
        case page_input_test: set_page(page_steering, line_input_test); return;
        case page_sound_test:
            queue_sound(sound_stop);
            back_to_options();
            return;
        case page_options: leave_options(); return;
        default: back_to_options(); return;
        }
    }
    switch (page) {
    case page_options: options_frame(a); return;
    case page_time: time_frame(a); return;
    case page_sound_test: sound_test_frame(a); return;
    case page_video: video_frame(a); return;
    case page_steering: steering_frame(a); return;
    case page_input_test: input_test_frame(a); return;
    case page_controls: controls_frame(a); return;
    case page_sound: sound_frame(a); return;
    default: return;
    }
}

}  // namespace

int32_t line_position(const int32_t *lines, int32_t count, int32_t line)
{
    for (int32_t i = 0; i < count; i++)
        if (lines[i] == line)
            return i;
    return 0;
}

void set_page(int32_t page, int32_t item)
{
    menu.page = page;
    menu.item = item;
}

void back_to_options() { set_page(page_options, menu.options_item); }

void to_main(int32_t line) { set_page(page_main, line_position(menu_lines, menu_line_count, line)); }

void leave_options()
{
    save_game_settings();
    to_main(main_options);
}

void leave_network() { to_main(main_network); }

void list_frame(const char *const *texts, const int32_t *lines, int32_t count)
{
    int32_t widest = 0;
    for (int32_t i = 0; i < count; i++) {
        const char *text = texts[lines ? lines[i] : i];
        widest = std::max(widest, console_text_width(text, 1));
        centred(list_top + list_step * i, 1, i == menu.item ? list_chosen : list_normal, text);
    }
    // Comes last because its width depends on the widest text. For nine letters (72 pixels) on 320
    // columns the shade starts at (320 - 72) / 2 - 24 = 100 and is 120 wide, 24 beyond the text on
    // each side; six lines make it 13 x 6 + 11 = 89 high.
    console_shade((arcade_columns - widest) / 2 - 24, list_top - 8, widest + 48, list_step * count + 11);
}

void hold_title(bool hold)
{
    if (read8(screen + gm::mode_step) != title_mode_step_running)
        return;
    // The timer is put back to title_steps on each call, so a page has to call this every frame it
    // stays open.
    write16(screen + gm::mode_timer, title_steps);
    if (!hold)
        return;
    // Only state 1 is held, by restarting its countdown; an object that has reached the logo is
    // not brought back, which takes a menu_to_title.
    if (uint8_t *title = title_object_slot(); title && so::state_of(title) == 1)
        write8(title + title_screen_layout::countdown, title_held_countdown);
}

bool title_opening()
{
    const uint8_t *title = title_object_slot();
    return title && so::state_of(title) < title_state_logo;
}

}  // namespace menu_pages

int32_t console_menu_frame(int32_t mode)
{
    using namespace menu_pages;
    rebuild_lines();
    if (!two_players_offered)
        console_network_set_players(1);
    // The lists can shrink between frames, as when 2 PLAYERS is withdrawn. A cursor at 5 with five
    // main lines left becomes 4, still EXIT.
    if (const int32_t n = page_line_count(menu.page); n > 0 && menu.item >= n)
        menu.item = n - 1;
    // Taken and cleared before the mode is looked at, so presses made while no menu shows are
    // dropped and not acted on later.
    const uint32_t a = console.actions;
    console.actions = 0;

    if (mode < mode_title)
        return 0;
    if (mode == mode_play) {
        menu.page = page_title;
        menu.music_started = 0;
        return 0;
    }
    if (credit_page(menu.page))
        draw_credit();

    // A room takes over whatever page is showing, joining included. If the title is still in its
    // opening states the frame goes on and the room page runs at once; otherwise the title is
    // asked for first.
    if (console_network_in_room() && menu.page != page_room) {
        set_page(page_room, 0);
        if (mode != mode_title)
            return menu_to_title;
        const uint8_t *title = title_object_slot();
        if (!title || so::state_of(title) >= title_state_logo)
            return menu_to_title;
    } else if (menu.page == page_title) {
        menu.blink++;
        // Bit 4 of the counter (value 16) shows the text for 16 frames, then hides it for 16.
        if ((menu.blink & 16) == 0)
            centred(186, 1, list_chosen, "PRESS START");
        if (a & (menu_accept | menu_start)) {
            set_page(page_main, 0);
            if (mode != mode_title)
                return menu_to_title;
            queue_sound(menu_sound);
        }
        return 0;
    }

    if (mode != mode_title)
        return 0;
    if (!menu.music_started) {
        menu.music_started = 1;
        queue_sound(table_read8(radio_songs_data, 3));
    }
    if ((menu.page == page_main || menu.page == page_bramble) && (a & moves_sounding))
        queue_sound(menu_sound);
    // While a control waits for its input the page gets no actions, so a press meant for the
    // binding cannot also leave the page or choose a line.
    if (menu.page == page_controls && menu.control_waiting >= 0) {
        hold_title(true);
        controls_frame(0);
        return 0;
    }
    // Kept out of other_page_frame, whose back handling would leave for OPTIONS in the middle of
    // the set-up; so the colours are copied here.
    if (menu.page == page_wheel_setup) {
        hold_title(true);
        std::memcpy(colours, page_colours, sizeof colours);
        wheel_setup_frame();
        return 0;
    }
    // Moves wrap: of six lines, up from 0 gives 5 and down from 5 gives 0. They come before the
    // page function, so an accept in the same frame acts on the new line.
    if (const int32_t n = page_line_count(menu.page); n > 0) {
        if (a & menu_up)
            menu.item = menu.item == 0 ? n - 1 : menu.item - 1;
        if (a & menu_down)
            menu.item = menu.item >= n - 1 ? 0 : menu.item + 1;
    }
    if (menu.page == page_bramble)
        return bramble_frame(a);
    if (menu.page == page_main)
        return main_frame(a);
    other_page_frame(a);
    return 0;
}
