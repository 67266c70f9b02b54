/*
 * Carries the administrator's requests from the two windows to the attached server run, and shows
 * what the run reports in the management window. A poll's records go from the run's signal through
 * reloadPlayerTable into tableModel, and the window sees them sorted through tableProxy. A kick or
 * a ban goes the other way: the selected row is mapped back to its record, the dialogs ask, and
 * the run gets the record with the answer. The run may be null, and it can end while a dialog is
 * open, so it is tested again after each question that leads to a call on it.
 */
#include "app/AdminController.h"

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "ui/ColouredText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"

AdminController::AdminController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(dependencies) {
    tableProxy.setSortRole(PlayerTableModel::sortRole);
    // The proxy sorts again when the source model changes, so a row number in the window need not
    // be the row number in tableModel. Rows are converted with mapToSource or mapFromSource
    // wherever they cross between the two.
    tableProxy.setDynamicSortFilter(true);
    deps.managementWindow.showPlayers(
        [this] {
            tableProxy.setSourceModel(&tableModel);
            return &tableProxy;
        },
        PlayerRecord::Name);
    connectControls();
}

// Map change, kick and ban can be requested from both windows and end in the same methods, which
// read the choice from the management window whichever window asked.
void AdminController::connectControls() {
    ManagementWindow* man = &deps.managementWindow;
    connect(man, &ManagementWindow::playerSortRequested, this,
            [this](int column, Qt::SortOrder order) { tableProxy.sort(column, order); });
    connect(man, &ManagementWindow::mapChoiceChanged, this, &AdminController::updateMapChangeEnabled);
    connect(man, &ManagementWindow::mapChangeRequested, this, &AdminController::changeMap);
    connect(man, &ManagementWindow::botsChangeRequested, this, &AdminController::changeBotsAmount);
    connect(man, &ManagementWindow::kickRequested, this, &AdminController::manKickPlayer);
    connect(man, &ManagementWindow::banRequested, this, &AdminController::manBanPlayer);
    connect(man, &ManagementWindow::consoleSendRequested, this, &AdminController::sendConsoleField);
    connect(man, &ManagementWindow::chatPlayerChosen, this, &AdminController::selectChatPlayer);
    connect(man, &ManagementWindow::previousConsoleLineRequested, this,
            [this] { showConsoleLine(history.previous(deps.managementWindow.consoleFieldText())); });
    connect(man, &ManagementWindow::nextConsoleLineRequested, this,
            [this] { showConsoleLine(history.next()); });
    MainWindow* main = &deps.mainWindow;
    connect(main, &MainWindow::mapChangeRequested, this, &AdminController::changeMap);
    connect(main, &MainWindow::talkRequested, this, &AdminController::talkToPlayers);
    connect(main, &MainWindow::kickRequested, this, &AdminController::manKickPlayer);
    connect(main, &MainWindow::banRequested, this, &AdminController::manBanPlayer);
}

// No line leaves the field as it is, which differs from an empty line: that one would clear the
// field.
void AdminController::showConsoleLine(const std::optional<QString>& line) {
    if (line)
        deps.managementWindow.setConsoleFieldText(*line);
}

// A null run only detaches: the table, game texts and chat keep their last contents, and the
// actions return early. A new run starts with an empty table and chat. Attach a run only once,
// since a second call with the same one would connect its signals twice and handle each of them
// twice.
void AdminController::attach(ServerRun* newRun) {
    run = newRun;
    if (!run)
        return;
    lastCount = 0;
    reloadPlayerTable({});
    connect(run, &ServerRun::playersChanged, this, &AdminController::showPlayers);
    connect(run, &ServerRun::pollFailed, this, &AdminController::showFailedPoll);
    // The history's database gone or back is said in the status line too, once.
    connect(run, &ServerRun::recorderNotice, this, [this](const QString& line) {
        setManServerStatus({line, StatusColour::Red});
    });
    // Marked names go straight to the table, past showPlayers, so the map and the count text stay
    // as the last poll left them.
    connect(run, &ServerRun::playersMarked, this, &AdminController::reloadPlayerTable);
    connect(run, &ServerRun::actionStarted, this, &AdminController::actionStarted);
    connect(run, &ServerRun::actionFinished, this, &AdminController::actionFinished);
    deps.managementWindow.clearChat();
    connect(run, &ServerRun::playerEvents, &deps.managementWindow, &ManagementWindow::showChat);
}

// Selects the player a chat line belongs to. Number, name and address must all agree, because a
// client number can pass to another player after the line was written; without a match the
// selection stays as it was. The name is compared without its column padding.
void AdminController::selectChatPlayer(int client, const QString& name, const QString& address) {
    ManagementWindow& window = deps.managementWindow;
    const QList<PlayerRecord>& records = tableModel.records();
    for (qsizetype row = 0; row < records.size(); ++row) {
        const PlayerRecord& record = records.at(row);
        if (record.clientNumber() != client || record.plainName() != name || record.address != address)
            continue;
        // The one player of the line, instead of whatever was selected.
        for (const QModelIndex& index : window.selectedPlayerRows())
            window.deselectPlayerRow(index);
        window.selectPlayerRow(tableProxy.mapFromSource(tableModel.index(int(row), 0)));
        return;
    }
}

void AdminController::setManServerStatus(const StatusText& status) {
    deps.managementWindow.showStatus(status.text, namedColour(status.colour));
}

void AdminController::actionStarted(const StatusText& status) {
    deps.managementWindow.setBusy(true);
    setManServerStatus(status);
}

void AdminController::actionFinished() {
    deps.managementWindow.setBusy(false);
}

void AdminController::showPlayers(const ServerRun::Players& players) {
    lastCount = players.count;
    deps.managementWindow.showGame(players.map, players.countText);
    reloadPlayerTable(players.records);
}

// Emptying the table also drops the selection, and the next good poll does not bring it back,
// because reloadPlayerTable only carries over what is selected at that moment.
void AdminController::showFailedPoll(const QString& statusText) {
    lastCount = 0;
    deps.managementWindow.showGame(QString(), QString());
    reloadPlayerTable({});
    setManServerStatus({statusText, StatusColour::Red});
}

void AdminController::reloadPlayerTable(const QList<PlayerRecord>& records) {
    ManagementWindow& window = deps.managementWindow;
    // The selection stays with the players (same client number and name), wherever the new list
    // puts them; a player who has gone is no longer selected.
    QList<PlayerRecord> selected;
    // This must run before setRecords, while the selected rows still refer to the old records. A
    // row without a source gives -1, for which value() returns an empty record that matches no
    // parsed player.
    for (const QModelIndex& index : window.selectedPlayerRows())
        selected.append(tableModel.records().value(tableProxy.mapToSource(index).row()));
    tableModel.setRecords(records);
    for (qsizetype row = 0; row < records.size(); ++row) {
        const PlayerRecord& record = records.at(row);
        // Names are compared as stored, so a player whose name was replaced by a kick marker loses
        // the selection.
        const bool wasSelected = std::any_of(selected.begin(), selected.end(), [&](const PlayerRecord& s) {
            return s.number == record.number && s.name == record.name;
        });
        if (wasSelected)
            window.selectPlayerRow(tableProxy.mapFromSource(tableModel.index(int(row), 0)));
    }
}

// Gives a copy of the record, so a poll that replaces the table while a question is open does not
// change whom the action is about. No selection, or more than one row, gives nothing.
std::optional<PlayerRecord> AdminController::selectedPlayer() const {
    if (!run)
        return std::nullopt;
    const QModelIndexList rows = deps.managementWindow.selectedPlayerRows();
    if (rows.size() != 1)
        return std::nullopt;
    const int row = tableProxy.mapToSource(rows.first()).row();
    if (row < 0 || row >= tableModel.rowCount())
        return std::nullopt;
    return tableModel.records().at(row);
}

void AdminController::manKickPlayer() {
    const std::optional<PlayerRecord> player = selectedPlayer();
    if (!player)
        return;
    // The empty list and -1 stand where a ban passes its duration titles and the preselected one:
    // a kick has no duration to choose. An empty reason still kicks; only a missing answer stops
    // it.
    const std::optional<ReasonAnswer> reason = deps.dialogs.askReason(
        {QStringLiteral("Kick %1").arg(player->plainName()),
         QStringLiteral("The reason is told to the players (leave it empty for none)."),
         {},
         -1,
         BanEntry::maximumBanReasonLength});
    // The run may have ended while the question was open.
    if (reason && run)
        run->kickPlayer(*player, reason->reason);
}

// Each step can end the ban without a message: no single selected player, no confirmation text for
// this record, any answer but the first button, or no reason answer.
void AdminController::manBanPlayer() {
    const std::optional<PlayerRecord> player = selectedPlayer();
    if (!player)
        return;
    const std::optional<KickCommands::BanConfirmation> confirmation = KickCommands::banConfirmation(*player);
    if (!confirmation)
        return;
    deps.dialogs.beep();
    const Answer answer = deps.dialogs.ask(confirmation->title, confirmation->message, confirmation->buttons);
    if (answer != Answer::First || !run)
        return;
    const std::optional<ReasonAnswer> reason = deps.dialogs.askReason(
        {QStringLiteral("Ban %1 (%2)").arg(player->plainName(), player->address),
         QStringLiteral("The reason is told to the players and kept with the ban (leave it empty for none)."),
         banDurationTitles(), int(lastBanDuration), BanEntry::maximumBanReasonLength});
    // The run may have ended while a question was open.
    if (!reason || !run)
        return;
    // The chosen index is cast to BanDuration, so the titles must keep the order of the enum's
    // values. An index outside the list, such as -1, leaves the last duration in force, and this
    // ban then uses it.
    if (reason->duration >= 0 && reason->duration < banDurationTitles().size())
        lastBanDuration = static_cast<BanDuration>(reason->duration);
    // An empty text means the ban was accepted; otherwise the text says why it was refused.
    if (const QString refused = run->banPlayer(*player, reason->reason, lastBanDuration); !refused.isEmpty())
        deps.dialogs.alert(QStringLiteral("This IP address can not be banned"), refused,
                           {QStringLiteral("OK")});
}

void AdminController::sendConsoleField() {
    const QString text = deps.managementWindow.consoleFieldText();
    // An empty field sends nothing: a "say" of nothing would only put a blank line on every
    // player's screen.
    if (!run || text.isEmpty())
        return;
    // A command too long for the server is refused whole; the field keeps it for shortening.
    if (const ConsoleCommands::ConsoleFieldCheck check = ConsoleCommands::consoleFieldCheck(text);
        check.refused) {
        deps.dialogs.beep();
        deps.dialogs.alert(check.title, check.message, {QStringLiteral("OK")});
        return;
    }
    // Nobody reads the line while the server is not running (a slow sign-on before its start, the
    // wait before a crashed server is started again, a stop): it is refused, not said to be sent.
    if (!run->isRunning() || run->stopRequested() || run->hasEnded()) {
        deps.dialogs.beep();
        setManServerStatus(lineNotSentStatus());
        return;
    }
    // Only a line that passed the checks above gets here, so refused lines stay in the field and
    // out of the history.
    run->sendConsoleText(text);
    history.add(text);
    // The next line starts afresh; Up brings this one back.
    deps.managementWindow.setConsoleFieldText(QString());
}

void AdminController::changeMap() {
    const ManagementWindow& window = deps.managementWindow;
    if (!run || !ConsoleCommands::mapChangeEnabled(window.chosenMapIndex()))
        return;
    run->changeMap(window.chosenMap());
}

void AdminController::updateMapChangeEnabled() {
    // A chosen map, on a server that runs and is not going down.
    const bool enabled = ConsoleCommands::mapChangeEnabled(deps.managementWindow.chosenMapIndex()) && run &&
                         !run->hasEnded() && !run->stopRequested();
    deps.managementWindow.setMapChangeEnabled(enabled);
    deps.mainWindow.setMapChangeEnabled(enabled);
}

void AdminController::changeBotsAmount() {
    if (!run)
        return;
    deps.mainWindow.showBots(deps.managementWindow.botsText());
    checkBotsValue();
    // The run may have ended while the bots question was open.
    if (!run)
        return;
    // Read after the check, so that when the question reset the bots to 0, the server is sent 0
    // and not the number typed before.
    run->changeBots(ConsoleCommands::botsFromText(deps.managementWindow.botsText()));
    emit botsChanged();
}

// Works on the main window's text, which is why changeBotsAmount copies the management window's
// text there first. The first button sets both windows to 0; any other answer keeps the number.
void AdminController::checkBotsValue() {
    MainWindow& main = deps.mainWindow;
    const ConsoleCommands::BotsCheck check =
        ConsoleCommands::botsCheckNeeded(main.botsText(), main.maxPlayers());
    if (check.botsText != main.botsText())
        main.showBots(check.botsText);
    if (!check.alert)
        return;
    deps.dialogs.beep();
    if (deps.dialogs.ask(check.title, check.message, check.buttons) == Answer::First) {
        main.showBots(QStringLiteral("0"));
        deps.managementWindow.showBots(main.botsText());
    }
}

void AdminController::checkBotsValueAction() {
    checkBotsValue();
}

// Sends nothing itself: it brings the management window forward and puts the cursor in the console
// field. The window is activated as well, since a focused field gets the keys only in the active
// window.
void AdminController::talkToPlayers() {
    deps.managementWindow.raise();
    deps.managementWindow.activateWindow();
    deps.managementWindow.focusConsoleField();
}
