// Blocks-mode games: a fixed set of game members, copied from the room at the start, each
// sending its latest data block straight to every other one. Nothing is ordered, acknowledged
// or resent but the start itself: a block that arrives replaces the one held, so a late
// datagram can hand the caller an older block than the one it had. The start datagram, which
// frames-mode games share, is written and read here too.
#include "lan/lan_session.h"

#include <cstring>

namespace {
void mark_silent_gone(lan_session *s)
{
    for (int i = 0; i < s->game_member_count; ++i) {
        game_member &g = s->game_members[i];
        if (g.id != s->own_id && !g.gone && lan_silent(s, g.heard_tick))
            g.gone = 1;
    }
}

// The acknowledgement of a start: an empty block to the host's game member.
void acknowledge_start(lan_session *s)
{
    if (s->member_count == 0)
        return;
    if (const game_member *g = lan_find_game_member(s, s->members[0].id))
        send_block(s, g->address, nullptr, 0);
}
}

void start_link(lan_session *s, const uint32_t *ids, const int32_t *players, int count)
{
    s->game_members = {};
    s->game_member_count = 0;
    s->first_slot = 0;
    int32_t slot = 0;
    for (int i = 0; i < count && i < lan_max_members; ++i) {
        game_member &g = s->game_members[s->game_member_count++];
        g.id = ids[i];
        g.players = players[i];
        g.first_slot = slot;
        slot += players[i];
        g.heard_tick = s->tick;
        const int k = lan_find_member(s, g.id);
        if (k >= 0) {
            std::memcpy(g.name, s->members[k].name, sizeof g.name);
            g.address = s->members[k].address;
            g.status = s->members[k].status;
        }
        if (g.id == s->own_id) {
            g.game_number = s->game_number;
            s->first_slot = g.first_slot;
        }
    }
}

void send_start(lan_session *s, lan_address to)
{
    lan_writer w;
    lan_put_header(&w, s, lan_start_kind);
    lan_put8(&w, s->game_number);
    // A frames-mode game keeps its room members (joins are refused while it runs); a blocks-mode
    // game has its own members, which later joins do not change.
    const bool frames = s->settings.mode == lan_frames_mode;
    const int count = frames ? s->member_count : s->game_member_count;
    lan_put8(&w, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const lan_peer &m = frames ? static_cast<const lan_peer &>(s->members[i]) : s->game_members[i];
        lan_put32(&w, m.id);
        lan_put8(&w, static_cast<uint32_t>(m.players));
    }
    lan_put16(&w, static_cast<uint32_t>(s->payload_length));
    lan_put_bytes(&w, s->payload.data(), s->payload_length);
    lan_send(s, s->main_socket, to, &w);
}

void send_block(lan_session *s, lan_address to, const uint8_t *data, size_t length)
{
    lan_writer w;
    lan_put_header(&w, s, lan_block_kind);
    lan_put8(&w, s->game_number);
    lan_put8(&w, s->own_status);
    lan_put16(&w, static_cast<uint32_t>(length));
    if (length)
        lan_put_bytes(&w, data, length);
    lan_send(s, s->main_socket, to, &w);
}

bool lan_start(lan_session *s, const void *payload, size_t length)
{
    if (!s || !lan_is_hosting(s) || length > lan_max_payload || (length && !payload))
        return false;
    const bool frames = s->settings.mode == lan_frames_mode;
    if (frames && s->role != lan_in_room)
        return false;  // no new start while a frames-mode game runs
    ++s->game_number;
    if (length)
        std::memcpy(s->payload.data(), payload, length);
    s->payload_length = length;
    if (frames) {
        start_game(s);
        for (int i = 1; i < s->member_count; ++i)
            send_start(s, s->members[i].address);
        return true;
    }
    uint32_t ids[lan_max_members];
    int32_t players[lan_max_members];
    for (int i = 0; i < s->member_count; ++i) {
        ids[i] = s->members[i].id;
        players[i] = s->members[i].players;
    }
    start_link(s, ids, players, s->member_count);
    s->waiting_member = lan_no_member;
    s->game_started = 1;
    s->role = lan_in_game;
    for (int i = 1; i < s->member_count; ++i)
        send_start(s, s->members[i].address);
    send_beacons(s);
    return true;
}

void heard_start(lan_session *s, const lan_header *h, lan_reader *r)
{
    const bool frames = s->settings.mode == lan_frames_mode;
    const uint8_t game_number = lan_get8(r);
    if (r->short_read)
        return;
    if (s->role == lan_in_game && game_number == s->game_number) {
        // The game is already running. A frames-mode member's next input datagram is its
        // answer; starting again would throw away the frames it has.
        if (!frames)
            acknowledge_start(s);
        return;
    }
    const uint8_t count = lan_get8(r);
    if (count < 1 || count > lan_max_members)
        return;
    uint32_t ids[lan_max_members];
    int32_t players[lan_max_members];
    bool named = false;
    int32_t total = 0;
    for (int i = 0; i < count; ++i) {
        ids[i] = lan_get32(r);
        const uint8_t p = lan_get8(r);
        players[i] = p >= 1 && p <= lan_max_members ? p : 1;
        total += players[i];
        named |= ids[i] == s->own_id;
    }
    const uint16_t length = lan_get16(r);
    if (length > lan_max_payload)
        return;
    uint8_t payload[lan_max_payload];
    lan_get_bytes(r, payload, length);
    if (r->short_read || lan_find_member(s, s->own_id) < 0 || !named || !lan_list_fits(h->sender_id, ids, count))
        return;
    if (frames && total > lan_player_slots)
        return;  // more players than a frame has slots
    s->game_number = game_number;
    std::memcpy(s->payload.data(), payload, length);
    s->payload_length = length;
    if (frames) {
        start_game_from(s, ids, players, count);
        return;
    }
    start_link(s, ids, players, count);
    s->waiting_member = lan_no_member;
    s->game_started = 1;
    s->role = lan_in_game;
    acknowledge_start(s);
}

void lan_publish(lan_session *s, const void *data, size_t length)
{
    if (!s || !lan_blocks_game(s) || length > lan_max_block || (length && !data))
        return;
    game_member *me = lan_find_game_member(s, s->own_id);
    if (!me)
        return;
    if (length)
        std::memcpy(me->block.data(), data, length);
    me->block_length = length;
    me->status = s->own_status;
    for (int i = 0; i < s->game_member_count; ++i) {
        const game_member &g = s->game_members[i];
        if (g.id != s->own_id && !g.gone)
            send_block(s, g.address, me->block.data(), length);
    }
}

void heard_block(lan_session *s, const lan_header *h, lan_reader *r, lan_address source)
{
    const uint8_t game_number = lan_get8(r);
    const uint8_t status = lan_get8(r);
    const uint16_t length = lan_get16(r);
    if (length > lan_max_block)
        return;
    uint8_t data[lan_max_block];
    lan_get_bytes(r, data, length);
    if (r->short_read || s->role != lan_in_game)
        return;
    game_member *g = lan_find_game_member(s, h->sender_id);
    if (!g || game_number != s->game_number || g->gone)
        return;
    // The first block is taken only from the address the room list gave, when it gave one.
    if (!lan_from_game_member(g, source))
        return;
    g->address = source;
    g->address_known = 1;
    g->heard_tick = s->tick;
    g->status = status;
    g->game_number = game_number;
    const int k = lan_find_member(s, g->id);
    if (k >= 0)
        s->members[k].status = status;
    if (length) {
        std::memcpy(g->block.data(), data, length);
        g->block_length = length;
    }
}

void lan_blocks_host_tick(lan_session *s)
{
    mark_silent_gone(s);
    for (int i = 0; i < s->game_member_count; ++i) {
        const game_member &g = s->game_members[i];
        if (g.id != s->own_id && !g.gone && g.game_number != s->game_number)
            send_start(s, g.address);
    }
}

void lan_blocks_member_tick(lan_session *s) { mark_silent_gone(s); }
