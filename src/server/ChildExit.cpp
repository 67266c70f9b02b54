/*
 * Decodes a wait status into a ChildExit and puts such an end into words.
 */
#include "server/ChildExit.h"

#include <cstring>
#include <sys/wait.h>

ChildExit ChildExit::fromWaitStatus(int status) {
    // WTERMSIG has a meaning only when WIFSIGNALED holds, so that is tested first. On Linux a raw
    // status of 9 gives signal 9, and 0x0300 gives exit status 3.
    if (WIFSIGNALED(status))
        return {Kind::Signalled, WTERMSIG(status)};
    return {Kind::Exited, WEXITSTATUS(status)};
}

QString signalName(int signal) {
    // sigabbrev_np is thread-safe and answers null for numbers without a name (the real-time ones).
    const char* abbreviation = ::sigabbrev_np(signal);
    if (abbreviation == nullptr)
        return QString::number(signal);
    // The abbreviation comes without its prefix, "SEGV" for instance.
    return QStringLiteral("SIG") + QString::fromLatin1(abbreviation);
}

QString unexpectedEndLine(const ChildExit& exit) {
    const QString how = exit.kind == ChildExit::Kind::Signalled
                            ? QStringLiteral("killed by signal %1").arg(signalName(exit.code))
                            : QStringLiteral("exit status %1").arg(exit.code);
    return QStringLiteral("The server ended unexpectedly (%1)").arg(how);
}
