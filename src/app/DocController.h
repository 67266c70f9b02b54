#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>

#include "app/GameFolderStatus.h"
#include "app/RecentMenu.h"
#include "app/ServerProgramPrefs.h"
#include "settings/DocumentSnapshot.h"
#include "settings/LoadedDocument.h"

class BanListEditor;
class Dialogs;
class LaunchController;
class MainController;
class MainWindow;
class ManagementWindow;
class Preferences;
class PrefsPanel;
class PrefsPanelState;
class RotationEditor;
class SettingsForm;

// The application delegate: start-up and exit, the preferences and the game folder check, and
// the configuration document with its change tracking, its group defaults and the switches that
// enable other controls.
class DocController : public QObject {
    Q_OBJECT
public:
    struct Dependencies {
        MainWindow& mainWindow;
        ManagementWindow& managementWindow;
        PrefsPanelState& prefsPanel;
        SettingsForm& form;
        RotationEditor& rotationEditor;
        BanListEditor& banListEditor;
        Dialogs& dialogs;
        Preferences& preferences;
        MainController& mainController;
        // The installation's default rcon password, made once and kept in the preferences.
        std::function<QString()> defaultRconPassword;
        // The system log; the program writes to syslog(3).
        std::function<void(const QString&)> log;
    };

    static constexpr const char* untitledTitle = "MORV Spearhead";
    static constexpr const char* runningStatus = "The server is running.";
    // How long the exit waits for a running server to end after it was told to quit.
    // A server that ignores "quit" is terminated after 10 s and killed 5 s later; past this wait
    // the run is ended outright, so the program ends within 20 s whatever the server does.
    static constexpr std::chrono::seconds exitStopTimeout{16};

    explicit DocController(Dependencies dependencies, QObject* parent = nullptr);

    // The launch controller and this controller know each other; it is set once after both exist.
    void setLaunchController(LaunchController* launchController);
    // The program is being ended by a signal or a logout: nobody is there to answer, so the exit
    // sequence asks nothing, and an edited configuration goes to the recovery file instead.
    void setUnattended() { unattended = true; }

    // The start-up sequence, once, after the windows exist and before they are shown.
    void applicationDidFinishLaunching();
    // A request to open a document: deferred until the end of the start-up (the last request
    // wins), loaded at once afterwards. Always true.
    bool openFile(const QString& path);
    // Asked before the program quits at the administrator's request (Quit, closing the settings
    // window): offers to save, and answers false when the quit is to be called off (Cancel, or a
    // save that did not happen). Once answered, the exit sequence does not ask again.
    bool applicationShouldTerminate();
    // The exit sequence; runs once, later calls do nothing.
    void applicationWillTerminate();

    // Preferences and game folder.
    bool checkCurrentGameFolder();
    QString gameFolder() const;
    // The folder's server program and its engine, as the last check found them.
    ServerProgram serverProgram() const;

    // Documents.
    // Whether the question whether to save offers "Cancel": everywhere except at an end of the
    // program that nobody can hold up.
    enum class SaveQuestion { WithCancel, WithoutCancel };

    void loadServerConfig(const QString& path);
    // Whether the configuration was written; false also for a cancelled save panel. A failed
    // write is reported with the file's name and the system's reason.
    bool saveServerConfig(bool ask);
    void setDocumentCurrentState();
    bool checkDocumentEdited();
    // Offers to save unsaved edits. Returns whether the operation that asked may go on: the
    // edits are saved, or the administrator chose not to save them.
    bool checkForChangedDocument(SaveQuestion question = SaveQuestion::WithCancel);

    // The group defaults, with their enabling rules.
    void netWorkDefaults();
    void serverDefaults();
    void gameDefaults();
    void generalDefaults();

    bool isServerEdited() const { return serverEdited; }
    bool isAutoStartFile() const { return autoStartFile; }
    const QString& currentFile() const { return currentFileName; }
    RecentMenu& recentDocuments() { return recentMenu; }

public Q_SLOTS:
    void showPrefs();
    void browseForGameFolder();

    void setNetworkDefaults();
    void setServerDefaults();
    void setGameDefaults();

    void newFile();
    void loadFile();
    void saveFile();
    void saveAsFile();

    void documentEdited();
    void setServMessEnabled();
    void setOnlineServersEnabled();
    void setAutoKickEnabled();

private:
    void connectControls();
    void connectPrefsPanel(PrefsPanel& panel);
    // At start-up: the form's values as an unsaved, unedited document without a name.
    void startUntitled();
    // At start-up: a configuration saved to the recovery file at an unattended end is offered back.
    void offerRecoveredConfiguration();
    // Puts a document that was read into the windows and makes it the current one.
    void showDocument(const LoadedDocument& document, const QString& path);
    void setUntitledTitle();
    void setTitleFromPath(const QString& path);
    void updateModifiedMark();
    bool serverIsRunning() const;
    void applyAutoKickRule();

    Dependencies deps;
    ServerProgramPrefs serverProgramPrefs;
    GameFolderStatus gameFolderStatus;
    RecentMenu recentMenu;
    LaunchController* launchController = nullptr;
    bool unattended = false;

    bool appLaunchFinished = false;
    // No game folder was stored when the program started: the first check asks for one.
    bool firstStart = false;
    bool autoStartFile = false;
    bool terminated = false;
    bool exitQuestionAnswered = false;
    bool serverEdited = false;
    QString currentFileName;
    DocumentSnapshot snapshot;
    // A document asked for before the start-up could open it.
    QString deferredPath;
};
