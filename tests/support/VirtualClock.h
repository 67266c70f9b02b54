#pragma once

#include "server/Clock.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

// A clock whose time moves only when the test moves it.
//
// Threads that joined the clock (Clock::join, done for them by whoever starts them) block in
// sleepUntil until the test has advanced time past their wake-up. The thread that created the
// clock (the test's main thread) never blocks: its sleeps return at once and do not move time,
// so a one-second wait or a command pause on the main thread costs nothing in a test; those
// waits are only noted, in order, for the test to read (ownerSleeps).
//
// advanceBy and advanceUntil move time step by step: wait until every joined thread is asleep
// (or has left), call betweenSteps (the test processes events there and lets real pipe data
// arrive), then jump to the earliest wake-up (or the target) and wake the sleeper. Hours of
// schedule therefore run in milliseconds, and every sleep, the one after a "status" command
// included, is a point where the main thread's event loop can run.
class VirtualClock final : public Clock {
public:
    VirtualClock();

    TimePoint now() const override;
    // Moves with now(), from the system's time at the clock's making unless set; shiftWall jumps
    // it alone, as a clock set forward or back (or a machine waking from suspension) does.
    WallTime wallNow() const override;
    void setWallTime(WallTime time);
    void shiftWall(Duration by);
    void sleepUntil(TimePoint time) override;
    // On the test's own thread a wait costs nothing: it is noted like a sleep and f is queued at
    // once. From a joined thread, it sleeps and then queues f.
    void callAfter(Duration duration, QObject* context, std::function<void()> f) override;
    void join() override;
    void leave() override;

    // The time the clock showed when it was made; handy for expressing times as offsets.
    TimePoint origin() const { return start; }
    // now() - origin() in seconds, as a double.
    double secondsSinceOrigin() const;

    // Moves time forward by duration, through every wake-up on the way. Returns when time has
    // reached the target and every joined thread is asleep again or has left.
    void advanceBy(Duration duration, const std::function<void()>& betweenSteps = {});
    // Moves time forward wake-up by wake-up until done() holds (checked between steps) or at
    // most maxDuration has passed; returns done()'s last answer.
    bool advanceUntil(const std::function<bool()>& done, Duration maxDuration,
                      const std::function<void()>& betweenSteps = {});

    // Lets every sleeper go and every later sleep return at once, so a test that gives up on a
    // run can still end the threads that sleep on this clock instead of waiting for them forever.
    void release();

    // The waits asked for on the test's own thread, in order, since the last clearOwnerSleeps().
    std::vector<Duration> ownerSleeps() const;
    void clearOwnerSleeps();

    // Number of threads asleep on the clock right now, and joined in all.
    int sleepingThreads() const;
    int joinedThreads() const;

private:
    bool stepOnce(TimePoint target, const std::function<void()>& betweenSteps);
    int sleepingLocked() const;
    void waitUntilSettled(const std::function<void()>& betweenSteps);

    mutable std::mutex mutex;
    std::condition_variable wakeUp;
    std::condition_variable settled;
    TimePoint start;
    TimePoint current;
    WallTime wallAtStart;
    std::thread::id owner;
    int joined = 0;
    bool released = false;
    std::multiset<TimePoint> wakeUps;
    std::vector<Duration> ownerWaits;
};
