/*
 * Shows shared bans in a table above a row of entry fields, and offers what was typed, chosen or
 * selected to its owner. It carries out no ban itself: the buttons, and Return in the address
 * field, only emit requests, whose handler can read the details through the getters. The table's
 * cells are the panel's only record of the bans, so the selected address and server are read back
 * from their text.
 */
#include "ui/SharedBansPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SharedBansPanel::SharedBansPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("Shared bans (every server of the database)"), parent),
      table(new QTableWidget(0, 6, this)), address(new QLineEdit(this)), reason(new QLineEdit(this)),
      where(new QComboBox(this)), server(new QLineEdit(this)),
      addButton(new QPushButton(QStringLiteral("Ban"), this)),
      removeButton(new QPushButton(QStringLiteral("Lift shared ban"), this)) {
    setObjectName(QStringLiteral("sharedBans"));
    table->setObjectName(QStringLiteral("sharedBansList"));
    address->setObjectName(QStringLiteral("sharedBanAddress"));
    reason->setObjectName(QStringLiteral("sharedBanReason"));
    addButton->setObjectName(QStringLiteral("sharedBanButton"));
    removeButton->setObjectName(QStringLiteral("sharedUnbanButton"));
    where->setObjectName(QStringLiteral("sharedBanWhere"));
    server->setObjectName(QStringLiteral("sharedBanServer"));
    // The positions matter: selectedAddress reads column 0 and selectedServer column 5, and
    // showBans expects its rows in this order.
    table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Reason"),
                                      QStringLiteral("Until"), QStringLiteral("Made"), QStringLiteral("By"),
                                      QStringLiteral("Server")});
    // In the order of Destination; every server is the choice at first, as a shared list is meant for.
    where->addItems({QStringLiteral("This document's list"), QStringLiteral("Shared: every server"),
                     QStringLiteral("Shared: one server")});
    where->setCurrentIndex(int(Destination::EveryServer));
    server->setPlaceholderText(QStringLiteral("address:port"));
    // Matches the initial choice of every server. The handler that keeps this in step is connected
    // further down, so that first choice does not emit destinationChosen.
    server->setEnabled(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With one row at most selected, the getters can take the row of any selected cell.
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // Room for three lines of text plus the frame at top and bottom: a line spacing of 16 and a
    // frame of 1 give 50 pixels.
    table->setMinimumHeight(3 * table->fontMetrics().lineSpacing() + 2 * table->frameWidth());
    address->setPlaceholderText(QStringLiteral("Address or range"));
    reason->setPlaceholderText(QStringLiteral("Reason"));
    reason->setMaxLength(127);
    auto* entry = new QHBoxLayout;
    entry->addWidget(address);
    entry->addWidget(reason, 1);
    entry->addWidget(where);
    entry->addWidget(server);
    entry->addWidget(addButton);
    entry->addWidget(removeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table, 1);
    layout->addLayout(entry);
    connect(addButton, &QPushButton::clicked, this, &SharedBansPanel::addRequested);
    connect(address, &QLineEdit::returnPressed, this, &SharedBansPanel::addRequested);
    connect(removeButton, &QPushButton::clicked, this, &SharedBansPanel::removeRequested);
    connect(where, &QComboBox::currentIndexChanged, this, [this] {
        // The field is switched before the signal goes out, so a slot that fills or focuses it
        // finds it in its new state.
        server->setEnabled(destination() == Destination::OneServer);
        emit destinationChosen();
    });
}

// Replaces the whole content; setItem deletes the cell it displaces. A row with too few texts
// gives blank cells, as value returns an empty string past the end, and surplus texts are ignored.
void SharedBansPanel::showBans(const QList<QStringList>& rows) {
    table->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            table->setItem(row, column, new QTableWidgetItem(rows.at(row).value(column)));
    table->resizeColumnsToContents();
}

QString SharedBansPanel::typedAddress() const {
    return address->text().trimmed();
}

QString SharedBansPanel::typedReason() const {
    return reason->text().trimmed();
}

// The destination and the server stay as chosen, ready for the next ban.
void SharedBansPanel::clearTyped() {
    address->clear();
    reason->clear();
}

// The cast holds only while the box's entries keep the order of Destination.
SharedBansPanel::Destination SharedBansPanel::destination() const {
    return Destination(where->currentIndex());
}

QString SharedBansPanel::typedServer() const {
    return server->text().trimmed();
}

void SharedBansPanel::setTypedServer(const QString& text) {
    server->setText(text);
}

// Empty both when nothing is selected and when the ban covers every server; selectedAddress tells
// the two apart.
QString SharedBansPanel::selectedServer() const {
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return {};
    const QTableWidgetItem* cell = table->item(selected.constFirst()->row(), 5);
    return !cell || cell->text() == everyServerText() ? QString() : cell->text();
}

QString SharedBansPanel::selectedAddress() const {
    const QList<QTableWidgetItem*> selected = table->selectedItems();
    if (selected.isEmpty())
        return {};
    const QTableWidgetItem* first = table->item(selected.constFirst()->row(), 0);
    return first ? first->text() : QString();
}
