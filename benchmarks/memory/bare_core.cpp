// The yardsticks of the memory benchmark: a bare Qt Core program waiting in its event loop, and
// with --sql the same after it has opened an SQLite database through Qt's driver (journal in WAL
// mode, one table, a transaction of a few rows), as the least the player history needs. It takes
// the run's command line: a second after the start (the first poll) it writes the file given with
// --status-file; every other argument is ignored.

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>

namespace {

void writeSomeRows(const QString& path) {
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    database.setDatabaseName(path);
    database.open();
    QSqlQuery query(database);
    query.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS players (name TEXT, address TEXT, seen INTEGER)"));
    database.transaction();
    query.prepare(QStringLiteral("INSERT INTO players VALUES (?, ?, ?)"));
    for (int i = 0; i < 4; ++i) {
        query.bindValue(0, QStringLiteral("Player %1").arg(i));
        query.bindValue(1, QStringLiteral("198.51.100.%1").arg(i));
        query.bindValue(2, i);
        query.exec();
    }
    database.commit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const qsizetype statusAt = arguments.indexOf(QStringLiteral("--status-file"));
    const QString statusFile =
        statusAt >= 0 && statusAt + 1 < arguments.size() ? arguments[statusAt + 1] : QString();
    const bool sql = arguments.contains(QStringLiteral("--sql"));
    QTimer::singleShot(1000, [&] {
        if (sql)
            writeSomeRows(statusFile + QStringLiteral(".sqlite"));
        QFile file(statusFile);
        if (file.open(QIODevice::WriteOnly))
            file.write("{}\n");
    });
    return app.exec();
}
