/*
 * Keeps the records behind one mutex that each method holds for its whole body, so a range check
 * and the access after it form one step. A row number handed out earlier can be stale once the
 * lock is released, which is why replaceName compares the record again. The methods do not call
 * one another: the mutex is not recursive, and a nested lock would block.
 */
#include "admin/PlayerList.h"

#include <QMutexLocker>

void PlayerList::replace(const QList<PlayerRecord>& newRecords) {
    QMutexLocker lock(&mutex);
    records = newRecords;
}

void PlayerList::clear() {
    QMutexLocker lock(&mutex);
    records.clear();
}

QList<PlayerRecord> PlayerList::copy() const {
    QMutexLocker lock(&mutex);
    return records;
}

std::optional<PlayerRecord> PlayerList::at(int row) const {
    QMutexLocker lock(&mutex);
    if (row < 0 || row >= records.size())
        return std::nullopt;
    return records.at(row);
}

int PlayerList::size() const {
    QMutexLocker lock(&mutex);
    return static_cast<int>(records.size());
}

bool PlayerList::setName(int row, const QString& name) {
    QMutexLocker lock(&mutex);
    if (row < 0 || row >= records.size())
        return false;
    records[row].name = name;
    return true;
}

bool PlayerList::replaceName(int row, const PlayerRecord& expected, const QString& name) {
    QMutexLocker lock(&mutex);
    // The range is tested first because at() needs a valid row. The comparison covers all five
    // texts, so a changed ping or score also refuses the write.
    if (row < 0 || row >= records.size() || records.at(row) != expected)
        return false;
    records[row].name = name;
    return true;
}

std::optional<std::pair<int, PlayerRecord>> PlayerList::find(const QString& number,
                                                             const QString& name) const {
    QMutexLocker lock(&mutex);
    for (qsizetype row = 0; row < records.size(); ++row)
        if (records.at(row).number == number && records.at(row).name == name)
            return std::pair{int(row), records.at(row)};
    return std::nullopt;
}
