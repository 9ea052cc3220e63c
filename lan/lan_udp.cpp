// BSD socket calls of the LAN library. Addresses are converted to network order only here.
#include "lan/lan_udp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
bool started;  // set by the first open; nothing reads it

// Takes host-order values and returns them in network order: 0x7F000001 is stored as the bytes 7F
// 00 00 01. The empty initialiser also clears the padding in sockaddr_in.
sockaddr_in socket_address(lan_address a)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(lan_address_ipv4(a));
    sa.sin_port = htons(lan_address_port(a));
    return sa;
}
}

lan_socket lan_udp_open(uint16_t port, bool reuse)
{
    started = true;
    const int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return lan_no_socket;
    const int one = 1;
    // Without this option the system refuses a send to 255.255.255.255. A failure here is ignored,
    // since sends to a single address still work.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof one);
    // Port sharing has to be set before bind, which is where the system checks for a port already
    // in use.
    if (reuse) {
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
#ifdef SO_REUSEPORT
        setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
#endif
    }
    // Binds on all interfaces. Port 0 lets the system choose a free port, which lan_udp_port can
    // then report.
    sockaddr_in sa = socket_address(lan_make_address(INADDR_ANY, port));
    if (bind(fd, reinterpret_cast<const sockaddr *>(&sa), sizeof sa) != 0) {
        close(fd);
        return lan_no_socket;
    }
    // The current flags are read first so that O_NONBLOCK is added to them rather than replacing
    // them.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        // A blocking socket would stall the caller's frame: not usable.
        close(fd);
        return lan_no_socket;
    }
    return fd;
}

void lan_udp_close(lan_socket handle)
{
    if (handle != lan_no_socket)
        close(static_cast<int>(handle));
}

uint16_t lan_udp_port(lan_socket handle)
{
    if (handle == lan_no_socket)
        return 0;
    sockaddr_in sa{};
    socklen_t size = sizeof sa;
    if (getsockname(static_cast<int>(handle), reinterpret_cast<sockaddr *>(&sa), &size) != 0 ||
        sa.sin_family != AF_INET)
        return 0;
    return ntohs(sa.sin_port);
}

bool lan_udp_send(lan_socket handle, lan_address to, const uint8_t *data, size_t length)
{
    if (handle == lan_no_socket)
        return false;
    const sockaddr_in sa = socket_address(to);
    const ssize_t sent = sendto(static_cast<int>(handle), data, length, 0,
                                reinterpret_cast<const sockaddr *>(&sa), sizeof sa);
    // The sign is tested before the cast, because -1 as size_t would be a huge length. A full send
    // queue also gives false, as the socket does not block.
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

int64_t lan_udp_receive(lan_socket handle, uint8_t *buffer, size_t size, lan_address *from)
{
    if (handle == lan_no_socket)
        return lan_nothing_waiting;
    for (;;) {
        sockaddr_in sa{};
        // recvfrom overwrites the size, so it is set afresh on each pass.
        socklen_t sa_size = sizeof sa;
        const ssize_t n = recvfrom(static_cast<int>(handle), buffer, size, 0,
                                   reinterpret_cast<sockaddr *>(&sa), &sa_size);
        if (n < 0) {
            // A signal interrupted the call before a datagram arrived, so try again; other errors
            // read as an empty queue.
            if (errno == EINTR)
                continue;
            return lan_nothing_waiting;
        }
        if (from)
            *from = sa.sin_family == AF_INET
                        ? lan_make_address(ntohl(sa.sin_addr.s_addr), ntohs(sa.sin_port))
                        : 0;
        return n;
    }
}

bool lan_udp_private(uint32_t ipv4)
{
    return (ipv4 >> 24) == 10 || (ipv4 >> 20) == 0xAC1 || (ipv4 >> 16) == 0xC0A8;
}

bool lan_udp_local(uint32_t ipv4)
{
    return (ipv4 >> 24) == 127 || (ipv4 >> 16) == 0xA9FE || lan_udp_private(ipv4);
}

bool lan_udp_sweep_range(uint32_t ipv4, uint32_t netmask, uint32_t *first, uint32_t *last)
{
    if (!lan_udp_private(ipv4))
        return false;
    const uint32_t mask = netmask >= 0xFFFFFF01u ? netmask : 0xFFFFFF00u;
    const uint32_t f = (ipv4 & mask) + 1;
    const uint32_t l = (ipv4 | ~mask) - 1;
    if (first)
        *first = f;
    if (last)
        *last = l;
    return f <= l;
}

// The subnet sweep is a call point only: it sends nothing, so a host's beacons reach other
// machines by broadcast and through seek answers alone.
void lan_udp_sweep(lan_socket, uint16_t, const uint8_t *, size_t) {}

const lan_socket_calls lan_platform_sockets = {lan_udp_open, lan_udp_close, lan_udp_port,
                                               lan_udp_send, lan_udp_receive};
// A writable copy: replacing its entries leaves lan_platform_sockets intact to restore from.
lan_socket_calls lan_sockets = lan_platform_sockets;
