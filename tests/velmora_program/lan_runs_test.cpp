// velmora's game runner on a network of its own: machines in network namespaces on a bridge,
// each with its own saves folder, offscreen video and dummy audio, driven by a control script
// and a menu list, printing what the LAN does (--lan-trace). Needs root and iproute2; skipped
// where namespaces cannot be made. Every run ends by itself at its script's end.
#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "support/test_network.h"

#include <csignal>
#include <cstdio>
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

// The synthetic ROM set made and its assets taken out into the machine's own saves folder.
std::vector<std::string> runner_command(const machine_files &m, const std::vector<std::string> &args)
{
    std::vector<std::string> c = {"env",
                                  "HOME=" + m.home,
                                  "XDG_DATA_HOME=" + m.home + "/data",
                                  "SDL_VIDEO_DRIVER=offscreen",
                                  "SDL_AUDIO_DRIVER=dummy",
                                  "SDL_RENDER_DRIVER=software",
                                  "SDL_EGL_LIBRARY=no-egl-in-these-tests",
                                  GAME_RUNNER};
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

machine_files prepared(const temp_dir &dir, const std::string &ns, int i)
{
    machine_files m = {dir.file("home" + std::to_string(i)), dir.file("work" + std::to_string(i))};
    write_file(m.work + "/none", "");
    EXPECT_EQ(run_to_end(ns, m, {"--make-rom-set", m.work + "/set"}), 0);
    EXPECT_EQ(run_to_end(ns, m, {"--prepare", "--game", m.work + "/set"}), 0);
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

}  // namespace
