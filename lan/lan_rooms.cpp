// LAN rooms: hosting, searching by beacons and seeks, joining, the host's member list,
// keep-alives, time-outs, leaving, refusals and the take-over of a silent host.
#include "lan/lan_session.h"

#include <cstring>

namespace {
int32_t players_in_room(const lan_session *s)
{
    int32_t n = 0;
    for (int i = 0; i < s->member_count; ++i)
        n += s->members[i].players;
    return n;
}

// heard_beacon reads these fields in the same order. The last byte is 1 for a frames game alone,
// the case in which heard_join refuses newcomers; a blocks game sends 0.
void build_beacon(const lan_session *s, lan_writer *w)
{
    lan_put_header(w, s, lan_beacon);
    lan_put_name(w, s->name);
    lan_put8(w, static_cast<uint32_t>(s->member_count));
    lan_put8(w, static_cast<uint32_t>(players_in_room(s)));
    lan_put8(w, lan_frames_game(s) ? 1 : 0);
}

void send_refusal(lan_session *s, lan_address to, uint8_t reason)
{
    lan_writer w;
    lan_put_header(&w, s, lan_refusal);
    lan_put8(&w, reason);
    lan_send(s, s->main_socket, to, &w);
}

void forget_rooms(lan_session *s) { s->room_count = 0; }

void close_search_socket(lan_session *s)
{
    lan_sockets.close(s->search_socket);
    s->search_socket = lan_no_socket;
}

// Does nothing once the socket is open. A failed open leaves lan_no_socket, and host_tick tries
// again with each beacon period, so hosting goes on without it meanwhile.
void open_beacon_socket(lan_session *s)
{
    if (s->beacon_socket == lan_no_socket)
        s->beacon_socket = lan_sockets.open(lan_beacon_port_of(s), true);
}


void searching_tick(lan_session *s)
{
    if ((s->tick - s->search_start_tick) % lan_seek_period == 0)
        send_seek(s);
    // A silent room is overwritten by the last one, and i stays put so that the moved room is
    // tested too: with three rooms and room 0 silent, room 2 moves to 0 and index 0 is looked at
    // again. The tick array must move in step.
    for (int i = 0; i < s->room_count;) {
        if (lan_silent(s, s->room_heard_tick[i])) {
            const int last = s->room_count - 1;
            s->rooms[i] = s->rooms[last];
            s->room_heard_tick[i] = s->room_heard_tick[last];
            s->rooms[last] = lan_room{};
            --s->room_count;
        } else {
            ++i;
        }
    }
}

void joining_tick(lan_session *s)
{
    const uint32_t since = s->tick - s->join_tick;
    if (since >= lan_answer_limit)
        lan_end_room(s, lan_no_answer);
    else if (since % lan_join_period == 0)
        send_join(s);
}

void member_tick(lan_session *s)
{
    // Entry 0 is the host. Its silence either changes who hosts or ends the room, so nothing of an
    // ordinary member's tick may follow.
    if (s->member_count > 0 && lan_silent(s, s->members[0].heard_tick)) {
        if (s->settings.mode == lan_blocks_mode)
            take_over(s);
        else
            lan_end_room(s, lan_host_gone);
        return;
    }
    if (lan_frames_game(s)) {
        send_input(s);  // instead of keep-alive joins
        return;
    }
    // The repeated join is the keep-alive: heard_join refreshes this member's tick, address and
    // status at the host.
    if (s->tick % lan_join_period == 0)
        send_join(s);
    if (lan_blocks_game(s))
        lan_blocks_member_tick(s);
}

void host_tick(lan_session *s)
{
    // Starts at 1 because the host does not time itself out. Time-outs run before the list is
    // sent, so the list of this same tick already shows them.
    for (int i = 1; i < s->member_count;) {
        room_member &m = s->members[i];
        if (m.gone || !lan_silent(s, m.heard_tick)) {
            ++i;
            continue;
        }
        // During a frames game the entry stays and is marked gone, because the players' slots must
        // not move; put_frames_together then fills those slots with zeros instead of waiting for
        // them.
        if (lan_frames_game(s)) {
            m.gone = 1;
            s->list_changed = 1;
            ++i;
        } else {
            heard_leave(s, i);  // the member that moves up is looked at next
        }
    }
    if (s->tick % lan_beacon_period == 0) {
        open_beacon_socket(s);
        send_beacons(s);
    }
    if (s->tick % lan_sweep_period == 0 && !s->hold_sweep && !lan_frames_game(s))
        sweep_beacon(s);
    if (s->list_changed || s->tick % lan_list_period == 0) {
        send_list(s);
        s->list_changed = 0;
    }
    if (lan_blocks_game(s))
        lan_blocks_host_tick(s);
    if (lan_frames_game(s))
        lan_frames_host_tick(s);
}
}

// Has to leave through the main socket: receivers store the source as the room's address and send
// their joins there, and the host takes joins on its main socket alone.
void send_beacon(lan_session *s, lan_address to)
{
    lan_writer w;
    build_beacon(s, &w);
    lan_send(s, s->main_socket, to, &w);
}

// Broadcast is for other machines, loopback for a searcher on this computer. Both use room_port,
// the port lan_search listens on.
void send_beacons(lan_session *s)
{
    send_beacon(s, lan_make_address(lan_broadcast, s->settings.room_port));
    send_beacon(s, lan_make_address(lan_loopback, s->settings.room_port));
}

void sweep_beacon(lan_session *s)
{
    lan_writer w;
    build_beacon(s, &w);
    lan_udp_sweep(s->main_socket, s->settings.room_port, w.data.data(), w.length);
}

// Leaves through the search socket, so that a host's answer to the source address arrives where
// take_datagram accepts beacons. The target is the beacon port, where hosts listen.
void send_seek(lan_session *s)
{
    lan_writer w;
    lan_put_header(&w, s, lan_seek);
    lan_send(s, s->search_socket, lan_make_address(lan_loopback, lan_beacon_port_of(s)), &w);
    lan_udp_sweep(s->search_socket, lan_beacon_port_of(s), w.data.data(), w.length);
}

void send_join(lan_session *s)
{
    lan_writer w;
    lan_put_header(&w, s, lan_join_kind);
    lan_put_name(&w, s->name);
    lan_put8(&w, static_cast<uint32_t>(s->players));
    lan_put8(&w, s->own_status);
    lan_send(s, s->main_socket, s->host_address, &w);
}

void send_list(lan_session *s)
{
    lan_writer w;
    lan_put_header(&w, s, lan_list);
    lan_put16(&w, s->list_version);
    lan_put8(&w, static_cast<uint32_t>(s->member_count));
    for (int i = 0; i < s->member_count; ++i) {
        const room_member &m = s->members[i];
        const bool host = i == 0;
        // Bit 0 is gone, bit 1 is silent: a gone member unheard for longer than lan_heard_window
        // gets 3. The host's own entry never gets the silent bit.
        uint32_t flags = m.gone ? 1u : 0u;
        if (!host && s->tick - m.heard_tick > lan_heard_window)
            flags |= 2u;
        lan_put32(&w, m.id);
        lan_put_name(&w, m.name);
        lan_put8(&w, static_cast<uint32_t>(m.players));
        lan_put8(&w, flags);
        // The host sends no address for itself; heard_list fills in the one it already uses for
        // the host.
        lan_put32(&w, host ? 0u : lan_address_ipv4(m.address));
        lan_put16(&w, host ? 0u : lan_address_port(m.address));
        lan_put8(&w, host ? s->own_status : m.status);
    }
    for (int i = 1; i < s->member_count; ++i)
        if (!s->members[i].gone)
            lan_send(s, s->main_socket, s->members[i].address, &w);
}

void send_leave(lan_session *s, lan_address to)
{
    lan_writer w;
    lan_put_header(&w, s, lan_leave_kind);
    lan_send(s, s->main_socket, to, &w);
}

void heard_beacon(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    char name[12];
    lan_get_name(r, name);
    const uint8_t members = lan_get8(r);
    const uint8_t players = lan_get8(r);
    const uint8_t playing = lan_get8(r);
    if (h->room_id == 0 || r->short_read)
        return;
    int i = 0;
    while (i < s->room_count && s->rooms[i].room_id != h->room_id)
        ++i;
    if (i < s->room_count) {
        // A room already known is moved to another address only by its own host's traffic,
        // so a forged beacon cannot redirect the joiners.
        if (!lan_same_address(s->rooms[i].address, source))
            return;
    } else {
        if (s->room_count >= lan_max_rooms)
            return;
        ++s->room_count;
    }
    lan_room &room = s->rooms[i];
    room.room_id = h->room_id;
    std::memcpy(room.name, name, sizeof room.name);
    room.members = members;
    room.players = players;
    room.playing = playing;
    room.address = source;
    // A beacon turned away above does not refresh the old record, so a host that really moved can
    // be listed anew once searching_tick has dropped that record as silent.
    s->room_heard_tick[i] = s->tick;
}

void answer_seek(lan_session *s, lan_address source)
{
    // At most lan_seek_answers beacons go out per window, shared by all askers. A seek over the
    // limit gets no reply; searchers repeat theirs every lan_seek_period ticks.
    if (s->tick - s->seek_window_start >= lan_seek_window) {
        s->seek_window_start = s->tick;
        s->seek_answers = 0;
    }
    if (s->seek_answers >= lan_seek_answers)
        return;
    ++s->seek_answers;
    send_beacon(s, source);
}

void heard_join(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    char name[12];
    lan_get_name(r, name);
    const uint8_t players = lan_get8(r);
    const uint8_t status = lan_get8(r);
    if (r->short_read || players < 1 || players > lan_max_members)
        return;
    const int i = lan_find_member(s, h->sender_id);
    // Known members are handled before the refusals, or a full or playing room would turn away
    // their keep-alives. Name and player count are not taken again, so the slots stay as they are.
    // list_changed makes the next host tick send a list in reply.
    if (i >= 0) {
        room_member &m = s->members[i];
        m.address = source;
        m.heard_tick = s->tick;
        m.status = status;
        s->list_changed = 1;
        return;
    }
    if (lan_frames_game(s)) {
        send_refusal(s, source, lan_reason_playing);
        return;
    }
    // Frames mode also limits the players: with a limit of 4, a room of 3 players refuses a joiner
    // bringing 2, since 3 + 2 = 5. Blocks mode counts members alone.
    if (s->member_count >= lan_max_members ||
        (s->settings.mode == lan_frames_mode && players_in_room(s) + players > lan_max_members)) {
        send_refusal(s, source, lan_reason_full);
        return;
    }
    room_member &m = s->members[s->member_count++];
    m = room_member{};
    m.id = h->sender_id;
    std::memcpy(m.name, name, sizeof m.name);
    m.players = players;
    m.address = source;
    m.heard_tick = s->tick;
    m.status = status;
    lan_recount_slots(s);
    ++s->list_version;
    s->list_changed = 1;
}

void heard_list(lan_session *s, const lan_header *h, lan_reader *r)
{
    lan_get16(r);  // the version is not kept
    const uint8_t count = lan_get8(r);
    if (count < 1 || count > lan_max_members)
        return;
    // Everything is parsed into locals and checked before the session's members change, so a short
    // or unfitting list leaves them as they were.
    std::array<room_member, lan_max_members> list{};
    uint32_t ids[lan_max_members];
    bool listed = false;
    for (int i = 0; i < count; ++i) {
        room_member &m = list[i];
        m.id = ids[i] = lan_get32(r);
        lan_get_name(r, m.name);
        const uint8_t players = lan_get8(r);
        const uint8_t flags = lan_get8(r);
        uint32_t ipv4 = lan_get32(r);
        const uint16_t port = lan_get16(r);
        m.status = lan_get8(r);
        m.players = players >= 1 && players <= lan_max_members ? players : 1;
        m.gone = flags & 1u;
        m.silent = (flags >> 1) & 1u;
        // A member that reached the host over loopback is on the host's computer: from any
        // other computer it is at the host's address, with its own port.
        if ((ipv4 >> 24) == 127 && (lan_address_ipv4(s->host_address) >> 24) != 127)
            ipv4 = lan_address_ipv4(s->host_address);
        // Only a local address is sent to: a list cannot aim this machine's traffic at
        // arbitrary hosts elsewhere.
        m.address = lan_udp_local(ipv4) ? lan_make_address(ipv4, port) : 0;
        m.heard_tick = s->tick;
        listed |= m.id == s->own_id;
    }
    if (r->short_read || !lan_list_fits(h->sender_id, ids, count))
        return;
    // A joiner left out goes on asking until the answer limit, and a frames game ignores such a
    // list. Otherwise this machine is no longer a member and the room ends for it.
    if (!listed) {
        if (s->role == lan_joining || lan_frames_game(s))
            return;
        lan_end_room(s, s->settings.mode == lan_blocks_mode ? lan_left_out : nullptr);
        return;
    }
    // Membership and slots are fixed once a frames game runs, so only the gone and silent marks
    // are taken over, matched by id.
    if (lan_frames_game(s)) {
        for (int i = 0; i < count; ++i) {
            const int k = lan_find_member(s, list[i].id);
            if (k >= 0) {
                s->members[k].gone = list[i].gone;
                s->members[k].silent = list[i].silent;
            }
        }
        if (s->member_count > 0)
            s->members[0].heard_tick = s->tick;
        return;
    }
    s->members = list;
    s->member_count = count;
    s->members[0].address = s->host_address;
    s->members[0].heard_tick = s->tick;
    lan_recount_slots(s);
    if (s->role == lan_joining)
        s->role = lan_in_room;
}

// Also used by host_tick for a silent member outside a frames game, so a time-out and a leave end
// alike.
void heard_leave(lan_session *s, int index)
{
    if (index < 0 || index >= s->member_count)
        return;
    if (lan_frames_game(s)) {
        s->members[index].gone = 1;
        s->list_changed = 1;
        return;
    }
    if (s->settings.mode == lan_blocks_mode) {
        if (game_member *g = lan_find_game_member(s, s->members[index].id))
            g->gone = 1;
    }
    lan_remove_member(s, index);
    ++s->list_version;
    s->list_changed = 1;
}

// Each remaining member runs this on its own, and they agree as long as they hold the same list.
// With A, B, C and A silent, B finds itself first and starts hosting while C points host_address
// at B. room_id is left alone, so their datagrams still match the room. False means the room has
// ended.
bool take_over(lan_session *s)
{
    if (game_member *g = lan_find_game_member(s, s->members[0].id))
        g->gone = 1;
    lan_remove_member(s, 0);
    if (s->member_count == 0 ||
        (s->members[0].id != s->own_id && lan_address_ipv4(s->members[0].address) == 0)) {
        lan_end_room(s, lan_host_gone);
        return false;
    }
    // All clocks restart, or the new host and the members, unheard meanwhile, could be timed out
    // on the next tick.
    for (int i = 0; i < s->member_count; ++i)
        s->members[i].heard_tick = s->tick;
    lan_recount_slots(s);
    if (s->members[0].id == s->own_id) {
        ++s->list_version;
        s->list_changed = 1;
        for (int i = 0; i < s->game_member_count; ++i)
            s->game_members[i].game_number = s->game_number;
        open_beacon_socket(s);
        send_beacons(s);
        return true;
    }
    const game_member *g = lan_find_game_member(s, s->members[0].id);
    const lan_address a = g && g->address_known ? g->address : s->members[0].address;
    s->host_address = a;
    s->members[0].address = a;
    return true;
}

void lan_room_tick(lan_session *s)
{
    switch (s->role) {
    case lan_searching:
        searching_tick(s);
        break;
    case lan_joining:
        joining_tick(s);
        break;
    case lan_in_room:
    case lan_in_game:
        if (lan_is_hosting(s))
            host_tick(s);
        else
            member_tick(s);
        break;
    default:
        break;
    }
}

bool lan_host(lan_session *s)
{
    if (!s)
        return false;
    // Comes first because the leave datagrams need the old room's state, which the lines below
    // overwrite.
    lan_leave(s);
    close_search_socket(s);
    forget_rooms(s);
    s->room_id = s->own_id;
    room_member &me = s->members[0];
    me = room_member{};
    me.id = s->own_id;
    std::memcpy(me.name, s->name, sizeof me.name);
    me.players = s->players;
    me.heard_tick = s->tick;
    s->member_count = 1;
    ++s->list_version;
    s->role = lan_in_room;
    open_beacon_socket(s);
    send_beacons(s);
    return true;
}

void lan_search(lan_session *s)
{
    if (!s)
        return;
    lan_leave(s);
    if (s->search_socket == lan_no_socket)
        s->search_socket = lan_sockets.open(s->settings.room_port, true);
    if (s->search_socket == lan_no_socket) {
        s->problem = lan_no_network;
        return;
    }
    forget_rooms(s);
    s->role = lan_searching;
    s->search_start_tick = s->tick;
    send_seek(s);
}

bool lan_join(lan_session *s, const lan_room *room)
{
    // A room elsewhere than on the local network is not served: nothing would be sent to it.
    if (!s || !room || !lan_udp_local(lan_address_ipv4(room->address)) || lan_address_port(room->address) == 0)
        return false;
    const lan_room target = *room;  // the room may be one of this session's own records
    lan_leave(s);
    close_search_socket(s);
    forget_rooms(s);
    // Set before send_join, which writes room_id into the header and sends to host_address.
    // member_count stays 0 until the host's first list is accepted.
    s->room_id = target.room_id;
    s->host_address = target.address;
    s->member_count = 0;
    s->join_tick = s->tick;
    s->role = lan_joining;
    send_join(s);
    return true;
}

void lan_leave(lan_session *s)
{
    if (!s)
        return;
    if (lan_is_hosting(s)) {
        // Leaves are not acknowledged, so each goes out three times against loss. Whoever misses
        // them all notices through the silence limit.
        for (int round = 0; round < 3; ++round)
            for (int i = 1; i < s->member_count; ++i)
                send_leave(s, s->members[i].address);
    } else if (s->role == lan_joining || lan_in_room_or_game(s)) {
        for (int round = 0; round < 3; ++round)
            send_leave(s, s->host_address);
    }
    // Peers of a blocks game are told directly. Skipped are this machine, those gone or without an
    // address, and the host, which was told above or is this machine.
    if (lan_blocks_game(s)) {
        for (int i = 0; i < s->game_member_count; ++i) {
            const game_member &g = s->game_members[i];
            if (g.id == s->own_id || g.gone || lan_address_ipv4(g.address) == 0 ||
                (s->member_count > 0 && g.id == s->members[0].id))
                continue;
            for (int round = 0; round < 3; ++round)
                send_leave(s, g.address);
        }
    }
    if (s->role == lan_searching) {
        close_search_socket(s);
        forget_rooms(s);
    }
    lan_end_room(s, nullptr);
}
