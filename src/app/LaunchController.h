#pragma once

#include <QList>
#include <QObject>
#include <QSortFilterProxyModel>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "admin/PlayerList.h"
#include "admin/StatusText.h"
#include "app/PlayerTableModel.h"
#include "online/ServerList.h"
#include "server/CommandChannel.h"
#include "server/ConsoleBuffer.h"
#include "server/RunFlags.h"
#include "server/ServerProgram.h"
#include "settings/ServerSettings.h"

class MainWindow;
class ManagementWindow;
class Dialogs;
class Clock;
class RotationEditor;
class BanListEditor;
class BanListString;
class ChildProcess;
class OutputReader;
class Supervisor;
class ConsoleView;
class Spinner;
class SupervisionHost;
struct SupervisionSettings;

// The run of one dedicated server: the launch, the supervision of the child process, the console
// view, the player table, the stop action and every administrator action on the running server.
//
// The controller connects the controls it owns itself when it is constructed: launchButton,
// launchMenuItem, stopMenuItem, manQuitButton, mapSelector, mapSelectorButton, mapMenuItem,
// manSetBotsButton, talkMenuItem, kickMenuItem, banMenuItem, manKickButton, manBanButton,
// rconSendButton (the window itself turns Return in rconCommandText into a click on it, so the
// controller does not listen to the field as well) and the context menu of playerTable; it also
// watches the management window's close button. The wiring code connects only what belongs to the settings
// form: the form's change signal to refreshRunSettings() and botsLabel's editingFinished to
// checkBotsValueAction().
//
// The supervision thread never touches a widget: every change it asks for is queued to the main
// thread in order, and the settings it reads come from a copy that the main thread refreshes.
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
        // The game folder path (preference "gameAppPath"); main thread only.
        std::function<QString()> gameFolder;
        // The stored server-list ID (preference "serverID"); called from either thread.
        std::function<QString()> serverID;
        std::function<void(const QString&)> setServerID;
        // Redraws the application icon with the player count; called on the main thread only.
        std::function<void(int)> updateApplicationBadge;
        // Marks the configuration as edited (after a run that banned players by hand); optional.
        std::function<void()> documentEdited;
        // Whether a dedicated server process runs on the machine; optional, by default whether a
        // process runs the server program from the game folder.
        std::function<bool()> gameProcessRuns;
        // The game folder's server program and its engine; optional, by default mohaas_server
        // run as the Spearhead server. Main thread only.
        std::function<ServerProgram()> serverProgram;
    };

    explicit LaunchController(Dependencies dependencies, QObject* parent = nullptr);
    ~LaunchController() override;

    // gameIsRunning: the supervision thread has seen the child running.
    bool isRunning() const;
    // From a launch that passed its checks until the clean-up of its run has finished.
    bool runInProgress() const { return runActive; }

    // For the exit sequence: stop the running server without the question, then wait at most
    // timeout for the run to end, processing events meanwhile. Returns whether no run is left.
    void stopWithoutQuestion();
    bool waitForRunEnd(std::chrono::milliseconds timeout);

    // For the program's parts that write to the console and for tests.
    ConsoleBuffer& console() { return consoleBuffer; }
    CommandChannel& commandChannel() { return channel; }
    const PlayerList& playerArray() const { return players; }
    RunFlags& runFlags() { return flags; }

    // The console banner of every launch.
    static QString banner();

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
    // talkMenuItem: puts the cursor into the console field.
    void talkToPlayers();

    void showManagementWindow();
    void hideManagementWindow();

Q_SIGNALS:
    // The launch has handed over to the supervision thread.
    void runStarted();
    // The clean-up of a run has finished; the program is idle again.
    void runEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class SupervisionHost;

    // The work of the supervision loop, called on the supervision thread (through
    // SupervisionHost); every widget change in them is queued to the main thread.
    SupervisionSettings supervisionSettings() const;
    void childStarted(bool running, const QString& errorText);
    void pollServer();
    void autoKickPlayers();
    void sendLeadMessages();
    void signOn();
    void signOff();
    // The console append that the server-list exchanges report through, and the keeping of the
    // server ID that an exchange hands back.
    std::function<void(const QString&)> consoleAppender();
    void storeServerId(const ServerListOutcome& outcome);
    void deleteScript();
    void rebuildBanList();
    void stopOutputDelivery();

    // Runs f on the main thread after everything queued before it.
    void onMainThread(std::function<void()> f);

    void connectControls();
    void setRunningMenuStates();
    // The idle state of the controls that the end of a run (or a failed launch) restores.
    void setIdleControls();
    void showCurrentServMess(const QString& text);
    void returnToIdleAfterFailedLaunch();
    void alertCannotStart(const QString& reason);
    void setManServerStatus(const StatusText& status);
    void setStatusMessage(const StatusText& status);
    void requestStop();
    void reloadPlayerTable();
    // The player of the one selected table row, with its playerArray row: none unless a run is
    // under way and exactly one row is selected.
    struct SelectedPlayer {
        int row;
        PlayerRecord record;
    };
    std::optional<SelectedPlayer> selectedPlayer() const;
    ServerSettings runSettingsCopy() const;
    void finishRun();

    Dependencies deps;
    RunFlags flags;
    ConsoleBuffer consoleBuffer;
    CommandChannel channel;
    PlayerList players;
    PlayerTableModel tableModel;
    QSortFilterProxyModel tableProxy;
    ConsoleView* consoleView = nullptr;
    ServerList serverList;

    mutable std::mutex settingsMutex;
    ServerSettings runSettings;
    // Fixed at the launch: the folder whose script the end of the run deletes.
    QString runGameFolder;

    bool runActive = false;
    // Set on the main thread; read again when the loop starts, which clears weHaveToQuit.
    std::atomic<bool> stopRequested{false};

    // Declared in this order so that the loop goes first, then the reader, then the child.
    std::shared_ptr<ChildProcess> child;
    std::unique_ptr<OutputReader> reader;
    std::unique_ptr<SupervisionHost> host;
    std::unique_ptr<Supervisor> supervisor;
};
