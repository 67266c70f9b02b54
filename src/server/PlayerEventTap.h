#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <functional>
#include <mutex>
#include <optional>

#include "admin/PlayerEvent.h"
#include "admin/PlayerEventParser.h"
#include "admin/PlayerRecord.h"

// Where the server's output passes by for the players' events: it puts the lines cut across
// chunks together, gives the lines that may be events to the parser and keeps the events for the
// run's thread, which takes them on its tick. Fed on the thread that reads the output; the poll's
// players and the taking come from the run's thread.
//
// A line costs a search for its line feed and a look at its first two bytes; only the lines of
// the engine's player context are decoded and read.
class PlayerEventTap {
public:
    // Longest partial line kept while waiting for its line feed; a longer one is let go.
    static constexpr qsizetype longestLine = 64 * 1024;
    // The most events kept for the run's thread; beyond it the oldest go (said by dropped()).
    static constexpr qsizetype keptEvents = 100000;

    // A chunk as read, at the given time. Returns the events of the lines it completed, in order;
    // they are also kept for take().
    QList<PlayerEvent> feed(const QByteArray& chunk, const QDateTime& time);
    // The same, read now: the clock is read only when the chunk holds a player's line.
    QList<PlayerEvent> feed(const QByteArray& chunk);
    // Ends the partial line of a previous process, whose output has ended; its slots are gone too.
    void reset();

    // The events since the last take, in order.
    QList<PlayerEvent> take();
    // How many events were let go since the last call because nobody took them.
    qsizetype takeDropped();

    // The players of a complete poll, read at the given time.
    void learnPoll(const QList<PlayerRecord>& records, const QDateTime& time);
    std::optional<PlayerEventParser::Client> client(int number) const;

private:
    // time is given, or read at the first line that needs it.
    QList<PlayerEvent> feedAt(const QByteArray& chunk, std::optional<QDateTime> time);
    void passLine(QByteArrayView line, std::optional<QDateTime>& time, QList<PlayerEvent>& events);

    mutable std::mutex mutex;
    PlayerEventParser parser;
    QByteArray partial;
    bool skippingLongLine = false;
    // Each chunk's events as one list, shared with the caller's: the output's thread copies none.
    QList<QList<PlayerEvent>> kept;
    qsizetype keptCount = 0;
    qsizetype dropped = 0;
};
