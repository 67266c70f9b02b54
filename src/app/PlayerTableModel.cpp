/*
 * Presents player records to Qt's views as a table, one row per record and one column per field,
 * replaced as a whole by setRecords. The model does not sort; it offers sortRole beside the
 * displayed text, so that sorting can go by value.
 */
#include "app/PlayerTableModel.h"

#include <QStringList>

PlayerTableModel::PlayerTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void PlayerTableModel::setRecords(const QList<PlayerRecord>& records) {
    // The rows may change only between these two calls; views then drop their old indexes and read
    // everything anew.
    beginResetModel();
    rows = records;
    endResetModel();
}

int PlayerTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

int PlayerTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : PlayerRecord::FieldCount;
}

QVariant PlayerTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows.size())
        return {};
    const PlayerRecord& record = rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A bot has no address; the record's "IP Error" is for the kick and ban rules, not to show.
        if (index.column() == PlayerRecord::Address && record.isBot())
            return QString();
        return record.field(index.column());
    // Number and score come as values, so 9 sorts before 10, where text would put "10" first. A
    // bot's address is not blanked here as it is for display.
    case sortRole:
        if (index.column() == PlayerRecord::Number)
            return record.clientNumber();
        if (index.column() == PlayerRecord::Score)
            return record.scoreValue();
        return record.field(index.column());
    case Qt::TextAlignmentRole:
        if (index.column() == PlayerRecord::Name || index.column() == PlayerRecord::Address)
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant PlayerTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles must keep the order of the record's fields, because data() uses the column as the
    // field index.
    static const QStringList titles{QStringLiteral("#"), QStringLiteral("Ping"), QStringLiteral("Score"),
                                    QStringLiteral("Name"), QStringLiteral("Address")};
    return section >= 0 && section < titles.size() ? QVariant(titles.at(section)) : QVariant();
}
