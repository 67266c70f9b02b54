#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <chrono>
#include <memory>

// Standard output or standard error of a run without a desktop, written so that a reader who does
// not keep up (an unread pipe, a terminal stopped with Ctrl+S, a frozen remote session) never holds
// up the program: the writing is done by a thread of its own, fed through a queue of at most
// `limit` bytes. Only whole lines are queued; while the queue is full, lines are dropped, and the
// first line that fits again comes after a note saying how many were lost. The file description
// itself is left blocking, as the other programs that share it (a shell on the same terminal)
// expect.
class NonBlockingOutput {
public:
    static constexpr qsizetype defaultLimit = 1024 * 1024;
    // How long the end of the program waits for what is still queued.
    static constexpr std::chrono::milliseconds finalWait{2000};

    explicit NonBlockingOutput(int fd, qsizetype limit = defaultLimit);
    // Queues the unfinished last line, waits at most finalWait for the queue to be written, and
    // leaves a writer that is still stuck to the end of the process.
    ~NonBlockingOutput();

    NonBlockingOutput(const NonBlockingOutput&) = delete;
    NonBlockingOutput& operator=(const NonBlockingOutput&) = delete;

    // Returns at once. A line is queued when its line feed arrives.
    void write(QByteArrayView bytes);
    // Waits at most timeout until everything queued has been written; returns whether it was.
    bool flush(std::chrono::milliseconds timeout);

    static QByteArray droppedNote(qint64 lines);

private:
    struct Shared;
    // The text holds whole lines, but for the end of the last one when it is an unfinished line
    // that is queued as it is.
    void queueLines(QByteArrayView text);

    std::shared_ptr<Shared> shared;
    QByteArray unfinishedLine;
    qsizetype limit;
};
