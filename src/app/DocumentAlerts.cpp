/*
 * Turns the outcomes of opening and saving a configuration into messages for the administrator and
 * keeps no state of its own. DocController refuses an open during a run, offers to save edits, and
 * only then has the chosen path read here. A file that cannot be read yields an empty optional
 * after its alert has been shown, so the caller just leaves the current document in place. The
 * remaining functions only report; what happens to the document is decided by the caller.
 */
#include "app/DocumentAlerts.h"

#include "online/WebAddresses.h"
#include "settings/ConfigDocument.h"
#include "ui/Dialogs.h"

#include <QFileInfo>

namespace {

// A file that the document reader refuses: whether it was never a configuration or has been
// damaged cannot be told apart, so both are said.
QString notADocumentText(const QString& path) {
    return QStringLiteral("The file \"%1\" is not a server configuration document, or it is damaged.")
        .arg(path);
}

} // namespace

namespace DocumentAlerts {

QString folderOf(const QString& path) {
    // For "/srv/conf/a.mrvsrv" this gives "/srv/conf"; an untitled document has no path and gives
    // an empty string.
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

std::optional<LoadedDocument> readOrReport(Dialogs& dialogs, const QString& path) {
    const QFileInfo info(path);
    // A name from the command line, another start or the recent list may name nothing (any more).
    if (!info.exists()) {
        dialogs.beep();
        dialogs.alert(QStringLiteral("This file cannot be found"),
                      QStringLiteral("The file \"%1\" does not exist.").arg(path), {QStringLiteral("OK")});
        return std::nullopt;
    }
    // A folder passes the existence test above, so it is turned away here without reaching the
    // reader and gets the same alert as a damaged file.
    std::optional<LoadedDocument> document = info.isDir() ? std::nullopt : readConfigDocumentFile(path);
    if (!document)
        dialogs.alertWithHelp(QStringLiteral("This file cannot be opened"), notADocumentText(path),
                              {QStringLiteral("Cancel"), QStringLiteral("Online help")},
                              HelpTopic::DamagedFiles);
    return document;
}

void reportOpenWhileRunning(Dialogs& dialogs) {
    dialogs.alertWithHelp(QStringLiteral("Cannot open this file"),
                          QStringLiteral("You cannot open a file while the server is running."),
                          {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::OpenWhileRunning);
}

void reportOlderVersion(Dialogs& dialogs) {
    dialogs.alertWithHelp(QStringLiteral("This file was saved with an older MRV version"),
                          QStringLiteral("Missing settings will be set to current values."),
                          {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::OlderVersions);
}

void reportNotSaved(Dialogs& dialogs, const QString& path, const QString& reason) {
    // Both texts go into one arg call, so a "%2" within the file's path is not mistaken for the
    // place of the reason.
    dialogs.alertWithHelp(QStringLiteral("This file could not be saved"),
                          QStringLiteral("The file \"%1\" could not be saved: %2.").arg(path, reason),
                          {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::SavingFiles);
}

} // namespace DocumentAlerts
