// NETWORK, NAME, JOIN and ROOM over the console's LAN operations on the virtual wire: the lines
// shown, the players, the problem sentence, the name's letters, the rooms heard and joined, and
// a room's members, START and LEAVE.
#include <gtest/gtest.h>

#include "network_pages_fixture.h"

namespace {

using namespace menu_pages;

// Sets the page directly, without the work done on entering it: no search is begun and name_edit
// is not filled. Tests that depend on that work go in through accept on NETWORK instead.
void on(int32_t page, int32_t item)
{
    menu.page = page;
    menu.item = item;
}

// The x just past a text's last letter, each letter being 8 times the scale wide. Right-aligned
// values are checked by it: "ZED" at x 248 ends at 248 + 24 = 272.
int32_t end_x(const menu_fixture::text &t) { return t.x + 8 * t.scale * static_cast<int32_t>(t.letters.size()); }

TEST_F(network_pages, network_shows_five_lines_or_four_without_two_players)
{
    std::strcpy(console_window_settings.name, "ZED");
    const struct { uint8_t offered; std::vector<std::string> lines; } cases[] = {
        {1, {"HOST", "JOIN", "NAME", "PLAYERS", "BACK"}},
        {0, {"HOST", "JOIN", "NAME", "BACK"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.offered);
        two_players_offered = c.offered;
        // Item 2 is NAME in both layouts, because PLAYERS, the line that may be absent, comes
        // after it.
        on(page_network, 2);
        frame(0);
        const text heading = drawn("NETWORK");
        EXPECT_EQ(heading.y, 32);
        EXPECT_EQ(heading.scale, 2);
        EXPECT_EQ(heading.colour, 224u);
        for (size_t i = 0; i < c.lines.size(); i++) {
            const text line = drawn(c.lines[i]);
            EXPECT_EQ(line.x, 48);
            EXPECT_EQ(line.y, 56 + 14 * static_cast<int32_t>(i));
            EXPECT_EQ(line.colour, i == 2 ? 192u : 224u);
        }
        EXPECT_EQ(shows("PLAYERS"), c.offered == 1);
        const text name = drawn("ZED");
        EXPECT_EQ(end_x(name), 272);
        EXPECT_EQ(name.y, 84);
        EXPECT_EQ(name.colour, 192u);
        EXPECT_EQ(rectangles().back().height, 224);
    }
}

TEST_F(network_pages, players_toggles_between_one_and_two)
{
    on(page_network, 3);
    // The count starts at 1 and each step flips it, so the direction does not matter. Left and
    // right together flip it once, from 2 to 1, and not twice back to where it was.
    const struct { uint32_t action; int32_t players; } steps[] = {
        {menu_right, 2}, {menu_right, 1}, {menu_left, 2}, {menu_accept, 1}, {menu_start, 2}, {menu_left | menu_right, 1},
    };
    for (const auto &s : steps) {
        frame(s.action);
        EXPECT_EQ(console_network_players(), s.players) << s.action;
        EXPECT_EQ(menu.page, page_network);
        char value[8];
        std::snprintf(value, sizeof value, "< %d >", s.players);
        // The new value is expected in the frame of the press, so the action has to be handled
        // before the line is drawn.
        const text t = drawn(value);
        EXPECT_EQ(end_x(t), 272);
        // "< 2 >" is five letters, 40 wide, so it starts at 272 - 40 = 232.
        EXPECT_EQ(t.x, 232);
        EXPECT_EQ(t.y, 98);
        EXPECT_EQ(t.colour, 192u);
    }
    // left or right on another line changes nothing
    on(page_network, 1);
    frame(menu_right);
    EXPECT_EQ(console_network_players(), 1);
}

TEST_F(network_pages, no_network_shows_under_the_lines_until_a_move_or_accept)
{
    wire.fail_opens = true;
    for (uint8_t offered : {1, 0}) {
        SCOPED_TRACE(offered);
        two_players_offered = offered;
        // One row is left empty under the lines: five lines put the sentence at 56 + 14 * 6 = 140,
        // four at 56 + 14 * 5 = 126.
        const int32_t y = offered ? 140 : 126;
        on(page_network, 0);
        frame(menu_accept);  // HOST: no socket
        EXPECT_EQ(menu.page, page_network);
        EXPECT_STREQ(console_network_problem(), "NO NETWORK");
        EXPECT_FALSE(shows("NO NETWORK"));  // read before the accept made it
        // left and right leave it; up, down or accept clear it, and it is drawn that frame
        for (uint32_t action : {0u, uint32_t{menu_left}, uint32_t{menu_right}}) {
            frame(action);
            const text t = drawn("NO NETWORK");
            EXPECT_EQ(t.y, y);
            // The sentence is centred in 320: ten letters of 8 make 80, which gives x 120.
            EXPECT_EQ(t.x, (320 - 80) / 2);
            EXPECT_EQ(t.colour, 192u);
        }
        for (uint32_t clearing : {menu_up, menu_down, menu_accept}) {
            SCOPED_TRACE(clearing);
            on(page_network, 2);
            // The problem is written straight into the record, since the action before it has
            // cleared it and a failed HOST is not repeated for each case.
            std::snprintf(net.problem, sizeof net.problem, "%s", "NO NETWORK");
            frame(clearing);
            EXPECT_EQ(console_network_problem(), nullptr);
            if (clearing != menu_accept) {  // accept on NAME opens NAME
                EXPECT_TRUE(shows("NO NETWORK"));
            }
            // Up and down moved the item and accept opened NAME, so the page is set again before
            // the next frame is looked at.
            on(page_network, 2);
            frame(0);
            EXPECT_FALSE(shows("NO NETWORK"));
        }
    }
}

TEST_F(network_pages, host_opens_room_and_back_lands_on_the_main_network_line)
{
    on(page_network, 0);
    frame(menu_accept);
    ASSERT_TRUE(console_network_in_room());
    EXPECT_TRUE(console_network_hosting());
    EXPECT_EQ(menu.page, page_room);
    EXPECT_EQ(menu.item, 0);
    // The frame that changes the page draws nothing of NETWORK; the new page appears with the next
    // frame.
    EXPECT_FALSE(shows("NETWORK"));
    // The room has to be left first: while this machine is in one, the menus turn other pages into
    // ROOM and the BACK cases could not run.
    console_network_leave();

    for (uint8_t offered : {1, 0}) {
        two_players_offered = offered;
        // BACK is the last line, 4 with PLAYERS and 3 without. The main page's NETWORK line shifts
        // in the same way, from 2 to 1.
        on(page_network, offered ? 4 : 3);
        frame(menu_accept);
        EXPECT_EQ(menu.page, page_main);
        EXPECT_EQ(menu.item, offered ? 2 : 1) << offered;
        EXPECT_FALSE(shows("NETWORK"));
    }
}

TEST_F(network_pages, name_opens_with_the_name_in_eight_letters)
{
    // The name is filled with spaces to eight letters, so an empty one becomes eight spaces.
    // Letters the list lacks, such as the small ones in "a.b", are kept as they are.
    const struct { const char *name, *edit; } cases[] = {
        {"PLAYER", "PLAYER  "}, {"ABCDEFGH", "ABCDEFGH"}, {"", "        "}, {"a.b", "a.b     "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::strcpy(console_window_settings.name, c.name);
        on(page_network, 2);
        // A leftover cursor of 5 shows that entering the page puts it back to 0.
        menu.name_cursor = 5;
        frame(menu_accept);
        EXPECT_EQ(menu.page, page_name);
        EXPECT_EQ(menu.item, 0);
        EXPECT_EQ(menu.name_cursor, 0);
        EXPECT_STREQ(menu.name_edit, c.edit);
        EXPECT_FALSE(shows("NETWORK"));
    }
    // a record whose nine bytes hold no end: eight letters are read and no more
    std::memset(console_window_settings.name, 'Q', sizeof console_window_settings.name);
    on(page_network, 2);
    frame(0);
    // The drawn value obeys the same limit of eight letters, so showing NETWORK does not read past
    // the record either.
    EXPECT_EQ(end_x(drawn("QQQQQQQQ")), 272);
    frame(menu_accept);
    EXPECT_STREQ(menu.name_edit, "QQQQQQQQ");
}

TEST_F(network_pages, the_name_s_letters_step_through_the_list_and_wrap)
{
    struct letter_case { char from; uint32_t action; char to; };
    // Up goes forward through space, A to Z, 0 to 9, full stop, hyphen and round to space; down
    // goes back. A letter not in the list steps as if it were the space, so 'a' goes up to 'A' and
    // down to '-'.
    const letter_case cases[] = {
        {'-', menu_up, ' '},  {' ', menu_down, '-'}, {' ', menu_up, 'A'}, {'A', menu_up, 'B'},  {'A', menu_down, ' '},
        {'Z', menu_up, '0'},  {'9', menu_up, '.'},   {'.', menu_up, '-'}, {'0', menu_down, 'Z'},
        {'a', menu_up, 'A'},  {'a', menu_down, '-'}, {'!', menu_up, 'A'},  // not in the list: the space
        {'B', menu_up | menu_down, 'C'},  // up wins
    };
    for (const letter_case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " " << c.action);
        on(page_name, 0);
        std::strcpy(menu.name_edit, "XXXXXXXX");
        // The cursor stands in the middle so that a change to the letters after it, or a move of
        // the cursor itself, would be noticed.
        menu.name_cursor = 4;
        menu.name_edit[4] = c.from;
        frame(c.action);
        EXPECT_EQ(menu.name_edit[4], c.to);
        EXPECT_STREQ(menu.name_edit + 5, "XXX");
        EXPECT_EQ(menu.name_cursor, 4);
        EXPECT_EQ(menu.page, page_name);
    }
    struct cursor_case { int32_t from; uint32_t action; int32_t to; };
    // The cursor goes round the eight places: right from 7 gives 0 and left from 0 gives 7. With
    // both pressed left wins, so 3 gives 2.
    const cursor_case cursors[] = {
        {7, menu_right, 0}, {0, menu_left, 7}, {3, menu_right, 4}, {3, menu_left, 2}, {3, menu_left | menu_right, 2},
    };
    for (const cursor_case &c : cursors) {
        on(page_name, 0);
        std::strcpy(menu.name_edit, "ABCDEFGH");
        menu.name_cursor = c.from;
        frame(c.action);
        EXPECT_EQ(menu.name_cursor, c.to) << c.from << " " << c.action;
        EXPECT_STREQ(menu.name_edit, "ABCDEFGH");
    }
}

TEST_F(network_pages, the_name_is_drawn_large_with_its_spaces_as_underlines)
{
    on(page_name, 0);
    std::strcpy(menu.name_edit, "Ab C    ");
    // The cursor stands on a space. Drawn as an underline it can carry the chosen colour, where a
    // blank would hide the cursor.
    menu.name_cursor = 2;
    frame(0);
    const text heading = drawn("NAME");
    EXPECT_EQ(heading.y, 32);
    EXPECT_EQ(heading.scale, 2);
    const std::string shown = "Ab_C____";  // a letter not in the list as it is
    int32_t letters = 0;
    // Each letter is a text of its own, since one of them differs in colour. They are picked out
    // by their row, y 80.
    for (const text &t : texts()) {
        if (t.y != 80)
            continue;
        // Stops before a further text on this row could index past the eight letters of shown.
        ASSERT_LT(letters, 8);
        EXPECT_EQ(t.letters, shown.substr(static_cast<size_t>(letters), 1));
        // Eight letters at scale 2 are 128 wide, so the row starts at (320 - 128) / 2 = 96 and
        // steps by 16.
        EXPECT_EQ(t.x, 96 + 16 * letters);
        EXPECT_EQ(t.scale, 2);
        EXPECT_EQ(t.colour, letters == 2 ? 192u : 224u);
        letters++;
    }
    // Without this count the loop would pass with nothing drawn on the row.
    EXPECT_EQ(letters, 8);
    EXPECT_EQ(rectangles().back().height, 224);
}

TEST_F(network_pages, accept_stores_the_letters_up_to_the_last_one_and_back_keeps_the_name)
{
    struct store_case { const char *edit; uint32_t action; const char *name; uint8_t pending; };
    // Only the spaces after the last letter are dropped: " ZED.-9 " keeps its first space and "A
    // B" its inner one. apply_pending is raised just where a name is stored, so back and an
    // all-space name leave it at 0.
    const store_case cases[] = {
        {"A       ", menu_accept, "A", 1},
        {"        ", menu_accept, "OLD", 0},   // eight spaces keep the name
        {"A B     ", menu_start, "A B", 1},
        {" ZED.-9 ", menu_accept, " ZED.-9", 1},
        {"ABCDEFGH", menu_accept, "ABCDEFGH", 1},
        {"NEW     ", menu_back, "OLD", 0},
        {"NEW     ", menu_back | menu_accept, "OLD", 0},  // back first
    };
    for (uint8_t offered : {1, 0})
        for (const store_case &c : cases) {
            SCOPED_TRACE(testing::Message() << c.edit << " " << c.action << " " << int{offered});
            two_players_offered = offered;
            // Clearing the record keeps an apply_pending raised by the case before from being
            // taken for this one's.
            console_window_settings = {};
            std::strcpy(console_window_settings.name, "OLD");
            on(page_name, 0);
            std::strcpy(menu.name_edit, c.edit);
            frame(c.action);
            EXPECT_STREQ(console_window_settings.name, c.name);
            EXPECT_EQ(console_window_settings.apply_pending, c.pending);
            EXPECT_EQ(menu.page, page_network);
            EXPECT_EQ(menu.item, 2);  // NAME is line 2 with four lines or five
            EXPECT_FALSE(shows("NAME"));
        }
}

TEST_F(network_pages, join_without_rooms_has_only_back_and_looks_for_rooms_blinking)
{
    on(page_network, 1);
    frame(menu_accept);
    // Accept on JOIN begins the search itself, so the page opens with a session already listening.
    ASSERT_TRUE(console_network_searching());
    EXPECT_EQ(menu.page, page_join);
    EXPECT_EQ(menu.item, 0);
    menu.blink = 14;
    // The sentence shows for 16 frames and hides for 16: 15 / 16 is 0, shown; 16 / 16 is 1,
    // hidden; 32 / 16 is 2, shown again. The value before the step decides, so at 15 it is still
    // drawn while the counter becomes 16.
    const struct { int32_t blink; bool shown; } blinks[] = {{14, true}, {15, true}, {16, false}, {31, false}, {32, true}};
    for (const auto &b : blinks) {
        SCOPED_TRACE(b.blink);
        menu.blink = b.blink;
        frame(menu_down);  // one line: stays on BACK
        EXPECT_EQ(menu.blink, b.blink + 1);
        EXPECT_EQ(menu.item, 0);
        EXPECT_EQ(drawn("JOIN").y, 32);
        const text back = drawn("BACK");
        EXPECT_EQ(back.x, 48);
        EXPECT_EQ(back.y, 56);
        EXPECT_EQ(back.colour, 192u);
        EXPECT_EQ(shows("LOOKING FOR ROOMS"), b.shown);
        if (b.shown) {
            const text t = drawn("LOOKING FOR ROOMS");
            // With no rooms BACK takes the first row, 56. The sentence stands two rows lower, at
            // 84, leaving one empty.
            EXPECT_EQ(t.y, 84);
            EXPECT_EQ(t.x, (320 - 136) / 2);
            EXPECT_EQ(t.colour, 224u);
        }
    }
    // accept on BACK leaves the search, back on NETWORK's JOIN line
    frame(menu_accept);
    EXPECT_FALSE(console_network_searching());
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 1);
    // and back does the same
    frame(menu_accept);
    // JOIN opens again without the item being set, because leaving the page put it on NETWORK's
    // JOIN line.
    ASSERT_EQ(menu.page, page_join);
    frame(menu_back);
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 1);
}

TEST_F(network_pages, join_lists_the_rooms_refuses_a_full_one_and_joins_another)
{
    // FULL's room of four, and OPEN's of one
    const size_t full = add_peer("FULL");
    ASSERT_TRUE(lan_host(peer_session(full)));
    // Three guests and the host itself make the four members that fill the room.
    for (const char *name : {"B", "C", "D"})
        join(add_peer(name), address_of(full));
    const size_t open = add_peer("OPEN");
    ASSERT_TRUE(lan_host(peer_session(open)));
    lan_member members[lan_max_members];
    ASSERT_TRUE(tick_until([&] { return lan_members(peer_session(full), members) == 4; }, 200));
    // Makes this machine the current one on the wire again after the peers' work, before the menu
    // opens its search.
    wire.current = own_wire;

    on(page_network, 1);
    frame(menu_accept);
    ASSERT_EQ(menu.page, page_join);
    // Both rooms must be heard and FULL's count must have reached 4. The index is checked first
    // because room_of gives a negative number for a room not yet listed.
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 2 && room_of("FULL") >= 0 && net.rooms[room_of("FULL")].members == 4; }, 300));
    // The rooms are found by name, so the expected rows do not depend on which was heard first.
    const int32_t full_room = room_of("FULL"), open_room = room_of("OPEN");
    ASSERT_GE(open_room, 0);
    frame(0);
    const text full_text = drawn("FULL     4/4");
    EXPECT_EQ(full_text.x, 48);
    EXPECT_EQ(full_text.y, 56 + 14 * full_room);
    EXPECT_EQ(full_text.colour, full_room == 0 ? 192u : 224u);
    EXPECT_EQ(drawn("OPEN     1/4").y, 56 + 14 * open_room);
    EXPECT_EQ(drawn("BACK").y, 84);
    EXPECT_FALSE(shows("LOOKING FOR ROOMS"));

    // the shared moves count both rooms and BACK
    menu.item = 2;
    // There are three lines, so down from BACK at 2 wraps to 0 and up from 0 wraps to 2.
    frame(menu_down);
    EXPECT_EQ(menu.item, 0);
    frame(menu_up);
    EXPECT_EQ(menu.item, 2);

    menu.item = full_room;
    // Accept on a full room is refused before any request: the search goes on and the line stays
    // chosen.
    frame(menu_accept);
    EXPECT_EQ(menu.page, page_join);
    EXPECT_TRUE(console_network_searching());
    EXPECT_EQ(drawn("FULL     4/4").colour, 192u);

    menu.item = open_room;
    frame(menu_accept);
    EXPECT_EQ(menu.page, page_room);
    EXPECT_EQ(menu.item, 0);
    EXPECT_TRUE(console_network_joining());
    EXPECT_FALSE(shows("JOIN"));
}

TEST_F(network_pages, a_guest_waits_for_the_room_then_for_the_host_and_can_leave)
{
    const size_t host = add_peer("HOST");
    ASSERT_TRUE(lan_host(peer_session(host)));
    wire.current = own_wire;
    console_network_search();
    ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 1; }, 200));
    on(page_join, 0);
    frame(menu_accept);
    ASSERT_TRUE(console_network_joining());

    menu.blink = 0;
    frame(menu_down);  // one line: LEAVE stays chosen
    EXPECT_EQ(menu.item, 0);
    EXPECT_EQ(drawn("JOINING").y, 32);
    text waiting = drawn("WAITING FOR THE ROOM");
    // The sentence has a fixed row below places for four members, 56 + 14 * 4 = 112, and LEAVE
    // comes one row later at 126. Neither moves as members arrive.
    EXPECT_EQ(waiting.y, 112);
    EXPECT_EQ(waiting.x, (320 - 160) / 2);
    EXPECT_EQ(waiting.colour, 224u);
    text leave = drawn("LEAVE");
    EXPECT_EQ(leave.x, 48);
    EXPECT_EQ(leave.y, 126);
    EXPECT_EQ(leave.colour, 192u);
    EXPECT_EQ(menu.blink, 1);

    // The role and the member list are both waited for, since the rows below need the two names.
    ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_room && console_network_member_count() == 2; }, 200));
    menu.blink = 16;
    frame(0);
    EXPECT_EQ(drawn("ROOM").y, 32);
    EXPECT_FALSE(shows("WAITING FOR THE HOST"));  // blinking
    // 33 / 16 is 2, an even half-period, so the sentence is shown; at 16 it was hidden.
    menu.blink = 33;
    frame(0);
    waiting = drawn("WAITING FOR THE HOST");
    EXPECT_EQ(waiting.y, 112);
    // The host is member 1 and this machine member 2. Their names are filled to eight letters,
    // which is why the texts end in spaces.
    const text first = drawn("1 HOST    ");
    EXPECT_EQ(first.x, 64);
    EXPECT_EQ(first.y, 56);
    EXPECT_EQ(first.colour, 224u);
    EXPECT_EQ(drawn("2 PLAYER  ").y, 70);
    // A guest gets neither form of the START line, so LEAVE is its only line and takes the row
    // where the host has START.
    EXPECT_FALSE(shows("START"));
    EXPECT_FALSE(shows("START: 2 OR MORE"));
    leave = drawn("LEAVE");
    EXPECT_EQ(leave.y, 126);
    EXPECT_EQ(leave.colour, 192u);

    frame(menu_accept);
    EXPECT_FALSE(console_network_in_room());
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 0);
    EXPECT_FALSE(shows("ROOM"));
}

TEST_F(network_pages, the_host_alone_cannot_start_and_with_a_guest_starts)
{
    on(page_network, 0);
    frame(menu_accept);
    ASSERT_EQ(menu.page, page_room);
    frame(0);
    EXPECT_EQ(drawn("ROOM").colour, 224u);
    const text me = drawn("1 PLAYER  ");
    EXPECT_EQ(me.x, 64);
    EXPECT_EQ(me.y, 56);
    // Alone, the host still has a chosen START line, but its text gives the condition instead. The
    // line stays in place, so LEAVE remains item 1 at 140 whether or not a start is possible.
    text start = drawn("START: 2 OR MORE");
    EXPECT_EQ(start.x, 48);
    EXPECT_EQ(start.y, 126);
    EXPECT_EQ(start.colour, 192u);
    text leave = drawn("LEAVE");
    EXPECT_EQ(leave.x, 48);
    EXPECT_EQ(leave.y, 140);
    EXPECT_EQ(leave.colour, 224u);
    EXPECT_FALSE(shows("WAITING FOR THE HOST"));
    const int32_t blink = menu.blink;
    // Accept on that line changes nothing: no link is made and the room stays open.
    frame(menu_accept);
    EXPECT_EQ(menu.page, page_room);
    EXPECT_EQ(net.linked, 0);
    EXPECT_TRUE(console_network_in_room());
    EXPECT_EQ(menu.blink, blink);  // the host's page does not blink

    join(add_peer("GUEST"), own_address());
    ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 200));
    frame(0);
    start = drawn("START");
    EXPECT_EQ(start.y, 126);
    EXPECT_EQ(start.colour, 192u);
    EXPECT_EQ(drawn("2 GUEST   ").y, 70);
    frame(menu_down);
    EXPECT_EQ(menu.item, 1);
    EXPECT_EQ(drawn("LEAVE").colour, 192u);
    EXPECT_EQ(drawn("START").colour, 224u);
    // The move is applied before accept. The item goes from LEAVE at 1 up to START at 0, and
    // accept then starts; in the other order it would leave the room.
    frame(menu_up | menu_accept);
    EXPECT_EQ(net.linked, 1);
    EXPECT_TRUE(console_network_start_pending());
    // Starting does not change the page here; the start is left pending for its taker.
    EXPECT_EQ(menu.page, page_room);
}

TEST_F(network_pages, a_room_that_is_gone_or_left_with_back_gives_network_at_its_first_line)
{
    on(page_network, 0);
    frame(menu_accept);
    ASSERT_EQ(menu.page, page_room);
    // Back leaves the room from either line. Starting on 1 also shows that NETWORK's item is set
    // to 0 and not carried over.
    menu.item = 1;
    frame(menu_back);
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 0);
    // accept on LEAVE
    on(page_network, 0);
    frame(menu_accept);
    on(page_room, 1);
    // The start button counts as accept, so on LEAVE it leaves the room and does not start a race.
    frame(menu_start);
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 0);
    // no room any more: NETWORK at once, nothing drawn
    on(page_room, 1);
    frame(0);
    EXPECT_EQ(menu.page, page_network);
    EXPECT_EQ(menu.item, 0);
    EXPECT_FALSE(shows("ROOM"));
}

}  // namespace
