#pragma once

#include <QTimer>

#include "server/ServerLink.h"

class ConsoleBuffer;
class QSocketNotifier;

// The output of a server that runs as our child: reads its output pipe on the main thread and hands every
// chunk to the console. Each activation reads until the pipe is empty, bounded so a flooding server cannot
// hold the event loop; the rest waits for the next activation. At the end of the output (the child has gone)
// the notifier is disabled so nothing spins, and finished() is emitted once.
//
// Once the pipe is empty the notifier rests for restAfterEmpty before it listens again. A server
// writes its console a line at a time: listening at once would wake us for nearly every line,
// and each wake-up costs the server a switch as well. Resting lets the lines gather in the pipe
// (made large enough for that), and one read takes them all. A line waits at most that long; the
// console is shown far less often.
class OutputReader final : public ServerOutput {
    Q_OBJECT
public:
    static constexpr qsizetype chunkSize = 65536;
    static constexpr qsizetype maxBytesPerActivation = 1024 * 1024;
    static constexpr int restAfterEmpty = 1; // milliseconds
    // What the pipe holds while the notifier rests; the system may grant less.
    static constexpr int pipeCapacity = 1024 * 1024;

    // fd must be non-blocking; it stays owned by the ChildProcess.
    OutputReader(int fd, ConsoleBuffer& console, QObject* parent = nullptr);
    ~OutputReader() override;

    // Stops delivery: the notifier goes away; nothing more reaches the console.
    void stop() override;
    bool isActive() const;
    // Reads what is available now, as an activation would (used by stop paths and tests).
    void readAvailable() override;
    // Bytes delivered to the console so far.
    qint64 totalBytes() const { return delivered; }

private:
    void activated();

    int fd;
    ConsoleBuffer& console;
    QSocketNotifier* notifier = nullptr;
    QTimer rest;
    bool ended = false;
    qint64 delivered = 0;
};
