#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "server/ChildProcess.h"
#include "server/CommandChannel.h"
#include "server/ConsoleBuffer.h"
#include "server/OutputReader.h"
#include "server/ProcessList.h"
#include "server/ServerScript.h"
#include "server/VirtualClock.h"
#include "settings/ServerSettings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeText(const QString& path, const QByteArray& content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
}

// A game folder with a main folder and the simulated server installed under the given name.
bool makeGameFolder(const QTemporaryDir& dir,
                    const QString& executableName = ProcessList::serverProcessName()) {
    const QString executable = dir.filePath(executableName);
    return QDir(dir.path()).mkpath(QStringLiteral("main")) &&
           QFile::copy(QStringLiteral(MORVANE_SIMSERVER), executable) &&
           QFile::setPermissions(executable,
                                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// Makes a folder refuse new files even for root (the tests may run as root, for whom permission
// bits do not count): the immutable attribute where root runs the test, the mode bits otherwise.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString& path) : path(path) { apply(true); }
    ~ReadOnlyFolder() { apply(false); }
    bool ok = false;

private:
    void apply(bool on) {
        if (::geteuid() != 0) {
            ok = QFile::setPermissions(path, on ? QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                : QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner);
            return;
        }
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            ::close(fd);
    }
    QString path;
};

} // namespace

class TestServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- the start-up script

    void scriptMatchesFixture_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("lines");
        QTest::newRow("online") << true << "default-online.cfg" << 53;
        QTest::newRow("offline") << false << "default-offline.cfg" << 51;
    }
    void scriptMatchesFixture() {
        QFETCH(bool, online);
        QFETCH(QString, fixture);
        QFETCH(int, lines);
        ServerSettings settings;
        settings.isOnlineServer = online;
        settings.setRconPass = QStringLiteral("s3cret");
        settings.onlineServer1 = QStringLiteral("master.example.org");
        QTemporaryDir game;
        QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        QVERIFY(ServerScript::write(game.path(), settings, 4, QStringLiteral("obj/obj_team2 obj/obj_team4")));
        const QByteArray written = readAll(ServerScript::path(game.path()));
        QCOMPARE(written, readAll(QStringLiteral(MORVANE_TEST_DATA "/server/") + fixture));
        QCOMPARE(written.count('\n'), lines);
        QVERIFY(!written.contains('\r'));
        QCOMPARE(written.contains("seta sv_gamespy 0\n"), !online);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(ServerScript::path(game.path())).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, 0600u);
    }

    void scriptLines_data() {
        QTest::addColumn<QString>("rotation");
        QTest::addColumn<QString>("serverName");
        QTest::addColumn<bool>("cheats");
        QTest::addColumn<QByteArrayList>("expected");
        QTest::newRow("empty rotation") << ""
                                        << "A" << false << QByteArrayList{"seta sv_maplist \"\"", "map \"\""};
        QTest::newRow("rotation beginning with a space")
            << " dm/mohdm1 dm/mohdm2"
            << "A" << false << QByteArrayList{"seta sv_maplist \" dm/mohdm1 dm/mohdm2\"", "map \"\""};
        QTest::newRow("first map") << "dm/mohdm1 dm/mohdm2"
                                   << "A" << false << QByteArrayList{"map \"dm/mohdm1\""};
        QTest::newRow("latin-1 and beyond") << "x" << QString::fromUtf8("Caf\u00e9 \u20ac \U0001F600")
                                            << false << QByteArrayList{"set sv_hostname \"Caf\xe9 ? ?\""};
        QTest::newRow("quote and line break cannot start a command")
            << "x"
            << "a\";quit\nexec evil" << false << QByteArrayList{"set sv_hostname \"a?;quit?exec evil\""};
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
        const QByteArrayList lines = ServerScript::bytes(settings, 1, rotation).split('\n');
        QCOMPARE(lines.size(), 54); // 53 lines, then the empty piece after the last line feed
        qsizetype from = 0;
        for (const QByteArray& line : expected) {
            const qsizetype at = lines.indexOf(line, from);
            QVERIFY2(at >= 0, line.constData());
            from = at + 1;
        }
    }

    void failedWriteKeepsOldScript() {
        QTemporaryDir game;
        QVERIFY(QDir(game.path()).mkdir(QStringLiteral("main")));
        const QString script = ServerScript::path(game.path());
        writeText(script, "old script\n");
        {
            ReadOnlyFolder readOnly(game.filePath(QStringLiteral("main")));
            QVERIFY(readOnly.ok);
            QVERIFY(!ServerScript::write(game.path(), ServerSettings(), 1, QStringLiteral("x")));
            QCOMPARE(readAll(script), QByteArray("old script\n"));
        }
        QVERIFY(ServerScript::write(game.path(), ServerSettings(), 1, QStringLiteral("x")));
        QVERIFY(readAll(script).startsWith("// Created by Morvane -Spearhead-]\n"));
        ServerScript::remove(game.path());
        QVERIFY(!QFile::exists(script));
        ServerScript::remove(game.path()); // already gone: no harm
        QVERIFY(!ServerScript::write(game.filePath(QStringLiteral("missing")), ServerSettings(), 1, {}));
    }

    // ---- console buffer and command lines

    void consoleLimit_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("replaced");
        QTest::newRow("below") << 100 << false;
        QTest::newRow("at the limit appends") << 16384 << false;
        QTest::newRow("beyond the limit replaces") << 16385 << true;
    }
    void consoleLimit() {
        QFETCH(int, length);
        QFETCH(bool, replaced);
        ConsoleBuffer console;
        console.replace(QString(length, u'x'));
        const ConsoleBuffer::Update before = console.changesSince(0, 0);
        console.gotData("chunk\n");
        QCOMPARE(console.snapshot(),
                 replaced ? QStringLiteral("chunk\n") : QString(length, u'x') + "chunk\n");
        const ConsoleBuffer::Update after = console.changesSince(before.generation, before.length);
        QCOMPARE(after.replaced, replaced);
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
        QCOMPARE(changed.size(), 1);
        const ConsoleBuffer::Update update = console.changesSince(0, 0);
        QCOMPARE(update.text, QStringLiteral("abc"));
        console.gotData("d");
        QCOMPARE(changed.size(), 2);
        QCOMPARE(console.changesSince(update.generation, update.length).text, QStringLiteral("d"));
    }

    void decodesOutput_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii with line ends") << QByteArray("map: dm\r\n\tx\n") << "map: dm\r\n\tx\n";
        QTest::newRow("high bytes, none dropped") << QByteArray("caf\xc3\xa9!")
                                                  << "caf?"
                                                     "?!";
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
        QTest::newRow("accented") << QString::fromUtf8("say J\u00fcrgen a gagn\u00e9")
                                  << QByteArray("say J?rgen a gagn?\n");
        QTest::newRow("outside the basic plane")
            << QString::fromUtf8("say \U0001F600!") << QByteArray("say ?!\n");
        QTest::newRow("empty") << "" << QByteArray("\n");
    }
    void encodesCommands() {
        QFETCH(QString, command);
        QFETCH(QByteArray, line);
        QCOMPARE(CommandChannel::encodeLine(command), line);
    }

    // ---- the child process

    void processByName() {
        // A name of this test process's own, so parallel runs do not see each other.
        const QString name = QStringLiteral("morvSrv%1").arg(::getpid());
        QTemporaryDir dir;
        QVERIFY(makeGameFolder(dir, name));
        ChildProcess child(dir.filePath(name), {}, dir.path());
        QCOMPARE(child.start(), QString());
        QVERIFY(child.isRunning());
        // The child takes its name when its program has been loaded, a moment after the start.
        QTRY_VERIFY(ProcessList::gameProcessRuns(name));
        QVERIFY(!ProcessList::gameProcessRuns(name.toLower()));
        QVERIFY(!ProcessList::gameProcessRuns(name + u'X'));
        QVERIFY(!ProcessList::gameProcessRuns(name.chopped(1)));
        child.closeInput(); // the end of its input ends the simulated server
        QTRY_VERIFY(!child.isRunning());
        QVERIFY(!ProcessList::gameProcessRuns(name));
    }

    void commandsReachTheServerAsAscii() {
        QTemporaryDir dir;
        QVERIFY(makeGameFolder(dir));
        auto child = std::make_shared<ChildProcess>(dir.filePath(ProcessList::serverProcessName()),
                                                    QStringList{}, dir.path());
        ConsoleBuffer console;
        QCOMPARE(child->openPipes(), QString());
        OutputReader armed(child->outputFd(), console);
        QSignalSpy finished(&armed, &OutputReader::finished);
        QCOMPARE(child->start(), QString());
        VirtualClock clock;
        CommandChannel channel(clock);
        channel.setChild(child);
        channel.talkToServer(QString::fromUtf8("say Gr\u00fc\u00dfe"));
        channel.talkToServer(QStringLiteral("quit"));
        QTRY_VERIFY(!child->isRunning());
        QTRY_COMPARE(finished.size(), 1);
        QVERIFY(!armed.isActive());
        QCOMPARE(readAll(dir.filePath(QStringLiteral("simserver-input.log"))),
                 QByteArray("say Gr??e\nquit\n"));
        QVERIFY(console.snapshot().contains(QStringLiteral("console: Gr??e\n")));
        // The child has gone: the line is dropped and nothing else happens.
        channel.talkToServer(QStringLiteral("status"));
        QVERIFY(!child->writeAll("status\n"));
    }

    void unstartableExecutableIsReported_data() {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << false << ENOENT;
        QTest::newRow("not executable") << true << EACCES;
    }
    void unstartableExecutableIsReported() {
        QFETCH(bool, exists);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QString path = dir.filePath(ProcessList::serverProcessName());
        if (exists)
            writeText(path, "#!/bin/sh\n");
        ChildProcess child(path, {}, dir.path());
        QCOMPARE(child.start(), QString::fromLocal8Bit(std::strerror(error)));
        QVERIFY(!child.isRunning());
        QVERIFY(!child.writeAll("quit\n"));
    }
};

QTEST_GUILESS_MAIN(TestServer)
#include "test_server.moc"
