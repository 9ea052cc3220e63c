// Four machines on a network of their own: four network namespaces on a bridge that lives in
// a fifth, each running the LAN session tool. Nothing is sent outside those namespaces. Needs
// root and iproute2; skipped where namespaces cannot be made. The network is numbered once from
// a private range and once link-local, as machines cabled together without a DHCP server are.
#include <gtest/gtest.h>

#include "support/test_network.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
constexpr int tick_ms = 5;

// "key V at T last-block L": T - L
long gap_of(const std::string &line)
{
    unsigned at = 0, last = 0;
    const char *p = strstr(line.c_str(), " at ");
    if (!p || sscanf(p, " at %u last-block %u", &at, &last) != 2)
        return -1;
    return static_cast<long>(at) - static_cast<long>(last);
}

std::string id_of(const netns_process &t)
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

    std::vector<netns_process> tools(4);
    const std::vector<std::string> common = {"--tick-ms", std::to_string(tick_ms), "--ticks", "4000"};
    std::vector<std::string> host_args = {"host", "--name", "HOST", "--start-with", "4"};
    host_args.insert(host_args.end(), common.begin(), common.end());
    host_args.insert(host_args.begin(), LAN_SESSION_TOOL);
    tools[0].start(net.nodes[0], host_args);
    for (int i = 1; i < 4; ++i) {
        std::vector<std::string> args = {LAN_SESSION_TOOL, "join", "--name", "M" + std::to_string(i)};
        args.insert(args.end(), common.begin(), common.end());
        tools[i].start(net.nodes[i], args);
    }

    // every machine finds the room, and blocks reach every member
    ASSERT_TRUE(test_network_wait_for(tools, [&] {
        for (const netns_process &t : tools)
            if (t.find("all 3").empty())
                return false;
        return true;
    }, 10000)) << "not every machine heard all three others" << test_network_dump(tools);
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
    ASSERT_TRUE(test_network_wait_for(tools, [&] {
        for (int i = 1; i < 4; ++i)
            if (!tools[i].find("hosting").empty())
                new_host = i;
        if (new_host < 0)
            return false;
        for (int i = 1; i < 4; ++i)
            if (i != new_host && tools[i].find("host " + id_of(tools[new_host])).empty())
                return false;
        return true;
    }, 8000)) << "no take-over" << test_network_dump(tools);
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
    ASSERT_TRUE(test_network_wait_for(tools, [&] {
        for (int i : watchers)
            if (tools[i].find("gone " + stopped_id).empty())
                return false;
        return true;
    }, 8000)) << "the stopped member was not dropped" << test_network_dump(tools);
    for (int i : watchers) {
        const long g = gap_of(tools[i].find("gone " + stopped_id));
        EXPECT_GE(g, 181);
        EXPECT_LE(g, 182);
    }
    for (netns_process &t : tools)
        t.stop();
}

INSTANTIATE_TEST_SUITE_P(plans, lan_netns,
                         ::testing::Values(address_plan{"private", "10.77.0.", 24},
                                           address_plan{"link_local", "169.254.77.", 16}),
                         [](const ::testing::TestParamInfo<address_plan> &p) { return std::string(p.param.name); });
}
