#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "bans/BanEntries.h"

// The ban list as its table shows it: five columns, the rows in the order the bans were made
// (the oldest first), and the search that narrows them.
namespace BanTable {

enum Column { Address, Reason, Until, Made, By, ColumnCount };

// "Address", "Reason", "Until", "Made", "By".
QStringList columnTitles();

// The bans whose address, reason or author holds the search text (any case; blanks around it
// do not count), by the time they were made; every ban for an empty search. Bans made at the same
// time keep their list order.
QList<BanEntry> rows(const BanEntries& entries, const QString& search = {});
// The same rows as indexes into the list.
QList<int> rowIndexes(const QList<BanEntry>& entries, const QString& search = {});

// What a cell shows: the address or range, the reason, the end ("permanent" for a ban without
// one), the time made and the author; times as banTimeText gives them.
QString cellText(const BanEntry& entry, Column column);

} // namespace BanTable
