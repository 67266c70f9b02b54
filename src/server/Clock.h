#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class QObject;

// Ends a thread's sleep on the clock early (Clock::sleepUntilWoken), from any other thread: news
// that should be acted on now rather than at the end of the sleep. A wake-up before the sleep
// ends the next one at once.
class ClockWaker {
public:
    void wake() {
        {
            std::lock_guard lock(mutex);
            woken = true;
        }
        condition.notify_all();
    }

private:
    friend class RealClock;
    std::mutex mutex;
    std::condition_variable condition;
    bool woken = false;
};

// The one source of time for everything that waits in a server run: the one-second tick, the
// quarter-second pause after each console command, the deadlines of polls, messages and renewals.
// The program uses RealClock; the tests bring a virtual clock of their own (tests/support), so
// hours of schedule run in milliseconds.
class Clock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;

    virtual TimePoint now() const = 0;
    // The time of day, for what happens at a local time: the system's clock, which may be set
    // forward or back and goes on while the machine is suspended, unlike now().
    virtual WallTime wallNow() const { return std::chrono::system_clock::now(); }
    // Blocks the calling thread until the clock shows a time at or after the given one.
    virtual void sleepUntil(TimePoint time) = 0;
    void sleepFor(Duration duration) { sleepUntil(now() + duration); }
    // The same, or less once the waker is woken. A virtual clock may sleep the whole time: its
    // time does not pass while it waits for the news.
    virtual void sleepUntilWoken(TimePoint time, ClockWaker& /*waker*/) { sleepUntil(time); }
    // Calls f on the thread of context once duration has passed, without blocking the caller: the
    // waits of the main thread, which never sleeps. Nothing is called once context is gone.
    virtual void callAfter(Duration duration, QObject* context, std::function<void()> f);

    // A thread that paces itself on the clock announces itself before it starts (on the thread
    // that starts it) and leaves when it ends, so a virtual clock knows whom to wait for.
    virtual void join() {}
    virtual void leave() {}
};
