// The address rule over the virtual wire: datagrams are taken only from local addresses
// (loopback, the private ranges, link-local) and sent only to them or to the broadcast.
#include "lan_fixture.h"

#include <string>

namespace {
uint32_t counter_of(const lan_session *s, uint32_t id)
{
    for (int i = 0; i < s->game_member_count; ++i) {
        if (s->game_members[i].id != id)
            continue;
        uint8_t b[lan_max_block];
        if (lan_block(s, i, b) < 4)
            return 0;
        return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
    }
    return 0;
}

void publish_counter(lan_session *s, uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    lan_publish(s, b, sizeof b);
}

// An address and whether the library deals with it (takes from it, or sends to it).
struct address_case {
    uint32_t ipv4;
    bool dealt_with;
};

bool served(lan_address to)
{
    return lan_udp_local(lan_address_ipv4(to)) || lan_address_ipv4(to) == lan_broadcast;
}

// Machines cabled together without a DHCP server number themselves from 169.254.0.0/16: such
// a room finds itself, shares blocks, and goes on when its host goes.
TEST_F(lan_net, a_room_numbered_link_local_shares_blocks_and_survives_its_host)
{
    const uint32_t ips[3] = {ip(169, 254, 23, 7), ip(169, 254, 200, 14), ip(169, 254, 5, 99)};
    for (int i = 0; i < 3; ++i)
        add_at(ips[i], ("L" + std::to_string(i)).c_str());
    ASSERT_TRUE(lan_host(at(0)));
    lan_search(at(1));
    lan_search(at(2));
    for (int i = 1; i < 3; ++i) {
        lan_room rooms[lan_max_rooms];
        ASSERT_TRUE(tick_until([&] { return lan_rooms(at(i), rooms) == 1; }, 31));
        EXPECT_EQ(rooms[0].address, address_of(0));
        ASSERT_TRUE(lan_join(at(i), &rooms[0]));
    }
    start_game(3);
    for (int i = 1; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(at(i)->members[k].address, address_of(k)) << i << " keeps " << k << "'s address";

    const uint32_t id1 = at(1)->own_id, id2 = at(2)->own_id;
    for (uint32_t t = 1; t <= 5; ++t) {
        for (int i = 0; i < 3; ++i)
            publish_counter(at(i), 10 * static_cast<uint32_t>(i) + t);
        tick(1);
    }
    EXPECT_EQ(counter_of(at(1), id2), 25u);
    EXPECT_EQ(counter_of(at(2), id1), 15u);

    machines[0].stopped = true;
    for (uint32_t t = 1; t <= 400; ++t) {
        publish_counter(at(1), 1000 + t);
        publish_counter(at(2), 2000 + t);
        tick(1);
    }
    EXPECT_TRUE(lan_hosting(at(1)));
    for (int i = 1; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lan_role_of(at(i)), lan_in_game);
        EXPECT_EQ(lan_problem(at(i)), nullptr);
        EXPECT_EQ(at(i)->members[0].id, id1);
    }
    EXPECT_EQ(counter_of(at(1), id2), 2400u);
    EXPECT_EQ(counter_of(at(2), id1), 1400u);
}

// A machine at a public address that tries to join gets no answer: no list, no refusal, no
// start, no block, and the room sends nothing anywhere but to local addresses.
TEST_F(lan_net, a_machine_at_a_public_address_is_not_served)
{
    add("HOST");
    add("MEMBER");
    const int outsider = add_at(ip(203, 0, 113, 5), "OUTSIDER");
    form_room(2);
    ASSERT_TRUE(lan_start(at(0), "go", 2));
    join_direct(outsider, 0);
    for (int t = 0; t < 301; ++t) {
        publish_counter(at(0), static_cast<uint32_t>(t));
        publish_counter(at(1), static_cast<uint32_t>(t));
        tick(1);
    }
    EXPECT_EQ(at(0)->member_count, 2);
    EXPECT_EQ(at(1)->member_count, 2);
    EXPECT_EQ(lan_role_of(at(outsider)), lan_idle);
    EXPECT_STREQ(lan_problem(at(outsider)), "NO ANSWER");
    size_t from_room = 0;
    for (const wire_send &w : wire.sent) {
        if (w.machine == machines[outsider].on_wire)
            continue;
        ++from_room;
        EXPECT_TRUE(served(w.to)) << "kind " << int(w.kind()) << " sent to " << std::hex << w.to;
    }
    EXPECT_GT(from_room, 600u);
}

TEST_F(lan_net, a_room_at_a_public_address_is_neither_listed_nor_joined)
{
    const int outsider = add_at(ip(203, 0, 113, 5), "OUTSIDE");
    const int s = add("SEEKER");
    ASSERT_TRUE(lan_host(at(outsider)));
    lan_search(at(s));
    tick(61);  // its beacons reach the searcher by broadcast
    lan_room rooms[lan_max_rooms];
    EXPECT_EQ(lan_rooms(at(s), rooms), 0);
    wire.clear_sent();
    lan_room room;
    EXPECT_FALSE(lan_join(at(s), lan_room_at(&room, address_of(outsider))));
    EXPECT_EQ(lan_role_of(at(s)), lan_searching);
    EXPECT_EQ(wire.sent.size(), 0u);
}

// A source that is not local is dropped whatever the datagram: a join at a host, a seek at its
// beacon socket, a beacon at a searcher. Link-local sources are taken like the others.
TEST_F(lan_net, datagrams_are_taken_only_from_local_sources)
{
    const address_case cases[] = {
        {ip(8, 8, 8, 8), false},     {ip(203, 0, 113, 5), false}, {ip(172, 32, 0, 1), false},
        {ip(169, 253, 1, 1), false}, {0, false},                  {ip(255, 255, 255, 255), false},
        {ip(169, 254, 1, 1), true},  {ip(10, 9, 8, 7), true},     {ip(127, 0, 0, 2), true},
    };
    const int host = add("HOST");
    const int searcher = add("SEEKER");
    lan_host(at(host));
    lan_search(at(searcher));
    uint32_t next_id = 0x100;
    for (const address_case &c : cases) {
        SCOPED_TRACE(c.ipv4);
        const lan_address from = lan_make_address(c.ipv4, 4000);
        lan_leave(at(host));
        lan_host(at(host));
        wire.clear_sent();

        const datagram join = datagram(lan_join_kind, ++next_id, 0).name("J").u8(1).u8(0);
        take_datagram(at(host), lan_main_socket, from, join.data(), join.size());
        EXPECT_EQ(at(host)->member_count, c.dealt_with ? 2 : 1);
        const datagram seek(lan_seek, ++next_id, 0);
        take_datagram(at(host), lan_beacon_socket, from, seek.data(), seek.size());
        EXPECT_EQ(wire.count_sent(lan_beacon), c.dealt_with ? 1u : 0u);

        const uint32_t room = ++next_id;
        const datagram beacon = datagram(lan_beacon, room, room).name("R").u8(1).u8(1).u8(0);
        take_datagram(at(searcher), lan_search_socket, from, beacon.data(), beacon.size());
        lan_room rooms[lan_max_rooms];
        const int n = lan_rooms(at(searcher), rooms);
        EXPECT_EQ(n > 0 && rooms[n - 1].room_id == room, c.dealt_with);
    }
}

TEST_F(lan_net, nothing_is_sent_but_to_a_local_address_or_the_broadcast)
{
    const address_case cases[] = {
        {ip(192, 168, 1, 50), true},  {ip(10, 0, 0, 1), true},     {ip(172, 16, 0, 1), true},
        {ip(169, 254, 77, 1), true},  {ip(127, 0, 0, 1), true},    {ip(255, 255, 255, 255), true},
        {0, false},                   {ip(8, 8, 8, 8), false},     {ip(169, 255, 0, 1), false},
        {ip(172, 32, 0, 1), false},   {ip(192, 169, 0, 1), false}, {ip(224, 0, 0, 1), false},
    };
    const int a = add("A");
    lan_session *s = at(a);
    lan_writer w{};
    lan_put_header(&w, s, lan_seek);
    for (const address_case &c : cases) {
        SCOPED_TRACE(c.ipv4);
        wire.clear_sent();
        lan_send(s, s->main_socket, lan_make_address(c.ipv4, 9), &w);
        EXPECT_EQ(wire.sent.size(), c.dealt_with ? 1u : 0u);
    }
}

// A list that put a member at a public address leaves its address unknown; a block in its name
// from a public source is then still not taken, and nothing goes to the public address.
TEST_F(lan_net, a_member_listed_at_a_public_address_is_not_reached_there)
{
    form_room(3);
    lan_session *h = at(0);
    const uint32_t id2 = at(2)->own_id;
    const lan_address outside = lan_make_address(ip(8, 8, 8, 8), lan_port(at(2)));
    datagram list(lan_list, h->own_id, h->room_id);
    list.u16(9).u8(3);
    list.u32(h->own_id).name("M0").u8(1).u8(0).u32(0).u16(0).u8(0);
    list.u32(at(1)->own_id).name("M1").u8(1).u8(0).u32(lan_address_ipv4(address_of(1))).u16(lan_port(at(1))).u8(0);
    list.u32(id2).name("M2").u8(1).u8(0).u32(ip(8, 8, 8, 8)).u16(lan_port(at(2))).u8(0);
    take_datagram(at(1), lan_main_socket, address_of(0), list.data(), list.size());
    ASSERT_EQ(at(1)->members[2].address, 0u);
    ASSERT_TRUE(lan_start(at(0), "go", 2));
    machines[2].stopped = true;  // its own blocks would teach member 1 the real address
    tick(1);
    ASSERT_EQ(lan_role_of(at(1)), lan_in_game);
    game_member *g = lan_find_game_member(at(1), id2);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->address, 0u);

    datagram block(lan_block_kind, id2, h->room_id);
    block.u8(at(1)->game_number).u8(0).u16(4).u32(77);
    take_datagram(at(1), lan_main_socket, outside, block.data(), block.size());
    EXPECT_FALSE(g->address_known);
    EXPECT_EQ(counter_of(at(1), id2), 0u);
    wire.clear_sent();
    publish_counter(at(1), 5);
    for (const wire_send &w : wire.sent)
        EXPECT_TRUE(served(w.to));
    EXPECT_EQ(wire.sent.size(), 1u);  // to the host only
}
}
