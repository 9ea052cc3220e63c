// Rooms over the virtual wire: hosting, searching, joining, lists, time-outs, leaving,
// refusals and the take-over of a silent host.
#include "lan_fixture.h"

#include <string>

namespace {
TEST_F(lan_net, a_host_alone_beacons_every_30_ticks_and_sends_no_list)
{
    const int h = add("HOST");
    ASSERT_TRUE(lan_host(at(h)));
    EXPECT_TRUE(lan_hosting(at(h)));
    EXPECT_EQ(lan_role_of(at(h)), lan_in_room);
    EXPECT_EQ(at(h)->room_id, at(h)->own_id);
    tick(300);
    std::vector<uint64_t> ticks;
    for (const wire_send &s : wire.sent) {
        EXPECT_NE(s.kind(), lan_list);
        if (s.kind() == lan_beacon)
            ticks.push_back(s.tick);
    }
    // the beacon of lan_host, then one every 30 ticks; each goes to broadcast and to loopback
    ASSERT_EQ(ticks.size(), 2u * 11);
    for (size_t i = 0; i < ticks.size(); ++i)
        EXPECT_EQ(ticks[i], 30 * (i / 2));
    EXPECT_EQ(wire.sent[0].to, lan_make_address(lan_broadcast, 27720));
    EXPECT_EQ(wire.sent[1].to, lan_make_address(lan_loopback, 27720));
}

TEST_F(lan_net, a_searcher_finds_rooms_by_broadcast_and_joins_one)
{
    const int h = add("HOST", 2);
    const int s = add("SEEKER");
    lan_host(at(h));
    lan_search(at(s));
    EXPECT_EQ(lan_role_of(at(s)), lan_searching);
    lan_room rooms[lan_max_rooms];
    ASSERT_TRUE(tick_until([&] { return lan_rooms(at(s), rooms) == 1; }, 31));
    EXPECT_EQ(rooms[0].room_id, at(h)->own_id);
    EXPECT_STREQ(rooms[0].name, "HOST");
    EXPECT_EQ(rooms[0].members, 1);
    EXPECT_EQ(rooms[0].players, 2);
    EXPECT_EQ(rooms[0].address, address_of(h));
    ASSERT_TRUE(lan_join(at(s), &rooms[0]));
    EXPECT_EQ(lan_rooms(at(s), rooms), 0);  // not searching any more
    EXPECT_EQ(at(s)->search_socket, lan_no_socket);
    ASSERT_TRUE(tick_until([&] { return lan_role_of(at(s)) == lan_in_room; }, 20));
    lan_member m[lan_max_members];
    ASSERT_EQ(lan_members(at(s), m), 2);
    EXPECT_EQ(m[0].id, at(h)->own_id);
    EXPECT_EQ(m[0].players, 2);
    EXPECT_EQ(m[1].first_slot, 2);
    EXPECT_EQ(m[1].this_machine, 1);
    EXPECT_FALSE(lan_hosting(at(s)));
}

TEST_F(lan_net, a_searcher_on_the_hosts_computer_finds_it_through_a_seek)
{
    const int h = add("HOST");
    const int s = add_on(machines[h].on_wire, "SEEKER");
    lan_host(at(h));
    wire.clear_sent();
    lan_search(at(s));  // the seek reaches the host's beacon socket over loopback
    tick(1);
    lan_room rooms[lan_max_rooms];
    ASSERT_EQ(lan_rooms(at(s), rooms), 1);
    EXPECT_EQ(rooms[0].address, lan_make_address(lan_loopback, lan_port(at(h))));
    // seeks go on every 60 ticks from the start of the search
    tick(130);
    std::vector<uint64_t> seeks;
    for (const wire_send &w : wire.sent)
        if (w.kind() == lan_seek)
            seeks.push_back(w.tick);
    EXPECT_EQ(seeks, (std::vector<uint64_t>{0, 60, 120}));
}

TEST_F(lan_net, the_17th_seek_in_60_ticks_is_not_answered)
{
    const int h = add("HOST");
    lan_host(at(h));
    const datagram seek(lan_seek, 0x99, 0);
    auto answers = [&](lan_address from, int n) {
        wire.clear_sent();
        for (int i = 0; i < n; ++i)
            take_datagram(at(h), lan_beacon_socket, from, seek.data(), seek.size());
        return wire.count_sent(lan_beacon);
    };
    tick(5);
    EXPECT_EQ(answers(lan_make_address(lan_loopback, 7000), 17), 16u);
    tick(54);  // tick 59: still the window that began with the session at tick 0
    EXPECT_EQ(answers(lan_make_address(ip(10, 0, 0, 9), 7000), 1), 0u);
    tick(6);   // tick 65: a new window
    EXPECT_EQ(answers(lan_make_address(ip(10, 0, 0, 9), 7000), 1), 1u);
    EXPECT_EQ(wire.sent.back().to, lan_make_address(ip(10, 0, 0, 9), 7000));
    // public sources are never answered, and do not use up the window
    EXPECT_EQ(answers(lan_make_address(ip(8, 8, 8, 8), 7000), 20), 0u);
    EXPECT_EQ(answers(lan_make_address(ip(172, 32, 0, 1), 7000), 1), 0u);
    EXPECT_EQ(answers(lan_make_address(ip(192, 168, 0, 1), 7000), 20), 15u);
}

struct searcher_fixture : lan_net {
    int s = -1;
    void SetUp() override
    {
        s = add("SEEKER");
        lan_search(at(s));
    }
    void beacon(uint32_t room, lan_address from, uint8_t members = 1)
    {
        const datagram d = datagram(lan_beacon, room, room).name("R").u8(members).u8(members).u8(0);
        take_datagram(at(s), lan_search_socket, from, d.data(), d.size());
    }
    int rooms()
    {
        lan_room r[lan_max_rooms];
        return lan_rooms(at(s), r);
    }
};

TEST_F(searcher_fixture, a_room_is_dropped_181_ticks_after_its_last_beacon)
{
    tick(10);
    beacon(0x10, lan_make_address(ip(192, 168, 1, 50), 1));
    tick(100);
    beacon(0x10, lan_make_address(ip(192, 168, 1, 50), 1));  // heard again at tick 110
    tick(180);
    EXPECT_EQ(rooms(), 1);
    tick(1);
    EXPECT_EQ(rooms(), 0);
}

TEST_F(searcher_fixture, a_ninth_room_is_ignored_until_one_is_dropped)
{
    for (uint32_t r = 1; r <= 8; ++r)
        beacon(r, lan_make_address(ip(192, 168, 1, 50), static_cast<uint16_t>(r)));
    EXPECT_EQ(rooms(), 8);
    beacon(9, lan_make_address(ip(192, 168, 1, 50), 9));
    EXPECT_EQ(rooms(), 8);
    lan_room r[lan_max_rooms];
    lan_rooms(at(s), r);
    for (const lan_room &x : r)
        EXPECT_NE(x.room_id, 9u);
    // keep rooms 2-8 alive; room 1 is dropped after 181 ticks and room 9 then fits
    for (int t = 0; t < 19; ++t) {
        tick(10);
        for (uint32_t k = 2; k <= 8; ++k)
            beacon(k, lan_make_address(ip(192, 168, 1, 50), static_cast<uint16_t>(k)));
    }
    ASSERT_EQ(rooms(), 7);
    beacon(9, lan_make_address(ip(192, 168, 1, 50), 9));
    EXPECT_EQ(rooms(), 8);
}

// A known room moves to another address only by its own host's traffic: a beacon with its id
// from somewhere else does not redirect the joiners.
TEST_F(searcher_fixture, a_forged_beacon_does_not_redirect_a_known_room)
{
    const lan_address real = lan_make_address(ip(192, 168, 1, 50), 1000);
    beacon(0x10, real, 1);
    beacon(0x10, lan_make_address(ip(192, 168, 1, 66), 1000), 3);
    lan_room r[lan_max_rooms];
    ASSERT_EQ(lan_rooms(at(s), r), 1);
    EXPECT_EQ(r[0].address, real);
    EXPECT_EQ(r[0].members, 1);
    beacon(0x10, real, 2);
    lan_rooms(at(s), r);
    EXPECT_EQ(r[0].members, 2);
}

TEST_F(lan_net, a_join_with_no_host_gives_no_answer_at_301_ticks)
{
    const int j = add("J");
    lan_room room;
    lan_join(at(j), lan_room_at(&room, lan_make_address(ip(192, 168, 1, 200), 27720)));
    tick(300);
    EXPECT_EQ(lan_role_of(at(j)), lan_joining);
    EXPECT_EQ(lan_problem(at(j)), nullptr);
    std::vector<uint64_t> joins;
    for (const wire_send &w : wire.sent)
        if (w.kind() == lan_join_kind)
            joins.push_back(w.tick);
    ASSERT_EQ(joins.size(), 31u);  // at the join and every 10 ticks up to 300
    EXPECT_EQ(joins.back(), 300u);
    tick(1);
    EXPECT_EQ(lan_role_of(at(j)), lan_idle);
    EXPECT_STREQ(lan_problem(at(j)), "NO ANSWER");
    EXPECT_EQ(at(j)->room_id, 0u);
}

TEST_F(lan_net, a_fifth_machine_is_refused_as_full)
{
    form_room(4);
    const int fifth = add("FIFTH");
    join_direct(fifth, 0);
    tick(2);
    EXPECT_EQ(lan_role_of(at(fifth)), lan_idle);
    EXPECT_STREQ(lan_problem(at(fifth)), "ROOM FULL");
    EXPECT_EQ(at(0)->member_count, 4);
}

TEST_F(lan_net, frames_mode_refuses_a_join_beyond_four_players)
{
    const lan_settings frames = frames_settings();
    for (int i = 0; i < 4; ++i)
        add(("F" + std::to_string(i)).c_str(), 1, frames);
    const int two = add("TWO", 2, frames);
    lan_host(at(0));
    join_direct(1, 0);
    join_direct(2, 0);
    tick(20);
    ASSERT_EQ(at(0)->member_count, 3);
    join_direct(two, 0);
    tick(2);
    EXPECT_STREQ(lan_problem(at(two)), "ROOM FULL");
    join_direct(3, 0);
    tick(20);
    EXPECT_EQ(at(0)->member_count, 4);
}

TEST_F(lan_net, member_lists_follow_joins_and_status)
{
    form_room(3);
    lan_set_status(at(2), 9);
    tick(11);  // the next keep-alive carries the status; the host's next list spreads it
    lan_member m[lan_max_members];
    ASSERT_EQ(lan_members(at(1), m), 3);
    EXPECT_EQ(m[2].status, 9);
    EXPECT_EQ(at(0)->member_count, 3);  // refreshed, not added twice
    lan_set_status(at(0), 4);
    tick(30);
    lan_members(at(1), m);
    EXPECT_EQ(m[0].status, 4);
    lan_members(at(0), m);
    EXPECT_EQ(m[0].status, 4);
    EXPECT_EQ(m[0].this_machine, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(m[i].heard, 1);
}

TEST_F(lan_net, a_silent_member_is_removed_and_rejoins_at_the_end)
{
    form_room(3);
    const uint32_t id1 = at(1)->own_id;
    machines[1].stopped = true;
    const uint32_t heard = at(0)->members[1].heard_tick;
    lan_member m[lan_max_members];
    ASSERT_TRUE(tick_until([&] { return at(0)->member_count == 2; }, 300));
    EXPECT_EQ(wire.tick, heard + 181);
    lan_members(at(2), m);
    EXPECT_EQ(lan_members(at(2), m), 2);  // the list without it has reached the others
    // while it was silent for more than 20 ticks the lists marked it silent
    machines[1].stopped = false;
    ASSERT_TRUE(tick_until([&] { return at(0)->member_count == 3; }, 20));
    EXPECT_EQ(at(0)->members[2].id, id1);
    EXPECT_EQ(at(0)->members[2].first_slot, 2);
}

TEST_F(lan_net, a_list_marks_members_the_host_has_not_heard_as_silent)
{
    form_room(3);
    machines[2].stopped = true;
    tick(60);
    lan_member m[lan_max_members];
    ASSERT_EQ(lan_members(at(1), m), 3);
    EXPECT_EQ(m[0].heard, 1);
    EXPECT_EQ(m[1].heard, 1);
    EXPECT_EQ(m[2].heard, 0);
    lan_members(at(0), m);
    EXPECT_EQ(m[2].heard, 0);
}

// The host forgets member 2 while member 2 still thinks it is in, and a list that leaves it
// out reaches member 2 (the host sends lists to its members only: handed over here). Blocks
// mode reports "LEFT OUT"; frames mode goes idle without a text.
struct left_out_fixture : lan_net, ::testing::WithParamInterface<int> {};

TEST_P(left_out_fixture, a_member_left_out_of_the_list_leaves_the_room)
{
    const bool blocks = GetParam() == lan_blocks_mode;
    for (int i = 0; i < 3; ++i)
        add(("M" + std::to_string(i)).c_str(), 1, blocks ? console_settings() : frames_settings());
    form_room(3);
    const uint32_t id2 = at(2)->own_id;
    lan_remove_member(at(0), 2);
    at(0)->list_changed = 1;
    wire.clear_sent();
    tick(1);
    const wire_send *list = nullptr;
    for (const wire_send &w : wire.sent)
        if (w.kind() == lan_list)
            list = &w;
    ASSERT_NE(list, nullptr);
    take_datagram(at(2), lan_main_socket, list->from, list->data.data(), list->data.size());
    EXPECT_EQ(lan_role_of(at(2)), lan_idle);
    EXPECT_EQ(at(2)->member_count, 0);
    if (blocks)
        EXPECT_STREQ(lan_problem(at(2)), "LEFT OUT");
    else
        EXPECT_EQ(lan_problem(at(2)), nullptr);
    EXPECT_NE(at(0)->members[1].id, id2);
}
INSTANTIATE_TEST_SUITE_P(modes, left_out_fixture, ::testing::Values(lan_blocks_mode, lan_frames_mode));

TEST_F(lan_net, a_member_that_leaves_is_removed_at_once)
{
    form_room(4);
    const uint32_t id3 = at(3)->own_id;
    lan_leave(at(1));
    EXPECT_EQ(lan_role_of(at(1)), lan_idle);
    tick(1);
    ASSERT_EQ(at(0)->member_count, 3);
    EXPECT_EQ(at(0)->members[2].id, id3);
    EXPECT_EQ(at(0)->members[2].first_slot, 2);
    tick(1);
    EXPECT_EQ(at(3)->member_count, 3);
}

TEST_F(lan_net, with_the_host_gone_the_next_member_hosts_under_the_old_room_id)
{
    form_room(3);
    const uint32_t room = at(0)->room_id;
    const uint32_t last_heard = at(1)->members[0].heard_tick;
    machines[0].stopped = true;
    ASSERT_TRUE(tick_until([&] { return lan_hosting(at(1)); }, 400));
    EXPECT_LE(wire.tick, static_cast<uint64_t>(last_heard) + 181 + 30);
    EXPECT_EQ(at(1)->room_id, room);
    EXPECT_EQ(at(1)->member_count, 2);
    EXPECT_GE(at(1)->beacon_socket, 0);
    tick(40);
    EXPECT_TRUE(lan_hosting(at(1)));
    EXPECT_EQ(lan_role_of(at(2)), lan_in_room);
    EXPECT_EQ(at(2)->room_id, room);
    EXPECT_EQ(at(2)->members[0].id, at(1)->own_id);
    EXPECT_EQ(at(2)->host_address, address_of(1));
    EXPECT_EQ(at(2)->member_count, 2);
    // the new host's beacons carry the old room id
    bool beaconed = false;
    for (const wire_send &w : wire.sent)
        if (w.kind() == lan_beacon && w.machine == machines[1].on_wire)
            beaconed = w.data[11] == (room & 0xFF) && w.data[12] == ((room >> 8) & 0xFF);
    EXPECT_TRUE(beaconed);
}

TEST_F(lan_net, the_take_over_happens_181_ticks_after_the_host_was_last_heard)
{
    form_room(2);
    tick(7);
    machines[0].stopped = true;
    const uint32_t last_heard = at(1)->members[0].heard_tick;
    tick(180 - static_cast<int>(at(1)->tick - last_heard));
    EXPECT_FALSE(lan_hosting(at(1)));
    tick(1);
    EXPECT_TRUE(lan_hosting(at(1)));
    EXPECT_EQ(at(1)->tick - last_heard, 181u);
}

TEST_F(lan_net, a_host_that_leaves_is_taken_over_at_the_next_tick)
{
    form_room(3);
    close(0);
    tick(2);
    EXPECT_TRUE(lan_hosting(at(1)));
    EXPECT_EQ(at(2)->members[0].id, at(1)->own_id);
}

TEST_F(lan_net, frames_mode_ends_the_room_when_the_host_goes)
{
    const lan_settings frames = frames_settings();
    for (int i = 0; i < 2; ++i)
        add(("F" + std::to_string(i)).c_str(), 1, frames);
    form_room(2);
    close(0);
    tick(1);
    EXPECT_EQ(lan_role_of(at(1)), lan_idle);
    EXPECT_STREQ(lan_problem(at(1)), "HOST GONE");
}

TEST_F(lan_net, leaving_and_hosting_again_start_clean)
{
    form_room(2);
    lan_search(at(0));  // leaves first
    EXPECT_EQ(lan_role_of(at(0)), lan_searching);
    EXPECT_EQ(at(0)->beacon_socket, lan_no_socket);
    EXPECT_EQ(at(0)->member_count, 0);
    tick(1);
    EXPECT_TRUE(lan_host(at(0)));
    EXPECT_EQ(at(0)->search_socket, lan_no_socket);
    EXPECT_EQ(at(0)->member_count, 1);
    lan_leave(at(0));
    EXPECT_EQ(lan_role_of(at(0)), lan_idle);
    EXPECT_EQ(at(0)->room_id, 0u);
    EXPECT_FALSE(lan_hosting(at(0)));
    lan_member m[lan_max_members];
    EXPECT_EQ(lan_members(at(0), m), 0);
}
}

namespace {
// A flood cannot hold the caller up: at most 256 datagrams are taken from a socket a tick.
TEST_F(lan_net, a_tick_takes_a_bounded_number_of_datagrams_from_a_socket)
{
    const int h = add("HOST");
    lan_host(at(h));
    const datagram junk(lan_seek, 0x42, 0);  // on the main socket: read and ignored
    for (int i = 0; i < 300; ++i)
        wire.inject(machines[h].on_wire, lan_make_address(ip(192, 168, 1, 90), 9), address_of(h),
                    std::vector<uint8_t>(junk.bytes));
    ASSERT_EQ(wire.waiting(at(h)->main_socket), 300u);
    tick(1);
    EXPECT_EQ(wire.waiting(at(h)->main_socket), 300u - lan_drain_limit);
    tick(1);
    EXPECT_EQ(wire.waiting(at(h)->main_socket), 0u);
}

TEST_F(lan_net, empty_datagrams_do_not_end_a_ticks_draining)
{
    const int h = add("HOST");
    const int j = add("J");
    lan_host(at(h));
    machines[j].stopped = true;
    wire.inject(machines[h].on_wire, address_of(j), address_of(h), {});
    const datagram join = datagram(lan_join_kind, at(j)->own_id, 0).name("J").u8(1).u8(0);
    wire.inject(machines[h].on_wire, address_of(j), address_of(h), join.bytes);
    tick(1);
    EXPECT_EQ(at(h)->member_count, 2);
}

TEST_F(lan_net, a_host_without_a_beacon_socket_opens_one_at_its_next_beacon)
{
    const int h = add("HOST");
    wire.fail_opens = true;
    ASSERT_TRUE(lan_host(at(h)));  // not reported: the host answers no seeks for now
    EXPECT_EQ(at(h)->beacon_socket, lan_no_socket);
    wire.fail_opens = false;
    tick(29);
    EXPECT_EQ(at(h)->beacon_socket, lan_no_socket);
    tick(1);
    ASSERT_NE(at(h)->beacon_socket, lan_no_socket);
    EXPECT_EQ(wire.sockets[at(h)->beacon_socket - 1000].port, 27721);
}

TEST_F(lan_net, the_beacon_port_setting_moves_seeks_and_the_hosts_socket)
{
    lan_settings settings = console_settings();
    settings.room_port = 30000;
    settings.beacon_port = 31234;
    const int h = add("HOST", 1, settings);
    const int s = add_on(machines[h].on_wire, "SEEKER", 1, settings);
    lan_host(at(h));
    EXPECT_EQ(wire.sockets[at(h)->beacon_socket - 1000].port, 31234);
    lan_search(at(s));
    EXPECT_EQ(wire.sockets[at(s)->search_socket - 1000].port, 30000);
    EXPECT_EQ(wire.sent.back().to, lan_make_address(lan_loopback, 31234));
    tick(1);
    lan_room rooms[lan_max_rooms];
    EXPECT_EQ(lan_rooms(at(s), rooms), 1);
}
}

namespace {
// The host's list names a program on the host's computer that joined over loopback by
// 127.0.0.1; a member on another computer must reach it at the host's address, or it cannot
// follow that program when it takes the room over.
TEST_F(lan_net, a_take_over_by_a_program_beside_the_old_host_is_followed_from_elsewhere)
{
    const int h = add("HOST");
    ASSERT_TRUE(lan_host(at(h)));
    const int beside = join_beside(h, "BESIDE");
    const int away = add("AWAY");
    ASSERT_TRUE(tick_until([&] { return lan_role_of(at(beside)) == lan_in_room; }, 30));
    join_direct(away, h);
    ASSERT_TRUE(tick_until([&] { return at(away)->member_count == 3; }, 30));
    EXPECT_EQ(at(away)->members[1].address, lan_make_address(wire.machine_ips[machines[h].on_wire], lan_port(at(beside))));
    EXPECT_EQ(at(beside)->members[2].address, address_of(away));  // the host's own computer keeps it as heard

    close(h);
    tick(2);
    ASSERT_TRUE(lan_hosting(at(beside)));
    tick(400);  // long past another silence limit
    EXPECT_TRUE(lan_hosting(at(beside)));
    ASSERT_EQ(lan_role_of(at(away)), lan_in_room);
    EXPECT_EQ(at(away)->members[0].id, at(beside)->own_id);
    EXPECT_EQ(at(beside)->member_count, 2);
    lan_member m[lan_max_members];
    ASSERT_EQ(lan_members(at(away), m), 2);
    EXPECT_EQ(m[0].heard, 1);
}
}
