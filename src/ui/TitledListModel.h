#pragma once

#include <QAbstractTableModel>
#include <QStringList>

// A read-only table of one column showing a list of texts (map names, banned addresses); the
// column's header carries the table's title, such as "Maps in rotation (9)".
class TitledListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Replaces the whole list and the title, as a reload of the table.
    void setList(const QStringList& entries, const QString& title);
    const QStringList& entries() const { return list; }
    const QString& title() const { return header; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QStringList list;
    QString header;
};
