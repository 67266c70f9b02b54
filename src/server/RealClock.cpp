/*
 * Waits on the steady clock, to a set time or until woken.
 */
#include "server/RealClock.h"

#include <thread>

Clock::TimePoint RealClock::now() const {
    return std::chrono::steady_clock::now();
}

void RealClock::sleepUntil(TimePoint time) {
    std::this_thread::sleep_until(time);
}

void RealClock::sleepUntilWoken(TimePoint time, ClockWaker& waker) {
    std::unique_lock lock(waker.mutex);
    waker.condition.wait_until(lock, time, [&] { return waker.woken; });
    // Cleared under the lock, so a wake ends one wait, even one set before it began.
    waker.woken = false;
}
