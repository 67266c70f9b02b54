#pragma once

#include "online/Notification.h"

class QDBusConnection;

// The run's notices as desktop notifications, through the freedesktop notification service on the
// session bus. The call is sent without waiting for its answer, so a slow or missing service never
// holds up the window. Main thread only.
class DesktopNotifications {
public:
    static inline const QString serviceName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString objectPath = QStringLiteral("/org/freedesktop/Notifications");

    // Whether the desktop shows this notice: not for the start and the stop, and only while the
    // administrator is not looking at the management window.
    static bool wanted(const Notice& notice, bool managementWindowActive);
    // "Morvane: Night shift", the notification's title.
    static QString summary(const Notice& notice);

    // On the session bus; without one there is nobody to tell, and nothing is sent.
    static void show(const Notice& notice);
    static void showOn(const QDBusConnection& bus, const Notice& notice);
};
