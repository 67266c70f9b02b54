/*
 * Words notification events for their receivers and thins out bursts of them. The limiter keeps
 * one slot per kind of event, so a flood of one kind does not delay another. admit() lets a notice
 * out or parks it in its slot, and release() later hands over what was parked; both measure from
 * lastSent, so they need readings of the same clock.
 */
#include "online/Notification.h"

#include <QList>

namespace NotificationText {

QString eventName(NotificationEvent event) {
    switch (event) {
    case NotificationEvent::UnexpectedEnd:
        return QStringLiteral("unexpectedEnd");
    case NotificationEvent::CrashRestart:
        return QStringLiteral("crashRestart");
    case NotificationEvent::GaveUp:
        return QStringLiteral("gaveUp");
    case NotificationEvent::ScheduledRestart:
        return QStringLiteral("scheduledRestart");
    case NotificationEvent::RuleBan:
        return QStringLiteral("ruleBan");
    case NotificationEvent::Start:
        return QStringLiteral("start");
    case NotificationEvent::Stop:
        return QStringLiteral("stop");
    }
    return {};
}

QString withHeldBack(const Notice& notice) {
    if (notice.heldBack <= 0)
        return notice.text;
    return QStringLiteral("%1 (%2 more of this kind held back)").arg(notice.text).arg(notice.heldBack);
}

bool forDesktop(NotificationEvent event) {
    return event != NotificationEvent::Start && event != NotificationEvent::Stop;
}

} // namespace NotificationText

std::optional<Notice> NotificationLimiter::admit(const Notice& notice, TimePoint now) {
    Kind& kind = kinds.at(std::size_t(notice.event));
    if (kind.lastSent && now - *kind.lastSent < interval) {
        // The newest notice replaces the parked one while the count carries on: three held in a
        // row leave the third, with heldBack 3, which release() sends as 2.
        const int held = kind.held ? kind.held->heldBack + 1 : 1;
        kind.held = notice;
        kind.held->heldBack = held;
        return std::nullopt;
    }
    kind.lastSent = now;
    kind.held.reset();
    return notice;
}

QList<Notice> NotificationLimiter::release(TimePoint now) {
    QList<Notice> due;
    for (Kind& kind : kinds) {
        // A notice is parked only in a slot that has already sent one, so lastSent has a value
        // whenever held does.
        if (!kind.held || now - *kind.lastSent < interval)
            continue;
        // The last held notice stands for the others: it is sent, and the count names the rest.
        Notice notice = *kind.held;
        --notice.heldBack;
        due << notice;
        kind.lastSent = now;
        kind.held.reset();
    }
    return due;
}
