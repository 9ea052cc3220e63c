// The LAN operations of the network pages and the front end, over the console's LAN state.
#include "console/network_menu.h"

#include "console/console_host.h"
#include "console/lan_gone.h"
#include "console/lan_state.h"
#include "console/settings/window_settings.h"
#include "game/engine/screen_record.h"
#include "game/race/race_state.h"
#include "runtime/memory.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;

constexpr uint8_t status_racing = 1;   // bit 0 of a member's status: a screen of it plays

void set_problem(const char *text) { std::snprintf(net.problem, sizeof net.problem, "%s", text); }

// A new session in place of any old one; false (and the problem said) when none opens.
bool open_session()
{
    net.problem[0] = 0;
    // The old session is closed before the next is opened, and both counts are zeroed below, so an
    // index from the old session is refused by the range checks elsewhere.
    if (net.session) {
        lan_close(net.session);
        net.session = nullptr;
    }
    net.session = lan_open(&console_lan_settings, console_window_settings.name, players_wanted);
    net.room_count = 0;
    net.member_count = 0;
    if (net.session)
        return true;
    // Set before leaving, which does not touch the problem text, so the pages can still show it;
    // leaving also undoes a machine link that may remain.
    set_problem("NO NETWORK");
    console_network_leave();
    return false;
}

lan_role role() { return lan_role_of(net.session); }

// snprintf's text as the buffer holds it: its length, cut where the buffer ends.
size_t held(char *buffer, size_t size, int written)
{
    // snprintf reports the length it wanted: 12 wanted in a buffer of 8 is 7 held, plus the zero.
    // A failure gives an empty text, and a buffer of size 0 is not written to.
    if (size == 0)
        return 0;
    if (written < 0) {
        buffer[0] = 0;
        return 0;
    }
    return std::min(static_cast<size_t>(written), size - 1);
}

size_t empty_text(char *buffer, size_t size)
{
    if (size > 0)
        buffer[0] = 0;
    return 0;
}

const char *role_word()
{
    switch (role()) {
    case lan_searching: return "searching";
    case lan_joining: return "joining";
    case lan_in_room:
    case lan_in_game: return "in room";
    default: return "off";
    }
}

// Appends to the text when the whole addition fits; false when it does not.
bool append(char *buffer, size_t size, size_t *length, const char *format, ...) __attribute__((format(printf, 4, 5)));
bool append(char *buffer, size_t size, size_t *length, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char part[128];
    const int n = std::vsnprintf(part, sizeof part, format, args);
    va_end(args);
    // The closing zero needs a place as well: with 10 held in a buffer of 16, an addition of 5
    // fits and one of 6 is refused. A part of 128 characters or more is refused too, so cut text
    // is never appended.
    if (n < 0 || static_cast<size_t>(n) >= sizeof part || *length + static_cast<size_t>(n) >= size)
        return false;
    std::memcpy(buffer + *length, part, static_cast<size_t>(n) + 1);
    *length += static_cast<size_t>(n);
    return true;
}
}  // namespace

void console_network_host()
{
    if (!open_session())
        return;
    lan_host(net.session);
    net.member_count = lan_members(net.session, net.members);
}

void console_network_search()
{
    if (open_session())
        lan_search(net.session);
}

void console_network_join(int32_t room)
{
    // Joining is possible only from a search, and the index is checked against the rooms now
    // listed, since the chosen line may lie past them.
    if (net.session && role() == lan_searching && room >= 0 && room < net.room_count)
        lan_join(net.session, &net.rooms[room]);
}

void console_network_leave()
{
    if (net.session) {
        lan_close(net.session);
        net.session = nullptr;
    }
    // nothing heard any more: the pages show no rooms or members of the closed session
    net.room_count = 0;
    net.member_count = 0;
    // Reached without a session too, so a link left over is still undone. With a screen in play
    // and a machine count of at least 1, lan_gone_leave_mid_race takes over; any other link goes
    // straight back to a single machine.
    if (net_screen_in_play() && net.linked && net.machine_count >= 1)
        lan_gone_leave_mid_race();
    else if (net.linked)
        lan_return_to_single_machine();
}

bool console_network_in_room()
{
    // Joining counts as being in the room, so console_menu_frame already shows the room page while
    // the join is under way.
    const lan_role r = role();
    return r == lan_in_room || r == lan_in_game || r == lan_joining;
}

bool console_network_joining() { return role() == lan_joining; }
bool console_network_searching() { return role() == lan_searching; }
bool console_network_hosting() { return lan_hosting(net.session); }
bool console_network_linked() { return net.linked != 0; }
int32_t console_network_room_count() { return net.room_count; }

size_t console_network_room(int32_t room, char *buffer, size_t size)
{
    if (room < 0 || room >= net.room_count || size == 0)
        return empty_text(buffer, size);
    const lan_room &r = net.rooms[room];
    // The name is padded to 8, so with single digits the text is 8 + 1 + 3 = 12 characters and the
    // counts line up.
    return held(buffer, size, std::snprintf(buffer, size, "%-8s %d/%d", r.name, r.members, lan_max_members));
}

bool console_network_room_full(int32_t room)
{
    return room >= 0 && room < net.room_count && net.rooms[room].members >= lan_max_members;
}

int32_t console_network_member_count() { return net.member_count; }

size_t console_network_member(int32_t member, char *buffer, size_t size)
{
    if (member < 0 || member >= net.member_count || size == 0)
        return empty_text(buffer, size);
    const lan_member &m = net.members[member];
    return held(buffer, size, std::snprintf(buffer, size, "%d %-8s%s", member + 1, m.name, m.players == 2 ? " 2P" : ""));
}

bool console_network_can_start()
{
    if (!console_network_hosting() || net.member_count <= 1 || net_screen_in_play())
        return false;
    // Every other member must have been heard and not be racing; this machine is skipped, its own
    // play being covered by net_screen_in_play above.
    for (int32_t i = 0; i < net.member_count; ++i) {
        const lan_member &m = net.members[i];
        if (!m.this_machine && (!m.heard || (m.status & status_racing)))
            return false;
    }
    return true;
}

bool console_network_start_pending() { return net.start_pending != 0; }

int32_t console_network_take_start()
{
    // Read and cleared together, so a pending start is handed out once.
    const int32_t players = net.start_pending;
    net.start_pending = 0;
    return players;
}

int32_t console_network_players() { return players_wanted; }

int32_t console_network_set_players(int32_t players)
{
    players_wanted = players == 2 ? 2 : 1;
    return players_wanted;
}

// The pointer is into net.problem itself, so its text changes with the next problem and empties
// once it is marked seen.
const char *console_network_problem() { return net.problem[0] ? net.problem : nullptr; }
void console_network_problem_seen() { net.problem[0] = 0; }
bool console_network_waiting() { return net.waiting != 0; }
bool console_network_open() { return net.session || net.linked; }

size_t console_network_describe(char *buffer, size_t size)
{
    if (size == 0)
        return 0;
    size_t length = 0;
    buffer[0] = 0;
    append(buffer, size, &length, "%s%s, %d members", role_word(), console_network_hosting() ? " (host)" : "",
           net.member_count);
    const uint8_t *s = work_ram(screen_records[0]);
    const uint32_t copy_address = read32(s + rs::group_copy);
    // The group's copy is read only with a link and an address other than 0; otherwise the text
    // ends after the members.
    if (!net.linked || copy_address == 0)
        return length;
    const uint8_t *copy = work_ram(copy_address);
    if (!append(buffer, size, &length, ", machine %d of %d, host player %u%s, racers %u, time %u, left %u, segments",
           net.this_machine, net.machine_count, read8(s + rs::handling_seat),
           read8(s + rs::is_handling_seat) ? " (this)" : "", read8(copy + lr::group_count),
           read32(copy + lr::group_race_time), read16(copy + lr::group_time_left)))
        return length;
    // Stops at the first number that does not fit, so the line ends on a whole one.
    for (int32_t seat = 0; seat < net_seat_count(); ++seat)
        if (!append(buffer, size, &length, " %u", read16(net_received_record(static_cast<uint32_t>(seat)) + lr::car_segment)))
            break;
    return length;
}
