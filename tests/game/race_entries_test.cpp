// Race entries over the link, and the readiness of a race group's players.
#include "link_fixture.h"

#include "game/operator/settings.h"

// Drives race_entries_update one pass at a time and checks what it leaves in the link records and
// the screen's fields. A test picks its seat with use_screen, plants requests, events or echoes in
// the records, runs a pass and reads the results back. On seat 0 the update acts as master,
// turning join requests into a countdown and numbered events. On seat 1 it applies the events
// found in seat 0's record, echoes their serial and keeps the group list. The last test covers the
// ready bytes that players_not_ready looks up through a published group.
TEST(race_entries, the_master_opens_entries_with_the_countdown_of_its_machines)
{
    struct open_case { const char *name; uint8_t link_off, machines, received; uint16_t countdown; };
    const open_case cases[] = {
        {"alone", 0, 1, 0, 600},
        {"the link off: row 0", 1, 3, 0, 900},
        {"four machines", 0, 4, 0, 150},
        {"a count past four machines takes the last row", 0, 9, 0, 150},
        {"the entry that fills the group: at most 40", 0, 1, 1, 40},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        link_fixture f;
        f.use_screen(0);
        write8(settings_at(settings_layout::communication), c.link_off);
        write8(work_ram(link_machines_address), c.machines);
        // In the last row, one entry already received plus seat 1's request fills the group, so
        // the 600 of a single machine is cut to 40. The other rows start from 0 received and keep
        // their full value.
        write8(screen + rs::entries_received, c.received);
        write8(f.seat_record(1) + lr::join_request, 255);
        race_entries_update();
        EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), c.countdown);
        EXPECT_EQ(read8(f.own(0) + lr::entry_event), 1u);
        EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
        EXPECT_EQ(read8(screen + rs::seat_entered + 1), 255u);
    }
}

TEST(race_entries, the_countdown_runs_and_closes)
{
    struct run_case { uint16_t before; bool entry; uint8_t received; uint16_t after; };
    // A pass takes one off a running countdown and then applies the cap if an entry fills the
    // group: 50 becomes 49 and then 40, while 30 becomes 29, already below the cap.
    const run_case cases[] = {
        {50, false, 0, 49},
        {50, true, 0, 49},
        {50, true, 1, 40},   // a late entry that fills the group: min(49, 40)
        {30, true, 1, 29},   // min(29, 40)
        {0, false, 0, 0},    // nobody asks: entries stay shut
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.before << " " << c.entry);
        link_fixture f;
        f.use_screen(0);
        write16(f.own(0) + lr::entry_countdown, c.before);
        write8(screen + rs::entries_received, c.received);
        if (c.entry)
            write8(f.seat_record(1) + lr::join_request, 255);
        race_entries_update();
        EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), c.after);
        // The serial moves when an event is published, so a pass that merely counts down leaves it
        // at 0.
        EXPECT_EQ(read8(f.own(0) + lr::entry_serial), c.entry ? 1u : 0u);
    }

    link_fixture f;
    f.use_screen(0);
    // The step from 1 to 0 closes entries: event 255 goes out under a new serial and all eight
    // seat marks are cleared. They are set beforehand so that the clearing shows.
    write16(f.own(0) + lr::entry_countdown, 1);
    for (uint32_t i = 0; i < 8; i++)
        write8(screen + rs::seat_entered + i, 255);
    race_entries_update();
    EXPECT_EQ(read16(f.own(0) + lr::entry_countdown), 0u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 255u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
    for (uint32_t i = 0; i < 8; i++)
        EXPECT_EQ(read8(screen + rs::seat_entered + i), 0u) << i;
    EXPECT_EQ(f.link_byte(0x80000A), 1u);
}

TEST(race_entries, one_entry_a_pass_and_only_once_the_last_came_back)
{
    link_fixture f;
    f.use_screen(0);
    write8(f.seat_record(0) + lr::join_request, 255);
    write8(f.seat_record(1) + lr::join_request, 255);
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 0u);
    EXPECT_EQ(read8(screen + rs::seat_entered + 1), 0u);
    // the event has not come back through the link: nothing more
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 1u);
    EXPECT_EQ(read8(screen + rs::seat_entered + 1), 0u);
    // Echoing serial 1 in seat 0's received record lets the master publish again. Both requests
    // are still up, yet the next event is seat 1, so a seat already entered is not taken twice.
    write8(f.seat_record(0) + lr::entry_echo, 1);
    race_entries_update();
    EXPECT_EQ(read8(f.own(0) + lr::entry_event), 1u);
    EXPECT_EQ(read8(f.own(0) + lr::entry_serial), 2u);
}

TEST(race_entries, events_list_the_group_and_the_handling_seat_publishes_it)
{
    link_fixture f;
    f.use_screen(1);  // seat 1, not the master
    uint8_t *master = f.seat_record(0);
    write8(f.own(1) + lr::join_request, 255);
    // seat 1 itself enters first
    write8(master + lr::entry_serial, 1);
    // The event is the number of the seat that entered; the serial beside it tells a new event
    // from one already applied.
    write8(master + lr::entry_event, 1);
    race_entries_update();
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 1u);
    EXPECT_EQ(read8(screen + rs::entries_received), 1u);
    EXPECT_EQ(read8(screen + rs::entry_seats), 1u);
    // Finding its own number in the event, seat 1 drops its request and marks itself listed. As
    // the first in the list here, it also becomes the handling seat.
    EXPECT_EQ(read8(f.own(1) + lr::join_request), 0u);
    EXPECT_EQ(read8(screen + rs::is_listed), 255u);
    EXPECT_EQ(read8(screen + rs::handling_seat), 1u);
    EXPECT_EQ(read8(screen + rs::is_handling_seat), 255u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 1u);
    EXPECT_EQ(read8(f.own(1) + lr::group_seats), 1u);
    // then seat 0
    write8(master + lr::entry_serial, 2);
    write8(master + lr::entry_event, 0);
    race_entries_update();
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 2u);
    // The group keeps the order of entry, not of seat numbers: seat 1 stays at index 0 and seat 0
    // follows at index 1.
    EXPECT_EQ(read8(f.own(1) + lr::group_seats + 1), 0u);
    // an event seen twice is applied once
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 2u);
    // entries closed: the next entries start a new group
    write8(master + lr::entry_serial, 3);
    write8(master + lr::entry_event, 255);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 0u);
    EXPECT_EQ(read8(screen + rs::is_listed), 0u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 2u);  // the published group stays
}

TEST(race_entries, a_seat_not_listed_counts_entries_but_publishes_nothing)
{
    link_fixture f;
    f.use_screen(1);
    write8(f.seat_record(0) + lr::entry_serial, 1);
    write8(f.seat_record(0) + lr::entry_event, 0);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 1u);
    EXPECT_EQ(read8(screen + rs::is_listed), 0u);
    EXPECT_EQ(read8(f.own(1) + lr::group_count), 0u);
}

TEST(race_entries, events_past_the_seats_or_the_list_are_not_applied)
{
    link_fixture f;
    f.use_screen(1);
    uint8_t *master = f.seat_record(0);
    write8(master + lr::entry_serial, 1);
    write8(master + lr::entry_event, 9);
    race_entries_update();
    // The number 9 is neither a seat from 0 to 7 nor the closing 255. A master holds its next
    // entry until the serial has come back, so even a dropped event has to be echoed.
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 1u);  // the serial is taken
    EXPECT_EQ(read8(screen + rs::entries_received), 0u);

    // With 8 entries received the list is full. Storing seat 3 at index 8 would turn the 255 of
    // is_handling_seat into 3.
    write8(screen + rs::entries_received, 8);
    write8(screen + rs::is_listed, 255);
    write8(screen + rs::is_handling_seat, 255);
    write8(master + lr::entry_serial, 2);
    write8(master + lr::entry_event, 3);
    race_entries_update();
    EXPECT_EQ(read8(screen + rs::entries_received), 8u);
    EXPECT_EQ(read8(screen + rs::is_handling_seat), 255u);  // +0x310 + 8: not overwritten
    EXPECT_EQ(read8(f.own(1) + lr::entry_echo), 2u);
}

TEST(race_entries, idle_screens_show_the_ranking_and_invite_their_seats)
{
    struct mode_case { uint8_t mode; bool ended, countdown; uint8_t mode_after; };
    // Mode 1 with both conditions shows both effects: the ended game clears v20E02E, and the
    // countdown decides the mode, 7 rather than 5.
    const mode_case cases[] = {
        {2, true, false, 5}, {5, true, false, 5}, {6, true, false, 6}, {0, true, false, 0},
        {3, false, true, 7}, {1, true, true, 7}, {6, false, true, 6}, {8, false, true, 8},
        {4, false, false, 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.ended << " " << c.countdown);
        link_fixture f;
        f.use_screen(1);
        // The mode is the low byte of a 32-bit field and the steps are the bytes above it. They
        // start at 3 so that clearing shows: mode 2 begins as 0x03030302 and must end as plain 5.
        write32(screen + sf::game_mode, 0x03030300u | c.mode);
        world->v20E02E = 9;
        if (c.ended)
            write8(f.seat_record(1) + lr::game_ended, 255);
        if (c.countdown)
            write16(f.seat_record(0) + lr::entry_countdown, 33);
        race_entries_update();
        EXPECT_EQ(read8(screen + sf::game_mode), c.mode_after);
        // An ended game in mode 5 stays in 5, so this check is passed over; v20E02E going from 9
        // to 0 is what shows that the end was handled.
        if (c.mode_after != c.mode) {
            EXPECT_EQ(read32(screen + sf::game_mode), c.mode_after);  // the steps cleared with it
        }
        EXPECT_EQ(world->v20E02E, c.ended && c.mode >= 1 && c.mode <= 5 ? 0u : 9u);
    }
}

TEST(race_records, clear_ready_and_not_ready)
{
    link_fixture f;
    f.use_screen(1);
    // The 0x77 fill shows the bounds of the clear: the 80 bytes from 0x30 to 0x7F become 0 and the
    // first 48 keep their value.
    for (uint32_t i = 0; i < 128; i++)
        write8(f.own(1) + i, 0x77);
    race_record_clear();
    for (uint32_t i = 0; i < 128; i++)
        EXPECT_EQ(read8(f.own(1) + i), i >= 0x30 && i < 0x80 ? 0u : 0x77u) << i;
    set_player_ready();
    EXPECT_EQ(read8(f.own(1) + lr::ready), 255u);

    // the group of seats 3 and 6, read at 0x20FC00 + race_copy_player_offsets[seat]
    write32(screen + rs::group_copy, seat_link_records);
    write8(f.seat_record(0) + lr::group_count, 2);
    write8(f.seat_record(0) + lr::group_seats, 3);
    write8(f.seat_record(0) + lr::group_seats + 1, 6);
    // The result is a yes or no, not a count: 1 with both players missing, still 1 with just seat
    // 6 missing, 0 once both are ready.
    EXPECT_EQ(players_not_ready(), 1u);
    write8(f.seat_record(3) + lr::ready, 255);
    EXPECT_EQ(players_not_ready(), 1u);
    write8(f.seat_record(6) + lr::ready, 255);
    EXPECT_EQ(players_not_ready(), 0u);
    // An empty group has nobody to wait for: seat 3 is made unready again, yet the result stays 0.
    write8(f.seat_record(0) + lr::group_count, 0);
    write8(f.seat_record(3) + lr::ready, 0);
    EXPECT_EQ(players_not_ready(), 0u);
}
