// The LAN library's socket layer: non-blocking IPv4 UDP sockets with broadcast allowed, and the
// address tests that decide which peers a host answers. It keeps no state of its own.
#pragma once

#include "lan/lan.h"

#include <cstddef>
#include <cstdint>

// A socket handle is the platform's descriptor; -1 is no socket and every call accepts it.
using lan_socket = int64_t;
constexpr lan_socket lan_no_socket = -1;

// Returned by lan_udp_receive when nothing is waiting (or on an error), so that an empty
// datagram (length 0) can be told apart from an empty queue.
constexpr int64_t lan_nothing_waiting = -1;

lan_socket lan_udp_open(uint16_t port, bool reuse);
void lan_udp_close(lan_socket handle);
uint16_t lan_udp_port(lan_socket handle);
bool lan_udp_send(lan_socket handle, lan_address to, const uint8_t *data, size_t length);
int64_t lan_udp_receive(lan_socket handle, uint8_t *buffer, size_t size, lan_address *from);

bool lan_udp_private(uint32_t ipv4);
// The library's one address rule: it takes datagrams only from a local address and sends
// only to one (or to the local broadcast). Local is loopback 127.0.0.0/8, a private range, or
// link-local 169.254.0.0/16, which machines cabled together without a DHCP server number
// themselves from.
bool lan_udp_local(uint32_t ipv4);
bool lan_udp_sweep_range(uint32_t ipv4, uint32_t netmask, uint32_t *first, uint32_t *last);
void lan_udp_sweep(lan_socket handle, uint16_t port, const uint8_t *data, size_t length);

constexpr uint32_t lan_loopback = 0x7F000001;      // 127.0.0.1
constexpr uint32_t lan_broadcast = 0xFFFFFFFF;     // 255.255.255.255

// Every socket operation of the library goes through this table, so that tests can put a
// virtual wire in place of the platform. The defaults are the lan_udp_ calls above.
struct lan_socket_calls {
    lan_socket (*open)(uint16_t port, bool reuse);
    void (*close)(lan_socket handle);
    uint16_t (*port)(lan_socket handle);
    bool (*send)(lan_socket handle, lan_address to, const uint8_t *data, size_t length);
    int64_t (*receive)(lan_socket handle, uint8_t *buffer, size_t size, lan_address *from);
};
extern lan_socket_calls lan_sockets;
extern const lan_socket_calls lan_platform_sockets;
