#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "admin/PlayerRecord.h"

// The rows of the player table: a copy of the player list as the last poll left it, one column per
// record field in field order. The view sorts through a proxy on sortRole, which gives the number
// and score columns their integer values, so the list's own order (highest score first) is never
// changed by a click on a header.
class PlayerTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int sortRole = Qt::UserRole + 1;

    explicit PlayerTableModel(QObject* parent = nullptr);

    void setRecords(const QList<PlayerRecord>& records);
    const QList<PlayerRecord>& records() const { return rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<PlayerRecord> rows;
};
