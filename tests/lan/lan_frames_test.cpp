// Frames-mode games over the virtual wire: the input delay, player slots, merging, resends,
// hashes and "OUT OF STEP", a member that holds the game up, and the room rules while a
// frames-mode game runs.
#include "lan_fixture.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// A frames-mode room: machine i has players[i] players.
struct frames_net : lan_net {
    int window = 3;
    int bytes = 2;

    void open(const std::vector<int> &players, int w, int n)
    {
        window = w;
        bytes = n;
        lan_settings settings = frames_settings();
        settings.input_window = w;
        settings.input_bytes = n;
        for (size_t i = 0; i < players.size(); ++i)
            add(("M" + std::to_string(i)).c_str(), players[i], settings);
    }
    // open, then machine 0 starts a game for all of them.
    void play(const std::vector<int> &players, int w, int n)
    {
        open(players, w, n);
        start_game(static_cast<int>(players.size()));
    }

    // The next frame machine i reads (4 slots of `bytes`), or empty while it has not come.
    std::vector<uint8_t> next(int i)
    {
        std::vector<uint8_t> f(static_cast<size_t>(lan_player_slots * bytes), 0xEE);
        if (!lan_next_frame(at(i), f.data()))
            return {};
        return f;
    }
    void give(int i, std::vector<uint8_t> inputs) { lan_give_inputs(at(i), inputs.data()); }
};

// Inputs that tell where they came from: machine, player, byte and frame.
uint8_t input_of(int machine, int player, int byte, uint32_t frame)
{
    return static_cast<uint8_t>(0x40 * machine + 0x10 * player + byte + 3 * frame);
}

std::vector<uint8_t> inputs_for(int machine, int players, int bytes, uint32_t frame)
{
    std::vector<uint8_t> in;
    for (int p = 0; p < players; ++p)
        for (int b = 0; b < bytes; ++b)
            in.push_back(input_of(machine, p, b, frame));
    return in;
}

std::vector<uint8_t> zeros(size_t n) { return std::vector<uint8_t>(n, 0); }

uint32_t le32(const std::vector<uint8_t> &d, size_t at)
{
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

const wire_send *last_sent(const virtual_wire &w, lan_kind kind, lan_address to = 0)
{
    for (auto it = w.sent.rbegin(); it != w.sent.rend(); ++it)
        if (it->kind() == kind && (to == 0 || it->to == to))
            return &*it;
    return nullptr;
}

TEST_F(frames_net, with_a_window_of_3_the_first_inputs_go_into_frame_3)
{
    play({1, 1}, 3, 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (int f = 0; f < 3; ++f)
            EXPECT_EQ(next(i), zeros(8)) << "frame " << f;
        EXPECT_TRUE(next(i).empty());
        EXPECT_EQ(lan_frame_number(at(i)), 3u);
    }
    give(0, {0xA1, 0xA2});
    give(1, {0xB1, 0xB2});
    for (int i = 0; i < 2; ++i) {
        const frame_entry &e = at(i)->local_frames[3];
        EXPECT_EQ(e.frame, 3u);
        EXPECT_EQ(e.inputs[0][0], i ? 0xB1 : 0xA1);
        EXPECT_EQ(at(i)->inputs_given, 4u);
    }
    // the member's input datagram: 38 bytes and one frame of one player's 2 bytes
    const wire_send *input = last_sent(wire, lan_input);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->data.size(), 38u + 2);
    EXPECT_EQ(le32(input->data, 16), 3u);   // acknowledged: 3 frames merged
    EXPECT_EQ(le32(input->data, 20), 3u);   // first frame
    EXPECT_EQ(input->data[24], 1);          // frames
    EXPECT_EQ(input->data[25], 0xB1);
    tick(1);
    const std::vector<uint8_t> frame_3 = {0xA1, 0xA2, 0xB1, 0xB2, 0, 0, 0, 0};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next(i), frame_3);
        EXPECT_EQ(lan_frame_number(at(i)), 4u);
    }
    const wire_send *frames = last_sent(wire, lan_frames);
    ASSERT_NE(frames, nullptr);
    EXPECT_EQ(frames->data.size(), 23u + 1 * 4 * 2);
}

// L runs at most w + 1 frames ahead of H: right after the start a second give before the first
// frame is read is ignored, and its inputs are lost.
TEST_F(frames_net, a_second_give_before_the_first_read_is_ignored)
{
    play({1, 1}, 2, 1);
    for (int i = 0; i < 2; ++i)
        give(i, {static_cast<uint8_t>(0x10 + i)});  // frame 2
    for (int i = 0; i < 2; ++i)
        give(i, {static_cast<uint8_t>(0x20 + i)});  // ignored
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(at(i)->inputs_given, 3u);
        EXPECT_EQ(next(i), zeros(4));  // frame 0
        give(i, {static_cast<uint8_t>(0x30 + i)});  // frame 3
        EXPECT_EQ(at(i)->inputs_given, 4u);
    }
    tick(1);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next(i), zeros(4));
        EXPECT_EQ(next(i), (std::vector<uint8_t>{0x10, 0x11, 0, 0}));
        EXPECT_EQ(next(i), (std::vector<uint8_t>{0x30, 0x31, 0, 0}));
        EXPECT_TRUE(next(i).empty());
    }
}

struct slot_case {
    const char *what;
    std::vector<int> players;
    std::vector<uint8_t> slots;   // the byte each slot reads: 0x10 x (machine + 1) + player
    std::vector<int> first_slots;
};

const slot_case slot_cases[] = {
    {"four machines of one player", {1, 1, 1, 1}, {0x10, 0x20, 0x30, 0x40}, {0, 1, 2, 3}},
    {"two players listed second", {1, 2, 1}, {0x10, 0x20, 0x21, 0x30}, {0, 1, 3}},
    {"two and two", {2, 2}, {0x10, 0x11, 0x20, 0x21}, {0, 2}},
    {"a slot nobody plays", {1, 2}, {0x10, 0x20, 0x21, 0x00}, {0, 1}},
    {"four on the host", {4}, {0x10, 0x11, 0x12, 0x13}, {0}},
};

struct slots_test : frames_net, ::testing::WithParamInterface<slot_case> {};

TEST_P(slots_test, members_take_the_slots_in_list_order)
{
    const slot_case &c = GetParam();
    play(c.players, 1, 1);
    const int n = static_cast<int>(c.players.size());
    for (int i = 0; i < n; ++i) {
        int slot = -1;
        ASSERT_TRUE(lan_game_started(at(i), nullptr, nullptr, &slot));
        EXPECT_EQ(slot, c.first_slots[i]);
        std::vector<uint8_t> in;
        for (int p = 0; p < c.players[i]; ++p)
            in.push_back(static_cast<uint8_t>(0x10 * (i + 1) + p));
        give(i, in);
        EXPECT_EQ(next(i), zeros(4));
    }
    tick(1);
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(next(i), c.slots) << "machine " << i;
}

INSTANTIATE_TEST_SUITE_P(rooms, slots_test, ::testing::ValuesIn(slot_cases),
                         [](const ::testing::TestParamInfo<slot_case> &p) {
                             std::string s = p.param.what;
                             for (char &ch : s)
                                 if (ch == ' ')
                                     ch = '_';
                             return s;
                         });

// Each tick every machine gives its inputs when it may and reads every frame that has come;
// the frames read are checked against the inputs every machine gave for them.
struct lockstep : frames_net {
    std::vector<std::vector<uint64_t>> read;   // per machine, a hash of every frame read
    std::vector<uint64_t> state;               // per machine, a hash of all it has read
    uint32_t first_real = 0;                   // frames below are the empty ones of the delay
    std::vector<int> players;
    std::vector<std::pair<int, int>> slot_owner;   // machine and player of each slot played

    void begin(const std::vector<int> &p, int w, int n)
    {
        players = p;
        play(p, w, n);
        read.assign(p.size(), {});
        state.assign(p.size(), 0xCBF29CE484222325u);
        first_real = static_cast<uint32_t>(w);
        // slots follow the host's list, which has the machines in the order their joins came
        slot_owner.clear();
        for (int k = 0; k < at(0)->member_count; ++k)
            for (size_t i = 0; i < p.size(); ++i)
                if (at(static_cast<int>(i))->own_id == at(0)->members[k].id)
                    for (int q = 0; q < p[i]; ++q)
                        slot_owner.emplace_back(static_cast<int>(i), q);
    }

    // The frame f all machines must read.
    std::vector<uint8_t> expected(uint32_t f) const
    {
        std::vector<uint8_t> out(static_cast<size_t>(lan_player_slots * bytes), 0);
        if (f - first_real >= 0x80000000u)
            return out;
        for (size_t slot = 0; slot < slot_owner.size(); ++slot)
            for (int b = 0; b < bytes; ++b)
                out[slot * static_cast<size_t>(bytes) + static_cast<size_t>(b)] =
                    input_of(slot_owner[slot].first, slot_owner[slot].second, b, f);
        return out;
    }

    // One round; false when a frame read was not the one expected.
    bool round()
    {
        for (size_t i = 0; i < players.size(); ++i) {
            lan_session *s = at(static_cast<int>(i));
            give(static_cast<int>(i), inputs_for(static_cast<int>(i), players[i], bytes, s->inputs_given));
        }
        tick(1);
        for (size_t i = 0; i < players.size(); ++i) {
            lan_session *s = at(static_cast<int>(i));
            for (;;) {
                const uint32_t f = lan_frame_number(s);
                const std::vector<uint8_t> got = next(static_cast<int>(i));
                if (got.empty())
                    break;
                if (got != expected(f)) {
                    std::string a, b;
                    for (uint8_t x : got) a += std::to_string(x) + " ";
                    for (uint8_t x : expected(f)) b += std::to_string(x) + " ";
                    ADD_FAILURE() << "machine " << i << " frame " << f << ": " << a << "/ " << b;
                    return false;
                }
                uint64_t h = 0xCBF29CE484222325u ^ f;
                for (uint8_t b : got)
                    h = (h ^ b) * 0x100000001B3u;
                read[i].push_back(h);
                state[i] = (state[i] ^ h) * 0x100000001B3u;
                lan_frame_hash(s, f, state[i]);
            }
        }
        return true;
    }

    size_t fewest_read() const
    {
        size_t n = read[0].size();
        for (const auto &r : read)
            n = std::min(n, r.size());
        return n;
    }
};

TEST_F(lockstep, four_machines_read_the_same_5000_frames_over_a_poor_wire)
{
    wire.seed = 33105;
    wire.faults.drop_percent = 10;
    wire.faults.duplicate_percent = 3;
    wire.faults.jitter = 3;  // 0-3 ticks: datagrams overtake each other
    begin({1, 1, 1, 1}, 3, 3);
    int rounds = 0;
    while (fewest_read() < 5000 && rounds < 40000) {
        ASSERT_TRUE(round());
        ++rounds;
        for (size_t i = 0; i < 4; ++i) {
            ASSERT_EQ(lan_problem(at(static_cast<int>(i))), nullptr) << "machine " << i << " round " << rounds;
            ASSERT_EQ(lan_role_of(at(static_cast<int>(i))), lan_in_game);
        }
    }
    ASSERT_GE(fewest_read(), 5000u);
    for (size_t i = 1; i < 4; ++i)
        for (size_t f = 0; f < 5000; ++f)
            ASSERT_EQ(read[i][f], read[0][f]) << "machine " << i << " frame " << f;
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(at(0)->members[i].gone, 0);
    RecordProperty("rounds", rounds);
}

// Frame numbers only grow: the rules hold where they pass the top of their 32-bit range.
TEST_F(lockstep, frame_numbers_go_on_past_the_top_of_their_range)
{
    wire.faults.drop_percent = 10;
    wire.faults.jitter = 2;
    begin({1, 2, 1}, 2, 1);
    // Moved on by a multiple of the ring length, so every entry stays where it is.
    const uint32_t k = 0xFFFFFF00u;
    for (int i = 0; i < 3; ++i) {
        lan_session *s = at(i);
        s->frames_handed += k;
        s->inputs_given += k;
        s->frames_merged += k;
        for (frame_ring *ring : {&s->local_frames, &s->merged_frames})
            for (frame_entry &e : *ring)
                if (e.valid)
                    e.frame += k;
        for (int m = 0; m < s->member_count; ++m)
            s->members[m].acknowledged += k;
    }
    first_real += k;
    for (int r = 0; r < 1500 && fewest_read() < 600; ++r)
        ASSERT_TRUE(round());
    ASSERT_GE(fewest_read(), 600u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_LT(lan_frame_number(at(i)), 0x1000u) << "machine " << i << " did not pass the top";
        EXPECT_EQ(read[i].front(), read[0].front());
        EXPECT_EQ(lan_problem(at(i)), nullptr);
    }
    for (size_t f = 0; f < 600; ++f)
        ASSERT_EQ(read[1][f], read[0][f]);
}

// The host resends at most 32 frames below its merge point, from the member's acknowledgement.
TEST_F(lockstep, a_member_far_behind_gets_frames_from_32_below_the_merge_point)
{
    begin({1, 1}, 1, 1);
    while (fewest_read() < 60)
        ASSERT_TRUE(round());
    lan_session *h = at(0);
    const uint32_t m = h->frames_merged;
    struct behind_case {
        uint32_t behind;
        uint32_t first_frame, count;
    };
    const behind_case cases[] = {
        {40, m - 32, 16}, {33, m - 32, 16}, {32, m - 32, 16}, {20, m - 20, 16}, {10, m - 10, 10}, {0, m, 0},
    };
    for (const behind_case &c : cases) {
        SCOPED_TRACE(c.behind);
        h->members[1].acknowledged = m - c.behind;
        wire.clear_sent();
        send_frames(h, 1);
        ASSERT_EQ(wire.sent.size(), 1u);
        const std::vector<uint8_t> &d = wire.sent[0].data;
        EXPECT_EQ(d.size(), 23u + 4 * c.count);
        EXPECT_EQ(le32(d, 18), c.first_frame);
        EXPECT_EQ(d[22], c.count);
        if (c.count) {
            EXPECT_EQ(std::vector<uint8_t>(d.begin() + 23, d.begin() + 27), expected(c.first_frame));
        }
    }
}

// Different hashes for one frame: "OUT OF STEP" on the host at once, on each member with the
// next frames datagram, and once only; the game goes on. Whether the host or the member
// reports the frame's hash first does not matter.
struct hash_test : lockstep, ::testing::WithParamInterface<bool> {};

TEST_P(hash_test, different_hashes_for_a_frame_put_everyone_out_of_step_once)
{
    const bool host_first = GetParam();
    begin({1, 1, 1}, 2, 1);
    while (fewest_read() < 10)
        ASSERT_TRUE(round());
    const uint32_t f = lan_frame_number(at(0)) + 8;  // a frame nobody has read yet
    if (host_first) {
        lan_frame_hash(at(0), f, 0x1111);
        EXPECT_EQ(lan_problem(at(0)), nullptr);
    }
    lan_frame_hash(at(1), f, 0x1111);
    lan_frame_hash(at(2), f, 0x2222);
    EXPECT_EQ(at(2)->own_hash_pending, 1);
    tick(1);  // the members' input datagrams of this tick carry the hashes...
    EXPECT_EQ(lan_problem(at(0)), nullptr);
    tick(1);  // ...and the host takes them in the next
    if (host_first) {
        EXPECT_STREQ(lan_problem(at(0)), "OUT OF STEP");
    } else {
        EXPECT_EQ(lan_problem(at(0)), nullptr);  // pending until the host has its own
        EXPECT_EQ(at(0)->members[1].hash_pending, 1);
        EXPECT_EQ(at(0)->members[2].hash_pending, 1);
        lan_frame_hash(at(0), f, 0x1111);
        EXPECT_STREQ(lan_problem(at(0)), "OUT OF STEP");
        for (int i = 1; i < 3; ++i)
            EXPECT_EQ(lan_problem(at(i)), nullptr) << i;
        tick(1);  // the host's next frames datagram
    }
    EXPECT_EQ(at(0)->members[1].hash_pending, 0);
    EXPECT_EQ(at(0)->members[2].hash_pending, 0);
    for (int i = 1; i < 3; ++i)
        EXPECT_STREQ(lan_problem(at(i)), "OUT OF STEP") << i;
    // reported once; the game goes on
    lan_frame_hash(at(0), 7, 0x7777);
    lan_frame_hash(at(2), 7, 0x8888);
    const size_t before = fewest_read();
    for (int r = 0; r < 20; ++r)
        ASSERT_TRUE(round());
    EXPECT_GT(fewest_read(), before + 10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(lan_problem(at(i)), nullptr) << i;
        EXPECT_EQ(at(i)->out_of_step, 1);
        EXPECT_EQ(lan_role_of(at(i)), lan_in_game);
    }
}

INSTANTIATE_TEST_SUITE_P(orders, hash_test, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &p) {
                             return std::string(p.param ? "host_first" : "member_first");
                         });

TEST_F(lockstep, equal_hashes_give_no_problem)
{
    begin({1, 1}, 2, 1);
    for (int r = 0; r < 30; ++r)
        ASSERT_TRUE(round());  // every round reports the running state's hash on both
    EXPECT_EQ(lan_problem(at(0)), nullptr);
    EXPECT_EQ(lan_problem(at(1)), nullptr);
    EXPECT_EQ(at(0)->out_of_step, 0);
}

// A member that stops sending holds everybody up, is named after 20 silent ticks, and is gone
// after 181: from then on its slots read zero and the game goes on.
TEST_F(lockstep, a_member_that_stops_sending_holds_everyone_up_until_it_is_gone)
{
    begin({1, 1, 1}, 2, 1);
    while (fewest_read() < 10)
        ASSERT_TRUE(round());
    machines[2].stopped = true;
    players = {1, 1};  // the rounds run machines 0 and 1 only
    lan_session *h = at(0);
    bool was_held = false;
    uint32_t gone_at = 0;
    for (int t = 0; t < 230; ++t) {
        // machine 2's inputs stop: what the others read is checked by hand below
        for (int i = 0; i < 2; ++i)
            give(i, inputs_for(i, 1, 1, at(i)->inputs_given));
        tick(1);
        const uint32_t silent = h->tick - h->members[2].heard_tick;
        const bool gone = h->members[2].gone != 0;
        SCOPED_TRACE(silent);
        EXPECT_EQ(gone, silent >= 181);
        if (gone && !gone_at)
            gone_at = h->frames_merged;
        for (int i = 0; i < 2; ++i) {
            std::vector<uint8_t> f;
            while (!(f = next(i)).empty()) {
                const uint32_t n = lan_frame_number(at(i)) - 1;
                EXPECT_EQ(f[0], input_of(0, 0, 0, n));
                EXPECT_EQ(f[1], input_of(1, 0, 0, n));
                if (gone_at && n >= gone_at) {
                    EXPECT_EQ(f[2], 0) << "frame " << n;
                }
            }
            char name[12] = {};
            const bool waiting = lan_waiting(at(i), name);
            EXPECT_EQ(waiting, silent > 20 && silent < 181) << "machine " << i;
            if (waiting) {
                EXPECT_STREQ(name, "M2");
                EXPECT_FALSE(lan_next_frame(at(i), name));
                was_held = true;
            }
        }
    }
    EXPECT_TRUE(was_held);
    ASSERT_NE(gone_at, 0u);
    EXPECT_GT(h->frames_merged, gone_at + 20);
    EXPECT_EQ(at(1)->members[2].gone, 1);  // the host's list says so
    EXPECT_EQ(h->member_count, 3);         // marked gone, not removed
}

// A member that misses the start is sent it again every tick instead of frames, until an
// input datagram of the new game answers; a start that comes again later changes nothing.
TEST_F(frames_net, the_start_is_resent_instead_of_frames_until_an_input_datagram_answers)
{
    open({1, 1, 1}, 1, 1);
    form_room(3);
    machines[2].stopped = true;
    ASSERT_TRUE(lan_start(at(0), "x", 1));
    const wire_send start = *last_sent(wire, lan_start_kind, address_of(1));
    EXPECT_EQ(start.data.size(), 19u + 5 * 3 + 1);
    tick(1);
    ASSERT_EQ(lan_role_of(at(1)), lan_in_game);
    wire.clear_sent();
    tick(5);
    size_t starts = 0, frames = 0;
    for (const wire_send &w : wire.sent) {
        if (w.machine != machines[0].on_wire)
            continue;
        if (w.kind() == lan_start_kind) {
            EXPECT_EQ(w.to, address_of(2));
            ++starts;
        } else if (w.kind() == lan_frames) {
            EXPECT_EQ(w.to, address_of(1));
            ++frames;
        }
    }
    EXPECT_EQ(starts, 5u);
    EXPECT_EQ(frames, 5u);
    resume_and_take_the_start(2);
    EXPECT_EQ(wire.count_sent(lan_frames), 6u);

    give(1, {9});
    ASSERT_TRUE(lan_game_started(at(1), nullptr, nullptr, nullptr));
    const uint32_t given = at(1)->inputs_given, handed = lan_frame_number(at(1));
    take_datagram(at(1), lan_main_socket, start.from, start.data.data(), start.data.size());
    EXPECT_EQ(at(1)->inputs_given, given);
    EXPECT_EQ(lan_frame_number(at(1)), handed);
    EXPECT_FALSE(lan_game_started(at(1), nullptr, nullptr, nullptr));
}

// The game number wraps at 256: a start numbered 0 is still resent to a member whose record
// has never heard an input datagram (and so holds 0 as well) until it answers.
TEST_F(frames_net, a_game_number_come_round_to_0_is_still_resent)
{
    open({1, 1}, 1, 1);
    form_room(2);
    at(0)->game_number = 255;
    machines[1].stopped = true;
    ASSERT_TRUE(lan_start(at(0), nullptr, 0));
    ASSERT_EQ(at(0)->game_number, 0);
    wire.clear_sent();
    tick(3);
    EXPECT_EQ(wire.count_sent(lan_start_kind), 3u);
    EXPECT_EQ(wire.count_sent(lan_frames), 0u);
    resume_and_take_the_start(1);
    EXPECT_EQ(at(1)->game_number, 0);
}

TEST_F(frames_net, while_a_game_runs_the_room_is_playing)
{
    open({1, 1, 1}, 2, 1);
    const int late = add("LATE", 1, frames_settings());
    start_game(3);
    EXPECT_FALSE(lan_start(at(0), "again", 5));  // no new start during a frames-mode game
    wire.clear_sent();
    tick(40);
    // beacons say playing; members keep alive with input datagrams, not joins
    const wire_send *beacon = last_sent(wire, lan_beacon);
    ASSERT_NE(beacon, nullptr);
    EXPECT_EQ(beacon->data[27], 1);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(wire.count_sent(lan_join_kind, 0, machines[i].on_wire), 0u);
        EXPECT_EQ(wire.count_sent(lan_input, 0, machines[i].on_wire), 40u);
    }
    join_direct(late, 0);
    tick(2);
    EXPECT_EQ(lan_role_of(at(late)), lan_idle);
    EXPECT_STREQ(lan_problem(at(late)), "ROOM PLAYING");

    // a member that leaves is marked gone, not removed, and its slot reads zero, even in a
    // frame its inputs had reached before it left
    for (int i = 0; i < 3; ++i)
        give(i, {static_cast<uint8_t>(0x10 + i)});  // frame 2
    tick(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(next(i), zeros(4));
        EXPECT_EQ(next(i), zeros(4));
        EXPECT_EQ(next(i), (std::vector<uint8_t>{0x10, 0x11, 0x12, 0}));
    }
    give(1, {0x21});
    ASSERT_EQ(at(1)->inputs_given, 4u);
    lan_leave(at(1));
    for (int i : {0, 2})
        give(i, {static_cast<uint8_t>(0x20 + i)});  // frame 3
    tick(2);
    EXPECT_EQ(at(0)->member_count, 3);
    EXPECT_EQ(at(0)->members[1].gone, 1);
    EXPECT_EQ(at(0)->merged_frames[3].slot_bits & 2, 2);  // its inputs had come
    EXPECT_EQ(at(2)->members[1].gone, 1);
    for (int i : {0, 2})
        EXPECT_EQ(next(i), (std::vector<uint8_t>{0x20, 0, 0x22, 0})) << i;
}

// Everything read from an input or frames datagram is checked before it is used.
struct frames_datagrams : frames_net {
    lan_session *h = nullptr;
    lan_session *m = nullptr;
    void SetUp() override
    {
        play({1, 1}, 2, 2);
        h = at(0);
        m = at(1);
    }
    datagram input(uint32_t acknowledged, uint32_t first, uint32_t count, size_t input_bytes)
    {
        datagram d(lan_input, m->own_id, h->room_id);
        d.u8(h->game_number).u32(acknowledged).u32(first).u8(count);
        for (size_t i = 0; i < input_bytes; ++i)
            d.u8(0x60 + static_cast<uint32_t>(i));
        return d;
    }
    datagram &hash_part(datagram &d) { return d.u8(0).u32(0).u32(0).u32(0); }
    void to_host(const datagram &d, lan_address from = 0)
    {
        take_datagram(h, lan_main_socket, from ? from : address_of(1), d.data(), d.size());
    }
    datagram frames(uint32_t first, uint32_t count, size_t frame_bytes, uint8_t waiting = lan_no_member,
                    uint8_t out_of_step = 0)
    {
        datagram d(lan_frames, h->own_id, h->room_id);
        d.u8(h->game_number).u8(out_of_step).u8(waiting).u32(first).u8(count);
        for (size_t i = 0; i < frame_bytes; ++i)
            d.u8(0x70 + static_cast<uint32_t>(i));
        return d;
    }
    void to_member(const datagram &d, lan_address from = 0)
    {
        take_datagram(m, lan_main_socket, from ? from : address_of(0), d.data(), d.size());
    }
};

TEST_F(frames_datagrams, inputs_are_taken_only_when_whole_and_from_the_members_address)
{
    const frame_entry &e2 = h->merged_frames[2];
    struct input_case {
        const char *what;
        datagram d;
        lan_address from;
    };
    datagram other_game = input(2, 2, 1, 2);
    other_game.bytes[15] ^= 1;
    hash_part(other_game);
    datagram seventeen = input(2, 2, 17, 17 * 2);
    hash_part(seventeen);
    datagram past_the_end = input(2, 2, 2, 2);  // two frames claimed, one carried
    hash_part(past_the_end);
    datagram no_hash = input(2, 2, 1, 2);
    datagram good = input(2, 2, 1, 2);
    hash_part(good);
    datagram stranger = good;
    stranger.bytes[7] ^= 0x55;
    const input_case ignored[] = {
        {"another game", other_game, 0},
        {"17 frames", seventeen, 0},
        {"frames past the end", past_the_end, 0},
        {"no hash fields", no_hash, 0},
        {"from another address", good, lan_make_address(ip(192, 168, 1, 66), lan_address_port(address_of(1)))},
        {"from a machine not in the room", stranger, 0},
    };
    const uint8_t not_answered = static_cast<uint8_t>(h->game_number - 1);
    for (const input_case &c : ignored) {
        SCOPED_TRACE(c.what);
        h->members[1].game_number = not_answered;
        to_host(c.d, c.from);
        EXPECT_EQ(h->members[1].game_number, not_answered);
        EXPECT_EQ(e2.slot_bits & 2, 0);
    }
    // a gone member's inputs are read but fill no slot
    h->members[1].gone = 1;
    to_host(good);
    EXPECT_EQ(h->members[1].game_number, h->game_number);
    EXPECT_EQ(e2.slot_bits & 2, 0);
    h->members[1].gone = 0;
    to_host(good);
    EXPECT_EQ(e2.frame, 2u);
    EXPECT_EQ(e2.slot_bits, 2);
    EXPECT_EQ(e2.inputs[1][0], 0x60);
    EXPECT_EQ(e2.inputs[1][1], 0x61);
    EXPECT_EQ(e2.inputs[1][2], 0);  // beyond the input bytes: stays 0
}

TEST_F(frames_datagrams, inputs_outside_the_open_frames_and_acknowledgements_beyond_m_are_not_taken)
{
    const uint32_t merged = h->frames_merged;  // 2
    for (uint32_t first : {merged + 32, merged - 1, merged + 0x80000000u}) {
        SCOPED_TRACE(first);
        datagram d = input(merged, first, 1, 2);
        to_host(hash_part(d));
        EXPECT_EQ(h->merged_frames[first % 64].slot_bits, 0);
    }
    datagram last_open = input(merged, merged + 31, 1, 2);
    to_host(hash_part(last_open));
    EXPECT_EQ(h->merged_frames[(merged + 31) % 64].slot_bits, 2);

    // acknowledgements: only larger ones, and none beyond M
    h->frames_merged = 10;
    h->members[1].acknowledged = 5;
    struct ack_case {
        uint32_t sent, kept;
    };
    const ack_case acks[] = {{11, 5}, {4, 5}, {0xFFFFFFF0u, 5}, {7, 7}, {7, 7}, {6, 7}, {10, 10}, {11, 10}};
    for (const ack_case &a : acks) {
        SCOPED_TRACE(a.sent);
        datagram d = input(a.sent, 10, 0, 0);
        to_host(hash_part(d));
        EXPECT_EQ(h->members[1].acknowledged, a.kept);
    }
}

// A member resends its unmerged inputs every tick, but never more than the last 16 frames.
TEST_F(frames_datagrams, an_input_datagram_carries_at_most_the_last_16_frames)
{
    struct resend_case {
        uint32_t merged, given;
        uint32_t first, count;
    };
    const resend_case cases[] = {{2, 2, 2, 0}, {2, 3, 2, 1}, {4, 20, 4, 16}, {4, 21, 5, 16}, {4, 40, 24, 16}};
    for (const resend_case &c : cases) {
        SCOPED_TRACE(c.given);
        m->frames_merged = c.merged;
        m->inputs_given = c.given;
        wire.clear_sent();
        send_input(m);
        ASSERT_EQ(wire.sent.size(), 1u);
        const std::vector<uint8_t> &d = wire.sent[0].data;
        EXPECT_EQ(d.size(), 38u + 2 * c.count);
        EXPECT_EQ(le32(d, 16), c.merged);
        EXPECT_EQ(le32(d, 20), c.first);
        EXPECT_EQ(d[24], c.count);
    }
}

TEST_F(frames_datagrams, a_members_players_fill_no_slot_beyond_the_fourth)
{
    room_member &r = h->members[1];
    r.first_slot = 3;
    r.players = 2;
    const uint8_t in[4] = {1, 2, 3, 4};
    take_slots(h, 1, 5, in);
    const frame_entry &e = h->merged_frames[5];
    EXPECT_EQ(e.slot_bits, 8);
    EXPECT_EQ(e.inputs[3][0], 1);
    EXPECT_EQ(e.inputs[3][1], 2);
    EXPECT_EQ(e.inputs[3][2], 0);
}

TEST_F(frames_datagrams, frames_are_taken_only_when_they_fit_and_come_from_the_host)
{
    const uint32_t merged = m->frames_merged;  // 2
    struct frames_case {
        const char *what;
        datagram d;
        lan_address from;
    };
    datagram other_game = frames(2, 1, 8);
    other_game.bytes[15] ^= 1;
    const frames_case ignored[] = {
        {"another game", other_game, 0},
        {"17 frames", frames(2, 17, 17 * 8), 0},
        {"a waiting member that is not in the room", frames(2, 1, 8, 2), 0},
        {"from another address", frames(2, 1, 8), lan_make_address(ip(192, 168, 1, 66), lan_address_port(address_of(0)))},
    };
    for (const frames_case &c : ignored) {
        SCOPED_TRACE(c.what);
        to_member(c.d, c.from);
        EXPECT_EQ(m->frames_merged, merged);
        EXPECT_EQ(m->merged_frames[2].complete, 0);
    }
    // a frame cut short ends the handling: the frame before it is kept, M does not move
    to_member(frames(2, 2, 8 + 5, 1, 1));
    EXPECT_EQ(m->merged_frames[2].complete, 1);
    EXPECT_EQ(m->merged_frames[3].valid, 0);
    EXPECT_EQ(m->frames_merged, merged);
    EXPECT_EQ(m->waiting_member, lan_no_member);
    EXPECT_EQ(m->out_of_step, 0);
    // frames outside M..M+31 are not stored
    to_member(frames(merged + 32, 1, 8));
    EXPECT_EQ(m->merged_frames[(merged + 32) % 64].valid, 0);
    to_member(frames(merged - 1, 1, 8));
    EXPECT_EQ(m->merged_frames[(merged - 1) % 64].frame, merged - 1);  // the empty frame of the delay
    EXPECT_EQ(m->merged_frames[(merged - 1) % 64].inputs[0][0], 0);
    // a whole datagram: M moves over both frames, the waiting index and the flag are taken
    to_member(frames(3, 1, 8, 1, 1));
    EXPECT_EQ(m->frames_merged, 4u);
    EXPECT_EQ(m->waiting_member, 1);
    EXPECT_STREQ(lan_problem(m), "OUT OF STEP");
    EXPECT_EQ(m->merged_frames[3].inputs[0][0], 0x70);
    EXPECT_EQ(m->merged_frames[3].inputs[3][1], 0x77);
    EXPECT_EQ(m->merged_frames[3].inputs[3][2], 0);
}

TEST_F(frames_net, a_start_for_more_than_four_players_is_ignored)
{
    open({1, 1}, 2, 1);
    form_room(2);
    const uint32_t host = at(0)->own_id, me = at(1)->own_id, room = at(0)->room_id;
    datagram five(lan_start_kind, host, room);
    five.u8(1).u8(2).u32(host).u8(2).u32(me).u8(3).u16(0);
    take_datagram(at(1), lan_main_socket, address_of(0), five.data(), five.size());
    EXPECT_EQ(lan_role_of(at(1)), lan_in_room);
    datagram four(lan_start_kind, host, room);
    four.u8(1).u8(2).u32(host).u8(1).u32(me).u8(3).u16(0);
    take_datagram(at(1), lan_main_socket, address_of(0), four.data(), four.size());
    EXPECT_EQ(lan_role_of(at(1)), lan_in_game);
    EXPECT_EQ(at(1)->first_slot, 1);
    EXPECT_EQ(at(1)->members[1].players, 3);
    EXPECT_EQ(at(1)->members[0].address, address_of(0));
}
}
