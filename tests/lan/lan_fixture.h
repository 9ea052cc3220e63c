// Sessions on a virtual wire: each machine is one session with its own IPv4 address.
#pragma once

#include "virtual_wire.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Frames-mode settings for the room rules that differ in that mode.
inline lan_settings frames_settings()
{
    lan_settings s = console_settings();
    s.mode = lan_frames_mode;
    s.input_bytes = 1;
    s.input_window = 1;
    return s;
}

struct lan_net : ::testing::Test {
    virtual_wire wire;
    struct machine {
        int on_wire;
        lan_session *s;
        bool stopped;   // not ticked: a machine that hangs or lost its network
    };
    std::vector<machine> machines;

    ~lan_net() override
    {
        for (size_t i = 0; i < machines.size(); ++i)
            lan_close(at(static_cast<int>(i)));
    }

    // Opens a session on a machine of its own (192.168.1.10, .11, ...).
    int add(const char *name, int players = 1, lan_settings settings = console_settings())
    {
        return add_at(ip(192, 168, 1, static_cast<uint32_t>(10 + wire.machine_ips.size())), name, players, settings);
    }

    // Opens a session on a machine of its own at the given address.
    int add_at(uint32_t ipv4, const char *name, int players = 1, lan_settings settings = console_settings())
    {
        return add_on(wire.add_machine(ipv4), name, players, settings);
    }

    // Opens another session on wire machine m (several programs on one computer).
    int add_on(int m, const char *name, int players = 1, lan_settings settings = console_settings())
    {
        wire.current = m;
        lan_session *s = lan_open(&settings, name, players);
        EXPECT_NE(s, nullptr);
        machines.push_back(machine{m, s, false});
        return static_cast<int>(machines.size() - 1);
    }

    // The session of machine i, with the wire told that its calls are running.
    lan_session *at(int i)
    {
        wire.current = machines[i].on_wire;
        return machines[i].s;
    }

    lan_address address_of(int i)
    {
        return lan_make_address(wire.machine_ips[machines[i].on_wire], lan_port(at(i)));
    }

    // One tick of the wire and then of every open session, in order.
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) {
            wire.advance();
            for (size_t i = 0; i < machines.size(); ++i)
                if (machines[i].s && !machines[i].stopped)
                    lan_update(at(static_cast<int>(i)));
        }
    }

    // Ticks until the condition holds; false when it did not within the limit.
    bool tick_until(const std::function<bool()> &done, int limit)
    {
        for (int k = 0; k < limit; ++k) {
            if (done())
                return true;
            tick();
        }
        return done();
    }

    void join_direct(int i, int host)
    {
        lan_room room;
        ASSERT_TRUE(lan_join(at(i), lan_room_at(&room, address_of(host))));
    }

    // A second program on the host's computer, which joins over loopback.
    int join_beside(int host, const char *name)
    {
        const int i = add_on(machines[host].on_wire, name);
        lan_room room;
        EXPECT_TRUE(lan_join(at(i), lan_room_at(&room, lan_make_address(lan_loopback, lan_port(at(host))))));
        return i;
    }

    // Machine 0 hosts, machines 1..n-1 (opened here when missing) join it directly; ticks until all are in the room.
    void form_room(int n)
    {
        while (machines.size() < static_cast<size_t>(n))
            add(("M" + std::to_string(machines.size())).c_str());
        ASSERT_TRUE(lan_host(at(0)));
        for (int i = 1; i < n; ++i)
            join_direct(i, 0);
        ASSERT_TRUE(tick_until([&] {
            for (int i = 0; i < n; ++i)
                if (lan_role_of(machines[i].s) != lan_in_room || machines[i].s->member_count != n)
                    return false;
            return true;
        }, 100));
    }

    // form_room, then the host starts a game and every member takes it.
    void start_game(int n, const char *payload = "go")
    {
        form_room(n);
        ASSERT_TRUE(lan_start(at(0), payload, strlen(payload)));
        ASSERT_TRUE(tick_until([&] {
            for (int i = 0; i < n; ++i)
                if (lan_role_of(machines[i].s) != lan_in_game)
                    return false;
            return true;
        }, 100));
    }

    // A machine that missed a start runs again: it takes the game within two ticks, and the
    // host then sends no more starts.
    void resume_and_take_the_start(int i)
    {
        machines[i].stopped = false;
        tick(2);
        EXPECT_EQ(lan_role_of(at(i)), lan_in_game);
        wire.clear_sent();
        tick(3);
        EXPECT_EQ(wire.count_sent(lan_start_kind), 0u);
    }

    // Closes machine i's session: it leaves as a program that quits does.
    void close(int i)
    {
        lan_close(at(i));
        machines[i].s = nullptr;
    }
};
