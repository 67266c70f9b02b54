#include "history/HistoryStore.h"

#include "history/HistoryConnection.h"
#include "history/HistorySchema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

#include <optional>

namespace {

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

// PostgreSQL's error classes (SQLSTATE) that tell of a lost or refused connection and of a lock.
HistoryStore::Fault postgreSqlFaultOf(const QSqlError& error) {
    const QString state = error.nativeErrorCode();
    if (error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08")) ||
        state.startsWith(QLatin1String("57P")) || state.isEmpty())
        return HistoryStore::Fault::Unreachable;
    if (state == QLatin1String("55P03") || state == QLatin1String("40001") || state == QLatin1String("40P01"))
        return HistoryStore::Fault::Busy;
    return HistoryStore::Fault::Other;
}

HistoryStore::Fault faultOf(const QSqlError& error, bool postgreSql) {
    if (postgreSql)
        return postgreSqlFaultOf(error);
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

// The history holds the players' addresses: only the user may read it. SQLite gives its journal
// files the mode of the database. False, with the reason, when the file cannot be made so.
bool createOwnerOnlyFile(const QString& path, QString& failure) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        failure = file.errorString();
        return false;
    }
    return true;
}

// Why a database of the schema version is not opened at all, and the kind of failure that is.
struct Refusal {
    HistoryStore::Fault fault;
    QString reason;
};

std::optional<Refusal> refusalOf(int version, bool readOnly) {
    if (version > HistoryStore::schemaVersion)
        return Refusal{HistoryStore::Fault::NewerSchema, QStringLiteral("schema version %1").arg(version)};
    if (readOnly && version != 0 && version < HistorySchema::oldestReadable)
        return Refusal{HistoryStore::Fault::Other,
                       QStringLiteral("it was written by an older version of the program, and the next run "
                                      "brings it up to date")};
    return std::nullopt;
}

} // namespace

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
      connectionName(QStringLiteral("morvane-history-%1").arg(quintptr(this), 0, 16)), access(access) {
    if (const std::optional<StoreLocation> parsed =
            StoreLocation::parse(filePath, defaultPath(), locationError))
        location = *parsed;
}

HistoryStore::~HistoryStore() {
    close();
}

bool HistoryStore::isOpen() const {
    return connection != nullptr;
}

void HistoryStore::close() {
    if (!connection)
        return;
    // The prepared statements go while the connection is still open (PostgreSQL frees them there).
    QSqlDatabase database = connection->database;
    connection.reset();
    database.close();
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(connectionName);
}

QString HistoryStore::open() {
    if (connection)
        return {};
    fault = Fault::None;
    if (!locationError.isEmpty()) {
        fault = Fault::Other;
        return error = locationError;
    }
    if (location.isPostgreSql()) {
        const QString failure = openConnection();
        return failure.isEmpty() ? QString() : openingNotice(failure, true);
    }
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
                              .arg(storeName())
                        : QStringLiteral("The player history %1 was written by a newer version of the "
                                         "program; it is left as it is and this run is not recorded.")
                              .arg(storeName());
    case Fault::Busy:
        return QStringLiteral("The player history %1 is busy: another program holds it.").arg(storeName());
    case Fault::Unreachable:
        return QStringLiteral("The database %1 cannot be reached: %2.").arg(storeName(), failure);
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
        return QStringLiteral("The player history %1 cannot be read: %2.").arg(storeName(), failure);
    if (existed)
        return QStringLiteral("The player history %1 cannot be written: %2.").arg(storeName(), failure);
    return QStringLiteral("The player history %1 cannot be kept: %2.").arg(storeName(), failure);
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
    const bool readOnly = access == Access::ReadOnly;
    auto made = std::make_unique<Connection>();
    if (location.isPostgreSql())
        return openPostgreSql(made);
    if (!readOnly && !QFileInfo::exists(filePath)) {
        if (QString failure; !createOwnerOnlyFile(filePath, failure)) {
            fault = Fault::CannotWrite;
            return error = failure;
        }
    }
    made->database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    made->database.setDatabaseName(filePath);
    // Another connection may hold the file for a moment (a checkpoint, a search, another
    // program); a statement waits that long for it and then counts the store as busy.
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyWaitMilliseconds);
    if (readOnly)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    made->database.setConnectOptions(options);
    if (!made->database.open())
        return giveUp(made, failed(made->database.lastError()));
    return finishOpening(made);
}

QString HistoryStore::openPostgreSql(std::unique_ptr<Connection>& made) {
    made->postgreSql = true;
    made->database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    // A server that does not answer is given up after a few seconds, on the thread that asked.
    location.pointAt(made->database, QStringLiteral("morvane"));
    if (!made->database.open()) {
        const QString text = failed(made->database.lastError());
        // Whatever libpq says, a database that cannot be opened is one that cannot be reached now.
        fault = Fault::Unreachable;
        return giveUp(made, text);
    }
    return finishOpening(made);
}

QString HistoryStore::giveUp(std::unique_ptr<Connection>& made, const QString& reason) {
    made.reset();
    QSqlDatabase::removeDatabase(connectionName);
    return reason;
}

QString HistoryStore::finishOpening(std::unique_ptr<Connection>& made) {
    const bool readOnly = access == Access::ReadOnly;
    QSqlDatabase& db = made->database;
    QSqlError versionError;
    const int version = HistorySchema::versionOf(db, versionError);
    if (version < 0)
        return giveUp(made, failed(versionError));
    if (const std::optional<Refusal> refusal = refusalOf(version, readOnly)) {
        fault = refusal->fault;
        return giveUp(made, error = refusal->reason);
    }
    if (QSqlError failure; !made->applySettings(readOnly, failure))
        return giveUp(made, failed(failure));
    // A shared database nobody has written to yet has nothing to read; an empty file reads as empty.
    if (readOnly && version == 0 && made->postgreSql) {
        fault = Fault::Other;
        return giveUp(made, error = QStringLiteral("it holds no player history yet"));
    }
    if (!readOnly)
        if (const QSqlError failure = HistorySchema::bringUpToDate(db, version); failure.isValid())
            return giveUp(made, failed(failure));
    // An older history file read as it is has no servers yet.
    const bool withServers =
        made->postgreSql || !readOnly || version == 0 || version >= HistoryStore::schemaVersion;
    if (QSqlError failure; !made->prepareStatements(withServers, failure))
        return giveUp(made, failed(failure));
    connection = std::move(made);
    error.clear();
    fault = Fault::None;
    return {};
}

QString HistoryStore::failed(const QSqlError& sqlError) {
    fault = faultOf(sqlError, location.isPostgreSql());
    // libpq's texts run over several lines; a console line is one.
    return error = sqlError.text().simplified();
}

void HistoryStore::checkpoint() {
    if (!connection || connection->postgreSql)
        return;
    QSqlQuery query(connection->database);
    query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

void HistoryStore::checkpointFile(const QString& path) {
    // Not a store: this connection only copies the journal, and makes no file where there is none.
    if (StoreLocation::isPostgreSqlText(path) || !QFileInfo::exists(path))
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
    if (connection && !connection->postgreSql)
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
