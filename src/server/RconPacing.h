#pragma once

#include <mutex>

#include "server/Clock.h"

// Keeps the requests to one server within the engine's rate limit (a burst of 10, then about one
// a second, per source address; what goes beyond is dropped without a word), with room to spare:
// a token bucket of burstSize requests, filled with one a second, on the run's clock. Any thread
// may reserve; the wait itself is the caller's, on the clock.
class RconPacing {
public:
    static constexpr int burstSize = 5;
    static constexpr auto refill = std::chrono::seconds(1);

    explicit RconPacing(Clock& clock);

    // Takes the next free slot and returns when it comes (now, when a request may go at once).
    Clock::TimePoint reserve();
    // reserve() and a sleep on the clock until the slot.
    void waitForTurn();

private:
    Clock& clock;
    std::mutex mutex;
    // The moment the bucket would be full again if nothing more were taken.
    Clock::TimePoint fullAt;
};
