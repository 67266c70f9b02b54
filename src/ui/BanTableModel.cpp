/*
 * Serves a read-only table from its own copy of the bans: rows holds, for each row shown, its
 * entry's index in the list, so sorting and searching leave the entries in place.
 */
#include "ui/BanTableModel.h"

#include "bans/BanTable.h"

void BanTableModel::setEntries(const QList<BanEntry>& newEntries, const QString& search) {
    beginResetModel();
    // Both members change inside the reset, so no view reads old indexes against the new entries.
    entries = newEntries;
    rows = BanTable::rowIndexes(entries, search);
    endResetModel();
}

int BanTableModel::listIndexOfRow(int row) const {
    return row >= 0 && row < rows.size() ? rows.at(row) : -1;
}

int BanTableModel::rowOfListIndex(int index) const {
    return int(rows.indexOf(index));
}

int BanTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

int BanTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : BanTable::ColumnCount;
}

QVariant BanTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // Tooltips give the same text, so a cell cut short can be read whole.
    return BanTable::cellText(entries.at(rows.at(index.row())), BanTable::Column(index.column()));
}

QVariant BanTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    return BanTable::columnTitles().value(section);
}
