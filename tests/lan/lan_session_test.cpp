// Sessions: opening, the null session, name cleaning, ids, simulated loss, problem texts.
#include "lan_fixture.h"

#include <cstring>
#include <string>

namespace {
// The test needs no network, so it uses no fixture. Output arguments start with marker values (77,
// "unchanged", 0x5A) and are compared afterwards, which shows that a call refused for its null
// session also leaves the caller's variables alone.
TEST(lan_session, a_null_session_does_nothing)
{
    lan_room rooms[lan_max_rooms];
    lan_member members[lan_max_members];
    uint8_t buffer[lan_max_block];
    char name[12] = "unchanged";
    size_t length = 77;
    int slot = 77;
    EXPECT_EQ(lan_role_of(nullptr), lan_idle);
    EXPECT_STREQ(lan_problem(nullptr), "NO NETWORK");
    EXPECT_STREQ(lan_problem(nullptr), "NO NETWORK");  // stays: nothing to clear
    lan_update(nullptr);
    EXPECT_FALSE(lan_host(nullptr));
    lan_search(nullptr);
    EXPECT_EQ(lan_rooms(nullptr, rooms), 0);
    // The room has a usable address and port, so the null session is the only reason left for the
    // refusal.
    EXPECT_FALSE(lan_join(nullptr, lan_room_at(&rooms[0], lan_make_address(lan_loopback, 5))));
    EXPECT_EQ(lan_members(nullptr, members), 0);
    EXPECT_FALSE(lan_hosting(nullptr));
    lan_set_status(nullptr, 3);
    EXPECT_EQ(lan_port(nullptr), 0);
    lan_hold_sweep(nullptr, true);
    EXPECT_FALSE(lan_start(nullptr, "x", 1));
    EXPECT_FALSE(lan_game_started(nullptr, buffer, &length, &slot));
    EXPECT_EQ(length, 77u);
    EXPECT_EQ(slot, 77);
    EXPECT_EQ(lan_game_members(nullptr, members), 0);
    lan_publish(nullptr, buffer, 4);
    EXPECT_EQ(lan_block(nullptr, 0, buffer), 0u);
    EXPECT_FALSE(lan_waiting(nullptr, name));
    EXPECT_STREQ(name, "unchanged");
    lan_give_inputs(nullptr, buffer);
    buffer[0] = 0x5A;
    EXPECT_FALSE(lan_next_frame(nullptr, buffer));
    EXPECT_EQ(buffer[0], 0x5A);
    lan_frame_hash(nullptr, 1, 2);
    EXPECT_EQ(lan_frame_number(nullptr), 0u);
    lan_leave(nullptr);
    lan_close(nullptr);
    take_datagram(nullptr, lan_main_socket, 0, buffer, 20);
}

// One row of settings for lan_open and whether it should give a session. Fields not named here
// keep their values from console_settings.
struct open_case {
    const char *what;
    int players, mode, input_bytes, input_window;
    bool opens;
};
// The rows sit on both sides of each limit: 1 to 4 players, 1 to 4 input bytes, a window of 1 to
// 8. The 99 and -5 row shows that the two input sizes are checked in frames mode only.
constexpr open_case open_cases[] = {
    {"no players", 0, lan_blocks_mode, 0, 0, false},
    {"five players", 5, lan_blocks_mode, 0, 0, false},
    {"one player", 1, lan_blocks_mode, 0, 0, true},
    {"four players", 4, lan_blocks_mode, 0, 0, true},
    {"mode 2", 1, 2, 0, 0, false},
    {"mode -1", 1, -1, 0, 0, false},
    {"blocks mode takes any input sizes", 2, lan_blocks_mode, 99, -5, true},
    {"frames mode, no input bytes", 1, lan_frames_mode, 0, 3, false},
    {"frames mode, 5 input bytes", 1, lan_frames_mode, 5, 3, false},
    {"frames mode, no window", 1, lan_frames_mode, 2, 0, false},
    {"frames mode, window 9", 1, lan_frames_mode, 2, 9, false},
    {"frames mode, smallest", 1, lan_frames_mode, 1, 1, true},
    {"frames mode, largest", 1, lan_frames_mode, 4, 8, true},
};

TEST_F(lan_net, open_checks_players_mode_and_frame_sizes)
{
    wire.add_machine(ip(192, 168, 1, 2));
    EXPECT_EQ(lan_open(nullptr, "X", 1), nullptr);
    for (const open_case &c : open_cases) {
        SCOPED_TRACE(c.what);
        lan_settings settings = console_settings();
        settings.mode = c.mode;
        settings.input_bytes = c.input_bytes;
        settings.input_window = c.input_window;
        lan_session *s = lan_open(&settings, "X", c.players);
        EXPECT_EQ(s != nullptr, c.opens);
        if (s) {
            EXPECT_EQ(lan_role_of(s), lan_idle);
            EXPECT_NE(s->own_id, 0u);
            EXPECT_EQ(s->players, c.players);
        }
        // Also runs for the refused rows, where s is null; lan_close accepts that.
        lan_close(s);
    }
}

TEST_F(lan_net, open_fails_without_a_main_socket)
{
    wire.add_machine(ip(192, 168, 1, 2));
    // Other tests open a session with these same settings and one player, so the failing socket
    // alone explains the null result.
    wire.fail_opens = true;
    const lan_settings settings = console_settings();
    EXPECT_EQ(lan_open(&settings, "X", 1), nullptr);
}

TEST(lan_session, names_are_cleaned)
{
    struct name_case {
        const char *in, *out;
    };
    const name_case cases[] = {
        {"abc!defghijklm", "ABC DEFGHI"},   // 14 characters: the first 10, upper-cased
        {"Player-1.x", "PLAYER-1.X"},
        {"a_b c\tD", "A B C D"},
        {"", ""},
        {"\xC3\xA9t\xC3\xA9", "  T  "},     // bytes outside ASCII are spaces
        {"zz\0hidden", "ZZ"},
    };
    for (const name_case &c : cases) {
        SCOPED_TRACE(c.in);
        char out[12];
        // Filled with a letter first, so the loop below can tell zeros written by clean_name from
        // bytes it never touched. For "ABC DEFGHI" that loop checks bytes 10 and 11.
        std::memset(out, 'q', sizeof out);
        // 64 is more than any of these literals holds, so the terminator ends the reading here.
        // The "zz\0hidden" row depends on that.
        clean_name(out, c.in, 64);
        EXPECT_STREQ(out, c.out);
        for (size_t i = strlen(c.out); i < sizeof out; ++i)
            EXPECT_EQ(out[i], 0);
    }
    char out[12];
    clean_name(out, nullptr, 10);
    EXPECT_STREQ(out, "");
    clean_name(out, "abcdef", 3);  // a field of 3 bytes with no terminator
    EXPECT_STREQ(out, "ABC");
}

TEST_F(lan_net, open_cleans_the_name_and_takes_none_as_empty)
{
    const int a = add("abc!defghijklm");
    const int b = add(nullptr);
    EXPECT_STREQ(at(a)->name, "ABC DEFGHI");
    EXPECT_STREQ(at(b)->name, "");
}

// The fake here gives every socket the same port, as two programs started in the same second
// on a fixed port would see; the session counter still makes the ids differ.
TEST(lan_session, sessions_opened_together_get_different_ids)
{
    lan_sockets.open = [](uint16_t, bool) -> lan_socket { return 5; };
    lan_sockets.port = [](lan_socket) -> uint16_t { return 4000; };
    lan_sockets.close = [](lan_socket) {};
    const lan_settings settings = console_settings();
    lan_session *a = lan_open(&settings, "A", 1);
    lan_session *b = lan_open(&settings, "B", 1);
    lan_session *c = lan_open(&settings, "C", 1);
    ASSERT_TRUE(a && b && c);
    // All three pairs are compared, since a differing from b and b from c would still let a equal
    // c.
    EXPECT_NE(a->own_id, b->own_id);
    EXPECT_NE(b->own_id, c->own_id);
    EXPECT_NE(a->own_id, c->own_id);
    EXPECT_EQ(a->loss_state, a->own_id);  // the loss generator starts from the id
    lan_close(a);
    lan_close(b);
    lan_close(c);
    // The socket table is shared by the whole program, so later tests need the platform's
    // functions back. This comes after the closes, so that the made-up handle 5 goes to the fake
    // close.
    lan_sockets = lan_platform_sockets;
}

// Pins the generator and the comparison: a datagram is dropped when its draw is below
// loss_percent. State 1 draws 38, which is kept at 38 percent and dropped at 39.
TEST(lan_session, loss_draws_follow_the_generator)
{
    lan_session s{};
    s.settings.loss_percent = 38;
    s.loss_state = 1;
    // 1 * 1103515245 + 12345 = 0x41C67EA6; 0x41C6 = 16838; 16838 mod 100 = 38: kept at 38 %
    EXPECT_FALSE(lan_loss_drops(&s));
    EXPECT_EQ(s.loss_state, 0x41C67EA6u);
    s.settings.loss_percent = 39;
    // The first call moved the state on, so it is set back to repeat the same draw.
    s.loss_state = 1;
    EXPECT_TRUE(lan_loss_drops(&s));
    s.settings.loss_percent = 0;
    EXPECT_FALSE(lan_loss_drops(&s));
    EXPECT_EQ(s.loss_state, 0x41C67EA6u);  // no loss: no draw
    s.settings.loss_percent = -3;
    EXPECT_FALSE(lan_loss_drops(&s));
    EXPECT_EQ(s.loss_state, 0x41C67EA6u);
}

TEST_F(lan_net, loss_100_sends_nothing_and_loss_0_never_draws)
{
    lan_settings lossy = console_settings();
    lossy.loss_percent = 100;
    const int a = add("LOSSY", 1, lossy);
    const int b = add("CLEAN");
    lan_host(at(a));
    lan_host(at(b));
    // Read after lan_host, whose beacon has already been sent by then.
    const uint32_t clean_state = at(b)->loss_state;
    tick(200);
    EXPECT_EQ(wire.count_sent(0, 0, machines[a].on_wire), 0u);
    // Beacons at ticks 0, 30 and so on up to 180 make 7, each sent to two addresses: 14 sends.
    EXPECT_GT(wire.count_sent(lan_beacon, 0, machines[b].on_wire), 10u);
    EXPECT_EQ(at(b)->loss_state, clean_state);
    // The state has moved, so the lossy host did try to send and the draws dropped it.
    EXPECT_NE(at(a)->loss_state, at(a)->own_id);
}

TEST_F(lan_net, each_send_draws_once)
{
    lan_settings lossy = console_settings();
    lossy.loss_percent = 50;
    const int a = add("LOSSY", 1, lossy);
    // The state starts at the id and takes one generator step per send, whether or not that send
    // is dropped. Unsigned 32-bit arithmetic wraps here just as it does in the session.
    uint32_t expected = at(a)->own_id;
    lan_host(at(a));  // one beacon, two sends
    for (int i = 0; i < 2; ++i)
        expected = expected * 1103515245u + 12345u;
    EXPECT_EQ(at(a)->loss_state, expected);
}

TEST_F(lan_net, a_problem_is_read_once_and_a_later_one_replaces_it)
{
    const int a = add("A");
    EXPECT_EQ(lan_problem(at(a)), nullptr);
    lan_room room;
    lan_join(at(a), lan_room_at(&room, lan_make_address(ip(192, 168, 1, 99), 27720)));
    tick(301);
    EXPECT_EQ(lan_role_of(at(a)), lan_idle);
    // replaced before being read
    at(a)->problem = lan_room_full;
    lan_end_room(at(a), lan_host_gone);
    const char *p = lan_problem(at(a));
    // Compares pointers: the caller gets the constant text itself, so there is nothing to free.
    EXPECT_EQ(p, lan_host_gone);
    EXPECT_STREQ(p, "HOST GONE");
    EXPECT_EQ(lan_problem(at(a)), nullptr);
}

TEST_F(lan_net, join_needs_an_address_and_a_port)
{
    const int a = add("A");
    lan_room room;
    EXPECT_FALSE(lan_join(at(a), nullptr));
    EXPECT_FALSE(lan_join(at(a), lan_room_at(&room, lan_make_address(0, 27720))));
    EXPECT_FALSE(lan_join(at(a), lan_room_at(&room, lan_make_address(ip(10, 0, 0, 1), 0))));
    EXPECT_EQ(lan_role_of(at(a)), lan_idle);
    EXPECT_TRUE(lan_join(at(a), lan_room_at(&room, lan_make_address(ip(10, 0, 0, 1), 1))));
    EXPECT_EQ(lan_role_of(at(a)), lan_joining);
    EXPECT_EQ(lan_room_at(nullptr, 5), nullptr);
    // Dirties the room first, to show that lan_room_at clears the other fields and does not just
    // set the address.
    room.name[0] = 'x';
    room.room_id = 9;
    lan_room_at(&room, 7);
    EXPECT_EQ(room.room_id, 0u);
    EXPECT_EQ(room.name[0], 0);
    EXPECT_EQ(room.address, 7u);
}

TEST_F(lan_net, search_without_a_search_socket_is_no_network)
{
    const int a = add("A");
    // Set after add, so the session already has its main socket and only the search socket fails
    // to open.
    wire.fail_opens = true;
    lan_search(at(a));
    EXPECT_EQ(lan_role_of(at(a)), lan_idle);
    EXPECT_STREQ(lan_problem(at(a)), "NO NETWORK");
}

TEST_F(lan_net, port_is_the_main_sockets)
{
    const int a = add("A");
    // Handles on the test wire count up from 1000, so subtracting that gives the index into its
    // sockets.
    EXPECT_EQ(lan_port(at(a)), wire.sockets[at(a)->main_socket - 1000].port);
    EXPECT_NE(lan_port(at(a)), 0);
}
}
