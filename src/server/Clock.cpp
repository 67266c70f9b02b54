/*
 * Hands a delayed call to the event loop through a Qt single-shot timer.
 */
#include "server/Clock.h"

#include <QTimer>

void Clock::callAfter(Duration duration, QObject* context, std::function<void()> f) {
    // Rounded up, so 1.2 ms waits 2, not 1.
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(duration);
    QTimer::singleShot(milliseconds, context, std::move(f));
}
