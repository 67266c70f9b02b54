#pragma once

#include <QObject>
#include <QString>

#include <memory>

#include "server/RconExchange.h"

// Where a probe's thread reports: it lives on the probe's thread for as long as a probe holds it,
// and goes (deleteLater) with the last holder.
class ServerProbeRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void answered(const QString& address, const QString& summary);
    void failed(const QString& address, const QString& why);
};

// Asks a server elsewhere what it is (getinfo, no password) on a thread of its own, for a window
// that must not wait: the address is looked up, the request sent and its answer awaited there,
// and the outcome comes back as a queued signal. A probe still under way when the object goes is
// let finish unheard.
class ServerProbe : public QObject {
    Q_OBJECT
public:
    explicit ServerProbe(RconTimings timings = {}, QObject* parent = nullptr);
    ~ServerProbe() override;

    // The text is the address as the user typed it.
    void probe(const QString& addressText);

    // The line for an address that is not one.
    static QString badAddressText(const QString& addressText);

Q_SIGNALS:
    // The address as written back (host:port) and getinfo's summary line.
    void answered(const QString& address, const QString& summary);
    void failed(const QString& address, const QString& why);

private:
    RconTimings timings;
    std::shared_ptr<ServerProbeRelay> relay;
};
