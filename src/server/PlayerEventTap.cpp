#include "server/PlayerEventTap.h"

#include "server/ConsoleBuffer.h"
#include "server/StatusCapture.h"

#include <cstring>

namespace {

bool startsWith(QByteArrayView line, char first, char second) {
    return line.size() >= 2 && line[0] == first && line[1] == second;
}

// Whether every byte is 7-bit ASCII and none is NUL, read eight bytes at a time: a byte of 0
// borrows into its high bit when one is taken from it, a byte beyond 127 has it set already.
bool isPlainAscii(QByteArrayView line) {
    constexpr quint64 ones = 0x0101010101010101ULL;
    constexpr quint64 highBits = 0x8080808080808080ULL;
    const char* at = line.data();
    const char* const end = at + line.size();
    for (; end - at >= 8; at += 8) {
        quint64 word = 0;
        std::memcpy(&word, at, sizeof word);
        if (((word - ones) | word) & highBits)
            return false;
    }
    for (; at < end; ++at) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte == 0 || byte > 0x7f)
            return false;
    }
    return true;
}

} // namespace

void PlayerEventTap::passLine(QByteArrayView line, std::optional<QDateTime>& time,
                              QList<PlayerEvent>& events) {
    if (line.endsWith('\r'))
        line.chop(1);
    const bool playerLine = startsWith(line, '{', '#');
    const bool engineLine =
        !playerLine && startsWith(line, '-', '-') && StatusAnswerTap::isEngineUpLine(line);
    if (!playerLine && !engineLine)
        return;
    if (!time)
        time = QDateTime::currentDateTimeUtc();
    if (playerLine) {
        // Read as the console shows it, so names read as the status answer shows them: a byte
        // beyond 7-bit ASCII (or a NUL) is a "?". Most lines hold none, and are read as they are.
        const bool plain = isPlainAscii(line);
        const QByteArray shown = plain ? QByteArray() : ConsoleBuffer::decodeOutput(line).toLatin1();
        // Room for a chunk's usual lines at once, rather than growing line by line.
        if (events.capacity() == 0)
            events.reserve(16);
        (void)parser.parseInto(plain ? line : QByteArrayView(shown), *time, events);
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
    while (!rest.isEmpty()) {
        const auto* lineFeed = static_cast<const char*>(std::memchr(rest.data(), '\n', size_t(rest.size())));
        if (lineFeed == nullptr)
            break;
        const qsizetype end = lineFeed - rest.data();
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
    // A batch the caller of feed() no longer holds gives up its events rather than copying them.
    for (QList<PlayerEvent>& batch : batches)
        events.append(std::move(batch));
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
