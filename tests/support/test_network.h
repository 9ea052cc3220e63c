// Machines on a network of their own for the tests that run programs over the LAN: network
// namespaces on a bridge that lives in one more namespace, and the programs started in them
// with the lines they print. Nothing is sent outside those namespaces. Needs root and iproute2:
// `made` stays false where namespaces cannot be made, and the test skips.
#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// The namespaces and the bridge; removed with everything in them at the end of the scope.
struct test_network {
    std::string prefix;
    std::vector<std::string> nodes;
    std::string bridge;
    bool made = false;

    // Machine i is at `first` + (i + 1), in a network of the given prefix length.
    test_network(int n, const std::string &first, int prefix_length);
    ~test_network();
};

// One program in a namespace, with the lines it has printed on its standard output.
struct netns_process {
    pid_t pid = -1;
    int out = -1;
    std::string partial;
    std::vector<std::string> lines;
    int status = -1;  // the exit status once it has ended by itself

    // argv[0] is the program; standard error goes to `errors` when given.
    void start(const std::string &ns, const std::vector<std::string> &argv, const std::string &errors = "");
    void read_lines();
    // The first line that starts with the text, or empty.
    std::string find(const std::string &start) const;
    // True once the program has ended (its status in `status`).
    bool ended();
    void stop();
    ~netns_process() { stop(); }
};

double test_network_now_ms();
// Reads the programs' output until the condition holds or the time is up.
bool test_network_wait_for(std::vector<netns_process> &programs, const std::function<bool()> &done, double limit_ms);
// Every program's lines, each marked with its index, for a failure's message.
std::string test_network_dump(const std::vector<netns_process> &programs);
