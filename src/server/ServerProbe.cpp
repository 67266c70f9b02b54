/*
 * Checks the typed address on the caller's thread, then runs one blocking getinfo exchange on a
 * detached thread. The outcome passes through the shared relay to this object's signals. Probes
 * share no socket, so overlapping ones may report in any order.
 */
#include "server/ServerProbe.h"

#include "server/GetInfo.h"
#include "server/RconAddress.h"
#include "server/RconPacket.h"
#include "server/RconSocket.h"
#include "server/RemoteLink.h"

#include <QMetaObject>

#include <thread>

// The last holder may be a probe's thread, so the deleter leaves the deletion to the relay's own
// thread.
ServerProbe::ServerProbe(RconTimings timings, QObject* parent)
    : QObject(parent), timings(timings),
      relay(new ServerProbeRelay, [](ServerProbeRelay* r) { r->deleteLater(); }) {
    connect(relay.get(), &ServerProbeRelay::answered, this, &ServerProbe::answered);
    connect(relay.get(), &ServerProbeRelay::failed, this, &ServerProbe::failed);
}

ServerProbe::~ServerProbe() = default;

QString ServerProbe::badAddressText(const QString& addressText) {
    return QStringLiteral("\"%1\" is not a server address (host:port or [ipv6]:port).").arg(addressText);
}

void ServerProbe::probe(const QString& addressText) {
    const std::optional<RconAddress> address = RconAddress::parse(addressText);
    if (!address) {
        // Emitted before probe() returns, so receivers must already be connected.
        emit failed(addressText, badAddressText(addressText));
        return;
    }
    // Captures copies and not this, since the detached thread can outlive the object.
    std::thread([relay = relay, address = *address, timings = timings] {
        RconSocket socket;
        QString why = socket.open(address);
        QString summary;
        // An empty why means no failure so far, and it alone picks the final signal.
        if (why.isEmpty()) {
            const RconReply reply = RconReply::exchange(socket, RconPacket::getInfoRequest("morvane"),
                                                        RconReply::Kind::Info, timings);
            if (reply.answered)
                summary = GetInfo::parse(reply.text).summary();
            else
                why = RemoteLink::noAnswerText(address.text());
        }
        // Queued to the relay's thread, since it is another thread's object.
        if (why.isEmpty())
            emit relay->answered(address.text(), summary);
        else
            emit relay->failed(address.text(), why);
    }).detach();
}
