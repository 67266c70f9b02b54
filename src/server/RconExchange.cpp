/*
 * Sends one request and gathers the matching datagrams until a silence, the overall limit or, for
 * Info, the first match ends the wait.
 */
#include "server/RconExchange.h"

#include "server/RconPacket.h"
#include "server/RconSocket.h"

RconReply RconReply::exchange(RconSocket& socket, const QByteArray& request, Kind kind,
                              const RconTimings& timings) {
    using namespace std::chrono;
    RconReply reply;
    // What is left of an earlier answer would be taken for this one's.
    socket.drain();
    if (!socket.send(request))
        return reply;
    const auto start = steady_clock::now();
    const auto end = start + timings.total;
    for (;;) {
        const auto now = steady_clock::now();
        if (now >= end)
            break;
        const auto left = duration_cast<milliseconds>(end - now);
        // Until the first match the wait may use all the time left. After it quiet applies, cut to
        // what remains: with the defaults, 2900 ms in, it is 100 ms and not 300.
        const std::optional<QByteArray> datagram =
            socket.receive(reply.answered ? std::min(timings.quiet, left) : left);
        if (!datagram)
            break;
        const std::optional<QByteArray> text =
            kind == Kind::Print ? RconPacket::printText(*datagram) : RconPacket::infoText(*datagram);
        if (!text)
            continue;
        reply.answered = true;
        reply.text += *text;
        ++reply.datagrams;
        // An info answer is one datagram.
        if (kind == Kind::Info)
            break;
    }
    return reply;
}
