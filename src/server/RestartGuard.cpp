/*
 * Judges each end of the server from the times of earlier unexpected ones. Stops asked for and
 * clean exits return before the record is touched, so they never count towards the limit.
 */
#include "server/RestartGuard.h"

EndVerdict RestartGuard::judgeEnd(const ChildExit& exit, bool stopAsked, bool restartCrashedServer,
                                  Clock::TimePoint at) {
    if (stopAsked)
        return EndVerdict::Stopped;
    if (exit.isCleanExit())
        return EndVerdict::QuitByItself;

    // An end exactly one window after an earlier one still counts with it.
    while (!unexpectedEnds.empty() && at - unexpectedEnds.front() > window)
        unexpectedEnds.pop_front();
    // Recorded before the preference is looked at, so a crash with restarting off counts too.
    unexpectedEnds.push_back(at);

    if (!restartCrashedServer)
        return EndVerdict::Crashed;
    // Ends at minutes 0, 2, 4 and 10 make four, over the limit of 3; with the last at 11, the
    // first drops out and three remain: Restart.
    if (static_cast<int>(unexpectedEnds.size()) > maxRestarts)
        return EndVerdict::CrashedTooOften;
    return EndVerdict::Restart;
}

QString RestartGuard::restartingLine() {
    return QStringLiteral("The server will be started again in %1 seconds.").arg(restartDelay.count());
}

QString RestartGuard::gaveUpLine() {
    return QStringLiteral(
               "The server ended unexpectedly %1 times within %2 minutes: it is not started again.")
        .arg(maxUnexpectedEnds)
        .arg(window.count());
}

QString RestartGuard::separatorLine(const QTime& restartedAt) {
    return QStringLiteral("---------- The server was started again at %1 ----------")
        .arg(restartedAt.toString(QStringLiteral("HH:mm:ss")));
}
