#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include "server/RconAddress.h"

// The simulated server with its remote console on a free UDP port of 127.0.0.1, run by the test
// as a child of its own (its standard input held open, as a server started elsewhere has it), in
// the given game folder. The mode lines go into its mode file after the "rcon PORT" line.
class RemoteConsoleServer {
public:
    static constexpr const char* password = "remote-Secret-7";

    RemoteConsoleServer(QString gameFolder, const QStringList& modeLines);
    ~RemoteConsoleServer();

    // A UDP port of 127.0.0.1 that nothing is bound to right now.
    static quint16 freeUdpPort();

    // Starts it and waits until it answers getinfo.
    bool start();
    RconAddress address() const { return {QStringLiteral("127.0.0.1"), port}; }
    QString addressText() const { return address().text(); }
    QString file(const char* name) const { return folder + u'/' + QString::fromLatin1(name); }
    // Every console line it has run, one per line.
    QStringList input() const;
    // The requests its rate limit has dropped.
    int dropped() const;
    // Stops and continues its process, so that it is silent for a while without closing its port.
    void pause();
    void resume();
    bool isRunning() const { return process.state() == QProcess::Running; }

private:
    QString folder;
    quint16 port;
    QProcess process;
};
