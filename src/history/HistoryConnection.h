#pragma once

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlQuery>

// A text bound as a value: never NULL, since the columns hold no NULL (an empty text is "").
inline QString boundText(const QString& text) {
    return text.isNull() ? QStringLiteral("") : text;
}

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
    // The server's name as last seen.
    QSqlQuery serverNamed;
    // A text in the names or addresses of one server (and, in PostgreSQL, of all servers).
    QSqlQuery serverRows;
    QSqlQuery textRows;
    // PostgreSQL: a whole write in one statement, and so one transaction and one round trip, its
    // rows (with their servers' names) as one bound JSON text.
    QSqlQuery writeRows;
    bool postgreSql = false;
    bool withServers = true;

    // Sets the journal, the syncing and the page cache the store works with; read-only, the page
    // cache alone, since nothing is written. False, with the failure, when one cannot be set.
    bool applySettings(bool readOnly, QSqlError& failure);
    // A statement above and its text.
    struct Statement {
        QSqlQuery Connection::*query;
        QString text;
    };
    // The statements of the dialect; withServers false for an older SQLite history read as it is,
    // which has no server column: its rows read with an empty server and nothing is written.
    static QList<Statement> statements(bool postgreSql, bool withServers);
    // The chat log's statements, with the dialect's case-blind match and the folding of a column.
    static QList<Statement> chatStatements(const QString& like, const QString& folded);
    // The writes of each dialect and PostgreSQL's search of all servers.
    static QList<Statement> postgreSqlWrites(const QString& textSearch);
    static QList<Statement> sqliteWrites();
    // SQLite's searches: the trigram index, the prefixes and a scan.
    static QList<Statement> sqliteReads(const QString& select, const QString& textMatch,
                                        const QString& newestFirst);

    // Prepares every statement above on the open database. False, with the failure, when one
    // cannot be prepared.
    bool prepareStatements(bool withServers, QSqlError& failure);
    // Runs BEGIN, COMMIT or ROLLBACK: prepared in SQLite, sent as it stands to PostgreSQL, which
    // prepares no transaction control.
    bool control(QSqlQuery& statement);
    // One change of a write, inside its transaction: the statement that failed, else nullptr.
    QSqlQuery* writeRow(const HistoryRow& change);
    QSqlQuery* writeChat(const ChatRow& line);
    // The rows of a write inside its transaction, in either dialect.
    QSqlQuery* writeSightings(const QList<HistoryRow>& changes);
    // SQLite: the servers' names of a write, inside its transaction. PostgreSQL: the whole write in
    // one statement. The statement that failed, else nullptr.
    QSqlQuery* writeServers(const QList<HistoryRow>& changes);
    QSqlQuery* writeAllRows(const QList<HistoryRow>& changes);
};
