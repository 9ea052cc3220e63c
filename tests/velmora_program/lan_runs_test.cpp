// velmora's game runner on a network of its own: machines in network namespaces on a bridge,
// each with its own saves folder, offscreen video and dummy audio, driven by a control script
// and a menu list, printing what the LAN does (--lan-trace). Needs root and iproute2; skipped
// where namespaces cannot be made. Every run ends by itself at its script's end.
#include <gtest/gtest.h>

#include "lan/lan.h"
#include "support/temp_dir.h"
#include "support/test_network.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Up to the NETWORK page: the opening skipped, then MAIN's third line (ARCADE, 2 PLAYERS,
// NETWORK); the page opens at frame 121.
const std::string to_network = "20 accept\n40 accept\n60 accept\n80 accept\n100 accept\n110 down\n115 down\n120 accept\n";
const std::string host_room = to_network + "130 accept\n";                 // HOST: ROOM at 131
const std::string join_search = to_network + "130 down\n135 accept\n";     // JOIN: looking for rooms

struct machine_files {
    std::string home;
    std::string work;
};

// The game runner the machines run: this tree's, or the one VELMORA_LAN_RUNNER names (another
// build's, so that the long runs of tools/lan-loss-runs.sh can count an older build's failures).
std::string game_runner()
{
    const char *other = std::getenv("VELMORA_LAN_RUNNER");
    return other && *other ? other : GAME_RUNNER;
}

// The runner's command line with the machine's own home (and so saves) folder, offscreen video
// and dummy audio.
std::vector<std::string> runner_command(const machine_files &m, const std::vector<std::string> &args)
{
    std::vector<std::string> c = {"env",
                                  "HOME=" + m.home,
                                  "XDG_DATA_HOME=" + m.home + "/data",
                                  "SDL_VIDEO_DRIVER=offscreen",
                                  "SDL_AUDIO_DRIVER=dummy",
                                  "SDL_RENDER_DRIVER=software",
                                  "SDL_EGL_LIBRARY=no-egl-in-these-tests",
                                  game_runner()};
    c.insert(c.end(), args.begin(), args.end());
    return c;
}

// Runs one command in the namespace to its end; its exit status.
int run_to_end(const std::string &ns, const machine_files &m, const std::vector<std::string> &args,
               netns_process *kept = nullptr, double limit_ms = 30000)
{
    std::vector<netns_process> p(1);
    p[0].start(ns, runner_command(m, args), m.work + "/errors.txt");
    const bool ended = test_network_wait_for(p, [&] { return p[0].ended(); }, limit_ms);
    if (kept)
        kept->lines = p[0].lines;
    return ended ? p[0].status : -1;
}

// The synthetic ROM set made and its assets taken out into the machine's own saves folder.
machine_files prepared(const temp_dir &dir, const std::string &ns, int i)
{
    machine_files m = {dir.file("home" + std::to_string(i)), dir.file("work" + std::to_string(i))};
    write_file(m.work + "/none", "");  // the machine's work folder made
    EXPECT_EQ(run_to_end(ns, m, {"--make-rom-set", m.work + "/set"}), 0);
    EXPECT_EQ(run_to_end(ns, m, {"--prepare", "--game", m.work + "/set"}), 0);
    return m;
}

// Every machine of the network prepared.
std::vector<machine_files> prepared_all(const temp_dir &dir, const test_network &net)
{
    std::vector<machine_files> m;
    for (size_t i = 0; i < net.nodes.size(); i++)
        m.push_back(prepared(dir, net.nodes[i], static_cast<int>(i)));
    return m;
}

// The first line holding the text after the line at `from`, its index; -1 when none.
int line_with(const netns_process &p, const std::string &text, int from = 0)
{
    for (int i = from; i < static_cast<int>(p.lines.size()); i++)
        if (p.lines[i].find(text) != std::string::npos)
            return i;
    return -1;
}

std::string joined(const netns_process &p)
{
    std::string s;
    for (const std::string &l : p.lines)
        s += "\n  " + l;
    return s;
}

#define NEEDS_NAMESPACES(net)                                          \
    if (geteuid() != 0)                                                \
        GTEST_SKIP() << "needs root to make network namespaces";       \
    if (!(net).made)                                                   \
    GTEST_SKIP() << "cannot make network namespaces here"

TEST(velmora_lan_runs, one_machine_hosts_alone_and_leaves_twice_alike)
{
    test_network net(1, "10.78.0.", 24);
    NEEDS_NAMESPACES(net);
    temp_dir dir;
    const machine_files m = prepared(dir, net.nodes[0], 0);
    write_file(m.work + "/menu.txt", host_room + "200 down\n210 accept\n");
    write_file(m.work + "/run.script", "2 press start1\n260 end\n");
    std::string files[2][3];
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE(run);
        const std::string stem = m.work + "/" + std::to_string(run);
        netns_process out;
        const double began = test_network_now_ms();
        ASSERT_EQ(run_to_end(net.nodes[0], m,
                             {"--script", m.work + "/run.script", "--fast", "--menu", m.work + "/menu.txt",
                              "--lan-trace", "--hashes", stem + ".txt", "--video-hashes", stem + "_video.txt",
                              "--sound-hashes", stem + "_sound.txt"},
                             &out),
                  0);
        std::printf("run %d: 261 frames in %.0f ms\n", run, test_network_now_ms() - began);
        // NETWORK, then ROOM as its host alone ("START: 2 OR MORE"), then back on NETWORK
        const int network = line_with(out, " page 11");
        const int room = line_with(out, " page 14 ALONE", network);
        ASSERT_GE(network, 0) << joined(out);
        ASSERT_GE(room, 0) << joined(out);
        EXPECT_EQ(out.lines[room], "131 page 14 ALONE");
        EXPECT_GE(line_with(out, "describe in room (host), 1 members", room), 0);
        const int left = line_with(out, " page 11", room);
        ASSERT_GE(left, 0);
        EXPECT_EQ(out.lines[left], "211 page 11");
        EXPECT_GE(line_with(out, "describe off, 0 members", left), 0);
        files[run][0] = read_file(stem + ".txt");
        files[run][1] = read_file(stem + "_video.txt");
        files[run][2] = read_file(stem + "_sound.txt");
    }
    for (int kind = 0; kind < 3; kind++) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(files[0][kind].empty());
        EXPECT_EQ(files[0][kind], files[1][kind]);
    }
}

// Paced (LAN ticks are game frames): machine 1 hosts at frame 130; machine 2 looks for rooms
// from frame 135 and joins the first one heard at frame 300. Both reach ROOM with two members,
// and the host's start line becomes "START".
TEST(velmora_lan_runs, two_machines_meet_in_a_room)
{
    test_network net(2, "10.79.0.", 24);
    NEEDS_NAMESPACES(net);
    temp_dir dir;
    const machine_files m[2] = {prepared(dir, net.nodes[0], 0), prepared(dir, net.nodes[1], 1)};
    write_file(m[0].work + "/menu.txt", host_room);
    write_file(m[1].work + "/menu.txt", join_search + "300 accept\n");
    std::vector<netns_process> p(2);
    const double began = test_network_now_ms();
    for (int i = 0; i < 2; i++) {
        write_file(m[i].work + "/run.script", "2 press start1\n420 end\n");
        p[i].start(net.nodes[i],
                   runner_command(m[i], {"--script", m[i].work + "/run.script", "--menu", m[i].work + "/menu.txt",
                                         "--lan-trace"}),
                   m[i].work + "/errors.txt");
    }
    ASSERT_TRUE(test_network_wait_for(p, [&] { return p[0].ended() && p[1].ended(); }, 30000))
        << test_network_dump(p);
    std::printf("421 frames in %.0f ms\n", test_network_now_ms() - began);
    EXPECT_EQ(p[0].status, 0);
    EXPECT_EQ(p[1].status, 0);
    // the host alone, then with the guest: START
    const int alone = line_with(p[0], "131 page 14 ALONE");
    ASSERT_GE(alone, 0) << test_network_dump(p);
    EXPECT_GE(line_with(p[0], " page 14 START", alone), 0) << test_network_dump(p);
    EXPECT_GE(line_with(p[0], "describe in room (host), 2 members", alone), 0) << test_network_dump(p);
    // the guest on JOIN, then in ROOM with two members
    const int join = line_with(p[1], " page 13");
    ASSERT_GE(join, 0) << test_network_dump(p);
    const int room = line_with(p[1], " page 14", join);
    ASSERT_GE(room, 0) << test_network_dump(p);
    EXPECT_EQ(p[1].lines[room], "301 page 14");
    EXPECT_GE(line_with(p[1], ", 2 members", room), 0) << test_network_dump(p);
}

// The numbers the text starts with, each after a space.
std::vector<long> numbers_from(const char *c)
{
    std::vector<long> numbers;
    char *end = nullptr;
    for (long v = std::strtol(c, &end, 10); end != c; v = std::strtol(c, &end, 10)) {
        numbers.push_back(v);
        c = end;
    }
    return numbers;
}

// The segments of every seat in the last description that has them, and its frame; none before
// the race.
struct seats_seen {
    long frame = -1;
    std::vector<long> segments;
};
seats_seen last_segments(const netns_process &p)
{
    for (size_t k = p.lines.size(); k-- > 0;) {
        const std::string &l = p.lines[k];
        const size_t at = l.find(" segments");
        if (at == std::string::npos)
            continue;
        seats_seen s;
        s.frame = std::strtol(l.c_str(), nullptr, 10);
        s.segments = numbers_from(l.c_str() + at + 9);
        return s;
    }
    return {};
}

// The tick of the first "waiting W" line after line `from`, and that line's index; -1 when none.
int waiting_line(const netns_process &p, int w, int from, long *tick)
{
    const int k = line_with(p, " waiting " + std::to_string(w) + " tick ", from);
    if (k >= 0)
        *tick = std::strtol(p.lines[k].c_str() + p.lines[k].find(" tick ") + 6, nullptr, 10);
    return k;
}

// Every machine's own seat (0, 2, 4) past the given segments, as machine m sees them.
bool all_moved(const netns_process &p, const std::vector<long> &from)
{
    const seats_seen s = last_segments(p);
    if (s.segments.size() != 6 || from.size() != 6)
        return false;
    for (int seat = 0; seat < 6; seat += 2)
        if (s.segments[seat] <= from[seat] || s.segments[seat] == 65535)
            return false;
    return true;
}

// A guest after its JOIN: in ROOM (page 14), or back on NETWORK (page 11) when it found no room.
enum class join_outcome { looking, in_room, no_room };
join_outcome after_join(const netns_process &q)
{
    const int join = line_with(q, " page 13");
    if (join >= 0 && line_with(q, " page 14", join) >= 0)
        return join_outcome::in_room;
    if (join >= 0 && line_with(q, " page 11", join) >= 0)
        return join_outcome::no_room;
    return join_outcome::looking;
}

// A room is listed while a beacon of it came within 181 ticks: a guest that heard none before
// its JOIN (every beacon lost, or the host's start-up slowed by a loaded machine) finds no room
// and goes back to NETWORK. That run is no race and is made again, at most twice. start() starts
// the machines afresh (p[0] the host); true once every guest is in the host's room.
bool made_until_the_guests_meet_the_host(std::vector<netns_process> &p, const std::function<void()> &start)
{
    for (int attempt = 0; attempt < 3; attempt++) {
        for (netns_process &q : p) {
            q.stop();
            q = netns_process{};
        }
        start();
        if (::testing::Test::HasFatalFailure())
            return false;
        const bool left_join = test_network_wait_for(p, [&] {
            for (size_t i = 1; i < p.size(); i++)
                if (after_join(p[i]) == join_outcome::looking)
                    return false;
            return true;
        }, 30000);
        if (!left_join) {
            ADD_FAILURE() << "a guest never left JOIN" << test_network_dump(p);
            return false;
        }
        bool all_in = true;
        for (size_t i = 1; i < p.size(); i++)
            all_in = all_in && after_join(p[i]) == join_outcome::in_room;
        if (all_in)
            return true;
        std::printf("a guest found no room: the run is made again\n");
    }
    ADD_FAILURE() << "the guests never met the host" << test_network_dump(p);
    return false;
}

// Three machines, paced, 10 % of the LAN's sends dropped: machine 1 hosts, 2 and 3 join at
// frame 220, the host starts at 320 (or 340); each confirms its car with the start button and holds the
// gas. Each machine sees the others' cars move. Machine 2 stopped for 100 ticks: 1 and 3 wait
// for it, then go on. Machine 3 killed: after 181 ticks of silence its seats read 65535 on
// machine 1 and the race goes on.
TEST(velmora_lan_runs, three_machine_race)
{
    test_network net(3, "10.80.0.", 24);
    NEEDS_NAMESPACES(net);
    temp_dir dir;
    const std::vector<machine_files> m = prepared_all(dir, net);
    // a second START in case the first fell in a moment when a member had not been heard for 20
    // ticks (the loss); after a start it lands on the title page, which only opens the menu
    write_file(m[0].work + "/menu.txt", host_room + "320 accept\n340 accept\n");
    for (int i = 1; i < 3; i++)
        write_file(m[i].work + "/menu.txt", join_search + "220 accept\n");
    for (int i = 0; i < 3; i++)
        write_file(m[i].work + "/run.script",
                   "2 press start1\n580 press start1\n640 press start1\n700 press start1\n720 gas 1 255\n1650 end\n");
    std::vector<netns_process> p(3);
    double began = 0;
    ASSERT_TRUE(made_until_the_guests_meet_the_host(p, [&] {
        began = test_network_now_ms();
        for (int i = 0; i < 3; i++)
            p[i].start(net.nodes[i],
                       runner_command(m[i], {"--script", m[i].work + "/run.script", "--menu", m[i].work + "/menu.txt",
                                             "--lan-trace", "--lan-loss", "10"}),
                       m[i].work + "/errors.txt");
    }));
    auto report = [&] { return test_network_dump(p); };

    // the race: three machines of three, the cars on the grid, then every car moving on every
    // machine
    ASSERT_TRUE(test_network_wait_for(p, [&] {
        for (const netns_process &q : p)
            if (!all_moved(q, {0, 0, 0, 0, 0, 0}))
                return false;
        return true;
    }, 30000)) << report();
    // the guests are machines 2 and 3 in the order the host heard them join
    int process_of[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 3; i++)
        for (int k = 1; k <= 3; k++)
            if (line_with(p[i], "machine " + std::to_string(k) + " of 3") >= 0)
                process_of[k] = i;
    ASSERT_EQ(process_of[1], 0) << report();
    ASSERT_GT(process_of[2], 0) << report();
    ASSERT_EQ(process_of[3], 3 - process_of[2]) << report();
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const std::vector<long> grid = last_segments(p[i]).segments;
        ASSERT_TRUE(test_network_wait_for(p, [&] { return all_moved(p[i], grid); }, 20000)) << report();
    }
    const double race_began = test_network_now_ms();

    // machine 2 stopped for 100 ticks: 1 and 3 wait, then go on
    const int second = process_of[2], third = process_of[3];
    int mark[3] = {};
    for (int i = 0; i < 3; i++)
        mark[i] = static_cast<int>(p[i].lines.size());
    kill(p[second].pid, SIGSTOP);
    usleep(100 * 1000000 / 60);
    kill(p[second].pid, SIGCONT);
    for (int i : {0, third}) {
        SCOPED_TRACE(i);
        long waited = 0, went_on = 0;
        ASSERT_TRUE(test_network_wait_for(p, [&] {
            const int w = waiting_line(p[i], 1, mark[i], &waited);
            return w >= 0 && waiting_line(p[i], 0, w, &went_on) >= 0;
        }, 5000)) << report();
        EXPECT_GT(went_on, waited);
        EXPECT_LT(went_on - waited, 160) << "machine 2 taken for gone";
        std::printf("machine 2 stopped: machine %d waited from tick %ld to %ld\n", i == 0 ? 1 : 3, waited, went_on);
        const std::vector<long> before = last_segments(p[i]).segments;
        ASSERT_TRUE(test_network_wait_for(p, [&] { return all_moved(p[i], before); }, 5000)) << report();
    }

    // machine 3 killed: machine 1 waits for it 160 ticks, then its seats read 65535 and the race
    // goes on
    const int killed_at = static_cast<int>(p[0].lines.size());
    p[third].stop();
    long waited = 0, went_on = 0;
    ASSERT_TRUE(test_network_wait_for(p, [&] {
        const int w = waiting_line(p[0], 1, killed_at, &waited);
        return w >= 0 && waiting_line(p[0], 0, w, &went_on) >= 0;
    }, 8000)) << report();
    EXPECT_GE(went_on - waited, 159);  // silent 21 ticks when the wait shows, gone at 181
    EXPECT_LE(went_on - waited, 162);
    std::printf("machine 3 killed: machine 1 waited from tick %ld to %ld\n", waited, went_on);
    seats_seen gone;
    ASSERT_TRUE(test_network_wait_for(p, [&] {
        gone = last_segments(p[0]);
        return gone.segments.size() == 6 && gone.segments[4] == 65535;
    }, 3000)) << report();
    EXPECT_EQ(gone.segments[5], 65535);
    ASSERT_TRUE(test_network_wait_for(p, [&] {
        const seats_seen now = last_segments(p[0]);
        return now.segments.size() == 6 && now.segments[0] > gone.segments[0] && now.segments[2] > gone.segments[2] &&
               now.segments[4] == 65535;
    }, 5000)) << report();
    std::printf("the race from its first moves: %.0f ms; the whole run %.0f ms; machine 1 at frame %ld\n",
                test_network_now_ms() - race_began, test_network_now_ms() - began, last_segments(p[0]).frame);
    // machines 1 and 2 end at their scripts' end
    EXPECT_TRUE(test_network_wait_for(p, [&] { return p[0].ended() && p[second].ended(); }, 30000)) << report();
    EXPECT_EQ(p[0].status, 0);
    EXPECT_EQ(p[second].status, 0);
}

// Screen 1's race group as a machine's last description shows it.
struct race_view {
    long frame = -1;
    int machine = 0;     // this machine's number in the race; 0 while no race is described
    int handling = -1;   // the group's handling seat
    bool handles = false;  // screen 1 is that seat
    int racers = 0;
    std::vector<long> segments;
};
race_view last_view(const netns_process &p)
{
    for (size_t k = p.lines.size(); k-- > 0;) {
        const std::string &l = p.lines[k];
        if (l.find(" describe ") == std::string::npos)
            continue;
        race_view v;
        v.frame = std::strtol(l.c_str(), nullptr, 10);
        const size_t race = l.find(", machine ");
        if (race == std::string::npos ||
            std::sscanf(l.c_str() + race, ", machine %d of %*d, host player %d", &v.machine, &v.handling) != 2)
            return v;
        v.handles = l.find(" (this), racers ", race) != std::string::npos;
        const size_t racers = l.find(", racers ", race);
        if (racers != std::string::npos)
            v.racers = std::atoi(l.c_str() + racers + 9);
        const size_t at = l.find(" segments", race);
        if (at != std::string::npos)
            v.segments = numbers_from(l.c_str() + at + 9);
        return v;
    }
    return {};
}

// The network waits a machine showed, in its LAN ticks; `to` is -1 while one lasts.
struct network_wait {
    long from, to;
};
std::vector<network_wait> waits_of(const netns_process &p)
{
    std::vector<network_wait> w;
    for (const std::string &l : p.lines) {
        long frame = 0, tick = 0;
        int on = 0;
        if (std::sscanf(l.c_str(), "%ld waiting %d tick %ld", &frame, &on, &tick) != 3)
            continue;
        if (on)
            w.push_back({tick, -1});
        else if (!w.empty() && w.back().to < 0)
            w.back().to = tick;
    }
    return w;
}

// The own cars (seats 0, 2, 4) of the machines given past the segments given, as machine p sees
// them.
bool cars_moved(const netns_process &p, const std::vector<int> &machines, const std::vector<long> &from)
{
    const race_view v = last_view(p);
    if (v.segments.size() != 6 || from.size() != 6)
        return false;
    for (int k : machines) {
        const int seat = 2 * (k - 1);
        if (v.segments[seat] <= from[seat] || v.segments[seat] == 65535)
            return false;
    }
    return true;
}

enum class lossy_event { host_killed_mid_race, guest_killed_mid_race, guest_frozen_mid_race, host_killed_at_car_select };

// A network wait lasts from a machine's 21st silent tick to its 181st, when it is given up; when
// that machine handled the race group, the next handling seat's mark is waited for after that,
// at most 181 ticks more. One tick more for where the trace line falls.
constexpr long wait_most = (lan_silence_limit - (lan_heard_window + 1)) + lan_silence_limit + 1;

// Three machines, paced, under 30 % loss, each with one player: machine 1 hosts; once its room
// is open the guests start, look for rooms and join the one they heard at their frame 400
// (about nine beacons on), and the host presses START from its frame 900 until the race
// starts, so that a guest started up to six seconds late (a loaded machine) is in the room by
// then; each confirms its car and holds the gas. All three race in one group; then the event.
// Every machine left must race on, agree on the group with those it still hears, end at its
// script's end by itself, and every network wait it shows must end. With VELMORA_LAN_RUNNER
// another build's runner runs (tools/lan-loss-runs.sh counts runs to a failure with it).
void lossy_race(lossy_event event)
{
    test_network net(3, "10.81.0.", 24);
    NEEDS_NAMESPACES(net);
    temp_dir dir;
    const std::vector<machine_files> m = prepared_all(dir, net);
    write_file(m[0].work + "/menu.txt", host_room + "900 accept\n940 accept\n980 accept\n1020 accept\n1060 accept\n");
    write_file(m[0].work + "/run.script",
               "2 press start1\n1160 press start1\n1220 press start1\n1280 press start1\n1300 gas 1 255\n2100 end\n");
    for (int i = 1; i < 3; i++) {
        write_file(m[i].work + "/menu.txt", join_search + "400 accept\n");
        write_file(m[i].work + "/run.script",
                   "2 press start1\n1000 press start1\n1060 press start1\n1120 press start1\n1140 gas 1 255\n1950 end\n");
    }
    std::vector<netns_process> p(3);
    double began = 0;
    // the host's six last broadcasts before a guest's JOIN all lost: about 1 in 1,400 runs
    ASSERT_TRUE(made_until_the_guests_meet_the_host(p, [&] {
        began = test_network_now_ms();
        for (int i = 0; i < 3; i++) {
            p[i].start(net.nodes[i],
                       runner_command(m[i], {"--script", m[i].work + "/run.script", "--menu", m[i].work + "/menu.txt",
                                             "--lan-trace", "--lan-loss", "30"}),
                       m[i].work + "/errors.txt");
            if (i == 0) {
                ASSERT_TRUE(test_network_wait_for(p, [&] { return line_with(p[0], " page 14 ALONE") >= 0; }, 20000))
                    << "the host's room never opened" << test_network_dump(p);
            }
        }
    }));
    auto report = [&] { return test_network_dump(p); };

    // every machine in the race (machine k of 3); for a kill at the car select that is enough,
    // else every car moving on every machine, in one group of three as every machine sees it
    const bool at_car_select = event == lossy_event::host_killed_at_car_select;
    const bool together = test_network_wait_for(p, [&] {
        for (const netns_process &q : p) {
            const race_view v = last_view(q);
            if (v.machine == 0 || (!at_car_select && !cars_moved(q, {1, 2, 3}, {0, 0, 0, 0, 0, 0})))
                return false;
        }
        return true;
    }, 60000);
    for (int i = 0; i < 3; i++)
        EXPECT_NE(last_view(p[i]).machine, 0) << "process " << i << ": no race shown";
    ASSERT_TRUE(together) << "the three machines never raced together" << report();
    int process_of[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 3; i++)
        process_of[last_view(p[i]).machine] = i;
    ASSERT_EQ(process_of[1], 0) << report();
    ASSERT_GT(process_of[2], 0) << report();
    ASSERT_EQ(process_of[3], 3 - process_of[2]) << report();
    if (!at_car_select)
        for (int i = 0; i < 3; i++) {
            const race_view v = last_view(p[i]);
            EXPECT_EQ(v.racers, 3) << "machine " << v.machine << " races in another group";
            EXPECT_EQ(v.handling, last_view(p[0]).handling) << "machine " << v.machine << " disagrees on the group";
        }
    const double event_at = test_network_now_ms();

    // the event; then the machines left, each with the machines it still hears
    const int host = process_of[1], second = process_of[2], third = process_of[3];
    std::vector<std::vector<int>> linked;  // machine numbers that hear each other
    std::vector<int> left;                 // processes left
    switch (event) {
    case lossy_event::host_killed_mid_race:
    case lossy_event::host_killed_at_car_select:
        p[host].stop();
        linked = {{2, 3}};
        left = {second, third};
        break;
    case lossy_event::guest_killed_mid_race:
        p[third].stop();
        linked = {{1, 2}};
        left = {host, second};
        break;
    case lossy_event::guest_frozen_mid_race:
        kill(p[second].pid, SIGSTOP);
        test_network_wait_for(p, [] { return false; }, 5000);
        kill(p[second].pid, SIGCONT);
        linked = {{1, 3}, {2}};
        left = {host, second, third};
        break;
    }
    std::vector<std::vector<long>> at_event(3);
    for (int i : left)
        at_event[i] = last_view(p[i]).segments;

    // every machine left races on: the cars it still hears move, and it agrees on the group
    // with them
    for (const std::vector<int> &machines : linked)
        for (int k : machines) {
            const int i = process_of[k];
            SCOPED_TRACE("machine " + std::to_string(k));
            EXPECT_TRUE(test_network_wait_for(p, [&] { return cars_moved(p[i], machines, at_event[i]); }, 30000))
                << "no race after the event";
            const race_view v = last_view(p[i]);
            EXPECT_EQ(v.racers, static_cast<int>(machines.size())) << "another group after the event";
            EXPECT_EQ(v.handling, last_view(p[process_of[machines[0]]]).handling) << "disagreement after the event";
            if (machines.size() == 1) {
                EXPECT_TRUE(v.handles) << "another group after the event";  // alone, its own handling seat
            }
        }
    // each at its script's end by itself
    const bool ended = test_network_wait_for(p, [&] {
        for (int i : left)
            if (!p[i].ended())
                return false;
        return true;
    }, 60000);
    for (int i : left) {
        const race_view v = last_view(p[i]);
        SCOPED_TRACE("machine " + std::to_string(v.machine));
        EXPECT_TRUE(p[i].ended()) << "did not reach its script's end; last frame described " << v.frame;
        EXPECT_EQ(p[i].status, 0);
        // every network wait ended, within its ticks
        std::string shown;
        for (const network_wait &w : waits_of(p[i])) {
            EXPECT_GE(w.to, w.from) << "a network wait that never ended, from tick " << w.from;
            if (w.to >= 0) {
                EXPECT_LE(w.to - w.from, wait_most) << "a network wait too long, from tick " << w.from;
            }
            shown += " " + std::to_string(w.from) + "-" + std::to_string(w.to);
        }
        std::printf("machine %d waited at ticks%s\n", v.machine, shown.empty() ? " (none)" : shown.c_str());
    }
    EXPECT_TRUE(ended);
    std::printf("the event at %.0f ms, the whole run %.0f ms\n", event_at - began, test_network_now_ms() - began);
    if (::testing::Test::HasFailure())
        std::printf("the run's lines:%s\n", report().c_str());
}

TEST(velmora_lan_loss, host_killed_mid_race) { lossy_race(lossy_event::host_killed_mid_race); }
TEST(velmora_lan_loss, guest_killed_mid_race) { lossy_race(lossy_event::guest_killed_mid_race); }
TEST(velmora_lan_loss, guest_frozen_mid_race) { lossy_race(lossy_event::guest_frozen_mid_race); }
TEST(velmora_lan_loss, host_killed_at_car_select) { lossy_race(lossy_event::host_killed_at_car_select); }

}  // namespace
