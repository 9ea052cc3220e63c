// The LAN library: rooms of up to four machines on a local network over UDP/IPv4.
//
// One machine hosts a room and beacons; others search, join and get the host's member list.
// The host then starts a game. In blocks mode every game member sends its latest data block
// straight to every other one. In frames mode every machine hands over its players' inputs of
// each frame, the host merges them into numbered frames of four player slots, and every
// machine reads the same frames in the same order. The library knows nothing of the game,
// runs on the caller's thread only and never blocks: the caller makes one lan_update a frame
// (one tick) and reads results with the queries in between. Every operation accepts a null
// session and then does nothing; failures are reported as static texts polled with lan_problem.
#pragma once

#include <cstddef>
#include <cstdint>

// IPv4 address in the low 32 bits, UDP port in bits 32-47, both in host byte order.
// An address whose low 32 bits are 0 is unknown and nothing is sent to it.
using lan_address = uint64_t;

constexpr lan_address lan_make_address(uint32_t ipv4, uint16_t port)
{
    return static_cast<lan_address>(ipv4) | static_cast<lan_address>(port) << 32;
}
constexpr uint32_t lan_address_ipv4(lan_address a) { return static_cast<uint32_t>(a); }
constexpr uint16_t lan_address_port(lan_address a) { return static_cast<uint16_t>(a >> 32); }

struct lan_settings {
    uint8_t magic[4];       // first four bytes of every datagram
    uint8_t app_version;    // written into every header; other versions are ignored
    uint16_t room_port;     // searchers listen here for beacons
    int32_t input_bytes;    // frames mode: bytes per player and frame, 1-4
    int32_t input_window;   // frames mode: frames of input delay, 1-8
    int32_t loss_percent;   // > 0: each send is dropped with a probability of about n %
    int32_t mode;           // lan_frames_mode or lan_blocks_mode
    uint16_t beacon_port;   // a host listens here for seeks; 0 means room port + 1
};

enum : int32_t { lan_frames_mode = 0, lan_blocks_mode = 1 };

using lan_role = int32_t;
enum : lan_role { lan_idle = 0, lan_searching = 1, lan_joining = 2, lan_in_room = 3, lan_in_game = 4 };

constexpr int lan_max_members = 4;
constexpr int lan_max_rooms = 8;
constexpr int lan_name_length = 10;       // characters of a cleaned name
constexpr size_t lan_max_block = 1024;    // bytes of a blocks-mode block
constexpr size_t lan_max_payload = 256;   // bytes of a start payload
constexpr int lan_player_slots = 4;       // player slots of a frames-mode frame
// A member is heard while something came from it within this many ticks, and given up (gone)
// once nothing has come for the silence limit.
constexpr uint32_t lan_heard_window = 20;
constexpr uint32_t lan_silence_limit = 181;

// A room heard while searching (written by lan_rooms, read by lan_join).
struct lan_room {
    uint32_t room_id;
    char name[12];          // NUL-terminated, at most 10 characters
    int32_t members;
    int32_t players;        // sum of the members' players
    uint8_t playing;        // a frames-mode game is running
    lan_address address;
};

// A room member or game member as the queries copy it out. Bytes not set are 0.
struct lan_member {
    uint32_t id;
    char name[12];
    int32_t players;
    int32_t first_slot;
    uint8_t heard;
    uint8_t gone;
    uint8_t this_machine;
    uint8_t status;
};

struct lan_session;

// The static problem texts.
extern const char lan_no_network[];
extern const char lan_no_answer[];
extern const char lan_room_full[];
extern const char lan_room_playing[];
extern const char lan_host_gone[];
extern const char lan_left_out[];
extern const char lan_out_of_step[];

lan_session *lan_open(const lan_settings *settings, const char *name, int players);
void lan_close(lan_session *s);
void lan_update(lan_session *s);
lan_role lan_role_of(const lan_session *s);
const char *lan_problem(lan_session *s);

bool lan_host(lan_session *s);
void lan_search(lan_session *s);
int lan_rooms(const lan_session *s, lan_room rooms[lan_max_rooms]);
lan_room *lan_room_at(lan_room *room, lan_address address);
bool lan_join(lan_session *s, const lan_room *room);
int lan_members(const lan_session *s, lan_member members[lan_max_members]);
bool lan_hosting(const lan_session *s);
void lan_set_status(lan_session *s, uint8_t status);
uint16_t lan_port(const lan_session *s);
void lan_hold_sweep(lan_session *s, bool hold);
void lan_leave(lan_session *s);

bool lan_start(lan_session *s, const void *payload, size_t length);
bool lan_game_started(lan_session *s, void *payload, size_t *length, int *first_slot);
int lan_game_members(const lan_session *s, lan_member members[lan_max_members]);
void lan_publish(lan_session *s, const void *data, size_t length);
size_t lan_block(const lan_session *s, int index, void *buffer);
// In game: true, and the name (10 characters and NUL) when a buffer is given, while a member
// holds the game up.
bool lan_waiting(const lan_session *s, char *name);

// Frames mode. Inputs are this machine's players in order, input bytes each; ignored unless in
// game and at most input window frames ahead of the frames read.
void lan_give_inputs(lan_session *s, const void *inputs);
// Copies the next merged frame (4 slots of input bytes, slot 0 first) and moves on; false
// while it has not come yet (try again next frame).
bool lan_next_frame(lan_session *s, void *out);
// The game's state hash after a frame: machines that report different hashes for one frame
// get "OUT OF STEP", once; the game goes on.
void lan_frame_hash(lan_session *s, uint32_t frame, uint64_t hash);
// Frames read so far.
uint32_t lan_frame_number(const lan_session *s);

// Cleans a name: up to the first NUL, at most 10 characters; a-z upper-cased; A-Z, 0-9,
// "-" and "." kept; anything else a space. out gets the result and a NUL.
void clean_name(char out[12], const char *in, size_t size);
