#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CommandRecorder.h"
#include "TestFiles.h"
#include "TestHttpServer.h"
#include "VirtualClock.h"
#include "admin/ConsoleCommands.h"
#include "server/ConsoleBuffer.h"
#include "server/OutputReader.h"
#include "server/ProcessList.h"
#include "server/ServerRun.h"
#include "server/ServerScript.h"
#include "server/SharedBanList.h"
#include "server/StopEscalation.h"
#include "settings/ServerSettings.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;

void writeText(const QString& path, const QByteArray& content) {
    QVERIFY(writeFileBytes(path, content));
}

// A virtual time as a stamp shows it: every digit of a quarter second, no exponent.
QString stamp(double seconds) {
    return QString::number(seconds, 'g', 12);
}

// Processes events until done() holds or the real-time limit has passed.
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

// Settings with everything the loop may do on its own switched off, for a test to switch on what
// it looks at.
ServerSettings quietSettings() {
    ServerSettings settings;
    settings.enableServMess = false;
    settings.servMessTime = QStringLiteral("4");
    settings.servMessWait = QStringLiteral("8");
    settings.servMessText.clear();
    settings.leadMessEnabled = false;
    settings.enableAutoKick = false;
    settings.showInMRVServerList = false;
    settings.isOnlineServer = false;
    return settings;
}

const QStringList defaultArguments{QStringLiteral("+exec mrvsrv.cfg"), QStringLiteral("+set net_port 12203")};
const QString website = QStringLiteral("www.example.org");

const QByteArray statusHeading = "num score ping name";

// The shared bans of a database, as a test hands them to a run: entries added now and then, each
// announced at once to whoever asked to be told.
class AnnouncedBans final : public SharedBanList {
public:
    QList<BanEntry> sharedEntries() const override {
        std::lock_guard lock(mutex);
        return entries;
    }
    void banned(const BanEntry&, const QString&) override {}
    void unbanned(const QString&) override {}
    bool takeChanged() override { return changed.exchange(false); }
    void whenChanged(std::function<void()> told) override {
        std::lock_guard lock(mutex);
        this->told = std::move(told);
    }
    void add(const BanEntry& entry) {
        std::lock_guard lock(mutex);
        entries.append(entry);
        changed = true;
        if (told)
            told();
    }
    void clear() {
        std::lock_guard lock(mutex);
        entries.clear();
        changed = true;
        if (told)
            told();
    }
    bool listened() const {
        std::lock_guard lock(mutex);
        return bool(told);
    }

private:
    mutable std::mutex mutex;
    QList<BanEntry> entries;
    std::atomic<bool> changed{false};
    std::function<void()> told;
};

// Every signal of a run, in the order emitted, with the virtual time it came at. Most come from
// the run's own threads, so the log takes them there, at once, under a lock of its own.
class SignalLog {
public:
    SignalLog(ServerRun& run, const VirtualClock& clock) : clock(clock) {
        QObject::connect(&run, &ServerRun::childStarted, [this](bool running, const QString& error) {
            add(QStringLiteral("childStarted %1 %2").arg(running).arg(error).trimmed());
        });
        QObject::connect(&run, &ServerRun::serverRunning, [this] { add(QStringLiteral("serverRunning")); });
        QObject::connect(&run, &ServerRun::pollState, [this](StatusParseResult::ServerState state) {
            add(state == StatusParseResult::ServerState::Running ? QStringLiteral("pollState running")
                                                                 : QStringLiteral("pollState not running"));
        });
        QObject::connect(&run, &ServerRun::pollFailed,
                         [this](const QString& text) { add(QStringLiteral("pollFailed ") + text); });
        QObject::connect(&run, &ServerRun::playersChanged, [this](const ServerRun::Players& players) {
            add(QStringLiteral("playersChanged %1, %2").arg(players.map, players.countText));
        });
        QObject::connect(&run, &ServerRun::playersMarked, [this](const QList<PlayerRecord>& records) {
            QStringList names;
            for (const PlayerRecord& record : records)
                names << record.name.trimmed();
            add(QStringLiteral("playersMarked ") + names.join(u','));
        });
        QObject::connect(&run, &ServerRun::messageShown,
                         [this](const QString& text) { add(QStringLiteral("messageShown ") + text); });
        QObject::connect(&run, &ServerRun::actionStarted, [this](const StatusText& status) {
            add(QStringLiteral("actionStarted ") + status.text.trimmed());
        });
        QObject::connect(&run, &ServerRun::actionFinished, [this] { add(QStringLiteral("actionFinished")); });
        QObject::connect(&run, &ServerRun::banListUpdated,
                         [this](const QString& bans) { add(QStringLiteral("banListUpdated ") + bans); });
        QObject::connect(&run, &ServerRun::serverIdChanged,
                         [this](const QString& id) { add(QStringLiteral("serverIdChanged ") + id); });
        QObject::connect(&run, &ServerRun::supervisionEnding,
                         [this] { add(QStringLiteral("supervisionEnding")); });
        QObject::connect(&run, &ServerRun::serverNotRunning,
                         [this] { add(QStringLiteral("serverNotRunning")); });
        QObject::connect(&run, &ServerRun::ended, [this](ServerRun::End reason) {
            add(QStringLiteral("ended ") +
                QString::fromLatin1(QMetaEnum::fromType<ServerRun::End>().key(int(reason))));
        });
    }

    QStringList entries() const {
        std::lock_guard lock(mutex);
        return texts;
    }
    // Entries as "text@seconds", the time counted from origin.
    QStringList stampedFrom(double origin) const {
        std::lock_guard lock(mutex);
        QStringList stamped;
        for (qsizetype i = 0; i < texts.size(); ++i)
            stamped << texts.at(i) + u'@' + stamp(times.at(i) - origin);
        return stamped;
    }
    // The entries that begin with prefix, without it.
    QStringList named(const QString& prefix) const {
        QStringList found;
        for (const QString& text : entries())
            if (text.startsWith(prefix))
                found << text.mid(prefix.size()).trimmed();
        return found;
    }
    int count(const QString& prefix) const {
        int found = 0;
        for (const QString& text : entries())
            found += text.startsWith(prefix) ? 1 : 0;
        return found;
    }

private:
    void add(const QString& text) {
        std::lock_guard lock(mutex);
        texts << text;
        times << clock.secondsSinceOrigin();
    }

    const VirtualClock& clock;
    mutable std::mutex mutex;
    QStringList texts;
    QList<double> times;
};

// One line as the run sent it, with the virtual time it went out at.
struct SentLine {
    QString line;
    double at = 0;
};

// One run against the simulated server in a temporary game folder, on a virtual clock. The test
// fills in the configuration and the game folder, then calls start().
struct Run {
    Run() {
        ready = game.isValid() && installSimulatedServer(game.path());
        config.gameFolder = game.path();
        config.executable = game.filePath(QStringLiteral("mohaas_server"));
        config.arguments = defaultArguments;
        config.settings = quietSettings();
        config.websiteAddress = website;
        // The restart after a crash has its own tests; here a crash ends the run.
        config.restartCrashedServer = false;
        // The schedule's tests count from the start; the poll when the engine is up has its own.
        config.pollWhenEngineUp = false;
    }
    ~Run() {
        if (!server)
            return;
        if (frozen)
            thaw();
        if (!server->hasEnded()) {
            // The run must not outlive the test; one that does not end in time must not keep its
            // threads asleep on the clock.
            server->requestStop();
            if (!runToEnd())
                clock.release();
        }
    }

    bool start() {
        server = std::make_unique<ServerRun>(config, clock);
        recorder = CommandRecorder::attachTo(server->commandChannel());
        log = std::make_unique<SignalLog>(*server, clock);
        ended = std::make_unique<QSignalSpy>(server.get(), &ServerRun::ended);
        QObject::connect(server.get(), &ServerRun::outputReceived, [this](const QByteArray& chunk) {
            // A status answer is one write of the server, so it arrives in one chunk.
            answers += int(chunk.count(statusHeading)) + int(chunk.count("Server is not running."));
        });
        return server->start().isEmpty();
    }

    // Between two steps of the clock: note the lines sent since the last step (a sender sleeps
    // on the clock right after its line, so time has not moved since), then let the server's
    // answer to every "status" so far into the console, as a real server's would be there a
    // quarter of a second later.
    void pump() {
        QCoreApplication::processEvents();
        const QList<QByteArray> lines = recorder->lines();
        for (qsizetype i = sent.size(); i < lines.size(); ++i) {
            sent.append({QString::fromLatin1(lines.at(i)), clock.secondsSinceOrigin()});
            statusSent += lines.at(i) == "status" ? 1 : 0;
        }
        if (!frozen)
            (void)waitUntil([this] { return answers >= statusSent || !server->isRunning(); }, 2000ms);
    }
    void advance(Clock::Duration duration) {
        clock.advanceBy(duration, [this] { pump(); });
    }
    // Also gives the child real time, for a child that ends by itself after a real-time delay.
    bool runToEnd(Clock::Duration limit = 1h) {
        return clock.advanceUntil([this] { return server->hasEnded(); }, limit,
                                  [this] {
                                      pump();
                                      std::this_thread::sleep_for(1ms);
                                  });
    }

    // The lines sent from the given index on, as "line@seconds" counted from origin; only those
    // that begin with prefix.
    QStringList sentFrom(qsizetype index, double origin = 0, const QString& prefix = {}) const {
        QStringList stamped;
        for (qsizetype i = index; i < sent.size(); ++i)
            if (sent.at(i).line.startsWith(prefix))
                stamped << sent.at(i).line + u'@' + stamp(sent.at(i).at - origin);
        return stamped;
    }
    QStringList sentLines() const {
        QStringList lines;
        for (const SentLine& line : sent)
            lines << line.line;
        return lines;
    }
    // The simulated server's log of the lines it received, once it has read every line sent.
    QStringList receivedLines() const {
        const QString path = game.filePath(QStringLiteral("simserver-input.log"));
        const auto lines = [&] {
            return QString::fromLatin1(readFileBytes(path)).split(u'\n', Qt::SkipEmptyParts);
        };
        (void)waitUntil([&] { return lines().size() >= recorder->lines().size(); }, 2000ms);
        return lines();
    }
    QByteArray file(const char* name) const {
        return readFileBytes(game.filePath(QString::fromLatin1(name)));
    }

    // Stops the server process where it is, so it neither reads its input nor answers.
    void freeze() {
        frozen = true;
        QCOMPARE(::kill(server->pid(), SIGSTOP), 0);
    }
    void thaw() {
        frozen = false;
        QCOMPARE(::kill(server->pid(), SIGCONT), 0);
    }

    PlayerRecord player(const char* name) const {
        for (const PlayerRecord& record : server->players())
            if (record.name.trimmed() == QLatin1String(name))
                return record;
        return {};
    }

    ServerRun::End endReason() const { return ended->value(0).value(0).value<ServerRun::End>(); }

    QTemporaryDir game;
    bool ready = false;
    VirtualClock clock;
    ServerRun::Config config;
    std::unique_ptr<SignalLog> log;
    std::unique_ptr<QSignalSpy> ended;
    std::unique_ptr<ServerRun> server;
    // Every line the run hands to its command channel.
    std::shared_ptr<CommandRecorder> recorder;
    QList<SentLine> sent;
    int statusSent = 0;
    int answers = 0;
    bool frozen = false;
};

QByteArray signOnReply() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
           "1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist "
           "version=\"1.0\">\n<dict><key>success</key>"
           "<string>yes</string><key>id</key><string>42</string></dict>\n</plist>\n";
}

int requestsOf(const TestHttpServer& list, const char* mode) {
    int found = 0;
    for (const QByteArray& target : list.requestTargets())
        found += target.contains(QByteArray("mode=") + mode) ? 1 : 0;
    return found;
}

const QString advertisement =
    QStringLiteral("*** this server is run by MORV for Linux! (www.example.org) ***");

} // namespace

class TestServerRun : public QObject {
    Q_OBJECT

    std::unique_ptr<TestHttpServer> serverList;

private Q_SLOTS:
    void initTestCase() { TestHttpServer::keepRequestsLocal(); }
    void init() {
        serverList = std::make_unique<TestHttpServer>();
        TestHttpServer::Reply reply;
        reply.body = signOnReply();
        serverList->setStandingReply(reply);
        qputenv("MORVANE_SERVER_LIST_URL", serverList->baseUrl());
    }
    void cleanup() { serverList.reset(); }

    // ---- where the poll reads its answer

    // Each step: "data:" a chunk of output, "append:" a line of the program's, "replace:" a new
    // whole text. The mark is taken after the initial text.
    void consoleTextSinceMark_data() {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("since");
        QTest::newRow("the answer after the mark") << "old answer\n"
                                                   << QStringList{"data:new answer\n"} << "new answer\n";
        QTest::newRow("nothing yet") << "old answer\n" << QStringList{} << "";
        QTest::newRow("the program's own lines count")
            << "old" << QStringList{"append:closing\n", "data:x"} << "closing\nx";
        QTest::newRow("cleared past the limit")
            << QString(ConsoleBuffer::limit + 1, u'o') << QStringList{"data:answer"} << "answer";
        QTest::newRow("cleared after some new output")
            << QString(ConsoleBuffer::limit - 100, u'o')
            << QStringList{QStringLiteral("data:") + QString(500, u'n'), "data:answer"} << "answer";
        QTest::newRow("replaced in between")
            << "old answer\n"
            << QStringList{"replace:banner\n", "data:answer"} << "banner\nanswer";
    }
    void consoleTextSinceMark() {
        QFETCH(QString, initial);
        QFETCH(QStringList, steps);
        QFETCH(QString, since);
        ConsoleBuffer console;
        console.replace(initial);
        const quint64 position = console.mark();
        qsizetype added = 0;
        for (const QString& step : steps) {
            const qsizetype colon = step.indexOf(u':');
            const QString kind = step.left(colon);
            const QString text = step.mid(colon + 1);
            if (kind == QLatin1String("data"))
                console.gotData(text.toLatin1());
            else if (kind == QLatin1String("append"))
                console.append(text);
            else
                console.replace(text);
            added += text.size();
        }
        QCOMPARE(console.textSince(position), since);
        // Positions count the whole output, whatever was cleared or replaced.
        QCOMPARE(console.mark(), position + quint64(added));
    }

    // ---- the run, start to end

    void realRun_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("offline") << defaultArguments;
        QTest::newRow("online") << QStringList{"+exec mrvsrv.cfg", "+set net_port 12204", "+set dedicated 2"};
    }
    void realRun() {
        QFETCH(QStringList, arguments);
        Run run;
        QVERIFY(run.ready);
        run.config.arguments = arguments;
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "ignore-quit 2\n");
        QVERIFY(ServerScript::write(run.game.path(), ServerEngine::Spearhead, ServerSettings(), 4,
                                    QStringLiteral("obj/obj_team2")));
        QVERIFY(run.start());
        run.advance(32s);
        QVERIFY(run.server->isRunning());
        QCOMPARE(run.statusSent, 1);
        QCOMPARE(run.log->named("playersChanged "), QStringList{"obj/obj_team2, 3 player(s) and 1 bot(s)"});
        QCOMPARE(run.log->named("pollState "), QStringList{"running"});
        QCOMPARE(run.server->players().size(), 4);
        QVERIFY(run.server->console().snapshot().contains(QStringLiteral("map: obj/obj_team2\n")));

        run.server->requestStop();
        QVERIFY(run.server->stopRequested());
        QVERIFY(run.runToEnd());
        QVERIFY(!run.server->isRunning());
        QCOMPARE(run.ended->size(), 1);
        QCOMPARE(run.endReason(), ServerRun::End::Stopped);

        QCOMPARE(QString::fromLocal8Bit(run.file("simserver-args.txt")), arguments.join(u'\n') + u'\n');
        QCOMPARE(QString::fromLocal8Bit(run.file("simserver-cwd.txt")).trimmed(),
                 QFileInfo(run.game.path()).canonicalFilePath());
        QCOMPARE(run.file("simserver-script.txt"),
                 ServerScript::bytes(ServerEngine::Spearhead, ServerSettings(), 4, "obj/obj_team2"));
        QVERIFY(!QFile::exists(ServerScript::path(run.game.path())));
        // The announcement, then two ignored quits and the one that ends it: "quit" on every tick.
        const QByteArray input = run.file("simserver-input.log");
        QVERIFY2(
            input.startsWith("status\nsay \"---- The admin is quitting the server...\"\nquit\nquit\nquit\n"),
            input.constData());
        const QStringList emitted = run.log->entries();
        QCOMPARE(emitted.mid(0, 3), (QStringList{"childStarted 1", "serverRunning",
                                                 "messageShown [Waiting to send first message.]"}));
        QCOMPARE(emitted.mid(emitted.size() - 3),
                 (QStringList{"supervisionEnding", "serverNotRunning", "ended Stopped"}));
        QVERIFY(run.server->console().snapshot().endsWith(ServerRun::closingLine()));
    }

    void childEndsByItself_data() {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("crash") << QByteArray("crash-after 0.2\n") << QStringList{"ServerEnded"};
        // Gone before or right after the loop first looks at it.
        QTest::newRow("exit at once")
            << QByteArray("exit-at-once\n") << QStringList{"ServerEnded", "CouldNotStart"};
    }
    void childEndsByItself() {
        QFETCH(QByteArray, mode);
        QFETCH(QStringList, reasons);
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), mode);
        QVERIFY(run.start());
        QVERIFY(run.runToEnd());
        // Never asked to quit (a poll may have come first on a slow machine).
        QVERIFY(!run.sentLines().contains(QStringLiteral("quit")));
        QVERIFY(!run.server->stopRequested());
        const QStringList emitted = run.log->entries();
        QCOMPARE(emitted.mid(emitted.size() - 3, 2), (QStringList{"supervisionEnding", "serverNotRunning"}));
        QCOMPARE(run.ended->size(), 1);
        const QString reason =
            QString::fromLatin1(QMetaEnum::fromType<ServerRun::End>().key(int(run.endReason())));
        QVERIFY2(reasons.contains(reason), qPrintable(reason));
        QCOMPARE(emitted.last(), QStringLiteral("ended ") + reason);
    }

    void unstartableChildHasNoTick() {
        Run run;
        QVERIFY(run.ready);
        QVERIFY(QFile::remove(run.config.executable));
        run.config.settings.showInMRVServerList = run.config.settings.isOnlineServer = true;
        QVERIFY(ServerScript::write(run.game.path(), ServerEngine::Spearhead, run.config.settings, 4,
                                    QStringLiteral("obj/obj_team2")));
        QVERIFY(run.start());
        const QString script = ServerScript::path(run.game.path());
        std::atomic<int> scriptAtIdle{-1};
        std::atomic<int> scriptAtNotRunning{-1};
        QObject::connect(run.server.get(), &ServerRun::supervisionEnding,
                         [&] { scriptAtIdle = QFile::exists(script); });
        QObject::connect(run.server.get(), &ServerRun::serverNotRunning,
                         [&] { scriptAtNotRunning = QFile::exists(script); });
        QVERIFY(run.runToEnd());
        // The sign-on of the launch, the closing line, one second, the idle state, the script
        // deleted, the sign-off, "not running", one second, the end.
        QCOMPARE(run.log->stampedFrom(0),
                 (QStringList{
                     "serverIdChanged 42@0",
                     QStringLiteral("childStarted 0 %1@0").arg(QString::fromLocal8Bit(std::strerror(ENOENT))),
                     "supervisionEnding@1", "serverNotRunning@1", "ended CouldNotStart@2"}));
        QCOMPARE(scriptAtIdle.load(), 1);
        QCOMPARE(scriptAtNotRunning.load(), 0);
        QCOMPARE(requestsOf(*serverList, "signon"), 1);
        QCOMPARE(requestsOf(*serverList, "signoff"), 1);
        QVERIFY(run.sentLines().isEmpty());
        QVERIFY(run.server->console().snapshot().endsWith(
            ServerRun::closingLine() +
            QStringLiteral("\nConnecting to the main MRV server... successful!\n\n")));
    }

    // ---- the timed messages

    void timedMessages_data() {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("advertise");
        QTest::newRow("every minute 0: at once, empty pieces cost a tick")
            << true << "0"
            << "2"
            << "A\n\nB\n"
            << 13 << QStringList{"say \"A\"@1",    "say \"B\"@3.25", "say \"" + advertisement + "\"@5.5",
                                 "say \"A\"@7.75", "say \"B\"@10",   "say \"" + advertisement + "\"@12.25"}
            << QStringList{"A", "B", "A", "B"} << true;
        // Without the advertisement a cycle is the administrator's lines alone.
        QTest::newRow("no advertisement")
            << true << "0"
            << "2"
            << "A\n\nB\n"
            << 13
            << QStringList{"say \"A\"@1", "say \"B\"@3.25", "say \"A\"@6.5", "say \"B\"@8.75", "say \"A\"@12"}
            << QStringList{"A", "B", "A", "B", "A"} << false;
        // The "status" of every poll (31, 62.25, 93.5, ...) holds the ticks after it back by its
        // quarter of a second; the deadlines stand.
        QTest::newRow("every 4 minutes")
            << true << "4"
            << "8"
            << "Hello\n"
            << 500
            << QStringList{"say \"Hello\"@240.75", "say \"" + advertisement + "\"@250.25",
                           "say \"Hello\"@497.25"}
            << QStringList{"Hello", "Hello"} << true;
        QTest::newRow("a line like the advertisement is not shown")
            << true << "0"
            << "1" << advertisement + "\n"
            << 4 << QStringList{"say \"" + advertisement + "\"@1", "say \"" + advertisement + "\"@3.25"}
            << QStringList{} << true;
        QTest::newRow("off") << false << "0"
                             << "1"
                             << "A\n"
                             << 300 << QStringList{} << QStringList{} << true;
    }
    void timedMessages() {
        QFETCH(bool, enabled);
        QFETCH(QString, time);
        QFETCH(QString, wait);
        QFETCH(QString, text);
        QFETCH(int, seconds);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, shown);
        QFETCH(bool, advertise);
        Run run;
        QVERIFY(run.ready);
        run.config.advertise = advertise;
        run.config.settings.enableServMess = enabled;
        run.config.settings.servMessTime = time;
        run.config.settings.servMessWait = wait;
        run.config.settings.servMessText = text;
        QVERIFY(run.start());
        run.advance(std::chrono::seconds(seconds));
        QCOMPARE(run.sentFrom(0, 0, QStringLiteral("say ")), sent);
        QCOMPARE(run.log->named("messageShown "), QStringList{ServerRun::waitingText()} + shown);
    }

    // ---- the poll and the server-list renewal

    void pollAndRenewal_data() {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("signOns");
        // The launch's sign-on, then one every eight hours.
        QTest::newRow("both on, eight hours") << true << true << 28800 << 1;
        QTest::newRow("both on, past eight hours") << true << true << 28801 << 2;
        QTest::newRow("not listed") << false << true << 28801 << 0;
        QTest::newRow("offline") << true << false << 28801 << 0;
    }
    void pollAndRenewal() {
        QFETCH(bool, listed);
        QFETCH(bool, online);
        QFETCH(int, seconds);
        QFETCH(int, signOns);
        Run run;
        QVERIFY(run.ready);
        run.config.settings.showInMRVServerList = listed;
        run.config.settings.isOnlineServer = online;
        run.config.settings.leadMessEnabled = true;
        QVERIFY(run.start());
        run.advance(std::chrono::seconds(seconds));
        QVERIFY(run.server->isRunning());
        QCOMPARE(requestsOf(*serverList, "signon"), signOns);
        QCOMPARE(requestsOf(*serverList, "signoff"), 0);
        QCOMPARE(run.server->serverId(), signOns > 0 ? QStringLiteral("42") : QString());

        // Due strictly after 30 s, the next 30 s after the last poll's work: its "status" and the
        // two score announcements take three quarters of a second, so the first tick after that
        // deadline comes 31.75 s after the poll before.
        const QStringList polls = run.sentFrom(0, 0, QStringLiteral("status"));
        QVERIFY(polls.size() > 2);
        QCOMPARE(polls.mid(0, 3), (QStringList{"status@31", "status@62.75", "status@94.5"}));
        double previous = 31 - 31.75;
        for (const SentLine& sent : run.sent) {
            if (sent.line != QLatin1String("status"))
                continue;
            QCOMPARE(stamp(sent.at - previous), stamp(31.75));
            previous = sent.at;
        }
        QVERIFY(previous + 31.75 > seconds);
        QCOMPARE(run.log->count("playersChanged "), polls.size());
        // The lead messages of each poll come right after its "status".
        const QStringList lines = run.sentLines();
        QCOMPARE(lines.count(QStringLiteral("say \"---- %1 is in the lead with 20 kills!!\"").arg("Medic")),
                 polls.size());
        QCOMPARE(lines.count(QStringLiteral("say \"---- %1 is last with 5 kills...\"").arg("Bot_Alpha")),
                 polls.size());
        QCOMPARE(lines.size(), 3 * polls.size());
    }

    // Auto-kick and the score announcements act on the answer to the poll's own "status" only:
    // an older answer still in the console, or none at all, leaves them and the players alone.
    void pollActsOnItsOwnAnswerOnly() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-players.txt")),
                  "Cheater 5 40 192.0.2.66:12203\nMedic 20 95 198.51.100.7:1024\n");
        run.config.settings.enableAutoKick = true;
        run.config.settings.leadMessEnabled = true;
        run.config.bannedListString = QStringLiteral("192.0.2.66");
        QVERIFY(run.start());
        run.advance(2s);
        run.server->sendConsoleText(QStringLiteral("/status"));
        run.advance(1s);
        QVERIFY(run.server->console().snapshot().contains(QStringLiteral("192.0.2.66")));

        run.freeze();
        const qsizetype frozenFrom = run.sent.size();
        run.advance(38s);
        // The poll gave up four seconds after its "status" and took nothing else in.
        QCOMPARE(run.sentFrom(frozenFrom), QStringList{"status@31"});
        QCOMPARE(run.log->count("playersChanged "), 0);
        QCOMPARE(run.log->count("pollState "), 0);
        // The silent server's list is not shown as now: it is cleared, and the status says so.
        const QStringList failed = run.log->named("pollFailed ");
        QCOMPARE(failed.size(), 1);
        QVERIFY(QRegularExpression(QStringLiteral("^No answer from the server since \\d\\d:\\d\\d:\\d\\d$"))
                    .match(failed.first())
                    .hasMatch());
        QCOMPARE(run.log->count("actionStarted "), 1); // the console line's
        QVERIFY(run.server->players().isEmpty());

        run.thaw();
        const qsizetype thawedFrom = run.sent.size();
        run.advance(27s);
        // The next poll 30 s after the one that gave up, on the first tick after that.
        const QStringList lines = run.sentFrom(thawedFrom);
        // The kick checks the slot against an answer of its own right before "clientkick".
        QCOMPARE(lines.mid(0, 4),
                 (QStringList{"status@66.25", "status@66.5", "clientkick 0@66.75",
                              "say \"---- Cheater is AUTO-KICKED because 192.0.2.66 is a banned IP "
                              "address.\"@67"}));
        QCOMPARE(run.log->named("playersChanged "), QStringList{"obj/obj_team2, 2 player(s) and 0 bot(s)"});
        QCOMPARE(run.log->named("actionStarted ").last(), QStringLiteral("AUTOKICKED: Cheater"));
        QVERIFY(run.log->entries().contains(QStringLiteral("playersMarked Medic,--- AUTOKICKED!")));
        // The kicked row is no longer among the scores: Medic alone is not announced.
        QCOMPARE(lines.size(), 4);
    }

    // The poll recorder (the player history) gets each complete block on the run's thread, nothing
    // for a poll that gave up, and its console line reaches the console.
    void recorderGetsCompletePollsOnTheRunsThread() {
        struct Recorder : PollRecorder {
            QString recordPoll(const QList<PlayerRecord>& records) override {
                std::lock_guard lock(mutex);
                polls.append(records.size());
                threads.insert(std::this_thread::get_id());
                return polls.size() == 1 ? QStringLiteral("The history says hello.") : QString();
            }
            void runEnding() override {
                std::lock_guard lock(mutex);
                ++endings;
                threads.insert(std::this_thread::get_id());
            }
            std::mutex mutex;
            QList<qsizetype> polls;
            std::set<std::thread::id> threads;
            int endings = 0;
        };
        Run run;
        QVERIFY(run.ready);
        const auto recorder = std::make_shared<Recorder>();
        run.config.pollRecorder = recorder;
        QVERIFY(run.start());
        run.advance(32s);
        QCOMPARE(recorder->polls, QList<qsizetype>{4});
        QVERIFY(run.server->console().snapshot().contains(QStringLiteral("\nThe history says hello.\n")));
        run.freeze();
        run.advance(38s);
        QCOMPARE(recorder->polls.size(), 1);
        run.thaw();
        run.advance(40s);
        QCOMPARE(recorder->polls, (QList<qsizetype>{4, 4}));
        QCOMPARE(recorder->endings, 0);
        run.server->requestStop();
        QVERIFY(run.runToEnd());
        QCOMPARE(recorder->endings, 1);
        QCOMPARE(recorder->threads.size(), size_t(1));
        QVERIFY(!recorder->threads.contains(std::this_thread::get_id()));
    }

    // A stopped server reads nothing: the lines meant for it wait in the channel while the ticks,
    // the polls and their give-up go on; once it reads again they arrive whole and in order, and
    // a stop escalates to the signals while it is stopped.
    void stoppedServerHoldsNothingUp() {
        Run run;
        QVERIFY(run.ready);
        QVERIFY(run.start());
        run.advance(2s);
        run.freeze();
        QStringList said;
        for (int i = 0; i < 100; ++i) {
            said << QStringLiteral("say \"%1\"").arg(QString::number(i).rightJustified(240, u'w'));
            run.server->sendConsoleText(QString::number(i).rightJustified(240, u'w'));
        }
        run.advance(70s);
        // Each poll gave up four seconds after its "status"; the next came 30 seconds after that.
        QCOMPARE(run.sentFrom(0, 0, QStringLiteral("status")), (QStringList{"status@31", "status@66.25"}));
        QCOMPARE(run.log->count("actionFinished"), 100);
        QVERIFY(run.server->commandChannel().queuedLines() >= 100);

        run.thaw();
        run.advance(2s);
        QStringList received;
        for (const QString& line : run.receivedLines())
            if (line.contains(u'w'))
                received << line;
        QCOMPARE(received, said);

        run.freeze();
        run.server->requestStop();
        QVERIFY(run.runToEnd(30s));
        run.frozen = false;
        const QString console = run.server->console().snapshot();
        QVERIFY(console.contains(StopEscalation::lineFor(StopEscalation::Step::Terminate)));
        QVERIFY(console.contains(StopEscalation::lineFor(StopEscalation::Step::Kill)));
    }

    // ---- the poll's answer, whatever the output around it

    void pollWhenTheEngineIsUpAndAfterAMapChange_data() {
        QTest::addColumn<bool>("openMohaa");
        QTest::newRow("Spearhead server") << false;
        QTest::newRow("OpenMoHAA without a map") << true;
    }
    // The first poll comes on the first tick after the engine said it is up, not 30 s later; a map
    // loaded by a change is polled at once too; an engine without a map says so in the status.
    void pollWhenTheEngineIsUpAndAfterAMapChange() {
        QFETCH(bool, openMohaa);
        Run run;
        QVERIFY(run.ready);
        run.config.pollWhenEngineUp = true;
        if (openMohaa) {
            writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "openmohaa\n");
            run.config.arguments.clear(); // no "+exec": the engine comes up without a map
        }
        QVERIFY(run.start());
        QVERIFY(waitUntil(
            [&] {
                return run.server->console().snapshot().contains(QStringLiteral("Initialization Complete"));
            },
            5000ms));
        run.advance(2s);
        QCOMPARE(run.sentFrom(0), QStringList{"status@1"});
        if (openMohaa) {
            QCOMPARE(run.log->named("pollFailed "), QStringList{"Server is not running."});
            QCOMPARE(run.log->named("pollState "), QStringList{"not running"});
            QCOMPARE(run.log->count("playersChanged "), 0);
            return;
        }
        QCOMPARE(run.log->named("playersChanged "), QStringList{"obj/obj_team2, 3 player(s) and 1 bot(s)"});

        run.server->changeMap(QStringLiteral("dm/mohdm2"));
        run.advance(1s);
        QVERIFY(waitUntil(
            [&] {
                return run.server->console().snapshot().count(
                           QStringLiteral("Server Initialization Complete")) >= 2;
            },
            5000ms));
        run.advance(2s);
        QCOMPARE(run.log->named("playersChanged ").last(),
                 QStringLiteral("dm/mohdm2, 3 player(s) and 1 bot(s)"));
        QCOMPARE(run.sentFrom(0, 0, QStringLiteral("status")).size(), 2);

        // The engine drops its map: the list goes, the status gives the engine's words.
        run.server->sendConsoleText(QStringLiteral("/killserver"));
        run.advance(32s);
        QCOMPARE(run.log->named("pollFailed "), QStringList{"Server is not running."});
        QVERIFY(run.server->players().isEmpty());
    }

    // A server that prints 100 MB a second still has its answer read: the poll takes it from
    // the stream as it passes, not from the console's bounded text.
    void pollAnswersThroughAFlood() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "flood-rate 100\n");
        qint64 bytes = 0;
        QElapsedTimer timer;
        QVERIFY(run.start());
        timer.start();
        QObject::connect(run.server.get(), &ServerRun::outputReceived,
                         [&bytes](const QByteArray& chunk) { bytes += chunk.size(); });
        QVERIFY(run.clock.advanceUntil([&] { return run.log->count("playersChanged ") >= 3; }, 200s,
                                       [&] { run.pump(); }));
        const double seconds = double(timer.elapsed()) / 1000;
        qInfo("%.1f MB of output read in %.1f s (%.0f MB/s) with three polls answered", double(bytes) / 1e6,
              seconds, double(bytes) / 1e6 / seconds);
        QVERIFY(bytes > 10 * 1000 * 1000);
        QCOMPARE(run.log->named("playersChanged ").last(),
                 QStringLiteral("obj/obj_team2, 3 player(s) and 1 bot(s)"));
        QCOMPARE(run.log->count("pollFailed "), 0);
        // The console keeps its own bound.
        QVERIFY(run.server->console().length() < 4 * ConsoleBuffer::limit + OutputReader::chunkSize);
    }

    // An answer far larger than the console's bound: 5,000 players, client numbers of four digits.
    void fiveThousandPlayers() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "players 5000\n");
        QVERIFY(run.start());
        QVERIFY(run.clock.advanceUntil([&] { return run.log->count("playersChanged ") >= 1; }, 40s,
                                       [&] { run.pump(); }));
        QCOMPARE(run.log->named("playersChanged "),
                 QStringList{"obj/obj_team2, 5000 player(s) and 0 bot(s)"});
        const QList<PlayerRecord> players = run.server->players();
        QCOMPARE(players.size(), 5000);
        const auto last = std::find_if(players.cbegin(), players.cend(), [](const PlayerRecord& record) {
            return record.clientNumber() == 4999;
        });
        QVERIFY(last != players.cend());
        QCOMPARE(last->plainName(), QStringLiteral("Player4999"));
        QCOMPARE(last->address, QStringLiteral("10.0.19.135"));
        QCOMPARE(last->scoreValue(), 4999 % 97);
        QCOMPARE(last->ping.trimmed(), QString::number(20 + 4999 % 180));
    }

    // ---- a kick acts on the player of now

    void kickRace_data() {
        QTest::addColumn<QByteArray>("next");
        QTest::addColumn<QString>("said");
        const QByteArray before =
            "A 1 40 192.0.2.1:1\nB 1 40 192.0.2.2:1\nC 1 40 192.0.2.3:1\nD 1 40 192.0.2.4:1\n";
        QTest::newRow("still there") << before + "Victim3 9 40 192.0.2.30:12203\n" << QString();
        QTest::newRow("slot taken")
            << before + "Innocent2 2 40 198.51.100.2:12203\n"
            << "The kick of Victim3 (slot 4) was not sent: the slot now holds Innocent2 "
               "(198.51.100.2).";
        QTest::newRow("left") << before << "The kick of Victim3 (slot 4) was not sent: the player has left.";
    }
    // The slot changes hands between the poll and the kick: the kick's own "status" sees it, and
    // nothing is sent.
    void kickRace() {
        QFETCH(QByteArray, next);
        QFETCH(QString, said);
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-players.txt")),
                  "A 1 40 192.0.2.1:1\nB 1 40 192.0.2.2:1\nC 1 40 192.0.2.3:1\nD 1 40 192.0.2.4:1\n"
                  "Victim3 9 40 192.0.2.30:12203\n");
        QVERIFY(run.start());
        run.advance(32s);
        const PlayerRecord victim = run.player("Victim3");
        QCOMPARE(victim.clientNumber(), 4);
        writeText(run.game.filePath(QStringLiteral("simserver-players-next.txt")), next);
        const qsizetype from = run.sent.size();
        run.server->kickPlayer(victim);
        run.advance(3s);
        const bool kicked = said.isEmpty();
        const QStringList expected = kicked ? QStringList{"status@32", "clientkick 4@32.25",
                                                          "say \"---- The admin is kicking Victim3...\"@32.5"}
                                            : QStringList{"status@32"};
        QCOMPARE(run.sentFrom(from), expected);
        const QString console = run.server->console().snapshot();
        QCOMPARE(waitUntil([&] { return run.server->console().snapshot().contains("Victim3 was kicked"); },
                           kicked ? 2000ms : 100ms),
                 kicked);
        if (!kicked)
            QVERIFY(console.contains(u'\n' + said + u'\n'));
        QCOMPARE(run.log->count("playersMarked"), kicked ? 1 : 0);
        QCOMPARE(run.log->count("actionFinished"), 1);
    }

    // The auto-kick checks every kick of its sweep against an answer of its own: a banned
    // player's slot taken between the poll and the kick is left alone, the next banned one kicked.
    void autoKickChecksEachSlotAfresh() {
        Run run;
        QVERIFY(run.ready);
        writeText(
            run.game.filePath(QStringLiteral("simserver-players.txt")),
            "Cheater 5 40 192.0.2.66:12203\nCheater2 4 40 192.0.2.67:12203\nMedic 20 95 198.51.100.7:1024\n");
        run.config.settings.enableAutoKick = true;
        run.config.bannedListString = QStringLiteral("192.0.2.66 192.0.2.67");
        QVERIFY(run.start());
        bool replaced = false;
        // Once the poll's own answer is in, the next "status" (the first kick's) finds another
        // player in slot 0.
        QVERIFY(run.clock.advanceUntil(
            [&] { return run.log->count("actionFinished") >= 1; }, 40s,
            [&] {
                run.pump();
                if (!replaced && run.statusSent == 1 && run.answers >= 1) {
                    writeText(run.game.filePath(QStringLiteral("simserver-players-next.txt")),
                              "Innocent 0 40 198.51.100.9:12203\nCheater2 4 40 192.0.2.67:12203\n"
                              "Medic 20 95 198.51.100.7:1024\n");
                    replaced = true;
                }
            }));
        QVERIFY(replaced);
        QCOMPARE(run.sentFrom(0),
                 (QStringList{
                     "status@31", "status@31.25", "status@31.5", "clientkick 1@31.75",
                     "say \"---- Cheater2 is AUTO-KICKED because 192.0.2.67 is a banned IP address.\"@32"}));
        QVERIFY(run.server->console().snapshot().contains(
            QStringLiteral("\nThe kick of Cheater (slot 0) was not sent: the slot now holds Innocent "
                           "(198.51.100.9).\n")));
        QCOMPARE(run.log->named("actionStarted "),
                 (QStringList{"AUTOKICKED: Cheater", "AUTOKICKED: Cheater2"}));
        QVERIFY(run.log->entries().contains(QStringLiteral("playersMarked Medic,Cheater,--- AUTOKICKED!")));
    }

    // ---- a stop goes first

    // With 64 banned players the sweep would take a minute; a stop in its middle drops the rest
    // and the queued actions, and "quit" is the line right after the stop's announcement.
    void stopDuringASweepGoesFirst() {
        Run run;
        QVERIFY(run.ready);
        QByteArray players;
        QStringList banned;
        for (int i = 0; i < 64; ++i) {
            players +=
                "Banned" + QByteArray::number(i) + " 1 40 10.0.0." + QByteArray::number(i + 1) + ":12203\n";
            banned << QStringLiteral("10.0.0.%1").arg(i + 1);
        }
        writeText(run.game.filePath(QStringLiteral("simserver-players.txt")), players);
        // Timed messages every second besides, which must not slip in before "quit" either.
        run.config.settings.enableAutoKick = true;
        run.config.settings.enableServMess = true;
        run.config.settings.servMessTime = QStringLiteral("0");
        run.config.settings.servMessWait = QStringLiteral("1");
        run.config.settings.servMessText = QStringLiteral("Welcome");
        run.config.bannedListString = banned.join(u' ');
        QVERIFY(run.start());
        QVERIFY(run.clock.advanceUntil(
            [&] { return run.sentFrom(0, 0, QStringLiteral("clientkick ")).size() == 10; }, 60s,
            [&] { run.pump(); }));
        for (int i = 0; i < 5; ++i)
            run.server->sendConsoleText(QStringLiteral("queued %1").arg(i));
        // The first message is under way; four wait in the queue.
        QVERIFY(waitUntil([&] { return run.recorder->lines().contains("say \"queued 0\""); }, 2000ms));
        const double stopAt = run.clock.secondsSinceOrigin();
        const qsizetype from = run.recorder->lines().size();
        run.server->requestStop();
        QVERIFY(run.runToEnd(1min));
        const QStringList endings =
            run.log->stampedFrom(stopAt).filter(QRegularExpression(QStringLiteral("^ended ")));
        QCOMPARE(endings.size(), 1);
        QVERIFY2(endings.first().section(u'@', 1).toDouble() <= 20, qPrintable(endings.first()));
        QCOMPARE(run.endReason(), ServerRun::End::Stopped);
        QStringList after;
        for (const QByteArray& line : run.recorder->lines().mid(from))
            after << QString::fromLatin1(line);
        QCOMPARE(after.value(0), ConsoleCommands::quitAnnouncement());
        QCOMPARE(after.value(1), QStringLiteral("quit"));
        // Nothing else after it: "quit" again each second until the server has gone.
        QCOMPARE(after.mid(1).count(QStringLiteral("quit")), after.size() - 1);
        const int kicksBegun = run.log->count("actionStarted AUTOKICKED");
        const QString console = run.server->console().snapshot();
        QVERIFY(console.contains(u'\n' + ServerRun::droppedForStopLine(4) + u'\n'));
        QVERIFY(console.contains(u'\n' + ServerRun::droppedForStopLine(64 - kicksBegun) + u'\n'));
        QVERIFY(kicksBegun < 20);
    }

    // ---- the administrator's actions

    void actionsLeaveTheCallerAtOnceAndKeepTheirOrder() {
        Run run;
        QVERIFY(run.ready);
        QVERIFY(run.start());
        run.advance(32s);
        const PlayerRecord sniper = run.player("Sniper");
        const PlayerRecord rookie = run.player("Rookie");
        QCOMPARE(sniper.number.trimmed(), QStringLiteral("0"));
        QCOMPARE(rookie.address, QStringLiteral("203.0.113.99"));

        const qsizetype from = run.sent.size();
        const qsizetype logFrom = run.log->entries().size();
        const double asked = run.clock.secondsSinceOrigin();
        run.clock.clearOwnerSleeps();
        run.server->kickPlayer(sniper);
        run.server->sendConsoleText(QStringLiteral("hello all"));
        run.server->changeMap(QStringLiteral("dm/mohdm2"));
        run.server->changeBots(2);
        run.server->banPlayer(rookie);
        // Nothing waited here: each action's status text is out, its lines are still to come.
        QVERIFY(run.clock.ownerSleeps().empty());
        QCOMPARE(
            run.log->entries().mid(logFrom),
            (QStringList{"actionStarted Kicked: Sniper", "actionStarted A message was sent by the admin.",
                         "actionStarted Changing the current map...",
                         "actionStarted Changed the amount of bots...", "banListUpdated 203.0.113.99",
                         "actionStarted BANNED: Rookie"}));
        QCOMPARE(run.server->bannedListString(), QStringLiteral("203.0.113.99"));
        QVERIFY(run.server->banListChanged());

        QVERIFY(run.clock.advanceUntil([&] { return run.log->count("actionFinished") == 5; }, 10s,
                                       [&] { run.pump(); }));
        // In order, a quarter of a second apart; the kick asks for a fresh "status" first, and
        // marks the table half a second after its last line.
        const QStringList expected{
            "status",
            "clientkick 0",
            "say \"---- The admin is kicking Sniper...\"",
            "say \"hello all\"",
            "say \"---- The admin is changing the current map...\"",
            "map dm/mohdm2",
            "say \"---- The admin has changed the number of bots to 2...\"",
            "set bot_minplayers 2",
            QStringLiteral(
                "say \"---- %1 is BANNED from this server by the admin and will be kicked within 30 "
                "seconds.\"")
                .arg(rookie.plainName())};
        const QList<double> times{0, 0.25, 0.5, 1.25, 1.5, 1.75, 2, 2.25, 2.5};
        QStringList stamped;
        for (qsizetype i = 0; i < expected.size(); ++i)
            stamped << expected.at(i) + u'@' + stamp(times.at(i));
        QCOMPARE(run.sentFrom(from, asked), stamped);
        QStringList ends;
        for (const QString& entry : run.log->stampedFrom(asked).mid(logFrom))
            if (entry.startsWith(QStringLiteral("actionFinished")) ||
                entry.startsWith(QStringLiteral("playersMarked")))
                ends << entry;
        QCOMPARE(ends, (QStringList{"playersMarked Medic,Rookie,------- KICKED!,Bot_Alpha@1.25",
                                    "actionFinished@1.25", "actionFinished@1.5", "actionFinished@2",
                                    "actionFinished@2.5", "actionFinished@2.75"}));
        const QStringList received = run.receivedLines();
        QCOMPARE(received.mid(received.size() - expected.size()), expected);
    }

    // A ban another run of the database made reaches OpenMoHAA as "banaddr" at the next tick, once,
    // before the poll whose auto-kick drops the player; the run stops listening when it ends.
    void openMohaaGetsANewSharedBanAtOnce() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "openmohaa\n");
        writeText(run.game.filePath(QStringLiteral("main/mrvsrv.cfg")), "map \"obj/obj_team2\"\n");
        run.config.engine = ServerEngine::OpenMoHAA;
        run.config.arguments = {QStringLiteral("+exec"), QStringLiteral("mrvsrv.cfg")};
        run.config.pollWhenEngineUp = true;
        const auto shared = std::make_shared<AnnouncedBans>();
        run.config.sharedBans = shared;
        run.config.settings.enableAutoKick = true;
        QVERIFY(run.start());
        const auto console = [&] { return run.server->console().snapshot(); };
        QVERIFY(waitUntil([&] { return console().contains(QStringLiteral("Server spawned map")); }, 5000ms));
        run.advance(3s);
        QVERIFY(shared->listened());
        const qsizetype from = run.sent.size();
        shared->add({QStringLiteral("203.0.113.99"), QStringLiteral("wallhack"),
                     QDateTime::currentDateTimeUtc(), QStringLiteral("Admin@other"), std::nullopt});
        run.advance(1s);
        // At the tick's first line, the poll's "status", which runs beside it on the run's thread.
        const QString firstTime = run.sentFrom(from).value(0).section(u'@', 1);
        QCOMPARE(run.sentFrom(from, 0, QStringLiteral("banaddr")),
                 QStringList{QStringLiteral("banaddr 203.0.113.99 \"wallhack\"@") + firstTime});
        run.advance(5s);
        QCOMPARE(run.sentFrom(from, 0, QStringLiteral("banaddr")).size(), 1);
        // Lifted elsewhere, it is taken back from the engine too.
        QCOMPARE(run.sentFrom(from, 0, QStringLiteral("bandel")).size(), 0);
        shared->clear();
        run.advance(2s);
        QCOMPARE(run.sentFrom(from, 0, QStringLiteral("bandel")).size(), 1);
        QVERIFY(run.sentFrom(from, 0, QStringLiteral("bandel"))
                    .value(0)
                    .startsWith(QStringLiteral("bandel 203.0.113.99@")));
        run.server->requestStop();
        QVERIFY(run.runToEnd());
        QVERIFY(!shared->listened());
    }

    // OpenMoHAA keeps bans itself: once its map runs it gets every ban of the list with its
    // reason, a new ban goes to it at once (and it drops the player then), a ban that ends or is
    // lifted is deleted from its list, and its list is never flushed. What cannot be banned is
    // refused with its reason, and nothing is sent for it.
    void openMohaaKeepsTheBansItself() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "openmohaa\n");
        writeText(run.game.filePath(QStringLiteral("main/mrvsrv.cfg")), "map \"obj/obj_team2\"\n");
        run.config.engine = ServerEngine::OpenMoHAA;
        run.config.arguments = {QStringLiteral("+exec"), QStringLiteral("mrvsrv.cfg")};
        run.config.pollWhenEngineUp = true;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        BanEntries bans;
        QCOMPARE(bans.add(QStringLiteral("198.51.100.0/24"),
                          QStringLiteral("cheats; \"aimbot\" // again\nand again"), now,
                          QStringLiteral("Vellamy"))
                     .error,
                 QString());
        QCOMPARE(bans.add(QStringLiteral("2001:db8::/32"), QString(), now, QStringLiteral("auto"),
                          now.addSecs(120))
                     .error,
                 QString());
        run.config.banEntries = bans;
        QVERIFY(run.start());
        QSignalSpy banLists(run.server.get(), &ServerRun::banEntriesChanged);
        const auto console = [&] { return run.server->console().snapshot(); };
        QVERIFY(waitUntil([&] { return console().contains(QStringLiteral("Server spawned map")); }, 5000ms));
        run.advance(3s);
        QCOMPARE(run.sentFrom(0, 0, QStringLiteral("banaddr")),
                 (QStringList{"banaddr 198.51.100.0/24 \"cheats; aimbot // again and again\"@1.25",
                              "banaddr 2001:db8::/32@1.5"}));
        // The engine read the reason whole, ";" and "//" as text.
        QVERIFY(waitUntil(
            [&] {
                return console().contains(QStringLiteral("Medic was banned for cheats; aimbot "
                                                         "// again and again"));
            },
            5000ms));

        run.advance(30s);
        const PlayerRecord rookie = run.player("Rookie");
        const PlayerRecord sniper = run.player("Sniper");
        QCOMPARE(rookie.address, QStringLiteral("203.0.113.99"));
        const qsizetype from = run.sent.size();
        QCOMPARE(run.server->banPlayer(rookie, QStringLiteral("team \"killing\""), BanDuration::OneDay),
                 QString());
        // Refused, each with its reason, and nothing sent for them.
        QVERIFY(run.server->banAddress(QStringLiteral("1.2.3.4/33"), QString(), BanDuration::Permanent)
                    .contains(QStringLiteral("an IPv4 range has 8 to 32 bits")));
        QVERIFY(run.server->banAddress(QStringLiteral("::/0"), QString(), BanDuration::Permanent)
                    .contains(QStringLiteral("an IPv6 range has 32 to 128 bits")));
        QVERIFY(
            run.server->banAddress(QStringLiteral("192.0.2.99"), QString(128, u'x'), BanDuration::Permanent)
                .contains(QStringLiteral("at most 127")));
        // A single address within a range is a ban of its own, which outlasts the range.
        QCOMPARE(run.server->banAddress(QStringLiteral("198.51.100.9"), QString(), BanDuration::Permanent),
                 QString());
        run.server->kickPlayer(sniper, QStringLiteral("camping"));
        run.advance(3s);
        QCOMPARE(run.sentFrom(from, 0, QStringLiteral("say")).size(), 2);
        QStringList engineLines;
        for (const QString& line : run.sentFrom(from))
            if (!line.startsWith(QLatin1String("status")) && !line.startsWith(QLatin1String("say")))
                engineLines << line.section(u'@', 0, 0);
        QCOMPARE(engineLines, (QStringList{"banaddr 203.0.113.99 \"team killing\"", "banaddr 198.51.100.9",
                                           "clientkick 0 \"camping\""}));
        QVERIFY(waitUntil(
            [&] {
                return console().contains(QStringLiteral("Rookie was banned for team killing")) &&
                       console().contains(QStringLiteral("Sniper was kicked for camping"));
            },
            5000ms));
        QCOMPARE(banLists.count(), 2);
        QCOMPARE(run.server->banEntries().size(), 4);
        QCOMPARE(run.server->banEntries().find(QStringLiteral("203.0.113.99"))->until,
                 run.server->banEntries().find(QStringLiteral("203.0.113.99"))->created.addDays(1));

        // The temporary ban ends two minutes after it was made, on the run's clock.
        const qsizetype beforeEnd = run.sent.size();
        run.advance(120s);
        QCOMPARE(run.sentFrom(beforeEnd, 0, QStringLiteral("bandel")).size(), 1);
        QCOMPARE(run.sentFrom(beforeEnd, 0, QStringLiteral("bandel")).first().section(u'@', 0, 0),
                 QStringLiteral("bandel 2001:db8::/32"));
        QVERIFY(!run.server->banEntries().find(QStringLiteral("2001:db8::/32")));
        QCOMPARE(banLists.count(), 3);

        QCOMPARE(run.server->unbanAddress(QStringLiteral("198.51.100.0/24")), QString());
        QCOMPARE(run.server->unbanAddress(QStringLiteral("198.51.100.0/24")),
                 QStringLiteral("198.51.100.0/24 is not banned."));
        run.advance(2s);
        QCOMPARE(run.sentFrom(beforeEnd, 0, QStringLiteral("bandel")).last().section(u'@', 0, 0),
                 QStringLiteral("bandel 198.51.100.0/24"));
        // The engine's "bandel" also takes the bans within the range: the one kept goes back.
        QCOMPARE(run.sentFrom(beforeEnd, 0, QStringLiteral("banaddr")).last().section(u'@', 0, 0),
                 QStringLiteral("banaddr 198.51.100.9"));
        QVERIFY(run.receivedLines().contains(QStringLiteral("bandel 198.51.100.0/24")));
        QCOMPARE(QString::fromLatin1(run.file("simserver-bans.txt")),
                 QStringLiteral("203.0.113.99/32 team killing\n198.51.100.9/32\n"));
        QVERIFY(!run.sentLines().contains(QStringLiteral("flushbans")));
        QVERIFY(!QFileInfo::exists(run.game.filePath(QStringLiteral("simserver-flushbans.txt"))));
    }

    // A ban the program gave the engine in an earlier run and that has ended since is taken back
    // at the next start; the engine's own bans stay as they are.
    void openMohaaGetsBackWhatEndedBetweenRuns() {
        Run run;
        QVERIFY(run.ready);
        writeText(run.game.filePath(QStringLiteral("simserver-mode.txt")), "openmohaa\n");
        writeText(run.game.filePath(QStringLiteral("main/mrvsrv.cfg")), "map \"obj/obj_team2\"\n");
        writeText(run.game.filePath(QStringLiteral("simserver-bans.txt")),
                  "192.0.2.250/32 ended meanwhile\n203.0.113.0/24 the engine's own\n");
        writeText(run.game.filePath(QStringLiteral("main/morvane-engine-bans.txt")),
                  "192.0.2.250\n10.9.0.0/16\n192.0.2.1;quit\n" + QByteArray(300, '7') + "\n");
        run.config.engine = ServerEngine::OpenMoHAA;
        run.config.arguments = {QStringLiteral("+exec"), QStringLiteral("mrvsrv.cfg")};
        run.config.pollWhenEngineUp = true;
        run.config.banEntries.add(QStringLiteral("10.9.0.0/16"), QString(), QDateTime::currentDateTimeUtc(),
                                  {});
        QVERIFY(run.start());
        QVERIFY(waitUntil(
            [&] { return run.server->console().snapshot().contains(QStringLiteral("Server spawned map")); },
            5000ms));
        run.advance(3s);
        QStringList engineLines;
        for (const QString& line : run.sentFrom(0))
            if (!line.startsWith(QLatin1String("status")))
                engineLines << line.section(u'@', 0, 0);
        QCOMPARE(engineLines, (QStringList{"bandel 192.0.2.250", "banaddr 10.9.0.0/16"}));
        QVERIFY(run.receivedLines().contains(QStringLiteral("banaddr 10.9.0.0/16")));
        QCOMPARE(QString::fromLatin1(run.file("main/morvane-engine-bans.txt")),
                 QStringLiteral("10.9.0.0/16\n"));
        QCOMPARE(QString::fromLatin1(run.file("simserver-bans.txt")),
                 QStringLiteral("203.0.113.0/24 the engine's own\n10.9.0.0/16\n"));
    }

    void kickOfAPlayerWhoHasLeftSendsNothing() {
        Run run;
        QVERIFY(run.ready);
        QVERIFY(run.start());
        run.advance(32s);
        const PlayerRecord sniper = run.player("Sniper");
        QVERIFY(!sniper.name.isEmpty());
        run.server->sendConsoleText(QStringLiteral("/clientkick 0"));
        // The second poll has just sent its "status" and waits for the answer. The kick is asked
        // now, but a map change keeps the actions busy until the poll has read that answer.
        const qsizetype from = run.sent.size();
        QVERIFY(run.clock.advanceUntil([&] { return run.recorder->lines().count("status") == 2; }, 60s,
                                       [&] { run.pump(); }));
        run.server->changeMap(QStringLiteral("dm/mohdm2"));
        run.server->kickPlayer(sniper);
        run.advance(3s);
        QCOMPARE(run.sentFrom(from),
                 (QStringList{"clientkick 0@32", "status@62.25",
                              "say \"---- The admin is changing the current map...\"@62.25",
                              "map dm/mohdm2@62.5", "status@62.75"}));
        QVERIFY(!run.sentLines().contains(QStringLiteral("say \"---- The admin is kicking Sniper...\"")));
        QVERIFY(run.server->console().snapshot().contains(
            QStringLiteral("\nThe kick of Sniper (slot 0) was not sent: the player has left.\n")));
        QCOMPARE(run.sentLines().count(QStringLiteral("clientkick 0")), 1);
        QCOMPARE(run.log->named("actionStarted ").last(), QStringLiteral("Kicked: Sniper"));
        QCOMPARE(run.log->count("actionFinished"), 3);
        QCOMPARE(run.log->count("playersMarked"), 0);
        QVERIFY(run.player("Sniper").name.isEmpty());
        QCOMPARE(run.server->players().size(), 3);
    }
};

QTEST_GUILESS_MAIN(TestServerRun)
#include "test_server_run.moc"
