#include "server/PlayerEventTap.h"

#include "server/ConsoleBuffer.h"
#include "server/StatusCapture.h"

void PlayerEventTap::passLine(QByteArrayView line, const QDateTime& time, QList<PlayerEvent>& events) {
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.startsWith("{#")) {
        // Decoded as the console decodes it, so names read as the status answer shows them.
        const QString text = ConsoleBuffer::decodeOutput(line.toByteArray());
        if (std::optional<PlayerEvent> event = parser.parse(text, time))
            events.append(std::move(*event));
        return;
    }
    if (line.startsWith("--") && StatusAnswerTap::isEngineUpLine(line)) {
        PlayerEvent loaded;
        loaded.kind = PlayerEvent::Kind::MapLoaded;
        loaded.time = time;
        events.append(loaded);
    }
}

QList<PlayerEvent> PlayerEventTap::feed(const QByteArray& chunk, const QDateTime& time) {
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
    kept += events;
    if (kept.size() > keptEvents) {
        const qsizetype excess = kept.size() - keptEvents;
        kept.remove(0, excess);
        dropped += excess;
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
    std::lock_guard lock(mutex);
    return std::exchange(kept, {});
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
