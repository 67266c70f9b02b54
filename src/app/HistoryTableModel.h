#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "history/HistoryRow.h"

// The rows of the history window's table: name, address, first seen, last seen, sessions, best
// score, server. The view sorts through a proxy on sortRole, which gives the times and numbers their
// values rather than their texts.
class HistoryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Name, Address, FirstSeen, LastSeen, Sessions, BestScore, Server, ColumnCount };
    static constexpr int sortRole = Qt::UserRole + 1;

    explicit HistoryTableModel(QObject* parent = nullptr);

    void setRows(const QList<HistoryRow>& rows);
    const QList<HistoryRow>& rows() const { return shown; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<HistoryRow> shown;
};
