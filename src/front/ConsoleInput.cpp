/*
 * Bytes gather in pending until a line feed completes a line, and only then are they decoded, so a
 * character split between two reads stays whole. At the end of the input, finish() delivers an
 * unfinished last line before ended().
 */
#include "front/ConsoleInput.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

ConsoleInput::ConsoleInput(int fd, QObject* parent) : QObject(parent), fd(fd) {
    // A program started with its input closed has nothing to read.
    if (::fcntl(fd, F_GETFD) == -1)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &ConsoleInput::readSome);
}

void ConsoleInput::readSome() {
    char buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    // Zero is the end of the input, a negative count an error that trying again would not cure.
    if (count <= 0) {
        finish();
        return;
    }
    pending.append(buffer, count);
    takeLines();
}

void ConsoleInput::takeLines() {
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.endsWith('\r'))
            line.chop(1);
        emit lineReceived(QString::fromLocal8Bit(line));
    }
    // What is left here holds no line feed; handing it over bounds the memory that endless input
    // can take.
    if (pending.size() >= longestLine)
        emit lineReceived(QString::fromLocal8Bit(std::exchange(pending, QByteArray())));
}

void ConsoleInput::finish() {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    // Deleted later because this runs inside the notifier's own signal.
    notifier->deleteLater();
    notifier = nullptr;
    if (!pending.isEmpty())
        emit lineReceived(QString::fromLocal8Bit(std::exchange(pending, QByteArray())));
    emit ended();
}
