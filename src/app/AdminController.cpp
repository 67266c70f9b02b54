#include "app/AdminController.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>

#include "admin/ConsoleCommands.h"
#include "admin/KickCommands.h"
#include "ui/ColouredText.h"
#include "ui/Dialogs.h"
#include "ui/MainWindow.h"
#include "ui/ManagementWindow.h"
#include "ui/OnFirstShow.h"
#include "ui/Spinner.h"

AdminController::AdminController(Dependencies dependencies, QObject* parent)
    : QObject(parent), deps(dependencies) {
    tableProxy.setSortRole(PlayerTableModel::sortRole);
    tableProxy.setDynamicSortFilter(true);
    auto& man = deps.managementWindow.ui;
    man.playerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the next control rather than walking it cell by cell (a full table
    // would take 160 presses); the arrows move within it.
    man.playerTable->setTabKeyNavigation(false);
    // A click on a header sorts the view only; without a click the rows stand in list order. The
    // header turns its own indicator on each click (the same column again reverses it), so the
    // view follows the indicator rather than keeping an order of its own.
    QHeaderView* header = man.playerTable->horizontalHeader();
    header->setSectionsClickable(true);
    // Names take the free width; the numbers and the address only what they need.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The table gets its rows when the management window first shows: a start-up that launches
    // nothing never connects the view, the sorting and the players' list.
    new OnFirstShow(
        *man.playerTable,
        [this, table = man.playerTable, header] {
            tableProxy.setSourceModel(&tableModel);
            table->setModel(&tableProxy);
            header->setSectionResizeMode(PlayerRecord::Name, QHeaderView::Stretch);
        },
        this);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int column, Qt::SortOrder order) {
                header->setSortIndicatorShown(true);
                tableProxy.sort(column, order);
            });
    connectControls();
}

void AdminController::connectControls() {
    auto& ui = deps.mainWindow.ui;
    auto& man = deps.managementWindow.ui;
    connect(man.mapSelector, &QComboBox::activated, this, &AdminController::updateMapChangeEnabled);
    connect(man.mapSelector, &QComboBox::currentIndexChanged, this, &AdminController::updateMapChangeEnabled);
    connect(man.mapSelectorButton, &QPushButton::clicked, this, &AdminController::changeMap);
    connect(ui.mapMenuItem, &QAction::triggered, this, &AdminController::changeMap);
    connect(man.manSetBotsButton, &QPushButton::clicked, this, &AdminController::changeBotsAmount);
    connect(ui.talkMenuItem, &QAction::triggered, this, &AdminController::talkToPlayers);
    connect(ui.kickMenuItem, &QAction::triggered, this, &AdminController::manKickPlayer);
    connect(ui.banMenuItem, &QAction::triggered, this, &AdminController::manBanPlayer);
    connect(man.manKickButton, &QPushButton::clicked, this, &AdminController::manKickPlayer);
    connect(man.manBanButton, &QPushButton::clicked, this, &AdminController::manBanPlayer);
    connect(man.consoleSendButton, &QPushButton::clicked, this, &AdminController::sendConsoleField);
    man.consoleField->installEventFilter(this);
    man.playerTable->setContextMenuPolicy(Qt::ActionsContextMenu);
    man.playerTable->addAction(ui.kickMenuItem);
    man.playerTable->addAction(ui.banMenuItem);
}

void AdminController::attach(ServerRun* newRun) {
    run = newRun;
    if (!run)
        return;
    lastCount = 0;
    reloadPlayerTable({});
    connect(run, &ServerRun::playersChanged, this, &AdminController::showPlayers);
    connect(run, &ServerRun::pollFailed, this, &AdminController::showFailedPoll);
    connect(run, &ServerRun::playersMarked, this, &AdminController::reloadPlayerTable);
    connect(run, &ServerRun::actionStarted, this, &AdminController::actionStarted);
    connect(run, &ServerRun::actionFinished, this, &AdminController::actionFinished);
}

void AdminController::setManServerStatus(const StatusText& status) {
    setColouredText(*deps.managementWindow.ui.manServerStatus, status.text, namedColour(status.colour));
}

void AdminController::actionStarted(const StatusText& status) {
    deps.managementWindow.ui.manSpinner->start();
    setManServerStatus(status);
}

void AdminController::actionFinished() {
    deps.managementWindow.ui.manSpinner->stop();
}

void AdminController::showPlayers(const ServerRun::Players& players) {
    lastCount = players.count;
    deps.managementWindow.ui.manCurrentMap->setText(players.map);
    deps.managementWindow.ui.noOfPlayers->setText(players.countText);
    reloadPlayerTable(players.records);
}

void AdminController::showFailedPoll(const QString& statusText) {
    lastCount = 0;
    deps.managementWindow.ui.manCurrentMap->clear();
    deps.managementWindow.ui.noOfPlayers->clear();
    reloadPlayerTable({});
    setManServerStatus({statusText, StatusColour::Red});
}

void AdminController::reloadPlayerTable(const QList<PlayerRecord>& records) {
    QTableView* table = deps.managementWindow.ui.playerTable;
    // The selection stays with the players (same client number and name), wherever the new list
    // puts them; a player who has gone is no longer selected.
    QList<PlayerRecord> selected;
    if (QItemSelectionModel* selection = table->selectionModel())
        for (const QModelIndex& index : selection->selectedRows())
            selected.append(tableModel.records().value(tableProxy.mapToSource(index).row()));
    tableModel.setRecords(records);
    QItemSelectionModel* selection = table->selectionModel();
    if (!selection)
        return;
    for (qsizetype row = 0; row < records.size(); ++row) {
        const PlayerRecord& record = records.at(row);
        const bool wasSelected = std::any_of(selected.begin(), selected.end(), [&](const PlayerRecord& s) {
            return s.number == record.number && s.name == record.name;
        });
        if (!wasSelected)
            continue;
        const QModelIndex index = tableProxy.mapFromSource(tableModel.index(int(row), 0));
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

std::optional<PlayerRecord> AdminController::selectedPlayer() const {
    if (!run)
        return std::nullopt;
    const QItemSelectionModel* selection = deps.managementWindow.ui.playerTable->selectionModel();
    if (!selection)
        return std::nullopt;
    const QModelIndexList rows = selection->selectedRows();
    if (rows.size() != 1)
        return std::nullopt;
    const int row = tableProxy.mapToSource(rows.first()).row();
    if (row < 0 || row >= tableModel.rowCount())
        return std::nullopt;
    return tableModel.records().at(row);
}

void AdminController::manKickPlayer() {
    if (const std::optional<PlayerRecord> player = selectedPlayer())
        run->kickPlayer(*player);
}

void AdminController::manBanPlayer() {
    const std::optional<PlayerRecord> player = selectedPlayer();
    if (!player)
        return;
    const std::optional<KickCommands::BanConfirmation> confirmation = KickCommands::banConfirmation(*player);
    if (!confirmation)
        return;
    deps.dialogs.beep();
    const Answer answer = deps.dialogs.ask(confirmation->title, confirmation->message, confirmation->buttons);
    // The run may have ended while the question was open.
    if (answer != Answer::First || !run)
        return;
    run->banPlayer(*player);
}

void AdminController::sendConsoleField() {
    QLineEdit& field = *deps.managementWindow.ui.consoleField;
    const QString text = field.text();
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
    run->sendConsoleText(text);
    history.add(text);
    // The next line starts afresh; Up brings this one back.
    field.clear();
}

bool AdminController::eventFilter(QObject* watched, QEvent* event) {
    QLineEdit& field = *deps.managementWindow.ui.consoleField;
    if (watched != &field || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    std::optional<QString> line;
    if (key->key() == Qt::Key_Up)
        line = history.previous(field.text());
    else if (key->key() == Qt::Key_Down)
        line = history.next();
    else
        return false;
    if (line)
        field.setText(*line);
    return true;
}

void AdminController::changeMap() {
    auto& man = deps.managementWindow.ui;
    if (!run || !ConsoleCommands::mapChangeEnabled(man.mapSelector->currentIndex()))
        return;
    run->changeMap(man.mapSelector->currentText());
}

void AdminController::updateMapChangeEnabled() {
    // A chosen map, on a server that runs and is not going down.
    const bool enabled =
        ConsoleCommands::mapChangeEnabled(deps.managementWindow.ui.mapSelector->currentIndex()) && run &&
        !run->hasEnded() && !run->stopRequested();
    deps.managementWindow.ui.mapSelectorButton->setEnabled(enabled);
    deps.mainWindow.ui.mapMenuItem->setEnabled(enabled);
}

void AdminController::changeBotsAmount() {
    if (!run)
        return;
    auto& man = deps.managementWindow.ui;
    deps.mainWindow.ui.botsLabel->setText(man.manSetBotsLabel->text());
    checkBotsValue();
    // The run may have ended while the bots question was open.
    if (!run)
        return;
    run->changeBots(ConsoleCommands::botsFromText(man.manSetBotsLabel->text()));
    emit botsChanged();
}

void AdminController::checkBotsValue() {
    auto& ui = deps.mainWindow.ui;
    const ConsoleCommands::BotsCheck check =
        ConsoleCommands::botsCheckNeeded(ui.botsLabel->text(), ui.maxPlayersSlider->value());
    if (check.botsText != ui.botsLabel->text())
        ui.botsLabel->setText(check.botsText);
    if (!check.alert)
        return;
    deps.dialogs.beep();
    if (deps.dialogs.ask(check.title, check.message, check.buttons) == Answer::First) {
        ui.botsLabel->setText(QStringLiteral("0"));
        deps.managementWindow.ui.manSetBotsLabel->setText(ui.botsLabel->text());
    }
}

void AdminController::checkBotsValueAction() {
    checkBotsValue();
}

void AdminController::talkToPlayers() {
    deps.managementWindow.raise();
    deps.managementWindow.activateWindow();
    deps.managementWindow.ui.consoleField->setFocus();
    deps.managementWindow.ui.consoleField->selectAll();
}
