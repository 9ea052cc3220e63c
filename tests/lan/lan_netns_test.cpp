// Four machines on a network of their own: four network namespaces on a bridge that lives in
// a fifth, each running the LAN session tool. Nothing is sent outside those namespaces. Needs
// root and iproute2; skipped where namespaces cannot be made. The network is numbered once from
// a private range and once link-local, as machines cabled together without a DHCP server are.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {
constexpr int tick_ms = 5;

bool run(const std::string &command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// The namespaces and the bridge; removed with everything in them at the end of the scope.
struct test_network {
    std::string prefix;
    std::vector<std::string> nodes;
    std::string bridge;
    bool made = false;

    // Machine i is at `first` + i, in a network of the given prefix length.
    test_network(int n, const std::string &first, int prefix_length)
    {
        prefix = "vlmlan" + std::to_string(getpid());
        bridge = prefix + "b";
        if (geteuid() != 0 || !run("ip netns add " + bridge))
            return;
        made = run("ip -n " + bridge + " link add br0 type bridge") &&
               run("ip -n " + bridge + " link set br0 up");
        for (int i = 0; i < n && made; ++i) {
            const std::string ns = prefix + "n" + std::to_string(i);
            const std::string port = "p" + std::to_string(i);
            nodes.push_back(ns);
            made = run("ip netns add " + ns) &&
                   run("ip -n " + ns + " link add eth0 type veth peer name " + port + " netns " + bridge) &&
                   run("ip -n " + ns + " addr add " + first + std::to_string(i + 1) + "/" +
                       std::to_string(prefix_length) + " dev eth0") &&
                   run("ip -n " + ns + " link set lo up") && run("ip -n " + ns + " link set eth0 up") &&
                   run("ip -n " + ns + " route add default dev eth0") &&  // for 255.255.255.255
                   run("ip -n " + bridge + " link set " + port + " master br0") &&
                   run("ip -n " + bridge + " link set " + port + " up");
        }
    }
    ~test_network()
    {
        for (const std::string &ns : nodes)
            run("ip netns del " + ns);
        run("ip netns del " + bridge);
    }
};

double now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// One tool process in a namespace, with the lines it has printed.
struct tool_process {
    pid_t pid = -1;
    int out = -1;
    std::string partial;
    std::vector<std::string> lines;

    void start(const std::string &ns, const std::vector<std::string> &args)
    {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            close(fds[1]);
            std::vector<const char *> argv = {"ip", "netns", "exec", ns.c_str(), LAN_SESSION_TOOL};
            for (const std::string &a : args)
                argv.push_back(a.c_str());
            argv.push_back(nullptr);
            execvp("ip", const_cast<char *const *>(argv.data()));
            _exit(127);
        }
        close(fds[1]);
        out = fds[0];
        fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    }
    void read_lines()
    {
        char b[4096];
        ssize_t n;
        while (out >= 0 && (n = read(out, b, sizeof b)) > 0) {
            partial.append(b, static_cast<size_t>(n));
            size_t nl;
            while ((nl = partial.find('\n')) != std::string::npos) {
                lines.push_back(partial.substr(0, nl));
                partial.erase(0, nl + 1);
            }
        }
    }
    // The first line that starts with the text, or empty.
    std::string find(const std::string &start) const
    {
        for (const std::string &l : lines)
            if (l.compare(0, start.size(), start) == 0)
                return l;
        return "";
    }
    void stop()
    {
        if (pid > 0) {
            kill(pid, SIGCONT);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            pid = -1;
        }
        if (out >= 0)
            close(out);
        out = -1;
    }
    ~tool_process() { stop(); }
};

// Reads the tools' output until the condition holds or the time is up.
bool wait_for(std::vector<tool_process> &tools, const std::function<bool()> &done, double limit_ms)
{
    const double end = now_ms() + limit_ms;
    while (now_ms() < end) {
        for (tool_process &t : tools)
            t.read_lines();
        if (done())
            return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

// "key V at T last-block L": T - L
long gap_of(const std::string &line)
{
    unsigned at = 0, last = 0;
    const char *p = strstr(line.c_str(), " at ");
    if (!p || sscanf(p, " at %u last-block %u", &at, &last) != 2)
        return -1;
    return static_cast<long>(at) - static_cast<long>(last);
}

std::string dump(const std::vector<tool_process> &tools)
{
    std::string s;
    for (size_t i = 0; i < tools.size(); ++i)
        for (const std::string &l : tools[i].lines)
            s += "\n  [" + std::to_string(i) + "] " + l;
    return s;
}

std::string id_of(const tool_process &t)
{
    const std::string l = t.find("id ");
    return l.empty() ? "" : l.substr(3);
}

struct address_plan {
    const char *name;
    const char *first;   // the machines' addresses but the last number
    int prefix_length;
};

// (printed by its fields: the test's registration would otherwise print the record's bytes,
// its padding among them)
void PrintTo(const address_plan &p, std::ostream *os) { *os << p.name << " " << p.first << "0/" << p.prefix_length; }

struct lan_netns : ::testing::TestWithParam<address_plan> {};

TEST_P(lan_netns, four_machines_find_the_room_share_blocks_and_survive_losses)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to make network namespaces";
    const address_plan plan = GetParam();
    test_network net(4, plan.first, plan.prefix_length);
    if (!net.made)
        GTEST_SKIP() << "cannot make network namespaces here";

    std::vector<tool_process> tools(4);
    const std::vector<std::string> common = {"--tick-ms", std::to_string(tick_ms), "--ticks", "4000"};
    std::vector<std::string> host_args = {"host", "--name", "HOST", "--start-with", "4"};
    host_args.insert(host_args.end(), common.begin(), common.end());
    tools[0].start(net.nodes[0], host_args);
    for (int i = 1; i < 4; ++i) {
        std::vector<std::string> args = {"join", "--name", "M" + std::to_string(i)};
        args.insert(args.end(), common.begin(), common.end());
        tools[i].start(net.nodes[i], args);
    }

    // every machine finds the room, and blocks reach every member
    ASSERT_TRUE(wait_for(tools, [&] {
        for (const tool_process &t : tools)
            if (t.find("all 3").empty())
                return false;
        return true;
    }, 10000)) << "not every machine heard all three others" << dump(tools);
    const std::string host_id = id_of(tools[0]);
    ASSERT_FALSE(host_id.empty());
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(tools[i].find("room ").substr(0, 13), "room " + host_id);
        const std::string at_host = std::string("at ") + plan.first + "1:";  // the host's machine
        EXPECT_EQ(tools[i].find("room ").substr(14, at_host.size()), at_host);
        EXPECT_FALSE(tools[i].find("started").empty());
    }

    // the host dies: one member hosts within 182 ticks of its last block; the others follow
    tools[0].stop();
    int new_host = -1;
    ASSERT_TRUE(wait_for(tools, [&] {
        for (int i = 1; i < 4; ++i)
            if (!tools[i].find("hosting").empty())
                new_host = i;
        if (new_host < 0)
            return false;
        for (int i = 1; i < 4; ++i)
            if (i != new_host && tools[i].find("host " + id_of(tools[new_host])).empty())
                return false;
        return true;
    }, 8000)) << "no take-over" << dump(tools);
    const long gap = gap_of(tools[new_host].find("hosting"));
    EXPECT_GE(gap, 181);
    EXPECT_LE(gap, 182);
    for (int i = 2; i < 4; ++i)
        EXPECT_LE(gap_of(tools[i].find("host " + id_of(tools[new_host]))), 182);

    // a member stopped for more than 181 ticks is gone for the others
    std::vector<int> others;
    for (int i = 1; i < 4; ++i)
        if (i != new_host)
            others.push_back(i);
    const int stopped = others[1];
    const std::vector<int> watchers = {new_host, others[0]};
    const std::string stopped_id = id_of(tools[stopped]);
    kill(tools[stopped].pid, SIGSTOP);
    ASSERT_TRUE(wait_for(tools, [&] {
        for (int i : watchers)
            if (tools[i].find("gone " + stopped_id).empty())
                return false;
        return true;
    }, 8000)) << "the stopped member was not dropped" << dump(tools);
    for (int i : watchers) {
        const long g = gap_of(tools[i].find("gone " + stopped_id));
        EXPECT_GE(g, 181);
        EXPECT_LE(g, 182);
    }
    for (tool_process &t : tools)
        t.stop();
}

INSTANTIATE_TEST_SUITE_P(plans, lan_netns,
                         ::testing::Values(address_plan{"private", "10.77.0.", 24},
                                           address_plan{"link_local", "169.254.77.", 16}),
                         [](const ::testing::TestParamInfo<address_plan> &p) { return std::string(p.param.name); });
}
