/*
 * Runs a whole ServerRun against a simulated server process and checks what the chat filter sends,
 * prints, audits and stores. ChatRun prepares a game folder, starts the server and moves a virtual
 * clock, while the process itself answers in real time; after each step of the clock it waits for
 * the answers still due. A test changes the settings and writes the player and chat files first,
 * then starts, advances and looks at the results. The history is read once the run has ended.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CommandRecorder.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "server/ServerRun.h"

#include <thread>

namespace {

using namespace std::chrono_literals;

// Waits in real time, not on the virtual clock. Events are handled before each check, so signals
// that are already queued count, and the condition is checked at least once even with a limit of
// zero.
bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (timer.elapsed() > limit.count())
            return false;
        std::this_thread::sleep_for(100us);
    }
}

// One run of the simulated server speaking as OpenMoHAA, with its players' lines, on a virtual
// clock; the run's history goes into a file of the test's own.
struct ChatRun {
    // Each step runs only if the one before it worked, and the outcome is kept in "ready" because
    // a constructor cannot fail a test by itself; the tests check it first. The mode file makes
    // the simulated server speak as OpenMoHAA, and an empty one leaves it as it is.
    explicit ChatRun(ServerEngine engine = ServerEngine::OpenMoHAA) {
        const bool openMohaa = engine == ServerEngine::OpenMoHAA;
        ready = game.isValid() && installSimulatedServer(game.path()) &&
                writeFileBytes(game.filePath(QStringLiteral("simserver-mode.txt")),
                               openMohaa ? "openmohaa\n" : "") &&
                writeFileBytes(game.filePath(QStringLiteral("main/mrvsrv.cfg")), "map dm/mohdm1\n");
        config.gameFolder = game.path();
        config.executable = game.filePath(QStringLiteral("mohaas_server"));
        config.arguments = {QStringLiteral("+exec"), QStringLiteral("mrvsrv.cfg")};
        config.engine = engine;
        // The tests compare tells and kicks as exact lists, so no other feature of the run may add
        // its own.
        config.settings.enableServMess = false;
        config.settings.leadMessEnabled = false;
        config.settings.enableAutoKick = false;
        config.settings.showInMRVServerList = false;
        config.settings.isOnlineServer = false;
        config.restartCrashedServer = false;
        config.logFolder = game.filePath(QStringLiteral("logs"));
        config.pollRecorder =
            std::make_shared<HistoryRecorder>(HistoryRecorder::Options{historyPath(), 90, {}, 100});
        // The recorder keeps the run's audit of admin actions too, as a session wires it.
        config.auditLog = std::dynamic_pointer_cast<AuditLog>(config.pollRecorder);
        // The lock guards the list in case a line arrives on another thread than the test's;
        // auditLines() takes the same lock and returns a copy.
        config.filterAudit = [this](const QString& line) {
            std::lock_guard lock(auditMutex);
            audit.append(line);
        };
    }
    // Also covers a test that fails halfway and returns early. The server is brought to its end
    // here, while the lists and the mutex that its callbacks use still exist: they are declared
    // after it and so destroyed before it. Without a start there is no server to stop.
    ~ChatRun() {
        if (server && !server->hasEnded()) {
            server->requestStop();
            if (!runToEnd())
                clock.release();
        }
    }
    // Gives the server real time to go as well: its end is read from its output.
    bool runToEnd() {
        // The hour is virtual time. The short sleep at each step is real time, without which the
        // clock could run through the hour before the process has had a chance to exit.
        return clock.advanceUntil([this] { return server->hasEnded(); }, 1h,
                                  [this] {
                                      pump();
                                      std::this_thread::sleep_for(1ms);
                                  });
    }
    QString historyPath() const { return game.filePath(QStringLiteral("history.sqlite")); }

    bool start() {
        server = std::make_unique<ServerRun>(config, clock);
        // The recorder and both handlers are attached before the start, so the first command and
        // the first output are not missed.
        recorder = CommandRecorder::attachTo(server->commandChannel());
        QObject::connect(server.get(), &ServerRun::outputReceived, [this](const QByteArray& chunk) {
            // Every answer to "status" has this heading once, so counting headings counts answers.
            answers += int(chunk.count("num score ping name"));
        });
        QObject::connect(server.get(), &ServerRun::playerEvents,
                         [this](const QList<PlayerEvent>& events) { seen += events; });
        return server->start().isEmpty();
    }
    // Lets the server's answer to every "status" so far arrive before the clock moves on.
    void pump() {
        // Compares the "status" commands sent so far with the headings received. It also stops
        // waiting when the server is gone or after two real seconds; the result is dropped, as a
        // missing answer shows in the test's own comparisons.
        QCoreApplication::processEvents();
        int statuses = 0;
        for (const QByteArray& line : recorder->lines())
            statuses += line == "status" ? 1 : 0;
        (void)waitUntil([&] { return answers >= statuses || !server->isRunning(); }, 2000ms);
    }
    void advance(Clock::Duration duration) {
        clock.advanceBy(duration, [this] { pump(); });
    }
    // Reads the log in which the simulated server notes its input, and so shows what really
    // arrived. The server writes it in its own time, hence the wait until it has at least as many
    // lines as were sent.
    QStringList received() const {
        const auto lines = [&] {
            return QString::fromLatin1(readFileBytes(game.filePath(QStringLiteral("simserver-input.log"))))
                .split(u'\n', Qt::SkipEmptyParts);
        };
        (void)waitUntil([&] { return lines().size() >= recorder->lines().size(); }, 2000ms);
        return lines();
    }
    QStringList auditLines() {
        std::lock_guard lock(auditMutex);
        return audit;
    }

    // The order of the fields matters: the folder comes first and is removed last, after the run
    // and its history are gone, and the clock outlives the server that uses it.
    QTemporaryDir game;
    bool ready = false;
    VirtualClock clock;
    ServerRun::Config config;
    std::unique_ptr<ServerRun> server;
    std::shared_ptr<CommandRecorder> recorder;
    int answers = 0;
    QList<PlayerEvent> seen;
    std::mutex auditMutex;
    QStringList audit;
};

} // namespace

// Each test makes its own ChatRun, and with it its own folder, process and history, so the tests
// do not affect each other.
class TestChatRun : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The filter warns a player twice in private and kicks at the third strike, through the
    // kick's own check of the slot; a name that matches is kicked as it joins. Everything it
    // does is in the console and the audit, and the chat is in the history.
    void filterWarnsThenKicksOnTheSimulatedServer() {
        ChatRun run;
        QVERIFY(run.ready);
        run.config.settings.chatFilterEnabled = true;
        run.config.settings.chatFilterWords = QStringLiteral("noob*\nbad phrase");
        run.config.settings.chatFilterStrikes = QStringLiteral("3");
        // The quotes are there to be removed: the tells below must arrive with a single pair
        // around the whole text.
        run.config.settings.chatFilterWarning = QStringLiteral("Language, \"please\"!");
        // The line gives the slot: Bad Mouth is 0, Polite 1 and NoobMaster 2. A name with a blank
        // stands in quotes.
        QVERIFY(writeFileBytes(run.game.filePath(QStringLiteral("simserver-players.txt")),
                               "\"Bad Mouth\" 5 40 192.0.2.20:12203\n"
                               "Polite 3 50 [2001:db8::7]:12203\n"
                               "NoobMaster 0 60 198.51.100.9:12203\n"));
        // The number in front is the slot that speaks, and "raw" prints a line as it stands. Bad
        // Mouth gets strikes for "you noob", the phrase and "noob again", which makes three and a
        // kick. Polite gets one for "noobs". The raw line claims Polite's slot from another
        // address and must cost no strike. NoobMaster is kicked for the name alone.
        QVERIFY(writeFileBytes(run.game.filePath(QStringLiteral("simserver-chat.txt")),
                               "0 is preparing for deployment\n"
                               "1 has entered the battle\n"
                               "1 says @all: hello '); DROP TABLE chat; --\n"
                               "0 says @all: you noob\n"
                               "1 says @team: noobs? no, friends\n"
                               "0 says @team: such a BAD   phrase\n"
                               "raw {#1 | 203.0.113.66:1} Polite says @all: noob noob noob\n"
                               "0 says @#1: noob again\n"
                               "2 is preparing for deployment\n"));
        QVERIFY(run.start());
        run.advance(40s);

        const QStringList received = run.received();
        const QStringList tells = received.filter(QStringLiteral("tell "));
        // The third strike brings no further tell, as the kick takes its place.
        QCOMPARE(tells, (QStringList{"tell 0 \"Language, please!\"", "tell 1 \"Language, please!\"",
                                     "tell 0 \"Language, please!\""}));
        // OpenMoHAA takes the kick's reason itself.
        QVERIFY(received.contains(QStringLiteral("clientkick 0 \"language\"")));
        QVERIFY(received.contains(QStringLiteral("say \"---- The admin is kicking Bad Mouth: language\"")));
        QVERIFY(received.contains(QStringLiteral("clientkick 2 \"language\"")));
        // The same tell went to slot 0 twice, so the last one is looked up; the kick has to come
        // after it.
        QVERIFY(received.indexOf(QStringLiteral("clientkick 0 \"language\"")) >
                received.lastIndexOf(tells.last()));

        const QString console = run.server->console().snapshot();
        QVERIFY(console.contains(
            QStringLiteral("The word filter warns Bad Mouth (slot 0, 192.0.2.20): strike 2 of 3 "
                           "in this map, \"such a BAD   phrase\".")));
        // The third strike was a private message to slot 1, so those count like public chat.
        QVERIFY(console.contains(
            QStringLiteral("The word filter kicks Bad Mouth (slot 0, 192.0.2.20) for language: "
                           "strike 3 of 3 in this map, \"noob again\".")));
        QVERIFY(console.contains(QStringLiteral(
            "The word filter kicks NoobMaster (slot 2, 198.51.100.9) for language: the name.")));
        // Three warnings and two kicks, with one line for each.
        QCOMPARE(run.auditLines().size(), 5);

        // The forged line of slot 1 from another address is console only.
        int chats = 0;
        for (const PlayerEvent& event : run.seen)
            chats += event.isChat() ? 1 : 0;
        QCOMPARE(chats, 5);

        // The history is opened after the run's end, when no more lines are being added to it.
        run.server->requestStop();
        QVERIFY(run.runToEnd());
        HistoryStore store(run.historyPath());
        QVERIFY(store.open().isEmpty());
        QCOMPARE(store.searchChat(QString()).size(), 5);
        // Looked up without the brackets and the port of the players file. The newest line comes
        // first, so last() is the greeting.
        const QList<ChatRow> polite = store.chatOf(QStringLiteral("Polite"), QStringLiteral("2001:db8::7"));
        QCOMPARE(polite.size(), 2);
        QCOMPARE(polite.last().text, QStringLiteral("hello '); DROP TABLE chat; --"));
        QCOMPARE(polite.first().channel, QStringLiteral("team"));
        // Unlike the filter, the history search takes blanks literally: one blank does not find
        // the three that were typed.
        QCOMPARE(store.searchChat(QStringLiteral("bad phrase")).size(), 0);
        QCOMPARE(store.searchChat(QStringLiteral("BAD   phrase")).size(), 1);
        const QList<AuditEntry> warnings = store.searchAudit(QStringLiteral("filter warn"));
        QCOMPARE(warnings.size(), 3);
        // The audit also lists the newest first, so last() is the first warning given and, below,
        // first() is the later kick.
        QCOMPARE(warnings.last().target, QStringLiteral("Bad Mouth 192.0.2.20"));
        QCOMPARE(warnings.last().reason, QStringLiteral("language"));
        const QList<AuditEntry> kicks = store.searchAudit(QStringLiteral("filter kick"));
        QCOMPARE(kicks.size(), 2);
        QCOMPARE(kicks.first().target, QStringLiteral("NoobMaster 198.51.100.9"));
        QCOMPARE(kicks.first().reason, QStringLiteral("language"));
    }

    // The Spearhead server prints no connections: a name with one of the words is kicked at the
    // first poll that shows it, once.
    void filterKicksANameTheFirstPollShows() {
        ChatRun run(ServerEngine::Spearhead);
        QVERIFY(run.ready);
        run.config.settings.chatFilterEnabled = true;
        run.config.settings.chatFilterWords = QStringLiteral("noob*");
        QVERIFY(writeFileBytes(run.game.filePath(QStringLiteral("simserver-players.txt")),
                               "NoobMaster 0 60 198.51.100.9:12203\nPolite 3 50 192.0.2.7:12203\n"));
        QVERIFY(run.start());
        // The server stays up for 70 virtual seconds, and in all that time the name may lead to
        // one kick.
        run.advance(70s);
        const QStringList received = run.received();
        // Without the reason, which the OpenMoHAA run puts after the slot. Here the players learn
        // it from the say line.
        QCOMPARE(received.filter(QStringLiteral("clientkick")), QStringList{"clientkick 0"});
        QVERIFY(received.contains(QStringLiteral("say \"---- The admin is kicking NoobMaster: language\"")));
        QCOMPARE(
            run.auditLines(),
            QStringList{"The word filter kicks NoobMaster (slot 0, 198.51.100.9) for language: the name."});
    }
};

// The signals and the server's output arrive through the event loop that waitUntil() drives, which
// needs the core application made here.
QTEST_GUILESS_MAIN(TestChatRun)
#include "test_chat_run.moc"
