/*
 * Replaces the library's socket calls with an in-memory network for as long as a virtual_wire
 * lives. A send is logged, may be dropped or doubled, and then goes straight into the receivers'
 * queues or waits in in_flight until advance() reaches its tick; a receive takes the front of its
 * socket's queue. A new socket belongs to the machine in current, so that must be set before a
 * session opens one. Faults come from one seeded generator, so the same seed and the same calls
 * give the same run. The datagram builder writes test messages byte by byte.
 */
#include "virtual_wire.h"

#include <algorithm>
#include <cstring>

// The socket calls carry no context argument, so they find their network here. Only one wire can
// be in use at a time; null means none.
virtual_wire *the_wire;

namespace {
// A handle is 1000 plus the index in sockets, so 1003 is the fourth socket opened.
constexpr lan_socket first_handle = 1000;

// Gives null for a closed or unknown handle. The pointer goes into a vector and may dangle after
// the next wire_open().
wire_socket *socket_at(lan_socket handle)
{
    if (!the_wire || handle < first_handle)
        return nullptr;
    const size_t i = static_cast<size_t>(handle - first_handle);
    if (i >= the_wire->sockets.size() || !the_wire->sockets[i].open)
        return nullptr;
    return &the_wire->sockets[i];
}

lan_socket wire_open(uint16_t port, bool reuse)
{
    virtual_wire &w = *the_wire;
    if (w.fail_opens)
        return lan_no_socket;
    if (port == 0)
        port = w.next_port++;
    // Only sockets on the same machine compete for a port, and sharing works only if the old and
    // the new one both asked for reuse.
    for (const wire_socket &k : w.sockets)
        if (k.open && k.machine == w.current && k.port == port && !(k.reuse && reuse))
            return lan_no_socket;  // address in use
    w.sockets.push_back(wire_socket{w.current, port, reuse, true, {}});
    return first_handle + static_cast<lan_socket>(w.sockets.size() - 1);
}

void wire_close(lan_socket handle)
{
    if (wire_socket *k = socket_at(handle)) {
        // The entry stays in the vector, since removing it would shift the index behind each later
        // handle.
        k->open = false;
        k->queue.clear();
    }
}

uint16_t wire_port(lan_socket handle)
{
    const wire_socket *k = socket_at(handle);
    return k ? k->port : 0;
}

// The sockets a datagram to `to` from machine m reaches.
std::vector<wire_socket *> destinations(int m, lan_address to)
{
    virtual_wire &w = *the_wire;
    const uint32_t a = lan_address_ipv4(to);
    const uint16_t port = lan_address_port(to);
    std::vector<wire_socket *> out;
    for (wire_socket &k : w.sockets) {
        if (!k.open || k.port != port)
            continue;
        // A broadcast also reaches the sender's own machine. A 127.x address stays on machine m,
        // and other addresses are matched against the machines' IPs.
        if (a == lan_broadcast)
            out.push_back(&k);
        else if ((a >> 24) == 127 ? k.machine == m
                                  : (k.machine >= 0 && static_cast<size_t>(k.machine) < w.machine_ips.size() &&
                                     w.machine_ips[k.machine] == a)) {
            out.push_back(&k);
            break;  // a unicast reaches one of the sockets sharing a port
        }
    }
    return out;
}

void deliver(const wire_packet &p)
{
    // Receivers are looked up on arrival, not on sending: a socket closed while the datagram was
    // under way gets nothing.
    for (wire_socket *k : destinations(p.machine, p.to))
        k->queue.push_back(p);
}
}

virtual_wire::virtual_wire()
{
    the_wire = this;
    lan_sockets = lan_socket_calls{
        wire_open, wire_close, wire_port,
        [](lan_socket handle, lan_address to, const uint8_t *data, size_t length) {
            virtual_wire &w = *the_wire;
            wire_socket *k = socket_at(handle);
            if (!k)
                return false;
            const uint32_t to_ip = lan_address_ipv4(to);
            const uint32_t from_ip = (to_ip >> 24) == 127 ? lan_loopback : w.machine_ips[k->machine];
            wire_packet p{0, 0, k->machine, lan_make_address(from_ip, k->port), to, std::vector<uint8_t>(data, data + length)};
            // Logged before the faults, so sent also holds the datagrams dropped below.
            w.sent.push_back(wire_send{w.tick, k->machine, handle, p.from, to, p.data});
            int copies = 1;
            // With drop_percent 10, remainders 0 to 9 drop the datagram. A draw is made only for a
            // fault that is switched on, so changing the faults also changes the later random
            // sequence.
            if (w.faults.drop_percent > 0 && static_cast<int>(w.draw() % 100) < w.faults.drop_percent)
                copies = 0;
            else if (w.faults.duplicate_percent > 0 &&
                     static_cast<int>(w.draw() % 100) < w.faults.duplicate_percent)
                copies = 2;
            for (int c = 0; c < copies; ++c) {
                wire_packet q = p;
                int delay = w.faults.delay;
                // Each copy draws its own delay, so duplicates can arrive on different ticks.
                // Jitter 3 takes the remainder by 4 and adds 0 to 3.
                if (w.faults.jitter > 0)
                    delay += static_cast<int>(w.draw() % static_cast<uint32_t>(w.faults.jitter + 1));
                q.due = w.tick + static_cast<uint64_t>(delay);
                q.order = w.order++;
                if (delay == 0)
                    deliver(q);
                else
                    w.in_flight.push_back(std::move(q));
            }
            // A dropped datagram still counts as sent, as with UDP, where the sender is not told.
            return true;
        },
        [](lan_socket handle, uint8_t *buffer, size_t size, lan_address *from) -> int64_t {
            wire_socket *k = socket_at(handle);
            if (!k || k->queue.empty())
                return lan_nothing_waiting;
            wire_packet p = std::move(k->queue.front());
            k->queue.pop_front();
            const size_t n = std::min(size, p.data.size());
            // An empty datagram may have a null data pointer, which memcpy must not be given.
            if (n)
                std::memcpy(buffer, p.data.data(), n);
            if (from)
                *from = p.from;
            return static_cast<int64_t>(n);
        }};
}

virtual_wire::~virtual_wire()
{
    lan_sockets = lan_platform_sockets;
    the_wire = nullptr;
}

int virtual_wire::add_machine(uint32_t ipv4)
{
    machine_ips.push_back(ipv4);
    return static_cast<int>(machine_ips.size() - 1);
}

void virtual_wire::advance()
{
    // The tick moves first: a datagram sent at tick 5 with delay 1 is due at 6 and arrives in this
    // call.
    ++tick;
    std::vector<wire_packet> due;
    std::vector<wire_packet> later;
    for (wire_packet &p : in_flight)
        (p.due <= tick ? due : later).push_back(std::move(p));
    in_flight = std::move(later);
    // Send order breaks ties. It is unique per packet, so the result is fixed although std::sort
    // is not stable.
    std::sort(due.begin(), due.end(), [](const wire_packet &a, const wire_packet &b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (wire_packet &p : due)
        deliver(p);
}

void virtual_wire::inject(int machine, lan_address from, lan_address to, std::vector<uint8_t> data)
{
    // This bypasses the faults, the delay and the sent log.
    wire_packet p{tick, order++, machine, from, to, std::move(data)};
    for (wire_socket *k : destinations(machine, to))
        k->queue.push_back(p);
}

size_t virtual_wire::waiting(lan_socket handle) const
{
    const wire_socket *k = socket_at(handle);
    return k ? k->queue.size() : 0;
}

size_t virtual_wire::count_sent(lan_kind kind, uint64_t since, int machine) const
{
    size_t n = 0;
    // Kind 0 and a negative machine match everything; the tick since is itself included.
    for (const wire_send &s : sent)
        if (s.tick >= since && (kind == 0 || s.kind() == kind) && (machine < 0 || s.machine == machine))
            ++n;
    return n;
}

uint32_t virtual_wire::draw()
{
    seed = seed * 1664525u + 1013904223u;
    // The low bits of such a generator repeat after short cycles, so the lowest eight are dropped.
    return seed >> 8;
}

datagram::datagram(lan_kind kind, uint32_t sender, uint32_t room, const char *magic, uint8_t protocol, uint8_t app)
{
    bytes.reserve(64);
    for (int i = 0; i < 4; ++i)
        u8(static_cast<uint8_t>(magic[i]));
    // After four magic bytes, protocol and app, the kind lands at index 6, where wire_send::kind()
    // reads it. The header is 15 bytes long.
    u8(protocol).u8(app).u8(kind).u32(sender).u32(room);
}

datagram &datagram::u8(uint32_t v)
{
    bytes.push_back(static_cast<uint8_t>(v));
    return *this;
}
datagram &datagram::u16(uint32_t v) { return u8(v).u8(v >> 8); }
// Low half first, so 0x1234 is written as 34 12 00 00.
datagram &datagram::u32(uint32_t v) { return u16(v).u16(v >> 16); }
datagram &datagram::name(const char *n)
{
    size_t i = 0;
    for (; i < 10 && n[i]; ++i)
        u8(static_cast<uint8_t>(n[i]));
    // The field is always 10 bytes: "ROOM" gets six zeros, a longer name is cut, and one of ten
    // letters has no closing zero.
    return fill(10 - i, 0);
}
datagram &datagram::fill(size_t n, uint8_t v)
{
    bytes.insert(bytes.end(), n, v);
    return *this;
}

lan_settings console_settings()
{
    lan_settings s{};
    std::memcpy(s.magic, "TAMZ", 4);
    s.app_version = 2;
    s.room_port = 27720;
    s.mode = lan_blocks_mode;
    return s;
}
