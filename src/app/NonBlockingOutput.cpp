#include "app/NonBlockingOutput.h"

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
        queueLine(std::exchange(unfinishedLine, QByteArray()));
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
    unfinishedLine += bytes.toByteArray();
    qsizetype start = 0;
    for (qsizetype end; (end = unfinishedLine.indexOf('\n', start)) >= 0; start = end + 1)
        queueLine(unfinishedLine.sliced(start, end + 1 - start));
    unfinishedLine.remove(0, start);
    if (unfinishedLine.size() >= longestUnfinishedLine)
        queueLine(std::exchange(unfinishedLine, QByteArray()));
}

bool NonBlockingOutput::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared->mutex);
    return shared->done.wait_for(lock, timeout, [this] { return shared->queued == 0 || shared->broken; });
}

QByteArray NonBlockingOutput::droppedNote(qint64 lines) {
    return QByteArray("morvane: ") + QByteArray::number(lines) + (lines == 1 ? " line was" : " lines were") +
           " dropped here: the output was not read fast enough.\n";
}

void NonBlockingOutput::queueLine(QByteArray line) {
    std::lock_guard lock(shared->mutex);
    if (shared->broken)
        return;
    // Once lines have been dropped, the queue must have gone down to half before any is taken
    // again: the reader then reads the note when it reads again, rather than a line here and
    // there among the gaps.
    const qsizetype room = shared->dropped > 0 ? limit / 2 : limit;
    if (shared->queued + line.size() > room) {
        ++shared->dropped;
        return;
    }
    shared->queueDroppedNote();
    shared->queued += line.size();
    shared->lines.push_back(std::move(line));
    shared->wake.notify_one();
}
