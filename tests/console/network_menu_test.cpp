// The LAN operations of the network pages and the front end.
#include "lan_race_fixture.h"

#include "lan/lan_session.h"

using network_menu = lan_race;

TEST_F(network_menu, players_are_one_or_two)
{
    // Only 2 gives two players. 3 is not cut down to 2 but falls to 1, as zero and negative
    // numbers do, so a caller reads back 1 or 2.
    const struct { int32_t asked, got; } cases[] = {{2, 2}, {3, 1}, {1, 1}, {0, 1}, {-2, 1}};
    for (const auto &c : cases) {
        EXPECT_EQ(console_network_set_players(c.asked), c.got) << c.asked;
        EXPECT_EQ(console_network_players(), c.got);
    }
}

TEST_F(network_menu, the_host_alone_cannot_start)
{
    console_network_host();
    ASSERT_NE(net.session, nullptr);
    EXPECT_TRUE(console_network_hosting());
    EXPECT_TRUE(console_network_in_room());
    EXPECT_EQ(console_network_member_count(), 1);
    tick(5);
    EXPECT_FALSE(console_network_can_start());
    // The call is made although can_start is false: the operation itself has to refuse, leaving
    // linked at 0 and the role unchanged, rather than rely on a page having asked first.
    console_network_start();
    EXPECT_EQ(net.linked, 0);
    EXPECT_EQ(lan_role_of(net.session), lan_in_room);
}

TEST_F(network_menu, take_start_gives_the_players_once)
{
    players_wanted = 2;
    host_race(1);
    EXPECT_TRUE(console_network_start_pending());
    // Taking the start also clears it. The first call gives 2 and the second 0, so one start
    // cannot be acted on twice and the caller has to keep the value.
    EXPECT_EQ(console_network_take_start(), 2);
    EXPECT_FALSE(console_network_start_pending());
    EXPECT_EQ(console_network_take_start(), 0);
}

TEST_F(network_menu, a_member_racing_or_not_heard_keeps_the_start_back)
{
    host_room(1);
    ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 50));
    lan_set_status(at(0), 1);
    // The status travels over the wire, so the refusal comes some ticks after it is set. The 30
    // further ticks show that it holds and is not a passing state.
    ASSERT_TRUE(tick_until([&] { return !console_network_can_start(); }, 50));
    tick(30);
    EXPECT_FALSE(console_network_can_start());
    lan_set_status(at(0), 0);
    ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 50));
    // This machine's own mode is read on the spot: the answer changes with no tick between, unlike
    // a peer's status.
    set_mode(screen_2, 6);  // this machine still plays
    EXPECT_FALSE(console_network_can_start());
    set_mode(screen_2, 0);
    peers[0].stopped = true;
    // A stopped peer sends no farewell, so only its silence can tell. That takes longer to notice
    // than a status, hence 100 ticks instead of 50.
    ASSERT_TRUE(tick_until([&] { return !console_network_can_start(); }, 100));
}

TEST_F(network_menu, rooms_show_their_members_of_four_and_a_full_room_says_so)
{
    add_peer("PLAYER");
    add_peer("SECOND");
    ASSERT_TRUE(lan_host(at(0)));
    lan_room room;
    ASSERT_TRUE(lan_join(at(1), lan_room_at(&room, address_of(0))));
    lan_member m[lan_max_members];
    ASSERT_TRUE(tick_until([&] { return lan_members(at(0), m) == 2; }, 100));
    // This machine is in neither peer's room. It learns the member count only from what it hears
    // while searching, so the wait covers both the room and its count.
    console_network_search();
    EXPECT_TRUE(console_network_searching());
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 1 && net.rooms[0].members == 2; }, 200));
    char text[32];
    // The text has fixed columns: the name filled to 8, a space, then "2/4", which makes 8 + 1 + 3
    // = 12.
    EXPECT_EQ(console_network_room(0, text, sizeof text), 12u);
    EXPECT_STREQ(text, "PLAYER   2/4");
    EXPECT_FALSE(console_network_room_full(0));
    // The size counts the closing zero, so 5 leaves four letters. The result is the length
    // written, not the 12 that the whole text would need.
    EXPECT_EQ(console_network_room(0, text, 5), 4u);  // what the buffer holds
    EXPECT_STREQ(text, "PLAY");

    add_peer("THIRD");
    add_peer("FOURTH");
    ASSERT_TRUE(lan_join(at(2), lan_room_at(&room, address_of(0))));
    ASSERT_TRUE(lan_join(at(3), lan_room_at(&room, address_of(0))));
    ASSERT_TRUE(tick_until([&] { return net.rooms[0].members == 4; }, 300));
    EXPECT_EQ(console_network_room(0, text, sizeof text), 12u);
    EXPECT_STREQ(text, "PLAYER   4/4");
    EXPECT_TRUE(console_network_room_full(0));
}

TEST_F(network_menu, an_index_outside_what_was_heard_gives_an_empty_text)
{
    host_room(1);
    char text[32] = "old";
    // This machine hosts and has heard no rooms, so even index 0 is outside. The buffer starts as
    // "old" to show that a refused index empties it instead of leaving stale text.
    for (int32_t i : {-1, 0, 7, 8}) {
        EXPECT_EQ(console_network_room(i, text, sizeof text), 0u) << i;
        EXPECT_STREQ(text, "");
        EXPECT_FALSE(console_network_room_full(i));
    }
    // The room has two members, at 0 and 1, so 2 is the first index past them.
    for (int32_t i : {-1, 2, 4}) {
        std::strcpy(text, "old");
        EXPECT_EQ(console_network_member(i, text, sizeof text), 0u) << i;
        EXPECT_STREQ(text, "");
    }
    // Index 0 is a real member here; the size of 0 is what forbids writing through the null
    // pointer.
    EXPECT_EQ(console_network_member(0, nullptr, 0), 0u);
}

TEST_F(network_menu, members_show_their_number_name_and_two_players)
{
    players_wanted = 2;
    host_room(1);
    char text[32];
    // Number, space, name filled to 8, then " 2P": 1 + 1 + 8 + 3 = 13. A machine with one player
    // has no suffix and stops at 10.
    EXPECT_EQ(console_network_member(0, text, sizeof text), 13u);
    EXPECT_STREQ(text, "1 PLAYER   2P");
    EXPECT_EQ(console_network_member(1, text, sizeof text), 10u);
    EXPECT_STREQ(text, "2 PEER1   ");
}

TEST_F(network_menu, join_does_nothing_beyond_the_rooms_or_while_not_searching)
{
    add_peer("HOST");
    ASSERT_TRUE(lan_host(at(0)));
    console_network_search();
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 1; }, 200));
    // With one room heard, 1 is the first index past the list and -1 lies before it. Both must
    // leave the search running.
    console_network_join(1);
    console_network_join(-1);
    EXPECT_TRUE(console_network_searching());
    console_network_join(0);
    EXPECT_TRUE(console_network_joining());
    // Being in a room already counts while the answer is awaited, so joining and in_room are true
    // together.
    EXPECT_TRUE(console_network_in_room());
    ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_room; }, 100));
    console_network_join(0);  // not searching any more
    EXPECT_EQ(lan_role_of(net.session), lan_in_room);
}

TEST_F(network_menu, a_problem_becomes_the_page_s_sentence_and_the_session_ends)
{
    // Four problems are turned into sentences of their own; any other text passes through
    // unchanged, as lan_out_of_step does.
    const struct { const char *problem, *sentence; } cases[] = {
        {lan_no_answer, "THE ROOM DID NOT ANSWER"},
        {lan_room_full, "THE ROOM IS FULL"},
        {lan_host_gone, "THE ROOM IS GONE"},
        {lan_left_out, "LEFT OUT OF THE ROOM"},
        {lan_out_of_step, lan_out_of_step},
        {"ANY OTHER TEXT", "ANY OTHER TEXT"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(problem_text(c.problem), c.sentence);

    add_peer("HOST");
    ASSERT_TRUE(lan_host(at(0)));
    console_network_search();
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 1; }, 200));
    // The peer stops after it was heard, so the room is still listed and the join has something to
    // ask, but no answer comes.
    peers[0].stopped = true;  // the room stops answering
    console_network_join(0);
    ASSERT_TRUE(tick_until([&] { return console_network_problem() != nullptr; }, 1000));
    EXPECT_STREQ(console_network_problem(), "THE ROOM DID NOT ANSWER");
    // The session and its rooms are gone by the time the problem can be read, so the sentence must
    // outlive them. It stays until problem_seen clears it.
    EXPECT_EQ(net.session, nullptr);
    EXPECT_FALSE(console_network_open());
    EXPECT_EQ(console_network_room_count(), 0);
    console_network_problem_seen();
    EXPECT_EQ(console_network_problem(), nullptr);
}

TEST_F(network_menu, no_socket_says_no_network)
{
    // Hosting and searching each need a socket, so both have to report the failure and leave no
    // session behind.
    wire.fail_opens = true;
    console_network_host();
    EXPECT_STREQ(console_network_problem(), "NO NETWORK");
    EXPECT_EQ(net.session, nullptr);
    console_network_search();
    EXPECT_STREQ(console_network_problem(), "NO NETWORK");
    EXPECT_FALSE(console_network_open());
}

TEST_F(network_menu, the_session_takes_the_player_s_name_and_players_and_the_settings_record)
{
    // The name, players and loss are set before hosting because the session takes them when it is
    // opened.
    std::strcpy(console_window_settings.name, "ZED");
    players_wanted = 2;
    console_lan_settings.loss_percent = 10;
    console_network_host();
    ASSERT_NE(net.session, nullptr);
    EXPECT_STREQ(net.members[0].name, "ZED");
    EXPECT_EQ(net.members[0].players, 2);
    EXPECT_EQ(net.session->settings.loss_percent, 10);
    EXPECT_EQ(net.session->settings.mode, lan_blocks_mode);
    // The magic is compared as four bytes, so it needs no closing zero.
    EXPECT_EQ(std::memcmp(net.session->settings.magic, "TAMZ", 4), 0);
    EXPECT_EQ(net.session->settings.app_version, 2);
    EXPECT_EQ(net.session->settings.room_port, 27720);
    EXPECT_TRUE(console_network_open());
}

TEST_F(network_menu, describe_says_the_role_and_the_race)
{
    char text[256];
    EXPECT_EQ(console_network_describe(text, sizeof text), std::strlen("off, 0 members"));
    EXPECT_STREQ(text, "off, 0 members");
    host_race(1);
    // The comma runs the call first and then hands the filled buffer to the comparison.
    EXPECT_STREQ((console_network_describe(text, sizeof text), text), "in room (host), 2 members");
    // Until these fields are written the text stops after the members. The handling seat supplies
    // "host player 1" and its flag "(this)"; the count, time and time left come from that seat's
    // record.
    uint8_t *s1 = work_ram(screen_1);
    write32(s1 + rs::group_copy, 0x20FC80);
    write8(s1 + rs::handling_seat, 1);
    write8(s1 + rs::is_handling_seat, 255);
    write8(seat_record(1) + lr::group_count, 2);
    write32(seat_record(1) + lr::group_race_time, 12345);
    write16(seat_record(1) + lr::group_time_left, 600);
    // All four segments are printed although the racers are 2, and 65535 shows that they are read
    // as unsigned.
    const uint16_t segments[4] = {10, 20, 300, 65535};
    for (uint32_t k = 0; k < 4; ++k)
        write16(seat_record(k) + lr::car_segment, segments[k]);
    const char *full = "in room (host), 2 members, machine 1 of 2, host player 1 (this), racers 2, time 12345, "
                       "left 600, segments 10 20 300 65535";
    EXPECT_EQ(console_network_describe(text, sizeof text), std::strlen(full));
    EXPECT_STREQ(text, full);
    // a short buffer holds the whole parts that fit
    const size_t cut = std::strlen(full) - 4;
    // The buffer holds 5 characters fewer than the text. A plain cut would end in "300 " with a
    // stray space, but the last part, " 65535", is dropped whole.
    std::vector<char> small(cut);
    console_network_describe(small.data(), small.size());
    EXPECT_STREQ(small.data(), "in room (host), 2 members, machine 1 of 2, host player 1 (this), racers 2, time 12345, "
                               "left 600, segments 10 20 300");
    // "in room (host), 2 members" is 25 characters and counts as one part. Only 19 fit, so the
    // result is empty rather than the role alone.
    char tiny[20];
    console_network_describe(tiny, sizeof tiny);
    EXPECT_STREQ(tiny, "");
}
