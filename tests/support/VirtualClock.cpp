#include "VirtualClock.h"

#include <QMetaObject>
#include <QObject>

#include <algorithm>

namespace {
// The time a virtual clock shows at first: far from the steady clock's epoch, so offsets taken
// from it never come near the range limits.
constexpr auto initialOffset = std::chrono::hours(24 * 365);
// How long a step waits for the joined threads between two calls of betweenSteps.
constexpr auto settlePoll = std::chrono::milliseconds(2);
} // namespace

VirtualClock::VirtualClock()
    : start(TimePoint(initialOffset)), current(start), wallAtStart(std::chrono::system_clock::now()),
      owner(std::this_thread::get_id()) {}

Clock::WallTime VirtualClock::wallNow() const {
    std::lock_guard lock(mutex);
    return wallAtStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(current - start);
}

void VirtualClock::setWallTime(WallTime time) {
    std::lock_guard lock(mutex);
    wallAtStart = time - std::chrono::duration_cast<std::chrono::system_clock::duration>(current - start);
}

void VirtualClock::shiftWall(Duration by) {
    std::lock_guard lock(mutex);
    wallAtStart += std::chrono::duration_cast<std::chrono::system_clock::duration>(by);
}

Clock::TimePoint VirtualClock::now() const {
    std::lock_guard lock(mutex);
    return current;
}

double VirtualClock::secondsSinceOrigin() const {
    std::lock_guard lock(mutex);
    return std::chrono::duration<double>(current - start).count();
}

void VirtualClock::sleepUntil(TimePoint time) {
    std::unique_lock lock(mutex);
    // The test's own thread drives the clock and must never block on it.
    if (std::this_thread::get_id() == owner) {
        ownerWaits.push_back(time - current);
        return;
    }
    if (time <= current || released)
        return;
    const auto entry = wakeUps.insert(time);
    settled.notify_all();
    wakeUp.wait(lock, [&] { return current >= time || released; });
    wakeUps.erase(entry);
}

void VirtualClock::callAfter(Duration duration, QObject* context, std::function<void()> f) {
    sleepFor(duration);
    QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

void VirtualClock::release() {
    std::lock_guard lock(mutex);
    released = true;
    wakeUp.notify_all();
    settled.notify_all();
}

std::vector<Clock::Duration> VirtualClock::ownerSleeps() const {
    std::lock_guard lock(mutex);
    return ownerWaits;
}

void VirtualClock::clearOwnerSleeps() {
    std::lock_guard lock(mutex);
    ownerWaits.clear();
}

void VirtualClock::join() {
    std::lock_guard lock(mutex);
    ++joined;
}

void VirtualClock::leave() {
    std::lock_guard lock(mutex);
    --joined;
    settled.notify_all();
}

int VirtualClock::sleepingThreads() const {
    std::lock_guard lock(mutex);
    return sleepingLocked();
}

int VirtualClock::sleepingLocked() const {
    // A thread whose wake-up has come is awake even before it has run again.
    return static_cast<int>(std::distance(wakeUps.upper_bound(current), wakeUps.end()));
}

int VirtualClock::joinedThreads() const {
    std::lock_guard lock(mutex);
    return joined;
}

void VirtualClock::waitUntilSettled(const std::function<void()>& betweenSteps) {
    for (;;) {
        {
            std::unique_lock lock(mutex);
            const auto isSettled = [&] { return sleepingLocked() >= joined; };
            if (!betweenSteps)
                settled.wait(lock, isSettled);
            else
                settled.wait_for(lock, settlePoll, isSettled);
            if (isSettled())
                return;
        }
        // The joined thread is busy (writing to the child, waiting for the main thread): let the
        // main thread's events run meanwhile.
        betweenSteps();
    }
}

bool VirtualClock::stepOnce(TimePoint target, const std::function<void()>& betweenSteps) {
    waitUntilSettled(betweenSteps);
    if (betweenSteps)
        betweenSteps();
    // betweenSteps may have let a joined thread run on (a queued call answered); settle again.
    waitUntilSettled(betweenSteps);
    std::unique_lock lock(mutex);
    if (current >= target)
        return false;
    TimePoint next = target;
    if (!wakeUps.empty())
        next = std::min(next, *wakeUps.begin());
    current = next;
    wakeUp.notify_all();
    return true;
}

void VirtualClock::advanceBy(Duration duration, const std::function<void()>& betweenSteps) {
    const TimePoint target = now() + duration;
    while (stepOnce(target, betweenSteps)) {
    }
    waitUntilSettled(betweenSteps);
}

bool VirtualClock::advanceUntil(const std::function<bool()>& done, Duration maxDuration,
                                const std::function<void()>& betweenSteps) {
    const TimePoint target = now() + maxDuration;
    for (;;) {
        waitUntilSettled(betweenSteps);
        if (done())
            return true;
        TimePoint next;
        {
            std::lock_guard lock(mutex);
            if (current >= target)
                return false;
            next = wakeUps.empty() ? target : std::min(target, *wakeUps.begin());
        }
        stepOnce(next, betweenSteps);
    }
}
