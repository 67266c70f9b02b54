/*
 * Exercises the parts of the application that need no window: the stored preferences, the check
 * and repair of the server executable, the handing over of paths between two starts, and the
 * catching of termination signals. The tests that touch the disk each work in a temporary folder
 * of their own, so they share no files and can run in any order. Persistence is proved by opening
 * a second store on the same file, and hand-over by two instances in one process that share a
 * socket name. Results that arrive through the event loop are awaited with a signal spy, which has
 * to be attached before the event is caused.
 */
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/ApplicationSignals.h"
#include "app/GameFolderCheck.h"
#include "app/Preferences.h"
#include "app/SingleInstance.h"

namespace {

// Gives 0 when the file cannot be examined, which no expected mode here equals. The mask drops the
// file type but keeps the setuid, setgid and sticky bits beside the permissions, so 04755 would
// not pass for 0755.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// The folder must already exist and hold no server yet, as QFile::copy does not overwrite. The
// mode is set by chmod afterwards because a copy takes over the permissions of its source. A
// failed QVERIFY leaves only this helper; the calling test runs on, already marked as failed.
void makeServer(const QString& folder, mode_t mode) {
    const QString path = GameFolderCheck::executablePath(folder);
    QVERIFY(QFile::copy(QStringLiteral(MORVANE_SIMSERVER), path));
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

} // namespace

class TestAppShell : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void absentDiffersFromEmpty() {
        QTemporaryDir dir;
        Preferences prefs(dir.filePath(QStringLiteral("prefs.conf")));
        QVERIFY(!prefs.value(QStringLiteral("serverID")).has_value());
        // Storing an empty string has to create the key: from here on the optional holds a value,
        // though an empty one.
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
        // Each call gives a different password, so a store that generated again would return pw2
        // and leave the counter at 2.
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
        // The length is given because the second byte is zero and would otherwise end the data: 3
        // bytes and the 8 letters of "geometry" make 11. The escape \xff stops before the g, which
        // is no hex digit.
        const QByteArray blob("\x01\x00\xffgeometry", 11);
        prefs.setFrame(QStringLiteral("winMain"), blob);
        QCOMPARE(Preferences(dir.filePath(QStringLiteral("prefs.conf"))).frame(QStringLiteral("winMain")),
                 blob);
    }

    void executableState_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<int>("state");
        QTest::newRow("0755") << 0755 << false << int(ExecutableState::Ready);
        QTest::newRow("0644") << 0644 << false << int(ExecutableState::NotExecutable);
        // Execute permission alone is not enough: a file that group or others may write to is
        // expected to be refused, and so is a setuid one.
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
        if (throughLink) {
            const QString real = dir.filePath(QStringLiteral("real"));
            QVERIFY(QDir().mkpath(real));
            makeServer(real, mode_t(mode));
            // The mode was set on the file in the other folder, so the expected state must come
            // from the link's target.
            QVERIFY(
                QFile::link(GameFolderCheck::executablePath(real), GameFolderCheck::executablePath(game)));
        } else {
            makeServer(game, mode_t(mode));
        }
        QCOMPARE(int(GameFolderCheck::check(game)), state);
    }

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
        // The kind "nothing" matches neither branch and leaves the path unoccupied. The link
        // points to a name that is never created.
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
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        const QDateTime past = QDateTime::currentDateTimeUtc().addDays(-30);
        // A date 30 days back makes any rewrite of the file visible, since that would set the
        // present time. QFile can only set it while the file is open.
        QVERIFY(file.setFileTime(past, QFileDevice::FileModificationTime));
        file.close();
        // Read back instead of reusing the value set above, as the file system may store times
        // more coarsely.
        const QDateTime before = QFileInfo(path).lastModified();

        QVERIFY(GameFolderCheck::repair(dir.path()));
        QCOMPARE(modeOf(path), mode_t(0755));
        QCOMPARE(QFileInfo(path).lastModified(), before);
        QCOMPARE(GameFolderCheck::check(dir.path()), ExecutableState::Ready);
    }

    void repairOfNothingFails() {
        QTemporaryDir dir;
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
        // The space, the non-ASCII letters and above all the line break show that paths are not
        // split or altered on the way.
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
        ApplicationSignals watcher;
        QSignalSpy requested(&watcher, &ApplicationSignals::terminationRequested);
        // The watcher must exist by now: the default action of these signals would end the test
        // process.
        QCOMPARE(::raise(number), 0);
        QTRY_COMPARE(requested.count(), 1);
        QCOMPARE(requested.at(0).at(0).toInt(), number);
    }

    void staleSocketIsReplaced() {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("socket"));
        QFile stale(name);
        // A plain file is enough to occupy the name, since binding a socket to an existing path
        // fails.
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
        // Only the owner may read or write the socket.
        QCOMPARE(modeOf(name), mode_t(0600));
        QSignalSpy received(&first, &SingleInstance::pathsReceived);

        // A start that dies halfway through its message hands nothing over.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(name);
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QCOMPARE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const char half[] = {0, 0, 0, 1, 0, 0, 0, 40, 0, 47};
        QCOMPARE(::write(fd, half, sizeof(half)), ssize_t(sizeof(half)));
        ::close(fd);

        // A complete message after the broken one shows that the listener still accepts
        // connections.
        QVERIFY(SingleInstance(name).handOver({QStringLiteral("/whole.mrvsrv")}));
        QTRY_COMPARE(received.count(), 1);
        QCOMPARE(received.at(0).at(0).toStringList(), QStringList{QStringLiteral("/whole.mrvsrv")});
        // The extra wait gives a late signal from the broken connection time to arrive, which
        // would raise the count to 2.
        QTest::qWait(50);
        QCOMPARE(received.count(), 1);
    }
};

// Runs with a QCoreApplication, which provides the event loop the sockets and signals need without
// requiring a display.
QTEST_GUILESS_MAIN(TestAppShell)
#include "test_app_shell.moc"
