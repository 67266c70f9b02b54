/*
 * Reads and writes the server list, the audit and the shared bans over the connection the store
 * already holds. The writers need only an open store and answer with an empty text or the reason
 * of the failure; the readers also need withServers, and without it give back nothing and keep no
 * error. Audit entries and new bans go in as one transaction per call, in which the first failing
 * statement rolls back the whole list. Times are stored as whole seconds since the epoch and read
 * back as UTC.
 */
#include "history/HistoryConnection.h"
#include "history/HistoryStore.h"

#include <QSqlError>
#include <QVariant>

// The servers, the audit of admin actions and the shared bans: small tables, read and written now
// and then, with statements prepared when they are used.

namespace {

// Puts a backslash before each character LIKE treats specially, the backslash included, so "50%_a"
// becomes "50\%\_a". It works only in a query that names the backslash with ESCAPE, as searchAudit
// does.
QString likeLiteralOf(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

} // namespace

QList<HistoryStore::Server> HistoryStore::servers() {
    if (!connection || !connection->withServers)
        return {};
    QSqlQuery query(connection->database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT server, server_name FROM servers ORDER BY server"))) {
        failed(query.lastError());
        return {};
    }
    QList<Server> found;
    while (query.next())
        found.append({query.value(0).toString(), query.value(1).toString()});
    return found;
}

// All entries are written or none; an empty list commits an empty transaction and counts as
// success.
QString HistoryStore::writeAudit(const QList<AuditEntry>& entries) {
    // The kept error, when there is one, says more than the general text, for instance why the
    // store did not open.
    if (!connection)
        return error.isEmpty() ? QStringLiteral("the history is not open") : error;
    Connection& c = *connection;
    QSqlQuery insert(c.database);
    // Prepared before the transaction begins, so a failure here has nothing to roll back and goes
    // through failed() alone.
    if (!insert.prepare(QStringLiteral("INSERT INTO audit (happened, admin, machine, server, action, target, "
                                       "reason) VALUES (:happened, :admin, :machine, :server, :action, "
                                       ":target, :reason)")))
        return failed(insert.lastError());
    if (!c.control(c.begin))
        return failedInTransaction(c.begin);
    c.begin.finish();
    for (const AuditEntry& entry : entries) {
        // An entry without a valid time is dated at the moment of writing.
        const QDateTime when = entry.when.isValid() ? entry.when : QDateTime::currentDateTimeUtc();
        // Bound by position: the numbers follow the order of the placeholders in the statement, so
        // a new column must change both together.
        insert.bindValue(0, when.toSecsSinceEpoch());
        insert.bindValue(1, boundText(entry.admin));
        insert.bindValue(2, boundText(entry.machine));
        insert.bindValue(3, boundText(entry.server));
        insert.bindValue(4, boundText(entry.action));
        insert.bindValue(5, boundText(entry.target));
        insert.bindValue(6, boundText(entry.reason));
        if (!insert.exec())
            return failedInTransaction(insert);
    }
    if (!c.control(c.commit))
        return failedInTransaction(c.commit);
    c.commit.finish();
    return {};
}

QList<AuditEntry> HistoryStore::searchAudit(const QString& text, int limit, const QString& server) {
    if (!connection || !connection->withServers)
        return {};
    // SQLite's LIKE already ignores the case of ASCII letters; PostgreSQL's does not, hence ILIKE
    // there.
    const QString like = connection->postgreSql ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
    QSqlQuery query(connection->database);
    query.setForwardOnly(true);
    // Only the operator is put into the text of the statement; what the user typed is bound. Times
    // have whole seconds, so the id puts actions of the same second in order, the later written
    // first.
    if (!query.prepare(
            QStringLiteral(
                "SELECT happened, admin, machine, server, action, target, reason FROM audit WHERE "
                "(server = :server OR :anyServer = 1) AND (admin %1 :p1 ESCAPE '\\' OR action %1 :p2 "
                "ESCAPE '\\' OR target %1 :p3 ESCAPE '\\' OR reason %1 :p4 ESCAPE '\\') ORDER BY "
                "happened DESC, id DESC LIMIT :limit")
                .arg(like))) {
        failed(query.lastError());
        return {};
    }
    // " a_b " is trimmed and becomes "%a\_b%"; an empty text becomes "%%", which matches any text.
    const QString pattern = u'%' + likeLiteralOf(text.trimmed()) + u'%';
    query.bindValue(QStringLiteral(":server"), server);
    // With 1 the server condition holds for every row; with 0 only rows of exactly the given
    // server pass.
    query.bindValue(QStringLiteral(":anyServer"), server.isEmpty() ? 1 : 0);
    for (const char* name : {":p1", ":p2", ":p3", ":p4"})
        query.bindValue(QString::fromLatin1(name), pattern);
    query.bindValue(QStringLiteral(":limit"), limit);
    if (!query.exec()) {
        failed(query.lastError());
        return {};
    }
    QList<AuditEntry> found;
    // AuditEntry takes the action, target and reason first and the time last, so the column
    // numbers do not run in order.
    while (query.next())
        found.append(AuditEntry{query.value(4).toString(), query.value(5).toString(),
                                query.value(6).toString(), query.value(1).toString(),
                                query.value(2).toString(), query.value(3).toString(),
                                QDateTime::fromSecsSinceEpoch(query.value(0).toLongLong(), Qt::UTC)});
    return found;
}

namespace {

// The order matters: banEntryOf reads the first five by number, and sharedBans the server and name
// after them.
constexpr const char* sharedBanColumns = "address, reason, made, made_by, ends, server, name";

// Tells the runs listening on the channel that the shared bans changed; SQLite has no one to tell.
bool announceBanChange(bool postgreSql, QSqlQuery& announce) {
    // NOTIFY takes the channel as a name in the statement, not as a bound value, so it is joined
    // in from the constant.
    return !postgreSql || announce.exec(QStringLiteral("NOTIFY ") + HistoryStore::sharedBansChannel());
}

// Expects a query positioned on a row of sharedBanColumns. An end of 0 stands for a ban without
// one, the value writeSharedBans stores for it.
BanEntry banEntryOf(const QSqlQuery& query) {
    const qint64 ends = query.value(4).toLongLong();
    return {query.value(0).toString(), query.value(1).toString(),
            QDateTime::fromSecsSinceEpoch(query.value(2).toLongLong(), Qt::UTC), query.value(3).toString(),
            ends > 0 ? std::optional(QDateTime::fromSecsSinceEpoch(ends, Qt::UTC)) : std::nullopt};
}

} // namespace

// The bans are written one by one, so of two in the list with the same address and server the
// later one stays.
QString HistoryStore::writeSharedBans(const QList<SharedBan>& bans) {
    if (!connection)
        return error.isEmpty() ? QStringLiteral("the history is not open") : error;
    Connection& c = *connection;
    QSqlQuery insert(c.database);
    // A conflict updates the existing row, which keeps its id but takes the new time made, and so
    // moves in the lists ordered by that time. The same address may have one row for every server
    // and another for a single one, as the server is part of the key.
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO shared_bans (address, reason, made, made_by, ends, server, name) VALUES (:address, "
            ":reason, :made, :madeBy, :ends, :server, :name) ON CONFLICT (address, server) DO UPDATE SET "
            "reason "
            "= excluded.reason, made = excluded.made, made_by = excluded.made_by, ends = excluded.ends, name "
            "= "
            "excluded.name")))
        return failed(insert.lastError());
    if (!c.control(c.begin))
        return failedInTransaction(c.begin);
    c.begin.finish();
    for (const SharedBan& ban : bans) {
        const BanEntry& entry = ban.entry;
        insert.bindValue(0, boundText(entry.address));
        insert.bindValue(1, boundText(entry.reason));
        insert.bindValue(
            2,
            (entry.created.isValid() ? entry.created : QDateTime::currentDateTimeUtc()).toSecsSinceEpoch());
        insert.bindValue(3, boundText(entry.by));
        // 0 marks a ban that does not end; banEntryOf turns it back into no value.
        insert.bindValue(4, entry.until ? entry.until->toSecsSinceEpoch() : qint64(0));
        insert.bindValue(5, boundText(ban.server));
        insert.bindValue(6, boundText(ban.name));
        if (!insert.exec())
            return failedInTransaction(insert);
    }
    // In the transaction: PostgreSQL delivers the notification when it commits, and never without it.
    if (QSqlQuery announce(c.database); !announceBanChange(c.postgreSql, announce))
        return failedInTransaction(announce);
    if (!c.control(c.commit))
        return failedInTransaction(c.commit);
    c.commit.finish();
    return {};
}

// The server must match exactly: an empty one lifts only the bans made for every server and leaves
// those of single servers in place. An address without a ban deletes nothing and is no failure.
QString HistoryStore::removeSharedBans(const QStringList& addresses, const QString& server) {
    if (!connection)
        return error.isEmpty() ? QStringLiteral("the history is not open") : error;
    Connection& c = *connection;
    QSqlQuery remove(c.database);
    if (!remove.prepare(
            QStringLiteral("DELETE FROM shared_bans WHERE address = :address AND server = :server")))
        return failed(remove.lastError());
    for (const QString& address : addresses) {
        remove.bindValue(0, boundText(address));
        remove.bindValue(1, boundText(server));
        if (!remove.exec())
            return failed(remove.lastError());
    }
    // Sent after the deletions, so a run that reads the bans again on hearing it finds them gone.
    if (QSqlQuery announce(c.database); !announceBanChange(c.postgreSql, announce))
        return failed(announce.lastError());
    return {};
}

// An empty list means there are no bans, while no value means they could not be read; a caller
// must keep the two apart, or a failed read would look like every ban being lifted. An empty
// server gives only the bans for every server.
std::optional<QList<BanEntry>> HistoryStore::sharedBanEntries(const QString& server) {
    if (!connection || !connection->withServers)
        return std::nullopt;
    QSqlQuery query(connection->database);
    query.setForwardOnly(true);
    // Bans made in the same second follow their ids, so the order stays the same from one read to
    // the next.
    if (!query.prepare(
            QStringLiteral("SELECT %1 FROM shared_bans WHERE server = '' OR server = :server ORDER BY "
                           "made, id")
                .arg(QLatin1String(sharedBanColumns)))) {
        failed(query.lastError());
        return std::nullopt;
    }
    query.bindValue(0, boundText(server));
    if (!query.exec()) {
        failed(query.lastError());
        return std::nullopt;
    }
    QList<BanEntry> entries;
    while (query.next())
        entries.append(banEntryOf(query));
    return entries;
}

// Unlike sharedBanEntries, this gives an empty list on failure too; a failed query leaves its
// error in lastError().
QList<HistoryStore::SharedBan> HistoryStore::sharedBans() {
    if (!connection || !connection->withServers)
        return {};
    QSqlQuery query(connection->database);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT %1 FROM shared_bans ORDER BY made, id")
                        .arg(QLatin1String(sharedBanColumns)))) {
        failed(query.lastError());
        return {};
    }
    QList<SharedBan> bans;
    while (query.next())
        bans.append({banEntryOf(query), query.value(5).toString(), query.value(6).toString()});
    return bans;
}
