#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "admin/StatusParseResult.h"

// One "status" exchange: the server's answer as it passes in the output stream, taken line by
// line from the moment the command is sent. Output in between (a flood of chat, other commands'
// answers) is looked at and let go: only a block that begins with a "map: " line is kept, from
// that line to the empty line that ends it, so neither the output rate nor the console's own
// bound can make the answer be missed, and memory stays bounded by the answer itself.
class StatusCapture {
public:
    // An answer larger than this is not an answer a server gives; it is let go unparsed.
    static constexpr qsizetype largestAnswer = 4 * 1024 * 1024;

    // One complete line of output, without its line feed.
    void takeLine(QStringView line);

    // Whether the first complete answer, or "Server is not running.", has been seen.
    bool answered() const;
    // The reading of that answer; an unanswered exchange gives an empty result.
    StatusParseResult result() const;

private:
    mutable std::mutex mutex;
    QString block; // from the "map: " line on, while collecting
    bool collecting = false;
    bool notRunning = false;
    bool done = false;
    StatusParseResult parsed;
};

// Where the server's output passes by on its way to the console: it hands each line to every
// open StatusCapture, and notes the engine's "up" lines (its initialisation, a map's load) so
// that the supervision can poll at once. Fed on the thread that reads the output; captures are
// opened and read on others.
class StatusAnswerTap {
public:
    // Longest partial line kept while waiting for its line feed; a longer one is let go.
    static constexpr qsizetype longestLine = StatusCapture::largestAnswer;

    std::shared_ptr<StatusCapture> open();
    void close(const std::shared_ptr<StatusCapture>& capture);

    // A chunk of output as read. Lines are only decoded while a capture is open, so output
    // passing between polls costs no more than a search for its line feeds.
    void feed(const QByteArray& chunk);
    // Ends the partial line of a previous process, whose output has ended.
    void reset();

    // True once after the engine said it is up or has loaded a map.
    bool takeEngineUp() { return engineUp.exchange(false); }

    // The engine's lines that say it has come up, and that a map has been loaded.
    static bool isEngineUpLine(QByteArrayView line);

private:
    void passLine(QByteArrayView line);

    std::mutex mutex;
    std::vector<std::shared_ptr<StatusCapture>> captures;
    QByteArray partial;
    bool skippingLongLine = false;
    std::atomic<bool> engineUp{false};
};
