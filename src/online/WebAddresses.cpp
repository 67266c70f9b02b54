/*
 * Builds the web addresses the program uses. The three base addresses come from fromEnvironment(),
 * which reads the variable anew at each call, so nothing is cached. The download, donation and
 * help pages are put together by sitePage() beneath websiteUrl() and therefore follow an override
 * of the site.
 */
#include "online/WebAddresses.h"

#include <QByteArray>
#include <QString>

namespace {

QUrl fromEnvironment(const char* name, const char* fallback) {
    // A variable that is set but empty counts as unset and gives the fallback.
    const QByteArray value = qgetenv(name);
    return QUrl(QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value));
}

QUrl sitePage(const QString& relative) {
    QString base = websiteUrl().toString();
    // With the slash ensured, bases ending in "/site" and "/site/" both give "/site/download/".
    // Plain joining also keeps the last path segment, which resolving a relative URL against
    // "/site" would drop.
    if (!base.endsWith(u'/'))
        base += u'/';
    return QUrl(base + relative);
}

} // namespace

QUrl serverListBaseUrl() {
    return fromEnvironment("MORVANE_SERVER_LIST_URL", MORVANE_SERVER_LIST_URL_DEFAULT);
}
QUrl updateDocumentUrl() {
    return fromEnvironment("MORVANE_UPDATE_URL", MORVANE_UPDATE_URL_DEFAULT);
}
QUrl websiteUrl() {
    return fromEnvironment("MORVANE_WEBSITE_URL", MORVANE_WEBSITE_URL_DEFAULT);
}
QUrl downloadPageUrl() {
    return sitePage(QStringLiteral("download/"));
}
QUrl donationPageUrl() {
    return sitePage(QStringLiteral("donate/"));
}

QUrl helpPageUrl(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::General:
        return sitePage(QStringLiteral("help/"));
    case HelpTopic::ServerExecutable:
        return sitePage(QStringLiteral("help/server-executable.html"));
    case HelpTopic::ServerDoesNotStart:
        return sitePage(QStringLiteral("help/server-does-not-start.html"));
    case HelpTopic::OpenWhileRunning:
        return sitePage(QStringLiteral("help/open-while-running.html"));
    case HelpTopic::DamagedFiles:
        return sitePage(QStringLiteral("help/damaged-files.html"));
    case HelpTopic::OlderVersions:
        return sitePage(QStringLiteral("help/older-versions.html"));
    case HelpTopic::RconPassword:
        return sitePage(QStringLiteral("help/rcon-password.html"));
    case HelpTopic::BanList:
        return sitePage(QStringLiteral("help/ban-list.html"));
    case HelpTopic::QuitServerProcess:
        return sitePage(QStringLiteral("help/quit-server-process.html"));
    case HelpTopic::SavingFiles:
        return sitePage(QStringLiteral("help/saving-files.html"));
    }
    // A value outside the enumeration gets the index of the articles, as General does.
    return sitePage(QStringLiteral("help/"));
}
