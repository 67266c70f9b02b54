#include "history/HistoryConnection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace {

// The page cache of a connection, in KiB: enough for the pages a poll or a search touches, small
// enough that a pass over a large store leaves the run's memory as it was.
constexpr int cacheKibibytes = 8192;

// The servers' names come along with each row.
const QString rowColumns = QStringLiteral(
    "name, address, first_seen, last_seen, sessions, best_score, server, coalesce(server_name, '') FROM "
    "sightings LEFT JOIN servers USING (server)");
// An older history, without servers.
const QString serverlessColumns =
    QStringLiteral("name, address, first_seen, last_seen, sessions, best_score, '', '' FROM sightings");
const QString chatColumns = QStringLiteral("said_at, server, client, name, address, channel, text");

} // namespace

bool HistoryStore::Connection::applySettings(bool readOnly, QSqlError& failure) {
    QSqlQuery mode(database);
    if (postgreSql) {
        // A statement that waits this long for a lock or a lost server is given up, so a run's
        // writer finds out and tries again later.
        if (!mode.exec(QStringLiteral("SET statement_timeout = 15000"))) {
            failure = mode.lastError();
            return false;
        }
        return true;
    }
    const QStringList pragmas = readOnly ? QStringList{}
                                         : QStringList{
                                               QStringLiteral("PRAGMA journal_mode = WAL"),
                                               // In WAL mode a commit without a sync loses at most the
                                               // last polls at a power cut, never the database.
                                               QStringLiteral("PRAGMA synchronous = NORMAL"),
                                               QStringLiteral("PRAGMA wal_autocheckpoint = 0"),
                                           };
    for (const QString& pragma :
         pragmas + QStringList{QStringLiteral("PRAGMA cache_size = -%1").arg(cacheKibibytes)})
        if (!mode.exec(pragma)) {
            failure = mode.lastError();
            return false;
        }
    return true;
}

// Plain SQL for the chat log, in both dialects, the text always a bound value. SQLite's lower()
// folds ASCII letters only, so the pattern is folded the same way; PostgreSQL's ILIKE folds all.
QList<HistoryStore::Connection::Statement> HistoryStore::Connection::chatStatements(const QString& like,
                                                                                    const QString& folded) {
    return {
        {&Connection::insertChat,
         QStringLiteral("INSERT INTO chat (") + chatColumns +
             QStringLiteral(") VALUES (:said, :server, :client, :name, :address, :channel, :text)")},
        {&Connection::chatSearch,
         QStringLiteral("SELECT ") + chatColumns +
             QStringLiteral(" FROM chat WHERE %1 %2 :pattern1 ESCAPE '\\' OR %3 %2 :pattern2 ESCAPE '\\' OR "
                            "address %2 :pattern3 ESCAPE '\\' ORDER BY said_at DESC, id DESC LIMIT :limit")
                 .arg(folded.arg(QStringLiteral("text")), like, folded.arg(QStringLiteral("name")))},
        {&Connection::chatOfPlayer,
         QStringLiteral("SELECT ") + chatColumns +
             QStringLiteral(
                 " FROM chat WHERE name = :name AND address = :address ORDER BY said_at DESC, id DESC "
                 "LIMIT :limit")},
        {&Connection::removeOldestChat,
         QStringLiteral("DELETE FROM chat WHERE id IN (SELECT id FROM chat WHERE said_at < :cutoff ORDER BY "
                        "said_at LIMIT :step)")},
    };
}

QList<HistoryStore::Connection::Statement> HistoryStore::Connection::statements(bool postgreSql,
                                                                                bool withServers) {
    const QString select = QStringLiteral("SELECT ") + (withServers ? rowColumns : serverlessColumns) + u' ';
    // The rows are numbered in the order their latest session began: a new session takes the row
    // out and puts it back under a new number. So the newest numbers are the players seen most
    // recently, the trigram index can answer its most recent page by itself, and a poll of players
    // who stay changes only their own rows.
    const QString newestFirst =
        QStringLiteral(" ORDER BY id DESC LIMIT :limit) ORDER BY last_seen DESC, id DESC");
    // SQLite's LIKE ignores the case of ASCII letters; PostgreSQL's ILIKE does the same for all.
    const QString like = postgreSql ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
    const QString textMatch =
        QStringLiteral("(name %1 :pattern1 ESCAPE '\\' OR address %1 :pattern2 ESCAPE '\\')").arg(like);
    QList<Statement> common = {
        {&Connection::commit, QStringLiteral("COMMIT")},
        {&Connection::rollback, QStringLiteral("ROLLBACK")},
        {&Connection::newest, select + QStringLiteral("WHERE id IN (SELECT id FROM sightings") + newestFirst},
        // A name seen on several servers stands once.
        {&Connection::namesAt,
         QStringLiteral("SELECT name FROM sightings WHERE address = :address GROUP BY name ORDER BY "
                        "max(last_seen) DESC, max(id) DESC")},
        {&Connection::addressesOf,
         QStringLiteral("SELECT address FROM sightings WHERE name = :name GROUP BY address ORDER BY "
                        "max(last_seen) DESC, max(id) DESC")},
        {&Connection::removeOldest,
         QStringLiteral(
             "DELETE FROM sightings WHERE id IN (SELECT id FROM sightings WHERE last_seen < :cutoff "
             "ORDER BY last_seen LIMIT :step)")},
    };
    if (!withServers)
        return common + sqliteReads(select, textMatch, newestFirst);
    common += chatStatements(like, postgreSql ? QStringLiteral("%1") : QStringLiteral("lower(%1)"));
    common += {
        {&Connection::serverNamed,
         QStringLiteral("INSERT INTO servers (server, server_name) VALUES (:server, :name) ON CONFLICT "
                        "(server) DO UPDATE SET server_name = excluded.server_name")},
        {&Connection::serverRows,
         select + QStringLiteral("WHERE id IN (SELECT id FROM sightings WHERE server = :server AND ") +
             textMatch + newestFirst},
    };
    if (postgreSql)
        return common +
               postgreSqlWrites(select + QStringLiteral("WHERE id IN (SELECT id FROM sightings WHERE ") +
                                textMatch + newestFirst);
    return common + sqliteReads(select, textMatch, newestFirst) + sqliteWrites();
}

QList<HistoryStore::Connection::Statement> HistoryStore::Connection::sqliteReads(const QString& select,
                                                                                 const QString& textMatch,
                                                                                 const QString& newestFirst) {
    return {
        {&Connection::trigramRows,
         select +
             QStringLiteral("WHERE id IN (SELECT rowid FROM sightings_text WHERE sightings_text MATCH "
                            ":phrase ORDER BY rowid DESC LIMIT :limit) ORDER BY last_seen DESC, id DESC")},
        {&Connection::prefixCount,
         QStringLiteral(
             "SELECT (SELECT count(*) FROM (SELECT 1 FROM sightings WHERE name >= :low1 COLLATE "
             "NOCASE AND name < :high1 COLLATE NOCASE LIMIT :cap1)) + (SELECT count(*) FROM "
             "(SELECT 1 FROM sightings WHERE address >= :low2 AND address < :high2 LIMIT :cap2))")},
        {&Connection::prefixRows,
         select +
             QStringLiteral("WHERE id IN (SELECT id FROM sightings WHERE name >= :low1 COLLATE NOCASE "
                            "AND name < :high1 COLLATE NOCASE UNION SELECT id FROM sightings WHERE "
                            "address >= :low2 AND address < :high2") +
             newestFirst},
        {&Connection::prefixScan,
         select + QStringLiteral("WHERE id IN (SELECT id FROM sightings WHERE ") + textMatch + newestFirst},
    };
}

QList<HistoryStore::Connection::Statement>
HistoryStore::Connection::postgreSqlWrites(const QString& textSearch) {
    return {
        {&Connection::begin, QStringLiteral("BEGIN")},
        {&Connection::textRows, textSearch},
        // Players who stayed keep their number; a new session, or a row removed
        // meanwhile, takes a new one (as in SQLite).
        {&Connection::writeRows,
         QStringLiteral("WITH poll AS (SELECT * FROM json_to_recordset(CAST(:rows AS json)) AS "
                        "r(server text, server_name text, name text, address text, first_seen bigint, "
                        "last_seen bigint, sessions integer, best_score integer)), named AS (INSERT INTO "
                        "servers (server, server_name) SELECT DISTINCT ON (server) server, server_name FROM "
                        "poll WHERE server <> '' ORDER BY server ON CONFLICT (server) DO UPDATE SET "
                        "server_name = excluded.server_name), stayed AS (UPDATE sightings s SET "
                        "last_seen = greatest(s.last_seen, p.last_seen), best_score = "
                        "greatest(s.best_score, p.best_score) FROM poll p WHERE p.sessions = 0 AND "
                        "s.server = p.server AND s.name = p.name AND s.address = p.address RETURNING "
                        "s.server, s.name, s.address) INSERT INTO sightings AS s (server, name, "
                        "address, first_seen, last_seen, sessions, best_score) SELECT p.server, "
                        "p.name, p.address, p.first_seen, p.last_seen, greatest(1, p.sessions), "
                        "p.best_score FROM poll p WHERE NOT EXISTS (SELECT 1 FROM stayed t WHERE "
                        "t.server = p.server AND t.name = p.name AND t.address = p.address) ON "
                        "CONFLICT (server, name, address) DO UPDATE SET id = "
                        "nextval('sightings_id_seq'), first_seen = least(s.first_seen, "
                        "excluded.first_seen), last_seen = greatest(s.last_seen, excluded.last_seen), "
                        "sessions = s.sessions + excluded.sessions, best_score = "
                        "greatest(s.best_score, excluded.best_score)")},
    };
}

QList<HistoryStore::Connection::Statement> HistoryStore::Connection::sqliteWrites() {
    return {
        // Immediate: the write lock is taken (or waited for) before anything is read.
        {&Connection::begin, QStringLiteral("BEGIN IMMEDIATE")},
        {&Connection::takeOut,
         QStringLiteral(
             "DELETE FROM sightings WHERE server = :server AND name = :name AND address = :address "
             "RETURNING first_seen, last_seen, sessions, best_score")},
        {&Connection::insert,
         QStringLiteral("INSERT INTO sightings (server, name, address, first_seen, last_seen, sessions, "
                        "best_score) VALUES (:server, :name, :address, :first, :last, :sessions, :score)")},
        {&Connection::stayed,
         QStringLiteral(
             "UPDATE sightings SET last_seen = max(last_seen, :last), best_score = max(best_score, "
             ":score) WHERE server = :server AND name = :name AND address = :address")},
    };
}

bool HistoryStore::Connection::control(QSqlQuery& statement) {
    if (!postgreSql)
        return statement.exec();
    return statement.exec(&statement == &begin    ? QStringLiteral("BEGIN")
                          : &statement == &commit ? QStringLiteral("COMMIT")
                                                  : QStringLiteral("ROLLBACK"));
}

bool HistoryStore::Connection::prepareStatements(bool withServers, QSqlError& failure) {
    this->withServers = withServers;
    for (const Statement& statement : statements(postgreSql, withServers)) {
        QSqlQuery& query = this->*statement.query;
        query = QSqlQuery(database);
        query.setForwardOnly(true);
        if (postgreSql && (statement.query == &Connection::begin || statement.query == &Connection::commit ||
                           statement.query == &Connection::rollback))
            continue;
        if (!query.prepare(statement.text)) {
            failure = query.lastError();
            return false;
        }
    }
    return true;
}

// Bound by position, in the order of each statement's placeholders: a poll runs them for every
// player, and a name lookup per value would cost more than the statement.
QSqlQuery* HistoryStore::Connection::writeRow(const HistoryRow& change) {
    const qint64 last = change.lastSeen.toSecsSinceEpoch();
    if (change.sessions == 0) {
        stayed.bindValue(0, last);
        stayed.bindValue(1, change.bestScore);
        stayed.bindValue(2, boundText(change.server));
        stayed.bindValue(3, change.name);
        stayed.bindValue(4, change.address);
        if (!stayed.exec())
            return &stayed;
        const bool found = stayed.numRowsAffected() > 0;
        stayed.finish();
        if (found)
            return nullptr;
    }
    // A new session (or a row removed meanwhile): out with the old number, in with a new one.
    takeOut.bindValue(0, boundText(change.server));
    takeOut.bindValue(1, change.name);
    takeOut.bindValue(2, change.address);
    if (!takeOut.exec())
        return &takeOut;
    qint64 first = change.firstSeen.toSecsSinceEpoch();
    qint64 seen = last;
    int sessions = std::max(1, change.sessions);
    int best = change.bestScore;
    if (takeOut.next()) {
        first = std::min(first, takeOut.value(0).toLongLong());
        seen = std::max(seen, takeOut.value(1).toLongLong());
        sessions += takeOut.value(2).toInt();
        best = std::max(best, takeOut.value(3).toInt());
    }
    takeOut.finish();
    insert.bindValue(0, boundText(change.server));
    insert.bindValue(1, change.name);
    insert.bindValue(2, change.address);
    insert.bindValue(3, first);
    insert.bindValue(4, seen);
    insert.bindValue(5, sessions);
    insert.bindValue(6, best);
    if (!insert.exec())
        return &insert;
    insert.finish();
    return nullptr;
}

QSqlQuery* HistoryStore::Connection::writeChat(const ChatRow& line) {
    insertChat.bindValue(0, line.time.toSecsSinceEpoch());
    insertChat.bindValue(1, boundText(line.server));
    insertChat.bindValue(2, line.client);
    insertChat.bindValue(3, boundText(line.name));
    insertChat.bindValue(4, boundText(line.address));
    insertChat.bindValue(5, boundText(line.channel));
    insertChat.bindValue(6, boundText(line.text));
    if (!insertChat.exec())
        return &insertChat;
    insertChat.finish();
    return nullptr;
}

QSqlQuery* HistoryStore::Connection::writeSightings(const QList<HistoryRow>& changes) {
    if (postgreSql)
        return changes.isEmpty() ? nullptr : writeAllRows(changes);
    if (QSqlQuery* failedQuery = writeServers(changes))
        return failedQuery;
    for (const HistoryRow& change : changes)
        if (QSqlQuery* failedQuery = writeRow(change))
            return failedQuery;
    return nullptr;
}

QSqlQuery* HistoryStore::Connection::writeServers(const QList<HistoryRow>& changes) {
    QHash<QString, QString> names;
    for (const HistoryRow& change : changes)
        if (!change.server.isEmpty())
            names.insert(change.server, change.serverName);
    for (auto named = names.cbegin(); named != names.cend(); ++named) {
        serverNamed.bindValue(0, named.key());
        serverNamed.bindValue(1, boundText(named.value()));
        if (!serverNamed.exec())
            return &serverNamed;
        serverNamed.finish();
    }
    return nullptr;
}

QSqlQuery* HistoryStore::Connection::writeAllRows(const QList<HistoryRow>& changes) {
    // One statement may touch a row once: the changes of one name, address and server are merged as
    // writing them one after the other would.
    QList<HistoryRow> merged;
    QHash<QString, qsizetype> index;
    for (const HistoryRow& change : changes) {
        const QString key = change.server + QChar(0) + change.name + QChar(0) + change.address;
        if (const auto found = index.constFind(key); found != index.cend()) {
            HistoryRow& row = merged[*found];
            row.firstSeen = std::min(row.firstSeen, change.firstSeen);
            row.lastSeen = std::max(row.lastSeen, change.lastSeen);
            row.sessions += change.sessions;
            row.bestScore = std::max(row.bestScore, change.bestScore);
            continue;
        }
        index.insert(key, merged.size());
        merged.append(change);
    }
    QJsonArray rows;
    for (const HistoryRow& change : merged)
        rows.append(QJsonObject{
            {QStringLiteral("server"), change.server},
            {QStringLiteral("server_name"), change.serverName},
            {QStringLiteral("name"), change.name},
            {QStringLiteral("address"), change.address},
            {QStringLiteral("first_seen"), change.firstSeen.toSecsSinceEpoch()},
            {QStringLiteral("last_seen"), change.lastSeen.toSecsSinceEpoch()},
            {QStringLiteral("sessions"), change.sessions},
            {QStringLiteral("best_score"), change.bestScore},
        });
    writeRows.bindValue(0, QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Compact)));
    if (!writeRows.exec())
        return &writeRows;
    writeRows.finish();
    return nullptr;
}
