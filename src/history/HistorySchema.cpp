#include "history/HistorySchema.h"

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Version 3 (and 4, which adds the chat log below): one row per name and address, numbered in the order its
// latest session began. The trigram index finds a text anywhere in a name or address; the prefix indexes
// answer one or two characters, which are too short for trigrams. The index of the last time seen lets the
// removal of old rows look at those rows alone instead of every page of the table; a poll of players who stay
// moves their entries to its newest end, a few pages that stay in the cache.
const QStringList currentSchema = {
    QStringLiteral("CREATE TABLE sightings (id INTEGER PRIMARY KEY, name TEXT NOT NULL, address TEXT NOT "
                   "NULL, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, sessions INTEGER NOT "
                   "NULL, best_score INTEGER NOT NULL, UNIQUE (name, address))"),
    QStringLiteral("CREATE INDEX sightings_address ON sightings (address)"),
    QStringLiteral("CREATE INDEX sightings_name_prefix ON sightings (name COLLATE NOCASE)"),
    QStringLiteral("CREATE INDEX sightings_last_seen ON sightings (last_seen)"),
    QStringLiteral("CREATE VIRTUAL TABLE sightings_text USING fts5 (name, address, content = 'sightings', "
                   "content_rowid = 'id', tokenize = 'trigram')"),
    QStringLiteral("CREATE TRIGGER sightings_inserted AFTER INSERT ON sightings BEGIN INSERT INTO "
                   "sightings_text (rowid, name, address) VALUES (new.id, new.name, new.address); END"),
    QStringLiteral("CREATE TRIGGER sightings_deleted AFTER DELETE ON sightings BEGIN INSERT INTO "
                   "sightings_text (sightings_text, rowid, name, address) VALUES ('delete', old.id, "
                   "old.name, old.address); END"),
    QStringLiteral("CREATE TRIGGER sightings_renamed AFTER UPDATE OF name, address ON sightings BEGIN "
                   "INSERT INTO sightings_text (sightings_text, rowid, name, address) VALUES ('delete', "
                   "old.id, old.name, old.address); INSERT INTO sightings_text (rowid, name, address) "
                   "VALUES (new.id, new.name, new.address); END"),
};

// Version 4: the chat log, one row per line said, with the indexes of its removal (by time) and
// of a player's lines.
const QStringList chatTable = {
    QStringLiteral(
        "CREATE TABLE IF NOT EXISTS chat (id INTEGER PRIMARY KEY, said_at INTEGER NOT NULL, server TEXT NOT "
        "NULL, "
        "client INTEGER NOT NULL, name TEXT NOT NULL, address TEXT NOT NULL, channel TEXT NOT NULL, "
        "text TEXT NOT NULL)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS chat_said_at ON chat (said_at)"),
    QStringLiteral("CREATE INDEX IF NOT EXISTS chat_player ON chat (name, address)"),
};

// From version 1: the rows move into the new table (its triggers fill the trigram index).
const QStringList fromVersion1 = {
    QStringLiteral("INSERT INTO sightings (name, address, first_seen, last_seen, sessions, best_score) "
                   "SELECT name, address, first_seen, last_seen, sessions, best_score FROM players ORDER BY "
                   "last_seen, name, address"),
    QStringLiteral("DROP TABLE players"),
};

// From version 2: the index of the last time seen.
const QStringList fromVersion2 = {
    QStringLiteral("CREATE INDEX sightings_last_seen ON sightings (last_seen)"),
};

QSqlError run(QSqlDatabase& database, const QStringList& statements) {
    for (const QString& statement : statements) {
        QSqlQuery query(database);
        if (!query.exec(statement))
            return query.lastError();
    }
    return {};
}

} // namespace

int HistorySchema::versionOf(QSqlDatabase& database, QSqlError& error) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = query.lastError();
        return -1;
    }
    return query.value(0).toInt();
}

QSqlError HistorySchema::bringUpToDate(QSqlDatabase& database, int version) {
    if (version == HistoryStore::schemaVersion)
        return {};
    // BEGIN and COMMIT as statements, so a failure keeps SQLite's code (a busy or full store is
    // not a damaged one).
    QSqlQuery transaction(database);
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return transaction.lastError();
    QStringList statements;
    if (version == 2)
        statements = fromVersion2 + chatTable;
    else if (version == 3)
        statements = chatTable;
    else
        statements = currentSchema + chatTable;
    if (version == 1)
        statements += fromVersion1;
    statements += QStringLiteral("PRAGMA user_version = %1").arg(HistoryStore::schemaVersion);
    QSqlError failure = run(database, statements);
    if (!failure.isValid() && !transaction.exec(QStringLiteral("COMMIT")))
        failure = transaction.lastError();
    if (failure.isValid())
        transaction.exec(QStringLiteral("ROLLBACK"));
    return failure;
}
