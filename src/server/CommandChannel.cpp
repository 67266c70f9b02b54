/*
 * Turns commands into byte lines, keeps them in one queue and hands them to the server link one at
 * a time. The caller's thread queues a line and tries to write it if it stands alone; the writer
 * thread retries while the server still has unread input. Both write through writeFirstWhenRead
 * with the mutex held, so they can't send at the same moment. The pause and the refusal report
 * come outside that lock.
 */
#include "server/CommandChannel.h"

#include "server/Clock.h"
#include "server/ServerLink.h"

#include <algorithm>

namespace {

// How often the writer looks again at a pipe the server has not read yet: soon at first, since
// a running server reads its input every frame, then less often for a server that is stopped.
constexpr auto firstRecheck = std::chrono::milliseconds(1);
constexpr auto longestRecheck = std::chrono::milliseconds(20);

} // namespace

CommandChannel::CommandChannel(Clock& clock) : clock(clock) {
    writer = std::jthread([this](std::stop_token stop) { writeLoop(std::move(stop)); });
}

// The stop request itself ends either wait in writeLoop, so no notify is needed; the join keeps
// the members alive until the loop has returned.
CommandChannel::~CommandChannel() {
    writer.request_stop();
    if (writer.joinable())
        writer.join();
}

// Link and queue change under one lock, so the writer can't send a line queued for the old link to
// the new one.
void CommandChannel::setLink(std::shared_ptr<ServerLink> newLink) {
    std::lock_guard lock(mutex);
    link = std::move(newLink);
    waiting.clear();
}

void CommandChannel::setRefusalReport(std::function<void(const QString&)> report) {
    std::lock_guard lock(mutex);
    reportRefusal = std::move(report);
}

QByteArray CommandChannel::encodeLine(const QString& command) {
    QByteArray line;
    line.reserve(command.size() + 1);
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        // A character beyond the basic plane is two halves but one character: one "?".
        if (c.isHighSurrogate() && i + 1 < command.size() && command.at(i + 1).isLowSurrogate())
            ++i;
        line.append(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
    }
    line.append('\n');
    return line;
}

QString CommandChannel::refusalLine(qsizetype bytes) {
    return QStringLiteral("A console line of %1 bytes was not sent: the server reads at most %2 bytes of a "
                          "line and would run the rest as a command of its own.")
        .arg(bytes)
        .arg(longestLine);
}

void CommandChannel::talkToServer(const QString& command) {
    send(command, false);
}

void CommandChannel::talkToServerFirst(const QString& command) {
    send(command, true);
}

void CommandChannel::send(const QString& command, bool first) {
    // Empty parts count: an empty command, or a line feed at the end, gives a line that is a bare
    // line feed.
    const QStringList lines = command.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray line = encodeLine(lines.at(i));
        // 254 characters and the line feed make 255 bytes and pass; one character more is refused.
        // A refused line takes no pause, and the later lines of the command still go.
        if (line.size() > longestLine) {
            std::function<void(const QString&)> report;
            {
                std::lock_guard lock(mutex);
                report = reportRefusal;
            }
            if (report)
                report(refusalLine(line.size()));
            continue;
        }
        {
            std::lock_guard lock(mutex);
            const auto place =
                first ? waiting.begin() + std::min<qsizetype>(i, qsizetype(waiting.size())) : waiting.end();
            // Counted before the insert, which invalidates the iterator: with 3 lines waiting, a
            // line put first has 3 behind it.
            const int linesBehind = int(waiting.end() - place);
            waiting.insert(place, line);
            if (observer)
                observer->lineTaken(line.left(line.size() - 1), linesBehind);
            // Nothing before it: it goes now, from this thread, when the server has read the last.
            if (waiting.size() == 1)
                writeFirstWhenRead();
        }
        wake.notify_all();
        clock.sleepFor(pause);
    }
}

bool CommandChannel::writeFirstWhenRead() {
    if (waiting.empty())
        return true;
    // A server that has just gone drops the line; nothing else happens.
    const std::optional<bool> took = link ? link->tookEverySentLine() : std::nullopt;
    if (took && !*took)
        return false;
    if (took)
        link->send(waiting.front());
    waiting.pop_front();
    return true;
}

void CommandChannel::writeLoop(std::stop_token stop) {
    auto recheck = firstRecheck;
    std::unique_lock lock(mutex);
    while (!stop.stop_requested()) {
        if (waiting.empty()) {
            wake.wait(lock, stop, [this] { return !waiting.empty(); });
            recheck = firstRecheck;
            continue;
        }
        if (writeFirstWhenRead()) {
            recheck = firstRecheck;
            continue;
        }
        // The predicate is always false, so the notify for a new line doesn't cut this wait short;
        // only the time or a stop ends it. The lock is free meanwhile, so the queue may have been
        // emptied and the loop tests it again.
        wake.wait_for(lock, stop, recheck, [] { return false; });
        // Successive waits are 1, 2, 4, 8, 16 and then 20 ms.
        recheck = std::min<std::chrono::milliseconds>(recheck * 2, longestRecheck);
    }
}

int CommandChannel::dropQueued() {
    std::lock_guard lock(mutex);
    const int dropped = int(waiting.size());
    waiting.clear();
    if (observer && dropped > 0)
        observer->linesDropped(dropped);
    return dropped;
}

int CommandChannel::queuedLines() const {
    std::lock_guard lock(mutex);
    return int(waiting.size());
}

void CommandChannel::setObserver(std::shared_ptr<Observer> newObserver) {
    std::lock_guard lock(mutex);
    observer = std::move(newObserver);
}
