#include "JumpingClock.h"

Clock::TimePoint JumpingClock::now() const {
    const std::lock_guard lock(mutex);
    return std::chrono::steady_clock::now() + offset;
}

void JumpingClock::sleepUntil(TimePoint time) {
    std::unique_lock lock(mutex);
    // The real moment that shows the wanted time moves earlier with every jump.
    while (std::chrono::steady_clock::now() + offset < time)
        jumped.wait_until(lock, time - offset);
}

void JumpingClock::jump(Duration duration) {
    {
        const std::lock_guard lock(mutex);
        offset += duration;
    }
    jumped.notify_all();
}
