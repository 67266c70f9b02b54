#pragma once

#include <QAbstractTableModel>
#include <QList>

#include "server/AuditLog.h"

// The rows of the history window's "Admin actions": when, who, from which machine, what, to whom,
// why and on which server; newest first, as the store answers.
class AuditTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { When, Admin, Machine, Action, Target, Reason, Server, ColumnCount };

    explicit AuditTableModel(QObject* parent = nullptr);

    void setEntries(const QList<AuditEntry>& entries);
    const QList<AuditEntry>& entries() const { return shown; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<AuditEntry> shown;
};
