// The LAN session record and the library's internal operations, shared by the library's
// files and by the tests and fuzz target that look inside a session.
#pragma once

#include "lan/lan.h"
#include "lan/lan_udp.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr uint8_t lan_protocol_version = 2;
constexpr size_t lan_header_size = 15;
constexpr size_t lan_max_datagram = 1400;

// Timing in ticks (the heard window and the silence limit in lan.h).
constexpr uint32_t lan_beacon_period = 30;
constexpr uint32_t lan_list_period = 30;
constexpr uint32_t lan_sweep_period = 60;
constexpr uint32_t lan_seek_period = 60;
constexpr uint32_t lan_join_period = 10;
constexpr uint32_t lan_answer_limit = 301;
constexpr uint32_t lan_seek_window = 60;
constexpr int32_t lan_seek_answers = 16;

// Datagrams taken from one socket in one tick at the most: a flood cannot hold the caller up.
constexpr int lan_drain_limit = 256;

// Frames mode.
constexpr uint32_t lan_frame_ring = 64;            // entries of each frame ring
constexpr int lan_max_input_bytes = 4;             // per player and frame
constexpr uint32_t lan_frames_per_datagram = 16;   // at most, in an input or frames datagram
// The host takes inputs for this many frames from M on, and resends at most this many below M.
constexpr uint32_t lan_open_frames = 32;
constexpr uint8_t lan_no_member = 255;             // waiting member index: none

using lan_kind = uint8_t;
enum : lan_kind {
    lan_beacon = 1,
    lan_join_kind = 2,
    lan_list = 3,
    lan_leave_kind = 4,
    lan_refusal = 5,
    lan_start_kind = 6,
    lan_input = 7,
    lan_frames = 8,
    lan_block_kind = 9,
    lan_seek = 10,
};

enum : uint8_t { lan_reason_full = 1, lan_reason_playing = 2 };

// The socket a datagram came in on.
enum lan_socket_kind : uint8_t { lan_main_socket, lan_search_socket, lan_beacon_socket };

struct lan_header {
    uint8_t magic[4];
    uint8_t protocol_version;
    uint8_t app_version;
    lan_kind kind;
    uint32_t sender_id;
    uint32_t room_id;
};

// What the library keeps of every other machine, in the room and in a game alike.
struct lan_peer {
    uint32_t id;
    char name[12];
    int32_t players;
    int32_t first_slot;
    lan_address address;
    uint32_t heard_tick;     // tick of the last datagram accepted from it
    uint8_t gone;
    uint8_t status;
};

struct room_member : lan_peer {
    uint8_t silent;   // from the host's list
    // Frames mode, kept by the host.
    uint32_t acknowledged;   // frames it has merged, from its input datagrams
    uint8_t game_number;     // of its last input datagram
    uint8_t hash_pending;
    uint32_t hash_frame;
    uint64_t hash;
};

// One frame of inputs: slot s's first input bytes bytes (the rest stay 0), and which slots came.
struct frame_entry {
    uint32_t frame;
    uint8_t valid;
    uint8_t complete;
    uint8_t slot_bits;   // bit s: the inputs of slot s arrived
    std::array<std::array<uint8_t, lan_max_input_bytes>, lan_player_slots> inputs;
};
using frame_ring = std::array<frame_entry, lan_frame_ring>;

struct game_member : lan_peer {
    int32_t address_known;   // 1 once a block from it has been accepted
    uint8_t game_number;     // of its last accepted block
    uint64_t block_length;
    std::array<uint8_t, lan_max_block> block;
};

struct lan_session {
    lan_settings settings;
    lan_socket main_socket;
    lan_socket search_socket;
    lan_socket beacon_socket;
    uint8_t hold_sweep;
    uint32_t own_id;
    uint32_t loss_state;
    char name[12];
    int32_t players;
    lan_role role;
    uint32_t tick;
    const char *problem;
    uint32_t room_id;
    std::array<room_member, lan_max_members> members;
    int32_t member_count;
    uint16_t list_version;
    uint8_t list_changed;
    lan_address host_address;
    uint32_t join_tick;
    uint32_t search_start_tick;
    uint32_t seek_window_start;
    int32_t seek_answers;
    std::array<lan_room, lan_max_rooms> rooms;
    std::array<uint32_t, lan_max_rooms> room_heard_tick;
    int32_t room_count;
    uint8_t game_number;
    std::array<uint8_t, lan_max_payload> payload;
    size_t payload_length;
    uint8_t game_started;
    int32_t first_slot;
    // Frames mode: H <= M <= L, L <= H + input window.
    uint32_t frames_handed;   // H: frames the game has read
    uint32_t inputs_given;    // L: frames of local inputs given
    uint32_t frames_merged;   // M: frames complete in the merged ring
    frame_ring local_frames;  // this machine's players' inputs, player p in slot p
    frame_ring merged_frames;
    std::array<uint64_t, lan_frame_ring> hashes;   // the host's own hash of a frame, by frame mod 64
    std::array<uint32_t, lan_frame_ring> hash_frames;
    std::array<uint8_t, lan_frame_ring> hash_valid;
    uint32_t own_hash_frame;  // a member's latest hash, sent with every input datagram
    uint64_t own_hash;
    uint8_t own_hash_pending;
    uint8_t out_of_step;
    uint8_t waiting_member;   // index of the member holding the game up; 255 = none
    uint8_t own_status;
    std::array<game_member, lan_max_members> game_members;
    int32_t game_member_count;
};

// Datagram writer: a byte beyond the 1,400th is counted but not stored, and such a datagram
// is never sent.
struct lan_writer {
    std::array<uint8_t, lan_max_datagram> data;
    size_t length;
};

void lan_put8(lan_writer *w, uint32_t v);
void lan_put16(lan_writer *w, uint32_t v);
void lan_put32(lan_writer *w, uint32_t v);
void lan_put64(lan_writer *w, uint64_t v);
void lan_put_bytes(lan_writer *w, const void *data, size_t length);
void lan_put_name(lan_writer *w, const char *name);
void lan_put_header(lan_writer *w, const lan_session *s, lan_kind kind);

// Datagram reader: a read past the end gives 0 and marks the datagram short.
struct lan_reader {
    const uint8_t *data;
    size_t length;
    size_t at;
    bool short_read;
};

uint8_t lan_get8(lan_reader *r);
uint16_t lan_get16(lan_reader *r);
uint32_t lan_get32(lan_reader *r);
uint64_t lan_get64(lan_reader *r);
// Copies length bytes (zeros past the end, marking the datagram short).
void lan_get_bytes(lan_reader *r, void *out, size_t length);
// Reads a 10-byte name field and cleans it.
void lan_get_name(lan_reader *r, char out[12]);

// Sends a datagram from one of the session's sockets through the loss simulation. Not sent
// when it is longer than 1,400 bytes or the destination is neither local nor the broadcast
// (an unknown address, 0, is not local).
void lan_send(lan_session *s, lan_socket socket, lan_address to, const lan_writer *w);
// One draw of the loss simulation: true when the send is to be dropped.
bool lan_loss_drops(lan_session *s);

// Hands one received datagram to its receiver after the acceptance checks.
void take_datagram(lan_session *s, lan_socket_kind socket, lan_address source,
                   const uint8_t *data, size_t length);

// Session helpers shared by the rooms and blocks files.
inline bool lan_same_address(lan_address a, lan_address b)
{
    return lan_address_ipv4(a) == lan_address_ipv4(b) && lan_address_port(a) == lan_address_port(b);
}
// A game member's address is trusted once a block from it was accepted; before that, the
// address the host's list gave for it (when there is one) is the only one it may come from.
inline bool lan_from_game_member(const game_member *g, lan_address source)
{
    if (g->address_known)
        return lan_same_address(g->address, source);
    return lan_address_ipv4(g->address) == 0 || lan_same_address(g->address, source);
}
// Not heard for the silence limit or more: a room, member or host to drop.
inline bool lan_silent(const lan_session *s, uint32_t heard_tick) { return s->tick - heard_tick >= lan_silence_limit; }
bool lan_is_hosting(const lan_session *s);
bool lan_in_room_or_game(const lan_session *s);
bool lan_frames_game(const lan_session *s);
bool lan_blocks_game(const lan_session *s);
uint16_t lan_beacon_port_of(const lan_session *s);
void lan_end_room(lan_session *s, const char *problem);
int lan_find_member(const lan_session *s, uint32_t id);
game_member *lan_find_game_member(lan_session *s, uint32_t id);
void lan_recount_slots(lan_session *s);
// A member list (in a list or a start) is taken only when it names the sending host first
// and no machine twice: otherwise a receiver could be made to believe it hosts, or appear twice.
bool lan_list_fits(uint32_t sender, const uint32_t *ids, int count);
void lan_remove_member(lan_session *s, int index);

// Rooms.
void send_beacon(lan_session *s, lan_address to);
void send_beacons(lan_session *s);
void sweep_beacon(lan_session *s);
void send_seek(lan_session *s);
void send_join(lan_session *s);
void send_list(lan_session *s);
void send_leave(lan_session *s, lan_address to);
void heard_beacon(lan_session *s, const lan_header *h, lan_reader *r, lan_address source);
void answer_seek(lan_session *s, lan_address source);
void heard_join(lan_session *s, const lan_header *h, lan_reader *r, lan_address source);
void heard_list(lan_session *s, const lan_header *h, lan_reader *r);
void heard_leave(lan_session *s, int index);
bool take_over(lan_session *s);
void lan_room_tick(lan_session *s);

// Blocks-mode games.
void start_link(lan_session *s, const uint32_t *ids, const int32_t *players, int count);
void send_start(lan_session *s, lan_address to);
void send_block(lan_session *s, lan_address to, const uint8_t *data, size_t length);
void heard_start(lan_session *s, const lan_header *h, lan_reader *r);
void heard_block(lan_session *s, const lan_header *h, lan_reader *r, lan_address source);
void lan_blocks_host_tick(lan_session *s);
void lan_blocks_member_tick(lan_session *s);

// Frames-mode games.
void start_game(lan_session *s);
// A member's start: the start's list (ids and players) becomes its member list, then start_game.
void start_game_from(lan_session *s, const uint32_t *ids, const int32_t *players, int count);
void send_input(lan_session *s);
void heard_input(lan_session *s, int index, lan_reader *r);
void take_slots(lan_session *s, int index, uint32_t frame, const uint8_t *inputs);
void put_frames_together(lan_session *s);
void send_frames(lan_session *s, int index);
void heard_frames(lan_session *s, lan_reader *r);
bool lan_frames_waiting(const lan_session *s, char *name);
void lan_frames_host_tick(lan_session *s);
