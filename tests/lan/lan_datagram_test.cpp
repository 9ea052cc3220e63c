// Datagrams: the header, the exact length of every kind, the bounded writer and reader, and
// the acceptance rules of take_datagram.
#include "lan_fixture.h"

#include <cstring>
#include <string>

namespace {
// Searches backwards, so the newest datagram of the kind is found; a negative machine matches any
// sender. The result is null if there is none. It points into the wire's record, so use it before
// a further send or clear_sent.
const wire_send *last_sent(const virtual_wire &w, lan_kind kind, int machine = -1)
{
    for (auto it = w.sent.rbegin(); it != w.sent.rend(); ++it)
        if (it->kind() == kind && (machine < 0 || it->machine == machine))
            return &*it;
    return nullptr;
}

// Reads a 32-bit little-endian field at a byte offset. The caller must have checked that four
// bytes are there.
uint32_t le32(const std::vector<uint8_t> &d, size_t at)
{
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// Pins the byte positions of a join, which other machines depend on. The name is made upper case,
// the exclamation mark becomes a space, and the result is cut to the 10 bytes of the field.
TEST_F(lan_net, a_join_carries_the_header_and_the_cleaned_name)
{
    const int host = add("HOST");
    const int joiner = add("abc!defghijklm", 3);
    lan_host(at(host));
    lan_set_status(at(joiner), 0x5A);
    join_direct(joiner, host);
    const wire_send *j = last_sent(wire, lan_join_kind);
    ASSERT_NE(j, nullptr);
    // The header takes 15 bytes: four for the tag, two for the versions, one for the kind and four
    // each for the sender and room ids. The name adds 10, and the player count and the status one
    // each.
    ASSERT_EQ(j->data.size(), 27u);
    EXPECT_EQ(std::string(j->data.begin(), j->data.begin() + 4), "TAMZ");
    EXPECT_EQ(j->data[4], 2);   // protocol version
    EXPECT_EQ(j->data[5], 2);   // app version
    EXPECT_EQ(j->data[6], lan_join_kind);
    EXPECT_EQ(le32(j->data, 7), at(joiner)->own_id);
    EXPECT_EQ(le32(j->data, 11), 0u);  // joined by address: the room id is not known yet
    EXPECT_EQ(std::string(j->data.begin() + 15, j->data.begin() + 25), "ABC DEFGHI");
    EXPECT_EQ(j->data[25], 3);
    EXPECT_EQ(j->data[26], 0x5A);
    EXPECT_EQ(j->to, address_of(host));
}

// Walks one room through hosting, joining, refusal, start, blocks and leaving, and measures the
// datagram that each step sends. A changed length here means that peers can no longer read the
// format.
TEST_F(lan_net, every_kind_has_its_exact_length)
{
    for (int i = 0; i < 5; ++i)
        add(("M" + std::to_string(i)).c_str());
    lan_host(at(0));
    const wire_send *beacon = last_sent(wire, lan_beacon);
    ASSERT_NE(beacon, nullptr);
    // The 28 bytes are the header of 15, the name of 10 and one byte each for members, players and
    // the playing mark.
    EXPECT_EQ(beacon->data.size(), 28u);
    EXPECT_EQ(std::string(beacon->data.begin() + 15, beacon->data.begin() + 17), "M0");
    // The rest of a short name is filled with zeros, so "M0" is followed by a 0 at byte 17.
    EXPECT_EQ(beacon->data[17], 0);
    EXPECT_EQ(beacon->data[25], 1);  // members
    EXPECT_EQ(beacon->data[26], 1);  // players
    EXPECT_EQ(beacon->data[27], 0);  // not playing

    lan_search(at(4));
    ASSERT_NE(last_sent(wire, lan_seek), nullptr);
    EXPECT_EQ(last_sent(wire, lan_seek)->data.size(), 15u);

    for (int n = 2; n <= 4; ++n) {
        SCOPED_TRACE(n);
        join_direct(n - 1, 0);
        ASSERT_TRUE(tick_until([&] { return lan_role_of(at(n - 1)) == lan_in_room; }, 50));
        const wire_send *list = last_sent(wire, lan_list);
        ASSERT_NE(list, nullptr);
        // Two bytes and the member count follow the header, which makes 18. An entry has 23: id 4,
        // name 10, players 1, status 1, IP address 4, port 2 and one more byte. Four members give
        // 110 bytes.
        EXPECT_EQ(list->data.size(), 18u + 23u * n);
        EXPECT_EQ(list->data[17], n);
    }
    // The room holds four machines, so the fifth is turned away and the refusal names the reason
    // in its single extra byte.
    join_direct(4, 0);
    tick(2);
    const wire_send *refusal = last_sent(wire, lan_refusal);
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(refusal->data.size(), 16u);
    EXPECT_EQ(refusal->data[15], lan_reason_full);

    ASSERT_TRUE(lan_start(at(0), "payload", 7));
    const wire_send *start = last_sent(wire, lan_start_kind);
    ASSERT_NE(start, nullptr);
    // The fixed part is 19 bytes: the header, game number, member count and 16-bit payload length.
    // Each of the four members adds an id and a player count, and the payload adds 7, so the total
    // is 46.
    EXPECT_EQ(start->data.size(), 19u + 5 * 4 + 7);
    // Machine 2 has to take the start first, as its blocks belong to a game.
    tick(3);
    const uint8_t data[100] = {};
    lan_publish(at(2), data, sizeof data);
    const wire_send *block = last_sent(wire, lan_block_kind);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->data.size(), 19u + 100);
    lan_publish(at(2), data, 0);
    EXPECT_EQ(last_sent(wire, lan_block_kind)->data.size(), 19u);

    wire.clear_sent();
    lan_leave(at(3));
    ASSERT_NE(last_sent(wire, lan_leave_kind), nullptr);
    EXPECT_EQ(last_sent(wire, lan_leave_kind)->data.size(), 15u);
}

// The length keeps growing past the 1,400 bytes of storage, so one check at the end reveals an
// overflow and single writes need no error result.
TEST(lan_writer, writes_past_1400_bytes_are_counted_not_stored)
{
    lan_writer w{};
    w.length = 0;
    for (int i = 0; i < 1400; ++i)
        lan_put8(&w, 0x11);
    EXPECT_EQ(w.length, 1400u);
    lan_put32(&w, 0xFFFFFFFF);
    EXPECT_EQ(w.length, 1404u);
    // The last stored byte still has its old value, so the four bytes of 0xFF were counted but did
    // not reach the buffer.
    EXPECT_EQ(w.data[1399], 0x11);
}

TEST_F(lan_net, an_overlong_datagram_or_an_unknown_address_is_not_sent)
{
    const int a = add("A");
    lan_session *s = at(a);
    const lan_address to = lan_make_address(ip(192, 168, 1, 50), 9);
    lan_writer w{};
    w.length = 0;
    for (int i = 0; i < 1401; ++i)
        lan_put8(&w, 1);
    // With a length of 1,401 the datagram is dropped as a whole; a cut one would reach the peer as
    // a malformed message.
    lan_send(s, s->main_socket, to, &w);
    EXPECT_EQ(wire.sent.size(), 0u);
    // Sets the length back to the limit, so from here on the size is fine and the address alone
    // decides.
    w.length = 1400;
    // An IP address of 0 means that the address is not known. Lists do hold such entries, so the
    // send function has to pass over them.
    lan_send(s, s->main_socket, lan_make_address(0, 9), &w);
    EXPECT_EQ(wire.sent.size(), 0u);
    lan_send(s, s->main_socket, to, &w);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0].data.size(), 1400u);
}

// A parser can read all its fields first and test short_read once at the end, because reads past
// the end are harmless: missing bytes count as 0 and the flag stays set.
TEST(lan_reader, reads_past_the_end_give_0_and_mark_short)
{
    const uint8_t d[5] = {0x01, 0x02, 0x03, 0x04, 0x05};
    // The fields are the data, its size, the read position and the short mark.
    lan_reader r{d, sizeof d, 0, false};
    EXPECT_EQ(lan_get32(&r), 0x04030201u);
    EXPECT_FALSE(r.short_read);
    EXPECT_EQ(lan_get16(&r), 0x0005u);  // one byte left: the high byte reads 0
    EXPECT_TRUE(r.short_read);
    EXPECT_EQ(lan_get8(&r), 0);
    lan_reader n{d, sizeof d, 0, false};
    char name[12];
    lan_get_name(&n, name);  // 10-byte field over 5 bytes
    EXPECT_TRUE(n.short_read);
    // Starts with nines to show that the missing third byte is written as 0 and not left as it
    // was.
    uint8_t bytes[3] = {9, 9, 9};
    // Begins at position 3, so two of the three bytes asked for exist.
    lan_reader b{d, sizeof d, 3, false};
    lan_get_bytes(&b, bytes, 3);
    EXPECT_EQ(bytes[0], 4);
    EXPECT_EQ(bytes[1], 5);
    EXPECT_EQ(bytes[2], 0);
    EXPECT_TRUE(b.short_read);
}

// A host and a seek from a loopback source: answered with a beacon when the seek is accepted.
struct seek_fixture : lan_net {
    int host = -1;
    lan_address seeker = lan_make_address(lan_loopback, 5555);
    void SetUp() override
    {
        host = add("HOST");
        lan_host(at(host));
        // Hosting sends a beacon at once, which must not be taken for an answer to a seek.
        wire.clear_sent();
    }
    // Feeds one datagram to the host and reports whether a beacon went out. No tick runs in
    // between, so a beacon that the host sends on its own schedule cannot be counted.
    bool answered(const datagram &d, lan_socket_kind socket = lan_beacon_socket)
    {
        wire.clear_sent();
        take_datagram(at(host), socket, seeker, d.data(), d.size());
        return wire.count_sent(lan_beacon) > 0;
    }
};

TEST_F(seek_fixture, the_header_checks)
{
    const uint32_t other = 0xABCD;
    EXPECT_TRUE(answered(datagram(lan_seek, other, 0)));  // 15 bytes pass the header checks
    datagram cut(lan_seek, other, 0);
    // A seek is nothing but a header, so taking off one byte leaves 14 and makes the header itself
    // incomplete.
    cut.bytes.pop_back();
    EXPECT_FALSE(answered(cut));                           // 14 bytes do not
    EXPECT_FALSE(answered(datagram(lan_seek, other, 0, "TAMY")));
    EXPECT_FALSE(answered(datagram(lan_seek, other, 0, "TAMZ", 1)));
    // Tag and protocol version fit here and the app version is 3 instead of 2, so both versions
    // have to match.
    EXPECT_FALSE(answered(datagram(lan_seek, other, 0, "TAMZ", 2, 3)));
    // A machine hears its own broadcasts and has to drop them by id, or a host would answer
    // itself.
    EXPECT_FALSE(answered(datagram(lan_seek, at(host)->own_id, 0)));  // our own
    EXPECT_TRUE(answered(datagram(lan_seek, other, 0).fill(40, 7)));  // longer is fine
}

TEST_F(seek_fixture, a_seek_is_taken_only_on_the_beacon_socket)
{
    const datagram seek(lan_seek, 0xABCD, 0);
    EXPECT_FALSE(answered(seek, lan_main_socket));
    EXPECT_FALSE(answered(seek, lan_search_socket));
    EXPECT_TRUE(answered(seek, lan_beacon_socket));
    const wire_send &b = wire.sent.back();
    EXPECT_EQ(b.to, seeker);
    // The answer leaves from the main socket although the seek came in on the beacon socket. A
    // searcher stores the source of a beacon as the room's address, and joins have to arrive at
    // the main socket.
    EXPECT_EQ(b.socket, at(host)->main_socket);
}

TEST_F(lan_net, a_seek_to_a_machine_that_does_not_host_is_ignored)
{
    const int a = add("A");
    lan_search(at(a));
    wire.clear_sent();
    const datagram seek(lan_seek, 0xABCD, 0);
    take_datagram(at(a), lan_beacon_socket, lan_make_address(lan_loopback, 9), seek.data(), seek.size());
    EXPECT_EQ(wire.sent.size(), 0u);
}

TEST_F(lan_net, a_beacon_is_taken_only_on_the_search_socket_while_searching)
{
    const int a = add("A");
    const datagram beacon = datagram(lan_beacon, 0x77, 0x77).name("ROOM").u8(2).u8(3).u8(0);
    const lan_address from = lan_make_address(ip(192, 168, 1, 80), 4000);
    // Arrives before the search begins, so the room list must still be empty once it does.
    take_datagram(at(a), lan_search_socket, from, beacon.data(), beacon.size());  // idle
    lan_search(at(a));
    lan_room rooms[lan_max_rooms];
    EXPECT_EQ(lan_rooms(at(a), rooms), 0);
    take_datagram(at(a), lan_main_socket, from, beacon.data(), beacon.size());
    take_datagram(at(a), lan_beacon_socket, from, beacon.data(), beacon.size());
    EXPECT_EQ(lan_rooms(at(a), rooms), 0);
    take_datagram(at(a), lan_search_socket, from, beacon.data(), beacon.size());
    ASSERT_EQ(lan_rooms(at(a), rooms), 1);
    EXPECT_EQ(rooms[0].room_id, 0x77u);
    EXPECT_STREQ(rooms[0].name, "ROOM");
    EXPECT_EQ(rooms[0].members, 2);
    EXPECT_EQ(rooms[0].players, 3);
    EXPECT_EQ(rooms[0].address, from);
    // a short beacon or one without a room id is not a room
    const datagram no_id = datagram(lan_beacon, 0x78, 0).name("X").u8(1).u8(1).u8(0);
    datagram cut = datagram(lan_beacon, 0x79, 0x79).name("Y").u8(1).u8(1);
    // The changed source addresses keep these two from passing as updates of the room already
    // listed: if one were taken, the count would become 2.
    take_datagram(at(a), lan_search_socket, from + 1, no_id.data(), no_id.size());
    take_datagram(at(a), lan_search_socket, from + 2, cut.data(), cut.size());
    EXPECT_EQ(lan_rooms(at(a), rooms), 1);
}

// A joiner and a host address; datagrams from the host come through the main socket.
struct joiner_fixture : lan_net {
    int joiner = -1;
    // No session stands behind this address. The tests write the host's datagrams by hand and so
    // control what the joiner hears.
    lan_address host = lan_make_address(ip(192, 168, 1, 70), 30000);
    uint32_t host_id = 0x5151;
    void SetUp() override
    {
        joiner = add("J");
        lan_room room;
        // The room is given by address alone, so the joiner starts with room id 0 and learns the
        // real one from the first list it takes.
        lan_join(at(joiner), lan_room_at(&room, host));
    }
    void from(lan_address source, const datagram &d)
    {
        take_datagram(at(joiner), lan_main_socket, source, d.data(), d.size());
    }
};

TEST_F(joiner_fixture, refusals_end_the_join_by_their_reason)
{
    struct refusal_case {
        const char *what;
        int reason;  // -1: no reason byte
        const char *problem;
    };
    const refusal_case cases[] = {
        {"no reason byte", -1, "ROOM FULL"},
        {"full", 1, "ROOM FULL"},
        {"playing", 2, "ROOM PLAYING"},
        {"unknown reason", 7, "ROOM FULL"},
        {"reason 0", 0, "ROOM FULL"},
    };
    for (const refusal_case &c : cases) {
        SCOPED_TRACE(c.what);
        lan_room room;
        // A refusal puts the joiner back to idle, so each case needs a join of its own.
        lan_join(at(joiner), lan_room_at(&room, host));
        datagram d(lan_refusal, host_id, host_id);
        // Without the byte the reader returns 0, and 0 is treated like any reason that is not
        // known: the text is "ROOM FULL".
        if (c.reason >= 0)
            d.u8(static_cast<uint32_t>(c.reason));
        from(host, d);
        EXPECT_EQ(lan_role_of(at(joiner)), lan_idle);
        EXPECT_STREQ(lan_problem(at(joiner)), c.problem);
    }
}

TEST_F(joiner_fixture, a_refusal_from_another_address_is_ignored)
{
    // First the IP address differs and then the port. Both have to match the address that was
    // joined.
    from(lan_make_address(ip(192, 168, 1, 71), 30000), datagram(lan_refusal, host_id, host_id).u8(1));
    from(lan_make_address(ip(192, 168, 1, 70), 30001), datagram(lan_refusal, host_id, host_id).u8(1));
    EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
    EXPECT_EQ(lan_problem(at(joiner)), nullptr);
}

// Builds a well-formed list with the host first and the given machines behind it. The player count
// applies to those machines and not to the host, whose count stays 1.
datagram list_of(uint32_t host_id, std::initializer_list<std::pair<uint32_t, lan_address>> others,
                 int players = 1)
{
    datagram d(lan_list, host_id, host_id);
    d.u16(1).u8(static_cast<uint32_t>(1 + others.size()));
    // The host's own entry has neither an IP address nor a port, so a receiver has to take the
    // host's address from where the list came from.
    d.u32(host_id).name("HOST").u8(1).u8(0).u32(0).u16(0).u8(0);
    for (const auto &o : others)
        d.u32(o.first).name("M").u8(static_cast<uint32_t>(players)).u8(0).u32(lan_address_ipv4(o.second))
            .u16(lan_address_port(o.second)).u8(0);
    return d;
}

TEST_F(joiner_fixture, the_room_id_is_learned_from_the_host_address_only)
{
    const lan_address me = lan_make_address(ip(192, 168, 1, 10), lan_port(at(joiner)));
    // This list is complete and names the joiner, so the source address is the one reason to
    // refuse it.
    from(lan_make_address(ip(192, 168, 1, 99), 1), list_of(0x9999, {{at(joiner)->own_id, me}}));
    EXPECT_EQ(at(joiner)->room_id, 0u);
    EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
    from(host, list_of(host_id, {{at(joiner)->own_id, me}}));
    EXPECT_EQ(at(joiner)->room_id, host_id);
    EXPECT_EQ(lan_role_of(at(joiner)), lan_in_room);
    lan_member m[lan_max_members];
    ASSERT_EQ(lan_members(at(joiner), m), 2);
    EXPECT_EQ(m[0].id, host_id);
    EXPECT_EQ(m[1].this_machine, 1);
    // The list gave address 0 for the host, so the value here comes from the address that was
    // joined.
    EXPECT_EQ(at(joiner)->members[0].address, host);
}

TEST_F(joiner_fixture, a_list_from_another_address_is_ignored_even_with_the_room_id)
{
    const lan_address me = lan_make_address(ip(192, 168, 1, 10), lan_port(at(joiner)));
    // a joiner that hears a leave from its host before any list gives up at once
    from(host, datagram(lan_leave_kind, host_id, host_id));
    EXPECT_EQ(lan_role_of(at(joiner)), lan_idle);
    EXPECT_STREQ(lan_problem(at(joiner)), "HOST GONE");
    lan_room room;
    lan_join(at(joiner), lan_room_at(&room, host));
    // Sets the room id by hand, so the list below fits the room and just the port, 30002 instead
    // of 30000, tells the sender from the host.
    at(joiner)->room_id = host_id;
    from(lan_make_address(ip(192, 168, 1, 70), 30002), list_of(host_id, {{at(joiner)->own_id, me}}));
    EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
}

TEST_F(joiner_fixture, a_list_without_this_machine_is_ignored_while_joining)
{
    // The list is valid but names another machine in the joiner's place. The joiner takes it
    // neither as an entry nor as a refusal and goes on trying.
    from(host, list_of(host_id, {{0x4242, lan_make_address(ip(192, 168, 1, 3), 5)}}));
    EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
    EXPECT_EQ(lan_problem(at(joiner)), nullptr);
}

TEST_F(joiner_fixture, bad_lists_change_nothing)
{
    const uint32_t me_id = at(joiner)->own_id;
    const lan_address me = lan_make_address(ip(192, 168, 1, 10), lan_port(at(joiner)));
    datagram none(lan_list, host_id, host_id);
    none.u16(1).u8(0);
    datagram five(lan_list, host_id, host_id);
    five.u16(1).u8(5);
    for (int i = 0; i < 5; ++i)
        five.u32(i == 1 ? me_id : 100u + i).name("M").u8(1).u8(0).u32(ip(10, 0, 0, 1)).u16(1).u8(0);
    // The count still says two entries while the last one lacks its final byte.
    datagram cut = list_of(host_id, {{me_id, me}});
    cut.bytes.pop_back();
    for (const datagram *d : {&none, &five, &cut}) {
        from(host, *d);
        EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
        // The first entry of the cut list is complete, yet no member is stored, so a list is
        // checked to its end before it replaces what is there.
        EXPECT_EQ(at(joiner)->member_count, 0);
    }
}

// A list is taken only when its first entry is the machine that sent it and no id stands in it
// twice: a list from the host's address that put the receiver first would make it believe it
// hosts, and one that named it twice would list it twice.
TEST_F(joiner_fixture, a_list_must_name_its_sender_first_and_no_machine_twice)
{
    const uint32_t me = at(joiner)->own_id;
    // Unlike list_of, this puts the ids in exactly the given order, which allows a wrong first
    // entry or a repeated one.
    auto list = [&](std::initializer_list<uint32_t> ids) {
        datagram d(lan_list, host_id, host_id);
        d.u16(1).u8(static_cast<uint32_t>(ids.size()));
        for (uint32_t id : ids)
            d.u32(id).name("M").u8(1).u8(0).u32(ip(192, 168, 1, 3)).u16(5).u8(0);
        return d;
    };
    struct list_case {
        const char *what;
        datagram d;
    };
    const list_case bad[] = {
        {"another machine first", list({0x7777, me})},
        {"the receiver first", list({me, host_id})},
        {"the receiver twice", list({host_id, me, me})},
        {"another machine twice", list({host_id, me, 0x61, 0x61})},
        {"the host twice", list({host_id, host_id, me})},
    };
    for (const list_case &c : bad) {
        SCOPED_TRACE(c.what);
        from(host, c.d);
        EXPECT_EQ(lan_role_of(at(joiner)), lan_joining);
        EXPECT_EQ(at(joiner)->member_count, 0);
    }
    // The same builder with a proper order is accepted, so the cases above failed because of their
    // ids and not because of their form.
    from(host, list({host_id, me}));
    ASSERT_EQ(lan_role_of(at(joiner)), lan_in_room);
    // Runs the cases again from inside the room, where a bad list must leave the members, their
    // order and the host as they were.
    for (const list_case &c : bad) {
        SCOPED_TRACE(c.what);
        from(host, c.d);
        EXPECT_EQ(lan_role_of(at(joiner)), lan_in_room);
        EXPECT_FALSE(lan_hosting(at(joiner)));
        ASSERT_EQ(at(joiner)->member_count, 2);
        EXPECT_EQ(at(joiner)->members[0].id, host_id);
        EXPECT_EQ(at(joiner)->members[1].id, me);
    }
}

// Lists name other machines: only local addresses are kept, player counts outside 1-4 are 1.
TEST_F(joiner_fixture, list_addresses_must_be_local_and_players_are_clamped)
{
    const uint32_t me_id = at(joiner)->own_id;
    const lan_address me = lan_make_address(ip(192, 168, 1, 10), lan_port(at(joiner)));
    from(host, list_of(host_id, {{me_id, me}, {0x61, lan_make_address(ip(8, 8, 8, 8), 53)},
                                 {0x62, lan_make_address(ip(10, 1, 1, 1), 700)}}, 9));
    ASSERT_EQ(at(joiner)->member_count, 4);
    // A machine with a public address stays a member, so the slots still agree with the host's,
    // but its address is stored as 0 and nothing is sent there.
    EXPECT_EQ(at(joiner)->members[2].address, 0u);
    EXPECT_EQ(at(joiner)->members[3].address, lan_make_address(ip(10, 1, 1, 1), 700));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(at(joiner)->members[i].players, 1);
    // The count of 9 became 1 for the three listed machines, so the host and the two before this
    // one fill slots 0 to 2.
    EXPECT_EQ(at(joiner)->members[3].first_slot, 3);
}

// At the host a member's address moves only with its own joins.
TEST_F(lan_net, the_host_takes_a_members_traffic_only_from_its_address)
{
    form_room(2);
    lan_session *h = at(0);
    const uint32_t id = at(1)->own_id;
    const lan_address real = address_of(1);
    const lan_address forged = lan_make_address(ip(192, 168, 1, 66), lan_address_port(real));
    // Moves the host's clock on, so that the tick set three back below does not wrap under 0.
    tick(5);
    // An older tick makes a refresh visible; with the current one, a forged datagram that counted
    // as a sign of life would change nothing.
    h->members[1].heard_tick = h->tick - 3;
    const uint32_t heard = h->members[1].heard_tick;
    const datagram leave(lan_leave_kind, id, h->room_id);
    take_datagram(h, lan_main_socket, forged, leave.data(), leave.size());
    EXPECT_EQ(h->member_count, 2);
    EXPECT_EQ(h->members[1].address, real);
    EXPECT_EQ(h->members[1].heard_tick, heard) << "a forged datagram refreshed the member";

    const datagram join = datagram(lan_join_kind, id, h->room_id).name("MOVED").u8(1).u8(4);
    take_datagram(h, lan_main_socket, forged, join.data(), join.size());
    // A join is the one message here that moves a member, so a machine whose address changed gets
    // back in by joining again under the same id.
    EXPECT_EQ(h->members[1].address, forged);
    EXPECT_EQ(h->members[1].status, 4);
    // The leave refused before is now taken from the very same address, because the join has made
    // it the member's own.
    take_datagram(h, lan_main_socket, forged, leave.data(), leave.size());
    EXPECT_EQ(h->member_count, 1);
}

TEST_F(lan_net, the_host_ignores_joins_for_other_rooms_and_bad_player_counts)
{
    const int h = add("H");
    lan_host(at(h));
    const lan_address from = lan_make_address(ip(192, 168, 1, 40), 4);
    // A join with a player count outside 1-4 is refused, whereas in lists and starts such a count
    // is read as 1.
    for (uint32_t players : {0u, 5u, 255u}) {
        const datagram join = datagram(lan_join_kind, 0x31, 0).name("J").u8(players).u8(0);
        take_datagram(at(h), lan_main_socket, from, join.data(), join.size());
    }
    const datagram other_room = datagram(lan_join_kind, 0x31, 0x999).name("J").u8(1).u8(0);
    take_datagram(at(h), lan_main_socket, from, other_room.data(), other_room.size());
    // Lacks the final status byte, so the join is short and is ignored like the others.
    datagram cut = datagram(lan_join_kind, 0x31, 0).name("J").u8(1);
    take_datagram(at(h), lan_main_socket, from, cut.data(), cut.size());
    EXPECT_EQ(at(h)->member_count, 1);
    // Takes the largest allowed player count and the real room id. A room id of 0 is also valid in
    // a join, as a machine that joins by address does not know the id yet.
    const datagram good = datagram(lan_join_kind, 0x31, at(h)->room_id).name("J").u8(4).u8(0);
    take_datagram(at(h), lan_main_socket, from, good.data(), good.size());
    EXPECT_EQ(at(h)->member_count, 2);
    // The host plays with one player in slot 0, so the new member begins at slot 1.
    EXPECT_EQ(at(h)->members[1].first_slot, 1);
    // unknown kinds from a member are ignored
    const datagram odd(200, 0x31, at(h)->room_id);
    take_datagram(at(h), lan_main_socket, from, odd.data(), odd.size());
    EXPECT_EQ(at(h)->member_count, 2);
}
}
