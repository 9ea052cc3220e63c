// LAN sessions: opening and closing, the queries, name cleaning, simulated loss and the tick.
#include "lan/lan_session.h"

#include <cstring>
#include <ctime>
#include <new>

// Runs a session from open to close and answers the caller's queries from the state it holds.
// lan_update drives it: it advances the tick, passes waiting datagrams to take_datagram, then runs
// lan_room_tick, and the silence tests measure against that tick. Hosting is not stored but
// follows from the member list, whose first entry is the host. lan_problem and lan_game_started
// hand over their news once and clear it. The queries accept a null session, while the shared
// helpers at the end expect a real one.
const char lan_no_network[] = "NO NETWORK";
const char lan_no_answer[] = "NO ANSWER";
const char lan_room_full[] = "ROOM FULL";
const char lan_room_playing[] = "ROOM PLAYING";
const char lan_host_gone[] = "HOST GONE";
const char lan_left_out[] = "LEFT OUT";
const char lan_out_of_step[] = "OUT OF STEP";

namespace {
uint32_t opened;  // sessions opened by this process: two opened in the same second differ

// Mixes port, clock and time, then a per-open value. The multiplier of opened is odd, so different
// counts give different k until the counter wraps. The result is never 0: x ^ k is 0 only when the
// two are equal, and that case returns 1.
uint32_t make_own_id(uint16_t port)
{
    const uint32_t t = static_cast<uint32_t>(time(nullptr));
    const uint32_t c = static_cast<uint32_t>(clock());
    const uint32_t x = (static_cast<uint32_t>(port) << 16) ^ (c * 0x9E37u) ^ (t * 0x9E3779B1u);
    ++opened;
    const uint32_t k = opened * 0x85EBCA77u;
    return x == k ? 1u : x ^ k;
}

lan_socket *socket_of(lan_session *s, lan_socket_kind kind)
{
    switch (kind) {
    case lan_main_socket: return &s->main_socket;
    case lan_search_socket: return &s->search_socket;
    case lan_beacon_socket: return &s->beacon_socket;
    }
    return &s->main_socket;
}

void drain(lan_session *s, lan_socket_kind kind)
{
    uint8_t buffer[lan_max_datagram];
    for (int i = 0; i < lan_drain_limit; ++i) {
        // A datagram may end the room and close the socket it came on: look again each time.
        const lan_socket handle = *socket_of(s, kind);
        if (handle == lan_no_socket)
            return;
        lan_address from = 0;
        const int64_t n = lan_sockets.receive(handle, buffer, sizeof buffer, &from);
        if (n == lan_nothing_waiting)
            return;
        // The length passed on never exceeds the buffer, even if receive reports a larger
        // datagram.
        const size_t length = n > static_cast<int64_t>(sizeof buffer) ? sizeof buffer : static_cast<size_t>(n);
        take_datagram(s, kind, from, buffer, length);
    }
}

// Unsigned subtraction keeps the age right when the tick wraps: heard at 0xFFFFFFF0 and now 5
// gives 21 ticks.
bool heard_recently(uint32_t now, uint32_t heard) { return now - heard <= lan_heard_window; }
}

// Turns "Bob_7" into "BOB 7". The input ends at size, at lan_name_length or at a zero byte, so a
// fixed field without a terminator can be passed. A null name gives an empty one, and the rest of
// out is zeroed so no old bytes remain.
void clean_name(char out[12], const char *in, size_t size)
{
    size_t n = 0;
    if (in) {
        for (; n < size && n < static_cast<size_t>(lan_name_length) && in[n] != 0; ++n) {
            char c = in[n];
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
            else if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
                c = ' ';
            out[n] = c;
        }
    }
    for (size_t i = n; i < 12; ++i)
        out[i] = 0;
}

bool lan_loss_drops(lan_session *s)
{
    const int32_t n = s->settings.loss_percent;
    // Without simulated loss the generator state stays as it is.
    if (n <= 0)
        return false;
    s->loss_state = s->loss_state * 1103515245u + 12345u;
    // The upper half of the state is used because the low bits of such a generator repeat after
    // short periods. With 30 percent, draws 0 to 29 drop the datagram; 100 drops them all.
    return ((s->loss_state >> 16) & 0xFFFFu) % 100u < static_cast<uint32_t>(n);
}

void lan_send(lan_session *s, lan_socket socket, lan_address to, const lan_writer *w)
{
    const uint32_t ipv4 = lan_address_ipv4(to);
    // The writer counts bytes it did not store, so a length over the limit would read past its
    // array. Testing before the loss draw also means a refused datagram uses up no draw.
    if (w->length > lan_max_datagram || !(lan_udp_local(ipv4) || ipv4 == lan_broadcast))
        return;
    if (lan_loss_drops(s))
        return;
    lan_sockets.send(socket, to, w->data.data(), w->length);
}

lan_session *lan_open(const lan_settings *settings, const char *name, int players)
{
    if (!settings || players < 1 || players > lan_max_members)
        return nullptr;
    if (settings->mode != lan_frames_mode && settings->mode != lan_blocks_mode)
        return nullptr;
    // The input settings matter in frames mode alone; blocks mode accepts any values there. The
    // limit of 4 bytes matches lan_max_input_bytes, the room per slot in a frame entry.
    if (settings->mode == lan_frames_mode &&
        (settings->input_bytes < 1 || settings->input_bytes > 4 || settings->input_window < 1 ||
         settings->input_window > 8))
        return nullptr;
    // Value initialisation zeroes the counts, tick and flags, so below only the fields with
    // another starting value need setting.
    lan_session *s = new (std::nothrow) lan_session{};
    if (!s)
        return nullptr;
    s->settings = *settings;
    s->main_socket = lan_sockets.open(0, false);
    s->search_socket = lan_no_socket;
    s->beacon_socket = lan_no_socket;
    if (s->main_socket == lan_no_socket) {
        delete s;
        return nullptr;
    }
    // The id needs the port the main socket really got, so this comes after the open has
    // succeeded.
    s->own_id = make_own_id(lan_sockets.port(s->main_socket));
    s->loss_state = s->own_id;
    clean_name(s->name, name, lan_name_length);
    s->players = players;
    s->role = lan_idle;
    s->waiting_member = lan_no_member;
    return s;
}

void lan_close(lan_session *s)
{
    if (!s)
        return;
    // Leaving comes first, while the session's sockets are still open.
    lan_leave(s);
    lan_sockets.close(s->search_socket);
    lan_sockets.close(s->main_socket);
    delete s;
}

void lan_update(lan_session *s)
{
    if (!s)
        return;
    // The tick moves before the sockets are drained, so arrivals are handled under the new tick,
    // and lan_room_tick runs last with them already taken in.
    ++s->tick;
    drain(s, lan_main_socket);
    drain(s, lan_search_socket);
    drain(s, lan_beacon_socket);
    lan_room_tick(s);
}

lan_role lan_role_of(const lan_session *s) { return s ? s->role : lan_idle; }

// Reading clears the problem, so a second call returns null until another one occurs. A null
// session, which is what a failed lan_open leaves the caller with, reports no network every time.
const char *lan_problem(lan_session *s)
{
    if (!s)
        return lan_no_network;
    const char *p = s->problem;
    s->problem = nullptr;
    return p;
}

int lan_rooms(const lan_session *s, lan_room rooms[lan_max_rooms])
{
    if (!s || !rooms || s->role != lan_searching)
        return 0;
    for (int i = 0; i < s->room_count; ++i)
        rooms[i] = s->rooms[i];
    return s->room_count;
}

lan_room *lan_room_at(lan_room *room, lan_address address)
{
    if (!room)
        return nullptr;
    *room = lan_room{};
    room->address = address;
    return room;
}

namespace {
// A room member or game member as the caller sees it.
lan_member member_record(const lan_session *s, const lan_peer &m)
{
    lan_member out{};
    out.id = m.id;
    std::memcpy(out.name, m.name, sizeof out.name);
    out.players = m.players;
    out.first_slot = m.first_slot;
    out.this_machine = m.id == s->own_id;
    out.gone = m.gone;
    // lan_set_status writes own_status and not the member entry, so this machine's status is taken
    // from there.
    out.status = out.this_machine ? s->own_status : m.status;
    return out;
}
}  // namespace

int lan_members(const lan_session *s, lan_member members[lan_max_members])
{
    if (!s || !members || !(s->role == lan_joining || lan_in_room_or_game(s)))
        return 0;
    const bool hosting = lan_is_hosting(s);
    for (int i = 0; i < s->member_count; ++i) {
        const room_member &m = s->members[i];
        lan_member &out = members[i];
        out = member_record(s, m);
        // A host judges the others by its own heard ticks. A plain member does so for the host at
        // index 0 alone, and for the rest relies on the silent flag from the host's list.
        if (out.this_machine)
            out.heard = 1;
        else if (i == 0 || hosting)
            out.heard = heard_recently(s->tick, m.heard_tick);
        else
            out.heard = !m.silent;
    }
    return s->member_count;
}

bool lan_hosting(const lan_session *s) { return s && lan_is_hosting(s); }

void lan_set_status(lan_session *s, uint8_t status)
{
    if (s)
        s->own_status = status;
}

uint16_t lan_port(const lan_session *s) { return s ? lan_sockets.port(s->main_socket) : 0; }

void lan_hold_sweep(lan_session *s, bool hold)
{
    if (s)
        s->hold_sweep = hold;
}

int lan_game_members(const lan_session *s, lan_member members[lan_max_members])
{
    if (!s || !members || !lan_blocks_game(s))
        return 0;
    for (int i = 0; i < s->game_member_count; ++i) {
        const game_member &g = s->game_members[i];
        lan_member &out = members[i];
        out = member_record(s, g);
        // Unlike in lan_members, every other machine is judged by its own heard tick, whoever
        // hosts.
        out.heard = out.this_machine || heard_recently(s->tick, g.heard_tick);
    }
    return s->game_member_count;
}

// The buffer needs room for lan_max_block bytes. A return of 0 means either a refused call or a
// member whose block is empty.
size_t lan_block(const lan_session *s, int index, void *buffer)
{
    if (!s || !buffer || !lan_blocks_game(s) || index < 0 || index >= s->game_member_count)
        return 0;
    const game_member &g = s->game_members[index];
    const size_t n = g.block_length > lan_max_block ? lan_max_block : static_cast<size_t>(g.block_length);
    std::memcpy(buffer, g.block.data(), n);
    return n;
}

// In blocks mode this names the first other member that is neither gone nor recently heard. The
// name buffer needs lan_name_length + 1 bytes and is left untouched when nobody is waited for.
bool lan_waiting(const lan_session *s, char *name)
{
    if (s && lan_frames_game(s))
        return lan_frames_waiting(s, name);
    if (!s || !lan_blocks_game(s))
        return false;
    for (int i = 0; i < s->game_member_count; ++i) {
        const game_member &g = s->game_members[i];
        if (g.id == s->own_id || g.gone || heard_recently(s->tick, g.heard_tick))
            continue;
        if (name) {
            std::memcpy(name, g.name, lan_name_length);
            name[lan_name_length] = 0;
        }
        return true;
    }
    return false;
}

bool lan_game_started(lan_session *s, void *payload, size_t *length, int *first_slot)
{
    // lan_end_room does not clear game_started, so the role test keeps a start from being reported
    // after its room has ended.
    if (!s || !s->game_started || s->role != lan_in_game)
        return false;
    if (payload)
        std::memcpy(payload, s->payload.data(), s->payload_length);
    if (length)
        *length = s->payload_length;
    if (first_slot)
        *first_slot = s->first_slot;
    // The start is used up even when the caller passed null pointers, so everything wanted must be
    // asked for in one call.
    s->game_started = 0;
    return true;
}

// Shared helpers.

bool lan_in_room_or_game(const lan_session *s) { return s->role == lan_in_room || s->role == lan_in_game; }

// The count test matters because lan_end_room resets the counts but leaves old entries in the
// array.
bool lan_is_hosting(const lan_session *s)
{
    return lan_in_room_or_game(s) && s->member_count > 0 && s->members[0].id == s->own_id;
}

bool lan_frames_game(const lan_session *s)
{
    return s->settings.mode == lan_frames_mode && s->role == lan_in_game;
}

bool lan_blocks_game(const lan_session *s)
{
    return s->settings.mode == lan_blocks_mode && s->role == lan_in_game;
}

// A beacon port of 0 selects the one after the room port: room port 7000 gives 7001.
uint16_t lan_beacon_port_of(const lan_session *s)
{
    return s->settings.beacon_port != 0 ? s->settings.beacon_port
                                        : static_cast<uint16_t>(s->settings.room_port + 1);
}

// The main and search sockets stay open, so the session can be used again. A null problem leaves
// an earlier unread one in place.
void lan_end_room(lan_session *s, const char *problem)
{
    lan_sockets.close(s->beacon_socket);
    s->beacon_socket = lan_no_socket;
    s->role = lan_idle;
    s->room_id = 0;
    s->member_count = 0;
    s->game_member_count = 0;
    s->waiting_member = lan_no_member;
    if (problem)
        s->problem = problem;
}

int lan_find_member(const lan_session *s, uint32_t id)
{
    for (int i = 0; i < s->member_count; ++i)
        if (s->members[i].id == id)
            return i;
    return -1;
}

game_member *lan_find_game_member(lan_session *s, uint32_t id)
{
    for (int i = 0; i < s->game_member_count; ++i)
        if (s->game_members[i].id == id)
            return &s->game_members[i];
    return nullptr;
}

// Slots follow list order: members with 2, 1 and 3 players start at slots 0, 2 and 3. It must run
// again after the order or a player count changes.
void lan_recount_slots(lan_session *s)
{
    int32_t slot = 0;
    for (int i = 0; i < s->member_count; ++i) {
        s->members[i].first_slot = slot;
        slot += s->members[i].players;
    }
}

// For sender 7, the list 7, 3, 9 passes; 3, 7 fails on the first entry and 7, 3, 3 on the repeat.
// The count is tested first, so an empty list is never read.
bool lan_list_fits(uint32_t sender, const uint32_t *ids, int count)
{
    if (count < 1 || ids[0] != sender)
        return false;
    for (int i = 1; i < count; ++i)
        for (int k = 0; k < i; ++k)
            if (ids[i] == ids[k])
                return false;
    return true;
}

void lan_remove_member(lan_session *s, int index)
{
    if (index < 0 || index >= s->member_count)
        return;
    // Shifting down keeps the order, so removing index 0 makes the next member the host. Later
    // members change index, and an index kept from before may then name someone else.
    for (int i = index; i + 1 < s->member_count; ++i)
        s->members[i] = s->members[i + 1];
    --s->member_count;
    s->members[s->member_count] = room_member{};
    lan_recount_slots(s);
}
