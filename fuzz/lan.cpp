// Fuzzes a LAN session with sequences of (socket, source, datagram, ticks) delivered through
// the sockets' receive path, so lan_update's cut at 1,400 bytes and its limit of datagrams a
// tick are driven too, and checks the session's invariants after every step: at most 4 members
// and game members, at most 8 rooms, names only of the allowed characters, blocks and payloads
// within their sizes, and in frames mode the order of the frame counts and the frame rings.
//
// Input: one byte of set-up (bits 0-1: host, search, join, host with a started game; bit 2:
// frames mode; bits 6-7: players - 1), then records of socket byte (its value mod 3 the
// socket; bit 7: the datagram comes 300 times), source byte, length u16, datagram bytes,
// ticks byte (bits 0-5 ticks; bit 6: 200 silent ticks; bit 7: check).
#include "lan/lan_session.h"

#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

namespace {
constexpr uint32_t own_id = 0x01020304;
constexpr lan_socket first_handle = 100;

struct waiting_datagram {
    lan_address from;
    std::vector<uint8_t> data;
};
struct fake_socket {
    bool open;
    std::deque<waiting_datagram> queue;
};
std::vector<fake_socket> sockets;

fake_socket *socket_at(lan_socket handle)
{
    if (handle < first_handle || static_cast<size_t>(handle - first_handle) >= sockets.size())
        return nullptr;
    fake_socket &k = sockets[static_cast<size_t>(handle - first_handle)];
    return k.open ? &k : nullptr;
}

lan_socket fake_open(uint16_t, bool)
{
    sockets.push_back(fake_socket{true, {}});
    return first_handle + static_cast<lan_socket>(sockets.size() - 1);
}
void fake_close(lan_socket handle)
{
    if (fake_socket *k = socket_at(handle)) {
        k->open = false;
        k->queue.clear();
    }
}
uint16_t fake_port(lan_socket handle) { return handle == lan_no_socket ? 0 : static_cast<uint16_t>(40000 + (handle & 0xFFF)); }
bool fake_send(lan_socket, lan_address to, const uint8_t *data, size_t length)
{
    const uint32_t ipv4 = lan_address_ipv4(to);
    if (length > lan_max_datagram || (length && !data) || !(lan_udp_local(ipv4) || ipv4 == lan_broadcast))
        abort();
    return true;
}
// Stores what fits and tells the whole length, as a platform may: the drain must cut it.
int64_t fake_receive(lan_socket handle, uint8_t *buffer, size_t size, lan_address *from)
{
    fake_socket *k = socket_at(handle);
    if (!k || k->queue.empty())
        return lan_nothing_waiting;
    const waiting_datagram d = std::move(k->queue.front());
    k->queue.pop_front();
    const size_t n = d.data.size() < size ? d.data.size() : size;
    if (n)
        std::memcpy(buffer, d.data.data(), n);
    if (from)
        *from = d.from;
    return static_cast<int64_t>(d.data.size());
}

constexpr lan_address sources[8] = {
    lan_make_address(0xC0A8010A, 27720),  // the host a joiner joins
    lan_make_address(0x7F000001, 5000),
    lan_make_address(0xC0A8010B, 40001),
    lan_make_address(0xC0A8010C, 40002),
    lan_make_address(0x0A000001, 40003),
    lan_make_address(0x08080808, 53),     // not local: dropped
    lan_make_address(0xC0A8010B, 40009),
    lan_make_address(0xA9FE0304, 40004),  // link-local
};

void check_name(const char *name)
{
    size_t n = 0;
    while (n < 12 && name[n])
        ++n;
    if (n > static_cast<size_t>(lan_name_length))
        abort();
    for (size_t i = 0; i < n; ++i) {
        const char c = name[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ' '))
            abort();
    }
    for (size_t i = n; i < 12; ++i)
        if (name[i])
            abort();
}

void check_ring(const lan_session *s, const frame_ring &ring)
{
    for (const frame_entry &e : ring) {
        if (e.slot_bits > 0xF)
            abort();
        for (const auto &slot : e.inputs)
            for (size_t b = static_cast<size_t>(s->settings.input_bytes); b < slot.size(); ++b)
                if (slot[b])
                    abort();
    }
}

// a comes after b by more than d frames
bool after_by_more(uint32_t a, uint32_t b, uint32_t d) { return a - b < 0x80000000u && a - b > d; }

void check_frames(const lan_session *s)
{
    if (s->waiting_member != lan_no_member && s->waiting_member >= s->member_count)
        abort();
    if (!lan_frames_game(s))
        return;
    const uint32_t window = static_cast<uint32_t>(s->settings.input_window);
    const uint32_t h = s->frames_handed, m = s->frames_merged, l = s->inputs_given;
    if (after_by_more(h, m, 0) || after_by_more(l, h, window + 1))
        abort();
    if (lan_is_hosting(s) && (after_by_more(m, l, 0) || after_by_more(l, m, window + 1)))
        abort();
    int32_t players = 0;
    for (int i = 0; i < s->member_count; ++i)
        players += s->members[i].players;
    if (players > lan_player_slots)
        abort();
    check_ring(s, s->local_frames);
    check_ring(s, s->merged_frames);
}

void check(lan_session *s)
{
    if (s->member_count < 0 || s->member_count > lan_max_members || s->game_member_count < 0 ||
        s->game_member_count > lan_max_members || s->room_count < 0 || s->room_count > lan_max_rooms ||
        s->role < lan_idle || s->role > lan_in_game || s->payload_length > lan_max_payload)
        abort();
    int32_t slot = 0;
    for (int i = 0; i < s->member_count; ++i) {
        const room_member &m = s->members[i];
        check_name(m.name);
        if (m.players < 1 || m.players > 4 || m.first_slot != slot)
            abort();
        slot += m.players;
        for (int k = 0; k < i; ++k)
            if (s->members[k].id == m.id)
                abort();
    }
    for (int i = 0; i < s->game_member_count; ++i) {
        const game_member &g = s->game_members[i];
        check_name(g.name);
        if (g.players < 1 || g.players > 4 || g.block_length > lan_max_block)
            abort();
    }
    for (int i = 0; i < s->room_count; ++i)
        check_name(s->rooms[i].name);
    // An ended room leaves nothing behind; a room or game always holds this machine.
    if (s->role == lan_idle && (s->member_count != 0 || s->game_member_count != 0 || s->room_id != 0))
        abort();
    if ((s->role == lan_in_room || s->role == lan_in_game) && lan_find_member(s, own_id) < 0)
        abort();
    if (s->role == lan_in_game && s->settings.mode == lan_blocks_mode && !lan_find_game_member(s, own_id))
        abort();
    const char *p = s->problem;
    if (p && p != lan_no_network && p != lan_no_answer && p != lan_room_full && p != lan_room_playing &&
        p != lan_host_gone && p != lan_left_out && p != lan_out_of_step)
        abort();
    check_frames(s);

    lan_room rooms[lan_max_rooms];
    lan_member members[lan_max_members];
    uint8_t block[lan_max_block];
    char name[12] = {};
    if (lan_rooms(s, rooms) > lan_max_rooms || lan_members(s, members) > lan_max_members ||
        lan_game_members(s, members) > lan_max_members)
        abort();
    for (int i = -1; i <= lan_max_members; ++i)
        if (lan_block(s, i, block) > lan_max_block)
            abort();
    if (lan_waiting(s, name))
        check_name(name);
}

// What a game does each tick: blocks published, or frames-mode inputs given, frames read and
// their hashes reported.
void play(lan_session *s, uint8_t ticks, uint32_t step)
{
    const uint8_t b[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    lan_publish(s, b, ticks & 7);
    if (ticks & 1)
        lan_give_inputs(s, b + (step & 3));
    uint8_t frame[lan_player_slots * lan_max_input_bytes];
    while (lan_next_frame(s, frame))
        lan_frame_hash(s, lan_frame_number(s) - 1, (ticks & 2) ? frame[0] : step);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    sockets.clear();
    lan_sockets = lan_socket_calls{fake_open, fake_close, fake_port, fake_send, fake_receive};
    if (size < 1)
        return 0;
    lan_settings settings{};
    std::memcpy(settings.magic, "TAMZ", 4);
    settings.app_version = 2;
    settings.room_port = 27720;
    settings.mode = data[0] & 4 ? lan_frames_mode : lan_blocks_mode;
    settings.input_bytes = 2;
    settings.input_window = 3;
    lan_session *s = lan_open(&settings, "FUZZ", 1 + (data[0] >> 6));
    if (!s)
        return 0;
    s->own_id = own_id;
    s->loss_state = own_id;
    switch (data[0] & 3) {
    case 0:
    case 3:
        lan_host(s);
        break;
    case 1:
        lan_search(s);
        break;
    case 2: {
        lan_room room;
        lan_join(s, lan_room_at(&room, sources[0]));
        break;
    }
    }
    check(s);
    size_t at = 1;
    uint32_t steps = 0;
    auto tick = [&](uint8_t ticks) {
        lan_update(s);
        if ((data[0] & 3) == 3 && ++steps == 3)
            lan_start(s, "go", 2);
        play(s, ticks, steps);
        check(s);
    };
    while (at + 4 <= size) {
        const uint8_t socket = data[at];
        const lan_address source = sources[data[at + 1] & 7];
        size_t length = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        if (length > size - at)
            length = size - at;
        const lan_socket handles[3] = {s->main_socket, s->search_socket, s->beacon_socket};
        if (fake_socket *k = socket_at(handles[(socket & 0x7F) % 3])) {
            const int copies = socket & 0x80 ? 300 : 1;  // more than a tick takes
            for (int c = 0; c < copies; ++c)
                k->queue.push_back(waiting_datagram{source, std::vector<uint8_t>(data + at, data + at + length)});
        }
        at += length;
        const uint8_t ticks = at < size ? data[at++] : 0;
        for (int t = 0; t < (ticks & 0x3F); ++t)
            tick(ticks);
        if (ticks & 0x40)
            s->tick += 200;  // long silences without a long run
        if (ticks & 0x80)
            check(s);
    }
    for (int t = 0; t < 3; ++t)  // what is still waiting
        tick(0x3F);
    lan_close(s);
    return 0;
}
