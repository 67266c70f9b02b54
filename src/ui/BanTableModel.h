#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include "bans/BanEntry.h"

// The ban list tab's table: the bans as BanTable shows them (five columns, by the time made,
// narrowed by the search), each row knowing its entry's place in the list.
class BanTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(const QList<BanEntry>& entries, const QString& search);
    // The place in the list of the entry a row shows; -1 for no row.
    int listIndexOfRow(int row) const;
    // The row that shows the entry at that place; -1 when the search hides it.
    int rowOfListIndex(int index) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<BanEntry> entries;
    QList<int> rows;
};
