#include "front/NonBlockingOutput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// A line without its line feed is queued once it is this long, so that no text is held back
// without bound.
constexpr qsizetype longestUnfinishedLine = 64 * 1024;

// Whole lines of at most this many bytes go out in one write, which a pipe keeps in one piece:
// standard output and standard error on the same pipe never cut into each other's lines.
constexpr qsizetype writeSize = PIPE_BUF;

// Writes all of the bytes, waiting as long as the reader takes. Returns false when the reader is
// gone or the descriptor cannot be written.
bool writeWhole(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        // Another program may have made the shared description non-blocking.
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, -1);
            continue;
        }
        if (written <= 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
}

} // namespace

struct NonBlockingOutput::Shared {
    explicit Shared(int fd) : fd(fd) {}

    // The writer thread: takes whole lines from the queue and writes them.
    void work() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !lines.empty() || closing; });
            if (lines.empty())
                return;
            QByteArray bytes = std::move(lines.front());
            lines.pop_front();
            while (!lines.empty() && bytes.size() + lines.front().size() <= writeSize) {
                bytes += lines.front();
                lines.pop_front();
            }
            writing = true;
            lock.unlock();
            // A reader that has gone away only loses what it would have read.
            const bool written = !broken && writeWhole(fd, bytes);
            lock.lock();
            writing = false;
            broken = broken || !written;
            queued -= bytes.size();
            done.notify_all();
        }
    }

    // With the mutex held. The note may go a little beyond the limit: it is what tells the reader
    // of the gap.
    void queueDroppedNote() {
        if (dropped == 0)
            return;
        QByteArray note = droppedNote(std::exchange(dropped, 0));
        queued += note.size();
        lines.push_back(std::move(note));
        wake.notify_one();
    }

    // With the mutex held: queues the line, or drops it when there is no room.
    void queueLine(QByteArrayView line, qsizetype limit) {
        // Once lines have been dropped, the queue must have gone down to half before any is
        // taken again: the reader then reads the note when it reads again, rather than a line
        // here and there among the gaps.
        const qsizetype room = dropped > 0 ? limit / 2 : limit;
        if (queued + line.size() > room) {
            ++dropped;
            return;
        }
        queueDroppedNote();
        // Short lines share a piece of the queue, as they will share a write.
        if (lines.empty() || lines.back().size() + line.size() > writeSize)
            lines.push_back(line.toByteArray());
        else
            lines.back().append(line);
        queued += line.size();
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::deque<QByteArray> lines;
    qsizetype queued = 0; // bytes in lines and in the write under way
    qint64 dropped = 0;   // lines dropped since the last one queued
    bool writing = false;
    bool broken = false;
    bool closing = false;
    std::thread thread;
};

NonBlockingOutput::NonBlockingOutput(int fd, qsizetype limit)
    : shared(std::make_shared<Shared>(fd)), limit(limit) {
    // The thread holds the shared part too: it may outlive this object, stuck in a write.
    shared->thread = std::thread([state = shared] { state->work(); });
}

NonBlockingOutput::~NonBlockingOutput() {
    if (!unfinishedLine.isEmpty())
        queueLines(std::exchange(unfinishedLine, QByteArray()));
    {
        // Lines lost at the very end are told of too.
        std::lock_guard lock(shared->mutex);
        if (!shared->broken)
            shared->queueDroppedNote();
    }
    flush(finalWait);
    std::unique_lock lock(shared->mutex);
    shared->closing = true;
    shared->wake.notify_all();
    const bool idle = shared->lines.empty() && !shared->writing;
    lock.unlock();
    // A writer stuck on a reader that never reads must not keep the program from ending.
    if (idle)
        shared->thread.join();
    else
        shared->thread.detach();
}

void NonBlockingOutput::write(QByteArrayView bytes) {
    qsizetype lastBreak = bytes.size() - 1;
    while (lastBreak >= 0 && bytes[lastBreak] != '\n')
        --lastBreak;
    if (lastBreak >= 0) {
        if (unfinishedLine.isEmpty()) {
            queueLines(bytes.first(lastBreak + 1));
        } else {
            unfinishedLine += bytes.first(lastBreak + 1);
            queueLines(std::exchange(unfinishedLine, QByteArray()));
        }
    }
    unfinishedLine += bytes.sliced(lastBreak + 1);
    if (unfinishedLine.size() >= longestUnfinishedLine)
        queueLines(std::exchange(unfinishedLine, QByteArray()));
}

bool NonBlockingOutput::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared->mutex);
    return shared->done.wait_for(lock, timeout, [this] { return shared->queued == 0 || shared->broken; });
}

QByteArray NonBlockingOutput::droppedNote(qint64 lines) {
    return QByteArray("morvane: ") + QByteArray::number(lines) + (lines == 1 ? " line was" : " lines were") +
           " dropped here: the output was not read fast enough.\n";
}

void NonBlockingOutput::queueLines(QByteArrayView text) {
    std::lock_guard lock(shared->mutex);
    if (shared->broken)
        return;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype next = start;
        while (next < text.size() && text[next] != '\n')
            ++next;
        next = std::min(next + 1, text.size());
        shared->queueLine(text.sliced(start, next - start), limit);
        start = next;
    }
    shared->wake.notify_one();
}
