// A LAN race on the virtual wire: this program's console is one machine, and the others are
// plain LAN sessions on machines of their own that publish crafted link blocks. The program
// image binds the link's tables at made-up addresses: each seat's race copy is its received
// record (0x20E000 + 0x1C00 + 128 x seat), the entry countdowns are 900, 600, 450, 300, 150 by
// machines, and the name letters are A-Z . ! ?.
#pragma once

#include "console/console_host.h"
#include "console/console_log.h"
#include "console/lan_gone.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "console/settings/window_settings.h"
#include "game/engine/screen_record.h"
#include "game/operator/settings.h"
#include "game/race/link_record.h"
#include "game/race/race_state.h"
#include "lan/virtual_wire.h"
#include "runtime/memory.h"
#include "runtime/world.h"
#include "support/race_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
namespace lr = link_record_layout;
namespace rs = race_state_layout;

constexpr uint32_t copy_offsets = 0x124000;
constexpr uint32_t entry_frames = 0x124080;
constexpr uint32_t letters = 0x124300;
constexpr uint32_t screen_1 = 0x208000;
constexpr uint32_t screen_2 = 0x218000;

// One seat's entry of a link block.
struct block_entry {
    uint8_t seat;
    uint8_t record[lr::exchanged];
};

inline std::vector<uint8_t> link_block(const std::vector<block_entry> &entries)
{
    std::vector<uint8_t> b{static_cast<uint8_t>(entries.size())};
    for (const block_entry &e : entries) {
        b.push_back(e.seat);
        b.insert(b.end(), e.record, e.record + lr::exchanged);
    }
    return b;
}

inline block_entry entry_of(uint8_t seat)
{
    block_entry e{};
    e.seat = seat;
    return e;
}

inline uint8_t *seat_record(uint32_t seat) { return work_ram(seat_link_records + lr::size * seat); }
inline uint8_t *own_record(uint32_t screen_index) { return work_ram(own_link_records + lr::size * screen_index); }
inline uint8_t *screen_at(uint32_t address) { return work_ram(address); }
// The machine set up alone: one machine of two seats, the link off.
inline bool machine_alone()
{
    return read8(work_ram(link_machines_address)) == 1 && world->v20E041 == 2 && world->v20E042 == 1;
}
// The first own record's master settings as the fixture's settings give them.
inline bool master_settings_taken()
{
    return read8(own_record(0) + lr::master_advertise_sound) == 1 && read8(own_record(0) + lr::master_steering_reaction) == 1 &&
           read8(own_record(0) + lr::master_difficulty) == 5;
}
inline void set_mode(uint32_t screen_address, uint8_t mode) { write8(work_ram(screen_address + screen_layout::game_mode), mode); }

struct lan_race : ::testing::Test {
    race_fixture game;
    virtual_wire wire;
    int own_wire = -1;
    struct peer {
        int on_wire;
        lan_session *s;
        bool stopped;                // not ticked: hung or off the network
        std::vector<uint8_t> block;  // published every tick in game when not empty
    };
    std::vector<peer> peers;
    std::vector<std::string> log;

    lan_race()
    {
        for (uint32_t s = 0; s < 8; s++)
            game.put32(copy_offsets + 4 * s, 0x1C00 + 128 * s);
        game.image.put_halfwords(entry_frames, {900, 600, 450, 300, 150});
        game.image.put_text(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?");
        game.bind({{"race_copy_offsets", copy_offsets},
                   {"entry_frames_by_machines", entry_frames},
                   {"name_entry_letters", letters}});
        for (uint32_t i = 0; i < 2; i++)
            write8(work_ram(screen_records[i]) + screen_layout::index, i);
        net = net_record{};
        players_wanted = 1;
        console_lan_settings.loss_percent = 0;
        std::strcpy(console_window_settings.name, "PLAYER");
        // what a master machine's first own record takes: advertise sound, steering reaction
        // and DIFFICULTY
        *settings_at(settings_layout::advertise_sound) = 1;
        *settings_at(settings_layout::steering_reaction) = 1;
        *settings_at(settings_layout::difficulty) = 5;
        console_log_line = [](const char *line) { logged().push_back(line); };
        logged().clear();
        own_wire = wire.add_machine(ip(192, 168, 1, 10));
        wire.current = own_wire;
    }
    ~lan_race() override
    {
        for (peer &p : peers)
            if (p.s) {
                wire.current = p.on_wire;
                lan_close(p.s);
            }
        wire.current = own_wire;
        lan_close(net.session);
        net = net_record{};
        console_log_line = console_log_to_standard_error;
    }
    static std::vector<std::string> &logged()
    {
        static std::vector<std::string> lines;
        return lines;
    }

    lan_session *at(int i)
    {
        wire.current = peers[i].on_wire;
        return peers[i].s;
    }
    lan_address own_address() { return lan_make_address(wire.machine_ips[own_wire], lan_port(net.session)); }
    lan_address address_of(int i) { return lan_make_address(wire.machine_ips[peers[i].on_wire], lan_port(at(i))); }

    int add_peer(const char *name, int players = 1)
    {
        const int m = wire.add_machine(ip(192, 168, 1, static_cast<uint32_t>(11 + peers.size())));
        wire.current = m;
        const lan_settings settings = console_lan_settings;
        // a machine with no seats to send still publishes its count byte every frame
        peers.push_back(peer{m, lan_open(&settings, name, players), false, {0}});
        EXPECT_NE(peers.back().s, nullptr);
        return static_cast<int>(peers.size() - 1);
    }

    // One tick: the wire, every running peer (publishing its block), then this machine's frame.
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) {
            wire.advance();
            for (size_t i = 0; i < peers.size(); ++i) {
                peer &p = peers[i];
                if (!p.s || p.stopped)
                    continue;
                wire.current = p.on_wire;
                if (!p.block.empty() && lan_role_of(p.s) == lan_in_game)
                    lan_publish(p.s, p.block.data(), p.block.size());
                lan_update(p.s);
            }
            wire.current = own_wire;
            console_network_frame();
        }
    }

    bool tick_until(const std::function<bool()> &done, int limit)
    {
        for (int k = 0; k < limit; ++k) {
            if (done())
                return true;
            tick();
        }
        return done();
    }

    // Peer i quits: it leaves as a program that quits does.
    void close_peer(int i)
    {
        lan_close(at(i));
        peers[i].s = nullptr;
    }

    void join_us(int i)
    {
        lan_room room;
        ASSERT_TRUE(lan_join(at(i), lan_room_at(&room, own_address())));
    }

    // This machine hosts; n peers (of the given players) join; the room is formed.
    void host_room(int n, int peer_players = 1)
    {
        wire.current = own_wire;
        console_network_host();
        ASSERT_NE(net.session, nullptr);
        for (int i = 0; i < n; ++i) {
            add_peer(("PEER" + std::to_string(i + 1)).c_str(), peer_players);
            join_us(i);
        }
        ASSERT_TRUE(tick_until([&] { return console_network_member_count() == n + 1; }, 100));
        ASSERT_TRUE(tick_until([&] {
            for (int i = 0; i < n; ++i)
                if (lan_role_of(peers[i].s) != lan_in_room)
                    return false;
            return true;
        }, 100));
    }

    // host_room, then the start: this machine is machine 1, peer i machine i + 2.
    void host_race(int n, int peer_players = 1)
    {
        host_room(n, peer_players);
        ASSERT_TRUE(tick_until([&] { return console_network_can_start(); }, 50));
        wire.current = own_wire;
        console_network_start();
        ASSERT_EQ(net.linked, 1);
        ASSERT_TRUE(tick_until([&] {
            for (int i = 0; i < n; ++i)
                if (lan_role_of(peers[i].s) != lan_in_game)
                    return false;
            return true;
        }, 100));
    }

    // Peer 0 hosts; peers 1..before-1 join it, then this machine, then the rest; peer 0
    // starts: this machine is machine before + 1 (once linked, unless told not to wait).
    void join_race(int peer_count, int before, bool wait_linked = true)
    {
        for (int i = 0; i < peer_count; ++i)
            add_peer(("PEER" + std::to_string(i + 1)).c_str());
        ASSERT_TRUE(lan_host(at(0)));
        auto join_peer = [&](int i) {
            lan_room room;
            ASSERT_TRUE(lan_join(at(i), lan_room_at(&room, address_of(0))));
            lan_member m[lan_max_members];
            const int want = 1 + i + (i >= before ? 1 : 0);
            ASSERT_TRUE(tick_until([&] { return lan_members(at(0), m) == want + 0 && lan_role_of(peers[i].s) == lan_in_room; }, 100));
        };
        for (int i = 1; i < before; ++i)
            join_peer(i);
        wire.current = own_wire;
        console_network_search();
        ASSERT_TRUE(tick_until([&] { return console_network_room_count() == 1; }, 100));
        wire.current = own_wire;
        console_network_join(0);
        ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_room; }, 100));
        for (int i = before; i < peer_count; ++i)
            join_peer(i);
        lan_member m[lan_max_members];
        ASSERT_TRUE(tick_until([&] { return lan_members(at(0), m) == peer_count + 1 && console_network_member_count() == peer_count + 1; }, 100));
        ASSERT_TRUE(lan_start(at(0), nullptr, 0));
        if (wait_linked)
            ASSERT_TRUE(tick_until([&] { return net.linked == 1; }, 100));
        else
            ASSERT_TRUE(tick_until([&] { return lan_role_of(net.session) == lan_in_game; }, 100));
    }
};
}  // namespace
