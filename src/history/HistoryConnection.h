#pragma once

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// The connection and its prepared statements; the statements go before the connection is removed.
struct HistoryStore::Connection {
    QSqlDatabase database;
    QSqlQuery begin;
    QSqlQuery commit;
    QSqlQuery rollback;
    QSqlQuery takeOut;
    QSqlQuery insert;
    QSqlQuery stayed;
    QSqlQuery newest;
    QSqlQuery trigramRows;
    QSqlQuery prefixCount;
    QSqlQuery prefixRows;
    QSqlQuery prefixScan;
    QSqlQuery namesAt;
    QSqlQuery addressesOf;
    QSqlQuery removeOldest;
    QSqlQuery insertChat;
    QSqlQuery chatSearch;
    QSqlQuery chatOfPlayer;
    QSqlQuery removeOldestChat;

    // Sets the journal, the syncing and the page cache the store works with; read-only, the page
    // cache alone, since nothing is written. False, with the failure, when one cannot be set.
    bool applySettings(bool readOnly, QSqlError& failure);
    // A statement above and its text.
    struct Statement {
        QSqlQuery Connection::*query;
        QString text;
    };
    static QList<Statement> statements();

    // Prepares every statement above on the open database. False, with the failure, when one
    // cannot be prepared.
    bool prepareStatements(QSqlError& failure);
    // One change of a write, inside its transaction: the statement that failed, else nullptr.
    QSqlQuery* writeRow(const HistoryRow& change);
    QSqlQuery* writeChat(const ChatRow& line);
};
