#include "history/HistorySchema.h"

#include "history/HistoryStore.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// SQLite.
//
// Version 3: one row per name and address, numbered in the order its latest session began. The
// trigram index finds a text anywhere in a name or address; the prefix indexes answer one or two
// characters, which are too short for trigrams. The index of the last time seen lets the removal
// of old rows look at those rows alone instead of every page of the table; a poll of players who
// stay moves their entries to its newest end, a few pages that stay in the cache.
//
// Version 4: the chat log, one row per line said, with the indexes of its removal (by time) and
// of a player's lines.
//
// Version 5: a row per server, name and address, since several servers may share one history; the
// servers with their names as last seen, the audit of admin actions and the shared bans.
const QStringList sightingsIndexes = {
    QStringLiteral("CREATE INDEX sightings_address ON sightings (address)"),
    QStringLiteral("CREATE INDEX sightings_name_prefix ON sightings (name COLLATE NOCASE)"),
    QStringLiteral("CREATE INDEX sightings_last_seen ON sightings (last_seen)"),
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

const QString sightingsTable =
    QStringLiteral("CREATE TABLE %1 (id INTEGER PRIMARY KEY, server TEXT NOT NULL DEFAULT '', name TEXT NOT "
                   "NULL, address TEXT NOT NULL, first_seen INTEGER NOT NULL, last_seen INTEGER NOT NULL, "
                   "sessions INTEGER NOT NULL, best_score INTEGER NOT NULL, UNIQUE (server, name, address))");

// The tables beside the sightings, in both dialects alike but for the kind of the numbered key; a
// migration that finds them (made by a later version that was set back) keeps them.
QStringList sharedTables(const QString& numberedKey) {
    return {
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS servers (server TEXT PRIMARY KEY, server_name TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS audit (id %1, happened INTEGER NOT NULL, admin TEXT NOT "
                       "NULL, machine "
                       "TEXT NOT NULL, server TEXT NOT NULL, action TEXT NOT NULL, target TEXT NOT NULL, "
                       "reason TEXT NOT NULL)")
            .arg(numberedKey),
        QStringLiteral("CREATE INDEX IF NOT EXISTS audit_happened ON audit (happened)"),
        // server: the address and port of the one server a ban applies to, or empty for all; ends:
        // the end of a temporary ban, 0 for a permanent one.
        QStringLiteral("CREATE TABLE IF NOT EXISTS shared_bans (id %1, address TEXT NOT NULL, server TEXT "
                       "NOT NULL, name "
                       "TEXT NOT NULL, reason TEXT NOT NULL, made_by TEXT NOT NULL, made INTEGER NOT NULL, "
                       "ends INTEGER NOT NULL DEFAULT 0, UNIQUE (address, server))")
            .arg(numberedKey),
        // The chat log (version 4 in SQLite); server: the address and port it was said on.
        QStringLiteral(
            "CREATE TABLE IF NOT EXISTS chat (id %1, said_at BIGINT NOT NULL, server TEXT NOT NULL, "
            "client INTEGER NOT NULL, name TEXT NOT NULL, address TEXT NOT NULL, channel TEXT NOT "
            "NULL, text TEXT NOT NULL)")
            .arg(numberedKey),
        QStringLiteral("CREATE INDEX IF NOT EXISTS chat_said_at ON chat (said_at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS chat_player ON chat (name, address)"),
    };
}

const QStringList currentSchema =
    QStringList{sightingsTable.arg(QStringLiteral("sightings")),
                QStringLiteral("CREATE VIRTUAL TABLE sightings_text USING fts5 (name, address, content = "
                               "'sightings', content_rowid = 'id', tokenize = 'trigram')")} +
    sightingsIndexes + sharedTables(QStringLiteral("INTEGER PRIMARY KEY"));

// From version 1: the rows move into the new table (its triggers fill the trigram index).
const QStringList fromVersion1 = {
    QStringLiteral("INSERT INTO sightings (name, address, first_seen, last_seen, sessions, best_score) "
                   "SELECT name, address, first_seen, last_seen, sessions, best_score FROM players ORDER BY "
                   "last_seen, name, address"),
    QStringLiteral("DROP TABLE players"),
};

// To version 5 from 2 or later (a version 4 history keeps its chat log as it is): the rows keep their
// numbers, so the trigram index, which refers to them by number, stays as it is; the old table's indexes and
// triggers go with it and are made anew.
const QStringList toVersion5 =
    QStringList{sightingsTable.arg(QStringLiteral("sightings_by_server")),
                QStringLiteral("INSERT INTO sightings_by_server (id, name, address, first_seen, last_seen, "
                               "sessions, best_score) SELECT id, name, address, first_seen, last_seen, "
                               "sessions, best_score FROM sightings"),
                QStringLiteral("DROP TABLE sightings"),
                QStringLiteral("ALTER TABLE sightings_by_server RENAME TO sightings")} +
    sightingsIndexes + sharedTables(QStringLiteral("INTEGER PRIMARY KEY"));

// PostgreSQL, made at version 5 at once; the version is the one row of morvane_schema.
const QStringList postgresqlSchema =
    QStringList{
        QStringLiteral("CREATE TABLE morvane_schema (version INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE sightings (id BIGSERIAL PRIMARY KEY, server TEXT NOT NULL DEFAULT '', "
                       "name TEXT NOT NULL, address TEXT NOT NULL, first_seen BIGINT NOT NULL, last_seen "
                       "BIGINT NOT NULL, sessions INTEGER NOT NULL, best_score INTEGER NOT NULL, UNIQUE "
                       "(server, name, address))"),
        QStringLiteral("CREATE INDEX sightings_address ON sightings (address)"),
        QStringLiteral("CREATE INDEX sightings_last_seen ON sightings (last_seen)"),
    } +
    sharedTables(QStringLiteral("BIGSERIAL PRIMARY KEY"));

// Whoever makes or migrates a shared database first holds this lock; the others wait for it and then
// find the schema made.
constexpr qint64 schemaLockKey = 0x6d6f7276616e65;

bool isPostgreSql(const QSqlDatabase& database) {
    return database.driverName() == QLatin1String("QPSQL");
}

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
    if (isPostgreSql(database)) {
        // Read from the catalog's table itself: a name looked up before (to_regclass) may still be
        // remembered as missing after another connection made it.
        if (!query.exec(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_catalog.pg_tables WHERE schemaname = "
                                       "current_schema() AND tablename = 'morvane_schema')")) ||
            !query.next()) {
            error = query.lastError();
            return -1;
        }
        if (!query.value(0).toBool())
            return 0;
        if (!query.exec(QStringLiteral("SELECT coalesce(max(version), 0) FROM morvane_schema")) ||
            !query.next()) {
            error = query.lastError();
            return -1;
        }
        return query.value(0).toInt();
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        error = query.lastError();
        return -1;
    }
    return query.value(0).toInt();
}

namespace {

QSqlError bringPostgreSqlUpToDate(QSqlDatabase& database) {
    QSqlQuery transaction(database);
    if (!transaction.exec(QStringLiteral("BEGIN")))
        return transaction.lastError();
    QSqlError failure;
    QSqlQuery lock(database);
    if (!lock.exec(QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(schemaLockKey)))
        failure = lock.lastError();
    // Another run may have made or migrated it while this one waited for the lock.
    int version = -1;
    if (!failure.isValid())
        version = HistorySchema::versionOf(database, failure);
    if (!failure.isValid() && version == 0)
        failure = run(database, postgresqlSchema + QStringList{QStringLiteral("INSERT INTO morvane_schema "
                                                                              "(version) VALUES (%1)")
                                                                   .arg(HistoryStore::schemaVersion)});
    if (!failure.isValid() && !transaction.exec(QStringLiteral("COMMIT")))
        failure = transaction.lastError();
    if (failure.isValid())
        transaction.exec(QStringLiteral("ROLLBACK"));
    return failure;
}

} // namespace

QSqlError HistorySchema::bringUpToDate(QSqlDatabase& database, int version) {
    if (version == HistoryStore::schemaVersion)
        return {};
    if (isPostgreSql(database))
        return bringPostgreSqlUpToDate(database);
    // BEGIN and COMMIT as statements, so a failure keeps SQLite's code (a busy or full store is
    // not a damaged one).
    QSqlQuery transaction(database);
    if (!transaction.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return transaction.lastError();
    QStringList statements = version >= 2 ? toVersion5 : currentSchema;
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
