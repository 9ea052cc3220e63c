// Runs one LAN session from the command line, for tests across processes and machines:
// hosts or joins a room, publishes a counter block every tick of a game, and prints what it
// hears, one line per event. A test program, not part of the product.
//
//   lan_session_tool host|join [--name N] [--players P] [--ticks T] [--tick-ms M]
//                    [--start-with K] [--room-port P] [--beacon-port P] [--loss N]
//                    [--join-at A.B.C.D:PORT]
//
// Lines: "id X", "room X at A:P", "members N", "started SLOT", "heard X", "all N at T",
// "host X at T last-block L", "hosting at T last-block L", "gone X at T last-block L", "problem TEXT at T",
// "end". Ids are hexadecimal, ticks decimal.
#include "lan/lan.h"

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {
// What this process has seen of one other machine. The two flags are set once and not cleared, so
// "heard" and "gone" are printed once per id.
struct peer_view {
    uint32_t counter = 0;
    uint32_t changed_at = 0;   // tick its counter last moved on
    bool heard = false;
    bool gone = false;
};

void sleep_ms(int ms)
{
    // nanosleep wants the nanosecond part below one second, hence the split: 1500 ms becomes 1 s
    // and 500000000 ns.
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// Takes A.B.C.D:PORT and leaves *out untouched when it returns false.
bool parse_address(const char *text, lan_address *out)
{
    char host[64];
    const char *colon = strrchr(text, ':');
    // At most 63 characters may stand before the colon, which leaves host[63] for the closing
    // zero.
    if (!colon || colon - text >= static_cast<long>(sizeof host))
        return false;
    memcpy(host, text, static_cast<size_t>(colon - text));
    host[colon - text] = 0;
    in_addr a{};
    if (inet_pton(AF_INET, host, &a) != 1)
        return false;
    *out = lan_make_address(ntohl(a.s_addr), static_cast<uint16_t>(atoi(colon + 1)));
    return true;
}

int usage()
{
    fprintf(stderr, "usage: lan_session_tool host|join [--name N] [--players P] [--ticks T] [--tick-ms M]\n"
                    "       [--start-with K] [--room-port P] [--beacon-port P] [--loss N] [--join-at A:P]\n");
    // Exit code 2 means bad arguments; a session that cannot open ends with 1.
    return 2;
}
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return usage();
    const bool hosting = strcmp(argv[1], "host") == 0;
    if (!hosting && strcmp(argv[1], "join") != 0)
        return usage();
    lan_settings settings{};
    // Four bytes without a closing zero. The magic, version, room port and mode are the same
    // values console_settings() uses in the tests.
    memcpy(settings.magic, "TAMZ", 4);
    settings.app_version = 2;
    settings.room_port = 27720;
    settings.mode = lan_blocks_mode;
    std::string name = hosting ? "HOST" : "JOIN";
    int players = 1, tick_ms = 16, start_with = 0;
    long ticks = 0;
    lan_address join_at = 0;
    for (int i = 2; i < argc; ++i) {
        const std::string o = argv[i];
        // Options come in pairs, so a last option without a value ends in the usage text, whatever
        // its name.
        if (i + 1 >= argc)
            return usage();
        const char *v = argv[++i];
        if (o == "--name") name = v;
        else if (o == "--players") players = atoi(v);
        else if (o == "--ticks") ticks = atol(v);
        else if (o == "--tick-ms") tick_ms = atoi(v);
        else if (o == "--start-with") start_with = atoi(v);
        else if (o == "--room-port") settings.room_port = static_cast<uint16_t>(atoi(v));
        else if (o == "--beacon-port") settings.beacon_port = static_cast<uint16_t>(atoi(v));
        else if (o == "--loss") settings.loss_percent = atoi(v);
        else if (o == "--join-at") {
            if (!parse_address(v, &join_at))
                return usage();
        } else
            return usage();
    }
    // Into a pipe, stdout would be fully buffered. Line buffering lets a reading process see each
    // event at once, and keeps the lines printed so far if this one is killed.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    lan_session *s = lan_open(&settings, name.c_str(), players);
    if (!s) {
        printf("problem cannot open\n");
        return 1;
    }
    lan_member members[lan_max_members];
    if (hosting) {
        lan_host(s);
        lan_members(s, members);
        // A host knows its id before the first tick. The loop below therefore prints an id only
        // for a joiner.
        printf("id %08x\n", members[0].id);
    } else if (join_at) {
        lan_room room;
        lan_join(s, lan_room_at(&room, join_at));
    } else {
        lan_search(s);
    }

    // Keyed by id, so a peer's record is found again whatever index it has in this tick's list.
    std::map<uint32_t, peer_view> peers;
    uint32_t host_id = 0, own_id = 0;
    // No real count is -1, so the first count seen in a room is printed.
    int member_count = -1;
    bool was_hosting = hosting, all_heard = false;
    // With --ticks 0 the loop has no end of its own. Counting from 1 leaves 0 free to mean "no
    // block yet" in the counters and in last-block.
    for (uint32_t t = 1; ticks == 0 || t <= static_cast<uint32_t>(ticks); ++t) {
        lan_update(s);
        if (const char *p = lan_problem(s))
            printf("problem %s at %u\n", p, t);
        const lan_role role = lan_role_of(s);
        if (role == lan_searching) {
            lan_room rooms[lan_max_rooms];
            if (lan_rooms(s, rooms) > 0) {
                const lan_address a = rooms[0].address;
                printf("room %08x at %u.%u.%u.%u:%u\n", rooms[0].room_id, lan_address_ipv4(a) >> 24,
                       (lan_address_ipv4(a) >> 16) & 255, (lan_address_ipv4(a) >> 8) & 255,
                       lan_address_ipv4(a) & 255, lan_address_port(a));
                // The first room listed is joined without a choice. role was read before this, so
                // the rest of the pass still treats the session as searching.
                lan_join(s, &rooms[0]);
            }
        }
        const int n = lan_members(s, members);
        if (n != member_count && (role == lan_in_room || role == lan_in_game)) {
            member_count = n;
            printf("members %d\n", n);
        }
        for (int i = 0; i < n; ++i)
            if (members[i].this_machine && !own_id) {
                own_id = members[i].id;
                if (!hosting)
                    printf("id %08x\n", own_id);
            }
        // Kept before host_id changes, because both the "host" and the "hosting" line report when
        // the former host's counter last moved.
        const uint32_t old_host = host_id;
        if (n > 0 && members[0].id != host_id) {
            // The first host is recorded silently; only a change is printed. If the old host's
            // counter last moved at tick 200 and the new one shows at 240, the line ends "at 240
            // last-block 200".
            if (host_id)
                printf("host %08x at %u last-block %u\n", members[0].id, t, peers[old_host].changed_at);
            host_id = members[0].id;
        }
        const bool now_hosting = lan_hosting(s);
        if (now_hosting && !was_hosting)
            printf("hosting at %u last-block %u\n", t, peers[old_host].changed_at);
        was_hosting = now_hosting;
        if (hosting && role == lan_in_room && start_with > 0 && n >= start_with) {
            // Clearing start_with afterwards makes this a single start, even if the role is still
            // lan_in_room on the next tick.
            lan_start(s, "go", 2);
            start_with = 0;
        }
        int slot = 0;
        if (lan_game_started(s, nullptr, nullptr, &slot))
            printf("started %d\n", slot);
        if (role != lan_in_game) {
            // This path skips the sleep at the end of the loop and would spin without its own.
            sleep_ms(tick_ms);
            continue;
        }
        // Low byte first: at tick 300 the block starts 44, 1, 0, 0. The sender's id follows in the
        // same order.
        const uint8_t block[8] = {static_cast<uint8_t>(t), static_cast<uint8_t>(t >> 8),
                                  static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 24),
                                  static_cast<uint8_t>(own_id), static_cast<uint8_t>(own_id >> 8),
                                  static_cast<uint8_t>(own_id >> 16), static_cast<uint8_t>(own_id >> 24)};
        lan_publish(s, block, sizeof block);
        // This refills members with the game's list, whose indexes are the ones lan_block() is
        // given below.
        const int g = lan_game_members(s, members);
        int heard = 0;
        for (int i = 0; i < g; ++i) {
            if (members[i].this_machine)
                continue;
            peer_view &p = peers[members[i].id];
            uint8_t b[lan_max_block];
            if (lan_block(s, i, b) >= 8) {
                // The top byte is widened before the shift, as 128 or more shifted by 24 would not
                // fit an int.
                const uint32_t c = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
                // The counter is the sender's own tick, which need not match ours, so only a
                // change counts and changed_at is kept in local ticks.
                if (c != p.counter) {
                    p.counter = c;
                    p.changed_at = t;
                }
                if (!p.heard)
                    printf("heard %08x\n", members[i].id);
                p.heard = true;
            }
            heard += p.heard;
            if (members[i].gone && !p.gone) {
                p.gone = true;
                printf("gone %08x at %u last-block %u\n", members[i].id, t, p.changed_at);
            }
        }
        // This machine is not counted, so four members need three heard. g > 1 keeps a lone
        // machine from reporting "all 0".
        if (!all_heard && g > 1 && heard == g - 1) {
            all_heard = true;
            printf("all %d at %u\n", heard, t);
        }
        sleep_ms(tick_ms);
    }
    printf("end\n");
    lan_close(s);
    return 0;
}
