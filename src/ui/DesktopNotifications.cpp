/*
 * Builds a Notify call from a notice and sends it over D-Bus. show() only picks the session bus;
 * showOn() does the work on whichever bus it is given. Neither asks wanted(), so that test is left
 * to the caller.
 */
#include "ui/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

bool DesktopNotifications::wanted(const Notice& notice, bool managementWindowActive) {
    return !managementWindowActive && NotificationText::forDesktop(notice.event);
}

QString DesktopNotifications::summary(const Notice& notice) {
    return QStringLiteral("Morvane: %1").arg(notice.server);
}

void DesktopNotifications::show(const Notice& notice) {
    showOn(QDBusConnection::sessionBus(), notice);
}

void DesktopNotifications::showOn(const QDBusConnection& bus, const Notice& notice) {
    if (!bus.isConnected())
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, serviceName, QStringLiteral("Notify"));
    // By the notification specification this is the name of the desktop file without its suffix,
    // here morvane.desktop.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("morvane")}};
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (the server's own)
    call << QStringLiteral("Morvane") << uint(0) << QStringLiteral("morvane") << summary(notice)
         << NotificationText::withHeldBack(notice) << QStringList() << hints << int(-1);
    // Sent, not called: the answer (the notification's id) is not needed.
    bus.send(call);
}
