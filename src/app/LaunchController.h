#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>

#include "front/ServerSession.h"
#include "server/LaunchText.h"
#include "server/RconAddress.h"
#include "server/ServerProgram.h"
#include "server/ServerRun.h"
#include "settings/ServerSettings.h"
#include "ui/RunState.h"

class AdminController;
class BanListEditor;
class BanListString;
class Clock;
class ConsoleView;
class Dialogs;
class MainWindow;
class ManagementWindow;
class PollRecorder;
class RotationEditor;

// The launch of the dedicated server and the switch between the settings window and the
// management window: the launch checks, the start-up script, the run's console and status texts,
// the stop and the return to the settings when the run has ended. The run itself is a ServerRun;
// the administrator's actions during it belong to the AdminController.
//
// It connects its own controls: launchButton, launchMenuItem, stopMenuItem, manQuitButton and the
// management window's close button.
class LaunchController : public QObject {
    Q_OBJECT
public:
    // What the controller needs from the rest of the program. Every reference must outlive it.
    struct Dependencies {
        MainWindow& mainWindow;
        ManagementWindow& managementWindow;
        Dialogs& dialogs;
        // All waiting of the launch and the run goes through it.
        Clock& clock;
        RotationEditor& rotationEditor;
        BanListEditor& banListEditor;
        // The ban list string that the settings form and the running server share.
        BanListString& bannedListString;
        AdminController& admin;

        // The settings as the form holds them now.
        std::function<ServerSettings()> currentSettings;
        // Tidies the timed-message fields of the form before a launch.
        std::function<void()> checkServMessNow;
        // The game folder (preference "gameAppPath").
        std::function<QString()> gameFolder;
        // The stored server-list ID (preference "serverID") and its keeping.
        std::function<QString()> serverID;
        std::function<void(const QString&)> setServerID;
        // Redraws the application icon with the player count.
        std::function<void(int)> updateApplicationBadge;
        // Marks the configuration as edited (after a run that banned players by hand).
        std::function<void()> documentEdited;
        // Whether a dedicated server process runs on the machine; by default whether a
        // process runs the server program from the game folder.
        std::function<bool()> gameProcessRuns;
        // Lines for the system log; optional.
        std::function<void(const QString&)> log;
        // Preference "restartCrashedServer"; optional, on by default.
        std::function<bool()> restartCrashedServer;
        // The game folder's server program and its engine; optional, by default mohaas_server
        // run as the Spearhead server.
        std::function<ServerProgram()> serverProgram;
    };

    explicit LaunchController(Dependencies dependencies, QObject* parent = nullptr);
    ~LaunchController() override;

    RunState runState() const { return state; }
    // The child has been seen running.
    bool isRunning() const { return run() && run()->isRunning(); }
    // From a launch that passed its checks until the clean-up of its run has finished.
    bool runInProgress() const { return state != RunState::Idle; }

    // For the exit sequence: stop the running server without the question, then wait at most
    // timeout for the run to end, processing events meanwhile. Returns whether no run is left.
    void stopWithoutQuestion();
    bool waitForRunEnd(std::chrono::milliseconds timeout);

    // Console lines about the loaded document (its values cut to their fields' limits), shown
    // after the banner of the next launch; a new document replaces them.
    void setDocumentNotes(const QStringList& lines) { documentNotes = lines; }

    // The current or last run (null before the first launch), for the program's parts that show
    // its console and for tests.
    ServerRun* currentRun() const { return run(); }

    // What keeps the polls of each run from the next launch on (the player history).
    // Preference "consoleLogLimitMB", read at each launch; without it 100 MB.
    void setConsoleLogLimit(std::function<int()> limitMB) { consoleLogLimitMB = std::move(limitMB); }
    void setPollRecorders(std::function<std::shared_ptr<PollRecorder>()> make) {
        makePollRecorder = std::move(make);
    }

    // Whether a run polls as soon as the engine says it is up (on unless a test of the poll's
    // schedule counts from the start alone).
    void setPollWhenEngineUp(bool on) { pollWhenEngineUp = on; }

    // The console banner of every launch (launchBanner), as the window's tests compare it.
    static QString banner(ServerEngine engine = ServerEngine::Spearhead) { return launchBanner(engine); }

public Q_SLOTS:
    // The launch button and menu item.
    void launchGame();
    // The launch itself, also called directly by the automatic launch at start-up.
    void launchGameInit();
    // The supervision of a server elsewhere through its remote console, in the management window
    // with the form's timed messages, ban list and auto-kick; its stop is a disconnection.
    void attachRemote(const RconAddress& address, const QByteArray& password);
    // The stop action of manQuitButton and stopMenuItem; asks first when players are connected.
    void quitGame();
    // forceStopButton, offered while a stop is under way: ends the server at once after a question.
    void forceStop();
    // Hands the form's current settings to the running server.
    void refreshRunSettings();

    void showManagementWindow();
    void hideManagementWindow();

Q_SIGNALS:
    // The run has been handed its process.
    void runStarted();
    // The clean-up of a run has finished; the program is idle again.
    void runEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ServerRun* run() const { return session.run(); }
    void prepareWindowsForLaunch();
    // The run's part of the plan, read after the windows have tidied the form for the launch.
    void fillRunPlan(ServerSession::Plan& plan);
    void connectSession();
    void connectRun();
    // The ban list tab's edits during the run reach the run.
    void connectBanListEdits(ServerRun* r);
    void setState(RunState newState);
    void returnToIdleAfterFailedLaunch();
    // The windows return to a server of ours.
    void forgetRemoteServer();
    void alertCannotStart(const QString& reason);
    void setStatusMessage(const StatusText& status);
    void requestStop();
    void runHasEnded();
    void alertStoppedAtStartUp(const ServerRun::EndInfo& end);

    Dependencies deps;
    RunState state = RunState::Idle;
    QStringList documentNotes;
    // The launches and their runs; the console's view is declared after it, so it goes first.
    ServerSession session;
    std::unique_ptr<ConsoleView> consoleView;
    std::function<std::shared_ptr<PollRecorder>()> makePollRecorder;
    std::function<int()> consoleLogLimitMB;
    bool pollWhenEngineUp = true;
    bool askingForceStop = false; // the Force stop question is open
    // The address of the server elsewhere that the run reaches; empty for a server of ours.
    QString remoteAddress;
};
