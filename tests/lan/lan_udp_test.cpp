// The socket layer on the real loopback interface, and its address tests.
#include "lan/lan_session.h"
#include "virtual_wire.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
// A socket opened with port 0 has a port the system chose, so it is read back from the handle to
// make an address others can send to.
lan_address loopback_of(lan_socket k) { return lan_make_address(lan_loopback, lan_udp_port(k)); }

TEST(lan_udp, private_and_local_addresses)
{
    struct address_case {
        uint32_t ipv4;
        bool is_private, is_local;
    };
    const address_case cases[] = {
        {ip(10, 0, 0, 1), true, true},         {ip(10, 255, 255, 255), true, true},
        {ip(11, 0, 0, 1), false, false},       {ip(172, 15, 255, 255), false, false},
        {ip(172, 16, 0, 0), true, true},       {ip(172, 31, 255, 255), true, true},
        {ip(172, 32, 0, 1), false, false},     {ip(192, 168, 0, 1), true, true},
        {ip(192, 169, 0, 1), false, false},    {ip(192, 167, 255, 255), false, false},
        {ip(127, 0, 0, 1), false, true},       {ip(127, 255, 0, 1), false, true},
        {ip(8, 8, 8, 8), false, false},        {ip(128, 0, 0, 1), false, false},
        // link-local: machines cabled together without a DHCP server
        {ip(169, 254, 0, 0), false, true},     {ip(169, 254, 255, 255), false, true},
        {ip(169, 253, 255, 255), false, false}, {ip(169, 255, 0, 0), false, false},
        {0, false, false},                     {ip(255, 255, 255, 255), false, false},
    };
    for (const address_case &c : cases) {
        SCOPED_TRACE(c.ipv4);
        EXPECT_EQ(lan_udp_private(c.ipv4), c.is_private);
        EXPECT_EQ(lan_udp_local(c.ipv4), c.is_local);
    }
}

TEST(lan_udp, sweep_range_of_a_private_subnet)
{
    struct sweep_case {
        uint32_t ipv4, mask;
        bool ok;
        uint32_t first, last;
    };
    const sweep_case cases[] = {
        // masks wider than a /24 sweep the /24 only
        {ip(192, 168, 1, 77), ip(255, 255, 0, 0), true, ip(192, 168, 1, 1), ip(192, 168, 1, 254)},
        {ip(192, 168, 1, 77), ip(255, 255, 255, 0), true, ip(192, 168, 1, 1), ip(192, 168, 1, 254)},
        {ip(192, 168, 1, 77), ip(255, 255, 255, 252), true, ip(192, 168, 1, 77), ip(192, 168, 1, 78)},
        {ip(10, 1, 2, 3), ip(255, 255, 255, 128), true, ip(10, 1, 2, 1), ip(10, 1, 2, 126)},
        // a /31 and a /32 leave no host range
        {ip(10, 1, 2, 3), ip(255, 255, 255, 254), false, ip(10, 1, 2, 3), ip(10, 1, 2, 2)},
        {ip(10, 1, 2, 3), ip(255, 255, 255, 255), false, ip(10, 1, 2, 4), ip(10, 1, 2, 2)},
    };
    for (const sweep_case &c : cases) {
        // Several rows share an address, so the mask is what tells them apart in a failure.
        SCOPED_TRACE(c.mask);
        uint32_t first = 0, last = 0;
        EXPECT_EQ(lan_udp_sweep_range(c.ipv4, c.mask, &first, &last), c.ok);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    // A public address is refused before the outputs are touched, unlike a mask that is too
    // narrow; the 7s would show a write.
    uint32_t first = 7, last = 7;
    EXPECT_FALSE(lan_udp_sweep_range(ip(8, 8, 8, 8), ip(255, 255, 255, 0), &first, &last));
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(last, 7u);
}

TEST(lan_udp, no_socket_does_nothing)
{
    uint8_t b[4] = {1, 2, 3, 4};
    // An arbitrary mark that must survive the failed receive below.
    lan_address from = 99;
    lan_udp_close(lan_no_socket);
    EXPECT_EQ(lan_udp_port(lan_no_socket), 0);
    EXPECT_FALSE(lan_udp_send(lan_no_socket, lan_make_address(lan_loopback, 9), b, sizeof b));
    EXPECT_EQ(lan_udp_receive(lan_no_socket, b, sizeof b, &from), lan_nothing_waiting);
    EXPECT_EQ(from, 99u);
}

TEST(lan_udp, reused_ports_open_twice_and_plain_ports_once)
{
    // Port 0 lets the system pick a free port, so the test does not depend on a fixed one being
    // unused.
    const lan_socket a = lan_udp_open(0, false);
    ASSERT_NE(a, lan_no_socket);
    const uint16_t port = lan_udp_port(a);
    EXPECT_NE(port, 0);
    EXPECT_EQ(lan_udp_open(port, false), lan_no_socket);  // in use, no reuse asked
    lan_udp_close(a);

    // The plain socket had to be closed first. Both sockets ask for reuse, since sharing needs the
    // consent of each.
    const lan_socket s1 = lan_udp_open(port, true);
    const lan_socket s2 = lan_udp_open(port, true);
    EXPECT_NE(s1, lan_no_socket);
    EXPECT_NE(s2, lan_no_socket);
    EXPECT_EQ(lan_udp_port(s2), port);
    lan_udp_close(s1);
    lan_udp_close(s2);
}

TEST(lan_udp, datagrams_round_trip_and_an_empty_one_is_not_nothing)
{
    const lan_socket a = lan_udp_open(0, false);
    const lan_socket b = lan_udp_open(0, false);
    ASSERT_NE(a, lan_no_socket);
    ASSERT_NE(b, lan_no_socket);
    uint8_t buffer[16];
    lan_address from = 0;
    EXPECT_EQ(lan_udp_receive(b, buffer, sizeof buffer, &from), lan_nothing_waiting);  // never blocks

    const uint8_t hello[5] = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_TRUE(lan_udp_send(a, loopback_of(b), hello, sizeof hello));
    ASSERT_TRUE(lan_udp_send(a, loopback_of(b), hello, 0));
    // Lengths 5, 0 and 3 now wait in that order; the reads below rely on loopback keeping it.
    ASSERT_TRUE(lan_udp_send(a, loopback_of(b), hello, 3));
    int64_t n = lan_nothing_waiting;
    // Only the first read is retried, up to 1000 times; n starts as lan_nothing_waiting so that
    // the loop runs at least once.
    for (int spin = 0; spin < 1000 && n == lan_nothing_waiting; ++spin)
        n = lan_udp_receive(b, buffer, sizeof buffer, &from);
    ASSERT_EQ(n, 5);
    EXPECT_EQ(std::memcmp(buffer, hello, 5), 0);
    EXPECT_EQ(from, loopback_of(a));
    EXPECT_EQ(lan_udp_receive(b, buffer, sizeof buffer, &from), 0);   // the empty one
    EXPECT_EQ(lan_udp_receive(b, buffer, 2, &from), 2);               // cut at the buffer
    // The byte cut from the 3-byte datagram is discarded with it, not kept for the next read.
    EXPECT_EQ(lan_udp_receive(b, buffer, sizeof buffer, &from), lan_nothing_waiting);
    lan_udp_close(a);
    lan_udp_close(b);
}

// An empty datagram must not end the draining of a socket: the beacon behind it is taken in
// the same tick. (Only loopback here: a searcher sends its seeks to 127.0.0.1.)
TEST(lan_udp, an_empty_datagram_does_not_stop_the_drain)
{
    // The probe only finds a free port. It is closed again so that the session can bind that port,
    // and the number is kept because the peer must send to it.
    const lan_socket probe = lan_udp_open(0, false);
    const uint16_t room_port = lan_udp_port(probe);
    lan_udp_close(probe);
    lan_settings settings = console_settings();
    settings.room_port = room_port;
    lan_session *searcher = lan_open(&settings, "SEEKER", 1);
    ASSERT_NE(searcher, nullptr);
    lan_search(searcher);
    ASSERT_EQ(lan_role_of(searcher), lan_searching);

    const lan_socket peer = lan_udp_open(0, false);
    const lan_address to = lan_make_address(lan_loopback, room_port);
    const uint8_t none = 0;
    // The empty datagram goes first, so the beacon can only be reached by reading past it.
    ASSERT_TRUE(lan_udp_send(peer, to, &none, 0));
    const datagram beacon = datagram(lan_beacon, 0x1234, 0x1234).name("ROOM").u8(1).u8(1).u8(0);
    ASSERT_TRUE(lan_udp_send(peer, to, beacon.data(), beacon.size()));
    // Loopback delivers at once; a marker datagram read back on a third socket makes sure.
    const lan_socket marker = lan_udp_open(0, false);
    ASSERT_TRUE(lan_udp_send(peer, loopback_of(marker), &none, 1));
    uint8_t b[4];
    // The limit keeps a marker that does not arrive from hanging the test. The null argument says
    // the sender's address is not wanted.
    for (int spin = 0; spin < 100000 && lan_udp_receive(marker, b, sizeof b, nullptr) == lan_nothing_waiting; ++spin) {
    }
    // A single update is the point of the test: a drain that stopped at the empty datagram would
    // leave the room list empty here.
    lan_update(searcher);
    lan_room rooms[lan_max_rooms];
    ASSERT_EQ(lan_rooms(searcher, rooms), 1);
    EXPECT_EQ(rooms[0].room_id, 0x1234u);
    // The beacon built above holds no address, so the room's address has to come from the
    // datagram's source.
    EXPECT_EQ(rooms[0].address, loopback_of(peer));
    lan_udp_close(marker);
    lan_udp_close(peer);
    lan_close(searcher);
}
}
