#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include "TestPostgres.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "history/SharedBanListener.h"
#include "history/StoreLocation.h"

namespace {

PlayerRecord player(const QString& name, int score, const QString& address) {
    return {QStringLiteral("  1"), QStringLiteral("50"), QString::number(score), name, address};
}

QDateTime at(int seconds) {
    return QDateTime(QDate(2026, 12, 1), QTime(20, 0), Qt::UTC).addSecs(seconds);
}

PlayerEvent chatLine(const QString& name, const QString& address, const QString& text, int seconds) {
    PlayerEvent said;
    said.kind = PlayerEvent::Kind::Chat;
    said.client = 3;
    said.name = name;
    said.address = address;
    said.text = text;
    said.time = at(seconds);
    return said;
}

QStringList serversOf(const QList<HistoryRow>& rows) {
    QStringList servers;
    for (const HistoryRow& row : rows)
        servers.append(row.server + u'=' + row.serverName);
    return servers;
}

// A recorder of one server, on the test's wall clock.
struct Run {
    Run(const QString& location, const QString& server, const QString& name, int keptDays = 90)
        : recorder({location, keptDays, [this] { return time; }}) {
        recorder.serverIs(server, name);
    }
    QString poll(const QList<PlayerRecord>& records, int seconds) {
        time = at(seconds);
        QString notice = recorder.recordPoll(records);
        recorder.waitForWrites();
        return notice;
    }
    QDateTime time = at(0);
    HistoryRecorder recorder;
};

} // namespace

class TestStore : public QObject {
    Q_OBJECT

    TestPostgres postgres;
    QTemporaryDir dir;
    int databases = 0;

    // A new, empty store of the dialect the row names.
    QString freshStore() {
        QFETCH(QString, dialect);
        ++databases;
        if (dialect == QLatin1String("sqlite"))
            return dir.filePath(QStringLiteral("history-%1.sqlite").arg(databases));
        if (!postgres.isRunning() && !postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QTest::qSkip(qPrintable(postgres.skipReason()), __FILE__, __LINE__);
            else
                QTest::qFail(qPrintable(postgres.failure()), __FILE__, __LINE__);
            return {};
        }
        return postgres.createDatabase(QStringLiteral("history_%1").arg(databases));
    }
    // The dialects as rows of a table.
    static void bothDialects() {
        QTest::addColumn<QString>("dialect");
        QTest::newRow("sqlite") << QStringLiteral("sqlite");
        QTest::newRow("postgresql") << QStringLiteral("postgresql");
    }
    bool postgresAvailable() {
        if (postgres.isRunning() || postgres.start())
            return true;
        if (!postgres.skipReason().isEmpty())
            QTest::qSkip(qPrintable(postgres.skipReason()), __FILE__, __LINE__);
        else
            QTest::qFail(qPrintable(postgres.failure()), __FILE__, __LINE__);
        return false;
    }

private slots:
    void addressesAreRead_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgreSql");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("empty: this machine's file") << QString() << false << "/default.sqlite" << QString();
        QTest::newRow("a file") << "/srv/history.sqlite" << false << "/srv/history.sqlite" << QString();
        QTest::newRow("a database") << "postgresql://morvane@db.example:5433/servers" << true
                                    << "morvane db.example 5433 servers" << QString();
        QTest::newRow("the default port")
            << "postgres://admin@10.0.0.2/bans" << true << "admin 10.0.0.2 5432 bans" << QString();
        QTest::newRow("a socket folder") << "postgresql://morvane@%2Fvar%2Frun%2Fpostgresql:5432/history"
                                         << true << "morvane /var/run/postgresql 5432 history" << QString();
        QTest::newRow("a password is refused")
            << "postgresql://morvane:secret@db.example/servers" << true << QString()
            << "The database address postgresql://...@db.example/servers holds a password. Give the password "
               "in ~/.pgpass or in the environment variable PGPASSWORD instead, and the address without it.";
        QTest::newRow("no user") << "postgresql://db.example/servers" << true << QString()
                                 << "The database address postgresql://db.example/servers is not of the form "
                                    "postgresql://user@host:port/dbname.";
        QTest::newRow("a bad port") << "postgresql://a@db.example:http/servers" << true << QString()
                                    << "The database address postgresql://a@db.example:http/servers has no "
                                       "valid port.";
    }
    void addressesAreRead() {
        QFETCH(QString, text);
        QFETCH(bool, postgreSql);
        QFETCH(QString, where);
        QFETCH(QString, refusal);
        QCOMPARE(StoreLocation::isPostgreSqlText(text), postgreSql);
        QString error;
        const std::optional<StoreLocation> location =
            StoreLocation::parse(text, QStringLiteral("/default.sqlite"), error);
        QCOMPARE(error, refusal);
        QCOMPARE(location.has_value(), refusal.isEmpty());
        if (!location)
            return;
        QCOMPARE(location->isPostgreSql(), postgreSql);
        const QString found = postgreSql ? QStringList{location->user, location->host,
                                                       QString::number(location->port), location->database}
                                               .join(u' ')
                                         : location->path;
        QCOMPARE(found, where);
        // What messages show of it never holds more than the address gave.
        QVERIFY(!location->displayName().contains(QStringLiteral("secret")));
    }

    void aPasswordInTheAddressOpensNothing() {
        HistoryStore store(QStringLiteral("postgresql://morvane:secret@127.0.0.1:9/servers"));
        QVERIFY(store.open().contains(QStringLiteral("PGPASSWORD")));
        QVERIFY(!store.isOpen());
    }

    void schemaIsMadeOnceAndANewerOneLeftAlone_data() { bothDialects(); }
    void schemaIsMadeOnceAndANewerOneLeftAlone() {
        const QString location = freshStore();
        if (location.isEmpty())
            return;
        {
            HistoryStore first(location);
            QCOMPARE(first.open(), QString());
            QCOMPARE(first.record({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 3, true}}, at(0),
                                  QStringLiteral("host:12203"), QStringLiteral("Front")),
                     QString());
        }
        // A second opening (another run) finds the schema made and the row there.
        HistoryStore second(location);
        QCOMPARE(second.open(), QString());
        QCOMPARE(second.search(QStringLiteral("Sni")).size(), 1);
        second.close();
        // A newer program's schema: left as it is, and said so.
        {
            const bool postgreSql = StoreLocation::isPostgreSqlText(location);
            QSqlDatabase db = QSqlDatabase::addDatabase(
                postgreSql ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"), QStringLiteral("newer"));
            if (postgreSql) {
                QString ignored;
                const StoreLocation where = *StoreLocation::parse(location, {}, ignored);
                db.setHostName(where.host);
                db.setPort(where.port);
                db.setUserName(where.user);
                db.setDatabaseName(where.database);
            } else {
                db.setDatabaseName(location);
            }
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QVERIFY(QSqlQuery(db).exec(postgreSql ? QStringLiteral("UPDATE morvane_schema SET version = 9")
                                                  : QStringLiteral("PRAGMA user_version = 9")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("newer"));
        HistoryStore newer(location);
        QVERIFY(
            newer.open().contains(QStringLiteral("was written by a newer version of the program; it is left "
                                                 "as it is and this run is not recorded.")));
        QCOMPARE(newer.lastFault(), HistoryStore::Fault::NewerSchema);
    }

    // A shared database no run has written to yet has nothing to read; once a run wrote to it, it reads.
    void anEmptySharedDatabaseIsNotReadUntilWritten() {
        if (!postgresAvailable())
            return;
        const QString location = postgres.createDatabase(QStringLiteral("history_unwritten"));
        {
            HistoryStore reader(location, HistoryStore::Access::ReadOnly);
            QVERIFY(reader.open().contains(QStringLiteral("it holds no player history yet")));
            QVERIFY(!reader.isOpen());
        }
        {
            HistoryStore writer(location);
            QCOMPARE(writer.open(), QString());
            QCOMPARE(writer.record({{QStringLiteral("Sniper"), QStringLiteral("192.0.2.10"), 3, true}}, at(0),
                                   QStringLiteral("host:12203"), QStringLiteral("Front")),
                     QString());
        }
        HistoryStore reader(location, HistoryStore::Access::ReadOnly);
        QCOMPARE(reader.open(), QString());
        QCOMPARE(reader.search(QStringLiteral("Sni")).size(), 1);
    }

    // Runs that start together on a new database wait for each other's schema instead of making it
    // twice.
    void runsStartingTogetherMakeTheSchemaOnce() {
        if (!postgresAvailable())
            return;
        for (int attempt = 0; attempt < 5; ++attempt) {
            const QString location = postgres.createDatabase(QStringLiteral("together_%1").arg(attempt));
            QString first;
            QString second;
            std::thread one([&] { first = HistoryStore(location).open(); });
            std::thread other([&] { second = HistoryStore(location).open(); });
            one.join();
            other.join();
            QCOMPARE(first, QString());
            QCOMPARE(second, QString());
        }
    }

    void twoServersShareOneHistory_data() { bothDialects(); }
    void twoServersShareOneHistory() {
        const QString location = freshStore();
        if (location.isEmpty())
            return;
        Run front(location, QStringLiteral("alpha:12203"), QStringLiteral("Front line"));
        Run back(location, QStringLiteral("beta:12204"), QStringLiteral("Back line"));
        QCOMPARE(front.poll({player(QStringLiteral("Sniper"), 4, QStringLiteral("192.0.2.10"))}, 0),
                 QString());
        QCOMPARE(back.poll({player(QStringLiteral("Sniper"), 9, QStringLiteral("192.0.2.10")),
                            player(QStringLiteral("Medic"), 1, QStringLiteral("198.51.100.7"))},
                           30),
                 QString());
        // The front server is renamed: its rows show the name it has now.
        front.recorder.serverIs(QStringLiteral("alpha:12203"), QStringLiteral("Front line 2"));
        QCOMPARE(front.poll({player(QStringLiteral("Sniper"), 6, QStringLiteral("192.0.2.10"))}, 60),
                 QString());

        HistoryStore store(location, HistoryStore::Access::ReadOnly);
        QCOMPARE(store.open(), QString());
        QCOMPARE(serversOf(store.search(QStringLiteral("Sniper"))),
                 (QStringList{"alpha:12203=Front line 2", "beta:12204=Back line"}));
        const QList<HistoryRow> onBack =
            store.search(QString(), HistoryStore::searchLimit, QStringLiteral("beta:12204"));
        QCOMPARE(serversOf(onBack), (QStringList{"beta:12204=Back line", "beta:12204=Back line"}));
        QCOMPARE(
            store.search(QStringLiteral("Med"), HistoryStore::searchLimit, QStringLiteral("alpha:12203")),
            QList<HistoryRow>{});
        const HistoryRow sniperFront =
            store.search(QStringLiteral("Sn"), HistoryStore::searchLimit, QStringLiteral("alpha:12203"))
                .value(0);
        QCOMPARE(sniperFront.sessions, 1);
        QCOMPARE(sniperFront.bestScore, 6);
        QCOMPARE(sniperFront.lastSeen, at(60));
        // A name seen on two servers stands once among the names of its address.
        QCOMPARE(store.namesAtAddress(QStringLiteral("192.0.2.10")), QStringList{"Sniper"});
        QCOMPARE(store.servers(),
                 (QList<HistoryStore::Server>{{"alpha:12203", "Front line 2"}, {"beta:12204", "Back line"}}));
    }

    void adminActionsAreAudited_data() { bothDialects(); }
    void adminActionsAreAudited() {
        const QString location = freshStore();
        if (location.isEmpty())
            return;
        Run run(location, QStringLiteral("alpha:12203"), QStringLiteral("Front line"));
        run.recorder.record({QStringLiteral("kick"),
                             QStringLiteral("Sniper 192.0.2.10"),
                             QStringLiteral("spawn killing"),
                             QStringLiteral("ann"),
                             QStringLiteral("desk-1"),
                             {},
                             at(5)});
        run.recorder.record(
            {QStringLiteral("console command"), QStringLiteral("/map obj/obj_team2"), {}, {}, {}, {}, at(6)});
        QCOMPARE(run.poll({}, 10), QString());
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        const QList<AuditEntry> all = store.searchAudit(QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(all.at(0).action, QStringLiteral("console command"));
        QCOMPARE(all.at(0).admin, AuditLog::localAdmin());
        QCOMPARE(all.at(0).machine, AuditLog::localMachine());
        QCOMPARE(all.at(1).admin, QStringLiteral("ann"));
        QCOMPARE(all.at(1).machine, QStringLiteral("desk-1"));
        QCOMPARE(all.at(1).server, QStringLiteral("alpha:12203"));
        QCOMPARE(all.at(1).reason, QStringLiteral("spawn killing"));
        QCOMPARE(all.at(1).when, at(5));
        QCOMPARE(store.searchAudit(QStringLiteral("SPAWN")).size(), 1);
        QCOMPARE(store.searchAudit(QString(), 10, QStringLiteral("beta:12204")).size(), 0);
    }

    void sqlTextStaysData_data() { bothDialects(); }
    void sqlTextStaysData() {
        const QString location = freshStore();
        if (location.isEmpty())
            return;
        const QString dropping = QStringLiteral("'); DROP TABLE sightings; --");
        const QString quoting = QStringLiteral("x' OR '1'='1");
        Run run(location, QStringLiteral("alpha:12203"),
                QStringLiteral("O'Brien's \"server\"; DELETE FROM servers"));
        QCOMPARE(run.poll({player(dropping, 1, QStringLiteral("192.0.2.10")),
                           player(QStringLiteral("100%_sure\\"), 2, QStringLiteral("192.0.2.11")),
                           player(QStringLiteral("Plain"), 3, QStringLiteral("192.0.2.12"))},
                          0),
                 QString());
        run.recorder.record({QStringLiteral("ban"), dropping, quoting, quoting, {}, {}, at(1)});
        QCOMPARE(run.poll({}, 30), QString());
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.rowCount(), 3);
        QCOMPARE(store.search(QStringLiteral("DROP TABLE")).value(0).name, dropping);
        QCOMPARE(store.search(QStringLiteral("DROP TABLE")).value(0).serverName,
                 QStringLiteral("O'Brien's \"server\"; DELETE FROM servers"));
        // Quotes, wildcards and the escape character in a search find only themselves.
        QCOMPARE(store.search(quoting), QList<HistoryRow>{});
        QCOMPARE(store.search(QStringLiteral("0%_")).value(0).name, QStringLiteral("100%_sure\\"));
        QCOMPARE(store.search(QStringLiteral("%"), HistoryStore::searchLimit, QStringLiteral("alpha:12203"))
                     .size(),
                 0);
        QCOMPARE(store.search(QStringLiteral("0%_"), HistoryStore::searchLimit, QStringLiteral("alpha:12203"))
                     .size(),
                 1);
        QCOMPARE(
            store.search(QStringLiteral("_"), HistoryStore::searchLimit, QStringLiteral("' OR ''='")).size(),
            0);
        const QList<AuditEntry> audit = store.searchAudit(quoting);
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.at(0).target, dropping);
        QCOMPARE(audit.at(0).reason, quoting);
    }

    // The chat log in both dialects: lines go in with the run's server, are found by any part of
    // their text ignoring case, SQL text and wildcards in them stay data, and they go with the
    // history's kept days.
    void chatIsLoggedSearchedAndRemoved_data() { bothDialects(); }
    void chatIsLoggedSearchedAndRemoved() {
        const QString location = freshStore();
        if (location.isEmpty())
            return;
        Run run(location, QStringLiteral("alpha:12203"), QStringLiteral("Front line"), 1);
        const QString address = QStringLiteral("192.0.2.10");
        const QString dropping = QStringLiteral("'); DROP TABLE chat; -- 100%_sure\\");
        PlayerEvent joined;
        joined.kind = PlayerEvent::Kind::Connecting;
        joined.client = 3;
        joined.name = QStringLiteral("Sniper");
        joined.address = address;
        joined.time = at(1);
        PlayerEvent said = chatLine(joined.name, address, dropping, 2);
        said.channel = PlayerEvent::Channel::Team;
        run.time = at(2);
        QCOMPARE(run.recorder.recordEvents({joined, said}), QString());
        QCOMPARE(run.poll({player(QStringLiteral("Sniper"), 4, address)}, 10), QString());
        {
            HistoryStore store(location);
            QCOMPARE(store.open(), QString());
            const QList<ChatRow> found = store.searchChat(QStringLiteral("drop table"));
            QCOMPARE(found,
                     (QList<ChatRow>{{at(2), QStringLiteral("alpha:12203"), 3, QStringLiteral("Sniper"),
                                      address, QStringLiteral("team"), dropping}}));
            QCOMPARE(store.searchChat(QStringLiteral("0%_")).size(), 1);
            QCOMPARE(store.searchChat(QStringLiteral("%%")).size(), 0);
            QCOMPARE(store.searchChat(QStringLiteral("x' OR '1'='1")).size(), 0);
            QCOMPARE(store.chatOf(QStringLiteral("Sniper"), address), found);
            QCOMPARE(store.chatOf(QStringLiteral("Sniper"), QStringLiteral("192.0.2.11")).size(), 0);
        }
        // Two days on, with one day kept, the line is gone.
        QCOMPARE(
            run.poll({player(QStringLiteral("Later"), 1, QStringLiteral("192.0.2.12"))}, 2 * 24 * 60 * 60),
            QString());
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.searchChat(QString()).size(), 0);
    }

    // The database stops during a run and starts again: the polls meanwhile are kept, written when it
    // is back, and nothing is lost.
    void theDatabaseGoesAwayAndComesBack() {
        if (!postgresAvailable())
            return;
        const QString location = postgres.createDatabase(QStringLiteral("away"));
        Run run(location, QStringLiteral("alpha:12203"), QStringLiteral("Front line"));
        QCOMPARE(run.poll({player(QStringLiteral("Sniper"), 1, QStringLiteral("192.0.2.10"))}, 0), QString());
        QVERIFY(postgres.stop());
        // Polls go on; the loss is said once, at the poll after the write that found it.
        QCOMPARE(run.poll({player(QStringLiteral("Medic"), 2, QStringLiteral("198.51.100.7"))}, 30),
                 QString());
        run.recorder.record({QStringLiteral("kick"), QStringLiteral("Medic"), {}, {}, {}, {}, at(31)});
        const QString said =
            run.poll({player(QStringLiteral("Rookie"), 3, QStringLiteral("198.51.100.8"))}, 60);
        QVERIFY2(
            said.startsWith(QStringLiteral("The database ")) &&
                said.endsWith(QStringLiteral("The run goes on and keeps up to 10000 writes in memory (the "
                                             "oldest are dropped first) until the database is back.")),
            qPrintable(said));
        // A chat line meanwhile is kept with the rest.
        run.time = at(61);
        QCOMPARE(run.recorder.recordEvents({chatLine(QStringLiteral("Rookie"), QStringLiteral("198.51.100.8"),
                                                     QStringLiteral("cover me"), 61)}),
                 QString());
        QCOMPARE(run.poll({player(QStringLiteral("Scout"), 4, QStringLiteral("198.51.100.9"))}, 90),
                 QString());
        QVERIFY(postgres.start());
        QCOMPARE(run.poll({}, 120), QString());
        QCOMPARE(run.poll({}, 150),
                 QStringLiteral("The database is back: 5 kept writes were written, 0 dropped."));
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.rowCount(), 4);
        QCOMPARE(store.searchAudit(QStringLiteral("kick")).size(), 1);
        QCOMPARE(store.searchChat(QStringLiteral("cover")).value(0).server, QStringLiteral("alpha:12203"));
    }

    // A run of a shared database removes the rows last seen before its kept days, as with SQLite.
    void oldRowsGoFromASharedDatabase() {
        if (!postgresAvailable())
            return;
        const QString location = postgres.createDatabase(QStringLiteral("old_rows"));
        Run run(location, QStringLiteral("alpha:12203"), QStringLiteral("Front line"), 1);
        QCOMPARE(run.poll({player(QStringLiteral("Old"), 1, QStringLiteral("192.0.2.1"))}, 0), QString());
        QCOMPARE(run.poll({player(QStringLiteral("New"), 1, QStringLiteral("192.0.2.2"))}, 2 * 24 * 60 * 60),
                 QString());
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.namesAtAddress(QStringLiteral("192.0.2.1")), QStringList());
        QCOMPARE(store.rowCount(), 1);
    }

    // A ban made or lifted by another run is announced to a listener at once; after the database has
    // been away the listener connects again and hears the next one.
    void theListenerHearsEachChangeOfTheSharedBans() {
        if (!postgresAvailable())
            return;
        const QString location = postgres.createDatabase(QStringLiteral("announced"));
        HistoryStore other(location);
        QCOMPARE(other.open(), QString());
        std::atomic<int> heard = 0;
        SharedBanListener listener(location, [&] { ++heard; });
        listener.listen();
        QTRY_VERIFY(listener.isListening());
        const HistoryStore::SharedBan ban{{QStringLiteral("192.0.2.10"), QStringLiteral("aimbot"), at(0),
                                           QStringLiteral("Admin"), std::nullopt},
                                          {},
                                          QStringLiteral("Sniper")};
        QCOMPARE(other.writeSharedBans({ban}), QString());
        QTRY_COMPARE(heard.load(), 1);
        QCOMPARE(other.removeSharedBans({QStringLiteral("192.0.2.10")}), QString());
        QTRY_COMPARE(heard.load(), 2);

        QVERIFY(postgres.stop());
        listener.drop();
        QTRY_VERIFY(!listener.isListening());
        QVERIFY(postgres.start());
        listener.listen();
        QTRY_VERIFY(listener.isListening());
        HistoryStore again(location);
        QCOMPARE(again.open(), QString());
        QCOMPARE(again.writeSharedBans({ban}), QString());
        QTRY_COMPARE(heard.load(), 3);
    }

    // While the database is away the writes kept are bounded, the oldest dropped first, and it is tried
    // again after pauses that grow.
    void keptWritesAreBoundedAndRetriedAfterPauses() {
        if (!postgresAvailable())
            return;
        const QString location = postgres.createDatabase(QStringLiteral("bounded"));
        QVERIFY(postgres.stop());
        HistoryWriter writer(location);
        QList<HistoryRow> many;
        for (int i = 0; i < HistoryWriter::keptLimit + 5; ++i)
            many.append({QStringLiteral("player %1").arg(i), QStringLiteral("192.0.2.1"), at(0), at(0), 1, 0,
                         QStringLiteral("alpha:12203")});
        writer.submit(many, {}, at(0));
        writer.waitUntilTried();
        QCOMPARE(writer.droppedCount(), 5);
        QCOMPARE(writer.keptCount(), HistoryWriter::keptLimit);
        QCOMPARE(writer.takeNotices().size(), 1);
        QVERIFY(postgres.start());
        // The first pause is a second: before it ends nothing is tried.
        writer.submit({}, {}, at(0).addMSecs(500));
        writer.waitUntilTried();
        QCOMPARE(writer.keptCount(), HistoryWriter::keptLimit);
        writer.submit({}, {}, at(1));
        writer.waitUntilTried();
        QCOMPARE(writer.keptCount(), 0);
        QCOMPARE(
            writer.takeNotices(),
            QStringList{QStringLiteral("The database is back: 10000 kept writes were written, 5 dropped.")});
        HistoryStore store(location);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.rowCount(), HistoryWriter::keptLimit);
        // The oldest went: the first five players.
        const QStringList names = store.namesAtAddress(QStringLiteral("192.0.2.1"));
        QVERIFY(!names.contains(QStringLiteral("player 4")));
        QVERIFY(names.contains(QStringLiteral("player 5")));
    }
};

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
