/*
 * Keeps the console text together with textStart, the count of characters already cleared or
 * replaced, so a mark stays valid when the text goes. Whatever discards the text adds its length
 * to textStart and raises generation under the same lock; changesSince compares that generation to
 * choose between the whole text and the tail.
 */
#include "server/ConsoleBuffer.h"

ConsoleBuffer::ConsoleBuffer(QObject* parent) : QObject(parent) {}

QString ConsoleBuffer::decodeOutput(QByteArrayView chunk) {
    QString decoded(chunk.size(), Qt::Uninitialized);
    QChar* out = decoded.data();
    for (const char byte : chunk) {
        const auto value = static_cast<unsigned char>(byte);
        // A NUL would cut the text short in places that treat it as an end; show it like any
        // byte outside 7-bit ASCII.
        *out++ = (value == 0 || value > 127) ? QChar(u'?') : QChar(value);
    }
    return decoded;
}

void ConsoleBuffer::gotData(const QByteArray& chunk) {
    if (chunk.isEmpty())
        return;
    const QString decoded = decodeOutput(chunk);
    std::unique_lock lock(mutex);
    // The test comes before the append: at exactly 16384 characters the chunk is still added,
    // however long; from 16385 on it replaces the text.
    if (text.size() > limit) {
        textStart += quint64(text.size());
        text = decoded;
        ++generation;
    } else {
        text += decoded;
    }
    notify(lock);
}

void ConsoleBuffer::append(const QString& added) {
    if (added.isEmpty())
        return;
    std::unique_lock lock(mutex);
    text += added;
    notify(lock);
}

void ConsoleBuffer::replace(const QString& replacement) {
    std::unique_lock lock(mutex);
    textStart += quint64(text.size());
    text = replacement;
    ++generation;
    notify(lock);
}

QString ConsoleBuffer::snapshot() const {
    std::lock_guard lock(mutex);
    return text;
}

quint64 ConsoleBuffer::mark() const {
    std::lock_guard lock(mutex);
    return textStart + quint64(text.size());
}

QString ConsoleBuffer::textSince(quint64 position) const {
    std::lock_guard lock(mutex);
    // Text cleared since the mark was taken: all that is left came later.
    if (position <= textStart)
        return text;
    // With textStart 100, a mark of 130 skips the first 30 characters held.
    return text.mid(qsizetype(position - textStart));
}

qsizetype ConsoleBuffer::length() const {
    std::lock_guard lock(mutex);
    return text.size();
}

ConsoleBuffer::Update ConsoleBuffer::changesSince(quint64 knownGeneration, qsizetype knownLength) {
    std::lock_guard lock(mutex);
    // Reset under the lock that also covers the copy, so a change after this copy emits a new
    // signal and none is missed.
    notified = false;
    Update update;
    update.generation = generation;
    update.length = text.size();
    if (knownGeneration != generation || knownLength > text.size()) {
        update.replaced = true;
        update.text = text;
    } else {
        update.text = text.mid(knownLength);
    }
    return update;
}

void ConsoleBuffer::notify(std::unique_lock<std::mutex>& lock) {
    if (notified)
        return;
    notified = true;
    // Unlocked before the signal, since a directly connected slot may call changesSince, which
    // takes the same mutex.
    lock.unlock();
    emit changed();
}
