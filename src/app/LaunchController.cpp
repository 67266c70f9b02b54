#include "app/LaunchController.h"

#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTimer>

#include <csignal>

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "admin/LeadMessages.h"
#include "admin/StatusParser.h"
#include "app/BanListEditor.h"
#include "app/ConsoleView.h"
#include "app/RotationEditor.h"
#include "app/SupervisionHost.h"
#include "bans/BanListString.h"
#include "online/WebAddresses.h"
#include "server/ChildProcess.h"
#include "server/Clock.h"
#include "server/LaunchArguments.h"
#include "server/OutputReader.h"
#include "server/ProcessList.h"
#include "server/ServerScript.h"
#include "server/SupervisionSettings.h"
#include "server/Supervisor.h"
#include "settings/IntegerReading.h"
#include "ui/ColouredText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/Spinner.h"

namespace {

const QString cannotLaunchTitle = QStringLiteral("Cannot launch the server");
const QString launchingText = QStringLiteral("Launching the server...");
const QString waitingForGameText = QStringLiteral("Please wait while the game starts...");

bool bothListSettingsOn(const ServerSettings& settings) {
    return settings.showInMRVServerList && settings.isOnlineServer;
}

} // namespace

LaunchController::LaunchController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(std::move(dependencies)), channel(deps.clock) {
    tableProxy.setSourceModel(&tableModel);
    tableProxy.setSortRole(PlayerTableModel::sortRole);
    tableProxy.setDynamicSortFilter(true);
    auto& man = deps.managementWindow.ui;
    man.playerTable->setModel(&tableProxy);
    man.playerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on a header sorts the view only; without a click the rows stand in list order. The
    // header turns its own indicator on each click (the same column again reverses it), so the
    // view follows the indicator rather than keeping an order of its own.
    QHeaderView* header = man.playerTable->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int column, Qt::SortOrder order) {
                header->setSortIndicatorShown(true);
                tableProxy.sort(column, order);
            });

    consoleView = new ConsoleView(consoleBuffer, *man.theText, this);
    man.manSpinner->setHiddenWhenStopped(true);
    deps.managementWindow.installEventFilter(this);
    connectControls();

    // The state of the controls while nothing runs; the launch button itself follows the game
    // folder check.
    auto& ui = deps.mainWindow.ui;
    ui.fileNewMenuItem->setEnabled(true);
    ui.fileOpenMenuItem->setEnabled(true);
    ui.stopMenuItem->setEnabled(false);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(false);
    ui.kickMenuItem->setEnabled(false);
    ui.banMenuItem->setEnabled(false);
    man.noOfPlayers->setText(waitingForGameText);
    man.manCurrentMap->setText(waitingForGameText);
}

LaunchController::~LaunchController() {
    if (supervisor && !supervisor->isFinished()) {
        // The program is going away in the middle of a run: ask the server to quit, and end it
        // if it does not, so that the loop can finish and nothing is left running.
        flags.weHaveToQuit = true;
        if (!supervisor->wait(std::chrono::seconds(5)) && child && child->pid() > 0)
            ::kill(child->pid(), SIGKILL);
    }
    supervisor.reset();
    reader.reset();
    channel.setChild(nullptr);
}

bool LaunchController::isRunning() const {
    return flags.gameIsRunning;
}

QString LaunchController::banner() {
    return QStringLiteral("MoH:Spearhead server run by Morvane - Spearhead.\n"
                          "Morvane is free software and comes with no warranty; see its web site.\n"
                          "\n"
                          "The dedicated server mohaas_server is the property of Electronic Arts Inc.\n");
}

void LaunchController::connectControls() {
    auto& ui = deps.mainWindow.ui;
    auto& man = deps.managementWindow.ui;
    connect(ui.launchButton, &QPushButton::clicked, this, &LaunchController::launchGame);
    connect(ui.launchMenuItem, &QAction::triggered, this, &LaunchController::launchGame);
    connect(ui.stopMenuItem, &QAction::triggered, this, &LaunchController::quitGame);
    connect(man.manQuitButton, &QPushButton::clicked, this, &LaunchController::quitGame);
    connect(man.mapSelector, &QComboBox::activated, this, &LaunchController::changeMapButtonControl);
    connect(man.mapSelector, &QComboBox::currentIndexChanged, this,
            &LaunchController::changeMapButtonControl);
    connect(man.mapSelectorButton, &QPushButton::clicked, this, &LaunchController::changeMap);
    connect(ui.mapMenuItem, &QAction::triggered, this, &LaunchController::changeMap);
    connect(man.manSetBotsButton, &QPushButton::clicked, this, &LaunchController::changeBotsAmount);
    connect(ui.talkMenuItem, &QAction::triggered, this, &LaunchController::talkToPlayers);
    connect(ui.kickMenuItem, &QAction::triggered, this, &LaunchController::manKickPlayer);
    connect(ui.banMenuItem, &QAction::triggered, this, &LaunchController::manBanPlayer);
    connect(man.manKickButton, &QPushButton::clicked, this, &LaunchController::manKickPlayer);
    connect(man.manBanButton, &QPushButton::clicked, this, &LaunchController::manBanPlayer);
    connect(man.rconSendButton, &QPushButton::clicked, this, &LaunchController::rconCommand);
    man.playerTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    man.playerTable->addAction(ui.kickMenuItem);
    man.playerTable->addAction(ui.banMenuItem);
}

void LaunchController::onMainThread(std::function<void()> f) {
    QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection);
}

// --- The launch ---------------------------------------------------------------------------------

void LaunchController::launchGame() {
    launchGameInit();
}

void LaunchController::launchGameInit() {
    auto& ui = deps.mainWindow.ui;
    auto& man = deps.managementWindow.ui;

    const ServerProgram program = deps.serverProgram ? deps.serverProgram() : ServerProgram{};
    if (deps.gameProcessRuns ? deps.gameProcessRuns()
                             : ProcessList::gameProcessRuns(program.fileName, deps.gameFolder())) {
        deps.dialogs.alertWithHelp(
            cannotLaunchTitle,
            QStringLiteral("The dedicated server process is already running. Please quit the process."),
            {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::QuitServerProcess);
        return;
    }
    // A run of our own that is still starting or cleaning up counts as running too.
    if (flags.gameIsRunning || runActive)
        return;
    runActive = true;
    stopRequested = false;

    deps.checkServMessNow();

    flags.banListChanged = false;
    players.clear();
    reloadPlayerTable();

    man.mapSelector->clear();
    man.mapSelector->addItem(ConsoleCommands::mapSelectorPrompt);
    // An empty list must not give an empty map item.
    man.mapSelector->addItems(
        deps.rotationEditor.availableMapList().split(QLatin1Char(' '), Qt::SkipEmptyParts));
    man.mapSelector->setCurrentIndex(0);
    man.mapSelectorButton->setEnabled(false);

    ui.spinner->start();
    man.manSpinner->setHiddenWhenStopped(true);
    man.manSpinner->start();

    setStatusMessage({launchingText, QColor(Qt::black)});
    ui.launchButton->setEnabled(false);

    checkBotsValue();
    man.manSetBotsLabel->setText(QString::number(readInteger(ui.botsLabel->text())));

    setRunningMenuStates();
    man.manQuitButton->setEnabled(true);

    consoleBuffer.replace(banner());
    consoleView->flush();

    deps.clock.sleepFor(std::chrono::seconds(1));

    const ServerSettings settings = deps.currentSettings();
    {
        std::lock_guard lock(settingsMutex);
        runSettings = settings;
    }
    runGameFolder = deps.gameFolder();
    if (!ServerScript::write(runGameFolder, program.engine, settings,
                             deps.rotationEditor.currentGameTypeTag(), deps.rotationEditor.mapRotation())) {
        deps.dialogs.alertWithHelp(
            cannotLaunchTitle, QStringLiteral("The server configuration file could not be saved."),
            {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::SavingFiles);
        returnToIdleAfterFailedLaunch();
        return;
    }

    const QString executable = runGameFolder + u'/' + program.fileName;
    const QStringList arguments =
        launchArguments(program.engine, settings.setNetPort, settings.isOnlineServer);

    man.manServerName->setText(settings.serverName);
    setManServerStatus(StatusText::action(launchingText));

    showManagementWindow();

    if (bothListSettingsOn(settings))
        storeServerId(serverList.mrvServerSignOn(deps.serverID(), settings, consoleAppender()));

    child = std::make_shared<ChildProcess>(executable, arguments, runGameFolder);
    const QString pipeError = child->openPipes();
    if (!pipeError.isEmpty()) {
        alertCannotStart(pipeError);
        child.reset();
        ServerScript::remove(runGameFolder);
        hideManagementWindow();
        returnToIdleAfterFailedLaunch();
        return;
    }
    channel.setChild(child);
    reader = std::make_unique<OutputReader>(child->outputFd(), consoleBuffer);
    host = std::make_unique<SupervisionHost>(*this);
    supervisor = std::make_unique<Supervisor>(*child, channel, consoleBuffer, deps.clock, flags, *host);
    supervisor->start();
    emit runStarted();
}

void LaunchController::returnToIdleAfterFailedLaunch() {
    setIdleControls();
    setStatusMessage(StatusText::notRunning());
    deps.mainWindow.ui.spinner->stop();
    deps.managementWindow.ui.manSpinner->stop();
    runActive = false;
    emit runEnded();
}

void LaunchController::alertCannotStart(const QString& reason) {
    deps.dialogs.alertWithHelp(
        cannotLaunchTitle, QStringLiteral("The dedicated server could not be started: %1.").arg(reason),
        {QStringLiteral("OK"), QStringLiteral("Online help")}, HelpTopic::ServerDoesNotStart);
}

void LaunchController::setRunningMenuStates() {
    auto& ui = deps.mainWindow.ui;
    ui.launchMenuItem->setEnabled(false);
    ui.stopMenuItem->setEnabled(true);
    ui.fileNewMenuItem->setEnabled(false);
    ui.fileOpenMenuItem->setEnabled(false);
    ui.fileRecentMenuItem->setEnabled(false);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(true);
    ui.kickMenuItem->setEnabled(true);
    ui.banMenuItem->setEnabled(true);
    ui.quitMenuItem->setEnabled(false);
    ui.prefsMenuItem->setEnabled(false);
    ui.checkUpdateMenuItem->setEnabled(false);
}

void LaunchController::setIdleControls() {
    auto& ui = deps.mainWindow.ui;
    ui.launchButton->setEnabled(true);
    ui.launchMenuItem->setEnabled(true);
    ui.stopMenuItem->setEnabled(false);
    ui.fileNewMenuItem->setEnabled(true);
    ui.fileOpenMenuItem->setEnabled(true);
    ui.fileRecentMenuItem->setEnabled(true);
    ui.mapMenuItem->setEnabled(false);
    ui.talkMenuItem->setEnabled(false);
    ui.kickMenuItem->setEnabled(false);
    ui.banMenuItem->setEnabled(false);
    ui.quitMenuItem->setEnabled(true);
    ui.prefsMenuItem->setEnabled(true);
    ui.checkUpdateMenuItem->setEnabled(true);
}

void LaunchController::setManServerStatus(const StatusText& status) {
    setColouredText(*deps.managementWindow.ui.manServerStatus, status.text, status.colour);
}

void LaunchController::setStatusMessage(const StatusText& status) {
    setColouredText(*deps.mainWindow.ui.statusMessage, status.text, status.colour);
}

void LaunchController::showCurrentServMess(const QString& text) {
    deps.managementWindow.ui.currentServMess->setText(text);
}

void LaunchController::refreshRunSettings() {
    const ServerSettings settings = deps.currentSettings();
    std::lock_guard lock(settingsMutex);
    runSettings = settings;
}

ServerSettings LaunchController::runSettingsCopy() const {
    std::lock_guard lock(settingsMutex);
    return runSettings;
}

// --- Windows and stopping -----------------------------------------------------------------------

void LaunchController::showManagementWindow() {
    deps.managementWindow.show();
    deps.managementWindow.raise();
    deps.managementWindow.activateWindow();
    deps.mainWindow.hide();
}

void LaunchController::hideManagementWindow() {
    deps.mainWindow.show();
    deps.mainWindow.raise();
    deps.mainWindow.activateWindow();
    deps.managementWindow.ui.noOfPlayers->setText(waitingForGameText);
    deps.managementWindow.ui.manCurrentMap->setText(waitingForGameText);
    deps.managementWindow.hide();
}

bool LaunchController::eventFilter(QObject* watched, QEvent* event) {
    // Closing the management window during a run is the stop action; the window stays until
    // the run has ended and the end of supervision hides it.
    if (watched == &deps.managementWindow && event->type() == QEvent::Close && runActive) {
        event->ignore();
        quitGame();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void LaunchController::quitGame() {
    if (!runActive || stopRequested)
        return;
    if (readInteger(deps.managementWindow.ui.noOfPlayers->text()) != 0) {
        const QStringList buttons{QStringLiteral("Cancel"), QStringLiteral("OK")};
        deps.dialogs.beep();
        const int pressed =
            deps.dialogs.alert(QStringLiteral("There are players connected"),
                               QStringLiteral("Are you sure you want to kill the server?"), buttons);
        if (pressed != 1)
            return;
    }
    requestStop();
}

void LaunchController::stopWithoutQuestion() {
    if (!runActive || stopRequested)
        return;
    requestStop();
}

void LaunchController::requestStop() {
    stopRequested = true;
    auto& man = deps.managementWindow.ui;
    man.manSpinner->start();
    man.manQuitButton->setEnabled(false);
    setManServerStatus(StatusText::action(QStringLiteral("Please wait, server is going down...")));
    channel.talkToServer(QStringLiteral("say ---- The admin is quitting the server..."));
    flags.weHaveToQuit = true;
}

bool LaunchController::waitForRunEnd(std::chrono::milliseconds timeout) {
    if (!runActive)
        return true;
    QEventLoop loop;
    connect(this, &LaunchController::runEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return !runActive;
}

// --- The supervision loop's work ------------------------------------------------------------------

SupervisionSettings LaunchController::supervisionSettings() const {
    const ServerSettings settings = runSettingsCopy();
    SupervisionSettings result;
    result.enableServMess = settings.enableServMess;
    result.servMessTime = settings.servMessTime;
    result.servMessWait = settings.servMessWait;
    result.servMessText = settings.servMessText;
    result.leadMessEnabled = settings.leadMessEnabled;
    result.enableAutoKick = settings.enableAutoKick;
    result.showInMRVServerList = settings.showInMRVServerList;
    result.isOnlineServer = settings.isOnlineServer;
    result.websiteAddress = websiteUrl().toString();
    return result;
}

void LaunchController::childStarted(bool, const QString& errorText) {
    // The loop clears weHaveToQuit when it starts; a stop asked for before that must stand.
    if (stopRequested)
        flags.weHaveToQuit = true;
    onMainThread([this, errorText] {
        deps.mainWindow.ui.spinner->stop();
        if (!errorText.isEmpty())
            alertCannotStart(errorText);
    });
}

void LaunchController::pollServer() {
    channel.talkToServer(QStringLiteral("status"));
    const StatusParseResult result = StatusParser::parse(consoleBuffer.snapshot());
    if (result.serverState == StatusParseResult::ServerState::Running) {
        onMainThread([this] {
            deps.managementWindow.ui.manSpinner->stop();
            setManServerStatus(StatusText::running());
        });
    } else if (result.serverState == StatusParseResult::ServerState::NotRunning) {
        onMainThread([this] { setManServerStatus(StatusText::notRunning()); });
    }
    if (!result.blockFound)
        return;
    players.replace(result.records);
    const int count = static_cast<int>(result.records.size());
    onMainThread([this, map = result.map, countText = result.countText(), count] {
        deps.managementWindow.ui.manCurrentMap->setText(map);
        deps.managementWindow.ui.noOfPlayers->setText(countText);
        deps.updateApplicationBadge(count);
        reloadPlayerTable();
    });
}

void LaunchController::autoKickPlayers() {
    const QList<KickCommands::AutoKick> kicks =
        KickCommands::autoKicks(deps.bannedListString.get(), players.copy());
    for (const KickCommands::AutoKick& kick : kicks) {
        onMainThread([this, status = kick.status] {
            deps.managementWindow.ui.manSpinner->start();
            setManServerStatus(status);
        });
        for (const QString& line : kick.lines)
            channel.talkToServer(line);
        players.setName(kick.row, KickCommands::autoKickedMarker);
        onMainThread([this] { reloadPlayerTable(); });
    }
    onMainThread([this] { deps.managementWindow.ui.manSpinner->stop(); });
}

void LaunchController::sendLeadMessages() {
    for (const QString& line : leadMessages(players.copy()))
        channel.talkToServer(line);
}

void LaunchController::signOn() {
    storeServerId(serverList.mrvServerSignOn(deps.serverID(), runSettingsCopy(), consoleAppender()));
}

void LaunchController::signOff() {
    storeServerId(serverList.mrvServerSignOff(deps.serverID(), runSettingsCopy(), consoleAppender()));
}

std::function<void(const QString&)> LaunchController::consoleAppender() {
    return [this](const QString& text) { consoleBuffer.append(text); };
}

void LaunchController::storeServerId(const ServerListOutcome& outcome) {
    if (outcome.newServerId)
        deps.setServerID(*outcome.newServerId);
}

void LaunchController::deleteScript() {
    ServerScript::remove(runGameFolder);
}

void LaunchController::rebuildBanList() {
    onMainThread([this] {
        deps.banListEditor.getBanlistFromBanlistString();
        if (deps.documentEdited)
            deps.documentEdited();
    });
}

void LaunchController::stopOutputDelivery() {
    onMainThread([this] {
        if (reader) {
            // Whatever the server printed last still reaches the console.
            reader->readAvailable();
            reader->stop();
        }
        finishRun();
    });
}

void LaunchController::finishRun() {
    // The loop has made its last call; its thread ends at once.
    if (supervisor)
        supervisor->wait(std::chrono::seconds(5));
    supervisor.reset();
    host.reset();
    reader.reset();
    channel.setChild(nullptr);
    child.reset();
    consoleView->flush();
    runActive = false;
    emit runEnded();
}

// --- The player table and the administrator's actions ---------------------------------------------

void LaunchController::reloadPlayerTable() {
    QTableView* table = deps.managementWindow.ui.playerTable;
    // Keep the selected positions, as the rows of a reloaded table stay selected by number.
    QList<int> selectedRows;
    if (QItemSelectionModel* selection = table->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            selectedRows.append(tableProxy.mapToSource(index).row());
    tableModel.setRecords(players.copy());
    if (QItemSelectionModel* selection = table->selectionModel()) {
        for (int row : selectedRows) {
            if (row >= tableModel.rowCount())
                continue;
            const QModelIndex index = tableProxy.mapFromSource(tableModel.index(row, 0));
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

std::optional<LaunchController::SelectedPlayer> LaunchController::selectedPlayer() const {
    if (!runActive)
        return std::nullopt;
    const QItemSelectionModel* selection = deps.managementWindow.ui.playerTable->selectionModel();
    if (!selection)
        return std::nullopt;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    const int row = tableProxy.mapToSource(rows.first()).row();
    const std::optional<PlayerRecord> record = players.at(row);
    if (!record)
        return std::nullopt;
    return SelectedPlayer{row, *record};
}

void LaunchController::manKickPlayer() {
    const std::optional<SelectedPlayer> selected = selectedPlayer();
    if (!selected)
        return;
    const int row = selected->row;
    const PlayerRecord& record = selected->record;
    auto& man = deps.managementWindow.ui;
    man.manSpinner->start();
    setManServerStatus(KickCommands::kickStatus(record));
    for (const QString& line : KickCommands::kickLines(record))
        channel.talkToServer(line);
    players.replaceName(row, record, KickCommands::kickedMarker);
    deps.clock.sleepFor(std::chrono::milliseconds(500));
    reloadPlayerTable();
    man.manSpinner->stop();
}

void LaunchController::manBanPlayer() {
    const std::optional<SelectedPlayer> selected = selectedPlayer();
    if (!selected)
        return;
    const PlayerRecord& record = selected->record;
    const std::optional<KickCommands::BanConfirmation> confirmation = KickCommands::banConfirmation(record);
    if (!confirmation)
        return;
    deps.dialogs.beep();
    const int pressed = deps.dialogs.alert(confirmation->title, confirmation->message, confirmation->buttons);
    if (pressed < 0 || pressed >= confirmation->buttons.size() ||
        confirmation->buttons.at(pressed) != QStringLiteral("OK"))
        return;
    flags.banListChanged = true;
    auto& man = deps.managementWindow.ui;
    man.manSpinner->start();
    channel.talkToServer(KickCommands::banAnnouncement(record));
    setManServerStatus(KickCommands::banStatus(record));
    deps.bannedListString.append(record.address);
    man.manSpinner->stop();
}

void LaunchController::rconCommand() {
    if (!runActive)
        return;
    auto& man = deps.managementWindow.ui;
    const QString line = ConsoleCommands::consoleFieldLine(man.rconCommandText->text());
    man.manSpinner->start();
    setManServerStatus(ConsoleCommands::consoleFieldStatus());
    channel.talkToServer(line);
    man.manSpinner->stop();
}

void LaunchController::changeMap() {
    auto& man = deps.managementWindow.ui;
    if (!runActive || !ConsoleCommands::mapChangeEnabled(man.mapSelector->currentIndex()))
        return;
    const QStringList lines = ConsoleCommands::mapChangeLines(man.mapSelector->currentText());
    man.manSpinner->start();
    setManServerStatus(ConsoleCommands::mapChangeStatus());
    for (const QString& line : lines)
        channel.talkToServer(line);
    man.manSpinner->stop();
}

void LaunchController::changeMapButtonControl() {
    const bool enabled =
        ConsoleCommands::mapChangeEnabled(deps.managementWindow.ui.mapSelector->currentIndex());
    deps.managementWindow.ui.mapSelectorButton->setEnabled(enabled);
    deps.mainWindow.ui.mapMenuItem->setEnabled(enabled && runActive);
}

void LaunchController::changeBotsAmount() {
    if (!runActive)
        return;
    auto& man = deps.managementWindow.ui;
    man.manSpinner->start();
    setManServerStatus(ConsoleCommands::botsChangeStatus());
    deps.mainWindow.ui.botsLabel->setText(man.manSetBotsLabel->text());
    checkBotsValue();
    for (const QString& line : ConsoleCommands::botsChangeLines(man.manSetBotsLabel->text()))
        channel.talkToServer(line);
    man.manSpinner->stop();
    refreshRunSettings();
}

void LaunchController::checkBotsValue() {
    auto& ui = deps.mainWindow.ui;
    const ConsoleCommands::BotsCheck check =
        ConsoleCommands::botsCheckNeeded(ui.botsLabel->text(), ui.setMaxPlayers->value());
    if (check.botsText != ui.botsLabel->text())
        ui.botsLabel->setText(check.botsText);
    if (!check.alert)
        return;
    deps.dialogs.beep();
    const int pressed = deps.dialogs.alert(check.title, check.message, check.buttons);
    if (pressed == 0) {
        ui.botsLabel->setText(QStringLiteral("0"));
        deps.managementWindow.ui.manSetBotsLabel->setText(ui.botsLabel->text());
    }
}

void LaunchController::checkBotsValueAction() {
    checkBotsValue();
}

void LaunchController::talkToPlayers() {
    deps.managementWindow.raise();
    deps.managementWindow.activateWindow();
    deps.managementWindow.ui.rconCommandText->setFocus();
    deps.managementWindow.ui.rconCommandText->selectAll();
}
