#include "history/HistoryStore.h"

#include "history/HistorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

// A search text with fewer characters has no trigram: it is matched at the start of names and
// addresses instead.
constexpr qsizetype trigramLength = 3;
// Up to this many rows that begin with a short text are sorted by their session's start; a text
// found more often is common enough that walking the rows from the newest finds a page sooner.
constexpr int prefixCandidateLimit = 20000;
// The rows one step of the removal of old rows looks at: a few milliseconds of work.
constexpr qint64 removalStep = 2000;

const QString rowColumns = QStringLiteral("name, address, first_seen, last_seen, sessions, best_score");

// A LIKE pattern that matches the text itself: "%", "_" and the escape character lose their
// meaning.
QString likeLiteral(const QString& text) {
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    return escaped;
}

// The text as one trigram phrase: inside double quotes, each quote doubled.
QString trigramPhrase(const QString& text) {
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// NOCASE folds ASCII letters only, so the bounds of a prefix are folded the same way.
QString asciiLower(const QString& text) {
    QString lower = text;
    for (QChar& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return lower;
}

// The first text after every text that begins with prefix, in code point order.
QString prefixEnd(const QString& prefix) {
    QList<uint> codes = prefix.toUcs4();
    codes.last() += 1;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), codes.size());
}

QDateTime fromSeconds(qint64 seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

// The connection and its prepared statements; the statements go before the connection is removed.
struct HistoryStore::Connection {
    QSqlDatabase database;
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
    QSqlQuery removeRange;
    QSqlQuery lastId;
};

QString HistoryStore::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/morvane/history.sqlite");
}

QString HistoryStore::setAsidePath(const QString& path, const QDateTime& when) {
    const QFileInfo info(path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-damaged-") +
                               when.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) + u'.' + info.suffix());
}

HistoryStore::HistoryStore(QString path)
    : filePath(std::move(path)),
      connectionName(QStringLiteral("morvane-history-%1").arg(quintptr(this), 0, 16)) {}

HistoryStore::~HistoryStore() {
    close();
}

bool HistoryStore::isOpen() const {
    return connection != nullptr;
}

void HistoryStore::close() {
    if (!connection)
        return;
    connection->database.close();
    connection.reset();
    QSqlDatabase::removeDatabase(connectionName);
}

QString HistoryStore::open() {
    if (connection)
        return {};
    if (!QDir().mkpath(QFileInfo(filePath).path()))
        return QStringLiteral("The player history cannot be kept: its folder %1 cannot be made.")
            .arg(QFileInfo(filePath).path());
    const bool existed = QFileInfo::exists(filePath);
    const QString failure = openConnection();
    if (failure.isEmpty())
        return {};
    if (!existed)
        return QStringLiteral("The player history %1 cannot be kept: %2.").arg(filePath, failure);
    // A newer program's history is not damaged: it stays for that program.
    if (newerSchema)
        return QStringLiteral("The player history %1 was written by a newer version of the program; it is "
                              "left as it is and this run is not recorded.")
            .arg(filePath);
    return setAside(failure);
}

QString HistoryStore::setAside(const QString& reason) {
    close();
    const QString first = setAsidePath(filePath, QDateTime::currentDateTime());
    QString aside = first;
    // A second one in the same second gets a number of its own.
    for (int n = 2; QFileInfo::exists(aside); ++n) {
        const QFileInfo info(first);
        aside = info.dir().filePath(info.completeBaseName() + QStringLiteral("_%1.").arg(n) + info.suffix());
    }
    // The journal goes with its database, so the set-aside file can still be looked into.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(filePath + suffix) && !QFile::rename(filePath + suffix, aside + suffix) &&
            suffix.isEmpty())
            return QStringLiteral("The player history %1 cannot be read (%2) nor set aside; this run is "
                                  "not recorded.")
                .arg(filePath, reason);
    if (const QString failure = openConnection(); !failure.isEmpty())
        return QStringLiteral("The player history %1 could not be read (%2) and was set aside as %3, but a "
                              "new one cannot be started: %4.")
            .arg(filePath, reason, aside, failure);
    return QStringLiteral("The player history %1 could not be read (%2); it was set aside as %3 and a new "
                          "one started.")
        .arg(filePath, reason, aside);
}

QString HistoryStore::openConnection() {
    // The history holds the players' addresses: only the user may read it. SQLite gives its
    // journal files the mode of the database.
    if (!QFileInfo::exists(filePath)) {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
            return error = file.errorString();
    }
    auto made = std::make_unique<Connection>();
    made->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    made->database.setDatabaseName(filePath);
    // A search on another connection may hold the file for a moment during a checkpoint.
    made->database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=1000"));
    const auto fail = [&](const QString& text) {
        error = text;
        made->database.close();
        made.reset();
        QSqlDatabase::removeDatabase(connectionName);
        return text;
    };
    if (!made->database.open())
        return fail(made->database.lastError().text());
    QSqlDatabase& db = made->database;
    QString versionError;
    const int version = HistorySchema::versionOf(db, versionError);
    if (version < 0)
        return fail(versionError);
    newerSchema = version > schemaVersion;
    if (newerSchema)
        return fail(QStringLiteral("schema version %1").arg(version));
    {
        QSqlQuery mode(db);
        if (!mode.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !mode.next())
            return fail(mode.lastError().text());
        // In WAL mode a commit without a sync loses at most the last polls at a power cut, never
        // the database.
        if (!mode.exec(QStringLiteral("PRAGMA synchronous = NORMAL")))
            return fail(mode.lastError().text());
        // The pages a poll or a search touches stay in memory between them.
        if (!mode.exec(QStringLiteral("PRAGMA cache_size = -65536")))
            return fail(mode.lastError().text());
        if (!mode.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")))
            return fail(mode.lastError().text());
    }
    if (const QString failure = HistorySchema::bringUpToDate(db, version); !failure.isEmpty())
        return fail(failure);

    struct Statement {
        QSqlQuery Connection::*query;
        QString text;
    };
    const QString select = QStringLiteral("SELECT ") + rowColumns + QStringLiteral(" FROM sightings ");
    // The rows are numbered in the order their latest session began: a new session takes the row
    // out and puts it back under a new number. So the newest numbers are the players seen most
    // recently, the trigram index can answer its most recent page by itself, and a poll of players
    // who stay changes only their own rows.
    const QString newestFirst =
        QStringLiteral(" ORDER BY id DESC LIMIT :limit) ORDER BY last_seen DESC, id DESC");
    const Statement statements[] = {
        {&Connection::takeOut,
         QStringLiteral(
             "DELETE FROM sightings WHERE name = :name AND address = :address RETURNING first_seen, "
             "sessions, best_score")},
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
        {&Connection::removeRange,
         QStringLiteral("DELETE FROM sightings WHERE id > :from AND id <= :to AND last_seen < :cutoff")},
        {&Connection::lastId, QStringLiteral("SELECT max(id) FROM sightings")},
    };
    for (const Statement& statement : statements) {
        QSqlQuery& query = made.get()->*statement.query;
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        if (!query.prepare(statement.text))
            return fail(query.lastError().text());
    }
    connection = std::move(made);
    error.clear();
    return {};
}

QString HistoryStore::record(const QList<HistorySighting>& sightings, const QDateTime& when) {
    if (!connection)
        return {};
    const QString failure = writePoll(sightings, when);
    if (failure.isEmpty())
        return {};
    // A database that went bad under the run is set aside like one found bad at the start; the
    // poll then goes into the new one.
    QSqlQuery check(connection->database);
    if (check.exec(QStringLiteral("PRAGMA quick_check(1)")) && check.next() &&
        check.value(0).toString() == QLatin1String("ok"))
        return QStringLiteral("The player history could not record a poll: %1.").arg(failure);
    check = QSqlQuery();
    const QString notice = setAside(failure);
    if (connection)
        writePoll(sightings, when);
    return notice;
}

QString HistoryStore::writePoll(const QList<HistorySighting>& sightings, const QDateTime& when) {
    Connection& c = *connection;
    if (!c.database.transaction())
        return error = c.database.lastError().text();
    const qint64 seconds = when.toSecsSinceEpoch();
    const auto failed = [&](QSqlQuery& query) {
        error = query.lastError().text();
        query.finish();
        c.database.rollback();
        return error;
    };
    // Bound by position, in the order of each statement's placeholders: a poll runs them for every
    // player, and a name lookup per value would cost more than the statement.
    for (const HistorySighting& sighting : sightings) {
        if (!sighting.newSession) {
            c.stayed.bindValue(0, seconds);
            c.stayed.bindValue(1, sighting.score);
            c.stayed.bindValue(2, sighting.name);
            c.stayed.bindValue(3, sighting.address);
            if (!c.stayed.exec())
                return failed(c.stayed);
            const bool found = c.stayed.numRowsAffected() > 0;
            c.stayed.finish();
            if (found)
                continue;
        }
        // A new session (or a row removed meanwhile): out with the old number, in with a new one.
        c.takeOut.bindValue(0, sighting.name);
        c.takeOut.bindValue(1, sighting.address);
        if (!c.takeOut.exec())
            return failed(c.takeOut);
        qint64 first = seconds;
        int sessions = 1;
        int best = sighting.score;
        if (c.takeOut.next()) {
            first = std::min(first, c.takeOut.value(0).toLongLong());
            sessions += c.takeOut.value(1).toInt();
            best = std::max(best, c.takeOut.value(2).toInt());
        }
        c.takeOut.finish();
        c.insert.bindValue(0, sighting.name);
        c.insert.bindValue(1, sighting.address);
        c.insert.bindValue(2, first);
        c.insert.bindValue(3, seconds);
        c.insert.bindValue(4, sessions);
        c.insert.bindValue(5, best);
        if (!c.insert.exec())
            return failed(c.insert);
        c.insert.finish();
    }
    if (!c.database.commit())
        return error = c.database.lastError().text();
    return {};
}

namespace {

QList<HistoryRow> readRows(QSqlQuery& query) {
    QList<HistoryRow> rows;
    while (query.next())
        rows.append({query.value(0).toString(), query.value(1).toString(),
                     fromSeconds(query.value(2).toLongLong()), fromSeconds(query.value(3).toLongLong()),
                     query.value(4).toInt(), query.value(5).toInt()});
    query.finish();
    return rows;
}

QStringList readTexts(QSqlQuery& query) {
    QStringList texts;
    while (query.next())
        texts.append(query.value(0).toString());
    query.finish();
    return texts;
}

int readCount(QSqlQuery& query) {
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

} // namespace

QList<HistoryRow> HistoryStore::search(const QString& text, int limit) {
    if (!connection)
        return {};
    Connection& c = *connection;
    const QString wanted = text.trimmed();
    const auto answer = [this, limit](QSqlQuery& query) {
        query.bindValue(QStringLiteral(":limit"), limit);
        if (!query.exec()) {
            error = query.lastError().text();
            return QList<HistoryRow>();
        }
        return readRows(query);
    };
    if (wanted.isEmpty())
        return answer(c.newest);
    if (wanted.size() >= trigramLength) {
        c.trigramRows.bindValue(QStringLiteral(":phrase"), trigramPhrase(wanted));
        return answer(c.trigramRows);
    }
    const QString low = asciiLower(wanted);
    const QString high = prefixEnd(low);
    for (QSqlQuery* query : {&c.prefixCount, &c.prefixRows}) {
        query->bindValue(QStringLiteral(":low1"), low);
        query->bindValue(QStringLiteral(":high1"), high);
        query->bindValue(QStringLiteral(":low2"), wanted);
        query->bindValue(QStringLiteral(":high2"), prefixEnd(wanted));
    }
    c.prefixCount.bindValue(QStringLiteral(":cap1"), prefixCandidateLimit);
    c.prefixCount.bindValue(QStringLiteral(":cap2"), prefixCandidateLimit);
    if (!c.prefixCount.exec()) {
        error = c.prefixCount.lastError().text();
        return {};
    }
    if (readCount(c.prefixCount) < prefixCandidateLimit)
        return answer(c.prefixRows);
    const QString pattern = likeLiteral(wanted) + u'%';
    c.prefixScan.bindValue(QStringLiteral(":pattern1"), pattern);
    c.prefixScan.bindValue(QStringLiteral(":pattern2"), pattern);
    return answer(c.prefixScan);
}

QStringList HistoryStore::namesAtAddress(const QString& address) {
    return connection ? relatedTexts(connection->namesAt, QStringLiteral(":address"), address)
                      : QStringList();
}

QStringList HistoryStore::addressesOfName(const QString& name) {
    return connection ? relatedTexts(connection->addressesOf, QStringLiteral(":name"), name) : QStringList();
}

QStringList HistoryStore::relatedTexts(QSqlQuery& query, const QString& placeholder, const QString& value) {
    query.bindValue(placeholder, value);
    if (!query.exec()) {
        error = query.lastError().text();
        return {};
    }
    return readTexts(query);
}

std::optional<qint64> HistoryStore::removeStep(const QDateTime& cutoff, qint64 from, int& removed) {
    if (!connection)
        return std::nullopt;
    Connection& c = *connection;
    c.removeRange.bindValue(QStringLiteral(":from"), from);
    c.removeRange.bindValue(QStringLiteral(":to"), from + removalStep);
    c.removeRange.bindValue(QStringLiteral(":cutoff"), cutoff.toSecsSinceEpoch());
    if (!c.removeRange.exec()) {
        error = c.removeRange.lastError().text();
        return std::nullopt;
    }
    removed += std::max(0, c.removeRange.numRowsAffected());
    c.removeRange.finish();
    if (!c.lastId.exec() || !c.lastId.next()) {
        error = c.lastId.lastError().text();
        return std::nullopt;
    }
    const qint64 last = c.lastId.value(0).toLongLong();
    c.lastId.finish();
    if (from + removalStep >= last)
        return std::nullopt;
    return from + removalStep;
}

int HistoryStore::removeSeenBefore(const QDateTime& cutoff) {
    int removed = 0;
    // Step by step, each its own transaction, so a run's poll never waits long for the file.
    for (std::optional<qint64> next = 0; next; next = removeStep(cutoff, *next, removed)) {
    }
    checkpoint();
    return removed;
}

void HistoryStore::checkpoint() {
    if (!connection)
        return;
    QSqlQuery query(connection->database);
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

qint64 HistoryStore::rowCount() {
    if (!connection)
        return 0;
    QSqlQuery query(connection->database);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sightings")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}
