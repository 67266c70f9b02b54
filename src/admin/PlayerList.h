#pragma once

#include <QList>
#include <QMutex>
#include <optional>
#include <utility>

#include "admin/PlayerRecord.h"

// The player list of a running server (playerArray), shared by the supervision thread (the poll
// replaces it, the auto-kick marks names) and the main thread (table, kick, ban). Every access
// takes the one lock, and readers get copies, so nobody ever sees a half-built list or record.
class PlayerList {
public:
    // Replaces the whole list in one step.
    void replace(const QList<PlayerRecord>& records);
    void clear();

    QList<PlayerRecord> copy() const;
    // A copy of the record at row, or nothing when row is outside the list.
    std::optional<PlayerRecord> at(int row) const;
    int size() const;
    // The row of the player with this client number and name, with a copy of the record, read
    // in one step so that a poll cannot come between finding and reading.
    std::optional<std::pair<int, PlayerRecord>> find(const QString& number, const QString& name) const;

    // Replaces the name of the record at row (the kick markers). False when row is outside.
    bool setName(int row, const QString& name);
    // Same, but only while row still holds expected, so a poll that rebuilt the list in between
    // does not get another player marked. False when the record is no longer there.
    bool replaceName(int row, const PlayerRecord& expected, const QString& name);

private:
    mutable QMutex mutex;
    QList<PlayerRecord> records;
};
