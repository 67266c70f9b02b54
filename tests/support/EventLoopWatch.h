#pragma once

#include <QElapsedTimer>

#include <chrono>
#include <functional>

// Runs the calling thread's event loop the way the program's own loop runs, and measures how long
// the thread was kept from it: the longest time between two turns of the loop (seen by a timer
// of one millisecond), and the time of any call made through measure(). A GUI thread that never
// waits shows a few milliseconds; one that sleeps or blocks on a request shows the whole wait.
class EventLoopWatch {
public:
    // Runs the loop until done() holds or timeout has passed; returns done()'s last answer.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    void runFor(std::chrono::milliseconds duration);
    // A call on this thread, made outside the loop (a click, the start-up), counts whole.
    void measure(const std::function<void()>& call);

    // In milliseconds, since construction or the last reset().
    double longestStall() const { return longest; }
    void reset() { longest = 0; }

private:
    void note(double milliseconds);

    double longest = 0;
};
