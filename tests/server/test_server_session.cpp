#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "TestFiles.h"
#include "VirtualClock.h"
#include "front/ServerSession.h"
#include "server/LaunchText.h"
#include "server/ServerScript.h"

#include <csignal>
#include <functional>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Processes events until done() holds or the real-time limit has passed.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limit.count())
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Whether the process has ended (gone, or a zombie waiting for its parent), within a few seconds.
bool waitForEnd(pid_t pid) {
    return waitUntil(
        [pid] {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return true;
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            return close > 0 && line.mid(close + 2, 1) == "Z";
        },
        5000ms);
}

// A game folder with the simulated server and a session launching it with a quiet configuration:
// no timed messages, no server list, no auto-kick, one map.
struct Launch {
    QTemporaryDir folder;
    QString game = folder.filePath(QStringLiteral("game"));
    VirtualClock clock;
    ServerSession session{clock};
    ServerSession::Plan plan;
    bool ready = installSimulatedServer(game);

    Launch() {
        plan.gameFolder = game;
        plan.settings.enableServMess = false;
        plan.settings.leadMessEnabled = false;
        plan.settings.enableAutoKick = false;
        plan.settings.showInMRVServerList = false;
        plan.settings.isOnlineServer = false;
        plan.settings.selectedMapArray = {QStringLiteral("obj/obj_team2")};
        plan.documentNotes = {QStringLiteral("A note about the document.")};
        // Nothing else on the machine counts: the test's own server is the only one.
        plan.serverProcessRuns = [] { return false; };
    }
    // A test that gives up midway must not leave the run's threads asleep on the clock.
    ~Launch() { clock.release(); }
    QString gameFile(const QString& name) const { return game + u'/' + name; }
    ServerRun& run() const { return *session.run(); }
    // Moves the clock until done() holds, giving the simulated server real time between steps.
    bool advanceUntil(const std::function<bool()>& done, Clock::Duration limit = 2min) {
        return clock.advanceUntil(done, limit, [] {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(2ms);
        });
    }
};

} // namespace

class TestServerSession : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void launchCrashRestartAndStop() {
        Launch l;
        QVERIFY(l.ready);
        // The first server crashes soon after its start; the mode is read by each server as it starts.
        QVERIFY(writeFileBytes(l.gameFile(QStringLiteral("simserver-mode.txt")), "crash-after 0.5\n"));
        QVERIFY(writeFileBytes(ServerScript::path(l.game), "// left behind by a run that was killed\n"));
        QSignalSpy consoleText(&l.session, &ServerSession::consoleText);
        QSignalSpy started(&l.session, &ServerSession::started);
        QSignalSpy failed(&l.session, &ServerSession::launchFailed);

        QVERIFY(!ServerSession::check(l.plan));
        l.session.launch(l.plan);
        // The left-over script is gone, the banner and the notes are in the console, and nothing
        // is started before the launch's wait, which went through the clock.
        QVERIFY(!QFile::exists(ServerScript::path(l.game)));
        const QString banner = launchBanner() + QStringLiteral("A note about the document.\n");
        QCOMPARE(l.run().console().snapshot(), banner);
        QCOMPARE(consoleText.size(), 1);
        QCOMPARE(consoleText.at(0).at(0).toString(), banner);
        QCOMPARE(started.size(), 0);
        QCOMPARE(l.clock.ownerSleeps(), (std::vector<Clock::Duration>{ServerSession::launchWait}));

        QVERIFY(waitUntil([&] { return started.size() == 1; }, 5000ms));
        QVERIFY(failed.isEmpty());
        QVERIFY(QFile::exists(ServerScript::path(l.game)));
        QSignalSpy restarted(l.session.run(), &ServerRun::restarted);
        QVERIFY(l.advanceUntil([&] { return l.run().isRunning(); }));
        const pid_t first = l.run().pid();
        // The first server has read its mode once its own lines are in the console.
        QVERIFY(waitUntil([&] { return l.run().console().snapshot().size() > banner.size(); }, 5000ms));
        // The next server runs on: the crash is only the first one's.
        QVERIFY(writeFileBytes(l.gameFile(QStringLiteral("simserver-mode.txt")), ""));
        QVERIFY(waitForEnd(first));
        QVERIFY(l.advanceUntil([&] { return restarted.size() == 1; }));
        QVERIFY(l.advanceUntil([&] { return l.run().isRunning() && l.run().pid() != first; }));
        QVERIFY(l.run().console().snapshot().contains(QStringLiteral("The server ended unexpectedly")));
        // The start-up script stays for the restarted server, with the plan's rotation.
        QVERIFY(QFile::exists(ServerScript::path(l.game)));
        QVERIFY(readFileBytes(l.gameFile(QStringLiteral("simserver-script.txt"))).contains("obj/obj_team2"));

        QSignalSpy ended(l.session.run(), &ServerRun::ended);
        l.run().requestStop();
        QVERIFY(l.advanceUntil([&] { return ended.size() == 1; }));
        QCOMPARE(ended.at(0).at(0).value<ServerRun::End>(), ServerRun::End::Stopped);
        QVERIFY(!QFile::exists(ServerScript::path(l.game)));
        QCOMPARE(started.size(), 1);
        QVERIFY(failed.isEmpty());
    }

    void refusals_data() {
        QTest::addColumn<QString>("prepare");
        QTest::addColumn<int>("refusal");
        QTest::newRow("a server runs") << "process" << int(ServerSession::Refusal::ServerProcessRuns);
        QTest::newRow("no folder main") << "no main" << int(ServerSession::Refusal::ScriptFolder);
        QTest::newRow("no map") << "no map" << int(ServerSession::Refusal::EmptyRotation);
    }
    void refusals() {
        QFETCH(QString, prepare);
        QFETCH(int, refusal);
        Launch l;
        QVERIFY(l.ready);
        if (prepare == QLatin1String("process"))
            l.plan.serverProcessRuns = [] { return true; };
        else if (prepare == QLatin1String("no main"))
            QVERIFY(QDir(l.gameFile(QStringLiteral("main"))).removeRecursively());
        else
            l.plan.settings.selectedMapArray.clear();
        const std::optional<ServerSession::Refused> refused = ServerSession::check(l.plan);
        QVERIFY(refused);
        QCOMPARE(int(refused->refusal), refusal);
        QVERIFY(!refused->text.isEmpty());
    }

    // A stop during the launch's wait starts nothing and writes no script.
    void stopDuringTheWaitStartsNothing() {
        Launch l;
        QVERIFY(l.ready);
        QSignalSpy failed(&l.session, &ServerSession::launchFailed);
        l.session.launch(l.plan);
        l.run().requestStop();
        QVERIFY(waitUntil([&] { return failed.size() == 1; }, 5000ms));
        QCOMPARE(failed.at(0).at(0).value<ServerSession::Failure>(), ServerSession::Failure::Cancelled);
        QVERIFY(!QFile::exists(ServerScript::path(l.game)));
        QVERIFY(!QFile::exists(l.gameFile(QStringLiteral("simserver-args.txt"))));
    }

    // A script that cannot be written is said, and no server is started without it.
    void unsavedScriptStartsNothing() {
        Launch l;
        QVERIFY(l.ready);
        QSignalSpy failed(&l.session, &ServerSession::launchFailed);
        l.session.launch(l.plan);
        // The folder main goes away during the wait.
        QVERIFY(QDir(l.gameFile(QStringLiteral("main"))).removeRecursively());
        QVERIFY(waitUntil([&] { return failed.size() == 1; }, 5000ms));
        QCOMPARE(failed.at(0).at(0).value<ServerSession::Failure>(), ServerSession::Failure::ScriptNotSaved);
        QCOMPARE(failed.at(0).at(1).toString(),
                 QStringLiteral("The server configuration file could not be saved."));
        QVERIFY(!QFile::exists(l.gameFile(QStringLiteral("simserver-args.txt"))));
    }
};

QTEST_GUILESS_MAIN(TestServerSession)
#include "test_server_session.moc"
