#include "ui/ManagementWindow.h"
#include "ui_managementwindow.h"

#include "settings/NumberFieldText.h"
#include "settings/ServerSettings.h"
#include "ui/ColouredText.h"
#include "ui/ConsoleView.h"
#include "ui/KeyboardAccess.h"
#include "ui/NumberValidator.h"
#include "ui/OnFirstShow.h"
#include "ui/WindowPlacement.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QScrollBar>
#include <QShowEvent>

#include <utility>

ManagementWindow::ManagementWindow(QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::ManagementWindow>()) {
    ui->setupUi(this);
    ui->consoleOutput->setLineWrapMode(QPlainTextEdit::NoWrap);
    ui->consoleOutput->setReadOnly(true);
    // A window that grows gives the room to the console; the table's share is set when shown.
    ui->managementSplitter->setStretchFactor(0, 0);
    ui->managementSplitter->setStretchFactor(1, 1);
    ui->manSpinner->setHiddenWhenStopped(true);
    // Enter in the command field sends it, as the Send button does.
    connect(ui->consoleField, &QLineEdit::returnPressed, ui->consoleSendButton, &QPushButton::click);
    // The number of bots goes to the server and to every player's screen as typed: digits only,
    // and an emptied field means none.
    ui->manSetBotsLabel->setValidator(new NumberValidator(0, maximumBots, ui->manSetBotsLabel));
    connect(ui->manSetBotsLabel, &QLineEdit::editingFinished, ui->manSetBotsLabel, [this] {
        const QString text = ui->manSetBotsLabel->text();
        const QString tidy = text.isEmpty() ? QStringLiteral("0") : tidyNumberText(text, 0, maximumBots);
        if (tidy != text)
            ui->manSetBotsLabel->setText(tidy);
    });
    KeyboardAccess::giveCaptionsTheirFields(*this);
    // The menu bar's Server and Help.
    KeyboardAccess::assignMnemonics(*this, QStringLiteral("sh"));
    setUpPlayerTable();
    connectControls();
}

ManagementWindow::~ManagementWindow() = default;

void ManagementWindow::setUpPlayerTable() {
    ui->playerTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab leaves the table for the next control rather than walking it cell by cell (a full table
    // would take 160 presses); the arrows move within it.
    ui->playerTable->setTabKeyNavigation(false);
    // A click on a header sorts the view only; without a click the rows stand in list order. The
    // header turns its own indicator on each click (the same column again reverses it), so the
    // view follows the indicator rather than keeping an order of its own.
    QHeaderView* header = ui->playerTable->horizontalHeader();
    header->setSectionsClickable(true);
    // Names take the free width; the numbers and the address only what they need.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this, header](int column, Qt::SortOrder order) {
                header->setSortIndicatorShown(true);
                emit playerSortRequested(column, order);
            });
    ui->playerTable->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void ManagementWindow::connectControls() {
    connect(ui->mapSelector, &QComboBox::activated, this, &ManagementWindow::mapChoiceChanged);
    connect(ui->mapSelector, &QComboBox::currentIndexChanged, this, &ManagementWindow::mapChoiceChanged);
    connect(ui->mapSelectorButton, &QPushButton::clicked, this, &ManagementWindow::mapChangeRequested);
    connect(ui->manSetBotsButton, &QPushButton::clicked, this, &ManagementWindow::botsChangeRequested);
    connect(ui->manKickButton, &QPushButton::clicked, this, &ManagementWindow::kickRequested);
    connect(ui->manBanButton, &QPushButton::clicked, this, &ManagementWindow::banRequested);
    connect(ui->consoleSendButton, &QPushButton::clicked, this, &ManagementWindow::consoleSendRequested);
    connect(ui->manQuitButton, &QPushButton::clicked, this, &ManagementWindow::stopRequested);
    connect(ui->forceStopButton, &QPushButton::clicked, this, &ManagementWindow::forceStopRequested);
    ui->consoleField->installEventFilter(this);
}

bool ManagementWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->consoleField || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier)
        return false;
    if (key->key() == Qt::Key_Up)
        emit previousConsoleLineRequested();
    else if (key->key() == Qt::Key_Down)
        emit nextConsoleLineRequested();
    else
        return false;
    return true;
}

void ManagementWindow::showRunState(RunState state) {
    const bool running = state == RunState::Running;
    for (QPushButton* button :
         {ui->manKickButton, ui->manBanButton, ui->manSetBotsButton, ui->consoleSendButton})
        button->setEnabled(running);
    if (!running)
        ui->mapSelectorButton->setEnabled(false);
    ui->manQuitButton->setEnabled(running);
}

std::unique_ptr<ConsoleView> ManagementWindow::showConsole(ConsoleBuffer& buffer) {
    return std::make_unique<ConsoleView>(buffer, *ui->consoleOutput);
}

void ManagementWindow::showServerName(const QString& name) {
    ui->manServerName->setText(name);
    ui->manServerName->setToolTip(name);
}

void ManagementWindow::showStatus(const QString& text, const QColor& colour) {
    setColouredText(*ui->manServerStatus, text, colour);
}

void ManagementWindow::setBusy(bool busy) {
    if (busy)
        ui->manSpinner->start();
    else
        ui->manSpinner->stop();
}

void ManagementWindow::showGame(const QString& map, const QString& players) {
    ui->manCurrentMap->setText(map);
    ui->noOfPlayers->setText(players);
}

void ManagementWindow::showServerMessage(const QString& text) {
    ui->currentServMess->setText(text);
}

void ManagementWindow::setForceStopOffered(bool offered) {
    ui->forceStopButton->setVisible(offered);
}

void ManagementWindow::offerMaps(const QString& prompt, const QStringList& maps) {
    ui->mapSelector->clear();
    ui->mapSelector->addItem(prompt);
    ui->mapSelector->addItems(maps);
    ui->mapSelector->setCurrentIndex(0);
    ui->mapSelectorButton->setEnabled(false);
}

int ManagementWindow::chosenMapIndex() const {
    return ui->mapSelector->currentIndex();
}

QString ManagementWindow::chosenMap() const {
    return ui->mapSelector->currentText();
}

void ManagementWindow::setMapChangeEnabled(bool enabled) {
    ui->mapSelectorButton->setEnabled(enabled);
}

QString ManagementWindow::botsText() const {
    return ui->manSetBotsLabel->text();
}

void ManagementWindow::showBots(const QString& text) {
    ui->manSetBotsLabel->setText(text);
}

QString ManagementWindow::consoleFieldText() const {
    return ui->consoleField->text();
}

void ManagementWindow::setConsoleFieldText(const QString& text) {
    ui->consoleField->setText(text);
}

void ManagementWindow::focusConsoleField() {
    ui->consoleField->setFocus();
    ui->consoleField->selectAll();
}

void ManagementWindow::showPlayers(std::function<QAbstractItemModel*()> model, int stretchedColumn) {
    // The table gets its rows when the window first shows: a start-up that launches nothing never
    // connects the view, the sorting and the players' list.
    QTableView* table = ui->playerTable;
    new OnFirstShow(
        *table,
        [table, model = std::move(model), stretchedColumn] {
            table->setModel(model());
            table->horizontalHeader()->setSectionResizeMode(stretchedColumn, QHeaderView::Stretch);
        },
        this);
}

QModelIndexList ManagementWindow::selectedPlayerRows() const {
    const QItemSelectionModel* selection = ui->playerTable->selectionModel();
    return selection ? selection->selectedRows() : QModelIndexList();
}

void ManagementWindow::selectPlayerRow(const QModelIndex& index) {
    if (QItemSelectionModel* selection = ui->playerTable->selectionModel())
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void ManagementWindow::setVisible(bool visible) {
    // The window's fonts are chosen just before it first shows, before its layout: a start-up
    // that launches nothing never looks up the fixed-pitch font.
    if (visible && !std::exchange(fontsSet, true))
        setUpFonts();
    QMainWindow::setVisible(visible);
}

void ManagementWindow::setUpFonts() {
    // The console keeps the server's own columns: a fixed-pitch font and no wrapping.
    QFont console = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Where the platform names no fixed font of its own, ask for any monospace family.
    console.setStyleHint(QFont::Monospace);
    console.setFixedPitch(true);
    ui->consoleOutput->setFont(console);
    // Compact rows, so a full server's players fit without scrolling.
    ui->playerTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // On a short screen (a laptop at double scale has 384 points) the table and the console give
    // way, down to three lines each; the controls around them keep their size.
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(ui->playerTable),
                                      static_cast<QAbstractScrollArea*>(ui->consoleOutput)})
        view->setMinimumHeight(3 * view->fontMetrics().lineSpacing() + 2 * view->frameWidth());
}

int ManagementWindow::playerTableHeight(int rows) const {
    const QTableView& table = *ui->playerTable;
    const int frame = 2 * table.frameWidth();
    return table.horizontalHeader()->sizeHint().height() +
           rows * table.verticalHeader()->defaultSectionSize() + frame +
           table.horizontalScrollBar()->sizeHint().height();
}

int ManagementWindow::consoleHeight(int lines) const {
    const QPlainTextEdit& console = *ui->consoleOutput;
    // The lines, the document's margins, the frame and the scroll bar that long lines bring.
    return lines * console.fontMetrics().lineSpacing() + 2 * int(console.document()->documentMargin()) +
           2 * console.frameWidth() + console.horizontalScrollBar()->sizeHint().height();
}

void ManagementWindow::showEvent(QShowEvent* event) {
    if (splitterPlaced) {
        if (!event->spontaneous())
            keepPlaceWhenShownAgain(*this);
        QMainWindow::showEvent(event);
        return;
    }
    QMainWindow::showEvent(event);
    splitterPlaced = true;
    keepOnScreen(*this);
    layout()->activate();
    // A window too short for the console's lines grows, as far as the screen allows; the window
    // system may apply the new size later, so the table and the console are placed again then.
    if (const int missing = ui->playersPane->minimumSizeHint().height() + consoleHeight(leastConsoleLines) +
                            ui->managementSplitter->handleWidth() - ui->managementSplitter->height();
        missing > 0) {
        const QSize before = size();
        resize(width(), height() + missing);
        keepOnScreen(*this);
        placeAgainWhenResized = size() != before;
        layout()->activate();
    }
    placeSplitter();
}

void ManagementWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (std::exchange(placeAgainWhenResized, false)) {
        layout()->activate();
        placeSplitter();
    }
}

void ManagementWindow::placeSplitter() {
    // The console's lines first; then a full server's players in view at once, as far as the
    // window allows. On a short screen the table keeps its least and the console the rest.
    // The table's pane holds the Kick and Ban buttons beside it, which it cannot be shorter than.
    const int tableLeast = ui->playersPane->minimumSizeHint().height();
    const int total = ui->managementSplitter->height() - ui->managementSplitter->handleWidth();
    const int table = std::max(
        tableLeast, std::min(playerTableHeight(shownPlayerRows), total - consoleHeight(leastConsoleLines)));
    if (total > table)
        ui->managementSplitter->setSizes({table, total - table});
}

void ManagementWindow::useActions(const QList<QAction*>& serverActions, const QList<QAction*>& helpActions) {
    ui->menuBar->clear();
    delete serverMenuOfWindow;
    delete helpMenuOfWindow;
    serverMenuOfWindow = ui->menuBar->addMenu(tr("&Server"));
    serverMenuOfWindow->setObjectName(QStringLiteral("manServerMenu"));
    serverMenuOfWindow->addActions(serverActions);
    helpMenuOfWindow = ui->menuBar->addMenu(tr("&Help"));
    helpMenuOfWindow->setObjectName(QStringLiteral("manHelpMenu"));
    helpMenuOfWindow->addActions(helpActions);
    for (QAction* action : serverActions)
        if (action->objectName() == QLatin1String("kickMenuItem") ||
            action->objectName() == QLatin1String("banMenuItem"))
            ui->playerTable->addAction(action);
}

void ManagementWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
    emit closeRequested();
}

void ManagementWindow::showServerState(const QString& state) {
    setWindowTitle((remoteAddress.isEmpty() ? QStringLiteral("MORV Spearhead") : remoteAddress) +
                   QStringLiteral(" - ") + state);
}

void ManagementWindow::showRemoteServer(const QString& address) {
    remoteAddress = address;
    ui->manQuitButton->setText(address.isEmpty() ? QStringLiteral("Stop server")
                                                 : QStringLiteral("Disconnect"));
}
