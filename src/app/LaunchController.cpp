/*
 * Drives a server run from the two windows: it checks and starts a launch or a remote connection,
 * passes the run's signals to the windows and the admin controller, and returns to the settings
 * when the run ends. The state goes from Idle to Running to Stopping and back to Idle, though a
 * failed launch or a server that ends by itself skips Stopping. The session's signals are
 * connected once, the run's after each launch. remoteAddress, empty for a local server, selects
 * the wording and the way of stopping in the paths both kinds share.
 */
#include "app/LaunchController.h"

#include <QEvent>
#include <QEventLoop>
#include <QTimer>

#include "admin/ConsoleCommands.h"
#include "app/AdminController.h"
#include "bans/BanListString.h"
#include "online/WebAddresses.h"
#include "server/Clock.h"
#include "server/LaunchText.h"
#include "server/RemoteLink.h"
#include "settings/IntegerReading.h"
#include "ui/BanListEditor.h"
#include "ui/ColouredText.h"
#include "ui/ConsoleView.h"
#include "ui/DesktopNotifications.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/RotationEditor.h"

namespace {

const QString cannotLaunchTitle = QStringLiteral("Cannot launch the server");
const QString launchingText = QStringLiteral("Launching the server...");
const QString waitingForGameText = QStringLiteral("Please wait while the game starts...");

QString connectingText(const QString& address) {
    return QStringLiteral("Connecting to %1...").arg(address);
}

} // namespace

LaunchController::LaunchController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)), session(deps.clock) {
    connectSession();
    MainWindow& main = deps.mainWindow;
    ManagementWindow& man = deps.managementWindow;
    // The filter lets eventFilter see the window's close event and turn it into a stop request.
    man.installEventFilter(this);
    connect(&main, &MainWindow::launchRequested, this, &LaunchController::launchGame);
    connect(&main, &MainWindow::stopRequested, this, &LaunchController::quitGame);
    connect(&man, &ManagementWindow::stopRequested, this, &LaunchController::quitGame);
    connect(&man, &ManagementWindow::forceStopRequested, this, &LaunchController::forceStop);
    connect(&deps.admin, &AdminController::botsChanged, this, &LaunchController::refreshRunSettings);

    // The state of the controls while nothing runs; the launch button itself follows the game
    // folder check.
    const bool launchEnabled = main.launchEnabled();
    applyRunState(main, man, RunState::Idle);
    // Puts back the value read before applyRunState, so that the Idle state does not overrule it.
    main.setLaunchButtonEnabled(launchEnabled);
    man.showWaitingForGame(waitingForGameText);
}

LaunchController::~LaunchController() {
    // The run goes first: it ends its server and its threads.
    consoleView.reset();
}

// Keeps the member and the controls of both windows in step. The supervisionEnding handler calls
// applyRunState directly instead, so for that stretch the controls show Idle while state, and with
// it runInProgress(), still reports a run.
void LaunchController::setState(RunState newState) {
    state = newState;
    applyRunState(deps.mainWindow, deps.managementWindow, newState);
}

// --- The launch ---------------------------------------------------------------------------------

void LaunchController::launchGame() {
    launchGameInit();
}

// The order of the checks decides what the administrator hears. A server process that already runs
// is reported whatever the state, a run of our own then ends the call silently, and the other
// refusals are reported only when idle.
void LaunchController::launchGameInit() {
    const ServerProgram program = deps.serverProgram ? deps.serverProgram() : ServerProgram{};
    ServerSession::Plan plan;
    plan.gameFolder = deps.gameFolder();
    plan.program = program;
    plan.settings = deps.currentSettings();
    // The editor's rotation is the one the administrator sees.
    plan.rotation =
        LaunchRotation{deps.rotationEditor.currentGameTypeTag(), deps.rotationEditor.mapRotation()};
    plan.serverProcessRuns = deps.gameProcessRuns;
    const std::optional<ServerSession::Refused> refused = ServerSession::check(plan);
    if (refused && refused->refusal == ServerSession::Refusal::ServerProcessRuns) {
        deps.dialogs.alertWithHelp(cannotLaunchTitle, refused->text,
                                   {QStringLiteral("OK"), QStringLiteral("Online help")},
                                   HelpTopic::QuitServerProcess);
        return;
    }
    // A run of our own that is still starting or cleaning up counts as running too.
    if (state != RunState::Idle)
        return;
    if (refused && refused->refusal == ServerSession::Refusal::ScriptFolder) {
        deps.dialogs.alertWithHelp(cannotLaunchTitle, refused->text,
                                   {QStringLiteral("OK"), QStringLiteral("Online help")},
                                   HelpTopic::SavingFiles);
        // The state is Idle already, but this also resets the status text and the busy indicators
        // and emits runEnded, which the other refusals do not.
        returnToIdleAfterFailedLaunch();
        return;
    }
    if (refused) {
        deps.mainWindow.showMapsPage();
        deps.dialogs.beep();
        deps.dialogs.alert(cannotLaunchTitle, refused->text, {QStringLiteral("OK")});
        return;
    }
    // From here runInProgress() is true, so another launch or attachRemote stops at its own state
    // check.
    setState(RunState::Running);
    prepareWindowsForLaunch();

    // Reads the settings a second time on purpose: prepareWindowsForLaunch has tidied the form
    // since the copy used for the checks was taken.
    fillRunPlan(plan);
    // Worked out now because the plan is moved into the session below, and appended only after the
    // launch, when the new run's console can be reached.
    const QString warning = ServerSession::folderWarning(plan);

    // The view of the last run's console goes before its run.
    consoleView.reset();
    session.launch(std::move(plan));
    if (!warning.isEmpty())
        run()->console().append(warning + QLatin1Char('\n'));
    consoleView = deps.managementWindow.showConsole(run()->console());
    consoleView->flush();
    deps.admin.attach(run());
    connectRun();
}

void LaunchController::attachRemote(const RconAddress& address, const QByteArray& password) {
    if (state != RunState::Idle)
        return;
    setState(RunState::Running);
    // Must be set before the session attaches, since the aboutToStart handler and alertCannotStart
    // choose their texts by whether it is empty.
    remoteAddress = address.text();
    prepareWindowsForLaunch();
    deps.managementWindow.showRemoteServer(remoteAddress);
    deps.managementWindow.showServerState(ManagementWindow::runningState());
    // Replaces the launching text that prepareWindowsForLaunch has just shown.
    setStatusMessage({connectingText(remoteAddress), StatusColour::Black});
    deps.mainWindow.showStopAsDisconnect(true);

    ServerSession::Plan plan;
    fillRunPlan(plan);
    // The server's own password is the one given; its port is the address's.
    plan.settings.setRconPass.clear();
    plan.settings.netPort = address.port;
    // The remote console does not say which engine answers: that of the server program chosen
    // here is taken (OpenMoHAA gets its own ban lines, the Spearhead server auto-kick alone).
    if (deps.serverProgram)
        plan.program = deps.serverProgram();
    // Comes after fillRunPlan, which sets this from the preference. A server elsewhere cannot be
    // started again from here, so the preference must not apply.
    plan.restartCrashedServer = false;
    // The lambda below keeps its own copy of the address and password, so it can make a link after
    // this function has returned. The clock is only referenced, which holds because the
    // dependencies outlive the controller.
    const RemoteLink::Options link{address, password, {}};
    Clock& clock = deps.clock;
    consoleView.reset();
    session.attach(std::move(plan), remoteAddress,
                   [link, &clock] { return std::make_shared<RemoteLink>(link, clock); });
    consoleView = deps.managementWindow.showConsole(run()->console());
    consoleView->flush();
    deps.admin.attach(run());
    connectRun();
}

// Shared by the local launch and the remote connection. It replaces the settings but leaves the
// game folder, program, rotation and process check as the caller set them, so callers make their
// own overrides after it.
void LaunchController::fillRunPlan(ServerSession::Plan& plan) {
    plan.settings = deps.currentSettings();
    plan.serverId = deps.serverID();
    // The ban list as the editor holds it, which a run's bans by hand have also changed.
    plan.bannedListString = deps.bannedListString.get();
    plan.restartCrashedServer = deps.restartCrashedServer ? deps.restartCrashedServer() : true;
    // Without this function the plan keeps the limit it was built with; the poll recorder below is
    // optional in the same way.
    if (consoleLogLimitMB)
        plan.consoleLogLimitMB = consoleLogLimitMB();
    // A preference shown among the message settings, so it is read from its box like they are.
    plan.advertise = deps.mainWindow.advertises();
    if (makePollRecorder)
        plan.pollRecorder = makePollRecorder();
    plan.pollWhenEngineUp = pollWhenEngineUp;
    // The exchange empties the list as it hands it over, so the notes appear in one launch and a
    // restart of the same document does not repeat them.
    plan.documentNotes = std::exchange(documentNotes, {});
}

void LaunchController::prepareWindowsForLaunch() {
    ManagementWindow& man = deps.managementWindow;
    deps.checkServMessNow();

    // An empty list must not give an empty map item.
    man.offerMaps(ConsoleCommands::mapListPrompt,
                  deps.rotationEditor.availableMapList().split(QLatin1Char(' '), Qt::SkipEmptyParts));

    // The two indicators end separately: childStarted clears the settings window's, and the first
    // poll result, good or failed, clears the management window's. A launch that fails earlier has
    // both cleared by returnToIdleAfterFailedLaunch.
    deps.mainWindow.setBusy(true);
    man.setBusy(true);
    setStatusMessage({launchingText, StatusColour::Black});
    deps.managementWindow.showServerState(ManagementWindow::runningState());

    deps.admin.checkBotsValue();
    man.showBots(QString::number(readInteger(deps.mainWindow.botsText())));
}

void LaunchController::connectSession() {
    connect(&session, &ServerSession::scriptNotDeleted, this, [this](const QString& line) {
        if (deps.log)
            deps.log(line);
    });
    connect(&session, &ServerSession::aboutToStart, this, [this] {
        deps.managementWindow.showServerName(remoteAddress.isEmpty() ? session.launchSettings().serverName
                                                                     : remoteAddress);
        deps.admin.setManServerStatus(
            StatusText::action(remoteAddress.isEmpty() ? launchingText : connectingText(remoteAddress)));
        showManagementWindow();
    });
    connect(&session, &ServerSession::started, this, &LaunchController::runStarted);
    // The alert must come before returnToIdleAfterFailedLaunch, which clears the remoteAddress
    // that alertCannotStart reads to choose its title. Only NotStarted hides the management
    // window.
    connect(&session, &ServerSession::launchFailed, this,
            [this](ServerSession::Failure failure, const QString& text) {
                if (failure == ServerSession::Failure::ScriptNotSaved)
                    deps.dialogs.alertWithHelp(cannotLaunchTitle, text,
                                               {QStringLiteral("OK"), QStringLiteral("Online help")},
                                               HelpTopic::SavingFiles);
                if (failure == ServerSession::Failure::NotStarted) {
                    alertCannotStart(text);
                    hideManagementWindow();
                }
                returnToIdleAfterFailedLaunch();
            });
}

void LaunchController::connectRun() {
    ServerRun* r = run();
    // An empty error text means there is nothing to report, and the flag is not used. The return
    // to idle is left to the ended signal.
    connect(r, &ServerRun::childStarted, this, [this](bool, const QString& errorText) {
        deps.mainWindow.setBusy(false);
        if (!errorText.isEmpty())
            alertCannotStart(errorText);
    });
    connect(r, &ServerRun::serverRunning, this, [this] { setStatusMessage(StatusText::running()); });
    // An answer of either kind ends the wait. A state other than Running changes the status text
    // alone and leaves the window's server state as it was.
    connect(r, &ServerRun::pollState, this, [this](StatusParseResult::ServerState polled) {
        deps.managementWindow.setBusy(false);
        if (polled == StatusParseResult::ServerState::Running) {
            deps.managementWindow.showServerState(ManagementWindow::runningState());
            deps.admin.setManServerStatus(StatusText::running());
        } else {
            deps.admin.setManServerStatus(StatusText::notRunning());
        }
    });
    // The table and status follow in the admin controller; the title, spinner and badge here.
    connect(r, &ServerRun::pollFailed, this, [this](const QString& text) {
        deps.managementWindow.setBusy(false);
        // ServerRun's own text for a stopped engine is the only mark that tells the two cases
        // apart, so the comparison must use that function and not a copy of its wording.
        deps.managementWindow.showServerState(text == ServerRun::engineNotRunningText()
                                                  ? QStringLiteral("server not running")
                                                  : QStringLiteral("server not answering"));
        deps.updateApplicationBadge(0);
    });
    connect(r, &ServerRun::playersChanged, this,
            [this](const ServerRun::Players& players) { deps.updateApplicationBadge(players.count); });
    connect(r, &ServerRun::messageShown, this,
            [this](const QString& text) { deps.managementWindow.showServerMessage(text); });
    connect(r, &ServerRun::banListUpdated, this,
            [this](const QString& bans) { deps.bannedListString.set(bans); });
    connectBanListEdits(r);
    connect(r, &ServerRun::serverIdChanged, this, [this](const QString& id) { deps.setServerID(id); });
    connect(r, &ServerRun::supervisionEnding, this, [this] {
        // The controls return at once; the run itself is over only once it has cleaned up.
        applyRunState(deps.mainWindow, deps.managementWindow, RunState::Idle);
    });
    connect(r, &ServerRun::serverNotRunning, this, [this] { setStatusMessage(StatusText::notRunning()); });
    connect(r, &ServerRun::ended, this, &LaunchController::runHasEnded);
    // An administrator who is not looking at the run hears of its troubles from the desktop.
    connect(r, &ServerRun::notified, this, [this](const Notice& notice) {
        if (DesktopNotifications::wanted(notice, deps.managementWindow.isActiveWindow()))
            DesktopNotifications::show(notice);
    });
}

// An entry of the run is dropped only if the editor showed it before and has it no more. Say the
// editor showed A and B, the run has since added C, and the administrator removes B and adds D.
// The run holds A, B, C and the editor A, D. A stays, B goes, C stays because it was not shown,
// and D is appended, giving A, C, D. The shared pointer carries the last shown list from one edit
// to the next.
void LaunchController::connectBanListEdits(ServerRun* r) {
    // Bans added or removed in the ban list tab during the run reach the run's list (and an engine
    // that keeps bans) at once; the bans the run made meanwhile stay.
    auto shown = std::make_shared<BanEntries>(deps.banListEditor.banEntries());
    connect(&deps.banListEditor, &BanListEditor::edited, r, [this, r, shown] {
        // With r as the context object the connection ends when the run is destroyed. This test
        // covers the time between the run's end and its destruction, including the edit that
        // runHasEnded itself may cause in the editor.
        if (r->hasEnded())
            return;
        const BanEntries now = deps.banListEditor.banEntries();
        QList<BanEntry> kept;
        for (const BanEntry& entry : r->banEntries())
            if (!shown->find(entry.address) || now.find(entry.address))
                kept.append(entry);
        // Holds the run's entries alone, so for an address in both lists the run's entry is kept
        // and the editor's is not added.
        BanEntries updated(kept);
        for (const BanEntry& entry : now)
            if (!updated.find(entry.address))
                kept.append(entry);
        r->setBanEntries(BanEntries(kept));
        *shown = now;
    });
}

// Collects the run's results first, then detaches the admin controller and goes to Idle. The
// status texts follow the state change, and runEnded comes last, so that its receivers, such as
// the loop in waitForRunEnd, find runInProgress() false.
void LaunchController::runHasEnded() {
    deps.managementWindow.setForceStopOffered(false);
    // The server has gone by itself: the question whether to force it is moot.
    if (askingForceStop)
        deps.dialogs.closeOpenAlert();
    const ServerRun::EndInfo end = run()->endInfo();
    // A run that left the bans alone does not touch the editor or mark the configuration as
    // edited.
    if (run()->banListChanged()) {
        deps.banListEditor.takeBansOfRun(run()->banEntries());
        if (deps.documentEdited)
            deps.documentEdited();
    }
    deps.updateApplicationBadge(0);
    hideManagementWindow();
    consoleView->flush();
    deps.admin.attach(nullptr);
    forgetRemoteServer();
    setState(RunState::Idle);
    // A server that ended on its own says why on the settings window, where the administrator
    // is back; one that failed right at its start shows its last words too.
    if (!end.unexpectedLine.isEmpty())
        setStatusMessage({end.unexpectedLine, StatusColour::Red});
    // Both conditions count: an end at start-up for another reason brings no alert, and a server
    // that ends later gives only the red line above.
    if (end.endedAtStartUp &&
        (end.reason == ServerRun::End::ServerEnded || end.reason == ServerRun::End::GaveUp))
        alertStoppedAtStartUp(end);
    emit runEnded();
}

// With the line "Server ended" and the console lines a and b, the message is "Server ended.", the
// heading after a blank line, another blank line, then a and b on a line each. Without console
// lines only the first sentence remains.
void LaunchController::alertStoppedAtStartUp(const ServerRun::EndInfo& end) {
    QString message = end.unexpectedLine + QLatin1Char('.');
    if (!end.lastConsoleLines.isEmpty())
        message += QStringLiteral("\n\nThe last lines of its console:\n\n") +
                   end.lastConsoleLines.join(QLatin1Char('\n'));
    deps.dialogs.beep();
    deps.dialogs.alert(QStringLiteral("The server stopped at start-up"), message, {QStringLiteral("OK")});
}

// The flag is set while the question is open so that runHasEnded can close it. The run may
// therefore be over when ask returns, which is why the run and the state are tested again before
// forcing anything.
void LaunchController::forceStop() {
    if (state != RunState::Stopping || !run())
        return;
    deps.dialogs.beep();
    askingForceStop = true;
    const Answer answer = deps.dialogs.ask(
        QStringLiteral("Force the server to stop?"),
        QStringLiteral("The server is ended at once, without its own shutdown. Players are dropped."),
        {QStringLiteral("Force stop"), QStringLiteral("Cancel")});
    askingForceStop = false;
    if (answer == Answer::First && run() && state == RunState::Stopping)
        run()->forceStop();
}

// Also called after local runs, where the address is already empty. A leftover address would give
// the next local launch the texts of a remote one and a stop without the question about players.
void LaunchController::forgetRemoteServer() {
    remoteAddress.clear();
    deps.managementWindow.showRemoteServer({});
    deps.mainWindow.showStopAsDisconnect(false);
}

// Undoes the launch preparations when runHasEnded will not do it. Both busy indicators are cleared
// here because no childStarted or poll result is expected to do so.
void LaunchController::returnToIdleAfterFailedLaunch() {
    forgetRemoteServer();
    setState(RunState::Idle);
    setStatusMessage(StatusText::notRunning());
    deps.mainWindow.setBusy(false);
    deps.managementWindow.setBusy(false);
    deps.admin.attach(nullptr);
    emit runEnded();
}

void LaunchController::alertCannotStart(const QString& reason) {
    if (!remoteAddress.isEmpty()) {
        deps.dialogs.alert(QStringLiteral("Cannot connect to the server"), reason, {QStringLiteral("OK")});
        return;
    }
    // The sentence adds its own full stop, so the reason should come without one.
    deps.dialogs.alertWithHelp(
        cannotLaunchTitle, QStringLiteral("The dedicated server could not be started: %1.").arg(reason),
        {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::ServerDoesNotStart);
}

void LaunchController::setStatusMessage(const StatusText& status) {
    deps.mainWindow.showStatusMessage(status.text, namedColour(status.colour));
}

void LaunchController::refreshRunSettings() {
    // run() can still give the last run after it has ended, so a run alone does not prove that one
    // is in progress.
    if (run() && state != RunState::Idle)
        run()->updateSettings(deps.currentSettings());
}

// --- Windows and stopping -----------------------------------------------------------------------

void LaunchController::showManagementWindow() {
    // The new window is shown before the old one is hidden, so that a window stays on screen
    // during the switch; hideManagementWindow keeps the same order.
    deps.managementWindow.show();
    deps.managementWindow.raise();
    deps.managementWindow.activateWindow();
    deps.mainWindow.hide();
}

void LaunchController::hideManagementWindow() {
    deps.mainWindow.show();
    deps.mainWindow.raise();
    deps.mainWindow.activateWindow();
    deps.managementWindow.showWaitingForGame(waitingForGameText);
    deps.managementWindow.hide();
}

bool LaunchController::eventFilter(QObject* watched, QEvent* event) {
    // Closing the management window during a run is the stop action; the window stays until
    // the run has ended and the end of supervision hides it.
    if (watched == &deps.managementWindow && event->type() == QEvent::Close && runInProgress()) {
        // Ignoring the event keeps the window open, and returning true ends its handling here.
        // That holds even if the administrator cancels the question or a stop is already under
        // way; without a run the window closes normally.
        event->ignore();
        quitGame();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LaunchController::quitGame() {
    if (state != RunState::Running || !run() || run()->stopRequested())
        return;
    // A disconnection leaves the players where they are.
    if (deps.admin.playerCount() != 0 && remoteAddress.isEmpty()) {
        deps.dialogs.beep();
        // Cancel is the first button here, so consent is Answer::Second. In forceStop the
        // consenting button comes first; changing the order of the buttons means changing the test
        // too.
        const Answer answer = deps.dialogs.ask(QStringLiteral("There are players connected"),
                                               QStringLiteral("Are you sure you want to kill the server?"),
                                               {QStringLiteral("Cancel"), QStringLiteral("OK")});
        // The run may have ended, or been stopped, while the question was open.
        if (answer != Answer::Second || state != RunState::Running || !run() || run()->hasEnded() ||
            run()->stopRequested())
            return;
    }
    requestStop();
}

// Only asks for the stop and does not wait; waitForRunEnd does the waiting.
void LaunchController::stopWithoutQuestion() {
    if (state != RunState::Running || !run() || run()->stopRequested())
        return;
    requestStop();
}

// Callers have checked that there is a run. The request itself comes last: if the run ended within
// that call, runHasEnded would already have set Idle, and a state change after it would leave
// Stopping behind.
void LaunchController::requestStop() {
    setState(RunState::Stopping);
    deps.managementWindow.setForceStopOffered(true);
    deps.managementWindow.setBusy(true);
    deps.admin.setManServerStatus(
        StatusText::action(remoteAddress.isEmpty() ? QStringLiteral("Please wait, server is going down...")
                                                   : QStringLiteral("Disconnecting...")));
    run()->requestStop();
}

bool LaunchController::waitForRunEnd(std::chrono::milliseconds timeout) {
    if (!runInProgress())
        return true;
    // The nested loop keeps events flowing, without which the run could not report its end.
    // Whichever comes first, runEnded or the timer, quits it. With a timeout of 5000 ms, a run
    // that ends after 1200 ms gives true at once, and one still cleaning up at 5000 ms gives
    // false.
    QEventLoop loop;
    connect(this, &LaunchController::runEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return !runInProgress();
}
