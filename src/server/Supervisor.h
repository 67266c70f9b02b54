#pragma once

#include "server/Clock.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class ChildProcess;
class CommandChannel;
class ConsoleBuffer;
class SupervisorHost;
struct RunFlags;

// The supervision loop of one server run (launchGameThread): starts the child, ticks once a
// second while it runs (stop requests, the 30-second poll, the timed messages, the eight-hour
// server-list renewal) and, once it has ended, the end of supervision. It runs on a thread of its
// own, started by start(); every object it is given must outlive that thread.
//
// The program keeps this object for the length of the run and can wait a bounded time for its end
// (at exit); the destructor waits for the thread without a bound.
class Supervisor {
public:
    static constexpr auto tick = std::chrono::seconds(1);
    static constexpr auto pollInterval = std::chrono::seconds(30);
    static constexpr auto renewalInterval = std::chrono::seconds(28800);

    static QString closingLine() { return QStringLiteral("\nPlease wait, server is going down...\n"); }
    static QString waitingText() { return QStringLiteral("[Waiting to send first message.]"); }
    // The fixed last line of every message cycle.
    static QString advertisementLine(const QString& webAddress);
    // The message list of a run: servMessText split at every line feed (empty pieces kept),
    // then the advertisement line.
    static QStringList messageList(const QString& servMessText, const QString& webAddress);

    Supervisor(ChildProcess& child, CommandChannel& channel, ConsoleBuffer& console, Clock& clock,
               RunFlags& flags, SupervisorHost& host);
    ~Supervisor();

    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;

    // Starts the thread (once).
    void start();
    // Waits up to timeout (real time) for the thread to end; true when it has ended.
    bool wait(std::chrono::milliseconds timeout);
    bool isFinished() const;

    // The thread body; public so it can also run on a thread of the caller's choosing.
    void launchGameThread();

private:
    struct Deadlines {
        Clock::TimePoint poll;
        Clock::TimePoint messageCycle;
        Clock::TimePoint nextLine;
        Clock::TimePoint renewal;
    };

    void runTick(Deadlines& deadlines, const QStringList& messages, qsizetype& position);
    // messages ends with the advertisement line (messageList).
    void timedMessageStep(Deadlines& deadlines, const QStringList& messages, qsizetype& position);
    void endOfSupervision();
    bool due(Clock::TimePoint deadline) const;

    ChildProcess& child;
    CommandChannel& channel;
    ConsoleBuffer& console;
    Clock& clock;
    RunFlags& flags;
    SupervisorHost& host;

    std::thread thread;
    mutable std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool started = false;
};
