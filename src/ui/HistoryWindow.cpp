#include "ui/HistoryWindow.h"
#include "ui_historywindow.h"

#include "ui/WindowPlacement.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QShowEvent>

#include <utility>

HistoryWindow::HistoryWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::HistoryWindow>()) {
    ui->setupUi(this);
    // The table takes the room the window gives; the lists below keep theirs, under their captions.
    ui->historyLayout->setStretch(ui->historyLayout->indexOf(ui->historyTable), 1);
    // Addresses and times whole on one line each; the names take the rest.
    ui->historyTable->setWordWrap(false);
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
    connect(ui->historySearch, &QLineEdit::textChanged, this, &HistoryWindow::searchTextChanged);
    connect(ui->banAddressButton, &QPushButton::clicked, this, &HistoryWindow::banAddressRequested);
}

HistoryWindow::~HistoryWindow() = default;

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

void HistoryWindow::showEvent(QShowEvent* event) {
    if (!std::exchange(placed, true))
        keepOnScreen(*this);
    else if (!event->spontaneous())
        keepPlaceWhenShownAgain(*this);
    QWidget::showEvent(event);
}
