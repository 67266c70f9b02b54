#pragma once

#include <QString>

#include "server/ServerProgram.h"

class Dialogs;
class MainWindow;
class PrefsPanelState;
class RotationEditor;
class ServerProgramPrefs;

// The game folder check and what the windows show for its outcome: the folder's caption, the
// launch commands, the status line, the rotation editor and its available maps, and the settings
// that only some engines have.
class GameFolderStatus {
public:
    struct Dependencies {
        MainWindow& mainWindow;
        PrefsPanelState& prefsPanel;
        RotationEditor& rotationEditor;
        Dialogs& dialogs;
        ServerProgramPrefs& serverProgramPrefs;
    };

    explicit GameFolderStatus(Dependencies dependencies) : deps(dependencies) {}
    // The map scan that waits for the first paint calls back into this object.
    GameFolderStatus(const GameFolderStatus&) = delete;
    GameFolderStatus& operator=(const GameFolderStatus&) = delete;

    // Checks the folder for its server program and shows the outcome. At a first start a missing
    // program is asked for in the preferences panel instead of an alert. True only for a folder
    // that was ready as it was found.
    bool check(const QString& folder, bool firstStart);

private:
    void setReadyState();
    void setFailedState(const QString& labelText, const QString& statusText);
    // The settings that only some engines have are enabled for those alone.
    void applyEngineRule(const ServerProgram& program);
    // Fills the available maps from the game folder: at once while the window shows, else once
    // it has first been painted.
    void scanMapsOnceShown();

    Dependencies deps;
    // A map scan waits for the window's first paint; a failed folder check calls it off.
    bool mapScanWaits = false;
};
