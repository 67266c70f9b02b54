/*
 * Offers a list of maps to Qt's views as a single titled column, replaced as a whole by setMaps.
 */
#include "app/MapListModel.h"

void MapListModel::setMaps(const QStringList& maps, const QString& title) {
    beginResetModel();
    list = maps;
    header = title;
    endResetModel();
}

int MapListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row of this flat table and has no children.
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int MapListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant MapListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= list.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return list.at(index.row());
}

QVariant MapListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(header) : QVariant();
    // Rows are numbered from 1, so row 0 is headed 1.
    return section + 1;
}
