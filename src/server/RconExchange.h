#pragma once

#include <QByteArray>

#include <chrono>

class RconSocket;

// How long an exchange collects the datagrams of one answer: the engine marks no end, so the
// answer is over once quiet has passed without a datagram, and an exchange takes at most total.
struct RconTimings {
    std::chrono::milliseconds quiet{300};
    std::chrono::milliseconds total{3000};
};

// One request and its whole answer: the text of every reply datagram of the expected kind, in
// the order they came. Datagrams with another header, truncated or oversized ones are let go.
struct RconReply {
    enum class Kind { Print, Info };

    bool answered = false;
    QByteArray text;
    int datagrams = 0;

    static RconReply exchange(RconSocket& socket, const QByteArray& request, Kind kind,
                              const RconTimings& timings = {});
};
