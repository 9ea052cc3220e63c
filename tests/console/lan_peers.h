// Other machines on the virtual wire for the network pages' tests: plain LAN sessions that host
// or join rooms, ticked with this program's console, which is one machine of the wire. The race
// start's tables are bound at made-up addresses (each seat's race copy at 0x20E000 + 0x1C00 +
// 128 x seat), so that a START can link the machines.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "console/console_host.h"
#include "console/console_log.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "game/engine/screen_record.h"
#include "lan/lan_session.h"
#include "lan/virtual_wire.h"
#include "runtime/memory.h"
#include "support/program_image.h"

struct lan_peers {
    static constexpr uint32_t copy_offsets = 0x1D1000;
    static constexpr uint32_t entry_frames = 0x1D1080;
    static constexpr uint32_t letters = 0x1D1100;

    virtual_wire wire;
    int own_wire = -1;
    struct peer {
        int on_wire;
        lan_session *s;
    };
    std::vector<peer> peers;

    void open_wire(program_image &image)
    {
        for (uint32_t s = 0; s < 8; s++)
            image.put32(copy_offsets + 4 * s, 0x1C00 + 128 * s);
        image.put_halfwords(entry_frames, {900, 600, 450, 300, 150});
        image.put_text(letters, "ABCDEFGHIJKLMNOPQRSTUVWXYZ.!?");
        image.bind("race_copy_offsets", copy_offsets);
        image.bind("entry_frames_by_machines", entry_frames);
        image.bind("name_entry_letters", letters);
        for (uint32_t i = 0; i < 2; i++)
            write8(work_ram(screen_records[i]) + screen_layout::index, i);
        net = net_record{};
        players_wanted = 1;
        console_lan_settings.loss_percent = 0;
        console_log_line = [](const char *) {};
        own_wire = wire.add_machine(ip(192, 168, 1, 10));
        wire.current = own_wire;
    }
    void close_wire()
    {
        for (peer &p : peers) {
            wire.current = p.on_wire;
            lan_close(p.s);
        }
        peers.clear();
        wire.current = own_wire;
        lan_close(net.session);
        net = net_record{};
        players_wanted = 1;
        console_log_line = console_log_to_standard_error;
    }

    lan_session *peer_session(size_t i)
    {
        wire.current = peers[i].on_wire;
        return peers[i].s;
    }
    lan_address address_of(size_t i) { return lan_make_address(wire.machine_ips[peers[i].on_wire], lan_port(peer_session(i))); }
    lan_address own_address() { return lan_make_address(wire.machine_ips[own_wire], lan_port(net.session)); }

    size_t add_peer(const char *name)
    {
        const int m = wire.add_machine(ip(192, 168, 1, static_cast<uint32_t>(11 + peers.size())));
        wire.current = m;
        peers.push_back(peer{m, lan_open(&console_lan_settings, name, 1)});
        EXPECT_NE(peers.back().s, nullptr);
        wire.current = own_wire;
        return peers.size() - 1;
    }
    // Peer i joins the room at an address.
    void join(size_t i, lan_address host)
    {
        lan_room room;
        EXPECT_TRUE(lan_join(peer_session(i), lan_room_at(&room, host)));
        wire.current = own_wire;
    }

    // One tick of the wire, every peer and this machine's LAN frame.
    void tick(int n = 1)
    {
        for (int k = 0; k < n; ++k) {
            wire.advance();
            for (peer &p : peers) {
                wire.current = p.on_wire;
                lan_update(p.s);
            }
            wire.current = own_wire;
            console_network_frame();
        }
    }
    template <typename done_test>
    bool tick_until(done_test done, int limit)
    {
        for (int k = 0; k < limit && !done(); ++k)
            tick();
        return done();
    }

    // The index of the room this machine heard hosted by `name`, -1 when none.
    static int32_t room_of(const char *name)
    {
        const size_t n = std::strlen(name);
        for (int32_t i = 0; i < console_network_room_count(); i++) {
            char text[32];
            console_network_room(i, text, sizeof text);
            if (std::strncmp(text, name, n) == 0 && text[n] == ' ')
                return i;
        }
        return -1;
    }
};
