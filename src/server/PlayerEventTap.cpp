#include "server/PlayerEventTap.h"

#include "server/ConsoleBuffer.h"
#include "server/StatusCapture.h"

#include <algorithm>

void PlayerEventTap::passLine(QByteArrayView line, std::optional<QDateTime>& time,
                              QList<PlayerEvent>& events) {
    if (line.endsWith('\r'))
        line.chop(1);
    const bool playerLine = line.startsWith("{#");
    const bool engineLine = !playerLine && line.startsWith("--") && StatusAnswerTap::isEngineUpLine(line);
    if (!playerLine && !engineLine)
        return;
    if (!time)
        time = QDateTime::currentDateTimeUtc();
    if (playerLine) {
        // Read as the console shows it, so names read as the status answer shows them: a byte
        // beyond 7-bit ASCII (or a NUL) is a "?". Most lines hold none, and are read as they are.
        const bool plain = std::all_of(line.begin(), line.end(), [](char c) { return c > 0; });
        const QByteArray shown = plain ? QByteArray() : ConsoleBuffer::decodeOutput(line).toLatin1();
        if (std::optional<PlayerEvent> event = parser.parse(plain ? line : QByteArrayView(shown), *time)) {
            // Room for a chunk's usual lines at once, rather than growing line by line.
            if (events.isEmpty())
                events.reserve(16);
            events.append(std::move(*event));
        }
        return;
    }
    PlayerEvent loaded;
    loaded.kind = PlayerEvent::Kind::MapLoaded;
    loaded.time = *time;
    events.append(loaded);
}

QList<PlayerEvent> PlayerEventTap::feed(const QByteArray& chunk, const QDateTime& time) {
    return feedAt(chunk, time);
}

QList<PlayerEvent> PlayerEventTap::feed(const QByteArray& chunk) {
    return feedAt(chunk, std::nullopt);
}

QList<PlayerEvent> PlayerEventTap::feedAt(const QByteArray& chunk, std::optional<QDateTime> time) {
    QList<PlayerEvent> events;
    std::lock_guard lock(mutex);
    QByteArrayView rest(chunk);
    for (;;) {
        const qsizetype end = rest.indexOf('\n');
        if (end < 0)
            break;
        const QByteArrayView line = rest.first(end);
        if (skippingLongLine) {
            skippingLongLine = false;
        } else if (partial.isEmpty()) {
            passLine(line, time, events);
        } else {
            partial += line;
            passLine(partial, time, events);
            partial.clear();
        }
        rest = rest.sliced(end + 1);
    }
    if (!skippingLongLine && !rest.isEmpty()) {
        if (partial.size() + rest.size() > longestLine) {
            partial.clear();
            skippingLongLine = true;
        } else {
            partial += rest;
        }
    }
    if (events.isEmpty())
        return events;
    kept.append(events);
    keptCount += events.size();
    while (keptCount > keptEvents && kept.size() > 1) {
        keptCount -= kept.first().size();
        dropped += kept.first().size();
        kept.removeFirst();
    }
    return events;
}

void PlayerEventTap::reset() {
    std::lock_guard lock(mutex);
    partial.clear();
    skippingLongLine = false;
    parser.forgetAll();
}

QList<PlayerEvent> PlayerEventTap::take() {
    QList<QList<PlayerEvent>> batches;
    qsizetype count = 0;
    {
        std::lock_guard lock(mutex);
        batches = std::exchange(kept, {});
        count = std::exchange(keptCount, 0);
    }
    if (batches.size() == 1)
        return batches.first();
    QList<PlayerEvent> events;
    events.reserve(count);
    for (const QList<PlayerEvent>& batch : batches)
        events += batch;
    return events;
}

qsizetype PlayerEventTap::takeDropped() {
    std::lock_guard lock(mutex);
    return std::exchange(dropped, 0);
}

void PlayerEventTap::learnPoll(const QList<PlayerRecord>& records, const QDateTime& time) {
    std::lock_guard lock(mutex);
    parser.learnPoll(records, time);
}

std::optional<PlayerEventParser::Client> PlayerEventTap::client(int number) const {
    std::lock_guard lock(mutex);
    return parser.client(number);
}
