/*
 * Tests how a desktop application deals with the system around it: stored preferences, the server
 * executable's permissions, the hand-over of paths between two starts, termination signals and the
 * status file. The cases work on real files, modes, sockets and signals, mostly inside a temporary
 * folder, and check the result on disk or through a signal spy. Where a hand-over is tested, the
 * listening and the sending instance share one thread, so the spy is created before anything is
 * sent and the event loop has to turn before the count is compared.
 */
#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "TestFiles.h"
#include "app/SingleInstance.h"
#include "front/ApplicationSignals.h"
#include "front/GameFolderCheck.h"
#include "front/Preferences.h"
#include "front/StatusFile.h"

namespace {

// Keeps the setuid, setgid and sticky bits along with the nine permission bits, and drops the file
// type. stat follows links, so a link yields its target's mode. A path that can't be read gives 0,
// which matches none of the modes expected here.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// QVERIFY returns from this helper alone: after a failure the calling test is marked as failed but
// still runs on.
void makeServer(const QString& folder, mode_t mode) {
    QVERIFY(installSimulatedServer(folder, {.mode = mode, .mainFolder = false}));
}

// A file that can't be opened reads as empty, so a comparison with non-empty content fails for a
// missing file too.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sets an environment variable for the length of a scope, or unsets it for a null value.
class ScopedVariable {
public:
    // The old value is read in the initialiser list, before the body changes anything. A null
    // array unsets the variable, while an empty but non-null one sets it to an empty string. Only
    // the pointer to the name is kept, so the name must outlive the object; string literals do.
    ScopedVariable(const char* name, const QByteArray& value)
        : name(name), previous(qgetenv(name)), wasSet(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    // The separate flag is needed because putting back an empty value would leave a variable
    // defined that was not defined before.
    ~ScopedVariable() {
        if (wasSet)
            qputenv(name, previous);
        else
            qunsetenv(name);
    }
    // A copy would restore the variable a second time, possibly after a later change, so copying
    // is ruled out.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name;
    QByteArray previous;
    bool wasSet;
};

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and its namesake then runs once per row, fetching the columns by name.
class TestAppShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentDiffersFromEmpty() {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.conf")));
        QVERIFY(!prefs.value(QStringLiteral("serverID")).has_value());
        // Storing a null string must still create the key. A null and an empty QString compare
        // equal, so only has_value tells a stored empty value from an absent one.
        prefs.setServerID(QString());
        QVERIFY(prefs.value(QStringLiteral("serverID")).has_value());
        QCOMPARE(*prefs.value(QStringLiteral("serverID")), QString());

        // A second store on the same file sees the value, as the next start does.
        Preferences again(dir.filePath(QStringLiteral("prefs.conf")));
        QVERIFY(again.contains(QStringLiteral("serverID")));
    }

    void passwordMadeOnce() {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.conf")));
        int made = 0;
        // Counts its calls and puts the count in the password, so a second call would show up as
        // pw2. The second store must return pw1 from the file without calling it.
        const auto generator = [&made] {
            ++made;
            return QStringLiteral("pw%1").arg(made);
        };
        QCOMPARE(prefs.defaultRconPassword(generator), QStringLiteral("pw1"));
        QCOMPARE(Preferences(dir.filePath(QStringLiteral("prefs.conf"))).defaultRconPassword(generator),
                 QStringLiteral("pw1"));
        QCOMPARE(made, 1);
    }

    void framesKeepTheirBytes() {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.conf")));
        QVERIFY(prefs.frame(QStringLiteral("winMain")).isEmpty());
        // The explicit length is needed because the second byte is zero: 3 raw bytes plus the 8
        // letters of "geometry" make 11. Without it the array would end after the first byte. The
        // 0xff byte would show any conversion through text.
        const QByteArray blob("\x01\x00\xffgeometry", 11);
        prefs.setFrame(QStringLiteral("winMain"), blob);
        QCOMPARE(Preferences(dir.filePath(QStringLiteral("prefs.conf"))).frame(QStringLiteral("winMain")),
                 blob);
    }

    // Execute bits alone do not make a file Ready: 0777 and 0775 have them but let others or the
    // group write, and 04755 adds setuid. The states travel as int, so the enum needs no
    // registration as a metatype.
    void executableState_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("state");
        QTest::newRow("0755") << 0755 << false << int(ExecutableState::Ready);
        QTest::newRow("0644") << 0644 << false << int(ExecutableState::NotExecutable);
        QTest::newRow("0777") << 0777 << false << int(ExecutableState::NotExecutable);
        QTest::newRow("0775") << 0775 << false << int(ExecutableState::NotExecutable);
        QTest::newRow("setuid 04755") << 04755 << false << int(ExecutableState::NotExecutable);
        QTest::newRow("0755 through a link") << 0755 << true << int(ExecutableState::Ready);
        QTest::newRow("0644 through a link") << 0644 << true << int(ExecutableState::NotExecutable);
    }
    void executableState() {
        QFETCH(int, mode);
        QFETCH(bool, throughLink);
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString game = dir.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(game));
        // Only the executable is a link; the game folder is a real one. The check has to judge the
        // target's mode: on Linux a link's own mode reads as 0777, which would turn the 0755 row
        // into NotExecutable.
        if (throughLink) {
            const QString real = dir.filePath(QStringLiteral("real"));
            QVERIFY(QDir().mkpath(real));
            makeServer(real, mode_t(mode));
            QVERIFY(
                QFile::link(GameFolderCheck::executablePath(real), GameFolderCheck::executablePath(game)));
        } else {
            makeServer(game, mode_t(mode));
        }
        QCOMPARE(int(GameFolderCheck::check(game)), state);
    }

    // Something can exist at the executable's path and still count as Missing: a link without a
    // target, or a folder, whose execute bits only mean that it may be entered.
    void missingServer_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("dangling link") << "link";
        QTest::newRow("folder") << "folder";
    }
    void missingServer() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = GameFolderCheck::executablePath(dir.path());
        if (kind == QLatin1String("link"))
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        QCOMPARE(GameFolderCheck::check(dir.path()), ExecutableState::Missing);
    }

    void repairKeepsDates() {
        QTemporaryDir dir;
        makeServer(dir.path(), 0644);
        const QString path = GameFolderCheck::executablePath(dir.path());
        // The file is set 30 days back so that a repair which rewrites or touches it would show as
        // a fresh date. setFileTime needs the file open.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-30);
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        file.close();
        // Read back from disk instead of reusing the value set above, since the file system may
        // store times with less precision.
        const QDateTime before = QFileInfo(path).lastModified();

        QVERIFY(GameFolderCheck::repair(dir.path()));
        QCOMPARE(modeOf(path), mode_t(0755));
        QCOMPARE(QFileInfo(path).lastModified(), before);
        QCOMPARE(GameFolderCheck::check(dir.path()), ExecutableState::Ready);
    }

    void repairOfNothingFails() {
        QTemporaryDir dir;
        // No executable was installed, so repair has nothing to change and must report false.
        QVERIFY(!GameFolderCheck::repair(dir.path()));
    }

    void secondStartHandsOverItsPaths() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("socket"));
        SingleInstance first(name);
        QVERIFY(!first.handOver({QStringLiteral("/x")}, 200)); // nobody there yet
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);

        SingleInstance second(name);
        // The space, the newline and the non-ASCII letters show that paths must arrive whole: a
        // message split at white space or lines would yield more than two entries.
        const QStringList paths{QStringLiteral("/tmp/a b.mrvsrv"), QStringLiteral("/tmp/Ünï\ncode.mrvsrv")};
        QVERIFY(second.handOver(paths));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), paths);
    }

    void terminationSignalsReachTheEventLoop_data() {
        QTest::addColumn<int>("number");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void terminationSignalsReachTheEventLoop() {
        QFETCH(int, number);
        // The watcher has to exist before the signal is raised; otherwise the default action of
        // these signals would end the test process.
        ApplicationSignals watcher;
        QSignalSpy requested(&watcher, &ApplicationSignals::terminationRequested);
        QCOMPARE(::raise(number), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), number);
    }

    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("socket"));
        QFile stale(name);
        // An ordinary file is enough to block the name, because binding a local socket to an
        // existing path fails. listen can succeed only if the leftover is moved out of the way.
        QVERIFY(stale.open(QIODevice::WriteOnly)); // left behind by an instance that crashed
        stale.close();
        SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);
        QVERIFY(SingleInstance(name).handOver({QStringLiteral("/p")}));
        QTRY_COMPARE(received.count(), 1);
    }

    void brokenOffMessageIsIgnored() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("socket"));
        SingleInstance first(name);
        QVERIFY(first.listen());
        // The socket is open to its owner alone; on Linux, connecting requires write permission on
        // it.
        QCOMPARE(modeOf(name), mode_t(0600));
        QSignalSpy received(&first, &SingleInstance::pathsReceived);

        // A start that dies halfway through its message hands nothing over.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Zeroing the structure supplies the terminator of sun_path, which the memcpy below leaves
        // out.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // The start of a serialised QStringList, with big-endian numbers: a count of 1, a string
        // length of 40 bytes, then 0 and 47, the UTF-16 code of "/". Only 2 of the 40 promised
        // bytes follow.
        const char half[] = {0, 0, 0, 1, 0, 0, 0, 40, 0, 47};
        QCOMPARE(::write(fd, half, sizeof(half)), ssize_t(sizeof(half)));
        ::close(fd);

        QVERIFY(SingleInstance(name).handOver({QStringLiteral("/whole.mrvsrv")}));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/whole.mrvsrv")});
        // Leaves time for a late signal from the broken message, which would raise the count to 2.
        QTest::qWait(50);
        QCOMPARE(received.count(), 1);
    }
    // A message that claims more paths than a hand-over can hold is dropped before any room is
    // made for them; the instance goes on taking hand-overs.
    void handOverWithAHugeCountIsRefused_data() {
        QTest::addColumn<QByteArray>("message");
        // Read as a big-endian count this is 4294967280. Nothing follows it, so the instance must
        // refuse on the count alone, without waiting for paths.
        QTest::newRow("four thousand million paths") << QByteArray("\xff\xff\xff\xf0", 4);
        QByteArray overLimit;
        {
            // Here the message is complete: 4 bytes of count, then 1001 times 4 bytes of length
            // and 4 of UTF-16 text, 8012 in all. The refusal therefore can't come from missing
            // data.
            QDataStream out(&overLimit, QIODevice::WriteOnly);
            QStringList paths;
            for (int i = 0; i < 1001; ++i)
                paths << QStringLiteral("/p");
            out << paths;
        }
        QTest::newRow("one more than the limit") << overLimit;
    }
    void handOverWithAHugeCountIsRefused() {
        QFETCH(QByteArray, message);
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("socket"));
        SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);

        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        // Nothing reads while this thread is writing, so the whole message has to fit into the
        // socket's buffer.
        QCOMPARE(::write(fd, message.constData(), std::size_t(message.size())), ssize_t(message.size()));
        // The sender stays connected: the instance itself closes the connection.
        const auto closedByTheInstance = [fd] {
            pollfd entry{fd, POLLIN, 0};
            char byte = 0;
            return ::poll(&entry, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
        };
        QTRY_VERIFY(closedByTheInstance());
        ::close(fd);
        QCOMPARE(received.count(), 0);

        // Both ends are on this thread: the hand-over's wait for the instance to close is cut short.
        QVERIFY(SingleInstance(name).handOver({QStringLiteral("/whole.mrvsrv")}, 300));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/whole.mrvsrv")});
    }

    // Without a runtime folder the socket lives in a folder of the user's own, 0700, in the
    // temporary folder; a name there that another user took first, or a link, is not used.
    void socketFolderWithoutRuntimeFolder_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("used");
        QTest::newRow("made") << "none" << true;
        QTest::newRow("ours, but open to all") << "open" << true;
        QTest::newRow("a link") << "link" << false;
        QTest::newRow("another user's") << "other user" << false;
    }
    void socketFolderWithoutRuntimeFolder() {
        QFETCH(QString, before);
        QFETCH(bool, used);
        if (before == QLatin1String("other user") && ::geteuid() != 0)
            QSKIP("Needs root to make a folder that belongs to another user.");
        // Created before TMPDIR is changed, so it lies in the regular temporary folder.
        // Destruction runs in reverse order: the variables are restored before this folder is
        // deleted.
        QTemporaryDir temporary;
        const ScopedVariable runtime("XDG_RUNTIME_DIR", QByteArray());
        const ScopedVariable tmpdir("TMPDIR", QFile::encodeName(temporary.path()));
        // Must match the name that defaultSocketName builds, which uses the user's number: for
        // user 1000 it is morvane-1000.
        const QString folder = temporary.filePath(QStringLiteral("morvane-%1").arg(::getuid()));
        const QByteArray folderName = QFile::encodeName(folder);
        if (before == QLatin1String("open") || before == QLatin1String("other user")) {
            QVERIFY(QDir().mkdir(folder));
            // mkdir is subject to the umask, and 022 would leave 0755, so the mode is set
            // explicitly.
            QCOMPARE(::chmod(folderName.constData(), 0777), 0);
        }
        if (before == QLatin1String("other user"))
            QCOMPARE(::chown(folderName.constData(), 65534, 65534), 0);
        if (before == QLatin1String("link")) {
            QVERIFY(QDir().mkdir(temporary.filePath(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(temporary.filePath(QStringLiteral("elsewhere")), folder));
        }

        const QString name = SingleInstance::defaultSocketName();
        if (!used) {
            // A refused folder yields an empty name, and an instance with that name neither
            // listens nor hands over, instead of falling back to another place.
            QCOMPARE(name, QString());
            SingleInstance alone(name);
            QVERIFY(!alone.listen());
            QVERIFY(!alone.handOver({QStringLiteral("/p")}, 200));
            // QDir::System is needed for the listing to include sockets. In the row with another
            // user's folder, "elsewhere" does not exist and the list is empty anyway.
            QCOMPARE(
                QDir(temporary.filePath(QStringLiteral("elsewhere"))).entryList(QDir::System | QDir::Files),
                QStringList());
            return;
        }
        QCOMPARE(QFileInfo(name).path(), folder);
        // In the "open" row the folder began as 0777, so this shows that it was tightened and not
        // merely accepted.
        QCOMPARE(modeOf(folder), mode_t(0700));
        SingleInstance first(name);
        QVERIFY(first.listen());
        QSignalSpy received(&first, &SingleInstance::pathsReceived);
        // Asks for the name again, now that the folder exists: a later start must arrive at the
        // same socket.
        QVERIFY(SingleInstance(SingleInstance::defaultSocketName()).handOver({QStringLiteral("/p")}, 300));
        QTRY_COMPARE(received.count(), 1);
    }

    // The preferences hold the default rcon password: the file and its folder are the user's
    // alone after a write, also where an earlier version left them open.
    void preferencesArePrivate_data() {
        QTest::addColumn<bool>("earlier");
        QTest::newRow("new") << false;
        QTest::newRow("left open before") << true;
    }
    void preferencesArePrivate() {
        QFETCH(bool, earlier);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config/MORV"));
        const QString file = folder + QStringLiteral("/Morvane.conf");
        if (earlier) {
            QVERIFY(QDir().mkpath(folder));
            QFile open(file);
            QVERIFY(open.open(QIODevice::WriteOnly));
            open.write("[General]\ngameAppPath=/games/moh\n");
            open.close();
            QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0644), 0);
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
        }
        Preferences prefs(file);
        // Asking for the password stores it, and that first write has to create the file and
        // folder or tighten the ones already there.
        QCOMPARE(prefs.defaultRconPassword([] { return QStringLiteral("secret-pw"); }),
                 QStringLiteral("secret-pw"));
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(folder), mode_t(0700));
        // Closing the permissions must not cost the settings already in the file.
        if (earlier)
            QCOMPARE(prefs.value(QStringLiteral("gameAppPath")),
                     std::optional<QString>(QStringLiteral("/games/moh")));
        // A second write must keep the mode too; a file replaced by one with default permissions
        // would often end up as 0644. sync brings the write to disk before the mode is read.
        prefs.setFrame(QStringLiteral("winMain"), QByteArray("frame"));
        prefs.sync();
        QCOMPARE(modeOf(file), mode_t(0600));
    }

    // The status file in a folder everybody may write (as /tmp): a link another user planted at
    // its name is replaced by the status, and left alone at the end; its target is untouched.
    void statusFileLinkIsNotFollowed() {
        if (::geteuid() != 0)
            QSKIP("Needs root: the link is planted as another user (nobody) in a shared folder.");
        QTemporaryDir home;
        QTemporaryDir shared;
        QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        const QString bashrc = home.filePath(QStringLiteral(".bashrc"));
        QFile target(bashrc);
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.write("export PATH\n");
        target.close();
        const QString status = shared.filePath(QStringLiteral("status.json"));
        // lchown changes the owner of the link itself, where chown would follow it to the target.
        // Linking fails if the name is taken, so the status file must be removed before planting
        // again.
        const auto plant = [&] {
            return QFile::link(bashrc, status) &&
                   ::lchown(QFile::encodeName(status).constData(), 65534, 65534) == 0;
        };
        QVERIFY(plant());
        ServerRun::Players players;
        players.map = QStringLiteral("obj/obj_team2");
        QCOMPARE(StatusFile::write(status, players, QDateTime::currentDateTime()), QString());
        QVERIFY(!QFileInfo(status).isSymLink());
        QVERIFY(readAll(status).contains("\"map\": \"obj/obj_team2\""));
        QCOMPARE(readAll(bashrc), QByteArray("export PATH\n"));

        StatusFile::remove(status);
        QVERIFY(!QFileInfo::exists(status));
        QVERIFY(plant());
        // The same call that deleted the regular status file above must now leave the link in
        // place.
        StatusFile::remove(status);
        QVERIFY(QFileInfo(status).isSymLink());
        QCOMPARE(readAll(bashrc), QByteArray("export PATH\n"));
    }
};

// Runs the tests under a QCoreApplication, which provides the event loop the QTRY checks need
// without requiring a display. The moc include below is needed because the Q_OBJECT class is
// defined in a source file.
QTEST_GUILESS_MAIN(TestAppShell)
#include "test_app_shell.moc"
