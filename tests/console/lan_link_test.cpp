// The machine link over the LAN: link blocks in and out, the corrections of received records,
// the LAN race's set-up and the game's link routines while linked.
#include "lan_race_fixture.h"

#include "board/board.h"
#include "game/race/course_records.h"
#include "game/race/link_exchange.h"
#include "game/race/race_progress.h"
#include "lan/lan_session.h"
#include "runtime/registers.h"

namespace {
// Peer i publishes the block; a few ticks carry it over.
void deliver(lan_race &race, int i, const std::vector<uint8_t> &block)
{
    race.peers[i].block = block;
    race.tick(3);
}

bool stored_empty(uint32_t seat)
{
    for (uint32_t i = 0; i < lr::exchanged; ++i)
        if (net.seat_records[seat][i] != 0)
            return false;
    return true;
}

block_entry marked(uint8_t seat, uint8_t mark)
{
    block_entry e = entry_of(seat);
    e.record[lr::world_x] = mark;
    return e;
}
}  // namespace

using lan_link_blocks = lan_race;

TEST_F(lan_link_blocks, a_block_is_read_as_far_as_its_whole_entries_go)
{
    host_race(1);  // machine 1 (seats 0, 1) and the peer as machine 2 (seats 2, 3)
    struct block_case {
        const char *what;
        std::vector<uint8_t> block;
        bool seat_2, seat_3;
    };
    std::vector<uint8_t> three_in_230 = link_block({marked(2, 0x22), marked(3, 0x33), marked(2, 0x44)});
    three_in_230.resize(230);  // two whole entries and 3 bytes of the third
    std::vector<uint8_t> only_113 = link_block({marked(2, 0x22)});
    only_113.resize(113);
    std::vector<uint8_t> count_0 = link_block({marked(2, 0x22), marked(3, 0x33)});
    count_0[0] = 0;
    const block_case cases[] = {
        {"count 3 in 230 bytes gives 2 entries", three_in_230, true, true},
        {"length 113 gives none", only_113, false, false},
        {"count 0 gives none", count_0, false, false},
        {"seats beyond the race and this machine's own skipped",
         link_block({marked(4, 0x22), marked(1, 0x11), marked(3, 0x33)}), false, true},
    };
    for (const block_case &c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(net.seat_records, 0, sizeof net.seat_records);
        deliver(*this, 0, c.block);
        EXPECT_EQ(net.seat_records[2][lr::world_x], c.seat_2 ? 0x22 : 0);
        EXPECT_EQ(net.seat_records[3][lr::world_x], c.seat_3 ? 0x33 : 0);
        for (uint32_t s : {0u, 1u, 4u, 5u, 6u, 7u})
            EXPECT_TRUE(stored_empty(s)) << s;
    }
}

TEST_F(lan_link_blocks, a_block_of_no_entries_leaves_the_stored_records_alone_and_is_not_refused)
{
    host_race(1);
    deliver(*this, 0, link_block({marked(2, 0x22)}));
    ASSERT_EQ(net.seat_records[2][lr::world_x], 0x22);
    deliver(*this, 0, {0});  // a machine with nothing to send
    EXPECT_EQ(net.seat_records[2][lr::world_x], 0x22);
    EXPECT_TRUE(logged().empty());
}

TEST_F(lan_link_blocks, machine_3_ignores_its_own_seat_and_a_seat_another_live_machine_owns)
{
    join_race(2, 2);  // peer 0 machine 1, peer 1 machine 2, this machine 3 (seats 4, 5)
    ASSERT_EQ(net.this_machine, 3);
    deliver(*this, 0, link_block({marked(4, 0x44), marked(2, 0x22), marked(0, 0x10)}));
    EXPECT_TRUE(stored_empty(4));
    EXPECT_TRUE(stored_empty(2));  // machine 2's, which is live
    EXPECT_EQ(net.seat_records[0][lr::world_x], 0x10);
}

TEST_F(lan_link_blocks, refused_entries_are_logged_once_per_machine_and_reason)
{
    host_race(1);
    deliver(*this, 0, link_block({marked(6, 0x22), marked(0, 0x11)}));
    tick(20);
    EXPECT_EQ(logged(), (std::vector<std::string>{"LAN machine 2: entry for a seat outside the race",
                                                   "LAN machine 2: entry for one of this machine's seats"}));
}

TEST_F(lan_link_blocks, this_machine_publishes_the_seats_it_owns_in_seat_order)
{
    // four machines of which three are gone: all eight seats, 1 + 8 x 113 = 905 bytes
    host_race(3);
    set_mode(screen_1, 6);
    write8(own_record(0) + lr::world_x, 0xA0);
    write8(own_record(1) + lr::world_x, 0xA1);
    net.gone[1] = net.gone[2] = 1;
    net.seat_records[3][lr::world_x] = 0xB3;
    tick(3);
    uint8_t block[lan_max_block];
    const size_t length = lan_block(at(2), 0, block);  // machine 4 holds machine 1's block
    ASSERT_EQ(length, 1 + 6 * 113u);
    EXPECT_EQ(block[0], 6);
    for (uint32_t k = 0; k < 6; ++k)
        EXPECT_EQ(block[1 + 113 * k], k) << k;
    EXPECT_EQ(block[1 + 1 + lr::world_x], 0xA0);
    EXPECT_EQ(block[1 + 113 + 1 + lr::world_x], 0xA1);
    EXPECT_EQ(block[1 + 3 * 113 + 1 + lr::world_x], 0xB3);
    net.gone[3] = 1;
    tick(3);
    EXPECT_EQ(lan_block(at(1), 0, block), 905u);
    EXPECT_EQ(block[0], 8);
}

using lan_link_corrections = lan_race;

TEST_F(lan_link_corrections, received_values_are_brought_into_the_race_s_range)
{
    host_race(1);  // 2 machines: 4 seats
    struct field_case {
        uint8_t seat;
        uint32_t offset;
        bool wide;
        uint32_t in, out;
    };
    const field_case cases[] = {
        {2, lr::machine, false, 7, 2},  // the seat's machine, whatever came
        {2, lr::seat, false, 0, 2},
        {3, lr::entry_number, false, 9, 3},
        {2, lr::record_car_model, false, 8, 0},
        {3, lr::record_car_model, false, 7, 7},
        {2, lr::record_course, false, 11, 11},  // the record merge skips it
        {2, lr::entry_event, false, 4, 255},
        {3, lr::entry_event, false, 3, 3},
        {2, lr::group_count, false, 9, 4},
        {3, lr::group_count, false, 3, 3},
        {2, lr::group_seats, false, 6, 0},
        {2, lr::group_seats + 7, false, 3, 3},
        {2, lr::animation, true, 8882, 0},
        {3, lr::animation, true, 8881, 8881},
        {2, lr::chosen_car, false, 9, 0},
        {3, lr::chosen_car, false, 8, 8},
        {2, lr::car_model, false, 8, 0},
        {2, lr::checkpoints, false, 7, 6},
        {2, lr::stage, false, 31, 30},
        {3, lr::stage, false, 30, 30},
        {2, lr::event_seat, false, 4, 0},
        {2, lr::event_checkpoint, false, 6, 5},
        {2, lr::event_place, false, 5, 0},
        {3, lr::event_place, false, 3, 3},
        {2, lr::event_side, false, 3, 1},
        {3, lr::event_side, false, 2, 0},
        // as received
        {2, lr::join_request, false, 255, 255},
        {2, lr::world_y + 1, false, 0xC7, 0xC7},
        {3, lr::group_time_left, true, 0x8001, 0x8001},
        {2, lr::ready, false, 0x5C, 0x5C},
    };
    block_entry two = entry_of(2), three = entry_of(3);
    for (const field_case &c : cases) {
        uint8_t *r = (c.seat == 2 ? two : three).record + c.offset;
        if (c.wide)
            write16(r, c.in);
        else
            write8(r, c.in);
    }
    deliver(*this, 0, link_block({two, three}));
    for (const field_case &c : cases) {
        SCOPED_TRACE(testing::Message() << "seat " << int(c.seat) << " +0x" << std::hex << c.offset);
        const uint8_t *r = net.seat_records[c.seat] + c.offset;
        EXPECT_EQ(c.wide ? read16(r) : read8(r), c.out);
    }
}

TEST_F(lan_link_corrections, the_receive_then_cleans_names_and_the_course_11_record_changes_nothing)
{
    host_race(1);
    block_entry two = entry_of(2);
    write8(two.record + lr::record_serial, 1);
    write8(two.record + lr::record_course, 11);
    write16(two.record + lr::goal_time, 1);  // would beat any record
    const uint8_t name[3] = {'A', 0x07, 'B'};
    std::memcpy(two.record + lr::record_name, name, 3);
    deliver(*this, 0, link_block({two}));
    link_receive_records();
    EXPECT_EQ(read8(seat_record(2) + lr::record_name + 1), ' ');
    EXPECT_EQ(read8(seat_record(2) + lr::record_name), 'A');
    EXPECT_EQ(read8(seat_record(2) + lr::record_course), 11);

    std::vector<uint8_t> before(work_ram(course_record_layout::working_table),
                                work_ram(course_record_layout::working_table) + course_record_layout::size * 10);
    screen = work_ram(screen_1);
    course_records_update();
    screen = nullptr;
    EXPECT_EQ(std::vector<uint8_t>(work_ram(course_record_layout::working_table),
                                   work_ram(course_record_layout::working_table) + course_record_layout::size * 10),
              before);
    EXPECT_EQ(read8(work_ram(screen_1) + rs::record_serials_seen + 2), 1);  // looked at, and skipped
}

using lan_link_receive = lan_race;

TEST_F(lan_link_receive, assembles_own_seats_as_sent_now_and_the_others_as_last_stored)
{
    host_race(1);
    net.seat_records[2][lr::world_x] = 0x22;
    net.seat_records[3][lr::world_x] = 0x33;
    net.seat_records[0][lr::world_x] = 0xEE;  // never read: seat 0 is this machine's
    write8(own_record(0) + lr::world_x, 0x10);
    write8(own_record(1) + lr::world_x, 0x11);
    write8(seat_record(2) + 0x70, 0x77);  // the local part stays
    write8(seat_record(4) + lr::world_x, 0x44);  // beyond the race's seats
    link_receive_records();
    EXPECT_EQ(read8(seat_record(0) + lr::world_x), 0x10);
    EXPECT_EQ(read8(seat_record(1) + lr::world_x), 0x11);
    EXPECT_EQ(read8(seat_record(2) + lr::world_x), 0x22);
    EXPECT_EQ(read8(seat_record(3) + lr::world_x), 0x33);
    EXPECT_EQ(read8(seat_record(2) + 0x70), 0x77);
    EXPECT_EQ(read8(seat_record(4) + lr::world_x), 0x44);
    EXPECT_EQ(read8(seat_record(3) + lr::seat), 0);  // stored as it came: written by no block yet
}

TEST_F(lan_link_receive, not_linked_the_game_s_own_link_routines_run)
{
    world->v20E042 = 1;  // alone: the own records become seats 0 and 1
    write8(own_record(1) + lr::world_x, 0x11);
    link_receive_records();
    EXPECT_EQ(read8(seat_record(1) + lr::world_x), 0x11);

    world->v20E042 = 0;  // linked on the link board: the send writes link memory
    std::memset(zeb_board.link_ram, 0, sizeof zeb_board.link_ram);
    link_send_records();
    EXPECT_EQ(zeb_board.link_ram[(link_memory::sent >> 1) & (zeb_link_ram_size - 1)], 255);
}

TEST_F(lan_link_receive, linked_the_send_leaves_the_link_board_alone)
{
    host_race(1);
    std::memset(zeb_board.link_ram, 0, sizeof zeb_board.link_ram);
    link_send_records();
    EXPECT_EQ(zeb_board.link_ram[(link_memory::sent >> 1) & (zeb_link_ram_size - 1)], 0);
}

using lan_link_start = lan_race;

TEST_F(lan_link_start, two_members_set_the_link_up_with_this_machine_first)
{
    write8(own_record(0) + lr::join_request, 255);
    write8(own_record(0) + lr::world_x, 0x5A);
    write8(work_ram(screen_1) + rs::is_handling_seat, 255);
    write8(seat_record(6) + lr::world_x, 0x66);
    host_race(1);
    EXPECT_EQ(read8(work_ram(0x20E040)), 2);
    EXPECT_EQ(read8(work_ram(0x20E041)), 4);
    EXPECT_EQ(world->v20E041, 4);
    EXPECT_EQ(world->v20E042, 0);
    EXPECT_EQ(world->v20E043, 0);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(read8(work_ram(0x20E030 + i)), i);
        EXPECT_EQ(*world_variable(0x20E030 + i), i);
    }
    for (uint32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(read8(own_record(i) + lr::machine), 1);
        EXPECT_EQ(read8(own_record(i) + lr::seat), i);
        EXPECT_EQ(read8(work_ram(screen_records[i]) + screen_layout::link_seat), i);
        EXPECT_EQ(read32(work_ram(screen_records[i]) + screen_layout::own_link_record), 0x20FB00 + 128 * i);
        EXPECT_EQ(read32(work_ram(screen_records[i]) + screen_layout::own_race_copy), 0x20FC00 + 128 * i);
        EXPECT_EQ(read8(own_record(i) + lr::entry_event), 255);
    }
    EXPECT_EQ(read8(own_record(0) + lr::join_request), 0);
    EXPECT_EQ(read8(own_record(0) + lr::world_x), 0);
    EXPECT_EQ(read8(work_ram(screen_1) + rs::is_handling_seat), 0);
    EXPECT_EQ(read8(seat_record(6) + lr::world_x), 0);
    EXPECT_TRUE(master_settings_taken());
    EXPECT_EQ(net.this_machine, 1);
    EXPECT_EQ(net.machine_count, 2);
    EXPECT_EQ(net.players_total, 2);
    EXPECT_EQ(console_network_take_start(), 1);
    EXPECT_EQ(console_network_take_start(), 0);
}

TEST_F(lan_link_start, a_joining_machine_takes_its_seats_and_leaves_the_master_settings)
{
    players_wanted = 2;
    join_race(1, 1);  // peer 0 machine 1, this machine 2
    EXPECT_EQ(net.this_machine, 2);
    EXPECT_EQ(read8(own_record(0) + lr::machine), 2);
    EXPECT_EQ(read8(own_record(1) + lr::seat), 3);
    EXPECT_EQ(read32(work_ram(screen_2) + screen_layout::own_race_copy), 0x20FC00 + 128 * 3);
    EXPECT_EQ(read8(own_record(0) + lr::master_difficulty), 0);
    EXPECT_EQ(net.players_total, 3);
    EXPECT_EQ(console_network_take_start(), 2);
}

TEST_F(lan_link_start, a_member_counts_two_players_at_most)
{
    host_race(1, 3);  // a peer that claims three players
    EXPECT_EQ(net.players_total, 3);
}

void start_dropped(lan_race &race, uint32_t screen_address)
{
    set_mode(screen_address, 6);
    race.join_race(1, 1, false);
    race.tick(3);
    EXPECT_EQ(net.linked, 0);
    EXPECT_FALSE(console_network_start_pending());
    set_mode(screen_address, 0);
    race.tick(3);  // taken and dropped: it does not come back
    EXPECT_EQ(net.linked, 0);
    EXPECT_EQ(console_network_take_start(), 0);
}

TEST_F(lan_link_start, a_start_while_screen_1_plays_is_dropped) { start_dropped(*this, screen_1); }
TEST_F(lan_link_start, a_start_while_screen_2_plays_is_dropped) { start_dropped(*this, screen_2); }

TEST_F(lan_link_start, with_one_player_each_the_master_s_countdown_drops_to_40_once_both_entered)
{
    host_race(1);
    write16(own_record(0) + lr::entry_countdown, 600);
    write8(work_ram(screen_1) + rs::entries_received, 1);
    tick();
    EXPECT_EQ(read16(own_record(0) + lr::entry_countdown), 600);
    write8(work_ram(screen_1) + rs::entries_received, 2);
    tick();
    EXPECT_EQ(read16(own_record(0) + lr::entry_countdown), 40);
    write16(own_record(0) + lr::entry_countdown, 40);
    tick();
    EXPECT_EQ(read16(own_record(0) + lr::entry_countdown), 40);
}

TEST_F(lan_link_start, without_a_session_the_frame_and_the_start_do_nothing)
{
    write8(work_ram(0x20E040), 1);
    write8(own_record(0) + lr::machine, 1);
    start_race();
    console_network_frame();
    EXPECT_EQ(net.linked, 0);
    EXPECT_EQ(net.frame_count, 0);
    EXPECT_EQ(read8(work_ram(0x20E040)), 1);
    EXPECT_EQ(read8(own_record(0) + lr::master_difficulty), 0);
}

using lan_link_frame = lan_race;

TEST_F(lan_link_frame, the_status_says_whether_a_screen_plays)
{
    host_race(1);
    auto status_heard = [&] {
        lan_member m[lan_max_members];
        return lan_members(at(0), m) > 0 ? m[0].status : 0xFF;
    };
    tick(3);
    EXPECT_EQ(status_heard(), 0);
    set_mode(screen_2, 6);
    tick(3);
    EXPECT_EQ(status_heard(), 1);
    set_mode(screen_2, 7);
    tick(3);
    EXPECT_EQ(status_heard(), 0);
}

TEST_F(lan_link_frame, counts_a_frame_only_when_it_works)
{
    console_network_frame();
    EXPECT_EQ(net.frame_count, 0);  // no session, not linked
    console_network_host();
    tick(4);
    EXPECT_EQ(net.frame_count, 4);
}

TEST_F(lan_link_frame, a_race_of_four_over_a_lossy_network_keeps_every_machine)
{
    console_lan_settings.loss_percent = 10;
    host_race(3);
    set_mode(screen_1, 6);
    // lost joins can reach the host out of order: each peer sends its own machine's first seat
    for (int i = 0; i < 3; ++i) {
        uint8_t machine = 0;
        for (uint8_t m = 0; m < 4; ++m)
            if (net.machine_ids[m] == at(i)->own_id)
                machine = m;
        ASSERT_NE(machine, 0);
        peers[i].block = link_block({marked(static_cast<uint8_t>(2 * machine), static_cast<uint8_t>(0x20 + machine))});
    }
    int waited = 0;
    for (int k = 0; k < 600; ++k) {
        tick();
        waited += net.waiting;
    }
    EXPECT_EQ(waited, 0);
    for (int32_t m = 0; m < 4; ++m)
        EXPECT_EQ(net.gone[m], 0) << m;
    for (uint32_t m = 1; m < 4; ++m)
        EXPECT_EQ(net.seat_records[2 * m][lr::world_x], 0x20 + m) << m;
    EXPECT_TRUE(logged().empty());
}

namespace {
// The game's pass of both screens after its receive, then a tick: one frame of this machine.
void game_frame(lan_race &race)
{
    link_receive_records();
    for (uint32_t address : {screen_1, screen_2}) {
        screen = work_ram(address);
        race_entries_update();
    }
    screen = nullptr;
    race.tick();
}

// Peer i's two seats as its machine keeps them: the first asking to join until the master's
// entries take it, both echoing the master's newest entry serial unless told to hold an older one.
struct entering_peer {
    int peer;
    uint8_t seat;
    bool asks = true;
    int held_echo = -1;  // the echo this machine's lost blocks keep showing; -1: none
    void publish(lan_race &race) const
    {
        block_entry e[2] = {entry_of(seat), entry_of(static_cast<uint8_t>(seat + 1))};
        const uint8_t echo = held_echo >= 0 ? static_cast<uint8_t>(held_echo) : read8(own_record(0) + lr::entry_serial);
        e[0].record[lr::join_request] = asks ? 255 : 0;
        e[0].record[lr::entry_echo] = e[1].record[lr::entry_echo] = echo;
        race.peers[peer].block = link_block({e[0], e[1]});
    }
};
}  // namespace

TEST_F(lan_link_frame, the_game_s_entries_run_over_the_lan_and_close_at_40_once_both_players_entered)
{
    host_race(1);  // one player each: the players total is 2
    entering_peer two{0, 2};
    two.publish(*this);
    tick(3);
    game_frame(*this);
    two.asks = false;
    two.publish(*this);
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 2);
    EXPECT_EQ(read8(own_record(0) + lr::entry_serial), 1);
    EXPECT_EQ(read16(own_record(0) + lr::entry_countdown), 450);  // 2 machines
    write8(own_record(0) + lr::join_request, 255);  // screen 1's player asks too
    for (int k = 0; k < 8 && read8(work_ram(screen_1) + rs::entries_received) < 2; ++k) {
        EXPECT_GT(read16(own_record(0) + lr::entry_countdown), 440);
        game_frame(*this);
        two.publish(*this);
    }
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 0);
    EXPECT_EQ(read8(work_ram(screen_1) + rs::entries_received), 2);
    EXPECT_EQ(read16(own_record(0) + lr::entry_countdown), 40);  // not waiting for seats 1 and 3
}

// A lost block can hide an entry event from a machine, whose seat then builds another race group
// or never finds its own: the master takes its next entry only once every live seat echoes the
// last one, and once a seat has kept it waiting as long as a silent machine is waited for.
TEST_F(lan_link_frame, the_master_s_next_entry_waits_for_every_live_seat_s_echo)
{
    host_race(2);
    int peer_of[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 2; ++i)
        for (int m = 1; m < 3; ++m)
            if (net.machine_ids[m] == at(i)->own_id)
                peer_of[m] = i;
    ASSERT_GE(peer_of[1], 0);
    ASSERT_GE(peer_of[2], 0);
    entering_peer two{peer_of[1], 2}, four{peer_of[2], 4};
    four.held_echo = 0;  // machine 3's blocks have not brought its echo of the first entry
    auto frames = [&](int n) {
        for (int k = 0; k < n; ++k) {
            game_frame(*this);
            two.asks = two.asks && read8(own_record(0) + lr::entry_event) != 2;
            four.asks = four.asks && read8(own_record(0) + lr::entry_event) != 4;
            two.publish(*this);
            four.publish(*this);
        }
    };
    two.publish(*this);
    four.publish(*this);
    tick(3);
    frames(1);
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 2);
    EXPECT_EQ(read8(own_record(0) + lr::entry_serial), 1);
    frames(30);  // seat 4 asks all along, and the master waits for its echo
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 2);
    EXPECT_EQ(read8(own_record(0) + lr::entry_serial), 1);
    four.held_echo = -1;
    frames(4);
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 4);
    EXPECT_EQ(read8(own_record(0) + lr::entry_serial), 2);
    frames(4);  // every echo of it back
    EXPECT_EQ(net.echo_held, 0);

    // seat 4 keeps showing its echo of the first entry: the master waits 181 ticks, then goes on
    four.held_echo = 1;
    four.publish(*this);
    tick(3);
    write8(own_record(0) + lr::join_request, 255);  // screen 1's player asks
    const int32_t held_from = net.frame_count;
    while (net.frame_count - held_from < static_cast<int32_t>(lan_silence_limit) - 2) {
        frames(1);
        ASSERT_EQ(read8(own_record(0) + lr::entry_serial), 2) << net.frame_count - held_from;
    }
    frames(4);
    EXPECT_EQ(read8(own_record(0) + lr::entry_event), 0);
    EXPECT_EQ(read8(own_record(0) + lr::entry_serial), 3);
}
