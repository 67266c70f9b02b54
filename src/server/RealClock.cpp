/*
 * Reads the steady clock and blocks the calling thread until a given time.
 */
#include "server/RealClock.h"

#include <thread>

Clock::TimePoint RealClock::now() const {
    return std::chrono::steady_clock::now();
}

void RealClock::sleepUntil(TimePoint time) {
    std::this_thread::sleep_until(time);
}
