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

// One line of the chat log.
struct ChatRow {
    QDateTime time; // UTC, to the second
    QString server; // the host and port of the server it was said on
    int client = -1;
    QString name;
    QString address;
    QString channel; // "all", "team" or "#<n>"; a shout or a filtered line says so after a space
    QString text;

    bool operator==(const ChatRow& other) const = default;
};

Q_DECLARE_METATYPE(HistoryRow)
Q_DECLARE_METATYPE(ChatRow)
Q_DECLARE_METATYPE(QList<ChatRow>)
Q_DECLARE_METATYPE(QList<HistoryRow>)
