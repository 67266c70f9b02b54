#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include "server/ChildExit.h"

class ConsoleBuffer;

// The server's console output as it arrives, read on the main thread: each chunk goes into the
// console first and is then handed on by received(). At the end of the output finished() comes
// once.
class ServerOutput : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Stops delivery: nothing more reaches the console.
    virtual void stop() = 0;
    // Takes what has arrived by now, as the next delivery would (for the stop paths).
    virtual void readAvailable() = 0;

signals:
    // Each chunk as read, after the console has it.
    void received(const QByteArray& chunk);
    void finished();
};

// How a run reaches one server: it brings the server up, sends it command lines, receives its
// console output (the replies to commands among it) and learns that the server has gone. One
// link serves one server from its start to its end; a restart takes a new link.
//
// The run calls prepare() and output() on the main thread, the rest from its own threads; every
// member may be called from any thread. A link hides how it reaches its server: nothing of it
// tells of processes or descriptors.
class ServerLink {
public:
    virtual ~ServerLink() = default;

    // Gets ready before the start, so that no output is lost (a child's pipes). Empty on success,
    // else the system's reason; nothing is started then.
    virtual QString prepare() = 0;
    // A reader of the server's console into the console buffer; after prepare().
    virtual std::unique_ptr<ServerOutput> output(ConsoleBuffer& console) = 0;
    // Brings the server up. Returns once it is there: empty on success, else the reason.
    virtual QString start() = 0;
    // Whether the server is still there.
    virtual bool isUp() = 0;
    // How the server ended, once it has gone; empty while it is there and when that is unknown.
    virtual std::optional<ChildExit> howItEnded() = 0;

    // Sends the bytes of one command line (its line feed included) in one piece. False when they
    // could not be delivered: the server has gone, or never came.
    virtual bool send(const QByteArray& line) = 0;
    // Whether the server has taken every line sent before, so that the next one reaches it alone;
    // nothing when the server cannot take lines any more.
    virtual std::optional<bool> tookEverySentLine() const = 0;

    // Asks the server to go at once, and then makes it go, without its own shutdown. False when
    // there is no server to ask.
    virtual bool askToEnd() = 0;
    virtual bool forceEnd() = 0;

    // Whether the link brings its server up and ends it (a child of ours). A link to a server
    // that runs elsewhere only reaches it: its start is a connection, its end a disconnection,
    // and the server runs on.
    virtual bool startsServer() const { return true; }
    // Where a server elsewhere is, as the user writes it ("192.0.2.7:12203"); empty for a child.
    virtual QString serverAddress() const { return {}; }
    // Whether ask() gives the answer to a command itself, apart from the console output.
    virtual bool answersDirectly() const { return false; }
    // Sends one command (without its line feed) and returns its whole answer; nothing when no
    // answer came in time, or when the link has no answers of its own (answersDirectly()).
    virtual std::optional<QByteArray> ask(const QByteArray& command) {
        (void)command;
        return std::nullopt;
    }
};
