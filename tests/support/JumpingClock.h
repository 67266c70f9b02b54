#pragma once

#include "server/Clock.h"

#include <condition_variable>
#include <mutex>

// Real time that a test can move forward: every wait really takes its time (a command pause of a
// quarter second is a quarter second), but jump() moves the clock ahead at once and wakes every
// sleeper whose time has come, so a run's first poll does not keep a test waiting half a minute.
// The main thread's timed calls (callAfter) are real timers, untouched by jumps.
class JumpingClock final : public Clock {
public:
    TimePoint now() const override;
    void sleepUntil(TimePoint time) override;

    void jump(Duration duration);

private:
    mutable std::mutex mutex;
    std::condition_variable jumped;
    Duration offset{};
};
