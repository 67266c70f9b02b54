/*
 * Moves a child's output from its pipe to the console and to the received() signal, driven by a
 * notifier on the event loop. Notifier and timer take turns: an empty pipe switches the first off
 * and starts the second, which switches it on again. The end of the output sets ended, after which
 * neither brings reading back.
 */
#include "server/OutputReader.h"

#include "server/ConsoleBuffer.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

OutputReader::OutputReader(int fd, ConsoleBuffer& console, QObject* parent)
    : ServerOutput(parent), fd(fd), console(console) {
    if (fd < 0)
        return;
    // Not fatal when refused: the pipe keeps its size and the reads are only smaller.
    ::fcntl(fd, F_SETPIPE_SZ, pipeCapacity);
    notifier = new QSocketNotifier(static_cast<qintptr>(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &OutputReader::activated);
    rest.setSingleShot(true);
    rest.setTimerType(Qt::PreciseTimer);
    rest.setInterval(restAfterEmpty);
    connect(&rest, &QTimer::timeout, this, [this] {
        // A direct readAvailable() during a rest may find the end, and the timer still fires
        // afterwards; without the test of ended it would wake the notifier again.
        if (notifier != nullptr && !ended)
            notifier->setEnabled(true);
    });
}

OutputReader::~OutputReader() = default;

void OutputReader::stop() {
    rest.stop();
    delete notifier;
    notifier = nullptr;
}

bool OutputReader::isActive() const {
    return notifier != nullptr && !ended;
}

void OutputReader::activated() {
    readAvailable();
}

void OutputReader::readAvailable() {
    if (notifier == nullptr || ended)
        return;
    QByteArray buffer(chunkSize, Qt::Uninitialized);
    qsizetype total = 0;
    // The bound is tested before each read, so a call may pass it by almost one chunk.
    while (total < maxBytesPerActivation) {
        const ssize_t count = ::read(fd, buffer.data(), static_cast<size_t>(buffer.size()));
        if (count > 0) {
            total += count;
            delivered += count;
            // This copies the bytes, as the next read overwrites the buffer.
            const QByteArray chunk(buffer.constData(), count);
            console.gotData(chunk);
            emit received(chunk);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            notifier->setEnabled(false);
            rest.start();
            return;
        }
        // End of the output (or a broken pipe): a level-triggered notifier would fire for ever.
        ended = true;
        notifier->setEnabled(false);
        emit finished();
        return;
    }
}
