// LAN datagrams: the bounded writer and reader, the 15-byte header, and the acceptance rules
// that decide which receiver, if any, gets a datagram. Only datagrams from local addresses are
// looked at, and even those may come from anyone on the network: nothing in one is used
// before it is checked against what the room knows.
#include "lan/lan_session.h"

#include <cstring>

// Nothing is stored past the buffer, yet length goes on counting, so a datagram that grew too big
// shows as length above lan_max_datagram. The other lan_put functions store through here.
void lan_put8(lan_writer *w, uint32_t v)
{
    if (w->length < lan_max_datagram)
        w->data[w->length] = static_cast<uint8_t>(v);
    ++w->length;
}

// Low byte first: 0x1234 goes out as 34 12. The wider writers build on this, so they are
// little-endian too.
void lan_put16(lan_writer *w, uint32_t v)
{
    lan_put8(w, v);
    lan_put8(w, v >> 8);
}

void lan_put32(lan_writer *w, uint32_t v)
{
    lan_put16(w, v);
    lan_put16(w, v >> 16);
}

void lan_put64(lan_writer *w, uint64_t v)
{
    lan_put32(w, static_cast<uint32_t>(v));
    lan_put32(w, static_cast<uint32_t>(v >> 32));
}

void lan_put_bytes(lan_writer *w, const void *data, size_t length)
{
    const uint8_t *p = static_cast<const uint8_t *>(data);
    for (size_t i = 0; i < length; ++i)
        lan_put8(w, p[i]);
}

// A longer name is cut at lan_name_length and a shorter one padded with zeros; one that fills the
// field has no terminator.
void lan_put_name(lan_writer *w, const char *name)
{
    size_t n = 0;
    while (n < static_cast<size_t>(lan_name_length) && name[n] != 0)
        ++n;
    lan_put_bytes(w, name, n);
    for (; n < static_cast<size_t>(lan_name_length); ++n)
        lan_put8(w, 0);
}

// Has to be the first call on a writer, since it sets length to 0. The fields add up to 4 + 1 + 1
// + 1 + 4 + 4 = 15 bytes, and take_datagram reads them in this order.
void lan_put_header(lan_writer *w, const lan_session *s, lan_kind kind)
{
    w->length = 0;
    lan_put_bytes(w, s->settings.magic, 4);
    lan_put8(w, lan_protocol_version);
    lan_put8(w, s->settings.app_version);
    lan_put8(w, kind);
    lan_put32(w, s->own_id);
    lan_put32(w, s->room_id);
}

// Past the end it yields 0 and sets short_read, which no reader function clears again. A handler
// can therefore read several fields first and test the flag once.
uint8_t lan_get8(lan_reader *r)
{
    if (r->at >= r->length) {
        r->short_read = true;
        return 0;
    }
    return r->data[r->at++];
}

uint16_t lan_get16(lan_reader *r)
{
    // The low half is read in its own statement because C++ leaves the evaluation order of the
    // operands of | open; two reads in one expression could swap the bytes.
    const uint32_t lo = lan_get8(r);
    return static_cast<uint16_t>(lo | static_cast<uint32_t>(lan_get8(r)) << 8);
}

uint32_t lan_get32(lan_reader *r)
{
    const uint32_t lo = lan_get16(r);
    return lo | static_cast<uint32_t>(lan_get16(r)) << 16;
}

uint64_t lan_get64(lan_reader *r)
{
    const uint64_t lo = lan_get32(r);
    return lo | static_cast<uint64_t>(lan_get32(r)) << 32;
}

void lan_get_bytes(lan_reader *r, void *out, size_t length)
{
    uint8_t *p = static_cast<uint8_t *>(out);
    // at never exceeds length, so this cannot wrap. Missing bytes are filled with zeros, so out is
    // fully written even on a short read.
    const size_t left = r->length - r->at;
    const size_t n = length < left ? length : left;
    std::memcpy(p, r->data + r->at, n);
    std::memset(p + n, 0, length - n);
    r->at += n;
    if (n < length)
        r->short_read = true;
}

void lan_get_name(lan_reader *r, char out[12])
{
    char field[lan_name_length];
    lan_get_bytes(r, field, sizeof field);
    clean_name(out, field, sizeof field);
}

namespace {
// Datagrams at the host from its room members.
void take_at_host(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    // Joins come before the member check since the sender may not be a member yet. Room 0 is
    // accepted too: a joiner may know the address but not the room id.
    if (h->kind == lan_join_kind) {
        if (h->room_id == s->room_id || h->room_id == 0)
            heard_join(s, h, r, source);
        return;
    }
    if (h->room_id != s->room_id)
        return;
    const int i = lan_find_member(s, h->sender_id);
    if (i <= 0)
        return;
    // A member's address changes only through its own joins: anything else from another
    // address is not from that member.
    if (!lan_same_address(s->members[i].address, source))
        return;
    // Every datagram that gets this far counts as a sign of life, even one whose kind is ignored
    // below.
    s->members[i].heard_tick = s->tick;
    if (h->kind == lan_leave_kind)
        heard_leave(s, i);
    else if (h->kind == lan_block_kind && s->settings.mode == lan_blocks_mode)
        heard_block(s, h, r, source);
    else if (h->kind == lan_input && s->settings.mode == lan_frames_mode)
        heard_input(s, i, r);
}

// Peer traffic of a blocks-mode room or game. True when the handling ends here.
bool take_peer(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    game_member *g = lan_find_game_member(s, h->sender_id);
    const bool matches = g && g->address_known && lan_same_address(g->address, source);
    // From a sender other than the host, blocks and a game member's leave are used; the rest is
    // dropped here and never reaches take_from_host.
    if (h->sender_id != s->members[0].id) {
        if (h->kind == lan_block_kind)
            heard_block(s, h, r, source);
        else if (h->kind == lan_leave_kind && g && lan_from_game_member(g, source))
            g->gone = 1;
        return true;
    }
    if (h->kind == lan_block_kind) {
        heard_block(s, h, r, source);
        if (g && g->address_known && lan_same_address(g->address, source)) {
            s->host_address = source;
            s->members[0].address = source;
            s->members[0].heard_tick = s->tick;
        }
        return true;
    }
    // The host now sends from the address known for it in the game. host_address has to follow
    // before returning, because take_datagram compares the source with it before calling
    // take_from_host.
    if (matches && !lan_same_address(source, s->host_address)) {
        s->host_address = source;
        s->members[0].address = source;
    }
    return false;
}

void take_from_host(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    if (s->member_count > 0)
        s->members[0].heard_tick = s->tick;
    switch (h->kind) {
    case lan_list:
        heard_list(s, h, r);
        break;
    case lan_leave_kind:
        if (s->settings.mode == lan_blocks_mode && s->member_count > 0)
            s->members[0].heard_tick = s->tick - lan_silence_limit;  // taken over next tick
        else
            lan_end_room(s, lan_host_gone);
        break;
    case lan_refusal:
        if (s->role == lan_joining) {
            const uint8_t reason = lan_get8(r);
            // A refusal without its reason byte, or with any reason but lan_reason_playing, is
            // reported as a full room.
            lan_end_room(s, !r->short_read && reason == lan_reason_playing ? lan_room_playing
                                                                           : lan_room_full);
        }
        break;
    case lan_start_kind:
        if (lan_in_room_or_game(s))
            heard_start(s, h, r);
        break;
    case lan_frames:
        if (s->settings.mode == lan_frames_mode)
            heard_frames(s, r);
        break;
    case lan_block_kind:
        if (s->settings.mode == lan_blocks_mode)
            heard_block(s, h, r, source);
        break;
    default:
        break;
    }
}
}

void take_datagram(lan_session *s, lan_socket_kind socket, lan_address source,
                   const uint8_t *data, size_t length)
{
    if (!s || !data || !lan_udp_local(lan_address_ipv4(source)))
        return;
    if (length > lan_max_datagram)
        length = lan_max_datagram;
    if (length < lan_header_size)
        return;
    lan_reader r{data, length, 0, false};
    lan_header h{};
    lan_get_bytes(&r, h.magic, 4);
    h.protocol_version = lan_get8(&r);
    h.app_version = lan_get8(&r);
    h.kind = lan_get8(&r);
    h.sender_id = lan_get32(&r);
    h.room_id = lan_get32(&r);
    // A sender_id equal to own_id is this session's own datagram coming back, as a broadcast can.
    if (std::memcmp(h.magic, s->settings.magic, 4) != 0 || h.protocol_version != lan_protocol_version ||
        h.app_version != s->settings.app_version || h.sender_id == s->own_id)
        return;

    const bool hosting = lan_is_hosting(s);
    if (h.kind == lan_seek) {
        if (socket == lan_beacon_socket && hosting)
            answer_seek(s, source);
        return;
    }
    if (h.kind == lan_beacon) {
        if (socket == lan_search_socket && s->role == lan_searching)
            heard_beacon(s, &h, &r, source);
        return;
    }
    if (socket != lan_main_socket)
        return;
    if (hosting) {
        take_at_host(s, &h, &r, source);
        return;
    }
    // Joined by address alone: a datagram from that address supplies the room id. Otherwise the
    // room comparisons below would reject the host's answer, as 0 does not match its room.
    if (s->role == lan_joining && s->room_id == 0 && lan_same_address(source, s->host_address))
        s->room_id = h.room_id;
    // take_peer reads members[0], hence the member_count test. It runs before the host check
    // because it may update host_address or finish a datagram from another peer.
    if (s->settings.mode == lan_blocks_mode && lan_in_room_or_game(s) && s->member_count > 0 &&
        h.room_id == s->room_id) {
        if (take_peer(s, &h, &r, source))
            return;
    }
    if ((s->role == lan_joining || lan_in_room_or_game(s)) && h.room_id == s->room_id &&
        lan_same_address(source, s->host_address))
        take_from_host(s, &h, &r, source);
}
