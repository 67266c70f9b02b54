#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

// One name seen from one address: the row of the player history.
struct HistoryRow {
    QString name;
    QString address;
    QDateTime firstSeen; // UTC, to the second
    QDateTime lastSeen;
    int sessions = 0;
    int bestScore = 0;
    // The server the player was seen on (its address and port; empty in a history of one server)
    // and its name as last seen.
    QString server = {};
    QString serverName = {};

    bool operator==(const HistoryRow& other) const = default;
};

// A player of one poll as the history records it.
struct HistorySighting {
    QString name; // trimmed
    QString address;
    int score = 0;
    // The player was not in the previous complete poll: a session begins.
    bool newSession = true;
};

Q_DECLARE_METATYPE(HistoryRow)
Q_DECLARE_METATYPE(QList<HistoryRow>)
