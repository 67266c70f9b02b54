/*
 * Filters, orders and formats bans for display. rowIndexes does the searching and sorting, and
 * rows copies the entries at those indexes, so both give the same order.
 */
#include "bans/BanTable.h"

#include <algorithm>

namespace BanTable {

QStringList columnTitles() {
    // The titles follow the order of Column.
    return {QStringLiteral("Address"), QStringLiteral("Reason"), QStringLiteral("Until"),
            QStringLiteral("Made"), QStringLiteral("By")};
}

QList<int> rowIndexes(const QList<BanEntry>& entries, const QString& search) {
    const QString wanted = search.trimmed();
    QList<int> shown;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const BanEntry& entry = entries.at(i);
        if (wanted.isEmpty() || entry.address.contains(wanted, Qt::CaseInsensitive) ||
            entry.reason.contains(wanted, Qt::CaseInsensitive) ||
            entry.by.contains(wanted, Qt::CaseInsensitive))
            shown.append(int(i));
    }
    // Sorts indexes and leaves the list alone. Bans made at 12:00, 11:00 and 12:00 give 1, 0, 2:
    // the equal times keep their ascending indexes.
    std::stable_sort(shown.begin(), shown.end(),
                     [&](int a, int b) { return entries.at(a).created < entries.at(b).created; });
    return shown;
}

QList<BanEntry> rows(const BanEntries& entries, const QString& search) {
    QList<BanEntry> shown;
    for (const int index : rowIndexes(entries.entries(), search))
        shown.append(entries.entries().at(index));
    return shown;
}

QString cellText(const BanEntry& entry, Column column) {
    switch (column) {
    case Address:
        return entry.address;
    case Reason:
        return entry.reason;
    case Until:
        return entry.until ? banTimeText(*entry.until) : QStringLiteral("permanent");
    case Made:
        // A ban without a valid time gets an empty cell.
        return entry.created.isValid() ? banTimeText(entry.created) : QString();
    case By:
        return entry.by;
    // The number of columns is not a column, so it gives empty text.
    case ColumnCount:
        break;
    }
    return {};
}

} // namespace BanTable
