#pragma once

#include "server/Clock.h"

// Steady wall time; sleeping really sleeps.
class RealClock final : public Clock {
public:
    TimePoint now() const override;
    void sleepUntil(TimePoint time) override;
    void sleepUntilWoken(TimePoint time, ClockWaker& waker) override;
};
