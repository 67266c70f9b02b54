#include "ui/ApplicationIcon.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QVariantMap>

void ApplicationIcon::setApplicationIcon(const QImage& image) {
    QGuiApplication::setWindowIcon(QIcon(QPixmap::fromImage(image)));
}

void ApplicationIcon::sendLauncherCount(int count) {
    sendLauncherCountOn(QDBusConnection::sessionBus(), count);
}

void ApplicationIcon::sendLauncherCountOn(const QDBusConnection& bus, int count) {
    if (!bus.isConnected())
        return;
    // The launcher matches the entry by the desktop file's name; the object path only has to be
    // one of ours, so the process id keeps two running copies apart.
    const QString path =
        QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(QCoreApplication::applicationPid());
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue(static_cast<qint64>(count)));
    properties.insert(QStringLiteral("count-visible"), count > 0);
    signal << QStringLiteral("application://morvane.desktop") << properties;
    bus.send(signal);
}
