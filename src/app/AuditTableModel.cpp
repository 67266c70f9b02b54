/*
 * Presents a list of audit entries as a flat, read-only table of text, replaced as a whole
 * whenever new entries are set.
 */
#include "app/AuditTableModel.h"

#include "history/HistoryTableText.h"

AuditTableModel::AuditTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void AuditTableModel::setEntries(const QList<AuditEntry>& entries) {
    // The reset makes attached views drop their old indexes; the list must change between the two
    // calls.
    beginResetModel();
    shown = entries;
    endResetModel();
}

int AuditTableModel::rowCount(const QModelIndex& parent) const {
    // Rows have no children, so a valid parent yields zero.
    return parent.isValid() ? 0 : int(shown.size());
}

int AuditTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AuditTableModel::data(const QModelIndex& index, int role) const {
    // A row past the end gives an empty value instead of an out-of-range access.
    if (!index.isValid() || index.row() >= shown.size() || role != Qt::DisplayRole)
        return {};
    const AuditEntry& entry = shown.at(index.row());
    switch (index.column()) {
    case When:
        return historyTimeText(entry.when);
    case Admin:
        return entry.admin;
    case Machine:
        return entry.machine;
    case Action:
        return entry.action;
    case Target:
        return entry.target;
    case Reason:
        return entry.reason;
    case Server:
        return entry.server;
    default:
        return {};
    }
}

QVariant AuditTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles must keep the order of the Column enum: section 4 is Target, shown as "Whom".
    static const QStringList titles{
        QStringLiteral("When"), QStringLiteral("Admin"),  QStringLiteral("Machine"), QStringLiteral("Action"),
        QStringLiteral("Whom"), QStringLiteral("Reason"), QStringLiteral("Server")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}
