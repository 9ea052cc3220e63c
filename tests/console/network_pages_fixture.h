// The network pages on the virtual wire: this program's console is one machine and the other
// machines are plain LAN sessions that host or join rooms. The race start's tables are bound at
// made-up addresses (each seat's race copy at 0x20E000 + 0x1C00 + 128 x seat), so that a START
// can link the machines.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "console/console_host.h"
#include "console/lan_link.h"
#include "console/network_menu.h"
#include "lan/lan_session.h"
#include "lan/virtual_wire.h"
#include "menu_fixture.h"

struct network_pages : menu_fixture {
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

    void SetUp() override
    {
        menu_fixture::SetUp();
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
        console_lan_log = [](const char *) {};
        own_wire = wire.add_machine(ip(192, 168, 1, 10));
        wire.current = own_wire;
        menu.music_started = 1;
    }
    void TearDown() override
    {
        for (peer &p : peers) {
            wire.current = p.on_wire;
            lan_close(p.s);
        }
        wire.current = own_wire;
        lan_close(net.session);
        net = net_record{};
        players_wanted = 1;
        console_lan_log = nullptr;
        menu_fixture::TearDown();
    }

    lan_session *at(size_t i)
    {
        wire.current = peers[i].on_wire;
        return peers[i].s;
    }
    lan_address address_of(size_t i) { return lan_make_address(wire.machine_ips[peers[i].on_wire], lan_port(at(i))); }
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
        EXPECT_TRUE(lan_join(at(i), lan_room_at(&room, host)));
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

    // The room text this machine heard of a room hosted by `name`, its index, -1 when none.
    static int32_t room_of(const char *name)
    {
        for (int32_t i = 0; i < console_network_room_count(); i++) {
            char text[32];
            console_network_room(i, text, sizeof text);
            if (std::strncmp(text, name, std::strlen(name)) == 0 && text[std::strlen(name)] == ' ')
                return i;
        }
        return -1;
    }
};
