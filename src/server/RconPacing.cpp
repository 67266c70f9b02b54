#include "server/RconPacing.h"

#include <algorithm>

RconPacing::RconPacing(Clock& clock) : clock(clock), fullAt(clock.now()) {}

Clock::TimePoint RconPacing::reserve() {
    std::lock_guard lock(mutex);
    const Clock::TimePoint now = clock.now();
    // A full bucket holds burstSize tokens; each request takes one that grows back in `refill`.
    // So a request may go once fullAt lies at most (burstSize - 1) refills ahead of it.
    const Clock::TimePoint start = std::max(fullAt, now);
    const Clock::TimePoint slot = std::max(now, start - (burstSize - 1) * Clock::Duration(refill));
    fullAt = start + Clock::Duration(refill);
    return slot;
}

void RconPacing::waitForTurn() {
    const Clock::TimePoint slot = reserve();
    if (slot > clock.now())
        clock.sleepUntil(slot);
}
