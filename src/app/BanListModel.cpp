/*
 * Serves a list of addresses to views as one read-only column, whose title is replaced together
 * with the rows.
 */
#include "app/BanListModel.h"

void BanListModel::setAddresses(const QStringList& addresses, const QString& title) {
    beginResetModel();
    list = addresses;
    header = title;
    endResetModel();
}

// Only the invisible root has children, so a valid parent reports zero rows and views see a flat
// table.
int BanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int BanListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant BanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return list.at(index.row());
}

QVariant BanListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(header) : QVariant();
    // Row headers count from 1: section 0 shows 1.
    return section + 1;
}
