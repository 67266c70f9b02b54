/*
 * Exchanges UDP datagrams with one server over a non-blocking socket. open() looks up the host and
 * keeps its address, send() aims at that address, and receive() and drain() read from the same
 * descriptor. The socket is not connected, so receive() compares each sender itself and passes
 * over strangers. With a negative fd, send() and receive() report failure and drain() does
 * nothing.
 */
#include "server/RconSocket.h"

#include "server/RconPacket.h"

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

namespace {

// Compares family, port and address instead of the whole structures, whose padding or IPv6 flow
// and scope fields may differ for the same server.
bool sameAddress(const sockaddr_storage& a, const sockaddr_storage& b) {
    if (a.ss_family != b.ss_family)
        return false;
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return false;
}

} // namespace

RconSocket::~RconSocket() {
    if (fd >= 0)
        ::close(fd);
}

QString RconSocket::open(const RconAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    const QByteArray host = address.host.toLatin1();
    const QByteArray port = QByteArray::number(address.port);
    if (const int failure = ::getaddrinfo(host.constData(), port.constData(), &hints, &found); failure != 0)
        return QStringLiteral("%1 cannot be found: %2")
            .arg(address.host, QString::fromLocal8Bit(gai_strerror(failure)));
    // Only the first result is used. Its address and family are copied out before the list is
    // freed.
    std::memcpy(&server, found->ai_addr, found->ai_addrlen);
    serverSize = found->ai_addrlen;
    const int family = found->ai_family;
    ::freeaddrinfo(found);
    // The old socket is closed only after a successful lookup; when the lookup fails, an earlier
    // socket and address stay in use.
    if (fd >= 0)
        ::close(fd);
    fd = ::socket(family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

bool RconSocket::send(const QByteArray& datagram) {
    if (fd < 0)
        return false;
    for (;;) {
        const ssize_t sent = ::sendto(fd, datagram.constData(), size_t(datagram.size()), 0,
                                      reinterpret_cast<const sockaddr*>(&server), serverSize);
        if (sent < 0 && errno == EINTR)
            continue;
        // A full send buffer makes the call fail at once with EAGAIN, which counts as not sent.
        return sent == datagram.size();
    }
}

std::optional<QByteArray> RconSocket::receive(std::chrono::milliseconds within) {
    if (fd < 0)
        return std::nullopt;
    // The deadline is fixed once, so datagrams that are passed over below cannot prolong the wait.
    const auto giveUp = std::chrono::steady_clock::now() + within;
    // One byte more than the largest datagram taken, so that a larger one shows as such.
    QByteArray buffer(RconPacket::largestDatagram + 1, Qt::Uninitialized);
    for (;;) {
        // Rounded up, so that 0.4 ms left becomes a wait of 1 ms and not a busy loop of zero
        // waits. Past the deadline the value is held at 0, because poll() takes a negative timeout
        // as no limit.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now()).count();
        pollfd ready{fd, POLLIN, 0};
        const int count = ::poll(&ready, 1, int(std::max<long long>(0, left)));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return std::nullopt;
        sockaddr_storage from{};
        socklen_t fromSize = sizeof from;
        const ssize_t got = ::recvfrom(fd, buffer.data(), size_t(buffer.size()), MSG_TRUNC,
                                       reinterpret_cast<sockaddr*>(&from), &fromSize);
        // poll() may report a datagram that the kernel then discards, for example for a bad
        // checksum; the read finds nothing and the wait goes on.
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        // An error of an earlier datagram (a port that was closed) is no answer.
        if (got < 0)
            continue;
        if (!sameAddress(from, server))
            continue;
        // MSG_TRUNC gives the datagram's whole size: one too large is passed on as it came, so
        // that the reader refuses it.
        if (got > buffer.size())
            return QByteArray(buffer.constData(), buffer.size());
        return QByteArray(buffer.constData(), qsizetype(got));
    }
}

void RconSocket::drain() {
    if (fd < 0)
        return;
    char buffer[512];
    // Each call removes one whole datagram, as whatever exceeds the buffer is discarded with it.
    // An empty datagram returns 0 and must not end the loop; EAGAIN does, once the queue is empty.
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0 || errno == EINTR) {
    }
}
