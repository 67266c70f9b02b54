#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

#include <sys/socket.h>

#include "server/RconAddress.h"

// One UDP socket to one server's remote console, used on the run's threads (it blocks). Only
// datagrams from the server's own address and port are taken; the rest are let go.
class RconSocket {
public:
    RconSocket() = default;
    ~RconSocket();
    RconSocket(const RconSocket&) = delete;
    RconSocket& operator=(const RconSocket&) = delete;

    // Finds the server's address (a name is looked up) and makes the socket; empty on success,
    // else why not.
    QString open(const RconAddress& address);
    bool isOpen() const { return fd >= 0; }

    bool send(const QByteArray& datagram);
    // The next datagram from the server within the time given; nothing when none came. Datagrams
    // from elsewhere do not count and are dropped.
    std::optional<QByteArray> receive(std::chrono::milliseconds within);
    // Drops what has arrived unasked (the late part of an earlier answer).
    void drain();

private:
    int fd = -1;
    sockaddr_storage server{};
    socklen_t serverSize = 0;
};
