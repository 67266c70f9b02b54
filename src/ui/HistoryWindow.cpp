/*
 * Shows a searchable history in one of two tables that share the same place in the layout: the
 * players, with the lists that belong to a selected row, or the administrators' actions. The
 * window does no searching itself. It emits a signal when the search text, the server, the view or
 * the selection changes, and is then given counts, lists and models through its methods. The
 * models are passed by reference and stay with the caller, so they must outlive their use here.
 */
#include "ui/HistoryWindow.h"
#include "ui_historywindow.h"

#include "ui/WindowPlacement.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

HistoryWindow::HistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::HistoryWindow>()) {
    ui->setupUi(this);
    // The table takes the room the window gives; the lists below keep theirs, under their captions.
    ui->historyLayout->setStretch(ui->historyLayout->indexOf(ui->historyTable), 1);
    // Addresses and times whole on one line each; the names take the rest.
    ui->historyTable->setWordWrap(false);
    // This applies to all columns for now; showTable() later picks the one that stretches.
    ui->historyTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui->historyTable->horizontalHeader()->setStretchLastSection(false);
    // Compact rows, as in the player table of a run.
    ui->historyTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // On a short screen (a laptop at double scale) the table and the two lists give way, down to a
    // few lines each, so that the Ban address button stays in view.
    for (QAbstractScrollArea* view : {static_cast<QAbstractScrollArea*>(ui->historyTable),
                                      static_cast<QAbstractScrollArea*>(ui->otherNames),
                                      static_cast<QAbstractScrollArea*>(ui->otherAddresses)})
        view->setMinimumHeight(3 * view->fontMetrics().lineSpacing() + 2 * view->frameWidth());
    addPlayerChat();
    connect(ui->historySearch, &QLineEdit::textChanged, this, &HistoryWindow::searchTextChanged);
    // Must come before addAuditTable(), which connects to the two combo boxes made here; until
    // then their pointers are null.
    addViewChoices();
    addAuditTable();
    connect(ui->banAddressButton, &QPushButton::clicked, this, &HistoryWindow::banAddressRequested);
}

void HistoryWindow::addPlayerChat() {
    // The chat of the selected row's player, beside the other names and addresses.
    auto* chatLayout = new QVBoxLayout;
    chatCaption = new QLabel(tr("Chat of this player:"), this);
    playerChat = new QListWidget(this);
    playerChat->setObjectName(QStringLiteral("playerChat"));
    playerChat->setMinimumHeight(3 * playerChat->fontMetrics().lineSpacing() + 2 * playerChat->frameWidth());
    // As tall as the lists beside it, so that the three line up.
    playerChat->setMaximumHeight(ui->otherNames->maximumHeight());
    chatCaption->setBuddy(playerChat);
    chatLayout->addWidget(chatCaption);
    chatLayout->addWidget(playerChat);
    ui->historyRelatedLayout->addLayout(chatLayout, 2);
}

void HistoryWindow::addViewChoices() {
    viewChoice = new QComboBox(this);
    viewChoice->setObjectName(QStringLiteral("historyView"));
    // The order counts: showsAdminActions() takes index 1 to mean the second entry.
    viewChoice->addItems({QStringLiteral("Players"), QStringLiteral("Admin actions")});
    viewChoice->setToolTip(QStringLiteral("The players seen, or the administrators' actions"));
    serverChoice = new QComboBox(this);
    serverChoice->setObjectName(QStringLiteral("historyServer"));
    // The empty string kept as this entry's data is what chosenServer() returns when the search is
    // not narrowed.
    serverChoice->addItem(QStringLiteral("All servers"), QString());
    serverChoice->setToolTip(QStringLiteral("Only what was seen on one server"));
    serverChoice->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    ui->historySearchLayout->insertWidget(0, viewChoice);
    // The index is looked up after viewChoice went in at 0, so it already includes that shift: a
    // count label first at 2 is now at 3, and the server choice goes in at 3, just before it.
    ui->historySearchLayout->insertWidget(ui->historySearchLayout->indexOf(ui->historyCount), serverChoice);
}

void HistoryWindow::addAuditTable() {
    auditTable = new QTableView(this);
    auditTable->setObjectName(QStringLiteral("auditTable"));
    auditTable->setWordWrap(false);
    auditTable->setAlternatingRowColors(true);
    auditTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    auditTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auditTable->verticalHeader()->setVisible(false);
    auditTable->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Copies the limit the constructor has already set on the player table, so that changing the
    // view does not change how far the window can shrink.
    auditTable->setMinimumHeight(ui->historyTable->minimumHeight());
    auditTable->hide();
    // Directly after the player table and with the same stretch of 1, so whichever of the two is
    // visible takes the spare height.
    ui->historyLayout->insertWidget(ui->historyLayout->indexOf(ui->historyTable) + 1, auditTable, 1);
    // Both choices are connected only after addViewChoices() has filled them, because adding the
    // first entry changes the current index and would otherwise be reported as a choice.
    connect(serverChoice, &QComboBox::currentIndexChanged, this, &HistoryWindow::serverChosen);
    connect(viewChoice, &QComboBox::currentIndexChanged, this, [this] {
        const bool actions = showsAdminActions();
        ui->historyTable->setVisible(!actions);
        auditTable->setVisible(actions);
        for (QWidget* playerPart :
             {static_cast<QWidget*>(ui->otherNames), static_cast<QWidget*>(ui->otherAddresses),
              static_cast<QWidget*>(ui->otherNamesLabel), static_cast<QWidget*>(ui->otherAddressesLabel),
              static_cast<QWidget*>(ui->banAddressButton), static_cast<QWidget*>(chatCaption),
              static_cast<QWidget*>(playerChat)})
            playerPart->setVisible(!actions);
        // Sent last, so that a listener finds the right table and lists already showing.
        emit viewChosen();
    });
}

// Defined here, where Ui::HistoryWindow is a complete type, as the unique_ptr needs in order to
// delete it.
HistoryWindow::~HistoryWindow() = default;

// The model has to be set first: the header has no column to stretch without it, and setting a
// model gives the view a new selection model, which the connection at the end must attach to.
void HistoryWindow::showTable(QAbstractItemModel& model, int sortedColumn, int stretchedColumn) {
    ui->historyTable->setModel(&model);
    ui->historyTable->sortByColumn(sortedColumn, Qt::DescendingOrder);
    ui->historyTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->historyTable->horizontalHeader()->setSectionResizeMode(stretchedColumn, QHeaderView::Stretch);
    connect(ui->historyTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &HistoryWindow::selectionChanged);
}

QString HistoryWindow::searchText() const {
    return ui->historySearch->text();
}

void HistoryWindow::showCount(const QString& count) {
    ui->historyCount->setText(count);
}

// Call only after showTable(), since a view without a model has no selection model to ask.
QModelIndexList HistoryWindow::selectedRows() const {
    return ui->historyTable->selectionModel()->selectedRows();
}

void HistoryWindow::selectRow(int row) {
    ui->historyTable->selectRow(row);
}

void HistoryWindow::setBanEnabled(bool enabled) {
    ui->banAddressButton->setEnabled(enabled);
}

void HistoryWindow::showRelated(const QStringList& otherNames, const QStringList& otherAddresses) {
    ui->otherNames->clear();
    ui->otherNames->addItems(otherNames);
    ui->otherAddresses->clear();
    ui->otherAddresses->addItems(otherAddresses);
}

// The chosen address is read before clear() discards it, then looked up again in the new list. If
// it is gone, findData() gives -1 and max() turns that into 0, the entry for all servers. Signals
// are blocked throughout, so serverChosen is not emitted even when the choice falls back; a caller
// that depends on it has to read chosenServer() afterwards.
void HistoryWindow::showServers(const QStringList& addresses, const QStringList& labels) {
    const QString chosen = chosenServer();
    const QSignalBlocker quiet(serverChoice);
    serverChoice->clear();
    serverChoice->addItem(QStringLiteral("All servers"), QString());
    for (qsizetype i = 0; i < addresses.size(); ++i)
        serverChoice->addItem(labels.value(i, addresses.at(i)), addresses.at(i));
    serverChoice->setCurrentIndex(std::max(0, serverChoice->findData(chosen)));
}

QString HistoryWindow::chosenServer() const {
    return serverChoice->currentData().toString();
}

void HistoryWindow::showAuditTable(QAbstractItemModel& model) {
    auditTable->setModel(&model);
    auditTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auditTable->horizontalHeader()->setStretchLastSection(true);
}

bool HistoryWindow::showsAdminActions() const {
    return viewChoice->currentIndex() == 1;
}

void HistoryWindow::showEvent(QShowEvent* event) {
    // exchange() returns the old value and sets the flag, so this branch runs once. Later,
    // spontaneous events, which come from the window system (a window restored after being
    // minimised), leave the place alone; only a showing by the program itself restores it.
    if (!std::exchange(placed, true))
        keepOnScreen(*this);
    else if (!event->spontaneous())
        keepPlaceWhenShownAgain(*this);
    QWidget::showEvent(event);
}

void HistoryWindow::showChat(const QStringList& lines) {
    playerChat->clear();
    playerChat->addItems(lines);
}
