#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "settings/ServerSettings.h"

class MainWindow;
class ManagementWindow;
class Dialogs;
class Clock;
class RotationEditor;
class BanListEditor;
class BanListString;

// The run of one dedicated server: the launch, the supervision of the child process, the console
// view, the player table, the stop action and every administrator action on the running server.
//
// The controller connects the controls it owns itself when it is constructed: launchButton,
// launchMenuItem, stopMenuItem, manQuitButton, mapSelector, mapSelectorButton, mapMenuItem,
// manSetBotsButton, talkMenuItem, kickMenuItem, banMenuItem, manKickButton, manBanButton,
// rconCommandText (Return), rconSendButton and the context menu of playerTable; it also watches the
// management window's close button. The wiring code connects only what belongs to the settings
// form: the form's change signal to refreshRunSettings() and botsLabel's editingFinished to
// checkBotsValueAction().
class LaunchController : public QObject {
    Q_OBJECT
public:
    // What the controller needs from the rest of the program. Every reference must outlive it.
    struct Dependencies {
        MainWindow& mainWindow;
        ManagementWindow& managementWindow;
        Dialogs& dialogs;
        // All waiting of the launch, the supervision loop and the console channel goes through it.
        Clock& clock;
        RotationEditor& rotationEditor;
        BanListEditor& banListEditor;
        // The ban list string that the settings form and the running server share.
        BanListString& bannedListString;

        // The settings as the form holds them now; called on the main thread only.
        std::function<ServerSettings()> currentSettings;
        // Tidies the timed-message fields of the form before a launch.
        std::function<void()> checkServMessNow;
        // The game folder path (preference "gameAppPath").
        std::function<QString()> gameFolder;
        // The stored server-list ID (preference "serverID"); may be called from either thread.
        std::function<QString()> serverID;
        std::function<void(const QString&)> setServerID;
        // Redraws the application icon with the player count; called on the main thread only.
        std::function<void(int)> updateApplicationBadge;
        // Marks the configuration as edited (after a run that banned players by hand); optional.
        std::function<void()> documentEdited;
    };

    explicit LaunchController(Dependencies dependencies, QObject* parent = nullptr);
    ~LaunchController() override;

    // True from the moment the supervision thread has started the child until the end of its run.
    bool isRunning() const;
    // True from a launch that passed its checks until the clean-up of the run has finished.
    bool runInProgress() const;

    // For the exit sequence: stop the running server without the question, then wait at most
    // timeout for the run to end, processing events meanwhile. Returns whether the run ended.
    void stopWithoutQuestion();
    bool waitForRunEnd(std::chrono::milliseconds timeout);

public Q_SLOTS:
    // The launch button and menu item.
    void launchGame();
    // The launch itself, also called directly by the automatic launch at start-up.
    void launchGameInit();
    // The stop action of manQuitButton and stopMenuItem; asks first when players are connected.
    void quitGame();

    // Refreshes the copy of the settings that the supervision thread reads during a run.
    void refreshRunSettings();

    // Live administration, all on the main thread.
    void manKickPlayer();
    void manBanPlayer();
    void rconCommand();
    void changeMap();
    void changeMapButtonControl();
    void changeBotsAmount();
    void checkBotsValue();
    void checkBotsValueAction();
    void talkToPlayers();

Q_SIGNALS:
    // The launch has handed over to the supervision thread.
    void runStarted();
    // The clean-up of a run (or of a launch that failed after its checks) has finished.
    void runEnded();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
