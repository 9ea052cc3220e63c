// Machines that drop out of a LAN race: silence and the network wait, gone seats and their
// care, the stand-in master's entries, the handling seat's follow, leaving mid-race and the
// return to a single machine.
#include "lan_race_fixture.h"

#include "board/board.h"

#include "game/race/link_exchange.h"
#include "lan/lan_session.h"

namespace {
// Ticks since this machine last heard machine m.
uint32_t silent_ticks(int32_t m)
{
    const game_member *g = lan_find_game_member(net.session, net.machine_ids[m]);
    return g ? net.session->tick - g->heard_tick : 0;
}

uint8_t *stand_in_master() { return net.seat_records[0]; }

}  // namespace

using lan_gone = lan_race;

TEST_F(lan_gone, a_silent_machine_holds_the_game_in_the_wait_until_it_is_given_up)
{
    host_race(1);
    set_mode(screen_1, 6);
    tick(5);
    write8(seat_record(0) + lr::entry_serial, 9);
    peers[0].stopped = true;
    while (net.waiting == 0) {
        ASSERT_LT(silent_ticks(1), 40u);
        EXPECT_LE(silent_ticks(1), 20u);
        tick();
    }
    EXPECT_EQ(silent_ticks(1), 21u);  // not heard for more than 20 ticks
    while (net.gone[1] == 0) {
        ASSERT_LT(silent_ticks(1), 200u);
        EXPECT_EQ(net.waiting, 1);
        tick();
    }
    EXPECT_EQ(silent_ticks(1), 181u);
    EXPECT_EQ(net.waiting, 0);
    EXPECT_EQ(net.gone[0], 0);
    for (uint32_t s : {2u, 3u}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(read16(net.seat_records[s] + lr::car_segment), 0xFFFF);
        EXPECT_EQ(net.seat_records[s][lr::ready], 255);
        EXPECT_EQ(net.seat_records[s][lr::join_request], 0);
        EXPECT_EQ(net.seat_records[s][lr::entry_echo], 9);
    }
}

TEST_F(lan_gone, four_machines_wait_while_machine_2_is_silent_and_go_on_when_it_is_heard_again)
{
    host_race(3);
    set_mode(screen_2, 6);
    tick(5);
    EXPECT_EQ(net.waiting, 0);
    peers[0].stopped = true;
    int waited = 0;
    for (int k = 0; k < 100; ++k) {
        tick();
        waited += net.waiting;
    }
    EXPECT_EQ(waited, 100 - 20);
    peers[0].stopped = false;
    ASSERT_TRUE(tick_until([&] { return net.waiting == 0; }, 5));
    tick(30);
    EXPECT_EQ(net.waiting, 0);
    EXPECT_EQ(net.gone[1], 0);
    set_mode(screen_2, 0);
    peers[0].stopped = true;
    tick(40);  // no screen plays: nothing to wait for
    EXPECT_EQ(net.waiting, 0);
}

TEST_F(lan_gone, with_machine_1_gone_the_lowest_live_machine_runs_the_entries)
{
    join_race(2, 1);  // peer 0 machine 1, this machine 2 (seats 2, 3), peer 1 machine 3
    ASSERT_EQ(net.this_machine, 2);
    peers[0].stopped = true;
    ASSERT_TRUE(tick_until([&] { return net.gone[0] == 1; }, 300));
    tick(3);
    // the others see the gone master's seats through this machine's block
    uint8_t block[lan_max_block];
    ASSERT_EQ(lan_block(at(1), 1, block), 1 + 4 * 113u);
    EXPECT_EQ(block[0], 4);
    EXPECT_EQ(block[1], 0);
    EXPECT_EQ(block[1 + 113], 1);
    EXPECT_EQ(read16(block + 1 + 1 + lr::car_segment), 0xFFFF);

    // seats 2 and 4 ask to join; every live seat echoes the serial
    const uint8_t serial = stand_in_master()[lr::entry_serial];
    for (uint32_t s = 2; s < 6; ++s)
        write8(seat_record(s) + lr::entry_echo, serial);
    write8(seat_record(2) + lr::join_request, 255);
    write8(seat_record(4) + lr::join_request, 255);
    tick();
    EXPECT_EQ(stand_in_master()[lr::entry_event], 2);
    EXPECT_EQ(stand_in_master()[lr::entry_serial], serial + 1);
    EXPECT_EQ(read16(stand_in_master() + lr::entry_countdown), 300 - ((net.frame_count & 1) == 0));  // 3 machines
    EXPECT_EQ(net.entered[2], 1);
    // no other entry until every live seat has echoed it
    tick(4);
    EXPECT_EQ(stand_in_master()[lr::entry_event], 2);
    for (uint32_t s = 2; s < 6; ++s)
        write8(seat_record(s) + lr::entry_echo, serial + 1);
    tick();
    EXPECT_EQ(stand_in_master()[lr::entry_event], 4);
    EXPECT_EQ(stand_in_master()[lr::entry_serial], serial + 2);
    EXPECT_GT(read16(stand_in_master() + lr::entry_countdown), 280);  // 2 of 4 live seats in
    // the countdown ends the entries
    write16(stand_in_master() + lr::entry_countdown, 2);
    ASSERT_TRUE(tick_until([&] { return read16(stand_in_master() + lr::entry_countdown) == 0; }, 4));
    EXPECT_EQ(stand_in_master()[lr::entry_event], 255);
    EXPECT_EQ(stand_in_master()[lr::entry_serial], serial + 3);
    EXPECT_EQ(net.entered[2], 0);
    EXPECT_EQ(net.entered[4], 0);
    // the others follow through their link receive: seat 0's record carries the close
    link_receive_records();
    EXPECT_EQ(read8(seat_record(0) + lr::entry_event), 255);
}

TEST_F(lan_gone, the_stand_in_entries_close_at_40_once_every_live_seat_entered)
{
    join_race(1, 1);  // this machine 2, the master gone below
    peers[0].stopped = true;
    ASSERT_TRUE(tick_until([&] { return net.gone[0] == 1; }, 300));
    write8(seat_record(2) + lr::join_request, 255);
    write8(seat_record(3) + lr::join_request, 255);
    for (uint32_t s : {2u, 3u})
        write8(seat_record(s) + lr::entry_echo, stand_in_master()[lr::entry_serial]);
    tick();
    EXPECT_EQ(stand_in_master()[lr::entry_event], 2);
    EXPECT_GE(read16(stand_in_master() + lr::entry_countdown), 449);  // 2 machines: 450
    for (uint32_t s : {2u, 3u})
        write8(seat_record(s) + lr::entry_echo, stand_in_master()[lr::entry_serial]);
    tick();
    EXPECT_EQ(stand_in_master()[lr::entry_event], 3);
    EXPECT_EQ(read16(stand_in_master() + lr::entry_countdown), 40 - ((net.frame_count & 1) == 0));
}

TEST_F(lan_gone, the_stand_in_entries_take_row_0_with_the_link_switched_off_and_stop_while_the_host_waits)
{
    join_race(1, 1);
    peers[0].stopped = true;
    ASSERT_TRUE(tick_until([&] { return net.gone[0] == 1; }, 300));
    write8(work_ram(0x20E620), 1);
    write8(seat_record(2) + lr::join_request, 255);
    write8(seat_record(2) + lr::entry_echo, stand_in_master()[lr::entry_serial]);
    write8(seat_record(3) + lr::entry_echo, stand_in_master()[lr::entry_serial]);
    tick();
    const uint32_t first = read16(stand_in_master() + lr::entry_countdown);
    EXPECT_EQ(first, 900u - ((net.frame_count & 1) == 0));

    // screen 1 plays and waits for its handling seat's take-over on screen 2, which never comes
    set_mode(screen_1, 6);
    uint8_t *s1 = work_ram(screen_1);
    write8(s1 + rs::rules_active, 255);
    write8(s1 + rs::handling_seat, 0);
    write8(seat_record(0) + lr::group_count, 2);
    write8(seat_record(0) + lr::group_seats, 0);
    write8(seat_record(0) + lr::group_seats + 1, 3);
    tick();
    ASSERT_EQ(net.waiting, 1);
    const uint32_t held = read16(stand_in_master() + lr::entry_countdown);
    tick(10);
    EXPECT_EQ(read16(stand_in_master() + lr::entry_countdown), held);
}

using lan_follow_host = lan_race;

namespace {
// This machine's two screens (seats 2 and 3) in their race's rules with seat 0 handling the
// group {0, 2, 3}, as seat 0's race copy and its last block hold it; screen 1 plays.
void group_handled_by_seat_0()
{
    set_mode(screen_1, 6);
    for (uint32_t i = 0; i < 2; ++i) {
        uint8_t *s = work_ram(screen_records[i]);
        write8(s + screen_layout::link_seat, 2 + i);
        write32(s + screen_layout::own_link_record, own_link_records + 128 * i);
        write8(s + rs::rules_active, 255);
        write8(s + rs::handling_seat, 0);
        write32(s + rs::group_copy, seat_link_records);
    }
    uint8_t *copy = seat_record(0);
    write8(copy + lr::group_count, 3);
    const uint8_t group[8] = {0, 2, 3, 0, 0, 0, 0, 0};
    std::memcpy(copy + lr::group_seats, group, 8);
    write32(copy + lr::group_race_time, 76543);
    write16(copy + lr::group_time_left, 1234);
    const uint8_t event[5] = {7, 2, 3, 1, 1};
    std::memcpy(copy + lr::event_serial, event, 5);
    write16(copy + lr::event_time, 4321);
    uint8_t *s1 = work_ram(screen_1);
    for (uint32_t k = 0; k < 6; ++k)
        write8(s1 + rs::checkpoint_cars + k, 10 + k);
    for (uint32_t k = 0; k < 8; ++k)
        write8(s1 + rs::seat_checkpoints_applied + k, 20 + k);
    std::memcpy(net.seat_records[0], copy, lr::exchanged);  // as the last block left it
}

// Two machines, this one machine 2 with machine 1 gone and no session, and the group above.
void handling_seat_gone()
{
    net.linked = 1;
    net.machine_count = 2;
    net.this_machine = 2;
    net.gone[0] = 1;
    group_handled_by_seat_0();
}

// Both screens follow seat 2, which screen 1's seat took the handling over as.
void expect_both_screens_follow_seat_2()
{
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const uint8_t *s = work_ram(screen_records[i]);
        EXPECT_EQ(read8(s + rs::handling_seat), 2);
        EXPECT_EQ(read32(s + rs::group_copy), 0x20FD00u);
        EXPECT_EQ(read8(s + rs::is_handling_seat), i == 0 ? 255 : 0);
    }
    EXPECT_EQ(read8(own_record(0) + lr::lan_flag), 255);
    EXPECT_EQ(read8(own_record(1) + lr::lan_flag), 0);
}
}  // namespace

TEST_F(lan_follow_host, the_lowest_live_seat_of_the_group_takes_its_handling_over)
{
    handling_seat_gone();
    EXPECT_FALSE(follow_host(screen_1));
    uint8_t *own = own_record(0);
    uint8_t *s1 = work_ram(screen_1);
    EXPECT_EQ(read8(own + lr::group_count), 2);  // the gone seat 0 filtered out
    EXPECT_EQ(read8(own + lr::group_seats), 2);
    EXPECT_EQ(read8(own + lr::group_seats + 1), 3);
    EXPECT_EQ(read32(own + lr::group_race_time), 76543u);
    EXPECT_EQ(read16(own + lr::group_time_left), 1234);
    EXPECT_EQ(read8(own + lr::event_serial), 7);
    EXPECT_EQ(read8(own + lr::event_side), 1);
    EXPECT_EQ(read16(own + lr::event_time), 4321);
    EXPECT_EQ(read8(own + lr::lan_flag), 255);
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(read8(s1 + rs::checkpoint_cars_published + k), 10 + k);
    for (uint32_t k = 0; k < 8; ++k)
        EXPECT_EQ(read8(s1 + rs::seat_checkpoints_published + k), 20 + k);
    EXPECT_EQ(read8(s1 + rs::is_handling_seat), 255);
    EXPECT_EQ(read8(s1 + rs::handling_seat), 2);
    EXPECT_EQ(read32(s1 + rs::group_copy), 0x20FD00u);
}

TEST_F(lan_follow_host, the_other_seats_wait_for_the_taken_over_mark)
{
    // driven as the host's frame end drives it: the network wait freezes the game, so no link
    // receive copies this machine's own records into the race copies meanwhile
    handling_seat_gone();
    set_mode(screen_2, 6);
    write8(work_ram(screen_1) + rs::rules_active, 0);  // screen 1 not yet in its race's rules
    for (int k = 0; k < 5; ++k) {
        console_network_frame();
        EXPECT_EQ(net.waiting, 1);  // screen 2 waits for seat 2's mark
    }
    EXPECT_EQ(read8(work_ram(screen_2) + rs::handling_seat), 0);
    EXPECT_EQ(read8(seat_record(2) + lr::lan_flag), 0);
    write8(work_ram(screen_1) + rs::rules_active, 255);
    console_network_frame();  // screen 1's seat takes over; screen 2 sees the mark in its record
    EXPECT_EQ(net.waiting, 0);
    EXPECT_EQ(read8(seat_record(2) + lr::lan_flag), 0);
    expect_both_screens_follow_seat_2();
}

TEST_F(lan_follow_host, two_screens_of_one_machine_race_on_once_machine_1_is_given_up)
{
    join_race(1, 1);  // peer 0 machine 1, whose seat 0 handles the group; this machine 2
    ASSERT_EQ(net.this_machine, 2);
    group_handled_by_seat_0();
    set_mode(screen_2, 6);
    tick(3);
    EXPECT_EQ(net.waiting, 0);
    peers[0].stopped = true;
    while (net.gone[0] == 0) {
        ASSERT_LT(silent_ticks(0), 200u);
        EXPECT_EQ(net.waiting, silent_ticks(0) > 20 ? 1 : 0);
        tick();
    }
    EXPECT_EQ(silent_ticks(0), 181u);  // given up, and the wait ends in that frame
    EXPECT_EQ(net.waiting, 0);
    int waited = 0;
    for (int k = 0; k < 50; ++k) {
        tick();
        waited += net.waiting;
    }
    EXPECT_EQ(waited, 0);
    EXPECT_NE(net.session, nullptr);
    expect_both_screens_follow_seat_2();
}

TEST_F(lan_follow_host, two_screens_of_one_machine_race_on_alone_after_leaving_mid_race)
{
    join_race(1, 1);
    group_handled_by_seat_0();
    set_mode(screen_2, 6);
    tick(3);
    console_network_leave();  // machine 1 is given up with the session
    ASSERT_EQ(net.session, nullptr);
    ASSERT_EQ(net.gone[0], 1);
    int waited = 0;
    for (int k = 0; k < 50; ++k) {
        tick();
        waited += net.waiting;
    }
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(net.linked, 1);
    expect_both_screens_follow_seat_2();
}

namespace {
// Three machines, this one machine 3 (seats 4 and 5) racing on screen 1; machine 1, whose seat
// 0 handled the group {0, 2, 4}, gone; seat 2 on machine 2 is the lowest live seat. Screen 1.
uint8_t *machine_3_with_machine_1_gone()
{
    net.linked = 1;
    net.machine_count = 3;
    net.this_machine = 3;
    net.gone[0] = 1;
    set_mode(screen_1, 6);
    uint8_t *s = work_ram(screen_1);
    write8(s + screen_layout::link_seat, 4);
    write32(s + screen_layout::own_link_record, own_link_records);
    write8(s + rs::rules_active, 255);
    write8(s + rs::handling_seat, 0);
    write32(s + rs::group_copy, seat_link_records);
    uint8_t *copy = seat_record(0);
    write8(copy + lr::group_count, 3);
    const uint8_t group[8] = {0, 2, 4, 0, 0, 0, 0, 0};
    std::memcpy(copy + lr::group_seats, group, 8);
    return s;
}
}  // namespace

TEST_F(lan_follow_host, the_mark_from_another_machine_ends_the_wait_while_the_game_is_frozen)
{
    // seat 2 takes over
    uint8_t *s = machine_3_with_machine_1_gone();
    EXPECT_TRUE(follow_host(screen_1));
    lan_gone_frame();
    EXPECT_EQ(net.waiting, 1);
    // the network wait freezes the game, so no receive copies the blocks into the race copies:
    // machine 2's block with seat 2's mark, taken while waiting, is enough
    uint8_t block[1 + 113] = {1, 2};
    block[1 + 1 + lr::lan_flag] = 255;
    lan_link_take_block(1, block, sizeof block);
    EXPECT_EQ(read8(seat_record(2) + lr::lan_flag), 0);
    EXPECT_FALSE(follow_host(screen_1));
    EXPECT_EQ(read8(s + rs::handling_seat), 2);
    EXPECT_EQ(read32(s + rs::group_copy), seat_link_records + 2 * lr::size);
    lan_gone_frame();
    EXPECT_EQ(net.waiting, 0);
}

// Seat 2's machine is heard but seat 2 never takes over (it handles a race group of its own, or
// its screen races no more): the wait lasts as long as a silent machine is waited for, then the
// screen follows seat 2 as it stands.
TEST_F(lan_follow_host, a_seat_that_never_shows_the_mark_is_followed_after_the_silence_limit)
{
    uint8_t *s = machine_3_with_machine_1_gone();
    const int32_t from = net.frame_count;
    for (uint32_t k = 0; k < lan_silence_limit; ++k) {
        console_network_frame();  // no session: the frame's own work only
        ASSERT_EQ(net.waiting, 1) << k;
    }
    console_network_frame();
    EXPECT_EQ(net.frame_count - from, static_cast<int32_t>(lan_silence_limit) + 1);
    EXPECT_EQ(net.waiting, 0);
    EXPECT_EQ(read8(s + rs::handling_seat), 2);
    EXPECT_EQ(read32(s + rs::group_copy), seat_link_records + 2 * lr::size);
    EXPECT_EQ(read8(s + rs::is_handling_seat), 0);
    EXPECT_EQ(read8(own_record(0) + lr::lan_flag), 0);  // this seat took nothing over
    // should machine 2 be given up after all, the lowest live seat of seat 2's group is this
    // screen's, which takes over at once
    net.gone[1] = 1;
    write8(seat_record(2) + lr::group_count, 1);
    write8(seat_record(2) + lr::group_seats, 4);
    EXPECT_FALSE(follow_host(screen_1));  // seat 4 is this screen's: it takes over at once
    EXPECT_EQ(read8(s + rs::is_handling_seat), 255);
}

TEST_F(lan_follow_host, nothing_to_follow_leaves_the_screen_as_it_is)
{
    struct follow_case {
        const char *what;
        void (*change)();
    };
    const follow_case cases[] = {
        {"race rules not active", [] { write8(work_ram(screen_1) + rs::rules_active, 0); }},
        {"an empty group", [] { write8(seat_record(0) + lr::group_count, 0); }},
        {"no seat of the group on a live machine", [] {
             write8(seat_record(0) + lr::group_seats + 1, 1);
             write8(seat_record(0) + lr::group_seats + 2, 0);
         }},
        {"group seats beyond the race", [] {
             write8(seat_record(0) + lr::group_seats + 1, 6);
             write8(seat_record(0) + lr::group_seats + 2, 9);
         }},
        {"a handling seat beyond the race", [] { write8(work_ram(screen_1) + rs::handling_seat, 7); }},
    };
    for (const follow_case &c : cases) {
        SCOPED_TRACE(c.what);
        handling_seat_gone();
        write8(own_record(0) + lr::group_count, 5);
        c.change();
        const std::vector<uint8_t> before(work_ram(screen_1), work_ram(screen_1) + 0x490);
        EXPECT_FALSE(follow_host(screen_1));
        EXPECT_EQ(std::vector<uint8_t>(work_ram(screen_1), work_ram(screen_1) + 0x490), before);
        EXPECT_EQ(read8(own_record(0) + lr::group_count), 5);
        EXPECT_EQ(read8(own_record(0) + lr::lan_flag), 0);
    }
}

TEST_F(lan_follow_host, the_handling_seat_drops_gone_seats_from_its_group)
{
    handling_seat_gone();
    uint8_t *s1 = work_ram(screen_1);
    write8(s1 + rs::handling_seat, 2);
    write8(s1 + rs::is_handling_seat, 255);
    const uint8_t group[8] = {1, 3, 0, 2, 9, 9, 9, 9};
    std::memcpy(own_record(0) + lr::group_seats, group, 8);
    write8(own_record(0) + lr::group_count, 4);
    EXPECT_FALSE(follow_host(screen_1));
    EXPECT_EQ(read8(own_record(0) + lr::group_count), 2);
    EXPECT_EQ(read8(own_record(0) + lr::group_seats), 3);
    EXPECT_EQ(read8(own_record(0) + lr::group_seats + 1), 2);
    // none left: the group stays
    std::memcpy(own_record(0) + lr::group_seats, group, 8);
    write8(own_record(0) + lr::group_count, 1);
    EXPECT_FALSE(follow_host(screen_1));
    EXPECT_EQ(read8(own_record(0) + lr::group_count), 1);
    EXPECT_EQ(read8(own_record(0) + lr::group_seats), 1);
}

using leaving_the_lan = lan_race;

TEST_F(leaving_the_lan, leaving_mid_race_races_on_alone_and_ends_a_single_machine)
{
    host_race(1);
    set_mode(screen_1, 6);
    tick(3);
    write8(work_ram(0x20E030), 5);
    write8(own_record(1) + lr::join_request, 255);
    write8(work_ram(screen_2) + rs::is_listed, 255);
    console_network_leave();
    EXPECT_EQ(net.session, nullptr);
    EXPECT_EQ(net.linked, 1);
    EXPECT_EQ(net.gone[0], 0);
    EXPECT_EQ(net.gone[1], 1);
    tick(5);
    EXPECT_EQ(net.linked, 1);  // the race goes on
    EXPECT_EQ(read16(net.seat_records[2] + lr::car_segment), 0xFFFF);  // this machine owns every seat
    link_receive_records();
    EXPECT_EQ(read16(seat_record(3) + lr::car_segment), 0xFFFF);
    EXPECT_FALSE(machine_alone());

    set_mode(screen_1, 5);  // the race is over
    tick();
    EXPECT_EQ(net.linked, 0);
    EXPECT_EQ(net.waiting, 0);
    EXPECT_TRUE(machine_alone());
    EXPECT_EQ(read8(work_ram(0x20E030)), 0);
    EXPECT_EQ(read8(work_ram(0x20E031)), 1);
    EXPECT_EQ(*world_variable(0x20E030), 0);
    EXPECT_EQ(*world_variable(0x20E031), 1);
    EXPECT_EQ(read8(own_record(1) + lr::join_request), 0);
    EXPECT_EQ(read8(own_record(1) + lr::entry_event), 255);
    EXPECT_EQ(read8(work_ram(screen_2) + rs::is_listed), 0);
    for (uint32_t i = 0; i < 8 * 128; ++i)
        ASSERT_EQ(read8(work_ram(seat_link_records + i)), 0) << i;
    // set up alone once: a changed course record of the battery-backed block is not taken again
    zeb_board.sound_ram[0x1F32] = 0x5A;
    tick(3);
    EXPECT_TRUE(machine_alone());
    EXPECT_NE(read8(own_record(0) + lr::race_part), 0x5A);
    EXPECT_FALSE(console_network_open());
}

TEST_F(leaving_the_lan, leaving_outside_a_race_is_a_single_machine_at_once)
{
    host_race(1);
    tick(3);
    console_network_leave();
    EXPECT_EQ(net.linked, 0);
    EXPECT_TRUE(machine_alone());
    EXPECT_EQ(read8(work_ram(0x20E031)), 1);
}

TEST_F(leaving_the_lan, a_master_that_quits_mid_race_is_gone_at_once_and_the_race_goes_on)
{
    join_race(1, 1);
    set_mode(screen_1, 6);
    tick(3);
    close_peer(0);
    int waited = 0;
    ASSERT_TRUE(tick_until([&] {
        waited += net.waiting;
        return net.gone[0] == 1;
    }, 5));
    EXPECT_EQ(waited, 0);
    EXPECT_EQ(console_network_problem(), nullptr);
    EXPECT_NE(net.session, nullptr);
    EXPECT_EQ(net.linked, 1);
    EXPECT_EQ(net.gone[1], 0);
    tick();
    EXPECT_EQ(net.seat_records[0][lr::ready], 255);
}
