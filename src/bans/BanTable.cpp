#include "bans/BanTable.h"

#include <algorithm>

namespace BanTable {

QStringList columnTitles() {
    return {QStringLiteral("Address"), QStringLiteral("Reason"), QStringLiteral("Until"),
            QStringLiteral("Made"), QStringLiteral("By")};
}

QList<BanEntry> rows(const BanEntries& entries, const QString& search) {
    const QString wanted = search.trimmed();
    QList<BanEntry> shown;
    for (const BanEntry& entry : entries) {
        if (wanted.isEmpty() || entry.address.contains(wanted, Qt::CaseInsensitive) ||
            entry.reason.contains(wanted, Qt::CaseInsensitive) ||
            entry.by.contains(wanted, Qt::CaseInsensitive))
            shown.append(entry);
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const BanEntry& a, const BanEntry& b) { return a.created < b.created; });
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
        return entry.created.isValid() ? banTimeText(entry.created) : QString();
    case By:
        return entry.by;
    case ColumnCount:
        break;
    }
    return {};
}

} // namespace BanTable
