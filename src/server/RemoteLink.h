#pragma once

#include <QByteArray>
#include <QString>
#include <QTime>

#include <atomic>
#include <memory>
#include <mutex>

#include "server/ActionQueue.h"
#include "server/RconAddress.h"
#include "server/RconExchange.h"
#include "server/RconPacing.h"
#include "server/RconSocket.h"
#include "server/ServerLink.h"

class Clock;

// The link to a dedicated server that runs elsewhere, through the engine's remote console over
// UDP: each command line is one request "rcon <password> <command>" and its answer the print
// datagrams that come back. Nothing is started or ended: the start asks getinfo to find that the
// server is there, and the end is a disconnection that leaves the server running.
//
// Every request waits its turn on the run's clock (RconPacing), so no burst of actions makes the
// engine drop requests. Lines sent go out on a thread of the link's own, one after the other;
// ask() exchanges on the caller's thread. Each command and its answer reach the console (and so
// the run's log) marked as remote, with the time; the password never does.
class RemoteLink final : public ServerLink {
public:
    struct Options {
        RconAddress address;
        QByteArray password;
        RconTimings timings;
    };

    RemoteLink(Options options, Clock& clock);
    ~RemoteLink() override;

    // The console's record of a request and of a request that had no answer.
    static QString commandRecord(const QTime& time, const QByteArray& command);
    static QString noAnswerRecord(const QTime& time);
    // Why a start found nobody there.
    static QString noAnswerText(const QString& address);

    // Checks the password only; the address is looked up by start(), on the run's thread.
    QString prepare() override;
    std::unique_ptr<ServerOutput> output(ConsoleBuffer& console) override;
    QString start() override;
    bool isUp() override;
    std::optional<ChildExit> howItEnded() override;
    bool send(const QByteArray& line) override;
    std::optional<bool> tookEverySentLine() const override;
    bool askToEnd() override;
    bool forceEnd() override;
    bool startsServer() const override { return false; }
    QString serverAddress() const override { return options.address.text(); }
    bool answersDirectly() const override { return true; }
    std::optional<QByteArray> ask(const QByteArray& command) override;

    // What the server's getinfo answered at the start (its \key\value text).
    QByteArray serverInfo() const;

    struct Sink;

private:
    RconReply exchange(const QByteArray& command);
    void record(const QString& text);

    const Options options;
    Clock& clock;
    RconPacing pacing;
    std::mutex socketMutex;
    RconSocket socket;
    std::atomic<bool> connected{false};
    std::atomic<bool> disconnected{false};
    mutable std::mutex infoMutex;
    QByteArray info;
    std::shared_ptr<Sink> sink;
    // Last: its thread ends before the members it uses go.
    ActionQueue sender;
};
