/*
 * Builds a small LAN out of network namespaces by running ip commands, then starts programs inside
 * it and collects what they print. A started program writes to a pipe whose read end never blocks,
 * so one test thread can poll several programs in turn. Complete lines gather in each process
 * object, where waiting conditions, searches and failure dumps look at them.
 */
#include "support/test_network.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {
bool run(const std::string &command)
{
    return system((command + " >/dev/null 2>&1").c_str()) == 0;
}
}  // namespace

test_network::test_network(int n, const std::string &first, int prefix_length)
{
    // The process id keeps test programs running at the same time from clashing over namespace
    // names.
    prefix = "vlmlan" + std::to_string(getpid());
    bridge = prefix + "b";
    if (geteuid() != 0 || !run("ip netns add " + bridge))
        return;
    made = run("ip -n " + bridge + " link add br0 type bridge") && run("ip -n " + bridge + " link set br0 up");
    for (int i = 0; i < n && made; ++i) {
        const std::string ns = prefix + "n" + std::to_string(i);
        const std::string port = "p" + std::to_string(i);
        // Recorded before the commands run, so that the destructor also removes a node whose setup
        // failed halfway.
        nodes.push_back(ns);
        made = run("ip netns add " + ns) &&
               run("ip -n " + ns + " link add eth0 type veth peer name " + port + " netns " + bridge) &&
               run("ip -n " + ns + " addr add " + first + std::to_string(i + 1) + "/" + std::to_string(prefix_length) +
                   " dev eth0") &&
               run("ip -n " + ns + " link set lo up") && run("ip -n " + ns + " link set eth0 up") &&
               run("ip -n " + ns + " route add default dev eth0") &&  // for 255.255.255.255
               run("ip -n " + bridge + " link set " + port + " master br0") &&
               run("ip -n " + bridge + " link set " + port + " up");
    }
}

test_network::~test_network()
{
    for (const std::string &ns : nodes)
        run("ip netns del " + ns);
    run("ip netns del " + bridge);
}

void netns_process::start(const std::string &ns, const std::vector<std::string> &argv, const std::string &errors)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        if (!errors.empty()) {
            const int e = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (e >= 0)
                dup2(e, 2);
        }
        // ip enters the namespace and then executes the program in its own place, so pid is the
        // program's and signals reach it directly.
        std::vector<const char *> args = {"ip", "netns", "exec", ns.c_str()};
        for (const std::string &a : argv)
            args.push_back(a.c_str());
        args.push_back(nullptr);
        execvp("ip", const_cast<char *const *>(args.data()));
        // Reached only if ip could not be executed; _exit skips the exit handlers and buffered
        // output inherited from the parent.
        _exit(127);
    }
    // While the parent held this write end, read would never report the end of the output.
    close(fds[1]);
    out = fds[0];
    fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
}

void netns_process::read_lines()
{
    char b[4096];
    ssize_t n;
    while (out >= 0 && (n = read(out, b, sizeof b)) > 0) {
        partial.append(b, static_cast<size_t>(n));
        size_t nl;
        // A read can end in mid-line: "ab\ncd" adds "ab" and keeps "cd" until its newline arrives.
        while ((nl = partial.find('\n')) != std::string::npos) {
            lines.push_back(partial.substr(0, nl));
            partial.erase(0, nl + 1);
        }
    }
}

std::string netns_process::find(const std::string &start) const
{
    for (const std::string &l : lines)
        if (l.compare(0, start.size(), start) == 0)
            return l;
    return "";
}

bool netns_process::ended()
{
    // Also true for a program never started or already stopped; status is then left as it was.
    if (pid <= 0)
        return true;
    int s = 0;
    if (waitpid(pid, &s, WNOHANG) != pid)
        return false;
    // Output written just before the exit is still in the pipe.
    read_lines();
    // A death by signal 9 gives 137.
    status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
    pid = -1;
    return true;
}

void netns_process::stop()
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

double test_network_now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

bool test_network_wait_for(std::vector<netns_process> &programs, const std::function<bool()> &done, double limit_ms)
{
    const double end = test_network_now_ms() + limit_ms;
    while (test_network_now_ms() < end) {
        for (netns_process &p : programs)
            p.read_lines();
        // Checked after the reads, so it sees the newest lines; with a limit of zero it is never
        // called.
        if (done())
            return true;
        poll(nullptr, 0, 10);
    }
    return false;
}

std::string test_network_dump(const std::vector<netns_process> &programs)
{
    std::string s;
    for (size_t i = 0; i < programs.size(); ++i)
        for (const std::string &l : programs[i].lines)
            s += "\n  [" + std::to_string(i) + "] " + l;
    return s;
}
