#pragma once

#include <QString>

#include <functional>
#include <memory>

class QThread;
class SharedBanListenerWorker;

// Listens for the changes of the shared bans a PostgreSQL database announces (LISTEN on
// HistoryStore::sharedBansChannel), on a thread of its own whose event loop the notifications
// arrive in, with a connection of its own; notified is called on that thread for each one. The
// writer's reads stay the fallback: while the listener is not connected, nothing is lost but time.
//
// The owner says when to connect (listen) and when the database has gone away (drop), as its own
// connection finds out; neither call waits.
class SharedBanListener {
public:
    SharedBanListener(const QString& location, std::function<void()> notified);
    ~SharedBanListener();

    SharedBanListener(const SharedBanListener&) = delete;
    SharedBanListener& operator=(const SharedBanListener&) = delete;

    // Connects and listens unless it already does; from any thread.
    void listen();
    // Closes the connection, which the database's loss has left useless; from any thread.
    void drop();
    // Whether it listens now.
    bool isListening() const;

private:
    std::unique_ptr<QThread> thread;
    SharedBanListenerWorker* worker = nullptr;
};
