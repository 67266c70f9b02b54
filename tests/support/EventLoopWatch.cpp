/*
 * Spins a local event loop with a repeating timer whose ticks both measure the gap since the tick
 * before and ask whether the wait is over. The gaps and the directly timed calls meet in note(),
 * which keeps the largest.
 */
#include "EventLoopWatch.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace {

double millisecondsOf(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

bool EventLoopWatch::runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    if (done())
        return true;
    QEventLoop loop;
    QElapsedTimer total;
    QElapsedTimer sinceTurn;
    total.start();
    sinceTurn.start();
    QTimer turn;
    turn.setTimerType(Qt::PreciseTimer);
    turn.setInterval(1);
    bool result = false;
    QObject::connect(&turn, &QTimer::timeout, &loop, [&] {
        // One interval is the timer's own; the rest of the time between two turns was the loop's.
        note(std::max(0.0, millisecondsOf(sinceTurn) - 1.0));
        sinceTurn.restart();
        result = done();
        if (result || total.elapsed() >= timeout.count())
            loop.quit();
    });
    turn.start();
    loop.exec();
    // Closes the last gap: the final done() ran after the last restart, so its time would
    // otherwise go uncounted.
    note(std::max(0.0, millisecondsOf(sinceTurn) - 1.0));
    return result;
}

void EventLoopWatch::runFor(std::chrono::milliseconds duration) {
    // The condition never holds, so the time limit ends the loop.
    runUntil([] { return false; }, duration);
}

void EventLoopWatch::measure(const std::function<void()>& call) {
    QElapsedTimer timer;
    timer.start();
    call();
    note(millisecondsOf(timer));
}

void EventLoopWatch::note(double milliseconds) {
    longest = std::max(longest, milliseconds);
}
