/*
 * Serves the history rows as a flat, read-only table with two views of each cell: a text for
 * display and a raw value for sorting. setRows replaces the whole list, and the other methods read
 * from that copy. Column numbers come from the Column enum, which data and headerData must both
 * follow.
 */
#include "app/HistoryTableModel.h"

#include <QStringList>

#include "history/HistoryTableText.h"

HistoryTableModel::HistoryTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// A full reset tells views and proxies to forget their indexes, which also clears the selection. A
// caller that wants to keep it must remember the row beforehand and select it again.
void HistoryTableModel::setRows(const QList<HistoryRow>& rows) {
    beginResetModel();
    shown = rows;
    endResetModel();
}

int HistoryTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a table.
    return parent.isValid() ? 0 : static_cast<int>(shown.size());
}

int HistoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant HistoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= shown.size())
        return {};
    const HistoryRow& row = shown.at(index.row());
    const bool display = role == Qt::DisplayRole;
    // Besides the display and sort roles, only the alignment of the two number columns is
    // answered; an empty value leaves the rest to the view's defaults.
    if (!display && role != sortRole) {
        if (role == Qt::TextAlignmentRole && (index.column() == Sessions || index.column() == BestScore))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    switch (index.column()) {
    case Name:
        return row.name;
    case Address:
        return row.address;
    case FirstSeen:
        // For sorting, the time itself is returned, so the order does not depend on how
        // historyTimeText writes it.
        return display ? QVariant(historyTimeText(row.firstSeen)) : QVariant(row.firstSeen);
    case LastSeen:
        return display ? QVariant(historyTimeText(row.lastSeen)) : QVariant(row.lastSeen);
    case Sessions:
        return display ? QVariant(QString::number(row.sessions)) : QVariant(row.sessions);
    case BestScore:
        return display ? QVariant(QString::number(row.bestScore)) : QVariant(row.bestScore);
    case Server:
        return historyServerText(row);
    default:
        return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles stand in the order of the Column enum, so a new column needs its title at the
    // same position here.
    static const QStringList titles{QStringLiteral("Name"),       QStringLiteral("Address"),
                                    QStringLiteral("First seen"), QStringLiteral("Last seen"),
                                    QStringLiteral("Sessions"),   QStringLiteral("Best score"),
                                    QStringLiteral("Server")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}
