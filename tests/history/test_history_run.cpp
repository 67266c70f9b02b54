#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <optional>

#include "TestFiles.h"
#include "TestPostgres.h"
#include "front/Preferences.h"
#include "history/HistoryStore.h"
#include "history/StoreLocation.h"
#include "settings/ConfigDocument.h"
#include "settings/SettingsDefaults.h"

namespace {

// The real program without a display, on a game folder with the simulated server, preferences and
// a data folder of its own; a poll every second.
class Program {
public:
    explicit Program(int port = 12203) {
        QVERIFY(installSimulatedServer(gameFolder()));
        QDir(dir.path()).mkpath(QStringLiteral("config/MORV"));
        Preferences(dir.filePath(QStringLiteral("config/MORV/Morvane.conf")))
            .setValue(QString::fromLatin1(Preferences::gameAppPathKey), gameFolder());
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), dir.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QStringLiteral("http://127.0.0.1:9/"));
        ServerSettings settings = newConfiguration(QStringLiteral("installation-password"));
        settings.setRconPass = QStringLiteral("document-password");
        settings.showInMRVServerList = false;
        settings.netPort = port;
        settings.netPortLabel = QString::number(port);
        // A rotation without any map could not be launched.
        settings.selectedMapArray = {QStringLiteral("obj/obj_team1")};
        QVERIFY(writeConfigDocument(document(), settings, QStringLiteral(MORVANE_VERSION)));
    }
    ~Program() {
        if (run.state() != QProcess::NotRunning) {
            run.kill();
            run.waitForFinished(5000);
        }
    }

    QString gameFolder() const { return dir.filePath(QStringLiteral("game")); }
    QString gameFile(const char* name) const { return gameFolder() + u'/' + QString::fromLatin1(name); }
    QString document() const { return dir.filePath(QStringLiteral("server.mrvsrv")); }
    QString historyPath() const { return dir.filePath(QStringLiteral("data/morvane/history.sqlite")); }

    void start() {
        run.setProcessEnvironment(environment);
        run.start(QStringLiteral(MORVANE_EXECUTABLE),
                  QStringList{QStringLiteral("--headless"), QStringLiteral("--poll-interval"),
                              QStringLiteral("1000"), document()} +
                      extraArguments);
    }
    QString output() {
        out += run.readAllStandardOutput();
        return QString::fromLocal8Bit(out);
    }
    qsizetype polls() {
        err += run.readAllStandardError();
        static const QRegularExpression line(QStringLiteral("\\d+ player\\(s\\) and \\d+ bot\\(s\\)$"),
                                             QRegularExpression::MultilineOption);
        qsizetype count = 0;
        for (auto match = line.globalMatch(QString::fromLocal8Bit(err)); match.hasNext(); match.next())
            ++count;
        return count;
    }
    // Standard error so far: the status lines.
    QString errors() {
        err += run.readAllStandardError();
        return QString::fromLocal8Bit(err);
    }
    bool waitForPolls(qsizetype count) {
        return QTest::qWaitFor([&] { return polls() >= count; }, 30000);
    }
    // The clients from the next poll on.
    bool nextPlayers(const QByteArray& lines) {
        return writeFileBytes(gameFile("simserver-players-next.txt"), lines);
    }
    int stop() {
        ::kill(pid_t(run.processId()), SIGINT);
        if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit)
            return -1;
        output();
        return run.exitCode();
    }
    // morvane --history QUERY: its exit status, standard output and standard error.
    struct Answer {
        int status = -1;
        QString out;
        QString err;
    };
    Answer history(const QString& query, const QStringList& more = {}) {
        QProcess lookUp;
        lookUp.setProcessEnvironment(environment);
        lookUp.start(QStringLiteral(MORVANE_EXECUTABLE),
                     QStringList{QStringLiteral("--history"), query} + extraArguments + more);
        if (!lookUp.waitForFinished(20000))
            return {};
        return {lookUp.exitCode(), QString::fromLocal8Bit(lookUp.readAllStandardOutput()),
                QString::fromLocal8Bit(lookUp.readAllStandardError())};
    }
    // The table's line of the name: its cells split at runs of two or more blanks.
    static QStringList cellsOf(const QString& table, const QString& name) {
        for (const QString& line : table.split(u'\n'))
            if (line.startsWith(name + QStringLiteral("  ")))
                return line.split(QRegularExpression(QStringLiteral(" {2,}")));
        return {};
    }

    QTemporaryDir dir;
    QProcessEnvironment environment;
    QProcess run;
    // Given to the run and to the look-ups (--database URL).
    QStringList extraArguments;

private:
    QByteArray out;
    QByteArray err;
};

// How many runs listen for the shared bans' announcements on the database now.
int listeningRuns(const QString& url) {
    QString error;
    const std::optional<StoreLocation> location = StoreLocation::parse(url, {}, error);
    if (!location)
        return -1;
    int count = -1;
    {
        QSqlDatabase database =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("listeners"));
        database.setHostName(location->host);
        database.setPort(location->port);
        database.setUserName(location->user);
        database.setDatabaseName(location->database);
        QSqlQuery query(database);
        if (database.open() &&
            query.exec(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE application_name = "
                                      "'morvane-listener'")) &&
            query.next())
            count = query.value(0).toInt();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("listeners"));
    return count;
}

// A name with quotes, "%", "_" and SQL text in it, as a client may choose.
const QString oddName = QStringLiteral("O'B\"%_;DROP --");
// The same name in the form of the players' file, in quotes with the inner quote escaped. The port
// after the address is not part of what the history stores.
const QByteArray oddLine = "\"O'B\\\"%_;DROP --\" 7 60 198.51.100.23:12203\n";
const QByteArray sniperLine = "Sniper 12 48 192.0.2.10:12203\n";
const QByteArray botLine = "Bot_Alpha 5 0 bot\n";

} // namespace

class TestHistoryRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headlessRunKeepsThePlayers() {
        Program p;
        QVERIFY(writeFileBytes(p.gameFile("simserver-players.txt"), sniperLine + oddLine + botLine));
        p.start();
        // Two polls: one session.
        QVERIFY2(p.waitForPolls(2), qPrintable(p.output()));
        QVERIFY(p.nextPlayers(oddLine + botLine));
        // A poll without Sniper ends his session; he comes back for a second one.
        QVERIFY(p.waitForPolls(3));
        QVERIFY(p.nextPlayers(oddLine + "Sniper 15 48 192.0.2.10:12203\n" + botLine));
        QVERIFY(p.waitForPolls(5));
        QCOMPARE(p.stop(), 0);
        QVERIFY(!p.output().contains(QStringLiteral("The player history")));

        // After the run, from the terminal.
        const Program::Answer sniper = p.history(QStringLiteral("sniper"));
        QCOMPARE(sniper.status, 0);
        QVERIFY2(sniper.out.startsWith(QStringLiteral("Name")), qPrintable(sniper.out));
        QCOMPARE(sniper.out.count(u'\n'), 2);
        const QStringList cells = Program::cellsOf(sniper.out, QStringLiteral("Sniper"));
        QCOMPARE(cells.size(), 7);
        QCOMPARE(cells.at(1), QStringLiteral("192.0.2.10"));
        QCOMPARE(cells.at(4), QStringLiteral("2"));  // sessions
        QCOMPARE(cells.at(5), QStringLiteral("15")); // best score
        // The server: its name, this machine and the document's port.
        QCOMPARE(cells.at(6),
                 QStringLiteral("Linux power server (%1:12203)").arg(QSysInfo::machineHostName()));

        // The odd name is stored as it is, and found as text: "%_" matches no other name.
        for (const QString& query : {QStringLiteral("\"%_"), QStringLiteral("%_;"), QStringLiteral("DROP --"),
                                     QStringLiteral("O'"), oddName}) {
            const Program::Answer odd = p.history(query);
            QCOMPARE(odd.status, 0);
            QCOMPARE(odd.out.count(u'\n'), 2);
            const QStringList oddCells = Program::cellsOf(odd.out, oddName);
            QCOMPARE(oddCells.size(), 7);
            QCOMPARE(oddCells.at(4), QStringLiteral("1"));
        }
        // Bots are not players of the history.
        QCOMPARE(p.history(QStringLiteral("Bot_")).status, 1);
        HistoryStore store(p.historyPath());
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.rowCount(), 2);

        const Program::Answer none = p.history(QStringLiteral("nobody"));
        QCOMPARE(none.status, 1);
        QCOMPARE(none.out, QString());
        QCOMPARE(none.err, QStringLiteral("morvane: no player of the history matches \"nobody\".\n"));
    }

    void damagedHistoryIsSetAside() {
        Program p;
        QVERIFY(QDir().mkpath(QFileInfo(p.historyPath()).path()));
        // Placed before the start, so the program meets the damaged file at its first use of the
        // history.
        QVERIFY(writeFileBytes(p.historyPath(), QByteArray(4096, '\x7f')));
        QVERIFY(writeFileBytes(p.gameFile("simserver-players.txt"), sniperLine));
        p.start();
        QVERIFY(p.waitForPolls(2));
        QCOMPARE(p.stop(), 0);
        // One console line says so, and the run went on.
        const QString said = p.output();
        // Once in the whole run, although at least two polls were made.
        QCOMPARE(said.count(QStringLiteral("The player history")), 1);
        QVERIFY2(said.contains(QStringLiteral("it was set aside as")), qPrintable(said));
        QCOMPARE(QDir(QFileInfo(p.historyPath()).path())
                     .entryList({QStringLiteral("history-damaged-*.sqlite")}, QDir::Files)
                     .size(),
                 1);
        // The row is found, so the polls after the damage went into the new database.
        QCOMPARE(p.history(QStringLiteral("Sniper")).status, 0);
    }

    // Looking someone up only reads: a damaged history is said to be so and left where it is.
    void lookUpLeavesADamagedHistoryAlone() {
        Program p;
        QVERIFY(QDir().mkpath(QFileInfo(p.historyPath()).path()));
        const QByteArray garbage(4096, '\x7f');
        QVERIFY(writeFileBytes(p.historyPath(), garbage));
        const Program::Answer answer = p.history(QStringLiteral("Sniper"));
        QCOMPARE(answer.status, 1);
        QCOMPARE(answer.out, QString());
        QVERIFY2(answer.err.contains(QStringLiteral("is damaged")) &&
                     answer.err.contains(QStringLiteral("left as it is")),
                 qPrintable(answer.err));
        QCOMPARE(QDir(QFileInfo(p.historyPath()).path()).entryList(QDir::Files),
                 QStringList{"history.sqlite"});
        QCOMPARE(readFileBytes(p.historyPath()), garbage);
    }

    // Two servers of one machine keep their players in one PostgreSQL database; a look-up finds both
    // with their servers, or those of one server.
    void twoServersShareOneDatabase() {
        TestPostgres postgres;
        if (!postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QSKIP(qPrintable(postgres.skipReason()));
            QFAIL(qPrintable(postgres.failure()));
        }
        const QString url = postgres.createDatabase(QStringLiteral("shared"));
        Program front(12203);
        Program back(12204);
        for (Program* p : {&front, &back})
            p->extraArguments = {QStringLiteral("--database"), url};
        QVERIFY(writeFileBytes(front.gameFile("simserver-players.txt"), sniperLine));
        QVERIFY(writeFileBytes(back.gameFile("simserver-players.txt"), sniperLine + oddLine));
        front.start();
        back.start();
        QVERIFY2(front.waitForPolls(2) && back.waitForPolls(2), qPrintable(front.output() + back.output()));
        QCOMPARE(front.stop(), 0);
        QCOMPARE(back.stop(), 0);
        QVERIFY2(!front.output().contains(QStringLiteral("database")),
                 qPrintable(front.output().split(u'\n').filter(QStringLiteral("database")).join(u'\n')));
        // Nothing went into the machine's own file.
        QVERIFY(!QFile::exists(front.historyPath()));

        const QString host = QSysInfo::machineHostName();
        const Program::Answer all = front.history(QString());
        QCOMPARE(all.status, 0);
        QCOMPARE(all.out.count(u'\n'), 4);
        QVERIFY2(all.out.contains(QStringLiteral("Linux power server (%1:12203)").arg(host)) &&
                     all.out.contains(QStringLiteral("Linux power server (%1:12204)").arg(host)),
                 qPrintable(all.out));
        const Program::Answer onBack = front.history(
            QStringLiteral("Sniper"), {QStringLiteral("--server"), host + QStringLiteral(":12204")});
        QCOMPARE(onBack.status, 0);
        QCOMPARE(onBack.out.count(u'\n'), 2);
        QCOMPARE(Program::cellsOf(onBack.out, QStringLiteral("Sniper")).value(6),
                 QStringLiteral("Linux power server (%1:12204)").arg(host));
    }

    // A ban made on one server reaches the other through the database: the other kicks the player at
    // once, without waiting for its next poll.
    void aBanMadeOnOneServerIsEnforcedByTheOther() {
        TestPostgres postgres;
        if (!postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QSKIP(qPrintable(postgres.skipReason()));
            QFAIL(qPrintable(postgres.failure()));
        }
        const QString url = postgres.createDatabase(QStringLiteral("bans"));
        Program banning(12203);
        Program kicking(12204);
        for (Program* p : {&banning, &kicking}) {
            p->extraArguments = {QStringLiteral("--database"), url};
            QVERIFY(writeFileBytes(p->gameFile("simserver-players.txt"), sniperLine));
        }
        // The kicking run's next scheduled poll is a minute away: the kick comes from the ban.
        kicking.extraArguments += {QStringLiteral("--poll-interval"), QStringLiteral("60000")};
        banning.start();
        kicking.start();
        QVERIFY(banning.waitForPolls(1) && kicking.waitForPolls(1));
        QTRY_COMPARE_WITH_TIMEOUT(listeningRuns(url), 2, 10000);
        const auto kicked = [](Program& p) {
            return QString::fromLatin1(readFileBytes(p.gameFile("simserver-input.log")))
                .split(u'\n')
                .contains(QStringLiteral("clientkick 0"));
        };
        // From the ban to the other server's kick: the database announces the ban, and the other run
        // polls at once rather than at its next tick.
        QElapsedTimer sinceBan;
        banning.run.write("!ban 0\n");
        sinceBan.start();
        std::optional<qint64> kickedAfter;
        std::optional<qint64> ownKickAfter;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         if (!kickedAfter && kicked(kicking))
                             kickedAfter = sinceBan.elapsed();
                         if (!ownKickAfter && kicked(banning))
                             ownKickAfter = sinceBan.elapsed();
                         return kickedAfter && ownKickAfter;
                     },
                     20000),
                 qPrintable(kicking.output()));
        qInfo("The other server kicked %lld ms after the ban, the banning one %lld ms.", *kickedAfter,
              *ownKickAfter);
        QVERIFY2(*kickedAfter < 1000, qPrintable(QString::number(*kickedAfter)));
        QCOMPARE(banning.stop(), 0);
        QCOMPARE(kicking.stop(), 0);
        // The ban is in the database for every server, and in the audit of the server that made it.
        HistoryStore store(url);
        QCOMPARE(store.open(), QString());
        const QList<HistoryStore::SharedBan> bans = store.sharedBans();
        QCOMPARE(bans.size(), 1);
        QCOMPARE(bans.at(0).entry.address, QStringLiteral("192.0.2.10"));
        QCOMPARE(bans.at(0).server, QString());
        QCOMPARE(bans.at(0).name, QStringLiteral("Sniper"));
        const QList<AuditEntry> audit = store.searchAudit(QStringLiteral("Sniper"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.at(0).action, QStringLiteral("ban"));
        QCOMPARE(audit.at(0).server, QSysInfo::machineHostName() + QStringLiteral(":12203"));
    }

    // The database stops during a run and starts again: the run goes on, says so once on its
    // console and its status line, and writes what it kept when the database is back.
    void theDatabaseGoesAwayDuringARun() {
        TestPostgres postgres;
        if (!postgres.start()) {
            if (!postgres.skipReason().isEmpty())
                QSKIP(qPrintable(postgres.skipReason()));
            QFAIL(qPrintable(postgres.failure()));
        }
        const QString url = postgres.createDatabase(QStringLiteral("away"));
        Program p;
        p.extraArguments = {QStringLiteral("--database"), url};
        QVERIFY(writeFileBytes(p.gameFile("simserver-players.txt"), sniperLine));
        p.start();
        QVERIFY(p.waitForPolls(2));
        QVERIFY(postgres.stop());
        QVERIFY(p.nextPlayers(sniperLine + oddLine));
        const QString gone = QStringLiteral("The run goes on and keeps up to 10000 writes in memory");
        QVERIFY2(QTest::qWaitFor([&] { return p.errors().contains(gone); }, 30000), qPrintable(p.errors()));
        const qsizetype polls = p.polls();
        QVERIFY(p.waitForPolls(polls + 3));
        QCOMPARE(p.errors().count(gone), 1);
        QCOMPARE(p.output().count(gone), 1);
        QVERIFY(postgres.start());
        const QString back = QStringLiteral("The database is back: ");
        QVERIFY2(QTest::qWaitFor([&] { return p.errors().contains(back); }, 30000), qPrintable(p.errors()));
        QCOMPARE(p.stop(), 0);
        QCOMPARE(p.output().count(back), 1);
        HistoryStore store(url);
        QCOMPARE(store.open(), QString());
        QCOMPARE(store.rowCount(), 2);
        QCOMPARE(store.search(QStringLiteral("DROP")).value(0).name, oddName);
    }

    // A password in the database's address is refused before anything starts.
    void aPasswordInTheDatabaseAddressIsRefused() {
        Program p;
        p.extraArguments = {QStringLiteral("--database"),
                            QStringLiteral("postgresql://admin:secret@127.0.0.1/servers")};
        p.start();
        QVERIFY(p.run.waitForFinished(20000));
        QCOMPARE(p.run.exitCode(), 2);
        const QString err = QString::fromLocal8Bit(p.run.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("holds a password")) && !err.contains(QStringLiteral("secret")),
                 qPrintable(err));
    }

    void noHistoryYet() {
        Program p;
        const Program::Answer answer = p.history(QStringLiteral("Sniper"));
        QCOMPARE(answer.status, 1);
        QVERIFY(answer.err.contains(QStringLiteral("there is no player history yet")));
        // The program was never started here, and looking something up must not create an empty
        // database.
        QVERIFY(!QFile::exists(p.historyPath()));
    }
};

// These tests need no display either; the event loop serves QProcess and the waiting.
QTEST_GUILESS_MAIN(TestHistoryRun)
#include "test_history_run.moc"
