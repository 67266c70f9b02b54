/*
 * Serves a list of texts as a flat table of one column: setList swaps texts and title inside one
 * model reset, so attached views drop their old indexes and ask again.
 */
#include "ui/TitledListModel.h"

void TitledListModel::setList(const QStringList& entries, const QString& title) {
    beginResetModel();
    list = entries;
    header = title;
    endResetModel();
}

int TitledListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list.size());
}

int TitledListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

QVariant TitledListModel::data(const QModelIndex& index, int role) const {
    // The tooltip repeats the cell, so a text cut short by a narrow column stays readable.
    if (!index.isValid() || index.row() >= list.size() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return list.at(index.row());
}

QVariant TitledListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == 0 ? QVariant(header) : QVariant();
    return section + 1;
}
