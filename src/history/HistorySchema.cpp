#include "history/HistorySchema.h"

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Version 2: one row per name and address, numbered in the order its latest session began. The
// trigram index finds a text anywhere in a name or address; the prefix indexes answer one or two
// characters, which are too short for trigrams. No index holds the last time seen, so a poll of
// players who stay changes nothing but their rows.
const QStringList currentSchema = {
    QStringLiteral("CREATE TABLE sightings (id INTEGER PRIMARY KEY, name TEXT NOT NULL, address TEXT NOT "
                   "NULL, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, sessions INTEGER NOT "
                   "NULL, best_score INTEGER NOT NULL, UNIQUE (name, address))"),
    QStringLiteral("CREATE INDEX sightings_address ON sightings (address)"),
    QStringLiteral("CREATE INDEX sightings_name_prefix ON sightings (name COLLATE NOCASE)"),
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

// From version 1: the rows move into the new table (its triggers fill the trigram index).
const QStringList fromVersion1 = {
    QStringLiteral("INSERT INTO sightings (name, address, first_seen, last_seen, sessions, best_score) "
                   "SELECT name, address, first_seen, last_seen, sessions, best_score FROM players ORDER BY "
                   "last_seen, name, address"),
    QStringLiteral("DROP TABLE players"),
};

QString run(QSqlDatabase& database, const QStringList& statements) {
    for (const QString& statement : statements) {
        QSqlQuery query(database);
        if (!query.exec(statement))
            return query.lastError().text();
    }
    return {};
}

} // namespace

int HistorySchema::versionOf(QSqlDatabase& database, QString& error) {
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = query.lastError().text();
        return -1;
    }
    return query.value(0).toInt();
}

QString HistorySchema::bringUpToDate(QSqlDatabase& database, int version) {
    if (version == HistoryStore::schemaVersion)
        return {};
    if (!database.transaction())
        return database.lastError().text();
    QStringList statements = currentSchema;
    if (version == 1)
        statements += fromVersion1;
    statements += QStringLiteral("PRAGMA user_version = %1").arg(HistoryStore::schemaVersion);
    if (const QString failure = run(database, statements); !failure.isEmpty()) {
        database.rollback();
        return failure;
    }
    if (!database.commit())
        return database.lastError().text();
    return {};
}
