/*
 * Supplies the addresses of the web services and pages, and finds the help manual. The environment
 * is read anew on every call, and the download, donation and help pages are built on the web
 * site's address, so overriding that one moves them all. Help goes through helpManualPath() first
 * and turns to the web site only when that returns an empty path.
 */
#include "online/WebAddresses.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace {

// An unset variable and an empty one both come back empty from qgetenv(), so either gives the
// default.
QUrl fromEnvironment(const char* name, const char* fallback) {
    const QByteArray value = qgetenv(name);
    return QUrl(QString::fromUtf8(value.isEmpty() ? QByteArray(fallback) : value));
}

QUrl sitePage(const QString& relative) {
    QString base = websiteUrl().toString();
    // Without the slash, a base ending in "site" would give "sitedownload/" instead of
    // "site/download/".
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

// helpPageUrl() puts these texts on the address as its fragment, for the local manual and the web
// page alike, so both need sections with the same names.
QString helpAnchor(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::General:
        return QStringLiteral("general");
    case HelpTopic::ServerExecutable:
        return QStringLiteral("server-executable");
    case HelpTopic::ServerDoesNotStart:
        return QStringLiteral("server-does-not-start");
    case HelpTopic::OpenWhileRunning:
        return QStringLiteral("open-while-running");
    case HelpTopic::DamagedFiles:
        return QStringLiteral("damaged-files");
    case HelpTopic::OlderVersions:
        return QStringLiteral("older-versions");
    case HelpTopic::RconPassword:
        return QStringLiteral("rcon-password");
    case HelpTopic::BanList:
        return QStringLiteral("ban-list");
    case HelpTopic::QuitServerProcess:
        return QStringLiteral("quit-server-process");
    case HelpTopic::SavingFiles:
        return QStringLiteral("saving-files");
    }
    return QStringLiteral("general");
}

QString helpManualPath() {
    // A program without an application object (a test of this library alone) has no folder of its
    // own; the source tree's copy serves it.
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates.append(QCoreApplication::applicationDirPath() +
                          QStringLiteral("/../share/morvane/help/morvane.html"));
    candidates.append(QStringLiteral(MORVANE_HELP_SOURCE_FILE));
    // The first candidate that is a file wins, so an installed manual goes before the source
    // tree's. The canonical path drops the "/../" and resolves symbolic links, which gives a
    // cleaner path to show in an alert.
    for (const QString& candidate : candidates)
        if (const QFileInfo manual(candidate); manual.isFile())
            return manual.canonicalFilePath();
    return QString();
}

QUrl helpPageUrl(HelpTopic topic) {
    QUrl page;
    if (const QString manual = helpManualPath(); !manual.isEmpty())
        page = QUrl::fromLocalFile(manual);
    else
        page = sitePage(QStringLiteral("help/"));
    // The fragment is set apart from the path because fromLocalFile() would take a "#" as part of
    // the file name.
    page.setFragment(helpAnchor(topic));
    return page;
}

// toLocalFile() leaves the fragment out, so the section is named separately in the text for a
// local file.
UnopenedPageText unopenedPageText(const QUrl& url) {
    if (url.isLocalFile())
        return {QStringLiteral("The help could not be shown"),
                QStringLiteral("No program could open the manual, which is the file \"%1\" (section \"%2\"). "
                               "In a terminal, \"man morvane\" shows the same manual.")
                    .arg(url.toLocalFile(), url.fragment())};
    return {QStringLiteral("The page could not be opened"),
            QStringLiteral("No web browser could open %1.").arg(url.toString())};
}
