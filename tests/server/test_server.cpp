/*
 * Checks the code that prepares, starts and talks to a game server: the start-up script, the
 * choice of program and its arguments, the console buffer, the command channel and the child
 * process. Tests of pure functions compare results with tables of rows, and tests of files work in
 * temporary folders that vanish afterwards. Tests that need a process mostly install a simulated
 * server, start it through ChildProcess, and judge what arrived by the log of its input. Where
 * output matters, the pipes are opened first, then the reader is attached, then the child is
 * started, so that its first bytes are seen too. Stopping and continuing the child with signals
 * makes the otherwise fleeting state of a full pipe lasting enough to examine.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "CommandRecorder.h"
#include "TestFiles.h"
#include "VirtualClock.h"
#include "admin/SayLine.h"
#include "server/ChildLink.h"
#include "server/ChildProcess.h"
#include "server/CommandChannel.h"
#include "server/ConsoleBuffer.h"
#include "server/LaunchArguments.h"
#include "server/OutputReader.h"
#include "server/ProcessList.h"
#include "server/ServerProgram.h"
#include "server/ServerScript.h"
#include "server/StatusCapture.h"
#include "settings/ServerSettings.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Waits until the process has been stopped by a signal, as /proc shows it.
bool waitUntilStopped(pid_t pid) {
    // Polls while the event loop keeps running, and gives up with false after 5000 ms.
    return QTest::qWaitFor(
        [pid] {
            // The file is opened afresh on each poll, because one read gives the state of that
            // moment.
            QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
            if (!stat.open(QIODevice::ReadOnly))
                return false;
            const QByteArray fields = stat.readAll();
            // The program name stands in parentheses and may itself hold spaces or parentheses, so
            // the last one is the reliable landmark. In "12 (sim) T 1" it is at index 7 and the
            // state letter two further on, at 9.
            const qsizetype end = fields.lastIndexOf(')');
            // An unreadable or empty file gives -1 here and counts as not stopped yet. The capital
            // T means stopped by a signal; a lower-case t, a stop by a tracer, does not match.
            return end > 0 && fields.mid(end + 2, 1) == "T";
        },
        5000);
}

// A failed QVERIFY in a helper marks the test as failed but returns from the helper alone, so the
// calling test runs on.
void writeText(const QString& path, const QByteArray& content) {
    QVERIFY(writeFileBytes(path, content));
}

// A game folder with a main folder and the simulated server installed under the given name.
bool makeGameFolder(const QTemporaryDir& dir,
                    const QString& executableName = ServerProgram::defaultFileName()) {
    // The program name is the one option given; the rest keep their defaults. Callers check the
    // result, since without the installed program a later start would fail for the wrong reason.
    return installSimulatedServer(dir.path(), {.program = executableName});
}

// Makes a folder refuse new files even for root (the tests may run as root, for whom permission
// bits do not count): the immutable attribute where root runs the test, the mode bits otherwise.
class ReadOnlyFolder {
public:
    // The protection lasts as long as the object. It has to end before the QTemporaryDir around it
    // is destroyed, or the folder could not be emptied and deleted; declaring the object after the
    // folder gives that order.
    explicit ReadOnlyFolder(const QString& path) : path(path) { apply(true); }
    ~ReadOnlyFolder() { apply(false); }
    // Outcome of the latest change. Tests check it after construction, because on a file system
    // without such attributes the folder would stay writable and the test would prove nothing.
    bool ok = false;

private:
    // Switches the protection on or off, by one of two ways depending on the user; both report
    // through ok.
    void apply(bool on) {
        if (::geteuid() != 0) {
            // Without the owner's write bit no entry can be created, renamed or deleted in the
            // folder, while reading and entering it still work. Switching off sets read, write and
            // enter for the owner.
            ok = QFile::setPermissions(path, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
            return;
        }
        // The attribute is changed through an open descriptor, for which read access is enough;
        // O_DIRECTORY makes the open fail on anything but a folder.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        // The current flags are read first, so that the change below touches a single bit and
        // leaves other attributes of the folder as they were.
        ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            // Setting this flag needs a privilege that root normally has, yet may lack in a
            // container; the call then fails and ok becomes false.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        // The descriptor is closed even when reading or setting the flags failed, and skipped when
        // the open itself failed.
        if (fd >= 0)
            ::close(fd);
    }
    QString path;
};

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table first, and the
// slot of the same name then runs once per row, fetching the columns by name and type. A failed
// check returns from the slot at once, so clean-up that must happen sits in destructors.
class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the status answer taken from the output as it passes

    void statusCapture_data() {
        // The pieces in which the output arrives. The answer must not depend on where the output
        // happens to be cut.
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QString>("found"); // "map, count" of the answer; "not running"; "" for none
        // A complete answer is a map line, these two heading lines, a row for each player and an
        // empty line that closes it.
        const QByteArray heading =
            "num score ping name             idle address                port  rate\n"
            "--- ----- ---- ---------------- ---- ---------------------- ----- -----\n";
        const QByteArray row = "  0    12   48 Sniper                0 192.0.2.10:12203        400   500\n";
        const QByteArray answer = "map: dm/mohdm1\n" + heading + row + "\n";
        // A chat line that contains "map:" but does not begin with it, so it must not be taken for
        // the start of an answer.
        const QByteArray chat = "Sniper: map: of the day is the best\n";
        QTest::newRow("whole") << QList<QByteArray>{answer} << "dm/mohdm1, 1 player(s) and 0 bot(s)";
        // One feed per byte covers a cut at each position, within words as well as between lines.
        QList<QByteArray> bytes;
        for (const char c : answer)
            bytes.append(QByteArray(1, c));
        QTest::newRow("a byte at a time") << bytes << "dm/mohdm1, 1 player(s) and 0 bot(s)";
        // The second chat line is cut after ten characters, so the first piece ends in "Sniper:
        // ma" and the next begins with "p: of the day". The answer then follows in the same piece.
        QTest::newRow("amid chat") << QList<QByteArray>{chat + chat.left(10), chat.mid(10) + answer + chat}
                                   << "dm/mohdm1, 1 player(s) and 0 bot(s)";
        // The row "short" does not have the columns of a player, so the first block gives no
        // answer, and it must not spoil the whole one that follows.
        QTest::newRow("cut short, then whole")
            << QList<QByteArray>{"map: dm/mohdm1\n" + heading + "short\n\n", answer}
            << "dm/mohdm1, 1 player(s) and 0 bot(s)";
        // A map line with an empty line straight after it, and no heading, is not an answer.
        QTest::newRow("map line of other output") << QList<QByteArray>{"map: dm/mohdm1\n\n"} << "";
        // Dropping the last byte leaves the row complete but the closing empty line missing; the
        // capture has to go on waiting rather than report a list that may still grow.
        QTest::newRow("unfinished") << QList<QByteArray>{answer.left(answer.size() - 1)} << "";
        // This reply has no map block at all, and its line ends in a carriage return and line
        // feed; it still counts as an answer.
        QTest::newRow("not running") << QList<QByteArray>{chat, "Server is not running.\r\n"}
                                     << "not running";
        // The second block is well formed and has no players, so taking it by mistake would show
        // as another map and a count of 0.
        QTest::newRow("first answer counts")
            << QList<QByteArray>{answer, "map: obj/obj_team2\n" + heading + "\n"}
            << "dm/mohdm1, 1 player(s) and 0 bot(s)";
        // A line longer than any answer is let go, and what follows it is still read.
        QTest::newRow("endless line")
            << QList<QByteArray>{QByteArray(StatusAnswerTap::longestLine / 2, 'x'),
                                 QByteArray(StatusAnswerTap::longestLine, 'x'), "map: x\n", answer}
            << "dm/mohdm1, 1 player(s) and 0 bot(s)";
    }
    void statusCapture() {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QString, found);
        StatusAnswerTap tap;
        tap.feed("map: old/answer\n"); // before the command: not this exchange's
        // The capture is shared between the tap and the test, and sees what is fed from here until
        // it is closed.
        const std::shared_ptr<StatusCapture> capture = tap.open();
        for (const QByteArray& chunk : chunks)
            tap.feed(chunk);
        tap.close(capture);
        const StatusParseResult result = capture->result();
        // The outcome is folded into one string so that a row can name any of the three: an
        // answer, a server that is not running, or nothing.
        QString seen;
        if (result.blockFound)
            seen = result.map + QStringLiteral(", ") + result.countText();
        else if (result.serverState == StatusParseResult::ServerState::NotRunning)
            seen = QStringLiteral("not running");
        QCOMPARE(seen, found);
        // A server that reports it is not running has answered too, so just the rows with an empty
        // expectation must leave this false.
        QCOMPARE(capture->answered(), !found.isEmpty());
    }

    void engineUpLines() {
        StatusAnswerTap tap;
        // The line is cut in the middle and has no line feed yet, so nothing may be reported until
        // the rest arrives.
        tap.feed("execing default.cfg\n--- Common Initialization");
        QVERIFY(!tap.takeEngineUp());
        tap.feed(" Complete ---\n");
        QVERIFY(tap.takeEngineUp());
        // Taking the mark clears it: one start-up line is reported once.
        QVERIFY(!tap.takeEngineUp());
        // The trailing space after the dashes must not hide the line, nor must the further line in
        // the same piece.
        tap.feed("------ Server Initialization Complete ------ \nServer spawned map dm/mohdm2\n");
        QVERIFY(tap.takeEngineUp());
        // A player can type the same words; behind a name in a chat line they do not count.
        tap.feed("Sniper: --- Common Initialization Complete ---\n");
        QVERIFY(!tap.takeEngineUp());
    }

    // ---- the start-up script

    void scriptMatchesFixture_data() {
        QTest::addColumn<ServerEngine>("engine");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("fixture");
        // The number of lines is checked apart from the content, so a fixture that was cut or
        // extended by accident shows up. For both engines the online script is two lines longer
        // than the offline one.
        QTest::addColumn<int>("lines");
        QTest::newRow("online") << ServerEngine::Spearhead << true << "default-online.cfg" << 53;
        QTest::newRow("offline") << ServerEngine::Spearhead << false << "default-offline.cfg" << 51;
        QTest::newRow("OpenMoHAA online")
            << ServerEngine::OpenMoHAA << true << "openmohaa-default-online.cfg" << 50;
        QTest::newRow("OpenMoHAA offline")
            << ServerEngine::OpenMoHAA << false << "openmohaa-default-offline.cfg" << 48;
    }
    void scriptMatchesFixture() {
        QFETCH(ServerEngine, engine);
        QFETCH(bool, online);
        QFETCH(QString, fixture);
        QFETCH(int, lines);
        ServerSettings settings;
        // The settings given here have to agree with the fixtures: changing one means changing the
        // stored files as well.
        settings.isOnlineServer = online;
        settings.setRconPass = QStringLiteral("s3cret");
        settings.onlineServer1 = QStringLiteral("master.example.org");
        QTemporaryDir game;
        // The script lies in the main folder, which has to exist before the script is written.
        QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        QVERIFY(ServerScript::write(game.path(), engine, settings, 4,
                                    QStringLiteral("obj/obj_team2 obj/obj_team4")));
        const QByteArray written = readFileBytes(ServerScript::path(game.path()));
        // Compared byte for byte, so order, spacing and line ends are part of what is fixed.
        QCOMPARE(written, readFileBytes(QStringLiteral(MORVANE_TEST_DATA "/server/") + fixture));
        QCOMPARE(written.count('\n'), lines);
        // Lines end in a line feed alone.
        QVERIFY(!written.contains('\r'));
        QCOMPARE(written.contains("seta sv_gamespy 0\n"), !online);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(ServerScript::path(game.path())).constData(), &info), 0);
        // The mask keeps the permission bits together with set-user-ID, set-group-ID and sticky,
        // dropping the file type. The script holds the rcon password, so nobody but its owner may
        // read it.
        QCOMPARE(info.st_mode & 07777, 0600u);
    }

    // Each engine gets the names it knows: OpenMoHAA's bots are its bot slots (fixed when the
    // map loads, so before the map line) and the players the bots fill up to; the password is
    // never archived into the engine's own configuration.
    void scriptNamesPerEngine_data() {
        QTest::addColumn<ServerEngine>("engine");
        // Whole lines in the order in which they must appear, the map line last.
        QTest::addColumn<QByteArrayList>("present");
        // Pieces of text that may appear nowhere. "seta flood_waitdelay" is absent for Spearhead
        // although "seta sv_flood_waitdelay" is present, because the word before the name differs.
        QTest::addColumn<QByteArrayList>("absent");
        QTest::newRow("Spearhead server")
            << ServerEngine::Spearhead
            << QByteArrayList{"set rconPassword \"pw\"",   "seta sv_flood_waitdelay 7",
                              "seta g_teamForceBalance 1", "set capturelimit 10",
                              "set bot_minplayers 5",      "map \"dm/mohdm1\""}
            << QByteArrayList{"seta rconPassword", "sv_maxbots", "sv_minPlayers", "seta flood_waitdelay"};
        // With 12 players and 5 bots the larger number, 12, becomes the bot slots, and the 5
        // becomes the number to fill up to. The space in "g_inactivity " keeps longer names with
        // the same beginning from matching.
        QTest::newRow("OpenMoHAA") << ServerEngine::OpenMoHAA
                                   << QByteArrayList{"set rconPassword \"pw\"", "seta flood_waitdelay 7",
                                                     "seta flood_persecond 4",  "seta g_teambalance 1",
                                                     "set sv_maxbots 12",       "set sv_minPlayers 5",
                                                     "map \"dm/mohdm1\""}
                                   << QByteArrayList{"seta rconPassword",  "bot_minplayers", "ui_dedicated",
                                                     "g_respawnInterval",  "g_inactivity ",  "sv_flood_",
                                                     "g_teamForceBalance", "capturelimit"};
    }
    void scriptNamesPerEngine() {
        QFETCH(ServerEngine, engine);
        QFETCH(QByteArrayList, present);
        QFETCH(QByteArrayList, absent);
        // The values 7, 5 and 12 differ from one another, so a setting written under the wrong
        // name would be noticed.
        ServerSettings settings;
        settings.setRconPass = QStringLiteral("pw");
        settings.setForceBalance = true;
        settings.unmuteTime = 7;
        settings.botsLabel = QStringLiteral("5");
        settings.maxPlayers = 12;
        const QByteArray script =
            ServerScript::bytes(engine, settings, 1, QStringLiteral("dm/mohdm1 dm/mohdm2"));
        const QByteArrayList lines = script.split('\n');
        // In this order, the map line last of all.
        qsizetype from = 0;
        // Each search starts behind the previous hit, so a line that exists but comes too early is
        // reported as missing.
        for (const QByteArray& line : present) {
            const qsizetype at = lines.indexOf(line, from);
            QVERIFY2(at >= 0, line.constData());
            from = at + 1;
        }
        // Splitting leaves an empty piece after the final line feed, so the last real line is the
        // last but one.
        QCOMPARE(lines.at(lines.size() - 2), present.last());
        for (const QByteArray& text : absent)
            QVERIFY2(!script.contains(text), text.constData());
    }

    void openMohaaBotSlots_data() {
        QTest::addColumn<int>("maxPlayers");
        QTest::addColumn<int>("bots");
        // The larger of players and bots, but no more than 64 less the players and never below 0.
        // For 16 and 20 that is 20; for 40 and 0 it is 24, since 64 - 40 leaves less than 40.
        QTest::addColumn<int>("botSlots");
        QTest::newRow("bots up to the players") << 16 << 3 << 16;
        QTest::newRow("more bots than players at launch") << 16 << 20 << 20;
        QTest::newRow("within 64 clients") << 40 << 0 << 24;
        QTest::newRow("no room left") << 64 << 5 << 0;
        // Here 64 - 70 would be -6, which has to come out as 0.
        QTest::newRow("beyond the engine's clients") << 70 << 5 << 0;
        QTest::newRow("no players") << 0 << 0 << 0;
        // A negative maximum simply loses against the 3 bots; it must not reach the script as a
        // negative number.
        QTest::newRow("a negative maximum") << -5 << 3 << 3;
        QTest::newRow("negative bots") << 8 << -2 << 8;
    }
    void openMohaaBotSlots() {
        QFETCH(int, maxPlayers);
        QFETCH(int, bots);
        QFETCH(int, botSlots);
        QCOMPARE(ServerScript::openMohaaBotSlots(maxPlayers, bots), botSlots);
    }

    void scriptLines_data() {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("cheats");
        // Lines that must be found in this order; other lines may stand between them.
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("empty rotation") << ""
                                        << "A" << false << QByteArrayList{"seta sv_maplist \"\"", "map \"\""};
        // The first map is the text before the first space, which is empty here. The rotation
        // itself is written unchanged, leading space included.
        QTest::newRow("rotation beginning with a space")
            << " dm/mohdm1 dm/mohdm2"
            << "A" << false << QByteArrayList{"seta sv_maplist \" dm/mohdm1 dm/mohdm2\"", "map \"\""};
        QTest::newRow("first map") << "dm/mohdm1 dm/mohdm2"
                                   << "A" << false << QByteArrayList{"map \"dm/mohdm1\""};
        // The accented letter exists in Latin-1 and stays the single byte e9. The euro sign does
        // not and becomes a question mark, as does the emoji, which takes two UTF-16 units but
        // gives one mark.
        QTest::newRow("latin-1 and beyond") << "x" << QString::fromUtf8("Caf\u00e9 \u20ac \U0001F600")
                                            << false << QByteArrayList{"set sv_hostname \"Caf\xe9 ? ?\""};
        // The quote would end the quoted value and the line break would end the line, so each is
        // replaced. The semicolon may stay, because between the quotes it does not separate
        // commands.
        QTest::newRow("quote and line break cannot start a command")
            << "x"
            << "a\";quit\nexec evil" << false << QByteArrayList{"set sv_hostname \"a?;quit?exec evil\""};
        // The order is what matters: the later line with 1 has to win over the earlier one with 0,
        // and the search below would fail if they were swapped.
        QTest::newRow("cheating sets developer twice")
            << "x"
            << "A" << true
            << QByteArrayList{"set developer 0", "set cheats 1", "set thereisnomonkey 1", "set developer 1"};
    }
    void scriptLines() {
        QFETCH(QString, rotation);
        QFETCH(QString, serverName);
        QFETCH(bool, cheats);
        QFETCH(QByteArrayList, expected);
        ServerSettings settings;
        settings.serverName = serverName;
        settings.setAllowCheating = cheats;
        const QByteArrayList lines =
            ServerScript::bytes(ServerEngine::Spearhead, settings, 1, rotation).split('\n');
        QCOMPARE(lines.size(), 54); // 53 lines, then the empty piece after the last line feed
        qsizetype from = 0;
        // Whole lines are compared, and each search continues behind the last hit, which is what
        // tells the two developer lines apart.
        for (const QByteArray& line : expected) {
            const qsizetype at = lines.indexOf(line, from);
            QVERIFY2(at >= 0, line.constData());
            from = at + 1;
        }
    }

    // A failed write must leave the previous script complete, neither emptied nor half replaced.
    void failedWriteKeepsOldScript() {
        QTemporaryDir game;
        QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        const QString script = ServerScript::path(game.path());
        writeText(script, "old script\n");
        {
            // The protection covers the folder's entries, not the content of the existing script.
            // Code that overwrote the script in place would therefore succeed here and fail the
            // test; a new file cannot be created. The inner block ends the protection before the
            // next write.
            ReadOnlyFolder readOnly(game.filePath(QStringLiteral("main")));
            QVERIFY(readOnly.ok);
            QVERIFY(!ServerScript::write(game.path(), ServerEngine::Spearhead, ServerSettings(), 1,
                                         QStringLiteral("x")));
            QCOMPARE(readFileBytes(script), QByteArray("old script\n"));
        }
        // The same call succeeds once the folder is writable again, which shows that the
        // protection was what made it fail.
        QVERIFY(ServerScript::write(game.path(), ServerEngine::Spearhead, ServerSettings(), 1,
                                    QStringLiteral("x")));
        QVERIFY(readFileBytes(script).startsWith("// Created by Morvane -Spearhead-]\n"));
        // A game folder that does not exist is reported as a failure; the folder is not created on
        // the way.
        QVERIFY(!ServerScript::write(game.filePath(QStringLiteral("missing")), ServerEngine::OpenMoHAA,
                                     ServerSettings(), 1, {}));
    }

    // A script that stays holds the rcon password: its deletion reports the system's reason.
    void removalReportsFailure_data() {
        // What lies at the script's place before the removal; the test prepares it according to
        // this word.
        QTest::addColumn<QString>("before");
        // Chooses between the two removal functions: the one that also tells whether a script was
        // found, and the plain one.
        QTest::addColumn<bool>("leftOver");
        // Compared just for the left-over removal, since the plain one reports nothing but an
        // error.
        QTest::addColumn<bool>("found");
        QTest::addColumn<bool>("failed");
        QTest::newRow("removed") << "script" << false << true << false;
        // A script that is not there counts as removed: no error, because nothing with the
        // password remains.
        QTest::newRow("already gone") << "none" << false << false << false;
        QTest::newRow("no main folder") << "no main" << false << false << false;
        QTest::newRow("read-only folder") << "read-only" << false << true << true;
        QTest::newRow("left over, removed") << "script" << true << true << false;
        QTest::newRow("left over, none") << "none" << true << false << false;
        QTest::newRow("left over, a link is not followed") << "link" << true << false << false;
        QTest::newRow("a link is not followed") << "link" << false << false << false;
        QTest::newRow("left over, read-only folder") << "read-only" << true << true << true;
    }
    void removalReportsFailure() {
        QFETCH(QString, before);
        QFETCH(bool, leftOver);
        QFETCH(bool, found);
        QFETCH(bool, failed);
        QTemporaryDir game;
        const QString script = ServerScript::path(game.path());
        const QString elsewhere = game.filePath(QStringLiteral("elsewhere.cfg"));
        if (before != QLatin1String("no main"))
            QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        // The read-only case needs a script as well, as otherwise there would be nothing whose
        // deletion could fail.
        if (before == QLatin1String("script") || before == QLatin1String("read-only"))
            writeText(script, "set rconPassword \"pw\"\n");
        if (before == QLatin1String("link")) {
            writeText(elsewhere, "kept\n");
            // The link stands at the script's path and points to the other file, so following it
            // would reach "kept".
            QVERIFY(QFile::link(elsewhere, script));
        }
        // Optional, because a few rows alone need the protection. It is declared after the
        // temporary folder and so is lifted before that is cleaned up.
        std::optional<ReadOnlyFolder> readOnly;
        if (before == QLatin1String("read-only")) {
            readOnly.emplace(game.filePath(QStringLiteral("main")));
            QVERIFY(readOnly->ok);
        }
        QString error;
        if (leftOver) {
            const ServerScript::LeftOverRemoval removal = ServerScript::removeLeftOver(game.path());
            QCOMPARE(removal.found, found);
            error = removal.error;
        } else {
            error = ServerScript::remove(game.path());
        }
        // An empty string means success, so the error text doubles as the result.
        QCOMPARE(!error.isEmpty(), failed);
        // A link is left where it is: only a regular file is ever deleted.
        QCOMPARE(QFileInfo(script).exists() || QFileInfo(script).isSymLink(),
                 failed || before == QLatin1String("link"));
        // The two ways of protecting the folder fail differently: the immutable attribute, used
        // for root, gives EPERM, and missing write permission gives EACCES.
        if (failed)
            QCOMPARE(error, QString::fromLocal8Bit(std::strerror(::geteuid() == 0 ? EPERM : EACCES)));
        // The file behind the link must still exist with its content, whichever function was
        // called.
        if (before == QLatin1String("link"))
            QCOMPARE(readFileBytes(elsewhere), QByteArray("kept\n"));
    }

    // ---- console buffer and command lines

    void consoleLimit_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("below") << 100 << false;
        // The limit is checked against what is already held, before the new text is added: 16384
        // characters still take the chunk and end up longer than the limit, 16385 are thrown away
        // first.
        QTest::newRow("at the limit appends") << 16384 << false;
        QTest::newRow("beyond the limit replaces") << 16385 << true;
    }
    void consoleLimit() {
        QFETCH(int, length);
        QFETCH(bool, replaced);
        ConsoleBuffer console;
        console.replace(QString(length, u'x'));
        // Asking from generation 0 and length 0 yields the current position, from which a reader
        // of the console continues.
        const ConsoleBuffer::Update before = console.changesSince(0, 0);
        console.gotData("chunk\n");
        QCOMPARE(console.snapshot(),
                 replaced ? QStringLiteral("chunk\n") : QString(length, u'x') + "chunk\n");
        // A reader gives back the position it last saw. After an append it receives the new part;
        // after a replacement the old position is worthless and it receives the whole new content,
        // flagged as replaced.
        const ConsoleBuffer::Update after = console.changesSince(before.generation, before.length);
        QCOMPARE(after.replaced, replaced);
        // Both cases yield the same text, for different reasons: once as the addition, once as all
        // there is. The flag above is what tells a reader whether to clear its view.
        QCOMPARE(after.text, replaced ? QStringLiteral("chunk\n") : QStringLiteral("chunk\n"));
        // Only gotData applies the limit.
        console.append(QString(20000, u'y'));
        console.append(QStringLiteral("z"));
        QVERIFY(console.snapshot().endsWith(u'z'));
    }

    void consoleSignalsOncePerBatch() {
        ConsoleBuffer console;
        QSignalSpy changed(&console, &ConsoleBuffer::changed);
        console.gotData("a");
        console.gotData("b");
        console.append(QStringLiteral("c"));
        // Three additions, one signal: it announces that something is waiting, not how much, which
        // keeps a chatty server from flooding its listeners.
        QCOMPARE(changed.size(), 1);
        // Fetching the changes arms the signal again, so a listener that never fetches would not
        // be told a second time.
        const ConsoleBuffer::Update update = console.changesSince(0, 0);
        QCOMPARE(update.text, QStringLiteral("abc"));
        console.gotData("d");
        QCOMPARE(changed.size(), 2);
        QCOMPARE(console.changesSince(update.generation, update.length).text, QStringLiteral("d"));
    }

    // Between batches the reader rests and listens again, whatever the server writes meanwhile,
    // a line per write as a server does; it counts as active until the output ends.
    void readerKeepsReadingAfterItsRests() {
        int ends[2];
        // Both ends are non-blocking: the reader can empty the pipe and return to the event loop,
        // and a full pipe would make the write below fail instead of hanging the test.
        QCOMPARE(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        ConsoleBuffer console;
        OutputReader reader(ends[0], console);
        QSignalSpy finished(&reader, &OutputReader::finished);
        QByteArray written;
        for (int batch = 0; batch < 3; ++batch) {
            for (int line = 0; line < 20; ++line) {
                const QByteArray text =
                    "batch " + QByteArray::number(batch) + " line " + QByteArray::number(line) + "\n";
                // A short write would leave the expected text ahead of what the pipe received, so
                // the full length is checked for each line.
                QCOMPARE(::write(ends[1], text.constData(), size_t(text.size())), ssize_t(text.size()));
                written += text;
            }
            // Waiting runs the event loop, where the reader does its work. The next batch starts
            // after this one has been read completely, so the reader has gone idle in between and
            // must wake again.
            QTRY_COMPARE(console.snapshot(), QString::fromLatin1(written));
            QVERIFY(reader.isActive());
        }
        ::close(ends[1]);
        // Closing the last write end lets the reader see the end of the output, and it must
        // announce that exactly once.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!reader.isActive());
        // Counts the bytes across all batches and rests, so none was lost or read twice.
        QCOMPARE(reader.totalBytes(), written.size());
        ::close(ends[0]);
    }

    void decodesOutput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii with line ends") << QByteArray("map: dm\r\n\tx\n") << "map: dm\r\n\tx\n";
        // Each byte outside ASCII becomes a question mark of its own, so the two UTF-8 bytes of
        // the accented letter give two. The expected text is split in two literals because two
        // question marks followed by an exclamation mark form a trigraph.
        QTest::newRow("high bytes, none dropped") << QByteArray("caf\xc3\xa9!")
                                                  << "caf?"
                                                     "?!";
        // The length is given because the constructor would otherwise stop at the zero byte.
        QTest::newRow("nul") << QByteArray("a\0b", 3) << "a?b";
        QTest::newRow("escape kept") << QByteArray("^7\x1b[0m") << "^7\x1b[0m";
    }
    void decodesOutput() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(ConsoleBuffer::decodeOutput(bytes), text);
    }

    void encodesCommands_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("plain") << "status" << QByteArray("status\n");
        // Commands are reduced to ASCII, unlike the server name in the script, which keeps its
        // Latin-1 letters. Each replaced letter gives one question mark, so the length in
        // characters stays the same.
        QTest::newRow("accented") << QString::fromUtf8("say J\u00fcrgen a gagn\u00e9")
                                  << QByteArray("say J?rgen a gagn?\n");
        // The emoji is a pair of UTF-16 units but becomes one question mark, not two.
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("say \U0001F600!") << QByteArray("say ?!\n");
        // An empty command still gives a line of its own.
        QTest::newRow("empty") << "" << QByteArray("\n");
    }
    void encodesCommands() {
        QFETCH(QString, command);
        QFETCH(QByteArray, line);
        QCOMPARE(CommandChannel::encodeLine(command), line);
    }

    // ---- the child process

    // A launch is blocked only by a server of its own game folder: its executable or its working
    // folder lies there. The same program of another folder does not count, nor another name.
    void runningServerOfTheFolder_data() {
        QTest::addColumn<QString>("program"); // the file copied, into this folder or the other
        QTest::addColumn<QString>("link");    // a link in this folder to the program in the other
        QTest::addColumn<bool>("runHere");    // the working folder: this folder or the other
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("runs");
        const QString server = QStringLiteral("mohaas_server");
        // This name has 16 characters, and Linux keeps 15 of a process name, here
        // "omohaaded.x86_6". Comparing with the kept name alone would never find it.
        const QString longName = QStringLiteral("omohaaded.x86_64");
        QTest::newRow("this folder") << server << "" << true << server << true;
        QTest::newRow("another folder") << server << "" << false << server << false;
        QTest::newRow("another letter case") << server << "" << true << "MOHAAS_SERVER" << false;
        QTest::newRow("further characters") << server << "" << true << "mohaas_serverX" << false;
        QTest::newRow("fewer characters") << server << "" << true << "mohaas_serve" << false;
        QTest::newRow("a name beyond what the system keeps") << longName << "" << true << longName << true;
        QTest::newRow("a long name in another folder") << longName << "" << false << longName << false;
        QTest::newRow("a link, run from this folder")
            << longName << "omohaaded" << true << "omohaaded" << true;
        // The link lies in this folder, yet the program it leads to and the working folder are
        // both in the other one, so this folder has no server running.
        QTest::newRow("a link, run from the other folder")
            << longName << "omohaaded" << false << "omohaaded" << false;
    }
    void runningServerOfTheFolder() {
        QFETCH(QString, program);
        QFETCH(QString, link);
        QFETCH(bool, runHere);
        QFETCH(QString, asked);
        QFETCH(bool, runs);
        QTemporaryDir here;
        QTemporaryDir other;
        // The program goes into this folder only if it is run here without a link; with a link it
        // always lies in the other folder, so that the link is all this folder has.
        QVERIFY(makeGameFolder(link.isEmpty() && runHere ? here : other, program));
        QString started = (link.isEmpty() && runHere ? here : other).filePath(program);
        if (!link.isEmpty()) {
            QVERIFY(QFile::link(started, here.filePath(link)));
            started = here.filePath(link);
        }
        const QString workingFolder = runHere ? here.path() : other.path();
        const QString startedName = QFileInfo(started).fileName();
        // Shows that nothing of this name was running there before, as otherwise the wait below
        // could succeed by accident.
        QVERIFY(!ProcessList::gameProcessRuns(startedName, workingFolder));

        ChildProcess child(started, {}, workingFolder);
        QCOMPARE(child.start(), QString());
        // The child takes its name when its program has been loaded, a moment after the start;
        // from then on its own folder sees it.
        QTRY_VERIFY(ProcessList::gameProcessRuns(startedName, workingFolder));
        // Asked after the child has become visible in its own folder. Before that, a row expecting
        // false would pass merely because the program was not loaded yet.
        QCOMPARE(ProcessList::gameProcessRuns(asked, here.path()), runs);
        child.closeInput(); // the end of its input ends the simulated server
        QTRY_VERIFY(!child.isRunning());
        // A server that has ended must not block the next launch.
        QVERIFY(!ProcessList::gameProcessRuns(startedName, workingFolder));
    }

    // ---- the server program, its engine and its command line

    void argumentsPerEngine_data() {
        QTest::addColumn<ServerEngine>("engine");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<QStringList>("arguments");
        // The arguments common to all OpenMoHAA rows; the rows add the network and online parts in
        // a fixed order, and the whole list is compared including that order.
        const QStringList openMohaa{"+set", "com_target_game", "1",    "+exec", "mrvsrv.cfg",
                                    "+set", "net_port",        "12203"};
        const QStringList ipv4Only{"+set", "net_enabled", "1"};
        // With IPv6 the value of net_enabled changes from 1 to 3 and a second port setting is
        // added, carrying the same number as the first.
        const QStringList ipv6Too{"+set", "net_enabled", "3", "+set", "net_port6", "12203"};
        const QStringList dedicated{"+set", "dedicated", "2"};
        QTest::newRow("Spearhead server, offline")
            << ServerEngine::Spearhead << false << false
            << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203"};
        QTest::newRow("Spearhead server, online")
            << ServerEngine::Spearhead << true << false
            << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203", "+set", "dedicated", "2"};
        // The Spearhead server has no IPv6: the setting changes nothing.
        QTest::newRow("Spearhead server, IPv6 ignored")
            << ServerEngine::Spearhead << true << true
            << QStringList{"+exec", "mrvsrv.cfg", "+set", "net_port", "12203", "+set", "dedicated", "2"};
        QTest::newRow("OpenMoHAA, offline")
            << ServerEngine::OpenMoHAA << false << false << openMohaa + ipv4Only;
        QTest::newRow("OpenMoHAA, online")
            << ServerEngine::OpenMoHAA << true << false << openMohaa + ipv4Only + dedicated;
        QTest::newRow("OpenMoHAA, IPv6 at the same port")
            << ServerEngine::OpenMoHAA << false << true << openMohaa + ipv6Too;
        QTest::newRow("OpenMoHAA, online, IPv6")
            << ServerEngine::OpenMoHAA << true << true << openMohaa + ipv6Too + dedicated;
    }
    void argumentsPerEngine() {
        QFETCH(ServerEngine, engine);
        QFETCH(bool, online);
        QFETCH(bool, ipv6);
        QFETCH(QStringList, arguments);
        QCOMPARE(launchArguments(engine, 12203, online, ipv6), arguments);
    }

    // The folder's contents and the two stored choices decide the program and its engine.
    void programAndEngineChoice_data() {
        QTest::addColumn<QStringList>("files");    // "name" an executable, "name=target" a link
        QTest::addColumn<QString>("chosenName");   // empty: nothing stored
        QTest::addColumn<QString>("chosenEngine"); // "", "spearhead" or "openmohaa"
        // The programs in the order in which they are offered, which is not alphabetical.
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("program");
        QTest::addColumn<ServerEngine>("engine");
        const ServerEngine spearhead = ServerEngine::Spearhead;
        const ServerEngine openMohaa = ServerEngine::OpenMoHAA;
        // With nothing to go by, the name and engine of the game's own server are the answer, even
        // though no such program is there.
        QTest::newRow("empty folder") << QStringList{} << ""
                                      << "" << QStringList{} << "mohaas_server" << spearhead;
        QTest::newRow("the game's server")
            << QStringList{"mohaas_server", "run.sh"} << ""
            << "" << QStringList{"mohaas_server", "run.sh"} << "mohaas_server" << spearhead;
        // Known names come first: "game.so" is executable and so is offered, but stands last
        // although the alphabet would put it first.
        QTest::newRow("only OpenMoHAA")
            << QStringList{"omohaaded.x86_64", "omohaaded", "game.so"} << ""
            << "" << QStringList{"omohaaded", "omohaaded.x86_64", "game.so"} << "omohaaded" << openMohaa;
        QTest::newRow("only a variant of OpenMoHAA")
            << QStringList{"omohaaded.x86_64"} << ""
            << "" << QStringList{"omohaaded.x86_64"} << "omohaaded.x86_64" << openMohaa;
        // Without a stored choice the game's own server wins over OpenMoHAA.
        QTest::newRow("both: the game's server")
            << QStringList{"omohaaded", "mohaas_server"} << ""
            << "" << QStringList{"mohaas_server", "omohaaded"} << "mohaas_server" << spearhead;
        QTest::newRow("both, OpenMoHAA chosen")
            << QStringList{"omohaaded", "mohaas_server"} << "omohaaded"
            << "" << QStringList{"mohaas_server", "omohaaded"} << "omohaaded" << openMohaa;
        // The name "server" says nothing about the engine; it is the name the link leads to that
        // decides.
        QTest::newRow("a link to OpenMoHAA")
            << QStringList{"omohaaded.x86_64", "server=omohaaded.x86_64"} << "server"
            << "" << QStringList{"omohaaded.x86_64", "server"} << "server" << openMohaa;
        // The first step leads to "mid", which tells no more than "server", so the chain has to be
        // followed to its end.
        QTest::newRow("a link to a link to OpenMoHAA")
            << QStringList{"omohaaded", "mid=omohaaded", "server=mid"} << "server"
            << "" << QStringList{"omohaaded", "mid", "server"} << "server" << openMohaa;
        // A stored engine outranks whatever the file name suggests, here and in the next row in
        // the opposite direction.
        QTest::newRow("the engine chosen over the name")
            << QStringList{"omohaaded"} << "omohaaded"
            << "spearhead" << QStringList{"omohaaded"} << "omohaaded" << spearhead;
        QTest::newRow("OpenMoHAA under another name")
            << QStringList{"mohaas_server"} << ""
            << "openmohaa" << QStringList{"mohaas_server"} << "mohaas_server" << openMohaa;
        // A chosen name is kept even if no such file exists, and is not swapped for the program
        // that is there.
        QTest::newRow("a name typed in, not there yet")
            << QStringList{"mohaas_server"} << "my_server"
            << "" << QStringList{"mohaas_server"} << "my_server" << spearhead;
        // A name with a path in it is treated as if none were stored, so the choice falls back to
        // what the folder holds.
        QTest::newRow("a stored name that leaves the folder")
            << QStringList{"omohaaded"} << "../omohaaded"
            << "" << QStringList{"omohaaded"} << "omohaaded" << openMohaa;
    }
    void programAndEngineChoice() {
        QFETCH(QStringList, files);
        QFETCH(QString, chosenName);
        QFETCH(QString, chosenEngine);
        QFETCH(QStringList, offered);
        QFETCH(QString, program);
        QFETCH(ServerEngine, engine);
        QTemporaryDir game;
        // A data file and a folder are no programs.
        writeText(game.filePath(QStringLiteral("readme.txt")), "not a program\n");
        QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        for (const QString& file : files) {
            // "server=mid" splits into the link's name and its target; a plain name gives one part
            // and becomes a file.
            const QStringList parts = file.split(u'=');
            if (parts.size() == 2) {
                // The target is a bare name, which the system resolves from the folder the link
                // lies in.
                QVERIFY(QFile::link(parts.at(1), game.filePath(parts.at(0))));
            } else {
                writeText(game.filePath(file), "#!/bin/sh\n");
                // The execute permission is what makes the file count as a program; its content is
                // never run here.
                QVERIFY(QFile::setPermissions(game.filePath(file), QFileDevice::ReadOwner |
                                                                       QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner));
            }
        }
        QCOMPARE(serverProgramsIn(game.path()), offered);
        std::optional<ServerEngine> storedEngine;
        if (chosenEngine == QLatin1String("spearhead"))
            storedEngine = ServerEngine::Spearhead;
        if (chosenEngine == QLatin1String("openmohaa"))
            storedEngine = ServerEngine::OpenMoHAA;
        // An empty column stands for no stored choice, which is not the same as a stored empty
        // name, so it is passed as no value.
        const ServerProgram chosen = resolveServerProgram(
            game.path(), chosenName.isEmpty() ? std::nullopt : std::optional<QString>(chosenName),
            storedEngine);
        QCOMPARE(chosen.fileName, program);
        QCOMPARE(chosen.engine, engine);
    }

    void programNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the game's server") << "mohaas_server" << true;
        QTest::newRow("OpenMoHAA") << "omohaaded.x86_64" << true;
        QTest::newRow("with a space") << "my server" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a path") << "bin/omohaaded" << false;
        QTest::newRow("an absolute path") << "/usr/bin/omohaaded" << false;
        QTest::newRow("the parent folder") << ".." << false;
        // Without a slash this name could not leave the folder, but it is refused all the same
        // because of how it begins.
        QTest::newRow("leading out") << "..server" << false;
    }
    void programNames() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(isServerProgramName(name), accepted);
    }

    void commandsReachTheServerAsAscii() {
        QTemporaryDir dir;
        QVERIFY(makeGameFolder(dir));
        // Shared, because the link handed to the channel below refers to the same child as the
        // test does.
        auto child = std::make_shared<ChildProcess>(dir.filePath(ServerProgram::defaultFileName()),
                                                    QStringList{}, dir.path());
        ConsoleBuffer console;
        // The pipes have to exist before the reader can be given its descriptor, and the reader is
        // in place before the start, so the first output is not missed. Tests that do not read the
        // output call start on its own.
        QCOMPARE(child->openPipes(), QString());
        OutputReader armed(child->outputFd(), console);
        QSignalSpy finished(&armed, &OutputReader::finished);
        QCOMPARE(child->start(), QString());
        VirtualClock clock;
        CommandChannel channel(clock);
        channel.setLink(std::make_shared<ChildLink>(child));
        channel.talkToServer(QString::fromUtf8("say Gr\u00fc\u00dfe"));
        channel.talkToServer(QStringLiteral("quit"));
        // The simulated server ends on "quit", which also means that the lines before it have been
        // read.
        QTRY_VERIFY(!child->isRunning());
        // The end of the process and the end of its output are noticed separately, so the reader
        // is waited for as well before the console is examined.
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!armed.isActive());
        QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("simserver-input.log"))),
                 QByteArray("say Gr??e\nquit\n"));
        QVERIFY(console.snapshot().contains(QStringLiteral("console: Gr??e\n")));
        // The child has gone: the line is dropped and nothing else happens.
        channel.talkToServer(QStringLiteral("status"));
        // Writing to a child that has ended reports false; it must not bring down the test through
        // a broken pipe.
        QVERIFY(!child->writeAll("status\n"));
    }

    // Lines for a server that does not read (stopped) wait in the channel, one line at most in
    // the pipe, and arrive whole and in order once it reads again; a line put first is the next
    // one read, and dropped lines never arrive.
    void linesWaitWhileTheServerIsStopped() {
        QTemporaryDir dir;
        QVERIFY(makeGameFolder(dir));
        auto child = std::make_shared<ChildProcess>(dir.filePath(ServerProgram::defaultFileName()),
                                                    QStringList{}, dir.path());
        ConsoleBuffer console;
        QCOMPARE(child->openPipes(), QString());
        OutputReader armed(child->outputFd(), console);
        QCOMPARE(child->start(), QString());
        const QString inputLog = dir.filePath(QStringLiteral("simserver-input.log"));
        // The log appears once the simulated server is running. Stopping the child before that
        // could halt it while its program is still being loaded.
        QTRY_VERIFY(QFile::exists(inputLog));
        VirtualClock clock;
        CommandChannel channel(clock);
        channel.setLink(std::make_shared<ChildLink>(child));
        // Reads the log anew on each call, so the waiting comparison below sees it grow. Skipping
        // empty parts drops the piece after the last line feed.
        const auto received = [&] {
            return QString::fromLatin1(readFileBytes(inputLog)).split(u'\n', Qt::SkipEmptyParts);
        };

        QCOMPARE(::kill(child->pid(), SIGSTOP), 0);
        // The signal is sent when kill returns, but the process may still run for a moment and
        // read a line, so the stop itself is awaited.
        QVERIFY(waitUntilStopped(child->pid()));
        QStringList expected;
        for (int i = 0; i < 20; ++i) {
            // Lines of 254 bytes, so any two read together would be cut.
            const QString line = sayLine(QString::number(i).rightJustified(248, u'x'));
            // The first line finds the pipe empty and goes straight in; the following ones stay in
            // the channel until the server has read it.
            channel.talkToServer(line);
            expected << line;
        }
        // A recorder attached now knows nothing of the lines already waiting.
        const auto recorder = CommandRecorder::attachTo(channel);
        channel.talkToServerFirst(QStringLiteral("say \"first\""));
        // Position 1 rather than 0: the first line is already in the pipe and cannot be overtaken
        // any more.
        expected.insert(1, QStringLiteral("say \"first\""));
        // The 254 bytes of the first line and its line feed.
        QCOMPARE(child->unreadInputBytes(), 255);
        // Of the 21 lines given so far one is in the pipe, which leaves 20.
        QCOMPARE(channel.queuedLines(), 20);
        // The line is recorded although it has not been written yet: the recorder notes what is
        // given to the channel, not what has reached the server.
        QCOMPARE(recorder->lines(), QList<QByteArray>{"say \"first\""});
        QCOMPARE(::kill(child->pid(), SIGCONT), 0);
        QTRY_COMPARE(received(), expected);
        QTRY_COMPARE(channel.queuedLines(), 0);

        QCOMPARE(::kill(child->pid(), SIGSTOP), 0);
        QVERIFY(waitUntilStopped(child->pid()));
        // The pipe is empty again, so this line goes in at once and is out of reach for the
        // dropping below. That is why two lines are dropped, not three.
        channel.talkToServer(QStringLiteral("status"));
        channel.talkToServer(QStringLiteral("say \"dropped\""));
        channel.talkToServer(QStringLiteral("say \"dropped too\""));
        QCOMPARE(channel.dropQueued(), 2);
        // A channel that has dropped its lines still accepts new ones, and this one waits behind
        // "status".
        channel.talkToServer(QStringLiteral("quit"));
        QCOMPARE(::kill(child->pid(), SIGCONT), 0);
        QTRY_VERIFY(!child->isRunning());
        // Skips the 21 lines of the first part, leaving what arrived after the second stop.
        QCOMPARE(received().mid(expected.size()), (QStringList{"status", "quit"}));
        // The dropped lines are missing here as well, so the record agrees with what the server
        // received.
        QCOMPARE(recorder->lines(), (QList<QByteArray>{"say \"first\"", "status", "quit"}));
    }

    // The last guard: a line longer than the engine reads whole is never written, and the
    // console says so; the lines around it go as usual.
    void tooLongALineIsRefused() {
        QTemporaryDir dir;
        QVERIFY(makeGameFolder(dir));
        auto child = std::make_shared<ChildProcess>(dir.filePath(ServerProgram::defaultFileName()),
                                                    QStringList{}, dir.path());
        ConsoleBuffer console;
        QCOMPARE(child->openPipes(), QString());
        OutputReader armed(child->outputFd(), console);
        QCOMPARE(child->start(), QString());
        VirtualClock clock;
        CommandChannel channel(clock);
        QStringList reported;
        // The report is set on the channel itself and collects the text meant for the console.
        channel.setRefusalReport([&](const QString& line) { reported << line; });
        const auto recorder = CommandRecorder::attachTo(channel);
        channel.setLink(std::make_shared<ChildLink>(child));
        // Four characters and 250 more make 254, and the line feed makes 255, the most that is
        // accepted.
        const QString longest = QStringLiteral("say ") + QString(250, u'a');
        channel.talkToServer(longest);
        // One command text with two lines in it: the first has 256 bytes with its line feed and is
        // refused, the second is judged by itself and sent. The limit applies to each line, not to
        // the text as a whole.
        channel.talkToServer(longest + u'a' + u'\n' + QStringLiteral("status"));
        channel.talkToServer(QStringLiteral("quit"));
        QTRY_VERIFY(!child->isRunning());
        QCOMPARE(reported,
                 QStringList{QStringLiteral("A console line of 256 bytes was not sent: the server reads "
                                            "at most 255 bytes of a line and would run the rest as a "
                                            "command of its own.")});
        QCOMPARE(readFileBytes(dir.filePath(QStringLiteral("simserver-input.log"))),
                 longest.toLatin1() + "\nstatus\nquit\n");
        // The refused line is not recorded, just as it does not appear in the server's log.
        QCOMPARE(recorder->lines(), (QList<QByteArray>{longest.toLatin1(), "status", "quit"}));
        // Three lines sent, three pauses: the refused one takes none.
        QCOMPARE(clock.ownerSleeps().size(), size_t(3));
    }

    void unstartableExecutableIsReported_data() {
        QTest::addColumn<bool>("exists");
        // The error number of the system, whose text the start has to return.
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << false << ENOENT;
        // The file is written without execute permission, so it is found but cannot be run.
        QTest::newRow("not executable") << true << EACCES;
    }
    void unstartableExecutableIsReported() {
        QFETCH(bool, exists);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(ServerProgram::defaultFileName());
        if (exists)
            writeText(path, "#!/bin/sh\n");
        ChildProcess child(path, {}, dir.path());
        // The failure happens while the new program is being loaded, yet it is the caller of start
        // who must learn the reason; an empty string would mean success.
        QCOMPARE(child.start(), QString::fromLocal8Bit(std::strerror(error)));
        QVERIFY(!child.isRunning());
        // After a failed start there is nobody to read the input, so writing reports false as it
        // does after the child has ended.
        QVERIFY(!child.writeAll("quit\n"));
    }
};

// Provides the main function with a QCoreApplication, whose event loop the waiting checks need,
// and no graphical parts. The .moc include below is needed because a class with Q_OBJECT is
// defined in a source file rather than in a header.
QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
