/*
 * Carries state from one run to the next through free functions that keep nothing between calls:
 * each works on the objects and paths passed in. At a start, stored values flow from the
 * preferences into the controls and windows; at an end, window geometry flows back under the same
 * two keys. The functions that take a log do their file work first and consult the log only for
 * the outcome, so an empty log silences the message but never skips the work.
 */
#include "app/StartUpChores.h"

#include "app/PrefsPanelState.h"
#include "front/Preferences.h"
#include "server/ServerRun.h"
#include "server/ServerScript.h"
#include "settings/AtomicFileWrite.h"
#include "settings/RecoveryFile.h"

#include "ui/MainWindow.h"
#include <QDir>
#include <QWidget>

#include <optional>
#include <utility>

namespace {

// The game's usual place on Linux: a folder of that name in the home folder.
QString defaultGameFolder() {
    return QDir::homePath() + QStringLiteral("/Medal of Honor");
}

} // namespace

namespace StartUpChores {

bool readPreferences(Preferences& prefs, PrefsPanelState& panel, MainWindow& mainWindow) {
    bool firstStart = false;
    // Only a missing key counts as a first start; a stored empty text is used as it is. The
    // default is stored as well as shown, so the next start finds the key.
    if (const std::optional<QString> folder = prefs.value(QString::fromLatin1(Preferences::gameAppPathKey))) {
        panel.setGameFolder(*folder);
    } else {
        firstStart = true;
        panel.setGameFolder(defaultGameFolder());
        prefs.setValue(QString::fromLatin1(Preferences::gameAppPathKey), defaultGameFolder());
    }
    if (const std::optional<QString> check =
            prefs.value(QString::fromLatin1(Preferences::autoUpdateCheckKey))) {
        // Exactly "1" switches the check on: a stored "0", "true" or empty text switches it off,
        // while a missing key means on.
        panel.setAutoUpdateCheck(*check == QLatin1String("1"));
    } else {
        panel.setAutoUpdateCheck(true);
        prefs.setValue(QString::fromLatin1(Preferences::autoUpdateCheckKey), QStringLiteral("1"));
    }
    panel.setRestartCrashedServer(prefs.restartCrashedServer());
    mainWindow.setAdvertises(prefs.advertise());
    // Tested first so that an id already stored is not overwritten with the empty one.
    if (!prefs.contains(QString::fromLatin1(Preferences::serverIdKey)))
        prefs.setServerID(QString());
    return firstStart;
}

void removeLeftOverScript(const QString& gameFolder, const Log& log) {
    const ServerScript::LeftOverRemoval removal = ServerScript::removeLeftOver(gameFolder);
    if (!log)
        return;
    // An error outranks a find, so a script that was found but not deleted is never reported as
    // deleted. With neither, nothing is logged.
    if (!removal.error.isEmpty())
        log(ServerRun::scriptNotDeletedLine(ServerScript::path(gameFolder), removal.error));
    else if (removal.found)
        log(QStringLiteral("Deleted the start-up script %1 that an earlier run left behind.")
                .arg(ServerScript::path(gameFolder)));
}

void removeScriptAtExit(const QString& gameFolder, const Log& log) {
    if (const QString failure = ServerScript::remove(gameFolder); !failure.isEmpty() && log)
        log(ServerRun::scriptNotDeletedLine(ServerScript::path(gameFolder), failure));
}

void removeLeftOverTemporaryCopies(const QStringList& recentDocuments) {
    // The recovery file is added here, so its copies are cleared even when the list of recent
    // documents is empty.
    for (const QString& path : recentDocuments + QStringList{recoveryFilePath()})
        removeLeftOverTemporaryFiles(path);
}

void restoreWindowFrames(Preferences& prefs, QWidget& mainWindow, QWidget& managementWindow) {
    for (const auto& [key, window] :
         {std::pair<const char*, QWidget*>{Preferences::mainFrameKey, &mainWindow},
          {Preferences::managementFrameKey, &managementWindow}})
        if (const QByteArray frame = prefs.frame(QString::fromLatin1(key)); !frame.isEmpty())
            window->restoreGeometry(frame);
}

void saveWindowFrames(Preferences& prefs, const QWidget& mainWindow, const QWidget& managementWindow) {
    prefs.setFrame(QString::fromLatin1(Preferences::mainFrameKey), mainWindow.saveGeometry());
    prefs.setFrame(QString::fromLatin1(Preferences::managementFrameKey), managementWindow.saveGeometry());
}

void keepInRecoveryFile(const ServerSettings& settings, const QString& documentPath, const Log& log) {
    const RecoverySave kept =
        saveRecoveryConfiguration(settings, QStringLiteral(MORVANE_VERSION), documentPath);
    if (!log || kept == RecoverySave::Saved)
        return;
    if (kept == RecoverySave::TooLarge)
        log(QStringLiteral("The unsaved configuration is too large to be kept in %1; its changes are lost.")
                .arg(recoveryFilePath()));
    else
        log(QStringLiteral("The unsaved configuration could not be kept in %1.").arg(recoveryFilePath()));
}

} // namespace StartUpChores
