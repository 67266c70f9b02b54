/*
 * Tests the remote console client in layers: the bytes of a datagram, address parsing, pacing,
 * single exchanges over loopback sockets, and finally a complete ServerRun that supervises a
 * simulated server through a RemoteLink. ScriptedServer answers one request with prepared
 * datagrams, good or bad, while RemoteConsoleServer behaves like a game server with players, a
 * password and a rate limit. RemoteRun joins the latter to a ServerRun on a VirtualClock, so that
 * minutes of polling pass quickly; the test moves the clock and handles Qt events between the
 * steps. Where the server's rate limit matters, TimeFileClock hands the virtual time to the server
 * through a file.
 */
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "RemoteConsoleServer.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "admin/StatusParser.h"
#include "front/Preferences.h"
#include "front/RemoteCommand.h"
#include "secrets/SecretStore.h"
#include "server/GetInfo.h"
#include "server/RconExchange.h"
#include "server/RconPacing.h"
#include "server/RconPacket.h"
#include "server/RconSocket.h"
#include "server/RemoteLink.h"
#include "server/ServerProbe.h"
#include "server/ServerRun.h"

#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Short enough for a test, long enough for a loaded machine's loopback.
const RconTimings quickTimings{60ms, 600ms};

// Puts the header of a console reply before the text: four FF bytes, one 01 byte and "print" with
// its newline, 4 + 1 + 6 = 11 bytes.
QByteArray reply(const QByteArray& text) {
    return QByteArray("\xff\xff\xff\xff\x01print\n", 11) + text;
}

// The test's virtual clock, which also writes its time (milliseconds since its origin) into a
// file each time a sleeper wakes, before the sleeper goes on: the simulated server's rate limit
// reads it at each request, so both sides count the same time.
class TimeFileClock final : public Clock {
public:
    // Writes at once, so the file exists before RemoteRun::start() starts the server that reads
    // it.
    TimeFileClock(VirtualClock& inner, QString path) : inner(inner), path(std::move(path)) { write(); }
    TimePoint now() const override { return inner.now(); }
    void sleepUntil(TimePoint time) override {
        inner.sleepUntil(time);
        write();
    }
    // Callbacks go to the inner clock without a write: after construction, the file moves on only
    // when a sleeper wakes.
    void callAfter(Duration duration, QObject* context, std::function<void()> f) override {
        inner.callAfter(duration, context, std::move(f));
    }
    void join() override { inner.join(); }
    void leave() override { inner.leave(); }

private:
    void write() {
        // Sleepers may wake on several threads. The lock covers reading the time, the comparison
        // and the file, so that two writers cannot mix their steps on the shared ".new" file.
        std::lock_guard lock(mutex);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(inner.now() - inner.origin()).count();
        // The time in the file must not run backwards for its reader. An equal time is written
        // again, which does no harm.
        if (ms < written)
            return;
        // QFile::rename() does not replace an existing file, which is why the old one is removed
        // between the write and the rename.
        written = ms;
        // Whole or not at all, for the server that reads it meanwhile.
        (void)writeFileBytes(path + QStringLiteral(".new"), QByteArray::number(qint64(ms)) + '\n');
        (void)QFile::remove(path);
        (void)QFile::rename(path + QStringLiteral(".new"), path);
    }
    // Held by reference, so the virtual clock has to outlive this object; RemoteRun declares it
    // earlier for that reason.
    VirtualClock& inner;
    const QString path;
    std::mutex mutex;
    // Below any real value, so that the first write at time 0 passes the comparison.
    long long written = -1;
};

// Switches off the timed messages, auto-kick and server list entry, so that a run does of these
// only what its test switches on again.
ServerSettings quietSettings() {
    ServerSettings settings;
    settings.enableServMess = false;
    settings.servMessText.clear();
    settings.leadMessEnabled = false;
    settings.enableAutoKick = false;
    settings.showInMRVServerList = false;
    settings.isOnlineServer = false;
    return settings;
}

// A run over the remote link to the simulated server, on a virtual clock.
struct RemoteRun {
    // Initialisation follows the declaration order of the members, not this list: dir exists
    // before withClock() takes paths from it, and virtualClock before the TimeFileClock that wraps
    // it.
    explicit RemoteRun(const QStringList& modeLines, bool clockFile = false)
        : server(dir.filePath(QStringLiteral("game")), withClock(modeLines, clockFile)),
          timeFile(clockFile ? std::make_unique<TimeFileClock>(virtualClock,
                                                               dir.filePath(QStringLiteral("clock.txt")))
                             : nullptr) {
        config.settings = quietSettings();
        config.logFolder = dir.filePath(QStringLiteral("logs"));
        config.pollWhenEngineUp = false;
        config.restartCrashedServer = false;
        // Copied into the lambda below, so each link made by the run gets the same address,
        // password and timings.
        const RemoteLink::Options options{server.address(), RemoteConsoleServer::password, quickTimings};
        Clock& runClock = clock();
        // The clock is captured by reference; it is a member of this object and outlives run.
        config.makeLink = [options, &runClock] { return std::make_shared<RemoteLink>(options, runClock); };
    }
    // Names the same clock.txt that the TimeFileClock writes. The two paths have to agree, or the
    // server would not follow the virtual time.
    QStringList withClock(QStringList lines, bool clockFile) {
        if (clockFile)
            lines << QStringLiteral("rcon-clock ") + dir.filePath(QStringLiteral("clock.txt"));
        return lines;
    }
    // The run has to sleep on the wrapper when there is one, since sleeping on the inner clock
    // directly would leave the file behind. The cast gives both branches the common type Clock.
    Clock& clock() { return timeFile ? static_cast<Clock&>(*timeFile) : virtualClock; }
    // The run is created here and not in the constructor, so a test can still change config after
    // building the RemoteRun. Signal spies, on the other hand, can be attached only after this
    // call. ServerRun::start() returns a complaint, empty on success.
    bool start() {
        if (!server.start())
            return false;
        run = std::make_unique<ServerRun>(config, clock());
        return run->start().isEmpty();
    }
    void pump() { QCoreApplication::processEvents(); }
    // The limit counts virtual time. Events are handled between the steps, so that signals queued
    // for the test's thread arrive while it waits.
    bool advanceUntil(const std::function<bool()>& done, Clock::Duration limit) {
        return virtualClock.advanceUntil(done, limit, [this] { pump(); });
    }
    // Takes the last file by name, or gives an empty text when the folder has no files yet.
    QString log() const {
        const QDir logs(dir.filePath(QStringLiteral("logs")));
        const QStringList names = logs.entryList(QDir::Files, QDir::Name);
        return names.isEmpty() ? QString()
                               : QString::fromLatin1(readFileBytes(logs.filePath(names.constLast())));
    }
    // A failed check can leave the test with the run still going, so it is stopped here with up to
    // 60 virtual seconds to finish. The clock is released before the run is destroyed, because
    // from here on the test no longer advances it for a thread that still sleeps. When start() was
    // not reached, run is null and there is nothing to stop.
    ~RemoteRun() {
        if (run && !run->hasEnded()) {
            run->requestStop();
            (void)advanceUntil([this] { return run->hasEnded(); }, 60s);
        }
        virtualClock.release();
        run.reset();
    }

    // The order matters twice: later members are built from earlier ones, and run, which uses the
    // clock, the server and the log folder, is destroyed first.
    QTemporaryDir dir;
    VirtualClock virtualClock;
    RemoteConsoleServer server;
    std::unique_ptr<TimeFileClock> timeFile;
    ServerRun::Config config;
    std::unique_ptr<ServerRun> run;
};

// A UDP socket of the test's own on 127.0.0.1 that answers a request with the datagrams given,
// some of them from a second socket (another port), then stays silent.
class ScriptedServer {
public:
    struct Datagram {
        QByteArray bytes;
        bool fromElsewhere = false;
    };
    // Both sockets are bound before the constructor returns, so address() is valid at once, and a
    // request sent before the thread reaches recvfrom() waits in the socket's queue.
    explicit ScriptedServer(QList<Datagram> script) : script(std::move(script)) {
        fd = bound();
        other = bound();
        // The sockets were bound to port 0, which lets the system pick a free port; getsockname()
        // tells which one it was.
        sockaddr_in address{};
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // Started last, because answer() uses the script and both sockets from its first moment.
        thread = std::thread([this] { answer(); });
    }
    // The shutdown wakes a recvfrom() that is still waiting, so join() returns even when no
    // request came. The sockets are closed only after the thread has finished with them.
    ~ScriptedServer() {
        ::shutdown(fd, SHUT_RDWR);
        thread.join();
        ::close(fd);
        ::close(other);
    }
    RconAddress address() const { return {QStringLiteral("127.0.0.1"), port}; }
    // At most 1, since answer() receives a single datagram. The counter is atomic because the
    // thread writes it while the test reads it.
    int requests() const { return received; }

private:
    // The port stays 0 from the initialisation and the address is loopback, so tests running side
    // by side do not compete for a fixed port.
    static int bound() {
        const int s = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        return s;
    }
    // Handles one request and ends. With an empty script the request is received and counted but
    // not answered, which makes a silent server.
    void answer() {
        char buffer[2048];
        sockaddr_in from{};
        socklen_t size = sizeof from;
        const ssize_t got =
            ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        // Reached when the destructor shuts the socket down before a request came; that must not
        // count as one.
        if (got <= 0)
            return;
        ++received;
        for (const Datagram& datagram : script)
            ::sendto(datagram.fromElsewhere ? other : fd, datagram.bytes.constData(),
                     size_t(datagram.bytes.size()), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
    QList<Datagram> script;
    int fd = -1;
    int other = -1;
    quint16 port = 0;
    std::atomic<int> received{0};
    std::thread thread;
};

} // namespace

// Whether a library whose file name holds the text is mapped into this process.
bool libraryLoaded(const char* name) {
    // Linux lists the mapped files of a process there with their paths. The text is matched
    // anywhere in that list, so it would also be found in a folder's name.
    return readFileBytes(QStringLiteral("/proc/self/maps")).contains(name);
}

class TestRemote : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Has to happen before the first SecretStore is used; the test of the missing store also
    // counts on there being no bus.
    void initTestCase() {
        // No test may reach the desktop's real secret store.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    // ---- the datagrams

    void replyDatagrams_data() {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("taken");
        QTest::newRow("print reply") << reply("hello\n") << true;
        // A reply without text is still a reply, which is why printText() gives an optional: an
        // empty text and a refusal are different results.
        QTest::newRow("empty print reply") << reply("") << true;
        QTest::newRow("without the 01 byte") << QByteArray("\xff\xff\xff\xffprint\nhello\n", 15) << false;
        QTest::newRow("a request's 02 byte") << QByteArray("\xff\xff\xff\xff\x02print\nhello\n", 16) << false;
        QTest::newRow("wrong header") << QByteArray("\xff\xff\xff\xfe\x01print\nhello\n", 16) << false;
        QTest::newRow("another keyword") << QByteArray("\xff\xff\xff\xff\x01statusResponse\n", 20) << false;
        // Shorter than the header itself, so it has to be recognised by its length before the
        // bytes are compared.
        QTest::newRow("truncated header") << QByteArray("\xff\xff\xff", 3) << false;
        QTest::newRow("truncated keyword") << QByteArray("\xff\xff\xff\xff\x01pri", 8) << false;
        // The header adds 11 bytes to a text that already has the largest size, so the datagram is
        // 11 bytes over the limit.
        QTest::newRow("oversized") << reply(QByteArray(RconPacket::largestDatagram, 'x')) << false;
    }
    void replyDatagrams() {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, taken);
        QCOMPARE(RconPacket::printText(datagram).has_value(), taken);
    }

    void requestFraming() {
        // The header is four FF bytes and 02, followed by the 14 characters of "rcon pw status",
        // 19 bytes in all, with no newline or terminator at the end.
        QCOMPARE(RconPacket::request("pw", "status"), QByteArray("\xff\xff\xff\xff\x02rcon pw status", 19));
        // The words of a request are separated by spaces, so a password with a space in it would
        // be taken for two of them.
        QVERIFY(!RconPacket::passwordProblem(QStringLiteral("two words")).isEmpty());
        QVERIFY(RconPacket::passwordProblem(QStringLiteral("secret")).isEmpty());
        for (const char* unreadable : {"se\"cret", "se//cret", "se/*cret"})
            QVERIFY2(!RconPacket::passwordProblem(QString::fromLatin1(unreadable)).isEmpty(), unreadable);
        QVERIFY(RconPacket::passwordProblem(QStringLiteral("se/cr*t;x")).isEmpty());
        QVERIFY(!RconPacket::commandProblem("say a\nquit").isEmpty());
        QVERIFY(!RconPacket::commandProblem(QByteArray(1024, 'a')).isEmpty());
        // Keys and values alternate between backslashes; clients 3 and sv_maxclients 20 become
        // "3/20 players".
        const GetInfo info =
            GetInfo::parse("\\hostname\\Front\\mapname\\dm/mohdm1\\clients\\3\\sv_maxclients\\20");
        QCOMPARE(info.summary(), QStringLiteral("Front on dm/mohdm1, 3/20 players"));
    }

    void addresses_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("parsed"); // empty: refused
        QTest::newRow("host and port") << "192.0.2.7:12300"
                                       << "192.0.2.7:12300";
        QTest::newRow("default port") << "mohaa.example.org"
                                      << "mohaa.example.org:12203";
        QTest::newRow("IPv6 with port") << "[2001:db8::1]:12204"
                                        << "[2001:db8::1]:12204";
        // Without brackets the colons belong to the host, so the last group is not taken for a
        // port. The text form adds the brackets along with the default port.
        QTest::newRow("IPv6 alone") << "2001:db8::1"
                                    << "[2001:db8::1]:12203";
        QTest::newRow("port zero") << "192.0.2.7:0"
                                   << "";
        // A port has 16 bits, so 65535 is the highest.
        QTest::newRow("port too large") << "192.0.2.7:70000"
                                        << "";
        QTest::newRow("no host") << ":12203"
                                 << "";
        QTest::newRow("space") << "a b:1"
                               << "";
        QTest::newRow("unclosed bracket") << "[2001:db8::1:12203"
                                          << "";
    }
    void addresses() {
        QFETCH(QString, text);
        QFETCH(QString, parsed);
        const std::optional<RconAddress> address = RconAddress::parse(text);
        // A refusal becomes a null QString, which compares equal to the empty text in the table.
        QCOMPARE(address ? address->text() : QString(), parsed);
    }

    // ---- pacing: bursts of at most five, then one a second

    void pacingKeepsWithinTheEngineLimit() {
        VirtualClock clock;
        RconPacing pacing(clock);
        QList<double> turns;
        // reserve() returns the time of the turn without waiting for it. The clock stands still
        // here, so all eight turns are counted from time 0: five at once, then seconds 1, 2 and 3.
        for (int i = 0; i < 8; ++i)
            turns << std::chrono::duration<double>(pacing.reserve() - clock.origin()).count();
        QCOMPARE(turns, (QList<double>{0, 0, 0, 0, 0, 1, 2, 3}));
        // A rested bucket is full again, and no fuller.
        clock.advanceBy(60s);
        // At one turn a second, sixty seconds of rest would bring far more than a burst if they
        // were saved up without a limit. The loop ends with the first turn that lies in the
        // future, and that one is not counted.
        const auto rested = clock.now();
        int atOnce = 0;
        while (pacing.reserve() == rested)
            ++atOnce;
        QCOMPARE(atOnce, RconPacing::burstSize);
    }

    // ---- exchanges against datagrams of every kind

    void badRepliesAreIgnored() {
        // Four unusable datagrams come before the good one: a wrong header, a truncated one, one
        // over the size limit, and a well-formed reply from a port that was not asked.
        ScriptedServer scripted({{QByteArray("\xff\xff\xff\xfe\x01print\nwrong header\n", 23)},
                                 {QByteArray("\xff\xff\xff", 3)},
                                 {reply(QByteArray(RconPacket::largestDatagram + 10, 'x'))},
                                 {reply("from another port\n"), true},
                                 {reply("map: obj/obj_team2\n")}});
        RconSocket socket;
        QVERIFY(socket.open(scripted.address()).isEmpty());
        const RconReply answer = RconReply::exchange(socket, RconPacket::request("pw", "status"),
                                                     RconReply::Kind::Print, quickTimings);
        QVERIFY(answer.answered);
        QCOMPARE(answer.text, QByteArray("map: obj/obj_team2\n"));
        // What is ignored must leave no trace in the count either, just as it left none in the
        // text.
        QCOMPARE(answer.datagrams, 1);
    }

    void multiDatagramAnswerArrivesWhole() {
        QTemporaryDir dir;
        RemoteConsoleServer server(
            dir.filePath(QStringLiteral("game")),
            {QStringLiteral("players 64"), QStringLiteral("rcon-small-datagrams 200")});
        QVERIFY(server.start());
        RconSocket socket;
        QVERIFY(socket.open(server.address()).isEmpty());
        const RconReply answer =
            RconReply::exchange(socket, RconPacket::request(RemoteConsoleServer::password, "status"),
                                RconReply::Kind::Print, quickTimings);
        // Makes sure that the answer really came in many pieces; otherwise the checks that follow
        // would say nothing about joining them.
        QVERIFY(answer.datagrams > 20);
        const StatusParseResult parsed = StatusParser::parse(QString::fromLatin1(answer.text));
        QVERIFY(parsed.blockFound);
        QCOMPARE(parsed.records.size(), 64);
        // With 64 players numbered from 0, Player63 is the last, so finding it shows that the end
        // of the answer was not cut off.
        QVERIFY(std::any_of(parsed.records.cbegin(), parsed.records.cend(),
                            [](const PlayerRecord& record) { return record.name.trimmed() == u"Player63"; }));
        // One datagram runs one command: the ";" goes to the say, not to a second command.
        (void)RconReply::exchange(socket, RconPacket::request(RemoteConsoleServer::password, "say a;quit"),
                                  RconReply::Kind::Print, quickTimings);
        // Had "quit" been run as a command of its own, the server would have ended; instead the
        // whole line is the last one it received.
        QVERIFY(server.isRunning());
        QCOMPARE(server.input().constLast(), QStringLiteral("say a;quit"));
    }

    void wrongPasswordAndSilentServerAreToldApart() {
        QTemporaryDir dir;
        RemoteConsoleServer server(dir.filePath(QStringLiteral("game")), {});
        QVERIFY(server.start());
        // A wrong password does bring an answer. The status is "failed" here as with a silent
        // server, so the complaint is what tells the two apart.
        const RemoteCommand::Outcome refused =
            RemoteCommand::run(server.address(), "wrong", "status", quickTimings);
        QCOMPARE(refused.status, RemoteCommand::failed);
        QCOMPARE(refused.complaint,
                 server.addressText() + QStringLiteral(" refused the command: Bad rconpassword."));

        ScriptedServer silent({});
        const RemoteCommand::Outcome unanswered =
            RemoteCommand::run(silent.address(), RemoteConsoleServer::password, "status", quickTimings);
        QCOMPARE(unanswered.status, RemoteCommand::failed);
        QCOMPARE(unanswered.complaint, QStringLiteral("No answer from %1.").arg(silent.address().text()));
        // The request did arrive, so the complaint is about a missing answer and not about a
        // failure to send.
        QCOMPARE(silent.requests(), 1);

        const RemoteCommand::Outcome answered =
            RemoteCommand::run(server.address(), RemoteConsoleServer::password, "status", quickTimings);
        QCOMPARE(answered.status, RemoteCommand::answered);
        QVERIFY(answered.answer.startsWith("map: "));
    }

    void probeTellsWhatAServerIsWithoutWaiting() {
        QTemporaryDir dir;
        RemoteConsoleServer server(dir.filePath(QStringLiteral("game")), {QStringLiteral("players 4")});
        QVERIFY(server.start());
        ServerProbe probe(quickTimings);
        QSignalSpy answered(&probe, &ServerProbe::answered);
        QSignalSpy failed(&probe, &ServerProbe::failed);
        QElapsedTimer returned;
        returned.start();
        probe.probe(server.addressText());
        // Below even the shorter of the quickTimings, 60 ms, so probe() cannot have waited through
        // it for the answer.
        QVERIFY(returned.elapsed() < 50);
        QVERIFY(answered.wait(5000));
        QCOMPARE(answered.constFirst().at(1).toString(),
                 QStringLiteral("Simulated server on obj/obj_team2, 4/32 players (2.15)"));

        ScriptedServer silent({});
        // The same probe object is used again, so one finished query must not hinder the next.
        probe.probe(silent.address().text());
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.constFirst().at(1).toString(),
                 QStringLiteral("No answer from %1.").arg(silent.address().text()));
        probe.probe(QStringLiteral("not an address:x"));
        // Checked without returning to the event loop: an unusable address is reported during the
        // call itself. The first of the two failures is the silent server's.
        QCOMPARE(failed.count(), 2);
    }

    // ---- what the window keeps: addresses in the preferences, passwords in the secret store only

    void remoteServersAreRememberedNewestFirst() {
        QTemporaryDir dir;
        Preferences preferences(dir.filePath(QStringLiteral("Morvane.conf")));
        // Twelve addresses, ending in 0 to 11, are remembered in turn, so 11 is the newest until 5
        // is named again below. That moves 5 to the front instead of listing it twice, and 11
        // follows as second.
        for (int i = 0; i < 12; ++i)
            preferences.rememberRemoteServer(QStringLiteral("192.0.2.%1:12203").arg(i));
        preferences.rememberRemoteServer(QStringLiteral("192.0.2.5:12203"));
        const QStringList servers = preferences.remoteServers();
        QCOMPARE(servers.size(), Preferences::rememberedRemoteServers);
        QCOMPARE(servers.first(), QStringLiteral("192.0.2.5:12203"));
        QCOMPARE(servers.at(1), QStringLiteral("192.0.2.11:12203"));
        QCOMPARE(servers.count(QStringLiteral("192.0.2.5:12203")), 1);
    }

    void secretStoreLoadsOnlyWhenUsedAndSaysWhyItIsMissing() {
        SecretStore store;
        QVERIFY(!store.isLoaded());
        // The check covers the whole process, so it holds only as long as no earlier test has made
        // a store load the library.
        QVERIFY(!libraryLoaded("keychain"));
        QSignalSpy unavailable(&store, &SecretStore::unavailable);
        QSignalSpy read(&store, &SecretStore::passwordRead);
        store.read(QStringLiteral("127.0.0.1:12203"));
        QVERIFY(store.isLoaded());
        QVERIFY(libraryLoaded("keychain"));
        // Without a desktop bus no store answers: the window then asks each time, and says why.
        QVERIFY(unavailable.wait(20000) || unavailable.count() == 1);
        // The signal may come during read() or later, so the condition above accepts both. It
        // carries the address that was asked for and then the reason.
        QCOMPARE(unavailable.constFirst().constFirst().toString(), QStringLiteral("127.0.0.1:12203"));
        QVERIFY(!unavailable.constFirst().at(1).toString().isEmpty());
        QCOMPARE(read.count(), 0);

        SecretStore missing(QStringLiteral("/nonexistent/morvane-secrets.so"));
        QSignalSpy refused(&missing, &SecretStore::unavailable);
        missing.write(QStringLiteral("127.0.0.1:12203"), "secret");
        // Counted right after the call, so a library that cannot be loaded is reported before
        // write() returns.
        QCOMPARE(refused.count(), 1);
    }

    // ---- runs over the remote link

    void runPollsKicksAndKeepsToTheRateLimit() {
        // Needs the clock file: ten virtual minutes pass in far less real time, and a server
        // counting real seconds would see the requests as much too close together.
        RemoteRun r({QStringLiteral("players 6")}, true);
        r.config.pollInterval = 30s;
        r.config.settings.enableServMess = true;
        r.config.settings.servMessText = QStringLiteral("Welcome\nNo spawn killing\nHave fun");
        r.config.settings.servMessTime = QStringLiteral("1");
        r.config.settings.servMessWait = QStringLiteral("1");
        r.config.settings.enableAutoKick = true;
        // Matches one of the six simulated players, whom auto-kick has to remove with the
        // "clientkick 2" checked below.
        r.config.bannedListString = QStringLiteral("10.0.0.2");
        QVERIFY(r.start());
        QSignalSpy players(r.run.get(), &ServerRun::playersChanged);
        // Waits for the first answered poll, so that the burst meets a run that is already
        // supervising the server.
        QVERIFY(r.advanceUntil([&] { return players.count() >= 1; }, 30s));
        // A burst of actions far beyond the engine's own burst.
        for (int i = 0; i < 25; ++i)
            r.run->sendConsoleText(QStringLiteral("burst %1").arg(i));
        // Ten minutes of supervision: polls, timed messages, auto-kick and the burst.
        r.virtualClock.advanceBy(10min, [&] { r.pump(); });
        const QStringList input = r.server.input();
        QVERIFY2(input.contains(QStringLiteral("clientkick 2")), qPrintable(input.join(u'\n')));
        // All 25 lines have to arrive: pacing may delay them but not lose them. The text is
        // accepted with or without quotes.
        for (int i = 0; i < 25; ++i)
            QVERIFY(input.contains(QStringLiteral("say \"burst %1\"").arg(i)) ||
                    input.contains(QStringLiteral("say burst %1").arg(i)));
        // Ten minutes at one poll every 30 seconds make 20 polls, which the burst and the timed
        // messages must not crowd out.
        QVERIFY(input.count(QStringLiteral("status")) >= 20);
        // The server counts what its own rate limit rejects, so 0 shows that the client's pacing
        // stayed within it.
        QCOMPARE(r.server.dropped(), 0);
        // Every request and its answer are in the run's log, marked as remote; the password is not.
        const QString log = r.log();
        QVERIFY(log.contains(QStringLiteral("] clientkick 2\n")));
        QVERIFY(log.contains(QStringLiteral("[remote ")));
        QVERIFY(!log.contains(QLatin1String(RemoteConsoleServer::password)));
        QVERIFY(!r.run->console().snapshot().contains(QLatin1String(RemoteConsoleServer::password)));

        // The stop is a disconnection: nothing is said to the players and the server runs on.
        const qsizetype before = r.server.input().size();
        r.run->requestStop();
        QVERIFY(r.advanceUntil([&] { return r.run->hasEnded(); }, 30s));
        QCOMPARE(r.run->endReason(), ServerRun::End::Stopped);
        // An unchanged number of input lines shows that stopping sent no command at all.
        QCOMPARE(r.server.input().size(), before);
        QVERIFY(r.server.isRunning());
        QVERIFY(r.run->console().snapshot().contains(
            QStringLiteral("Disconnected from %1; the server runs on.").arg(r.server.addressText())));
    }

    void silentServerIsPolledWithGrowingPausesAndTakenUpAgain() {
        RemoteRun r({QStringLiteral("players 2")});
        r.config.pollInterval = 1s;
        QVERIFY(r.start());
        QSignalSpy players(r.run.get(), &ServerRun::playersChanged);
        QSignalSpy failed(r.run.get(), &ServerRun::pollFailed);
        QVERIFY(r.advanceUntil([&] { return players.count() >= 1; }, 30s));
        r.server.pause();
        // The pauses add up to 5 + 10 + 20 + 40 + 60 + 60 = 195 seconds, which fits into these
        // 200. With the first failure that makes about seven, and the range below leaves room for
        // the time spent waiting for answers.
        r.virtualClock.advanceBy(200s, [&] { r.pump(); });
        // Every second without the pauses; 5, 10, 20, 40, 60, 60 seconds with them.
        QVERIFY2(failed.count() >= 4 && failed.count() <= 8, qPrintable(QString::number(failed.count())));
        const QString text = failed.constLast().constFirst().toString();
        QVERIFY2(text.startsWith(QStringLiteral("No answer from %1 since ").arg(r.server.addressText())),
                 qPrintable(text));
        QCOMPARE(ServerRun::silentPollPause(1), Clock::Duration(5s));
        // Doubling from 5 seconds would reach 5 x 256 = 1280 at the ninth silent poll; the limit
        // cuts it off.
        QCOMPARE(ServerRun::silentPollPause(9), Clock::Duration(ServerRun::longestSilentPause));

        r.server.resume();
        // Taken before the clock moves on, so that only an answer after the resumption ends the
        // wait. The 120 seconds are twice the longest pause of 60, so a poll is due within them.
        const qsizetype seen = players.count();
        QVERIFY(r.advanceUntil([&] { return players.count() > seen; }, 120s));
        QVERIFY(r.run->console().snapshot().contains(ServerRun::answersAgainLine(r.server.addressText())));
    }
};

QTEST_MAIN(TestRemote)
#include "test_remote.moc"
