// The network pages: NETWORK (host a room, look for rooms, the name and the players on this
// machine), NAME (the player's name letter by letter), JOIN (the rooms heard) and ROOM (its
// members, start or leave). They only ask and tell the console's LAN operations; a race starts
// through the front end once those report a start.
#include "console/console_records.h"
#include "console/menu_drawing.h"
#include "console/menu_pages.h"
#include "console/network_menu.h"
#include "console/settings/window_settings.h"

#include <cstdio>
#include <cstring>

namespace menu_pages {

namespace {

constexpr uint32_t accepts = menu_accept | menu_start;
constexpr int32_t problem_first_y = 70;
constexpr int32_t name_x = 96, name_y = 80, name_scale = 2;
constexpr int32_t looking_y = 84, waiting_y = 112;
constexpr int32_t member_x = 64;
constexpr int32_t room_start_line = 5, room_leave_line = 6;  // y 126 and 140
constexpr int32_t text_size = 32;

// Back on NETWORK at one of its lines.
void to_network(int32_t line) { set_page(page_network, line_position(network_lines, network_line_count, line)); }

void toggle_players() { console_network_set_players(console_network_players() == 2 ? 1 : 2); }

// A letter's place in name_letters; one that is not there counts as the space.
int32_t letter_position(char c)
{
    const char *at = c != 0 ? std::strchr(name_letters, c) : nullptr;
    return at ? static_cast<int32_t>(at - name_letters) : 0;
}

// A blinking text on menu.blink: shown while bit 4 of the count before this frame is clear.
void blinking(int32_t y, const char *text)
{
    if ((menu.blink++ & 16) == 0)
        centred(y, 1, colours[0], text);
}

}  // namespace

void network_frame(uint32_t a)
{
    // the sentence is cleared by a move but still drawn this frame: keep it before that
    char problem[text_size] = "";
    if (const char *p = console_network_problem())
        std::snprintf(problem, sizeof problem, "%s", p);
    if (a & (menu_up | menu_down | accepts))
        console_network_problem_seen();
    const int32_t line = menu.item >= 0 && menu.item < network_line_count ? network_lines[menu.item] : -1;
    if (line == network_players && (a & (menu_left | menu_right | accepts)))
        toggle_players();
    if (a & accepts) {
        switch (line) {
        case network_host:
            console_network_host();
            if (console_network_in_room()) {
                set_page(page_room, 0);
                return;
            }
            break;
        case network_join:
            console_network_search();
            if (console_network_searching()) {
                set_page(page_join, 0);
                return;
            }
            break;
        case network_name:
            std::snprintf(menu.name_edit, sizeof menu.name_edit, "%-8.8s", console_window_settings.name);
            menu.name_cursor = 0;
            set_page(page_name, 0);
            return;
        case network_back: leave_network(); return;
        default: break;
        }
    }
    page_heading("NETWORK");
    for (int32_t i = 0; i < network_line_count; i++) {
        const int32_t item = network_lines[i];
        page_line(i, network_items[item]);
        if (item == network_name) {
            char name[name_length + 1];  // the record's bytes, bounded as the NAME page reads them
            std::snprintf(name, sizeof name, "%.8s", console_window_settings.name);
            page_value(i, name);
        } else if (item == network_players) {
            value_number(i, "< %d >", console_network_players());
        }
    }
    if (problem[0])
        centred(problem_first_y + line_step * network_line_count, 1, colours[1], problem);
    page_shade();
}

void name_frame(uint32_t a)
{
    char *letters = menu.name_edit;
    // eight letters always: a page opened without NETWORK's fill holds spaces
    for (int32_t i = 0; i < name_length; i++)
        if (letters[i] == 0)
            letters[i] = ' ';
    letters[name_length] = 0;
    if (menu.name_cursor < 0 || menu.name_cursor >= name_length)
        menu.name_cursor = 0;
    if (a & menu_back) {
        to_network(network_name);
        return;
    }
    if (a & accepts) {
        int32_t n = name_length;
        while (n > 0 && letters[n - 1] == ' ')
            n--;
        if (n > 0) {
            char *name = console_window_settings.name;
            std::memcpy(name, letters, static_cast<size_t>(n));
            name[n] = 0;
            console_window_settings.apply_pending = 1;
        }
        to_network(network_name);
        return;
    }
    char &letter = letters[menu.name_cursor];
    if (a & (menu_up | menu_down))
        letter = name_letters[wrapped(letter_position(letter), a & menu_up ? 1 : -1, 0, name_letter_count - 1)];
    if (a & menu_left)
        menu.name_cursor = wrapped(menu.name_cursor, -1, 0, name_length - 1);
    else if (a & menu_right)
        menu.name_cursor = wrapped(menu.name_cursor, 1, 0, name_length - 1);

    page_heading("NAME");
    for (int32_t i = 0; i < name_length; i++) {
        const char shown[2] = {letters[i] == ' ' ? '_' : letters[i], 0};
        console_text(name_x + 8 * name_scale * i, name_y, name_scale, i == menu.name_cursor ? colours[1] : colours[0], shown);
    }
    page_shade();
}

void rooms_frame(uint32_t a)
{
    const int32_t n = console_network_room_count();
    if (!console_network_searching()) {
        to_network(network_join);
        return;
    }
    if (a & menu_back || (a & accepts && menu.item == n)) {
        console_network_leave();
        to_network(network_join);
        return;
    }
    if (a & accepts && menu.item >= 0 && menu.item < n && !console_network_room_full(menu.item)) {
        console_network_join(menu.item);
        set_page(page_room, 0);
        return;
    }
    page_heading("JOIN");
    for (int32_t i = 0; i < n; i++) {
        char text[text_size];
        console_network_room(i, text, sizeof text);
        page_line(i, text);
    }
    page_line(n, "BACK");
    if (n == 0)
        blinking(looking_y, "LOOKING FOR ROOMS");
    page_shade();
}

void room_frame(uint32_t a)
{
    if (!console_network_in_room()) {
        set_page(page_network, 0);
        return;
    }
    if (a & menu_back) {
        console_network_leave();
        set_page(page_network, 0);
        return;
    }
    const bool hosting = console_network_hosting();
    const int32_t leave = hosting ? 1 : 0;
    if (a & accepts && menu.item == leave) {
        console_network_leave();
        set_page(page_network, 0);
        return;
    }
    if (a & accepts && hosting && menu.item == 0 && console_network_can_start())
        console_network_start();

    const bool joining = console_network_joining();
    page_heading(joining ? "JOINING" : "ROOM");
    const int32_t members = console_network_member_count();
    for (int32_t i = 0; i < members; i++) {
        char text[text_size];
        console_network_member(i, text, sizeof text);
        console_text(member_x, first_line_y + line_step * i, 1, colours[2], text);
    }
    if (hosting) {
        page_line_in(room_start_line, line_colour(0), console_network_can_start() ? "START" : "START: 2 OR MORE");
        page_line_in(room_leave_line, line_colour(1), "LEAVE");
    } else {
        blinking(waiting_y, joining ? "WAITING FOR THE ROOM" : "WAITING FOR THE HOST");
        page_line_in(room_start_line, colours[1], "LEAVE");
    }
    page_shade();
}

}  // namespace menu_pages
