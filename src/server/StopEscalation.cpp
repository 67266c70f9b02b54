/*
 * Works out which step of a stop is due from the clock readings it is given, and words the console
 * line for the steps that send a signal. A call to next records its answer as done, so the caller
 * has to carry out every step it gets.
 */
#include "server/StopEscalation.h"

StopEscalation::StopEscalation(Clock::TimePoint asked) : asked(asked) {}

StopEscalation::Step StopEscalation::next(Clock::TimePoint now) {
    if (killed)
        return Step::Wait;
    if (terminated) {
        // Counted from the signal, not from the stop, so a late tick never skips the 5 seconds.
        if (now - *terminated < killAfter)
            return Step::Wait;
        killed = true;
        return Step::Kill;
    }
    // Tested before the quit interval, so with ticks at 0 to 9 seconds answering Quit, the one at
    // 10 answers Terminate.
    if (now - asked >= terminateAfter) {
        terminated = now;
        return Step::Terminate;
    }
    if (lastQuit && now - *lastQuit < quitInterval)
        return Step::Wait;
    lastQuit = now;
    return Step::Quit;
}

QString StopEscalation::lineFor(Step step) {
    switch (step) {
    case Step::Terminate:
        return QStringLiteral("The server did not quit within %1 seconds: sending SIGTERM.")
            .arg(terminateAfter.count());
    case Step::Kill:
        return QStringLiteral("The server did not end within %1 seconds of SIGTERM: sending SIGKILL.")
            .arg(killAfter.count());
    case Step::Wait:
    case Step::Quit:
        break;
    }
    return {};
}

QString StopEscalation::forceStopLine() {
    return QStringLiteral("Force stop: sending SIGKILL to the server.");
}
