// A virtual network for LAN sessions in one process: machines with IPv4 addresses, sockets
// bound to ports, broadcast and loopback, and seeded faults (drops, duplicates, delays in
// ticks, which reorder). It takes the library's socket calls while it lives.
#pragma once

#include "lan/lan_session.h"

#include <cstdint>
#include <deque>
#include <vector>

struct wire_packet {
    uint64_t due;
    uint64_t order;      // send order, to keep equal delays in order
    int machine;         // the sender: loopback datagrams stay on it
    lan_address from;
    lan_address to;
    std::vector<uint8_t> data;
};

struct wire_socket {
    int machine;
    uint16_t port;
    bool reuse;
    bool open;
    std::deque<wire_packet> queue;
};

// One send that reached the wire (the library's own loss is before this).
struct wire_send {
    uint64_t tick;
    int machine;
    lan_socket socket;
    lan_address from;
    lan_address to;
    std::vector<uint8_t> data;
    lan_kind kind() const { return data.size() > 6 ? data[6] : 0; }
};

struct wire_faults {
    int drop_percent = 0;
    int duplicate_percent = 0;
    int delay = 0;       // ticks every datagram takes
    int jitter = 0;      // up to this many ticks more, drawn per datagram: reorders
};

struct virtual_wire {
    std::vector<uint32_t> machine_ips;
    std::vector<wire_socket> sockets;
    std::vector<wire_packet> in_flight;
    std::vector<wire_send> sent;
    wire_faults faults;
    uint32_t seed = 1;
    int current = 0;                 // the machine whose call is running
    uint64_t tick = 0;
    uint64_t order = 0;
    uint16_t next_port = 40000;
    bool fail_opens = false;

    virtual_wire();
    ~virtual_wire();
    virtual_wire(const virtual_wire &) = delete;
    virtual_wire &operator=(const virtual_wire &) = delete;

    int add_machine(uint32_t ipv4);
    // Moves the wire on one tick: datagrams whose delay is over arrive.
    void advance();
    // Puts a datagram straight into the queue of the socket bound to `to` on machine m.
    void inject(int machine, lan_address from, lan_address to, std::vector<uint8_t> data);
    size_t waiting(lan_socket handle) const;
    // Sends of one kind since the given tick (all sends when kind is 0).
    size_t count_sent(lan_kind kind, uint64_t since = 0, int machine = -1) const;
    void clear_sent() { sent.clear(); }
    uint32_t draw();
};

extern virtual_wire *the_wire;

// A datagram built by hand, for feeding take_datagram or the wire.
struct datagram {
    std::vector<uint8_t> bytes;
    datagram(lan_kind kind, uint32_t sender, uint32_t room, const char *magic = "TAMZ",
             uint8_t protocol = 2, uint8_t app = 2);
    datagram &u8(uint32_t v);
    datagram &u16(uint32_t v);
    datagram &u32(uint32_t v);
    datagram &name(const char *n);
    datagram &fill(size_t n, uint8_t v);
    const uint8_t *data() const { return bytes.data(); }
    size_t size() const { return bytes.size(); }
};

lan_settings console_settings();
constexpr uint32_t ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a << 24 | b << 16 | c << 8 | d; }
