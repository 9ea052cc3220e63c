// Blocks-mode games over the virtual wire: the start and its resends, publishing, receiving,
// gone members and waiting.
#include "lan_fixture.h"

#include <cstring>
#include <string>

namespace {
// Decodes the first four bytes of a member's block as a little-endian counter. A block shorter
// than 4 bytes gives 0, the same as a counter of 0. The values passed to publish_counter in these
// tests are above 0, so there a result of 0 means that nothing arrived.
uint32_t counter_of(const lan_session *s, int index)
{
    uint8_t b[lan_max_block];
    const size_t n = lan_block(s, index, b);
    if (n < 4)
        return 0;
    // The top byte is cast before the shift because it would otherwise be promoted to a signed
    // int, and a byte of 0x80 or more moved up by 24 would land in the sign bit.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}

// Writes v in the byte order that counter_of reads and appends four marker bytes, so 203 goes out
// as CB 00 00 00 B0 B1 B2 B3. The markers let a test see that bytes behind the counter travel too.
void publish_counter(lan_session *s, uint32_t v)
{
    uint8_t b[8] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24), 0xB0, 0xB1, 0xB2, 0xB3};
    lan_publish(s, b, sizeof b);
}

// Finds a machine by its id in the game member list of s, since lan_block and game_members are
// addressed by position. An id that is not listed gives -1. lan_block answers -1 with length 0,
// but game_members must not be indexed with it.
int index_of(const lan_session *s, uint32_t id)
{
    for (int i = 0; i < s->game_member_count; ++i)
        if (s->game_members[i].id == id)
            return i;
    return -1;
}

// Slots are handed out in member order, one for each player: A with two players takes 0 and 1, B
// takes 2 and C takes 3.
TEST_F(lan_net, a_start_reaches_every_member_once)
{
    add("A", 2);
    add("B", 1);
    add("C", 1);
    start_game(3, "course 7");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        char payload[lan_max_payload] = {};
        size_t length = 0;
        int slot = -1;
        ASSERT_TRUE(lan_game_started(at(i), payload, &length, &slot));
        EXPECT_EQ(std::string(payload, length), "course 7");
        // The first slot of A is 0. The one extra player of A pushes the others up by one, so
        // index 1 starts at slot 2 and index 2 at slot 3.
        EXPECT_EQ(slot, i == 0 ? 0 : i + 1);
        // Reading the start consumes it, so a caller that polls lan_game_started sets up a given
        // game once.
        EXPECT_FALSE(lan_game_started(at(i), payload, &length, &slot));
        lan_member m[lan_max_members];
        ASSERT_EQ(lan_game_members(at(i), m), 3);
        EXPECT_EQ(m[0].id, at(0)->own_id);
        EXPECT_EQ(m[0].players, 2);
        EXPECT_EQ(m[2].first_slot, 3);
        // The list has the same order on the three machines, so the machine at index i finds
        // itself at entry i, and the mark is the part that differs between them.
        EXPECT_EQ(m[i].this_machine, 1);
        EXPECT_STREQ(m[1].name, "B");
    }
    // The three outputs may be null for a caller that wants just the yes or no.
    EXPECT_FALSE(lan_game_started(at(0), nullptr, nullptr, nullptr));
}

TEST_F(lan_net, blocks_reach_every_other_member)
{
    start_game(4);
    for (int round = 1; round <= 3; ++round) {
        for (int i = 0; i < 4; ++i)
            publish_counter(at(i), static_cast<uint32_t>(100 * i + round));
        tick(1);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                SCOPED_TRACE(std::to_string(i) + " reads " + std::to_string(j));
                // The case i == j is included: a machine's own block is read back through the same
                // call as the blocks of the others.
                EXPECT_EQ(counter_of(at(i), index_of(at(i), at(j)->own_id)),
                          static_cast<uint32_t>(100 * j + round));
            }
    }
    uint8_t b[lan_max_block];
    // Positions outside the list, here -1 and 4 in a game of four, give length 0 instead of
    // reading beyond the members.
    EXPECT_EQ(lan_block(at(1), -1, b), 0u);
    EXPECT_EQ(lan_block(at(1), 4, b), 0u);
    EXPECT_EQ(lan_block(at(1), 0, b), 8u);
    EXPECT_EQ(b[4], 0xB0);
}

// Being in the game does not give a member a block. Until it publishes, its length is 0 at the
// others, which a caller has to tell apart from real data.
TEST_F(lan_net, a_member_that_sent_nothing_has_an_empty_block)
{
    start_game(2);
    uint8_t b[lan_max_block];
    EXPECT_EQ(lan_block(at(0), 1, b), 0u);
    EXPECT_EQ(lan_block(at(1), 0, b), 0u);
}

// An empty publish still sends a datagram, so the peers hear from the machine, but they go on
// reading its last real block. The sender's own entry does become empty, so the two sides differ
// afterwards.
TEST_F(lan_net, an_empty_publish_keeps_the_previous_block_at_the_receivers)
{
    start_game(2);
    publish_counter(at(1), 55);
    tick(1);
    ASSERT_EQ(counter_of(at(0), 1), 55u);
    // Drops the record of the start and of the first publish, so the count below covers the empty
    // publish alone.
    wire.clear_sent();
    lan_publish(at(1), nullptr, 0);
    EXPECT_EQ(wire.count_sent(lan_block_kind), 1u);
    tick(1);
    EXPECT_EQ(counter_of(at(0), 1), 55u);
    uint8_t b[lan_max_block];
    EXPECT_EQ(lan_block(at(1), 1, b), 0u);  // its own entry is empty now
}

// The limit of 1,024 bytes is checked on both sides: an oversized block does not leave the sender,
// and a receiver drops one that a peer sends all the same.
TEST_F(lan_net, blocks_longer_than_1024_bytes_are_refused_both_ways)
{
    start_game(2);
    std::vector<uint8_t> big(1025, 0x42);
    wire.clear_sent();
    lan_publish(at(1), big.data(), big.size());
    EXPECT_EQ(wire.sent.size(), 0u);
    lan_publish(at(1), big.data(), 1024);
    EXPECT_EQ(wire.count_sent(lan_block_kind), 1u);
    // The 19 bytes are the 15-byte header, the game number, one further byte and the 16-bit block
    // length.
    EXPECT_EQ(wire.sent.back().data.size(), 19u + 1024);
    tick(1);
    uint8_t b[lan_max_block];
    ASSERT_EQ(lan_block(at(0), 1, b), 1024u);

    // a block that claims 1,025 bytes (and carries them) is ignored
    datagram d(lan_block_kind, at(1)->own_id, at(0)->room_id);
    d.u8(at(0)->game_number).u8(0).u16(1025).fill(1025, 0x77);
    take_datagram(at(0), lan_main_socket, address_of(1), d.data(), d.size());
    // The stored block keeps its length and content, so a refused datagram is dropped as a whole
    // and not cut down to the limit.
    ASSERT_EQ(lan_block(at(0), 1, b), 1024u);
    EXPECT_EQ(b[0], 0x42);
    // one that claims more than it carries is short and ignored too
    datagram cut(lan_block_kind, at(1)->own_id, at(0)->room_id);
    cut.u8(at(0)->game_number).u8(0).u16(10).fill(9, 0x77);
    take_datagram(at(0), lan_main_socket, address_of(1), cut.data(), cut.size());
    lan_block(at(0), 1, b);
    EXPECT_EQ(b[0], 0x42);
}

TEST_F(lan_net, blocks_from_another_address_of_a_member_are_ignored)
{
    start_game(3);
    publish_counter(at(1), 5);
    tick(1);
    const int i1 = index_of(at(2), at(1)->own_id);
    ASSERT_EQ(counter_of(at(2), i1), 5u);
    // The datagram is valid in id, room, game number and length. It is fed twice, and just the
    // source address differs between the two.
    datagram d(lan_block_kind, at(1)->own_id, at(0)->room_id);
    d.u8(at(2)->game_number).u8(0).u16(4).u32(999);
    // Keeps the member's port and changes the IP address, so a comparison of ports alone would let
    // it through.
    const lan_address forged = lan_make_address(ip(192, 168, 1, 99), lan_address_port(address_of(1)));
    take_datagram(at(2), lan_main_socket, forged, d.data(), d.size());
    EXPECT_EQ(counter_of(at(2), i1), 5u);
    // The same bytes are taken from the real address, which shows that the earlier refusal was due
    // to the source and not to the content.
    take_datagram(at(2), lan_main_socket, address_of(1), d.data(), d.size());
    EXPECT_EQ(counter_of(at(2), i1), 999u);
}

// Before any block of a member has come, its first one is taken only from the address the
// host's list gave for it.
TEST_F(lan_net, the_first_block_must_come_from_the_listed_address)
{
    start_game(3);
    const int i1 = index_of(at(2), at(1)->own_id);
    // A start alone does not make a peer's address known. The listed address stands in
    // game_members from the beginning, and address_known turns on later, with traffic from the
    // member itself.
    ASSERT_FALSE(at(2)->game_members[i1].address_known);
    ASSERT_EQ(at(2)->game_members[i1].address, address_of(1));
    datagram d(lan_block_kind, at(1)->own_id, at(0)->room_id);
    d.u8(at(2)->game_number).u8(0).u16(4).u32(777);
    take_datagram(at(2), lan_main_socket, lan_make_address(ip(192, 168, 1, 99), 5), d.data(), d.size());
    EXPECT_EQ(counter_of(at(2), i1), 0u);
    // The refused block must not set address_known, or the wrong address would count as confirmed
    // and the real member's blocks could be shut out.
    EXPECT_FALSE(at(2)->game_members[i1].address_known);
    // a leave from the wrong address does not mark it gone either
    const datagram leave(lan_leave_kind, at(1)->own_id, at(0)->room_id);
    take_datagram(at(2), lan_main_socket, lan_make_address(ip(192, 168, 1, 99), 5), leave.data(), leave.size());
    EXPECT_FALSE(at(2)->game_members[i1].gone);
    take_datagram(at(2), lan_main_socket, address_of(1), d.data(), d.size());
    EXPECT_EQ(counter_of(at(2), i1), 777u);
}

TEST_F(lan_net, blocks_of_another_game_number_or_from_strangers_are_ignored)
{
    start_game(2);
    datagram old(lan_block_kind, at(1)->own_id, at(0)->room_id);
    // One less than the running number stands for the game before. The cast keeps the result in
    // one byte, so a running number of 0 would give 255.
    old.u8(static_cast<uint8_t>(at(0)->game_number - 1)).u8(0).u16(4).u32(5);
    take_datagram(at(0), lan_main_socket, address_of(1), old.data(), old.size());
    EXPECT_EQ(counter_of(at(0), 1), 0u);
    // Everything but the sender id fits the running game. No member has this id, so the block has
    // no entry to go to, and both entries are checked for it.
    datagram stranger(lan_block_kind, 0xDEAD, at(0)->room_id);
    stranger.u8(at(0)->game_number).u8(0).u16(4).u32(5);
    take_datagram(at(1), lan_main_socket, lan_make_address(ip(192, 168, 1, 77), 3), stranger.data(), stranger.size());
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(counter_of(at(1), i), 0u);
}

// The members of a game are fixed when it starts. A machine may join the room while a game runs,
// but it gets no blocks and sees no game members until the host starts again.
TEST_F(lan_net, a_machine_that_joined_after_the_start_is_no_game_member)
{
    start_game(2);
    const int late = add("LATE");
    join_direct(late, 0);
    ASSERT_TRUE(tick_until([&] { return lan_role_of(at(late)) == lan_in_room; }, 20));
    // Joining itself sends datagrams to the late machine, so the record is emptied before the
    // check that none go there.
    wire.clear_sent();
    publish_counter(at(0), 1);
    publish_counter(at(1), 1);
    lan_member m[lan_max_members];
    EXPECT_EQ(lan_game_members(at(0), m), 2);
    EXPECT_EQ(lan_game_members(at(late), m), 0);  // in room, not in game
    // Compares the IP address without the port, so a block sent to a different port of the late
    // machine would be caught as well.
    for (const wire_send &w : wire.sent)
        EXPECT_NE(lan_address_ipv4(w.to), wire.machine_ips[machines[late].on_wire]);
    // a new start includes it
    ASSERT_TRUE(lan_start(at(0), "again", 5));
    ASSERT_TRUE(tick_until([&] { return lan_role_of(at(late)) == lan_in_game; }, 20));
    EXPECT_EQ(lan_game_members(at(0), m), 3);
    EXPECT_EQ(lan_game_members(at(late), m), 3);
}

TEST_F(lan_net, a_new_start_ignores_the_old_games_blocks)
{
    start_game(2);
    publish_counter(at(1), 8);
    tick(1);
    ASSERT_EQ(counter_of(at(0), 1), 8u);
    const uint8_t old_game = at(0)->game_number;
    datagram late(lan_block_kind, at(1)->own_id, at(0)->room_id);
    late.u8(old_game).u8(0).u16(4).u32(9);
    ASSERT_TRUE(lan_start(at(0), nullptr, 0));
    // The game number is a single byte and wraps, so the game after 255 has number 0. The cast
    // makes the expected value wrap the same way.
    EXPECT_EQ(at(0)->game_number, static_cast<uint8_t>(old_game + 1));
    // Sender, room and address are still right, so the old game number is the one thing that can
    // keep the 9 out of the new game.
    take_datagram(at(0), lan_main_socket, address_of(1), late.data(), late.size());
    EXPECT_EQ(counter_of(at(0), 1), 0u);  // the new game's members start empty
}

// The host keeps sending the start to a member until a block of the new game comes from it. An
// empty block is enough, so a lost start is made good without the caller's help.
TEST_F(lan_net, the_start_is_resent_until_the_first_block_of_the_new_game)
{
    form_room(3);
    machines[2].stopped = true;  // misses the start
    ASSERT_TRUE(lan_start(at(0), "x", 1));
    // In this tick machine 1 takes the start and its acknowledgement gets back to the host, so the
    // starts counted after the record is cleared are resends to machine 2.
    tick(1);
    EXPECT_EQ(lan_role_of(at(1)), lan_in_game);
    wire.clear_sent();
    tick(5);
    // member 1 acknowledged: only member 2 gets starts, one a tick
    size_t to2 = 0;
    for (const wire_send &w : wire.sent)
        if (w.kind() == lan_start_kind) {
            EXPECT_EQ(w.to, address_of(2));
            ++to2;
        }
    EXPECT_EQ(to2, 5u);
    resume_and_take_the_start(2);
}

TEST_F(lan_net, a_duplicated_start_brings_one_more_empty_acknowledgement)
{
    form_room(2);
    ASSERT_TRUE(lan_start(at(0), "x", 1));
    // Takes the last datagram, or the third from the end if the last is not a start, and the
    // assertion below confirms the pick. It is a copy, so it outlives the clear_sent further down.
    const wire_send start = wire.sent.back().kind() == lan_start_kind ? wire.sent.back() : wire.sent[wire.sent.size() - 3];
    ASSERT_EQ(start.kind(), lan_start_kind);
    tick(1);
    ASSERT_EQ(lan_role_of(at(1)), lan_in_game);
    // Consumes the first start, so that the last check can tell whether the duplicate raised a
    // second one.
    ASSERT_TRUE(lan_game_started(at(1), nullptr, nullptr, nullptr));
    wire.clear_sent();
    take_datagram(at(1), lan_main_socket, start.from, start.data.data(), start.data.size());
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0].kind(), lan_block_kind);
    // A length of 19 is a block without data. It goes to the host alone and tells it to stop
    // resending, which is why a duplicate has to be answered: the earlier acknowledgement may have
    // been lost.
    EXPECT_EQ(wire.sent[0].data.size(), 19u);
    EXPECT_EQ(wire.sent[0].to, address_of(0));
    EXPECT_FALSE(lan_game_started(at(1), nullptr, nullptr, nullptr));  // no second start
}

TEST_F(lan_net, starts_that_do_not_fit_are_ignored)
{
    form_room(2);
    const uint32_t host = at(0)->own_id, me = at(1)->own_id, room = at(0)->room_id;
    const lan_address from = address_of(0);
    // Delivers a start from the host's address and returns the role afterwards. A refused start
    // leaves the machine in the room, so the cases can follow one another without a new set-up.
    auto feed = [&](const datagram &d) {
        take_datagram(at(1), lan_main_socket, from, d.data(), d.size());
        return lan_role_of(at(1));
    };
    datagram none(lan_start_kind, host, room);
    none.u8(1).u8(0).u16(0);
    EXPECT_EQ(feed(none), lan_in_room);
    datagram five(lan_start_kind, host, room);
    five.u8(1).u8(5);
    for (int i = 0; i < 5; ++i)
        five.u32(i ? me : host).u8(1);
    five.u16(0);
    EXPECT_EQ(feed(five), lan_in_room);
    datagram big(lan_start_kind, host, room);
    // The 257 payload bytes are really there, so the limit of 256 refuses this start and not a
    // short read.
    big.u8(1).u8(2).u32(host).u8(1).u32(me).u8(1).u16(257).fill(257, 1);
    EXPECT_EQ(feed(big), lan_in_room);
    datagram cut(lan_start_kind, host, room);
    cut.u8(1).u8(2).u32(host).u8(1).u32(me).u8(1).u16(4).fill(3, 1);
    EXPECT_EQ(feed(cut), lan_in_room);
    datagram not_me(lan_start_kind, host, room);
    not_me.u8(1).u8(2).u32(host).u8(1).u32(0x999).u8(1).u16(0);
    EXPECT_EQ(feed(not_me), lan_in_room);
    // the start's list names the host first and no machine twice
    datagram host_second(lan_start_kind, host, room);
    host_second.u8(1).u8(2).u32(me).u8(1).u32(host).u8(1).u16(0);
    EXPECT_EQ(feed(host_second), lan_in_room);
    datagram me_twice(lan_start_kind, host, room);
    me_twice.u8(1).u8(3).u32(host).u8(1).u32(me).u8(1).u32(me).u8(1).u16(0);
    EXPECT_EQ(feed(me_twice), lan_in_room);
    // player counts outside 1-4 count as 1
    datagram odd(lan_start_kind, host, room);
    odd.u8(1).u8(2).u32(host).u8(0).u32(me).u8(200).u16(0);
    EXPECT_EQ(feed(odd), lan_in_game);
    EXPECT_EQ(at(1)->game_members[0].players, 1);
    EXPECT_EQ(at(1)->game_members[1].players, 1);
    // The host's count of 0 was taken as 1, so the host fills slot 0 and this machine begins at
    // slot 1.
    EXPECT_EQ(at(1)->first_slot, 1);
}

TEST_F(lan_net, only_a_blocks_mode_host_starts)
{
    form_room(2);
    EXPECT_FALSE(lan_start(at(1), "x", 1));
    std::vector<uint8_t> big(257, 0);
    // The payload limit is checked at the sender too: 257 bytes fail and 256 pass.
    EXPECT_FALSE(lan_start(at(0), big.data(), big.size()));
    EXPECT_TRUE(lan_start(at(0), big.data(), 256));
    EXPECT_TRUE(lan_start(at(0), nullptr, 0));  // a new start in game is allowed in blocks mode
}

TEST_F(lan_net, a_silent_game_member_is_waited_for_and_then_gone)
{
    start_game(3);
    for (int i = 0; i < 3; ++i)
        publish_counter(at(i), 1);
    tick(1);
    machines[2].stopped = true;
    const uint32_t id2 = at(2)->own_id;
    char name[12] = {};
    // Runs past both limits. A member silent for 21 to 180 ticks is waited for, and from 181 on it
    // is gone and the waiting ends, so the two states do not overlap.
    for (int t = 0; t < 200; ++t) {
        // Machines 0 and 1 go on publishing, so neither falls silent for the other and machine 2
        // is the one being waited for.
        publish_counter(at(0), 2);
        publish_counter(at(1), 2);
        tick(1);
        const uint32_t silent_for = at(1)->tick - at(1)->game_members[index_of(at(1), id2)].heard_tick;
        SCOPED_TRACE(silent_for);
        EXPECT_EQ(lan_waiting(at(1), name), silent_for > 20 && silent_for < 181);
        EXPECT_EQ(at(1)->game_members[index_of(at(1), id2)].gone != 0, silent_for >= 181);
        EXPECT_EQ(at(0)->game_members[index_of(at(0), id2)].gone != 0, silent_for >= 181);
    }
    // The last calls returned false, yet the buffer still holds the name written while machine 2
    // was waited for.
    EXPECT_STREQ(name, "M2");
    lan_member m[lan_max_members];
    lan_game_members(at(1), m);
    // A gone member keeps its entry, so the positions that callers use for blocks do not shift in
    // the middle of a game.
    EXPECT_EQ(m[2].gone, 1);
    EXPECT_EQ(m[2].heard, 0);
    EXPECT_EQ(m[0].heard, 1);
    // nothing is sent to a gone member
    wire.clear_sent();
    publish_counter(at(1), 3);
    for (const wire_send &w : wire.sent)
        EXPECT_NE(w.to, address_of(2));
}

TEST_F(lan_net, a_member_that_leaves_the_game_is_gone_for_everybody)
{
    start_game(4);
    for (int i = 0; i < 4; ++i)
        publish_counter(at(i), 1);
    tick(1);
    const uint32_t id2 = at(2)->own_id;
    close(2);
    // One tick is enough, far fewer than the 181 ticks of silence that would otherwise be needed,
    // so a leave takes effect without the timeout.
    tick(1);
    for (int i : {0, 1, 3}) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(at(i)->game_members[index_of(at(i), id2)].gone);
    }
    // The room list shrinks to three while the game list keeps the entry with its gone mark, so
    // the two lists must not be indexed alike after a leave.
    EXPECT_EQ(at(0)->member_count, 3);
}

TEST_F(lan_net, after_a_take_over_the_game_goes_on_without_new_starts)
{
    start_game(3);
    for (int t = 0; t < 5; ++t) {
        for (int i = 0; i < 3; ++i)
            publish_counter(at(i), static_cast<uint32_t>(t + 1));
        tick(1);
    }
    machines[0].stopped = true;
    // The two remaining machines keep publishing until the second one becomes host, so the
    // take-over happens in a running game. The bound of 200 ticks ends the loop if it does not
    // come.
    for (int t = 0; t < 200 && !lan_hosting(at(1)); ++t) {
        publish_counter(at(1), 10);
        publish_counter(at(2), 10);
        tick(1);
    }
    ASSERT_TRUE(lan_hosting(at(1)));
    wire.clear_sent();
    for (int t = 0; t < 40; ++t) {
        publish_counter(at(1), static_cast<uint32_t>(100 + t));
        publish_counter(at(2), static_cast<uint32_t>(200 + t));
        tick(1);
    }
    // The new host has no start outstanding. If it sent one, the game would begin anew and the
    // blocks of its members would be emptied.
    EXPECT_EQ(wire.count_sent(lan_start_kind), 0u);
    EXPECT_EQ(lan_role_of(at(2)), lan_in_game);
    // The last round has t = 39, so machine 1 ends at 139 and machine 2 at 239.
    EXPECT_EQ(counter_of(at(2), index_of(at(2), at(1)->own_id)), 139u);
    EXPECT_EQ(counter_of(at(1), index_of(at(1), at(2)->own_id)), 239u);
    EXPECT_EQ(counter_of(at(2), index_of(at(2), at(0)->own_id)), 5u);  // the gone host's block stays
    EXPECT_TRUE(at(2)->game_members[index_of(at(2), at(0)->own_id)].gone);
}
}

namespace {
// Blocks carry no sequence number: a block that arrives late replaces a newer one. Peers
// speak this format, so it stays; the caller must live with an occasional older block.
TEST_F(lan_net, a_late_block_replaces_a_newer_one)
{
    start_game(2);
    auto block = [&](uint32_t v) {
        datagram d(lan_block_kind, at(1)->own_id, at(0)->room_id);
        d.u8(at(0)->game_number).u8(0).u16(4).u32(v);
        take_datagram(at(0), lan_main_socket, address_of(1), d.data(), d.size());
    };
    block(2);
    block(1);
    EXPECT_EQ(counter_of(at(0), 1), 1u);
}
}

namespace {
// Two programs on one computer, the second joined over loopback, and a third on another
// computer: the host heard the second from 127.0.0.1, and its list says so, but from the
// third computer that program is at the host's address.
TEST_F(lan_net, a_member_beside_the_host_and_one_elsewhere_share_blocks)
{
    const int h = add("HOST");
    ASSERT_TRUE(lan_host(at(h)));
    const int beside = join_beside(h, "BESIDE");
    const int away = add("AWAY");
    join_direct(away, h);
    // The member count is part of the condition because the third machine can be in the room
    // before its list names the program beside the host.
    ASSERT_TRUE(tick_until([&] {
        return lan_role_of(at(beside)) == lan_in_room && lan_role_of(at(away)) == lan_in_room &&
               at(away)->member_count == 3;
    }, 100));
    ASSERT_TRUE(lan_start(at(h), "go", 2));
    ASSERT_TRUE(tick_until([&] {
        return lan_role_of(at(beside)) == lan_in_game && lan_role_of(at(away)) == lan_in_game;
    }, 100));
    for (uint32_t t = 1; t <= 5; ++t) {
        for (int i : {h, beside, away})
            publish_counter(at(i), 10 * static_cast<uint32_t>(i) + t);
        tick(1);
    }
    EXPECT_EQ(counter_of(at(away), index_of(at(away), at(beside)->own_id)), 10u * beside + 5);
    EXPECT_EQ(counter_of(at(beside), index_of(at(beside), at(away)->own_id)), 10u * away + 5);
    EXPECT_EQ(counter_of(at(away), index_of(at(away), at(h)->own_id)), 10u * h + 5);
}
}

namespace {
// Traffic that claims the host's id from another address neither ends its rule nor moves it:
// a forged leave would hand the room over, a forged block would redirect the members' joins.
TEST_F(lan_net, datagrams_in_the_hosts_name_from_elsewhere_change_nothing)
{
    start_game(3);
    for (int i = 0; i < 3; ++i)
        publish_counter(at(i), 1);
    tick(1);
    lan_session *m = at(1);
    // Has the host's port on another IP address, so the id, the room and the port all fit and the
    // IP address alone gives the datagrams away.
    const lan_address forged = lan_make_address(ip(192, 168, 1, 66), lan_address_port(address_of(0)));
    const datagram leave(lan_leave_kind, at(0)->own_id, m->room_id);
    datagram block(lan_block_kind, at(0)->own_id, m->room_id);
    block.u8(m->game_number).u8(0).u16(4).u32(666);
    take_datagram(m, lan_main_socket, forged, leave.data(), leave.size());
    take_datagram(m, lan_main_socket, forged, block.data(), block.size());
    EXPECT_EQ(m->host_address, address_of(0));
    EXPECT_EQ(counter_of(m, index_of(m, at(0)->own_id)), 1u);
    // Lets a few ticks pass, so that a change of host set off by the leave would show in the
    // checks below.
    tick(5);
    EXPECT_EQ(lan_role_of(at(1)), lan_in_game);
    EXPECT_FALSE(lan_hosting(at(1)));
    EXPECT_EQ(at(1)->members[0].id, at(0)->own_id);
    EXPECT_FALSE(at(1)->game_members[index_of(at(1), at(0)->own_id)].gone);
}
}
