#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "server/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

QString shell() {
    return tool("sh");
}

// A field of /proc/<pid>/status, such as the hexadecimal signal sets "SigIgn" and "SigBlk".
QByteArray statusField(pid_t pid, const QByteArray& name) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray prefix = name + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

quint64 signalSet(pid_t pid, const QByteArray& name) {
    return statusField(pid, name).toULongLong(nullptr, 16);
}

quint64 signalBit(int signal) {
    return quint64(1) << (signal - 1);
}

// Gone, or a zombie nobody reaps: the orphans of these tests go to a process 1 that may not reap.
bool processEnded(pid_t pid) {
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    return statusField(pid, "State").startsWith('Z');
}

// The first line the child printed, read from the non-blocking output pipe.
QByteArray firstLine(ChildProcess& child) {
    QByteArray text;
    QDeadlineTimer deadline(5000);
    while (!text.contains('\n') && !deadline.hasExpired()) {
        char buffer[256];
        const ssize_t got = ::read(child.outputFd(), buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, got);
        else
            QTest::qWait(5);
    }
    return text.left(text.indexOf('\n'));
}

// Ignores a signal and blocks another in this thread while it lives, as a program might.
class InheritedSignals {
public:
    InheritedSignals() {
        previousHangUp = std::signal(SIGHUP, SIG_IGN);
        sigset_t user;
        sigemptyset(&user);
        sigaddset(&user, SIGUSR1);
        ::pthread_sigmask(SIG_BLOCK, &user, &previousMask);
    }
    ~InheritedSignals() {
        std::signal(SIGHUP, previousHangUp);
        ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    }

private:
    void (*previousHangUp)(int);
    sigset_t previousMask;
};

// Makes this process the reaper of its orphaned descendants while it lives, so a test can wait
// for a grandchild and learn how it ended.
class OrphanReaper {
public:
    OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphanReaper() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    // Waits for the end of a child (adopted or not) for at most timeout.
    static std::optional<int> waitStatus(pid_t pid, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        do {
            int status = 0;
            const pid_t result = ::waitpid(pid, &status, WNOHANG);
            if (result == pid)
                return status;
            if (result < 0 && errno != EINTR)
                return std::nullopt;
            QTest::qWait(5);
        } while (!deadline.hasExpired());
        return std::nullopt;
    }
};

enum class ParentEnd { Exits, IsKilled };

// Starts a server-like child through ChildProcess in a forked process that then ends without
// any clean-up: by _exit at once, or by SIGKILL from the test. Returns the two pids.
std::pair<pid_t, pid_t> childOfDyingParent(ParentEnd end) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {-1, -1};
    const QString sleep = tool("sleep");
    const pid_t parent = ::fork();
    if (parent == 0) {
        ::close(channel[0]);
        // Never destroyed: its destructor would kill the child, and a crash runs no destructor.
        auto* child = new ChildProcess(sleep, {QStringLiteral("30")}, QString());
        const pid_t pid = child->start().isEmpty() ? child->pid() : -1;
        (void)!::write(channel[1], &pid, sizeof pid);
        if (end == ParentEnd::IsKilled)
            for (;;)
                ::pause();
        ::_exit(0);
    }
    ::close(channel[1]);
    pid_t child = -1;
    if (parent < 0 || ::read(channel[0], &child, sizeof child) != sizeof child)
        child = -1;
    ::close(channel[0]);
    if (parent > 0 && end == ParentEnd::IsKilled)
        ::kill(parent, SIGKILL);
    return {parent, child};
}

// How the child ended, or an impossible exit while it has not.
ChildExit endOf(ChildProcess& child) {
    return child.childExit().value_or(ChildExit{ChildExit::Kind::Exited, -1});
}

} // namespace

char* toString(const ChildExit& exit) {
    return QTest::toString(unexpectedEndLine(exit));
}

Q_DECLARE_METATYPE(ParentEnd)
Q_DECLARE_METATYPE(ChildExit)

class TestChildProcess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsWithDefaultSignals() {
        QVERIFY(!tool("sleep").isEmpty());
        InheritedSignals inherited;
        ChildProcess child(tool("sleep"), {QStringLiteral("30")}, QString());
        QCOMPARE(child.start(), QString());
        // The program ignores SIGPIPE (and here SIGHUP, and blocks SIGUSR1); the server gets none of it.
        QVERIFY(signalSet(::getpid(), "SigIgn") & signalBit(SIGPIPE));
        QCOMPARE(statusField(child.pid(), "SigIgn"), QByteArray("0000000000000000"));
        QCOMPARE(statusField(child.pid(), "SigBlk"), QByteArray("0000000000000000"));
    }

    void leadsItsOwnProcessGroup() {
        ChildProcess child(tool("sleep"), {QStringLiteral("30")}, QString());
        QCOMPARE(child.start(), QString());
        QCOMPARE(::getpgid(child.pid()), child.pid());
        QVERIFY(::getpgid(child.pid()) != ::getpgrp());
    }

    void signalsReachTheWholeGroup_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::newRow("terminate") << "terminate" << SIGTERM;
        QTest::newRow("kill") << "kill" << SIGKILL;
        QTest::newRow("destruction") << "destruction" << SIGKILL;
    }
    void signalsReachTheWholeGroup() {
        QFETCH(QString, how);
        QFETCH(int, signal);
        auto child = std::make_unique<ChildProcess>(
            shell(), QStringList{QStringLiteral("-c"), QStringLiteral("sleep 30 & echo $!; wait")},
            QString());
        QCOMPARE(child->start(), QString());
        const pid_t grandchild = firstLine(*child).toInt();
        QVERIFY(grandchild > 0);
        QCOMPARE(::getpgid(grandchild), child->pid());

        if (how == QLatin1String("destruction")) {
            child.reset();
        } else {
            QVERIFY(how == QLatin1String("terminate") ? child->terminate() : child->kill());
            QTRY_VERIFY(!child->isRunning());
            QCOMPARE(endOf(*child), (ChildExit{ChildExit::Kind::Signalled, signal}));
            // Reaped: nothing left to signal, and no stranger that got the pid is hit.
            QVERIFY(!child->terminate());
            QVERIFY(!child->kill());
        }
        QTRY_VERIFY_WITH_TIMEOUT(processEnded(grandchild), 2000);
    }

    void reportsHowItEnded_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<ChildExit>("exit");
        QTest::newRow("status 0") << "exit 0" << ChildExit{ChildExit::Kind::Exited, 0};
        QTest::newRow("status 3") << "exit 3" << ChildExit{ChildExit::Kind::Exited, 3};
        QTest::newRow("segmentation fault")
            << "kill -SEGV $$" << ChildExit{ChildExit::Kind::Signalled, SIGSEGV};
        // Default again in the child, although the program ignores it.
        QTest::newRow("broken pipe") << "kill -PIPE $$" << ChildExit{ChildExit::Kind::Signalled, SIGPIPE};
    }
    void reportsHowItEnded() {
        QFETCH(QString, script);
        QFETCH(ChildExit, exit);
        ChildProcess child(shell(), {QStringLiteral("-c"), script}, QString());
        QVERIFY(!child.childExit());
        QCOMPARE(child.start(), QString());
        QTRY_COMPARE(endOf(child), exit);
        QVERIFY(!child.isRunning());
    }

    void endsWithItsParent_data() {
        QTest::addColumn<ParentEnd>("end");
        QTest::newRow("parent exits") << ParentEnd::Exits;
        QTest::newRow("parent killed") << ParentEnd::IsKilled;
    }
    void endsWithItsParent() {
        QFETCH(ParentEnd, end);
        OrphanReaper reaper;
        const auto [parent, child] = childOfDyingParent(end);
        QVERIFY(parent > 0);
        QVERIFY(child > 0);
        QVERIFY(OrphanReaper::waitStatus(parent, 5000).has_value());
        // Orphaned, it is ours now; the parent-death signal must have ended it.
        const std::optional<int> status = OrphanReaper::waitStatus(child, 2000);
        if (!status)
            ::kill(child, SIGKILL);
        QVERIFY(status.has_value());
        QCOMPARE(ChildExit::fromWaitStatus(*status), (ChildExit{ChildExit::Kind::Signalled, SIGTERM}));
    }

    void unstartableChildGivesTheReason_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("error");
        QTest::newRow("missing executable") << "missing"
                                            << "" << ENOENT;
        QTest::newRow("folder as executable") << ""
                                              << "" << EACCES;
        QTest::newRow("missing working folder") << tool("sleep") << "missing" << ENOENT;
    }
    void unstartableChildGivesTheReason() {
        QFETCH(QString, executable);
        QFETCH(QString, folder);
        QFETCH(int, error);
        QTemporaryDir dir;
        const auto inDir = [&](const QString& name) {
            return QFileInfo(name).isAbsolute() ? name : dir.filePath(name);
        };
        ChildProcess child(inDir(executable), {QStringLiteral("30")},
                           folder.isEmpty() ? dir.path() : inDir(folder));
        QCOMPARE(child.start(), QString::fromLocal8Bit(std::strerror(error)));
        QVERIFY(!child.isRunning());
        QCOMPARE(child.pid(), pid_t(-1));
        QVERIFY(!child.childExit());
        QVERIFY(!child.terminate());
        QVERIFY(!child.writeAll("quit\n"));
    }
};

QTEST_GUILESS_MAIN(TestChildProcess)
#include "test_child_process.moc"
