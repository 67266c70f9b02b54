#include "app/GameFolderStatus.h"

#include "app/FirstPaint.h"
#include "app/GameFolderAlerts.h"
#include "app/PrefsPanelState.h"
#include "app/ServerProgramPrefs.h"
#include "front/GameFolderCheck.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/PrefsPanel.h"
#include "ui/RotationEditor.h"

#include <QColor>

#include <utility>

void GameFolderStatus::setFailedState(const QString& labelText, const QString& statusText) {
    MainWindow& main = deps.mainWindow;
    deps.prefsPanel.setFolderCaption(labelText, Qt::red);
    main.setLaunchEnabled(false);
    main.showStatusMessage(statusText, Qt::red);
    deps.rotationEditor.setEditorEnabled(false);
    mapScanWaits = false;
    deps.rotationEditor.clearAvailable();
    main.setMapsHintShown(true);
}

void GameFolderStatus::applyEngineRule(const ServerProgram& program) {
    // The setting stays in the document either way, for a game folder that runs OpenMoHAA.
    const bool openMohaa = program.engine == ServerEngine::OpenMoHAA;
    deps.mainWindow.offerIPv6(
        openMohaa, openMohaa
                       ? QStringLiteral("%1 also listens on IPv6, at the network port.").arg(program.fileName)
                       : QStringLiteral("%1 has no IPv6: the server is reached over IPv4 only. The "
                                        "setting is kept for a game folder with OpenMoHAA.")
                             .arg(program.fileName));
}

void GameFolderStatus::setReadyState() {
    MainWindow& main = deps.mainWindow;
    deps.prefsPanel.setFolderCaption(QStringLiteral("Medal of Honor game folder:"), Qt::black);
    main.setLaunchEnabled(true);
    main.showStatusMessage(QStringLiteral("The server is ready for launch."), Qt::black);
    deps.rotationEditor.setEditorEnabled(true);
    scanMapsOnceShown();
    main.setMapsHintShown(false);
    deps.prefsPanel.hideGameFolderHint();
}

void GameFolderStatus::scanMapsOnceShown() {
    if (deps.mainWindow.isVisible()) {
        mapScanWaits = false;
        deps.rotationEditor.getMapsFromDisk();
        return;
    }
    // The scan opens every add-on archive of the game folder: the window's first picture, which
    // does not show the maps, does not wait for it.
    if (std::exchange(mapScanWaits, true))
        return;
    callAfterFirstPaint(deps.mainWindow, [this] {
        if (std::exchange(mapScanWaits, false))
            deps.rotationEditor.getMapsFromDisk();
    });
}

bool GameFolderStatus::check(const QString& folder, bool firstStart) {
    Dialogs& dialogs = deps.dialogs;
    // The alerts and the label name the program that the launch would start.
    const ServerProgram found = deps.serverProgramPrefs.refresh(folder);
    applyEngineRule(found);
    const QString program = found.fileName;
    switch (GameFolderCheck::check(folder, program)) {
    case ExecutableState::Missing:
        setFailedState(QStringLiteral("%1 is not here:").arg(program),
                       QStringLiteral("No valid game folder in preferences."));
        // At a first start the panel asks for the folder, after the window, instead of an alert.
        if (firstStart) {
            deps.prefsPanel.showGameFolderHint(GameFolderAlerts::firstStartHint(program));
            callAfterFirstPaint(deps.mainWindow, [this] { deps.prefsPanel.panel().askForGameFolder(); });
        } else {
            GameFolderAlerts::reportMissing(dialogs, program);
        }
        return false;
    case ExecutableState::NotExecutable:
        dialogs.beep();
        setFailedState(QStringLiteral("Medal of Honor game folder:"),
                       QStringLiteral("No valid executable in game folder."));
        if (GameFolderAlerts::offerRepair(dialogs, folder, program) ==
            GameFolderAlerts::RepairOutcome::Repaired)
            setReadyState();
        // Even a successful repair answers no, so a repaired folder never auto-launches.
        return false;
    case ExecutableState::Ready:
        setReadyState();
        return true;
    }
    return false;
}
