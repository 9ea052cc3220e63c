// Fuzzes a LAN session with sequences of (socket, source, datagram, ticks) and checks the
// session's invariants after every step: at most 4 members and game members, at most 8 rooms,
// names only of the allowed characters, blocks and payloads within their sizes.
//
// Input: one byte of set-up (bits 0-1: host, search, join, host with a started game; bit 2:
// frames mode), then records of socket byte, source byte, length u16, datagram bytes, ticks.
#include "lan/lan_session.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr uint32_t own_id = 0x01020304;

lan_socket fake_open(uint16_t, bool)
{
    static lan_socket next = 100;
    return next++;
}
void fake_close(lan_socket) {}
uint16_t fake_port(lan_socket handle) { return handle == lan_no_socket ? 0 : static_cast<uint16_t>(40000 + (handle & 0xFFF)); }
bool fake_send(lan_socket, lan_address, const uint8_t *data, size_t length)
{
    if (length > lan_max_datagram || (length && !data))
        abort();
    return true;
}
int64_t fake_receive(lan_socket, uint8_t *, size_t, lan_address *) { return lan_nothing_waiting; }

constexpr lan_address sources[8] = {
    lan_make_address(0xC0A8010A, 27720),  // the host a joiner joins
    lan_make_address(0x7F000001, 5000),
    lan_make_address(0xC0A8010B, 40001),
    lan_make_address(0xC0A8010C, 40002),
    lan_make_address(0x0A000001, 40003),
    lan_make_address(0x08080808, 53),
    lan_make_address(0xC0A8010B, 40009),
    lan_make_address(0, 0),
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
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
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
    while (at + 4 <= size) {
        const uint8_t socket = data[at] % 3;
        const lan_address source = sources[data[at + 1] & 7];
        size_t length = static_cast<size_t>(data[at + 2] | data[at + 3] << 8);
        at += 4;
        if (length > size - at)
            length = size - at;
        take_datagram(s, static_cast<lan_socket_kind>(socket), source, data + at, length);
        at += length;
        check(s);
        const uint8_t ticks = at < size ? data[at++] : 0;
        for (int t = 0; t < (ticks & 0x3F); ++t) {
            lan_update(s);
            if ((data[0] & 3) == 3 && ++steps == 3)
                lan_start(s, "go", 2);
            const uint8_t b[8] = {1, 2, 3, 4, 5, 6, 7, 8};
            lan_publish(s, b, ticks & 7);
            check(s);
        }
        if (ticks & 0x40)
            s->tick += 200;  // long silences without a long run
        if (ticks & 0x80)
            check(s);
    }
    lan_close(s);
    return 0;
}
