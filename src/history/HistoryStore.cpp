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
// The rows one step of the removal of old rows takes out: a few milliseconds of work.
constexpr int removalStep = 2000;
// The page cache of a connection, in KiB: enough for the pages a poll or a search touches, small
// enough that a pass over a large store leaves the run's memory as it was.
constexpr int cacheKibibytes = 8192;

// SQLite's primary result codes (the low byte of an extended one), as Qt gives them.
constexpr int sqlitePerm = 3;
constexpr int sqliteBusy = 5;
constexpr int sqliteLocked = 6;
constexpr int sqliteReadOnly = 8;
constexpr int sqliteIoErr = 10;
constexpr int sqliteCorrupt = 11;
constexpr int sqliteFull = 13;
constexpr int sqliteCantOpen = 14;
constexpr int sqliteNotADb = 26;

HistoryStore::Fault faultOf(const QSqlError& error) {
    bool isNumber = false;
    const int code = error.nativeErrorCode().toInt(&isNumber) & 0xff;
    if (!isNumber)
        return HistoryStore::Fault::Other;
    switch (code) {
    case sqliteBusy:
    case sqliteLocked:
        return HistoryStore::Fault::Busy;
    case sqliteCorrupt:
    case sqliteNotADb:
        return HistoryStore::Fault::Damaged;
    case sqlitePerm:
    case sqliteReadOnly:
    case sqliteIoErr:
    case sqliteFull:
    case sqliteCantOpen:
        return HistoryStore::Fault::CannotWrite;
    default:
        return HistoryStore::Fault::Other;
    }
}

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

HistoryStore::HistoryStore(QString path, Access access)
    : filePath(std::move(path)),
      connectionName(QStringLiteral("morvane-history-%1").arg(quintptr(this), 0, 16)), access(access) {}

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
    fault = Fault::None;
    const QString folder = QFileInfo(filePath).path();
    if (access == Access::ReadWrite && !QDir().mkpath(folder)) {
        fault = Fault::CannotWrite;
        return QStringLiteral("The player history cannot be kept: its folder %1 cannot be made.").arg(folder);
    }
    const bool existed = QFileInfo::exists(filePath);
    const QString failure = openConnection();
    return failure.isEmpty() ? QString() : openingNotice(failure, existed);
}

QString HistoryStore::openingNotice(const QString& failure, bool existed) {
    const bool readOnly = access == Access::ReadOnly;
    switch (fault) {
    case Fault::None:
        return {};
    case Fault::NewerSchema:
        // A newer program's history is not damaged: it stays for that program.
        return readOnly ? QStringLiteral("The player history %1 was written by a newer version of the "
                                         "program and cannot be read by this one.")
                              .arg(filePath)
                        : QStringLiteral("The player history %1 was written by a newer version of the "
                                         "program; it is left as it is and this run is not recorded.")
                              .arg(filePath);
    case Fault::Busy:
        return QStringLiteral("The player history %1 is busy: another program holds it.").arg(filePath);
    case Fault::Damaged:
        if (readOnly)
            return QStringLiteral("The player history %1 is damaged (%2); it is left as it is, and the next "
                                  "run sets it aside and starts a new one.")
                .arg(filePath, failure);
        if (existed)
            return setAside(failure);
        break;
    case Fault::CannotWrite:
    case Fault::Other:
        break;
    }
    if (readOnly)
        return QStringLiteral("The player history %1 cannot be read: %2.").arg(filePath, failure);
    if (existed)
        return QStringLiteral("The player history %1 cannot be written: %2.").arg(filePath, failure);
    return QStringLiteral("The player history %1 cannot be kept: %2.").arg(filePath, failure);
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
            return QStringLiteral("The player history %1 is damaged (%2) and cannot be set aside; this "
                                  "run is not recorded.")
                .arg(filePath, reason);
    if (const QString failure = openConnection(); !failure.isEmpty())
        return QStringLiteral("The player history %1 is damaged (%2) and was set aside as %3, but a "
                              "new one cannot be started: %4.")
            .arg(filePath, reason, aside, failure);
    return QStringLiteral("The player history %1 is damaged (%2); it was set aside as %3 and a new one "
                          "started.")
        .arg(filePath, reason, aside);
}

QString HistoryStore::openConnection() {
    // The history holds the players' addresses: only the user may read it. SQLite gives its
    // journal files the mode of the database.
    const bool readOnly = access == Access::ReadOnly;
    if (!readOnly && !QFileInfo::exists(filePath)) {
        QFile file(filePath);
        if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            fault = Fault::CannotWrite;
            return error = file.errorString();
        }
    }
    auto made = std::make_unique<Connection>();
    made->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    made->database.setDatabaseName(filePath);
    // Another connection may hold the file for a moment (a checkpoint, a search, another
    // program); a statement waits that long for it and then counts the store as busy.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyWaitMilliseconds);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    made->database.setConnectOptions(options);
    const auto fail = [&](const QSqlError& sqlError) {
        const QString text = failed(sqlError);
        made.reset();
        QSqlDatabase::removeDatabase(connectionName);
        return text;
    };
    if (!made->database.open())
        return fail(made->database.lastError());
    QSqlDatabase& db = made->database;
    QSqlError versionError;
    const int version = HistorySchema::versionOf(db, versionError);
    if (version < 0)
        return fail(versionError);
    if (version > schemaVersion || (readOnly && version != 0 && version < HistorySchema::oldestReadable)) {
        made.reset();
        QSqlDatabase::removeDatabase(connectionName);
        if (version > schemaVersion) {
            fault = Fault::NewerSchema;
            return error = QStringLiteral("schema version %1").arg(version);
        }
        fault = Fault::Other;
        return error = QStringLiteral("it was written by an older version of the program, and the next run "
                                      "brings it up to date");
    }
    {
        QSqlQuery mode(db);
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
            if (!mode.exec(pragma))
                return fail(mode.lastError());
    }
    if (!readOnly)
        if (const QSqlError failure = HistorySchema::bringUpToDate(db, version); failure.isValid())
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
    };
    for (const Statement& statement : statements) {
        QSqlQuery& query = made.get()->*statement.query;
        query = QSqlQuery(db);
        query.setForwardOnly(true);
        if (!query.prepare(statement.text))
            return fail(query.lastError());
    }
    connection = std::move(made);
    error.clear();
    fault = Fault::None;
    return {};
}

QString HistoryStore::failed(const QSqlError& sqlError) {
    fault = faultOf(sqlError);
    return error = sqlError.text();
}

QString HistoryStore::record(const QList<HistorySighting>& sightings, const QDateTime& when) {
    const QDateTime second = fromSeconds(when.toSecsSinceEpoch());
    QList<HistoryRow> changes;
    changes.reserve(sightings.size());
    for (const HistorySighting& sighting : sightings)
        changes.append(
            {sighting.name, sighting.address, second, second, sighting.newSession ? 1 : 0, sighting.score});
    return write(changes).notice;
}

HistoryStore::Written HistoryStore::write(const QList<HistoryRow>& changes) {
    if (!connection)
        return {};
    const QString failure = writeChanges(changes);
    if (failure.isEmpty())
        return {true, {}};
    switch (fault) {
    case Fault::Damaged: {
        // A database that went bad under the run is set aside like one found bad at the start; the
        // changes then go into the new one.
        const QString notice = setAside(failure);
        return {connection && writeChanges(changes).isEmpty(), notice};
    }
    case Fault::Busy:
        return {false,
                QStringLiteral("The player history %1 is busy: another program holds it.").arg(filePath)};
    case Fault::CannotWrite:
        return {false, QStringLiteral("The player history %1 cannot be written: %2.").arg(filePath, failure)};
    case Fault::None:
    case Fault::NewerSchema:
    case Fault::Other:
        break;
    }
    return {false, QStringLiteral("The player history could not record a poll: %1.").arg(failure)};
}

QString HistoryStore::writeChanges(const QList<HistoryRow>& changes) {
    Connection& c = *connection;
    const auto failedIn = [&](QSqlQuery& query) {
        const QString text = failed(query.lastError());
        query.finish();
        // A statement that failed may have ended the transaction already; then this does nothing.
        c.rollback.exec();
        c.rollback.finish();
        return text;
    };
    if (!c.begin.exec())
        return failedIn(c.begin);
    c.begin.finish();
    // Bound by position, in the order of each statement's placeholders: a poll runs them for every
    // player, and a name lookup per value would cost more than the statement.
    for (const HistoryRow& change : changes) {
        const qint64 last = change.lastSeen.toSecsSinceEpoch();
        if (change.sessions == 0) {
            c.stayed.bindValue(0, last);
            c.stayed.bindValue(1, change.bestScore);
            c.stayed.bindValue(2, change.name);
            c.stayed.bindValue(3, change.address);
            if (!c.stayed.exec())
                return failedIn(c.stayed);
            const bool found = c.stayed.numRowsAffected() > 0;
            c.stayed.finish();
            if (found)
                continue;
        }
        // A new session (or a row removed meanwhile): out with the old number, in with a new one.
        c.takeOut.bindValue(0, change.name);
        c.takeOut.bindValue(1, change.address);
        if (!c.takeOut.exec())
            return failedIn(c.takeOut);
        qint64 first = change.firstSeen.toSecsSinceEpoch();
        qint64 seen = last;
        int sessions = std::max(1, change.sessions);
        int best = change.bestScore;
        if (c.takeOut.next()) {
            first = std::min(first, c.takeOut.value(0).toLongLong());
            seen = std::max(seen, c.takeOut.value(1).toLongLong());
            sessions += c.takeOut.value(2).toInt();
            best = std::max(best, c.takeOut.value(3).toInt());
        }
        c.takeOut.finish();
        c.insert.bindValue(0, change.name);
        c.insert.bindValue(1, change.address);
        c.insert.bindValue(2, first);
        c.insert.bindValue(3, seen);
        c.insert.bindValue(4, sessions);
        c.insert.bindValue(5, best);
        if (!c.insert.exec())
            return failedIn(c.insert);
        c.insert.finish();
    }
    if (!c.commit.exec())
        return failedIn(c.commit);
    c.commit.finish();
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

bool HistoryStore::removeStep(const QDateTime& cutoff, int& removed) {
    if (!connection)
        return false;
    QSqlQuery& query = connection->removeOldest;
    query.bindValue(0, cutoff.toSecsSinceEpoch());
    query.bindValue(1, removalStep);
    if (!query.exec()) {
        failed(query.lastError());
        query.finish();
        return false;
    }
    const int count = std::max(0, query.numRowsAffected());
    query.finish();
    removed += count;
    return count == removalStep;
}

int HistoryStore::removeSeenBefore(const QDateTime& cutoff) {
    int removed = 0;
    // Step by step, each its own transaction, so a run's poll never waits long for the file.
    while (removeStep(cutoff, removed)) {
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

void HistoryStore::checkpointFile(const QString& path) {
    // Not a store: this connection only copies the journal, and makes no file where there is none.
    if (!QFileInfo::exists(path))
        return;
    const QString name = QStringLiteral("morvane-checkpoint-%1").arg(quintptr(&path), 0, 16);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (database.open())
            QSqlQuery(database).exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}

void HistoryStore::releaseCache() {
    if (connection)
        QSqlQuery(connection->database).exec(QStringLiteral("PRAGMA shrink_memory"));
}

qint64 HistoryStore::rowCount() {
    if (!connection)
        return 0;
    QSqlQuery query(connection->database);
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sightings")) || !query.next())
        return 0;
    return query.value(0).toLongLong();
}
