#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include <array>
#include <chrono>
#include <optional>

// What the program tells an administrator who is not looking: the events of a run worth a
// notification, on the desktop and to web hooks.
enum class NotificationEvent {
    UnexpectedEnd,    // the server ended by itself with an error or a signal
    CrashRestart,     // it was started again after such an end
    GaveUp,           // the crash guard stopped starting it again
    ScheduledRestart, // a scheduled restart
    RuleBan,          // a ban that a rule made, not the administrator
    Start,            // the run's server came up (web hooks only)
    Stop,             // the run ended as asked, or the server quit by itself (web hooks only)
};
inline constexpr int notificationEventCount = 7;

struct Notice {
    NotificationEvent event = NotificationEvent::Start;
    QString server; // the server's name
    QString text;
    QDateTime time;
    // Notices of this kind held back since the last one went out.
    int heldBack = 0;
};
Q_DECLARE_METATYPE(Notice)

namespace NotificationText {
// "unexpectedEnd", "crashRestart", "gaveUp", "scheduledRestart", "ruleBan", "start", "stop": the
// event field of a web hook's message.
QString eventName(NotificationEvent event);
// The text with the held-back count: "... (2 more of this kind held back)".
QString withHeldBack(const Notice& notice);
// Whether the desktop shows the event (start and stop go to the web hooks only).
bool forDesktop(NotificationEvent event);
} // namespace NotificationText

// At most one notice of each kind per minute: the first goes out at once, the others within the
// minute are held back and counted, and when the minute is over the last of them goes out with the
// count. So a server that crashes in a loop sends a few notices, not hundreds. A plain value on the
// caller's clock readings, for one thread.
class NotificationLimiter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    static constexpr std::chrono::seconds interval{60};

    // The notice to send now, or nothing when it is held back.
    std::optional<Notice> admit(const Notice& notice, TimePoint now);
    // The held-back notices whose minute is over, each with its count; to be asked now and then
    // (the run's tick).
    QList<Notice> release(TimePoint now);

private:
    struct Kind {
        std::optional<TimePoint> lastSent;
        std::optional<Notice> held;
    };
    std::array<Kind, notificationEventCount> kinds{};
};
