#include "history/HistoryConnection.h"

#include <QSqlError>
#include <QStringList>
#include <QVariant>

namespace {

// The page cache of a connection, in KiB: enough for the pages a poll or a search touches, small
// enough that a pass over a large store leaves the run's memory as it was.
constexpr int cacheKibibytes = 8192;

const QString rowColumns = QStringLiteral("name, address, first_seen, last_seen, sessions, best_score");
const QString chatColumns = QStringLiteral("said_at, server, client, name, address, channel, text");

} // namespace

bool HistoryStore::Connection::applySettings(bool readOnly, QSqlError& failure) {
    QSqlQuery mode(database);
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

QList<HistoryStore::Connection::Statement> HistoryStore::Connection::statements() {
    const QString select = QStringLiteral("SELECT ") + rowColumns + QStringLiteral(" FROM sightings ");
    // The rows are numbered in the order their latest session began: a new session takes the row
    // out and puts it back under a new number. So the newest numbers are the players seen most
    // recently, the trigram index can answer its most recent page by itself, and a poll of players
    // who stay changes only their own rows.
    const QString newestFirst =
        QStringLiteral(" ORDER BY id DESC LIMIT :limit) ORDER BY last_seen DESC, id DESC");
    return {
        // Immediate: the write lock is taken (or waited for) before anything is read.
        {&Connection::begin, QStringLiteral("BEGIN IMMEDIATE")},
        {&Connection::commit, QStringLiteral("COMMIT")},
        {&Connection::rollback, QStringLiteral("ROLLBACK")},
        {&Connection::takeOut,
         QStringLiteral(
             "DELETE FROM sightings WHERE name = :name AND address = :address RETURNING first_seen, "
             "last_seen, sessions, best_score")},
        {&Connection::insert,
         QStringLiteral("INSERT INTO sightings (name, address, first_seen, last_seen, sessions, best_score) "
                        "VALUES (:name, :address, :first, :last, :sessions, :score)")},
        {&Connection::stayed,
         QStringLiteral(
             "UPDATE sightings SET last_seen = max(last_seen, :last), best_score = max(best_score, "
             ":score) WHERE name = :name AND address = :address")},
        {&Connection::newest, select + QStringLiteral("WHERE id IN (SELECT id FROM sightings") + newestFirst},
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
         select +
             QStringLiteral("WHERE id IN (SELECT id FROM sightings WHERE name LIKE :pattern1 ESCAPE '\\' "
                            "OR address LIKE :pattern2 ESCAPE '\\'") +
             newestFirst},
        {&Connection::namesAt,
         QStringLiteral(
             "SELECT name FROM sightings WHERE address = :address ORDER BY last_seen DESC, id DESC")},
        {&Connection::addressesOf,
         QStringLiteral("SELECT address FROM sightings WHERE name = :name ORDER BY last_seen DESC, id DESC")},
        {&Connection::removeOldest,
         QStringLiteral(
             "DELETE FROM sightings WHERE id IN (SELECT id FROM sightings WHERE last_seen < :cutoff "
             "ORDER BY last_seen LIMIT :step)")},
        // Plain SQL for the chat log, the text always a bound value.
        {&Connection::insertChat,
         QStringLiteral("INSERT INTO chat (") + chatColumns +
             QStringLiteral(") VALUES (:said, :server, :client, :name, :address, :channel, :text)")},
        {&Connection::chatSearch,
         QStringLiteral("SELECT ") + chatColumns +
             QStringLiteral(
                 " FROM chat WHERE lower(text) LIKE :pattern1 ESCAPE '\\' OR lower(name) LIKE "
                 ":pattern2 ESCAPE '\\' OR address LIKE :pattern3 ESCAPE '\\' ORDER BY said_at DESC, "
                 "id DESC LIMIT :limit")},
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

bool HistoryStore::Connection::prepareStatements(QSqlError& failure) {
    for (const Statement& statement : statements()) {
        QSqlQuery& query = this->*statement.query;
        query = QSqlQuery(database);
        query.setForwardOnly(true);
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
        stayed.bindValue(2, change.name);
        stayed.bindValue(3, change.address);
        if (!stayed.exec())
            return &stayed;
        const bool found = stayed.numRowsAffected() > 0;
        stayed.finish();
        if (found)
            return nullptr;
    }
    // A new session (or a row removed meanwhile): out with the old number, in with a new one.
    takeOut.bindValue(0, change.name);
    takeOut.bindValue(1, change.address);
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
    insert.bindValue(0, change.name);
    insert.bindValue(1, change.address);
    insert.bindValue(2, first);
    insert.bindValue(3, seen);
    insert.bindValue(4, sessions);
    insert.bindValue(5, best);
    if (!insert.exec())
        return &insert;
    insert.finish();
    return nullptr;
}

QSqlQuery* HistoryStore::Connection::writeChat(const ChatRow& line) {
    insertChat.bindValue(0, line.time.toSecsSinceEpoch());
    insertChat.bindValue(1, line.server);
    insertChat.bindValue(2, line.client);
    insertChat.bindValue(3, line.name);
    insertChat.bindValue(4, line.address);
    insertChat.bindValue(5, line.channel);
    insertChat.bindValue(6, line.text);
    if (!insertChat.exec())
        return &insertChat;
    insertChat.finish();
    return nullptr;
}
