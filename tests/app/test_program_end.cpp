/*
 * Runs the built program as a child process in a temporary home, ends it with a signal, then
 * checks how long that took, how it exited and whether the simulated server outlived it. Program
 * prepares the home, the preferences and the document; the tests then follow the server through
 * the files it leaves in the game folder and through the process list. The mode has to be written
 * before start(), and a test with a server waits until that server is seen before it sends its
 * signal.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include "TestFiles.h"
#include "server/ProcessList.h"
#include "server/ServerScript.h"

// The real program, ended from outside as a session logout, a kill or a crash would end it: it
// always ends within its bound, and never leaves its server running.
namespace {

// Owns the child process and the home it lives in. The destructor body ends the child first; only
// then are the members destroyed and the home removed.
struct Program {
    explicit Program(bool withServer = true) {
        game = home.filePath(QStringLiteral("game"));
        QDir().mkpath(game + QStringLiteral("/main"));
        if (withServer)
            installSimulatedServer(game);
        // Lies under the directory that start() passes as XDG_CONFIG_HOME, so the child finds
        // these preferences and not the user's own.
        QSettings prefs(home.filePath(QStringLiteral("config/MORV/Morvane.conf")), QSettings::IniFormat);
        prefs.setValue(QStringLiteral("gameAppPath"), game);
        prefs.setValue(QStringLiteral("autoUpdateCheck"), QStringLiteral("0"));
        prefs.sync();
        // A document whose name asks for a launch at start-up.
        document = home.filePath(QStringLiteral("eu1-autostart.mrvsrv"));
        QFile::copy(QStringLiteral(MORVANE_TEST_DATA "/settings/default.mrvsrv"), document);
        // QFile::copy also copies permissions, so a read-only test file would give a document that
        // its owner cannot write.
        QFile::setPermissions(document, QFile::ReadOwner | QFile::WriteOwner);
    }
    ~Program() {
        // A failed check returns from the test early, perhaps with the child still running.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    // Opening with WriteOnly truncates the file, so a later call replaces the earlier mode.
    void setMode(const QByteArray& mode) {
        QFile file(game + QStringLiteral("/simserver-mode.txt"));
        if (file.open(QIODevice::WriteOnly))
            file.write(mode);
    }
    // May be called again once the child has ended; it then passes whatever document names at that
    // moment.
    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), home.filePath(QStringLiteral("state")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("MORVANE_SERVER_LIST_URL"), QStringLiteral("http://127.0.0.1:1/"));
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(MORVANE_EXECUTABLE), {document});
    }
    // The file outlasts the server: it tells that one was started, not that it still runs. Tests
    // therefore ask serverRuns() too.
    bool serverStarted() const { return QFile::exists(game + QStringLiteral("/simserver-args.txt")); }
    bool serverRuns() const { return ProcessList::gameProcessRuns(QStringLiteral("mohaas_server"), game); }
    // Milliseconds from the signal to the program's end, or -1 when it did not end within limit.
    qint64 endBy(int signalNumber, int limit) {
        // Needs a running child: without one processId() is 0, and kill() with 0 signals the
        // test's own process group.
        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(process.processId()), signalNumber);
        if (!process.waitForFinished(limit))
            return -1;
        return timer.elapsed();
    }

    QTemporaryDir home;
    QString game;
    QString document;
    QProcess process;
};

} // namespace

// Each test builds its own Program, so no home or preference carries over to the next.
class TestProgramEnd : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void signalEndsTheProgramAndItsServer_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<int>("limit");
        QTest::newRow("server that quits") << QByteArray() << 20000;
        // Ten seconds of "quit", then SIGTERM, then SIGKILL: still within 20 seconds.
        QTest::newRow("server that ignores quit and SIGTERM")
            << QByteArray("ignore-quit\nignore-term\n") << 20000;
    }
    void signalEndsTheProgramAndItsServer() {
        QFETCH(QByteArray, mode);
        QFETCH(int, limit);
        Program program;
        program.setMode(mode);
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.serverStarted() && program.serverRuns(), 15000);
        QTest::qWait(500);
        // Waits five seconds beyond the bound, so that an end after 21000 ms is reported as 21000
        // and not as -1.
        const qint64 took = program.endBy(SIGTERM, limit + 5000);
        QVERIFY2(took >= 0 && took <= limit, qPrintable(QString::number(took)));
        // A SIGTERM left to its default action would show as CrashExit; a normal exit with code 0
        // means the program handled it.
        QCOMPARE(program.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.process.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!program.serverRuns(), 2000);
        QVERIFY(!QFile::exists(ServerScript::path(program.game)));
        // Holds for both rows: even the server that ignores "quit" must have been sent it.
        QFile input(program.game + QStringLiteral("/simserver-input.log"));
        QVERIFY(input.open(QIODevice::ReadOnly));
        QVERIFY(input.readAll().contains("quit\n"));
    }

    void signalEndsTheProgramDuringAStartUpAlert() {
        // No server program in the game folder: the start-up shows its alert and waits for it.
        Program program(false);
        program.start();
        QVERIFY(program.process.waitForStarted(5000));
        QTest::qWait(1500);
        // Still running after the wait, so the end measured below comes from the signal.
        QCOMPARE(program.process.state(), QProcess::Running);
        const qint64 took = program.endBy(SIGTERM, 10000);
        QVERIFY2(took >= 0 && took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(program.process.exitCode(), 0);
    }

    void killedProgramTakesItsServerAlong() {
        Program program;
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(program.serverStarted() && program.serverRuns(), 15000);
        // SIGKILL cannot be caught, so no clean-up code of the program runs here.
        QVERIFY(program.endBy(SIGKILL, 5000) >= 0);
        QTRY_VERIFY_WITH_TIMEOUT(!program.serverRuns(), 2000);
        // The script it left holds the password; the next start removes it.
        QVERIFY(QFile::exists(ServerScript::path(program.game)));
        program.setMode("exit-at-once\n");
        QFile::remove(program.game + QStringLiteral("/simserver-args.txt"));
        // Without the autostart name the second start launches nothing, so the script's removal is
        // seen apart from any launch.
        QFile::rename(program.document, program.home.filePath(QStringLiteral("eu1.mrvsrv")));
        program.document = program.home.filePath(QStringLiteral("eu1.mrvsrv"));
        program.start();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(ServerScript::path(program.game)), 15000);
        QVERIFY(program.endBy(SIGTERM, 10000) >= 0);
    }
};

// The test itself needs no GUI; the windows belong to the child.
QTEST_GUILESS_MAIN(TestProgramEnd)
#include "test_program_end.moc"
