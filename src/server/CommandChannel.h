#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

class ServerLink;
class Clock;

// talkToServer: the one way commands reach the running server. Each command becomes one line of
// 7-bit ASCII ended by a line feed (a command holding line feeds, such as the say lines of a long
// text, becomes that many lines); then the caller pauses a quarter of a second on the clock so the
// server can answer before the caller reads the console.
//
// The engine takes whatever one read of its standard input returns as its input, at most 256
// bytes of which it drops the last; so two lines in its pipe at once can be read together and cut
// anywhere. Hence the contract:
//   - no line longer than longestLine bytes (its line feed included) is ever written: such a line
//     is refused, and the console says so through the refusal report;
//   - a line is written only when the server has taken every byte before it (for a child, its
//     input pipe holds no unread byte: FIONREAD), so each
//     read of the engine returns exactly one whole line;
//   - lines that cannot go yet (the engine is busy, or stopped) wait in the channel's own queue,
//     in order, and a writer thread of the channel writes them one at a time as the engine reads
//     them. talkToServer never waits for the engine: the supervision loop and the actions go on
//     (their pause on the clock is the same whether the line went at once or was queued).
// All members may be called from any thread.
class CommandChannel {
public:
    static constexpr auto pause = std::chrono::milliseconds(250);
    // The longest line written, its line feed included.
    static constexpr qsizetype longestLine = 255;

    explicit CommandChannel(Clock& clock);
    // Ends the writer thread; lines still queued are dropped.
    ~CommandChannel();

    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // The link the lines go to; null detaches (lines are then dropped, the pause still taken).
    // Lines queued for the link before are dropped: they were meant for a server that is gone.
    void setLink(std::shared_ptr<ServerLink> link);
    // Where the line that refuses a line too long goes (the run's console); called on the
    // thread of the caller of talkToServer, without any lock held.
    void setRefusalReport(std::function<void(const QString&)> report);

    // Queues the command's lines after those already waiting, writes the first at once when the
    // server has read everything before it, and pauses on the clock after each line.
    void talkToServer(const QString& command);
    // The same, but ahead of every line still waiting, so that it is the next line the server
    // reads (the "quit" of a stop).
    void talkToServerFirst(const QString& command);
    // Drops the lines still waiting to be written and returns how many there were.
    int dropQueued();
    // The number of lines waiting to be written.
    int queuedLines() const;

    // The bytes that talkToServer writes for one line: the line, a line feed, every character
    // outside 7-bit ASCII as "?".
    static QByteArray encodeLine(const QString& command);
    // The program's console line for a line of that many bytes that was not sent.
    static QString refusalLine(qsizetype bytes);

    // Told of every line the channel takes and of the lines dropQueued drops, so that a watcher
    // can follow the lines in the order the server gets them. The program sets none.
    class Observer {
    public:
        virtual ~Observer() = default;
        // A line taken for the server, without its line feed; linesBehind lines already waiting
        // will be written after it (0 unless it was sent first).
        virtual void lineTaken(const QByteArray& line, int linesBehind) = 0;
        // The count lines still waiting, the last ones in the server's order, will never be written.
        virtual void linesDropped(int count) = 0;
    };
    // Both calls come on the thread of the caller of talkToServer or dropQueued, with the channel's
    // lock held: an observer must not call back into the channel.
    void setObserver(std::shared_ptr<Observer> observer);

private:
    void send(const QString& command, bool first);
    // Writes the first waiting line when the server has read everything before it, or drops it
    // when there is no server to take it. True when the line has gone either way; false while the
    // server has not taken the bytes before. Called with the mutex held.
    bool writeFirstWhenRead();
    void writeLoop(std::stop_token stop);

    Clock& clock;
    mutable std::mutex mutex;
    std::condition_variable_any wake;
    std::shared_ptr<ServerLink> link;
    std::deque<QByteArray> waiting;
    std::function<void(const QString&)> reportRefusal;
    std::shared_ptr<Observer> observer;
    // Last, so it ends before the members it uses go.
    std::jthread writer;
};
