/*
 * Turns each command into one ASCII line and passes it to the attached child, if there is one. The
 * mutex covers the child pointer, the recording and the write itself, so lines from two threads go
 * out whole and are recorded in the order they were written.
 */
#include "server/CommandChannel.h"

#include "server/ChildProcess.h"
#include "server/Clock.h"

CommandChannel::CommandChannel(Clock& clock) : clock(clock) {}

void CommandChannel::setChild(std::shared_ptr<ChildProcess> newChild) {
    std::lock_guard lock(mutex);
    child = std::move(newChild);
}

QByteArray CommandChannel::encodeLine(const QString& command) {
    QByteArray line;
    line.reserve(command.size() + 1);
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        // A character beyond the basic plane is two halves but one character: one "?".
        if (c.isHighSurrogate() && i + 1 < command.size() && command.at(i + 1).isLowSurrogate())
            ++i;
        // "é" is a single UTF-16 unit and becomes one "?", so "say é" goes out as "say ?" and a
        // line feed.
        line.append(c.unicode() < 128 ? static_cast<char>(c.unicode()) : '?');
    }
    line.append('\n');
    return line;
}

void CommandChannel::talkToServer(const QString& command) {
    const QByteArray line = encodeLine(command);
    {
        std::lock_guard lock(mutex);
        if (recording)
            recorded.append(line.left(line.size() - 1));
        // A child that has just ended drops the line; nothing else happens.
        if (child)
            child->writeAll(line);
    }
    // Slept after the mutex is released, so another thread can send its line meanwhile.
    clock.sleepFor(pause);
}

void CommandChannel::setRecording(bool on) {
    std::lock_guard lock(mutex);
    recording = on;
    if (!on)
        recorded.clear();
}

QList<QByteArray> CommandChannel::recordedLines() const {
    std::lock_guard lock(mutex);
    return recorded;
}
